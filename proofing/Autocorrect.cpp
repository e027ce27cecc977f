// The AutoCorrect rules. Each looks at the text before the position, decides
// from the paragraph's character text (read through the text-access helpers)
// and changes the document through the editing workers: a replaced range,
// an inserted character, a character format.
#include "proofing/Autocorrect.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string_view>
#include <vector>

#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "core/text/CharClasses.h"
#include "core/text/FontManager.h"
#include "core/texts/UITexts.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "core/shell/URL.h"
#include "document/history/Dispatcher.h"
#include "document/model/AutoList.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "document/model/Tabs.h"
#include "operations/Bookmarks.h"
#include "operations/Deletion.h"
#include "operations/EditingServices.h"
#include "operations/Formatting.h"
#include "operations/TableCreation.h"
#include "operations/TableTemplates.h"
#include "operations/ListOperations.h"
#include "operations/Paste.h"
#include "operations/SmartSpacing.h"
#include "operations/Insertion.h"
#include "operations/Typing.h"
#include "platform/nls/CodePages.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/WordCase.h"
#include "proofing/WordHelpers.h"
#include "proofing/WordListResources.h"

namespace {

// Corrects text next to a position: replacement pairs, capitals, quotes, spacing, ordinals,
// fractions, links, lists, tables, lines and some language rules. AutoCorrectText builds a TPass
// and runs the requested rules in ascending number, so a later rule sees the text and the position
// an earlier one left. Most rules find the word or sign before Pos, give up on exceptions, and
// edit through replace or setScript, which keep Pos and Changed right. What was done goes into the
// shared record of LastAutocorrect, from which DescribeCorrection makes its text.
constexpr std::int32_t langEnglish = 9, langSpanish = 10, langFrench = 12;
// The edit option that makes web and e-mail addresses count as words.
constexpr std::uint32_t editLinksAsWords = 0x100;

// A tab (9) does not count as a space here, which is why rule5 names it separately when it clears
// the end of a line.
bool isSpaceKind(std::uint8_t c) { return c == 32 || c == 12 || (c >= 19 && c <= 21); }
bool isDigit8(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool isLetter8(std::uint8_t c) { return IsUpperChar8(c) || IsLowerChar8(c); }
bool isAlnum8(std::uint8_t c) { return isDigit8(c) || isLetter8(c); }
// Below 256 the class byte decides, and the range from 0xC0 is added except the multiplication
// sign 0xD7 and the division sign 0xF7. Above that the answer comes from iswalnum and so depends
// on the C locale.
bool isAlnum16(char16_t c) {
  if (c < 256) return isAlnum8(CharClassByte(c)) || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
  return std::iswalnum(static_cast<wint_t>(c)) != 0;
}

// The view looks into the paragraph's own text, so take it as invalid after an edit. Rules 15 and
// 16 copy the line into ReportWord before they replace it.
std::string_view charText(TDoc& Doc, std::int32_t Par) { return Doc.GetPar(Par)->CharText().View(); }
// Gives 0 outside the text, so callers can look one character before the start or past the end
// without a test of their own. A 0 is neither a digit, a letter nor a space to the helpers above.
std::uint8_t at(TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  const std::string_view t = charText(Doc, Par);
  return Offset >= 0 && static_cast<std::size_t>(Offset) < t.size() ? static_cast<std::uint8_t>(t[static_cast<std::size_t>(Offset)]) : 0;
}

// Writes two bytes for each unit, the low byte first: U+2019 becomes 19 20 in hexadecimal.
void utf16(const std::u16string& Text, TMemory& m) {
  m.SetSize(static_cast<std::int32_t>(Text.size() * 2));
  for (std::size_t i = 0; i < Text.size(); ++i) {
    static_cast<std::uint8_t*>(m.Data)[2 * i] = static_cast<std::uint8_t>(Text[i] & 0xFF);
    static_cast<std::uint8_t*>(m.Data)[2 * i + 1] = static_cast<std::uint8_t>(Text[i] >> 8);
  }
}

std::u16string textOf(TDoc& Doc, std::int32_t Par, std::int32_t From, std::int32_t To) {
  std::u16string s;
  for (std::int32_t i = From; i < To; ++i) s += GetCharAt(Doc, Par, i);
  return s;
}

// The state of one pass.
struct TPass {
  // Document and position belong to the caller. Rules move Pos as they edit, so the caller gets
  // back a position that fits the changed text.
  TDoc& Doc;
  TTextPos& Pos;
  std::int32_t Lang;
  std::int32_t Mode;
  TAutocorrectLangOptions& O;
  std::uint32_t Cp;
  bool Changed = false;
  std::int32_t LastEnd = 0;

  std::string to8(const std::u16string& s) const { return WideToAnsi(s, Cp); }
  std::u16string to16(const std::string& s) const { return AnsiToWide(s, Cp); }

  // Before and after each change: the caret at its start, and in a range
  // pass the changed text as the selection before and after the operation.
  void noteChange(std::int32_t Start, std::int32_t) { Doc.Caret = TTextPos{Pos.Par, Start, 0, 0}; }
  void noteChangeEnd(std::int32_t, std::int32_t End) {
    // AutoCorrectText returns this flag. An edit that does not come through here has to set it
    // itself, as applyList and rule16 do.
    Changed = true;
    LastEnd = End;
    if (Mode == acModeRange) Doc.GetPostActions().CaretPos = TTextPos{Pos.Par, End, 0, 0};
  }
  // Replaces Start..End of Pos's paragraph, moving Pos by the change of length.
  void replace(std::int32_t Start, std::int32_t End, const std::u16string& Text) {
    noteChange(Start, End);
    TMemory text;
    utf16(Text, text);
    ReplaceRangeText(Doc, TTextPos{Pos.Par, Start, 0, 0}, TTextPos{Pos.Par, End, 0, 0}, ifUnicodeText, text);
    // Replacing 2..5 by one character gives a delta of -2, so a position at 6 moves to 4. A
    // position inside the replaced range is not moved; a rule that needs it elsewhere sets it
    // afterwards, as rule5 does.
    const std::int32_t delta = static_cast<std::int32_t>(Text.size()) - (End - Start);
    if (Pos.Offset >= End) Pos.Offset += delta;
    noteChangeEnd(Start, Start + static_cast<std::int32_t>(Text.size()));
  }
  void insert(std::int32_t Offset, const std::u16string& Text) { replace(Offset, Offset, Text); }
  // Character format field 17 (0 normal, 1 superscript, 2 subscript) where it differs.
  void setScript(std::int32_t Start, std::int32_t End, std::int32_t Script) {
    if (Start >= End) return;
    TCharFormat f{};
    // The format of the character at i is read at position i + 1, here and in the other rules;
    // reading at i would give the format of the character before it.
    GetCharFormatAt(Doc, TTextPos{Pos.Par, Start + 1, 0, 0}, f);
    bool same = f.Script == Script;
    for (std::int32_t i = Start + 1; same && i < End; ++i) {
      GetCharFormatAt(Doc, TTextPos{Pos.Par, i + 1, 0, 0}, f);
      same = f.Script == Script;
    }
    // Returning before noteChange leaves Changed alone. Rules 0, 8 and 9 depend on this to tell a
    // real change from a range that already had the format.
    if (same) return;
    noteChange(Start, End);
    // Starts from the unset format, so the script is the one attribute that gets applied and font,
    // size and the rest stay.
    TCharFormat set = UnsetCharFormat;
    set.Script = Script;
    const TFragment range{TTextPos{Pos.Par, Start, 0, 0}, TTextPos{Pos.Par, End, 0, 0}};
    ApplyCharFormat(Doc, nullptr, &range, set, 1);
    noteChangeEnd(Start, End);
  }

  // The word before Pos (Pos moved back over separators first); false when none.
  bool wordBefore(TTextSpan& Span, std::string& Text) {
    // Steps back over what was typed after the word, so for "word, " the search starts at the d.
    // An apostrophe stops the walk, because it can belong to the word.
    std::int32_t e = Pos.Offset;
    while (e > 0 && IsAutocorrectSeparator(at(Doc, Pos.Par, e - 1)) && at(Doc, Pos.Par, e - 1) != 39) --e;
    if (e <= 0) return false;
    GetWordAt(Doc, TTextPos{Pos.Par, e - 1, 0, 0}, Span);
    // The lookup may land in another paragraph or find nothing; the rules compute offsets in
    // Pos.Par, so both count as no word.
    if (Span.Length <= 0 || Span.Pos.Par != Pos.Par) return false;
    GetSpanText8(Doc, Span, Text);
    return !Text.empty();
  }
  bool inSymbolFont(std::int32_t Offset) {
    TCharFormat f{};
    GetCharFormatAt(Doc, TTextPos{Pos.Par, Offset + 1, 0, 0}, f);
    const TFontManager* fm = GetFontManager();
    const TRegFont* font = fm ? fm->GetFont(f.Font) : nullptr;
    // Charset 2 is the Windows symbol charset. Characters in such a font are pictures, so changing
    // their codes would change what is shown.
    return font && font->Charset == 2;
  }
  bool otherException(const std::string& Text) { return IsListedException(O.OtherEx, Text, Lang); }
  bool correctlySpelled(const std::string& Word) {
    auto& h = AutocorrectEngineHooks();
    // Without the hook the answer is false, so no word is then spared for being spelled correctly.
    return h.IsCorrectlySpelled && h.IsCorrectlySpelled(Word, Lang);
  }
  // The spacing class of a character: 0 space, 1 written against what
  // follows, 2 against what precedes, 3 otherwise.
  std::uint8_t spacingClass(std::uint8_t c) const {
    if (isSpaceKind(c)) return 0;
    const std::int32_t i = CharToSpaceIndex(c);
    // The left table is asked first, so a sign marked in both tables gets class 1.
    if (O.SepL[static_cast<std::size_t>(i)]) return 1;
    if (O.SepR[static_cast<std::size_t>(i)]) return 2;
    return 3;
  }

  // The length of the fraction (digits, "/", digits) whose word ends at or
  // runs through End, or just before the separator typed there; 0 when
  // there is none or it is an exception.
  std::int32_t fractionLengthAt(std::int32_t End) {
    const std::int32_t length = static_cast<std::int32_t>(charText(Doc, Pos.Par).size());
    auto fractionChar = [&](std::int32_t i) { return isDigit8(at(Doc, Pos.Par, i)) || at(Doc, Pos.Par, i) == '/'; };
    std::int32_t e = End;
    // Steps over one typed sign: in "1/2." with End after the full stop, e moves back to the end
    // of the 2. A digit, slash or letter is not stepped over.
    if (e > 0 && !fractionChar(e - 1) && !isAlnum8(at(Doc, Pos.Par, e - 1))) --e;
    std::int32_t s = e;
    while (s > 0 && fractionChar(s - 1)) --s;
    while (e < length && fractionChar(e)) ++e;
    // A letter touching either end means that this is part of a longer word and no fraction.
    if (s == e || (s > 0 && isLetter8(at(Doc, Pos.Par, s - 1))) || (e < length && isLetter8(at(Doc, Pos.Par, e))))
      return 0;
    const std::string text(charText(Doc, Pos.Par).substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)));
    const std::size_t slash = text.find('/');
    // Demands exactly one slash with digits on both sides, so "1/", "/2" and a date such as 1/2/03
    // give 0.
    if (slash == std::string::npos || slash == 0 || slash + 1 >= text.size() || text.find('/', slash + 1) != std::string::npos)
      return 0;
    if (otherException(text)) return 0;
    return e - s;
  }

