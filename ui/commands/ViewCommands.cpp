// The view commands (see ViewCommands.h).
#include "ui/commands/ViewCommands.h"

#include <functional>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/paint/BoxPaint.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ParamCommands.h"
#include "ui/commands/ViewCommandHooks.h"

// Plugs the handlers for command ids 6000 to 8999, each made of an action, usually an enabled test
// and, for toggles and choices, a checked test. PlugViewCommands lays a fallback over the whole
// range first and the specific rows after it, so that order must be kept. Actions change the
// shared Options.View or the target document, then ask the window layer to repaint, relayout or
// rebuild through ViewCommandHooks and CommandRunners, whose members may be unset. Tests leave the
// reason for a refusal with the command manager, and an interface update follows each action.
TViewCommandHooks& ViewCommandHooks() {
  static TViewCommandHooks h;
  return h;
}

// Filled by toggleFullScreen when full screen starts and read when it ends, so the list has to
// outlive the single command that wrote it.
std::vector<TSavedPlacement>& FullScreenPlacements() {
  static std::vector<TSavedPlacement> placements;
  return placements;
}

namespace {

// Reasons of this range.
constexpr std::uint8_t reasonNotPrintLayout = 3, reasonNoSelection = 7, reasonAllVisible = 10,
                       reasonPreview = 26, reasonFullScreen = 27, reasonDraftWrapped = 28, reasonTwoDocuments = 29,
                       reasonFirstSection = 33, reasonNoHeadings1 = 59, reasonNoHeadings2 = 60, reasonNoHeadingsN = 61,
                       reasonCannotPromote = 62, reasonCannotDemote = 63, reasonNotEditingHeader = 92,
                       reasonSpotlightOff = 103;

// The "View" flags the commands switch.
constexpr std::uint16_t vfWhiteSpaceHidden = 0x08, vfMarginBorders = 0x20, vfSpecialSymbols = 0x40,
                        vfDocBarExtensions = 0x80, vfDocBarOnlyWithTwo = 0x100, vfHoverPreviews = 0x200,
                        vfDocBarSorted = 0x400, vfDocBarVertical = 0x800;
// The window elements that may stay in full screen ("FS_GUI").
constexpr std::uint8_t fsToolbars = 0x02, fsRulers = 0x04, fsScrollBars = 0x08, fsControlBoard = 0x10,
                       fsDocBar = 0x20, fsStatusBar = 0x40;
// "Spotlight": the settings dialog first; the pages rearranged.
constexpr std::uint16_t spotAskFirst = 0x80, spotArrangePages = 0x40;
constexpr std::int32_t soundFullScreen = 3020;
constexpr std::int32_t mouseToolPickFormat = 6;
constexpr std::uint8_t optMsgSameAsPrevious = 20;
constexpr const char* sameAsPreviousQuestion =
    "Do you want to remove this header/footer and use that of the previous section instead?";

TViewCommandHooks& viewHooks() { return ViewCommandHooks(); }
TCommandRunners& viewRunners() { return CommandRunners(); }
TViewOptions& view() { return Options.View; }

// An unset hook is skipped silently, so a command still changes its option or document when no
// window layer is attached.
template <class F, class... A>
void callIfAny(const F& f, A&&... a) {
  if (f) f(std::forward<A>(a)...);
}
// R is deduced from Default alone, so the default also fixes the return type. Callers therefore
// write std::uint8_t{0} or a cast null pointer, since a bare nullptr would make R the type of
// nullptr itself. The default stands before the hook's own arguments: ask(hook, fallback, doc).
template <class R, class F, class... A>
R ask(const F& f, R Default, A&&... a) {
  return f ? f(std::forward<A>(a)...) : Default;
}

std::uint8_t check(bool On) { return On ? csChecked : csUnchecked; }

void updateUI() { callIfAny(viewHooks().UpdateUI); }
void relayout() { callIfAny(viewHooks().RequestRelayout); }
void rebuild() { callIfAny(viewHooks().RequestToolbarRebuild); }
// Without the hook the answer is false, and fullScreenAllows then lets each element through.
bool fullScreen() { return ask(viewHooks().FullScreen, false); }
std::int32_t currentMouseTool() { return ask(viewHooks().MouseTool, 0); }

// ---- Enabled rules.

bool needDoc(TCommandManager& M) {
  // The reason is set here, so tests built on needDoc can return false at once without setting one
  // themselves.
  if (M.GetTargetDoc()) return true;
  M.SetDisabledReason(ReasonNoDocument);
  return false;
}

// needDoc must come first, because the next line dereferences the target document. The tests below
// follow the same order, which lets them be chained with && in any sequence.
bool notInPreview(TCommandManager& M) {
  if (!needDoc(M)) return false;
  if (!M.GetTargetDoc()->PrintPreview) return true;
  M.SetDisabledReason(reasonPreview);
  return false;
}

bool printLayout(TCommandManager& M) {
  if (!needDoc(M)) return false;
  if (M.GetTargetDoc()->ViewMode == vmPrintLayout) return true;
  M.SetDisabledReason(reasonNotPrintLayout);
  return false;
}

bool notDraftWrapped(TCommandManager& M) {
  if (!needDoc(M)) return false;
  if (M.GetTargetDoc()->ViewMode != vmDraftWrapped) return true;
  M.SetDisabledReason(reasonDraftWrapped);
  return false;
}

// Outside full screen the element bits are not looked at. In full screen an FS_GUI of 0x06 allows
// toolbars (0x02) and rulers (0x04), while the status bar (0x40) is refused with the full screen
// reason.
bool fullScreenAllows(TCommandManager& M, std::uint8_t Element) {
  if (!fullScreen() || (view().FS_GUI & Element)) return true;
  M.SetDisabledReason(reasonFullScreen);
  return false;
}

bool editingHeader(TCommandManager& M) {
  TDoc* doc = M.GetTargetDoc();
  if (doc && doc->EditedHeaderFooter) return true;
  // One failure covers two cases, so the reason depends on whether a document exists at all.
  M.SetDisabledReason(doc ? reasonNotEditingHeader : ReasonNoDocument);
  return false;
}

// ---- Plugging.

using TViewRun = std::function<void(TCommandManager&, TCommandId)>;
using TTest = std::function<bool(TCommandManager&, TCommandId)>;
using TCheck = std::function<bool(TCommandManager&, TCommandId)>;

// Every command of the range ends with an interface update.
void plugUpdating(TCommandManager& M, TCommandId First, TCommandId Last, TViewRun Run, TTest Test, TCheck Checked = nullptr) {
  TCommandHandler h;
  // The update comes after the action so that the interface reads the new state. An empty Run is
  // allowed and leaves just the update, which is how the fallback row works. An early return
  // inside an action still reaches updateUI, because it leaves only the inner function.
  h.Execute = [Run = std::move(Run)](TCommandManager& m, TCommandId id) {
    if (Run) Run(m, id);
    updateUI();
  };
  h.IsEnabled = std::move(Test);
  // CheckState stays unset for commands without a checked test, which keeps plain actions apart
  // from toggles that are merely unchecked.
  if (Checked) h.CheckState = [Checked = std::move(Checked)](TCommandManager& m, TCommandId id) {
    return check(Checked(m, id));
  };
  // Both ends of the range are included. The handler is shared by the range and receives the id
  // that ran, from which the actions below derive their value.
  M.Plug(First, Last, h);
}
void plugUpdating(TCommandManager& M, TCommandId Id, TViewRun Run, TTest Test, TCheck Checked = nullptr) {
  plugUpdating(M, Id, Id, std::move(Run), std::move(Test), std::move(Checked));
}

// ---- View options and window elements.

void toggleViewFlag(std::uint16_t Flag) { view().Flags ^= Flag; }

// After a flag that changes what the text shows: the document alone when its
// window is maximized, else every document.
void refreshAfterViewFlag(TDoc* Doc) {
  // Window state 2 is maximized. With no document or no WindowState hook the test fails and the
  // broader RelayoutAll is used.
  if (Doc && ask(viewHooks().WindowState, std::uint8_t{0}, Doc) == 2) callIfAny(viewHooks().RepaintDocument, Doc);
  else callIfAny(viewHooks().RelayoutAll);
}

// The bars choice of the document's mode: print preview keeps its own.
TBarsChoice& barsOf(const TDoc* Doc) {
  // The result is a reference, so callers write straight into the stored choice. A null Doc counts
  // as not being in preview and gives WindowBars.
  return Doc && Doc->PrintPreview ? OptionsHolder().PreviewBars : OptionsHolder().WindowBars;
}

// The mode goes both to the live options and to the choice kept for the document's mode. Writing
// just one of them would let the two drift apart.
void setScrollBars(TDoc* Doc, std::uint8_t Mode) {
  view().ScrollBars = Mode;
  barsOf(Doc).ScrollBars = Mode;
  callIfAny(viewHooks().RelayoutAll);
}

bool horizontalBarEnabled(TCommandManager& M, TCommandId) {
  // notDraftWrapped has already established the document when the zoom is read below.
  if (!needDoc(M) || !fullScreenAllows(M, fsScrollBars) || !notDraftWrapped(M)) return false;
  TDoc* doc = M.GetTargetDoc();
  // These two modes fit the width to the window, so there is nothing to scroll sideways.
  if (doc->ZoomMode == zmPageWidth || doc->ZoomMode == zmTextWidth) {
    M.SetDisabledReason(ReasonPageFitsWindow);
    return false;
  }
  // Both hooks are checked here because they are called directly in the comparison. The page needs
  // 20 units to spare: one 800 wide counts as fitting from a view width of 820, while at 819 the
  // command stays enabled.
  if (doc->ZoomMode == zmFixed && viewHooks().WidestPage && viewHooks().ViewWidth &&
      viewHooks().ViewWidth(doc) >= viewHooks().WidestPage(doc) + 20) {
    M.SetDisabledReason(ReasonPageFitsWindow);
    return false;
  }
  return true;
}

// 8110: white space shown or hidden, each document keeping its last visible page where it was.
void toggleWhiteSpace() {
  toggleViewFlag(vfWhiteSpaceHidden);
  // Relayout requests are held back while the documents are processed one by one, and the matching
  // call with false after the loop releases them. Any new exit from this function has to keep the
  // pair balanced.
  callIfAny(viewHooks().SuspendRelayout, true);
  for (TDoc* doc : ask(viewHooks().OpenDocuments, std::vector<TDoc*>{})) {
    // A page of -1 means there was no page to anchor to, and the scroll position is then left
    // alone.
    std::int32_t page = -1, offset = 0;
    if (doc->Pages && doc->Pages->Count > 0) {
      for (std::int32_t i = 0; i < doc->Pages->Count; ++i) {
        TPage* p = doc->Pages->Get<TPage>(i);
        // The search stops at the first page that begins below the window. With the view at 1000,
        // a client height of 600 and page tops at 0, 900 and 1800, it stops at 1800 because that
        // exceeds 1600, leaving page 1 with an offset of 900 - 1000 = -100.
        if (p->PixelBounds.Top > doc->ViewOrigin.Y + (doc->LayoutState ? doc->LayoutState->ClientHeight : 0)) break;
        page = i;
        offset = p->PixelBounds.Top - doc->ViewOrigin.Y;
      }
    }
    RelayoutDocument(*doc);
    if (page >= 0) {
      // The new layout must reach the remembered page before its bounds can be read again.
      PaginateRange(*doc, 0, page);
      // The new layout may have fewer pages, hence the check. Continuing the example, if page 1
      // now begins at 850, the view goes to 850 + 100 = 950 and the page top is again 100 above
      // the window's edge.
      if (page < doc->Pages->Count) doc->ScrollToY(doc->Pages->Get<TPage>(page)->PixelBounds.Top - offset);
    }
    callIfAny(viewHooks().RepaintDocument, doc);
  }
  callIfAny(viewHooks().SuspendRelayout, false);
}

void plugViewOptions(TCommandManager& M) {
  // The check reads the global flag, so the mark is the same whichever document is active.
  plugUpdating(
      M, 6000,
      [](TCommandManager& m, TCommandId) {
        toggleViewFlag(vfSpecialSymbols);
        refreshAfterViewFlag(m.GetTargetDoc());
      },
      [](TCommandManager& m, TCommandId) { return notInPreview(m); },
      [](TCommandManager&, TCommandId) { return (view().Flags & vfSpecialSymbols) != 0; });
  plugUpdating(
      M, 6020,
      [](TCommandManager& m, TCommandId) {
        toggleViewFlag(vfMarginBorders);
        refreshAfterViewFlag(m.GetTargetDoc());
      },
      [](TCommandManager& m, TCommandId) { return notInPreview(m) && printLayout(m); },
      [](TCommandManager&, TCommandId) { return (view().Flags & vfMarginBorders) != 0; });
  plugUpdating(
      M, 6060,
      [](TCommandManager& m, TCommandId) {
        view().Ruler = view().Ruler ? 0 : 1;
        // Runs after the toggle so that the mode's own choice receives the new value, not the old
        // one.
        barsOf(m.GetTargetDoc()).Ruler = view().Ruler;
        callIfAny(viewHooks().RelayoutAll);
      },
      [](TCommandManager& m, TCommandId) { return notDraftWrapped(m) && fullScreenAllows(m, fsRulers); },
      [](TCommandManager&, TCommandId) { return view().Ruler != 0; });
  plugUpdating(
      M, 6065,
      [](TCommandManager& m, TCommandId) {
        view().VerRuler = view().VerRuler ? 0 : 1;
        barsOf(m.GetTargetDoc()).VerRuler = view().VerRuler;
        callIfAny(viewHooks().RelayoutAll);
      },
      [](TCommandManager& m, TCommandId) {
        // Three conditions apply: a mode other than wrapped draft, a full screen setup that keeps
        // rulers, and print layout. The first one that fails supplies the reason.
        return notDraftWrapped(m) && fullScreenAllows(m, fsRulers) && printLayout(m);
      },
      [](TCommandManager&, TCommandId) { return view().VerRuler != 0; });
  // The horizontal bar is bit 1 of the mode, the vertical bar bit 2.
  plugUpdating(
      M, 6080, [](TCommandManager& m, TCommandId) { setScrollBars(m.GetTargetDoc(), view().ScrollBars ^ 1); },
      horizontalBarEnabled, [](TCommandManager&, TCommandId) { return (view().ScrollBars & 1) != 0; });
  // XOR leaves the other bar untouched: mode 3 shows both bars, and 3 ^ 2 = 1 keeps just the
  // horizontal one. Unlike the horizontal bar, this one does not depend on zoom or view mode.
  plugUpdating(
      M, 6081, [](TCommandManager& m, TCommandId) { setScrollBars(m.GetTargetDoc(), view().ScrollBars ^ 2); },
      [](TCommandManager& m, TCommandId) { return needDoc(m) && fullScreenAllows(m, fsScrollBars); },
      [](TCommandManager&, TCommandId) { return (view().ScrollBars & 2) != 0; });
  plugUpdating(
      M, 6140,
      [](TCommandManager& m, TCommandId) {
        view().StatusBar = view().StatusBar ? 0 : 1;
        // The enabled test asks for no document, so the target may be null here; barsOf then picks
        // the window's choice.
        barsOf(m.GetTargetDoc()).StatusBar = view().StatusBar;
        rebuild();
        relayout();
      },
      [](TCommandManager& m, TCommandId) { return fullScreenAllows(m, fsStatusBar); },
      [](TCommandManager&, TCommandId) { return view().StatusBar != 0; });
  plugUpdating(
      M, 8110, [](TCommandManager&, TCommandId) { toggleWhiteSpace(); },
      [](TCommandManager& m, TCommandId) { return notInPreview(m); },
      [](TCommandManager&, TCommandId) { return (view().Flags & vfWhiteSpaceHidden) != 0; });
}

// ---- Toolbars.

// A command that another one's enabled test governs: its reason is passed out.
bool nestedEnabled(TCommandManager& M, TCommandId Id) {
  // Asking about another command runs its test one level deeper, so a refusal is recorded at
  // EnabledTestLevel() + 1. It is copied to the current level, where the reason of the outer
  // command is looked up.
  if (M.IsEnabled(Id)) return true;
  M.SetDisabledReason(M.DisabledReason(M.EnabledTestLevel() + 1));
  return false;
}

bool toolbarsShownEnabled(TCommandManager& M) {
  // Hidden toolbars end the test before the nested one runs. Command 6071 shares its test with
  // 6070 and 6072, so the full screen rule for toolbars is what gets applied.
  return view().Toolbars != 0 && nestedEnabled(M, 6071);
}

void plugToolbars(TCommandManager& M) {
  plugUpdating(
      M, 6070, 6072,
      [](TCommandManager&, TCommandId id) {
        // The old mode is read before it is overwritten, because the band needs a repaint both
        // when mode 2 is left and when it is chosen.
        const std::uint8_t old = view().Toolbars;
        if ((old == 2 || id == 6072) && ask(viewHooks().BandVisible, false)) callIfAny(viewHooks().RepaintBand);
        // The mode is the distance from the first id: 6070 gives 0, 6071 gives 1 and 6072 gives 2.
        // The check below uses the same mapping, so the ids must stay consecutive.
        view().Toolbars = static_cast<std::uint8_t>(id - 6070);
        relayout();
      },
      [](TCommandManager& m, TCommandId) { return fullScreenAllows(m, fsToolbars); },
      [](TCommandManager&, TCommandId id) { return view().Toolbars == id - 6070; });
  // Alignment is offered just for toolbar style 0, the one command 6078 selects; with style 1
  // these three ids are disabled.
  plugUpdating(
      M, 6075, 6077,
      [](TCommandManager&, TCommandId id) {
        view().ToolbarAlign = static_cast<std::uint8_t>(id - 6075);
        rebuild();
        relayout();
      },
      [](TCommandManager& m, TCommandId) { return toolbarsShownEnabled(m) && view().ToolbarStyle == 0; },
      [](TCommandManager&, TCommandId id) { return GetToolbarAlign() == id - 6075; });
  plugUpdating(
      M, 6078, 6079,
      [](TCommandManager&, TCommandId id) {
        view().ToolbarStyle = static_cast<std::uint8_t>(id - 6078);
        // A style change goes through ApplyToolbarLayout instead of the rebuild and relayout pair
        // used for alignment.
        callIfAny(viewHooks().ApplyToolbarLayout);
      },
      [](TCommandManager& m, TCommandId) { return toolbarsShownEnabled(m); },
      [](TCommandManager&, TCommandId id) { return view().ToolbarStyle == id - 6078; });
}

// ---- Document bar.

bool docBarEnabled(TCommandManager& M) {
  if (!needDoc(M)) return false;
  // Without the OpenDocuments hook the list is empty, so its size of 0 is below 2 and the command
  // is refused whenever this flag is set.
  if ((view().Flags & vfDocBarOnlyWithTwo) && ask(viewHooks().OpenDocuments, std::vector<TDoc*>{}).size() < 2) {
    M.SetDisabledReason(reasonTwoDocuments);
    return false;
  }
  // Alignment 0 is exempt from the full screen rule; for the other alignments FS_GUI must keep the
  // document bar.
  if (view().DocBarAlign != 0 && !fullScreenAllows(M, fsDocBar)) return false;
  return true;
}

// Used by the commands that adjust the bar, which make sense while it is shown. The show command
// itself must not use this test, or a hidden bar could not be switched on again.
bool docBarShownEnabled(TCommandManager& M) {
  if (!docBarEnabled(M)) return false;
  return view().DocBar != 0;
}

void plugDocBar(TCommandManager& M) {
  plugUpdating(
      M, 6100, [](TCommandManager&, TCommandId) { view().DocBar = view().DocBar ? 0 : 1; },
      [](TCommandManager& m, TCommandId) { return docBarEnabled(m); },
      [](TCommandManager&, TCommandId) { return view().DocBar != 0; });
  // Ids 6120 to 6124 map to alignments 0 to 4. A new alignment needs an adjoining id and a wider
  // range here.
  plugUpdating(
      M, 6120, 6124,
      [](TCommandManager&, TCommandId id) {
        view().DocBarAlign = static_cast<std::uint8_t>(id - 6120);
        rebuild();
        relayout();
      },
      [](TCommandManager& m, TCommandId) { return docBarShownEnabled(m); },
      [](TCommandManager&, TCommandId id) { return view().DocBarAlign == id - 6120; });
  plugUpdating(
      M, 6131,
      [](TCommandManager&, TCommandId) {
        toggleViewFlag(vfDocBarExtensions);
        relayout();
      },
      [](TCommandManager& m, TCommandId) { return docBarShownEnabled(m); },
      [](TCommandManager&, TCommandId) { return (view().Flags & vfDocBarExtensions) != 0; });
  plugUpdating(
      M, 6132,
      [](TCommandManager&, TCommandId) {
        toggleViewFlag(vfDocBarSorted);
        relayout();
        // Sorting changes the order of the bar's entries, so the bar's contents are rebuilt
        // besides the window layout.
        callIfAny(viewHooks().RequestDocBarRebuild);
      },
      [](TCommandManager& m, TCommandId) { return docBarShownEnabled(m); },
      [](TCommandManager&, TCommandId) { return (view().Flags & vfDocBarSorted) != 0; });
  plugUpdating(
      M, 6133,
      [](TCommandManager&, TCommandId) {
        toggleViewFlag(vfDocBarVertical);
        rebuild();
        relayout();
      },
      [](TCommandManager& m, TCommandId) {
        // Vertical display is tied to alignments 3 and 4, which commands 6123 and 6124 choose. The
        // flag itself survives a change to another alignment; just the command is disabled.
        return docBarShownEnabled(m) && (view().DocBarAlign == 3 || view().DocBarAlign == 4);
      },
      [](TCommandManager&, TCommandId) { return (view().Flags & vfDocBarVertical) != 0; });
}

// ---- Zoom.

void zoomTo(TCommandManager& M, std::int32_t Percent, std::uint8_t Mode) {
  // The parameter lives on the stack for the duration of the call. Fitting modes pass 0 as the
  // percentage, while command 6174 passes 100 together with zmFixed.
  TCommandParam p;
  p.Value = Percent;
  p.Mode = Mode;
  M.ExecuteWithParam(cmParamZoom, &p);
}

void plugZoom(TCommandManager& M) {
  // Copied into each row that needs nothing more than a document.
  const TTest doc = [](TCommandManager& m, TCommandId) { return needDoc(m); };
  plugUpdating(
      M, 6160,
      [](TCommandManager& m, TCommandId) {
        const bool band = ask(viewHooks().BandVisible, false) || view().Toolbars == 2;
        // DropDownZoomBox returns whether it dealt with the command. If it did not, or no band is
        // in use, the dialog is the second choice.
        if (band && ask(viewHooks().DropDownZoomBox, false)) return;
        // This command's own test just asks for a document, so the dialog's runner is checked
        // through 6200 before it is called directly.
        if (m.IsEnabled(6200)) viewRunners().ShowZoomDialog();
      },
      doc);
  plugUpdating(
      M, 6170, [](TCommandManager& m, TCommandId) { zoomTo(m, 0, zmPageWidth); },
      [](TCommandManager& m, TCommandId) { return printLayout(m); },
      [](TCommandManager& m, TCommandId) { return m.GetTargetDoc() && m.GetTargetDoc()->ZoomMode == zmPageWidth; });
  plugUpdating(
      M, 6171, [](TCommandManager& m, TCommandId) { zoomTo(m, 0, zmTextWidth); },
      [](TCommandManager& m, TCommandId) { return notDraftWrapped(m); },
      [](TCommandManager& m, TCommandId) { return m.GetTargetDoc() && m.GetTargetDoc()->ZoomMode == zmTextWidth; });
  plugUpdating(
      M, 6172, [](TCommandManager& m, TCommandId) { zoomTo(m, 0, zmWholePage); },
      [](TCommandManager& m, TCommandId) { return printLayout(m); },
      [](TCommandManager& m, TCommandId) { return m.GetTargetDoc() && m.GetTargetDoc()->ZoomMode == zmWholePage; });
  plugUpdating(
      M, 6173, [](TCommandManager& m, TCommandId) { zoomTo(m, 0, zmTwoPages); },
      [](TCommandManager& m, TCommandId) { return printLayout(m); },
      [](TCommandManager& m, TCommandId) { return m.GetTargetDoc() && m.GetTargetDoc()->ZoomMode == zmTwoPages; });
  plugUpdating(
      M, 6174, [](TCommandManager& m, TCommandId) { zoomTo(m, 100, zmFixed); }, doc,
      [](TCommandManager& m, TCommandId) {
        TDoc* d = m.GetTargetDoc();
        // Both parts are needed: a page-width zoom that happens to come out at 100 percent is not
        // the fixed 100 percent zoom.
        return d && d->ZoomMode == zmFixed && d->Zoom == 100;
      });
  plugUpdating(
      M, 6195, 6196,
      [](TCommandManager& m, TCommandId id) {
        // The centre of the view keeps its place.
        TDoc* doc = m.GetTargetDoc();
        // A document with a Form uses the dedicated hook when there is one; otherwise the step
        // goes through the general zoom command below.
        if (doc->Form && ParamCommandHooks().ZoomAtViewCentre) {
          ParamCommandHooks().ZoomAtViewCentre(*doc, id == 6196);
          return;
        }
        TCommandParam p;
        p.ZoomIn = id == 6196;
        p.Value = 10;
        if (doc->LayoutState) {
          p.HasAnchor = true;
          // The anchor is in document coordinates, so the view origin is added to half the client
          // size. An origin of (0, 500) and a client area of 800 by 600 give (400, 800). Without a
          // layout state no anchor is set here.
          p.Anchor = {doc->ViewOrigin.X + doc->LayoutState->ClientWidth / 2,
                      doc->ViewOrigin.Y + doc->LayoutState->ClientHeight / 2};
        }
        m.ExecuteWithParam(cmParamZoomStep, &p);
      },
      doc);
  // The test checks the runner, which is why the action may call it without a check of its own.
  plugUpdating(
      M, 6200, [](TCommandManager&, TCommandId) { viewRunners().ShowZoomDialog(); },
      [](TCommandManager& m, TCommandId) { return needDoc(m) && RunnerReady(m, viewRunners().ShowZoomDialog); });
}

// ---- Panes.

constexpr int controlBoardPages = 10;

// The mask stores the pages that are off, so a value of 0 means that they are all on. Page 3, for
// example, is off when bit 0x08 is set.
bool pageOn(std::int32_t Page) { return (view().DisabledControlBoardPages & (1u << Page)) == 0; }

// 6470-6479: a Control Board page switched on or off; the last page that
// goes off brings page 0 back.
void toggleControlBoardPage(std::int32_t Page) {
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << Page);
  // Whether a board is attached is told by its relayout runner; the branch that switches a page on
  // behaves differently without one.
  const bool board = static_cast<bool>(viewRunners().ControlBoardRelayout);
  if (!pageOn(Page)) {
    view().DisabledControlBoardPages &= static_cast<std::uint16_t>(~bit);
    if (board) {
      // The board is laid out with the page included before that page is brought to the front.
      viewRunners().ControlBoardRelayout();
      callIfAny(viewRunners().ControlBoardShowPage, Page);
    } else {
      // With no board to show the page, it is just recorded as the current tab.
      view().ControlBoardTab = static_cast<std::uint8_t>(Page);
    }
    return;
  }
  view().DisabledControlBoardPages |= bit;
  // 0x3FF has the ten page bits set, so equality means that nothing would be left. With pages 1 to
  // 9 off (0x3FE), switching off page 0 gives 0x3FF and clearing bit 0 returns to 0x3FE: page 0
  // cannot be the last to go.
  if ((view().DisabledControlBoardPages & 0x3FF) == 0x3FF) view().DisabledControlBoardPages &= ~1u;
  callIfAny(viewRunners().ControlBoardRelayout);
  // The current tab may be the page that just went off. The lowest page still on replaces it, and
  // the rule above guarantees that the loop finds one.
  if (!pageOn(view().ControlBoardTab)) {
    for (std::int32_t p = 0; p < controlBoardPages; ++p)
      if (pageOn(p)) {
        view().ControlBoardTab = static_cast<std::uint8_t>(p);
        callIfAny(viewRunners().ControlBoardShowPage, p);
        break;
      }
  } else if (view().ControlBoard) {
    callIfAny(viewRunners().ControlBoardRepaintPage);
  }
}

