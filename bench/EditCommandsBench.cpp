// The command manager's answers for the edit range, as the interface update
// asks them: IsEnabled and GetCheckState of every id from 3000 to 5999 on a
// document of about 1,000 pages with 100 paragraphs selected (aim under 2 ms
// for the whole range).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/text/CharClasses.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "files/LoadDriver.h"
#include "operations/CellNavigation.h"
#include "operations/Editing.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "operations/Paragraphs.h"
#include "operations/TableCreation.h"
#include "operations/TableRows.h"
#include "operations/TableRowsColumns.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandSystem.h"
#include "ui/commands/EditCommands.h"

namespace {

// About 1,000 pages: 8,000 paragraphs of some 400 characters, a table now and then.
std::unique_ptr<TDoc> makeDocument() {
  std::string rtf = "{\\rtf1\\ansi ";
  const std::string words = "the quick brown fox jumps over the lazy dog and writes a paragraph of text ";
  for (int par = 0; par < 8000; ++par) {
    if (par % 500 == 250) rtf += "\\trowd\\cellx3000\\cellx6000\\intbl a\\cell b\\cell\\row\\pard ";
    for (int i = 0; i < 5; ++i) rtf += words;
    rtf += "\\par\n";
  }
  rtf += "}";
  auto doc = std::make_unique<TDoc>(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  LoadDocument(*doc, o);
  SetSelection(*doc, 3000, 5, 3100, 7, 0);
  return doc;
}

void BM_EditRangeAnswers(benchmark::State& state) {
  InitFormatRecords(1033);
  InitCharClasses(1033);
  RegisterEditingWorkers();
  RegisterFormattingWorkers();
  RegisterParagraphWorkers();
  RegisterTableRowWorkers();
  RegisterTableCreationWorkers();
  RegisterTableRowsColumnsWorkers();
  RegisterCellNavigationWorkers();
  InstallFieldWorkers();
  InstallCommandSystem();
  std::unique_ptr<TDoc> doc = makeDocument();
  CommandHooks().ActiveDoc = [&doc] { return doc.get(); };
  TCommandManager& m = CommandManager();
  for (auto _ : state) {
    int enabled = 0;
    for (TCommandId id = EditCommandsFirst; id <= EditCommandsLast; ++id) {
      enabled += m.IsEnabled(id) ? 1 : 0;
      enabled += m.GetCheckState(id);
    }
    benchmark::DoNotOptimize(enabled);
  }
  CommandHooks().ActiveDoc = nullptr;
}
BENCHMARK(BM_EditRangeAnswers)->Unit(benchmark::kMillisecond);

}  // namespace
