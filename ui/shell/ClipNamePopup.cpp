// The clip-name pop-up's reading of the typed text and its placement.
#include "ui/shell/ClipNamePopup.h"

#include <algorithm>

TClipNameQuery ParseClipNameText(const std::u16string& Text) {
  TClipNameQuery q;
  const std::size_t from = Text.size() > static_cast<std::size_t>(ClipNameLookBack) ? Text.size() - ClipNameLookBack : 0;
  const std::size_t last = Text.find_last_of(u'*');
  if (last == std::u16string::npos || last < from) return q;
  std::size_t first = last;
  while (first > from && Text[first - 1] == u'*') --first;
  const std::size_t run = last - first + 1;
  if (run >= 4) return q;
  q.Mode = static_cast<std::int32_t>(run == 3 ? 3 : run == 2 ? 2 : 1);
  q.Prefix = Text.substr(last + 1);
  q.Start = static_cast<std::int32_t>(first);
  return q;
}

POINT PlaceClipNamePopup(const RECT& CaretLine, SIZE Form, const RECT& WorkArea, bool AlreadyVisible) {
  POINT p{CaretLine.left, CaretLine.bottom};
  if (!AlreadyVisible && p.x + Form.cx > WorkArea.right) p.x = std::max<LONG>(WorkArea.left, WorkArea.right - Form.cx);
  if (p.y + Form.cy > WorkArea.bottom) p.y = CaretLine.top - Form.cy;
  return p;
}

std::int32_t ClipNameListRows(std::int32_t Entries, std::int32_t ItemHeight, std::int32_t ScreenHeight) {
  if (ItemHeight <= 0) return std::max(Entries, 0);
  const std::int32_t fit = std::max<std::int32_t>(1, ScreenHeight * 2 / 5 / ItemHeight);
  return std::max(0, std::min(Entries, fit));
}
