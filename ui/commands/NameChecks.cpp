// Bookmark and clip name checks.
#include "ui/commands/NameChecks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "document/model/Doc.h"

// Checks names typed by the user and explains a refusal in a message box. Each check works on
// whole characters decoded from UTF-8, goes from cheap tests to the comparison with existing
// names, and stops at the first failure. Refuse shows the text and yields false, so a check can
// return its result directly. The hooks are one shared static set that other modules fill; an
// empty hook is skipped.
TNameCheckHooks& NameCheckHooks() {
  static TNameCheckHooks hooks;
  return hooks;
}

namespace {

// Replaces the first "%s" and inserts the value as it is, so a percent sign inside a name is not
// read as a format.
std::string fillValue(std::string_view Pattern, const std::string& Value) {
  std::string out(Pattern);
  if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, Value);
  return out;
}

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative char values other than EOF.
std::string Lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// Names are UTF-8; the checks look at whole characters. The code-page
// characters of the rules are the Windows-1252 ones, given here as Unicode.
constexpr char32_t Euro = 0x20AC, LowQuote = 0x201A, LowDoubleQuote = 0x201E, Ellipsis = 0x2026,
                   LeftQuote = 0x2018, RightQuote = 0x2019, LeftDoubleQuote = 0x201C, RightDoubleQuote = 0x201D,
                   TradeMark = 0x2122, Copyright = 0xA9, LeftGuillemet = 0xAB, Registered = 0xAE,
                   RightGuillemet = 0xBB;

// The characters of a UTF-8 name, each with its bytes; a malformed byte
// stands for itself.
std::vector<std::pair<char32_t, std::string>> Characters(const std::string& S) {
  std::vector<std::pair<char32_t, std::string>> out;
  std::u16string wide;
  Utf8ToWide(S, wide);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    std::u16string unit(1, wide[i]);
    // A surrogate pair is joined into one character, so D83D DE00 gives 10000 + F400 + 200 = 1F600
    // (hex). The second unit is consumed here, which keeps the loop from listing it again.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      unit += wide[++i];
    }
    std::string bytes;
    WideToUtf8(unit, bytes);
    out.emplace_back(c, bytes);
  }
  return out;
}

bool OneOf(char32_t C, std::initializer_list<char32_t> Set) {
  return std::find(Set.begin(), Set.end(), C) != Set.end();
}

// Characters a bookmark name cannot hold: the word delimiters but the
// underscore, and the apostrophes and quotes.
bool NotInBookmarkName(char32_t C) {
  // Of the control characters, 2 to 15, 17 and 19 to 21 are refused; 16 and 18 pass.
  if ((C >= 2 && C <= 15) || C == 17 || (C >= 19 && C <= 21)) return true;
  static constexpr std::string_view punctuation = " \"@!#$%()*+,-./:;<=>?[\\]^{|}~'`";
  // The cast to char is exact below 0x80 only; higher characters go to the explicit list.
  if (C < 0x80) return punctuation.find(static_cast<char>(C)) != std::string_view::npos;
  return OneOf(C, {Euro, LowQuote, LowDoubleQuote, Ellipsis, LeftQuote, RightQuote, LeftDoubleQuote, RightDoubleQuote,
                   TradeMark, Copyright, LeftGuillemet, Registered, RightGuillemet});
}

// Looser than the bookmark rule: blanks, commas and apostrophes pass.
bool NotInClipName(char32_t C) {
  static constexpr std::string_view marks = "\"*/:<>?[\\]{|}";
  if (C < 0x80) return marks.find(static_cast<char>(C)) != std::string_view::npos;
  return OneOf(C, {LowDoubleQuote, LeftDoubleQuote, RightDoubleQuote, LeftGuillemet, RightGuillemet});
}

bool Refuse(const std::string& Message) {
  ShowInformation(Message);
  return false;
}

}  // namespace

bool IsReservedBookmarkName(const std::string& Name) {
  // The names the program keeps for its own bookmarks.
  static const char* const reserved[] = {"_PictureBullets"};
  for (const char* r : reserved)
    if (Lower(Name) == Lower(r)) {
      // The message quotes the reserved spelling, not the one typed.
      Refuse(fillValue("\"%s\" is a reserved bookmark name. Please choose another name.", r));
      return true;
    }
  return false;
}

std::string WithoutForbiddenBookmarkCharacters(const std::string& Name) {
  std::string out;
  // One underscore replaces a whole character, so the three bytes of a euro sign become a single
  // "_".
  for (const auto& [c, bytes] : Characters(Name)) out += NotInBookmarkName(c) ? std::string("_") : bytes;
  return out;
}

bool ValidateBookmarkName(TDoc* Doc, std::string& Name) {
  if (Name.empty()) return Refuse("Please specify a name for the bookmark.");
  // IsReservedBookmarkName has already shown its message, so plain false is returned here.
  if (IsReservedBookmarkName(Name)) return false;
  // Done before the character test, which would otherwise refuse the blanks.
  std::replace(Name.begin(), Name.end(), ' ', '_');
  for (const auto& [c, bytes] : Characters(Name))
    if (NotInBookmarkName(c))
      return Refuse(fillValue("Sorry but bookmark names cannot contain the following character:\r\r%s", bytes));
  // Name[0] exists because the empty name was refused above.
  if (std::isdigit(static_cast<unsigned char>(Name[0]))) return Refuse("Sorry but bookmark names must begin with a letter.");
  if (Doc) {
    // The list must be current before IndexOf, or a bookmark made a moment ago could be missed.
    if (NameCheckHooks().RefreshBookmarks) NameCheckHooks().RefreshBookmarks(*Doc);
    if (Doc->BookmarkNames.IndexOf(Name) >= 0) {
      if (NameCheckHooks().SelectBookmarkOnBoard) NameCheckHooks().SelectBookmarkOnBoard(Name);
      return Refuse(fillValue("Bookmark \"%s\" already exists. Please choose another name.", Name));
    }
  }
  return true;
}

bool ValidateClipName(const std::string& Name, const std::string& ClipFile, const std::string& Folder) {
  if (Name.empty()) return Refuse("Please specify a non-blank clip name.");
  const auto characters = Characters(Name);
  // Counts characters, not bytes: 128 are accepted, 129 are refused.
  if (characters.size() >= 129) return Refuse("The clip name is too long.");
  for (const auto& [c, bytes] : characters)
    if (NotInClipName(c)) return Refuse(fillValue("The clip name contains invalid character: \"%s\"", bytes));
  namespace fs = std::filesystem;
  const fs::path own(ClipFile);
  // Folder entries carry an extension, so the clip file's own is added before comparing. Both
  // sides are lowered, so "Logo" clashes with "logo".
  const std::string wanted = Lower(Name + own.extension().string());
  std::error_code ec;
  // The error-code overloads do not throw for file system errors. A folder that cannot be opened
  // ends the loop at once and counts as having no clash.
  for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (Lower(it->path().filename().string()) != wanted) continue;
    if (fs::equivalent(it->path(), own, ec)) continue;  // the clip's own file
    return Refuse(fillValue("A clip with same name (\"%s\") is already present in the current clip folder. Please choose "
                       "a different name.",
                       Name));
  }
  return true;
}
