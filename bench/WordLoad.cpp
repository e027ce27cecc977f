// Loading a generated Word 97 document of some 24 MB through the load
// driver: speed in MB a second of the file, and the memory the load takes at
// its peak (the document included) as a multiple of the file. The aims are
// at least 30 MB/s and less than four times the file.
//
// The document: paragraphs of Unicode text with formatting runs, a heading
// every 50 paragraphs, a table of three rows every 200 and a footnote every
// 100; made once into the temporary folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "tests/docformats/word/WordBuilder.h"
#include "bench/ProcessMemory.h"
#include "bench/RunFolder.h"

namespace fs = std::filesystem;
using namespace wordtest;

namespace {

// Builds a Word 97 file in memory as text, formatting runs and position tables, writes it to disk,
// then times loading it while watching resident memory. The generator appends to one main string
// and one footnote string, and the runs and tables hold positions in them, so each piece is
// recorded right after or before it is appended. The file is made on the first request and its
// path kept for the process, which puts generation ahead of the timed loop.
class TQuietHost : public TMessageBoxHost {
 public:
  // Answers at once, so a message raised during a load cannot leave the run waiting for a user.
  TModalResult RunMessageDialog() override { return mrCancel; }
};

const char16_t* const words[] = {u"lorem", u"ipsum", u"dolor", u"sit", u"amet", u"consectetur", u"adipiscing",
                                 u"elit", u"sed", u"do", u"eiusmod", u"tempor", u"incididunt", u"ut", u"labore",
                                 u"et", u"dolore", u"magna", u"aliqua", u"caf\u00E9", u"na\u00EFve", u"\u043C\u0438\u0440"};

// The caller's rng advances with each word, so successive sentences differ while a fixed seed
// repeats the same document. The index uses the upper half of the state because the low bits of
// such a generator repeat quickly. Seed 11 steps to 3548745448, whose upper half 54149 modulo 22
// words is 7, "elit".
std::u16string sentence(unsigned& rng, int count) {
  std::u16string s;
  for (int i = 0; i < count; ++i) {
    rng = rng * 1103515245u + 12345u;
    if (i) s += u' ';
    s += words[(rng >> 16) % (sizeof words / sizeof *words)];
  }
  return s;
}

const std::string& benchFile() {
  static std::string file = [] {
    const fs::path dir = bench::RunTempPath("quillora-word-bench");
    fs::create_directories(dir);
    const std::string name = (dir / "bench.doc").string();
    TWordFile f;
    std::u16string main, notes;
    std::vector<std::uint32_t> refs, texts;
    unsigned rng = 11;
    const std::string bold = sprm(0x0835, u8s(1)) + sprm(0x4A43, u16s(28)) + sprm(0x6870, u32s(0x1F4E79));
    const std::string italic = sprm(0x0836, u8s(1));
    const std::string inTable = sprm(0x2416, u8s(1));
    // Three cells need four boundaries, 0, 3000, 6000 and 9000, followed by 20 zero bytes per
    // cell.
    std::string rowDef = u8s(3);
    for (int c = 0; c <= 3; ++c) rowDef += u16s(3000 * c);
    rowDef += std::string(3 * 20, '\0');
    const std::string rowEnd =
        inTable + sprm(0x2417, u8s(1)) + sprm(0xD608, u16s(static_cast<std::uint32_t>(rowDef.size() + 1)) + rowDef);
    auto cp = [&] { return static_cast<std::uint32_t>(main.size()); };
    for (int i = 0; main.size() < 12'000'000; ++i) {
      const std::uint32_t start = cp();
      // Tables replace paragraphs 199, 399 and so on; these numbers are never multiples of 50, so
      // no heading or footnote is lost.
      if (i % 200 == 199) {
        for (int r = 0; r < 3; ++r) {
          for (int c = 0; c < 3; ++c) {
            const std::uint32_t cell = cp();
            main += sentence(rng, 4) + u"\x07";
            f.ParRuns.push_back({cell, cp(), 0, inTable});
            f.CharRuns.push_back({cell, cp(), ""});
          }
          // A row thus holds four of these marks: one ending each cell and this one, whose own run
          // carries the row definition.
          main += u"\x07";
          f.ParRuns.push_back({cp() - 1, cp(), 0, rowEnd});
          f.CharRuns.push_back({cp() - 1, cp(), ""});
        }
        continue;
      }
      const std::u16string a = sentence(rng, 12) + u" ", b = sentence(rng, 3), c = u" " + sentence(rng, 10) + u".";
      main += a;
      f.CharRuns.push_back({start, cp(), ""});
      main += b;
      f.CharRuns.push_back({cp() - static_cast<std::uint32_t>(b.size()), cp(), bold});
      main += c;
      f.CharRuns.push_back({cp() - static_cast<std::uint32_t>(c.size()), cp(), i % 3 == 0 ? italic : ""});
      if (i % 100 == 0) {
        // The position is taken before the mark is appended, so it points at the mark itself. refs
        // and texts grow together, keeping reference k paired with note k.
        refs.push_back(cp());
        main += u"\x02";
        f.CharRuns.push_back({cp() - 1, cp(), sprm(0x0855, u8s(1))});
        texts.push_back(static_cast<std::uint32_t>(notes.size()));
        notes += u"\x02 " + sentence(rng, 8) + u"\r";
      }
      main += u"\r";
      f.CharRuns.push_back({cp() - 1, cp(), ""});
      f.ParRuns.push_back({start, cp(), static_cast<std::uint16_t>(i % 50 == 0 ? 1 : 0), ""});
    }
    notes += u"\r";
    // The notes follow the main text in f.Text, so their runs are offset by this length, whereas
    // texts stays relative to the start of the notes.
    const auto mainLength = static_cast<std::uint32_t>(main.size());
    // The footnote story's runs.
    f.CharRuns.push_back({mainLength, mainLength + static_cast<std::uint32_t>(notes.size()), ""});
    f.ParRuns.push_back({mainLength, mainLength + static_cast<std::uint32_t>(notes.size()), 0, ""});
    f.Text = main + notes;
    f.Ccp = {static_cast<std::int32_t>(main.size()), static_cast<std::int32_t>(notes.size()), 0, 0, 0, 0, 0};
    std::string refPlc, txtPlc;
    for (std::uint32_t r : refs) put32(refPlc, r);
    put32(refPlc, mainLength + 1);
    for (std::size_t k = 0; k < refs.size(); ++k) put16(refPlc, 1);
    for (std::uint32_t t : texts) put32(txtPlc, t);
    // The last note ends where the extra closing paragraph mark begins, hence two closing
    // positions after the starts.
    put32(txtPlc, static_cast<std::uint32_t>(notes.size()) - 1);
    put32(txtPlc, static_cast<std::uint32_t>(notes.size()));
    f.Tables[tPlcffndRef] = refPlc;
    f.Tables[tPlcffndTxt] = txtPlc;
    f.Tables[tStshf] = BuildStyleSheet(true, {{0, 1, 0x0FFF, 0, u"Normal", "", sprm(0x4A43, u16s(22))},
                                              {1, 1, 0, 0, u"heading 1", sprm(0x2406, u8s(1)),
                                               sprm(0x0835, u8s(1)) + sprm(0x4A43, u16s(32))}});
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // size is read.
    std::ofstream(name, std::ios::binary) << BuildWordFile(f);
    return name;
  }();
  return file;
}

void BM_LoadWord24MB(benchmark::State& state) {
  TQuietHost host;
  SetMessageBoxHost(&host);
  FileServices().Quiet = true;
  RegisterDocumentFormats();
  const std::string& file = benchFile();
  const auto size = static_cast<std::int64_t>(fs::file_size(file));
  double peak = 0;
  std::int32_t pars = 0;
  GetFontManager();
  for (auto _ : state) {
    // The baseline is read and the peak reset before the document exists; otherwise the memory
    // used to generate the file could count as the load's peak.
    const std::int64_t before = bench::ProcessStatusValue("VmRSS:");
    bench::ResetPeakMemory();
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions o;
    o.FileName = file;
    o.Format = dfDetect;
    if (!LoadDocument(*doc, o)) state.SkipWithError("the document did not load");
    pars = doc->GetParCount();
    peak = std::max(peak, static_cast<double>(bench::ProcessStatusValue("VmHWM:") - before));
    // Freeing the document is left out of the time, yet happens before the next baseline is read.
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.counters["paragraphs"] = pars;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_x_file"] = peak / static_cast<double>(size);
}

}  // namespace

BENCHMARK(BM_LoadWord24MB)->Unit(benchmark::kMillisecond)->Iterations(3);
