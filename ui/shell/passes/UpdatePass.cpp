// The interface update pass (see UpdatePass.h).
#include "ui/shell/passes/UpdatePass.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/shell/passes/HookCalls.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

// Left and top edges belong to the rectangle, right and bottom do not: with right at 7, x = 6 is
// inside and x = 7 is outside.
bool inRect(const RECT& R, POINT P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }

bool customizing() { return ask(PassHooks().CustomizationMode, CommandManager().ToolbarCustomizationMode); }
bool fullScreen() { return ask(PassHooks().FullScreen, false); }

// The size is taken before R is overwritten, so the rectangle moves without being resized.
void moveTo(RECT& R, std::int32_t Left, std::int32_t Top) {
  const std::int32_t w = R.right - R.left, h = R.bottom - R.top;
  R = RECT{Left, Top, Left + w, Top + h};
}

// Commands the contextual toolbars follow.
constexpr TCommandId cmdHistoryBack = 4546, cmdHistoryForward = 4547, cmdSectionBreak = 15640;

}  // namespace

// RunUpdateUI makes the document the command target and calls CollectFieldsAtSelection first; the
// command states and field lists read here count on that order.
TContextFacts GatherContextFacts(TDoc& Doc) {
  TContextFacts f;
  TCommandManager& commands = CommandManager();
  f.HistoryCommands = commands.IsEnabled(cmdHistoryBack) || commands.IsEnabled(cmdHistoryForward);
  // A list that was not made counts as empty.
  auto has = [&](TFieldsAtSelection List) { return Doc.FieldLists[List] && Doc.FieldLists[List]->Count > 0; };
  f.Hyperlinks = has(faHyperlinks);
  f.TablesOfContents = has(faTablesOfContents);
  f.Indexes = has(faIndexes);
  f.HeaderFooter = Doc.EditedHeaderFooter != nullptr;
  f.ListKind = ask(PassHooks().ListKindAtSelection, std::uint8_t{0}, &Doc);
  f.SideBySide = ask(PassHooks().SideBySide, false);
  f.Table = IsCellwiseSelection(Doc);
  f.Pictures = FindObjectsInSelection(Doc, nullptr, nullptr, 1) && !Doc.Flag(mfLabelSelection);
  f.HorizontalLines = FindObjectsInSelection(Doc, nullptr, nullptr, 2);
  f.Footnotes = has(faFootnotes);
  f.Endnotes = has(faEndnotes);
  f.SectionBreak = commands.IsEnabled(cmdSectionBreak);
  f.Spotlight = Doc.IsSpotlightOn();
  f.PrintPreview = Doc.PrintPreview != 0;
  return f;
}

// Works from its input alone, one bit per toolbar: a base set, less the contextual toolbars, plus
// those the facts call for, less the ones switched off.
std::uint32_t ComputeToolbarSet(const TToolbarSetInput& In) {
  // The classic style starts from toolbar 7 and the contextual ones, other styles from bits 0 to
  // 28.
  std::uint32_t set = In.ClassicStyle ? ((1u << 7) | ContextualToolbars) : ((1u << 29) - 1);
  // Outside customizing the contextual bits are dropped here, and the facts below put back those
  // that apply.
  if (!In.Customizing || !In.CustomizeContextToolbars) set &= ~ContextualToolbars;
  // Only ever adds: a false condition leaves the bit as the steps above made it.
  auto on = [&](int Bit, bool Condition) {
    if (Condition) set |= 1u << Bit;
  };
  if (!In.Customizing) on(14, In.ProjectCurrent);
  on(EmbeddedDocBarToolbar, In.EmbeddedDocBar);
  if (In.HasTarget && !In.Customizing) {
    const TContextFacts& f = In.Facts;
    on(10, f.HistoryCommands);
    on(11, f.Hyperlinks);
    on(12, f.TablesOfContents);
    on(13, f.Indexes);
    on(15, f.HeaderFooter);
    on(16, f.ListKind == 1);
    on(17, f.ListKind == 2);
    on(18, f.SideBySide);
    on(19, f.Table);
    on(20, f.Pictures);
    // Bits 22 to 24 exclude one another: footnotes alone give 22, endnotes alone 23, both together
    // only 24.
    on(21, f.HorizontalLines);
    on(22, f.Footnotes && !f.Endnotes);
    on(23, f.Endnotes && !f.Footnotes);
    on(24, f.Footnotes && f.Endnotes);
    on(25, f.SectionBreak);
    on(26, f.Spotlight);
    on(27, f.PrintPreview);
  }
  // Applied last, so a switched-off toolbar stays away even when a fact asks for it or the
  // toolbars are being customized.
  return set & ~In.SwitchedOff;
}

