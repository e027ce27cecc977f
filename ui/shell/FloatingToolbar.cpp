// The floating browse-object toolbar and its commands' runners.
#include "ui/shell/FloatingToolbar.h"
#include "ui/shell/BarInstallers.h"

#include <algorithm>

#include "document/model/Doc.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandRunners.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/controls/ScrollBarEx.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/Toolbars.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

namespace {

// Shows one shared toolbar window beside the browse button of a document's scroll bar and keeps
// that button drawn pressed meanwhile. InstallFloatingToolbar hands the show and hide functions to
// the command runners; the window is made at the first showing and used again later. Two pointers
// hold the state: the toolbar, and the document window whose button is pressed. Dispatch keeps the
// focus in the document, passes the wheel on to it, and holds the window at the stored Position.
TFloatingToolbar* browseToolbar = nullptr;
// The document window whose browse button shows pressed while the toolbar is up.
TDocForm* pressedFor = nullptr;

void releaseBrowseButton() {
  TDocForm* form = pressedFor;
  pressedFor = nullptr;
  if (!form || !form->VScrollBar) return;
  // The window may have closed meanwhile.
  const TDocDispatcher* d = GetDocDispatcher();
  bool open = false;
  for (std::int32_t i = 0; d && i < d->Count() && !open; ++i) open = d->Get(i)->Form == form;
  // Only a press of the middle part is taken back; if another part is pressed by now, it stays so.
  if (!open || form->VScrollBar->PressedPart != sbpMiddle) return;
  form->VScrollBar->PressedPart = sbpNone;
  form->VScrollBar->Invalidate();
}

void hideBrowseToolbar() {
  if (browseToolbar && browseToolbar->Visible) browseToolbar->Hide();
  // This runs even when the bar is already hidden; with no window remembered it does nothing.
  releaseBrowseButton();
}

RECT workAreaOf(HWND Window) {
  MONITORINFO info{};
  // GetMonitorInfoW fails unless the size is set. On failure the whole primary screen stands in
  // for the work area.
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &info)) return info.rcWork;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void showBrowseToolbar(TDoc& Doc) {
  TMainForm* main = GetMainForm();
  TDocForm* form = Doc.Form;
  if (!main || !form || !form->VScrollBar) return;
  if (!browseToolbar) browseToolbar = new TFloatingToolbar(main, 0);
  TScrollBarEx* bar = form->VScrollBar;
  const RECT part = bar->PartRects[sbpMiddle];
  const POINT topLeft = bar->ClientToScreenPoint(POINT{part.left, part.top});
  const RECT button{topLeft.x, topLeft.y, topLeft.x + (part.right - part.left), topLeft.y + (part.bottom - part.top)};
  const SIZE size{browseToolbar->Width, browseToolbar->Height};
  // Position must be stored before SetBounds, because the WM_WINDOWPOSCHANGING case puts it in
  // place of the requested coordinates. Otherwise the bar would go back to its former place.
  browseToolbar->Position =
      PlaceFloatingToolbar(button, size, workAreaOf(main->Handle), GetSystemMetrics(SM_CYFRAME));
  browseToolbar->SetBounds(browseToolbar->Position.x, browseToolbar->Position.y, size.cx, size.cy);
  browseToolbar->Show();
  browseToolbar->Toolbar->UpdateButtons();
  // The former window's button is released before the new one is remembered. In the other order
  // the release would undo the press just made.
  releaseBrowseButton();
  pressedFor = form;
  bar->PressedPart = sbpMiddle;
  bar->Invalidate();
}

}  // namespace

const TFloatingToolbarKind& FloatingToolbarKind(std::uint8_t) {
  static const TFloatingToolbarKind browse{"Select object",
                                           37900,
                                           {{4230, 4232, 4236, 4238, 4240, 4242, 4234},
                                            {4231, 4235, 4237, 4239, 4241, 4233}}};
  return browse;
}

// The longest row sets the width. With buttons of 24 and a spacing of 2, rows of seven and six
// give 2 + 2 + 7 * 26 = 186 across and 2 * 26 + 2 + 2 = 56 down.
SIZE FloatingToolbarClientSize(const TFloatingToolbarKind& Kind, std::int32_t Button, std::int32_t Spacing) {
  std::int32_t widest = 0;
  for (const auto& row : Kind.Rows)
    widest = std::max(widest, Spacing + 2 + static_cast<std::int32_t>(row.size()) * (Button + Spacing));
  const auto rows = static_cast<std::int32_t>(Kind.Rows.size());
  return SIZE{widest, rows * (Button + Spacing) + Spacing + 2};
}

