// Loading a generated 50 MB text-heavy RTF file through the load driver:
// reading speed in MB of file a second, and the memory the load takes at its
// peak (the document included) as a multiple of the file size. The aims are
// at least 50 MB/s and less than three times the file size.
//
// The file: paragraphs of about 600 characters of words, with bold and italic
// groups, accented letters as hex escapes, a Unicode character now and then,
// a style, a font change and a tab stop, as a word processor writes them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"

namespace {

constexpr std::int64_t fileSize = 50 * 1000 * 1000;

class TQuietHost : public TMessageBoxHost {
 public:
  TModalResult RunMessageDialog() override { return mrCancel; }
};

const std::string& rtfFile() {
  static const std::string name = [] {
    const std::filesystem::path p = std::filesystem::temp_directory_path() / "quillora-bench-50mb.rtf";
    std::ofstream out(p, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fcharset0 "
           "Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}"
           "{\\s1\\sbasedon0\\snext0\\b\\fs32 Heading 1;}}\\paperw12240\\paperh15840\\margl1440\\margr1440\n";
    static const char* const words[] = {"the", "document", "reader", "quick", "brown", "fox", "jumps", "over",
                                        "lazy", "dog", "paragraph", "text", "format", "with", "and", "of",
                                        "caf\\'e9", "na\\'efve", "r\\'e9sum\\'e9", "word", "processor", "writes"};
    std::mt19937 rng(7);
    std::int64_t written = 0;
    std::string par;
    for (int n = 0; written < fileSize; ++n) {
      par.clear();
      if (n % 50 == 0) {
        par += "\\pard\\s1\\sb240\\sa120 Chapter " + std::to_string(n / 50) + "\\par\n";
      }
      par += "\\pard\\s0\\fi360\\sa120\\tx2880 ";
      int chars = 0;
      while (chars < 600) {
        const char* w = words[rng() % (sizeof words / sizeof *words)];
        const unsigned roll = rng() % 100;
        if (roll < 3)
          par += "{\\b ", par += w, par += "}";
        else if (roll < 6)
          par += "{\\i ", par += w, par += "}";
        else if (roll < 7)
          par += "\\u8364?";
        else if (roll < 8)
          par += "{\\f1\\cf2 ", par += w, par += "}";
        else
          par += w;
        par += ' ';
        chars += 7;
        if (chars % 140 < 7) par += "\n";
      }
      par += "\\par\n";
      out << par;
      written += static_cast<std::int64_t>(par.size());
    }
    out << "}";
    return p.string();
  }();
  return name;
}

// Resident memory now and at its peak since the last reset, in bytes.
std::int64_t statusValue(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  std::int64_t kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, std::strlen(key)) == 0) kb = std::atoll(line + std::strlen(key));
  std::fclose(f);
  return kb * 1024;
}

void resetPeak() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

void BM_LoadRtf50MB(benchmark::State& state) {
  TQuietHost host;
  SetMessageBoxHost(&host);
  FileServices().Quiet = true;
  const std::string& name = rtfFile();
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(name));
  double peak = 0;
  std::int32_t pars = 0;
  for (auto _ : state) {
    const std::int64_t before = statusValue("VmRSS:");
    resetPeak();
    {
      TDoc doc(true);
      TDocOpeningOptions o;
      o.FileName = name;
      o.Format = dfDetect;
      if (!LoadDocument(doc, o)) state.SkipWithError("the file did not load");
      pars = doc.GetParCount();
      peak = std::max(peak, static_cast<double>(statusValue("VmHWM:") - before));
    }
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.counters["paragraphs"] = pars;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_x_file"] = peak / static_cast<double>(size);
}

}  // namespace

BENCHMARK(BM_LoadRtf50MB)->Unit(benchmark::kMillisecond)->Iterations(3);
