#pragma once
// Where a place of the text stands in its document window, for tests that
// click and drag there as a user would.
#include <cstdint>

#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "ui/docwindow/DocForm.h"

namespace testsupport {

// The client point of D's window at the boundary before character Offset
// of Par, halfway down its line; the caret is left where it was.
inline POINT TextClientPoint(TDoc& D, std::int32_t Par, std::int32_t Offset) {
  const TTextPos keep = D.Caret;
  MoveCaretTo(D, Par, Offset, 0, 0);
  const TDocLayout& s = GetDocLayout(D);
  POINT client;
  D.Form->DocToClient(POINT{s.CaretX + s.CaretXOffset, s.CaretY + s.CaretHeight / 2}, client);
  MoveCaretTo(D, keep.Par, keep.Offset, 0, keep.Line);
  return client;
}

}  // namespace testsupport
