/*
 * Keeps the spacing between words right at a place where text was joined: it adds a missing space
 * or removes surplus ones. AdjustSpacesAt classifies what stands on each side through
 * ClassifySpacingAt, which builds a TClassifier from the language's separator tables. Words and
 * outward-facing separators call for a space between them, while a left separator before the place
 * or a right one after it does not. Places with field marks are left alone. The result tells the
 * caller how many spaces were added or removed on each side, and the adjustment is reached through
 * a hook in the editing services.
 */
#include "operations/SmartSpacing.h"

#include <string>

#include "core/containers/Memory.h"
#include "core/text/CharClasses.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "operations/Deletion.h"
#include "operations/Insertion.h"
#include "platform/nls/Nls.h"

namespace {

// These codes all count as spacing when a neighbour is classified, but AdjustSpacesAt counts and
// removes only code 32.
bool isSpaceKind(std::uint8_t c) { return c == 32 || c == 12 || (c >= 19 && c <= 21); }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

std::uint8_t timeSeparator() {
  const std::u16string s = GetLocaleString(LOCALE_USER_DEFAULT, LOCALE_STIME);
  // Only the first character of the locale's separator is used; an empty or non-ASCII one falls
  // back to a colon.
  return !s.empty() && s[0] < 128 ? static_cast<std::uint8_t>(s[0]) : ':';
}

// The separator tables adjusted to the quotes style.
struct TSeparators {
  // Own copies of the option tables, so the changes for the quotes style do not reach the shared
  // options.
  TCharClass L{}, R{};
  TSeparators(const TAutocorrectLangOptions& o) {
    L = o.SepL;
    R = o.SepR;
    if (o.Quotes == 2) {
      // In style 2, code 147 takes over the classes of 148; style 3 instead exchanges the classes
      // of 171 and 187.
      L[147] = L[148];
      R[147] = R[148];
    } else if (o.Quotes == 3) {
      std::swap(L[171], L[187]);
      std::swap(R[171], R[187]);
    }
  }
};

// Answers how the characters around an offset of one paragraph behave towards a space. It reads a
// view of the paragraph's text, so it must not be used after that text changes.
class TClassifier {
 public:
  TClassifier(TDoc& doc, std::int32_t par, const TAutocorrectLangOptions& options, std::int32_t lang)
      : doc_(doc), par_(par), text_(doc.GetPar(par)->CharText().View()), seps_(options), lang_(lang) {}

  std::int32_t Length() const { return static_cast<std::int32_t>(text_.size()); }
  std::uint8_t At(std::int32_t i) const { return static_cast<std::uint8_t>(text_[static_cast<std::size_t>(i)]); }

  // A quote counts as an opening or a closing double quote.
  std::uint8_t Normalized(std::int32_t i) const {
    // Straight quotes, single or double, are judged by the character before them. In say "hi" the
    // first follows a space and becomes 147, the second follows a letter and becomes 148; at the
    // start of the paragraph a quote opens.
    const std::uint8_t c = At(i);
    if (c == 145) return 147;
    if (c == 146) return 148;
    if (c != 34 && c != 39) return c;
    if (i == 0) return 147;
    const std::uint8_t b = At(i - 1);
    const bool closing = (!isSpaceKind(b) && !seps_.L[b]) || b == 34 || b == 39 || b == 145 ||
                         ProofingIsOpeningQuoteChar(b, lang_);
    return closing ? 148 : 147;
  }

