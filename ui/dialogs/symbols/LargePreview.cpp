// The magnifier of the character maps.
#include "ui/dialogs/symbols/LargePreview.h"

#include "core/text/Units.h"
#include "document/model/Doc.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"
#include "ui/dialogs/symbols/CharMap.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"

// Draws an enlarged copy of a character map's selected cell in a pop-up and hands the mouse back
// to that map. Place stores the map, fits form and view to the cell and asks for a repaint; Paint
// then reads the selection straight from the map, so the view keeps no character of its own. The
// mouse handlers translate their point into the map's coordinates and call the map's handlers
// directly. Map stays null until Place first gets a cell, and the view's methods test for that.
TSymbolLargeView::TSymbolLargeView(TSymbolLargePreviewForm* AForm) : TCustomControl(AForm), Form(AForm) {
  StyleFlags |= sfDoubleClicks;
}

void TSymbolLargeView::Paint() {
  TCanvas& canvas = *Canvas;
  const RECT r{0, 0, Width, Height};
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(clHighlight);
  canvas.FillRect(r);
  canvas.Brush->WriteColor(clBlack);
  canvas.FrameRect(r);
  TCharMapGrid* map = Form->Map;
  if (!map || map->SelIndex < 0) return;
  canvas.Font->WriteName(map->FontOf(map->SelIndex));
  // A favourite at the active document's layout resolution, else the screen's.
  const TDoc* doc = map->CharFonts.empty() ? nullptr : GetActiveDoc();
  canvas.Font->WriteHeight(GlyphFontHeight(54, doc ? doc->LayoutPpi : 0));
  canvas.Font->WriteColor(clHighlightText);
  const std::u16string ch = CharMapGlyph(map->FontOf(map->SelIndex), map->SelCode);
  // Measured only now, because both figures depend on the font name and height set above.
  const std::int32_t w = canvas.TextWidthW(ch), a = canvas.LineHeight();
  // The brush still has the frame's black; left solid, it would paint a black box behind the
  // character.
  canvas.Brush->WriteStyle(bsClear);
  // Centred in the view: a character 20 wide in a width of 60 starts at (60 - 20 - 1) / 2 = 19.
  canvas.TextOutW((Width - w - 1) / 2, (Height - a - 1) / 2, ch);
}

POINT TSymbolLargeView::mapPoint(int X, int Y) const {
  POINT p{X, Y};
  ClientToScreen(Handle, &p);
  // The view and the map are separate windows, so the point goes through screen coordinates. It
  // stays in them while the map has no window.
  if (Form->Map && Form->Map->Handle) ScreenToClient(Form->Map->Handle, &p);
  return p;
}

bool TSymbolLargeView::inCentre(int X, int Y) const {
  // A fifth is cut off at each edge: with a width of 50, X counts as central from 10 to 39.
  const std::int32_t mx = Width / 5, my = Height / 5;
  return X >= mx && X < Width - mx && Y >= my && Y < Height - my;
}

void TSymbolLargeView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCharMapGrid* map = Form->Map;
  if (!map) return;
  // A quick second click on the enlarged character is the map's double click.
  if (Button == mbLeft && inCentre(X, Y) && GetTickCount() - map->LastPressTime <= GetDoubleClickTime()) {
    // Windows pairs two presses into a double click only within one window. A first press on the
    // map and a second one here arrive as single presses, so the pairing is done by time.
    map->DblClick();
    return;
  }
  const POINT p = mapPoint(X, Y);
  map->MouseDown(Button, Shift, p.x, p.y);
}

void TSymbolLargeView::MouseMove(TShiftState Shift, int X, int Y) {
  if (!Form->Map) return;
  const POINT p = mapPoint(X, Y);
  Form->Map->MouseMove(Shift, p.x, p.y);
}

void TSymbolLargeView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!Form->Map) return;
  const POINT p = mapPoint(X, Y);
  Form->Map->MouseUp(Button, Shift, p.x, p.y);
}

void TSymbolLargeView::DblClick() {
  if (Form->Map) Form->Map->DblClick();
}

std::string TSymbolLargeView::HintText() const {
  const TCharMapGrid* map = Form->Map;
  if (!map || map->CharFonts.empty() || map->SelIndex < 0) return {};
  return map->FontOf(map->SelIndex) + " (" + FormatCharCode(map->SelCode) + ")";
}

void TSymbolLargeView::Dispatch(TMessage& M) {
  if (M.Msg == WM_MOUSEACTIVATE) {
    // The press is still delivered after this answer, which the forwarding to the map depends on.
    M.Result = MA_NOACTIVATE;
    return;
  }
  if (M.Msg == cmHintShow) {
    // Over a favourite: its font and code, as the favourites map tells them.
    if (auto* info = reinterpret_cast<THintInfo*>(M.LParam)) {
      const std::string hint = HintText();
      info->HintStr = Utf8ToWide(hint);
      M.Result = hint.empty() ? 1 : 0;
    }
    return;
  }
  TCustomControl::Dispatch(M);
}

const TClassInfo& TSymbolLargeView::StaticClass() {
  static const TClassInfo info{"TSymbolLargeView", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

const TClassInfo& TSymbolLargePreviewForm::StaticClass() {
  static const TClassInfo info{"TSymbolLargePreviewForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

TSymbolLargePreviewForm::TSymbolLargePreviewForm(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsNone;
  FormStyle = fsStayOnTop;
  ShowNoActivate = true;
  View = new TSymbolLargeView(this);
  View->SetParent(this);
}

void TSymbolLargePreviewForm::Place(TCharMapGrid* AMap, const RECT* Cell) {
  // Without a rectangle only the visibility changes; Map keeps its last value.
  if (!Cell) {
    if (Visible) Hide();
    return;
  }
  Map = AMap;
  SetBounds(Cell->left, Cell->top, Cell->right - Cell->left, Cell->bottom - Cell->top);
  View->SetBounds(0, 0, Width, Height);
  if (!Visible) Show();
  // A new selection can leave the bounds unchanged, so the repaint is always asked for.
  View->Invalidate();
}

void TSymbolLargePreviewForm::Dispatch(TMessage& M) {
  if (M.Msg == WM_MOUSEACTIVATE) {
    M.Result = MA_NOACTIVATE;
    return;
  }
  TForm::Dispatch(M);
}
