// Speed buttons, their glyph images in the shared lists, and their painting
// in the classic look.
#include "ui/framework/controls/Buttons.h"

#include <algorithm>

#include "core/graphics/Themes.h"
#include "ui/framework/forms/App.h"

// ---- the shared glyph lists ------------------------------------------------------------------

std::int32_t TGlyphList::AddMasked(TBitmap* Image, TColor MaskColor) {
  // A slot given back by Delete is reused before the list grows, so the list stays as small as the
  // number of images held at once.
  for (std::size_t i = 0; i < Used.size(); ++i)
    if (!Used[i]) {
      ReplaceMasked(static_cast<std::int32_t>(i), Image, MaskColor);
      Used[i] = true;
      return static_cast<std::int32_t>(i);
    }
  // No free slot, so the image is appended and Used grows to cover its index: index 3 makes it 4
  // long. A negative index is a failure and is passed to the caller without marking anything.
  const std::int32_t index = TImageList::AddMasked(Image, MaskColor);
  if (index >= 0) {
    if (Used.size() <= static_cast<std::size_t>(index)) Used.resize(static_cast<std::size_t>(index) + 1, false);
    Used[static_cast<std::size_t>(index)] = true;
  }
  return index;
}

// Only marks the slot as free. The image stays in place, so the indexes held by other buttons do
// not shift; an index out of range is ignored.
void TGlyphList::Delete(std::int32_t Index) {
  if (Index >= 0 && static_cast<std::size_t>(Index) < Used.size()) Used[static_cast<std::size_t>(Index)] = false;
}

std::int32_t TGlyphList::UsedCount() const {
  return static_cast<std::int32_t>(std::count(Used.begin(), Used.end(), true));
}

// One list serves all glyphs of exactly the same size and is created on first request. The cache
// keeps ownership, and the pointer stays valid while Lists grows because each list is allocated on
// its own.
TGlyphList* TGlyphCache::GetList(std::int32_t Width, std::int32_t Height) {
  for (auto& l : Lists)
    if (l->Width == Width && l->Height == Height) return l.get();
  Lists.push_back(std::make_unique<TGlyphList>(Width, Height));
  return Lists.back().get();
}

// Frees the list only when no slot is in use, so callers must give back their images first. The
// caller must not use the pointer afterwards.
void TGlyphCache::ReturnList(TGlyphList* List) {
  if (!List || List->UsedCount() > 0) return;
  auto it = std::find_if(Lists.begin(), Lists.end(), [&](const auto& l) { return l.get() == List; });
  if (it != Lists.end()) Lists.erase(it);
}

TGlyphCache& GlyphCache() {
  static TGlyphCache cache;
  return cache;
}

namespace {
std::unique_ptr<TBitmap> buttonPattern;
}

// Builds the 8 by 8 checkerboard once and keeps it: pixels with an even x + y get the highlight
// colour, the others the face colour. The caller must not delete the bitmap, and after
// FreeButtonPattern the next call builds it anew.
TBitmap* ButtonPattern() {
  if (!buttonPattern) {
    buttonPattern = std::make_unique<TBitmap>();
    buttonPattern->SetSize(8, 8);
    TCanvas* c = buttonPattern->GetCanvas();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) c->WritePixel(x, y, (x + y) % 2 ? clBtnFace : clBtnHighlight);
  }
  return buttonPattern.get();
}

void FreeButtonPattern() { buttonPattern.reset(); }

// ---- the glyph ---------------------------------------------------------------------------------

TButtonGlyph::TButtonGlyph() : Glyph(std::make_unique<TBitmap>()) {
  Glyph->OnChange = [this](TObject* s) { GlyphChanged(s); };
}

// Gives the image slots back to the shared list, which would otherwise count them as used for
// good.
TButtonGlyph::~TButtonGlyph() { Invalidate(); }

// Frees the slots before returning the list, because ReturnList keeps a list that still has used
// ones. GlyphList is then cleared, as the list may be gone; the next CreateGlyphImage asks for one
// again.
void TButtonGlyph::Invalidate() {
  for (std::int32_t& i : Indexes) {
    if (i >= 0 && GlyphList) GlyphList->Delete(i);
    i = -1;
  }
  if (GlyphList) GlyphCache().ReturnList(GlyphList);
  GlyphList = nullptr;
}

void TButtonGlyph::GlyphChanged(TObject* Sender) {
  if (Sender != Glyph.get()) return;
  // Keeps only the three colour bytes and drops the flag bits in the top byte.
  TransparentColor = Glyph->GetTransparentColor() & 0x00FFFFFF;
  // The new picture may have another size and so belong to another list, which is why both images
  // and list are let go.
  Invalidate();
  if (OnChange) OnChange(this);
}