  bool rule0();
  bool rule1();
  bool rule2();
  bool rule3();
  bool rule4();
  bool rule5();
  bool rule6();
  bool rule7();
  bool rule8();
  bool rule9();
  bool rule10();
  bool rule11();
  bool pictureBullet(std::int32_t TextAt);
  bool rule15();
  bool repeatedBulletAfterBreak();
  // Puts List (made for the document, or one of its lists with the same
  // levels) on Pos's paragraph, and while typing on the paragraph Enter made.
  void applyList(TAutoList* List);
  bool rule16();
  // The spacing context at Offset: [0] the class before it, [1] the class
  // of the character there, [2] its SepL entry, [3] its SepR entry (or the
  // paragraph end), [4] neither (it takes spaces on both sides).
  std::array<std::uint8_t, 5> spacingContext(std::int32_t Offset);
  bool digitGroupSeparator(std::int32_t Offset);
  bool spaceException(std::int32_t At);
  bool insideAddress(std::int32_t Offset);
  // The word after the "(" at Offset is the ending of a form such as word(s).
  bool parenthesisedPluralAfter(std::int32_t Offset) {
    TTextSpan word;
    GetWordAt(Doc, TTextPos{Pos.Par, Offset + 1, 0, 0}, word);
    // The word has to begin right after the bracket; a space in between means an ordinary remark
    // in brackets.
    if (word.Length <= 0 || word.Pos.Par != Pos.Par || word.Pos.Offset != Offset + 1) return false;
    std::string text;
    GetSpanText8(Doc, word, text);
    return IsParenthesisedPlural(Doc, word, text, Lang);
  }
  bool rule12Spanish();
  bool rule12French();
  bool rule13French();
  bool quoteIsClosing(std::int32_t Offset);
};

// ---- rule 0: replacement pairs ------------------------------------------------------------------

bool TPass::rule0() {
  TAutocorrectRecord& r = LastAutocorrect();
  r.MatchIndex = -1;
  // PairFirst, PairLast and the key length limit are read below, so a stale index has to be
  // rebuilt before the search.
  if (!O.PairIndexValid) RebuildPairIndex(O);
  const std::int32_t end = Pos.Offset;
  // Looks back over at most 64 characters, which also bounds the keys that can match.
  const std::int32_t windowStart = std::max(0, end - 64);
  const std::u16string window = textOf(Doc, Pos.Par, windowStart, end);
  if (window.empty()) return false;
  auto apostrophe = [](char16_t c) { return c == u'`' || c == u'\u2018' || c == u'\u2019'; };
  const bool lastIsWordChar = isAlnum16(window.back());
  // A fraction typed there (1/2) takes only a key of its own length, so
  // that 11/2 is not read as 1 and the key 1/2.
  const std::int32_t fraction = fractionLengthAt(end);
  std::u16string bestKey, bestTyped;
  TReplaceTextPair bestPair;
  bool bestExact = false, bestDropped = false;
  std::int32_t bestIndex = -1;
  std::vector<std::int32_t> candidates;
  std::size_t n = 0;  // the candidate is window[size - n, size)
  // The candidate grows leftwards from the caret. A run of letters or digits is taken in one step,
  // so that a key is not found in the middle of a word. The length is tested before the step, so
  // the last candidate may exceed the limit, which leaves room for a separator typed after the
  // key.
  while (n < window.size() && static_cast<std::int32_t>(n) <= O.MaxKeyLength) {
    std::size_t next = n + 1;
    const char16_t c = window[window.size() - next];
    if (isAlnum16(c)) {
      const bool digit = c >= u'0' && c <= u'9';
      while (next < window.size()) {
        const char16_t d = window[window.size() - next - 1];
        if (!isAlnum16(d)) break;
        // A run that ends in a letter stops before a digit: "12th" is tried as "th" first and as
        // "12th" in the next step. A run that ends in a digit takes letters and digits alike.
        if ((d >= u'0' && d <= u'9') && !digit) break;
        ++next;
      }
    }
    n = next;
    std::u16string candidate = window.substr(window.size() - n);
    // Keys with a straight apostrophe then match text in which the apostrophe has already been
    // made curly.
    for (char16_t& ch : candidate)
      if (apostrophe(ch)) ch = u'\'';
    const std::string cand8 = to8(candidate);
    if (EndsListedException(O.OtherEx, cand8, Lang)) continue;
    // The second try leaves out the last character, for a separator that triggered the correction:
    // "teh," is looked up as it stands and then as "teh". After a letter or digit there is nothing
    // to leave out.
    for (int t = 0; t < (lastIsWordChar ? 1 : 2); ++t) {
      const bool dropped = t == 1;
      const std::string typed = dropped ? cand8.substr(0, cand8.size() - 1) : cand8;
      if (typed.empty()) continue;
      const std::uint8_t first = LowerChar8(static_cast<std::uint8_t>(typed[0]));
      // These are the bounds of the pairs whose key starts with this letter; a negative bound
      // means that there are none.
      const std::int32_t lo = O.PairFirst[first], hi = O.PairLast[first];
      if (lo < 0 || hi < 0) continue;
      // The pairs of the typed text's first letter whose keys can match it.
      PairCandidates(O, typed, candidates);
      for (const std::int32_t i : candidates) {
        if (i < lo || i > hi) continue;
        TReplaceTextPair p;
        GetPair(O, i, p);
        if (p.Key.size() != typed.size() || !EqualIgnoringCase(typed, p.Key, Lang)) continue;
        const bool exact = typed == p.Key;
        if (!exact && !CaseCompatible(typed, p.Key, Lang)) continue;
        const bool marked = p.Replacement.find(u"^^") != std::u16string::npos;
        const std::string repl8 = to8(p.Replacement);
        // Where the replacement differs from the key in case alone, the key must be typed exactly.
        // With "english" to "English", a typed "ENGLISH" stays as it is.
        if (!exact && !marked && repl8 != p.Key && EqualIgnoringCase(repl8, p.Key, Lang)) continue;
        // A longer key beats a shorter one, and at equal length an exact match beats one that
        // ignored case. Otherwise the first pair found stays.
        if (bestIndex >= 0 && !(p.Key.size() > bestPair.Key.size() ||
                                (p.Key.size() == bestPair.Key.size() && exact && !bestExact)))
          continue;
        if (fraction > 0 && static_cast<std::int32_t>(p.Key.size()) != fraction) continue;
        if (EndsListedException(O.OtherEx, typed, Lang)) continue;
        // A separator is left out just when a letter or digit comes before it; after another sign
        // the shortened text is no word ending.
        if (dropped && !isAlnum8(static_cast<std::uint8_t>(typed.back()))) continue;
        bestIndex = i;
        bestPair = p;
        bestExact = exact;
        bestDropped = dropped;
        bestTyped = to16(typed);
      }
    }
  }
  if (bestIndex < 0) return false;
  // The replacement: "^s^" a nonbreaking space, "^^" where the superscript begins.
  std::u16string final;
  std::int32_t mark = -1;
  for (std::size_t i = 0; i < bestPair.Replacement.size();) {
    if (bestPair.Replacement.compare(i, 3, u"^s^") == 0) {
      final += u'\u00A0';
      i += 3;
    } else if (bestPair.Replacement.compare(i, 2, u"^^") == 0) {
      // Holds the offset plus one. For "M^^lle" the text so far is "M", so mark is 2 and the
      // superscript later runs from MatchStart + 1 to MatchStart + 4.
      mark = static_cast<std::int32_t>(final.size()) + 1;
      i += 2;
    } else {
      final += bestPair.Replacement[i++];
    }
  }
  const std::u16string key16 = to16(bestPair.Key);
  // A match that changes nothing.
  if (mark < 0 && final.size() == key16.size() && final == bestTyped) return false;
  r.MatchIndex = bestIndex;
  r.MatchKey = key16;
  r.MatchReplacement = bestPair.StoredValue;
  r.TypedText = bestTyped;
  r.MatchEnd = end - (bestDropped ? 1 : 0);
  // The key's characters back from the end, passing over objects and field marks.
  std::int32_t start = r.MatchEnd, left = static_cast<std::int32_t>(key16.size());
  while (start > 0 && left > 0) {
    const std::uint8_t c = at(Doc, Pos.Par, start - 1);
    if ((c >= 12 && c <= 15) || (c >= 19 && c <= 21) || c >= 32) --left;
    --start;
  }
  r.MatchStart = start;
  const std::string typed8 = to8(bestTyped);
  {
    TCompareLocaleScope scope(Lang & 0x3FF);
    // Carries the typed case over: with the pair "teh" to "the", "Teh" gives "The" and "TEH" gives
    // "THE". A pair that merely changes case is left out, as the typed case would undo it, unless
    // it has a superscript mark.
    if ((bestTyped != key16 && !EqualIgnoringCase(to8(final), bestPair.Key, Lang)) || mark >= 0) {
      if (IsAllUpper(typed8) && !IsAllLower(typed8)) {
        final = to16(UpperCase8(to8(final)));
      } else if (!typed8.empty() && IsUpperChar8(static_cast<std::uint8_t>(typed8[0])) && !final.empty()) {
        final = to16(UpperCase8(to8(final.substr(0, 1)))) + final.substr(1);
      }
    }
  }
  r.SuperStart = r.SuperEnd = -1;
  if (mark > 0 && static_cast<std::int32_t>(final.size()) >= mark + 1) {
    r.SuperStart = r.MatchStart + mark - 1;
    r.SuperEnd = r.MatchStart + static_cast<std::int32_t>(final.size());
    // A space at the end of the replacement stays at normal height.
    if (final.back() == u' ' || final.back() == u'\u00A0') --r.SuperEnd;
  }
  // Swaps one character for one, so the superscript offsets computed above stay valid.
  if (O.AllowQuotes) std::replace(final.begin(), final.end(), u'\'', u'\u2019');
  // The record is complete before the two refusals below, so MatchIndex and the texts can be set
  // although the rule returns false.
  r.FinalText = final;
  r.ReportWord = typed8;
  // Rejected for the rest of a document run, or in a symbol font.
  std::int32_t decision = -1;
  // The decision is a small number kept in the object pointer; it is compared as a value and must
  // not be dereferenced.
  if (O.RunDecisions.Find(bestPair.Key, decision) && O.RunDecisions.GetObject(decision) == reinterpret_cast<TStringObject>(2))
    return false;
  if (inSymbolFont(r.MatchStart)) return false;
  bool changed = false;
  // The text can already be right while the superscript is missing, so the two are checked and
  // applied separately.
  if (textOf(Doc, Pos.Par, r.MatchStart, r.MatchEnd) != final) {
    replace(r.MatchStart, r.MatchEnd, final);
    changed = true;
  }
  if (r.SuperStart >= 0) {
    const bool before = Changed;
    // Cleared to learn whether setScript did anything, then combined with the earlier value so
    // that a previous rule's change is not lost. Rules 8 and 9 do the same.
    Changed = false;
    setScript(r.SuperStart, r.SuperEnd, 1);
    changed = changed || Changed;
    Changed = Changed || before;
  }
  return changed;
}

