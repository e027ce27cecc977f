// The main window: its form, its window-level messages and the application's
// idle, exception and message handlers.
#include "ui/shell/MainForm.h"

#include "core/Exceptions.h"
#include <algorithm>
#include <filesystem>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/graphics/Themes.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/texts/UITexts.h"
#include "document/layout/Layout.h"
#include "files/SaveDriver.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/HotKeys.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/controls/Drag.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/MessageDlg.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/utils/Utils.h"
#include "platform/window/Clipboard.h"
#include "platform/window/DragDrop.h"
#include "platform/nls/CodePages.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/CommandLine.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Instance.h"
#include "ui/shell/ShellFeatures.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/ShellMessages.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClippyBank.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/passes/Passes.h"
#endif

// Drives the application's top window from creation to shutdown. The constructor hooks the form
// into the application's idle, exception and message events, and window creation adds the timers,
// the drop target and the clipboard viewer chain; destruction undoes both. Window messages enter
// through Dispatch, which handles them itself, passes them to a helper, or lets them fall through
// to the base form. Work done by other modules is reached through the hooks from MainFormHooks,
// and an empty hook is skipped or replaced by a fallback. Flags such as HandlingException,
// JoiningClipboardChain and CloseAccepted link handlers that run at different times or inside one
// another.
const char* const ExceptionMessage = "Exception:\r%s";
// Takes the exception's text first and the document's file name second, the order in which
// ApplicationException passes them.
const char* const SensitiveExceptionMessage =
    "Exception with message\r\"%s\"\rraised while executing sensitive operation. Document \"%s\" will be closed.";
const char* const FirstRunQuestion =
    "Thanks for installing Quillora Word Processor.\r\rYou might want to set up Quillora right away to suit your own "
    "tastes. This will take only a couple of minutes.\r";
const char* const FirstRunLaterMessage =
    "You can always personalize Quillora to your liking through the \"View\" and \"Tools\" commands of the main menu "
    "at the top of the Quillora window. You can also right-click various GUI elements for additional settings.";
const char* const FirstRunYes = "Yes, let's do it right now";
const char* const FirstRunNo = "No, I will do it later";
const char* const EmergencySaveFailedMessage = "Document \"%s\" could not be saved under a different name.";
const char* const EmergencySaveQuestion =
    "Document \"%s\" was modified. Quillora could try to save it under a different name. Would you like to save "
    "this document under a different name?";

namespace {
TMainForm* mainForm = nullptr;

TComponent* createMainForm(TComponent* Owner) { return new TMainForm(Owner); }

// For the life of one question, the Yes and No buttons of the message dialog
// carry other captions on wide buttons; the usual ones come back afterwards,
// also when the question throws.
class TScopedYesNoCaptions {
 public:
  // Both captions are copied into strings before they are overwritten, so the destructor does not
  // depend on the storage that held the old ones.
  TScopedYesNoCaptions(const char* Yes, const char* No)
      : OldYes(MsgDlgButtonCaptions[0]), OldNo(MsgDlgButtonCaptions[1]), OldWide(WideMessageButtons) {
    MsgDlgButtonCaptions[0] = Yes;
    MsgDlgButtonCaptions[1] = No;
    WideMessageButtons = 1;
  }
  ~TScopedYesNoCaptions() {
    MsgDlgButtonCaptions[0] = OldYes;
    MsgDlgButtonCaptions[1] = OldNo;
    WideMessageButtons = OldWide;
  }
  // A copy would put the captions back when it was destroyed, while the question is still open.
  TScopedYesNoCaptions(const TScopedYesNoCaptions&) = delete;
  TScopedYesNoCaptions& operator=(const TScopedYesNoCaptions&) = delete;

 private:
  std::string OldYes, OldNo;
  std::uint8_t OldWide;
};

// The main window's timers and their intervals in milliseconds.
struct TTimerSpec {
  UINT_PTR Id;
  UINT Interval;
};
// StartTimers and StopTimers both walk this table, so a timer added here is also stopped again.
constexpr TTimerSpec mainTimers[] = {{1, 100}, {2, 15000}, {9, 10}, {10, 300}, {11, 1}, {12, 150}, {100, 100}};

// The name an emergency save proposes: the file name without its extension,
// "_Emergency saving", the original extension.
std::string emergencyName(const std::string& FileName) {
  std::filesystem::path p(FileName);
  std::filesystem::path stem = p.parent_path() / p.stem();
  return stem.string() + "_Emergency saving" + p.extension().string();
}

// Rethrowing is how an exception_ptr is opened up to reach its message. The pointer must not be
// null; an exception not derived from std::exception yields the fixed text.
std::string exceptionText(std::exception_ptr E) {
  try {
    std::rethrow_exception(E);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}
}  // namespace

// The object is created at the first call, so other modules can fill in hooks without depending on
// the order in which static objects are initialised.
TMainFormHooks& MainFormHooks() {
  static TMainFormHooks hooks;
  return hooks;
}

TMainForm* GetMainForm() { return mainForm; }

const TClassInfo& TMainForm::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TMainForm", &TCommandForm::StaticClass(), createMainForm, {}};
    return i;
  }();
  return info;
}