// Setting 2 hides the toolbars in any window state. Setting 1 does so only in full screen, and
// only while FS_GUI bit 0x02 is clear; with the bit set they stay up.
bool ToolbarsAutoHide() {
  if (customizing()) return false;
  const TViewOptions& v = Options.View;
  return v.Toolbars == 2 || (fullScreen() && v.Toolbars == 1 && !(v.FS_GUI & 0x02));
}

// The first step that decides wins, so customizing or a forced show outranks even an inactive
// application. Mouse, zone and band share the main window's client coordinates.
bool ShouldHideToolbarsFor(const TAutoHideInput& In) {
  // 1.
  if (In.Customizing || In.ForcedShow) return false;
  // 2.
  if (In.StartingUp || !In.AppActive || !In.WindowEnabled || In.DocTracking) return true;
  // 3. The edge zone along the band's side of the window.
  RECT zone;
  const std::int32_t cw = In.Client.cx, ch = In.Client.cy, sw = In.Screen.cx, sh = In.Screen.cy;
  // Each zone runs a whole screen outward, so a mouse pushed past the window's edge still counts.
  // With a frame of 4, alignment 1 reaches inward to x = 6; the default, along the top, to y = 2.
  switch (In.Align) {
    case 1: zone = RECT{-sw, -10, In.FrameWidth + 3, ch + 10}; break;
    case 2: zone = RECT{cw - In.FrameWidth - 3, -10, cw + sw, ch + 10}; break;
    default: zone = RECT{-10, -sh, cw + 10, 3}; break;
  }
  if (inRect(zone, In.Mouse)) return false;
  // 4.
  if (!In.BandExists || !In.BandVisible) return true;
  // 5.
  const RECT near{In.Band.left - 10, In.Band.top - 10, In.Band.right + 10, In.Band.bottom + 10};
  // A band already shown stays while the mouse is within about 10 pixels of it or while it is not
  // idle. A hidden band returned above, so only the edge zone or step 1 brings it out.
  if (inRect(near, In.Mouse) || !In.BandIdle) return false;
  return true;
}

// Collects the live state for ShouldHideToolbarsFor, which holds the whole decision and needs no
// window.
bool ShouldHideToolbars() {
  TPassHooks& h = PassHooks();
  TAutoHideInput in;
  in.Customizing = customizing();
  // Lasts for one pass: RunUpdateUI clears it after this has been read.
  in.ForcedShow = PassState().BandForcedShow;
  in.StartingUp = ask(h.StartingUp, false);
  in.AppActive = ask(h.ApplicationActive, true);
  in.WindowEnabled = ask(h.MainWindowEnabled, true);
  TDoc* active = ask(h.ActiveDoc, static_cast<TDoc*>(nullptr));
  in.DocTracking = active && active->IsWindowTracking();
  in.Align = Options.View.ToolbarAlign;
  // An unknown position lies far off any screen, so it counts as away from the edge and does not
  // bring the band out.
  in.Mouse = ask(h.MousePosition, POINT{-100000, -100000});
  in.Client = ask(h.ClientSize, SIZE{0, 0});
  in.Screen = ask(h.ScreenSize, SIZE{0, 0});
  in.FrameWidth = ask(h.FrameWidth, 4);
  const TBandFacts band = ask(h.Band, TBandFacts{});
  in.BandExists = band.Exists;
  in.BandVisible = band.Visible;
  in.BandIdle = band.Idle;
  in.Band = band.Bounds;
  return ShouldHideToolbarsFor(in);
}

// Full screen hides the board unless FS_GUI bit 0x10 is set. Having all ten page bits (0x3FF)
// disabled hides it everywhere, as no page would be left to show.
bool ControlBoardShown(const TBarsInput& In) {
  const TViewOptions& v = Options.View;
  return !In.Customizing && v.ControlBoard && In.HasActiveDoc && !In.PrintPreview &&
         (!In.FullScreen || (v.FS_GUI & 0x10)) && (v.DisabledControlBoardPages & 0x3FF) != 0x3FF;
}

bool DocBarShown(const TBarsInput& In) {
  const TViewOptions& v = Options.View;
  if (!v.DocBar || !In.HasActiveDoc) return false;
  // With flag 0x100 a single open document gets no bar, except while customizing.
  if ((v.Flags & 0x100) && In.OpenDocuments <= 1 && !In.Customizing) return false;
  if (In.Customizing && v.DocBarAlign != 0) return false;
  // Alignment 0 puts the bar among the toolbars, so it follows their setting; the full-screen bit
  // 0x20 below concerns only a bar that stands alone.
  if (v.DocBarAlign == 0) return v.Toolbars != 0;
  return !In.FullScreen || (v.FS_GUI & 0x20);
}

