/*
 * Runs a compiled find pattern against a document's text by backtracking, trying one start
 * position after another until a match with a non-empty selected part turns up. ScanText calls
 * MatchPattern on the root; MatchPattern hands sequences to MatchSequence, which calls
 * MatchPattern again for its elements one level deeper, and other elements to MatchElement. The
 * state of the match lives in the tokens themselves, so a compiled pattern can serve one scan at a
 * time, and after a success the tokens still hold the ranges that a replacement reads. ScanText
 * sets ScanPos, Limit and Steps in the context for the levels below; formats have to be put there
 * by SetSearchFormats before the scan.
 */
#include "ui/panels/find/Matcher.h"

#include <algorithm>

#include "core/containers/StringList.h"
#include "platform/nls/Nls.h"
#include "ui/panels/find/FindChars.h"

namespace {

// ---- token state -------------------------------------------------------------
inline std::int32_t ResetCount(const TToken& t) { return std::min(t.Min - 1, 0); }
// Count restarts at min(Min - 1, 0): a Min of 0 gives -1, meaning that the empty repetition is
// still to be taken, while a Min of 1 or 3 gives 0.
inline void Reset(TToken& t) {
  t.Count = ResetCount(t);
  t.Limit = TokenUnbounded;
  t.Exhausted = false;
}
// Limit is the cap that backtracking has put on a greedy element. Lifting it here would let the
// element take the same repetitions again and the search go round in a circle.
inline void ResetKeepLimit(TToken& t) {
  const std::int32_t limit = t.Limit;
  Reset(t);
  t.Limit = limit;
}
// Compared with the reset value and not with 0: an element with a minimum of 0 has matched from
// Count 0 on, the others from Count 1. Until then its start and end may be left from an earlier
// attempt.
inline bool HasMatched(const TToken& t) { return t.Count > ResetCount(t); }
inline bool CanGrow(const TToken& t) { return t.Count < t.Max && !t.Exhausted; }
// A group can be matched in another way only if it holds a repetition already and one of its
// direct elements can still take more.
inline bool GroupCanRetry(const TToken& t) {
  if (t.Count <= 0 || t.Elements.empty()) return false;
  return std::any_of(t.Elements.begin(), t.Elements.end(), [](const std::unique_ptr<TToken>& e) { return CanGrow(*e); });
}
// Holds a group's elements while a further repetition of the group is tried. The replacement in
// FindReplace.cpp uses the same SavedA for the placed range once the match is over, so its content
// does not outlast that.
inline void SaveA(TToken& t) { t.SavedA = {t.Count, t.Limit, t.StartPar, t.StartOffset, t.EndPar, t.EndOffset}; }
inline void RestoreA(TToken& t) {
  t.Count = t.SavedA.Count;
  t.Limit = t.SavedA.Limit;
  t.StartPar = t.SavedA.StartPar;
  t.StartOffset = t.SavedA.StartOffset;
  t.EndPar = t.SavedA.EndPar;
  t.EndOffset = t.SavedA.EndOffset;
}
// Used within one backtracking step, apart from SavedA so that the two can be pending together.
// Limit is left out because the reset in between keeps it.
inline void SaveB(TToken& t) { t.SavedB = {t.Count, t.StartPar, t.StartOffset, t.EndPar, t.EndOffset}; }
inline void RestoreB(TToken& t) {
  t.Count = t.SavedB.Count;
  t.StartPar = t.SavedB.StartPar;
  t.StartOffset = t.SavedB.StartOffset;
  t.EndPar = t.SavedB.EndPar;
  t.EndOffset = t.SavedB.EndOffset;
}
inline TSearchPos TokenStart(const TToken& t) { return {t.StartPar, t.StartOffset}; }
inline TSearchPos TokenEnd(const TToken& t) { return {t.EndPar, t.EndOffset}; }
inline void SetStart(TToken& t, TSearchPos p) {
  t.StartPar = p.Par;
  t.StartOffset = p.Offset;
}
inline void SetEnd(TToken& t, TSearchPos p) {
  t.EndPar = p.Par;
  t.EndOffset = p.Offset;
}

inline std::int32_t ParTextLength(TSearchContext& c, std::int32_t par) {
  return static_cast<std::int32_t>(c.Text->GetParText(par).size());
}

inline bool SearchCancelled(const TSearchContext& c) {
  // The pump comes first, so that an Escape processed by it is already seen by the test below.
  if (c.Pump) c.Pump();
  return (c.Cancel && c.Cancel->load(std::memory_order_relaxed)) || (c.CancelWhen && c.CancelWhen());
}

// ---- characters ----------------------------------------------------------------
bool NoteMarkMatches(TSearchContext& c, std::uint16_t code, TSearchPos p) {
  // Own and other are 1 and 2 or the reverse. In the story of its own number the mark matches at
  // once; elsewhere the note kind at the position decides, and where that is 0 the mark is refused
  // only in the other note story. A footnote code (own 1) thus fails with kind 0 in story 2.
  const std::int32_t own = code == PatternCode::FootnoteMark ? 1 : 2;
  const std::int32_t other = 3 - own;
  const std::int32_t story = c.Text->GetStoryOfPar(p.Par);
  if (story == own) return true;
  const std::int32_t kind = c.Text->GetNoteKindAt(p.Par, p.Offset);
  if (kind != 0) return kind == own;
  return story != other;
}

inline bool IsNoteCode(std::uint16_t code) {
  return code == PatternCode::FootnoteMark || code == PatternCode::EndnoteMark;
}

// Whether one code of the range [low, high] matches ch, leaving out the note
// codes (they depend on the position).
bool RangeMatches(std::uint16_t low, std::uint16_t high, char16_t ch, bool exact) {
  // True when the range overlaps the codes from AnyChar to AnyLower, which stand for classes of
  // characters and cannot be compared by value.
  const bool holdsClasses = low <= PatternCode::AnyLower && high >= PatternCode::AnyChar;
  if (exact && !holdsClasses) return ch >= low && ch <= high;
  // A direct hit spares the loop. A character whose own value lies among the pattern codes is left
  // out, since there the number in the range means a class and not that character.
  if (ch >= low && ch <= high && !(ch >= PatternCode::AnyChar && ch <= PatternCode::EndnoteMark)) return true;
  // The counter is wider than the codes, so that a range ending at 65535 still ends the loop.
  for (std::uint32_t code = low; code <= high; ++code) {
    if (IsNoteCode(static_cast<std::uint16_t>(code))) continue;
    if (CharMatches(static_cast<std::uint16_t>(code), ch, exact)) return true;
  }
  return false;
}

// The position-independent part of a character or set element's test, memoised
// per element for the comparisons without "Exact match".
bool ElementCharTest(TSearchContext& c, TToken& e, char16_t ch) {
  auto compute = [&]() -> bool {
    // A special code is compared exactly even when the search is not exact.
    if (e.Kind == tkChar) return CharMatches(e.Code, ch, c.Exact || e.Special);
    for (std::size_t k = e.Ranges.size(); k-- > 0;)
      if (RangeMatches(e.RangeLow(k), e.RangeHigh(k), ch, c.Exact || e.RangeSpecial[k])) return true;
    return false;
  };
  // An exact comparison with one code is cheaper than a table of 65536 bytes.
  if (e.Kind == tkChar && (c.Exact || e.Special)) return compute();
  // Locale and exactness together identify the table, which is emptied when either changes. Locale
  // 1033 gives 2066 without "Exact match" and 2067 with it.
  const std::int64_t key = static_cast<std::int64_t>(CompareLocale) * 2 + (c.Exact ? 1 : 0);
  if (e.MatchMemoKey != key || e.MatchMemo.empty()) {
    e.MatchMemo.assign(65536, 0);
    e.MatchMemoKey = key;
  }
  // 0 is not yet computed, 1 is no and 2 is yes. The answer is the one before a negated set is
  // inverted; the callers do that.
  std::uint8_t& m = e.MatchMemo[ch];
  if (m == 0) m = compute() ? 2 : 1;
  return m == 2;
}

bool ElementMatchesChar(TSearchContext& c, TToken& e, char16_t ch, TSearchPos p) {
  if (e.Kind == tkChar) {
    if (IsNoteCode(e.Code)) return ch == PatternCode::NoteMark && NoteMarkMatches(c, e.Code, p);
    return ElementCharTest(c, e, ch);
  }
  // Note codes inside a set are tested apart because their answer depends on the position and must
  // not get into the memo. The inversion for tkNotSet comes last, so that a negated set also
  // excludes the note marks it lists.
  bool in = ElementCharTest(c, e, ch);
  if (!in && ch == PatternCode::NoteMark) {
    for (std::size_t k = e.Ranges.size(); k-- > 0 && !in;) {
      for (std::uint16_t code : {PatternCode::FootnoteMark, PatternCode::EndnoteMark})
        if (e.RangeLow(k) <= code && code <= e.RangeHigh(k) && NoteMarkMatches(c, code, p)) in = true;
    }
  }
  return e.Kind == tkNotSet ? !in : in;
}

// ---- word boundaries -------------------------------------------------------------
bool WordStartAt(TSearchContext& c, TSearchPos p) {
  // Offset 0 counts as following a separator. In "a cat" offset 2 is a start when the space is a
  // separator; the end of the text is none, as no word character follows.
  const std::int32_t len = ParTextLength(c, p.Par);
  if (p.Offset >= len) return false;
  return (p.Offset == 0 || c.Text->IsWordSeparatorAt(p.Par, p.Offset - 1)) && !c.Text->IsWordSeparatorAt(p.Par, p.Offset);
}
bool WordEndAt(TSearchContext& c, TSearchPos p) {
  const std::int32_t len = ParTextLength(c, p.Par);
  if (p.Offset == 0 || p.Offset >= len) return false;
  return !c.Text->IsWordSeparatorAt(p.Par, p.Offset - 1) && c.Text->IsWordSeparatorAt(p.Par, p.Offset);
}
bool BoundaryAt(TSearchContext& c, TTokenKind kind, TSearchPos p) {
  switch (kind) {
    case tkWordStart: return WordStartAt(c, p);
    case tkWordEnd: return WordEndAt(c, p);
    case tkParStart: return p.Offset == 0;
    default: return false;
  }
}

// FormatUnset counts as not set, so a paragraph without a definite InTable value does not stop a
// match in MatchElement.
bool ParField19Set(TSearchContext& c, std::int32_t par) {
  const std::int32_t v = c.Text->GetParFormat(par).InTable;
  return v != 0 && v != FormatUnset;
}

// ---- back references ---------------------------------------------------------------
bool MatchBackRef(TSearchContext& c, TToken& e, TSearchPos p, bool inContext, TSearchPos& end) {
  TToken& root = *c.Root;
  if (e.GroupIndex < 0 || static_cast<std::size_t>(e.GroupIndex) >= root.Groups.size()) return false;
  TToken& g = *root.Groups[static_cast<std::size_t>(e.GroupIndex)];
  // The group's range runs from the start of its first repetition to the end of its last one, as
  // MatchSequence records it.
  const TSearchPos gs = TokenStart(g), ge = TokenEnd(g);
  const std::int32_t parCount = c.Text->GetParCount();
  const std::int32_t len = ParTextLength(c, p.Par);
  TSearchPos ne;
  // Lengths are compared before any text, which also keeps the character loop below within both
  // texts. Within one paragraph the reference must fit into what is left of it.
  if (gs.Par == ge.Par) {
    const std::int32_t glen = ge.Offset - gs.Offset;
    if (p.Offset + glen > len) return false;
    ne = {p.Par, p.Offset + glen};
  } else {
    const std::int32_t span = ge.Par - gs.Par;
    // Across paragraphs the breaks must fall at the same places. A group from (2,5) to (4,3) with
    // 8 characters in paragraph 2 needs exactly 3 characters left after p, a middle paragraph as
    // long as paragraph 3, and at least 3 characters in the last one; the end is then (p.Par + 2,
    // 3).
    if (len - p.Offset != ParTextLength(c, gs.Par) - gs.Offset) return false;
    for (std::int32_t k = 1; k < span; ++k)
      if (p.Par + k >= parCount || ParTextLength(c, p.Par + k) != ParTextLength(c, gs.Par + k)) return false;
    const std::int32_t lastPar = p.Par + span;
    if (lastPar >= parCount || lastPar > c.Text->GetMainAndNotesLastPar() ||
        c.Text->GetStoryOfPar(lastPar) != c.Text->GetStoryOfPar(c.ScanPos.Par) || ParTextLength(c, lastPar) < ge.Offset)
      return false;
    ne = {lastPar, ge.Offset};
  }
  // The group's own word boundaries hold at the new place too.
  for (const auto& sub : g.Elements) {
    // Only the boundaries at the head of the group are tested at p; a closing word end is tested
    // at the new end below.
    if (!sub->IsWordBoundary()) break;
    if (!BoundaryAt(c, sub->Kind, p)) return false;
  }
  if (!g.Elements.empty() && g.Elements.back()->Kind == tkWordEnd && !WordEndAt(c, ne)) return false;
  // The texts, character by character.
  TSearchPos a = gs, b = p;
  while (PosBefore(b, ne)) {
    std::u16string_view ta = c.Text->GetParText(a.Par), tb = c.Text->GetParText(b.Par);
    // Since the lengths agree, both sides reach their paragraph's end together and can step on
    // together.
    if (a.Offset >= static_cast<std::int32_t>(ta.size())) {
      a = {a.Par + 1, 0};
      b = {b.Par + 1, 0};
      continue;
    }
    const char16_t x = ta[static_cast<std::size_t>(a.Offset)], y = tb[static_cast<std::size_t>(b.Offset)];
    if (x != y && (c.Exact || !LocaleCharsEqual(x, y))) return false;
    ++a.Offset;
    ++b.Offset;
  }
  if (c.Confined && !c.InSearchScope(ne)) return false;
  if (!inContext && (c.HasParFormat || c.HasCharFormat)) {
    for (TSearchPos q = p; PosBefore(q, ne);) {
      // The paragraph format is tested at the first character and again at the start of each
      // further paragraph, the character format at every character.
      if (q.Offset == p.Offset || q.Offset == 0)
        if (!ParFormatMatches(c, q.Par, false)) return false;
      if (q.Offset >= ParTextLength(c, q.Par)) {
        q = {q.Par + 1, 0};
        continue;
      }
      if (!CharFormatMatches(c, q.Par, q.Offset, false)) return false;
      ++q.Offset;
    }
  }
  end = ne;
  return true;
}

// ---- one repetition of a non-sequence element ---------------------------------------
bool MatchElement(TSearchContext& c, TToken& e, TSearchPos pos, bool inContext) {
  TToken& root = *c.Root;
  // A leading '*' takes at most one character (and "?{n,}" at most n).
  if (&e == root.Elements.front().get() && e.Kind == tkChar && e.Code == PatternCode::AnyChar &&
      e.Max == TokenUnbounded && !FormatOnlySearch && e.Count >= std::max(1, e.Min)) {
    // The start is compared with the scan position, or with the next paragraph's start when the
    // scan stands at a paragraph's end. With "*b" on "aab" the star takes one "a" at offset 0 and
    // the match fails there; the scan then finds "ab" from offset 1 instead of stretching the star
    // over the whole text.
    const TSearchPos start = TokenStart(e);
    const TSearchPos scan = c.ScanPos;
    if (start == scan || (scan.Offset >= ParTextLength(c, scan.Par) && start == TSearchPos{scan.Par + 1, 0}))
      return false;
  }
  // Set before optional hyphens are skipped, so these belong to the element's range. If the
  // repetition fails, Count stays as it was and the next first attempt sets the start again.
  if (!HasMatched(e)) SetStart(e, pos);
  TSearchPos p = pos;
  std::u16string_view text = c.Text->GetParText(p.Par);
  const std::int32_t len = static_cast<std::int32_t>(text.size());
  if (SkipOptionalHyphens)
    while (p.Offset < len && text[static_cast<std::size_t>(p.Offset)] == PatternCode::OptionalHyphen) ++p.Offset;
  const char16_t ch = p.Offset < len ? text[static_cast<std::size_t>(p.Offset)] : 0;
  // Cell and row ends stop every element but a word end, so a match cannot run out of its cell,
  // while a word that closes the cell can still be recognised.
  if (e.Kind != tkWordEnd && p.Offset < len && (ch == PatternCode::CellEnd || ch == PatternCode::RowEnd)) return false;
  // A match that began in an earlier paragraph may not pass from a paragraph without InTable into
  // one with it. The first element's start tells where the match began, since the root's own start
  // is recorded only on success.
  if (p.Offset == 0 && p.Par > 0) {
    const TToken& first = *root.Elements.front();
    if (HasMatched(first) && first.StartPar < p.Par && ParField19Set(c, p.Par) && !ParField19Set(c, p.Par - 1))
      return false;
  }
  // Boundary elements take no character and keep this end; it lies after any hyphens skipped.
  TSearchPos end = p;
  switch (e.Kind) {
    case tkChar:
    case tkSet:
    case tkNotSet: {
      if (p.Offset >= len) return false;
      if (!ElementMatchesChar(c, e, ch, p)) return false;
      if (!ParFormatMatches(c, p.Par, inContext) || !CharFormatMatches(c, p.Par, p.Offset, inContext)) return false;
      end = {p.Par, p.Offset + 1};
      if (c.Confined && !c.InSearchScope(end)) return false;
      break;
    }
    case tkBackRef:
      if (!MatchBackRef(c, e, p, inContext, end)) return false;
      break;
    case tkWordStart:
    case tkWordEnd:
    case tkParStart:
      if (!BoundaryAt(c, e.Kind, p)) return false;
      break;
    default:
      return false;
  }
  // End and Count change only on success, so a failed repetition leaves the earlier ones as they
  // were.
  SetEnd(e, end);
  ++e.Count;
  return true;
}

// An element whose next repetition can only be empty: one that has not taken
// its first (empty) repetition of a minimum of 0, or a reference to a group
// that matched nothing.
bool MatchesOnlyEmpty(TSearchContext& c, const TToken& e) {
  if (e.Count == -1) return true;
  if (e.Kind != tkBackRef) return false;
  const TToken& root = *c.Root;
  if (e.GroupIndex < 0 || static_cast<std::size_t>(e.GroupIndex) >= root.Groups.size()) return false;
  const TToken& g = *root.Groups[static_cast<std::size_t>(e.GroupIndex)];
  return TokenStart(g) == TokenEnd(g);
}

// ---- sequences (the root and groups) ----------------------------------------------
bool MatchSequence(TSearchContext& c, TToken& seq, TSearchPos pos, bool retry, bool inContext, std::int32_t depth) {
  // A retry has to end somewhere else than here, or the caller would get the same match back.
  const TSearchPos oldEnd = TokenEnd(seq);
  const std::int32_t n = seq.ElementCount();
  if (n == 0) return false;
  std::int32_t i = 0;
  if (!retry) {
    // A further repetition overwrites the elements' state. It is saved so that, if the repetition
    // fails, the elements get back the positions of the last good one, which a replacement may
    // need.
    if (HasMatched(seq) && depth == 1)
      for (auto& e : seq.Elements) SaveA(*e);
    for (auto& e : seq.Elements) Reset(*e);
  } else {
    // A retry resumes at the last element that can still change, instead of matching the group
    // from its beginning.
    i = n - 1;
    // The elements passed keep the repetitions they have given back, so that
    // retries never go round in a circle.
    while (i >= 0 && !CanGrow(seq.Element(i)) && !GroupCanRetry(seq.Element(i))) ResetKeepLimit(seq.Element(i--));
    if (i < 0) return false;
  }

  // Backtracking after the element at failIndex failed (or, with atEnd, after
  // the end was reached without an acceptable match): finds the element to go
  // on from, or returns false when none is left.
  auto backtrack = [&](std::int32_t failIndex, bool atEnd) -> bool {
    const std::int32_t f = std::min(failIndex, n - 1);
    std::int32_t k = f;
    // The failed element cannot be the one to go on from, so it is reset and the search starts
    // with the one before it. At the end of the sequence no element failed and the last one is a
    // candidate too.
    if (!atEnd) {
      SaveB(seq.Element(f));
      ResetKeepLimit(seq.Element(f));
      --k;
    }
    for (; k >= 0; --k) {
      TToken& t = seq.Element(k);
      // The first pass looks for something to extend: a lazy element that can take one more, or a
      // group that can match differently inside. The elements after it have been reset and will
      // follow its new end.
      if ((!t.Greedy && CanGrow(t)) || GroupCanRetry(t)) {
        i = k;
        return true;
      }
      SaveB(t);
      ResetKeepLimit(t);
    }
    // Nothing could be extended. The second pass needs the counts the elements had reached, which
    // the first pass has reset.
    for (k = f; k >= 0; --k) RestoreB(seq.Element(k));
    for (k = f; k >= 0; --k) {
      TToken& t = seq.Element(k);
      if (t.Greedy && t.Count > t.Min) {
        // A greedy element gives back one repetition by starting over with a lower cap. With Min 1
        // and Count 5 the cap becomes 4, then 3, down to 1, where Count no longer exceeds Min and
        // an earlier element has its turn.
        const std::int32_t limit = std::min(t.Limit, t.Count) - 1;
        Reset(t);
        t.Limit = limit;
        i = k;
        return true;
      }
      ResetKeepLimit(t);
    }
    return false;
  };

  const std::int32_t parCount = c.Text->GetParCount();
  const std::int32_t scanStory = c.Text->GetStoryOfPar(c.ScanPos.Par);
  const std::int32_t lastPar = c.Text->GetMainAndNotesLastPar();
  bool success = false;
  for (;;) {
    if (i >= n) {
      bool accept = true;
      // The root must have at least one element that took text; a pattern satisfied by empty
      // repetitions alone is no match.
      if (depth == 0) {
        accept = std::any_of(seq.Elements.begin(), seq.Elements.end(),
                             [](const std::unique_ptr<TToken>& e) { return TokenStart(*e) != TokenEnd(*e); });
      }
      if (accept && retry && TokenEnd(seq.Element(n - 1)) == oldEnd) accept = false;
      if (accept) {
        success = true;
        break;
      }
      if (!backtrack(n - 1, true)) break;
      continue;
    }
    // The budget bounds the steps spent on one start position, as nested repetitions can multiply.
    // Running out of it fails this sequence like a cancellation; ScanText sets the count back for
    // the next position.
    if (SearchCancelled(c) || ++c.Steps > c.StepBudget) break;
    TToken& e = seq.Element(i);
    // With FirstBar 2 and SecondBar 5 the root's elements 0, 1 and from 5 on are context, and 2 to
    // 4 are the selected part. A group passes its own state on to its elements.
    const bool elementInContext =
        depth == 0 ? (i < seq.FirstBar || (seq.SecondBar != NoBar && i >= seq.SecondBar)) : inContext;
    // A repeated element goes on from its own end, a fresh one from the end of the element before
    // it.
    TSearchPos p = HasMatched(e) ? TokenEnd(e) : (i == 0 ? pos : TokenEnd(seq.Element(i - 1)));
    // At a paragraph's end the element goes on in the next paragraph of the
    // same story; at the end of the text it stays there, where no character
    // can be taken. Backward, nothing but an empty match may start at or after
    // the limit (a group's own elements are held to that one by one).
    if (p.Offset >= ParTextLength(c, p.Par) && p.Par + 1 < parCount && p.Par + 1 <= lastPar &&
        c.Text->GetStoryOfPar(p.Par + 1) == scanStory)
      p = {p.Par + 1, 0};
    const bool blocked = c.Backward && e.Kind != tkSequence && !PosBefore(p, c.Limit) && !MatchesOnlyEmpty(c, e);
    if (CanGrow(e) && (!e.Greedy || e.Count < e.Limit)) {
      const std::int32_t before = e.Count;
      if (!blocked && MatchPattern(e, p, false, elementInContext, depth + 1, c)) {
        // A repetition beyond the minimum that moved nothing ends the repeating.
        if (before >= e.Min && before >= 0 && (e.Kind == tkSequence || e.Kind == tkBackRef) && TokenEnd(e) == p) {
          e.Exhausted = true;
          ++i;
          continue;
        }
        // A lazy element hands over as soon as its minimum is reached and is extended only by
        // backtracking; a greedy one stays for another repetition until one fails or Max or its
        // cap is reached.
        if ((!e.Greedy && e.Count >= e.Min) || e.Count == e.Max) ++i;
        continue;
      }
      // A repetition that fails beyond the minimum is no failure of the sequence: the element is
      // closed and the next one takes over from its end.
      if (e.Count >= e.Min) {
        e.Exhausted = true;
        ++i;
        continue;
      }
    } else if (CanGrow(e)) {
      // A greedy element at its limit.
      if (e.Count >= e.Min) {
        e.Exhausted = true;
        ++i;
        continue;
      }
    } else if (GroupCanRetry(e)) {
      // The group may not repeat again, but its inside can still give another end. A retry leaves
      // the group's Count alone.
      if (MatchPattern(e, p, true, elementInContext, depth + 1, c)) {
        ++i;
        continue;
      }
    }
    if (!backtrack(i, false)) break;
  }

  if (success) {
    // Only the first repetition sets the start, so the range of a repeated group covers all its
    // repetitions.
    if (seq.Count == 0) SetStart(seq, TokenStart(seq.Element(0)));
    SetEnd(seq, TokenEnd(seq.Element(n - 1)));
    if (!retry) ++seq.Count;
    return true;
  }
  if (!retry && depth > 0 && HasMatched(seq))
    for (auto& e : seq.Elements) RestoreA(*e);
  return false;
}

}  // namespace

