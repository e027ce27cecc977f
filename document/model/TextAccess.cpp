/*
 * Finds the words, links, file paths and sentences around a position in a paragraph, and reads
 * stretches of content as 8-bit or UTF-16 text. The finders scan a paragraph's character bytes
 * through a TParScan and turn to fonts and languages where a byte alone does not decide. While a
 * TParScanHold is alive, scans of its paragraph reuse separator kinds and format runs worked out
 * once. Sentence detection builds on the word steps, and those consult link recognition when that
 * service is on. The finders answer through a span or fragment parameter, where a span of Length 0
 * means that nothing was found.
 */
#include "document/model/TextAccess.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/PooledList.h"
#include "core/shell/URL.h"
#include "core/text/CharClasses.h"
#include "core/text/FontManager.h"
#include "core/utils/Utils.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"

namespace {

constexpr std::int32_t langSpanish = 10, langEnglish = 9;

bool isSymbolCharsetFont(std::int32_t font) {
  const TRegFont* f = GetFontManager()->GetFont(font);
  return f && f->Charset == SYMBOL_CHARSET;
}

// Any code page below 1250, such as 932, is replaced by 1252, so a run is converted one byte to
// one character.
std::uint32_t textCodePage(std::int32_t font) {
  if (isSymbolCharsetFont(font)) return 1252;
  const std::uint32_t cp = CodePageOfFont(font);
  return cp < 1250 ? 1252 : cp;
}

// Letters and digits of the first 128 characters, the same in every locale.
constexpr auto asciiAlnum = [] {
  std::array<bool, 128> t{};
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = true;
  // Lower-case ASCII letters lie 32 above the upper-case ones, so one pass marks both.
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = t[static_cast<std::size_t>(c + 32)] = true;
  return t;
}();

bool linkRecognitionOn() {
  auto* f = TextAccessServices().LinkRecognition;
  return f && f();
}

// The symbol characters of one paragraph, by offset (1: a symbol character).
std::vector<std::uint8_t> symbolChars(TPar* p, std::int32_t length) {
  std::vector<std::uint8_t> sym(static_cast<std::size_t>(length > 0 ? length : 0), 0);
  const TPooledList offsets(p->GetSymbolCharOffsets());
  for (std::int32_t i = 0; i < offsets->Count; ++i) {
    const std::int32_t o = offsets->GetInt(i);
    if (o >= 0 && o < length) sym[static_cast<std::size_t>(o)] = 1;
  }
  return sym;
}

// The word separators that sentence detection uses to take the word before
// a sentence end whole: hyphens and dots stay inside it.
TCharClass sentenceWordSeparators() {
  TCharClass sep = WordSeparators;
  sep['-'] = 0;
  sep[scNonBreakingHyphen] = 0;
  sep['.'] = 0;
  return sep;
}

// Bits of a held paragraph's separator kinds, one byte a character: a word
// separator, a separator other than a space, a sentence-word separator. A
// symbol character is all three. A letter or digit of the first 128
// characters that is none of them is plain: it has that bit alone.
constexpr std::uint8_t kindSep = 1, kindSepNoSpace = 2, kindSentenceSep = 4, kindPlain = 8;

}  // namespace

// What a TParScanHold keeps for its paragraph: its symbol characters and the
// separator kinds of its characters.
struct TParScanHold::THeld {
  const TDoc* Doc = nullptr;
  std::int32_t Par = -1;
  std::vector<std::uint8_t> Sym;
  std::vector<std::uint8_t> Kinds;
  // The raw language and font (as TDoc::GetRawCharFormatAt gives them) from
  // each offset where one of them changes on, read in one pass on first use.
  struct TRun {
    std::int32_t From, Language, Font;
  };
  std::vector<TRun> Runs;

  // Format records only update f; a run is opened when a character follows them, so several
  // records in a row make one run at most. Runs is never empty after the first call, which is how
  // a second call knows that the work is done.
  void readFormats() {
    if (!Runs.empty()) return;
    const TPar* p = Doc->GetPar(Par);
    TCharFormat f = DefaultCharFormat;
    Runs.push_back({0, f.Language, f.Font});
    auto mark = [&](std::int32_t from) {
      TRun& last = Runs.back();
      if (last.Language == f.Language && last.Font == f.Font) return;
      // This happens at offset 0, where the run of default values is already in the list.
      // Overwriting it keeps the start offsets strictly ascending, which the binary search in
      // runAt relies on.
      if (last.From == from) {
        last.Language = f.Language;
        last.Font = f.Font;
      } else {
        Runs.push_back({from, f.Language, f.Font});
      }
    };
    for (TContentCursor k(p->Content); !k.AtEnd(); k.Next()) {
      if (k.AtText() || k.IsCharRecord()) {
        mark(k.Offset());
      } else {
        ApplyFormatRecord(f, k.Code(), k.Value());
      }
    }
  }
  const TRun& runAt(std::int32_t offset) {
    readFormats();
    // upper_bound finds the first run that starts after the offset, and the run before it is the
    // answer. With runs from 0, 5 and 9, offset 7 gives the run from 5.
    auto it = std::upper_bound(Runs.begin(), Runs.end(), offset, [](std::int32_t o, const TRun& r) { return o < r.From; });
    return *(it == Runs.begin() ? it : it - 1);
  }
};

namespace {

// Points at data owned by the innermost live TParScanHold. Each hold puts its predecessor back
// when it ends, so holds must end in the reverse order of their making.
TParScanHold::THeld* heldScan = nullptr;

// The held paragraph when it is Par, else nil.
TParScanHold::THeld* heldFor(const TDoc& doc, std::int32_t par) {
  return heldScan && heldScan->Doc == &doc && heldScan->Par == par ? heldScan : nullptr;
}

// GetCharFormatInPar's language and font before Offset: from the held
// paragraph's table where no field adjusts the format there.
bool heldFormatBefore(const TDoc& doc, std::int32_t par, std::int32_t offset, std::int32_t& language,
                      std::int32_t& font) {
  TParScanHold::THeld* held = heldFor(doc, par);
  if (!held) return false;
  // The format before an offset is that of the character to its left, or of the first character at
  // offset 0. A caller that wants the format of character i therefore passes i + 1, as GetCharAt
  // does.
  const std::int32_t at = offset > 0 ? offset - 1 : 0;
  // A field may change the format at this place and the run table knows nothing of fields, so the
  // caller has to take the full way. With mfRawCharFormat set, the raw values are the ones wanted.
  if (!doc.Flag(mfRawCharFormat) && FindFieldAt(doc, {par, at, 0, 0})) return false;
  const TParScanHold::THeld::TRun& run = held->runAt(std::min(at, doc.GetPar(par)->GetLength() - 1));
  language = run.Language;
  font = run.Font;
  return true;
}

std::int32_t languageAt(const TDoc& doc, std::int32_t par, std::int32_t offset) {
  std::int32_t language = 0, font = 0;
  if (heldFormatBefore(doc, par, offset, language, font)) return language;
  return GetLanguageAt(doc, par, offset);
}

// One paragraph's character text with its symbol-character list. In a held
// paragraph the separator tests read the hold's kinds.
class TParScan {
 public:
  // Text, Sym and Kinds are borrowed pointers into the paragraph or the hold. The paragraph must
  // not be edited, nor the hold end, while the scan is in use. Kinds stays null without a hold,
  // and the separator tests then go by class and symbol list.
  TParScan(TDoc& Doc, std::int32_t Par) : Doc(Doc), Par(Par) {
    TPar* p = Doc.GetPar(Par);
    Text = p->CharText().Data;
    L = p->GetLength();
    if (TParScanHold::THeld* held = heldFor(Doc, Par)) {
      Sym = held->Sym.data();
      Kinds = held->Kinds.data();
    } else {
      OwnSym = symbolChars(p, L);
      Sym = OwnSym.data();
    }
  }
  // A copy would keep Sym and Sep aimed at the OwnSym and OwnSep of the object it was copied from.
  TParScan(const TParScan&) = delete;
  TParScan& operator=(const TParScan&) = delete;

