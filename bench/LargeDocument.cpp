// A document of about 12,000 letter pages: the 50 MB text-heavy RTF of the
// load benchmarks (bench/RtfBenchFile.h), loaded through the load driver as
// the program opens a file, then
//   BM_Paginate: every page laid out;
//   BM_Text:     the text of every paragraph taken out as UTF-8;
//   BM_Convert:  saved again as RTF;
//   BM_Scroll:   a 1000 x 800 view at 100 % moved from the first to the
//                last page, a page at a time, painted at each
//                ("ms_per_page", "worst_page_ms").
//   BM_PaginateRtfFile, BM_PaginateDocxFile: a generated document of some
//                12,000 pages (bench/PagesDocument.h at twelve times its
//                size: headings, body text from a word list, a table and a
//                footnote every ten pages), saved once a run as RTF and as
//                DOCX, loaded from the file on disk and laid out, as
//                `qdoc paginate FILE` does (aims: a peak under 230 MB for the
//                RTF, under 260 MB for the DOCX).
//   BM_PaginateRtfFileOf1000Pages: the same at its size of about 1,000
//                pages (4 MB of RTF), the file the load and layout time of
//                `qdoc paginate` is measured on.
// Each runs in a process of its own (forked), so that its peak resident
// memory ("peak_MB", the whole process, load included) is its own, as a
// user who opens the file and does that one thing sees it. Times are wall
// time of the child: load, then the step.
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_LargeDocument
//
// Figures of this version, release build, an 8-core machine under heavy
// load (wall time), 11,472 pages with the test fonts: peak 297 MB paginating
// (0.23-0.43 ms a page), 234 MB taking the text out, 126 MB converting,
// 307 MB painting every page in order (2.3 ms a page, 40 ms the worst).
// The generated 12,000-page document (11,985 pages; 36 MB of RTF, 9.5 MB of
// DOCX): peak 312 MB for the RTF (0.2 s loading, 0.8 s laying out) and 314 MB
// for the DOCX (0.6 s and 0.8 s), of which the model after the load is about
// 110 MB of heap and the laid-out lines with their character positions
// about 130 MB.
// Since lines far from the view and the caret give up their character
// positions (made again when read) and a line takes 104 bytes: on a machine
// with a load average of 29 on 8 cores, beside the version before, peak
// 284.7 -> 221.3 MB for the RTF (laying out 3.0 s both) and 285.4 -> 223.6 MB
// for the DOCX (3.2 -> 2.9 s); paginating the load benchmarks' RTF
// 272.9 -> 205.8 MB; painting every page 282.4 -> 215.5 MB, at 3.7 -> 4.9 ms a
// page (41 -> 60 ms the worst): a page shown for the first time lays its
// lines out again for their positions before measuring them for the screen.
// With the paragraph formats held once where equal ("par_formats": 4
// records for the 105,625 paragraphs of the generated document), beside the
// version before at a load average of 3-6: peak 210.7 -> 203.3 MB for the RTF
// and 212.6 -> 205.2 MB for the DOCX, load and layout times unchanged.
// With runs of plain text placed without the general character path: the
// 1,000-page file (3.1 MB) 0.34-0.35 s, load 0.11-0.19 s, peak 25 MB (`qdoc
// paginate` of it, whole process: 1.147 -> 0.670 billion instructions,
// 0.50-0.58 -> 0.38-0.45 s of processor time at a load average of 14); the
// 12,000-page RTF 2.46 -> 2.19 s laying out, peak unchanged at 203.5 MB.
// With the positions of lines on pages composed one after another fitted
// only when the page keeps them, and a line's start format found again
// without hashing when it is the one found last: `qdoc paginate` of the
// 1,000-page file 670 -> 582 million instructions (wall 0.24-0.25 s both at
// a load average of 12-20); the 12,000-page RTF peak 203.4 -> 204.3 MB.
// With a line in 88 bytes instead of 104 (its screen measure among the
// extras of the few lines shown, its flags in one word with its index) and
// boxes without the hit search's scratch fields (text boxes 168 -> 144
// bytes, cells and tables 336 -> 312, pages 272 -> 248), beside the version
// before in one sitting at a load average of about 20: the 12,000-page RTF
// (37.3 MB) peak 204.6, 204.5 -> 194.2, 194.0 MB (`qdoc paginate` of it,
// whole process: 225.5 -> 215.6 MB); the 1,000-page file 25.5 -> 24.5 MB;
// `qdoc paginate` of the 1,000-page file 581.5 -> 580.7 million
// instructions; page counts and output unchanged.
// With pages holding note lists only while notes wait for room, a
// paragraph's and a box's line and child lists inside their owners instead
// of list objects of their own (fitted once their page is composed), and
// cell boxes without the table-only fields (312 -> 248 bytes), beside the
// version before in one sitting at a load average of about 20: the
// 12,000-page RTF peak 194.0, 194.0 -> 179.8, 179.9 MB (heap at the peak of
// `qdoc paginate`, heaptrack: 191.0 -> 171.4 MB, the account of the pages
// printed as it goes); the 1,000-page file 24.4, 24.3 -> 23.4, 23.4 MB;
// `qdoc paginate` of the 1,000-page file 581.4 -> 572.5 million
// instructions; page counts and output unchanged.
// With equal table rows holding their values in one shared block (copied
// on the first write) and cell layout records made four cells at a time
// instead of eight, beside the version before in one sitting at a load
// average of 3-13: the 12,000-page RTF peak 180.0, 179.8 -> 175.4, 175.4 MB
// (4.82 -> 4.70 times the file; `qdoc paginate` of it, whole process:
// 197.8, 197.9 -> 193.5, 193.4 MB); the 1,000-page file 23.4, 23.4 -> 23.0,
// 23.1 MB; heap at the peak of `qdoc paginate` (heaptrack) 171.4 -> 168.6 MB,
// that peak now being reached while the document is freed at the end;
// `qdoc paginate` of the 1,000-page file 572.5 -> 574.2 million instructions
// (the rows are hashed and compared as they are fitted and when layout sets
// their spread width); page counts and output unchanged.
// With a line in 64 bytes instead of 88 (its extras in a table by line, its
// stream length read from where the next line starts, its ascents, descent
// and height in 16 bits of layout pixels, its raw ascent as its difference
// from eight times the ascent, its place in its box in 15 bits), beside the
// version before in one sitting at a load average of 6-9: the 12,000-page
// RTF peak 180.0, 180.1 -> 168.3, 168.3 MB (heap at the peak of `qdoc
// paginate`, heaptrack: 171.4 -> 159.1 MB, the lines 45.2 -> 32.8 MB;
// `qdoc paginate` of it, whole process: 197.6, 197.8 -> 186.0, 186.2 MB);
// the 1,000-page file 23.3, 23.4 -> 22.5, 22.4 MB; `qdoc paginate` of the
// 1,000-page file 572.4 -> 574.4 million instructions (building lines
// 272.2 -> 272.1 million); page counts and output unchanged.
// With a paragraph's character text given up by the paragraphs whose
// every line is on a page composed far from the view and the caret (made
// again from the content when read; passes over the whole document give it
// up again after them), beside the version before in one sitting at a load
// average of 10-17: the 12,000-page RTF (37.3 MB) peak 180.3, 180.0 ->
// 148.8, 148.6 MB, 4.8 -> 4.0 times the file (heap at the peak of `qdoc
// paginate`, heaptrack: 171.4 -> 137.7 MB; `qdoc paginate` of it, whole
// process: 198.4 -> 166.4 MB); the 1,000-page file 23.6, 23.4 -> 20.7,
// 20.7 MB. A typed letter in the middle of the 1,000-page document
// (bench_DocWindowKeys, 500 keys): 3.763 -> 3.780 billion instructions,
// medians 0.303-0.315 -> 0.327-0.337 ms of wall time on the loaded machine;
// the layout and typing benchmarks within their noise; page counts and
// output unchanged.
// The three together (shared rows, the 64-byte line, the text given up),
// with line blocks starting on a cache line, beside the version before all
// three in one sitting at a load average of 2-4, two runs each: the
// 12,000-page RTF peak 179.8, 179.9 -> 132.6, 132.4 MB, 4.82 -> 3.55 times
// the file (`qdoc paginate` of it, whole process with the document freed at
// its end: 198.1, 198.0 -> 149.6, 149.4 MB; heap at its peak 171.4 ->
// 122.7 MB), laying out 0.67, 0.71 -> 0.55, 0.56 s; the 1,000-page file
// 23.4, 23.3 -> 19.4, 19.4 MB, `qdoc paginate` of it 0.12 s of wall time
// both (medians of three).
// With the view giving up the text of the paragraphs on pages it leaves
// behind (as it gives up their lines' positions), painting every page in
// order (BM_Scroll, the load benchmarks' RTF, 11,472 pages): peak 187.3 ->
// 149.7, 149.5 MB; 2.30 -> 3.02, 1.81 ms a page and 19.4 -> 6.3, 4.1 ms the
// worst at a load average of 3-6 (within the noise of this benchmark).
// With a paragraph in 104 bytes instead of 144 (byte buffers without a
// virtual table, 16 bytes instead of 24; its UTF-16 copy and a merged
// cell's first paragraph in its side record; no base object), beside the
// version before in one sitting at a load average of 6-12: the 12,000-page
// RTF peak 132.9, 132.8 -> 128.8, 128.7 MB, 3.56 -> 3.45 times the file
// (heap at the peak of `qdoc paginate`, heaptrack: 122.7 -> 118.4 MB, the
// paragraph objects 15.3 -> 11.0 MB; `qdoc paginate` of it, whole process:
// 150.1, 149.8 -> 146.1, 145.8 MB); the 1,000-page file 19.8, 19.7 -> 19.4,
// 19.2 MB; `qdoc paginate` of the 1,000-page file 581.8 -> 580.6 million
// instructions; page counts and output unchanged.
// With smaller layout boxes (margins in screen pixels worked out when read,
// the document read through the page, the rule height, column place and
// end allowance held only by column sets and columns, which come from a
// pool of their own, stamps in 32 bits; a plain box 160 -> 120 bytes, a
// column 136, a cell 248 -> 208, a page 264 -> 216 with its snapshots
// linked instead of held in a vector), beside the version before in one
// sitting at a load average of 11-14, two runs each: the 12,000-page RTF
// peak 132.6, 132.6 -> 129.7, 129.7 MB, 3.55 -> 3.48 times the file (`qdoc
// paginate` of it, whole process, three runs: 149.4-149.8 -> 146.5-146.9
// MB; heap at its peak 122.7 -> 118.1 MB); the 1,000-page file 19.5, 19.5 ->
// 19.2, 19.2 MB; `qdoc paginate` of the 1,000-page file 581.8 -> 581.6
// million instructions; page counts and output unchanged. Carving boxes
// from blocks of their own, as lines are, raised the peak by 11-17 MB
// instead: a box taken from the allocator fills room that other records
// free during layout, which a block's room never does.
// With a line in 56 bytes instead of 64 (its width, start format record,
// character count and the distance of its stream start from its first
// character in 16 bits each, a value beyond them in the line's extras) and
// lists of lines and children that stand one after another in memory held
// as their first item and step, without a block (a document's pages going
// before its lines when its layout is discarded, so that the lines leave
// no gaps in them), beside the version before in one sitting at a load
// average of 4-12: the 12,000-page RTF (37.3 MB) peak 132.7, 132.6 ->
// 125.7, 125.8 MB, 3.56 -> 3.37 times the file (the line alone: 128.9,
// 128.8 MB; `qdoc paginate` of it, whole process: 149.2, 149.7 -> 142.7,
// 142.4 MB; heap at its peak 122.7 -> 108.9 MB, the lines 32.8 -> 28.7 MB
// and the arrays of the line and child lists 7.8 -> 0.7 MB, the peak now
// at the end of the layout instead of while the document is freed); the
// 1,000-page file 19.6, 19.4 -> 18.9, 18.8 MB; `qdoc paginate` of the
// 1,000-page file 581.3 -> 577.0 million instructions; a typed letter in
// the middle of the 1,000-page document (bench_DocWindowKeys, 500 keys)
// 3.829 -> 3.789 billion instructions, medians 0.304-0.324 -> 0.309-0.313
// ms; a space after a word with AutoCorrect on 8.249 -> 8.160 billion;
// typing into laid-out pages (bench_Typing) 9.419 -> 9.407 billion; page
// counts and output unchanged.
// With readers giving a paragraph's text up as they finish the paragraph
// (made again from the content when first read; the steps after a load give
// up what they make of it), so that the text no longer lies among the
// contents from the load until layout gives it up and leaves holes there,
// and with the three changes above and released lines waiting in the pool
// linked through themselves, beside the version before all of them in one
// sitting at a load average of 4-7, two runs each: the 12,000-page RTF
// (37.3 MB) peak 132.6, 132.6 -> 108.5, 108.5 MB, 3.55 -> 2.91 times the
// file, loading 0.36, 0.35 -> 0.24, 0.23 s, laying out 0.56, 0.55 -> 0.57,
// 0.56 s (`qdoc paginate` of it, whole process: 149.6, 149.5 -> 121.0,
// 121.0 MB, of which some 19 MB is the process with a one-line file; heap at
// its peak 122.7 -> 99.8 MB); the 1,000-page file 19.4, 19.4 -> 17.6, 17.5
// MB, `qdoc paginate` of it 0.12 -> 0.10 s of wall time (medians of three),
// 581.7 -> 576.9 million instructions; the 12,000-page DOCX 142.2 -> 112.2
// MB, loading 1.20 -> 0.96 s; page counts and output unchanged.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/PagesDocument.h"
#include "bench/ProcessMemory.h"
#include "bench/RtfBenchFile.h"
#include "bench/RunFolder.h"
#include "core/graphics/ServiceBitmap.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/SharedParFormat.h"
#include "document/paint/DocPaint.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "platform/nls/CodePages.h"