// ---- capitals -----------------------------------------------------------------------------------

bool TPass::rule1() {
  TTextSpan span;
  std::string word;
  if (!wordBefore(span, word)) return false;
  // Field contents are left alone; rules 2 and 3 make the same test.
  if (FindFieldAt(Doc, span.Pos)) return false;
  if (inSymbolFont(span.Pos.Offset)) return false;
  std::string normal = word;
  NormalizeSpellWord(normal, Lang, false);
  TCompareLocaleScope scope(Lang & 0x3FF);
  // Needs two capitals followed by at least one more character, and the loop below refuses further
  // capitals and digits: "THe" goes on, while "THE" and "TH2" do not.
  if (normal.size() <= 2 || !IsUpperChar8(static_cast<std::uint8_t>(normal[0])) ||
      !IsUpperChar8(static_cast<std::uint8_t>(normal[1])))
    return false;
  for (std::size_t i = 2; i < normal.size(); ++i) {
    const std::uint8_t c = static_cast<std::uint8_t>(normal[i]);
    if (isDigit8(c) || IsUpperChar8(c)) return false;
  }
  // Tested after the cheap checks. An ordinal ending, a listed exception or a word the speller
  // accepts keeps its capitals.
  if (FindOrdinalEnding(O, normal) > 0 || otherException(word) || correctlySpelled(word)) return false;
  // The second text character of the word.
  std::int32_t second = span.Pos.Offset + 1;
  while (second < span.Pos.Offset + span.Length && at(Doc, Pos.Par, second) < 32) ++second;
  const char16_t c = GetCharAt(Doc, Pos.Par, second);
  const std::string lower = LowerCase8(to8(std::u16string(1, c)));
  LastAutocorrect().ReportWord = word;
  // Replaces the one character and not the word, so the rest of the word is not touched: "THe"
  // becomes "The".
  replace(second, second + 1, to16(lower));
  return true;
}

bool TPass::rule2() {
  // While typing, the pattern counts just when Caps Lock is reported on, and without the hook the
  // rule does nothing. In the other modes the text alone decides.
  if (Mode == acModeTyping) {
    auto& h = AutocorrectEngineHooks();
    if (!h.CapsLockOn || !h.CapsLockOn()) return false;
  }
  TTextSpan span;
  std::string word;
  if (!wordBefore(span, word)) return false;
  if (FindFieldAt(Doc, span.Pos) || inSymbolFont(span.Pos.Offset)) return false;
  std::string bare;
  // Apostrophes are left out of the test, so a word such as dON'T is recognised; the correction
  // still works on the full word.
  for (const char c : word)
    if (c != '\'' && static_cast<std::uint8_t>(c) != 146) bare += c;
  TCompareLocaleScope scope(Lang & 0x3FF);
  // The first letter must be small and all the others capital, with at least two letters: "hELLO"
  // fits, "hELlO" does not.
  if (bare.size() <= 1 || !IsLowerChar8(static_cast<std::uint8_t>(bare[0]))) return false;
  for (std::size_t i = 1; i < bare.size(); ++i)
    if (!IsUpperChar8(static_cast<std::uint8_t>(bare[i]))) return false;
  if (otherException(word) || correctlySpelled(word)) return false;
  std::string inverted = word;
  for (char& c : inverted) {
    const std::uint8_t b = static_cast<std::uint8_t>(c);
    c = static_cast<char>(IsUpperChar8(b) ? LowerChar8(b) : UpperChar8(b));
  }
  LastAutocorrect().ReportWord = word;
  replace(span.Pos.Offset, span.Pos.Offset + span.Length, to16(inverted));
  // The mistake is put right at its source as well: with Caps Lock left on, the next word would
  // come out inverted too.
  if (Mode == acModeTyping && AutocorrectEngineHooks().SwitchCapsLockOff) AutocorrectEngineHooks().SwitchCapsLockOff();
  return true;
}

bool TPass::rule3() {
  TTextSpan span;
  std::string word;
  if (!wordBefore(span, word)) return false;
  if (FindFieldAt(Doc, span.Pos) || inSymbolFont(span.Pos.Offset)) return false;
  TCompareLocaleScope scope(Lang & 0x3FF);
  // One capital anywhere shows an intended spelling, so a word such as mRNA keeps its small first
  // letter even at the start of a sentence.
  for (const char c : word)
    if (IsUpperChar8(static_cast<std::uint8_t>(c))) return false;
  if (!isLetter8(static_cast<std::uint8_t>(word[0]))) return false;
  if (IsNumberToken(Doc, span, word) || otherException(word)) return false;
  // The first word of a web or e-mail address stays small. This works on whole addresses because
  // AutoCorrectText sets the link option for the length of the pass.
  TTextSpan link;
  GetLinkAt(Doc, span.Pos, link);
  if (link.Length > 0) return false;
  if (!IsSentenceStart(Doc, span.Pos)) return false;
  const char16_t c = GetCharAt(Doc, Pos.Par, span.Pos.Offset);
  LastAutocorrect().ReportWord = word;
  replace(span.Pos.Offset, span.Pos.Offset + 1, to16(UpperCase8(to8(std::u16string(1, c)))));
  return true;
}

// ---- quotes -------------------------------------------------------------------------------------

bool TPass::quoteIsClosing(std::int32_t Offset) {
  const std::uint8_t q = at(Doc, Pos.Par, Offset);
  const std::uint8_t before = Offset > 0 ? at(Doc, Pos.Par, Offset - 1) : 0;
  if (O.Lang == langFrench && (before == 39 || before == 145 || before == 146)) return false;
  // The start of the paragraph is treated like an opening bracket, so a quote there does not
  // close.
  const std::uint8_t cls = Offset == 0 ? 1 : spacingClass(before);
  if (cls == 2 || cls == 3 || before == q) return true;
  if (q == 39) {
    // The nearest curly single quote before this one decides: after an open one (145) this one
    // closes, after a closed one (146) it opens.
    for (std::int32_t i = Offset - 1; i >= 0; --i) {
      const std::uint8_t c = at(Doc, Pos.Par, i);
      if (c == 146) return false;
      if (c == 145) return true;
    }
    return false;
  }
  if (!(isSpaceKind(before) || before == '(' || before == '[' || before == '{' || Offset == 0)) {
    // Looks for the nearest quote to pair with. An opening one makes this quote closing and a
    // closing one makes it opening; 145 is passed over.
    for (std::int32_t i = Offset - 1; i >= 0; --i) {
      const std::uint8_t c = at(Doc, Pos.Par, i);
      if (IsClosingQuoteChar(O, c)) return false;
      if (IsOpeningQuoteChar(O, c) && c != 145) return true;
    }
  }
  return false;
}