// Makes the image of a state on first use and keeps its index until Invalidate. The pressed state
// shares the image of the normal one, while bsExclusive has its own; -1 means there is nothing to
// draw.
std::int32_t TButtonGlyph::CreateGlyphImage(TButtonState State) {
  if (State == bsDown) State = bsUp;
  if (Indexes[State] >= 0) return Indexes[State];
  if (Glyph->GetEmpty() || Glyph->GetWidth() <= 0 || Glyph->GetHeight() <= 0) return -1;
  if (State == bsDisabled) return -1;  // a disabled button shows no glyph
  const std::int32_t w = Glyph->GetWidth(), h = Glyph->GetHeight();
  if (!GlyphList) GlyphList = GlyphCache().GetList(w, h);
  TBitmap image;
  image.SetSize(w, h);
  TCanvas* c = image.GetCanvas();
  // The copy starts out in the button face colour, which is why a change of the system colours has
  // to discard the cached images.
  c->Brush->WriteColor(clBtnFace);
  c->FillRect(RECT{0, 0, w, h});
  c->Draw(0, 0, Glyph.get());
  const TColor mask = Glyph->TransparentMode ? TransparentColor : clDefaultTransparent;
  TColor key = mask;
  if (mask == clDefaultTransparent) key = Glyph->GetTransparentColor() & 0x00FFFFFF;
  Indexes[State] = GlyphList->AddMasked(&image, key);
  Glyph->Dormant();
  return Indexes[State];
}

// With themes on, the theme draws the icon in the state given by element; otherwise the image list
// draws it directly. Nothing is drawn when CreateGlyphImage gives no index.
void TButtonGlyph::DrawGlyph(TCanvas* Canvas, POINT At, TButtonState State, bool Transparent) {
  if (Glyph->GetEmpty()) return;
  const std::int32_t index = CreateGlyphImage(State);
  if (index < 0 || !GlyphList) return;
  if (ThemeServices()->ThemesEnabled()) {
    const std::int32_t element = State == bsDisabled ? 4 : (State == bsDown || State == bsExclusive) ? 3 : 1;
    int w = 0, h = 0;
    ImageList_GetIconSize(GlyphList->GetHandle(), &w, &h);
    const RECT r{At.x, At.y, At.x + w, At.y + h};
    ThemeServices()->PaintIcon(Canvas->DeviceContext(), TThemeServices::ToolbarPartState(element), r,
                               GlyphList->GetHandle(), index);
    return;
  }
  // A latched button is drawn with its mask even when Transparent is false, so that the
  // checkerboard behind it shows through instead of a square of face colour.
  const bool masked = Transparent || State == bsExclusive;
  ImageList_DrawEx(GlyphList->GetHandle(), index, Canvas->DeviceContext(), At.x, At.y, 0, 0,
                   masked ? CLR_NONE : ResolveColorToRGB(clBtnFace), CLR_NONE, masked ? ILD_TRANSPARENT : ILD_NORMAL);
}

void TButtonGlyph::DrawCaption(TCanvas* Canvas, const std::string& Caption, RECT Rect, TButtonState State) {
  Canvas->Brush->WriteStyle(bsClear);
  const UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  HDC dc = Canvas->DeviceContext();
  // A disabled caption is drawn twice: in the highlight colour one pixel right and down, then in
  // the shadow colour at its proper place, which makes it look engraved. The font is left in the
  // shadow colour, and Paint assigns it again each time.
  if (State == bsDisabled) {
    RECT r = Rect;
    OffsetRect(&r, 1, 1);
    Canvas->Font->WriteColor(clBtnHighlight);
    Canvas->EnsureSelected(0xFF);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, Caption.c_str(), static_cast<int>(Caption.size()), &r, flags);
    Canvas->Font->WriteColor(clBtnShadow);
  }
  dc = Canvas->DeviceContext();
  // The font is selected first, then the background mode and text colour are set just before
  // drawing.
  Canvas->EnsureSelected(0xFF);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ResolveColorToRGB(Canvas->Font->Color));
  DrawTextA(dc, Caption.c_str(), static_cast<int>(Caption.size()), &Rect, flags);
  Canvas->Brush->WriteStyle(bsSolid);
}

