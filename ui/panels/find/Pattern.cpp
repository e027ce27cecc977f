/*
 * Compiles the text of a Find or Replace pattern into a tree of TToken elements for the matcher.
 * CompilePattern resets the shared state and runs a TCompiler, whose Compile walks the text once
 * and calls ReadChar, ReadSet, ReadRepetition or, for a bracketed group, itself; they share the
 * read position I, and on success each leaves it on the last character it used. A failure returns
 * false with its reason, or an empty one, in PatternError. The Find pattern has to be compiled
 * into FindPattern before a Replace pattern, whose group numbers are checked against it, and
 * MarkWantedCaptures then needs both.
 */
#include "ui/panels/find/Pattern.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/text/Units.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"
#include "ui/panels/find/FindChars.h"

TFindWindowState FindWindowState;
// Compiling a Replace pattern reads the groups and bars of this object, whatever token the Find
// pattern was last compiled into.
std::unique_ptr<TToken> FindPattern = std::make_unique<TToken>();
std::unique_ptr<TToken> ReplacePattern = std::make_unique<TToken>();
// Cleared at the start of a depth 0 compilation; after a failure it holds the detail, or stays
// empty when there is nothing more exact to say.
std::string PatternError;
// True after an empty Find text was compiled into a generated pattern; a Replace compilation
// leaves it as it is.
bool FormatOnlySearch = false;
// Goes back to true with each depth 0 Find compilation and turns false as soon as that pattern
// itself contains an optional hyphen, since skipping them would then hide what is sought.
bool SkipOptionalHyphens = true;

bool TFindFormat::CharPartSet() const {
  return !IsCharFormatUnset(CharFormat);
}

bool TFindFormat::ParPartSet() const {
  // One field that differs from FormatUnset is enough for the paragraph part to count.
  for (int i = 0; i < ParFormatFieldCount; ++i)
    if (ParFormat.Field(i) != FormatUnset) return true;
  return false;
}

char16_t UserListSeparator() {
  // Only the first character of the locale's separator is used; a failed call or an empty
  // separator gives a comma.
  WCHAR text[8] = {};
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, text, 8) > 0 && text[0] ? static_cast<char16_t>(text[0])
                                                                                  : u',';
}

bool IsPatternWordChar(std::uint16_t code) {
  // The wildcard codes from AnyChar to AnyLower count as word characters, so a whole-word search
  // for a pattern that begins or ends with one still gets its boundary there.
  if (code >= PatternCode::AnyChar && code <= PatternCode::AnyLower) return true;
  return code > 32 && IsCharAlphaNumericW(static_cast<WCHAR>(code));
}

std::string InvalidPatternMessage(bool isReplace) {
  std::string text = isReplace ? "The \"Replace with\" pattern is invalid." : "The \"Find what\" pattern is invalid.";
  // After a silent failure PatternError is empty and the user sees the general sentence alone.
  if (!PatternError.empty()) text += "\r\r" + PatternError;
  return text;
}