// The bar's right edge meets the button's left edge, and the tops align unless the bar would reach
// too low. For a height of 56, a work area ending at 1040 and a frame of 4, the lowest top is 975:
// a button at 900 keeps 900, one at 1000 gives 975.
POINT PlaceFloatingToolbar(const RECT& BrowseButton, SIZE Size, const RECT& WorkArea, std::int32_t Frame) {
  return POINT{BrowseButton.left - Size.cx,
               std::min<std::int32_t>(BrowseButton.top, WorkArea.bottom - Size.cy - Frame - 5)};
}

const TClassInfo& TFloatingToolbar::StaticClass() {
  static const TClassInfo info{"TFloatingToolbar", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TFloatingToolbar::TFloatingToolbar(TComponent* AOwner, std::uint8_t AKind) : TFormEx(AOwner), Kind(AKind) {
  const TFloatingToolbarKind& kind = FloatingToolbarKind(AKind);
  SetHelpId(kind.HelpId);
  BorderStyle = bsDialog;
  FormStyle = fsStayOnTop;
  ShowNoActivate = true;
  SetText(kind.Caption);
  const TToolbarMetrics& m = ToolbarMetrics();
  const SIZE client = FloatingToolbarClientSize(kind, m.Button, m.Spacing);
  WriteClientWidth(client.cx);
  WriteClientHeight(client.cy);
  std::vector<TCommandId> ids;
  for (const auto& row : kind.Rows) {
    // The row mark goes between rows only, so none stands before the first.
    if (!ids.empty()) ids.push_back(NewRowId);
    ids.insert(ids.end(), row.begin(), row.end());
  }
  Toolbar = new TCommandBar(this);
  Toolbar->Align = alClient;
  Toolbar->SetBounds(0, 0, client.cx, client.cy);
  Toolbar->SetParent(this);
  Toolbar->BuildButtons(ids, 0, 0, 0, UnlimitedRows, client.cx);
}

TFloatingToolbar::~TFloatingToolbar() {
  // The main form owns the bar and may destroy it by itself, so the shared pointers are cleared
  // here. After FreeBrowseToolbar the test fails, as that has already cleared them.
  if (browseToolbar == this) {
    browseToolbar = nullptr;
    pressedFor = nullptr;
  }
}

void TFloatingToolbar::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_NCACTIVATE:
      // The caption always looks active.
      M.WParam = 1;
      break;
    case WM_MOUSEACTIVATE:
      // Clicks leave the focus in the document.
      M.Result = MA_NOACTIVATE;
      return;
    case WM_KILLFOCUS:
      // The base class handles the loss of focus first; then the shared bar is hidden by the
      // function that also releases the browse button.
      TFormEx::Dispatch(M);
      if (this == browseToolbar) hideBrowseToolbar();
      else Hide();
      return;
    case WM_MOUSEWHEEL:
      // The wheel scrolls the active document although the pointer is over the bar. Without such a
      // window the base class gets the message.
      if (TDoc* doc = GetActiveDoc(); doc && doc->Form && doc->Form->Handle) {
        M.Result = SendMessageW(doc->Form->Handle, M.Msg, M.WParam, M.LParam);
        return;
      }
      break;
    case WM_WINDOWPOSCHANGING: {
      // The base class runs first, so the stored place overrides whatever it leaves in the
      // structure.
      TFormEx::Dispatch(M);
      // It stays where it was put while a document is active.
      auto* pos = reinterpret_cast<WINDOWPOS*>(M.LParam);
      if (pos && GetActiveDoc() && !(pos->flags & SWP_NOMOVE)) {
        pos->x = Position.x;
        pos->y = Position.y;
      }
      return;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Any key closes the bar. The message is posted, not sent, so this one is finished before
      // the close is handled.
      PostMessageW(Handle, WM_CLOSE, 0, 0);
      return;
    default: break;
  }
  TFormEx::Dispatch(M);
}

TFloatingToolbar* GetBrowseToolbar() { return browseToolbar; }

void FreeBrowseToolbar() {
  if (!browseToolbar) return;
  // Hiding comes first, while the pointer is still set, so that the browse button is released too.
  hideBrowseToolbar();
  TFloatingToolbar* bar = browseToolbar;
  browseToolbar = nullptr;
  bar->Free();
}

void InstallFloatingToolbar() {
  TCommandRunners& r = CommandRunners();
  r.ShowBrowseToolbar = showBrowseToolbar;
  r.HideBrowseToolbar = hideBrowseToolbar;
#ifdef QUILLORA_HAVE_SHELL_PASSES
  // The pointer is read at each call, so the hook does nothing before the bar is made or after it
  // is freed.
  PassHooks().UpdateFloatingToolbar = [] {
    if (browseToolbar && browseToolbar->Visible && GetActiveDoc()) browseToolbar->Toolbar->UpdateButtons();
  };
#endif
}
