/*
 * Builds positions and ranges and does set arithmetic on them: containment, intersection and
 * symmetric difference. The order comes from CompareTextPos and TextPosEqual, so paragraph and
 * offset decide and the layout fields Page and Line never affect an answer. Ranges are half-open,
 * and results go into objects the caller owns.
 */
#include "document/model/TextPos.h"

#include "document/model/CompoundFragment.h"

// Page and Line keep whatever Pos held before, so a reused object carries its old layout values
// along.
void MakeTextPos(std::int32_t Par, std::int32_t Offset, TTextPos& Pos) {
  Pos.Par = Par;
  Pos.Offset = Offset;
}

void MakeFragment(std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar, std::int32_t EndOffset,
                  TFragment& Fragment) {
  Fragment.StartPos.Par = StartPar;
  Fragment.StartPos.Offset = StartOffset;
  Fragment.EndPos.Par = EndPar;
  Fragment.EndPos.Offset = EndOffset;
}

void SpanToFragment(const TTextSpan& Span, TFragment& Fragment) {
  Fragment.StartPos = Span.Pos;
  // The end starts as a full copy, so it also takes the start's Page and Line; a span never leaves
  // its paragraph, so only Offset grows.
  Fragment.EndPos = Span.Pos;
  Fragment.EndPos.Offset += Span.Length;
}

bool IsFragmentEmpty(const TFragment& Fragment) { return TextPosEqual(Fragment.StartPos, Fragment.EndPos); }

bool FragmentsEqual(const TFragment& A, const TFragment& B) {
  return TextPosEqual(A.StartPos, B.StartPos) && TextPosEqual(A.EndPos, B.EndPos);
}

// The end is excluded, so an empty fragment contains no position; the inclusive variant accepts
// its single one.
bool PosInFragment(const TTextPos& Pos, const TFragment& Fragment) {
  return CompareTextPos(Fragment.StartPos, Pos) <= 0 && CompareTextPos(Pos, Fragment.EndPos) < 0;
}

bool PosInFragmentInclusive(const TTextPos& Pos, const TFragment& Fragment) {
  return CompareTextPos(Fragment.StartPos, Pos) <= 0 && CompareTextPos(Pos, Fragment.EndPos) <= 0;
}

bool IntersectFragments(TFragment* Result, const TFragment& A, const TFragment& B) {
  // The later start and the earlier end win. Offsets 0..5 and 8..10 in one paragraph give 8..5, a
  // reversed range, and the answer false.
  const TTextPos& start = CompareTextPos(A.StartPos, B.StartPos) >= 0 ? A.StartPos : B.StartPos;
  const TTextPos& end = CompareTextPos(A.EndPos, B.EndPos) <= 0 ? A.EndPos : B.EndPos;
  bool nonEmpty = CompareTextPos(start, end) < 0;
  if (Result) {
    TTextPos s = start, e = end;  // A or B may be *Result
    Result->StartPos = s;
    Result->EndPos = e;
  }
  return nonEmpty;
}

int XorFragments(TFragment& R1, TFragment& R2, const TFragment& A, const TFragment& B) {
  if (IsFragmentEmpty(A)) {
    if (IsFragmentEmpty(B)) return 0;
    R1 = B;
    return 1;
  }
  if (IsFragmentEmpty(B)) {
    R1 = A;
    return 1;
  }
  // Copies ordered by start let the caller pass R1 or R2 as A or B.
  TFragment f = CompareTextPos(A.StartPos, B.StartPos) < 0 ? A : B;
  TFragment s = CompareTextPos(A.StartPos, B.StartPos) < 0 ? B : A;
  R1 = f;
  R2 = s;
  const TTextPos &a = f.StartPos, &b = f.EndPos, &c = s.StartPos, &d = s.EndPos;
  if (CompareTextPos(b, c) < 0) return 2;
  bool sameStart = TextPosEqual(a, c);
  bool sameEnd = TextPosEqual(b, d);
  if (sameStart && sameEnd) return 0;
  if (sameStart) {
    if (CompareTextPos(b, d) > 0) {
      R1.StartPos = d;
      R1.EndPos = b;
    } else {
      R1.StartPos = b;
      R1.EndPos = d;
    }
    return 1;
  }
  if (sameEnd) {
    R1.StartPos = a;
    R1.EndPos = c;
    return 1;
  }
  // Partial overlap or nesting: 2..8 with 5..12, and 2..12 with 5..8, both leave 2..5 and 8..12.
  R1.StartPos = a;
  R1.EndPos = c;
  if (CompareTextPos(b, d) > 0) {
    R2.StartPos = d;
    R2.EndPos = b;
  } else {
    R2.StartPos = b;
    R2.EndPos = d;
  }
  return 2;
}

// With no items the answer is false.
bool PosInCompoundFragment(const TTextPos& Pos, const TCompoundFragment& Fragments) {
  for (std::int32_t i = Fragments.GetCount() - 1; i >= 0; --i) {
    if (PosInFragment(Pos, *Fragments.GetItem(i))) return true;
  }
  return false;
}

bool PosInCompoundFragmentInclusive(const TTextPos& Pos, const TCompoundFragment& Fragments) {
  for (std::int32_t i = Fragments.GetCount() - 1; i >= 0; --i) {
    if (PosInFragmentInclusive(Pos, *Fragments.GetItem(i))) return true;
  }
  return false;
}
