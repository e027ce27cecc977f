// The large previews of a document and of a picture (see PreviewWindows.h).
#include "ui/shell/PreviewWindows.h"

#include <algorithm>
#include <cmath>

#include "core/graphics/Graphics.h"
#include "core/graphics/Picture.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/text/Colors.h"
#include "core/ui/MessageBox.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "platform/gdi/Gdi.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/window/WinUser.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/forms/ScrollingWinControl.h"

namespace {

// Two modal windows are run here, one paging through a document and one showing a picture. The two
// Show functions at the end create a form, size it from the work area, run it and free it, also
// when something throws; the forms hold the document or picture by reference, so it must outlive
// the run. In the document form the keys, wheel and bars all go through Scroll, whose limits come
// from the document's extent, so ArrangeForView has to lay the pages out first. The picture form
// either keeps its client in the picture's proportions through WM_SIZING and WM_SIZE or leaves the
// moving to a scroll box.
constexpr std::uint8_t windowMaximized = 2;

// White stands in while no palette is active. Index is not checked, so it must name an existing
// palette entry.
std::int32_t activePaletteColor(int Index) {
  const TColorPalette* p = GetColorManager()->ActivePalette;
  return p ? p->Entries[Index].Color : 0xFFFFFF;
}

// The starting value of 3 stays in force when the query fails, and the lower bound of 1 keeps the
// wheel working when the setting is 0.
std::int32_t wheelLines() {
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  return static_cast<std::int32_t>(std::max<UINT>(1, lines));
}

}  // namespace

// ---- TDocPreviewForm

TDocPreviewForm::TDocPreviewForm(TComponent* AOwner, TDoc& ADoc)
    : TForm(AOwner), Doc(ADoc), VertBar(new TScrollBar95(this)), HorzBar(new TScrollBar95(this)) {
  BorderStyle = bsNone;
  BorderIcons = 0;
  KeyPreview = true;
  VertBar->WriteKind(sbVertical);
  for (TScrollBar95* bar : {VertBar, HorzBar}) {
    bar->SetParent(this);
    // Either bar reports both positions, so one handler serves both and the axis that did not move
    // is passed on as its bar holds it.
    bar->OnChange = [this](TObject*) { Scroll(HorzBar->Position, VertBar->Position); };
  }
}

// The bar's width is taken off even when nothing needs scrolling. A client narrower than the bar
// gives 0, not a negative width. The const_cast is there to call GetClientWidth from a const
// method.
std::int32_t TDocPreviewForm::ViewWidth() const {
  return std::max(0, const_cast<TDocPreviewForm*>(this)->GetClientWidth() - GetSystemMetrics(SM_CXVSCROLL));
}

std::int32_t TDocPreviewForm::ViewHeight() const {
  return std::max(0, const_cast<TDocPreviewForm*>(this)->GetClientHeight() - GetSystemMetrics(SM_CYHSCROLL));
}

// Gives 0 when the document is narrower than the view, which pins the position to the left edge.
std::int32_t TDocPreviewForm::MaxScrollX() const { return std::max(0, Doc.Extent.X - ViewWidth()); }

std::int32_t TDocPreviewForm::MaxScrollY() const { return std::max(0, Doc.Extent.Y - ViewHeight()); }

