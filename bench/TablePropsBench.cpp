// The Table Properties dialog on a table of 500 rows of 10 cells, all
// selected: the dialog made and loaded from the rows, then one width typed
// into the Cell page and applied, as opening the dialog and changing a width
// does.
//
// Reported: time per opening and change (aim under 100 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/ui/Scaling.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/commands/TableCommands.h"
#include "ui/dialogs/tables/TableProps.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/ColorPalette.h"

namespace {

std::string tableRtf() {
  std::string row = "\\trowd";
  for (int c = 1; c <= 10; ++c) row += "\\cellx" + std::to_string(900 * c);
  row += " ";
  for (int c = 0; c < 10; ++c) row += "x\\cell ";
  row += "\\row ";
  std::string rtf = "{\\rtf1\\ansi\\pard ";
  for (int r = 0; r < 500; ++r) rtf += row;
  return rtf + "\\pard end\\par}";
}

void BM_TablePropertiesWidthChange(benchmark::State& state) {
  SetBackend(std::make_unique<THeadlessBackend>());
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
  RegisterColorPalComboBox();
  TDoc doc(true);
  const std::string rtf = tableRtf();
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  LoadDocument(doc, o);
  const std::int32_t last = doc.GetParCount() - 2;
  SetSelection(doc, 0, 0, last, doc.GetPar(last)->GetLength(), 0);
  const TTouchedRows touched = GetTableRowsOfSelection(doc);
  for (auto _ : state) {
    auto* form = CreateForm<TTablePropsForm>(nullptr);
    form->Setup(doc, touched.Rows, touched.RowPars);
    form->CellWidthEdt->SetText("0.5");
    form->ApplyPendingEdit();
    benchmark::DoNotOptimize(form->EditedRows.Rows.back()[0]);
    form->Free();
  }
  DoneControlsModule();
}
BENCHMARK(BM_TablePropertiesWidthChange)->Unit(benchmark::kMillisecond);

}  // namespace
