// Copying the whole generated 1,000-page document (bench/PagesDocument.h)
// onto the clipboard in every format the copy offers (HTML, RTF, UTF-16 and
// 8-bit text, the markers), as the Copy command does; the aim is under 0.5 s.
//
// Figures of this version, release build, a machine under heavy load: 275 ms
// of processor time per copy (280 ms wall), 14 MB on the clipboard; the web
// page is written without paginating the copy (540 ms before that). The
// working copy (its RTF written and read back) is most of what is left.
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_ClipboardCopy
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/PagesDocument.h"
#include "core/ui/MessageBox.h"
#include "document/model/Selection.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/Clipboard.h"
#include "ui/shell/Startup.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"

namespace {

TDoc& copiedDocument() {
  static TDoc* doc = [] {
    struct TQuietHost : TMessageBoxHost {
      TModalResult RunMessageDialog() override { return mrCancel; }
    };
    static TQuietHost host;
    SetMessageBoxHost(&host);
    SetBackend(std::make_unique<THeadlessBackend>());
    InstallEngineServices();
    InstallClipboardHooks();
    static TClipboardManager manager;
    SetClipboardManager(&manager);
    auto* d = new TDoc(false);  // lives to the end of the run
    bench::BuildPagesDocument(*d);
    SelectAll(*d);
    return d;
  }();
  return *doc;
}

void BM_CopyWholeDocument(benchmark::State& state) {
  TDoc& doc = copiedDocument();
  for (auto _ : state) {
    if (!CopySelectionToClipboard(doc)) state.SkipWithError("the copy failed");
  }
  OpenClipboard(nullptr);
  std::size_t bytes = 0;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) bytes += GlobalSize(GetClipboardData(f));
  CloseClipboard();
  state.counters["clipboard_MB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["paragraphs"] = doc.GetParCount();
}

}  // namespace

BENCHMARK(BM_CopyWholeDocument)->Iterations(3)->Unit(benchmark::kMillisecond);