namespace {
// Holds the unscaled minimum until RescaleMinTrackSize runs.
std::int32_t minTrackExtent = TMainForm::MinTrackSize;
}  // namespace

std::int32_t TMainForm::MinTrackExtent() { return minTrackExtent; }

// Scales from the constant and not from the current value, so repeated calls do not compound the
// factor.
void TMainForm::RescaleMinTrackSize() { minTrackExtent = ScaleByScreenDpi(MinTrackSize); }

// The handlers installed here capture this form, which is why the destructor has to clear them
// before the object is gone.
TMainForm::TMainForm(TComponent* AOwner) : TCommandForm(AOwner) {
  mainForm = this;
  RegisterMethod("FormCloseQuery", TCloseQueryEvent([this](TObject* s, bool& c) { FormCloseQuery(s, c); }));
  if (App) {
    App->OnIdle = [this] { ApplicationIdle(); };
    App->OnException = [this](TObject* s, std::exception_ptr e) { ApplicationException(s, e); };
    App->OnMessage = [this](MSG& m, bool& h) { ApplicationMessage(m, h); };
  }
  ThemeServices()->OnThemeChange = [this](TObject*) { ThemeChanged(); };
  ApplyWindowColor();
}

void TMainForm::ApplyWindowColor() {
  TThemeServices* themes = ThemeServices();
  if (themes->ThemesAvailable)
    SetColor(static_cast<TColor>(0x80000000 | COLOR_MENUBAR));
  else
    SetColor(themes->Comctl6 ? clBtnFace : clAppWorkSpace);
}

// The colour is chosen anew because the theme flags it rests on may have changed; the toolbars are
// only marked for rebuilding, which a later pass does.
void TMainForm::ThemeChanged() {
  ApplyWindowColor();
  PassState().RebuildToolbars = true;
  InvalidateUI();
}

TMainForm::~TMainForm() {
  if (App) {
    App->OnIdle = nullptr;
    App->OnException = nullptr;
    App->OnMessage = nullptr;
    // The comparison with this form, here and for the global pointer below, keeps the destruction
    // of one form from clearing a pointer that already names another.
    if (App->MainForm == this) App->MainForm = nullptr;
  }
  ThemeServices()->OnThemeChange = nullptr;
  if (mainForm == this) mainForm = nullptr;
}

void TMainForm::CreateMenus() {
  if (MainFormHooks().CreateMenus) MainFormHooks().CreateMenus(*this);
  if (MainFormHooks().CreateBars) MainFormHooks().CreateBars(*this);
}

// Everything after the base call needs a live window, so a failed creation leaves without timers,
// property or chain membership. DestroyWindowHandle takes these down again.
void TMainForm::CreateWindowHandle(const TCreateParams& Params) {
  TCommandForm::CreateWindowHandle(Params);
  if (!Handle) return;
  SetPropA(Handle, InstanceProperty, reinterpret_cast<HANDLE>(1));
  if (Options.Edit.Flags & 0x01) DragAcceptFiles(Handle, TRUE);
  StartTimers();
  JoinClipboardChain();
}

// The teardown comes before the base call because leaving the clipboard chain, stopping timers and
// removing the property all need a handle that still exists. Without a handle only the base class
// has work to do.
void TMainForm::DestroyWindowHandle() {
  if (Handle) {
    LeaveClipboardChain();
    StopTimers();
    DragAcceptFiles(Handle, FALSE);
    RemovePropA(Handle, InstanceProperty);
  }
  TCommandForm::DestroyWindowHandle();
}