bool TPass::rule4() {
  TAutocorrectRecord& r = LastAutocorrect();
  const std::int32_t q = Pos.Offset - 1;
  // An apostrophe that stands for left-out digits or letters: '99, 'em.
  {
    TTextSpan span;
    std::string word;
    std::int32_t e = Pos.Offset;
    while (e > 0 && IsAutocorrectSeparator(at(Doc, Pos.Par, e - 1))) --e;
    if (e > 0) {
      GetWordAtWithSeparators(Doc, TTextPos{Pos.Par, e - 1, 0, 0}, WordSeparators, span);
      // The word must end at the position or one character before it, and needs a character in
      // front of it that could be the apostrophe.
      if (span.Length > 0 && span.Pos.Offset + span.Length >= Pos.Offset - 1 && span.Pos.Offset > 0) {
        GetSpanText8(Doc, span, word);
        const std::uint8_t before = at(Doc, Pos.Par, span.Pos.Offset - 1);
        const std::uint8_t after = at(Doc, Pos.Par, span.Pos.Offset + span.Length);
        const bool number = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return isDigit8(static_cast<std::uint8_t>(c)); });
        // A quote on the other side means a quoted number, as in '99', and no apostrophe. Code 145
        // is accepted because the quote may have been turned into an opening one when it was
        // typed, before the digits followed.
        if ((before == 39 || before == 145) && after != 39 && after != 146 &&
            (number || (O.Lang == langEnglish && word == "em"))) {
          r.QuoteTyped = before;
          r.QuoteWritten = 146;
          r.ReportWord = "'" + word;
          replace(span.Pos.Offset - 1, span.Pos.Offset, u"\u2019");
          return true;
        }
      }
    }
  }
  if (q < 0) return false;
  const std::uint8_t typed = at(Doc, Pos.Par, q);
  if (typed != '"' && typed != '\'') return false;
  const bool closing = quoteIsClosing(q);
  std::uint8_t open = 0, close = 0;
  StyleQuotes(O.Quotes, open, close);
  // Single quotes have the fixed curly forms 145 and 146; the quote style of the language matters
  // for double quotes alone.
  const std::uint8_t written = typed == '\'' ? (closing ? 146 : 145) : (closing ? close : open);
  std::u16string text = to16(std::string(1, static_cast<char>(written)));
  std::int32_t added = 0;
  const char16_t space = O.NonbrSpcs ? u'\u00A0' : u' ';
  if (Options.Autocorrect.Flags & acfSmartSpacing) {
    // The tables by the style: in style 3 the guillemets change places, in style 2 the opening quote counts as closing.
    auto entry = [&](const TCharClass& t, std::uint8_t c) {
      if (O.Quotes == 3 && (c == 171 || c == 187)) c = static_cast<std::uint8_t>(c == 171 ? 187 : 171);
      if (O.Quotes == 2 && c == 147) c = 148;
      return t[c];
    };
    // A quote that the table does not tie to its inner side gets a space there, as in French
    // guillemets: after an opening quote, before a closing one. An existing space is not doubled.
    if (IsOpeningBracketOrQuote(O, written) && !entry(O.SepL, written) && !isSpaceKind(at(Doc, Pos.Par, Pos.Offset))) {
      text += space;
      added = 1;
    } else if (IsClosingBracketOrQuote(O, written) && !entry(O.SepR, written) && q > 0 &&
               !isSpaceKind(at(Doc, Pos.Par, q - 1))) {
      text = std::u16string(1, space) + text;
      added = 1;
    }
  }
  r.QuoteTyped = typed;
  r.QuoteWritten = written;
  // Pos stood right after the typed quote, so replace also carries it past a space added here.
  replace(q, q + 1, text);
  (void)added;
  return true;
}


// ---- spacing ------------------------------------------------------------------------------------

bool TPass::digitGroupSeparator(std::int32_t Offset) {
  const std::uint8_t c = at(Doc, Pos.Par, Offset);
  // The sign needs a digit on both sides, as in 3.14 or 12:30. At the end of the text the next
  // character reads as 0, so a sign that was just typed does not pass.
  if (Offset <= 0 || !isDigit8(at(Doc, Pos.Par, Offset - 1)) || !isDigit8(at(Doc, Pos.Par, Offset + 1))) return false;
  return c == ',' || c == '.' || c == '/' || c == ':';
}

std::array<std::uint8_t, 5> TPass::spacingContext(std::int32_t Offset) {
  std::array<std::uint8_t, 5> v{};
  ClassifySpacingAt(Doc, Pos.Par, Offset, v.data(), &O);
  return v;
}

// Inside a web or e-mail address or a file path.
bool TPass::insideAddress(std::int32_t Offset) {
  if (Offset < 0) return false;
  TTextSpan link;
  GetLinkOrPathAt(Doc, TTextPos{Pos.Par, Offset, 0, 0}, link);
  // The span found may merely lie near the offset, so it is checked that the offset falls inside
  // it.
  return link.Length > 0 && link.Pos.Par == Pos.Par && link.Pos.Offset <= Offset &&
         Offset < link.Pos.Offset + link.Length;
}

// A place where the signs are written as they stand: a word the spelling
// checker accepts across it (e.g.), or a listed exception.
bool TPass::spaceException(std::int32_t At) {
  auto& h = AutocorrectEngineHooks();
  if (h.WordToCheckAt) {
    TTextSpan word;
    std::int32_t lang = Lang;
    h.WordToCheckAt(Doc, TTextPos{Pos.Par, At, 0, 0}, word, lang);
    std::string text;
    // The word has to begin before the position, or it would be the next word and say nothing
    // about the sign in question.
    if (word.Length > 0 && word.Pos.Par == Pos.Par && word.Pos.Offset < At) {
      GetSpanText8(Doc, word, text);
      if (correctlySpelled(text)) return true;
    }
  }
  auto bound = [](std::uint8_t c) { return c == 2 || c == 3 || (c >= 6 && c <= 10) || isSpaceKind(c) || c == 0; };
  const std::int32_t length = static_cast<std::int32_t>(charText(Doc, Pos.Par).size());
  std::int32_t s = At, e = At;
  while (s > 0 && !bound(at(Doc, Pos.Par, s - 1))) --s;
  while (e < length && !bound(at(Doc, Pos.Par, e))) ++e;
  std::string token(charText(Doc, Pos.Par).substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)));
  const std::string whole = token;
  // Tries the whole token against the exceptions, then sheds one separator at a time, from the end
  // first and then from the front: "(word," is tried as "(word" and then as "word". It stops once
  // both ends are ordinary characters.
  while (!token.empty()) {
    if (otherException(token)) return true;
    const bool firstSep = IsAutocorrectSeparator(static_cast<std::uint8_t>(token.front()));
    const bool lastSep = IsAutocorrectSeparator(static_cast<std::uint8_t>(token.back()));
    if (!firstSep && !lastSep) break;
    if (lastSep) token.pop_back();
    else token.erase(0, 1);
  }
  // Written even though the answer is false; rule6 replaces it with the sign when it goes on to
  // add a space.
  LastAutocorrect().ReportWord = whole;
  return false;
}

bool TPass::rule5() {
  TAutocorrectRecord& r = LastAutocorrect();
  const std::int32_t length = static_cast<std::int32_t>(charText(Doc, Pos.Par).size());
  if (length == 0) return false;
  auto isBreak = [](std::uint8_t c) { return c >= 2 && c <= 8; };
  std::int32_t s = Pos.Offset, e = Pos.Offset;
  bool all = false;
  // Directly before a break, spaces and tabs alike are spare, and the whole run goes.
  if (isBreak(at(Doc, Pos.Par, Pos.Offset))) {
    auto spare = [](std::uint8_t c) { return c == 9 || c == 16 || isSpaceKind(c); };
    while (s > 0 && spare(at(Doc, Pos.Par, s - 1))) --s;
    all = true;
  } else {
    while (s > 0 && isSpaceKind(at(Doc, Pos.Par, s - 1))) --s;
    while (e < length - 1 && isSpaceKind(at(Doc, Pos.Par, e))) ++e;
    if (isBreak(at(Doc, Pos.Par, e))) {
      all = true;
    } else if (O.TwoSentSpcs && e - s >= 2 && s > 0 && std::string_view("!.?").find(static_cast<char>(at(Doc, Pos.Par, s - 1))) != std::string_view::npos) {
      // Keeps two spaces after the end of a sentence. With three, s moves past two and the third
      // is removed below; with exactly two, s meets e and nothing happens.
      s += 2;
    }
    if (!all && s < e) {
      const std::uint8_t before = spacingContext(s)[0];
      // After a space or an opening sign no space is wanted, so the entire run goes.
      if (before == 0 || before == 1) {
        all = true;
      } else {
        const std::uint8_t after = spacingContext(e)[1];
        // Between words one space stays: for "a  b" the start moves by one and one space is cut,
        // and for "a b" the range is empty. Before another space or a closing sign none is kept.
        if (after != 0 && after != 2) ++s;  // one space stays
      }
    }
  }
  if (s >= e) return false;
  std::string removed(charText(Doc, Pos.Par).substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)));
  (void)all;
  r.SpaceStart = s;
  r.SpaceEnd = e;
  r.ReportWord = removed;
  replace(s, e, u"");
  // The position can have stood in the middle of the run, where replace does not move it, so it is
  // put at the cut.
  Pos.Offset = s;
  return true;
}

