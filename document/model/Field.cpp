/*
 * Turns field instructions (a keyword, arguments and backslash switches in one string) into
 * options and back, and makes the text that number, date and note fields show.
 * SplitFieldInstruction is the base of most parsers: it drops the keyword and hands them plain
 * words, while EscapeFieldArgument prepares text for the builders. For numbers, the instruction's
 * format switch picks a style, FormatPageNumber writes it and ApplyFieldCaseSwitch adjusts the
 * letters. The last functions look up bookmarks and notes in a document and bring field positions
 * back in line with its field marks. Handlers in FieldServices are optional, and each use here has
 * a fallback.
 */
#include "document/model/Field.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#include "core/settings/Options.h"
#include "core/utils/DateTime.h"
#include "document/history/Dispatcher.h"
#include "core/utils/DateTimeFormats.h"
#include "document/model/Doc.h"
#include "document/model/RecordScan.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"

// The position in this table is the field type number, so entries must not be moved or dropped:
// STYLEREF stands at 10, PAGE at 33 and NOTEREF at 72, the numbers that AutomaticFieldTypes lists.
// A "?" holds the place of a number that has no keyword here.
const char* const LocalFieldCodeStr[FieldCodeCount] = {
    "?", "?", "BOOKMARK", "REF", "XE", "FTNREF", "SET", "IF", "INDEX", "TC", "STYLEREF", "RD", "SEQ", "TOC",
    "INFO", "TITLE", "SUBJECT", "AUTHOR", "KEYWORDS", "COMMENTS", "LASTSAVEDBY", "CREATEDATE", "SAVEDATE",
    "PRINTDATE", "REVNUM", "EDITTIME", "NUMPAGES", "NUMWORDS", "NUMCHARS", "FILENAME", "TEMPLATE", "DATE",
    "TIME", "PAGE", "=", "QUOTE", "?", "PAGEREF", "ASK", "FILLIN", "?", "NEXT", "NEXTIF", "SKIPIF", "MERGEREC",
    "DDE", "DDEAUTO", "?", "PRINT", "EQ", "?", "MACROBUTTON", "AUTONUMOUT", "AUTONUMLGL", "AUTONUM", "?",
    "LINK", "SYMBOL", "EMBED", "MERGEFIELD", "USERNAME", "USERINITIALS", "USERADDRESS", "BARCODE",
    "DOCVARIABLE", "SECTION", "SECTIONPAGES", "INCLUDEPICTURE", "INCLUDETEXT", "FILESIZE", "FORMTEXT",
    "FORMCHECKBOX", "NOTEREF", "TOA", "TA", "MERGESEQ", "?", "PRIVATE", "DATABASE", "AUTOTEXT", "COMPARE",
    "ADDIN", "?", "FORMDROPDOWN", "ADVANCE", "DOCPROPERTY", "?", "?", "HYPERLINK", "AUTOTEXTLIST", "LISTNUM",
    "?",
};

// One record for the whole program, created on the first call. Its handlers may be unset, so test
// a handler before calling it, as the users below do.
TFieldServices& FieldServices() {
  static TFieldServices services;
  return services;
}

bool IsPrivateBookmarkName(std::u16string_view Name) { return !Name.empty() && Name[0] == u'_'; }