  // Word separators of one of the kinds above; without a hold's kinds (or
  // SepBit 0) the class Sep decides.
  void UseSeparators(std::uint8_t Kind) {
    SepBit = Kind;
    Sep = &WordSeparators;
    if (Kind == kindSentenceSep && !Kinds) {
      OwnSep = sentenceWordSeparators();
      Sep = &OwnSep;
    }
  }
  // The class is kept by address, so it must outlive the scan. SepBit 0 makes IsSep pass over the
  // hold's kinds, which were worked out for the standard classes only.
  void UseSeparators(const TCharClass& Class) {
    Sep = &Class;
    SepBit = 0;
  }

  TDoc& Doc;
  std::int32_t Par;
  const std::uint8_t* Text = nullptr;
  std::int32_t L = 0;
  std::vector<std::uint8_t> OwnSym;
  const std::uint8_t* Sym = nullptr;
  const std::uint8_t* Kinds = nullptr;
  std::uint8_t SepBit = kindSep;
  const TCharClass* Sep = &WordSeparators;
  TCharClass OwnSep;

  // Any offset outside the paragraph reads as 0, so callers may look a few characters back or
  // ahead without checking bounds first.
  std::uint8_t At(std::int32_t i) const { return i >= 0 && i < L ? Text[i] : 0; }
  bool IsSep(std::int32_t i) const {
    if (i < 0 || i >= L) return (*Sep)[0];
    if (Kinds && SepBit) return Kinds[i] & SepBit;
    return (*Sep)[Text[i]] || Sym[i];
  }
  bool IsSepNS(std::int32_t i) const {
    if (i < 0 || i >= L) return WordSeparatorsNoSpace[0];
    if (Kinds) return Kinds[i] & kindSepNoSpace;
    return WordSeparatorsNoSpace[Text[i]] || Sym[i];
  }
  bool IsAlnum(std::int32_t i) const {
    const std::uint8_t c = At(i);
    if (c < 128) return asciiAlnum[c];
    return IsCharAlphaNumericW(GetCharAt(Doc, Par, i)) != 0;
  }
};

// Cells covered by a vertical merge are passed over. The walk ends at last even if that paragraph
// is itself covered, so the result does not run past the story.
std::int32_t nextParSkippingMerged(TDoc& doc, std::int32_t par, std::int32_t last) {
  ++par;
  while (par < last && IsInMergedCell(doc, par)) ++par;
  return par;
}

std::int32_t prevParSkippingMerged(TDoc& doc, std::int32_t par, std::int32_t first) {
  --par;
  while (par > first && IsInMergedCell(doc, par)) --par;
  return par;
}

// The word at Pos with separators of the given kind (or class).
template <class TSeparators>
void wordAt(TDoc& doc, const TTextPos& pos, const TSeparators& sep, bool link, TTextSpan& span) {
  if (link) {
    GetLinkAt(doc, pos, span);
    if (span.Length > 0) return;
  }
  // Without a link, the word is widened from the position in both directions. In "say hello",
  // offset 6 first takes 3 characters to the right and then 2 to the left, giving offset 4 and
  // length 5. Offset 3, the space, takes nothing to the right but walks left over "say", so a
  // position just behind a word finds that word. The paragraph's last character is never taken by
  // the walk to the right.
  span.Pos = pos;
  span.Length = 0;
  if (pos.Par < 0 || pos.Par >= doc.GetParCount()) return;
  TParScan s(doc, pos.Par);
  s.UseSeparators(sep);
  std::int32_t off = pos.Offset < 0 ? 0 : (pos.Offset > s.L ? s.L : pos.Offset);
  std::int32_t len = 0;
  while (off + len < s.L - 1 && !s.IsSep(off + len)) ++len;
  while (off > 0 && !s.IsSep(off - 1)) --off, ++len;
  // Characters from 128 up that are neither letter nor digit, such as typographic quotes, are cut
  // off the front of the word. If the cut moves past the position, the position was not in the
  // word, and the result is an empty span there.
  if (len > 0) {
    while (len > 0 && s.At(off) >= 128 && !s.IsAlnum(off)) ++off, --len;
    if (pos.Offset < off) {
      off = pos.Offset;
      len = 0;
    }
  }
  span.Pos.Offset = off;
  span.Length = len;
}

void nextWordStart(TDoc& doc, const TTextPos& pos, TTextPos& result, bool link) {
  result = pos;
  if (pos.Par < 0 || pos.Par >= doc.GetParCount()) return;
  std::int32_t par = pos.Par;
  std::int32_t L = doc.GetPar(par)->GetLength();
  std::int32_t i = pos.Offset;
  // Only a position at the paragraph's end goes on into the story.
  if (pos.Offset >= L - 1) {
    TFragment range;
    GetActiveStoryRange(doc, range);
    // At or past the end of the story's last paragraph there is nowhere to go, so the result stays
    // equal to pos. Callers that loop must treat a step without progress as the end.
    if (par >= range.EndPos.Par && pos.Offset >= L) return;
    if (pos.Offset == L - 1) {
      if (par < range.EndPos.Par)
        MakeTextPos(nextParSkippingMerged(doc, par, range.EndPos.Par), 0, result);
      else
        MakeTextPos(par, L, result);
      return;
    }
    par = nextParSkippingMerged(doc, par, range.EndPos.Par);
    i = 0;
  }
  TParScan s(doc, par);
  std::int32_t passed = 0;
  // One step passes either a run of letters and digits or a run of separators, and then the spaces
  // behind it. With the comma as a separator, "one, two" is walked 0, 3, 5: first the word, then
  // the comma with its space. A character that is neither separator nor alphanumeric ends the step
  // right after itself.
  while (i < s.L - 1 && !s.IsSep(i)) {
    ++i;
    ++passed;
    if (!s.IsAlnum(i - 1)) break;
  }
  if (passed == 0) {
    while (i < s.L - 1 && s.IsSepNS(i)) {
      // A hard break is a step of its own. It is passed only when it comes first; separators
      // before it end their step in front of it.
      if (InClass(HardBreakChars, s.At(i))) {
        if (passed == 0) ++i;
        break;
      }
      ++i;
      ++passed;
    }
  }
  while (i < s.L - 1 && s.At(i) == 32) ++i;
  MakeTextPos(par, i, result);
  // A link counts as one word although it can hold separators. If the plain step ended inside the
  // link found at pos, the step is taken again from the link's last character. Link recognition is
  // off in that second call, so it goes no deeper.
  if (link) {
    TTextSpan span;
    GetLinkAt(doc, pos, span);
    if (span.Length > 0 && result.Par == span.Pos.Par && result.Offset < span.Pos.Offset + span.Length) {
      TTextPos last;
      MakeTextPos(span.Pos.Par, span.Pos.Offset + span.Length - 1, last);
      nextWordStart(doc, last, result, false);
    }
  }
}

// The low 10 bits of a Windows language identifier are the primary language, so 0x0409 and 0x0809
// both give 9 and regional variants are treated alike.
std::int32_t primaryLanguage(TDoc& doc, std::int32_t par, std::int32_t offset) {
  return languageAt(doc, par, offset) & 0x3FF;
}

bool isOpeningMark(TDoc& doc, const TParScan& s, std::int32_t i) {
  return InClass(QuoteChars, s.At(i)) ||
         (InClass(InvertedMarks, s.At(i)) && primaryLanguage(doc, s.Par, i) == langSpanish);
}

// A bullet typed as text: the first character is in a symbol font, an asterisk or a wide character
// from the private use area, and a tab or some kind of space follows it. sentenceStartIn asks this
// only for offset 2, the first place after such a pair.
bool isBulletParStart(TDoc& doc, const TParScan& s) {
  TCharFormat f;
  doc.GetRawCharFormatAt(s.Par, 0, f);
  bool bullet = isSymbolCharsetFont(f.Font) || s.At(0) == '*';
  if (!bullet && s.At(0) == ctWideChar) {
    std::u16string w;
    TTextSpan one{{s.Par, 0, 0, 0}, 1};
    GetRangeText(doc, one, 0, w);
    bullet = w.size() == 1 && w[0] >= 0xE000 && w[0] <= 0xF8FF;
  }
  const std::uint8_t c = s.At(1);
  return bullet && (c == scTab || c == scNonBreakingSpace || c == scEnSpace || c == scEmSpace ||
                    c == scQuarterEmSpace || c == 32);
}

// Whether the text before I ends in a plain word: a run of letters and
// digits of the first 128 characters, none a separator or a symbol, after a
// separator that is no hard break. The word before I is then that run, taken
// whole; it is no number label and does not end a sentence, so no sentence
// starts at I. Decided only from a hold's kinds and without link recognition;
// otherwise (false) the full test runs.
// Runs of plain kinds, read eight at a time: the end of the run from J
// (below End), and the start of the run that ends just before First.
constexpr std::uint64_t eightPlain = 0x0808080808080808ull;
static_assert(kindPlain == 8);
static_assert(std::endian::native == std::endian::little);

std::int32_t plainRunEnd(const std::uint8_t* kinds, std::int32_t j, std::int32_t end) {
  for (; j + 8 <= end; j += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, kinds + j, 8);
    // XOR leaves zero in each byte that is plain. On a little-endian machine the lowest byte is
    // the first character, so the trailing zero bits divided by 8 count the plain characters in
    // front: if byte 3 is the first to differ, the lowest set bit lies in 24 to 31 and the result
    // is j + 3.
    if (const std::uint64_t other = eight ^ eightPlain) return j + std::countr_zero(other) / 8;
  }
  while (j < end && kinds[j] == kindPlain) ++j;
  return j;
}