// Runs before the window is shown and again after each WM_SIZE. It writes view mode, zoom mode and
// view size into the caller's document and does not restore them. The layout calls must precede
// setBar and Scroll, which both read Doc.Extent.
void TDocPreviewForm::ArrangeForView() {
  const std::int32_t w = ViewWidth(), h = ViewHeight();
  VertBar->SetBounds(w, 0, GetClientWidth() - w, h);
  HorzBar->SetBounds(0, h, w, GetClientHeight() - h);
  Doc.ViewMode = vmPrintLayout;
  Doc.ZoomMode = zmFixed;
  SetDocView(Doc, nullptr, w, h);
  GetDocLayout(Doc).TextAreaX = GetDocLayout(Doc).TextAreaY = 0;
  PaginateIfNeeded(Doc);
  ArrangePages(Doc);
  // A bar's range is the document's extent and its page the view, so that
  // the last position shows the end of the document.
  auto setBar = [](TScrollBar95* Bar, std::int32_t Extent, std::int32_t Page) {
    // The steps are clamped to 1..0x7FFF because they are narrowed to 16 bits, and a tiny view
    // must still move. A view 1000 pixels high gives a small step of 50 and a large one of 900,
    // the same steps HandleKey uses.
    Bar->WriteSmallChange(static_cast<std::int16_t>(std::clamp(Page / 20, 1, 0x7FFF)));
    Bar->WriteLargeChange(static_cast<std::int16_t>(std::clamp(Page * 9 / 10, 1, 0x7FFF)));
    Bar->WritePageSize(Page);
    Bar->SetParams(Bar->Position, 0, std::max(0, Extent - Page));
  };
  setBar(HorzBar, Doc.Extent.X, w);
  setBar(VertBar, Doc.Extent.Y, h);
  // Brings the old position within the new limits: after the view has grown, the former offset may
  // lie past the end.
  Scroll(ScrollX, ScrollY);
}

// Callers may overshoot freely, as the clamp is here: with an extent of 3000 and a view of 1000
// the limit is 2000, so PgDn at 1500 asks for 2400 and ends at 2000.
void TDocPreviewForm::Scroll(std::int32_t X, std::int32_t Y) {
  ScrollX = std::clamp(X, 0, MaxScrollX());
  ScrollY = std::clamp(Y, 0, MaxScrollY());
  Doc.ViewOrigin = {ScrollX, ScrollY};
  // The bars follow; their change comes back here with the same position.
  if (HorzBar->Position != ScrollX) HorzBar->WritePosition(ScrollX);
  // Writing only on a difference ends the round trip through OnChange.
  if (VertBar->Position != ScrollY) VertBar->WritePosition(ScrollY);
  if (HandleAllocated()) InvalidateRect(Handle, nullptr, FALSE);
}

void TDocPreviewForm::HandleKey(std::uint32_t Key) {
  // A large step is nine tenths of the view, so a tenth of the old page stays visible for
  // orientation. The lower bound of 1 keeps the keys moving in a very small view.
  const std::int32_t page = ViewHeight(), small = std::max(1, page / 20), large = std::max(1, page * 9 / 10);
  const std::int32_t smallX = std::max(1, ViewWidth() / 20);
  switch (static_cast<int>(Key)) {
    case VK_ESCAPE: ModalResult = 2; break;
    case VK_PRIOR: Scroll(ScrollX, ScrollY - large); break;
    case VK_NEXT: Scroll(ScrollX, ScrollY + large); break;
    case VK_HOME: Scroll(ScrollX, 0); break;
    case VK_END: Scroll(ScrollX, MaxScrollY()); break;
    case VK_UP: Scroll(ScrollX, ScrollY - small); break;
    case VK_DOWN: Scroll(ScrollX, ScrollY + small); break;
    case VK_LEFT: Scroll(ScrollX - smallX, ScrollY); break;
    case VK_RIGHT: Scroll(ScrollX + smallX, ScrollY); break;
    default: break;
  }
}

// The pages are drawn into an off-screen bitmap and copied in one go, so the background filled in
// first never flashes on the screen.
void TDocPreviewForm::PaintWindow(HDC DC) {
  const std::int32_t w = ViewWidth(), h = ViewHeight();
  // The corner between the bars.
  TCanvas canvas;
  canvas.SetHandle(DC);
  canvas.Brush->WriteColor(clBtnFace);
  canvas.FillRect(RECT{w, h, GetClientWidth(), GetClientHeight()});
  // The canvas only borrows DC and has to let go of it before it is destroyed, also on the early
  // return below.
  canvas.SetHandle(nullptr);
  if (w <= 0 || h <= 0) return;
  TServiceBitmap bitmap;
  bitmap.Width = w;
  bitmap.Height = h;
  bitmap.AllocateBits();
  bitmap.FillRect(RECT{0, 0, w, h}, activePaletteColor(scInterpageSpace));
  Doc.ViewOrigin = {ScrollX, ScrollY};
  PaintDocument(Doc, bitmap.DC, nullptr);
  // GDI may hold drawing calls back in a batch; the flush completes them before the bitmap is
  // copied.
  GdiFlush();
  BitBlt(DC, 0, 0, w, h, bitmap.DC, 0, 0, SRCCOPY);
}

