// The enabled answers and check states of the tool, navigation, bookmark,
// hyperlink, field, note, clip, index and locked-selection commands, as the
// interface update pass asks them: every id of 600-1270 and 4225-5355 once
// through IsEnabled and GetCheckState, on a generated document of about
// 1,000 pages (8,500 paragraphs of 60 words, a hyperlink, a bookmark and a
// footnote every 50 paragraphs, an index entry every 100) with a selection of
// 100 paragraphs in its middle. The aim is under 2 ms for the whole pass.
//   build/release/bench/bench_CommandStatesBench
//
// Figures of this version, release build, a machine under heavy load:
// BM_CommandStates about 0.1 ms a pass (13 ms while every check state merged
// the formats over the selection, also for commands that are no formatting checks).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "core/text/CharClasses.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "files/LoadDriver.h"
#include "operations/Editing.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "ui/commands/ClipIndexCommands.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/commands/ToolCommands.h"

namespace {

constexpr int paragraphs = 8500;

std::string generatedRtf() {
  static const char* const words[] = {"the", "of", "command", "state", "page", "paragraph", "and", "a", "field",
                                      "note", "index", "entry", "link", "bookmark", "text", "with", "menu"};
  std::mt19937 rng(11);
  std::string rtf = "{\\rtf1\\ansi ";
  for (int p = 0; p < paragraphs; ++p) {
    if (p % 50 == 0) rtf += "{\\*\\bkmkstart b" + std::to_string(p) + "}mark{\\*\\bkmkend b" + std::to_string(p) + "} ";
    if (p % 50 == 10) rtf += "{\\field{\\*\\fldinst HYPERLINK \"http://example.org/\"}{\\fldrslt link}} ";
    if (p % 100 == 20) rtf += "{\\field{\\*\\fldinst XE \"entry\"}{\\fldrslt }}";
    for (int w = 0; w < 60; ++w) {
      rtf += words[rng() % (sizeof words / sizeof *words)];
      rtf += ' ';
    }
    if (p % 50 == 30) rtf += "x{\\chftn{\\footnote \\chftn a note}}";
    rtf += "\\par\n";
  }
  return rtf + "}";
}

struct TSetup {
  std::unique_ptr<TDoc> Doc;
  TSetup() {
    InitFormatRecords(1033);
    InitCharClasses(1033);
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    InstallFieldWorkers();
    const std::string rtf = generatedRtf();
    Doc = std::make_unique<TDoc>(false);
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    o.Data = rtf.data();
    o.Size = static_cast<std::int32_t>(rtf.size());
    LoadDocument(*Doc, o);
    TCommandManager& m = CommandManager();
    PlugToolCommands(m);
    PlugNavigationCommands(m);
    PlugClipIndexCommands(m);
    CommandHooks().ActiveDoc = [this] { return Doc.get(); };
    SetSelection(*Doc, 3000, 5, 3100, 10, 0);
  }
};

void BM_CommandStates(benchmark::State& State) {
  static TSetup setup;
  TCommandManager& m = CommandManager();
  std::int64_t enabled = 0;
  for (auto _ : State) {
    for (TCommandId id = 600; id <= 1270; ++id) {
      enabled += m.IsEnabled(id);
      benchmark::DoNotOptimize(m.GetCheckState(id));
    }
    for (TCommandId id = 4225; id <= 5355; ++id) {
      enabled += m.IsEnabled(id);
      benchmark::DoNotOptimize(m.GetCheckState(id));
    }
  }
  State.counters["enabled"] = static_cast<double>(enabled) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_CommandStates)->Unit(benchmark::kMillisecond);

}  // namespace