namespace {

// The %s and %d places are filled by FormatMessage, so the argument's type has to fit the
// placeholder; the two "must be followed" texts without a placeholder go to Fail as they are.
const std::string kNotAllowed = "\"%s\" is not allowed.";
const std::string kMissingClosing = "Missing closing bracket \"%s\".";
const std::string kNoOpening = "Closing bracket \"%s\" with no opening bracket.";
const std::string kPreceded = "\"%s\" must be preceded by a character.";
const std::string kBackslashFollowed = "\"\\\" must be followed by a character.";
const std::string kBadGroup = "\"\\%d\" is not a valid group number.";
const std::string kCaretFollowed = "\"^\" must be followed by a character to form a valid special character.";

// Tells which of the two patterns may use a letter; ReadCaret refuses it in the other one.
enum class TAllowed { Both, Find, Replace };
struct TCaretEntry {
  char16_t Letter;
  TAllowed Allowed;
  std::uint16_t Code;
};
// Letters are compared exactly, so l and L are different entries. ReadCaret handles digits and a
// lower-case u before it searches here, so an entry for one of those would never be reached.
constexpr TCaretEntry kCaretTable[23] = {
    {u'p', TAllowed::Both, 2},     {u'l', TAllowed::Both, 7},     {u'n', TAllowed::Both, 6},
    {u'm', TAllowed::Both, 8},     {u'b', TAllowed::Find, 3},     {u't', TAllowed::Both, 9},
    {u'g', TAllowed::Find, 10},    {u'f', TAllowed::Find, 28},    {u'e', TAllowed::Find, 29},
    {u'w', TAllowed::Find, 27},    {u's', TAllowed::Both, 12},    {u'~', TAllowed::Both, 13},
    {u'-', TAllowed::Both, 16},    {u'+', TAllowed::Both, 14},    {u'=', TAllowed::Both, 15},
    {u'^', TAllowed::Both, 94},    {u'?', TAllowed::Find, 22},    {u'#', TAllowed::Find, 23},
    {u'$', TAllowed::Find, 24},    {u'U', TAllowed::Find, 25},    {u'L', TAllowed::Find, 26},
    {u'&', TAllowed::Replace, 30}, {u'c', TAllowed::Replace, 31},
};

}  // namespace

std::u16string SpecialSymbolLetters(bool IsReplace) {
  // The letters come out in table order; those allowed in both patterns are in either list.
  std::u16string letters;
  for (const TCaretEntry& e : kCaretTable)
    if (e.Allowed == TAllowed::Both || (e.Allowed == TAllowed::Replace) == IsReplace) letters += e.Letter;
  return letters;
}

namespace {

// The six members of ^w.
constexpr std::uint16_t kWhiteSpace[6] = {32, 21, 20, 19, 12, 9};

std::string Utf8(std::u16string_view s) { return WideToUtf8(s); }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// One compilation: the text, the read position and the root being built.
struct TCompiler {
  // A view, not a copy: the characters must stay alive until the compilation ends.
  std::u16string_view Text;
  std::size_t I = 0;  // 0-based index of the character being read
  // The depth 0 token. Groups are registered here, and back references in a Find pattern are
  // checked against its list.
  TToken* Root = nullptr;
  bool IsReplace = false;
  bool Wildcards = false;

  std::size_t Length() const { return Text.size(); }
  bool AtLast() const { return I + 1 >= Text.size(); }

  bool Fail(const std::string& message) {
    PatternError = message;
    return false;
  }
  // Clears the message as well, so that the caller doesn't show a reason left from elsewhere.
  bool FailSilently() {
    PatternError.clear();
    return false;
  }

