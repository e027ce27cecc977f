// Side-by-side viewing of two documents: the dispatcher tiles their windows
// in the main window's client area, gives both the side-by-side zoom, and
// gives back their places and zooms when viewing ends.
#include <algorithm>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"
#include "ui/docwindow/DocForm.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

// Starts, repeats or ends the side-by-side view of two documents. With two documents,
// SetSideBySide saves their window states, places and zooms in SideBySide, then tiles, zooms and
// activates them; a further call tiles again but keeps what was saved first. With a null document
// it puts the saved values back and clears the record. The helpers read and change one window each
// and accept a document without a window.
std::uint8_t stateOf(TDoc* Doc) {
  TDocForm* f = Doc ? Doc->Form : nullptr;
  if (!f) return 0;
  // A window that exists is asked directly; the stored WindowState counts only until it has a
  // handle. The values are 0 normal, 1 minimized and 2 maximized.
  if (HWND h = f->Handle) return IsIconic(h) ? 1 : IsZoomed(h) ? 2 : 0;
  return f->WindowState;
}

void setState(TDoc* Doc, std::uint8_t State) {
  if (Doc && Doc->Form && stateOf(Doc) != State) Doc->Form->SetWindowState(State);
}

// Gives the restored place even while the window is minimized or maximized, and an all-zero
// rectangle when there is no window.
RECT normalRect(TDoc* Doc) {
  WINDOWPLACEMENT p{};
  p.length = sizeof p;
  if (Doc && Doc->Form && Doc->Form->Handle) GetWindowPlacement(Doc->Form->Handle, &p);
  return p.rcNormalPosition;
}

// The zoom command for one document, without the partner zooming along.
void zoomDocument(TDoc* Doc, std::int32_t Percent, std::uint8_t Kind) {
  TCommandParam p;
  p.Value = Percent;
  p.Mode = Kind;
  TCommandManager& m = CommandManager();
  m.PushTargetDoc(Doc);
  {
    const TZoomPartnerGuard alone;
    m.ExecuteWithParam(cmParamZoom, &p);
  }
  m.PopTargetDoc();
}

// The window painted afresh with its bars, after its size and zoom changed.
void repaint(TDoc* Doc) {
  if (!Doc || !Doc->Form || !Doc->Form->Handle) return;
  Doc->Form->RelayoutView();
  RedrawWindow(Doc->Form->Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void requestUIUpdate() {
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

}  // namespace

void TDocDispatcher::SetSideBySide(TDoc* Doc, TDoc* Other) {
  TSideBySideState& s = SideBySide;
  auto isOpen = [this](TDoc* D) { return D && IndexOf(D) >= 0; };
  if (!Doc || !Other) {
    const bool was = (StateFlags & dsSideBySide) != 0;
    // The flag is cleared before anything is restored, so the zooms and the activation below
    // already run with the mode off.
    StateFlags &= static_cast<std::uint16_t>(~dsSideBySide);
    TDoc* active = GetActiveDoc();
    if (was && s.Arranged) {
      static constexpr UINT shows[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
      for (int i = 1; i >= 0; --i) {
        TDoc* d = i == 0 ? s.First : s.Second;
        // Either document may have been closed meanwhile; its pointer is only looked up in the
        // dispatcher, not followed, until it is known to be open.
        if (!isOpen(d)) continue;
        if (d->Form && d->Form->Handle) {
          WINDOWPLACEMENT p{};
          p.length = sizeof p;
          GetWindowPlacement(d->Form->Handle, &p);
          p.rcNormalPosition = s.Rects[i];
          p.showCmd = shows[std::min<std::uint8_t>(s.States[i], 2)];
          SetWindowPlacement(d->Form->Handle, &p);
          d->Form->WindowState = s.States[i];
        }
        zoomDocument(d, s.Zooms[i], s.ZoomKinds[i]);
        repaint(d);
      }
      // Showing the windows can move the activation, so the document that was active at the start
      // is activated again.
      if (isOpen(active)) ActivateDocument(active);
    }
    // This also resets Arranged, so the next start saves the windows afresh.
    s = TSideBySideState{};
    requestUIUpdate();
    return;
  }
  // 1. The pair, Other in Doc's view.
  if (Other->ViewMode != Doc->ViewMode) Other->SetViewMode(Doc->ViewMode);
  s.First = Doc;
  s.Second = Other;
  StateFlags |= dsSideBySide;
  // 2. What the windows were, saved on the first arrangement only.
  const bool first = !s.Arranged;
  // On a repeated call the windows are already tiled; saving again would lose the places and zooms
  // to return to.
  if (first) {
    s.States[0] = stateOf(Doc);
    // A maximized Doc makes both count as maximized: states 2 and 0 are saved as 2 and 2.
    s.States[1] = s.States[0] == 2 ? 2 : stateOf(Other);
    s.Rects[0] = normalRect(Doc);
    s.Rects[1] = normalRect(Other);
    s.Zooms[0] = Doc->Zoom;
    s.Zooms[1] = Other->Zoom;
    s.ZoomKinds[0] = Doc->ZoomMode;
    s.ZoomKinds[1] = Other->ZoomMode;
  }
  // 3.
  setState(GetActiveDoc(), 0);
  setState(Doc, 0);
  setState(Other, 0);
  // 4, 5. The client area less 4 pixels, halved by the tiling option.
  std::int32_t w = 0, h = 0;
  if (TMainForm* m = GetMainForm()) {
    const SIZE area = m->ComputeClientArea();
    // The lower limit of 0 keeps a client area narrower than 4 pixels from giving a negative
    // width.
    w = std::max(0, static_cast<int>(area.cx) - 4);
    h = std::max(0, static_cast<int>(area.cy) - 4);
  }
  const bool above = (Options.Internal.Flags & InternalTileHorizontally) != 0;
  // An area of 1005 by 704 gives w 1001 and h 700: side by side, Doc takes 0 to 500 and Other 500
  // to 1000, and the odd pixel stays free.
  const RECT docRect = above ? RECT{0, 0, w, h / 2} : RECT{0, 0, w / 2, h};
  const RECT otherRect = above ? RECT{0, h / 2, w, h / 2 + h / 2} : RECT{w / 2, 0, w / 2 + w / 2, h};
  for (auto [d, r] : {std::pair{Doc, docRect}, std::pair{Other, otherRect}})
    if (d->Form && d->Form->Handle)
      SetWindowPos(d->Form->Handle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  // 6. The side-by-side zoom for both.
  for (TDoc* d : {Doc, Other})
    zoomDocument(d, Options.Internal.SideBySide_Zoom, Options.Internal.SideBySide_ZoomKind);
  // 7.
  if (Other->Form && Other->Form->Handle) BringWindowToTop(Other->Form->Handle);
  // Doc is activated after Other was brought to the top, so Doc ends as the active document.
  ActivateDocument(Doc);
  // 8.
  if (first && (Options.Internal.Flags & InternalSyncScrolling)) Other->ScrollTo(Doc->ViewOrigin);
  s.Arranged = true;
  repaint(Doc);
  repaint(Other);
  requestUIUpdate();
}
