#pragma once
// The file open and save dialogs and the colour dialog as components. The
// file dialogs run the layer's GetOpenFileNameW/GetSaveFileNameW (the
// desktop's chooser) with a hook that centres the dialog, brings it back at
// the size it had last time (a share of the screen, kept in the options) and
// reports selection, folder and type changes as events. The colour dialog is
// a form of the program's own (ColorDialog.h).
//
// File names here are UTF-8; captions and filters are 8-bit text in the
// ANSI code page, like every caption of the framework.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/containers/StringList.h"
#include "core/graphics/Graphics.h"
#include "platform/window/CommDlg.h"
#include "ui/framework/controls/Component.h"
#include "ui/framework/controls/Control.h"

class TCommonDialog : public TComponent {
 public:
  explicit TCommonDialog(TComponent* Owner);

  WNDPROC DefWndProc = nullptr;  // the dialog window's procedure before subclassing
  HWND Handle = nullptr;         // the dialog window while it exists
  WNDPROC ObjectInstance = nullptr;

  // Dispatches a message of the subclassed dialog window.
  virtual void HandleMessage(TMessage& Message);
  // Hook on the application window while the dialog runs.
  virtual bool MessageHook(TMessage& Message);
  // Runs Func(Param) as a modal dialog: the thread's other windows disabled,
  // the hook on the application window, this the current dialog.
  virtual BOOL RunDialog(const std::function<BOOL(void*)>& Func, void* Param);
  virtual bool Execute() = 0;
  virtual void DoShow() {}

 protected:
  ~TCommonDialog() override;
};

enum TOpenOption : std::uint8_t {
  ofOpenReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoDereferenceLinks,
};
using TOpenOptions = std::uint16_t;
constexpr TOpenOptions OpenOption(TOpenOption O) { return static_cast<TOpenOptions>(1u << O); }
// The layer's flag of each option, by bit.
DWORD OpenOptionFlags(TOpenOptions Options);

class TOpenDialog : public TCommonDialog {
 public:
  explicit TOpenDialog(TComponent* Owner);

  std::string Template;
  TOpenOptions Options = OpenOption(ofHideReadOnly);
  std::string Filter;  // "Caption|patterns|Caption|patterns"
  std::int32_t FilterIndex = 1;
  std::int32_t CurrentFilterIndex = 0;
  std::string Title;
  std::string DefaultExt;
  std::string FileName;
  TStringList Files;
  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnFolderChange;
  TNotifyEvent OnTypeChange;
  HWND ViewHost = nullptr;
  WNDPROC ViewHostInstance = nullptr;
  WNDPROC ViewHostOldProc = nullptr;
  std::uint8_t ShownOnce = 0;
  // The caller's own part of the dialog (preview, list, check box), or none.
  std::unique_ptr<TFileDialogArea> Area;

  const std::string& InitialDir() const { return InitialDirValue; }
  void WriteInitialDir(const std::string& Value);
  // The chooser's current file while it is open, else FileName.
  std::string ReadFileName() const;
  // The folder the chooser shows while it is open, else InitialDir.
  std::string ReadFolder() const;
  std::int32_t GetFilterIndex() const;
  // The rectangle of the template's placeholder (item 1119) in the dialog's
  // client coordinates; empty when there is none.
  virtual void GetStaticRect(RECT& Rect);
  // While the dialog is open: shows another folder, puts a name in the name
  // field. False when no dialog is open.
  bool SetChooserFolder(const std::string& Folder);
  bool SetChooserFileName(const std::string& Name);
  // Replaces the strings of the area's list and selects Index (-1: none).
  bool SetChooserCombo(const std::vector<std::u16string>& Items, int Index);
  // Paints the preview again (false when no dialog is open).
  bool RefreshChooserPreview();
  // The range and position of the preview's scroll bar (the area asks for
  // one by OnPreviewScroll).
  bool SetChooserPreviewScroll(int Max, int Page, int Position);
  // Shows a modal window of the program over the open dialog (Run), the
  // dialog leaving the input to it meanwhile.
  void RunOverChooser(const std::function<void()>& Run);

  void HandleMessage(TMessage& Message) override;
  bool Execute() override;

 protected:
  ~TOpenDialog() override;
  bool RunFileDialog(BOOL (*Func)(OPENFILENAMEW*));

 private:
  std::string InitialDirValue;
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* Owner) : TOpenDialog(Owner) {}
  bool Execute() override;

 protected:
  ~TSaveDialog() override = default;
};

class TColorDialog : public TCommonDialog {
 public:
  explicit TColorDialog(TComponent* Owner) : TCommonDialog(Owner) {}
  TColor Color = clBlack;
  // Runs the colour form starting at Color with the custom colours of the
  // options; OK makes Color the chosen colour and keeps the custom colours.
  bool Execute() override;

 protected:
  ~TColorDialog() override = default;
};

// The dialog being run.
extern TCommonDialog* CurrentCommonDialog;
extern std::uint8_t FirstPlacementPending;

// The hook of the file dialogs.
UINT_PTR FileDialogHook(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
// Centres Window on the monitor of the main window without resizing,
// activating or changing its z-order.
void CenterWindowOnScreen(HWND Window);
// Places the frame of the file dialog whose hook dialog is HookDialog.
void PlaceFileDialog(HWND HookDialog);

// The private message the hook posts to itself once the dialog is shown.
constexpr UINT WM_FILEDIALOGSHOWN = 3024;
