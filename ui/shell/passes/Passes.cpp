// The main window's entry into the passes and the links that make the
// document windows the dispatcher's (see Passes.h).
#include "ui/shell/passes/Passes.h"

#include <filesystem>

#include "core/shell/URL.h"
#include "platform/window/Clipboard.h"
#include "files/SaveCommands.h"
#include "ui/commands/FileCommands.h"

#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/history/Operation.h"
#include "operations/Paste.h"
#include "operations/Insertion.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/history/Dispatcher.h"
#include "platform/nls/CodePages.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/UndoCommands.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/PrintFreeze.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/passes/Counting.h"
#include "operations/LocationPreview.h"
#include "ui/shell/passes/IdlePass.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/passes/Timers.h"
#include "ui/shell/passes/UpdatePass.h"

namespace {

std::vector<TDoc*> openDocuments() {
  std::vector<TDoc*> docs;
  if (TDocDispatcher* d = GetDocDispatcher())
    for (std::int32_t i = 0; i < d->Count(); ++i) docs.push_back(d->Get(i));
  return docs;
}

// The passes work on their own copy of the main window's flags.
void takeFlags(TMainForm& F) {
  TPassState& s = PassState();
  s.UIDirty = s.UIDirty || F.UIDirty;
  s.UISuspended = F.UISuspended;
  s.Closing = F.Closing;
}

void giveFlags(TMainForm& F) { F.UIDirty = PassState().UIDirty; }

// The shell's own handler of a document that goes, which ours passes on to.
void (*shellDocumentDestroyed)(TDoc*) = nullptr;

// A document that goes forgets its background work, and its window no
// longer reaches it (the dispatcher frees the window next).
void documentDestroyed(TDoc* D) {
  if (D && D->Form) D->Form->Doc = nullptr;
  ForgetCounting(D);
  if (D) ForgetLocationPreview(*D);
  if (shellDocumentDestroyed) shellDocumentDestroyed(D);
}

}  // namespace

void MainWindowIdle(TMainForm& Form) {
  takeFlags(Form);
  RunIdlePass();
  giveFlags(Form);
}

void MainWindowUpdateUI(TMainForm& Form) {
  takeFlags(Form);
  RunUpdateUI();
  giveFlags(Form);
}

void MainWindowTimer(TMainForm& Form, std::uintptr_t TimerId) {
  takeFlags(Form);
  // A mark that the timer's own work sets on the window (a pagination step
  // does) asks for the next update: the copy coming back keeps it.
  Form.UIDirty = false;
  RunTimer(TimerId);
  const bool marked = Form.UIDirty;
  giveFlags(Form);
  if (marked) Form.UIDirty = true;
}