std::int32_t plainRunStart(const std::uint8_t* kinds, std::int32_t first) {
  for (; first >= 8; first -= 8) {
    std::uint64_t eight;
    std::memcpy(&eight, kinds + first - 8, 8);
    // Here the highest byte is the character just before First, so leading zeros are counted. With
    // First 20 and the nearest other kind at offset 17, bytes 18 and 19 are plain and the run
    // starts at 18.
    if (const std::uint64_t other = eight ^ eightPlain) return first - std::countl_zero(other) / 8;
  }
  while (first > 0 && kinds[first - 1] == kindPlain) --first;
  return first;
}

bool endsInPlainWord(const TParScan& s, std::int32_t i) {
  if (!s.Kinds || linkRecognitionOn()) return false;
  auto plain = [&](std::int32_t t) { return s.Kinds[t] == kindPlain; };
  const std::int32_t last = i - 1;
  if (last < 1 || last > s.L - 2 || !plain(last) || InClass(SentenceEndChars, s.Text[last])) return false;
  const std::int32_t first = plainRunStart(s.Kinds, last);
  // A word at the paragraph's start may be a number label, after which a sentence does start, so
  // the full test has to decide.
  if (first == 0) return false;
  const std::uint8_t before = s.Text[first - 1];
  // The character before the run must be certain to end the word. One from 128 up could be a
  // letter in its code page, and a dot or hyphen belongs to the sentence word, as in "e.g"; all of
  // these are left to the full test.
  return before < 128 && !asciiAlnum[before] && (s.Kinds[first - 1] & kindSentenceSep) != 0 &&
         !InClass(HardBreakChars, before);
}

bool isSpaceKind(std::uint8_t c) { return c == 12 || (c >= 19 && c <= 21) || c == 32; }

bool isSpacedEllipsisBefore(TDoc& doc, const TParScan& s, std::int32_t i) {
  if (primaryLanguage(doc, s.Par, i) != langEnglish || i <= 4) return false;
  return s.At(i - 5) == '.' && isSpaceKind(s.At(i - 4)) && s.At(i - 3) == '.' && isSpaceKind(s.At(i - 2)) &&
         s.At(i - 1) == '.';
}