bool TPass::rule6() {
  TAutocorrectRecord& r = LastAutocorrect();
  const std::int32_t t = Pos.Offset - 1;
  if (t < 0) return false;
  const std::uint8_t c = at(Doc, Pos.Par, t);
  // A sign between two digits belongs to a number, a time or a fraction and gets no space.
  if (c == '\'' || c < 32 || !IsAutocorrectSeparator(c) || digitGroupSeparator(t)) return false;
  // While typing, only a sign that ends a clause or follows a number (! ? : ;
  // % ») gets the space its table asks for in front of it, as the French
  // tables do for "mot :". Other signs wait for the document pass, which
  // asks: a bracket or a dash typed against a word is often meant so, and
  // what follows the sign is not typed yet. A colon after a digit may be
  // the separator of a time being typed.
  if (Mode == acModeTyping) {
    if (std::string_view("!?:;%\xBB").find(static_cast<char>(c)) == std::string_view::npos) return false;
    if (c == ':' && t > 0 && isDigit8(at(Doc, Pos.Par, t - 1))) return false;
  }
  // An address or a path keeps its signs as they are.
  if (insideAddress(t)) return false;
  if (spaceException(Pos.Offset)) return false;
  const std::array<std::uint8_t, 5> context = spacingContext(t);
  const std::int32_t index = CharToSpaceIndex(c);
  // A sign written against both sides takes no space on either.
  const bool before = (context[0] == 2 || context[0] == 3) && (context[1] == 1 || context[1] == 3) &&
                      !O.SepR[static_cast<std::size_t>(index)] && !(c == '(' && parenthesisedPluralAfter(t));
  const std::uint8_t next = at(Doc, Pos.Par, Pos.Offset);
  const std::int32_t length = static_cast<std::int32_t>(charText(Doc, Pos.Par).size());
  // Left out while typing, since what follows is still to come. The next character must be a
  // visible one that is no separator, so the comma in "a,b" gets a space and a row of signs is not
  // pulled apart.
  const bool after = Mode != acModeTyping && Pos.Offset < length && next >= 32 && !IsAutocorrectSeparator(next) &&
                     (context[1] == 2 || context[1] == 3) && (spacingContext(Pos.Offset)[1] == 1 || spacingContext(Pos.Offset)[1] == 3) &&
                     !O.SepL[static_cast<std::size_t>(index)];
  if (!before && !after) return false;
  const bool opening = IsOpeningBracketOrQuote(O, c);
  // The space on the inner side of a bracket or quote must not break, or the sign would be left
  // alone at the end of a line.
  const char16_t afterSpace = O.NonbrSpcs && opening ? u'\u00A0' : u' ';
  const char16_t beforeSpace = O.NonbrSpcs && context[4] && !opening ? u'\u00A0' : u' ';
  r.ReportWord = std::string(1, static_cast<char>(c));
  // The flag is pushed and popped in pairs, so the handler below pops it as well before the
  // exception goes on.
  Doc.PushFlag(mfNoInputLanguage);
  try {
    // The later place comes first: a space inserted at t would push the character after the sign
    // away from t + 1.
    if (after) insert(t + 1, std::u16string(1, afterSpace));
    if (before) insert(t, std::u16string(1, beforeSpace));
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  r.SpaceBeforeAdded = before;
  r.SpaceAfterAdded = after;
  return true;
}

bool TPass::rule7() {
  const std::int32_t s = Pos.Offset - 1;
  if (s < 0 || at(Doc, Pos.Par, s) != 32) return false;
  const std::uint8_t before = s > 0 ? at(Doc, Pos.Par, s - 1) : 0;
  const std::uint8_t next = at(Doc, Pos.Par, Pos.Offset);
  const std::int32_t length = static_cast<std::int32_t>(charText(Doc, Pos.Par).size());
  // A space just inside a bracket or quote holds it to its text, so it is made nonbreaking at
  // either end.
  bool nbsp = (s > 0 && IsOpeningBracketOrQuote(O, before)) || (Pos.Offset < length && IsClosingBracketOrQuote(O, next));
  if (!nbsp && Pos.Offset < length && next >= 32 && IsAutocorrectSeparator(next) && !IsOpeningBracketOrQuote(O, next)) {
    const std::array<std::uint8_t, 5> context = spacingContext(Pos.Offset);
    const std::uint8_t classBefore = spacingContext(s)[0];
    // Covers signs that stand apart on both sides, as in French "mot :". A straight quote
    // qualifies if it would close, because a space before an opening quote is an ordinary word
    // space.
    nbsp = classBefore != 0 && context[1] != 0 && context[4] &&
           ((next != '"' && next != '\'') || quoteIsClosing(Pos.Offset));
  }
  if (!nbsp) return false;
  LastAutocorrect().ReportWord = std::string(1, static_cast<char>(next ? next : before));
  Doc.PushFlag(mfNoInputLanguage);
  try {
    // One character replaces one, so neither the position nor any offset after it shifts.
    replace(s, s + 1, u"\u00A0");
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  return true;
}

// ---- ordinals and fractions ---------------------------------------------------------------------

bool TPass::rule8() {
  TTextSpan span;
  std::string word;
  if (!wordBefore(span, word)) return false;
  if (inSymbolFont(span.Pos.Offset)) return false;
  // n is the length of the ending: for "21st" it is 2, and the last two characters are raised.
  const std::int32_t n = FindOrdinalEnding(O, word);
  if (n <= 0) return false;
  LastAutocorrect().ReportWord = word;
  const bool before = Changed;
  Changed = false;
  setScript(span.Pos.Offset + span.Length - n, span.Pos.Offset + span.Length, 1);
  const bool did = Changed;
  Changed = Changed || before;
  return did;
}

bool TPass::rule9() {
  // The word before Pos with "/" counted as a word character.
  std::int32_t e = Pos.Offset - 1;
  if (e <= 0 || Pos.Offset > static_cast<std::int32_t>(charText(Doc, Pos.Par).size())) return false;
  std::int32_t s = e;
  while (s > 0 && (isDigit8(at(Doc, Pos.Par, s - 1)) || at(Doc, Pos.Par, s - 1) == '/')) --s;
  const std::string text(charText(Doc, Pos.Par).substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)));
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 >= text.size() || text.find('/', slash + 1) != std::string::npos)
    return false;
  const std::string numerator = text.substr(0, slash), denominator = text.substr(slash + 1);
  if (numerator == "0" || otherException(text)) return false;
  const std::uint8_t before = s > 0 ? at(Doc, Pos.Par, s - 1) : 32;
  const std::uint8_t after = at(Doc, Pos.Par, e);
  auto quote = [](std::uint8_t c) { return InClass(QuoteChars, c) || c == '"' || c == '\''; };
  // The characters on both sides must set the fraction apart. Codes below 9 count as an end, so a
  // fraction just before the paragraph mark qualifies.
  if (!(isSpaceKind(before) || before == '(' || before == '[' || before == '{' || quote(before))) return false;
  if (!(isSpaceKind(after) || after == ')' || after == ',' || after == ']' || after == '}' || quote(after) ||
        after < 9))
    return false;
  LastAutocorrect().ReportWord = text;
  const bool was = Changed;
  Changed = false;
  // The fraction is made by formatting alone: numerator raised, denominator lowered. The text
  // keeps its length, so the offsets hold for all three steps.
  setScript(s, s + static_cast<std::int32_t>(slash), 1);
  setScript(s + static_cast<std::int32_t>(slash) + 1, e, 2);
  // The slash between them leans: italic.
  const std::int32_t at = s + static_cast<std::int32_t>(slash);
  TCharFormat slashFormat{};
  GetCharFormatAt(Doc, TTextPos{Pos.Par, at + 1, 0, 0}, slashFormat);
  if (slashFormat.Italic != 1) {
    noteChange(at, at + 1);
    TCharFormat set = UnsetCharFormat;
    set.Italic = 1;
    const TFragment range{TTextPos{Pos.Par, at, 0, 0}, TTextPos{Pos.Par, at + 1, 0, 0}};
    ApplyCharFormat(Doc, nullptr, &range, set, 1);
    noteChangeEnd(at, at + 1);
  }
  const bool did = Changed;
  Changed = Changed || was;
  return did;
}


// ---- addresses and lines ------------------------------------------------------------------------

