#pragma once
// TControl: the base of everything shown inside a window. It holds the
// control's place in its parent (bounds, alignment, visibility, z-order), its
// look (font, colour, cursor, text), turns mouse messages into mouse, click
// and drag events, and routes every message through its replaceable
// WindowProc.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/graphics/Graphics.h"
#include "ui/framework/controls/Component.h"
#include "ui/framework/controls/Messages.h"

class TWinControl;
class TPopupMenu;
class TDragObject;
class TForm;

enum TAlign : std::uint8_t { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };
enum TDragMode : std::uint8_t { dmManual = 0, dmAutomatic = 1 };
// The drag messages: WParam of cmDrag; the first three are the states of OnDragOver.
enum TDragMessage : std::uint8_t {
  dmDragEnter = 0,
  dmDragLeave = 1,
  dmDragMove = 2,
  dmDragDrop = 3,
  dmDragCancel = 4,
  dmFindTarget = 5
};
using TDragState = TDragMessage;

// StyleFlags.
constexpr std::uint16_t sfAcceptsChildren = 0x0001;
constexpr std::uint16_t sfCaptureMouse = 0x0002;
constexpr std::uint16_t sfClickEvents = 0x0004;
constexpr std::uint16_t sfOpaque = 0x0008;
constexpr std::uint16_t sfDoubleClicks = 0x0010;
constexpr std::uint16_t sfFixedWidth = 0x0020;
constexpr std::uint16_t sfFixedHeight = 0x0040;
constexpr std::uint16_t sfThemedBackground = 0x0080;
constexpr std::uint16_t sfOwnPopupOnly = 0x0100;
constexpr std::uint16_t sfControlDefault = sfCaptureMouse | sfClickEvents | sfDoubleClicks;  // 0x0016

// ControlState.
constexpr std::uint16_t stLButtonDown = 0x0001;
constexpr std::uint16_t stClicked = 0x0002;
constexpr std::uint16_t stPalette = 0x0004;
constexpr std::uint16_t stReading = 0x0008;
constexpr std::uint16_t stAlignPending = 0x0010;
constexpr std::uint16_t stFocusing = 0x0020;
constexpr std::uint16_t stNoScrollRange = 0x0080;
constexpr std::uint16_t stKeepSizeOnAlign = 0x0100;

// ScaleFlags.
constexpr std::uint8_t sclLeft = 0x01;
constexpr std::uint8_t sclTop = 0x02;
constexpr std::uint8_t sclWidth = 0x04;
constexpr std::uint8_t sclHeight = 0x08;
constexpr std::uint8_t sclFont = 0x10;
constexpr std::uint8_t sclAll = 0x1F;

// System colours as colour values.
constexpr TColor clScrollBar = static_cast<TColor>(0x80000000);
constexpr TColor clAppWorkSpace = static_cast<TColor>(0x8000000C);
constexpr TColor clHighlight = static_cast<TColor>(0x8000000D);
constexpr TColor clHighlightText = static_cast<TColor>(0x8000000E);
constexpr TColor clBtnShadow = static_cast<TColor>(0x80000010);
constexpr TColor clBtnText = static_cast<TColor>(0x80000012);
constexpr TColor clBtnHighlight = static_cast<TColor>(0x80000014);
constexpr TColor clInfoText = static_cast<TColor>(0x80000017);
constexpr TColor clInfoBk = static_cast<TColor>(0x80000018);

// Cursor indexes of TApp's cursor table that the framework itself uses.
constexpr std::int32_t crNone = 0;
constexpr std::int32_t crArrow = 1;
constexpr std::int32_t crNoDrop = 7;
constexpr std::int32_t crDrag = 8;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TGetSizeTextEvent = std::function<void(std::int32_t Value, std::string& Text)>;
using TResizeEvent = std::function<void(TObject* Sender, std::int32_t& NewWidth)>;

class THintWindow;
constexpr std::int32_t crSizeWE = 5;