namespace {
// Separates words while SplitFieldInstruction works. A character 13 that is already in the
// instruction therefore splits a word too, even between quotes.
constexpr char16_t LineBreak = 13;
// Numbers past this are written in decimals by the letter, Roman and symbol styles.
constexpr std::int32_t MaxStyledNumber = 32767;

// Each byte becomes the code unit of the same value. The unsigned cast matters where char is
// signed: byte 0xE9 must give U+00E9, not U+FFE9.
std::u16string widen(std::string_view S) {
  std::u16string r;
  r.reserve(S.size());
  for (char c : S) r.push_back(static_cast<unsigned char>(c));
  return r;
}

// An 8-bit copy of a bookmark name (code page 1252).
std::string narrow(std::u16string_view S) { return WideToAnsi(S, 1252); }

bool contains(std::u16string_view S, std::u16string_view Part) { return S.find(Part) != std::u16string_view::npos; }

// Strips everything up to and including the space character, so tabs and control characters go
// too. Text made of nothing else ends with b equal to e and becomes empty.
void trimSpaces(std::u16string& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  S = S.substr(b, e - b);
}

void trimSpaces(std::string& S) {
  // The casts below keep bytes from 0x80 up: as signed chars they would be negative, compare below
  // the space and be trimmed away.
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  S = S.substr(b, e - b);
}

bool isDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// The leading number of a word (digits only), -1 when it has none.
std::int32_t leadingNumber(std::u16string_view W) {
  if (W.empty() || !isDigit(W[0])) return -1;
  // The sum is 64 bits wide and capped at each step, so a long run of digits ends at 0x7FFFFFFF
  // instead of overflowing. "12ab" gives 12.
  std::int64_t v = 0;
  for (char16_t c : W) {
    if (!isDigit(c)) break;
    v = std::min<std::int64_t>(v * 10 + (c - u'0'), 0x7FFFFFFF);
  }
  return static_cast<std::int32_t>(v);
}

// Takes the largest part that still fits, again and again; with the subtractive pairs in the table
// 1994 becomes m, cm, xc, iv. The parts must stay in falling order. Zero or less gives an empty
// string, which FormatPageNumber prevents by testing first.
std::string romanOf(std::int32_t N, bool Upper) {
  static const std::pair<std::int32_t, const char*> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                               {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                               {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                               {1, "i"}};
  std::string r;
  for (const auto& [value, text] : parts)
    while (N >= value) {
      r += text;
      N -= value;
    }
  if (Upper)
    for (char& c : r) c = static_cast<char>(c - 32);
  return r;
}

// The letter repeats instead of counting on in two places: 26 is z, 27 is aa, 28 is bb and 53 is
// aaa. N must be at least 1.
std::string lettersOf(std::int32_t N, bool Upper) {
  const char letter = static_cast<char>((Upper ? 'A' : 'a') + (N - 1) % 26);
  return std::string(static_cast<std::size_t>((N - 1) / 26 + 1), letter);
}

// Works on single UTF-16 code units, so the length stays the same and characters stored as
// surrogate pairs are left unchanged.
std::u16string lowerText(std::u16string_view S) {
  std::u16string r(S);
  for (char16_t& c : r) c = static_cast<char16_t>(u_tolower(c));
  return r;
}
}  // namespace

// ---- Instructions -------------------------------------------------------------

std::vector<std::u16string> SplitFieldInstruction(std::u16string_view Instruction) {
  // Step 1 walks from the end; the marked text is built backwards and turned round.
  std::u16string s;
  s.reserve(Instruction.size() + Instruction.size() / 2 + 1);
  bool inQuotes = false;
  // Spaces outside quotes become separators; those inside stay. A quote after a backslash is text
  // and does not switch the state. Thus HYPERLINK "a b" \o "x" ends up as the words a b, \o and x,
  // once the keyword is dropped.
  for (std::size_t k = Instruction.size(); k-- > 0;) {
    const char16_t c = Instruction[k];
    if (c == u' ' && !inQuotes) {
      s.push_back(LineBreak);
    } else if (c == u'"' && (k == 0 || Instruction[k - 1] != u'\\')) {
      // Seen from the end, the first quote met is the closing one. In "a"b the b is already stored
      // at that point, so a separator goes between them and a and b become two words.
      const bool wasOff = !inQuotes;
      inQuotes = !inQuotes;
      // A quote that closes a quoted part ends a word.
      if (wasOff && !s.empty() && s.back() != LineBreak) s.push_back(LineBreak);
      s.push_back(c);
    } else {
      s.push_back(c);
    }
  }
  std::reverse(s.begin(), s.end());
  std::u16string unescaped;
  unescaped.reserve(s.size());
  // A pair of backslashes becomes one, undoing EscapeFieldArgument, while a single one, as in the
  // switch \l, stays.
  for (std::size_t k = 0; k < s.size(); ++k) {
    unescaped.push_back(s[k]);
    if (s[k] == u'\\' && k + 1 < s.size() && s[k + 1] == u'\\') ++k;
  }
  std::vector<std::u16string> words;
  std::size_t from = 0;
  bool keyword = true;
  // Runs one step past the end so that the last word is closed like the others, without a
  // separator after it.
  for (std::size_t k = 0; k <= unescaped.size(); ++k) {
    if (k < unescaped.size() && unescaped[k] != LineBreak) continue;
    std::u16string_view w(unescaped.data() + from, k - from);
    from = k + 1;
    if (!w.empty() && w.front() == u'"') w.remove_prefix(1);
    if (!w.empty() && w.back() == u'"') w.remove_suffix(1);
    std::u16string plain;
    plain.reserve(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
      // Drops the backslash of an escaped quote and keeps the quote itself.
      if (w[i] == u'\\' && i + 1 < w.size() && w[i + 1] == u'"') continue;
      plain.push_back(w[i]);
    }
    // Runs of spaces leave empty words, which are dropped here. Parsers rely on this: they call
    // front() and back() on words without testing for empty ones.
    if (plain.empty()) continue;
    // The first word is the field keyword.
    if (keyword) {
      keyword = false;
      continue;
    }
    words.push_back(std::move(plain));
  }
  return words;
}

// Puts a backslash before quotes and backslashes, so that a"b becomes a\"b. Text must not be a
// view of Result, because Result is cleared before Text is read.
void EscapeFieldArgument(std::u16string_view Text, std::u16string& Result) {
  Result.clear();
  for (char16_t c : Text) {
    if (c == u'"' || c == u'\\') Result.push_back(u'\\');
    Result.push_back(c);
  }
}

// The first word that is neither a switch nor a switch's argument is the target: HYPERLINK "a.htm"
// \l "top" \o "Go" gives a.htm, top and Go. Parts that are absent come back empty, as does a
// switch at the very end with no argument.
void ParseHyperlinkInstruction(std::u16string_view Instruction, std::u16string& Target, std::u16string& Bookmark,
                               std::u16string& Tip) {
  Target.clear();
  Bookmark.clear();
  Tip.clear();
  bool haveTarget = false;
  const auto words = SplitFieldInstruction(Instruction);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == u"\\l") {
      if (i + 1 < words.size()) Bookmark = words[++i];
    } else if (words[i] == u"\\o") {
      if (i + 1 < words.size()) Tip = words[++i];
    } else if (!haveTarget) {
      Target = words[i];
      haveTarget = true;
    }
  }
}

