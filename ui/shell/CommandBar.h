#pragma once
// The toolbars: `TCommandBarButton` (the owner-painted button of every
// toolbar), `TCommandBar` (one toolbar of buttons and combo boxes built from a
// list of command ids, with its overflow pop-up) and `TCommandBarBand` (the
// strip of the main window that holds the 30 toolbars and scrolls them).
// Geometry comes from CommandBarLayout.h and BandLayout.h, looks from
// ButtonShading.h, the pop-up's timing from OverflowTiming.h.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/pictures/Raster.h"
#include "ui/commands/CommandIds.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/Form.h"
#include "ui/shell/ButtonShading.h"
#include "ui/shell/CommandBarLayout.h"
#include "ui/shell/OverflowTiming.h"
#include "ui/shell/ToolbarCustomization.h"
#include "ui/shell/ToolbarTips.h"

class TPopupMenu;
class TCommandBar;

// What the toolbars ask of the program above them; tests fill their own.
struct TCommandBarHooks {
  // The command manager's answers (empty: enabled, unchecked).
  std::function<bool(TCommandId)> IsEnabled;
  std::function<std::uint8_t(TCommandId)> GetCheckState;
  std::function<void(TCommandId)> Execute;
  std::function<std::string(TCommandId, bool WithHotKey)> CommandName;
  std::function<bool()> CustomizationMode;
  // The program is still starting: every button paints as enabled.
  std::function<bool()> StartingUp;
  // The tick count the overflow timing is measured with.
  std::function<std::uint32_t()> Now;
  // The extended tip of a command, with the viewer's marks.
  std::function<std::string(TCommandId)> CommandTip;
  // The last highlight (704) and font colour (705) chosen.
  std::function<TColor(TCommandId)> LastColor;
  // The menu a button opens: its arrow part's (Arrow) or its whole face's;
  // nil for none.
  std::function<TPopupMenu*(TCommandId, bool Arrow)> DropDownMenu;
  // While the Format Brush is the mouse tool: whether it would change what
  // the combo box of that id shows (false otherwise).
  std::function<bool(TCommandId)> BrushChanges;
  // The combo boxes' selection and key handlers.
  std::function<void(TComboBox*)> ComboBoxClick;
  std::function<void(TComboBox*, char&)> ComboBoxKeyPress;
};
TCommandBarHooks& CommandBarHooks();

class TCommandBarButton : public TGraphicControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCommandBarButton(TComponent* AOwner);

  std::int32_t HomeLeft = 0;
  bool Hot = false;
  std::int32_t ListIndex = 0;
  std::int32_t ImageIndex = 0;
  std::uint8_t State = 0;  // 0 up, 1 down, 2 mixed
  bool Pressed = false;
  std::int32_t GlyphWidth = 0, GlyphHeight = 0;
  bool Flat = true;
  bool Framed = false;
  TCommandBarButton* LinkedButton = nullptr;
  bool IsSplit = false;
  bool IsArrowPart = false;
  TPopupMenu* DropDownMenu = nullptr;
  // The click's own command showed the drop-down menu already.
  bool MenuShownByClick = false;

  void SetState(std::uint8_t Down);
  void Paint() override;
  // The button's look as a 32-bit picture of its size.
  TRaster Render(bool HotLook, bool Captured);

 protected:
  ~TCommandBarButton() override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Buttons that draw their own face do it here, on the white face with the
  // glyph, before it is shaded like any other; they may also set what the
  // shading needs to know of them.
  virtual void DrawFace(TRaster& Face, TShadeParams& Params);
};

// A button smaller than the toolbar's images: it shows the whole image of
// command Glyph made small, where a plain button would show only the image's
// top-left corner.
class TScaledGlyphButton : public TCommandBarButton {
 public:
  TScaledGlyphButton(TComponent* AOwner, TCommandId AGlyph) : TCommandBarButton(AOwner), Glyph(AGlyph) {}

 protected:
  void DrawFace(TRaster& Face, TShadeParams& Params) override;

 private:
  TCommandId Glyph;
};

// The button whose drop-down menu is open.
TCommandBarButton*& OpenMenuButton();