// The document map's commands on its headings: a document shown, headings listed.
bool docMapHeadings(TCommandManager& M) {
  if (!needDoc(M) || !RunnerReady(M, viewRunners().DocMapHeadingCount)) return false;
  const std::int32_t count = viewRunners().DocMapHeadingCount();
  // A negative count means that the headings are not available, which is a different answer from
  // an empty list and gets its own reason.
  if (count < 0) {
    M.SetDisabledReason(NotAvailableReason);
    return false;
  }
  if (count > 0) return true;
  const std::int32_t levels = view().DocMap_Lvls;
  // The reason follows the number of levels listed: DocMap_Lvls 0 gives reason 59, 1 gives 60 and
  // anything else 61.
  M.SetDisabledReason(levels == 0 ? reasonNoHeadings1 : levels == 1 ? reasonNoHeadings2 : reasonNoHeadingsN);
  return false;
}

void plugPanes(TCommandManager& M) {
  const TTest doc = [](TCommandManager& m, TCommandId) { return needDoc(m); };
  plugUpdating(
      M, 6400,
      [](TCommandManager&, TCommandId) {
        // The shown state belongs to the hooks, not to Options.View, so it is asked for on each
        // run and in the check as well.
        if (ask(viewHooks().ClippyBankShown, false)) callIfAny(viewHooks().CloseClippyBank);
        else callIfAny(viewHooks().ShowClippyBank);
      },
      [](TCommandManager& m, TCommandId) { return RunnerReady(m, viewHooks().ShowClippyBank); },
      [](TCommandManager&, TCommandId) { return ask(viewHooks().ClippyBankShown, false); });
  plugUpdating(
      M, 6470, 6479, [](TCommandManager&, TCommandId id) { toggleControlBoardPage(id - 6470); },
      [](TCommandManager& m, TCommandId) { return notInPreview(m) && fullScreenAllows(m, fsControlBoard); },
      [](TCommandManager&, TCommandId id) { return pageOn(id - 6470); });
  plugUpdating(
      M, 6500,
      [](TCommandManager& m, TCommandId) {
        view().ControlBoard = view().ControlBoard ? 0 : 1;
        if (!view().ControlBoard) {
          // The board is closing, so the focus goes to the document and does not stay with a pane
          // that disappears.
          callIfAny(viewHooks().FocusDocument, m.GetTargetDoc());
          // The format tool does not outlast the board: command 700 runs if it is still the
          // current mouse tool. The same happens when full screen hides the board.
          if (currentMouseTool() == mouseToolPickFormat) m.Execute(700);
        }
      },
      [](TCommandManager& m, TCommandId) { return notInPreview(m) && fullScreenAllows(m, fsControlBoard); },
      [](TCommandManager&, TCommandId) { return view().ControlBoard != 0; });
  plugUpdating(
      M, 6505, 6506,
      [](TCommandManager&, TCommandId id) { view().ControlBoardAlign = static_cast<std::uint8_t>(id == 6505 ? 3 : 4); },
      [](TCommandManager& m, TCommandId) { return view().ControlBoard != 0 && nestedEnabled(m, 6500); },
      [](TCommandManager&, TCommandId id) { return (view().ControlBoardAlign == 4) == (id == 6506); });
  plugUpdating(
      M, 6510, [](TCommandManager&, TCommandId) { toggleViewFlag(vfHoverPreviews); }, doc,
      [](TCommandManager&, TCommandId) { return (view().Flags & vfHoverPreviews) != 0; });
  plugUpdating(
      M, 6520, 6528,
      [](TCommandManager&, TCommandId id) {
        // Ids 6520 to 6528 store 0 to 8, and the map is rebuilt because a different set of
        // headings is listed.
        view().DocMap_Lvls = id - 6520;
        callIfAny(viewRunners().DocMapRebuild);
      },
      doc, [](TCommandManager&, TCommandId id) { return view().DocMap_Lvls == id - 6520; });
  plugUpdating(
      M, 6550, 6551, [](TCommandManager&, TCommandId id) { viewRunners().DocMapExpandAll(id == 6550); },
      [](TCommandManager& m, TCommandId) {
        if (!docMapHeadings(m) || !RunnerReady(m, viewRunners().DocMapExpandAll)) return false;
        // With a level setting of 0 just the top level is listed, so there is nothing to expand or
        // collapse.
        if (view().DocMap_Lvls > 0) return true;
        m.SetDisabledReason(reasonNoHeadings1);
        return false;
      });
  plugUpdating(
      M, 6560, 6564,
      [](TCommandManager&, TCommandId id) {
        view().DocMap_FntSize = static_cast<std::uint8_t>(id - 6560);
        callIfAny(viewRunners().DocMapUpdateLayout);
      },
      doc, [](TCommandManager&, TCommandId id) { return view().DocMap_FntSize == id - 6560; });
  // The id becomes the runner's flag: false for 6570, true for 6571. Commands 6580 and 6581 select
  // headings by the same scheme.
  plugUpdating(
      M, 6570, 6571, [](TCommandManager&, TCommandId id) { viewRunners().DocMapDeleteHeadings(id == 6571); },
      [](TCommandManager& m, TCommandId) {
        return docMapHeadings(m) && RunnerReady(m, viewRunners().DocMapDeleteHeadings);
      });
  plugUpdating(
      M, 6575, [](TCommandManager&, TCommandId) { viewRunners().DocMapConvertToBodyText(); },
      [](TCommandManager& m, TCommandId) {
        return docMapHeadings(m) && RunnerReady(m, viewRunners().DocMapConvertToBodyText);
      });
  plugUpdating(
      M, 6580, 6581, [](TCommandManager&, TCommandId id) { viewRunners().DocMapSelectHeadings(id == 6581); },
      [](TCommandManager& m, TCommandId) {
        return docMapHeadings(m) && RunnerReady(m, viewRunners().DocMapSelectHeadings);
      });
  // The enabled test computes the shifted levels that the command applies.
  plugUpdating(
      M, 6582, 6583, [](TCommandManager&, TCommandId) { viewRunners().DocMapApplyLevels(); },
      [](TCommandManager& m, TCommandId id) {
        if (!docMapHeadings(m) || !RunnerReady(m, viewRunners().DocMapCanShiftLevels) ||
            !RunnerReady(m, viewRunners().DocMapApplyLevels))
          return false;
        // The shift is -1 for 6582 and 1 for 6583. The action receives no direction, so it depends
        // on this call having been made last for the same id; asking about the other command in
        // between would prepare the opposite shift.
        if (viewRunners().DocMapCanShiftLevels(id == 6582 ? -1 : 1)) return true;
        m.SetDisabledReason(id == 6582 ? reasonCannotPromote : reasonCannotDemote);
        return false;
      });
  plugUpdating(
      M, 6585, [](TCommandManager&, TCommandId) { viewRunners().DocMapCopyOutline(); },
      [](TCommandManager& m, TCommandId) { return needDoc(m) && RunnerReady(m, viewRunners().DocMapCopyOutline); });
  plugUpdating(
      M, 6590, 6591, [](TCommandManager&, TCommandId id) { callIfAny(viewRunners().HyperlinkBoxCommand, id); }, doc);
}

