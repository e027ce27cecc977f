#pragma once
// Places and ranges in a document. A TTextPos addresses one character
// position; a TFragment is the half-open range between two of them. The
// functions here allocate nothing and never fail.
#include <cstdint>

struct TTextPos {
  std::int32_t Par = 0;     // index in the document's single paragraph list
  std::int32_t Offset = 0;  // character position inside the paragraph
  std::int32_t Page = 0;    // filled by layout; ignored by comparisons
  std::int32_t Line = 0;    // filled by layout; a hint on input; ignored by comparisons
};

struct TFragment {
  TTextPos StartPos;
  TTextPos EndPos;
};

// A run of characters inside one paragraph.
struct TTextSpan {
  TTextPos Pos;
  std::int32_t Length = 0;
};

// Asks layout for the last line of a paragraph.
constexpr std::int32_t LastLineHint = 0x7FFFFFFF;

// The all-zero fragment: "no range" wherever a range may be absent.
inline constexpr TFragment ZeroFragment{};

class TCompoundFragment;

void MakeTextPos(std::int32_t Par, std::int32_t Offset, TTextPos& Pos);
void MakeFragment(std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar, std::int32_t EndOffset,
                  TFragment& Fragment);
void SpanToFragment(const TTextSpan& Span, TFragment& Fragment);

// -1 when A is before B, 0 when equal, 1 when after (by Par, then Offset).
inline int CompareTextPos(const TTextPos& A, const TTextPos& B) {
  if (A.Par != B.Par) return A.Par < B.Par ? -1 : 1;
  if (A.Offset != B.Offset) return A.Offset < B.Offset ? -1 : 1;
  return 0;
}
inline bool TextPosEqual(const TTextPos& A, const TTextPos& B) { return A.Par == B.Par && A.Offset == B.Offset; }

bool IsFragmentEmpty(const TFragment& Fragment);
bool FragmentsEqual(const TFragment& A, const TFragment& B);
bool PosInFragment(const TTextPos& Pos, const TFragment& Fragment);
bool PosInFragmentInclusive(const TTextPos& Pos, const TFragment& Fragment);
// True when the intersection is not empty; Result (when given) receives the
// computed start and end even when the answer is false.
bool IntersectFragments(TFragment* Result, const TFragment& A, const TFragment& B);
// The symmetric difference, in document order; returns how many of R1, R2 were written.
int XorFragments(TFragment& R1, TFragment& R2, const TFragment& A, const TFragment& B);
bool PosInCompoundFragment(const TTextPos& Pos, const TCompoundFragment& Fragments);
bool PosInCompoundFragmentInclusive(const TTextPos& Pos, const TCompoundFragment& Fragments);