// The pop-up that holds a toolbar's overflow bar.
class TExtCommandBarForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TExtCommandBarForm(TCommandBar* Owner);
  TCommandBar* Bar = nullptr;

 protected:
  void Dispatch(TMessage& Message) override;
};

class TRichViewer;

// The extended tool tip: after the mouse rested on a toolbar control for more
// than 3 seconds, the command's name, hot key and description. One for all
// toolbars.
class TCommandBarExtHintWindow : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCommandBarExtHintWindow(TComponent* AOwner);
  TRichViewer* Viewer = nullptr;
  TCommandBar* TipBar = nullptr;

 protected:
  ~TCommandBarExtHintWindow() override;
  void Dispatch(TMessage& Message) override;
};
TCommandBarExtHintWindow* ExtendedTipWindow(bool Create);
// Hides the extended tip of every toolbar.
void CloseAllExtendedTips();

// The banner under an open overflow pop-up: the toolbar's name, or a count
// of the objects in the selection it works on. One for all toolbars.
class TCommandBarCatHintWindow : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCommandBarCatHintWindow(TComponent* AOwner);
  std::string BannerText;
  RECT BannerRect{};
  TCommandBar* BannerBar = nullptr;
  // Places the banner under the pop-up's screen rectangle.
  void SetPosition(const RECT& Popup);
  void Paint() override;

 protected:
  ~TCommandBarCatHintWindow() override;
  void Dispatch(TMessage& Message) override;
};
// The banner (made on first need, nil before).
TCommandBarCatHintWindow* ToolbarBanner(bool Create);
// What the banner counts in the active document's selection.
std::function<TBannerCounts()>& BannerCountsHook();

// BuildButtons flags.
constexpr std::int32_t bfKeepSize = 1;
constexpr std::int32_t bfPalette = 2;

class TCommandBar : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCommandBar(TComponent* AOwner);

  std::int32_t RowCount = 0;
  bool HasOverflow = false;
  bool OverflowOpen = false;
  bool IsOverflowBar = false;
  std::uint8_t EdgeLines = 0;  // bit 0 left, 1 right, 2 top, 3 bottom
  bool ExtendedTips = false;
  bool Stripe = false;
  bool Customizable = false;
  bool OpensLeft = false;
  bool BandAtTop = true;
  TExtCommandBarForm* OverflowForm = nullptr;
  TCommandBar* OwnerBar = nullptr;
  TOverflowTimer Overflow;
  // The last layout's items and where the overflow began.
  TBarLayout Layout;
  // The controls made by the last BuildButtons, in item order.
  std::vector<TControl*> Items;

  // Replaces every control: Ids from Start, Rows (NoBarRowLimit for none) of Width.
  void BuildButtons(const std::vector<TCommandId>& Ids, std::int32_t Start, std::int32_t Flags, std::int32_t Index,
                    std::int32_t Rows, std::int32_t Width);
  void UpdateButtons();
  void OpenOverflow();
  void CloseOverflow();
  // The open pop-up comes to the top with its banner shown again at its place.
  void RaiseOverflow();
  // One step of the 50 ms timer; View is what the timer sees.
  void CheckOverflow(const TOverflowView& View);
  bool OverflowEmpty() const;
  // The list index of one of this toolbar's controls (-1 when not one).
  std::int32_t ListIndexOf(const TControl* Control) const;
  // Whether a screen point lies on this toolbar or its pop-up (or owner).
  bool IsOverOwnBars(POINT Screen);
  // The control under the mouse for the extended tip (HoverStart 0: none).
  TControl* HoverControl = nullptr;
  TCommandId HoverCommand = 0;
  std::uint32_t HoverStart = 0;
  void StartHover(TControl* Control);
  void HideExtendedTip();
  bool IsExtendedTipShown() const;
  // One step of the timer's tip check (after the overflow check).
  void CheckExtendedTip();
  // Moves every control by Dx from its home position (Help at the band's end).
  void ShiftControls(std::int32_t Dx);
  // Repaints the lowest rows only (where the bottom edge line is drawn).
  void InvalidateBottomEdge();
  void Paint() override;
  // While a customization drag is over the toolbar: its image without a
  // mark (taken when the drag enters) and the image last shown, with the
  // mark inverted in it when the drop would be taken.
  std::unique_ptr<TBitmap> DropSnapshot, DropCanvas;
  bool DragInside = false;
  bool DropMarkShown = false;
  RECT DropMark{};
  // Dragging the bottom strip of the toolbar being customized to set its
  // rows (at the top, the band's rows): the tracking line's screen y and where the strip was grabbed.
  std::uint8_t ResizingRows = 0;
  std::int32_t TrackLineY = 0;
  std::int32_t ResizeGrabOffset = 0;
  // Whether (X, Y) lies on that strip (false on any other toolbar).
  bool IsOnRowStrip(int X, int Y) const;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  std::int32_t GetCursorAt(std::int32_t X, std::int32_t Y) override;

 protected:
  ~TCommandBar() override;
  void Dispatch(TMessage& Message) override;
  void CreateWindowHandle(const TCreateParams& Params) override;

 private:
  std::vector<TCommandId> ids_;
  // Customization by dragging: the controls of the toolbar being customized
  // and of the dialog's palette are dragged; this toolbar takes the drops.
  void wireCustomizationDrag(bool Palette);
  TInsertRequest insertRequest() const;
  bool dragOver(TObject* Source, int X, int Y);
  void dropItem(TObject* Source, int X, int Y);
  void snapshotForDrag();
  // Shows the image with the mark at Mark (nil: without a mark).
  void showDropMark(const POINT* Mark);
  void endDragView();
  // The rows the tracking line stands for, and the line drawn or erased
  // (inverted on the screen).
  std::int32_t trackedRows();
  void invertTrackLine();
  void stopRowResize();
  TControl* makeItem(const TBarItem& Item, std::int32_t Index, bool Palette);
  TOverflowView lookAtMouse();
};