void TDocPreviewForm::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_KEYDOWN: HandleKey(static_cast<std::uint32_t>(M.WParam)); return;
    case WM_LBUTTONUP: ModalResult = 2; return;
    case WM_MOUSEWHEEL: {
      // Whole notches, positive when the wheel turns away from the user, hence the subtraction
      // below. A delta of 240 is 2 notches; with 3 lines and a view 1000 high that moves 2 * 3 *
      // 50 = 300 pixels up.
      const std::int32_t notches = GET_WHEEL_DELTA_WPARAM(M.WParam) / WHEEL_DELTA;
      Scroll(ScrollX, ScrollY - notches * wheelLines() * std::max(1, ViewHeight() / 20));
      return;
    }
    case WM_SIZE:
      // The base class takes in the new size first, since ArrangeForView reads the client size.
      TForm::Dispatch(M);
      ArrangeForView();
      return;
    default: TForm::Dispatch(M);
  }
}

// ---- TImagePreviewForm

TImagePreviewForm::TImagePreviewForm(TComponent* AOwner, TGraphic& AGraphic, bool ASizeable)
    : TForm(AOwner), Graphic(AGraphic), Sizeable(ASizeable) {
  KeyPreview = true;
  if (Sizeable) {
    BorderStyle = bsSizeable;
    BorderIcons = biSystemMenu | biMaximize;
    // Scroller and Image stay null in this variant, which is why the other methods test Scroller
    // before using it.
    return;
  }
  BorderStyle = bsNone;
  BorderIcons = 0;
  Scroller = new TScrollBox(this);
  Scroller->BorderStyle = 0;
  Scroller->Color = clWindow;
  Scroller->Align = alClient;
  Scroller->SetParent(this);
  Scroller->VertScrollBar->WriteIncrement(static_cast<std::uint16_t>(Scroller->VertScrollBar->Increment * 2));
  Image = new TPaintBox(this);
  Image->SetParent(Scroller);
  // An empty picture still gets a box of 1 x 1.
  Image->SetBounds(0, 0, std::max(1, Graphic.GetWidth()), std::max(1, Graphic.GetHeight()));
  Image->OnPaint = [this](TObject*) {
    Image->Canvas->Draw(0, 0, &Graphic);
  };
  Image->OnClick = [this](TObject*) { ModalResult = 2; };
}

void TImagePreviewForm::HandleKey(std::uint32_t Key) {
  if (Key == VK_ESCAPE) {
    ModalResult = 2;
    return;
  }
  if (!Scroller) return;
  TControlScrollBar& v = *Scroller->VertScrollBar;
  TControlScrollBar& h = *Scroller->HorzScrollBar;
  switch (static_cast<int>(Key)) {
    case VK_HOME:
    case VK_PRIOR: v.WritePosition(0); break;
    case VK_END:
    case VK_NEXT: v.WritePosition(v.ScrollRange); break;
    case VK_UP: v.WritePosition(v.Position - v.Increment); break;
    case VK_DOWN: v.WritePosition(v.Position + v.Increment); break;
    case VK_LEFT: h.WritePosition(h.Position - h.Increment); break;
    case VK_RIGHT: h.WritePosition(h.Position + h.Increment); break;
    default: break;
  }
}

// The width alone is enough because the height follows it in proportion: a picture 800 wide in a
// client of 400 gives 50. A picture without width counts as 100.
std::int32_t TImagePreviewForm::Zoom() const {
  const std::int32_t w = Graphic.GetWidth();
  return w > 0 ? static_cast<std::int32_t>(std::lround(const_cast<TImagePreviewForm*>(this)->GetClientWidth() * 100.0 / w))
               : 100;
}