// Writes the form that ParseHyperlinkInstruction reads. With a bookmark, an empty target is left
// out, giving HYPERLINK \l "top" for a place in the same document; without one, the quoted target
// is written even when it is empty.
void BuildHyperlinkInstruction(std::u16string_view Target, std::u16string_view Bookmark, std::u16string_view Tip,
                               std::u16string& Instruction) {
  std::u16string target(Target);
  // Only a bare name@domain is an e-mail address: a path or an address with
  // a scheme that holds "@" stays as it is.
  if (contains(target, u"@") && target.find_first_of(u"/\\:") == std::u16string::npos) target = u"mailto:" + target;
  std::u16string t, b;
  EscapeFieldArgument(target, t);
  EscapeFieldArgument(Bookmark, b);
  Instruction = u"HYPERLINK ";
  if (!Bookmark.empty()) {
    if (!t.empty()) Instruction += u"\"" + t + u"\" ";
    Instruction += u"\\l \"" + b + u"\"";
  } else {
    Instruction += u"\"" + t + u"\"";
  }
  if (!Tip.empty()) {
    std::u16string tip;
    EscapeFieldArgument(Tip, tip);
    Instruction += u" \\o \"" + tip + u"\"";
  }
}

// Sets all options to their defaults first, so an instruction without switches means three levels
// with page numbers, no right alignment and no title.
void ParseTocInstruction(std::u16string_view Instruction, TGenerateTOC_Options& Options) {
  Options.PageNum = 1;
  Options.RightAlign = 0;
  Options.TabLeader = 0;
  Options.Levels = 3;
  Options.ShowTitle = 0;
  Options.Title.clear();
  const auto words = SplitFieldInstruction(Instruction);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u16string& w = words[i];
    if (w == u"\\e") {
      if (i + 1 < words.size()) {
        Options.Title = words[++i];
        Options.ShowTitle = 1;
      }
    } else if (w == u"\\n") {
      Options.PageNum = 0;
    } else if (w == u"\\o") {
      // Only a range that starts at level 1 is accepted, and its last character is the depth:
      // "1-5" gives 5. With another range the default of three levels remains.
      if (i + 1 < words.size() && words[i + 1].front() == u'1') {
        const char16_t last = words[++i].back();
        if (isDigit(last)) Options.Levels = std::clamp<std::int32_t>(last - u'0', 1, 9);
      }
    } else if (w == u"\\p") {
      // Steps over the separator text so that it is not examined as a switch itself.
      if (i + 1 < words.size()) ++i;
    } else if (w.size() == 3 && w[0] == u'\\' && w[1] == u'r') {
      Options.RightAlign = 1;
      // The digit is one more than the stored leader, as BuildTocInstruction writes it: \r3 gives
      // leader 2. \r0 and a character that is no digit give 0.
      Options.TabLeader = isDigit(w[2]) && w[2] > u'0' ? static_cast<std::uint8_t>(w[2] - u'1') : 0;
    }
  }
}