// Works along one axis for the order of glyph and text and centres both across the other. With a
// 100 by 22 client, a 16 by 16 glyph on the left, text of 40 by 13, Spacing 4 and Margin -1, the
// glyph lands at 20, 3 and the text at 40, 5.
void TButtonGlyph::CalcLayout(TCanvas* Canvas, const RECT& Client, POINT Offset, const std::string& Caption,
                              TButtonLayout Layout, std::int32_t Margin, std::int32_t Spacing, POINT& GlyphPos,
                              RECT& TextBounds) {
  const POINT clientSize{Client.right - Client.left, Client.bottom - Client.top};
  POINT glyphSize{0, 0};
  if (!Glyph->GetEmpty()) glyphSize = POINT{Glyph->GetWidth(), Glyph->GetHeight()};
  RECT text{0, 0, 0, 0};
  if (!Caption.empty()) {
    // DT_CALCRECT only measures and draws nothing. A single line widens the rectangle as needed,
    // so long text can come out wider than the client.
    text = RECT{0, 0, clientSize.x, 0};
    Canvas->EnsureSelected(0xFF);
    DrawTextA(Canvas->DeviceContext(), Caption.c_str(), static_cast<int>(Caption.size()), &text,
              DT_CALCRECT | DT_SINGLELINE);
  }
  const POINT textSize{text.right - text.left, text.bottom - text.top};
  const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
  // Across the layout axis: centred, halves rounded toward the larger value.
  POINT textPos{0, 0};
  if (horizontal) {
    GlyphPos.y = (clientSize.y - glyphSize.y + 1) / 2;
    textPos.y = (clientSize.y - textSize.y + 1) / 2;
  } else {
    GlyphPos.x = (clientSize.x - glyphSize.x + 1) / 2;
    textPos.x = (clientSize.x - textSize.x + 1) / 2;
  }
  // With only a glyph or only a caption there is no gap to keep, and leaving Spacing in would push
  // the single part off centre.
  if (Caption.empty() || glyphSize.x == 0) Spacing = 0;
  const std::int32_t along = horizontal ? clientSize.x : clientSize.y;
  const std::int32_t glyphAlong = horizontal ? glyphSize.x : glyphSize.y;
  const std::int32_t textAlong = horizontal ? textSize.x : textSize.y;
  // A Margin of -1 centres glyph, gap and text as one block: (100 - (16 + 4 + 40) + 1) / 2 = 20.
  // Any other value is the distance from the edge on the glyph's side.
  if (Margin == -1) Margin = (along - (glyphAlong + Spacing + textAlong) + 1) / 2;
  std::int32_t glyphAt = 0, textAt = 0;
  switch (Layout) {
    case blGlyphLeft:
    case blGlyphTop:
      glyphAt = Margin;
      textAt = glyphAt + glyphAlong + Spacing;
      break;
    case blGlyphRight:
    case blGlyphBottom:
      // Measured from the far edge, with the text before the glyph: in a width of 100 with Margin
      // 20, the glyph of 16 starts at 64 and the text of 40 at 64 - 4 - 40 = 20.
      glyphAt = along - Margin - glyphAlong;
      textAt = glyphAt - Spacing - textAlong;
      break;
  }
  if (horizontal) {
    GlyphPos.x = glyphAt;
    textPos.x = textAt;
  } else {
    GlyphPos.y = glyphAt;
    textPos.y = textAt;
  }
  // Up to here the positions are relative to the client; now its origin and the shift of a pressed
  // button are added.
  GlyphPos.x += Client.left + Offset.x;
  GlyphPos.y += Client.top + Offset.y;
  TextBounds = RECT{textPos.x + Client.left + Offset.x, textPos.y + Client.top + Offset.y,
                    textPos.x + Client.left + Offset.x + textSize.x, textPos.y + Client.top + Offset.y + textSize.y};
}

void TButtonGlyph::Draw(TCanvas* Canvas, const RECT& Client, POINT Offset, const std::string& Caption,
                        TButtonLayout Layout, std::int32_t Margin, std::int32_t Spacing, TButtonState State,
                        bool Transparent) {
  POINT glyphPos{};
  RECT text{};
  // Glyph and caption are placed together, since the position of each depends on the size of the
  // other.
  CalcLayout(Canvas, Client, Offset, Caption, Layout, Margin, Spacing, glyphPos, text);
  DrawGlyph(Canvas, glyphPos, State, Transparent);
  DrawCaption(Canvas, Caption, text, State);
}

// ---- the button -------------------------------------------------------------------------------