  std::uint8_t Before(std::int32_t offset) const {
    const std::int32_t n = Length();
    // The paragraph start acts as a left separator, so no space is wanted there.
    if (offset <= 0) return scLeftSeparator;
    if (isSpaceKind(At(offset - 1))) return scSpace;
    // A time separator between digits must not attract a space. In 12:30, offset 3 has 2 and 3
    // around the colon, so the colon counts as a left separator; After does the matching test at
    // offset 2.
    if (offset > 1 && offset < n - 1 && isDigit(At(offset - 2)) && isDigit(At(offset)) && At(offset - 1) == timeSeparator())
      return scLeftSeparator;
    const std::uint8_t c = Normalized(offset - 1);
    // The left table is asked first here and the right table first in After, so a character in
    // both refuses a space on either side.
    std::uint8_t k = seps_.L[c] ? scLeftSeparator : seps_.R[c] ? scRightSeparator : scWord;
    if (k == scLeftSeparator) {
      TTextSpan link;
      GetLinkOrPathAt(doc_, TTextPos{par_, offset, 0, 0}, link);
      // A separator inside a link or path that began before the offset counts as part of a word.
      if (link.Length > 0 && link.Pos.Par == par_ && link.Pos.Offset < offset) k = scWord;
    }
    return k;
  }

  std::uint8_t After(std::int32_t offset) const {
    const std::int32_t n = Length();
    // The end of the text acts as a right separator, so no space is wanted in front of it.
    if (offset >= n) return scRightSeparator;
    if (offset > 0 && offset < n - 2 && isDigit(At(offset - 1)) && isDigit(At(offset + 1)) && At(offset) == timeSeparator())
      return scRightSeparator;
    const std::uint8_t c = Normalized(offset);
    if (isSpaceKind(c)) return scSpace;
    return seps_.R[c] ? scRightSeparator : seps_.L[c] ? scLeftSeparator : scWord;
  }

  bool InLeft(std::int32_t offset) const { return offset < Length() && seps_.L[Normalized(offset)]; }
  // Past the end there is no character: InRight answers true there and InLeft false.
  bool InRight(std::int32_t offset) const { return offset >= Length() || seps_.R[Normalized(offset)]; }

 private:
  TDoc& doc_;
  std::int32_t par_;
  std::string_view text_;
  TSeparators seps_;
  std::int32_t lang_;
};

bool isSentenceEnd(std::uint8_t c) { return c == '!' || c == '.' || c == '?'; }

TSpacesAdjusted adjustHook(TDoc& doc, const TTextPos& pos) { return AdjustSpacesAt(doc, pos); }

}  // namespace

bool IsFieldMarkAt(const TDoc& Doc, const TTextPos& Pos) {
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return false;
  TContentCursor k(Doc.GetPar(Pos.Par)->Content);
  // Fewer characters skipped than asked for means the offset lies beyond the text, where there is
  // no mark.
  if (Pos.Offset > 0 && k.SkipChars(Pos.Offset) < Pos.Offset) return false;
  // Looks through the records that take up no character at this place, stopping at the first
  // character or the end of the records.
  for (; k.AtRecord() && !k.IsCharRecord(); k.Next())
    if (k.IsFieldMark()) return true;
  return false;
}

void ClassifySpacingAt(TDoc& Doc, std::int32_t Par, std::int32_t Offset, std::uint8_t Classes[5],
                       const TAutocorrectLangOptions* Options) {
  const std::int32_t lang = GetLanguageAt(Doc, Par, Offset);
  // Without given options, those of the language at the offset are used.
  const TAutocorrectLangOptions& options = Options ? *Options : ProofingLangOptions(lang);
  const TClassifier c(Doc, Par, options, lang);
  // Entries 0 and 1 are the classes before and after the offset. Entries 2 and 3 tell whether the
  // character after it is in the left or right table, and entry 4 is 1 when it is in neither.
  Classes[0] = c.Before(Offset);
  Classes[1] = c.After(Offset);
  Classes[2] = c.InLeft(Offset) ? 1 : 0;
  Classes[3] = c.InRight(Offset) ? 1 : 0;
  Classes[4] = Classes[2] || Classes[3] ? 0 : 1;
}