// ---- Full screen.

void saveSideBySide(TDoc*& First, TDoc*& Second) {
  TSideBySideState* s = ask(viewHooks().SideBySide, static_cast<TSideBySideState*>(nullptr));
  // Without a pair, First and Second keep the caller's null values, which toggleFullScreen later
  // reads as having no side-by-side view.
  if (!s || !s->First) return;
  // The pair is copied before the hook is asked to clear it, since the state is reached through a
  // pointer and may change with that call.
  First = s->First;
  Second = s->Second;
  callIfAny(viewHooks().SetSideBySide, nullptr, nullptr);
}

void toggleFullScreen(TCommandManager& M) {
  callIfAny(viewHooks().PlaySoundEvent, soundFullScreen);
  callIfAny(viewHooks().CloseToolbarOverflows);
  // The list is taken once and used for the relayout, the saved placements and the single-window
  // test, so these steps work on the same windows.
  const std::vector<TDoc*> windows = ask(viewHooks().DocumentWindows, std::vector<TDoc*>{});
  for (TDoc* doc : windows) callIfAny(viewHooks().RelayoutView, doc);
  // Read before the main window changes; afterwards the hook would report the new state and the
  // branches below would be swapped.
  const bool starting = !fullScreen();
  // Remembered so that animation is restored at the end only if it was on at the beginning.
  const bool animation = GetWindowAnimation();
  DisableWindowAnimation();
  TDoc* sideFirst = nullptr;
  TDoc* sideSecond = nullptr;
  if (starting) {
    saveSideBySide(sideFirst, sideSecond);
    auto& saved = FullScreenPlacements();
    // Placements from an earlier full screen session must not mix with the new ones.
    saved.clear();
    for (TDoc* doc : windows) {
      TSavedPlacement p;
      p.Doc = doc;
      // The address alone does not identify a document, since a later one may be allocated at the
      // same place. The serial is kept so that stillOpen can tell them apart.
      p.Serial = doc->Serial;
      // Windows requires the structure's length to be filled in before a placement is read.
      p.Placement.length = sizeof p.Placement;
      // A window whose placement cannot be read is left out of the list and is simply not moved
      // when full screen ends.
      if (ask(viewHooks().GetPlacement, false, doc, p.Placement)) saved.push_back(p);
    }
  }
  // Held until the windows have reached their final state, so the intermediate sizes do not each
  // cause a relayout.
  callIfAny(viewHooks().SuspendRelayout, true);
  // A single maximized window stays maximized across the main window's change.
  const bool singleMaximized = windows.size() == 1 && ask(viewHooks().WindowState, std::uint8_t{0}, windows[0]) == 2;
  // The window leaves the maximized state before the main window changes and returns to it
  // afterwards, so it is maximized against the new size.
  if (singleMaximized) callIfAny(viewHooks().SetWindowState, windows[0], std::uint8_t{0});
  callIfAny(viewHooks().SetMainWindowFullScreen, starting);
  if (singleMaximized) callIfAny(viewHooks().SetWindowState, windows[0], std::uint8_t{2});
  // Asked for after the window changes, so the saved placements are compared with the documents
  // open at this point.
  const std::vector<TDoc*> open = ask(viewHooks().OpenDocuments, std::vector<TDoc*>{});
  auto stillOpen = [&open](const TSavedPlacement& P) {
    for (TDoc* d : open)
      if (d == P.Doc && d->Serial == P.Serial) return true;
    return false;
  };
  if (starting) {
    if (sideFirst) {
      // The pair dissolved at the start is set up again for the full screen size. Without a pair
      // the target document is maximized instead.
      callIfAny(viewHooks().RequestSideBySide, sideFirst, sideSecond);
    } else if (TDoc* doc = M.GetTargetDoc()) {
      callIfAny(viewHooks().SetWindowState, doc, std::uint8_t{2});
    }
  } else {
    // Documents closed during full screen are skipped, so their saved pointers are compared but
    // not dereferenced.
    for (const TSavedPlacement& p : FullScreenPlacements())
      if (stillOpen(p)) callIfAny(viewHooks().SetPlacement, p.Doc, p.Placement);
    // On the way back the pair is read from the current state, not from the start of full screen,
    // because it may have been changed or ended meanwhile.
    TSideBySideState* s = ask(viewHooks().SideBySide, static_cast<TSideBySideState*>(nullptr));
    if (s && s->First) callIfAny(viewHooks().RequestSideBySide, s->First, s->Second);
    else if (TDoc* doc = M.GetTargetDoc()) callIfAny(viewHooks().ActivateDocument, doc);
  }
  callIfAny(viewHooks().SuspendRelayout, false);
  callIfAny(viewHooks().ActivateApplication);
  if (animation) RestoreWindowAnimation();
  // If full screen does not keep the Control Board, the format tool that goes with it is ended.
  if (starting && !(view().FS_GUI & fsControlBoard) && currentMouseTool() == mouseToolPickFormat) M.Execute(700);
  rebuild();
  relayout();
  updateUI();
  callIfAny(viewHooks().RepaintBand);
  callIfAny(viewHooks().RepaintMainWindow);
}

