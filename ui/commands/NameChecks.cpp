// Bookmark and clip name checks.
#include "ui/commands/NameChecks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"

TNameCheckHooks& NameCheckHooks() {
  static TNameCheckHooks hooks;
  return hooks;
}

namespace {

std::string Fill(std::string_view Pattern, const std::string& Value) {
  std::string out(Pattern);
  if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, Value);
  return out;
}

std::string Lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// Characters a bookmark name cannot hold: the word delimiters but the
// underscore, and the apostrophes and quotes (code page 1252).
bool NotInBookmarkName(unsigned char C) {
  if ((C >= 2 && C <= 15) || C == 17 || (C >= 19 && C <= 21)) return true;
  static constexpr std::string_view punctuation = " \"@!#$%()*+,-./:;<=>?[\\]^{|}~'`";
  if (punctuation.find(static_cast<char>(C)) != std::string_view::npos) return true;
  static constexpr unsigned char high[] = {0x80, 0x82, 0x84, 0x85, 0x91, 0x92, 0x93, 0x94, 0x99, 0xA9, 0xAB, 0xAE, 0xBB};
  return std::find(std::begin(high), std::end(high), C) != std::end(high);
}

bool NotInClipName(unsigned char C) {
  static constexpr std::string_view marks = "\"*/:<>?[\\]{|}";
  if (marks.find(static_cast<char>(C)) != std::string_view::npos) return true;
  return C == 0x84 || C == 0x93 || C == 0x94 || C == 0xAB || C == 0xBB;
}

bool Refuse(const std::string& Message) {
  ShowInformation(Message);
  return false;
}

}  // namespace

bool ValidateBookmarkName(TDoc* Doc, std::string& Name) {
  if (Name.empty()) return Refuse("Please specify a name for the bookmark.");
  if (Lower(Name) == "_picturebullets")
    return Refuse(Fill("\"%s\" is a reserved bookmark name. Please choose another name.", Name));
  std::replace(Name.begin(), Name.end(), ' ', '_');
  for (char c : Name)
    if (NotInBookmarkName(static_cast<unsigned char>(c)))
      return Refuse(Fill("Sorry but bookmark names cannot contain the following character:\r\r%s", std::string(1, c)));
  if (std::isdigit(static_cast<unsigned char>(Name[0]))) return Refuse("Sorry but bookmark names must begin with a letter.");
  if (Doc) {
    if (NameCheckHooks().RefreshBookmarks) NameCheckHooks().RefreshBookmarks(*Doc);
    if (Doc->BookmarkNames.IndexOf(Name) >= 0) {
      if (NameCheckHooks().SelectBookmarkOnBoard) NameCheckHooks().SelectBookmarkOnBoard(Name);
      return Refuse(Fill("Bookmark \"%s\" already exists. Please choose another name.", Name));
    }
  }
  return true;
}

bool ValidateClipName(const std::string& Name, const std::string& ClipFile, const std::string& Folder) {
  if (Name.empty()) return Refuse("Please specify a non-blank clip name.");
  if (Name.size() >= 129) return Refuse("The clip name is too long.");
  for (char c : Name)
    if (NotInClipName(static_cast<unsigned char>(c)))
      return Refuse(Fill("The clip name contains invalid character: \"%s\"", std::string(1, c)));
  namespace fs = std::filesystem;
  const fs::path own(ClipFile);
  const std::string wanted = Lower(Name + own.extension().string());
  std::error_code ec;
  for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (Lower(it->path().filename().string()) != wanted) continue;
    if (fs::equivalent(it->path(), own, ec)) continue;  // the clip's own file
    return Refuse(Fill("A clip with same name (\"%s\") is already present in the current clip folder. Please choose "
                       "a different name.",
                       Name));
  }
  return true;
}