// Upper and lower case are told by conversion: a character is upper case when its lower-case form
// differs, so digits are neither. Without exact comparison a code of a class matches the whole
// class, for example any dash for a dash; a code of class 0 is left to the locale comparison.
bool CharMatches(std::uint16_t code, char16_t ch, bool exact) {
  switch (code) {
    case PatternCode::AnyChar: return true;
    case PatternCode::AnyDigit: return ch >= u'0' && ch <= u'9';
    case PatternCode::AnyLetter: return IsCharAlphaW(ch) != 0;
    case PatternCode::AnyUpper: return CharLowerW(ch) != ch;
    case PatternCode::AnyLower: return CharUpperW(ch) != ch;
    case PatternCode::FootnoteMark:
    case PatternCode::EndnoteMark: return ch == PatternCode::NoteMark;
    default: break;
  }
  if (exact) return ch == code;
  if (const int cls = FindCharClass(static_cast<char16_t>(code))) return FindCharClass(ch) == cls;
  return LocaleCharsEqual(static_cast<char16_t>(code), ch);
}

// Fields left unset in the wanted format are not compared. Indents are compared after conversion
// to hundredths of the measurement unit, so two twip values that convert to the same number count
// as equal.
bool ParFormatMatches(TSearchContext& c, std::int32_t par, bool inContext) {
  if (!c.HasParFormat || inContext) return true;
  const TParFormat& own = c.Text->GetParFormat(par);
  for (int k = 0; k < ParFormatFieldCount; ++k) {
    const std::int32_t want = c.ParFormat.Field(k);
    if (want == FormatUnset) continue;
    if ((k == pfFirstIndent || k == pfLeftIndent || k == pfRightIndent) && c.TwipsToUnits100) {
      if (c.TwipsToUnits100(want) != c.TwipsToUnits100(own.Field(k))) return false;
    } else if (want != own.Field(k)) {
      return false;
    }
  }
  return true;
}