// ---- Header and footer editing.

void toggleHeaderFooter(TCommandManager& M) {
  TDoc* doc = M.GetTargetDoc();
  if (!doc) return;
  // Headers and footers sit in the white space of the page, so it is shown again first. Going
  // through the test of 8110 leaves the option alone in print preview.
  if ((view().Flags & vfWhiteSpaceHidden) && M.IsEnabled(8110)) toggleWhiteSpace();
  TTextPos unset;
  // NoIndex marks the position as unset, so no place in the text is handed over for the editing.
  unset.Par = NoIndex;
  doc->ToggleHeaderFooterEditing(nullptr, -1, unset);
}

// The page being edited and its header and footer.
TPage* editedPage(TDoc& Doc) {
  // The index is checked against the present page count, since a relayout can leave fewer pages
  // than when editing began. Callers must handle null.
  if (!Doc.Pages || Doc.EditedPage < 0 || Doc.EditedPage >= Doc.Pages->Count) return nullptr;
  return Doc.Pages->Get<TPage>(Doc.EditedPage);
}

// The edited header or footer comes from a previous section: it is none of
// the areas the current page's section has of its own.
bool fromPreviousSection(TDoc& Doc) {
  TPage* page = editedPage(Doc);
  if (!page || !Doc.EditedHeaderFooter) return false;
  // The edited area is a footer if it is this page's footer field; anything else is treated as the
  // header.
  const bool footer = Doc.EditedHeaderFooter == page->FooterField;
  return AreaSameAsPrevious(*page, footer);
}