  // Reads the character or '^' sequence at I (leaving I on its last
  // character). Code 27 stands for ^w.
  bool ReadChar(std::uint16_t& code, bool& special);
  bool ReadCaret(std::uint16_t& code);
  bool ReadSet(TToken& token);
  bool ReadRepetition(TToken& token);
  bool Compile(TToken& token, std::int32_t depth);
};

// Reads the numeric forms ^n and ^un first, then the letters of the table. The numeric form takes
// all digits that follow, so "^132" is one character and not ^13 followed by a 2.
bool TCompiler::ReadCaret(std::uint16_t& code) {
  // I is on the '^'.
  if (I + 1 >= Length()) return Fail(kCaretFollowed);
  const std::size_t caret = I;
  char16_t next = Text[I + 1];
  const bool unicodeForm = next == u'u';
  if (IsDigit(next) || unicodeForm) {
    std::size_t j = I + 1 + (unicodeForm ? 1 : 0);
    const std::size_t digitsStart = j;
    std::uint32_t value = 0;
    bool big = false;
    while (j < Length() && IsDigit(Text[j])) {
      value = value * 10u + static_cast<std::uint32_t>(Text[j] - u'0');
      if (value > 0xFFFFFFu) big = true;
      ++j;
    }
    const std::size_t digitCount = j - digitsStart;
    // Moved before the checks, so that a failure too reports the end of the sequence; for "^u"
    // without digits that is the u.
    I = j - 1;
    const std::string typed = "^" + Utf8(Text.substr(caret + 1, j - caret - 1));
    if (digitCount == 0) return Fail(FormatMessage(kNotAllowed, typed));
    // Below 32 only 1, 2, 9, 11, 12, 13 and 14 are accepted, and they are turned into the codes
    // used in patterns: ^13 gives 2, the same as ^p, and ^11 gives 7, the same as ^l.
    if (!big && value < 32) {
      switch (value) {
        case 1:
          if (IsReplace) return Fail(FormatMessage(kNotAllowed, std::string("^1")));
          code = 10;
          return true;
        case 2:
          if (IsReplace) return Fail(FormatMessage(kNotAllowed, std::string("^2")));
          code = 17;
          return true;
        case 9: code = 9; return true;
        case 11: code = 7; return true;
        case 12: code = 8; return true;
        case 13: code = 2; return true;
        case 14: code = 6; return true;
        default: return Fail(FormatMessage(kNotAllowed, typed));
      }
    }
    if (!unicodeForm && !big && value <= 255) {
      // A leading zero selects the other conversion of the byte: ^0150 passes true to ByteToChar
      // and ^150 passes false. The ^u form skips this step and takes the number as a character
      // code.
      const bool ansi = Text[digitsStart] == u'0';
      value = ByteToChar(static_cast<std::uint8_t>(value), ansi);
    }
    // Only the low 16 bits are kept, so 65536 leaves 0, which fails without a message.
    std::uint16_t low = static_cast<std::uint16_t>(value & 0xFFFF);
    if (low == 0) return FailSilently();
    // A special character given by number ends up with the same code as one typed directly, which
    // ReadChar maps through the same function.
    if (const std::uint8_t kind = GetSpecialCharKind(low); kind != 255) low = kind;
    if (low == PatternCode::OptionalHyphen && !IsReplace) SkipOptionalHyphens = false;
    code = low;
    return true;
  }
  I = I + 1;
  const std::string typed = "^" + Utf8(Text.substr(caret + 1, 1));
  for (const TCaretEntry& e : kCaretTable) {
    if (e.Letter != next) continue;
    if ((e.Allowed == TAllowed::Find && IsReplace) || (e.Allowed == TAllowed::Replace && !IsReplace))
      return Fail(FormatMessage(kNotAllowed, typed));
    if (e.Code == PatternCode::OptionalHyphen && !IsReplace) SkipOptionalHyphens = false;
    code = e.Code;
    return true;
  }
  return Fail(FormatMessage(kNotAllowed, typed));
}

// special is true only for a '^' sequence. A special character typed directly gets its kind as
// code but special false, and a control character without a kind is refused silently.
bool TCompiler::ReadChar(std::uint16_t& code, bool& special) {
  char16_t c = Text[I];
  if (c == u'^') {
    special = true;
    return ReadCaret(code);
  }
  special = false;
  if (const std::uint8_t kind = GetSpecialCharKind(c); kind != 255) {
    // A soft hyphen in a Find pattern looks for optional hyphens, as ^- does.
    if (kind == PatternCode::OptionalHyphen && !IsReplace) SkipOptionalHyphens = false;
    code = kind;
    return true;
  }
  if (c < 32) return FailSilently();
  code = c;
  return true;
}

// Packs the low end into the lower 16 bits and the high end into the upper 16. Ranges and
// RangeSpecial grow together, so an index is valid for both.
void AddRange(TToken& set, std::uint16_t low, std::uint16_t high, bool special) {
  set.Ranges.push_back(static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16));
  set.RangeSpecial.push_back(special);
}

