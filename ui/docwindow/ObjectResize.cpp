// Resizing a selected picture by one of its eight handles: the press keeps
// the picture's frame and how far it may grow or shrink (5 to 1000 percent of
// its natural size), the moves draw the new frame inverted and name its size
// in the status bar, the release gives the picture its new scale as one
// "format picture" operation.
#include <algorithm>
#include <cmath>

#include "core/Exceptions.h"
#include "core/containers/List.h"
#include "core/text/Units.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "ui/docwindow/DocDragDrop.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/TableDrags.h"

namespace {

bool movesLeft(std::uint8_t H) { return H == 1 || H == 4 || H == 6; }
bool movesRight(std::uint8_t H) { return H == 3 || H == 5 || H == 8; }
bool movesTop(std::uint8_t H) { return H == 1 || H == 2 || H == 3; }
bool movesBottom(std::uint8_t H) { return H == 6 || H == 7 || H == 8; }
bool isCorner(std::uint8_t H) { return H == 1 || H == 3 || H == 6 || H == 8; }

std::int32_t toPixels(std::int32_t Twips, std::int32_t Ppi) { return MulDiv(Twips, std::max<std::int32_t>(1, Ppi), 1440); }
std::int32_t toTwips(std::int32_t Pixels, std::int32_t Ppi) { return MulDiv(Pixels, 1440, std::max<std::int32_t>(1, Ppi)); }

void showStatus(const std::string& Text) {
  if (DocDropHooks().ShowStatusMessage) DocDropHooks().ShowStatusMessage(Text);
}

}  // namespace

bool TDocForm::StartObjectResize(const TDocHitInfo& Hit, POINT Client) {
  if (!Hit.Object || !Hit.Object->Params || Hit.ObjectHandle < 1 || Hit.ObjectHandle > 8) return false;
  const TDocObjFormatParams& fp = *Hit.Object->Params;
  if (fp.Width <= 0 || fp.Height <= 0) return false;
  HideCaret();
  TObjectResizeState& r = ObjectResize;
  r = TObjectResizeState{};
  r.Object = Hit.Object;
  r.Pos = Hit.CaretPos;
  r.Handle = Hit.ObjectHandle;
  r.Start = r.Frame = Hit.ObjectRect;
  // 5 to 1000 percent of the natural size.
  r.MinW = std::max(1, toPixels(fp.Width * 5 / 100, Doc->ZoomedPpiX));
  r.MaxW = toPixels(fp.Width * 10, Doc->ZoomedPpiX);
  r.MinH = std::max(1, toPixels(fp.Height * 5 / 100, Doc->ZoomedPpiY));
  r.MaxH = toPixels(fp.Height * 10, Doc->ZoomedPpiY);
  // The grab offsets keep the moved edges where the press took them.
  POINT topLeft, bottomRight;
  DocToClient(POINT{r.Start.left, r.Start.top}, topLeft);
  DocToClient(POINT{r.Start.right, r.Start.bottom}, bottomRight);
  if (movesLeft(r.Handle)) r.GrabX = topLeft.x - Client.x;
  else if (movesRight(r.Handle)) r.GrabX = bottomRight.x - Client.x;
  if (movesTop(r.Handle)) r.GrabY = topLeft.y - Client.y;
  else if (movesBottom(r.Handle)) r.GrabY = bottomRight.y - Client.y;
  State |= dwsObjectResize;
  SetCapture(Handle);
  return true;
}

