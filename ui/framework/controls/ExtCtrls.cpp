// The paint box, the image, the bevel and the panel.
#include "ui/framework/controls/ExtCtrls.h"

#include <algorithm>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Themes.h"
#include "ui/framework/controls/Buttons.h"

// ---- TPaintBox ----------------------------------------------------------------------------------

const TClassInfo& TPaintBox::StaticClass() {
  // Built on the first call and kept for the life of the program, so other code may hold its
  // address. The lambda is the factory a form reader uses to create the control from its class
  // name.
  static const TClassInfo info{"TPaintBox", &TGraphicControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TPaintBox(o); },
                               {PublishedProperty("Align"), PublishedProperty("DragMode"),
                                PublishedProperty("PopupMenu"), PublishedProperty("Visible"),
                                PublishedProperty("OnClick"), PublishedProperty("OnDblClick")}};
  return info;
}

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  Width = 105;
  Height = 105;
}

// Font and brush are reset from the control before each OnPaint, so a handler starts from the
// control's own font and colour, whatever the last one left in them. The pen is not reset.
void TPaintBox::Paint() {
  Canvas->Font->Assign(Font.get());
  Canvas->Brush->WriteColor(Color);
  if (OnPaint) OnPaint(this);
}

// ---- TImage ------------------------------------------------------------------------------------

const TClassInfo& TImage::StaticClass() {
  static const TClassInfo info{"TImage", &TGraphicControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TImage(o); },
                               {PublishedProperty("Align"), PublishedProperty("Visible")}};
  return info;
}

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), Picture(std::make_unique<TPicture>()) {
  // The handler captures this, which holds because the image owns Picture and no copy of the
  // pointer outlives it here.
  Picture->OnChange = [this](TObject* s) { PictureChanged(s); };
  Width = 105;
  Height = 105;
}

TImage::~TImage() = default;

// Stretch wins over Center. A centred picture larger than the control gets a negative origin and
// is cut on both sides: a width of 205 in a control of 105 gives x = -50 and right = 155.
RECT TImage::DestRect() const {
  const std::int32_t w = Picture->GetWidth(), h = Picture->GetHeight();
  if (Stretch) return RECT{0, 0, Width, Height};
  if (Center) {
    const std::int32_t x = (Width - w) / 2, y = (Height - h) / 2;
    return RECT{x, y, x + w, y + h};
  }
  return RECT{0, 0, w, h};
}

void TImage::Paint() {
  TGraphic* graphic = Picture->Graphic();
  // The picture has priority: the icon shows only while there is no graphic or an empty one.
  if (IconHandle && (!graphic || graphic->GetEmpty())) {
    // An icon alone is drawn at its own size, centred when asked.
    const std::int32_t size = GetSystemMetrics(SM_CXICON);
    const std::int32_t x = Center ? (Width - size) / 2 : 0, y = Center ? (Height - size) / 2 : 0;
    DrawIconEx(Canvas->DeviceContext(), x, y, IconHandle, size, size, 0, nullptr, DI_NORMAL);
    return;
  }
  if (!graphic || graphic->GetEmpty()) return;
  // PictureChanged reads this flag. A change notice raised by the drawing itself must not
  // invalidate the control, or each paint would ask for the next.
  Drawing = true;
  const RECT d = DestRect();
  const std::int32_t dw = d.right - d.left, dh = d.bottom - d.top;
  const std::int32_t pw = Picture->GetWidth(), ph = Picture->GetHeight();
  // Without Stretch, DestRect has the picture's own size, so the resampling branch is reached only
  // for a stretched picture.
  if ((dw != pw || dh != ph) && dw > 1 && dh > 1) {
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    source.SetSize(pw, ph);
    if (auto* b = dynamic_cast<TBitmap*>(graphic)) {
      source.GetCanvas()->Draw(0, 0, b);
    } else {
      // A graphic that is not a bitmap may leave pixels untouched, so the 24-bit buffer, which has
      // no transparency, gets the control's colour first.
      source.GetCanvas()->Brush->WriteColor(Color);
      source.GetCanvas()->FillRect(RECT{0, 0, pw, ph});
      source.GetCanvas()->Draw(0, 0, graphic);
    }
    TBitmap resampled;
    resampled.SetPixelFormat(pf24bit);
    resampled.SetSize(dw, dh);
    source.StretchDrawTo(resampled);
    Canvas->Draw(d.left, d.top, &resampled);
  } else {
    Canvas->Draw(d.left, d.top, graphic);
  }
  Drawing = false;
}

// The old handle is replaced, not destroyed. Paint uses the handle on each repaint, so the caller
// must keep the icon alive as long as it is set here.
void TImage::SetIconHandle(HICON Value) {
  if (Value == IconHandle) return;
  IconHandle = Value;
  StyleFlags &= ~sfOpaque;  // an icon leaves its corners to what lies behind
  Invalidate();
}