bool TPass::rule10() {
  // The walk back over trailing punctuation stops at a slash, since an address may end in one.
  std::int32_t e = Pos.Offset;
  while (e > 0 && IsAutocorrectSeparator(at(Doc, Pos.Par, e - 1)) && at(Doc, Pos.Par, e - 1) != '/') --e;
  if (e <= 0) return false;
  TTextSpan link;
  GetLinkAt(Doc, TTextPos{Pos.Par, e - 1, 0, 0}, link);
  // An address that runs on past the position is still being typed or edited and is left until the
  // position is behind it.
  if (link.Length <= 0 || link.Pos.Par != Pos.Par || link.Pos.Offset + link.Length > Pos.Offset) return false;
  std::string address;
  GetSpanText8(Doc, link, address);
  if (otherException(address) || inSymbolFont(link.Pos.Offset)) return false;
  // Entries of a table of contents are not turned into links.
  if (FindFieldAt(Doc, link.Pos, FieldKindCode, ftToc)) return false;
  const std::int32_t start = link.Pos.Offset, end = link.Pos.Offset + link.Length;
  // The link format, less what the text has already.
  TCharFormat now{};
  GetCharFormatAt(Doc, TTextPos{Pos.Par, start + 1, 0, 0}, now);
  // Attributes that the text already has stay unset, which also lets the check below see that
  // nothing is left to do.
  TCharFormat format = UnsetCharFormat;
  if (now.Underline != Options.Edit.HLinkULine) format.Underline = Options.Edit.HLinkULine;
  if (now.Color != Options.Edit.HLinkColor) format.Color = Options.Edit.HLinkColor;
  LastAutocorrect().ReportWord = address;
  const std::int32_t lengthBefore = Doc.GetPar(Pos.Par)->GetLength();
  TField* existing = FindFieldAt(Doc, TTextPos{Pos.Par, end, 0, 0}, FieldKindCode, ftHyperlink);
  if (existing) {
    // Typed inside a link: the address only takes the link's format.
    if (format.Underline == UnsetCharFormat.Underline && format.Color == UnsetCharFormat.Color) return false;
    noteChange(start, end);
    const TFragment range{TTextPos{Pos.Par, start, 0, 0}, TTextPos{Pos.Par, end, 0, 0}};
    ApplyCharFormat(Doc, nullptr, &range, format, 1);
    noteChangeEnd(start, end);
    return true;
  }
  std::string target = address;
  std::string lower = target;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool prefix = lower.rfind("www.", 0) == 0;
  if (!prefix && !HasURLScheme(target) && target.find('@') == std::string::npos) {
    static const char* const schemes[] = {"ftp", "http", "https", "gopher", "mailto", "news", "nntp",
                                          "telnet", "wais", "file", "prospero"};
    prefix = true;
    for (const char* scheme : schemes)
      if (lower.rfind(std::string(scheme) + ".", 0) == 0) prefix = false;
  }
  if (prefix) target = "http://" + target;
  std::u16string instruction;
  BuildHyperlinkInstruction(to16(target), u"", u"", instruction);
  noteChange(start, end);
  const TFragment range{TTextPos{Pos.Par, start, 0, 0}, TTextPos{Pos.Par, end, 0, 0}};
  auto* field = new TField(FieldKindCode);
  field->FieldType = ftHyperlink;
  field->Instruction = instruction;
  InsertFieldWithSlots(Doc, field, range, TDoc::FieldSlotLast, TDoc::FieldSlotLast);
  // The field takes up places in the paragraph too, so the shift is measured by the paragraph's
  // length and not computed. The format and the new position both use it.
  const std::int32_t delta = Doc.GetPar(Pos.Par)->GetLength() - lengthBefore;
  const TFragment text{TTextPos{Pos.Par, start, 0, 0}, TTextPos{Pos.Par, end + delta, 0, 0}};
  ApplyCharFormat(Doc, nullptr, &text, format, 1);
  if (Pos.Offset >= end) Pos.Offset += delta;
  noteChangeEnd(start, end + delta);
  if (Doc.Selection) Doc.Selection->Clear();
  return true;
}

bool TPass::rule16() {
  const std::string_view text = charText(Doc, Pos.Par);
  std::int32_t length = static_cast<std::int32_t>(text.size());
  if (length > 0 && static_cast<std::uint8_t>(text.back()) < 9) --length;  // the paragraph mark
  auto dash = [](char c) { return c == '-' || c == 14 || c == 15; };
  // Codes 14 and 15 are the em and en dash, as the bullets in rule11 show. Any three dashes count;
  // two are enough when the first is already a long one, but two plain hyphens are not.
  const bool three = length == 3 && dash(text[0]) && dash(text[1]) && dash(text[2]);
  const bool two = length == 2 && (text[0] == 14 || text[0] == 15) && dash(text[1]);
  if (!three && !two) return false;
  LastAutocorrect().ReportWord = std::string(text.substr(0, static_cast<std::size_t>(length)));
  replace(0, length, u"");
  TDocObjFormatParams params;
  // The line's stored properties and the rule flag are read, completed with defaults and saved
  // again, then wrapped in a small RTF picture that goes in through the ordinary paste.
  params.LoadFromRtf(Options.Internal.HRProps + "{\\sp{\\sn fHorizRule}{\\sv 1}}");
  SetHorizontalLineDefaults(params);
  std::string props;
  params.SaveToRtf(props);
  const std::string rtf = "{\\rtf1\\ansi{\\pict{\\*\\picprop" + props + "}}}";
  TPasteData data;
  data.Kind = pkRtf;
  data.Mode = pmPaste;
  data.Data.SetSize(static_cast<std::int32_t>(rtf.size()));
  std::copy(rtf.begin(), rtf.end(), data.Data.Data);
  // The paste works at the caret, so the caret is set to the start of the emptied line and the
  // selection is cleared first.
  Doc.Caret = TTextPos{Pos.Par, 0, 0, 0};
  if (Doc.Selection) Doc.Selection->Clear();
  auto& services = EditingServices();
  // The flag must not outlast the paste, so it is taken back in the handler as well as on the
  // normal way out.
  if (services.SetDispatcherFlags) services.SetDispatcherFlags(dsInsertingClip, true);
  try {
    Paste(Doc, data);
  } catch (...) {
    if (services.SetDispatcherFlags) services.SetDispatcherFlags(dsInsertingClip, false);
    throw;
  }
  if (services.SetDispatcherFlags) services.SetDispatcherFlags(dsInsertingClip, false);
  Changed = true;
  // The paragraph has changed length without replace being involved, so the position is held
  // within it.
  Pos.Offset = std::min(Pos.Offset, Doc.GetPar(Pos.Par)->GetLength());
  return true;
}


// ---- automatic lists ----------------------------------------------------------------------------

// The paragraph repeats its first two characters after a break inside it
// (a line of several bullets is no list item).
bool TPass::repeatedBulletAfterBreak() {
  const std::string_view text = charText(Doc, Pos.Par);
  // Begins at 3 because the bullet and its gap take up 0 and 1 and some text has to follow. The
  // bound keeps both characters after the break inside the text.
  for (std::size_t i = 3; i + 2 < text.size(); ++i) {
    const std::uint8_t c = static_cast<std::uint8_t>(text[i]);
    if ((c == 3 || (c >= 6 && c <= 8)) && text[i + 1] == text[0] && text[i + 2] == text[1]) return true;
  }
  return false;
}

void TPass::applyList(TAutoList* List) {
  // A list of the document with the same levels that no style uses serves instead.
  for (std::int32_t i = 0; Doc.Lists && i < Doc.Lists->Count; ++i) {
    auto* existing = Doc.Lists->Get<TAutoList>(i);
    if (existing != List && ListLevelsEqual(*existing, *List, 0) && !IsListUsedByStyle(Doc, *existing)) {
      // The method may delete the list it was given, so callers must not use their pointer after
      // the call. The list itself can be among the document's lists, hence the test that the two
      // differ.
      delete List;
      List = existing;
      break;
    }
  }
  const std::int32_t lengthBefore = Doc.GetPar(Pos.Par)->GetLength();
  TOperationWorker apply = GetOperationWorker(okApplyList);
  auto applyAt = [&](std::int32_t Par) {
    Doc.Caret = TTextPos{Par, 0, 0, 0};
    if (Doc.Selection) Doc.Selection->Clear();
    void* items[] = {List};
    TOperationArgs args;
    args.Items = items;
    args.Count = 1;
    apply(Doc, args);
  };
  applyAt(Pos.Par);
  // A length of at most 1 means that the paragraph holds nothing but its mark; it gets the list
  // too, so that typing goes on with the next item.
  if (Mode == acModeTyping && Pos.Par + 1 < Doc.GetParCount() && Doc.GetPar(Pos.Par + 1)->GetLength() <= 1)
    applyAt(Pos.Par + 1);
  // Making the paragraph a list item can change its length, so the position shifts by the measured
  // difference.
  Pos.Offset += Doc.GetPar(Pos.Par)->GetLength() - lengthBefore;
  Changed = true;
}

// A small picture in the line before the text (at most an inch each way,
// not sized to the page) becomes the picture bullet of a list made from the
// gallery's bullet entry; the picture and the gap after it go.
bool TPass::pictureBullet(std::int32_t TextAt) {
  if (!isAlnum16(GetCharAt(Doc, Pos.Par, TextAt))) return false;
  TDocObject* picture = GetObjectAt(Doc, TTextPos{Pos.Par, 0, 0, 0});
  if (!picture || picture->IsHorizontalRule() || picture->Params->ZoomToFitPage) return false;
  std::int32_t scaleX = 0, scaleY = 0;
  picture->GetScale(scaleX, scaleY);
  constexpr std::int64_t inch = 1440;
  // The scales are percentages: a width of 2880 at 50 gives 1440 and still passes. The 64-bit
  // product cannot overflow.
  if (std::int64_t{picture->Params->Width} * scaleX / 100 > inch ||
      std::int64_t{picture->Params->Height} * scaleY / 100 > inch)
    return false;
  // Called without a test because rule11 has made sure that the hook is set.
  const TAutoList* entry = AutocorrectEngineHooks().GalleryList(0);
  if (!entry) return false;
  TAutoList* list = TAutoList::CopyFor(*entry, Doc);
  TListLevel& level = list->LevelDefs[0];
  // The bullet keeps a copy: the picture in the text goes with this operation.
  level.PictureBullet = Doc.Refs.IdOf(CopyObject(Doc, *picture));
  if (!IsBulletNumberStyle(level.NumberStyle)) level.NumberStyle = nsFirstBullet;
  level.LabelCharFormat.Size = UnsetCharFormat.Size;
  level.Follow = ListFollowTab;
  noteChange(0, TextAt);
  DeleteText(Doc, nullptr, TTextPos{Pos.Par, 0, 0, 0}, TTextPos{Pos.Par, TextAt, 0, 0}, 0);
  // DeleteText does not know about Pos, so the position is moved here by hand.
  Pos.Offset -= TextAt;
  noteChangeEnd(0, 0);
  LastAutocorrect().ReportWord.clear();
  applyList(list);
  return true;
}