// The pages of a section before Page (its first pages carry the first-page,
// even and odd headers).
std::int32_t pagesIntoSection(TDoc& Doc, std::int32_t Page, TSection* Section) {
  // Walks back while the preceding page has the same section. If the section begins at page index
  // 4, page 6 yields 6 - 4 = 2 and page 4 yields 0. Page must be a valid index.
  std::int32_t k = Page;
  while (k > 0 && Doc.Pages->Get<TPage>(k - 1)->GetSection() == Section) --k;
  return Page - k;
}

// 7400, 7401: the nearest page before or after the current one that shows
// another header (footer) than the edited one, among the first pages of its
// section that can hold one of its own.
void showNeighbourHeaderFooter(TDoc& Doc, std::int32_t Step) {
  TPage* current = editedPage(Doc);
  if (!current) return;
  const bool footer = Doc.EditedHeaderFooter == current->FooterField;
  TSection* section = current->GetSection();
  // Step is -1 or 1. Going back ends below index 0; going forward ends inside the loop, when no
  // further page can be laid out.
  for (std::int32_t i = Doc.EditedPage + Step; i >= 0; i += Step) {
    if (i >= Doc.Pages->Count) {
      if (Doc.Flag(mfLayoutComplete)) break;
      // Pages are laid out as needed: asking for the range at the current count extends the layout
      // by one page. If the count still does not reach i, the search gives up.
      PaginateRange(Doc, Doc.Pages->Count, Doc.Pages->Count);
      if (i >= Doc.Pages->Count) break;
    }
    TPage* page = Doc.Pages->Get<TPage>(i);
    TField* area = footer ? page->FooterField : page->HeaderField;
    if (!area) continue;
    TSection* s = page->GetSection();
    // A page of the same section with the same field shows what is already being edited.
    if (s == section && area == Doc.EditedHeaderFooter) continue;
    // Up to three pages at the start of a section can have an area of their own. A section with
    // both facing pages and a title page gives 1 + 1 + 1 = 3, so offsets 0 to 2 qualify and offset
    // 3 is skipped; a plain section has just its first page.
    const std::int32_t own = s ? 1 + (s->PageParams.FacingPages ? 1 : 0) + (s->PageParams.TitlePage ? 1 : 0) : 1;
    if (pagesIntoSection(Doc, i, s) >= own) continue;
    Doc.EditHeaderFooter(area, i);
    return;
  }
}