// Reading from the back, dots and other characters must alternate, with at least two dots. "U.S."
// passes; "etc." fails because a dot is wanted where the t stands; "A." has only one dot; "1.2."
// fails on its digits.
bool isDottedInitials(const std::string& S) {
  if (S.empty() || S.back() != '.') return false;
  std::int32_t dots = 0;
  for (std::size_t k = S.size(); k > 0; --k) {
    const char c = S[k - 1];
    const bool wantDot = (S.size() - k) % 2 == 0;
    if (wantDot) {
      if (c != '.') return false;
      ++dots;
    } else if (c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return dots > 1;
}

bool isAbbreviationBefore(TDoc& doc, const TParScan& s, const TTextSpan& x) {
  std::string text;
  GetSpanText8(doc, x, text);
  if (isDottedInitials(text)) return true;
  // The exception list is asked only when the word stands free, at the paragraph's start or after
  // white space. Where no such service is set, the word is not an abbreviation.
  if (x.Pos.Offset == 0 || InClass(WhiteSpaceChars, s.At(x.Pos.Offset - 1))) {
    auto* f = TextAccessServices().IsCapSentException;
    return f && f(text, languageAt(doc, s.Par, x.Pos.Offset));
  }
  return false;
}

void appendRun(std::u16string& out, std::string_view run, std::int32_t font, bool search) {
  // A byte gives at most one UTF-16 unit in the code pages used here, so a buffer of n units is
  // enough. A failed conversion appends nothing.
  const auto n = static_cast<int>(run.size());
  std::u16string w(run.size(), u'\0');
  const int got = MultiByteToWideChar(textCodePage(font), MB_PRECOMPOSED, run.data(), n,
                                      reinterpret_cast<WCHAR*>(w.data()), n);
  w.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  if (!search) {
    out += w;
    return;
  }
  for (char16_t c : w) {
    out += c;
    // In search notation a caret introduces a code such as ^p, so a caret of the text itself is
    // doubled to stay distinguishable.
    if (c == u'^') out += u'^';
  }
}

}  // namespace

namespace {

// The separator kinds of the 256 character codes; made again when the
// separator classes were switched (for apostrophes) since the last time.
const std::array<std::uint8_t, 256>& kindsOfCodes() {
  static TCharClass madeFrom{}, madeFromNoSpace{};
  static std::array<std::uint8_t, 256> kindOf{};
  static bool made = false;
  if (made && madeFrom == WordSeparators && madeFromNoSpace == WordSeparatorsNoSpace) return kindOf;
  madeFrom = WordSeparators;
  madeFromNoSpace = WordSeparatorsNoSpace;
  made = true;
  const TCharClass sentenceSep = sentenceWordSeparators();
  for (std::size_t c = 0; c < kindOf.size(); ++c) {
    kindOf[c] = static_cast<std::uint8_t>((WordSeparators[c] ? kindSep : 0) | (WordSeparatorsNoSpace[c] ? kindSepNoSpace : 0) |
                                          (sentenceSep[c] ? kindSentenceSep : 0));
    // Plain is given only where no separator bit is set. The fast run scans compare whole bytes
    // with kindPlain, so it must never be combined with another bit.
    if (kindOf[c] == 0 && c < 128 && asciiAlnum[c]) kindOf[c] = kindPlain;
  }
  return kindOf;
}

}  // namespace

// The kinds and symbol flags are a snapshot: edits to the paragraph or a switch of the separator
// classes during the hold are not seen. With a paragraph number out of range nothing is held, and
// an outer hold stays in force.
TParScanHold::TParScanHold(TDoc& Doc, std::int32_t Par) : Previous(heldScan) {
  if (Par < 0 || Par >= Doc.GetParCount()) return;
  Held = std::make_unique<THeld>();
  Held->Doc = &Doc;
  Held->Par = Par;
  const TPar* p = Doc.GetPar(Par);
  const std::int32_t length = p->GetLength();
  Held->Sym = symbolChars(Doc.GetPar(Par), length);
  const std::uint8_t* text = p->CharText().Data;
  const std::array<std::uint8_t, 256>& kindOf = kindsOfCodes();
  Held->Kinds.resize(Held->Sym.size());
  std::uint8_t* kinds = Held->Kinds.data();
  const std::size_t n = Held->Kinds.size();
  for (std::size_t i = 0; i < n; ++i) kinds[i] = kindOf[text[i]];
  // A symbol character separates in every sense.
  constexpr std::uint8_t symbolKinds = kindSep | kindSepNoSpace | kindSentenceSep;
  const std::uint8_t* sym = Held->Sym.data();
  for (std::size_t i = 0; i < n; ++i)
    if (sym[i]) kinds[i] = symbolKinds;
  heldScan = Held.get();
}

TParScanHold::~TParScanHold() { heldScan = Previous; }

TTextAccessServices& TextAccessServices() {
  static TTextAccessServices services;
  return services;
}

namespace {
std::uint32_t wordRulesGeneration = 0;
}

void WordRulesChanged() { ++wordRulesGeneration; }
std::uint32_t WordRulesGeneration() { return wordRulesGeneration; }

void GetActiveStoryRange(TDoc& Doc, TFragment& Range) {
  if (Doc.NavigateMainAndNotes)
    GetMainAndNotesRange(Doc, Range);
  else
    GetCaretStoryRange(Doc, Range);
}

char16_t GetCharAt(TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  if (Par < 0 || Par >= Doc.GetParCount()) return 0;
  const TPar* p = Doc.GetPar(Par);
  if (Offset < 0 || Offset >= p->GetLength()) return 0;
  std::int32_t language = 0, font = 0;
  if (!heldFormatBefore(Doc, Par, Offset + 1, language, font)) {
    TCharFormat f;
    GetCharFormatInPar(Doc, Par, Offset + 1, f);
    font = f.Font;
  }
  const char c = static_cast<char>(p->CharText().Data[Offset]);
  WCHAR w = 0;
  const UINT cp = isSymbolCharsetFont(font) ? 1252 : CodePageOfFont(font);
  if (MultiByteToWideChar(cp, MB_PRECOMPOSED, &c, 1, &w, 1) != 1) return static_cast<char16_t>(c);
  return static_cast<char16_t>(w);
}

// From offset 0 the step goes to the last character of the previous paragraph, not to a word, and
// the story's first paragraph leaves the result equal to Pos. Within a paragraph, "one, two" is
// walked back from its end as 8, 5, 3, 0, where the comma is a separator.
void PrevWordStart(TDoc& Doc, const TTextPos& Pos, TTextPos& Result) {
  Result = Pos;
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return;
  if (Pos.Offset <= 0) {
    TFragment range;
    GetActiveStoryRange(Doc, range);
    if (range.StartPos.Par >= Pos.Par) return;
    const std::int32_t par = prevParSkippingMerged(Doc, Pos.Par, range.StartPos.Par);
    MakeTextPos(par, Doc.GetPar(par)->GetLength() - 1, Result);
    return;
  }
  TParScan s(Doc, Pos.Par);
  const std::int32_t from = Pos.Offset > s.L ? s.L : Pos.Offset;
  std::int32_t i = from - 1;
  std::int32_t count = 0;
  while (i > 0 && s.At(i) == 32) --i;
  // Separators are passed as one group down to the first of the group. Going past a hard break
  // ends the loop, so two breaks in a row are separate stops.
  while (i > 0 && s.IsSepNS(i) && s.IsSepNS(i - 1)) {
    --i;
    ++count;
    if (InClass(HardBreakChars, s.At(i + 1))) break;
  }
  if (count == 0)
    while (i > 0 && !s.IsSep(i) && s.IsAlnum(i - 1)) --i;
  // The walk above tests only whether the character before is alphanumeric, so it can land on a
  // symbol character whose code is a letter. That one is a separator, and the word starts one
  // place further on.
  if (from - i > 1 && s.IsSep(i) && !s.IsSep(i + 1)) ++i;
  MakeTextPos(Pos.Par, i, Result);
  // A step that ended inside a link goes back to the link's first character, the counterpart of
  // the jump over links in nextWordStart.
  if (linkRecognitionOn()) {
    TTextSpan span;
    GetLinkAt(Doc, Result, span);
    if (span.Length > 0 && span.Pos.Offset < i) Result.Offset = span.Pos.Offset;
  }
}

void NextWordStart(TDoc& Doc, const TTextPos& Pos, TTextPos& Result) {
  nextWordStart(Doc, Pos, Result, linkRecognitionOn());
}

void GetWordAt(TDoc& Doc, const TTextPos& Pos, TTextSpan& Span) {
  wordAt(Doc, Pos, kindSep, linkRecognitionOn(), Span);
}

void GetWordAtWithSeparators(TDoc& Doc, const TTextPos& Pos, const TCharClass& Separators, TTextSpan& Span) {
  wordAt(Doc, Pos, Separators, false, Span);
}

bool IsWordStart(TDoc& Doc, const TTextPos& Pos) {
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return false;
  // With link recognition on, a link can span separators, so the kinds of two neighbouring
  // characters cannot settle the question and the word itself is looked up.
  if (!linkRecognitionOn()) {
    const TParScan s(Doc, Pos.Par);
    const std::int32_t i = Pos.Offset;
    if (s.Kinds && i >= 0 && i < s.L - 1) {
      // A separator starts no word: the word found reaches back before it or is empty.
      if (s.Kinds[i] & kindSep) return false;
      // A character of the first 128 after a separator starts the word found.
      if (s.Text[i] < 128 && (i == 0 || (s.Kinds[i - 1] & kindSep))) return true;
    }
  }
  TTextSpan w;
  GetWordAt(Doc, Pos, w);
  return w.Length > 0 && w.Pos.Par == Pos.Par && w.Pos.Offset == Pos.Offset;
}

// Gives the offsets from From up to but not including To at which a word starts, in ascending
// order. The result matches calling IsWordStart after each step of NextWordStart; a hold on the
// paragraph only makes it faster.
void GetWordStarts(TDoc& Doc, std::int32_t Par, std::int32_t From, std::int32_t To, std::vector<std::int32_t>& Starts) {
  Starts.clear();
  if (Par < 0 || Par >= Doc.GetParCount()) return;
  if (linkRecognitionOn()) {
    // A web address is one word: the steps of NextWordStart decide.
    TTextPos pos{Par, From, 0, 0};
    while (pos.Par == Par && pos.Offset < To) {
      if (IsWordStart(Doc, pos)) Starts.push_back(pos.Offset);
      TTextPos next;
      NextWordStart(Doc, pos, next);
      // A step that does not advance, as at the end of the story, would otherwise repeat for ever.
      if (CompareTextPos(next, pos) <= 0) break;
      pos = next;
    }
    return;
  }
  // The steps of nextWordStart within the paragraph; at its last character
  // (the mark) no word starts, and the next step leaves the paragraph.
  const TParScan s(Doc, Par);
  const std::int32_t end = std::min(To, s.L - 1);
  for (std::int32_t i = From < 0 ? 0 : From; i < end;) {
    bool start;
    if (s.Kinds && (s.Kinds[i] & kindSep)) {
      start = false;
    } else if (s.Kinds && s.Text[i] < 128 && (i == 0 || (s.Kinds[i - 1] & kindSep))) {
      start = true;
    } else {
      start = IsWordStart(Doc, TTextPos{Par, i, 0, 0});
    }
    if (start) Starts.push_back(i);
    std::int32_t j = i, passed = 0;
    if (s.Kinds) {
      // A run of plain characters is passed without asking each one more.
      j = plainRunEnd(s.Kinds, j, end);
      passed = j - i;
    }
    while (j < s.L - 1 && !s.IsSep(j)) {
      ++j;
      ++passed;
      if (!s.IsAlnum(j - 1)) break;
    }
    if (passed == 0) {
      while (j < s.L - 1 && s.IsSepNS(j)) {
        if (InClass(HardBreakChars, s.At(j))) {
          if (passed == 0) ++j;
          break;
        }
        ++j;
        ++passed;
      }
    }
    while (j < s.L - 1 && s.At(j) == 32) ++j;
    if (j <= i) break;
    i = j;
  }
}

// Widens from the position over characters allowed in addresses, trims punctuation at both ends,
// and accepts the rest only if LooksLikeURL agrees. Otherwise Span stays empty at Pos. A position
// directly behind the last character still belongs to the link.
void GetLinkAt(TDoc& Doc, const TTextPos& Pos, TTextSpan& Span) {
  Span.Pos = Pos;
  Span.Length = 0;
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return;
  TParScan s(Doc, Pos.Par);
  if (Pos.Offset < 0 || Pos.Offset > s.L) return;
  std::int32_t end = Pos.Offset, start = Pos.Offset;
  while (end < s.L && InClass(UrlChars, s.At(end))) ++end;
  while (start > 0 && InClass(UrlChars, s.At(start - 1))) --start;
  while (end > start && InClass(UrlTrimChars, s.At(end - 1))) --end;
  while (start < end && InClass(UrlTrimChars, s.At(start)) && s.At(start) != '+') ++start;
  // Trimming may have moved an end past the position; then the caret stands on the cut-off
  // punctuation and not on the link.
  if (end <= start || Pos.Offset < start || Pos.Offset > end) return;
  TTextSpan candidate{{Pos.Par, start, 0, 0}, end - start};
  std::string text;
  GetSpanText8(Doc, candidate, text);
  if (LooksLikeURL(text)) Span = candidate;
}

// A drive letter with a colon, or a server and share, is enough for a path; a bare name needs an
// extension the service knows. For "\\srv\data\x" the separators are found at 5 and 10, and what
// is left is "\x". An empty server or share name does not count as a prefix.
bool IsFilePathText(const std::string& S) {
  std::string rest = S;
  bool drive = false;
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    drive = true;
    rest.erase(0, 2);
  } else if (rest.size() > 2 && rest[0] == '\\' && rest[1] == '\\') {
    const std::size_t server = rest.find('\\', 2);
    if (server != std::string::npos && server > 2) {
      std::size_t share = rest.find('\\', server + 1);
      if (share == std::string::npos) share = rest.size();
      if (share > server + 1) {
        drive = true;
        rest.erase(0, share);
      }
    }
  }
  if (drive && !rest.empty() && rest[0] == '\\') rest.erase(0, 1);
  const std::size_t slash = rest.find_last_of("\\:");
  const std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
  bool known = false;
  const std::size_t dot = name.rfind('.');
  if (!name.empty() && dot != std::string::npos && name.size() - dot > 1) {
    auto* f = TextAccessServices().IsSupportedFileExtension;
    known = f && f(name.substr(dot + 1));
  }
  return drive || known;
}