const TClassInfo& TSpeedButton::StaticClass() {
  static const TClassInfo info{"TSpeedButton", &TGraphicControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TSpeedButton(o); },
                               {PublishedProperty("Caption"), PublishedProperty("Enabled"), PublishedProperty("Font"),
                                PublishedProperty("Visible"), PublishedProperty("OnClick")}};
  return info;
}

TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner), ButtonGlyph(std::make_unique<TButtonGlyph>()) {
  // Assigns the flags instead of adding to them, so any the base class set are replaced.
  StyleFlags = sfCaptureMouse | sfOpaque | sfDoubleClicks;
  Cursor = crArrow;
  ButtonGlyph->OnChange = [this](TObject*) { Invalidate(); };
  Width = 23;
  Height = 22;
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::Paint() {
  // State catches up with Enabled here. Disabling ends a press in progress, so the later mouse
  // release raises no click; enabling again brings back the latched or the normal look according
  // to Down.
  if (!Enabled) {
    State = bsDisabled;
    DraggingButton = false;
  } else if (State == bsDisabled) {
    State = Down ? bsExclusive : bsUp;
  }
  TCanvas* c = Canvas.get();
  c->Font->Assign(Font.get());
  RECT r{0, 0, Width, Height};
  HDC dc = c->DeviceContext();
  if (ThemeServices()->ThemesEnabled()) {
    // The parent shows around the theme's rounded button; a flat button is
    // a toolbar button of the theme, any other a push button.
    PaintParentBackgroundInto(this, dc);
    // A pressed or latched look wins over hovering, and disabled wins over both.
    const std::int32_t element = State == bsDisabled                      ? 4
                                 : (State == bsDown || State == bsExclusive) ? 3
                                 : MouseInControl                            ? 2
                                                                             : 1;
    const TThemePartState details =
        Flat ? TThemeServices::ToolbarPartState(element) : TThemeServices::ButtonPartState(element);
    dc = c->DeviceContext();
    ThemeServices()->PaintElement(dc, details, r, nullptr);
    r = ThemeServices()->ElementContentRect(dc, details, r);
    const POINT offset = element == 3 && !NoTextOffset ? POINT{1, 1} : POINT{0, 0};
    ButtonGlyph->Draw(c, r, offset, GetText(), Layout, Margin, Spacing, State, Flat);
    return;
  }
  // A flat button has an edge only while pressed, latched or under the mouse. The inset is made in
  // either case, so the content does not jump when the edge appears.
  if (Flat) {
    if ((State == bsDown || State == bsExclusive || MouseInControl) && State != bsDisabled) {
      RECT e = r;
      DrawEdge(dc, &e, (State == bsDown || State == bsExclusive) ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    InflateRect(&r, -1, -1);
  } else {
    RECT e = r;
    // DFCS_ADJUSTRECT shrinks the rectangle to the inside of the frame, and the content is then
    // laid out in that.
    UINT flags = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
    if (State == bsDown || State == bsExclusive) flags |= DFCS_PUSHED;
    DrawFrameControl(dc, &e, DFC_BUTTON, flags);
    r = e;
  }
  POINT offset{0, 0};
  if ((State == bsDown || State == bsExclusive) && !NoTextOffset) offset = POINT{1, 1};
  // The checkerboard marks a latched button, but a flat one loses it while the mouse is over it.
  if (State == bsExclusive && (!Flat || !MouseInControl)) {
    HBRUSH b = CreatePatternBrush(ButtonPattern()->GetHandle());
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ButtonGlyph->Draw(c, r, offset, GetText(), Layout, Margin, Spacing, State, Flat);
}

// Latches or releases the button without raising Click. Setting the value it already has does
// nothing.
void TSpeedButton::SetDown(bool Value) {
  if (Value == Down) return;
  Down = Value;
  if (!Value) {
    State = bsUp;
    Invalidate();
    return;
  }
  // Coming from bsDown there is no repaint here, because MouseUp makes its own after the call.
  if (State == bsUp) Invalidate();
  State = bsExclusive;
  if (Independent || !Parent) return;
  // Latching releases the other buttons of the same parent, except Independent ones. The nested
  // calls pass false and return before this loop, so they go no deeper.
  for (TControl* c : Parent->Controls)
    if (auto* b = dynamic_cast<TSpeedButton*>(c); b && b != this && !b->Independent) b->SetDown(false);
}

void TSpeedButton::SetFlat(bool Value) {
  Flat = Value;
  // A flat button lets its parent show through, so it must not be declared opaque.
  if (Flat) StyleFlags &= ~sfOpaque;
  else StyleFlags |= sfOpaque;
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
  if (Value == Layout) return;
  Layout = Value;
  Invalidate();
}

// Asks for the real cursor position instead of relying on enter and leave messages, and repaints
// only if the answer changed.
void TSpeedButton::UpdateHover() {
  const bool over = Visible && Enabled && Parent && IsCursorOverControl(this);
  if (over != MouseInControl) {
    MouseInControl = over;
    Invalidate();
  }
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled) return;
  // A latched button keeps its look on the press, but DraggingButton is set all the same, so
  // releasing the mouse over it still clicks.
  if (!Down) {
    State = bsDown;
    Invalidate();
  }
  DraggingButton = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!DraggingButton) return;
  // The right and bottom edges are outside: a button 23 wide takes X from 0 to 22.
  const bool inside = X >= 0 && X < Width && Y >= 0 && Y < Height;
  // Dragging off the button shows the look it would have if released there, and dragging back
  // presses it again.
  const TButtonState next = inside ? bsDown : (Down ? bsExclusive : bsUp);
  if (next != State) {
    State = next;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!DraggingButton) return;
  DraggingButton = false;
  const bool inside = X >= 0 && X < Width && Y >= 0 && Y < Height;
  // A click can latch the button but not release it, since SetDown(true) returns at once when it
  // is already down.
  if (inside && AllowToggle) SetDown(true);
  if (!Down) State = bsUp;
  else State = bsExclusive;
  // Cleared first so that UpdateHover sets it afresh from where the cursor is now.
  MouseInControl = false;
  UpdateHover();
  Invalidate();
  // Comes last, when state and repaint are settled, so the handler sees the final value of Down
  // and nothing here touches the button after it.
  if (inside) Click();
}

void TSpeedButton::MakeDropArrowGlyph() {
  std::int32_t s = ScaleByScreenDpi(7);
  // An odd size gives the arrow a single middle column for its tip.
  if (s % 2 == 0) ++s;
  TBitmap* g = ButtonGlyph->Glyph.get();
  g->SetPixelFormat(pf24bit);
  g->SetSize(s, s);
  TCanvas* c = g->GetCanvas();
  c->Brush->WriteColor(clWhite);
  c->FillRect(RECT{0, 0, s, s});
  const std::int32_t middle = s / 2;
  // Draws a triangle pointing down, from the tip upward, each row one pixel wider on both sides.
  // For size 7, row 6 has only x = 3, row 5 has 2 to 4, row 4 has 1 to 5 and row 3 has 0 to 6.
  for (std::int32_t k = 0; k <= s / 2; ++k) {
    const std::int32_t row = s - 1 - k;
    if (row < middle) break;
    for (std::int32_t x = middle - k; x <= middle + k; ++x) c->WritePixel(x, row, clBtnText);
  }
  g->TransparentMode = false;
  // Reports the finished pixels, so that GlyphChanged drops images made from the earlier content;
  // it accepts only the glyph itself as sender.
  g->Changed(g);
  Layout = blGlyphRight;
  Invalidate();
}

void TSpeedButton::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cmMouseEnter:
      TGraphicControl::Dispatch(M);
      // Hovering is tracked only where it changes the painting: a classic button that is not flat
      // looks the same with the mouse over it.
      if ((Flat && Enabled) || ThemeServices()->ThemesEnabled()) {
        MouseInControl = true;
        Invalidate();
      }
      if (App) ::SetCursor(App->GetCursorHandle(Cursor));
      return;
    case cmMouseLeave:
      TGraphicControl::Dispatch(M);
      // Without themes, a flat button keeps its hover state while it is being pressed, even if the
      // mouse leaves it.
      if ((Flat && Enabled && !DraggingButton) || ThemeServices()->ThemesEnabled()) {
        MouseInControl = false;
        Invalidate();
      }
      return;
    case cmEnabledChanged:
      TGraphicControl::Dispatch(M);
      // Prepares the normal image as soon as the button is enabled; for a disabled one the call
      // makes none.
      ButtonGlyph->CreateGlyphImage(Enabled ? bsUp : bsDisabled);
      UpdateHover();
      Invalidate();
      return;
    case cmTextChanged:
      TGraphicControl::Dispatch(M);
      Invalidate();
      return;
    case cmSysColorChange:
      TGraphicControl::Dispatch(M);
      // The cached images were painted on the old face colour, so they are discarded and made
      // again at the next paint.
      ButtonGlyph->Invalidate();
      Invalidate();
      return;
    default: TGraphicControl::Dispatch(M); return;
  }
}