// Fonts are compared by face and not by index, which is why the loop starts at field 1.
// AnyHighlight accepts every highlight except AutoColor.
bool CharFormatMatches(TSearchContext& c, std::int32_t par, std::int32_t offset, bool inContext) {
  if (!c.HasCharFormat || inContext) return true;
  TCharFormat own;
  c.Text->GetCharFormatInPar(par, offset, own);
  if (c.CharFormat.Font != FormatUnset && !c.Text->FontFacesEqual(c.CharFormat.Font, own.Font)) return false;
  for (int k = 1; k < CharFormatFieldCount; ++k) {
    const std::int32_t want = c.CharFormat.Field(k);
    if (want == FormatUnset) continue;
    if (k == cfHighlight && want == AnyHighlight) {
      if (own.Highlight == AutoColor) return false;
      continue;
    }
    if (want != own.Field(k)) return false;
  }
  return true;
}

void SetSearchFormats(TSearchContext& c, const TFindFormat& format, std::int32_t styleIndex) {
  c.CharFormat = format.CharFormat;
  c.HasCharFormat = format.CharPartSet();
  c.ParFormat = format.ParFormat;
  // The style name decides the style field, whatever the format held there. This has to precede
  // the loop below, so that a search for a style alone also turns the paragraph test on.
  c.ParFormat.StyleIndex = format.StyleName.empty() ? FormatUnset : styleIndex;
  c.HasParFormat = false;
  for (int k = 0; k < ParFormatFieldCount; ++k)
    if (c.ParFormat.Field(k) != FormatUnset) c.HasParFormat = true;
}

