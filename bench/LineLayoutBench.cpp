// Line layout of ordinary text: 10 MB of paragraphs of 50-300 words with
// mixed formatting (fonts, bold, italic, sizes, a tab now and then) cut into
// lines at a 6.5-inch column with the program's measuring fonts.
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_LineLayoutBench
//
// Figures of 2026-12-14, release build, pinned to one core of 8 shared under load:
//   ~34 MiB/s of paragraph content (about 110,000 lines per 10 MB).
// With runs of plain text placed without the general character path, beside
// the version before in turn, two runs each at a load average of 12-15:
// 271-338 -> 169-202 ms of processor time a pass (28-35 -> 47-56 MiB/s).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/text/FontManager.h"
#include "document/layout/LayoutFonts.h"
#include "document/layout/Line.h"
#include "document/model/Par.h"
#include "document/model/Tabs.h"

namespace {

constexpr std::int64_t targetBytes = 10 * 1000 * 1000;

struct Corpus {
  std::vector<std::unique_ptr<TPar>> Pars;
  std::int64_t Bytes = 0;
};

const Corpus& corpus() {
  static Corpus* c = [] {
    auto* out = new Corpus();
    static const char* const words[] = {
        "the", "of", "and", "a", "to", "in", "is", "you", "that", "it", "he", "was", "for", "on", "are", "as",
        "with", "his", "they", "at", "be", "this", "have", "from", "or", "one", "had", "by", "word", "but", "not",
        "what", "all", "were", "we", "when", "your", "can", "said", "there", "use", "an", "each", "which", "she",
        "do", "how", "their", "if", "will", "up", "other", "about", "out", "many", "then", "them", "these", "so",
        "some", "her", "would", "make", "like", "him", "into", "time", "has", "look", "two", "more", "write",
        "go", "see", "number", "no", "way", "could", "people", "my", "than", "first", "water", "been", "called",
        "who", "oil", "sit", "now", "find", "long", "down", "day", "did", "get", "come", "made", "may", "part",
        "paragraph", "measurement", "typography", "Quillora,", "document.", "layout;", "(example)", "1,234.56"};
    TFontManager* fm = GetFontManager();
    const std::int32_t fonts[] = {fm->FindOrAddFont("Liberation Serif", 0, false),
                                  fm->FindOrAddFont("Liberation Sans", 0, false)};
    std::mt19937 rng(2026);
    while (out->Bytes < targetBytes) {
      auto par = std::make_unique<TPar>();
      AppendContentRecord(par->Content, cfFont, fonts[rng() % 2]);
      const int count = 50 + static_cast<int>(rng() % 251);
      for (int w = 0; w < count; ++w) {
        const std::uint32_t r = rng() % 100;
        if (r < 3) AppendContentRecord(par->Content, cfBold, static_cast<std::int32_t>(rng() % 2));
        else if (r < 5) AppendContentRecord(par->Content, cfItalic, static_cast<std::int32_t>(rng() % 2));
        else if (r < 6) AppendContentRecord(par->Content, cfSize, 20 + 4 * static_cast<std::int32_t>(rng() % 4));
        else if (r < 7) AppendContentRecord(par->Content, cfFont, fonts[rng() % 2]);
        par->Content.AppendString(words[rng() % std::size(words)]);
        if (rng() % 60 == 0)
          AppendContentRecord(par->Content, ccSpecialChar, scTab);
        else if (w + 1 < count)
          par->Content.AppendByte(' ');
      }
      AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
      par->RebuildCharText();
      out->Bytes += par->Content.Size;
      out->Pars.push_back(std::move(par));
    }
    return out;
  }();
  return *c;
}

void BM_LayoutOrdinaryText(benchmark::State& State) {
  const Corpus& c = corpus();
  TFontLayoutMeasurer measurer;
  TLayoutContext context;
  context.Measurer = &measurer;
  TTabTable tabs;
  for (std::int32_t t = 720; t <= 31680; t += 720) tabs.AddStop(MakeTabStop(t, taLeft, 0));
  context.WorkingTabs = &tabs;
  const std::int32_t width = 8 * 624;  // 6.5 inches at 96 pixels per inch
  std::int64_t lines = 0;
  for (auto _ : State) {
    for (const auto& par : c.Pars) lines += LayoutParLines(context, *par, width);
  }
  State.SetBytesProcessed(State.iterations() * c.Bytes);
  State.counters["lines"] = benchmark::Counter(static_cast<double>(lines) / static_cast<double>(State.iterations()));
}
BENCHMARK(BM_LayoutOrdinaryText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