// Levels 4, right alignment and leader 2 give TOC \h \o "1-4" \r3. The limits on levels and leader
// keep each number to a single digit, which is all that ParseTocInstruction reads. Without page
// numbers the alignment and leader are not written, so they are back at their defaults after
// parsing.
void BuildTocInstruction(const TGenerateTOC_Options& Options, std::u16string& Instruction) {
  const std::int32_t levels = std::clamp<std::int32_t>(Options.Levels, 1, 9);
  Instruction = u"TOC \\h \\o \"1-" + std::u16string(1, static_cast<char16_t>(u'0' + levels)) + u"\"";
  if (!Options.PageNum) {
    Instruction += u" \\n";
  } else if (Options.RightAlign) {
    Instruction += u" \\r" + std::u16string(1, static_cast<char16_t>(u'0' + std::min<int>(Options.TabLeader + 1, 9)));
  } else {
    Instruction += u" \\p \" \"";
  }
  if (Options.ShowTitle) {
    std::u16string title;
    EscapeFieldArgument(Options.Title, title);
    Instruction += u" \\e \"" + title + u"\"";
  }
}

void ParseXEInstruction(std::u16string_view Instruction, TXEOptions& Options) {
  Options = TXEOptions{};
  const auto words = SplitFieldInstruction(Instruction);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u16string& w = words[i];
    if (w == u"\\t") {
      if (i + 1 < words.size()) Options.SeeAlso = words[++i];
    } else if (w == u"\\r") {
      if (i + 1 < words.size()) Options.Bookmark = narrow(words[++i]);
    } else if (w == u"\\b") {
      Options.Bold = 1;
    } else if (w == u"\\i") {
      Options.Italic = 1;
    } else if (w == u"\\y") {
      // The argument is skipped because it would otherwise land in the last branch and replace the
      // entry text.
      if (i + 1 < words.size()) ++i;
    } else {
      // A later plain word replaces an earlier one, so an entry text with spaces has to be quoted
      // to stay whole.
      Options.Text = w;
    }
  }
  trimSpaces(Options.Text);
  trimSpaces(Options.Bookmark);
}

void ParseIndexInstruction(std::u16string_view Instruction, TIndexOptions& Options) {
  auto defaultLanguage = FieldServices().DefaultLanguage;
  Options = TIndexOptions{};
  // The fallback language applies when no handler is installed; a \z switch with a positive number
  // overrides either one.
  Options.Language = defaultLanguage ? defaultLanguage() : 1033;
  const auto words = SplitFieldInstruction(Instruction);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u16string& w = words[i];
    const bool hasNext = i + 1 < words.size();
    if (w == u"\\c") {
      // A word without a number gives -1, which becomes 0 columns; "7" is cut down to 4.
      if (hasNext) Options.ColumnCount = std::clamp(std::max(0, leadingNumber(words[++i])), 0, 4);
    } else if (w == u"\\e") {
      if (hasNext) Options.TabPageNumbers = words[++i] == u"\t" ? 1 : 0;
    } else if (w == u"\\h") {
      Options.Headings = 1;
      // The heading text itself is not kept, only the fact that headings are wanted.
      if (hasNext) ++i;
    } else if (w == u"\\r") {
      Options.RunIn = 1;
    } else if (w == u"\\z") {
      if (hasNext) {
        const std::int32_t lang = leadingNumber(words[++i]);
        if (lang > 0) Options.Language = lang;
      }
    } else if (w.size() == 3 && w[0] == u'\\' && w[1] == u'y') {
      Options.TabLeader = isDigit(w[2]) && w[2] > u'0' ? static_cast<std::uint8_t>(w[2] - u'1') : 0;
    }
  }
}

// The search is case-sensitive, and the case of the word picks the style: "roman" gives 3 and
// "ROMAN" gives 4. A Default of 255 counts as no default and yields 0. GetFieldNumberText passes
// the result on as a page number style.
std::int32_t GetNumberFormatSwitch(std::u16string_view Instruction, std::int32_t Default) {
  if (contains(Instruction, u"alphabetic")) return 1;
  if (contains(Instruction, u"ALPHABETIC")) return 2;
  if (contains(Instruction, u"roman")) return 3;
  if (contains(Instruction, u"ROMAN")) return 4;
  return Default == 255 ? 0 : Default;
}

void GetDatePicture(std::u16string_view Instruction, std::u16string& Picture) {
  Picture.clear();
  const auto words = SplitFieldInstruction(Instruction);
  // Searching from the end makes the last \@ with a word after it the one that counts. Without one
  // the picture stays empty, and GetFieldDateText falls back to a picture of the language.
  for (std::size_t i = words.size(); i-- > 0;) {
    if (words[i] == u"\\@" && i + 1 < words.size()) {
      Picture = words[i + 1];
      return;
    }
  }
}