namespace {

// What a child reports to the benchmark.
struct TChildResult {
  double LoadSeconds = 0;
  double StepSeconds = 0;
  double PeakBytes = 0;
  double Pages = 0;
  double Paragraphs = 0;
  double ParFormats = 0;  // paragraph format records after the load
  double WorstPageSeconds = 0;
  double Bytes = 0;  // text or file written
  bool Ok = false;
};

using TStep = void (*)(TDoc& Doc, TChildResult& Result);

double secondsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

bool loadFile(TDoc& Doc, const std::string& FileName) {
  Doc.EnsureFinalMark = 1;
  Doc.NoCopyQuestion = 1;
  TDocOpeningOptions o;
  o.FileName = FileName;
  o.Format = dfDetect;
  return LoadDocument(Doc, o);
}

// The generated document of 12,000 pages (or of 1,000 with Pages 1000),
// written once a run as RTF and DOCX by a child process (so that the
// benchmark's own memory stays small); empty names when it could not be
// written.
struct TPagesFiles {
  std::string Rtf, Docx;
};

TPagesFiles writePagesFiles(int Pages) {
  const std::string stem = "quillora-bench-" + std::to_string(Pages) + "-pages";
  TPagesFiles f{bench::RunTempPath(stem + ".rtf").string(), bench::RunTempPath(stem + ".docx").string()};
  const pid_t pid = fork();
  if (pid == 0) {
    RegisterDocumentFormats();
    FileServices().Quiet = true;
    TDoc doc(true);
    bench::BuildPagesDocument(doc, Pages / 1000 * bench::bodyParagraphs);
    bool ok = true;
    for (const auto& [name, format] : {std::pair{f.Rtf, dfRtf}, std::pair{f.Docx, dfDocx}}) {
      TDocSavingOptions o;
      o.Format = format;
      o.Flags = soCopy;
      const std::int32_t last = doc.GetStoryLastPar(StoryMain);
      o.Range.EndPos.Par = last;
      o.Range.EndPos.Offset = doc.GetPar(last)->GetLength();
      doc.FileName = name;
      ok = ok && SaveDocument(doc, o) == 0;
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) f = {};
  return f;
}

const TPagesFiles& pagesFiles() {
  static const TPagesFiles files = writePagesFiles(12000);
  return files;
}

const TPagesFiles& pagesFiles1000() {
  static const TPagesFiles files = writePagesFiles(1000);
  return files;
}

// Runs Step in a child process after loading FileName there.
TChildResult runInChild(const std::string& FileName, bool WithView, TStep Step) {
  int fds[2];
  TChildResult r;
  if (FileName.empty() || pipe(fds) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    RegisterDocumentFormats();
    FileServices().Quiet = true;
    TChildResult c;
    {
      TDoc doc(!WithView);
      const auto start = std::chrono::steady_clock::now();
      c.Ok = loadFile(doc, FileName);
      c.LoadSeconds = secondsSince(start);
      c.ParFormats = SharedParFormatCount();
      if (c.Ok) {
        const auto stepStart = std::chrono::steady_clock::now();
        Step(doc, c);
        if (c.StepSeconds == 0) c.StepSeconds = secondsSince(stepStart);
      }
      c.Paragraphs = doc.GetParCount();
      c.PeakBytes = static_cast<double>(bench::ProcessStatusValue("VmHWM:"));
      [[maybe_unused]] const auto n = write(fds[1], &c, sizeof c);
    }
    _exit(0);
  }
  close(fds[1]);
  if (pid > 0) {
    if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = TChildResult();
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  return r;
}

void report(benchmark::State& State, const TChildResult& R) {
  if (!R.Ok) {
    State.SkipWithError("the generated file did not load");
    return;
  }
  State.SetIterationTime(R.LoadSeconds + R.StepSeconds);
  State.counters["load_s"] = R.LoadSeconds;
  State.counters["step_s"] = R.StepSeconds;
  State.counters["peak_MB"] = R.PeakBytes / (1024.0 * 1024.0);
  State.counters["paragraphs"] = R.Paragraphs;
  State.counters["par_formats"] = R.ParFormats;
  if (R.Pages > 0) {
    State.counters["pages"] = R.Pages;
    State.counters["ms_per_page"] = R.StepSeconds * 1000.0 / R.Pages;
  }
  if (R.WorstPageSeconds > 0) State.counters["worst_page_ms"] = R.WorstPageSeconds * 1000.0;
  if (R.Bytes > 0) State.counters["output_MB"] = R.Bytes / (1024.0 * 1024.0);
}

// RtfBenchFile() is written here, before the fork, once a run.
TChildResult runInChild(bool WithView, TStep Step) { return runInChild(RtfBenchFile(), WithView, Step); }

void paginate(TDoc& Doc, TChildResult& R) {
  PaginateIfNeeded(Doc);
  R.Pages = Doc.Pages->Count;
}

void BM_Paginate(benchmark::State& state) {
  for (auto _ : state) report(state, runInChild(false, paginate));
}

void BM_PaginateRtfFile(benchmark::State& state) {
  for (auto _ : state) report(state, runInChild(pagesFiles().Rtf, false, paginate));
}

void BM_PaginateRtfFileOf1000Pages(benchmark::State& state) {
  for (auto _ : state) report(state, runInChild(pagesFiles1000().Rtf, false, paginate));
}

void BM_PaginateDocxFile(benchmark::State& state) {
  for (auto _ : state) report(state, runInChild(pagesFiles().Docx, false, paginate));
}

void BM_Text(benchmark::State& state) {
  for (auto _ : state)
    report(state, runInChild(false, [](TDoc& Doc, TChildResult& R) {
             double bytes = 0;
             for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) {
               const std::string text = WideToUtf8(Doc.GetPar(i)->GetWideText());
               bytes += static_cast<double>(text.size()) + 1;
             }
             R.Bytes = bytes;
           }));
}

void BM_Convert(benchmark::State& state) {
  for (auto _ : state)
    report(state, runInChild(false, [](TDoc& Doc, TChildResult& R) {
             const std::filesystem::path out =
                 std::filesystem::temp_directory_path() / ("quillora-bench-large-" + std::to_string(getpid()) + ".rtf");
             TDocSavingOptions o;
             o.Format = dfRtf;
             const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
             o.Range.EndPos.Par = last;
             o.Range.EndPos.Offset = Doc.GetPar(last)->GetLength();
             Doc.FileName = out.string();
             R.Ok = SaveDocument(Doc, o) == 0;
             std::error_code e;
             R.Bytes = static_cast<double>(std::filesystem::file_size(out, e));
             std::filesystem::remove(out, e);
           }));
}

void BM_Scroll(benchmark::State& state) {
  for (auto _ : state)
    report(state, runInChild(true, [](TDoc& Doc, TChildResult& R) {
             CreateServiceBitmaps();
             PaginateIfNeeded(Doc);
             // A 1000 x 800 view at 100 %, moved to the top of each page in turn.
             SetDocView(Doc, nullptr, 1000, 800);
             ArrangePages(Doc);
             TServiceBitmap surface;
             surface.Width = 1000;
             surface.Height = 800;
             surface.AllocateBits();
             const auto start = std::chrono::steady_clock::now();
             double worst = 0;
             for (std::int32_t i = 0; i < Doc.Pages->Count; ++i) {
               const auto pageStart = std::chrono::steady_clock::now();
               Doc.ViewOrigin.Y = Doc.Pages->Get<TPage>(i)->PixelBounds.Top;
               PaintDocument(Doc, surface.DC, nullptr);
               worst = std::max(worst, secondsSince(pageStart));
               R.Pages = i + 1;
             }
             R.WorstPageSeconds = worst;
             // The step's time is the painting's, pagination left out.
             R.StepSeconds = secondsSince(start);
           }));
}

}  // namespace

BENCHMARK(BM_Paginate)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginateRtfFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginateRtfFileOf1000Pages)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginateDocxFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scroll)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