namespace {
bool isInternetShortcut(const std::string& FileName) {
  const std::string ext = std::filesystem::path(FileName).extension().string();
  return ext.size() == 4 && (ext[1] | 0x20) == 'u' && (ext[2] | 0x20) == 'r' && (ext[3] | 0x20) == 'l';
}

// The address of a dropped internet shortcut at the caret: a web or mail
// address as a link to itself, anything else as plain text that nothing
// opens. The shortcut is only read, never opened.
void insertShortcutAddress(TDoc& Doc, const std::string& FileName) {
  std::string url;
  ReadInternetShortcutURL(FileName, "", url);
  while (!url.empty() && static_cast<unsigned char>(url.back()) <= ' ') url.pop_back();
  if (url.empty()) return;
  std::u16string text = Utf8ToWide(url);
  if (Doc.Selection && !Doc.Selection->IsEmpty()) CollapseSelection(Doc, 0);
  if (IsLinkableWebAddress(url)) {
    std::u16string instruction;
    BuildHyperlinkInstruction(text, u"", u"", instruction);
    Doc.PerformOperation(okInsertHyperlink, {&instruction, &text});
    return;
  }
  TMemory typed;
  typed.Append(text.data(), static_cast<std::int32_t>(text.size() * 2));
  std::uint16_t flags = static_cast<std::uint16_t>(ifUnicodeText);
  Doc.PerformOperation(okInputText, {&typed, &flags});
}

// A dropped file goes in as a pasted file of detected format (7), an
// internet shortcut as its address; a drop's later files join the operation
// of its first, so one undo removes the drop.
void insertDroppedFile(TDoc& Doc, const std::string& FileName, bool Joined) {
  const std::int32_t before = Doc.HistoryIndex;
  Doc.PushFlag(mfPastingClipHistory);
  try {
    if (isInternetShortcut(FileName)) insertShortcutAddress(Doc, FileName);
    else InsertFile(Doc, FileName, 7);
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  if (Joined && Doc.HistoryIndex > before && Doc.HistoryIndex > 0)
    Doc.GetOperation(Doc.HistoryIndex)->Chained = 1;
}

// A hyperlink to a dropped file, named by the file, at the caret; the links
// of one drop are parted by a space and undone together.
void insertDroppedHyperlink(TDoc& Doc, const std::string& FileName, bool Joined) {
  const std::int32_t before = Doc.HistoryIndex;
  auto join = [&Doc](std::int32_t Since) {
    if (Doc.HistoryIndex > Since && Doc.HistoryIndex > 0) Doc.GetOperation(Doc.HistoryIndex)->Chained = 1;
  };
  Doc.PushFlag(mfPastingClipHistory);
  try {
    if (Doc.Selection && !Doc.Selection->IsEmpty()) CollapseSelection(Doc, 0);
    if (Joined) {
      const std::int32_t start = Doc.HistoryIndex;
      const char16_t space = u' ';
      TMemory typed;
      typed.Append(&space, 2);
      std::uint16_t flags = static_cast<std::uint16_t>(ifUnicodeText);
      Doc.PushFlag(mfNoInputLanguage);
      try {
        Doc.PerformOperation(okInputText, {&typed, &flags});
      } catch (...) {
        Doc.PopFlag();
        throw;
      }
      Doc.PopFlag();
      join(start);
    }
    std::u16string target = Utf8ToWide(FileName);
    std::u16string instruction;
    BuildHyperlinkInstruction(target, u"", u"", instruction);
    const std::int32_t start = Doc.HistoryIndex;
    Doc.PerformOperation(okInsertHyperlink, {&instruction, &target});
    if (Joined || before != start) join(start);
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
}
}  // namespace

void InstallDocumentWindows() {
  InstallDocWindow();
  // Undo and Redo serve the first editing until the editing commands come.
  if (!CommandManager().IsPlugged(CmdUndo)) PlugUndoCommands(CommandManager());
  // The dispatcher shows, activates and frees the windows.
  TDocWindowHooks& windows = DocWindowHooks();
  windows.Activate = [](TDocForm* F) {
    if (F) F->ActivateWindow();
  };
  windows.ShowAsChild = [](TDocForm* F) {
    if (!F) return;
    // The document is loaded: the view takes its size and layout.
    F->RelayoutView();
    F->ActivateWindow();
  };
  windows.Hide = [](TDocForm* F) {
    if (F && F->HandleAllocated()) ShowWindow(F->Handle, SW_HIDE);
  };
  windows.SetCaption = [](TDocForm* F, const std::string& Caption) {
    if (F) F->SetText(Caption);
  };
  windows.UpdateIcon = [](TDocForm* F) {
    if (F) F->UpdateWindowIcon();
  };
  windows.Maximize = [](TDocForm* F) {
    if (F && F->HandleAllocated()) F->SetWindowState(2);
  };
  windows.IsMaximized = [](TDocForm* F) { return F && F->Handle && IsZoomed(F->Handle); };
  windows.Relayout = [](TDocForm* F) {
    if (!F || !F->HandleAllocated() || IsIconic(F->Handle)) return;
    F->RelayoutView();
    F->UpdateRulers();
  };
  windows.Free = [](TDocForm* F, bool Now) {
    if (!F) return;
    // The document is gone: the window no longer reaches it.
    F->Doc = nullptr;
    if (Now) F->Free();
    else F->PostRelease();
  };
  windows.InsertFile = insertDroppedFile;
  windows.InsertHyperlink = insertDroppedHyperlink;
  // What the windows ask of the main window and the dispatcher.
  TDocFormHooks& forms = DocFormHooks();
  forms.ComputeClientArea = [](std::int32_t& W, std::int32_t& H) {
    if (TMainForm* m = GetMainForm()) {
      const SIZE s = m->ComputeClientArea();
      W = s.cx;
      H = s.cy;
    }
  };
  forms.OpenDocuments = openDocuments;
  forms.SetActiveDoc = [](TDoc* D) { SetActiveDoc(D); };
  forms.ActiveDoc = [] { return GetActiveDoc(); };
  forms.FullScreen = [] {
    TMainForm* m = GetMainForm();
    return m && m->FullScreen;
  };
  forms.DriveRemovalClose = [] { return DriveRemovalClose; };
  forms.ApplyViewOptions = [](TDoc* D) { TDocDispatcher::ApplyViewOptions(D); };
  forms.CloseDocument = [](TDoc* D, bool Now) {
    if (TDocDispatcher* d = GetDocDispatcher()) d->CloseDocument(D, Now);
  };
  // "Yes" to the close question saves; a save not made keeps the window open.
  forms.SaveCommand = [](TDoc* D) { return !D || SaveCommand(*D) != srSaved; };
  FileCommandHooks().QueryClose = [](TDoc* D) { return !D || !D->Form || D->Form->QueryClose(); };
  // The passes read the application and the main window.
  TPassHooks& h = PassHooks();
  h.Terminated = [] { return App && App->Terminated; };
  h.StartingUp = [] { return StartingUp; };
  h.HandlingException = [] { return HandlingException; };
  h.HasMainForm = [] { return GetMainForm() != nullptr; };
  h.ApplicationActive = [] { return App && App->Active; };
  h.MainWindowEnabled = [] {
    TMainForm* m = GetMainForm();
    return m && m->Handle && IsWindowEnabled(m->Handle);
  };
  h.FullScreen = forms.FullScreen;
  h.ScreenSize = [] { return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; };
  h.FrameWidth = [] { return static_cast<std::int32_t>(GetSystemMetrics(SM_CXFRAME)); };
  h.MouseCaptured = [] { return GetCapture() != nullptr; };
  // While the toolbars are customized the idle pass lets the customize
  // window catch up with what the toolbars reported.
  h.CustomizationMode = [] { return CommandManager().ToolbarCustomizationMode; };
  h.ApplyViewOptions = forms.ApplyViewOptions;
  h.ApplyColorMode = [](TDoc* D) { TDocDispatcher::ApplyColorMode(D); };
  // A print job in progress holds the interface updates and the colour mode back.
  h.IsPrinting = [](TDoc*) { return ScreenFrozenByPrinting(); };
  h.RelayoutAllDocuments = [] {
    if (TDocDispatcher* d = GetDocDispatcher()) d->RelayoutAll();
  };
  // Timer 11: middle-button scrolling of the active window toward the mouse.
  h.AutoScrollStep = [] {
    TDoc* D = GetActiveDoc();
    if (!D || !D->Form || !D->Form->Handle || !(D->Form->State & dwsMiddleScroll)) return;
    POINT p{0, 0};
    if (!GetCursorPos(&p)) return;
    ScreenToClient(D->Form->Handle, &p);
    D->Form->MiddleScrollStep(p);
  };
  h.ClientSize = [] {
    TMainForm* m = GetMainForm();
    return m ? m->ComputeClientArea() : SIZE{0, 0};
  };
  h.MousePosition = [] {
    POINT p{-100000, -100000};
    TMainForm* m = GetMainForm();
    if (m && m->Handle && GetCursorPos(&p)) ScreenToClient(m->Handle, &p);
    return p;
  };
  h.ActiveDoc = [] { return GetActiveDoc(); };
  h.OpenDocuments = openDocuments;
  // The timer's safe copies go through the save commands.
  h.WriteSafeCopy = [](TDoc* D) {
    if (D) WriteSafeCopy(*D);
  };
  h.ActivateDocument = [](TDoc* D) {
    if (TDocDispatcher* d = GetDocDispatcher()) d->ActivateDocument(D);
  };
  h.RelayoutView = [](TDoc* D) {
    if (D && D->Form) D->Form->RelayoutView();
  };
  h.TakeScrollBarRequest = [](TDoc* D) { return D && D->Form && D->Form->ScrollBarsStale(); };
  h.TakeCaretIntoViewRequest = [](TDoc* D) {
    if (!D || !D->Form || !D->CaretIntoViewRequested) return false;
    D->CaretIntoViewRequested = false;
    // The pages up to the caret are laid out, and the caret found on them.
    PaginateThroughPar(*D, D->Caret.Par);
    UpdateCaretPoint(*D);
    return true;
  };
  h.RefreshScrollBars = [](TDoc* D) {
    if (D && D->Form) D->Form->RefreshScrollBars();
  };
  h.CaretWanted = [](TDoc* D) { return D && D->Form && (D->Form->State & dwsCaretWanted) != 0; };
  h.ShowCaret = [](TDoc* D) {
    if (D && D->Form) D->Form->ShowCaret();
  };
  h.UpdateRulers = [](TDoc* D) {
    if (D && D->Form) D->Form->UpdateRulers();
  };
  h.WindowNormal = [](TDoc* D) {
    return D && D->Form && D->Form->Handle && !IsIconic(D->Form->Handle) && !IsZoomed(D->Form->Handle);
  };
  if (DocServices().DocumentDestroyed != documentDestroyed) shellDocumentDestroyed = DocServices().DocumentDestroyed;
  DocServices().DocumentDestroyed = documentDestroyed;
  InstallTimerHooks();
  InstallUpdatePassHooks();
  InstallEngineStateHooks();
  InstallDeferredStepHooks();
}
