#pragma once
// What the Control Board's tests under X read from a screenshot: the box
// around the pixels of one kind in an area (a pressed page button, a
// highlighted list row).
#include <algorithm>

#include "tests/support/ProgramUnderX.h"

namespace boardpicture {

struct TBox {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  bool Found() const { return Right >= 0; }
  int CentreX() const { return (Left + Right) / 2; }
  int CentreY() const { return (Top + Bottom) / 2; }
};

// The smallest box holding every pixel of Left..Right x Top..Bottom (the
// ends left out) that Match accepts; none found when there is none.
template <class TMatch>
TBox BoxOf(const testsupport::TPicture& P, int Left, int Top, int Right, int Bottom, TMatch Match) {
  TBox b;
  for (int y = std::max(Top, 0); y < Bottom && y < P.Height; ++y)
    for (int x = std::max(Left, 0); x < Right && x < P.Width; ++x) {
      if (!Match(P.At(x, y))) continue;
      b.Left = std::min(b.Left, x);
      b.Right = std::max(b.Right, x);
      b.Top = std::min(b.Top, y);
      b.Bottom = std::max(b.Bottom, y);
    }
  return b;
}

}  // namespace boardpicture
