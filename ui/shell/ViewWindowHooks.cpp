// The main window's, the MDI client's and the document windows' side of the
// view and window commands (ViewCommandHooks), and the following of the
// synchronized side-by-side partner when a document scrolls.
#include <utility>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ParamCommands.h"
#include "ui/commands/ViewCommandHooks.h"
#include "ui/commands/WindowCommands.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellFeatures.h"
#include "ui/shell/Startup.h"
#include "core/ui/MessageBox.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

namespace {

// Connects the view and window commands to the real main window, MDI client and document forms by
// filling tables of hooks. Each hook looks up the main form, dispatcher or command bar when it is
// called, so installing does not need them to exist yet, and most hooks do nothing when theirs is
// missing. Two values outlive a call: the main window's placement from before full screen, and the
// pair of documents waiting to be shown side by side. Scrolling and zooming one document of a
// synchronized pair are passed on to the other through the dispatcher's state.
std::vector<TDoc*> openDocuments() {
  std::vector<TDoc*> docs;
  if (TDocDispatcher* d = GetDocDispatcher())
    for (std::int32_t i = 0; i < d->Count(); ++i) docs.push_back(d->Get(i));
  return docs;
}

// Accepts null, so the hooks built on it need only one test for both a missing document and a
// document without a form.
TDocForm* formOf(TDoc* Doc) { return Doc ? Doc->Form : nullptr; }

HWND handleOf(TDoc* Doc) {
  TDocForm* f = formOf(Doc);
  return f ? f->Handle : nullptr;
}

// The window's state as the desktop shows it: 0 normal, 1 minimized, 2 maximized.
std::uint8_t windowState(TDoc* Doc) {
  TDocForm* f = formOf(Doc);
  if (!f) return 0;
  // Asks the window itself while it has a handle, because the form's own record can lag behind
  // what the user did with the caption buttons. The record is used only before a handle exists.
  if (HWND h = f->Handle) return IsIconic(h) ? 1 : IsZoomed(h) ? 2 : 0;
  return f->WindowState;
}

// The placement of the main window before full screen.
WINDOWPLACEMENT& mainPlacement() {
  static WINDOWPLACEMENT placement{};
  return placement;
}

void setMainWindowFullScreen(bool On) {
  TMainForm* m = GetMainForm();
  if (!m) return;
  // Set before the handle is tested, so the FullScreen hook answers correctly even when the window
  // has not been created.
  m->FullScreen = On;
  HWND h = m->Handle;
  if (!h) return;
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  const LONG frame = static_cast<LONG>(WS_CAPTION | WS_THICKFRAME);
  if (On) {
    // Windows requires the length to be filled in before the call. It also serves as the mark that
    // a placement has been saved.
    mainPlacement().length = sizeof(WINDOWPLACEMENT);
    // Taken before the window is maximized; afterwards the old state would be lost and leaving
    // full screen could not bring it back.
    GetWindowPlacement(h, &mainPlacement());
    ShowWindow(h, SW_SHOWMAXIMIZED);
    SetWindowLongW(h, GWL_STYLE, style & ~frame);
  } else {
    SetWindowLongW(h, GWL_STYLE, style | frame);
    // The length is 0 until full screen has been entered once, so leaving it without having
    // entered restores no empty placement.
    if (mainPlacement().length) SetWindowPlacement(h, &mainPlacement());
  }
  // Windows keeps using the old frame after a style change until SWP_FRAMECHANGED makes it
  // recalculate. The zero position and size are ignored because of the NOMOVE and NOSIZE flags.
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The documents of the main window's MDI children, first to last.
std::vector<TDoc*> documentWindows() {
  // Differs from openDocuments, which lists what the dispatcher holds: here the MDI children
  // decide the order, and children that are no document forms or have no document are passed over.
  std::vector<TDoc*> docs;
  TMainForm* m = GetMainForm();
  if (!m) return docs;
  for (std::int32_t i = 0; i < m->GetMDIChildCount(); ++i)
    if (auto* f = dynamic_cast<TDocForm*>(m->GetMDIChild(i)); f && f->Doc) docs.push_back(f->Doc);
  return docs;
}

// The pair full screen asked to view side by side again.
std::pair<TDoc*, TDoc*>& pendingSideBySide() {
  static std::pair<TDoc*, TDoc*> pair{nullptr, nullptr};
  return pair;
}

void arrangePendingSideBySide() {
  // Plain auto copies the pair. A reference would see the nulls written on the next line, and
  // nothing would ever be arranged.
  const auto [first, second] = pendingSideBySide();
  pendingSideBySide() = {nullptr, nullptr};
  TDocDispatcher* d = GetDocDispatcher();
  // A document may have been closed since the request, so both pointers are looked up in the
  // dispatcher before use. If either is gone the request is dropped, as it has already been
  // cleared.
  if (d && first && second && d->IndexOf(first) >= 0 && d->IndexOf(second) >= 0) d->SetSideBySide(first, second);
}

// Serves both the relayout and the document bar hooks: the main form is aligned anew first, then
// its interface is marked for updating.
void realignMainWindow() {
  if (TMainForm* m = GetMainForm()) {
    m->Realign();
    m->InvalidateUI();
  }
}

}  // namespace

void InstallViewWindowHooks() {
  TViewCommandHooks& h = ViewCommandHooks();
  h.UpdateUI = [] {
    if (TMainForm* m = GetMainForm()) m->UpdateUI();
  };
  h.InvalidateUI = [] {
    if (TMainForm* m = GetMainForm()) m->InvalidateUI();
  };
  h.RequestRelayout = realignMainWindow;
  h.RequestToolbarRebuild = [] {
    if (TCommandBarBand* b = GetCommandBarBand(); b && b->Toolbars[0]) {
      // Open overflow menus are closed before the toolbars they belong to are rebuilt.
      b->CloseOverflowMenus();
      b->RebuildToolbars();
      b->Arrange(false);
    }
  };
  h.RequestDocBarRebuild = realignMainWindow;
  h.BandVisible = [] {
    TCommandBarBand* b = GetCommandBarBand();
    return b && b->Visible;
  };
  h.RepaintBand = [] {
    if (TCommandBarBand* b = GetCommandBarBand()) b->Invalidate();
  };
  h.CloseToolbarOverflows = [] {
    if (TCommandBarBand* b = GetCommandBarBand()) b->CloseOverflowMenus();
  };
  h.ApplyToolbarLayout = ApplyToolbarLayout;
  h.FullScreen = [] {
    TMainForm* m = GetMainForm();
    return m && m->FullScreen;
  };
  h.SetMainWindowFullScreen = setMainWindowFullScreen;
  h.RepaintMainWindow = [] {
    if (TMainForm* m = GetMainForm(); m && m->Handle)
      RedrawWindow(m->Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  };
  h.ActivateApplication = [] {
    if (TMainForm* m = GetMainForm(); m && m->Handle) SetForegroundWindow(m->Handle);
  };

  h.OpenDocuments = openDocuments;
  h.DocumentWindows = documentWindows;
  h.WindowState = windowState;
  h.SetWindowState = [](TDoc* Doc, std::uint8_t State) {
    TDocForm* f = formOf(Doc);
    if (!f) return;
    // The form's own record follows the window, which the user may have
    // resized through its caption buttons.
    f->WindowState = windowState(Doc);
    // Without a handle there is no window to send the command to, so minimizing then goes through
    // the form's SetWindowState at the end like the other states.
    if (State == 1 && f->Handle) {
      // Minimized as by its caption button: the MDI client lines the icons
      // up. A maximized window is made normal first, so that the window
      // activated next does not take the maximized state over from it.
      if (f->WindowState == 1) return;
      if (f->WindowState == 2) f->SetWindowState(0);
      // Recorded before the message, since SendMessage returns only after the window has handled
      // it, and code running meanwhile should already find the form minimized.
      f->WindowState = 1;
      SendMessageW(f->Handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      return;
    }
    f->SetWindowState(State);
  };
  h.GetPlacement = [](TDoc* Doc, WINDOWPLACEMENT& P) {
    HWND w = handleOf(Doc);
    // GetWindowPlacement needs the length set by its caller. The result is false when the document
    // has no window, and P then holds nothing but that length.
    P.length = sizeof(WINDOWPLACEMENT);
    return w && GetWindowPlacement(w, &P);
  };
  h.SetPlacement = [](TDoc* Doc, const WINDOWPLACEMENT& P) {
    if (HWND w = handleOf(Doc)) SetWindowPlacement(w, &P);
  };
  h.ActivateDocument = [](TDoc* Doc) {
    if (TDocDispatcher* d = GetDocDispatcher()) d->ActivateDocument(Doc);
  };
  h.FocusDocument = [](TDoc* Doc) {
    if (TDocForm* f = formOf(Doc); f && f->Handle) SetFocus(f->Handle);
  };
  // Before is written only when the result is true; otherwise the caller's value stays as it was.
  h.MinimizeAllMark = [](TDoc* Doc, std::uint8_t& Before) {
    TDocForm* f = formOf(Doc);
    if (!f || !(f->State & dwsMinimizedByMinimizeAll)) return false;
    Before = f->StateBeforeMinimizeAll;
    return true;
  };
  h.SetMinimizeAllMark = [](TDoc* Doc, bool Marked, std::uint8_t Before) {
    TDocForm* f = formOf(Doc);
    if (!f) return;
    if (Marked) {
      f->State |= dwsMinimizedByMinimizeAll;
      f->StateBeforeMinimizeAll = Before;
    } else {
      // Only the bit is cleared. The remembered state stays behind but is not reported, because
      // MinimizeAllMark tests the bit first.
      f->State &= ~dwsMinimizedByMinimizeAll;
    }
  };
  h.RelayoutView = [](TDoc* Doc) {
    if (TDocForm* f = formOf(Doc)) f->RelayoutView();
  };
  h.RepaintDocument = [](TDoc* Doc) {
    if (TDocForm* f = formOf(Doc)) f->Invalidate();
  };
  h.RelayoutAll = [] {
    if (TDocDispatcher* d = GetDocDispatcher()) d->RelayoutAll();
  };
  // Unlike the hooks around it, this one reads the document directly, so Doc must not be null.
  h.WidestPage = [](TDoc* Doc) { return Doc->PageExtent[peWidthZoomed]; };
  h.ViewWidth = [](TDoc* Doc) {
    TDocForm* f = formOf(Doc);
    return f ? f->ViewWidth : 0;
  };
  // This is a single bit, not a counter: after two calls with true, one call with false already
  // lets relayouts through again.
  h.SuspendRelayout = [](bool On) {
    TDocDispatcher* d = GetDocDispatcher();
    if (!d) return;
    if (On) d->StateFlags |= dsRelayoutSuspended;
    else d->StateFlags &= static_cast<std::uint16_t>(~dsRelayoutSuspended);
  };
  h.Cascade = [] {
    if (TMainForm* m = GetMainForm(); m && m->ClientWindow) SendMessageW(m->ClientWindow, WM_MDICASCADE, 0, 0);
  };
  h.Tile = [](WPARAM How) {
    if (TMainForm* m = GetMainForm(); m && m->ClientWindow) SendMessageW(m->ClientWindow, WM_MDITILE, How, 0);
  };

  h.SideBySide = []() -> TSideBySideState* {
    TDocDispatcher* d = GetDocDispatcher();
    return d ? &d->SideBySide : nullptr;
  };
  h.SetSideBySide = [](TDoc* Doc, TDoc* Other) {
    if (TDocDispatcher* d = GetDocDispatcher()) d->SetSideBySide(Doc, Other);
  };
  // Holds one pair at most; a second request made before the first is carried out replaces it.
  h.RequestSideBySide = [](TDoc* First, TDoc* Second) {
    pendingSideBySide() = {First, Second};
#ifdef QUILLORA_HAVE_SHELL_PASSES
    // With the passes built in, only a flag is raised here, and the ActivateSideBySide hook set
    // below arranges the pair later. Without them it is arranged at once.
    PassState().ActivateSideBySide = true;
#else
    arrangePendingSideBySide();
#endif
  };
  h.PlaySoundEvent = [](std::int32_t Event) { GetMessageBoxHost().PlaySoundEvent(Event); };
  // The full-screen switch of the command line runs the command.
  ShellFeatureHooks().EnterFullScreen = [] {
    TMainForm* m = GetMainForm();
    // The test keeps the command from running when the window is already full screen.
    if (m && !m->FullScreen) CommandManager().Execute(7000);
  };
  // The help menu's web pages open in the desktop's browser.
  CommandRunners().OpenWebPage = [](const std::string& Address) { OpenHyperlink(Address); };

  // The reason texts that name the document map's levels read the option.
  auto state = CommandHooks().State;
  CommandHooks().State = [state](TShellState What) -> std::int32_t {
    if (What == TShellState::DocMapLevels) return Options.View.DocMap_Lvls;
    return state ? state(What) : 0;
  };

  DocServices().ViewScrolled = [](TDoc* Doc) {
    if (Doc) SyncSideBySideScroll(*Doc);
  };
  // A zoom of one document of the synchronized pair zooms the other along,
  // and the pair's zoom is kept for the next side-by-side viewing.
  ParamCommandHooks().ZoomPartner = [](TDoc& Doc) -> TDoc* {
    TDocDispatcher* d = GetDocDispatcher();
    // There is a partner only while two documents are shown side by side and synchronized
    // scrolling is on.
    if (!d || !(d->StateFlags & dsSideBySide) || !(Options.Internal.Flags & InternalSyncScrolling)) return nullptr;
    const TSideBySideState& s = d->SideBySide;
    // A document outside the pair gets no partner, and its zoom is then not stored as the pair's.
    TDoc* other = &Doc == s.First ? s.Second : &Doc == s.Second ? s.First : nullptr;
    if (other) {
      Options.Internal.SideBySide_Zoom = Doc.Zoom;
      Options.Internal.SideBySide_ZoomKind = Doc.ZoomMode;
    }
    return other;
  };

#ifdef QUILLORA_HAVE_SHELL_PASSES
  TPassHooks& p = PassHooks();
  p.SideBySide = [] {
    TDocDispatcher* d = GetDocDispatcher();
    return d && (d->StateFlags & dsSideBySide);
  };
  p.ActivateSideBySide = arrangePendingSideBySide;
  p.SideBySideDocuments = [] {
    std::vector<TDoc*> docs;
    TDocDispatcher* d = GetDocDispatcher();
    // Empty unless side by side is active, so a pair left in the state from earlier is not
    // reported.
    if (d && (d->StateFlags & dsSideBySide)) docs = {d->SideBySide.First, d->SideBySide.Second};
    return docs;
  };
  p.SyncScrollPartner = [](TDoc* Doc) {
    TDocDispatcher* d = GetDocDispatcher();
    if (!Doc || !d || !(d->StateFlags & dsSideBySide) || !(Options.Internal.Flags & InternalSyncScrolling)) return;
    const TSideBySideState& s = d->SideBySide;
    TDoc* other = Doc == s.First ? s.Second : Doc == s.Second ? s.First : nullptr;
    // Only the vertical position is carried over: with Doc scrolled to Y = 1200 the partner is
    // scrolled to 1200 too, and its horizontal position is not set here.
    if (other) other->ScrollToY(Doc->ViewOrigin.Y);
  };
#endif
}