// Shrinks by the larger ratio and enlarges only to reach the minimum width of 120. A picture of
// 2000 x 1000 in 1000 x 800 has ratios 2 and 1.25, so the client becomes 1000 x 500.
void TImagePreviewForm::FitInto(std::int32_t AvailableWidth, std::int32_t AvailableHeight) {
  const std::int32_t w = Graphic.GetWidth(), h = Graphic.GetHeight();
  if (w <= 0 || h <= 0) return;
  double f = 1;
  if (AvailableHeight > 0 && h > AvailableHeight) f = static_cast<double>(h) / AvailableHeight;
  if (AvailableWidth > 0 && w > AvailableWidth) f = std::max(f, static_cast<double>(w) / AvailableWidth);
  // Between the two writes the client has the new width and the old height; the flag stops
  // KeepProportions from acting on that state.
  adjusting = true;
  WriteClientWidth(std::max<std::int32_t>(120, static_cast<std::int32_t>(std::lround(w / f))));
  adjusting = false;
  // The height is worked out from the width the window really took, not from the one asked for.
  WriteClientHeight(std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(h * GetClientWidth() /
                                                                                     static_cast<double>(w)))));
  lastWidth = GetClientWidth();
  lastHeight = GetClientHeight();
  UpdateCaption();
}

void TImagePreviewForm::KeepProportions() {
  const std::int32_t w = Graphic.GetWidth(), h = Graphic.GetHeight();
  const std::int32_t cw = GetClientWidth(), ch = GetClientHeight();
  if (adjusting || w <= 0 || h <= 0 || WindowState == windowMaximized || cw <= 0 || ch <= 0) return;
  // The width decides unless only the height changed.
  double ratio = cw / static_cast<double>(w);
  // With a picture of 800 x 600 and a client of 400 x 300, pulling the height to 450 gives a ratio
  // of 0.75 and a client of 600 x 450.
  if (cw == lastWidth && ch != lastHeight) ratio = ch / static_cast<double>(h);
  if (w * ratio < 120) ratio = 120.0 / w;
  const auto newWidth = static_cast<std::int32_t>(std::lround(w * ratio));
  const auto newHeight = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(h * ratio)));
  adjusting = true;
  try {
    if (newWidth != cw) WriteClientWidth(newWidth);
    if (newHeight != ch) WriteClientHeight(newHeight);
  } catch (...) {
    // Left set, the flag would make every later resize skip the correction.
    adjusting = false;
    throw;
  }
  adjusting = false;
  lastWidth = GetClientWidth();
  lastHeight = GetClientHeight();
}

void TImagePreviewForm::KeepProportionsWhileSizing(WPARAM Edge, RECT& Frame) {
  const std::int32_t w = Graphic.GetWidth(), h = Graphic.GetHeight();
  if (w <= 0 || h <= 0) return;
  // Frame is the outer rectangle while the ratios concern the client, so the border and caption
  // are taken off here and added again at the end. For a picture of 800 x 600 with extras of 16
  // and 40, a right edge dragged to a frame width of 616 gives 600 / 800 = 0.75 and a frame height
  // of 450 + 40 = 490.
  const std::int32_t extraX = Width - GetClientWidth(), extraY = Height - GetClientHeight();
  const double byWidth = (Frame.right - Frame.left - extraX) / static_cast<double>(w);
  const double byHeight = (Frame.bottom - Frame.top - extraY) / static_cast<double>(h);
  const bool horizontal = Edge == WMSZ_LEFT || Edge == WMSZ_RIGHT;
  const bool vertical = Edge == WMSZ_TOP || Edge == WMSZ_BOTTOM;
  double ratio = horizontal ? byWidth : vertical ? byHeight : std::max(byWidth, byHeight);
  if (w * ratio < 120) ratio = 120.0 / w;
  // Never beyond the largest frame the desktop tracks.
  const std::int32_t maxX = GetSystemMetrics(SM_CXVIRTUALSCREEN), maxY = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // These limits come after the minimum width and so override it. The second can only lower the
  // ratio further, so the first still holds.
  if (maxX > extraX && std::lround(w * ratio) + extraX > maxX) ratio = (maxX - extraX) / static_cast<double>(w);
  if (maxY > extraY && std::lround(h * ratio) + extraY > maxY) ratio = (maxY - extraY) / static_cast<double>(h);
  const auto frameW = static_cast<std::int32_t>(std::lround(w * ratio)) + extraX;
  const auto frameH = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(h * ratio))) + extraY;
  if (Edge == WMSZ_LEFT || Edge == WMSZ_TOPLEFT || Edge == WMSZ_BOTTOMLEFT) Frame.left = Frame.right - frameW;
  else Frame.right = Frame.left + frameW;
  if (Edge == WMSZ_TOP || Edge == WMSZ_TOPLEFT || Edge == WMSZ_TOPRIGHT) Frame.top = Frame.bottom - frameH;
  else Frame.bottom = Frame.top + frameH;
}

