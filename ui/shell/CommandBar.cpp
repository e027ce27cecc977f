// The toolbar controls: buttons, toolbars with their overflow pop-ups, and the
// band of the main window.
#include "ui/shell/CommandBar.h"
#include "ui/shell/FloatingToolbar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Picture.h"
#include "core/settings/Options.h"
#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "platform/controls/ListBoxes.h"
#include "ui/framework/boxes/RichViewer.h"
#include "ui/framework/controls/UnicodeLists.h"
#include "ui/framework/controls/Drag.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/BandLayout.h"
#include "ui/shell/ButtonShading.h"
#include "ui/shell/HighlightFrame.h"
#include "ui/shell/DocDispatcher.h"
#include "platform/window/MenuBar.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ToolbarComboBoxes.h"
#include "ui/shell/ToolbarComboLists.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/Toolbars.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
// The update pass's answer whether the toolbars hide themselves (its header
// repeats the toolbar numbers this file has from Toolbars.h).
bool ToolbarsAutoHide();
#endif

// Turns lists of command ids into toolbars and runs them: a band in the main window places the
// bars, each bar holds buttons and combo boxes, and commands that don't fit go to a second bar in
// a pop-up. RebuildToolbars builds each bar through BuildButtons, after which Arrange can place
// them, since it needs their sizes. A timer in each bar with overflow polls the mouse to open or
// close the pop-up and the extended tip. Commands, states, menus and colours come through the
// hooks returned here. One tip window, one banner and one open-menu button are shared by the bars.
TCommandBarHooks& CommandBarHooks() {
  static TCommandBarHooks hooks;
  return hooks;
}

namespace {

constexpr UINT_PTR OverflowTimerId = 1;
constexpr UINT OverflowTimerMs = 50;
constexpr TColor ContextStripe = 0x9080FF;  // RGB(255, 128, 144)
// The vertical-resize cursor of the cursor table.
constexpr std::int32_t RowStripCursor = 3;

// With no hook set the answer is false, so the toolbars then behave as in normal use.
bool customizing() { return CommandBarHooks().CustomizationMode && CommandBarHooks().CustomizationMode(); }

// With no hook set every command counts as enabled.
bool isEnabled(TCommandId Id) { return !CommandBarHooks().IsEnabled || CommandBarHooks().IsEnabled(Id); }

// UpdateButtons shows 0 as pressed, 2 as the second button state and any other value as up. The 1
// returned without a hook therefore leaves a button up.
std::uint8_t checkState(TCommandId Id) {
  return CommandBarHooks().GetCheckState ? CommandBarHooks().GetCheckState(Id) : 1;
}

std::string commandName(TCommandId Id, bool WithHotKey) {
  return CommandBarHooks().CommandName ? CommandBarHooks().CommandName(Id, WithHotKey) : std::string();
}

// The hover delay and the overflow check both take their time from here, so a hook that replaces
// the clock drives both. Without one it is the system's millisecond tick count.
std::uint32_t now() { return CommandBarHooks().Now ? CommandBarHooks().Now() : GetTickCount(); }

// What Undo (or Redo) would take back in the active document ("" for nothing named).
std::string historyName(bool Redo) {
  TDoc* doc = GetActiveDoc();
  if (!doc || !doc->History) return {};
  // HistoryIndex is the operation Undo would take back and the one after it is what Redo would
  // repeat. With HistoryIndex 4, Undo names operation 4 and Redo operation 5; at -1 Undo has
  // nothing to name and Redo names operation 0.
  const std::int32_t index = Redo ? doc->HistoryIndex + 1 : doc->HistoryIndex;
  if (index < 0 || index >= doc->History->Count) return {};
  const TOperation* op = doc->GetOperation(index);
  // UndoName is an index into OperationNames. A value at or past the table's size, or an entry
  // without a name, gives no text, and UpdateButtons then leaves the hint as the plain command
  // name.
  if (!op || op->UndoName >= OperationNameCount || !OperationNames[op->UndoName]) return {};
  return OperationNames[op->UndoName];
}

// Set just before a button's menu pops up and cleared when Popup returns, so non-null means a menu
// is open. IsIdle and lookAtMouse read it, and OpenMenuButton hands it out by reference, so
// callers can change it too.
TCommandBarButton* openMenuButton = nullptr;
// Set by CreateCommandBarBand and cleared by the band's destructor. It is null before and after
// that, so each user tests it first.
TCommandBarBand* band = nullptr;

void drawRaster(TCanvas* Canvas, const TRaster& Raster) {
  TBitmap bitmap;
  bitmap.AssignRaster(Raster);
  Canvas->Draw(0, 0, &bitmap);
}

// Draws a one-pixel outline Inset pixels inside the raster's edge. TColor keeps red in its low
// byte while the raster stores blue first, so the bytes are written in reverse: 0x8B0000 becomes
// 8B 00 00, a dark blue. The fourth byte stays as it was.
void frame(TRaster& R, std::int32_t Inset, TColor Color) {
  const auto put = [&](std::int32_t x, std::int32_t y) {
    // Needed for very small rasters: at 3 x 1 with Inset 1 the horizontal lines would fall on rows
    // 1 and -1, and both are dropped here.
    if (x < 0 || y < 0 || x >= R.Width || y >= R.Height) return;
    std::uint8_t* p = R.Row(y) + 4 * x;
    p[0] = static_cast<std::uint8_t>(Color >> 16);
    p[1] = static_cast<std::uint8_t>(Color >> 8);
    p[2] = static_cast<std::uint8_t>(Color);
  };
  for (std::int32_t x = Inset; x < R.Width - Inset; ++x) {
    put(x, Inset);
    put(x, R.Height - 1 - Inset);
  }
  for (std::int32_t y = Inset; y < R.Height - Inset; ++y) {
    put(Inset, y);
    put(R.Width - 1 - Inset, y);
  }
}

}  // namespace

TCommandBarButton*& OpenMenuButton() { return openMenuButton; }

// ---- TCommandBarButton ----------------------------------------------------------

const TClassInfo& TCommandBarButton::StaticClass() {
  static const TClassInfo info{"TCommandBarButton", &TGraphicControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TCommandBarButton(o); },
                               {}};
  return info;
}

TCommandBarButton::TCommandBarButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Capturing the mouse brings the release to this button even when the pointer has left it, which
  // MouseUp relies on for its "released over it" test. Opaque holds because Render fills every
  // pixel of the face.
  StyleFlags = sfCaptureMouse | sfOpaque;
  Cursor = crArrow;
  GlyphWidth = GlyphHeight = ToolbarMetrics().Glyph;
}

TCommandBarButton::~TCommandBarButton() {
  // A freed button must leave no pointer to itself behind, neither as the open-menu button nor in
  // the other half of a split button. The partner's link is cleared only if it still points back
  // here.
  if (openMenuButton == this) openMenuButton = nullptr;
  if (LinkedButton && LinkedButton->LinkedButton == this) LinkedButton->LinkedButton = nullptr;
}

// Called by Render after the strip's glyph is copied and before ShadeGlyph, so whatever a subclass
// draws here gets the same disabled, pressed and hot treatment. The parameters are passed by
// reference and may be changed for that shading.
void TCommandBarButton::DrawFace(TRaster&, TShadeParams&) {}

void TScaledGlyphButton::DrawFace(TRaster& Face, TShadeParams&) {
  // The glyph has three bytes per pixel and the face four, hence the pixel-by-pixel copy. A glyph
  // larger than the face is cut evenly on both sides: 32 pixels on a face of 24 start at -4, so
  // columns 4 to 27 show.
  const TRaster glyph = ScaledCommandGlyph(Glyph, GlyphWidth);
  const std::int32_t ox = (Face.Width - glyph.Width) / 2, oy = (Face.Height - glyph.Height) / 2;
  for (std::int32_t y = 0; y < glyph.Height; ++y)
    for (std::int32_t x = 0; x < glyph.Width; ++x)
      if (ox + x >= 0 && ox + x < Face.Width && oy + y >= 0 && oy + y < Face.Height)
        std::memcpy(Face.Row(oy + y) + 4 * (ox + x), glyph.Row(y) + 3 * x, 3);
}

void TCommandBarButton::SetState(std::uint8_t Down) {
  // A drag calls this on each mouse move through showDragged, so an unchanged state must not cause
  // a repaint.
  if (State == Down) return;
  State = Down;
  Invalidate();
}

// Composes the face off screen in a fixed order: white ground, glyph from the strip, DrawFace,
// shading, colour bar, frame. ShadeGlyph works on everything drawn before it, so the colour bar
// and frame come afterwards to keep their exact colours.
TRaster TCommandBarButton::Render(bool HotLook, bool Captured) {
  const TCommandId id = static_cast<TCommandId>(Tag);
  const bool startingUp = CommandBarHooks().StartingUp && CommandBarHooks().StartingUp();
  // While customizing, commands that can't run now still look enabled. The exceptions are 151120
  // and 151121, the band's own scroll buttons, which go on showing whether scrolling that way is
  // possible.
  const bool looksEnabled = Enabled || startingUp || (customizing() && id != 151120 && id != 151121);
  TRaster r;
  // A button can have width 0, as UpdateButtons may give a row break no room. The raster is then
  // still one pixel wide.
  r.Reset(std::max(1, Width), std::max(1, Height), 32, PictureMemoryLimit());
  std::fill(r.Pixels.begin(), r.Pixels.end(), 0xFF);
  const TRaster& strip = ToolbarStrip();
  const std::int32_t g = ToolbarMetrics().Glyph;
  const std::int32_t ox = (Width - GlyphWidth) / 2, oy = (Height - GlyphHeight) / 2;
  // Index 0 stands for no picture: makeItem raises a negative lookup result to 0, and the face
  // then stays without a strip glyph.
  if (ImageIndex > 0 && strip.Width > 0)
    for (std::int32_t y = 0; y < GlyphHeight && y < strip.Height; ++y)
      for (std::int32_t x = 0; x < GlyphWidth; ++x) {
        // The strip is one row of cells, each g pixels wide, so with g 16 image 3 starts at column
        // 48. An arrow part has a smaller GlyphWidth and reads just the left columns of its cell.
        const std::int32_t sx = ImageIndex * g + x;
        if (sx >= strip.Width || ox + x < 0 || ox + x >= r.Width || oy + y < 0 || oy + y >= r.Height) continue;
        std::memcpy(r.Row(oy + y) + 4 * (ox + x), strip.Row(y) + 3 * sx, 3);
      }
  const TToolbarBackground& bg = ToolbarBackground();
  TShadeParams p;
  p.Enabled = looksEnabled;
  p.State = State;
  p.Flat = Flat;
  p.HotLook = HotLook;
  p.Captured = Captured;
  p.Brightness = CurrentToolbarSettings().IconBrightness;
  p.ToolbarR = GetRValue(bg.Color);
  p.ToolbarG = GetGValue(bg.Color);
  p.ToolbarB = GetBValue(bg.Color);
  p.Darkness = bg.Darkness;
  p.Dark = ToolbarColors().Dark;
  p.Hatch = ToolbarMetrics().Hatch;
  DrawFace(r, p);
  ShadeGlyph(r.Pixels.data(), r.Width, r.Height, r.Stride, p);
  // Commands 704 (highlight) and 705 (font colour) show the last colour used. Without the hook it
  // is yellow for 704 and red for 705, as TColor has red in the low byte. The arrow half never
  // gets the bar.
  if ((id == 704 || id == 705) && !IsArrowPart && looksEnabled && !customizing()) {
    const TColor color = CommandBarHooks().LastColor ? CommandBarHooks().LastColor(id)
                                                     : static_cast<TColor>(id == 704 ? 0x00FFFF : 0x0000FF);
    PaintColorBar(r.Pixels.data(), r.Width, r.Height, r.Stride, ColorBarRect(Width, GlyphWidth, g), color);
  }
  if (Flat) {
    // Later choices override earlier ones: captured beats hot, hot beats Framed, and a button at
    // rest gets the toolbar's own colour, which makes its outermost pixel ring blend in.
    TColor color = Framed ? 0xB0B0B0 : bg.Color;
    if (Captured) color = 0x8B0000;  // navy
    else if (looksEnabled && HotLook) color = ToolbarColors().Interface[9];
    frame(r, 0, color);
    if (Captured && HotLook) frame(r, 1, ToolbarColors().Interface[6]);
  }
  return r;
}