// Reads the raw instruction without splitting it: SYMBOL 183 \f "Symbol" gives 183 and the font
// Symbol. With no space at all the code stays 63; with a space but no digit after it the code is
// 0.
std::int32_t ParseSymbolInstruction(std::u16string_view Instruction, std::u16string& FontName) {
  FontName.clear();
  std::int32_t code = 63;
  const std::size_t space = Instruction.find(u' ');
  if (space != std::u16string_view::npos) {
    // Capped at 0x10FFFF, the last Unicode code point, while the digits are read, so a long number
    // cannot overflow.
    std::int64_t v = 0;
    for (std::size_t i = space + 1; i < Instruction.size() && isDigit(Instruction[i]); ++i)
      v = std::min<std::int64_t>(v * 10 + (Instruction[i] - u'0'), 0x10FFFF);
    code = static_cast<std::int32_t>(v);
  }
  const std::size_t f = Instruction.find(u"\\f ");
  if (f != std::u16string_view::npos) {
    const std::size_t start = f + 4;  // past "\f " and the opening quote
    if (start <= Instruction.size()) {
      // Without a closing quote the font name stays empty.
      const std::size_t end = Instruction.find(u'"', start);
      if (end != std::u16string_view::npos) FontName = Instruction.substr(start, end - start);
    }
  }
  return code;
}

void BuildSymbolInstruction(std::int32_t Code, std::u16string_view FontName, std::u16string& Instruction) {
  Instruction = u"SYMBOL " + widen(std::to_string(Code)) + u" \\f \"" + std::u16string(FontName) + u"\"";
  if (Code > 255) Instruction += u" \\u";
}

// Returns whether \l was present, not whether the style was found. A failed search shows as
// StyleIndex -1 with an empty StyleName.
bool ParseStyleRefInstruction(const TStyleList& Styles, std::u16string_view Instruction, std::int32_t& StyleIndex,
                              bool& ParNumber, std::string& StyleName) {
  bool fromBottom = false;
  ParNumber = false;
  StyleIndex = -1;
  StyleName.clear();
  std::u16string name;
  bool haveName = false;
  const auto words = SplitFieldInstruction(Instruction);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u16string& w = words[i];
    if (w == u"\\l") {
      fromBottom = true;
    } else if (w == u"\\n") {
      ParNumber = true;
    } else if (w == u"\\*") {
      // Skips the argument of a \* switch, which could otherwise be taken for the style name when
      // it comes first.
      if (i + 1 < words.size()) ++i;
    } else if (!haveName && w.front() != u'\\') {
      // Only the part before the first comma is the name, so "Heading 1,h1" looks for "Heading 1".
      name = w.substr(0, w.find(u','));
      haveName = true;
    }
  }
  if (!haveName) return fromBottom;
  // The lookups run in order and stop at the first hit: the style's name, its display name, then
  // the English name found by reading the text as French.
  const std::string name8 = WideToAnsi(name, CP_ACP);
  std::int32_t index = Styles.IndexOfName(name8);
  if (index == -1) index = Styles.IndexOfDisplayName(name8);
  if (index == -1) {
    std::string english;
    FrenchStyleNameToEnglish(WideToAnsi(name, 1252), english);
    if (!english.empty()) index = Styles.IndexOfName(english);
  }
  if (index != -1) {
    StyleIndex = index;
    // The name comes from the style list, so after a hit by display name or French name the caller
    // still gets the style's own name.
    StyleName = Styles.GetStyle(index)->Name;
  }
  return fromBottom;
}

// The first word that is neither \h nor \p is the bookmark and later ones are ignored, so REF top
// \h \* MERGEFORMAT still gives top.
void ParseRefInstruction(std::u16string_view Instruction, bool& Hyperlink, bool& Position, std::u16string& Bookmark) {
  Hyperlink = Position = false;
  Bookmark.clear();
  bool haveBookmark = false;
  for (const auto& w : SplitFieldInstruction(Instruction)) {
    if (w == u"\\h") {
      Hyperlink = true;
    } else if (w == u"\\p") {
      Position = true;
    } else if (!haveBookmark) {
      Bookmark = w;
      haveBookmark = true;
    }
  }
}

void ParseNoteRefInstruction(std::u16string_view Instruction, bool& FormatAsMark, bool& Hyperlink,
                             std::u16string& Bookmark) {
  FormatAsMark = Hyperlink = false;
  Bookmark.clear();
  bool haveBookmark = false;
  for (const auto& w : SplitFieldInstruction(Instruction)) {
    if (w == u"\\f") {
      FormatAsMark = true;
    } else if (w == u"\\h") {
      Hyperlink = true;
    } else if (!haveBookmark) {
      Bookmark = w;
      haveBookmark = true;
    }
  }
}