bool TPass::rule11() {
  auto& hooks = AutocorrectEngineHooks();
  if (!hooks.GalleryList || !GetOperationWorker(okApplyList)) return false;
  TPar* par = Doc.GetPar(Pos.Par);
  const std::string_view text = charText(Doc, Pos.Par);
  std::int32_t length = static_cast<std::int32_t>(text.size());
  if (length > 0 && static_cast<std::uint8_t>(text.back()) < 9) --length;
  // Works just from the end of the line, on a paragraph that is in no list yet, so nothing is
  // numbered twice.
  if (Pos.Offset != length || length < 2 || par->ParFormat().List != 0) return false;
  if (FindFieldAt(Doc, TTextPos{Pos.Par, Pos.Offset, 0, 0}, FieldKindCode, ftToc)) return false;
  const std::u16string wide = textOf(Doc, Pos.Par, 0, length);
  auto alnum = [&](std::size_t i) { return i < wide.size() && isAlnum16(wide[i]); };
  auto gap = [&](std::size_t i) { return i < wide.size() && (wide[i] == u'\t' || wide[i] == u' '); };
  // The offset passed on is where the text begins: 2 with a gap after the picture, 1 without.
  if (static_cast<std::uint8_t>(text[0]) == ctPicture) return pictureBullet(gap(1) ? 2 : 1);
  // A character bullet and a space or tab before the text.
  const std::uint8_t first = static_cast<std::uint8_t>(text[0]);
  const char16_t c = wide[0];
  const bool privateUse = c >= 0xE000 && c <= 0xF8FF;
  const bool symbol = inSymbolFont(0);
  // A bullet needs three things: a sign of the known kinds or from a symbol font, a space or tab,
  // and then a letter or digit. "* a" qualifies, "*a" and "* *" do not.
  if ((first == 14 || first == 15 || c == u'*' || c == u'-' || c == u'>' || privateUse || symbol) && gap(1) &&
      alnum(2) && !repeatedBulletAfterBreak()) {
    const TAutoList* entry = hooks.GalleryList(0);
    if (!entry) return false;
    // A copy made for this document, so the gallery's own entry is not altered by the changes
    // below.
    TAutoList* list = TAutoList::CopyFor(*entry, Doc);
    TListLevel& level = list->LevelDefs[0];
    auto plainBullet = [&](const char16_t* Bullet) {
      level.LevelText = Bullet;
      level.LabelCharFormat.Font = UnsetCharFormat.Font;
      level.PictureBullet = 0;
      level.NumberStyle = nsFirstBullet;
    };
    if (first == 14) plainBullet(u"\u2014");
    else if (first == 15) plainBullet(u"\u2013");
    else if (c == u'-') plainBullet(u"-");
    else if (c == u'>') {
      level.LevelText = u"\uF0D8";
      level.PictureBullet = 0;
      level.NumberStyle = nsFirstBullet;
      if (TFontManager* fm = GetFontManager()) level.LabelCharFormat.Font = fm->FindOrAddFont("Wingdings", 2, false);
    } else if (c != u'*') {
      // The typed symbol in its own font.
      TCharFormat f{};
      GetCharFormatAt(Doc, TTextPos{Pos.Par, 1, 0, 0}, f);
      level.LevelText = std::u16string(1, c);
      level.PictureBullet = 0;
      level.NumberStyle = nsFirstBullet;
      level.LabelCharFormat.Font = f.Font;
    }
    level.Follow = ListFollowTab;
    LastAutocorrect().ReportWord = to8(wide.substr(0, 1));
    applyList(list);
    return true;
  }
  // A number label: the text before a tab or space in the first 13 characters.
  std::int32_t gapAt = -1;
  for (std::int32_t i = 0; i <= 12 && i < length; ++i)
    if (gap(static_cast<std::size_t>(i))) {
      gapAt = i;
      break;
    }
  // A gap at the very start leaves no label, and without a letter or digit after the gap there is
  // no item text.
  if (gapAt <= 0 || !alnum(static_cast<std::size_t>(gapAt) + 1)) return false;
  std::u16string levelText;
  std::vector<std::int32_t> styles, values;
  if (!ParseListLabel(std::u16string_view(wide).substr(0, static_cast<std::size_t>(gapAt)), levelText, styles, values))
    return false;
  // Continuing a one-level list above with the same style and pattern.
  for (std::int32_t p = Pos.Par - 1; p >= 0 && Doc.GetStoryOfPar(p) == Doc.GetStoryOfPar(Pos.Par); --p) {
    const std::int32_t id = Doc.GetPar(p)->ParFormat().List;
    if (!id) continue;
    auto* list = dynamic_cast<TAutoList*>(Doc.Refs.Get(id));
    if (!list || !list->SingleLevel || IsListUsedByStyle(Doc, *list)) break;
    // Counts the paragraphs that already have this list. With StartAt 1 and three items the typed
    // label must read 4 to continue it; another number does not join.
    std::int32_t count = 0;
    for (std::int32_t q = p; q >= 0; --q)
      if (Doc.GetPar(q)->ParFormat().List == id) ++count;
    const TListLevel& level = list->LevelDefs[0];
    for (std::size_t k = 0; k < styles.size(); ++k)
      if (styles[k] == level.NumberStyle && level.LevelText == levelText && values[k] == level.StartAt + count) {
        LastAutocorrect().ReportWord = to8(wide.substr(0, static_cast<std::size_t>(gapAt)));
        applyList(list);
        return true;
      }
    break;  // only the nearest list is looked at
  }
  std::size_t reading = styles.size();
  for (std::size_t k = 0; k < styles.size() && reading == styles.size(); ++k)
    if (values[k] == 1) reading = k;
  for (std::size_t k = 0; k < styles.size() && reading == styles.size(); ++k)
    if (values[k] == 0) reading = k;
  if (reading == styles.size()) return false;
  const TAutoList* entry = hooks.GalleryList(1);
  if (!entry) return false;
  TAutoList* list = TAutoList::CopyFor(*entry, Doc);
  list->SingleLevel = 1;
  TListLevel& level = list->LevelDefs[0];
  level.StartAt = values[reading];
  level.NumberStyle = styles[reading];
  level.LevelText = levelText;
  level.PictureBullet = 0;
  level.Follow = ListFollowTab;
  LastAutocorrect().ReportWord = to8(wide.substr(0, static_cast<std::size_t>(gapAt)));
  applyList(list);
  return true;
}


// ---- text table line ----------------------------------------------------------------------------

// "+<tab>+<tab><tab>+" or "|<tab>|": one table row whose columns end at the
// paragraph's tab stops, a column per group of tabs.
bool TPass::rule15() {
  const std::string_view text = charText(Doc, Pos.Par);
  std::int32_t length = static_cast<std::int32_t>(text.size());
  if (length > 0 && static_cast<std::uint8_t>(text.back()) < 9) --length;
  if (length < 4 || (text[0] != '+' && text[0] != '|') || IsParInTable(Doc, Pos.Par)) return false;
  std::vector<std::int32_t> groups;  // the tabs of each column
  // Each round takes one group of tabs and the sign that closes it. A plus, tab, plus, two tabs
  // and a plus give the groups 1 and 2; anything else in the line, or tabs at its end, refuses it.
  for (std::int32_t i = 1; i < length;) {
    std::int32_t tabs = 0;
    while (i < length && text[static_cast<std::size_t>(i)] == '\t') {
      ++tabs;
      ++i;
    }
    if (tabs == 0 || i >= length || (text[static_cast<std::size_t>(i)] != '+' && text[static_cast<std::size_t>(i)] != '|'))
      return false;
    groups.push_back(tabs);
    ++i;
  }
  const auto columns = static_cast<std::int32_t>(groups.size());
  if (columns < 1 || columns > MaxRowCells) return false;
  // The edges: from the first-line start over the paragraph's stops, bar tabs left out.
  const TParFormat& format = Doc.GetPar(Pos.Par)->ParFormat();
  const std::int32_t start = format.LeftIndent + format.FirstIndent;
  std::vector<std::int32_t> stops;
  if (TTabManager* tabs = GetTabManager()) {
    // Fills Working with the stops in effect for this paragraph, which the loop then reads.
    tabs->BuildParagraphTabs(*Doc.GetPar(Pos.Par), Doc.DefaultTabWidth);
    for (std::int32_t k = 0; k < tabs->Working.Count(); ++k) {
      std::int32_t position = 0, alignment = 0, leader = 0;
      UnpackTabStop(tabs->Working.GetStop(k), position, alignment, leader);
      if (alignment != taBar) stops.push_back(position);
    }
  }
  std::sort(stops.begin(), stops.end());
  TTableTemplates loaded;
  LoadTableTemplates(loaded, true);
  TRowData row = TemplateRow(loaded, 0, 1, columns);
  row[trLeft] = start;
  row[trPreferredWidth] = 0;
  row[trPadLeft] = row[trPadRight] = 108;
  std::int32_t edge = start;
  std::size_t next = 0;
  for (std::int32_t c = 0; c < columns; ++c) {
    std::int32_t end = edge;
    // Each tab moves on to the next stop beyond the edge. From 0 with stops at 720, 1440 and 2160,
    // the groups 1 and 2 end at 720 and 2160. When the stops run out, the column is made 180 wide.
    for (std::int32_t t = 0; t < groups[static_cast<std::size_t>(c)]; ++t) {
      while (next < stops.size() && stops[next] <= edge) ++next;
      if (next >= stops.size()) {
        end = edge + 180;
        break;
      }
      end = stops[next++];
    }
    // Keeps the edges strictly rising, so no column ends up with a width of zero or less.
    if (end <= edge) end = edge + 180;
    row[static_cast<std::size_t>(trHeaderSize + c * trCellSize + tcRight)] = end;
    edge = end;
  }
  LastAutocorrect().ReportWord = std::string(text.substr(0, static_cast<std::size_t>(length)));
  replace(0, length, u"");
  const std::vector<TRowData> rows{row};
  Doc.Caret = TTextPos{Pos.Par, 0, 0, 0};
  if (Doc.Selection) Doc.Selection->Clear();
  const std::int32_t parsBefore = Doc.GetParCount();
  // Right under a table the row joins it (and is then fitted to its columns).
  InsertTable(Doc, 1, columns, true, &rows);
  // The table adds paragraphs in front of the old one, so the difference tells how many to format
  // and how far to move. Even without any the line is gone, hence the result true.
  const std::int32_t added = Doc.GetParCount() - parsBefore;
  if (added <= 0) return true;
  // The cells without the line's indents, aligned left.
  TParFormat plain = UnsetParFormat;
  plain.FirstIndent = plain.LeftIndent = plain.RightIndent = 0;
  plain.Alignment = 0;
  const TFragment cells{TTextPos{Pos.Par, 0, 0, 0}, TTextPos{Pos.Par + added - 1, 0, 0, 0}};
  ApplyParFormat(Doc, nullptr, &cells, plain);
  LastAutocorrect().TablesCreated = true;
  // The position now names the paragraph after the new cells. Rule 16 comes later in the same pass
  // and works there.
  Pos = TTextPos{Pos.Par + added, 0, 0, 0};
  return true;
}

