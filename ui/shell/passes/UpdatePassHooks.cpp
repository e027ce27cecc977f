// What the update pass asks of the toolbar band, the document bar, the
// Control Board and the status bar: the kind of list at the selection, the
// band's docking and its toolbars' edge lines, and the docking order of the
// bars on each side of the main window.
#include <algorithm>

#include "core/settings/Options.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocBar.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/Toolbars.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/passes/Passes.h"
#include "ui/shell/passes/UpdatePass.h"

namespace {

// The document's current list (none or mixed: 0) and the level of the
// paragraph at the start of the selection: 1 a bullet level, 2 a numbered one.
std::uint8_t listKindAtSelection(TDoc* Doc) {
  if (!Doc) return 0;
  const std::int32_t id = Doc->CurrentParFormat.List;
  if (id == 0 || id == FormatUnset) return 0;
  const TAutoList* list = Doc->Refs.GetAs<TAutoList>(id);
  if (!list) return 0;
  std::int32_t par = Doc->Caret.Par;
  if (HasSelection(*Doc)) {
    TFragment bounds;
    Doc->Selection->GetBounds(bounds);
    par = bounds.StartPos.Par;
  }
  if (par < 0 || par >= Doc->GetParCount()) return 0;
  return list->IsBulletLevel(Doc->GetPar(par)->ParFormat().ListLevel) ? 1 : 2;
}

// While the toolbars hide themselves the band floats over the documents at
// its side; otherwise it is docked where "ToolbarAlign" says.
void dockBand(bool Floating) {
  TCommandBarBand* band = GetCommandBarBand();
  if (!band) return;
  const std::uint8_t align = Options.View.ToolbarAlign;
  if (!Floating) {
    band->WriteAlign(align == 1 ? alLeft : (align == 2 ? alRight : alTop));
    return;
  }
  band->WriteAlign(alNone);
  std::int32_t left = 0;
  if (align == 2)
    if (TMainForm* main = GetMainForm())
      left = main->GetClientWidth() - CurrentToolbarSettings().GetSideBandWidth();
  if (band->Left != left) band->SetBounds(left, band->Top, band->Width, band->Height);
  band->BringToFront();
}

// Every toolbar's edge lines; in a side band the Help toolbar has no bottom
// line while the embedded document bar is not shown below it. A toolbar
// whose lines only gained or lost the bottom one repaints its lowest rows.
void setEdgeLines(std::uint8_t Lines) {
  TCommandBarBand* band = GetCommandBarBand();
  if (!band) return;
  for (int i = 0; i < ToolbarCount; ++i) {
    TCommandBar* bar = band->Toolbars[static_cast<std::size_t>(i)];
    if (!bar) continue;
    std::uint8_t lines = Lines;
    if (band->Side && i == HelpToolbar && !(band->VisibleSet >> DocumentBarToolbar & 1u)) lines &= ~8u;
    if (bar->EdgeLines == lines) continue;
    const bool bottomOnly = ((bar->EdgeLines ^ lines) & ~8u) == 0;
    bar->EdgeLines = lines;
    if (bottomOnly) bar->InvalidateBottomEdge();
    else bar->Invalidate();
  }
}

bool shownControl(TControl* Control) { return Control && Control->Visible; }

void moveControlTo(TControl& Control, const RECT& Bounds) {
  if (Control.Left != Bounds.left || Control.Top != Bounds.top)
    Control.SetBounds(Bounds.left, Bounds.top, Bounds.right - Bounds.left, Bounds.bottom - Bounds.top);
}

// The band outermost on its side, then the document bar, then the Control
// Board; a bottom document bar above the status bar.
void arrangeDocking() {
  TMainForm* main = GetMainForm();
  if (!main) return;
  TCommandBarBand* band = GetCommandBarBand();
  TDocBar* docBar = GetDocBar();
  TStatusBar* status = GetStatusBar();
  TControl* board = main->ControlBoard;
  const TViewOptions& v = Options.View;
  TDockInput in;
  in.BandVisible = shownControl(band);
  in.BandHides = ToolbarsAutoHide();
  in.BandAlign = v.ToolbarAlign;
  if (band) in.Band = band->GetBoundsRect();
  in.DocBarVisible = shownControl(docBar);
  in.DocBarAlign = v.DocBarAlign;
  if (docBar) in.DocBar = docBar->GetBoundsRect();
  in.StatusVisible = shownControl(status);
  if (status) in.Status = status->GetBoundsRect();
  in.BoardVisible = shownControl(board);
  in.BoardAlign = v.ControlBoardAlign;
  if (board) in.Board = board->GetBoundsRect();
  const TDockResult r = ComputeDocking(in);
  if (in.DocBarVisible) moveControlTo(*docBar, r.DocBar);
  if (in.BoardVisible) moveControlTo(*board, r.Board);
  if (board) board->WriteAlign(r.BoardRight ? alRight : alLeft);
}

}  // namespace

void InstallUpdatePassHooks() {
  TPassHooks& h = PassHooks();
  h.ListKindAtSelection = listKindAtSelection;
  h.DockBand = dockBand;
  h.SetEdgeLines = setEdgeLines;
  h.ArrangeDocking = arrangeDocking;
}