void TMainForm::JoinClipboardChain() {
  // SetClipboardViewer sends WM_DRAWCLIPBOARD to the new viewer before it returns. The flag lets
  // WMDrawClipboard tell that first message from a real change of contents.
  JoiningClipboardChain = true;
  const HWND next = SetClipboardViewer(Handle);
  // A window that had itself as its successor would forward clipboard messages to itself without
  // end, so that case is stored as no successor.
  NextClipboardViewer = next == Handle ? nullptr : next;
  JoiningClipboardChain = false;
  InClipboardChain = true;
}

// Windows does not repair the viewer chain by itself: a window that vanished without this call
// would cut off the viewers behind it. The flag makes a second call harmless.
void TMainForm::LeaveClipboardChain() {
  if (!InClipboardChain) return;
  InClipboardChain = false;
  ChangeClipboardChain(Handle, NextClipboardViewer);
  NextClipboardViewer = nullptr;
}

void TMainForm::WMDrawClipboard() {
  // During exception handling or shutdown the change is not recorded, yet the message is still
  // passed on below, since other programs' viewers rely on it.
  if (!HandlingException && !(App && App->Terminated)) {
    // The sequence number is noted even while joining the chain, so the clipboard manager knows
    // which contents were already there.
    if (TClipboardManager* m = GetClipboardManager()) m->NotedSequence = GetClipboardSequenceNumber();
    if (!JoiningClipboardChain) {
      // The paste commands read the clipboard again at their next test.
      CommandManagerFlags |= cmfClipboardChanged;
#ifdef QUILLORA_HAVE_SHELL_PASSES
      PassState().NewClipboardContents = true;
#endif
      RecordUserActivity();
      InvalidateUI();
    }
  }
#ifdef QUILLORA_HAVE_SHELL_PASSES
  PassState().ClipboardChangeTime = 0;
#endif
  // The chain works only if its members forward the message. The IsWindow test covers a successor
  // that was destroyed without leaving the chain.
  if (NextClipboardViewer && IsWindow(NextClipboardViewer))
    SendMessageW(NextClipboardViewer, WM_DRAWCLIPBOARD, 0, 0);
}

void TMainForm::StartTimers() {
#ifdef QUILLORA_HAVE_SHELL_PASSES
  for (const TTimerSpec& t : mainTimers) StartTimer(t.Id, t.Interval);
  TimersRunning = true;
#endif
}

void TMainForm::StopTimers() {
  if (!TimersRunning) return;
  for (const TTimerSpec& t : mainTimers) StopTimer(t.Id);
  TimersRunning = false;
}

void TMainForm::UpdateUI() {
  // Leaving before the dirty mark is touched keeps a request made during suspension alive for a
  // later pass.
  if (UISuspended) return;
#ifdef QUILLORA_HAVE_SHELL_PASSES
  // The pass clears the dirty mark itself, before its work, so that a change
  // made while it runs asks for the next pass.
  MainWindowUpdateUI(*this);
#else
  if (MainFormHooks().UpdateUI) MainFormHooks().UpdateUI();
  UIDirty = false;
#endif
}

void TMainForm::UpdateMainCaption() {
  if (!BaseCaption.empty()) SetText(MainWindowCaption(BaseCaption));
  // The value 1 asks for the whole frame to be painted; sending the message redraws the caption at
  // once instead of at the next paint.
  if (Handle) SendMessageW(Handle, WM_NCPAINT, 1, 0);
}

void TMainForm::ApplicationIdle() {
  // The idle pass of the passes module consumes the deferred-work flags.
#ifdef QUILLORA_HAVE_SHELL_PASSES
  MainWindowIdle(*this);
#else
  if (MainFormHooks().Idle) MainFormHooks().Idle();
  else if (UIDirty) UpdateUI();
#endif
}