// ---- Numbers ----------------------------------------------------------------

void FormatPageNumber(std::int32_t Number, std::int32_t Style, std::string& Text) {
  // Letters and Roman numerals need a positive number of sensible size.
  if (Style == pnDecimal || Number <= 0 || Number > MaxStyledNumber) {
    Text = std::to_string(Number);
    return;
  }
  switch (Style) {
    case pnLowerLetter: Text = lettersOf(Number, false); break;
    case pnUpperLetter: Text = lettersOf(Number, true); break;
    case pnLowerRoman: Text = romanOf(Number, false); break;
    // Unknown style values end up here as well and are written in upper-case Roman numerals.
    default: Text = romanOf(Number, true); break;
  }
}

void FormatNoteNumber(std::int32_t Number, std::int32_t Style, std::string& Text) {
  // Indexed by note style, which orders the formats differently from the letter and Roman order of
  // GetNumberFormatSwitch: 0 is decimal, 1 upper Roman, 4 lower letters. Other values select the
  // symbols below.
  static constexpr std::int32_t pageStyles[] = {pnDecimal, pnUpperRoman, pnLowerRoman, pnUpperLetter, pnLowerLetter};
  if (Style >= 0 && Style <= 4) {
    FormatPageNumber(Number, pageStyles[Style], Text);
    return;
  }
  auto source = FieldServices().FootnoteSymbols;
  const std::string symbols = source ? source() : std::string(DefaultNoteSymbols);
  // Without symbols, or with a number no symbol run can show, the number is written in decimals.
  if (symbols.empty() || Number <= 0 || Number > MaxStyledNumber) {
    Text = std::to_string(Number);
    return;
  }
  const auto len = static_cast<std::int32_t>(symbols.size());
  // After the last symbol the run starts over with each symbol repeated once more. With the three
  // symbols *+# number 5 gives a length of (5 + 2) / 3 = 2 and index 4 % 3 = 1, so "++".
  Text.assign(static_cast<std::size_t>((Number + len - 1) / len), symbols[static_cast<std::size_t>((Number - 1) % len)]);
}

// Returns null for types without a name, which GetFieldDisplayName answers with the keyword of the
// instruction.
const char* GetFieldTypeName(std::int32_t FieldType) {
  switch (FieldType) {
    case ftStyleRef: return "Style Reference";
    case ftToc: return "TOC";
    case ftTitle: return "Document Title";
    case ftSubject: return "Document Subject";
    case ftAuthor: return "Document Author";
    case ftKeywords: return "Document Keywords";
    case ftComments: return "Document Comments";
    case ftLastSavedBy: return "Last Saved By";
    case ftCreateDate: return "Creation Date";
    case ftSaveDate: return "Last Save Date";
    case ftPrintDate: return "Print Date";
    case ftNumPages: return "Page Count";
    case ftNumWords: return "Word Count";
    case ftNumChars: return "Character Count";
    case ftFileName: return "Document Filename";
    case ftDate: return "Current Date";
    case ftTime: return "Current Time";
    case ftPage: return "Current Page Number";
    case ftPageRef: return "Page Reference";
    case ftSymbol: return "Symbol";
    case ftSection: return "Number of Current Section";
    case ftSectionPages: return "Section Page Count";
    case ftFileSize: return "Document File Size";
    case ftNoteRef: return "Note Reference";
    case ftHyperlink: return "Hyperlink";
    case ftListNum: return "List Element";
    default: return nullptr;
  }
}

void GetFieldDisplayName(const TField& Field, std::u16string& Name) {
  if (const char* name = GetFieldTypeName(Field.FieldType)) {
    Name = widen(name);
    return;
  }
  Name = Field.Instruction.substr(0, Field.Instruction.find(u' '));
  // An instruction that starts with a space has an empty first word, so the whole instruction is
  // shown instead.
  if (Name.empty()) Name = Field.Instruction;
}

// A format switch in the instruction wins over DefaultStyle, and the case switch works on the
// finished digits: number 4 with "roman" and "Upper" becomes iv and then IV.
void GetFieldNumberText(const TField& Field, std::int32_t Number, std::int32_t DefaultStyle, std::u16string& Text) {
  std::string digits;
  FormatPageNumber(Number, GetNumberFormatSwitch(Field.Instruction, DefaultStyle), digits);
  ApplyFieldCaseSwitch(Field, widen(digits), Text);
}