bool MatchPattern(TToken& token, TSearchPos pos, bool retry, bool inContext, std::int32_t depth, TSearchContext& c) {
  if (SearchCancelled(c)) return false;
  // The empty repetition of an element with a minimum of 0. With Max 1 the first call sets Count
  // to 0 and an empty range at pos, and the second takes the text and sets Count to 1.
  if (token.Count == -1) {
    SetStart(token, pos);
    SetEnd(token, pos);
    token.Count = 0;
    return true;
  }
  if (token.Kind == tkSequence) return MatchSequence(c, token, pos, retry, inContext, depth);
  return MatchElement(c, token, pos, inContext);
}

namespace {

// The element whose character decides at a glance that no match can start at
// a position: the first one that takes a character, when only word or
// paragraph starts come before it and it must take at least one.
TToken* LeadingCharElement(TToken& root) {
  std::size_t k = 0;
  while (k < root.Elements.size() && (root.Elements[k]->Kind == tkWordStart || root.Elements[k]->Kind == tkParStart)) ++k;
  if (k == root.Elements.size()) return nullptr;
  TToken& e = *root.Elements[k];
  // An element that may be left out says nothing about where a match can start. With null every
  // position gets a full attempt.
  if (e.Min < 1 || (e.Kind != tkChar && e.Kind != tkSet && e.Kind != tkNotSet)) return nullptr;
  if (e.Kind == tkChar && IsNoteCode(e.Code)) return nullptr;
  return &e;
}

// True when no match can start at a character (the leading element cannot
// take it, and no optional hyphen or note mark makes the answer depend on
// more than the character).
inline bool CannotStartAt(TSearchContext& c, TToken& lead, char16_t ch) {
  if (ch == PatternCode::OptionalHyphen || ch == PatternCode::NoteMark) return false;
  // MatchElement lets only a word end match here, and none can stand before the leading element.
  if (ch == PatternCode::CellEnd || ch == PatternCode::RowEnd) return true;
  const bool in = ElementCharTest(c, lead, ch);
  return lead.Kind == tkNotSet ? in : !in;
}

}  // namespace