void GetFilePathAt(TDoc& Doc, const TTextPos& Pos, TTextSpan& Span) {
  TCharClass sep = WordSeparators;
  // Codes from 33 up break a file name only where FileNameBreakChars says so, while codes 0 to 32
  // keep their entry from the word separators.
  for (int c = 33; c < 256; ++c) sep[static_cast<std::size_t>(c)] = FileNameBreakChars[static_cast<std::size_t>(c)];
  TTextSpan w;
  wordAt(Doc, Pos, sep, false, w);
  Span.Pos = Pos;
  Span.Length = 0;
  if (w.Length <= 0) return;
  TParScan s(Doc, Pos.Par);
  std::int32_t start = w.Pos.Offset, end = w.Pos.Offset + w.Length;
  while (end > start && InClass(PathTrimChars, s.At(end - 1))) --end;
  while (start < end && InClass(PathTrimChars, s.At(start))) ++start;
  if (end <= start || Pos.Offset < start || Pos.Offset > end) return;
  TTextSpan candidate{{Pos.Par, start, 0, 0}, end - start};
  std::string text;
  GetSpanText8(Doc, candidate, text);
  if (IsFilePathText(text)) Span = candidate;
}

void GetLinkOrPathAt(TDoc& Doc, const TTextPos& Pos, TTextSpan& Span) {
  GetLinkAt(Doc, Pos, Span);
  if (Span.Length == 0) GetFilePathAt(Doc, Pos, Span);
}