// The switch words are searched for in the whole instruction, with their case, and the first match
// in this order decides. Without one the text is copied unchanged.
void ApplyFieldCaseSwitch(const TField& Field, std::u16string_view Text, std::u16string& Result) {
  const std::u16string& ins = Field.Instruction;
  if (contains(ins, u"Upper")) {
    Result.assign(Text);
    for (char16_t& c : Result) c = static_cast<char16_t>(u_toupper(c));
  } else if (contains(ins, u"Lower")) {
    Result = lowerText(Text);
  } else if (contains(ins, u"FirstCap")) {
    Result = lowerText(Text);
    if (!Result.empty()) Result[0] = static_cast<char16_t>(u_toupper(Result[0]));
  } else if (contains(ins, u"Caps")) {
    Result = lowerText(Text);
    // Any character that is not a letter or digit ends a word, so "end-note" becomes "End-Note".
    bool inWord = false;
    for (char16_t& c : Result) {
      const bool wordChar = u_isalnum(c);
      if (wordChar && !inWord) c = static_cast<char16_t>(u_toupper(c));
      inWord = wordChar;
    }
  } else {
    Result.assign(Text);
  }
}

bool FieldHasHyperlinkSwitch(const TField& Field) {
  if (Field.FieldType != ftPageRef && Field.FieldType != ftNoteRef) return false;
  const auto words = SplitFieldInstruction(Field.Instruction);
  return std::find(words.begin(), words.end(), u"\\h") != words.end();
}

// Stores the number in any case, but returns true only when the visible mark changed, so a caller
// can tell whether the text is different. The note's own story decides between endnote and
// footnote settings; the field's flag serves only while it has no story.
bool UpdateNoteMarkText(TField& Field, const TSection& Section, std::int32_t Number) {
  Field.NoteNumber = Number;
  const bool endnote = Field.NoteText ? Field.NoteText->IsEndnote != 0 : Field.IsEndnote != 0;
  std::string mark;
  FormatNoteNumber(Number, (endnote ? Section.EndnoteSettings : Section.FootnoteSettings).NumberingStyle, mark);
  if (mark == Field.MarkText) return false;
  Field.MarkText = mark;
  return true;
}

// Compares entries level by level, split at colons, so that an entry stands directly before its
// subentries: "a" and "a:b" tie on the first level, then the shorter one comes first.
int CompareIndexTexts(std::u16string_view A, std::u16string_view B) {
  std::size_t a = 0, b = 0;
  for (;;) {
    // The test is "greater than", because the position one past a colon at the end still starts an
    // empty level: "a:" has two levels and sorts after "a".
    const bool aDone = a > A.size(), bDone = b > B.size();
    if (aDone || bDone) return aDone == bDone ? 0 : (aDone ? -1 : 1);
    const std::size_t aEnd = std::min(A.find(u':', a), A.size());
    const std::size_t bEnd = std::min(B.find(u':', b), B.size());
    const std::u16string_view la = A.substr(a, aEnd - a), lb = B.substr(b, bEnd - b);
    int r = LocaleCompareTextW(la, lb);
    // The second comparison only breaks ties of the first, so texts it can tell apart get a fixed
    // order.
    if (r == 0) r = LocaleCompareStrW(la, lb);
    if (r != 0) return r;
    a = aEnd + 1;
    b = bEnd + 1;
  }
}

int CompareIndexTexts(const TWideStringList& List, std::int32_t I, std::int32_t J) {
  return CompareIndexTexts(List.GetString(I), List.GetString(J));
}

void GetFieldDateText(const TField& Field, std::int32_t Language, std::u16string& Text, double Date) {
  Text.clear();
  // A date of 0 means that there is none, and the field shows nothing.
  if (Date == 0) return;
  const SYSTEMTIME time = DateTimeToSystemTime(Date);
  std::u16string picture;
  GetDatePicture(Field.Instruction, picture);
  std::u16string formatted;
  if (!picture.empty()) {
    formatted = FormatDateTimePicture(static_cast<LCID>(Language), time, picture);
  } else {
    static TDateTimeFormatInfo builtIn;
    TDateTimeFormatInfo* formats = FieldServices().DateTimeFormats ? FieldServices().DateTimeFormats() : &builtIn;
    TLangDateTimeFormatInfo* info = formats->GetLangInfo(Language);
    // The language's pictures are one list with the dates first, so DateCount is the index of the
    // first time picture. Types other than ftTime use the first date picture.
    const std::int32_t index = Field.FieldType == ftTime ? info->Group().DateCount : 0;
    formatted = FormatDateTimeForLanguage(info->Picture(index), Language, time);
  }
  ApplyFieldCaseSwitch(Field, formatted, Text);
}