class TCommandBarBand : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCommandBarBand(TComponent* AOwner);

  // Draws over the band after it painted itself (the personalization
  // wizard's highlight frame while it points at the toolbars).
  std::function<void(TCanvas&)> PaintHook;
  std::array<TCommandBar*, 30> Toolbars{};
  std::uint32_t VisibleSet = 0;
  std::int32_t FirstShown = 0;
  bool Scrolling = false;
  std::array<TCommandBarButton*, 2> ScrollButtons{};
  bool Side = false;
  bool AtRight = false;

  // Makes the 30 toolbars from the current layout (once) and rebuilds them.
  void MakeToolbars();
  void RebuildToolbars();
  void Arrange(bool KeepPopups);
  void ScrollClick(TObject* Sender);
  void UpdateAll();
  // The banner's caption changed (what it counts in the selection): open
  // pop-ups are opened again and the banner repainted.
  void RefreshBanner();
  void CloseOverflowMenus();
  bool ExecuteFromToolbar(TCommandId Id);
  bool IsIdle();
  // The height the band needs for its tallest switched-on toolbar.
  std::int32_t NeededHeight() const;
  void Paint() override;

 protected:
  ~TCommandBarBand() override;
  void Dispatch(TMessage& Message) override;
};

// The band of the main window (nil before the main window made it).
TCommandBarBand* GetCommandBarBand();
// In customization mode: toolbar Index becomes the one being customized.
void ChooseToolbarForCustomization(std::int32_t Index);
// Makes the band on Form (aligned at its top) and fills the update pass's
// toolbar hooks.
TCommandBarBand* CreateCommandBarBand(TWinControl& Form);
// What a new toolbar layout asks of the windows other modules own; each
// member is filled by its owner, and an empty one is a step skipped (the
// Control Board, for one, takes the sizes when it is made).
struct TToolbarLayoutHooks {
  // The Control Board's looks, its page command strip and its width.
  std::function<void()> RefreshControlBoard;
  // Frees the floating toolbar and the find and replace window's toolbars;
  // they are made again, at the new size, when next needed.
  std::function<void()> FreeOtherToolbars;
  // Marks the document bar for a new layout.
  std::function<void()> RelayoutDocBar;
};
TToolbarLayoutHooks& ToolbarLayoutHooks();

// After any change of the toolbar settings: reloads the glyphs, refreshes
// the Control Board, closes every pop-up, rebuilds the toolbars and asks for
// a new layout of the band and the document bar.
void ApplyToolbarLayout();
