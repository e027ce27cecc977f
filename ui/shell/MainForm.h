#pragma once
// TMainForm: the program's one main window, the frame that holds the document
// windows. It turns the window-level messages (system hot keys, key
// notifications, the instance protocol, the end of start-up, session end) into
// actions, is the application's idle, exception and message handler, keeps
// the interface's dirty flag and the window captions, and decides whether the
// program may close. Bars, menus, file dialogs and the clipboard chain are
// reached through MainFormHooks(), which their own modules fill.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "core/settings/OptionsHolder.h"
#include "ui/framework/forms/FormBases.h"

class TDoc;

// What the main window asks of the modules that are built on it.
struct TMainFormHooks {
  // Creates the main menu and the bars' pop-up menus (menus bound to commands).
  std::function<void(TForm&)> CreateMenus;
  // Creates the toolbar band on the main window.
  std::function<void(TForm&)> CreateBars;
  // The idle pass and the update pass (when no passes module is linked).
  std::function<void()> Idle;
  std::function<void()> UpdateUI;
  // The first-run question's "Yes": the quick personalisation.
  std::function<void()> Personalize;
  // Closing may go on: the clipboard manager's exit check, the open project.
  std::function<bool()> MayClose;
  // The room the document bar and the Control Board take from the document
  // windows' area, each when shown: a width beside them, a height above or
  // below (during start-up their stored sizes).
  std::function<SIZE()> PanelSpace;
  // The Save As dialog proposing a name for a document; true when it was saved.
  std::function<bool(TDoc&, const std::string& ProposedName)> SaveAsProposing;
};
TMainFormHooks& MainFormHooks();

class TMainForm : public TCommandForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TMainForm(TComponent* AOwner);

  // Its window keeps at least MinTrackSize pixels each way at 96 pixels per
  // inch; MinTrackExtent is that size scaled to the screen once at start-up
  // (RescaleMinTrackSize).
  static constexpr std::int32_t MinTrackSize = 370;
  static std::int32_t MinTrackExtent();
  static void RescaleMinTrackSize();
  // The window property by which another instance finds the main window.
  static constexpr const char* InstanceProperty = "1.x Quiet Fern";

  // The Control Board once made (its module makes it on first need), docked
  // by the update pass inside the band and the document bar.
  TControl* ControlBoard = nullptr;
  bool UIDirty = false;
  bool UISuspended = false;
  bool Closing = false;
  bool CloseAccepted = false;
  bool FullScreen = false;
  // Typing replaces the characters after the caret (Insert/Overwrite).
  bool Overwrite = false;
  // The mouse tool of commands 700-706 (0 the normal one).
  std::int32_t MouseTool = 0;
  // The caption at the end of start-up, which window captions build on.
  std::string BaseCaption;
  // Set by the "ShutDown" switch: the window closes as soon as start-up is over.
  bool CloseAfterStartup = false;
  // Status-message nesting of PushStatusMessage.
  std::int32_t StatusMessageNesting = 0;

  // Nested save and restore of the status bar's message: the outermost push
  // keeps the message shown, the pop that ends the nesting shows it again.
  void PushStatusMessage();
  void PopStatusMessage();
  // While a progress bar is shown: keeps its position, maximum and text for
  // RestoreProgress, which shows them again (a nested load in between).
  void SaveProgress();
  void RestoreProgress();
  // The active document window's inactive caret (see TDocForm).
  void ShowInactiveCaret();
  void HideInactiveCaret();

  void CreateMenus();
  void InvalidateUI() { UIDirty = true; }
  // The window's colour for the current look: the menu bar's colour with the
  // desktop's theme, else the button face (the workspace colour under
  // common controls older than version 6).
  void ApplyWindowColor();
  // The desktop's theme or the program's look changed: the window takes its
  // colour again, the toolbars are built again and the interface is updated.
  void ThemeChanged();
  void UpdateUI();
  void UpdateMainCaption();

  // The application's handlers.
  void ApplicationIdle();
  void ApplicationException(TObject* Sender, std::exception_ptr E);
  void ApplicationMessage(MSG& Msg, bool& Handled);
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  // The placement the settings keep (State 0 normal, 2 maximised; the
  // normal bounds) and the window state read at start-up ("PrintTo" keeps it).
  void ApplyPlacement(const TMainWndPlacement& Placement);
  void GetPlacement(TMainWndPlacement& Placement);
  std::int32_t StartupState = -1;

  // A file name shortened in the middle to fit half the screen (within
  // 300 to 800 pixels) plus 50 pixels in the window's font.
  // A path shortened in the window's font to half the screen width (kept
  // between 300 and 800 pixels) plus Extra pixels.
  std::string ShortenFileName(const std::string& FileName, std::int32_t Extra = 50);
  // Centres a tool window over the main window with its bottom edge Lines
  // status-bar heights above the main window's bottom edge.
  void PlaceFormAtBottom(TForm* Form, std::uint8_t Lines);

  // The size left for document windows in the client area.
  SIZE ComputeClientArea();

 protected:
  ~TMainForm() override;
  void CreateWindowHandle(const TCreateParams& Params) override;
  void DestroyWindowHandle() override;
  void Dispatch(TMessage& Message) override;

 private:
  std::uint8_t savedMessageKind = 0;
  std::string savedMessageText;
  bool progressSaved = false;
  std::int32_t savedProgressPosition = 0, savedProgressMaximum = 0;
  std::string savedProgressText;
  void WMHotKey(TMessage& Message);
  LRESULT WMAppInstance(WPARAM Code, LPARAM Atom);
  void WMStartupDone();
  void EmergencySave(TDoc& Doc);
  void StartTimers();
  void StopTimers();
  bool TimersRunning = false;
  // The main window is a clipboard viewer: every change of the clipboard
  // tells the paste commands and the idle pass to read it again.
  void JoinClipboardChain();
  void LeaveClipboardChain();
  void WMDrawClipboard();
  bool InClipboardChain = false;
  bool JoiningClipboardChain = false;
  HWND NextClipboardViewer = nullptr;
};

// The main window (nil before start-up made it and after shutdown freed it).
TMainForm* GetMainForm();

// The message shown for an exception that nothing else handled.
extern const char* const ExceptionMessage;
extern const char* const SensitiveExceptionMessage;
extern const char* const EmergencySaveQuestion;
extern const char* const EmergencySaveFailedMessage;
extern const char* const FirstRunQuestion;
extern const char* const FirstRunLaterMessage;