std::uint8_t ToolbarEdgeLines(std::uint8_t Align, bool HidesItself) {
  switch (Align) {
    case 1: return 14;
    case 2: return 13;
    default: return HidesItself ? 11 : 3;
  }
}

// Settles overlaps from the outside in: the band stays put, the document bar moves off the band
// and the status bar, and the board moves off both. Pieces are only shifted, never resized, and
// only when they share a side and really overlap.
TDockResult ComputeDocking(const TDockInput& In) {
  TDockResult r;
  r.DocBar = In.DocBar;
  r.Board = In.Board;
  // A band that hides itself gets no room, so the bars do not jump each time it comes and goes.
  const bool band = In.BandVisible && !In.BandHides;
  RECT& bar = r.DocBar;
  if (In.DocBarVisible) {
    if (band) {
      // A band ending at 60 sends a bar at 0..24 to 60..84; a bar already at 60 or lower stays.
      if (In.DocBarAlign == 1 && In.BandAlign == 0 && In.Band.bottom > bar.top) moveTo(bar, bar.left, In.Band.bottom);
      else if (In.DocBarAlign == 3 && In.BandAlign == 1 && In.Band.right > bar.left) moveTo(bar, In.Band.right, bar.top);
      else if (In.DocBarAlign == 4 && In.BandAlign == 2 && bar.right > In.Band.left)
        moveTo(bar, In.Band.left - (bar.right - bar.left), bar.top);
    }
    // With the status bar at 700, a bar at 690..714 moves to 676..700. A bar without height is
    // counted as 1, so it still ends up above the status bar.
    if (In.StatusVisible && In.DocBarAlign == 2 && bar.bottom > In.Status.top)
      moveTo(bar, bar.left, In.Status.top - std::max<std::int32_t>(bar.bottom - bar.top, 1));
  }
  RECT& board = r.Board;
  const bool right = In.BoardAlign == 4;
  if (In.BoardVisible) {
    const std::int32_t w = board.right - board.left;
    if (band) {
      if (!right && In.BandAlign == 1 && In.Band.right > board.left) moveTo(board, In.Band.right, board.top);
      else if (right && In.BandAlign == 2 && board.right > In.Band.left) moveTo(board, In.Band.left - w, board.top);
    }
    // Uses the bar's new place, not In.DocBar: a band ending at 50 moves a left bar 150 wide to
    // 50..200, and the board then starts at 200.
    if (In.DocBarVisible) {
      if (!right && In.DocBarAlign == 3 && bar.right > board.left) moveTo(board, bar.right, board.top);
      else if (right && In.DocBarAlign == 4 && board.right > bar.left) moveTo(board, bar.left - w, board.top);
    }
  }
  r.BoardRight = right;
  return r;
}

namespace {

void updateToolbarSet(TDoc* Target) {
  TPassHooks& h = PassHooks();
  // 1.
  run(h.MakeToolbars);
  if (PassState().RebuildToolbars) {
    // Cleared before the rebuild, so a request made during it is kept for the next pass.
    PassState().RebuildToolbars = false;
    run(h.RebuildToolbars);
  }
  // 2.
  TToolbarSetInput in;
  in.ClassicStyle = Options.View.ToolbarStyle == 1;
  in.Customizing = customizing();
  in.CustomizeContextToolbars = ask(h.CustomizeContextToolbars, false);
  in.HasTarget = Target != nullptr;
  // ComputeToolbarSet ignores the facts while customizing, so gathering them is skipped then.
  if (Target && !in.Customizing) in.Facts = GatherContextFacts(*Target);
  in.ProjectCurrent = ask(h.ProjectCurrent, false);
  const std::int32_t open = static_cast<std::int32_t>(ask(h.OpenDocuments, std::vector<TDoc*>{}).size());
  // The same one-document rule as in DocBarShown, so the embedded toolbar and the bar agree.
  in.EmbeddedDocBar = Options.View.DocBar && Options.View.DocBarAlign == 0 &&
                      (!(Options.View.Flags & 0x100) || open > 1 || in.Customizing);
  in.SwitchedOff = ask(h.SwitchedOffToolbars, 0u);
  const std::uint32_t set = ComputeToolbarSet(in);
  // 3. A newly shown toolbar scrolls the band to its last toolbars.
  const std::uint32_t old = ask(h.BandVisibleSet, 0u);
  // An unchanged set leaves the band alone, which spares it a new arrangement on every pass.
  if (set != old && h.SetBandVisibleSet) {
    // The mask covers bits 10 to 29. Going from 0x0F to 0x80F adds bit 11 and scrolls the band;
    // gaining a bit below 10 or losing any does not.
    const bool entered = !in.Customizing && ((set & ~old) & 0x3FFFFC00u) != 0;
    h.SetBandVisibleSet(set, entered);
    run(h.ArrangeBand);
  }
}

}  // namespace