// Resizing a side pane by dragging its inner edge: a control aligned left is
// resized at its right edge, one aligned right at its left edge. While the
// button is held an inverted line follows the mouse (with the new size as a
// hint when asked); the release sets the width, Escape, a right click or a
// cancel leave it.
struct TEdgeResize {
  bool ResizeEnabled = false;
  TAlign ResizeSide = alNone;  // alLeft or alRight to resize as if so aligned; alNone: by Align
  bool Tracking = false;
  std::int32_t MinWidth = 0, MaxWidth = 0x7FFFFFFF;
  std::int32_t StartX = 0;      // client X of the press
  std::int32_t EdgeOffset = 0;  // alLeft: Width - StartX - 1; alRight: -StartX
  std::int32_t LineX = 0;       // where the line was last drawn, in the press's frame
  std::int32_t LineTop = 0, LineBottom = 0;  // screen; equal: the control's own top and height
  TNotifyEvent OnEdgeDblClick;
  bool ThinLine = false;
  std::int32_t ZoneWidth = 0;  // grip zone beyond the 2 pixels at the edge
  bool ShowSize = false;
  bool SizeAtCursor = false;
  THintWindow* SizeHint = nullptr;  // only during a drag with ShowSize
  TGetSizeTextEvent OnGetSizeText;
  TResizeEvent OnResizing;  // may adjust the width while dragging
  TResizeEvent OnResized;   // replaces the final Width assignment
};
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

class TControl : public TComponent {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TControl(TComponent* AOwner);

  TWinControl* Parent = nullptr;
  TWndMethod WindowProc;
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::uint16_t StyleFlags = sfControlDefault;
  bool Visible = true;
  bool Enabled = true;
  bool ParentColor = true;
  TAlign Align = alNone;
  TDragMode DragMode = dmManual;
  std::string KeptText;
  std::unique_ptr<TFont> Font;
  TColor Color = clWindow;
  std::int32_t Cursor = crNone;
  std::int32_t DragCursor = crDrag;
  TPopupMenu* PopupMenu = nullptr;
  std::string Hint;
  std::int32_t RememberedFontHeight = 0;
  std::uint8_t ScaleFlags = 0;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;
  TNotifyEvent OnClick, OnDblClick;
  TWndMethod OnHintShow;
  std::uint16_t ControlState = 0;
  TControl* WheelControl = nullptr;
  TEdgeResize EdgeResize;