// An error outside a document operation is merely reported. One raised while a document was busy
// is treated as damage to that document: its layout is discarded, a save under another name is
// offered if it was modified, and it is closed. Failures in discarding or closing are swallowed so
// that the busy count, the flags and the window state are still put right at the end.
void TMainForm::ApplicationException(TObject* /*Sender*/, std::exception_ptr E) {
  const std::string text = exceptionText(E);
  TDoc* busy = TDoc::BusyDoc();
  // An error raised while an earlier one is being handled also ends here, which keeps the recovery
  // from starting inside itself.
  if (HandlingException || TDoc::BusyLevel() <= 0 || !busy) {
    ShellShowError(FormatMessage(ExceptionMessage, text));
    return;
  }
  // The document the operation was changing is in an unknown state: it is
  // offered for saving under another name and closed.
  HandlingException = true;
  // The window is minimised while the messages and questions are shown; the state kept here
  // returns in the last step.
  const std::uint8_t savedState = WindowState;
  try {
    DiscardLayout(*busy);
  } catch (...) {
  }
  SetWindowState(1);
  ShellShowError(FormatMessage(SensitiveExceptionMessage, text, busy->FileName));
  // Clipboard history documents are closed without the question.
  if (busy->Modified && !busy->Flag(mfClipboardHistory)) {
    if (ShellAskErrorYesNo(FormatMessage(EmergencySaveQuestion, busy->FileName)))
      EmergencySave(*busy);
  }
  try {
    TClipboardManager* clipboard = GetClipboardManager();
    // The bank's document is recognised by its address, since it is dropped through the clipboard
    // manager and not closed by the dispatcher.
    if (clipboard && clipboard->HasClippyBank() && &clipboard->GetClippyBank().Doc() == busy) {
      // The Didora Vozo goes; its next use reads it again from its file.
      clipboard->DropClippyBank();
    } else if (TDocDispatcher* d = GetDocDispatcher()) {
      d->CloseDocument(busy, true);
    }
  } catch (...) {
  }
  while (TDoc::BusyLevel() > 0) TDoc::EndBusy();
  HandlingException = false;
  // The aborted operation will not pop the status messages it pushed. A count left above zero
  // would stop the next PushStatusMessage from saving the current text.
  StatusMessageNesting = 0;
  SetWindowState(savedState);
}

// Prefers the hook, which may let the user choose a name, and otherwise writes the copy itself. An
// exception derived from std::exception on either way counts as a failed save and ends in the
// error message.
void TMainForm::EmergencySave(TDoc& Doc) {
  const std::string proposed = emergencyName(Doc.FileName);
  bool saved = false;
  try {
    if (MainFormHooks().SaveAsProposing) {
      saved = MainFormHooks().SaveAsProposing(Doc, proposed);
    } else {
      // Without the Save As dialog the copy goes beside the file under the
      // proposed name, never over an existing file.
      std::string target = proposed;
      std::error_code ec;
      // If "Report_Emergency saving.rtf" exists, "Report_Emergency saving 2.rtf" is tried, then 3,
      // up to 99. The test after the loop covers the last candidate: if that exists too, nothing
      // is written and the save counts as failed.
      for (int n = 2; std::filesystem::exists(target, ec) && n < 100; ++n) {
        std::filesystem::path p(proposed);
        target = ((p.parent_path() / p.stem()).string() + " " + std::to_string(n)) + p.extension().string();
      }
      if (!std::filesystem::exists(target, ec)) {
        const std::string original = Doc.FileName;
        TDocSavingOptions o;
        // A format outside the known range falls back to RTF, so the save is not asked for a
        // format that does not exist.
        o.Format = Doc.Format >= 0 && Doc.Format < DocFormatCount ? Doc.Format : dfRtf;
        const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
        // The range ends behind the last character of the last paragraph in the main story.
        // Stopping at offset 0 would leave that paragraph's text out.
        o.Range.EndPos.Par = last;
        o.Range.EndPos.Offset = Doc.GetPar(last)->GetLength();
        // SaveDocument is given no separate path, so the document has to carry the new name before
        // the call. When the save reports failure the old name returns, and the error message
        // below then shows it.
        Doc.FileName = target;
        saved = SaveDocument(Doc, o) == 0;
        if (!saved) Doc.FileName = original;
      }
    }
  } catch (const std::exception&) {
    saved = false;
  }
  if (!saved) ShellShowError(FormatMessage(EmergencySaveFailedMessage, Doc.FileName));
}

// Looks at clipboard messages while they are still in the queue, before the focused control gets
// them. A nonzero result from the command manager marks the message as handled; otherwise it goes
// on to its control.
void TMainForm::ApplicationMessage(MSG& Msg, bool& Handled) {
  if (Msg.message == WM_CUT || Msg.message == WM_COPY || Msg.message == WM_PASTE || Msg.message == WM_CLEAR) {
    TMessage m{Msg.message, Msg.wParam, Msg.lParam, 0};
    CommandManager().HandleClipboardMessage(m);
    Handled = m.Result != 0;
  }
}

void TMainForm::PushStatusMessage() {
  // Only the outermost call saves. With two pushes and two pops, the second push leaves the saved
  // text alone and the second pop restores it.
  if (StatusMessageNesting++ > 0) return;
  TStatusBar* bar = GetStatusBar();
  savedMessageKind = bar ? bar->MessageKind : 0;
  savedMessageText = bar ? bar->MessageText : std::string();
}