// One pass from start to end, not re-entrant. Each state it takes (Updating, the target document,
// the field caches, the frozen alignment) is given back on both ways out.
void RunUpdateUI() {
  TPassHooks& h = PassHooks();
  TPassState& s = PassState();
  // 1.
  TDoc* active = ask(h.ActiveDoc, static_cast<TDoc*>(nullptr));
  // These returns come before UIDirty is cleared, so an update asked for now stays pending.
  if (s.Updating || ask(h.Terminated, false) || ask(h.HandlingException, false) || s.UISuspended) return;
  if (active && (active->Flag(mfInDispatcher) || active->Flag(mfOperationRunning))) return;
  // 2.
  s.Updating = true;
  // Cleared before the work, so a mark set by one of the hooks below leads to another pass.
  s.UIDirty = false;
  TCommandManager& commands = CommandManager();
  commands.PushTargetDoc(active);
  if (active && CommandHooks().CollectFieldsAtSelection) CommandHooks().CollectFieldsAtSelection(active);
  // The earlier value is put back at the end, because a caller may already be holding the caches.
  const bool heldCaches = active && active->HoldFieldCaches;
  if (active) active->HoldFieldCaches = true;
  // 3.
  run(h.FreezeAlignment);
  try {
    // 4, 5.
    run(h.UpdateMenus);
    if (h.ApplyViewOptions) h.ApplyViewOptions(active);
    // 6.
    const TViewOptions& v = Options.View;
    const bool autoHide = ToolbarsAutoHide();
    // Auto-hiding toolbars take this branch even when they end up hidden, so their set is current
    // when the mouse brings them out.
    if ((v.Toolbars == 1 && (!fullScreen() || (v.FS_GUI & 0x02))) || autoHide || customizing()) {
      updateToolbarSet(active);
      if (autoHide && ShouldHideToolbars()) {
        if (h.ShowBand) h.ShowBand(false);
      } else {
        // The toolbars are updated before the band is shown, so it does not appear with stale
        // contents.
        run(h.UpdateToolbars);
        if (h.ShowBand) h.ShowBand(true);
        // A pending layout waits while the band is hidden and is done on the first pass that shows
        // it.
        if (s.ToolbarLayoutPending) {
          run(h.ArrangeBand);
          s.ToolbarLayoutPending = false;
        }
      }
    } else if (h.ShowBand) {
      h.ShowBand(false);
    }
    // 7, 8.
    const TBandFacts band = ask(h.Band, TBandFacts{});
    // The band's facts are read after ShowBand above. Docking needs only an existing band, the
    // edge lines a visible one.
    if (band.Exists && h.DockBand) h.DockBand(autoHide);
    if (band.Exists && band.Visible && h.SetEdgeLines) h.SetEdgeLines(ToolbarEdgeLines(v.ToolbarAlign, autoHide));
    // 9.
    s.BandForcedShow = false;
    // 10.
    if (active) {
      run(h.UpdateFloatingToolbar);
      if (h.UpdateRulers) h.UpdateRulers(active);
    }
    // 11.
    TBarsInput bars;
    bars.Customizing = customizing();
    bars.FullScreen = fullScreen();
    bars.HasActiveDoc = active != nullptr;
    bars.PrintPreview = active && active->PrintPreview;
    bars.OpenDocuments = static_cast<std::int32_t>(ask(h.OpenDocuments, std::vector<TDoc*>{}).size());
    if (h.UpdateControlBoard) h.UpdateControlBoard(ControlBoardShown(bars));
    run(h.BuildStatusTexts);
    if (h.UpdateDocBar) h.UpdateDocBar(DocBarShown(bars));
    // 12, 13.
    run(h.UpdateGoToWindow);
    // Docking comes last, once the band, the control board and the document bar have been updated,
    // since their places depend on one another.
    run(h.ArrangeDocking);
  } catch (...) {
    // Undoes the same steps as the normal end. Without it Updating would stay set and every later
    // pass would return at the first check.
    run(h.ThawAlignment);
    if (active) active->HoldFieldCaches = heldCaches;
    commands.PopTargetDoc();
    s.Updating = false;
    throw;
  }
  // 14.
  run(h.ThawAlignment);
  if (active) active->HoldFieldCaches = heldCaches;
  commands.PopTargetDoc();
  s.Updating = false;
}