  // ---- parent ----
  virtual void SetParent(TWinControl* AParent);
  void SetParentComponent(TComponent* Value) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return Parent != nullptr; }
  void ComponentNotify(TComponent* Component, TComponentOperation Operation) override;
  void ReadFromStream(TFormReader& Reader) override;

  // ---- bounds ----
  virtual void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight);
  std::int32_t ReadLeft() const { return Left; }
  std::int32_t ReadTop() const { return Top; }
  std::int32_t ReadWidth() const { return Width; }
  std::int32_t ReadHeight() const { return Height; }
  void WriteLeft(std::int32_t Value);
  void WriteTop(std::int32_t Value);
  void WriteWidth(std::int32_t Value);
  void WriteHeight(std::int32_t Value);
  void SetPos(std::int32_t X, std::int32_t Y) { SetBounds(X, Y, Width, Height); }
  RECT GetBoundsRect() const { return RECT{Left, Top, Left + Width, Top + Height}; }
  void SetBoundsRect(const RECT& R) { SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top); }
  void SetClientSize(std::int32_t W, std::int32_t H);
  virtual RECT GetClientRect();
  std::int32_t GetClientWidth() { RECT r = GetClientRect(); return r.right - r.left; }
  std::int32_t GetClientHeight() { RECT r = GetClientRect(); return r.bottom - r.top; }
  virtual POINT GetClientOrigin();
  POINT ClientToScreenPoint(POINT P);
  POINT ScreenToClientPoint(POINT P);
  TAlign ReadAlign() const { return Align; }
  void WriteAlign(TAlign Value);

  // ---- look and state ----
  bool ReadVisible() const { return Visible; }
  virtual void WriteVisible(bool Value);
  void Show() { WriteVisible(true); }
  void Hide() { WriteVisible(false); }
  bool ReadEnabled() const { return Enabled; }
  void WriteEnabled(bool Value);
  TColor ReadColor() const { return Color; }
  void SetColor(TColor Value);
  bool ReadParentColor() const { return ParentColor; }
  void SetParentColor(bool Value);
  void SetFont(TFont* Value);
  std::int32_t ReadCursor() const { return Cursor; }
  void SetCursor(std::int32_t Value);
  std::int32_t ReadDragCursor() const { return DragCursor; }
  void WriteDragCursor(std::int32_t Value) { DragCursor = Value; }
  void Changed();
  std::string GetText();
  void SetText(const std::string& Value);
  std::string ReadHint() const { return Hint; }
  void WriteHint(const std::string& Value) { Hint = Value; }
  void WritePopupMenu(TPopupMenu* Value);
  virtual TPopupMenu* GetPopupMenu();
  TDragMode ReadDragMode() const { return DragMode; }
  virtual void WriteDragMode(TDragMode Value);
  void BringToFront() { SetZOrder(true); }
  void SendToBack() { SetZOrder(false); }
  virtual void SetZOrder(bool TopMost);
  void SetZOrderPosition(std::int32_t Position);

  // ---- messages ----
  // Sends a message through WindowProc and returns its Result; 0 for nullptr.
  static LRESULT Perform(TControl* Control, UINT Msg, WPARAM W = 0, LPARAM L = 0);
  LRESULT PerformMessage(UINT Msg, WPARAM W = 0, LPARAM L = 0) { return Perform(this, Msg, W, L); }
  // The first step of every message, then the handler by message number.
  virtual void HandleMessage(TMessage& Message);
  // The handling of a message that no class handles.
  virtual void DefaultHandler(TMessage& Message);

  // ---- mouse capture ----
  bool GetMouseCapture();
  void SetMouseCapture(bool Value);

  // ---- events ----
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void StartDrag(TDragObject*& DragObject);
  virtual void EndDrag(TObject* Target, int X, int Y);
  virtual void DragDrop(TObject* Source, int X, int Y);
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);

  // ---- dragging (Drag.cpp) ----
  void BeginDrag(bool Immediate);
  bool Dragging() const;
  void FinishDrag(bool Drop);
  void HandleDragMessage(TMessage& Message);

  // ---- painting ----
  void InvalidateControl(bool IsVisible, bool IsOpaque);
  virtual void Invalidate();
  virtual void Repaint();
  virtual void Update();
  // A device context to draw this control on and the window it belongs to.
  virtual HDC GetDrawContext(HWND& Window);
  virtual HPALETTE GetPalette() { return nullptr; }
  virtual bool PaletteChanged(bool Foreground);

  // ---- scaling ----
  virtual void ChangeScale(std::int32_t M, std::int32_t D);

  // ---- mouse wheel ----
  // A control the wheel scrolls by steps (scrolling windows and scroll bars)
  // moves by one step in Direction (-1 up, +1 down) and answers true.
  virtual bool WheelScrollStep(int /*Direction*/) { return false; }
  // The control the cursor must lie over for WheelScrollStep to apply.
  virtual TControl* WheelCursorControl() { return this; }

  // ---- edge resizing (EdgeResize.cpp) ----
  // The side resized: ResizeSide, or Align when that is alNone.
  TAlign EdgeResizeSide() const;
  // Whether client X lies in the grip zone (the double-click zone is a pixel wider).
  bool InEdgeGripZone(std::int32_t X, bool DoubleClick) const;

 protected:
  ~TControl() override;
  void BeforeDestruction() override;
  // The handler of each message number; the base passes what it does not
  // handle to the class's ancestors and finally to DefaultHandler.
  virtual void Dispatch(TMessage& Message);
  virtual void VisibleChanging() {}
  void FontChanged(TObject* Sender);

 private:
  void MsgLButtonDown(TMessage& M, bool Double);
  void MsgLButtonUp(TMessage& M);
  void MsgRButtonUp(TMessage& M);
  void MsgMouseWheel(TMessage& M);
  void MsgCancelMode(TMessage& M);
  bool ShowPopupMenuAt(POINT ClientPoint);
  bool EdgeResizeStart(std::int32_t X);
  void EdgeResizeMove(std::int32_t X, std::int32_t Y);
  void EdgeResizeRelease(std::int32_t X);
  void EdgeResizeCancel();
  void DrawEdgeTrackingLine(std::int32_t L, bool Erasing);
  void FreeEdgeSizeHint();

  friend class TWinControl;
};

// The records of the properties TControl and TWinControl declare and their
// descendants publish: Align, Caption, Color, Cursor, DragCursor, DragMode,
// Enabled, Font, ParentColor, PopupMenu, Text, Visible, the mouse, click and
// drag events, and (windowed controls) TabOrder, TabStop, OnEnter, OnExit,
// OnKeyDown, OnKeyPress, OnKeyUp.
TPropInfo PublishedProperty(const char* Name);

// The control that holds the mouse capture (a windowed control through its
// window, or the non-windowed control that captured through its parent).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
void CaptureMouseWithEscape(TWinControl* Control);
// The non-windowed control that captured through its parent window.
TControl* CaptureControlRemembered();
// The form at the top of a control's parent chain, or nullptr.
TForm* ParentFormOf(TControl* Control);
// The mouse position lies inside the control's screen rectangle.
bool IsCursorOverControl(TControl* Control);
// The shift state of a mouse message's key flags (Alt from the keyboard).
TShiftState ShiftStateFromKeys(WPARAM Keys);
// The shift state of a key message's key data.
TShiftState ShiftStateFromKeyData(LPARAM KeyData);