void TCommandBarButton::Paint() {
  POINT mouse{};
  GetCursorPos(&mouse);
  const POINT local = ScreenToClientPoint(mouse);
  // Hot alone isn't enough, since the flag stays set until a leave message comes. The real cursor
  // position is checked as well, so a repaint never shows a hot button with the mouse elsewhere.
  const bool over = local.x >= 0 && local.y >= 0 && local.x < Width && local.y < Height;
  // Pressed stays set until MouseUp, so the capture is tested too: a button that has lost the
  // capture is no longer drawn as held down.
  const bool captured = Pressed && GetMouseCapture();
  drawRaster(Canvas.get(), Render(Hot && over, captured));
}

void TCommandBarButton::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cmMouseEnter:
      TGraphicControl::Dispatch(M);
      Hot = true;
      // The arrow half of a split button starts no extended tip; only the main half or a plain
      // button does.
      if (auto* bar = dynamic_cast<TCommandBar*>(Parent); bar && !IsArrowPart) bar->StartHover(this);
      Invalidate();
      return;
    case cmMouseLeave:
      TGraphicControl::Dispatch(M);
      Hot = false;
      if (auto* bar = dynamic_cast<TCommandBar*>(Parent)) bar->HideExtendedTip();
      Invalidate();
      return;
    case cmHintShow:
      // No plain hint while the extended tip shows.
      if (auto* bar = dynamic_cast<TCommandBar*>(Parent); bar && bar->IsExtendedTipShown()) {
        M.Result = 1;
        return;
      }
      // On the band's toolbars and their pop-ups the hint goes beside the
      // button, clear of the row it would otherwise cover.
      if (auto* bar = dynamic_cast<TCommandBar*>(Parent);
          bar && (bar->IsOverflowBar || dynamic_cast<TCommandBarBand*>(bar->Parent)))
        if (auto* info = reinterpret_cast<THintInfo*>(M.LParam)) info->ShowRight = 1;
      TGraphicControl::Dispatch(M);
      return;
    default:
      TGraphicControl::Dispatch(M);
  }
}

void TCommandBarButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft) {
    Pressed = true;
    Invalidate();
    if (auto* bar = dynamic_cast<TCommandBar*>(Parent)) bar->HideExtendedTip();
  }
}

void TCommandBarButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  Invalidate();
  const bool over = X >= 0 && Y >= 0 && X < Width && Y < Height;
  // MenuShownByClick says that ExecuteFromToolbar already showed the menu during this click. It is
  // read after the inherited handler and cleared at once, so it holds back the menu for this
  // release only and the next click opens it again.
  const bool shown = MenuShownByClick;
  MenuShownByClick = false;
  // A plain button runs its command when released over it.
  if (Button == mbLeft && Pressed && !DropDownMenu && over && !customizing()) Click();
  if (Button == mbLeft && Pressed && DropDownMenu && over && !customizing() && !shown) {
    // The menu opens once per click, at the button's bottom-left corner.
    openMenuButton = this;
    DropDownMenu->PopupComponent = this;
    const POINT at = ClientToScreenPoint(POINT{0, Height});
    DropDownMenu->Popup(at.x, at.y);
    // Popup returns when the menu is gone. By then CloseOverflowMenus may have cleared the pointer
    // or another button may have taken it, so it is reset only if it is still this button.
    if (openMenuButton == this) openMenuButton = nullptr;
  }
  // Cleared last, because ExecuteFromToolbar may run inside the click above and reads Pressed to
  // learn whether a mouse click is under way.
  Pressed = false;
}

// ---- TExtCommandBarForm ---------------------------------------------------------