// Runs on the picture's change notice and from the setters below, and brings size, opacity and
// display back in line with the current picture and options.
void TImage::PictureChanged(TObject*) {
  const std::int32_t w = Picture->GetWidth(), h = Picture->GetHeight();
  // An empty picture leaves the size alone. The resize comes first because the cover test below
  // compares the picture with Width and Height.
  if (AutoSize && w > 0 && h > 0) SetBounds(Left, Top, w, h);
  TGraphic* graphic = Picture->Graphic();
  if (graphic) {
    graphic->Transparent = Transparent;
    // The control may claim to be opaque only when the picture hides all of it. A 100 by 50
    // picture in a 105 by 105 control leaves a margin that what lies behind must fill.
    const bool covers = Stretch || (w >= Width && h >= Height);
    if (!graphic->GetTransparent() && covers) StyleFlags |= sfOpaque;
    else StyleFlags &= ~sfOpaque;
  } else {
    StyleFlags &= ~sfOpaque;
  }
  if (!Drawing) Invalidate();
}

// The option setters go through PictureChanged rather than only repainting, since the bounds and
// the opaque flag can depend on the new value.
void TImage::SetAutoSize(bool Value) {
  if (Value == AutoSize) return;
  AutoSize = Value;
  PictureChanged(this);
}
void TImage::SetCenter(bool Value) {
  if (Value == Center) return;
  Center = Value;
  PictureChanged(this);
}
void TImage::SetStretch(bool Value) {
  if (Value == Stretch) return;
  Stretch = Value;
  PictureChanged(this);
}
void TImage::SetTransparent(bool Value) {
  if (Value == Transparent) return;
  Transparent = Value;
  PictureChanged(this);
}

// ---- TBevel -------------------------------------------------------------------------------------

const TClassInfo& TBevel::StaticClass() {
  static const TClassInfo info{"TBevel", &TGraphicControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TBevel(o); },
                               {PublishedProperty("Align"), PublishedProperty("Visible")}};
  return info;
}

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  Cursor = crArrow;
  Width = 50;
  Height = 50;
}

void TBevel::Paint() {
  TCanvas* c = Canvas.get();
  if (Shape == bsRect) {
    c->FrameRect(RECT{0, 0, Width, Height});
    return;
  }
  // Light comes from the top left: a raised shape has the highlight there and the shadow at the
  // bottom right, a lowered one the reverse.
  const TColor c1 = Style == bsRaised ? clBtnHighlight : clBtnShadow;
  const TColor c2 = Style == bsRaised ? clBtnShadow : clBtnHighlight;
  c->Pen->WriteWidth(1);
  auto line = [&](int x1, int y1, int x2, int y2, TColor colour) {
    c->Pen->WriteColor(colour);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  // A rectangle's outline, top and left in A, bottom and right in B.
  auto rect = [&](int l, int t, int r, int b, TColor a, TColor bb) {
    line(l, b, l, t, a);
    line(l, t, r, t, a);
    line(r, t, r, b, bb);
    // A GDI line leaves out its end point, so the last stroke runs to l - 1 to include the lower
    // left corner, which then takes the bottom colour.
    line(r, b, l - 1, b, bb);
  };
  switch (Shape) {
    case bsBox: rect(0, 0, Width - 1, Height - 1, c1, c2); break;
    case bsFrame:
      // Two outlines one pixel apart make an etched frame. At a width of 50 the first has its
      // sides at 1 and 49, the second at 0 and 48. The second is drawn last, so its colour wins
      // where they cross.
      rect(1, 1, Width - 1, Height - 1, c2, c2);
      rect(0, 0, Width - 2, Height - 2, c1, c1);
      break;
    case bsTopLine:
      line(0, 0, Width, 0, c1);
      line(0, 1, Width, 1, c2);
      break;
    default: break;
  }
}

// ---- TPanel -------------------------------------------------------------------------------------

const TClassInfo& TPanel::StaticClass() {
  static const TClassInfo info{"TPanel", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TPanel(o); },
                               {PublishedProperty("Align"), PublishedProperty("Caption"), PublishedProperty("Color"),
                                PublishedProperty("Visible"), PublishedProperty("Font")}};
  return info;
}

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  // Accepts children, captures the mouse, clicks, opaque, double clicks; with
  // visual styles the themed parent background shows instead of the fill.
  StyleFlags = ThemeServices()->ThemesEnabled() ? 0x97 : 0x1F;
  Color = clBtnFace;
  ParentColor = false;
  Width = 185;
  Height = 41;
}