void TMainForm::PopStatusMessage() {
  // Ignores a pop without a push, which can happen after ApplicationException has reset the count.
  if (StatusMessageNesting <= 0) return;
  if (--StatusMessageNesting > 0) return;
  if (TStatusBar* bar = GetStatusBar()) bar->SetMessage(savedMessageKind, savedMessageText);
}

void TMainForm::SaveProgress() {
  TStatusBar* bar = GetStatusBar();
  // Message kind 1 is the progress display. With another kind, or without a status bar, nothing is
  // kept and RestoreProgress then does nothing.
  progressSaved = bar && bar->MessageKind == 1;
  if (!progressSaved) return;
  savedProgressPosition = bar->Progress.Position;
  savedProgressMaximum = bar->Progress.Maximum;
  savedProgressText = bar->MessageText;
}

void TMainForm::RestoreProgress() {
  TStatusBar* bar = GetStatusBar();
  if (!progressSaved || !bar) return;
  // Clearing the mark makes one saved state good for one restore.
  progressSaved = false;
  bar->Progress.Minimum = 0;
  bar->Progress.Maximum = savedProgressMaximum;
  // The position starts from zero and the saved one is set last, through SetProgress, once the
  // range and the text are in place.
  bar->Progress.Position = 0;
  bar->MessageKind = 0;
  bar->SetMessage(1, savedProgressText);
  bar->SetProgress(savedProgressPosition);
}

void TMainForm::ShowInactiveCaret() {
  // The cast gives null both when no child window is active and when the active one is not a
  // document window.
  if (auto* form = dynamic_cast<TDocForm*>(GetActiveMDIChild())) form->ShowInactiveCaret();
}

void TMainForm::HideInactiveCaret() {
  if (auto* form = dynamic_cast<TDocForm*>(GetActiveMDIChild())) form->HideInactiveCaret();
}

// CanClose arrives with the caller's value and is mostly only turned to false here. The checks run
// from the cheap to the lasting: the project is written only after the MayClose hook has agreed.
void TMainForm::FormCloseQuery(TObject* /*Sender*/, bool& CanClose) {
  // A close caused by a drive being removed skips the checks, including the writing of the
  // project.
  if (DriveRemovalClose) {
    CanClose = true;
    return;
  }
  // Withdraws the acceptance of an earlier attempt, so the flag tells only of the latest query.
  CloseAccepted = false;
  if (CloseAfterStartup) return;
  // Not while the toolbars are being customized: the customize window ends that.
  if (CommandManager().ToolbarCustomizationMode) {
    CanClose = false;
    return;
  }
  // The flag covers the hook and the project write, so code they call can tell that a close is
  // under way.
  Closing = true;
  if (MainFormHooks().MayClose && !MainFormHooks().MayClose()) CanClose = false;
  // The current project keeps the documents open now; a failed write keeps the program open.
  if (CanClose)
    if (TDocDispatcher* d = GetDocDispatcher(); d && !d->WriteProject()) CanClose = false;
  if (CanClose) CloseAccepted = true;
  Closing = false;
}

void TMainForm::ApplyPlacement(const TMainWndPlacement& P) {
  SetBounds(P.x, P.y, P.cx, P.cy);
  // Any state other than 2 (maximised) becomes 0, so a window is not brought back minimised. The
  // bounds are set first, to give a maximised window a normal size to return to.
  const std::uint8_t state = P.State == 2 ? 2 : 0;
  // Only the first placement is remembered; a negative value means that none has been applied yet.
  if (StartupState < 0) StartupState = state;
  SetWindowState(state);
}

void TMainForm::GetPlacement(TMainWndPlacement& P) {
  P.State = WindowState == 2 ? 2 : 0;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (Handle && GetWindowPlacement(Handle, &wp)) {
    // The normal position is the restored rectangle, so a maximised or minimised window still
    // reports the size it will return to. Without a handle the form's own bounds serve instead.
    const RECT& r = wp.rcNormalPosition;
    P.x = r.left;
    P.y = r.top;
    P.cx = r.right - r.left;
    P.cy = r.bottom - r.top;
  } else {
    P.x = Left;
    P.y = Top;
    P.cx = Width;
    P.cy = Height;
  }
}

