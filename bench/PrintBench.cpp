// Printing: the 1,000-page document of PaginationBench.cpp printed to PDF
// through the built-in printer (aim: under 20 ms a page, memory flat),
// beside the same pages painted on screen at 100 % one view after another
// as DocPaintBench.cpp paints a view. Measured with the program's fonts:
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_PrintBench
// The peak resident memory is reported after the first pages and at the end
// of the job: equal figures mean the job keeps nothing per page.
//
// Figures of this version, release build, a shared machine under heavy load
// (load average 25): 997 pages printed in 8.0 s, 8.0 ms a page, a PDF of
// 3.9 MB; the peak memory 55 MB after 50 pages and 67 MB at the end; the same
// pages painted on screen 4.5 ms a page.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "bench/PagesDocument.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/FieldResults.h"
#include "operations/Fields.h"
#include "platform/printing/Printers.h"
#include "printing/DocPrint.h"
#include "printing/PrintJob.h"

namespace {

double nanos() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

TDoc& benchDocument() {
  static TDoc* doc = [] {
    auto* d = new TDoc(false);  // lives to the end of the run
    bench::BuildPagesDocument(*d);
    PaginateRange(*d, 0, 2147483647);
    return d;
  }();
  return *doc;
}

std::filesystem::path outputFolder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("quillora-printbench-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void BM_PrintToPdf(benchmark::State& State) {
  setenv("CUPS_SERVER", (outputFolder() / "no-cupsd.sock").c_str(), 1);
  RegisterDocumentFormats();
  InstallFieldWorkers();
  RegisterFieldResultWorkers();
  TDoc& doc = benchDocument();
  const std::filesystem::path out = outputFolder() / "pages.pdf";
  double peakAfterFirstPages = 0;
  PrintHooks().ShowPrintDialog = [](TDoc&, TPrintJob& J) {
    J.PrinterName = BuiltInPdfPrinter;
    DocumentProperties(J.PrinterName, J.Settings);
    return true;
  };
  PrintHooks().ChooseOutputFile = [&](const std::string&, std::string& File) {
    File = out.string();
    return true;
  };
  PrintHooks().CellPrinted = [&](std::int32_t Cells) {
    if (Cells == 50) peakAfterFirstPages = peakMegabytes();
  };
  double elapsed = 0;
  for (auto _ : State) {
    const double start = nanos();
    PrintDocument(doc);
    elapsed += nanos() - start;
  }
  State.counters["pages"] = doc.Pages->Count;
  State.counters["ms_per_page"] = elapsed / 1e6 / (static_cast<double>(doc.Pages->Count) * State.iterations());
  State.counters["peak_MB_after_50_pages"] = peakAfterFirstPages;
  State.counters["peak_MB_at_end"] = peakMegabytes();
  std::error_code ec;
  State.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(out, ec)) / 1048576.0;
  PrintHooks() = TPrintHooks{};
  std::filesystem::remove_all(outputFolder(), ec);
}
BENCHMARK(BM_PrintToPdf)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same pages painted on screen: a 1000 x 1100 view over each page in turn.
void BM_PaintPagesOnScreen(benchmark::State& State) {
  TDoc& doc = benchDocument();
  CreateServiceBitmaps();
  TServiceBitmap surface;
  surface.Width = 1000;
  surface.Height = 1100;
  surface.AllocateBits();
  SetDocView(doc, nullptr, 1000, 1100);
  ArrangePages(doc);
  double elapsed = 0;
  for (auto _ : State) {
    const double start = nanos();
    for (std::int32_t i = 0; i < doc.Pages->Count; ++i) {
      doc.ViewOrigin.Y = doc.Pages->Get<TPage>(i)->PixelBounds.Top;
      PaintDocument(doc, surface.DC, nullptr);
    }
    elapsed += nanos() - start;
  }
  State.counters["pages"] = doc.Pages->Count;
  State.counters["ms_per_page"] = elapsed / 1e6 / (static_cast<double>(doc.Pages->Count) * State.iterations());
}
BENCHMARK(BM_PaintPagesOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