bool TCompiler::ReadSet(TToken& set) {
  // I is on the '['.
  if (AtLast()) return Fail(FormatMessage(kMissingClosing, std::string("]")));
  ++I;
  set.Kind = tkSet;
  if (Text[I] == u'!') {
    set.Kind = tkNotSet;
    ++I;
  }
  bool pendingDash = false;
  bool haveMember = false;          // a member that a '-' may follow
  std::uint16_t lastCode = 0;       // the code of that member (upper end of a range)
  std::size_t lastEntry = 0;        // the entry that a range from lastCode replaces
  // The loop stops before the last character, which can only serve as the closing ']'; this also
  // keeps the reads after a '\\' or '!' inside the text.
  const std::size_t last = Length() - 1;
  while (I < last && Text[I] != u']') {
    char16_t c = Text[I];
    if (c == u'-') {
      if (pendingDash) return Fail(FormatMessage(kNotAllowed, std::string("[...--")));
      if (!haveMember) return Fail(FormatMessage(kNotAllowed, std::string("[-")));
      // Codes below 32 are special characters with no useful order, so they can't begin a range:
      // "[^p-z]" is refused.
      if (lastCode < 32) return Fail(FormatMessage(kNotAllowed, std::string("[^...-")));
      pendingDash = true;
      ++I;
      continue;
    }
    std::uint16_t code = 0;
    bool special = false;
    if (c == u'\\') {
      // Two more characters are needed, the escaped one and at least one after it to close the
      // set. The escaped one is taken literally, so "\\]" and "\\-" add a bracket and a dash.
      if (I + 2 >= Length()) return Fail(kBackslashFollowed);
      ++I;
      if (Text[I] < 32) return FailSilently();
      code = Text[I];
    } else {
      if (!ReadChar(code, special)) return false;
      if (code == PatternCode::AnyChar && special)
        return Fail(FormatMessage(kNotAllowed, std::string("[...^?...]")));
    }
    ++I;
    if (code == PatternCode::WhiteSpace && special) {
      // A white-space class cannot end a range.
      if (pendingDash) return Fail(FormatMessage(kNotAllowed, std::string("[...z-a...")));
      for (std::uint16_t w : kWhiteSpace) AddRange(set, w, w, false);
      haveMember = true;
      // The last white-space code is 9, so a '-' after ^w fails the test for codes below 32, and
      // lastEntry, which is not updated here, isn't used for a range.
      lastCode = kWhiteSpace[5];
      continue;
    }
    if (pendingDash) {
      // The range replaces the single entry of its lower end (or, after a
      // completed range, that range: "[a-c-e]" holds c to e).
      const std::uint16_t low = lastCode;
      if (code < low) return Fail(FormatMessage(kNotAllowed, std::string("[...z-a...")));
      set.Ranges[lastEntry] = static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(code) << 16);
      // The ligatures lie outside the plain letters by code, so the full ranges a-z and A-Z add
      // them as separate entries; "[a-y]" gets none. They are appended behind lastEntry, which
      // still points at the range.
      if (low == u'a' && code == u'z') {
        AddRange(set, u'\u00E6', u'\u00E6', false);
        AddRange(set, u'\u0153', u'\u0153', false);
      } else if (low == u'A' && code == u'Z') {
        AddRange(set, u'\u00C6', u'\u00C6', false);
        AddRange(set, u'\u0152', u'\u0152', false);
      }
      pendingDash = false;
      lastCode = code;
      continue;
    }
    lastEntry = set.Ranges.size();
    AddRange(set, code, code, special);
    lastCode = code;
    haveMember = true;
  }
  if (pendingDash) return Fail(FormatMessage(kNotAllowed, std::string("...-]")));
  if (I >= Length() || Text[I] != u']') {
    if (I >= Length()) I = Length() - 1;
    return Fail(FormatMessage(kMissingClosing, std::string("]")));
  }
  // Reached by "[]" and "[!]", since a ']' directly after the opening closes the set.
  if (set.Ranges.empty()) return Fail(FormatMessage(kNotAllowed, std::string("[]")));
  return true;
}


// A group whose elements may all match nothing.
bool AllOptional(const TToken& group) {
  return std::all_of(group.Elements.begin(), group.Elements.end(),
                     [](const std::unique_ptr<TToken>& e) { return e->Min == 0; });
}