void TImagePreviewForm::UpdateCaption() { SetText("Preview (zoom: " + std::to_string(Zoom()) + "%)"); }

void TImagePreviewForm::PaintWindow(HDC DC) {
  if (!Sizeable) return;  // the scroll box covers the window
  const std::int32_t w = GetClientWidth(), h = GetClientHeight();
  TCanvas canvas;
  canvas.SetHandle(DC);
  canvas.Brush->WriteColor(clWindow);
  canvas.FillRect(RECT{0, 0, w, h});
  Graphic.Draw(&canvas, RECT{0, 0, w, h});
  canvas.SetHandle(nullptr);
}

void TImagePreviewForm::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_KEYDOWN: HandleKey(static_cast<std::uint32_t>(M.WParam)); return;
    case WM_LBUTTONUP: ModalResult = 2; return;
    case WM_MOUSEWHEEL:
      // The scroll box takes the wheel wherever the pointer is.
      if (Scroller && Scroller->HandleAllocated()) {
        SendMessageW(Scroller->Handle, M.Msg, M.WParam, M.LParam);
        return;
      }
      TForm::Dispatch(M);
      return;
    case WM_SIZING:
      if (!Sizeable || !M.LParam) {
        TForm::Dispatch(M);
        return;
      }
      KeepProportionsWhileSizing(M.WParam, *reinterpret_cast<RECT*>(M.LParam));
      // TRUE tells Windows that the rectangle was handled; the changes were made in place through
      // LParam.
      M.Result = TRUE;
      return;
    case WM_SIZE:
      TForm::Dispatch(M);
      if (!Sizeable) return;
      // The size changes made in here can bring further WM_SIZE messages, which the adjusting flag
      // keeps from correcting again.
      KeepProportions();
      UpdateCaption();
      // The picture is stretched to the client, so a new size changes all of it and not just the
      // uncovered strip.
      if (HandleAllocated()) InvalidateRect(Handle, nullptr, FALSE);
      return;
    default: TForm::Dispatch(M);
  }
}

void ShowDocPreview(TDoc& Doc) {
  auto* form = new TDocPreviewForm(nullptr, Doc);
  try {
    form->Color = static_cast<TColor>(activePaletteColor(scPageBackground));
    RECT work{};
    GetWorkArea(work);
    // The bounds are set before ArrangeForView so that the first layout already measures the work
    // area.
    form->SetBounds(work.left, work.top, work.right - work.left, work.bottom - work.top);
    form->WindowState = windowMaximized;
    form->ArrangeForView();
    form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
}

void ShowImagePreview(TGraphic& Graphic, const std::string&, bool Sizeable) {
  auto* form = new TImagePreviewForm(nullptr, Graphic, Sizeable);
  try {
    RECT work{};
    GetWorkArea(work);
    if (!Sizeable) {
      form->SetBounds(work.left, work.top, work.right - work.left, work.bottom - work.top);
      form->WindowState = windowMaximized;
      form->RunModal();
      form->Free();
      return;
    }
    // Room for the window's frame and caption.
    form->FitInto(work.right - work.left - 50 - 16, work.bottom - work.top - 50 - 40);
    form->Position = poScreenCenter;
    form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
}
