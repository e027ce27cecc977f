// Every item of the program's menus runs the command its caption names: the
// caption's words are found in the command's name (a caption may shorten
// the name, and "Hide" or "Show" on a toggle names no command of its own).
// The few captions that name their command in other words are listed with
// the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/MenuResources.h"
#include "formats/resources/ResourceData.h"
#include "tests/support/TestSupport.h"
#include "ui/commands/CommandNames.h"

namespace {

// Menu captions that say what their command does in other words.
const std::map<std::int32_t, const char*> otherWords = {
    {100000, "\"Help Topics\" opens the help's start page"},
    {12161, "\"Words Only\" is the word underline"},
    {12260, "the next predefined size is the nearest one below"},
    {12280, "the next predefined size is the nearest one above"},
    {12440, "\"More...\" opens the language chooser"},
    {15000, "\"Properties...\" of a picture is its format dialog"},
    {15110, "\"Properties...\" of a horizontal line is its format dialog"},
    {3647, "repeating the last find or replace does it again"},
    {4560, "\"Remove Hyperlink\" takes the link away and keeps its text"},
    {816, "\"Add Double to Dictionary\" adds the doubled word"},
    {819, "the command's name is the spelling pop-up's \"More\""},
};

// Words that name nothing: short ones, the program's name, and the toggles'
// "Hide" and "Show".
bool meaningless(const std::string& Word) {
  static const std::set<std::string> words = {"with", "from", "into", "this", "that", "quillora", "hide", "show"};
  return Word.size() < 4 || words.count(Word) != 0;
}

std::vector<std::string> wordsOf(const std::string& Text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : Text) {
    if (c == '\t') break;
    if (c == '&') continue;
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Each meaningful word of the caption begins a word of the name (a plural
// matching its singular, a long word by its first five letters).
bool captionNamesCommand(const std::string& Caption, const std::string& Name) {
  const std::vector<std::string> nameWords = wordsOf(Name);
  for (std::string w : wordsOf(Caption)) {
    if (meaningless(w)) continue;
    if (w.size() > 4 && w.back() == 's') w.pop_back();
    const std::string stem = w.substr(0, std::min<std::size_t>(w.size(), 5));
    const bool found = std::any_of(nameWords.begin(), nameWords.end(), [&](const std::string& n) {
      return n.compare(0, stem.size(), stem) == 0 || n.find(w) != std::string::npos;
    });
    if (!found) return false;
  }
  return true;
}

void collect(const TMenuResourceItem& Item, const std::string& Menu,
             std::vector<std::pair<std::string, const TMenuResourceItem*>>& Items) {
  for (const auto& child : Item.Children) {
    Items.emplace_back(Menu, child.get());
    collect(*child, Menu, Items);
  }
}

TEST(MenuCaptions, EveryItemRunsTheCommandItsCaptionNames) {
  const TMenuResourceLookup lookup = [](const std::string& Name, std::string& Data) {
    const void* bytes = nullptr;
    std::size_t size = 0;
    GetResourceData(Name, "_MENU", bytes, size);
    if (!bytes) return false;
    Data.assign(static_cast<const char*>(bytes), size);
    return true;
  };
  std::vector<std::pair<std::string, const TMenuResourceItem*>> items;
  std::vector<std::unique_ptr<TMenuResourceItem>> menus;
  for (const auto& e : std::filesystem::directory_iterator(testsupport::SourceDir() / "resources/data/_MENU")) {
    const std::string name = e.path().stem().string();
    auto root = std::make_unique<TMenuResourceItem>();
    ASSERT_TRUE(LoadMenuFromResource(*root, name, lookup)) << name;
    collect(*root, name, items);
    menus.push_back(std::move(root));
  }
  ASSERT_GT(items.size(), 500u);
  std::size_t compared = 0;
  for (const auto& [menu, item] : items) {
    // Separators, submenu headers and placeholders carry no command, and the
    // commands without a name of their own (the cell grid, the list markers,
    // the symbols) are named by their caption alone.
    const std::string name = CommandTexts().Name(item->Tag);
    if (item->Tag <= 0 || item->Tag >= 150000 || item->Caption == "-" || name.empty()) continue;
    ++compared;
    if (otherWords.count(item->Tag)) continue;
    EXPECT_TRUE(captionNamesCommand(item->Caption, name))
        << menu << ": \"" << item->Caption << "\" runs " << item->Tag << " \"" << name << "\"";
  }
  EXPECT_GT(compared, 400u);
}

TEST(MenuCaptions, TheComparisonTellsAWrongBinding) {
  EXPECT_TRUE(captionNamesCommand("&Open Hyperlink", "Open hyperlink"));
  EXPECT_TRUE(captionNamesCommand("Save Cop&y As...", "Save copy of document as"));
  EXPECT_TRUE(captionNamesCommand("&Hide", "Horizontal scrollbar"));
  EXPECT_FALSE(captionNamesCommand("&Open Hyperlink", "Edit hyperlink"));
  EXPECT_FALSE(captionNamesCommand("&Remove Hyperlink", "Copy hyperlink"));
}

}  // namespace