void plugHeaderFooter(TCommandManager& M) {
  plugUpdating(
      M, 7200, [](TCommandManager& m, TCommandId) { toggleHeaderFooter(m); },
      [](TCommandManager& m, TCommandId) { return needDoc(m); },
      [](TCommandManager& m, TCommandId) { return m.GetTargetDoc() && m.GetTargetDoc()->EditedHeaderFooter; });
  plugUpdating(
      M, 7340,
      [](TCommandManager& m, TCommandId) {
        TDoc* doc = m.GetTargetDoc();
        // The question is asked when the section has an area of its own, which the operation would
        // remove. An area already taken from the previous section has nothing to lose, so the
        // operation runs without asking.
        if (!fromPreviousSection(*doc) &&
            ShowOptionalMessage(sameAsPreviousQuestion, mkConfirmation, optMsgSameAsPrevious) != mrYes)
          return;
        doc->PerformOperation(okSameAsPrevious, {nullptr});
      },
      [](TCommandManager& m, TCommandId) {
        if (!editingHeader(m)) return false;
        TDoc* doc = m.GetTargetDoc();
        TPage* page = editedPage(*doc);
        // The first section has no previous one to take from. The list is checked for null and
        // emptiness before its first element is read.
        if (!page || !doc->Sections || doc->Sections->Count == 0 || page->Section == doc->Sections->Get<TSection>(0)) {
          m.SetDisabledReason(reasonFirstSection);
          return false;
        }
        return OperationReady(m, okSameAsPrevious);
      },
      [](TCommandManager& m, TCommandId) {
        TDoc* doc = m.GetTargetDoc();
        // The check can be asked for with no document, hence the null test; fromPreviousSection
        // handles the case where nothing is being edited.
        return doc && fromPreviousSection(*doc);
      });
  plugUpdating(
      M, 7350,
      [](TCommandManager& m, TCommandId) {
        TDoc* doc = m.GetTargetDoc();
        TPage* page = editedPage(*doc);
        if (!page) return;
        // An edited field that is not the page's header counts as the footer, so the header is the
        // other side.
        TField* other = doc->EditedHeaderFooter == page->HeaderField ? page->FooterField : page->HeaderField;
        // The page may lack the other area; editing then stays where it is.
        if (other) doc->EditHeaderFooter(other, doc->EditedPage);
      },
      [](TCommandManager& m, TCommandId) { return editingHeader(m); });
  plugUpdating(
      M, 7400, 7401,
      [](TCommandManager& m, TCommandId id) { showNeighbourHeaderFooter(*m.GetTargetDoc(), id == 7400 ? -1 : 1); },
      [](TCommandManager& m, TCommandId) { return editingHeader(m); });
  // The same toggle as 7200, but enabled just while a header or footer is edited, so it serves to
  // leave that mode.
  plugUpdating(
      M, 7410, [](TCommandManager& m, TCommandId) { toggleHeaderFooter(m); },
      [](TCommandManager& m, TCommandId) { return editingHeader(m); });
  plugUpdating(
      M, 7300,
      [](TCommandManager& m, TCommandId) {
        TDoc* doc = m.GetTargetDoc();
        doc->BodyTextHidden = !doc->BodyTextHidden;
        // Hiding the body text changes what is drawn and not the layout, so a repaint is enough.
        callIfAny(viewHooks().RepaintDocument, doc);
      },
      [](TCommandManager& m, TCommandId) { return editingHeader(m); },
      [](TCommandManager& m, TCommandId) {
        TDoc* doc = m.GetTargetDoc();
        return doc && doc->BodyTextHidden;
      });
}

