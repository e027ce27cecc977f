// The Control Board's refresh when nothing changed, per page, in the started
// program (headless) on the 1,000-page document of PagesDocument.h: the
// refresh every interface update makes while the user only moves around.
// Each page is shown and refreshed once (built), then Refresh runs again and
// again with the document, the caret (at the start) and the options
// unchanged; it compares and rebuilds nothing. Aim under 0.2 ms per page.
// Pages the program does not offer are reported as skipped.
//
// Figures of this version, release build, load average about 28 on 8 cores
// (microseconds, pages 0-9): Headings 0.7, Bookmarks 2.5, Index 1.3,
// Sections 9, Styles 9, Lists 8, Reveal formatting 1.6, Selection 0.5,
// Format Palette 3, Clip Library 0.5. The Reveal formatting page keeps its
// report while the document, the caret, the selection and the settings stay
// as they were; the Styles page keeps its paragraph count and the Lists page
// its collected lists while the document is unchanged.
//
// Measured with the program's fonts:
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_BoardRefreshBench
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/PanelServices.h"
#include "bench/PagesDocument.h"
#include "bench/RunFolder.h"
#include "core/settings/Options.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/SaveDriver.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/ProgramLoop.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/ControlBrd.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/Startup.h"

namespace {

// Answers every question No and takes notices (the first start's welcome
// question among them) without a dialog.
class TQuietHost : public TMessageBoxHost {
 public:
  TModalResult RunMessageDialog() override {
    return (MessageRequest.Buttons & MsgButton(mbYes)) ? mrNo : mrOk;
  }
  void ShowPlainMessageBox(const std::string&) override {}
};


// The program started once for the run, with settings of its own in a
// private home, the board shown and the generated document active.
bool started = false;

bool startOnce() {
  static const bool ready = [] {
    // In the run's own folder, which goes when the run ends.
    const std::string folder = bench::RunTempPath("board").string();
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, made);
    if (made) return false;
    const std::string home = folder + "/home";
    std::filesystem::create_directories(home + "/config");
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ResetProgramFolders();
    RegUnloadUserHive();
    SetBackend(std::make_unique<THeadlessBackend>());
    static TQuietHost host;
    SetMessageBoxHost(&host);
    InstallPanelServices();
    if (!StartProgram({"-dss", "-n"})) return false;
    started = true;
    Options.View.ControlBoard = 1;
    Options.View.ControlBoardAlign = 3;
    Options.View.DisabledControlBoardPages = 0;
    GetMainForm()->SetBounds(0, 0, 1200, 800);
    // The generated document is saved and opened as a user opens a file.
    const std::string file = std::string(folder) + "/pages.rtf";
    {
      TDoc made(false);
      bench::BuildPagesDocument(made);
      TDocSavingOptions o;
      o.Format = dfRtf;
      o.Flags = soCopy;
      const std::int32_t last = made.GetStoryLastPar(StoryMain);
      o.Range.EndPos.Par = last;
      o.Range.EndPos.Offset = made.GetPar(last)->GetLength();
      made.FileName = file;
      if (SaveDocument(made, o) != 0) return false;
    }
    if (!GetDocDispatcher()->OpenDocument(file, dfDetect, 0)) return false;
    TDoc* doc = GetActiveDoc();
    if (!doc) return false;
    testsupport::HandleMessagesAndUpdate();
    return GetControlBoard() != nullptr;
  }();
  return ready;
}

void BM_BoardRefreshNothingChanged(benchmark::State& state) {
  const auto page = static_cast<std::int32_t>(state.range(0));
  if (!startOnce()) {
    state.SkipWithError("the program did not start with the board");
    return;
  }
  if (!BoardPageAvailable(page)) {
    state.SkipWithError("the program offers no such page");
    return;
  }
  TControlBoard* board = GetControlBoard();
  board->ShowPage(page);
  testsupport::HandleMessagesAndUpdate();
  board->Refresh();
  for (auto _ : state) board->Refresh();
  state.counters["page"] = page;
}
BENCHMARK(BM_BoardRefreshNothingChanged)->DenseRange(0, BoardPageCount - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

// The program is shut down in order after the run, before the statics go.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (started) ShutdownProgram();
  return 0;
}