void TPanel::FillWindowParams(TCreateParams& Params) {
  TCustomControl::FillWindowParams(Params);
  // The single border is shown as a sunken client edge in place of the thin line. These changes
  // must follow the base call, which fills Params.
  if (BorderStyle == PanelBorderSingle) {
    Params.Style &= ~WS_BORDER;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  }
  // Without these class styles Windows does not repaint the whole panel on a resize; Dispatch
  // invalidates it instead.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Keeps children off the frame. The inset must match the rings Paint draws: with both bevels on,
// BevelWidth 1 and BorderWidth 3, it is 3 + 1 + 1 = 5 on each side.
void TPanel::AlignChildren(TControl* Control, RECT& Rect) {
  std::int32_t inset = BorderWidth;
  if (BevelOuter != bvNone) inset += BevelWidth;
  if (BevelInner != bvNone) inset += BevelWidth;
  InflateRect(&Rect, -inset, -inset);
  TCustomControl::AlignChildren(Control, Rect);
}

void TPanel::Paint() {
  TCanvas* c = Canvas.get();
  // The rectangle shrinks from the outside in: outer bevel, border, inner bevel. What is left is
  // the area for the face and the caption.
  RECT r{0, 0, Width, Height};
  HDC dc = c->DeviceContext();
  auto bevel = [&](TPanelBevel B) {
    if (B == bvNone) return;
    const COLORREF top = ResolveColorToRGB(B == bvRaised ? clBtnHighlight : clBtnShadow);
    const COLORREF bottom = ResolveColorToRGB(B == bvRaised ? clBtnShadow : clBtnHighlight);
    HBRUSH t = CreateSolidBrush(top), b = CreateSolidBrush(bottom);
    for (std::int32_t i = 0; i < BevelWidth; ++i) {
      RECT e;
      // The top and left strips stop one pixel short, so the shared corners belong to the bottom
      // and right colour.
      e = RECT{r.left, r.top, r.right - 1, r.top + 1};
      FillRect(dc, &e, t);
      e = RECT{r.left, r.top, r.left + 1, r.bottom - 1};
      FillRect(dc, &e, t);
      e = RECT{r.left, r.bottom - 1, r.right, r.bottom};
      FillRect(dc, &e, b);
      e = RECT{r.right - 1, r.top, r.right, r.bottom};
      FillRect(dc, &e, b);
      InflateRect(&r, -1, -1);
    }
    DeleteObject(t);
    DeleteObject(b);
  };
  bevel(BevelOuter);
  HBRUSH face = CreateSolidBrush(ResolveColorToRGB(Color));
  for (std::int32_t i = 0; i < BorderWidth; ++i) {
    FrameRect(dc, &r, face);
    InflateRect(&r, -1, -1);
  }
  bevel(BevelInner);
  // With themes on, only the inner fill is skipped; the border rings above are still painted in
  // the face colour.
  if (!ThemeServices()->ThemesEnabled()) FillRect(dc, &r, face);
  DeleteObject(face);
  const std::string caption = GetText();
  if (!caption.empty()) {
    c->Font->Assign(Font.get());
    // DrawTextA uses whatever the device context holds, so the font is selected and the context
    // fetched again before the text mode and colour are set.
    c->EnsureSelected(0xFF);
    dc = c->DeviceContext();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ResolveColorToRGB(Font->Color));
    RECT text = r;
    // Centred whatever Alignment says: Alignment is kept for the callers and only repaints.
    const UINT flags = DT_EXPANDTABS | DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // DT_VCENTER works only together with DT_SINGLELINE, so a line break in the caption does not
    // start a new row.
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &text, flags);
  }
}

// Bevels and border change the inset in AlignChildren, so the children are laid out again as well
// as the frame repainted.
void TPanel::Changed() {
  Realign();
  Invalidate();
}

void TPanel::SetBevelInner(TPanelBevel Value) {
  BevelInner = Value;
  Changed();
}
void TPanel::SetBevelOuter(TPanelBevel Value) {
  BevelOuter = Value;
  Changed();
}
// The width is at least 1; a bevel is hidden with bvNone, not with a zero width.
void TPanel::SetBevelWidth(std::int32_t Value) {
  BevelWidth = std::max(1, Value);
  Changed();
}
void TPanel::SetBorderWidth(std::int32_t Value) {
  BorderWidth = std::max(0, Value);
  Changed();
}
void TPanel::SetBorderStyle(TBorderStyle Value) {
  if (Value == BorderStyle) return;
  BorderStyle = Value;
  // The border is a window style, applied in FillWindowParams, so an existing window must be
  // rebuilt. Without one, the value is picked up at creation.
  if (HandleAllocated()) RecreateWindow();
  Changed();
}
void TPanel::SetAlignment(TAlignment Value) {
  Alignment = Value;
  Invalidate();
}

// The base class handles the message first, so the repaint is requested after the new text or size
// has been dealt with.
void TPanel::Dispatch(TMessage& M) {
  TCustomControl::Dispatch(M);
  if (M.Msg == cmTextChanged || M.Msg == WM_WINDOWPOSCHANGED) Invalidate();
}

// Must run before a form definition that creates one of these controls is read, since the reader
// looks classes up by name and fails on an unknown one.
void RegisterExtControls() {
  for (const TClassInfo* info : {&TPaintBox::StaticClass(), &TImage::StaticClass(), &TBevel::StaticClass(),
                                 &TPanel::StaticClass(), &TSpeedButton::StaticClass()})
    RegisterComponentClass(*info);
}