bool TCompiler::ReadRepetition(TToken& token) {
  // I is on the '{'. The quoted text runs to the next '}' or the end.
  const std::size_t open = I;
  std::size_t close = Text.find(u'}', open);
  const std::string quoted = Utf8(Text.substr(open, close == std::u16string_view::npos ? Length() - open : close - open + 1));
  if (token.Elements.empty()) return Fail(FormatMessage(kPreceded, std::string("{")));
  const std::int32_t count = token.ElementCount();
  // The bars hold the element count at the time they were read, so an equal count means nothing
  // stands between the bar and the '{', as in "a|{2}". Without this test the repetition would land
  // on the element before the bar.
  if (count == token.FirstBar || count == token.SecondBar) return Fail(FormatMessage(kNotAllowed, std::string("|{")));
  TToken& prev = *token.Elements.back();
  auto skipBlanks = [&] {
    while (I < Length() && Text[I] == u' ') ++I;
  };
  auto readNumber = [&](std::int32_t& value) {
    bool any = false;
    std::int64_t v = 0;
    while (I < Length() && IsDigit(Text[I])) {
      // Clamping at each digit keeps the 64-bit sum from overflowing however many digits are
      // typed, and the result fits the 32-bit value.
      v = std::min<std::int64_t>(v * 10 + (Text[I] - u'0'), TokenUnbounded);
      any = true;
      ++I;
    }
    value = static_cast<std::int32_t>(v);
    return any;
  };
  ++I;
  skipBlanks();
  std::int32_t min = 0, max = 0;
  if (!readNumber(min)) {
    I = std::min(I, Length() - 1);
    return Fail(FormatMessage(kNotAllowed, quoted));
  }
  if (I >= Length()) {
    I = Length() - 1;
    return Fail(FormatMessage(kMissingClosing, std::string("}")));
  }
  skipBlanks();
  if (I < Length() && Text[I] == u'}') {
    if (min == 0) return Fail(FormatMessage(kNotAllowed, quoted));
    max = min;
  } else {
    if (I >= Length()) {
      I = Length() - 1;
      return Fail(FormatMessage(kMissingClosing, std::string("}")));
    }
    const char16_t sep = Text[I];
    // The user's own list separator is accepted beside the four fixed ones.
    if (sep != u',' && sep != u'-' && sep != u':' && sep != u';' && sep != UserListSeparator())
      return Fail(FormatMessage(kNotAllowed, quoted));
    ++I;
    skipBlanks();
    if (!readNumber(max)) max = TokenUnbounded;
    if (max < min) {
      I = std::min(I, Length() - 1);
      return Fail(FormatMessage(kNotAllowed, quoted));
    }
    if (min == 0 && max == 0) {
      I = std::min(I, Length() - 1);
      return Fail(FormatMessage(kNotAllowed, std::string("{0,0}")));
    }
    // A group such as "(a{0,1})" can match nothing, so repeating it could go on without moving
    // forward; it is refused without a message.
    if (prev.Kind == tkSequence && AllOptional(prev)) return FailSilently();
    if (I >= Length() || Text[I] != u'}') {
      I = std::min(I, Length() - 1);
      return Fail(FormatMessage(kMissingClosing, std::string("}")));
    }
  }
  // I is on the '}'.
  if (prev.IsWordBoundary()) {
    prev.Min = prev.Max = 1;
    return true;
  }
  prev.Min = min;
  prev.Max = max;
  if (prev.Kind == tkSequence) {
    // A group becomes greedy only when it holds something more exact than boundaries and "?";
    // "(?){2,}" keeps the setting it had.
    const bool consuming = std::any_of(prev.Elements.begin(), prev.Elements.end(), [](const std::unique_ptr<TToken>& e) {
      return !e->IsWordBoundary() && !(e->Kind == tkChar && e->Code == PatternCode::AnyChar);
    });
    // An unbounded "?{n,}" isn't made greedy in an ordinary search, where it would take as much
    // text as it can before giving back. With a limit, as in "?{2,5}", or in a format-only search
    // it is.
    if (consuming) prev.Greedy = true;
  } else if (!(prev.Kind == tkChar && prev.Code == PatternCode::AnyChar && max == TokenUnbounded && !FormatOnlySearch)) {
    prev.Greedy = true;
  }
  return true;
}

