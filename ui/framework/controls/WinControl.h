#pragma once
// TWinControl: a control with a window of its own, made on demand. It owns
// the window's life, links window and object through a window property,
// routes window messages into WindowProc and hands the notifications that
// concern child windows back to them, keeps the child lists with their
// alignment and tab order, and paints its non-windowed children on top of
// itself. The keyboard side (tab order, focus, the path of a key) is here
// too.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/framework/controls/Control.h"

// The window creation parameters a control fills in.
struct TCreateParams {
  const char* Caption = nullptr;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASSA WindowClass{};
  char WinClassName[64] = {};
};

using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TControlPaintedEvent = std::function<void(TControl* Control, HDC DC)>;

class TWinControl : public TControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TWinControl(TComponent* AOwner);

  WNDPROC WindowThunk = nullptr;  // calls MainWndProc of this control
  WNDPROC DefWndProc = nullptr;
  std::vector<TControl*> Controls;       // non-windowed children, bottom first
  std::vector<TWinControl*> WinControls;  // windowed children, bottom of the z-order first
  std::vector<TWinControl*> TabList;      // windowed children in tab order
  std::unique_ptr<TBrush> Brush;
  HWND Handle = nullptr;
  HWND ParentWindow = nullptr;
  bool TabStop = false;
  bool Showing = false;
  std::int32_t PendingTabOrder = -1;
  std::int16_t AlignHold = 0;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnEnter, OnExit;
  bool NoErase = false;
  bool PassKeysToHotKeys = false;
  TControlPaintedEvent OnControlPainted;

  // ---- window ----
  HWND GetHandle();
  bool HandleAllocated() const { return Handle != nullptr; }
  virtual void CreateHandle();
  virtual void FillWindowParams(TCreateParams& Params);
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void BuildWindow();
  virtual void DestroyWindowHandle();
  virtual void TearDownWindow();
  void DestroyHandle();
  void RecreateWindow();
  void SetParentWindow(HWND Value);
  // The window procedure of this control's window: WindowProc, with
  // exceptions reported and canvas device contexts released afterwards.
  void MainWndProc(TMessage& Message);
  // Copies a system class's record into Params (wrappers of system controls).
  static void CreateSubClass(TCreateParams& Params, const char* SystemClassName);
  void UpdateControlState();
  void UpdateShowing();
  HWND PrecedingWindow(TWinControl* Control);

  // ---- children ----
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);
  std::int32_t GetControlCount() const {
    return static_cast<std::int32_t>(Controls.size() + WinControls.size());
  }
  TControl* GetControl(std::int32_t Index) const;
  bool ContainsControl(TControl* Control) const;
  void Broadcast(TMessage& Message);
  void NotifyControls(UINT Msg);
  virtual void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root);
  TControl* ControlAtPos(POINT Pos, bool AllowDisabled);
  void ScrollBy(std::int32_t DeltaX, std::int32_t DeltaY);
  void ReadFromStream(TFormReader& Reader) override;
  void AfterLoad() override;

  // ---- alignment ----
  void DisableAlign();
  void EnableAlign();
  void Realign() { AlignControl(nullptr); }
  void AlignControl(TControl* Control);
  virtual void AlignChildren(TControl* Control, RECT& Rect);

  // ---- capture ----
  void ReleaseCaptureOf();

  // ---- painting and look ----
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  void RepaintAll();
  virtual void PaintWindow(HDC DC);
  void PaintControls(HDC DC, TControl* First);
  virtual void SetThemedBackground(bool Value);
  bool HasThemedBackground() const { return (StyleFlags & sfThemedBackground) != 0; }
  virtual std::int32_t GetCursorAt(std::int32_t X, std::int32_t Y);
  void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) override;
  void UpdateBounds();
  POINT GetClientOrigin() override;
  RECT GetClientRect() override;
  HDC GetDrawContext(HWND& Window) override;
  void SetZOrder(bool TopMost) override;
  void SetZOrderPosition(std::int32_t Position);
  bool PaletteChanged(bool Foreground) override;
  void ChangeScale(std::int32_t M, std::int32_t D) override;

  // ---- keyboard, focus and tab order ----
  std::int16_t ReadTabOrder() const;
  void WriteTabOrder(std::int16_t Value);
  void SetTabOrderIndex(std::int32_t Value);
  void FixupTabList();
  bool ReadTabStop() const { return TabStop; }
  void WriteTabStop(bool Value);
  virtual void GetTabOrderList(std::vector<TWinControl*>& List);
  TWinControl* FindNextControl(TWinControl* Current, bool GoForward, bool CheckTabStop, bool CheckParent,
                               bool EditableOnly);
  void SelectNext(TWinControl* Current, bool GoForward, bool CheckTabStop);
  void FocusFirstEditable();
  virtual bool CanFocus();
  bool IsFocused() const;
  virtual void SetFocus();
  bool DoKeyDown(TMessage& Message);
  bool DoKeyUp(TMessage& Message);
  bool DoKeyPress(TMessage& Message);
  void UpdateUIState(WORD Key);
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // Whether FocusFirstEditable's first search takes this control: an edit
  // that is not read-only, a list box, an editable combo box.
  virtual bool IsEditableTarget() const { return false; }

  void HandleMessage(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

 protected:
  ~TWinControl() override;
  void BeforeDestruction() override;
  void Dispatch(TMessage& Message) override;
  // The painted notification: OnControlPainted of this control and of each ancestor.
  void NotifyPainted(HDC DC);
  // Paints this control and its non-windowed children (WM_PAINT of controls
  // that paint themselves).
  void PaintHandler(TMessage& Message);

 private:
  void MsgPaint(TMessage& M);
  void MsgEraseBkgnd(TMessage& M);
  void MsgSetCursor(TMessage& M);
  void MsgInvalidate(TMessage& M);
  void MsgKeyDownNotify(TMessage& M, bool System);
  void MsgCharNotify(TMessage& M);
  void MsgSysCharNotify(TMessage& M);
  void MsgKeyUpNotify(TMessage& M);
  void MsgKey(TMessage& M, int Kind);
  void MsgSysCommand(TMessage& M);
  void MsgRecreateWindow(TMessage& M);
  void MsgDrag(TMessage& M);
  bool ReflectToChild(TMessage& M);
  void RemoveFromLists(TControl* Control);
  void InsertIntoLists(TControl* Control);
};

// The window property that links a window to its control.
ATOM ControlAtom();
// The control whose window this is (through the window property), or nullptr.
TWinControl* FindControl(HWND Window);
// The control of the program window under a screen point, or nullptr.
TWinControl* FindWindowControlAt(POINT ScreenPos);
TControl* FindControlAt(POINT ScreenPos, bool AllowDisabled);
// The window procedure every control class is registered with: it joins the
// new window to the control being created and hands over to its thunk.
LRESULT InitialWindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