const TClassInfo& TExtCommandBarForm::StaticClass() {
  static const TClassInfo info{"TExtCommandBarForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

TExtCommandBarForm::TExtCommandBarForm(TCommandBar* Owner) : TForm(Owner) {
  BorderStyle = bsNone;
  ShowNoActivate = true;
  // The inner bar stands for its owner: it copies the Tag, so both name the same toolbar, and the
  // click handler. They are copied only here, when the owner's first BuildButtons creates the
  // form, so the owner must be set up before that, as MakeToolbars does.
  Bar = new TCommandBar(this);
  Bar->IsOverflowBar = true;
  Bar->OwnerBar = Owner;
  Bar->Customizable = Owner->Customizable;
  Bar->Tag = Owner->Tag;
  Bar->OnClick = Owner->OnClick;
  Bar->SetParent(this);
}

void TExtCommandBarForm::Dispatch(TMessage& M) {
  // A click in the pop-up is still handled but doesn't activate it, so the main window remains the
  // active one.
  if (M.Msg == WM_MOUSEACTIVATE) {
    M.Result = MA_NOACTIVATE;
    return;
  }
  // If the pop-up is activated some other way, the keyboard focus goes straight back to the
  // toolbar that owns it, and the default handling, which would put the focus in the pop-up, is
  // skipped.
  if (M.Msg == WM_ACTIVATE && LOWORD(M.WParam) != WA_INACTIVE) {
    if (Bar && Bar->OwnerBar && Bar->OwnerBar->Handle) ::SetFocus(Bar->OwnerBar->Handle);
    M.Result = 1;
    return;
  }
  TForm::Dispatch(M);
}

// ---- TCommandBarExtHintWindow --------------------------------------------------------

namespace {
TCommandBarExtHintWindow* tipWindow = nullptr;
constexpr std::uint32_t TipDelayMs = 3000;
constexpr std::int32_t TipMargin = 7;
}  // namespace

const TClassInfo& TCommandBarExtHintWindow::StaticClass() {
  static const TClassInfo info{"TCommandBarExtHintWindow", &TForm::StaticClass(), nullptr, {}};
  return info;
}

TCommandBarExtHintWindow::TCommandBarExtHintWindow(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsNone;
  ShowNoActivate = true;
  Viewer = new TRichViewer(this);
  Viewer->Margin = TipMargin;
  Viewer->FontSize = 9;
  Viewer->TextColor = static_cast<TColor>(0x80000000 | COLOR_INFOTEXT);
  Viewer->BackgroundColor = static_cast<TColor>(0x80000000 | COLOR_INFOBK);
  Viewer->SetParent(this);
}

TCommandBarExtHintWindow::~TCommandBarExtHintWindow() {
  if (tipWindow == this) tipWindow = nullptr;
}

void TCommandBarExtHintWindow::Dispatch(TMessage& M) {
  if (M.Msg == WM_MOUSEACTIVATE) {
    M.Result = MA_NOACTIVATE;
    return;
  }
  TForm::Dispatch(M);
}

TCommandBarExtHintWindow* ExtendedTipWindow(bool Create) {
  // Created on first use without an owner and shared by the toolbars; TipBar names the bar now
  // using it. Callers passing false must expect null.
  if (!tipWindow && Create) tipWindow = new TCommandBarExtHintWindow(nullptr);
  return tipWindow;
}

void CloseAllExtendedTips() {
  if (tipWindow && tipWindow->TipBar) tipWindow->TipBar->HideExtendedTip();
}

// ---- TCommandBarCatHintWindow ------------------------------------------------------

namespace {
TCommandBarCatHintWindow* banner = nullptr;

// SetPosition stores this text and RefreshBanner makes it anew to compare, so the two differ only
// when the counts, the toolbar or the customizing state have changed. The customizing flag always
// comes from this file, whatever the counts hook filled in.
std::string bannerCaption(TCommandBar* Bar) {
  if (!Bar) return {};
  TBannerCounts counts = BannerCountsHook() ? BannerCountsHook()() : TBannerCounts{};
  counts.Customizing = customizing();
  std::string text = BannerCaption(static_cast<int>(Bar->Tag), counts);
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

RECT monitorOf(const RECT& R) {
  (void)R;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}
}  // namespace

std::function<TBannerCounts()>& BannerCountsHook() {
  static std::function<TBannerCounts()> hook;
  return hook;
}

const TClassInfo& TCommandBarCatHintWindow::StaticClass() {
  static const TClassInfo info{"TCommandBarCatHintWindow", &TForm::StaticClass(), nullptr, {}};
  return info;
}

TCommandBarCatHintWindow::TCommandBarCatHintWindow(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsNone;
  ShowNoActivate = true;
  Font->WriteName("Arial");
  Font->WriteSize(10);
  Font->WriteStyle(fsBold);
  Font->WriteColor(0x800000);  // navy
}

TCommandBarCatHintWindow::~TCommandBarCatHintWindow() {
  if (banner == this) banner = nullptr;
}

TCommandBarCatHintWindow* ToolbarBanner(bool Create) {
  if (!banner && Create) banner = new TCommandBarCatHintWindow(nullptr);
  return banner;
}

void TCommandBarCatHintWindow::SetPosition(const RECT& Popup) {
  // BannerBar must be set before the call, as the text depends on it. Only BannerRect is computed
  // here; the callers move the window there with SetBounds.
  BannerText = bannerCaption(BannerBar);
  TCanvas* c = Canvas.get();
  // The font has to be in the device context before measuring. Otherwise the lines would wrap
  // differently from what Paint draws and the banner would get the wrong height.
  c->Font->Assign(Font.get());
  HDC dc = c->DeviceContext();
  BannerRect = PlaceBanner(Popup, monitorOf(Popup), [&](std::int32_t MaxWidth) {
    // PlaceBanner asks for the text's size at widths of its choosing. DT_CALCRECT only measures,
    // and the word-break and no-prefix flags match those in Paint, so the text fills exactly the
    // measured lines.
    RECT r{0, 0, MaxWidth, 0};
    DrawTextA(dc, BannerText.c_str(), static_cast<int>(BannerText.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return SIZE{r.right - r.left, r.bottom - r.top};
  });
}

void TCommandBarCatHintWindow::Paint() {
  TCanvas* c = Canvas.get();
  const bool classic = CurrentToolbarSettings().BackgroundColor == 0xC0C0C0;
  c->Brush->WriteColor(classic ? 0xE0E0E0 : 0xF0F0F0);
  c->FillRect(RECT{0, 0, Width, Height});
  // Lines are drawn at the left, right and bottom only; the top edge stays open.
  c->Brush->WriteColor(0x808080);
  c->FillRect(RECT{0, 0, 1, Height});
  c->FillRect(RECT{Width - 1, 0, Width, Height});
  c->FillRect(RECT{0, Height - 1, Width, Height});
  c->Font->Assign(Font.get());
  HDC dc = c->DeviceContext();
  SetBkMode(dc, TRANSPARENT);
  RECT r{0, 2, Width, Height};
  DrawTextA(dc, BannerText.c_str(), static_cast<int>(BannerText.size()), &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
}

void TCommandBarCatHintWindow::Dispatch(TMessage& M) {
  if (M.Msg == WM_MOUSEACTIVATE) {
    M.Result = MA_NOACTIVATE;
    return;
  }
  TForm::Dispatch(M);
}

// ---- TCommandBar ------------------------------------------------------------------

const TClassInfo& TCommandBar::StaticClass() {
  static const TClassInfo info{"TCommandBar", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TCommandBar(o); },
                               {}};
  return info;
}

TCommandBar::TCommandBar(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags = static_cast<std::uint16_t>(StyleFlags | sfOpaque);
}

TCommandBar::~TCommandBar() {
  // The banner and the tip window are shared and outlive a single toolbar, so a bar that goes away
  // must take itself out of both.
  if (banner && banner->BannerBar == this) banner->BannerBar = nullptr;
  if (tipWindow && tipWindow->TipBar == this) tipWindow->TipBar = nullptr;
}

void TCommandBar::CreateWindowHandle(const TCreateParams& Params) {
  TCustomControl::CreateWindowHandle(Params);
  // The timer belongs to the window, so it is set again whenever the window is created.
  // HasOverflow must be true before that, or the pop-up and the extended tip never open. The bar
  // inside a pop-up has no timer; its owner's serves both.
  if (Handle && HasOverflow) SetTimer(Handle, OverflowTimerId, OverflowTimerMs, nullptr);
}

// Makes the control for one laid-out item. With Palette it is only a sample to drag from: boxes
// hold nothing but their command's name and buttons get no menu. Sizes and positions come from the
// layout, except a box's height, which is its own.
TControl* TCommandBar::makeItem(const TBarItem& Item, std::int32_t Index, bool Palette) {
  const TToolbarMetrics& m = ToolbarMetrics();
  if (Item.Kind == TBarItemKind::ComboBox) {
    auto* box = new TCommandBarComboBox(this);
    const TToolbarComboInfo* info = FindToolbarComboBox(Item.Id);
    // A sample box, in the palette or on a toolbar being customized, is a drop-down list whatever
    // its command normally uses, because that style has no edit field to type in.
    const bool plain = Palette || (Customizable && customizing());
    box->Style = plain || (info && info->DropDownList) ? csDropDownList : csDropDown;
    box->Tag = Item.Id;
    box->ListIndex = Item.ListIndex;
    box->Hint = commandName(Item.Id, !ExtendedTips);
    // No plain hint while the extended tip shows.
    box->OnHintShow = [this](TMessage& M) { M.Result = IsExtendedTipShown() ? 1 : 0; };
    // A click in a box goes to the box and not to the toolbar's OnClick, so entering the box
    // chooses the toolbar for customization instead.
    if (Customizable && !Palette)
      box->OnEnter = [this](TObject*) {
        if (customizing()) ChooseToolbarForCustomization(static_cast<std::int32_t>(Tag));
      };
    // Dark toolbars keep the window colours; light ones show their own.
    if (ToolbarColors().Dark) {
      box->SetColor(clWindow);
      box->Font->WriteColor(clWindowText);
    } else {
      box->SetColor(ToolbarBackground().Color);
      box->Font->WriteColor(clBlack);
    }
    box->SetParent(this);
    const std::int32_t h = box->Height;
    // Centres the box in its row, which runs from Spacing above the item to Spacing below a
    // button. With Button 24, Spacing 3, Top 3 and a box 22 high, the row is 30 high and the box
    // goes to 0 + (30 - 22) / 2 = 4.
    box->SetBounds(Item.Left, Item.Top - m.Spacing + (m.Button + 2 * m.Spacing - h) / 2, Item.Width, h);
    if (Palette || customizing()) {
      box->Items->Add(commandName(Item.Id, false));
      box->SetItemIndex(0);
    } else {
      box->DropDownExtraWidth = ScaleUI(info ? info->ListMargin : 12);
      box->OnHoverStart = [this, box] { StartHover(box); };
      box->OnHoverEnd = [this] { HideExtendedTip(); };
      box->OnListOpening = [this, box] {
        HideExtendedTip();
        if (!IsOverflowBar || !OwnerBar) return;
        // In an overflow pop-up the pop-up comes to the top with its banner,
        // the box's edit part takes the keys, and a size change there and
        // back repaints the box in the pop-up that is not active.
        OwnerBar->RaiseOverflow();
        if (box->EditPart) ::SetFocus(box->EditPart);
        box->SetBounds(box->Left, box->Top, box->Width + 1, box->Height);
        box->SetBounds(box->Left, box->Top, box->Width - 1, box->Height);
      };
      if (IsOverflowBar)
        box->OnMouseActivate = [this] {
          if (OwnerBar) OwnerBar->RaiseOverflow();
        };
      box->DropDownCount = 25;
      FillToolbarComboBox(*box);
      // Whether this hook exists is tested when the box is made, so hooks set later reach only
      // boxes built after that. The handlers are attached after the filling, so filling can't
      // trigger them.
      if (CommandBarHooks().ComboBoxClick)
        box->OnClick = [box](TObject*) { CommandBarHooks().ComboBoxClick(box); };
      if (CommandBarHooks().ComboBoxKeyPress)
        box->OnKeyPress = [box](TObject*, char& Key) { CommandBarHooks().ComboBoxKeyPress(box, Key); };
    }
    return box;
  }
  auto* button = new TCommandBarButton(this);
  button->Tag = Item.Id;
  button->ListIndex = Item.ListIndex;
  // HomeLeft keeps the laid-out position, from which ShiftControls measures, so shifting
  // repeatedly never adds up.
  button->HomeLeft = Item.Left;
  button->SetBounds(Item.Left, Item.Top, Item.Width, Item.Height);
  if (Item.Kind == TBarItemKind::Arrow) {
    // An arrow carries the same Tag as its command. A search by Tag still meets the main half
    // first, since that precedes the arrow in Items. The true passed to the menu hook asks for the
    // arrow's menu.
    button->IsArrowPart = true;
    button->ImageIndex = std::max(0, GetCommandImageIndex(151130));
    button->GlyphWidth = m.NarrowGlyph;
    if (!Palette && CommandBarHooks().DropDownMenu) button->DropDownMenu = CommandBarHooks().DropDownMenu(Item.Id, true);
  } else {
    button->ImageIndex = std::max(0, GetCommandImageIndex(Item.Id));
    button->IsSplit = Item.Split;
    if (Item.Kind == TBarItemKind::Separator) button->GlyphWidth = m.NarrowGlyph;
    // A separator has a hint only while customizing. The hot key is left out of the hint when
    // extended tips are on.
    if (Item.Kind != TBarItemKind::Separator || customizing()) button->Hint = commandName(Item.Id, !ExtendedTips);
    if (Item.Kind == TBarItemKind::Button && !Palette && CommandBarHooks().DropDownMenu)
      button->DropDownMenu = CommandBarHooks().DropDownMenu(Item.Id, false);
    // A button with a menu gets no click handler; MouseUp opens the menu instead. The menu is
    // looked up now, while the Execute hook is looked up at each click, so the DropDownMenu hook
    // must be set before the toolbars are built.
    if (Item.Kind == TBarItemKind::Button && !button->DropDownMenu)
      button->OnClick = [](TObject* Sender) {
        const auto id = static_cast<TCommandId>(static_cast<TComponent*>(Sender)->Tag);
        if (CommandBarHooks().Execute) CommandBarHooks().Execute(id);
      };
  }
  (void)Index;
  button->SetParent(this);
  return button;
}

// Builds the bar anew from Ids, beginning at index Start: old controls are freed, the list is laid
// out, controls are made and split halves linked. The pop-up's bar is then built by the same
// method with the same list, starting at the first command that did not fit.
void TCommandBar::BuildButtons(const std::vector<TCommandId>& Ids, std::int32_t Start, std::int32_t Flags,
                               std::int32_t Index, std::int32_t Rows, std::int32_t Width) {
  // The hover state goes first, because CheckExtendedTip uses HoverControl on the next timer tick
  // and the control is about to be freed.
  HideExtendedTip();
  HoverControl = nullptr;
  for (TControl* c : Items) c->Free();
  Items.clear();
  ids_ = Ids;
  const bool palette = (Flags & bfPalette) != 0;
  const TToolbarMetrics& m = ToolbarMetrics();
  const TToolbarSettings& settings = CurrentToolbarSettings();

  if (HasOverflow && !OverflowForm) OverflowForm = new TExtCommandBarForm(this);
  if (OverflowForm) {
    TCommandBar* bar = OverflowForm->Bar;
    // The bits of EdgeLines are 1 left, 2 right, 4 top and 8 bottom, as Paint reads them. Under a
    // top band the pop-up thus has its two sides, plus the bottom line (11) when no banner is to
    // follow it.
    bar->EdgeLines = BandAtTop ? 3 : 7;
    const bool showBanner = settings.Banners && !(settings.Style == 1 && Index == ClassicToolbar);
    if (showBanner) bar->EdgeLines &= ~8;
    else bar->EdgeLines |= 8;
    bar->ExtendedTips = ExtendedTips;
    bar->BandAtTop = BandAtTop;
  }

  TBarLayoutRequest r;
  r.Ids = &ids_;
  r.Start = Start;
  r.Palette = palette;
  r.Rows = Rows;
  r.Width = Width;
  r.HasOverflow = HasOverflow;
  r.IsOverflowBar = IsOverflowBar;
  r.Customizable = Customizable;
  r.BandAtTop = BandAtTop;
  r.Button = m.Button;
  r.Spacing = m.Spacing;
  r.Narrow = m.Narrow;
  // The palette's boxes show only the command's name: as wide as it needs,
  // with room for the arrow.
  TBitmap measure;
  if (palette) measure.GetCanvas()->Font->Assign(Font.get());
  // A real box takes its width from the settings; a palette sample is measured from its command's
  // name in the bar's font, plus the arrow and 10 pixels.
  r.ComboWidth = [&](TCommandId Id) {
    if (!palette) return settings.GetComboBoxWidth(Index, Id);
    return static_cast<std::int32_t>(measure.GetCanvas()->MeasureText(commandName(Id, false)).cx) +
           GetSystemMetrics(SM_CXVSCROLL) + 10;
  };
  Layout = LayoutBarItems(r);

  TCommandBarButton* previous = nullptr;
  for (const TBarItem& item : Layout.Items) {
    TControl* c = makeItem(item, Index, palette);
    Items.push_back(c);
    auto* button = dynamic_cast<TCommandBarButton*>(c);
    // An arrow is linked to the button directly before it, and both halves point at each other, so
    // showDragged can press them together. After a combo box previous is null, so an arrow there
    // stays unlinked.
    if (button && button->IsArrowPart && previous) {
      button->LinkedButton = previous;
      previous->LinkedButton = button;
    }
    previous = button;
  }

  if (OverflowForm) {
    TCommandBar* bar = OverflowForm->Bar;
    if (Layout.OverflowStart >= 0) {
      // Below a top band the pop-up is as wide as its toolbar. A side band is a narrow column, so
      // there the pop-up gets the toolbar's default width instead.
      const std::int32_t w2 = BandAtTop ? Width : settings.DefaultToolbarWidth(Index, false);
      bar->BuildButtons(ids_, Layout.OverflowStart, 0, Index, UnlimitedRows, w2);
    } else if (!bar->Items.empty() && Index != DocumentBarToolbar) {
      // Everything fits now, but the pop-up still has controls from the last build. Starting at
      // the end of the list builds no items, which frees the old ones and makes OverflowEmpty
      // true.
      bar->BuildButtons(ids_, static_cast<std::int32_t>(ids_.size()), 0, Index, UnlimitedRows, Width);
    }
  }
  RowCount = Layout.RowCount;
  if (!(Flags & bfKeepSize)) SetBounds(Left, Top, Width, Layout.Height);
  // Comes last because it walks Items and Layout.Items together, so both must be complete.
  wireCustomizationDrag(palette);
}

// ---- customization by dragging ---------------------------------------------------

namespace {

TCommandBar* barOf(const TControl* Control) { return Control ? dynamic_cast<TCommandBar*>(Control->Parent) : nullptr; }

TControl* sourceControl(TObject* Source) {
  // A drag reports either a drag object or the control itself; both lead to the dragged control
  // here, and anything else gives null.
  if (auto* o = dynamic_cast<TDragControlObject*>(Source)) return o->Control;
  return dynamic_cast<TControl*>(Source);
}

bool fromPalette(const TControl* Control) {
  const TCommandBar* bar = barOf(Control);
  return bar && bar == ToolbarCustomizeSession().Palette;
}

// The drag object of customization: its cursor says when the command would
// be removed.
class TCommandBarDragControlObject : public TDragControlObject {
 public:
  using TDragControlObject::TDragControlObject;
  std::int32_t GetDragCursor(bool Accepted, int, int) override {
    POINT p{};
    GetCursorPos(&p);
    TCommandBar* bar = barOf(Control);
    // The bars are tested at the real screen position, since the coordinates passed in are not
    // used. The toolbar and its pop-up count as one place.
    return ToolbarDragCursor(Accepted, fromPalette(Control), bar && bar->IsOverOwnBars(p));
  }
};

void showDragged(TControl* Control, bool Dragged) {
  if (auto* b = dynamic_cast<TCommandBarButton*>(Control)) {
    // Both halves of a split button are pressed or released together. Combo boxes have no such
    // state and keep their look.
    b->SetState(Dragged ? 1 : 0);
    if (b->LinkedButton) b->LinkedButton->SetState(Dragged ? 1 : 0);
  }
}

}  // namespace

std::int32_t TCommandBar::ListIndexOf(const TControl* Control) const {
  for (std::size_t i = 0; i < Items.size() && i < Layout.Items.size(); ++i)
    if (Items[i] == Control) return Layout.Items[i].ListIndex;
  return -1;
}

bool TCommandBar::IsOverOwnBars(POINT Screen) {
  const auto over = [&](TControl* C) {
    if (!C || !C->Visible) return false;
    const POINT p = C->ScreenToClientPoint(Screen);
    return p.x >= 0 && p.y >= 0 && p.x < C->Width && p.y < C->Height;
  };
  if (over(this)) return true;
  // The owner asks about its open pop-up and the pop-up about its owner, so the answer is the same
  // from whichever of the two bars a drag began.
  if (OverflowForm && OverflowOpen && over(OverflowForm->Bar)) return true;
  return IsOverflowBar && OwnerBar && over(OwnerBar);
}

TInsertRequest TCommandBar::insertRequest() const {
  const TToolbarMetrics& m = ToolbarMetrics();
  TInsertRequest r;
  r.Client = RECT{0, 0, Width, Height};
  r.Button = m.Button;
  r.Spacing = m.Spacing;
  r.Narrow = m.Narrow;
  r.RowCount = std::max(1, RowCount);
  for (std::size_t i = 0; i < Items.size() && i < Layout.Items.size(); ++i) {
    const TBarItem& item = Layout.Items[i];
    // A row break offers no place to insert at and is left out, so Controls can be shorter than
    // Items.
    if (item.Kind == TBarItemKind::RowBreak) continue;
    TInsertCandidate c;
    c.Bounds = Items[i]->GetBoundsRect();
    c.ListIndex = item.ListIndex;
    c.Split = item.Split;
    c.Arrow = item.Kind == TBarItemKind::Arrow;
    r.Controls.push_back(c);
  }
  if (OverflowForm && !OverflowForm->Bar->Items.empty()) r.OverflowFirst = OverflowForm->Bar->ListIndexOf(OverflowForm->Bar->Items[0]);
  return r;
}

bool TCommandBar::dragOver(TObject* Source, int X, int Y) {
  const TToolbarCustomizeSession& session = ToolbarCustomizeSession();
  // A drop on the pop-up edits the owner's list, so the Tag compared and the length used are the
  // owner's. Only the toolbar chosen in the session accepts anything.
  TCommandBar* target = IsOverflowBar && OwnerBar ? OwnerBar : this;
  if (!customizing() || !Customizable || target->Tag != session.ToolbarIndex) return false;
  TControl* source = sourceControl(Source);
  if (!source) return false;
  showDragged(source, true);
  const TInsertPosition pos = FindInsertPosition(insertRequest(), X, Y);
  TCommandBar* from = barOf(source);
  const bool palette = fromPalette(source);
  const std::int32_t index = from ? from->ListIndexOf(source) : -1;
  const auto length = static_cast<std::int32_t>(CurrentToolbarSettings().CommandsOf(target->Tag).size());
  const bool accepted = AcceptsToolbarDrop(palette, index, pos.Index, length);
  // Without a snapshot there is no clean image to put the mark on, so it is drawn only while
  // DragInside is set. The answer itself doesn't depend on that.
  if (DragInside) showDropMark(accepted ? &pos.Mark : nullptr);
  return accepted;
}

void TCommandBar::snapshotForDrag() {
  if (!HandleAllocated() || Width <= 0 || Height <= 0) return;
  if (!DropSnapshot) {
    DropSnapshot = std::make_unique<TBitmap>();
    DropCanvas = std::make_unique<TBitmap>();
  }
  // DropSnapshot holds the clean bar and DropCanvas the copy that gets the mark. Both are kept
  // between drags and resized only when the bar's size has changed.
  for (TBitmap* b : {DropSnapshot.get(), DropCanvas.get()}) {
    b->SetPixelFormat(pf32bit);
    if (b->GetWidth() != Width || b->GetHeight() != Height) b->SetSize(Width, Height);
  }
  // Painted afresh rather than read from the screen, so a mark still shown
  // never gets into it.
  HDC dc = DropSnapshot->GetCanvas()->DeviceContext();
  PaintWindow(dc);
  PaintControls(dc, nullptr);
  DragInside = true;
  DropMarkShown = false;
}

void TCommandBar::showDropMark(const POINT* Mark) {
  if (!DropSnapshot || !HandleAllocated()) return;
  HDC canvas = DropCanvas->GetCanvas()->DeviceContext();
  // Each call starts again from the clean snapshot, so the inverted mark never lands on an older
  // one. The result reaches the screen in one copy, without flicker, and a null Mark simply puts
  // the clean image back.
  BitBlt(canvas, 0, 0, Width, Height, DropSnapshot->GetCanvas()->DeviceContext(), 0, 0, SRCCOPY);
  DropMarkShown = Mark != nullptr;
  if (Mark) {
    DropMark = DropMarkRect(*Mark, ToolbarMetrics().Button);
    PatBlt(canvas, DropMark.left, DropMark.top, DropMark.right - DropMark.left, DropMark.bottom - DropMark.top,
           DSTINVERT);
  }
  HDC dc = GetDC(Handle);
  if (!dc) return;
  BitBlt(dc, 0, 0, Width, Height, canvas, 0, 0, SRCCOPY);
  ReleaseDC(Handle, dc);
}

void TCommandBar::endDragView() {
  // The clean image goes back at once: a repaint request would arrive after
  // the mark the next control under the mouse draws.
  if (DragInside) showDropMark(nullptr);
  DragInside = false;
}

void TCommandBar::dropItem(TObject* Source, int X, int Y) {
  TControl* source = sourceControl(Source);
  // dragOver is asked once more at the drop, so a drop is never applied where the drag would have
  // been refused.
  if (!source || !dragOver(Source, X, Y)) return;
  TCommandBar* target = IsOverflowBar && OwnerBar ? OwnerBar : this;
  const TInsertPosition pos = FindInsertPosition(insertRequest(), X, Y);
  TCommandBar* from = barOf(source);
  // Ends the drag view while the bar still has the size of the snapshot; the changed settings
  // below can lead to a rebuilt bar.
  endDragView();
  ApplyToolbarDrop(CurrentToolbarSettings(), target->Tag, static_cast<TCommandId>(source->Tag), fromPalette(source),
                   from ? from->ListIndexOf(source) : -1, pos.Index);
  if (ToolbarCustomizeSession().LayoutChanged) ToolbarCustomizeSession().LayoutChanged();
}

void TCommandBar::wireCustomizationDrag(bool Palette) {
  // The palette only gives commands away, so it gets drag sources but no drop handlers. A toolbar
  // or its pop-up takes part only if it is the one chosen in the session.
  const bool editable = Palette || (Customizable && customizing() &&
                                    (IsOverflowBar && OwnerBar ? OwnerBar->Tag : Tag) == ToolbarCustomizeSession().ToolbarIndex);
  if (!editable) return;
  const auto over = [this](TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    // Positions arrive relative to the control under the mouse, while the insert search works in
    // bar coordinates. An item at Left 40 with the mouse at X 5 gives 45; for the bar itself
    // nothing is added.
    if (auto* c = dynamic_cast<TControl*>(Sender); c && c != this) {
      X += c->Left;
      Y += c->Top;
    }
    if (State == dmDragLeave) {
      Accept = false;
      endDragView();
      return;
    }
    // The first move over the bar takes the snapshot, and later moves reuse it until a leave ends
    // the view.
    if (!DragInside) snapshotForDrag();
    Accept = dragOver(Source, X, Y);
  };
  const auto drop = [this](TObject* Sender, TObject* Source, int X, int Y) {
    if (auto* c = dynamic_cast<TControl*>(Sender); c && c != this) {
      X += c->Left;
      Y += c->Top;
    }
    dropItem(Source, X, Y);
  };
  if (!Palette) {
    OnDragOver = over;
    OnDragDrop = drop;
  }
  for (std::size_t i = 0; i < Items.size() && i < Layout.Items.size(); ++i) {
    TControl* c = Items[i];
    if (!Palette) {
      c->OnDragOver = over;
      c->OnDragDrop = drop;
      if (dynamic_cast<TCommandBarComboBox*>(c) && ToolbarCustomizeSession().SetUpComboBox)
        ToolbarCustomizeSession().SetUpComboBox(*c);
    }
    // An arrow moves with its main half and a row break can't be dragged, so neither becomes a
    // drag source. Both still accept drops, as their handlers were set above.
    if (Layout.Items[i].Kind == TBarItemKind::Arrow || Layout.Items[i].Kind == TBarItemKind::RowBreak) continue;
    c->DragMode = dmAutomatic;
    c->OnStartDrag = [](TObject* Sender, TDragObject*& Object) {
      auto* control = static_cast<TControl*>(Sender);
      Object = new TCommandBarDragControlObject(control);
      showDragged(control, true);
    };
    c->OnEndDrag = [](TObject* Sender, TObject* Target, int, int) {
      auto* control = static_cast<TControl*>(Sender);
      showDragged(control, false);
      TCommandBar* bar = barOf(control);
      if (!bar) return;
      POINT p{};
      GetCursorPos(&p);
      // Escape ends the drag with the button still held.
      const bool cancelled = GetKeyState(VK_LBUTTON) < 0;
      if (!RemovesOnEndDrag(Target != nullptr, fromPalette(control), cancelled, bar->IsOverOwnBars(p))) return;
      // The index comes from the bar that holds the control and the Tag from the owner. That fits
      // together because the pop-up was built from the owner's whole list, so its list indexes
      // count in the same list.
      TCommandBar* owner = bar->IsOverflowBar && bar->OwnerBar ? bar->OwnerBar : bar;
      RemoveToolbarCommand(CurrentToolbarSettings(), owner->Tag, bar->ListIndexOf(control));
      if (ToolbarCustomizeSession().LayoutChanged) ToolbarCustomizeSession().LayoutChanged();
    };
  }
}

void TCommandBar::StartHover(TControl* Control) {
  // Controls in the pop-up report to the owner, because the owner's timer is the one that later
  // shows the tip.
  if (IsOverflowBar && OwnerBar) {
    OwnerBar->StartHover(Control);
    return;
  }
  if (!ExtendedTips || GetCapture() || (Control->Tag == ToolbarSeparatorId && !customizing())) return;
  HoverControl = Control;
  HoverCommand = static_cast<TCommandId>(Control->Tag);
  // HoverStart 0 means that nothing is hovered, so a real time of 0 is moved to 1. The value is
  // kept to 31 bits, and CheckExtendedTip masks the current time the same way.
  HoverStart = now() & 0x7FFFFFFFu;
  if (HoverStart == 0) HoverStart = 1;
}

void TCommandBar::HideExtendedTip() {
  if (IsOverflowBar && OwnerBar) {
    OwnerBar->HideExtendedTip();
    return;
  }
  // This also cancels a tip that is still waiting for its delay. The shared window is hidden only
  // when this bar is the one using it.
  HoverStart = 0;
  if (tipWindow && tipWindow->TipBar == this) {
    tipWindow->Hide();
    tipWindow->TipBar = nullptr;
  }
}

bool TCommandBar::IsExtendedTipShown() const { return tipWindow && tipWindow->TipBar == this && tipWindow->Visible; }

void TCommandBar::CheckExtendedTip() {
  if (IsExtendedTipShown()) {
    POINT mouse{};
    GetCursorPos(&mouse);
    // While the tip is up the cursor is checked on every tick and the tip closes once the mouse is
    // off the hovered control, even if no leave message came.
    const POINT p = HoverControl ? HoverControl->ScreenToClientPoint(mouse) : POINT{-1, -1};
    if (!HoverControl || p.x < 0 || p.y < 0 || p.x >= HoverControl->Width || p.y >= HoverControl->Height)
      HideExtendedTip();
    return;
  }
  // The delay must be exceeded: a hover begun at 10000 shows its tip on the first tick after
  // 13000, never at exactly 13000. A held mouse capture or a missing text hook also prevents it.
  if (HoverStart == 0 || ((now() & 0x7FFFFFFFu) - HoverStart) <= TipDelayMs || GetCapture() || !CommandBarHooks().CommandTip)
    return;
  TCommandBarExtHintWindow* tip = ExtendedTipWindow(true);
  if (tip->TipBar && tip->TipBar != this) tip->TipBar->HideExtendedTip();
  tip->TipBar = this;
  TRichViewer* viewer = tip->Viewer;
  const TToolbarScreen& screen = ToolbarScreen();
  (void)screen;
  viewer->SetBounds(0, 0, ToolbarLayoutConstants().TipStartWidth, 100);
  viewer->SetText(CommandBarHooks().CommandTip(HoverCommand));
  auto linesAt = [&](std::int32_t W) {
    // Setting the text again wraps it at the new width, so the count is right for W.
    // NarrowTipWidth uses it to try widths between the least and the starting one.
    viewer->SetBounds(0, 0, W, viewer->Height);
    viewer->SetText(viewer->Text);
    return static_cast<std::int32_t>(viewer->Lines.size());
  };
  const std::int32_t width =
      NarrowTipWidth(ToolbarLayoutConstants().TipStartWidth, ToolbarLayoutConstants().TipLeastWidth, linesAt);
  // The last width tried need not be the one chosen, so the text is wrapped once more at the final
  // width before its height is read.
  linesAt(width);
  const std::int32_t height = viewer->TextHeight();
  viewer->SetBounds(0, 0, width, height);
  TTipPlaceRequest r;
  r.Monitor = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  r.ToolbarOrigin = ClientToScreenPoint(POINT{0, 0});
  r.ToolbarWidth = Width;
  r.ToolbarHeight = Height;
  r.TipWidth = width;
  r.TipHeight = height;
  GetCursorPos(&r.Mouse);
  r.HasOverflow = HasOverflow;
  r.SideBandToolbar = !BandAtTop && HasOverflow;
  // OpensLeft is set for a side band at the right edge, so its opposite tells the left one.
  r.BandAtLeft = !OpensLeft;
  r.Banners = CurrentToolbarSettings().Banners;
  r.OverflowEmpty = OverflowEmpty();
  r.Customizing = customizing();
  r.PopupOpen = OverflowOpen;
  if (OverflowForm) r.Popup = OverflowForm->GetBoundsRect();
  if (banner && banner->BannerBar == this && banner->Visible) {
    r.Banner = banner->BannerRect;
    r.BannerShown = true;
  }
  r.ClassicSingleToolbar = CurrentToolbarSettings().Style == 1 && Tag == ClassicToolbar;
  const POINT at = PlaceExtendedTip(r);
  tip->SetBounds(at.x, at.y, width, height);
  tip->Show();
  viewer->Invalidate();
}

bool TCommandBar::OverflowEmpty() const { return !OverflowForm || OverflowForm->Bar->Items.empty(); }

void TCommandBar::ShiftControls(std::int32_t Dx) {
  // Places each button at its laid-out position plus Dx, so calling this again with the same Dx
  // changes nothing. Combo boxes are not moved.
  for (TControl* c : Items)
    if (auto* b = dynamic_cast<TCommandBarButton*>(c)) b->SetBounds(b->HomeLeft + Dx, b->Top, b->Width, b->Height);
}

// Brings enabled and pressed states, hints and box contents up to date without rebuilding. It is
// run often, so a button is repainted only when something it shows has changed.
void TCommandBar::UpdateButtons() {
  const bool custom = customizing();
#ifdef QUILLORA_HAVE_SHELL_PASSES
  const bool stylesChanged = PassState().StylesChanged;
#else
  const bool stylesChanged = false;
#endif
  for (TControl* c : Items) {
    const auto id = static_cast<TCommandId>(c->Tag);
    const bool enabled = custom || isEnabled(id);
    if (auto* b = dynamic_cast<TCommandBarButton*>(c)) {
      std::uint8_t state = b->State;
      if (custom) {
        state = 0;
      } else if (!b->IsArrowPart) {
        const std::uint8_t check = checkState(id);
        // A check state of 0 presses the button (1), 2 gives button state 2, and everything else
        // leaves it up. Arrow halves keep the state they have.
        state = check == 0 ? 1 : check == 2 ? 2 : 0;
      }
      // The arrow of command 1260 stays usable even while the command itself is disabled.
      const bool shownEnabled = b->IsArrowPart && id == 1260 ? true : enabled;
      if (b->Enabled != shownEnabled || b->State != state) {
        b->Enabled = shownEnabled;
        b->State = state;
        b->Invalidate();
      }
      if ((id == 3840 || id == 3860) && !b->IsArrowPart) {
        std::string hint = commandName(id, !ExtendedTips);
        // 3840 is Undo and 3860 Redo. The operation's name follows the command's, separated by a
        // space, and is left off while the command is disabled or the toolbars are being
        // customized.
        const std::string name = enabled && !custom ? historyName(id == 3860) : std::string();
        if (!name.empty()) hint += " " + name;
        b->Hint = hint;
      }
      if (id == ToolbarRowBreakId) {
        b->Visible = custom;
        // A row break takes what is left of its row, up to a button's width. With Button 24, bar
        // width 200 and Left 190 it gets min(24, 7) = 7, and never less than 0.
        b->Width = std::max(0, std::min(ToolbarMetrics().Button, Width - b->Left - 3));
      }
    } else if (auto* box = dynamic_cast<TCommandBarComboBox*>(c)) {
      const bool restyled = stylesChanged && id == 209050;
      // A box that has the focus or an open list is left alone so that the user's typing or choice
      // isn't overwritten. Only box 209050 is refreshed regardless, when the styles have changed.
      if ((!box->HasFocus && !box->GetDroppedDown()) || restyled) {
        box->WriteEnabled(enabled);
        if (!custom) RefreshToolbarComboBox(*box, stylesChanged);
      }
    }
  }
  if (OverflowForm) OverflowForm->Bar->UpdateButtons();
}

void TCommandBar::OpenOverflow() {
  // A second call while the pop-up is open does nothing; to place it anew, callers close it first,
  // as Arrange does.
  if (!HasOverflow || OverflowOpen || !OverflowForm) return;
  OverflowOpen = true;
  TCommandBar* bar = OverflowForm->Bar;
  bar->OpensLeft = OpensLeft;
  const POINT origin = ClientToScreenPoint(POINT{0, 0});
  std::int32_t x = origin.x, y = origin.y + Height, w = Width;
  // The document bar's pop-up joins the toolbar's own bottom line.
  if (Tag == DocumentBarToolbar && BandAtTop && bar->Height > 0) y -= 1;
  if (!BandAtTop) {
    w = bar->Width;
    // Beside a side band the pop-up overlaps the toolbar by one pixel. Opening left from x 1000
    // with width 300 it starts at 701 and ends at 1001; opening right from a bar at 0 of width 60
    // it starts at 59.
    x = OpensLeft ? origin.x + 1 - w : origin.x + Width - 1;
    y = origin.y;
  }
  bar->SetBounds(0, 0, w, bar->Height);
  OverflowForm->SetBounds(x, y, w, std::max(1, bar->Height));
  OverflowForm->Show();
  const TToolbarSettings& settings = CurrentToolbarSettings();
  if (settings.Banners) {
    TCommandBarCatHintWindow* b = ToolbarBanner(true);
    // There is one banner for all toolbars, so taking it over first closes the pop-up of the
    // toolbar that had it.
    if (b->BannerBar && b->BannerBar != this) b->BannerBar->CloseOverflow();
    b->BannerBar = this;
    const bool canShow = !(settings.Style == 1 && Tag == ClassicToolbar);
    if (canShow) {
      b->SetPosition(RECT{x, y, x + w, y + std::max(1, bar->Height)});
      b->SetBounds(b->BannerRect.left, b->BannerRect.top, b->BannerRect.right - b->BannerRect.left,
                   b->BannerRect.bottom - b->BannerRect.top);
      b->Show();
      b->Invalidate();
    } else {
      b->Hide();
    }
  }
  Overflow.Opened();
  // The toolbar's bottom line depends on whether the pop-up is open, so the bar is repainted.
  if (BandAtTop) Invalidate();
}

void TCommandBar::RaiseOverflow() {
  if (!OverflowOpen || !OverflowForm || !OverflowForm->HandleAllocated()) return;
  // Moves the pop-up to the top without activating it. The banner follows further down and so ends
  // above the pop-up.
  SetWindowPos(OverflowForm->Handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const TToolbarSettings& settings = CurrentToolbarSettings();
  if (!settings.Banners || (settings.Style == 1 && Tag == ClassicToolbar)) return;
  TCommandBarCatHintWindow* b = ToolbarBanner(true);
  b->BannerBar = this;
  const RECT popup{OverflowForm->Left, OverflowForm->Top, OverflowForm->Left + OverflowForm->Width,
                   OverflowForm->Top + OverflowForm->Height};
  b->SetPosition(popup);
  b->SetBounds(b->BannerRect.left, b->BannerRect.top, b->BannerRect.right - b->BannerRect.left,
               b->BannerRect.bottom - b->BannerRect.top);
  b->Show();
  if (b->HandleAllocated())
    SetWindowPos(b->Handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  b->Invalidate();
}

void TCommandBar::CloseOverflow() {
  if (banner && banner->BannerBar == this) {
    banner->Hide();
    banner->BannerBar = nullptr;
  }
  // Closing is harmless when nothing is open: only this part is skipped, while the tip is still
  // hidden and the Overflow state told, so both always end in the closed state.
  if (OverflowOpen && OverflowForm) {
    OverflowForm->Hide();
    OverflowOpen = false;
    if (BandAtTop) Invalidate();
  }
  HideExtendedTip();
  Overflow.Closed();
}

// Only gathers what the decision needs, such as where the mouse is and which menus, lists and
// focus are active. Whether to open or close is decided in Overflow.Check.
TOverflowView TCommandBar::lookAtMouse() {
  TOverflowView v;
  // A modal dialog disables the main window; another program's window takes the activation.
  const TMainForm* main = GetMainForm();
  const bool mainEnabled = !main || !main->HandleAllocated() || IsWindowEnabled(main->Handle);
  v.Usable = Visible && Handle && IsWindowVisible(Handle) && mainEnabled && (!App || App->Active);
  v.Customizing = customizing();
  POINT mouse{};
  GetCursorPos(&mouse);
  const POINT local = ScreenToClientPoint(mouse);
  const std::int32_t s = ToolbarMetrics().Spacing;
  // A window over the toolbar (an open menu, a dialog) takes the mouse from it.
  const HWND under = WindowFromPoint(mouse);
  // Compares top-level windows: if the one under the mouse isn't the toolbar's own, something lies
  // over the toolbar and the mouse doesn't count as on it.
  const bool covered = under && Handle && GetAncestor(under, GA_ROOT) != GetAncestor(Handle, GA_ROOT);
  v.OverToolbar = !covered && local.x >= 0 && local.y >= 0 && local.x < Width && local.y < Height;
  // The inside leaves out a margin of Spacing on each side. On a 200 x 30 bar with Spacing 3 that
  // is x 3 to 196 and y 3 to 26.
  v.OverToolbarInside = v.OverToolbar && local.x >= s && local.y >= s && local.x < Width - s && local.y < Height - s;
  if (OverflowForm && OverflowOpen) {
    const POINT p = OverflowForm->ScreenToClientPoint(mouse);
    v.OverPopup = p.x >= 0 && p.y >= 0 && p.x < OverflowForm->Width && p.y < OverflowForm->Height;
  }
  if (banner && banner->BannerBar == this && banner->Visible) {
    // BannerRect is in screen coordinates, so it is compared with the unconverted mouse position.
    const RECT& r = banner->BannerRect;
    v.OverBanner = mouse.x >= r.left && mouse.x < r.right && mouse.y >= r.top && mouse.y < r.bottom;
  }
  v.CaptureHeld = GetCapture() != nullptr;
  v.BeingCustomized = v.Customizing && Customizable && Tag == ToolbarCustomizeSession().ToolbarIndex;
  // Menus and open lists: this toolbar's (or its pop-up's) keep the pop-up
  // open, another toolbar's close it.
  const auto onThis = [this](const TControl* C) {
    return C && (C->Parent == this || (OverflowForm && C->Parent == OverflowForm->Bar));
  };
  const TCommandBarButton* menuButton = OpenMenuButton();
  bool own = onThis(menuButton), other = menuButton && !own;
  if (band)
    for (TCommandBar* bar : band->Toolbars) {
      if (!bar) continue;
      // Looks at every toolbar and its pop-up for an open list, as a list counts as this bar's own
      // even when its box sits in the pop-up.
      for (TCommandBar* b : {bar, bar->OverflowForm ? bar->OverflowForm->Bar : nullptr}) {
        if (!b) continue;
        for (TControl* c : b->Items)
          if (auto* box = dynamic_cast<TCommandBarComboBox*>(c); box && box->GetDroppedDown())
            (onThis(box) ? own : other) = true;
      }
    }
  v.OwnMenuActive = own;
  v.OtherMenuActive = other;
  if (OverflowForm && OverflowForm->HandleAllocated())
    if (const HWND focus = GetFocus(); focus)
      v.FocusInPopup = focus == OverflowForm->Handle || IsChild(OverflowForm->Handle, focus);
  if (const TDoc* doc = GetActiveDoc()) v.DocumentTracking = doc->IsWindowTracking();
  return v;
}

void TCommandBar::CheckOverflow(const TOverflowView& View) {
  if (!HasOverflow) return;
  switch (Overflow.Check(now(), View)) {
    case TOverflowAction::Open:
      // OpenOverflow returns at once when the flag is set. Clearing it first makes the decision of
      // Overflow.Check count even if the flag disagreed with it; the close case sets the flag for
      // the same reason.
      OverflowOpen = false;
      OpenOverflow();
      break;
    case TOverflowAction::Close:
      OverflowOpen = true;
      CloseOverflow();
      break;
    case TOverflowAction::None:
      break;
  }
}

bool TCommandBar::IsOnRowStrip(int X, int Y) const {
  if (IsOverflowBar || !Customizable || !customizing() ||
      Tag != ToolbarCustomizeSession().ToolbarIndex)
    return false;
  // The strip is the lowest three pixels, without three at each end. On a 200 x 30 bar that is x 3
  // to 196 and y 27 to 29.
  return X >= 3 && X < Width - 3 && Y >= Height - 3 && Y < Height;
}

std::int32_t TCommandBar::trackedRows() {
  const TToolbarMetrics& m = ToolbarMetrics();
  const POINT origin = ClientToScreenPoint(POINT{0, 0});
  return static_cast<std::int32_t>(
      std::nearbyint(static_cast<double>(TrackLineY - origin.y - m.Spacing) / (m.Button + m.Spacing)));
}

void TCommandBar::invertTrackLine() {
  const POINT origin = ClientToScreenPoint(POINT{0, 0});
  // Inverting the same place twice restores the screen, so every call that shows the line needs a
  // second one at an unchanged TrackLineY to remove it. It is drawn on the screen itself because
  // it can lie outside the bar.
  if (HDC dc = GetDC(nullptr)) {
    const RECT line{origin.x, TrackLineY, origin.x + Width, TrackLineY + 2};
    InvertRect(dc, &line);
    ReleaseDC(nullptr, dc);
  }
}

void TCommandBar::stopRowResize() {
  if (!ResizingRows) return;
  invertTrackLine();
  // Cleared before the capture is released, so a capture message arriving meanwhile finds no
  // resize to stop and can't invert the line again.
  ResizingRows = 0;
  if (GetCaptureControl() == this) SetCaptureControl(nullptr);
}

void TCommandBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && !(Shift & ssDouble) && IsOnRowStrip(X, Y)) {
    // Remembers how far the mouse is from the line's starting place, three pixels above the
    // bottom, so the line doesn't jump on the first move. A double click is left out because
    // DblClick resets the rows.
    ResizeGrabOffset = Height - Y - 3;
    TrackLineY = ClientToScreenPoint(POINT{0, 0}).y + Height - 3;
    invertTrackLine();
    SetCaptureControl(this);
    ResizingRows = 1;
    return;
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCommandBar::MouseMove(TShiftState Shift, int X, int Y) {
  if (ResizingRows) {
    const TToolbarMetrics& m = ToolbarMetrics();
    std::int32_t rows = ToolbarRowsAt(Y, ResizeGrabOffset, m.Button, m.Spacing);
    // A band at the top has at most so many rows: the line stops there.
    if (BandAtTop) rows = std::min(rows, MaxCommandRows);
    // The line moves only when the row count changes, so it jumps from row to row. It is inverted
    // once at the old place and once at the new one.
    if (rows != trackedRows()) {
      invertTrackLine();
      TrackLineY = ClientToScreenPoint(POINT{0, 0}).y + m.Spacing + rows * (m.Button + m.Spacing) - 2;
      invertTrackLine();
    }
    return;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCommandBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (ResizingRows) {
    // A drag always leaves at least one row, as DblClick passes 0 to mean the default number.
    const std::int32_t rows = std::max(1, trackedRows());
    stopRowResize();
    if (SetDraggedToolbarRows(CurrentToolbarSettings(), static_cast<std::int32_t>(Tag), rows, !BandAtTop) &&
        ToolbarCustomizeSession().LayoutChanged)
      ToolbarCustomizeSession().LayoutChanged();
    return;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCommandBar::DblClick() {
  POINT p{};
  // The event brings no coordinates, so the position is taken from the cursor.
  GetCursorPos(&p);
  const POINT at = ScreenToClientPoint(p);
  if (IsOnRowStrip(at.x, at.y)) {
    // Back to the default rows.
    if (SetDraggedToolbarRows(CurrentToolbarSettings(), static_cast<std::int32_t>(Tag), 0, !BandAtTop) &&
        ToolbarCustomizeSession().LayoutChanged)
      ToolbarCustomizeSession().LayoutChanged();
    return;
  }
  TCustomControl::DblClick();
}

std::int32_t TCommandBar::GetCursorAt(std::int32_t X, std::int32_t Y) {
  // During a resize the cursor stays the same even when the mouse has left the strip.
  if (ResizingRows || IsOnRowStrip(X, Y)) return RowStripCursor;
  return TCustomControl::GetCursorAt(X, Y);
}

void TCommandBar::Dispatch(TMessage& M) {
  // If another window takes the capture or the mode is cancelled, the line is removed and the rows
  // stay as they were; only MouseUp applies a new count.
  if ((M.Msg == WM_CANCELMODE || (M.Msg == WM_CAPTURECHANGED && M.LParam != 0)) && ResizingRows) stopRowResize();
  if (M.Msg == WM_TIMER && M.WParam == OverflowTimerId) {
    CheckOverflow(lookAtMouse());
    CheckExtendedTip();
    return;
  }
  // Paint fills the whole area, so erasing first would only cause flicker.
  if (M.Msg == WM_ERASEBKGND) {
    M.Result = 1;
    return;
  }
  TCustomControl::Dispatch(M);
}

void TCommandBar::InvalidateBottomEdge() {
  if (!HandleAllocated()) return;
  const RECT r{0, std::max(0, Height - 2), Width, Height};
  InvalidateRect(Handle, &r, TRUE);
}

void TCommandBar::Paint() {
  TCanvas* c = Canvas.get();
  const TToolbarBackground& bg = ToolbarBackground();
  c->Brush->WriteColor(bg.Color);
  c->FillRect(RECT{0, 0, Width, Height});
  const TColor edge = ToolbarColors().Interface[1];
  c->Brush->WriteColor(edge);
  if (EdgeLines & 1) c->FillRect(RECT{0, 0, 1, Height});
  if (EdgeLines & 2) c->FillRect(RECT{Width - 1, 0, Width, Height});
  if ((EdgeLines & 4) && !(Stripe && BandAtTop)) c->FillRect(RECT{0, 0, Width, 1});
  // With a top band the bottom line is left out while a pop-up with commands is open, so that
  // toolbar and pop-up look like one piece. It remains when the pop-up is empty.
  if ((EdgeLines & 8) && (!BandAtTop || !OverflowOpen || OverflowEmpty())) c->FillRect(RECT{0, Height - 1, Width, Height});
  if (Stripe && !customizing()) {
    c->Brush->WriteColor(ContextStripe);
    // The three-pixel stripe of a context toolbar runs along the top in a top band. At the side it
    // is on the right if the pop-up opens left, otherwise on the left.
    if (BandAtTop) c->FillRect(RECT{1, 0, Width - 1, 3});
    else if (OpensLeft) c->FillRect(RECT{Width - 3, 1, Width, Height - 1});
    else c->FillRect(RECT{0, 1, 3, Height - 1});
  }
  // The pop-up is outlined together with its owner, so the owner's Tag and Customizable are
  // tested.
  const TCommandBar* home = IsOverflowBar && OwnerBar ? OwnerBar : this;
  if (customizing() && home->Customizable && home->Tag == ToolbarCustomizeSession().ToolbarIndex) {
    TOutlineRequest r;
    r.Width = Width;
    r.Height = Height;
    r.SideBand = !BandAtTop;
    r.OverflowBar = IsOverflowBar;
    r.OpensLeft = OpensLeft;
    r.Index = static_cast<std::int32_t>(Tag);
    r.EdgeLines = EdgeLines;
    r.PopupShowing = OverflowOpen && !OverflowEmpty();
    for (const TOutlineStrip& strip : CustomizationOutline(r)) {
      c->Brush->WriteColor(static_cast<TColor>(strip.Color));
      c->FillRect(strip.Rect);
    }
  }
  // While the Format Brush is the tool, the boxes it would change are framed.
  if (!customizing() && CommandBarHooks().BrushChanges) {
    c->Brush->WriteColor(static_cast<TColor>(OutlineRed));
    for (TControl* item : Items)
      if (dynamic_cast<TCommandBarComboBox*>(item) && item->Visible &&
          CommandBarHooks().BrushChanges(static_cast<TCommandId>(item->Tag)))
        for (std::int32_t out = 1; out <= 2; ++out)
          c->FrameRect(RECT{item->Left - out, item->Top - out, item->Left + item->Width + out,
                            item->Top + item->Height + out});
  }
  // The personalization frame around the band runs over its toolbars.
  if ((PersonalizeHighlight() & hlToolbarBand) && band && !IsOverflowBar)
    DrawHighlightFrame(*band, ClientToScreenPoint(POINT{0, 0}), *c);
}

// ---- TCommandBarBand ------------------------------------------------------------

const TClassInfo& TCommandBarBand::StaticClass() {
  static const TClassInfo info{"TCommandBarBand", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TCommandBarBand(o); },
                               {}};
  return info;
}

TCommandBarBand::TCommandBarBand(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags = static_cast<std::uint16_t>(StyleFlags | sfOpaque);
  for (int k = 0; k < 2; ++k) {
    auto* b = new TCommandBarButton(this);
    b->Flat = false;
    // These tags are for a top band; Arrange changes them to 151122 and 151123 when the band is at
    // the side. Render tests the first pair to show their real enabled state while customizing.
    b->Tag = 151120 + k;
    b->ImageIndex = std::max(0, GetCommandImageIndex(151120 + k));
    b->SetBounds(0, 0, 24, 24);
    b->Visible = false;
    b->OnClick = [this](TObject* Sender) { ScrollClick(Sender); };
    b->SetParent(this);
    ScrollButtons[static_cast<std::size_t>(k)] = b;
  }
}

TCommandBarBand::~TCommandBarBand() {
  if (band == this) band = nullptr;
}

void TCommandBarBand::MakeToolbars() {
  // The toolbars are made once only; later changes go through RebuildToolbars.
  if (Toolbars[0]) return;
  for (int i = 0; i < ToolbarCount; ++i) {
    auto* bar = new TCommandBar(this);
    bar->Tag = i;
    // HasOverflow, Tag and OnClick are set before the bar gets its parent and is first built,
    // because CreateWindowHandle tests the first and the pop-up's form copies the other two.
    bar->HasOverflow = true;
    bar->Stripe = i >= FirstContextToolbar && i <= LastContextToolbar;
    bar->Customizable = true;
    bar->ExtendedTips = CurrentToolbarSettings().AdvancedTooltips && i != HelpToolbar;
    // A click on a free part of the bar chooses it while customizing and does nothing otherwise.
    bar->OnClick = [i](TObject*) {
      if (customizing()) ChooseToolbarForCustomization(i);
    };
    bar->Visible = false;
    bar->SetParent(this);
    Toolbars[static_cast<std::size_t>(i)] = bar;
  }
  RebuildToolbars();
}

void TCommandBarBand::RebuildToolbars() {
  const TToolbarSettings& s = CurrentToolbarSettings();
  for (int i = 0; i < ToolbarCount; ++i) {
    TCommandBar* bar = Toolbars[static_cast<std::size_t>(i)];
    if (!bar) continue;
    bar->BandAtTop = !Side;
    bar->EdgeLines = Side ? 7 : 3;
    bar->ExtendedTips = s.AdvancedTooltips && i != HelpToolbar;
    // At the side each toolbar has its own number of rows, while a top band uses one number for
    // all.
    const std::int32_t rows = Side ? s.GetSideToolbarRows(i) : s.CommandRows;
    const std::int32_t width = Side ? s.GetSideBandWidth() : s.GetToolbarWidth(i);
    bar->SetBounds(bar->Left, bar->Top, width, bar->Height);
    bar->BuildButtons(s.CommandsOf(i), 0, 0, i, rows, width);
  }
}

std::int32_t TCommandBarBand::NeededHeight() const {
  // The tallest toolbar in VisibleSet decides, where bit i stands for toolbar i, so 5 means
  // toolbars 0 and 2. With none visible the result is 0, which ApplyToolbarLayout raises to 1.
  std::int32_t h = 0;
  for (int i = 0; i < ToolbarCount; ++i)
    if (Toolbars[static_cast<std::size_t>(i)] && (VisibleSet >> i & 1u))
      h = std::max(h, Toolbars[static_cast<std::size_t>(i)]->Height);
  return h;
}

// Places the visible toolbars along the band and shows or hides their windows, scrolling when they
// don't fit. With KeepPopups the bars keep their width and open pop-ups stay open, as
// ExecuteFromToolbar needs when it brings a toolbar into view.
void TCommandBarBand::Arrange(bool KeepPopups) {
  if (!Toolbars[0]) return;
  for (TCommandBar* bar : Toolbars)
    if (bar) bar->HideExtendedTip();
  TBandRequest r;
  for (int j = 0; j < ToolbarCount; ++j) {
    TCommandBar* bar = Toolbars[static_cast<std::size_t>(j)];
    // Lengths run along the band: heights at the side, widths at the top. The document bar counts
    // with its present width, the others with the width in the settings.
    r.Lengths[static_cast<std::size_t>(j)] =
        Side ? bar->Height : (j == DocumentBarToolbar ? bar->Width : CurrentToolbarSettings().GetToolbarWidth(j));
  }
  r.VisibleSet = VisibleSet;
  r.BandLength = Side ? Height : Width;
  r.Side = Side;
  r.ScrollButtonLength = ScrollButtons[0]->Width;
  r.FirstShown = FirstShown;
  const TBandLayout l = ArrangeBand(r);
  // Painting waits until everything is placed; then only what moved, came or
  // went is repainted (all of the band when scrolling starts or stops).
  const bool frozen = HandleAllocated() && Visible;
  if (frozen) SendMessageW(Handle, WM_SETREDRAW, FALSE, 0);
  bool whole = Scrolling != l.Scrolling;
  RECT changed{0, 0, 0, 0};
  auto addChange = [&changed](const RECT& R) {
    if (IsRectEmpty(&R)) return;
    // The first change replaces the empty rectangle and later ones widen it, so a single area
    // covers everything that moved.
    if (IsRectEmpty(&changed)) changed = R;
    else UnionRect(&changed, &changed, &R);
  };
  Scrolling = l.Scrolling;
  FirstShown = l.FirstShown;
  for (int k = 0; k < 2; ++k) {
    TCommandBarButton* b = ScrollButtons[static_cast<std::size_t>(k)];
    b->Visible = Scrolling;
    if (!Scrolling) continue;
    const RECT was = b->GetBoundsRect();
    const bool wasEnabled = b->Enabled;
    b->Tag = Side ? 151122 + k : 151120 + k;
    b->ImageIndex = std::max(0, GetCommandImageIndex(static_cast<TCommandId>(b->Tag)));
    b->Enabled = k == 0 ? l.BackEnabled : l.ForwardEnabled;
    if (Side) b->SetBounds((Width - b->Width) / 2, k == 0 ? 1 : Height - b->Height - 1, b->Width, b->Height);
    else b->SetBounds(k == 0 ? 0 : Width - b->Width, (Height - b->Height) / 2, b->Width, b->Height);
    const RECT now = b->GetBoundsRect();
    if (!EqualRect(&was, &now) || wasEnabled != b->Enabled) {
      addChange(was);
      addChange(now);
    }
  }
  for (int j = 0; j < ToolbarCount; ++j) {
    TCommandBar* bar = Toolbars[static_cast<std::size_t>(j)];
    const TBandPlacement& p = l.Toolbars[static_cast<std::size_t>(j)];
    const RECT was = bar->GetBoundsRect();
    const bool wasShown = bar->Visible;
    // A pop-up opens to the left from a band at the right edge. In a top band only the document
    // bar's does, and only while the Help toolbar is visible and nothing scrolls.
    bar->OpensLeft = (Side && AtRight) || (!Side && !Scrolling && j == DocumentBarToolbar && (VisibleSet >> HelpToolbar & 1u));
    if (!p.Shown) {
      if (bar->OverflowOpen) bar->CloseOverflow();
      bar->Visible = false;
      // Its window goes too, or it stays on screen over the scroll button.
      if (bar->Handle) ShowWindow(bar->Handle, SW_HIDE);
      if (wasShown) addChange(was);
      continue;
    }
    if (Side) bar->SetBounds(0, p.Pos, bar->Width, bar->Height);
    else bar->SetBounds(p.Pos, 0, KeepPopups ? bar->Width : p.Length, bar->Height);
    if (j == HelpToolbar && !Side) bar->ShiftControls(l.HelpShift);
    bar->Visible = true;
    if (bar->Handle) ShowWindow(bar->Handle, SW_SHOWNA);
    // Windows inside it (the document bar) show with it.
    bar->UpdateControlState();
    const RECT now = bar->GetBoundsRect();
    if (!wasShown || !EqualRect(&was, &now)) {
      if (wasShown) addChange(was);
      addChange(now);
      // An open pop-up follows its toolbar.
      if (!KeepPopups && bar->OverflowOpen) {
        // Closing and opening again makes OpenOverflow compute the place of pop-up and banner from
        // the toolbar's new position.
        bar->CloseOverflow();
        bar->OpenOverflow();
      }
    }
  }
  if (frozen) {
    // Drawing must be switched on again before the area is marked for repainting, since requests
    // made while it is off have no effect.
    SendMessageW(Handle, WM_SETREDRAW, TRUE, 0);
    if (whole) RedrawWindow(Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    else if (!IsRectEmpty(&changed)) RedrawWindow(Handle, &changed, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  } else {
    Invalidate();
  }
}

void TCommandBarBand::ScrollClick(TObject* Sender) {
  const bool forward = Sender == ScrollButtons[1];
  // Only the first shown toolbar changes here. Arrange then places the toolbars and sets which of
  // the two scroll buttons is enabled.
  FirstShown = ScrollBandFirstShown(FirstShown, forward, VisibleSet);
  Arrange(false);
}

void TCommandBarBand::UpdateAll() {
  for (int i = 0; i < ToolbarCount; ++i)
    if (Toolbars[static_cast<std::size_t>(i)] && (VisibleSet >> i & 1u)) Toolbars[static_cast<std::size_t>(i)]->UpdateButtons();
#ifdef QUILLORA_HAVE_SHELL_PASSES
  // Cleared only after every visible toolbar has been updated, as each reads the flag to decide
  // whether to refresh its style box.
  PassState().StylesChanged = false;
#endif
  RefreshBanner();
}

void TCommandBarBand::RefreshBanner() {
  if (!CurrentToolbarSettings().Banners || !banner || !banner->BannerBar) return;
  // Runs at the end of every update, so it stops here while the caption is unchanged. A new
  // caption can need another size, hence the closing and reopening below.
  if (bannerCaption(banner->BannerBar) == banner->BannerText) return;
  for (TCommandBar* bar : Toolbars)
    if (bar && bar->OverflowOpen) {
      bar->CloseOverflow();
      bar->OpenOverflow();
    }
  banner->Invalidate();
}

void TCommandBarBand::CloseOverflowMenus() {
  for (TCommandBar* bar : Toolbars)
    if (bar && bar->OverflowOpen) bar->CloseOverflow();
  // Forgets the button without closing a menu. ApplyToolbarLayout calls this before it rebuilds
  // the bars and so frees their buttons.
  openMenuButton = nullptr;
}

// Runs a command as if its toolbar control had been used, and returns true as soon as a visible
// toolbar has it. Each toolbar's own controls are searched before its pop-up. A false result means
// the command is disabled or on no visible toolbar.
bool TCommandBarBand::ExecuteFromToolbar(TCommandId Id) {
  if (!isEnabled(Id)) return false;
  for (int i = 0; i < ToolbarCount; ++i) {
    TCommandBar* bar = Toolbars[static_cast<std::size_t>(i)];
    if (!bar || !(VisibleSet >> i & 1u)) continue;
    TControl* found = nullptr;
    bool onOverflow = false;
    for (TControl* c : bar->Items)
      if (c->Tag == Id) {
        found = c;
        break;
      }
    if (!found && bar->OverflowForm)
      for (TControl* c : bar->OverflowForm->Bar->Items)
        if (c->Tag == Id) {
          found = c;
          onOverflow = true;
          break;
        }
    if (!found) continue;
    if (!bar->Visible) {
      // The toolbar is in the visible set but scrolled out of view, so the band starts at it from
      // now on.
      FirstShown = i;
      Arrange(true);
    }
    if (onOverflow) bar->OpenOverflow();
    if (auto* box = dynamic_cast<TComboBox*>(found)) {
      if (box->Handle) {
        ::SetFocus(box->Handle);
        // Posted and not sent, so the list opens only after the current message has been dealt
        // with.
        PostMessageW(box->Handle, CB_SHOWDROPDOWN, 1, 0);
      }
    } else if (auto* b = dynamic_cast<TCommandBarButton*>(found)) {
      // For these commands the menu is shown here. Any other button gets a normal Click, which
      // runs its click handler.
      if (b->DropDownMenu && (Id == 4040 || Id == 9235 || Id == 15640 || Id == 15940 || Id == 15950 || Id == 16170)) {
        // A click on the button runs this; its release must not open the menu again.
        b->MenuShownByClick = b->Pressed;
        openMenuButton = b;
        b->DropDownMenu->PopupComponent = b;
        const POINT at = b->ClientToScreenPoint(POINT{0, b->Height});
        b->DropDownMenu->Popup(at.x, at.y);
        if (openMenuButton == b) openMenuButton = nullptr;
      } else {
        b->Click();
      }
    }
    return true;
  }
  return false;
}

bool TCommandBarBand::IsIdle() {
  // The band counts as in use while a menu or pop-up is open or the keyboard focus is in one of
  // its toolbars.
  if (openMenuButton) return false;
  HWND focus = GetFocus();
  for (TCommandBar* bar : Toolbars) {
    if (!bar) continue;
    if (bar->OverflowOpen) return false;
    if (focus && bar->Handle && (focus == bar->Handle || IsChild(bar->Handle, focus))) return false;
  }
  return true;
}

void TCommandBarBand::Paint() {
  TCanvas* c = Canvas.get();
  c->Brush->WriteColor(ToolbarBackground().Color);
  c->FillRect(RECT{0, 0, Width, Height});
  c->Brush->WriteColor(ToolbarColors().Interface[1]);
  if (Side) {
    // The line is on the side facing the document: the left edge of a band at the right, otherwise
    // the right edge.
    if (AtRight) c->FillRect(RECT{0, 0, 1, Height});
    else c->FillRect(RECT{Width - 1, 0, Width, Height});
  }
#ifdef QUILLORA_HAVE_SHELL_PASSES
  // A band that hides itself is closed off from the document below.
  else if (ToolbarsAutoHide()) {
    c->FillRect(RECT{0, Height - 1, Width, Height});
  }
#endif
  if (PersonalizeHighlight() & hlToolbarBand) DrawHighlightFrame(*this, ClientToScreenPoint(POINT{0, 0}), *c);
  if (PaintHook) PaintHook(*c);
}

void TCommandBarBand::Dispatch(TMessage& M) {
  if (M.Msg == WM_SIZE) {
    // The inherited handling comes first, so Arrange works with the new size.
    TCustomControl::Dispatch(M);
    Arrange(false);
    return;
  }
  TCustomControl::Dispatch(M);
}

TCommandBarBand* GetCommandBarBand() { return band; }

void ChooseToolbarForCustomization(std::int32_t Index) {
  TToolbarCustomizeSession& session = ToolbarCustomizeSession();
  // Choosing the same toolbar again changes nothing, so entering box after box on it causes no
  // repaint or callback.
  if (Index < 0 || Index >= ToolbarCount || session.ToolbarIndex == Index) return;
  session.ToolbarIndex = Index;
  if (session.ToolbarChosen) session.ToolbarChosen(Index);
  // The outline moves to it.
  if (band)
    for (TCommandBar* bar : band->Toolbars)
      if (bar) {
        bar->Invalidate();
        if (bar->OverflowForm) bar->OverflowForm->Bar->Invalidate();
      }
}

TCommandBarBand* CreateCommandBarBand(TWinControl& Form) {
  auto* b = new TCommandBarBand(&Form);
  b->Align = alTop;
  // A height of 1 is only a start; ApplyToolbarLayout sets the real one after the toolbars are
  // built.
  b->SetBounds(0, 0, Form.Width, 1);
  b->SetParent(&Form);
  band = b;
  return b;
}

TToolbarLayoutHooks& ToolbarLayoutHooks() {
  static TToolbarLayoutHooks hooks;
  return hooks;
}

// Applies changed toolbar settings to everything that shows them. The order matters: style, then
// pictures and metrics, then the bars built from them, then the band's size, the placing and the
// button states.
void ApplyToolbarLayout() {
  TCommandBarBand* b = GetCommandBarBand();
  if (b) {
    for (TCommandBar* bar : b->Toolbars)
      if (bar) bar->HideExtendedTip();
  }
  // The main window is not drawn while its bars change; it is unlocked
  // whatever happens.
  TMainForm* main = GetMainForm();
  const HWND window = main ? main->Handle : nullptr;
  struct TDrawingLock {
    bool Locked = false;
    // Windows allows one locked window at a time, so the call can fail. Locked remembers whether
    // it worked, and only then does the destructor unlock.
    explicit TDrawingLock(HWND W) : Locked(W && LockWindowUpdate(W)) {}
    ~TDrawingLock() {
      if (Locked) LockWindowUpdate(nullptr);
    }
  } lock(window);
  // The layout of the style the options name (the style commands change only the option).
  ToolbarLayouts().Style = Options.View.ToolbarStyle == 1 ? 1 : 0;
  const TToolbarSettings& s = CurrentToolbarSettings();
  // Must come before the bars are rebuilt, because a new button takes its glyph size from the
  // metrics.
  LoadToolbarImages(s.CompactSpacing, s.ButtonSize);
  const TToolbarLayoutHooks& hooks = ToolbarLayoutHooks();
  if (hooks.RefreshControlBoard) hooks.RefreshControlBoard();
  // The windows' icons are drawn on the toolbar background.
  if (TDocDispatcher* d = GetDocDispatcher()) d->UpdateWindowIcons();
  // The floating toolbars are made again, at the new size, when next needed.
  FreeBrowseToolbar();
  if (hooks.FreeOtherToolbars) hooks.FreeOtherToolbars();
  if (b) {
    b->CloseOverflowMenus();
    b->RebuildToolbars();
    if (b->Side) b->SetBounds(b->Left, b->Top, std::max(1, CurrentToolbarSettings().GetSideBandWidth()), b->Height);
    else b->SetBounds(b->Left, b->Top, b->Width, std::max(1, b->NeededHeight()));
    // Called explicitly because SetBounds leads to an Arrange only when the band's size really
    // changes, while the rebuilt bars always need placing.
    b->Arrange(false);
    b->UpdateAll();
  }
  if (hooks.RelayoutDocBar) hooks.RelayoutDocBar();
  if (main) main->UpdateUI();
  // Unlocked before the end so that the window can be drawn below. Clearing Locked keeps the
  // destructor from unlocking a second time.
  if (lock.Locked) {
    LockWindowUpdate(nullptr);
    lock.Locked = false;
  }
  if (!window) return;
  UpdateWindow(window);
  // The menu bar's glyphs follow the new size.
  SendMessageW(window, WM_SETREDRAW, FALSE, 0);
  DrawMenuBar(window);
  SendMessageW(window, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}