// ---- Other views.

// The first character of the first selected fragment and the last one of
// the last fragment are both in the window.
bool selectionEdgesVisible(TDoc& Doc) {
  const TCompoundFragment& sel = *Doc.Selection;
  // Works on copies, so the selection itself does not change. The selection must hold at least one
  // fragment, which the caller establishes with HasSelection.
  TFragment first = *sel.GetItem(0);
  first.EndPos = first.StartPos;
  // The range is cut to one character: a fragment starting at offset 5 becomes 5 to 6.
  ++first.EndPos.Offset;
  TFragment last = *sel.GetItem(sel.GetCount() - 1);
  last.StartPos = last.EndPos;
  // The last range covers the character before the end: an end at offset 20 gives 19 to 20. At
  // offset 0 there is no earlier character in the paragraph, so the range stays empty.
  if (last.StartPos.Offset > 0) --last.StartPos.Offset;
  return IsRangeVisible(Doc, first) && IsRangeVisible(Doc, last);
}

void setViewMode(TCommandManager& M, std::uint8_t Mode) {
  TDoc* doc = M.GetTargetDoc();
  if (doc) doc->SetViewMode(Mode);
}

void toggleSpotlight(TDoc& Doc) {
  Doc.SpotlightOn = Doc.SpotlightOn ? 0 : 1;
  if (view().Spotlight & spotArrangePages) {
    // Taken before ArrangePages, which moves the pages and may change the view origin.
    const TDocPoint origin = Doc.ViewOrigin;
    ArrangePages(Doc);
    if (Doc.SpotlightOn) {
      Doc.RequestSpotlightUpdate();
    } else {
      const std::int32_t half = (Doc.LayoutState ? Doc.LayoutState->ClientHeight : 0) / 2;
      // The view goes to the old origin less half the window height: an origin of 1000 and a
      // height of 600 scroll to 700. Without a layout state the old origin is used as it is.
      Doc.ScrollToY(origin.Y - half);
    }
  }
  callIfAny(viewHooks().RepaintDocument, &Doc);
}

