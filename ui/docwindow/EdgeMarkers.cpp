// The edge markers of tables: the mouse beside a table's left edge at a
// row's top (or below its last row) or above a column boundary finds a
// marker, which is drawn inverted while the mouse stays in its zone; a
// click or a double click on it adds a row or a column there.
#include "core/containers/List.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/model/Doc.h"
#include "document/model/TableStructure.h"
#include "operations/TableColumns.h"
#include "operations/TableRowsColumns.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "ui/docwindow/DocForm.h"

void TDocForm::ShowEdgeMarker(const TTableEdgeMarker& Marker) {
  if (EdgeMarkerShown && EdgeMarker == Marker) return;
  EraseEdgeMarker();
  EdgeMarker = Marker;
  if (!Handle || !EdgeMarker.Kind) return;
  EdgeMarkerShown = true;
  InvertEdgeMarker();
}

void TDocForm::EraseEdgeMarker() {
  if (EdgeMarkerShown && Handle && Doc) InvertEdgeMarker();
  EdgeMarkerShown = false;
  EdgeMarker = TTableEdgeMarker{};
}

void TDocForm::InvertEdgeMarker() {
  HDC dc = GetDC(Handle);
  if (!dc) return;
  POINT a, b;
  DocToClient(POINT{EdgeMarker.Zone.left, EdgeMarker.Zone.top}, a);
  DocToClient(POINT{EdgeMarker.Zone.right, EdgeMarker.Zone.bottom}, b);
  // A 2-pixel bar along the row's top or the column boundary, with a small
  // square at its outer end, so that the marker points where the new row or
  // column goes.
  const std::int32_t midX = (a.x + b.x) / 2, midY = (a.y + b.y) / 2, knob = std::max<std::int32_t>(4, (b.x - a.x) / 4);
  if (EdgeMarker.Kind == 1) {
    PatBlt(dc, a.x + knob, midY - 1, b.x - a.x - knob, 2, DSTINVERT);
    PatBlt(dc, a.x, midY - knob / 2, knob, knob, DSTINVERT);
  } else {
    PatBlt(dc, midX - 1, a.y + knob, 2, b.y - a.y - knob, DSTINVERT);
    PatBlt(dc, midX - knob / 2, a.y, knob, knob, DSTINVERT);
  }
  ReleaseDC(Handle, dc);
}

bool TDocForm::InsertAtEdgeMarker(const TDocHitInfo& Hit) {
  const TTableEdgeMarker marker = Hit.EdgeMarker;
  if (!marker.Kind || !Doc || !IsParInTable(*Doc, marker.TablePar)) return false;
  if (!GetOperationWorker(okPendingTableEdit)) return false;
  TList rows;
  TFragment table;
  GetTableRows(*Doc, marker.TablePar, rows, table);
  if (rows.Count == 0) return false;
  EraseEdgeMarker();
  TTableInsertPick pick;
  pick.TablePar = table.StartPos.Par;
  if (marker.Kind == 1) {
    // A new row before the marker's row, like it; below the table, like the last row.
    pick.Kind = 1;
    if (marker.Row && rows.ContainsItem(marker.Row)) {
      pick.SourceRow = pick.NextRow = marker.Row;
    } else {
      pick.SourceRow = rows.Get<TTableRow>(rows.Count - 1);
    }
  } else {
    // The column limit is that of the table the markers belong to.
    pick.Kind = 2;
    pick.Edge = marker.Edge;
    if (Hit.Table) GetDocLayout(*Doc).CurrentTable = Hit.Table;
    if (!CheckColumnLimit(*Doc)) return true;
  }
  Doc->PerformOperation(okPendingTableEdit, {&pick});
  return true;
}
