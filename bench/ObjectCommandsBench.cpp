// The object and table commands' enabled tests and check states, as every
// idle update asks them, on a document of about 1,000 pages (5,000
// paragraphs of 600 characters, a 4 x 5 table every 100 paragraphs, a new
// section every 500, a picture and a horizontal line every 250): every id
// of 15000-17999 asked once with the caret in text, in a table, and with
// the whole document selected. Aim: under 2 ms for each sweep.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/text/CharClasses.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "files/LoadDriver.h"
#include "codecs/images/Png.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "operations/FormattingSteps.h"
#include "operations/SectionOperations.h"
#include "operations/TableCreation.h"
#include "operations/TableRows.h"
#include "operations/TableRowsColumns.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ObjectCommands.h"

namespace {

// A small picture group: a 4 x 4 PNG of sixteen colours.
std::string pictureGroup() {
  TRaster r;
  r.Reset(4, 4, 24, 1 << 24);
  // Twelve bytes make a row of four pixels at three bytes each. The sum may pass 255 and then
  // wraps: x = 11, y = 3 gives 400, stored as 144.
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 12; ++x) r.Row(y)[x] = static_cast<std::uint8_t>(x * 20 + y * 60);
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (char c : WritePng(r)) {
    // High half first, as hex text needs. The cast matters because a PNG starts with byte 0x89,
    // which would be a negative index where char is signed.
    hex += digits[static_cast<std::uint8_t>(c) >> 4];
    hex += digits[static_cast<std::uint8_t>(c) & 15];
  }
  return "{\\pict\\pngblip\\picw4\\pich4 " + hex + "}";
}

std::string benchRtf() {
  const std::string picture = pictureGroup();
  std::string rtf = "{\\rtf1\\ansi ";
  const std::string words = "the quick brown fox jumps over the lazy dog and writes a paragraph of text ";
  // The remainders 50, 10 and 20 never fall on the same p, so a table, a line and a picture do not
  // share a pass. Over 5,000 passes this gives 50 tables, 20 lines and 20 pictures.
  for (int p = 0; p < 5000; ++p) {
    if (p % 100 == 50) {
      for (int r = 0; r < 4; ++r) {
        rtf += "\\trowd\\cellx1500\\cellx3000\\cellx4500\\cellx6000\\cellx7500 ";
        for (int c = 0; c < 5; ++c) rtf += "cell\\cell ";
        rtf += "\\row ";
      }
      // Resets the paragraph properties after the last row, so the text that follows is not taken
      // as part of the table.
      rtf += "\\pard ";
    }
    if (p % 250 == 10) rtf += "{\\pict{\\*\\picprop{\\sp{\\sn fHorizRule}{\\sv 1}}}\\picwgoal100\\pichgoal10}";
    if (p % 250 == 20) rtf += picture;
    // The phrase is 75 characters long with its closing space, so eight copies make the 600 of a
    // paragraph.
    for (int w = 0; w < 8; ++w) rtf += words;
    rtf += p % 500 == 499 ? "\\sect " : "\\par ";
  }
  return rtf + "}";
}

TDoc& benchDoc() {
  // Built on the first call and then shared by the three benchmarks, so loading is paid for once
  // and stays outside the timed loops. The workers are registered before the document is loaded.
  static std::unique_ptr<TDoc> doc = [] {
    InitFormatRecords(1033);
    InitCharClasses(1033);
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterFormattingStepWorkers();
    RegisterSectionWorkers();
    RegisterTableRowWorkers();
    RegisterTableCreationWorkers();
    RegisterTableRowsColumnsWorkers();
    auto d = std::make_unique<TDoc>(false);
    const std::string text = benchRtf();
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    // The options hold only a pointer into the text, so the string has to live until LoadDocument
    // returns.
    o.Data = text.data();
    o.Size = static_cast<std::int32_t>(text.size());
    LoadDocument(*d, o);
    PlugObjectCommands(CommandManager());
    return d;
  }();
  // Set outside the initialiser, where the static already holds the document. The hook looks the
  // pointer up at each call.
  CommandHooks().ActiveDoc = [] { return doc.get(); };
  return *doc;
}

void sweep(benchmark::State& state) {
  TCommandManager& m = CommandManager();
  // Twenty pictures and twenty lines make 40. Any other count means the document was not read as
  // intended, and the figures would describe a different load. The return skips the timed loop, as
  // the library asks after an error.
  if (m.GetTargetDoc()->Objects->Count != 40) {
    state.SkipWithError("the pictures and lines were not read");
    return;
  }
  for (auto _ : state) {
    // Adding up the answers and handing the sum to DoNotOptimize keeps the compiler from dropping
    // the queries.
    int on = 0;
    for (TCommandId id = 15000; id <= 17999; ++id)
      if (m.IsPlugged(id)) on += m.IsEnabled(id) + m.GetCheckState(id);
    benchmark::DoNotOptimize(on);
  }
}

void BM_ObjectCommandsCaretInText(benchmark::State& state) {
  TDoc& doc = benchDoc();
  doc.Caret = TTextPos{2500, 10, 0, 0};
  // Start and end are equal, so the selection is empty. Each benchmark sets its own selection
  // before the sweep because the document is shared and keeps the state of the last one.
  SetSelection(doc, 2500, 10, 2500, 10, 0);
  sweep(state);
}
BENCHMARK(BM_ObjectCommandsCaretInText)->Unit(benchmark::kMicrosecond);

void BM_ObjectCommandsCaretInTable(benchmark::State& state) {
  TDoc& doc = benchDoc();
  // Searches forward from here instead of using a fixed index, because table cells add paragraphs
  // of their own and shift the numbers away from those of the generating loop.
  std::int32_t par = 2500;
  while (par < doc.GetParCount() && !IsParInTable(doc, par)) ++par;
  doc.Caret = TTextPos{par + 1, 0, 0, 0};
  SetSelection(doc, par + 1, 0, par + 1, 0, 0);
  sweep(state);
}
BENCHMARK(BM_ObjectCommandsCaretInTable)->Unit(benchmark::kMicrosecond);

void BM_ObjectCommandsWholeDocumentSelected(benchmark::State& state) {
  TDoc& doc = benchDoc();
  // Selects only once, before the timed loop, so the sweep measures the queries over a full
  // selection and not the selecting.
  SelectAll(doc);
  sweep(state);
}
BENCHMARK(BM_ObjectCommandsWholeDocumentSelected)->Unit(benchmark::kMicrosecond);

}  // namespace