TField* FindBookmark(TDoc& Doc, const std::u16string& Name) {
  if (Name.empty()) return nullptr;
  // Brings the name index up to date before the search, which goes by the UTF-8 form of the name.
  Doc.UpdateFieldIndex();
  const std::string name = WideToUtf8(Name);
  const std::int32_t i = Doc.SortedBookmarkNames.IndexOf(name);
  if (i >= 0) return static_cast<TField*>(Doc.SortedBookmarkNames.GetObject(i));
  // Bookmarks not (yet) indexed by name: the field list itself, names compared without case.
  if (!Doc.Fields) return nullptr;
  const std::u16string wanted = lowerText(Name);
  for (std::int32_t k = 0; k < Doc.Fields->Count; ++k) {
    TField* f = Doc.Fields->Get<TField>(k);
    if (f->Kind == FieldKindBookmark && lowerText(f->Instruction) == wanted) return f;
  }
  return nullptr;
}

// The bookmark has to have the note reference at its start or as its last character; a reference
// elsewhere inside it is not found.
TField* FindReferencedNote(const TField& Field, TDoc& Doc) {
  bool asMark = false, hyperlink = false;
  std::u16string name;
  ParseNoteRefInstruction(Field.Instruction, asMark, hyperlink, name);
  const TField* bookmark = FindBookmark(Doc, name);
  if (!bookmark) return nullptr;
  const TFragment& r = bookmark->Range;
  if (TField* note = FindFieldAt(Doc, r.StartPos, FieldKindNoteReference)) return note;
  if (TextPosEqual(r.StartPos, r.EndPos)) return nullptr;
  // The end position lies behind the last character, so step back by one. At offset 0 that leads
  // to the last position of the paragraph before, and max keeps the offset from going negative.
  TTextPos last = r.EndPos;
  if (last.Offset > 0) {
    --last.Offset;
  } else if (last.Par > 0) {
    --last.Par;
    last.Offset = std::max(0, Doc.GetPar(last.Par)->GetLength() - 1);
  }
  return FindFieldAt(Doc, last, FieldKindNoteReference);
}

// The numbers are field types, as positions in LocalFieldCodeStr: 10 is STYLEREF, 15 to 23 run
// from TITLE to PRINTDATE and 37 is PAGEREF. The set is built once, on the first call.
const TFieldTypeSet& AutomaticFieldTypes() {
  static const TFieldTypeSet types = [] {
    TFieldTypeSet t;
    for (int type : {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72}) t.set(type);
    return t;
  }();
  return types;
}

// Takes the field marks in the paragraphs as the truth and writes their places into the fields'
// ranges. Only marks between FirstPar and LastPar are read, so after an edit that shifts later
// paragraphs the range has to reach over those too.
void RelocateFieldMarks(TDoc& Doc, std::int32_t FirstPar, std::int32_t LastPar) {
  FirstPar = std::max(FirstPar, 0);
  LastPar = std::min(LastPar, Doc.GetParCount() - 1);
  bool moved = false;
  TFragment pars;
  MakeFragment(FirstPar, 0, LastPar, 0, pars);
  ForEachRecord(Doc, pars, [&](std::int32_t par, const TContentCursor& k) {
    if (!k.IsFieldMark()) return;
    auto* f = Doc.Refs.GetAs<TField>(k.Value());
    if (!f) return;
    // A field whose two marks lie in different paragraphs gets each end when its own mark is met,
    // so a range that covers only one of them updates only that end.
    TTextPos& at = k.Code() == ccFieldStart ? f->Range.StartPos : f->Range.EndPos;
    at.Par = par;
    at.Offset = k.Offset();
    moved = true;
  });
  // Without a moved mark the order of the list still holds, and sorting is skipped.
  if (!moved || !Doc.Fields) return;
  std::vector<TField*> fields;
  fields.reserve(static_cast<std::size_t>(Doc.Fields->Count));
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) fields.push_back(Doc.Fields->Get<TField>(i));
  // The list is kept in order of start positions. A stable sort leaves fields with the same start
  // in the order they had.
  std::stable_sort(fields.begin(), fields.end(),
                   [](const TField* a, const TField* b) { return CompareTextPos(a->Range.StartPos, b->Range.StartPos) < 0; });
  // Puts the same pointers back into the same number of slots, so no field is added, lost or
  // created anew.
  for (std::size_t i = 0; i < fields.size(); ++i) Doc.Fields->PutItem(static_cast<std::int32_t>(i), fields[i]);
}