void GetLinkOrWordAt(TDoc& Doc, const TTextPos& Pos, TTextSpan& Span) {
  GetLinkOrPathAt(Doc, Pos, Span);
  if (Span.Length == 0) GetWordAt(Doc, Pos, Span);
}

// A label is a single letter, a row of digits or a Roman numeral, standing at the paragraph's
// start or after a hard break and followed by a label end character. Text must be the text of
// Span. Lower-case numerals count too, because the text is raised to upper case first: "iv"
// becomes "IV".
bool IsNumberToken(TDoc& Doc, const TTextSpan& Span, const std::string& Text) {
  if (Span.Pos.Par < 0 || Span.Pos.Par >= Doc.GetParCount() || Span.Length <= 0 || Text.empty()) return false;
  TParScan s(Doc, Span.Pos.Par);
  if (Span.Pos.Offset > 0 && !InClass(HardBreakChars, s.At(Span.Pos.Offset - 1))) return false;
  bool label = Span.Length == 1 && IsCharAlphaW(static_cast<WCHAR>(static_cast<unsigned char>(Text[0])));
  if (!label) {
    bool digits = true;
    for (char c : Text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    label = digits;
  }
  if (!label) {
    std::string upper = Text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    label = RomanToIntDef(upper, 0) > 0;
  }
  const std::int32_t after = Span.Pos.Offset + Span.Length;
  return label && after < s.L && InClass(LabelEndChars, s.At(after));
}

namespace {

// Whether a sentence starts at Offset of the scanned paragraph.
bool sentenceStartIn(TDoc& Doc, const TParScan& s, std::int32_t Offset) {
  std::int32_t i = Offset < 0 ? 0 : (Offset > s.L ? s.L : Offset);
  while (i > 0 && isOpeningMark(Doc, s, i - 1)) --i;
  if (i == 0) return true;
  if (i == 2 && isBulletParStart(Doc, s)) return true;
  if (!InClass(WhiteSpaceChars, s.At(i - 1))) return false;
  while (i > 0 && (InClass(WhiteSpaceChars, s.At(i - 1)) || InClass(QuoteChars, s.At(i - 1)))) --i;
  if (i == 0) return true;
  if (endsInPlainWord(s, i)) return false;
  TTextPos from, p;
  MakeTextPos(s.Par, i, from);
  PrevWordStart(Doc, from, p);
  if (TextPosEqual(p, from)) return true;
  TTextSpan w;
  // Dots and hyphens do not separate here, so the word found from the dot of "U.S." is the whole
  // abbreviation, which the check at the end needs to see.
  wordAt(Doc, p, kindSentenceSep, linkRecognitionOn(), w);
  TTextSpan x = w;
  if (w.Pos.Par != s.Par) return true;
  std::int32_t end = x.Pos.Offset + x.Length;
  while (end < s.L - 1 && !InClass(WhiteSpaceChars, s.At(end)) && !InClass(SentenceEndChars, s.At(end))) ++end;
  while (end < s.L - 1 && InClass(SentenceEndChars, s.At(end))) ++end;
  x.Length = end - x.Pos.Offset;
  if (x.Length <= 0) return true;
  // Only a word at the paragraph's start or after a hard break can be a
  // number label: the text of any other is not needed.
  if (w.Pos.Offset <= 0 || InClass(HardBreakChars, s.At(w.Pos.Offset - 1))) {
    std::string wText;
    GetSpanText8(Doc, w, wText);
    if (IsNumberToken(Doc, w, wText)) return true;
  }
  if (x.Pos.Offset == 0 && s.At(0) == scNoteReference) return true;
  const std::uint8_t c = s.At(i - 1);
  if (!InClass(SentenceEndChars, c)) return false;
  const std::uint8_t n = s.At(end);
  // A quote closing after a mark other than a dot may be followed by the same sentence: in "Stop!"
  // he said, no sentence starts at "he". After a dot the quote is no obstacle.
  if (InClass(QuoteChars, n) && c != '.') return false;
  // Three dots are taken as a pause within the sentence, not as its end.
  if (i >= 3 && s.At(i - 3) == '.' && s.At(i - 2) == '.' && s.At(i - 1) == '.') return false;
  if (isSpacedEllipsisBefore(Doc, s, i)) return false;
  return !isAbbreviationBefore(Doc, s, x);
}

}  // namespace

bool IsSentenceStart(TDoc& Doc, const TTextPos& Pos) {
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return false;
  const TParScan s(Doc, Pos.Par);
  return sentenceStartIn(Doc, s, Pos.Offset);
}

// One scan serves all the offsets. An offset listed twice is counted twice.
std::int32_t CountSentenceStarts(TDoc& Doc, std::int32_t Par, const std::vector<std::int32_t>& Offsets) {
  if (Par < 0 || Par >= Doc.GetParCount()) return 0;
  const TParScan s(Doc, Par);
  std::int32_t count = 0;
  for (const std::int32_t offset : Offsets) count += sentenceStartIn(Doc, s, offset) ? 1 : 0;
  return count;
}

// Works on words: it takes the word at Pos, steps back word by word to a sentence start, then
// forward to the next one. The result stays within Pos's paragraph. For a bad or empty paragraph
// it is an empty fragment at Pos.
void GetSentenceAt(TDoc& Doc, const TTextPos& Pos, TFragment& Sentence) {
  MakeFragment(Pos.Par, Pos.Offset, Pos.Par, Pos.Offset, Sentence);
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return;
  TParScan s(Doc, Pos.Par);
  if (s.L <= 0) return;
  TTextPos at = Pos;
  if (at.Offset > s.L - 1) at.Offset = s.L - 1;
  if (at.Offset < 0) at.Offset = 0;
  TTextSpan w;
  GetWordAt(Doc, at, w);
  if (w.Length > 0) {
    std::string t;
    GetSpanText8(Doc, w, t);
    // The place after a label is itself a sentence start, so beginning at the label would end the
    // sentence right behind it. The search begins at the word after the label and its end
    // character instead; the label is added again further down.
    if (IsNumberToken(Doc, w, t)) {
      TTextPos next;
      MakeTextPos(at.Par, w.Pos.Offset + w.Length + 1, next);
      if (next.Offset > s.L - 1) next.Offset = s.L - 1;
      GetWordAt(Doc, next, w);
    }
  }
  std::int32_t start, end;
  // Between words the search begins at the next word of the paragraph, or at the paragraph's last
  // character when there is none.
  if (w.Length <= 0 || w.Pos.Par != at.Par) {
    if (at.Offset < s.L - 1) {
      TTextPos n;
      NextWordStart(Doc, at, n);
      start = n.Par == at.Par ? n.Offset : s.L - 1;
    } else {
      start = s.L - 1;
    }
    end = start + 1;
  } else {
    start = w.Pos.Offset;
    end = start + w.Length + 1;
  }
  TTextPos p;
  while (start > 0) {
    MakeTextPos(at.Par, start, p);
    if (IsSentenceStart(Doc, p)) break;
    TTextPos prev;
    PrevWordStart(Doc, p, prev);
    // Leaving the paragraph or failing to move back ends the search, and start keeps its last
    // value.
    if (prev.Par != at.Par || prev.Offset >= start) break;
    start = prev.Offset;
  }
  // The walk back stops behind a number label, because a sentence starts there. If the word before
  // is such a label, it is taken into the sentence.
  if (start > 0) {
    TTextPos prev;
    MakeTextPos(at.Par, start, p);
    PrevWordStart(Doc, p, prev);
    if (prev.Par == at.Par) {
      TTextSpan before;
      GetWordAt(Doc, prev, before);
      std::string t;
      GetSpanText8(Doc, before, t);
      if (before.Length > 0 && before.Pos.Par == at.Par && before.Pos.Offset < start &&
          IsNumberToken(Doc, before, t))
        start = before.Pos.Offset;
    }
  }
  if (end < start + 1) end = start + 1;
  while (start > 0 && isOpeningMark(Doc, s, start - 1)) --start;
  while (end < s.L && end > 0 && isOpeningMark(Doc, s, end - 1)) ++end;
  while (end < s.L - 1) {
    MakeTextPos(at.Par, end, p);
    if (IsSentenceStart(Doc, p)) break;
    TTextPos next;
    NextWordStart(Doc, p, next);
    if (next.Par != at.Par || next.Offset <= end) break;
    end = next.Offset;
  }
  if (end > s.L) end = s.L;
  while (end > start + 1 && InClass(WhiteSpaceChars, s.At(end - 1))) --end;
  MakeFragment(at.Par, start, at.Par, end, Sentence);
}

// Reads only the paragraph of Span.Pos. Special codes become spaces, hyphens or the Windows-1252
// dashes 151 and 150, and the remaining codes below 32 are dropped. The text can therefore be
// shorter than the span, and an index into it is not an offset in the paragraph.
void GetSpanText8(TDoc& Doc, const TTextSpan& Span, std::string& Text) {
  Text.clear();
  if (Span.Pos.Par < 0 || Span.Pos.Par >= Doc.GetParCount()) return;
  const TPar* p = Doc.GetPar(Span.Pos.Par);
  std::int32_t from = Span.Pos.Offset < 0 ? 0 : Span.Pos.Offset;
  std::int32_t to = Span.Pos.Offset + Span.Length;
  if (to > p->GetLength()) to = p->GetLength();
  for (std::int32_t i = from; i < to; ++i) {
    const std::uint8_t c = p->CharText().Data[i];
    if ((c >= 6 && c <= 9) || c == 12 || (c >= 19 && c <= 21))
      Text += ' ';
    else if (c == 13)
      Text += '-';
    else if (c == 14)
      Text += static_cast<char>(151);
    else if (c == 15)
      Text += static_cast<char>(150);
    else if (c >= 32)
      Text += static_cast<char>(c);
  }
}

void GetRangeText(TDoc& Doc, const TTextSpan& Span, std::uint8_t Flags, std::u16string& Text) {
  Text.clear();
  if (Span.Pos.Par < 0 || Span.Pos.Par >= Doc.GetParCount() || Span.Length <= 0) return;
  TPar* p = Doc.GetPar(Span.Pos.Par);
  const std::int32_t L = p->GetLength();
  const std::int32_t from = Span.Pos.Offset < 0 ? 0 : Span.Pos.Offset;
  if (from >= L) return;
  const std::int32_t to = Span.Pos.Offset + Span.Length;
  const TMemory& c = p->Content;
  // Offsets count characters, while the stream also holds format records between them, so both
  // ends are converted to stream positions before the walk.
  const std::int32_t s = p->OffsetToStreamPos(from);
  const std::int32_t e = to >= L ? c.Size : p->OffsetToStreamPos(to);
  TCharFormat f;
  Doc.GetRawCharFormatAt(Span.Pos.Par, from, f);
  // The walk starts in the middle of the stream, so the font in force there is read first; font
  // records met on the way then update it.
  std::int32_t font = f.Font;
  const bool single = Flags & rtSingleLine, search = Flags & rtSearchNotation, nbsp = Flags & rtKeepNbsp,
             holders = Flags & rtPlaceholders;
  const bool tabMode = Doc.Flag(mfTableTextMode);
  for (TContentCursor k(c, s); !k.AtEnd() && k.Pos() < e; k.Next()) {
    if (k.AtText()) {
      // A text run may reach past the end of the range and is cut at e. The loop condition keeps e
      // - k.Pos() positive.
      appendRun(Text, k.Text().substr(0, static_cast<std::size_t>(e - k.Pos())), font, search);
      continue;
    }
    const std::int32_t v = k.Value();
    switch (k.Code()) {
      case cfFont: font = v; break;
      case ccWideChar: Text += WideCharOfRecord(ccWideChar, v); break;
      case ccSectionBreak: Text += search ? u"^b" : single ? u" " : holders ? u"<section break>" : u"\r\n"; break;
      case ccCellEnd:
        if (single)
          Text += u' ';
        else if (tabMode && !IsRowEndPar(Doc, Span.Pos.Par + 1))
          Text += u'\t';
        else
          Text += u"\r\n";
        break;
      case ccRowEnd:
        if (single) Text += u' ';
        else if (!tabMode) Text += u"\r\n";
        break;
      case ccPicture:
      case ccObject: Text += search ? u"^g" : holders ? u"<picture>" : u" "; break;
      case ccSpecialChar:
        switch (static_cast<std::uint8_t>(v)) {
          case scParagraphMark:
            if (search) Text += u"^p";
            else if (single && holders) { if (Text.empty()) Text = u"<paragraph end mark>"; }
            else if (single) Text += u' ';
            else Text += u"\r\n";
            break;
          case scColumnBreak: Text += search ? u"^n" : holders ? u"<column break>" : single ? u" " : u"\r\n"; break;
          case scLineBreak: Text += search ? u"^l" : holders ? u"<line break>" : single ? u" " : u"\r\n"; break;
          case scPageBreak: Text += holders ? u"<page break>" : search ? u"^m" : single ? u" " : u"\f"; break;
          case scTab: Text += holders ? u"<tab character>" : search ? u"^t" : single ? u" " : u"\t"; break;
          case scNonBreakingSpace: Text += nbsp ? u'\u00A0' : u' '; break;
          case scNonBreakingHyphen: Text += u'-'; break;
          case scEmDash: Text += search ? u"^+" : u"\u2014"; break;
          case scEnDash: Text += search ? u"^=" : u"\u2013"; break;
          case scEnSpace: Text += (single && !holders && !search) ? u' ' : u'\u2002'; break;
          case scEmSpace: Text += (single && !holders && !search) ? u' ' : u'\u2003'; break;
          case scQuarterEmSpace: Text += (single && !holders && !search) ? u' ' : u'\u2005'; break;
          default: break;
        }
        break;
      default: break;
    }
  }
}

namespace {
// A fragment over several paragraphs is cut down to the rest of its first one, without that
// paragraph's last character. A reversed fragment gives length 0.
void firstParSpan(TDoc& doc, const TFragment& f, TTextSpan& span) {
  span.Pos = f.StartPos;
  if (f.StartPos.Par == f.EndPos.Par)
    span.Length = f.EndPos.Offset - f.StartPos.Offset;
  else if (f.StartPos.Par >= 0 && f.StartPos.Par < doc.GetParCount())
    span.Length = doc.GetPar(f.StartPos.Par)->GetLength() - 1 - f.StartPos.Offset;
  else
    span.Length = 0;
  if (span.Length < 0) span.Length = 0;
}
}  // namespace

void GetFragmentText8(TDoc& Doc, const TFragment& Fragment, std::string& Text) {
  TTextSpan span;
  firstParSpan(Doc, Fragment, span);
  GetSpanText8(Doc, span, Text);
}

void GetFragmentText(TDoc& Doc, const TFragment& Fragment, std::uint8_t Flags, std::u16string& Text) {
  TTextSpan span;
  firstParSpan(Doc, Fragment, span);
  GetRangeText(Doc, span, Flags, Text);
}

// Unlike the single-paragraph readers, this takes each paragraph before the last up to its full
// length, so its closing mark is rendered according to Flags. An end beyond the document is cut to
// the last paragraph.
void GetMultiParText(TDoc& Doc, const TFragment& Fragment, std::uint8_t Flags, std::u16string& Text) {
  if (Fragment.StartPos.Par == Fragment.EndPos.Par) {
    GetFragmentText(Doc, Fragment, Flags, Text);
    return;
  }
  Text.clear();
  const std::int32_t last = Fragment.EndPos.Par < Doc.GetParCount() ? Fragment.EndPos.Par : Doc.GetParCount() - 1;
  for (std::int32_t par = Fragment.StartPos.Par < 0 ? 0 : Fragment.StartPos.Par; par <= last; ++par) {
    const std::int32_t L = Doc.GetPar(par)->GetLength();
    const std::int32_t from = par == Fragment.StartPos.Par ? Fragment.StartPos.Offset : 0;
    const std::int32_t to = par == Fragment.EndPos.Par ? Fragment.EndPos.Offset : L;
    TTextSpan span{{par, from, 0, 0}, to - from};
    std::u16string part;
    GetRangeText(Doc, span, Flags, part);
    Text += part;
  }
}

// Gives one line of plain text: symbol font runs become spaces of the same length, dashes and
// non-breaking hyphens become hyphens, and other character records a space each.
void GetParTextWithLabel(TDoc& Doc, std::int32_t Par, std::u16string& Text) {
  Text.clear();
  if (Par < 0 || Par >= Doc.GetParCount()) return;
  TPar* p = Doc.GetPar(Par);
  const TMemory& c = p->Content;
  std::int32_t font = DefaultCharFormat.Font;
  for (TContentCursor k(c); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      if (isSymbolCharsetFont(font))
        Text.append(k.Text().size(), u' ');
      else
        appendRun(Text, k.Text(), font, false);
      continue;
    }
    const std::int32_t v = k.Value();
    if (k.Code() == cfFont) {
      font = v;
    } else if (k.Code() == ccWideChar) {
      Text += WideCharOfRecord(ccWideChar, v);
    } else if (k.Code() == ccSpecialChar &&
               (v == scNonBreakingHyphen || v == scEmDash || v == scEnDash)) {
      Text += u'-';
    } else if (k.IsCharRecord()) {
      Text += u' ';
    }
  }
  TFragment whole;
  MakeFragment(Par, 0, Par, p->GetLength() - 1, whole);
  TCharFormat merged;
  GetCharFormatOfFragments(Doc, nullptr, whole, merged);
  if (merged.AllCaps == 1 || merged.SmallCaps == 1) Text = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, Text);
  // The label goes in front after the change to upper case, so it keeps its own case.
  Text = p->GetListLabelText() + Text;
  const std::size_t first = Text.find_first_not_of(u' ');
  // With nothing but spaces left there is no first character to cut at, and erase would throw on
  // npos. Past this point a non-space character exists, so the second search finds one as well.
  if (first == std::u16string::npos) {
    Text.clear();
    return;
  }
  Text.erase(0, first);
  Text.erase(Text.find_last_not_of(u' ') + 1);
}
