// The bookmark and clip name checks: accepted names, refusals and their messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "tests/support/RecordingHost.h"
#include "ui/commands/NameChecks.h"

namespace {

struct TNameChecksTest : ::testing::Test {
  testsupport::TRecordingHost host;
  // The last message shown; "" when none was.
  std::string lastMessage() const { return host.Shown.empty() ? "" : host.Shown.back(); }
  TMessageBoxHost* previous = nullptr;
  void SetUp() override { previous = SetMessageBoxHost(&host); }
  void TearDown() override {
    SetMessageBoxHost(previous);
    NameCheckHooks() = TNameCheckHooks{};
  }
};

TEST_F(TNameChecksTest, BookmarkNames) {
  TDoc doc{true};
  doc.BookmarkNames.Add("Existing");
  std::string selected;
  NameCheckHooks().SelectBookmarkOnBoard = [&](const std::string& N) { selected = N; };
  struct TCase {
    const char* Typed;
    const char* Result;   // the name after the check
    const char* Message;  // "" when accepted
  };
  const TCase cases[] = {
      {"My mark", "My_mark", ""},
      {"Tom&Jerry", "Tom&Jerry", ""},
      {"", "", "Please specify a name for the bookmark."},
      // The message names the reserved name as the program keeps it.
      {"_PICTUREBULLETS", "_PICTUREBULLETS",
       "\"_PictureBullets\" is a reserved bookmark name. Please choose another name."},
      {"2nd", "2nd", "Sorry but bookmark names must begin with a letter."},
      {"a-b", "a-b", "Sorry but bookmark names cannot contain the following character:\r\r-"},
      {"it's", "it's", "Sorry but bookmark names cannot contain the following character:\r\r'"},
      {"Existing", "Existing", "Bookmark \"Existing\" already exists. Please choose another name."},
      // Letters outside ASCII are letters; the typographic quotes are refused whole.
      {"Caf\u00e9 cr\u00e8me", "Caf\u00e9_cr\u00e8me", ""},
      {"\u00ab\u00fcber\u00bb", "\u00ab\u00fcber\u00bb",
       "Sorry but bookmark names cannot contain the following character:\r\r\u00ab"},
      {"price\u20ac", "price\u20ac", "Sorry but bookmark names cannot contain the following character:\r\r\u20ac"},
  };
  for (const TCase& c : cases) {
    host.Shown.clear();
    std::string name = c.Typed;
    EXPECT_EQ(ValidateBookmarkName(&doc, name), std::string(c.Message).empty()) << c.Typed;
    EXPECT_EQ(name, c.Result);
    // Messages double ampersands for the dialog; compare the plain text.
    EXPECT_EQ(lastMessage(), c.Message) << c.Typed;
  }
  EXPECT_EQ(selected, "Existing");
}

TEST_F(TNameChecksTest, ClipNames) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("quillora-clips-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "Letter.rtf") << "{\\rtf1}";
  std::ofstream(dir / "Other.rtf") << "{\\rtf1}";
  const std::string own = (dir / "Letter.rtf").string();
  struct TCase {
    std::string Name;
    bool Accepted;
    std::string Message;
  };
  const TCase cases[] = {
      {std::string(128, 'x'), true, ""},
      {std::string(129, 'x'), false, "The clip name is too long."},
      {"", false, "Please specify a non-blank clip name."},
      {"a:b", false, "The clip name contains invalid character: \":\""},
      {"letter", true, ""},  // its own name
      {"OTHER", false,
       "A clip with same name (\"OTHER\") is already present in the current clip folder. Please choose a different "
       "name."},
      {"New one", true, ""},
      // Lengths count characters, and letters such as \u00eb and \u00fb are no quotes.
      {[] {
         std::string s;
         for (int i = 0; i < 128; ++i) s += "\u00e9";
         return s;
       }(),
       true, ""},
      {"No\u00ebl co\u00fbts", true, ""},
      {"\u201cquoted\u201d", false, "The clip name contains invalid character: \"\u201c\""},
  };
  for (const TCase& c : cases) {
    host.Shown.clear();
    EXPECT_EQ(ValidateClipName(c.Name, own, dir.string()), c.Accepted) << c.Name;
    EXPECT_EQ(lastMessage(), c.Message) << c.Name;
  }
  fs::remove_all(dir);
}

}  // namespace