// Measures candidates in this form's canvas font, so the result fits that font only. Extra widens
// the limit derived from the screen width, or narrows it when negative. Without a canvas the name
// comes back unshortened.
std::string TMainForm::ShortenFileName(const std::string& FileName, std::int32_t Extra) {
  TControlCanvas* canvas = GetCanvas();
  if (!canvas) return FileName;
  const std::int32_t width = FileNameShorteningWidth(GetSystemMetrics(SM_CXSCREEN)) + Extra;
  return MinimizePathToWidth(
      FileName, [canvas](const std::string& Text) { return canvas->TextWidthW(Utf8ToWide(Text)); }, width, true);
}

void TMainForm::PlaceFormAtBottom(TForm* Form, std::uint8_t Lines) {
  if (!Form) return;
  RECT r{Left, Top, Left + Width, Top + Height};
  if (Handle) ::GetWindowRect(Handle, &r);
  const TStatusBar* status = GetStatusBar();
  const std::int32_t line = status ? status->Height : 0;
  const std::int32_t left = r.left + (r.right - r.left - Form->Width) / 2;
  const std::int32_t top = r.bottom - Lines * line - Form->Height;
  Form->SetBounds(left, top, Form->Width, Form->Height);
}

SIZE TMainForm::ComputeClientArea() {
  // The window's client area (the desktop keeps the frame, caption and
  // menu out of it, maximised, in full screen or not) less every bar shown.
  RECT r{};
  if (Handle) ::GetClientRect(Handle, &r);
  std::int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (TCommandBarBand* band = GetCommandBarBand(); band && band->Visible) {
    // A band at the side costs width, one at the top or bottom costs height.
    if (band->Side) w -= band->Width;
    else h -= band->Height;
  }
  if (MainFormHooks().PanelSpace) {
    // The document bar and the Control Board.
    const SIZE panels = MainFormHooks().PanelSpace();
    w -= panels.cx;
    h -= panels.cy;
  }
  if (TStatusBar* status = GetStatusBar(); status && status->Visible) h -= status->Height;
  // The document windows live inside the client window's sunken edge.
  if (ClientWindow) {
    RECT outer{}, inner{};
    ::GetWindowRect(ClientWindow, &outer);
    ::GetClientRect(ClientWindow, &inner);
    // The difference between the outer and inner size is what the edge takes: 804 outside and 800
    // inside remove 4 pixels.
    w -= (outer.right - outer.left) - (inner.right - inner.left);
    h -= (outer.bottom - outer.top) - (inner.bottom - inner.top);
  }
  // Bars can need more room than a very small window has; callers then get zero and not a negative
  // size.
  return SIZE{std::max<std::int32_t>(0, w), std::max<std::int32_t>(0, h)};
}

void TMainForm::WMHotKey(TMessage& M) {
  // For keys other than Escape the hot key's identifier is itself the command identifier, so keys
  // must be registered under the number of the command they run.
  if (M.WParam != static_cast<WPARAM>(EscapeHotKeyId)) {
    CommandManager().Execute(static_cast<TCommandId>(M.WParam));
    return;
  }
  // A cancellable operation polls the cancel request.
  if (CommandManagerFlags & cmfLongOperation) {
    // The request is set only while this application is active. The Escape key stays registered on
    // this path, so it can be pressed again during the operation.
    if (App && App->Active) CommandManagerFlags |= cmfCancelRequested;
    return;
  }
  // Otherwise Escape ends what holds the mouse: a control drag ends without
  // a drop; any other capturing control is told to cancel its mode.
  HWND capture = GetCapture();
  if (capture) {
    if (DragControl()) {
      CancelDrag();
    } else {
      // The document window's own Escape handling is then skipped once.
      for (TControl* c = FindControl(capture); c; c = c->Parent)
        if (auto* form = dynamic_cast<TDocForm*>(c)) {
          form->State |= dwsEscapeConsumed;
          break;
        }
      SendMessageW(capture, WM_CANCELMODE, 0, 0);
    }
  }
  HotKeyManager().UnregisterEscapeKey();
  // Nothing held the mouse: the Escape the registration swallowed reaches
  // the focused window after all, as one press and release.
  if (!capture) {
    if (HWND focus = GetFocus()) {
      // The low 1 is the repeat count; the two top bits of the release mark a key that was down
      // and is now going up.
      PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);
      PostMessageW(focus, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u));
    }
  }
}