bool spotlightSettings() {
  if (!(view().Spotlight & spotAskFirst)) return true;
  // A missing dialog counts as a cancelled one, so the spotlight stays as it was.
  return viewRunners().ShowSpotlightDialog && viewRunners().ShowSpotlightDialog();
}

void plugViews(TCommandManager& M) {
  plugUpdating(
      M, 8050, [](TCommandManager& m, TCommandId) { ScrollToNextFragment(*m.GetTargetDoc()); },
      [](TCommandManager& m, TCommandId) {
        if (!needDoc(m)) return false;
        TDoc* doc = m.GetTargetDoc();
        if (!HasSelection(*doc)) {
          m.SetDisabledReason(reasonNoSelection);
          return false;
        }
        // The command is useful while either end of the selection is out of the window. With both
        // ends visible it is disabled, even if the middle is not.
        if (!selectionEdgesVisible(*doc)) return true;
        m.SetDisabledReason(reasonAllVisible);
        return false;
      });
  const TTest views = [](TCommandManager& m, TCommandId) { return notInPreview(m); };
  plugUpdating(
      M, 8100, [](TCommandManager& m, TCommandId) { setViewMode(m, vmDraft); }, views,
      [](TCommandManager& m, TCommandId) { return m.GetTargetDoc() && m.GetTargetDoc()->ViewMode == vmDraft; });
  plugUpdating(
      M, 8101, [](TCommandManager& m, TCommandId) { setViewMode(m, vmPrintLayout); }, views,
      [](TCommandManager& m, TCommandId) { return m.GetTargetDoc() && m.GetTargetDoc()->ViewMode == vmPrintLayout; });
  plugUpdating(
      M, 8102, [](TCommandManager& m, TCommandId) { setViewMode(m, vmDraftWrapped); }, views,
      [](TCommandManager& m, TCommandId) { return m.GetTargetDoc() && m.GetTargetDoc()->ViewMode == vmDraftWrapped; });
  plugUpdating(
      M, 8120,
      [](TCommandManager& m, TCommandId) {
        if (spotlightSettings()) toggleSpotlight(*m.GetTargetDoc());
      },
      views, [](TCommandManager& m, TCommandId) { return m.GetTargetDoc() && m.GetTargetDoc()->SpotlightOn; });
  // The same action as 8120, but the test requires the spotlight to be on, so this command can
  // only switch it off.
  plugUpdating(
      M, 8122,
      [](TCommandManager& m, TCommandId) {
        if (spotlightSettings()) toggleSpotlight(*m.GetTargetDoc());
      },
      [](TCommandManager& m, TCommandId) {
        TDoc* doc = m.GetTargetDoc();
        if (doc && doc->SpotlightOn) return true;
        m.SetDisabledReason(doc ? reasonSpotlightOff : ReasonNoDocument);
        return false;
      });
  plugUpdating(
      M, 8121,
      [](TCommandManager&, TCommandId) {
        if (!viewRunners().ShowSpotlightDialog()) return;
        // The settings are shared by the documents, so each open one with the spotlight on is
        // arranged and drawn anew. Documents without it are left alone.
        for (TDoc* doc : ask(viewHooks().OpenDocuments, std::vector<TDoc*>{})) {
          if (!doc->SpotlightOn) continue;
          ArrangePages(*doc);
          doc->RequestSpotlightUpdate();
          callIfAny(viewHooks().RepaintDocument, doc);
        }
      },
      [](TCommandManager& m, TCommandId) { return RunnerReady(m, viewRunners().ShowSpotlightDialog); });
}

}  // namespace

void PlugViewCommands(TCommandManager& Manager) {
  // Ids without a row of their own are enabled with a document and do
  // nothing but the interface update.
  plugUpdating(Manager, 6000, 8999, nullptr, [](TCommandManager& m, TCommandId) { return needDoc(m); });
  // These rows replace the fallback for their own ids, so they have to be plugged after it.
  plugViewOptions(Manager);
  plugToolbars(Manager);
  plugDocBar(Manager);
  plugZoom(Manager);
  plugPanes(Manager);
  // The nullptr is the enabled test, not the action: no document is required here, and
  // toggleFullScreen copes with a missing target by itself.
  plugUpdating(
      Manager, 7000, [](TCommandManager& m, TCommandId) { toggleFullScreen(m); }, nullptr,
      [](TCommandManager&, TCommandId) { return fullScreen(); });
  plugHeaderFooter(Manager);
  plugViews(Manager);
}