// ---- language rules -----------------------------------------------------------------------------

bool TPass::rule12Spanish() {
  TTextSpan span;
  std::string word;
  if (!wordBefore(span, word) || otherException(word)) return false;
  std::string number, suffix;
  bool roman = false;
  if (!SplitNumberSuffix(word, false, number, roman, suffix) || suffix.size() != 1) return false;
  if (suffix != "a" && suffix != "o") return false;
  LastAutocorrect().ReportWord = word;
  const std::int32_t i = span.Pos.Offset + span.Length - 1;
  replace(i, i + 1, suffix == "a" ? u"\u00AA" : u"\u00BA");
  return true;
}

bool TPass::rule12French() {
  TTextSpan span;
  std::string word;
  if (!wordBefore(span, word) || otherException(word)) return false;
  TTextSpan link;
  // Ligatures inside an address or a path would make it point elsewhere.
  GetLinkOrPathAt(Doc, span.Pos, link);
  if (link.Length > 0) return false;
  const std::string made = MakeLigatures(O, word);
  if (made == word) return false;
  LastAutocorrect().ReportWord = word;
  // A ligature can shorten the word; replace then moves the position along.
  replace(span.Pos.Offset, span.Pos.Offset + span.Length, to16(made));
  return true;
}

bool TPass::rule13French() {
  TTextSpan span;
  std::string word;
  // Numbers of up to four digits, years among them, stay ungrouped.
  if (!wordBefore(span, word) || word.size() <= 4 || otherException(word)) return false;
  if (!std::all_of(word.begin(), word.end(), [](char c) { return isDigit8(static_cast<std::uint8_t>(c)); })) return false;
  std::u16string grouped;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // Puts a gap wherever the digits still to come are a multiple of three: of the seven in
    // 1234567, before the second and the fifth, giving 1 234 567.
    if (i > 0 && (word.size() - i) % 3 == 0) grouped += u'\u00A0';
    grouped += static_cast<char16_t>(word[i]);
  }
  LastAutocorrect().ReportWord = word;
  replace(span.Pos.Offset, span.Pos.Offset + span.Length, grouped);
  return true;
}

}  // namespace

// One record serves the whole program. AutoCorrectText clears it at its start, so whoever needs
// the details must read them before the next call.
TAutocorrectRecord& LastAutocorrect() {
  static TAutocorrectRecord record;
  return record;
}

// Holds a state for each rule that outlasts a single call; a 2 makes AutoCorrectText skip that
// rule.
std::array<std::uint8_t, AutocorrectRuleCount>& AutocorrectRunState() {
  static std::array<std::uint8_t, AutocorrectRuleCount> state{};
  return state;
}

// The services are filled in from outside. An empty one has to be expected, and the rules test for
// it before they call.
TAutocorrectEngineHooks& AutocorrectEngineHooks() {
  static TAutocorrectEngineHooks hooks;
  return hooks;
}

bool AutoCorrectText(TDoc& Doc, TTextPos& Pos, std::uint32_t Rules, std::int32_t Lang, std::int32_t Mode) {
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return false;
  TCompareLocaleScope scope(Lang & 0x3FF);
  const std::uint32_t editFlags = Options.Edit.Flags;
  // Makes the word lookups treat an address as one word during the pass. The old flags come back
  // on both ways out, since this is a shared option.
  Options.Edit.Flags |= editLinksAsWords;
  TAutocorrectLangOptions& o = AutocorrectLangOptions(Lang);
  TPass pass{Doc, Pos, Lang, Mode, o, AutocorrectCodePage(Lang)};
  TAutocorrectRecord& r = LastAutocorrect();
  r = TAutocorrectRecord{};
  const std::uint16_t flags = Options.Autocorrect.Flags;
  const std::int32_t primary = Lang & 0x3FF;
  const std::int32_t switches = o.LangFlagsIndex >= 0 ? LangSpecificFlags[o.LangFlagsIndex].Count : 0;
  try {
    // The ascending order matters: replacement pairs see the text before capitals and quotes do,
    // and spacing comes before links and lists.
    for (std::int32_t n = 0; n < AutocorrectRuleCount; ++n) {
      if (!(Rules & RuleBit(n)) || AutocorrectRunState()[static_cast<std::size_t>(n)] == 2) continue;
      const std::int32_t length = Doc.GetPar(Pos.Par)->GetLength();
      // An earlier rule may have shortened the paragraph, so the position is brought back inside
      // it before the next one.
      if (Pos.Offset > length) Pos.Offset = length;
      bool did = false;
      switch (n) {
        case 0: did = (flags & acfReplaceText) && pass.rule0(); break;
        case 1: did = (flags & acfTwoInitialCaps) && pass.rule1(); break;
        case 2: did = (flags & acfCapsLock) && pass.rule2(); break;
        case 3: did = (flags & acfSentenceCaps) && pass.rule3(); break;
        case 4: did = o.AllowQuotes && pass.rule4(); break;
        case 5: did = (flags & acfSmartSpacing) && pass.rule5(); break;
        case 6: did = (flags & acfSmartSpacing) && pass.rule6(); break;
        case 7: did = (flags & acfSmartSpacing) && o.NonbrSpcs && pass.rule7(); break;
        case 8: did = (flags & acfOrdinals) && pass.rule8(); break;
        case 9: did = (flags & acfFractions) && pass.rule9(); break;
        case 10: did = (flags & acfHyperlinks) && pass.rule10(); break;
        case 11: did = (flags & acfAutoLists) && pass.rule11(); break;
        case 15: did = (flags & acfTextTables) && Mode == acModeTyping && pass.rule15(); break;
        case 16: did = (flags & acfHorizontalLine) && pass.rule16(); break;
        case 12:
        case 13:
        case 14: {
          // Bit n - 12 switches the rule on for the language. The same number stands for different
          // rules in Spanish and French, so the primary language chooses below.
          if (n - 12 >= switches || !(o.Flags & (1u << (n - 12)))) break;
          if (n == 12 && primary == langSpanish) did = pass.rule12Spanish();
          if (n == 12 && primary == langFrench) did = pass.rule12French();
          if (n == 13 && primary == langFrench) did = pass.rule13French();
          break;
        }
        default: break;
      }
      // Ends up as the highest-numbered rule that did something, not a list of all that did.
      if (did) r.LastRule = n;
    }
  } catch (...) {
    Options.Edit.Flags = editFlags;
    throw;
  }
  Options.Edit.Flags = editFlags;
  return pass.Changed;
}

std::string DescribeCorrection(std::int32_t Rule, std::int32_t Lang) {
  // Describes the latest pass, so it has to be called before another AutoCorrectText overwrites
  // the record.
  const TAutocorrectRecord& r = LastAutocorrect();
  const TAutocorrectLangOptions& o = AutocorrectLangOptions(Lang);
  const std::uint32_t cp = AutocorrectCodePage(Lang);
  if (Rule < 0 || Rule >= AutocorrectRuleCount) return std::string();
  std::string text(AutoCorrectActionTexts[static_cast<std::size_t>(Rule)]);
  auto format1 = [](const std::string& f, const std::string& a) {
    const std::size_t p = f.find("%s");
    // Fills in the first %s and leaves the others, so rule 0 calls it twice, for the key and then
    // for the replacement.
    return p == std::string::npos ? f : f.substr(0, p) + a + f.substr(p + 2);
  };
  switch (Rule) {
    case 0: {
      if (r.SuperStart >= 0) return "Superscript the abbreviated part";
      std::string repl = WideToAnsi(DecodeReplacementValue(r.MatchReplacement, cp), cp);
      // Gives the nonbreaking space a visible sign and drops the superscript mark, as the text is
      // meant for reading.
      for (std::size_t p; (p = repl.find("^s^")) != std::string::npos;) repl.replace(p, 3, "\xB0");
      for (std::size_t p; (p = repl.find("^^")) != std::string::npos;) repl.erase(p, 2);
      return format1(format1(text, WideToAnsi(r.MatchKey, cp)), repl);
    }
    case 4:
      if (r.QuoteWritten == 145 || r.QuoteWritten == 146)
        return format1("Replace straight '\rwith curly %s", std::string(1, static_cast<char>(r.QuoteWritten)));
      return format1(text, std::string(QuoteStyleNames[o.Quotes & 3]).empty() ? std::string("\xBBGerman guillemets\xAB")
                                                                                : std::string(QuoteStyleNames[o.Quotes & 3]));
    case 12:
    case 13:
    case 14:
      // The language may have fewer switches than three, or none, so the index is checked before
      // its description is read.
      if (o.LangFlagsIndex >= 0 && Rule - 12 < LangSpecificFlags[o.LangFlagsIndex].Count)
        return LangSpecificFlags[o.LangFlagsIndex].Descriptions[Rule - 12];
      return std::string();
    default: return text;
  }
}