RECT TDocForm::ResizedFrame(POINT Client) const {
  const TObjectResizeState& r = ObjectResize;
  POINT p;
  ClientToDoc(POINT{Client.x + r.GrabX, Client.y + r.GrabY}, p);
  RECT f = r.Start;
  // Each moved edge keeps the size against the fixed opposite edge within its limits.
  if (movesLeft(r.Handle)) f.left = std::clamp(p.x, r.Start.right - r.MaxW, r.Start.right - r.MinW);
  if (movesRight(r.Handle)) f.right = std::clamp(p.x, r.Start.left + r.MinW, r.Start.left + r.MaxW);
  if (movesTop(r.Handle)) f.top = std::clamp(p.y, r.Start.bottom - r.MaxH, r.Start.bottom - r.MinH);
  if (movesBottom(r.Handle)) f.bottom = std::clamp(p.y, r.Start.top + r.MinH, r.Start.top + r.MaxH);
  // A picture that keeps its proportions, dragged by a corner.
  const TDocObjFormatParams& fp = *r.Object->Params;
  const std::int32_t lock = fp.GetProp(spLockAspectRatio);
  if (isCorner(r.Handle) && lock != 0 && lock != ShapePropUnset) {
    std::int32_t sx = 100, sy = 100;
    r.Object->GetScale(sx, sy);
    const double ratio = static_cast<double>(fp.Width) * sx / (static_cast<double>(fp.Height) * std::max(1, sy));
    const std::int32_t w = f.right - f.left, h = f.bottom - f.top;
    if (w < h * ratio) {
      const auto nw = static_cast<std::int32_t>(std::lround(h * ratio));
      if (movesLeft(r.Handle)) f.left = f.right - nw;
      else f.right = f.left + nw;
    } else if (ratio > 0) {
      const auto nh = static_cast<std::int32_t>(std::lround(w / ratio));
      if (movesTop(r.Handle)) f.top = f.bottom - nh;
      else f.bottom = f.top + nh;
    }
  }
  return f;
}

void TDocForm::ObjectResizeMove(POINT Client) {
  if (!(State & dwsObjectResize) || !ObjectResize.Object) return;
  EraseResizeFrame();
  ObjectResize.Frame = ResizedFrame(Client);
  if (Handle) {
    InvertResizeFrame();
    ObjectResize.FrameShown = true;
  }
  const TDocObjFormatParams& fp = *ObjectResize.Object->Params;
  const RECT& f = ObjectResize.Frame;
  showStatus(FormatMessage("Picture size: %d%% on width, %d%% on height",
                           MulDiv(toTwips(f.right - f.left, Doc->ZoomedPpiX), 100, fp.Width),
                           MulDiv(toTwips(f.bottom - f.top, Doc->ZoomedPpiY), 100, fp.Height)));
}

void TDocForm::ObjectResizeRelease() {
  if (!(State & dwsObjectResize)) return;
  EraseResizeFrame();
  State &= ~dwsObjectResize;
  // A release outside the view ends the scrolling the drag started.
  StopAutoScroll();
  if (GetCapture() == Handle) ReleaseCapture();
  showStatus(std::string());
  TDocObject* object = ObjectResize.Object;
  ObjectResize.Object = nullptr;
  if (!object || !object->Params) return;
  const RECT& f = ObjectResize.Frame;
  auto* params = new TDocObjFormatParams;
  params->Assign(*object->Params);
  params->ScaleX = PictureScale(toTwips(f.right - f.left, Doc->ZoomedPpiX), object->Params->Width);
  params->ScaleY = PictureScale(toTwips(f.bottom - f.top, Doc->ZoomedPpiY), object->Params->Height);
  if (!params->Equals(*object->Params)) {
    TList list;
    list.Add(params);
    Doc->PerformOperation(okFormatPictures, {&list});
  }
  delete params;
  UpdateCaretWanted();
}

void TDocForm::EraseResizeFrame() {
  if (!ObjectResize.FrameShown) return;
  ObjectResize.FrameShown = false;
  // The frame is placed in the document's view: without the document it is only forgotten.
  if (Handle && Doc) InvertResizeFrame();
}

void TDocForm::InvertResizeFrame() {
  HDC dc = GetDC(Handle);
  if (!dc) return;
  POINT a, b;
  DocToClient(POINT{ObjectResize.Frame.left, ObjectResize.Frame.top}, a);
  DocToClient(POINT{ObjectResize.Frame.right, ObjectResize.Frame.bottom}, b);
  const RECT r{a.x, a.y, b.x, b.y};
  DrawFocusRect(dc, &r);
  ReleaseDC(Handle, dc);
}