// Answers requests from another instance. The low byte of Code selects the request, and for the
// open requests Atom names a global atom holding the file name. Zero serves as the refusal as well
// as the plain answer of requests that return nothing.
LRESULT TMainForm::WMAppInstance(WPARAM Code, LPARAM Atom) {
  // A terminating instance, one in its emergency handling and one started
  // to print take nothing.
  if ((App && App->Terminated) || HandlingException || StartupCommandLine().StartupMode == smPrint) return 0;
  TDocDispatcher* dispatcher = GetDocDispatcher();
  switch (Code & 0xFF) {
    case iqFront:
      if (App) App->ActivateLastPopup();
      return 0;
    case iqCanTakeDocument: {
      // A disabled main window usually means that a modal dialog is open, so no document is
      // accepted then.
      if (!Handle || !IsWindowEnabled(Handle) || !dispatcher) return 0;
      if (dispatcher->Count() >= TDocDispatcher::MaxOpenDocuments) return 0;
      TDoc* active = GetActiveDoc();
      return (!active || !active->IsWindowTracking()) ? 1 : 0;
    }
    case iqOpen:
    case iqOpenPrintClose: {
      if (!dispatcher || !Atom) return 0;
      // The name is read wide: names in any script arrive as they were sent.
      WCHAR buffer[1024];
      // The count returned excludes the terminating null, and zero means that the atom could not
      // be read. The buffer limits the name to 1023 characters.
      const UINT n = GlobalGetAtomNameW(static_cast<ATOM>(Atom), buffer, 1024);
      if (n == 0) return 0;
      const bool opened = dispatcher->OpenFile(WideToUtf8(std::u16string(buffer, n)));
      if (App) App->ActivateLastPopup();
      if (opened && (Code & 0xFF) == iqOpenPrintClose) {
        if (TDoc* doc = GetActiveDoc(); doc && ShellFeatureHooks().PrintDocument) {
          ShellFeatureHooks().PrintDocument(*doc, std::string());
          // The document is closed only after it was handed to the printing hook; without that
          // hook it stays open and a message says so.
          dispatcher->CloseDocument(doc, true);
        } else {
          ReportFeatureUnavailable("Printing");
        }
      }
      return opened ? 1 : 0;
    }
    case iqIsMinimized:
      return (Handle && IsIconic(Handle)) || WindowState == 1 ? 1 : 0;
    case iqMinimize:
      if (App) App->Minimize();
      return 0;
    case iqNoSettings:
      return IsSwitchPresent(swDontLoadSettings) && IsSwitchPresent(swDontSaveSettings) ? 1 : 0;
    default:
      return 0;
  }
}

void TMainForm::WMStartupDone() {
  // The mark goes before anything else, so neither the close nor the first-run question below runs
  // as part of startup.
  StartingUp = false;
  if (CloseAfterStartup) {
    Close();
    return;
  }
  InvalidateUI();
  // The first run offers to set the program up.
  TInternalOptions& internal = Options.Internal;
  if (internal.RunCount == 0 || (internal.Flags & 0x04)) {
    // The flag asks for the question once more after the first run; clearing it before the
    // settings are saved stops it from repeating.
    internal.Flags &= ~0x04;
    bool setUpNow = false;
    {
      // The block ends the special captions right after the answer, so later message boxes get
      // their usual buttons back.
      TScopedYesNoCaptions captions(FirstRunYes, FirstRunNo);
      setUpNow = ShellAskConfirmation(FirstRunQuestion);
    }
    // The answer counts at once: a run that does not end cleanly does not
    // bring the question back.
    OptionsHolder().SaveSettings();
    if (setUpNow) {
      if (MainFormHooks().Personalize) MainFormHooks().Personalize();
      else ReportFeatureUnavailable("Personalizing Quillora");
    } else {
      ShellShowInformation(FirstRunLaterMessage);
    }
  }
}

// Cases that return have dealt with the message entirely; those that break still reach the base
// form at the end. The key cases go on to the base only when the hot key manager left the result
// at zero.
void TMainForm::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cnKeyDown:
      HotKeyManager().CNKeyDown(M);
      if (M.Result) return;
      break;
    case cnSysKeyDown:
      HotKeyManager().WMSysKeyDown(M);
      if (M.Result) return;
      break;
    case cnSysChar:
      HotKeyManager().WMSysChar(M);
      if (M.Result) return;
      break;
    case WM_HOTKEY:
      WMHotKey(M);
      return;
    case WM_TIMER:
#ifdef QUILLORA_HAVE_SHELL_PASSES
      MainWindowTimer(*this, static_cast<std::uintptr_t>(M.WParam));
      return;
#else
      break;