TSpacesAdjusted AdjustSpacesAt(TDoc& Doc, const TTextPos& Pos) {
  TSpacesAdjusted result;
  TPostActions& pa = Doc.GetPostActions();
  // The caret position is recorded even when the paragraph turns out to be invalid and nothing is
  // adjusted.
  pa.CaretPos = Pos;
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return result;
  Doc.PushFlag(mfAdjustingSpaces);
  const std::int32_t lang = GetLanguageAt(Doc, Pos.Par, Pos.Offset);
  const TAutocorrectLangOptions& options = ProofingLangOptions(lang);
  std::uint8_t at[5];
  ClassifySpacingAt(Doc, Pos.Par, Pos.Offset, at, &options);
  const auto wordLeft = [](std::uint8_t k) { return k == scRightSeparator || k == scWord; };
  const auto wordRight = [](std::uint8_t k) { return k == scLeftSeparator || k == scWord; };
  // Text meets text with no space between. For onetwo at offset 3 both sides are words, so one
  // space goes in and Added is 1.
  if (wordLeft(at[0]) && wordRight(at[1]) && !IsFieldMarkAt(Doc, Pos)) {
    Doc.Caret = Pos;
    TMemory space;
    space.AppendByte(' ');
    InsertPlainText(Doc, space, Pos, 0);
    result.Added = 1;
    Doc.PopFlag();
    return result;
  }
  const std::string_view text = Doc.GetPar(Pos.Par)->CharText().View();
  const std::int32_t n = static_cast<std::int32_t>(text.size());
  const auto ch = [&](std::int32_t i) { return static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]); };
  // Counts the plain spaces on each side of Pos. The forward count stops before the last character
  // of the paragraph.
  std::int32_t before = 0, after = 0;
  while (Pos.Offset - before > 0 && ch(Pos.Offset - before - 1) == 32) ++before;
  while (Pos.Offset + after < n - 1 && ch(Pos.Offset + after) == 32) ++after;
  if (before + after > 0) {
    std::uint8_t left[5], right[5];
    // The classes are taken at the outer edges of the run, since right at Pos the neighbours would
    // be the spaces themselves.
    ClassifySpacingAt(Doc, Pos.Par, Pos.Offset - before, left, &options);
    ClassifySpacingAt(Doc, Pos.Par, Pos.Offset + after, right, &options);
    // If either side does not call for a space, as at the paragraph start or before a right
    // separator, the counts stay whole and the entire run goes.
    if (wordLeft(left[0]) && wordRight(right[1])) {
      // One space stays between the words; two after a sentence's end when asked for.
      if (before == 0) {
        // Lowering a count keeps that space. With none before and one after, after becomes 0 and
        // nothing is removed.
        if (after == 2 && options.TwoSentSpcs && Pos.Offset > 0 && isSentenceEnd(ch(Pos.Offset - 1))) after = 0;
        else --after;
      } else if (before == 2 && options.TwoSentSpcs && Pos.Offset > 2 && isSentenceEnd(ch(Pos.Offset - 3))) {
        // For End.  Next at offset 6, the character at offset 3 is the full stop, so both spaces
        // stay when two are asked for.
        before = 0;
      } else {
        // With one space on each side of Pos, before drops to 0 and after stays 1, so the space
        // behind Pos is removed and the one in front remains.
        --before;
      }
    }
  }
  // A field mark at either edge of the range cancels the removal, and both counts in the result
  // stay 0.
  if (before + after > 0 && !IsFieldMarkAt(Doc, TTextPos{Pos.Par, Pos.Offset - before, 0, 0}) &&
      !IsFieldMarkAt(Doc, TTextPos{Pos.Par, Pos.Offset + after, 0, 0})) {
    DeleteText(Doc, nullptr, TTextPos{Pos.Par, Pos.Offset - before, 0, 0}, TTextPos{Pos.Par, Pos.Offset + after, 0, 0}, 0);
    result.RemovedBefore = before;
    result.RemovedAfter = after;
  }
  Doc.PopFlag();
  return result;
}

// Editing code calls the adjustment through this service, so it must be installed before edits
// that rely on it.
void InstallSmartSpacing() { EditingServices().AdjustSpacesAt = adjustHook; }
