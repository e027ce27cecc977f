// The deferred steps of the idle pass and the timers that the main window
// and the dispatcher answer: the Didora Vozo shown again at start-up, the
// mouse hover refreshed after a wait cursor, the first suggestion of the
// spelling pop-up selected, the pop-up menu and the main window's closing
// for the spellchecker offer, the documents selected on the document bar,
// the document project's toolbar and the main window's alignment during an
// update.
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "platform/menu/MenuLoop.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/DocProject.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/passes/Passes.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

constexpr TCommandId cmDidoraVozo = 6400;

void muteSounds(bool Muted) {
  if (DocFormHooks().MuteSounds) DocFormHooks().MuteSounds(Muted);
}

// Step 7 of the idle pass: the Didora Vozo's window, shown at the last exit,
// comes back; the document that was active then is brought to the front again.
void showClippyBankWindow() {
  CommandManager().Execute(cmDidoraVozo);
  TDocDispatcher* d = GetDocDispatcher();
  if (!d || d->DocumentToActivate.empty()) return;
  if (TDoc* doc = d->FindDocument(d->DocumentToActivate, true)) {
    muteSounds(true);
    d->ActivateDocument(doc);
    muteSounds(false);
  }
}

// The key flags of a mouse message as the keyboard and the buttons are now.
WPARAM currentMouseKeys() {
  WPARAM keys = 0;
  if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  if (GetKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
  return keys;
}

// Step 5: a document window under the mouse takes a mouse move where the
// mouse is, so that its cursor follows (after a wait cursor); anything
// else waits for the next pass.
void refreshMouseHover() {
  POINT p{0, 0};
  if (!GetCursorPos(&p)) return;
  const HWND under = WindowFromPoint(p);
  TDocDispatcher* d = GetDocDispatcher();
  TDocForm* form = nullptr;
  for (std::int32_t i = 0; d && i < d->Count() && !form; ++i) {
    TDocForm* f = d->Get(i)->Form;
    if (f && f->HandleAllocated() && under && (under == f->Handle || IsChild(f->Handle, under))) form = f;
  }
  if (!form || !IsIdleFor(50)) {
    PassState().RefreshMouseHover = true;
    return;
  }
  ScreenToClient(form->Handle, &p);
  PostMessageW(form->Handle, WM_MOUSEMOVE, currentMouseKeys(), MAKELPARAM(p.x, p.y));
}

// Timer 9: the spelling pop-up opened with suggestions; a Down key selects
// the first of them.
void pressDownKey() {
  HWND target = GetFocus();
  if (!target)
    if (TMainForm* m = GetMainForm(); m && m->HandleAllocated()) target = m->Handle;
  if (!target) return;
  PostMessageW(target, WM_KEYDOWN, VK_DOWN, 1);
  PostMessageW(target, WM_KEYUP, VK_DOWN, static_cast<LPARAM>(0xC0000001u));
}

}  // namespace

void SetWaitCursor() {
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  PassState().RefreshMouseHover = true;
}

void InstallDeferredStepHooks() {
  TPassHooks& h = PassHooks();
  h.ShowClippyBankWindow = showClippyBankWindow;
  h.RefreshMouseHover = refreshMouseHover;
  h.PressDownKey = pressDownKey;
  DocFormHooks().SuggestionMenuOpening = [] { PassState().PressDownPending = true; };
  // Timer 100 offers spellcheckers only while no pop-up menu is open; an
  // installer to run closes the main window.
  h.PopupMenuOpen = [] { return MenuLoopRunning(); };
  h.CloseMainWindow = [] {
    if (TMainForm* m = GetMainForm()) m->Close();
  };
  // Counting goes on with the other documents selected on the document bar.
  h.SelectedDocuments = [] {
    std::vector<TDoc*> others;
    const TDocDispatcher* d = GetDocDispatcher();
    if (!d) return others;
    for (TDoc* doc : d->SelectedDocs)
      if (doc != GetActiveDoc()) others.push_back(doc);
    return others;
  };
  // The document project toolbar shows while a project is current.
  h.ProjectCurrent = [] {
    const TDocDispatcher* d = GetDocDispatcher();
    return d && d->Project != nullptr;
  };
  // The update pass lays the main window's bars out once, at its end.
  h.FreezeAlignment = [] {
    if (TMainForm* m = GetMainForm()) m->DisableAlign();
  };
  h.ThawAlignment = [] {
    if (TMainForm* m = GetMainForm()) m->EnableAlign();
  };
}