// Compiles one level of the pattern, the whole text at depth 0 or the inside of a group at depth
// 1. For a group it stops on the ')', which the caller's loop then steps over. Deeper nesting is
// refused.
bool TCompiler::Compile(TToken& token, std::int32_t depth) {
  token.Elements.clear();
  token.Kind = tkSequence;
  auto add = [&](TTokenKind kind) -> TToken& {
    token.Elements.push_back(std::make_unique<TToken>());
    TToken& e = *token.Elements.back();
    e.Kind = kind;
    return e;
  };
  auto addChar = [&](std::uint16_t code, bool special) {
    // ^w becomes a greedy set with one or more repetitions, so one ^w covers a whole run of blanks
    // even without wildcards.
    if (code == PatternCode::WhiteSpace && special) {
      TToken& set = add(tkSet);
      for (std::uint16_t w : kWhiteSpace) AddRange(set, w, w, false);
      set.Min = 1;
      set.Max = TokenUnbounded;
      set.Greedy = true;
      return;
    }
    TToken& e = add(tkChar);
    e.Code = code;
    e.Special = special;
  };
  // In a Replace pattern only the backslash keeps its meaning; brackets, '?' and the other
  // operators are plain text there.
  const bool operators = Wildcards && !IsReplace;
  bool closed = depth == 0;  // a group needs its ')'
  for (; I < Length(); ++I) {
    const char16_t c = Text[I];
    if (Wildcards && c == u'\\') {
      if (AtLast()) return Fail(kBackslashFollowed);
      const char16_t next = Text[I + 1];
      ++I;
      // One digit is read: "\\12" is group 1 followed by a 2. A group is registered only once it
      // is closed, so a Find pattern can't refer to a group from inside it or before it.
      if (IsDigit(next)) {
        const int digit = next - u'0';
        const TToken& owner = IsReplace ? *FindPattern : *Root;
        if (digit == 0 || static_cast<std::size_t>(digit) > owner.Groups.size())
          return Fail(FormatMessage(kBadGroup, digit));
        if (IsReplace) {
          const TToken* group = owner.Groups[static_cast<std::size_t>(digit - 1)];
          std::int32_t index = 0;
          while (index < owner.ElementCount() && &owner.Element(index) != group) ++index;
          // Only groups of the part between the bars can be used in the replacement. In
          // "(a)|(b)|(c)" the bars are 1 and 2, so \1 (index 0) and \3 (index 2) are refused and
          // \2 (index 1) is allowed.
          if ((owner.FirstBar != NoBar && index < owner.FirstBar) || (owner.SecondBar != NoBar && index >= owner.SecondBar))
            return Fail(FormatMessage(kNotAllowed, "\\" + std::to_string(digit)));
        }
        TToken& ref = add(tkBackRef);
        ref.GroupIndex = digit - 1;
        continue;
      }
      if (next < 32) return FailSilently();
      addChar(next, false);
      continue;
    }
    if (!operators || std::u16string_view(u"()*<>?@[]{|}").find(c) == std::u16string_view::npos) {
      std::uint16_t code = 0;
      bool special = false;
      if (!ReadChar(code, special)) return false;
      addChar(code, special);
      continue;
    }
    switch (c) {
      case u'?':
        addChar(PatternCode::AnyChar, false);
        break;
      case u'*': {
        addChar(PatternCode::AnyChar, false);
        TToken& e = *token.Elements.back();
        e.Min = 0;
        e.Max = TokenUnbounded;
        e.Greedy = false;
        break;
      }
      case u'@': {
        if (token.Elements.empty()) return Fail(FormatMessage(kPreceded, std::string("@")));
        const std::int32_t count = token.ElementCount();
        if (count == token.FirstBar || count == token.SecondBar) return Fail(FormatMessage(kNotAllowed, std::string("|@")));
        TToken& prev = *token.Elements.back();
        if (prev.Kind == tkSequence && AllOptional(prev)) return FailSilently();
        if (prev.IsWordBoundary()) break;
        // The minimum is left alone, so "a{2,3}@" becomes two or more, taking as few as possible.
        prev.Max = TokenUnbounded;
        prev.Greedy = false;
        break;
      }
      case u'{':
        if (!ReadRepetition(token)) return false;
        break;
      case u'[': {
        TToken& set = add(tkSet);
        if (!ReadSet(set)) return false;
        break;
      }
      case u'(': {
        if (depth > 0) return Fail(FormatMessage(kNotAllowed, std::string("(...(...)...)")));
        if (AtLast()) return Fail(FormatMessage(kMissingClosing, std::string(")")));
        TToken& group = add(tkSequence);
        ++I;
        if (!Compile(group, depth + 1)) return false;
        // Root holds plain pointers while Elements owns the tokens. The pointers stay valid when
        // Elements grows, because each token is allocated on its own, but not after Elements is
        // cleared.
        Root->Groups.push_back(&group);
        break;
      }
      case u')':
        if (depth == 0) return Fail(FormatMessage(kNoOpening, std::string(")")));
        closed = true;
        goto done;
      case u']':
      case u'}':
        return Fail(FormatMessage(kNoOpening, Utf8(std::u16string_view(&Text[I], 1))));
      case u'|': {
        if (depth > 0) return Fail(FormatMessage(kNotAllowed, std::string("(...|...)")));
        const std::int32_t count = token.ElementCount();
        if (token.FirstBar == NoBar) {
          // A bar is stored as the number of elements before it: "ab|c" gives 2. The first part
          // may be empty, but the part between two bars may not.
          token.FirstBar = count;
        } else if (token.SecondBar == NoBar) {
          if (count == token.FirstBar) return Fail(FormatMessage(kNotAllowed, std::string("||")));
          token.SecondBar = count;
        } else {
          return Fail(FormatMessage(kNotAllowed, std::string("...|...|...|...")));
        }
        break;
      }
      case u'<': {
        const std::int32_t count = token.ElementCount();
        TToken* prev = count > 0 ? &token.Element(count - 1) : nullptr;
        if (prev && prev->Kind == tkWordEnd) return Fail(FormatMessage(kNotAllowed, std::string("><")));
        // A second '<' turns the word start into a paragraph start. "<<<" is thus a paragraph
        // start followed by a word start, and the fourth '<' finds the paragraph start two back
        // and fails.
        if (prev && prev->Kind == tkWordStart) {
          if (count > 1 && token.Element(count - 2).Kind == tkParStart)
            return Fail(FormatMessage(kNotAllowed, std::string("<<<<")));
          prev->Kind = tkParStart;
          break;
        }
        add(tkWordStart);
        break;
      }
      case u'>': {
        const std::int32_t count = token.ElementCount();
        if (count > 0 && token.Element(count - 1).IsWordBoundary())
          return Fail(FormatMessage(kNotAllowed, std::string("<>")));
        add(tkWordEnd);
        break;
      }
      default:
        break;
    }
  }
done:
  if (!closed) {
    I = Length() - 1;
    return Fail(FormatMessage(kMissingClosing, std::string(")")));
  }
  if (I >= Length()) I = Length() == 0 ? 0 : Length() - 1;
  if (!IsReplace) {
    // A Find pattern or group made only of boundaries, or empty as "()", would match no text, so
    // it fails without a message.
    const bool consuming = std::any_of(token.Elements.begin(), token.Elements.end(),
                                       [](const std::unique_ptr<TToken>& e) { return !e->IsWordBoundary(); });
    if (!consuming) return FailSilently();
  }
  if (depth > 0) return true;
  if (!IsReplace) {
    const std::uint8_t flags = FindWindowState.FindTextFlags;
    // Whole words are handled by adding boundary elements, each side for itself: "cat" gets both,
    // "-cat" only the one at the end. front() and back() are valid because the test above has
    // refused an empty list.
    if ((flags & ftfWholeWords) && !(flags & ftfWildcards)) {
      const bool startWord = FormatOnlySearch || IsPatternWordChar(token.Elements.front()->Code);
      const bool endWord = FormatOnlySearch || IsPatternWordChar(token.Elements.back()->Code);
      if (startWord) {
        auto ws = std::make_unique<TToken>();
        ws->Kind = tkWordStart;
        token.Elements.insert(token.Elements.begin(), std::move(ws));
      }
      if (endWord) add(tkWordEnd);
    }
    return true;
  }
  // ^& is rewritten as a back reference with index -1, meaning the whole found text. It can't be
  // mixed with \n references in one replacement.
  bool foundText = false, groupRef = false;
  for (auto& e : token.Elements) {
    if (e->Kind == tkChar && e->Code == PatternCode::FoundText) {
      e->Kind = tkBackRef;
      e->GroupIndex = -1;
      foundText = true;
    } else if (e->Kind == tkBackRef) {
      groupRef = true;
    }
  }
  if (foundText && groupRef) return Fail(FormatMessage(kNotAllowed, std::string("^&...\\n")));
  return true;
}

}  // namespace