bool ScanText(TSearchContext& c, TSearchPos from, TSearchPos limit, TFindResult& result, TFindResult* whole) {
  result = {};
  if (whole) *whole = {};
  TToken& root = *c.Root;
  if (root.Elements.empty() || !c.Text) return false;
  const std::int32_t parCount = c.Text->GetParCount();
  if (parCount <= 0) return false;
  const std::int32_t lastScopePar = std::min(c.LastPar, parCount - 1);
  const std::int32_t firstScopePar = std::max(c.FirstPar, 0);
  // A limit at a paragraph's end is moved to the start of the next one, the form in which
  // MatchSequence compares positions with it: (3,12) in a paragraph of 12 becomes (4,0).
  if (limit.Par >= 0 && limit.Par < parCount && limit.Par + 1 < parCount && limit.Offset >= ParTextLength(c, limit.Par))
    limit = {limit.Par + 1, 0};
  // Only a backward search is held to the limit; a forward one ends after the last paragraph of
  // the scope.
  c.Limit = limit;
  const std::int32_t n = root.ElementCount();
  TToken* lead = LeadingCharElement(root);
  TSearchPos pos = from;
  // The status bar follows the scan from paragraph to paragraph.
  auto enter = [&](TSearchPos next) {
    // Reported before pos changes, and only for a new paragraph. With a first paragraph of 10,
    // entering 12 gives 2 forward, and 48 backward with a base of 50.
    if (c.Progress && next.Par != pos.Par)
      c.Progress(!c.Backward ? next.Par - firstScopePar : c.ProgressBase - (next.Par - firstScopePar));
    pos = next;
  };
  for (;;) {
    if (SearchCancelled(c)) break;
    if (!c.Backward ? pos.Par > lastScopePar : pos.Par < firstScopePar) break;
    if (pos.Par < 0 || pos.Par >= parCount) break;
    std::u16string_view text = c.Text->GetParText(pos.Par);
    const std::int32_t len = static_cast<std::int32_t>(text.size());
    // Step over the positions where the leading element rules a match out.
    if (lead && pos.Offset >= 0 && pos.Offset < len) {
      if (!c.Backward) {
        while (pos.Offset < len && CannotStartAt(c, *lead, text[static_cast<std::size_t>(pos.Offset)])) ++pos.Offset;
        if (pos.Offset >= len) {
          enter({pos.Par + 1, 0});
          continue;
        }
      } else {
        while (pos.Offset > 0 && CannotStartAt(c, *lead, text[static_cast<std::size_t>(pos.Offset)])) --pos.Offset;
        if (pos.Offset == 0 && CannotStartAt(c, *lead, text[0])) {
          if (pos.Par - 1 < 0) break;
          // An empty paragraph gives offset -1 here. No match is tried at it, and the step at the
          // end of the loop goes on to the paragraph before.
          enter({pos.Par - 1, ParTextLength(c, pos.Par - 1) - 1});
          continue;
        }
      }
    }
    if (pos.Offset >= 0) {
      Reset(root);
      // Must be set before matching: the leading star, the story test and back references all read
      // the scan position.
      c.ScanPos = pos;
      c.Steps = 0;
      if (MatchPattern(root, pos, false, false, 0, c) &&
          (!c.Confined || (c.InSearchScope(TokenStart(root)) && c.InSearchScope(TokenEnd(root))))) {
        // Cuts the context off. With bars 2 and 5 the selection runs from the start of element 2
        // to the end of element 4; a first bar after the last element leaves nothing to select.
        TSearchPos s = (root.FirstBar == NoBar || root.FirstBar == 0) ? TokenStart(root)
                       : root.FirstBar == n                           ? TokenEnd(root)
                                                                      : TokenStart(root.Element(root.FirstBar));
        TSearchPos e = (root.SecondBar == NoBar || root.SecondBar == 0) ? TokenEnd(root)
                                                                         : TokenEnd(root.Element(root.SecondBar - 1));
        // Elements take skipped hyphens into their range, so the selection may begin or end with
        // some. They are trimmed, and an end at a later paragraph's start goes back to the end of
        // the paragraph before.
        if (SkipOptionalHyphens) {
          auto charAt = [&](TSearchPos q) -> char16_t {
            std::u16string_view t = c.Text->GetParText(q.Par);
            return q.Offset >= 0 && q.Offset < static_cast<std::int32_t>(t.size()) ? t[static_cast<std::size_t>(q.Offset)] : 0;
          };
          while (PosBefore(s, e) && charAt(s) == PatternCode::OptionalHyphen) ++s.Offset;
          while (PosBefore(s, e) && e.Offset > 0 && charAt({e.Par, e.Offset - 1}) == PatternCode::OptionalHyphen) --e.Offset;
          if (e.Offset == 0 && e.Par > s.Par) e = {e.Par - 1, ParTextLength(c, e.Par - 1)};
        }
        // A match that consists of context alone is passed over and the scan goes on. The whole
        // match is reported untrimmed; FindFrom keeps it as the document's LastMatch.
        if (PosBefore(s, e)) {
          result = {true, s.Par, s.Offset, e.Par, e.Offset};
          if (whole) *whole = {true, root.StartPar, root.StartOffset, root.EndPar, root.EndOffset};
          return true;
        }
      }
    }
    if (!c.Backward) {
      if (pos.Offset >= len)
        enter({pos.Par + 1, 0});
      else
        ++pos.Offset;
    } else {
      if (pos.Offset > 0) {
        --pos.Offset;
      } else {
        if (pos.Par - 1 < 0) break;
        enter({pos.Par - 1, ParTextLength(c, pos.Par - 1) - 1});
      }
    }
  }
  return false;
}
