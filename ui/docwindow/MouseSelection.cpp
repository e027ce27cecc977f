// The left button in the document window: click, drag, Shift-click, double
// and triple click with their selection units, and the hit test of client points.
#include <algorithm>

#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "ui/docwindow/DocForm.h"

bool TDocForm::HitTest(std::int32_t X, std::int32_t Y, TDocHitInfo& Hit, std::uint8_t StoryKinds) {
  // A mouse selection never leaves the story where it began.
  if (State & dwsMouseSelect) StoryKinds = static_cast<std::uint8_t>(1u << Doc->GetStoryOfPar(Doc->SelectionAnchor.Par));
  POINT p;
  ClientToDoc(POINT{X, Y}, p);
  return DocHitTest(*Doc, p, Hit, StoryKinds, (State & dwsKeyboardContextMenu) != 0);
}