// pos is 1-based both ways: compilation starts there, and on return it is the last character read,
// which after a failure marks where the trouble was found. An empty Replace text succeeds and
// returns 0.
bool CompilePattern(TToken& token, std::u16string_view text, std::int32_t& pos, std::int32_t depth, bool isReplace,
                    bool wildcards) {
  // Keeps the root of the latest depth 0 call, so that a call with a greater depth registers its
  // groups there.
  static TToken* currentRoot = nullptr;
  // text is only a view, so the generated pattern needs storage that outlives the block where it
  // is built.
  static std::u16string generated;
  if (depth == 0) {
    PatternError.clear();
    token.Groups.clear();
    token.FirstBar = NoBar;
    token.SecondBar = NoBar;
    currentRoot = &token;
    if (!isReplace) {
      FormatOnlySearch = false;
      SkipOptionalHyphens = true;
      if (text.empty()) {
        const TFindFormat& format = FindWindowState.FindFormats[0];
        // Without a paragraph format or style any run of characters will do. Otherwise the pattern
        // takes text up to a ^p or ^b and then that mark as well, so a match stays within one
        // paragraph.
        generated = !format.ParPartSet() && format.StyleName.empty() ? u"?{1,}" : u"[!^p^b]{0,}[^p^b]{0,1}";
        text = generated;
        wildcards = true;
        FormatOnlySearch = true;
        pos = 1;
      }
    }
  }
  TCompiler compiler;
  compiler.Text = text;
  compiler.I = pos > 0 ? static_cast<std::size_t>(pos - 1) : 0;
  compiler.Root = currentRoot ? currentRoot : &token;
  compiler.IsReplace = isReplace;
  compiler.Wildcards = wildcards;
  const bool ok = compiler.Compile(token, depth);
  pos = static_cast<std::int32_t>(std::min(compiler.I, text.empty() ? 0 : text.size() - 1)) + 1;
  if (text.empty()) pos = 0;
  return ok;
}

// Marks in the Find pattern what the replacement will insert: the root for index -1, otherwise the
// group with that number. Groups can't be nested, so clearing the direct elements resets the marks
// of an earlier replacement.
void MarkWantedCaptures(TToken& find, const TToken& replace) {
  find.CaptureWanted = false;
  for (auto& e : find.Elements) e->CaptureWanted = false;
  for (const auto& e : replace.Elements) {
    if (e->Kind != tkBackRef) continue;
    if (e->GroupIndex < 0) {
      find.CaptureWanted = true;
    } else if (static_cast<std::size_t>(e->GroupIndex) < find.Groups.size()) {
      find.Groups[static_cast<std::size_t>(e->GroupIndex)]->CaptureWanted = true;
    }
  }
}
