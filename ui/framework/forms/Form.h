#pragma once
// TForm: the top-level window of the framework. A form is built from its
// form definitions, scales itself once at load time by the text height of its
// font, records which of its controls has the focus, shows itself normally or
// modally, closes through a close query and a close action, and can be an
// MDI frame or an MDI child.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ui/ModalResult.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/ScrollingWinControl.h"

class TMainMenu;

enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = std::uint8_t;
enum TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle : std::uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition : std::uint8_t { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TCloseAction : std::uint8_t { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };

// Form state flags.
constexpr std::uint8_t fsCreating = 1;
constexpr std::uint8_t fsShownWhileCreating = 2;
constexpr std::uint8_t fsShowing = 4;
constexpr std::uint8_t fsModal = 8;
constexpr std::uint8_t fsCreatedMDIChild = 16;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TModalResultValue = std::int32_t;
constexpr TModalResultValue mrCancelResult = 2;

// The text height forms are designed for, and the one measured on the first
// form read (0 until then).
constexpr std::int32_t FormDesignTextHeight = 13;
extern std::int32_t FormTextHeight;
extern bool KeepCaptionActive;

// Where form definitions come from: the text of the definition named after a
// class, false when there is none. By default the program's resources of
// type "FORM".
using TFormDefinitionLookup = std::function<bool(const std::string& ClassName, std::string& Text)>;
void SetFormDefinitionLookup(TFormDefinitionLookup Lookup);

class TForm : public TScrollingWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  // CreateWithoutResource: a form without definitions. Forms of derived
  // classes are made with CreateForm<T>, which reads their definitions.
  explicit TForm(TComponent* AOwner);

  TWinControl* ActiveControl = nullptr;
  TWinControl* FocusedControl = nullptr;
  TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TFormBorderStyle BorderStyle = bsSizeable;
  std::uint8_t WindowState = 0;
  std::uint8_t ParentClosingState = 0;
  bool KeyPreview = false;
  bool Active = false;
  TFormStyle FormStyle = fsNormal;
  TPosition Position = poDesigned;
  std::uint8_t FormState = 0;
  std::unique_ptr<TControlCanvas> Canvas;
  TMainMenu* Menu = nullptr;
  TModalResultValue ModalResult = 0;
  HWND ClientWindow = nullptr;
  std::int32_t LoadClientWidth = 0, LoadClientHeight = 0;
  WNDPROC ClientWindowProc = nullptr;
  WNDPROC ClientWindowThunk = nullptr;
  TNotifyEvent OnActivate, OnDeactivate, OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  HICON FormIcon = nullptr;
  bool ShowNoActivate = false;

  // Reads the definitions of every class level between TForm and this class
  // (base first), then shows the form when a definition made it visible.
  void ReadFormDefinitions();
  void ReadFromStream(TFormReader& Reader) override;
  void AfterLoad() override;

  void Show();
  TModalResultValue RunModal();
  void Close();
  bool QueryClose();
  void PostRelease();
  void SetWindowState(std::uint8_t State);
  void StartTimer(UINT_PTR Id, UINT Interval);
  void StopTimer(UINT_PTR Id);
  TForm* GetActiveMDIChild();
  std::int32_t GetMDIChildCount();
  TForm* GetMDIChild(std::int32_t Index);
  TControlCanvas* GetCanvas() { return Canvas.get(); }
  std::int32_t GetTextHeight();
  HICON GetIconHandle();
  bool RecordFocusedControl(TWinControl* Control);
  void FocusControl(TWinControl* Control);
  void SetActive(bool Value);
  void SetWindowFocus();
  void SendCancelMode(TControl* Sender);
  void ChildRemoved(TWinControl* Control, bool Removing);
  void SnapToDefaultButton();
  // Offered every key message of the form's controls first; true takes it.
  virtual bool FilterChildKey(TControl* Control, TMessage& Message);

  // ---- properties ----
  TWinControl* ReadActiveControl() const { return ActiveControl; }
  void WriteActiveControl(TWinControl* Value);
  TBorderIcons ReadBorderIcons() const { return BorderIcons; }
  void WriteBorderIcons(TBorderIcons Value);
  TFormBorderStyle ReadBorderStyle() const { return BorderStyle; }
  void WriteBorderStyle(TFormBorderStyle Value);
  std::int32_t ReadClientWidth() { return GetClientWidth(); }
  std::int32_t ReadClientHeight() { return GetClientHeight(); }
  void WriteClientWidth(std::int32_t Value);
  void WriteClientHeight(std::int32_t Value);
  TFormStyle ReadFormStyle() const { return FormStyle; }
  void WriteFormStyle(TFormStyle Value);
  void WriteMenu(TMainMenu* Value);
  TPosition ReadPosition() const { return Position; }
  void WritePosition(TPosition Value);
  void WriteVisible(bool Value) override;
  bool ReadKeyPreview() const { return KeyPreview; }
  void WriteKeyPreview(bool Value) { KeyPreview = Value; }

  // ---- overrides ----
  RECT GetClientRect() override;
  void SetParent(TWinControl* AParent) override;
  void HandleMessage(TMessage& Message) override;
  void AlignChildren(TControl* Control, RECT& Rect) override;
  void FillWindowParams(TCreateParams& Params) override;
  void CreateWindowHandle(const TCreateParams& Params) override;
  void BuildWindow() override;
  void DestroyWindowHandle() override;
  void PaintWindow(HDC DC) override;
  void SetFocus() override;
  void ChangeScale(std::int32_t M, std::int32_t D) override;
  void DefaultHandler(TMessage& Message) override;
  virtual void ForEachChild(const std::function<void(TComponent*)>& Proc, TComponent* Root);
  virtual bool RealizePalette(bool Foreground);
  virtual void Activate();
  virtual void Deactivate();
  virtual void Paint();
  void ComponentNotify(TComponent* Component, TComponentOperation Operation) override;

 protected:
  ~TForm() override;
  void BeforeDestruction() override;
  void Dispatch(TMessage& Message) override;

 private:
  void MsgShowingChanged(TMessage& M);
  // Makes the form owned by the window it is shown over (TApp::OwnerWindow).
  void TakeOwnerForShowing();
  void MsgDialogKey(TMessage& M);
  void MsgAppSysCommand(TMessage& M);
  void MsgShowWindow(TMessage& M);
  void MsgClientWindow(TMessage& M);
  void UpdateMDIMenu();
  bool ModalCloseCheck();
  // The window menu offers what the border allows: a dialog only Move and
  // Close, another form greys Minimize and Maximize without their icons.
  void TrimSystemMenu();
};

// Makes a form of a derived class and reads its definitions.
template <class T, class... Args>
T* CreateForm(TComponent* Owner, Args&&... args) {
  T* form = new T(Owner, std::forward<Args>(args)...);
  try {
    form->ReadFormDefinitions();
  } catch (...) {
    form->Free();
    throw;
  }
  return form;
}