#endif
    case WM_WINDOWPOSCHANGING: {
      // The base class goes first because it may change the proposed position; the limits below
      // then apply to its final values.
      TCommandForm::Dispatch(M);
      auto* pos = reinterpret_cast<WINDOWPOS*>(M.LParam);
      if (!pos || HandlingException || (App && App->Terminated)) return;
      if (!(pos->flags & SWP_NOSIZE)) {
        const std::int32_t least = MinTrackExtent();
        // With a least extent of 200, a proposed 150 by 400 becomes 200 by 400. The surface is
        // sized afterwards, from the corrected numbers.
        if (pos->cx < least) pos->cx = least;
        if (pos->cy < least) pos->cy = least;
        // The off-screen surface always holds the whole window.
        if (ServiceBitmap) ServiceBitmap->EnsureSize(pos->cx, pos->cy);
      }
      // Toolbar pop-ups stay where they opened: they close when the window moves.
      RECT now{};
      // A message without SWP_NOMOVE can still carry the old position, so the coordinates are
      // compared before the menus are closed.
      if (!(pos->flags & SWP_NOMOVE) && GetWindowRect(Handle, &now) && (pos->x != now.left || pos->y != now.top))
        if (TCommandBarBand* band = GetCommandBarBand()) band->CloseOverflowMenus();
      return;
    }
    case WM_ACTIVATEAPP:
      TCommandForm::Dispatch(M);
      if (M.WParam) {
        InvalidateUI();
        // Global hot keys take strokes from the whole system, so they are held only while this
        // application is active and given back on deactivation.
        HotKeyManager().RegisterGlobalHotKeys(GlobalHotKeyCommands.data(), 0);
      } else if (!(App && App->Terminated)) {
        // A first stroke of a two-stroke key does not wait across programs.
        HotKeyManager().PendingKey = 0;
        HotKeyManager().UnregisterGlobalHotKeys();
        if (TDoc* doc = GetActiveDoc(); doc && CommandHooks().EndLocationPreview) CommandHooks().EndLocationPreview(doc);
      }
      return;
    case WM_FONTCHANGE:
      GetFontManager()->Refresh();
      InvalidateUI();
      break;
    case WM_SYSCOLORCHANGE:
      // The screen colours follow the system's, and the off-screen surface is made again.
      GetColorManager()->ApplyColorScheme(Options.Colors.Scheme);
      RecreateServiceBitmap();
      break;
    case WM_DRAWCLIPBOARD:
      WMDrawClipboard();
      return;
    case WM_CHANGECBCHAIN: {
      const auto removed = reinterpret_cast<HWND>(M.WParam);
      const auto following = reinterpret_cast<HWND>(M.LParam);
      // If the window leaving the chain is the direct successor, the link is moved past it;
      // otherwise the message travels on until it reaches the one that holds that link.
      if (removed == NextClipboardViewer) {
        NextClipboardViewer = following == Handle ? nullptr : following;
      } else if (NextClipboardViewer && IsWindow(NextClipboardViewer)) {
        SendMessageW(NextClipboardViewer, WM_CHANGECBCHAIN, M.WParam, M.LParam);
      }
      return;
    }
    case WM_STARTUPDONE:
      WMStartupDone();
      return;
    case WM_APPINSTANCE:
      M.Result = WMAppInstance(M.WParam, M.LParam);
      return;
    case WM_DROPFILES: {
      auto drop = reinterpret_cast<HDROP>(M.WParam);
      std::vector<std::string> names;
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        // The reported length leaves out the terminating null, so the buffer is one longer. A name
        // of 7 characters gets a buffer of 8, and the resize to the returned count of 7 cuts the
        // null off again.
        std::u16string name(length + 1, u'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
        if (!name.empty()) names.push_back(WideToUtf8(name));
      }
      if (TDocDispatcher* d = GetDocDispatcher()) d->DropFiles(names, 0);
      // Frees the memory Windows allocated for the drop, so the names have to be copied out before
      // it.
      DragFinish(drop);
      return;
    }
    case WM_QUERYENDSESSION:
      // Runs the same close query as an ordinary exit; a refusal answers 0, which asks Windows not
      // to end the session.
      if (QueryClose()) {
        OptionsHolder().SaveSettings();
        if (TDocDispatcher* d = GetDocDispatcher())
          for (std::int32_t i = d->Count() - 1; i >= 0; --i) d->CloseDocument(d->Get(i), true);
        M.Result = 1;
      } else {
        M.Result = 0;
      }
      return;
    default:
      break;
  }
  TCommandForm::Dispatch(M);
}
