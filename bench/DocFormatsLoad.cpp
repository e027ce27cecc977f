// Loading generated OpenDocument and Windows Write files through the load
// driver: reading speed in MB a second and the memory the load takes at its
// peak (the document included). For the OpenDocument file both count the
// unpacked parts (about 24 MB of XML), for the Write file the file (about
// 6 MB; its 16-bit page numbers keep it under 8 MB). The aims are at least
// 30 MB/s and a peak under four times that size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "codecs/zip/Zip.h"
#include "bench/ProcessMemory.h"
#include "bench/RunFolder.h"

namespace {

// Generates one OpenDocument and one Write file and measures loading them. Each generator builds
// its file on the first call and keeps the path in a function static, so the work stays outside
// the timed loop and repeated runs load the same file. loadBench does the shared part: it installs
// a host that answers messages with Cancel, registers the formats, then loads and frees one
// document per pass, reading process and heap memory around the load. The size handed to it is the
// base of both the speed and the peak ratio.
class TQuietHost : public TMessageBoxHost {
 public:
  TModalResult RunMessageDialog() override { return mrCancel; }
};

const char* const words[] = {"the", "document", "reader", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
                             "paragraph", "text", "format", "with", "and", "of", "caf\xC3\xA9", "na\xC3\xAFve",
                             "word", "processor", "writes"};

// The package and the size of its unpacked parts.
const std::pair<std::string, std::int64_t>& odtBenchFile() {
  static const std::pair<std::string, std::int64_t> file = [] {
    const auto dir = bench::RunTempPath("quillora-bench-odt");
    std::filesystem::create_directories(dir);
    const std::string ns =
        " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";
    std::ofstream(dir / "mimetype", std::ios::binary) << "application/vnd.oasis.opendocument.text";
    std::ofstream(dir / "styles.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles" << ns
        << "><office:styles><style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
           "<style:style style:name=\"Heading 1\" style:family=\"paragraph\" style:default-outline-level=\"1\">"
           "<style:text-properties fo:font-size=\"16pt\" fo:font-weight=\"bold\"/></style:style>"
           "</office:styles></office:document-styles>";
    std::ofstream out(dir / "content.xml", std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content" << ns
        << "><office:automatic-styles><style:style style:name=\"T1\" style:family=\"text\">"
           "<style:text-properties fo:font-weight=\"bold\"/></style:style><style:style style:name=\"T2\" "
           "style:family=\"text\"><style:text-properties fo:font-style=\"italic\"/></style:style>"
           "<text:list-style style:name=\"L1\"><text:list-level-style-bullet text:level=\"1\" "
           "text:bullet-char=\"*\"/></text:list-style></office:automatic-styles><office:body><office:text>\n";
    std::mt19937 rng(11);
    std::int64_t written = 0;
    std::string par;
    // Only the paragraphs count towards the limit, which is tested before each one, so the total
    // passes 24,000,000 by less than one round's text.
    for (int n = 0; written < 24'000'000; ++n) {
      par.clear();
      if (n % 50 == 0) par += "<text:h text:style-name=\"Heading 1\" text:outline-level=\"1\">Chapter</text:h>\n";
      const bool item = n % 10 == 5;
      if (item) par += "<text:list text:style-name=\"L1\"><text:list-item>";
      par += "<text:p text:style-name=\"Standard\">";
      for (int w = 0; w < 100; ++w) {
        const char* word = words[rng() % (sizeof words / sizeof *words)];
        // Counted from 0, words 3, 20, 37, 54, 71 and 88 are bold and words 7, 30, 53, 76 and 99
        // italic.
        if (w % 17 == 3)
          par += std::string("<text:span text:style-name=\"T1\">") + word + "</text:span>";
        else if (w % 23 == 7)
          par += std::string("<text:span text:style-name=\"T2\">") + word + "</text:span>";
        else
          par += word;
        par += w % 31 == 30 ? "<text:tab/>" : w % 41 == 40 ? "<text:s text:c=\"2\"/>" : " ";
      }
      par += "</text:p>";
      if (item) par += "</text:list-item></text:list>";
      par += "\n";
      out << par;
      written += static_cast<std::int64_t>(par.size());
    }
    out << "</office:text></office:body></office:document-content>";
    // The buffered end of the text must be on disk before file_size and AddFile read the part. The
    // two small parts were closed when their temporary streams ended.
    out.close();
    std::int64_t unpacked = 0;
    for (const char* part : {"mimetype", "styles.xml", "content.xml"})
      unpacked += static_cast<std::int64_t>(std::filesystem::file_size(dir / part));
    const std::string name = bench::RunTempPath("quillora-bench.odt").string();
    // A package left at this path goes first, so the archive holds just the three parts added
    // below.
    std::filesystem::remove(name);
    TZipFile zip;
    zip.Open(name);
    for (const char* part : {"mimetype", "styles.xml", "content.xml"}) zip.AddFile((dir / part).string(), part);
    zip.Close();
    std::filesystem::remove_all(dir);
    return std::make_pair(name, unpacked);
  }();
  return file;
}

// Low byte first, over bytes the string must already have; bits above the sixteenth are dropped.
// 0xBE31 is stored as 31 BE.
void put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  put16(s, at, v & 0xFFFF);
  put16(s, at + 2, v >> 16);
}

// Property pages of one run per paragraph end, alternating two records.
void runPages(std::string& out, const std::vector<std::uint32_t>& ends, const std::string& a, const std::string& b) {
  for (std::size_t first = 0; first < ends.size(); first += 10) {
    std::string page(128, '\0');
    const std::size_t n = std::min<std::size_t>(10, ends.size() - first);
    // A page opens with the position where its first run starts: the end of the header for the
    // first page, the last end of the page before for the others.
    put32(page, 0, first == 0 ? 128 : ends[first - 1]);
    // The records follow room for ten entries of six bytes, used or not, so recA is 64. With a
    // three-byte record a, its length byte and data fill 64 to 67 and recB is 68.
    const std::size_t recA = 4 + 6 * 10, recB = recA + 1 + a.size();
    page[recA] = static_cast<char>(a.size());
    page.replace(recA + 1, a.size(), a);
    page[recB] = static_cast<char>(b.size());
    page.replace(recB + 1, b.size(), b);
    for (std::size_t k = 0; k < n; ++k) {
      put32(page, 4 + 6 * k, ends[first + k]);
      // Record offsets count from byte 4, after the start position: 64 is written as 60 and 68 as
      // 64. The index runs on across pages, so the records alternate over the whole text.
      put16(page, 8 + 6 * k, static_cast<std::uint32_t>(((first + k) % 2 ? recB : recA) - 4));
    }
    // The last byte holds the number of runs, ten except perhaps on the last page. The
    // replacements above kept their lengths, so the page is still 128 bytes.
    page[127] = static_cast<char>(n);
    out += page;
  }
}

const std::string& wriBenchFile() {
  static const std::string name = [] {
    std::string text;
    std::vector<std::uint32_t> ends;
    std::mt19937 rng(5);
    static const char* const latin[] = {"the", "document", "reader", "quick", "brown", "fox", "jumps", "over",
                                        "lazy", "dog", "caf\xE9", "na\xEFve", "word", "processor"};
    while (text.size() < 6'000'000) {
      for (int w = 0; w < 60; ++w) {
        text += latin[rng() % (sizeof latin / sizeof *latin)];
        text += w % 20 == 19 ? '\t' : ' ';
      }
      text += "\r\n";
      // Run ends are file positions, hence the 128 bytes of header added. They lie after the line
      // end, so the next run starts with the next paragraph.
      ends.push_back(static_cast<std::uint32_t>(128 + text.size()));
    }
    std::string out(128, '\0');
    put16(out, 0, 0xBE31);
    put16(out, 4, 0xAB00);
    put32(out, 14, static_cast<std::uint32_t>(128 + text.size()));
    out += text;
    // Rounds up to whole pages, since the sections after the text are found by page number: 300
    // bytes become 384, while 256 stay 256.
    out.resize((out.size() + 127) / 128 * 128, '\0');
    // The lengths are given because the second record contains a zero byte, at which a plain C
    // string would end.
    runPages(out, ends, std::string("\x01\x01\x18", 3), std::string("\x01\x00\x18\x01", 4));
    // Has to stand between the two calls: the size now is where the second set of property pages
    // begins.
    put16(out, 18, static_cast<std::uint32_t>(out.size() / 128));
    runPages(out, ends, std::string("\x3D\x00\x1E", 3), std::string("\x3D\x03\x1E\x00\x00\x00\x00\x00\x00\x00\xF0\x00", 12));
    const std::size_t fontPage = out.size() / 128;
    std::string fonts(128, '\0');
    put16(fonts, 0, 1);
    put16(fonts, 2, 13);
    fonts[4] = 2;
    // Eleven bytes replace eleven, so the font page keeps its size and a zero follows the name.
    fonts.replace(5, 11, "DejaVu Sans");
    out += fonts;
    put16(out, 28, static_cast<std::uint32_t>(fontPage));
    // Taken after the font page is appended, so this is the page count of the whole file.
    put16(out, 96, static_cast<std::uint32_t>(out.size() / 128));
    const std::string file = bench::RunTempPath("quillora-bench.wri").string();
    std::ofstream(file, std::ios::binary) << out;
    return file;
  }();
  return name;
}

void loadBench(benchmark::State& state, const std::string& name, std::int64_t size) {
  TQuietHost host;
  SetMessageBoxHost(&host);
  FileServices().Quiet = true;
  RegisterDocumentFormats();
  GetFontManager();
  double peak = 0;
  double held = 0;  // heap the loaded document keeps
  std::int32_t pars = 0;
  for (auto _ : state) {
    const std::int64_t before = bench::ProcessStatusValue("VmRSS:");
    const struct mallinfo2 start = mallinfo2();
    // glibc counts large blocks that it maps separately in hblkhd, not in uordblks, so heap use
    // needs both.
    const double heldBefore = static_cast<double>(start.uordblks + start.hblkhd);
    // Without the reset, the high-water mark would still include earlier passes and the generation
    // of the file.
    bench::ResetPeakMemory();
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions o;
    o.FileName = name;
    if (!LoadDocument(*doc, o)) state.SkipWithError("the file did not load");
    pars = doc->GetParCount();
    // Read while the document is alive, so it is included. Later passes may reuse memory the
    // process kept and show a smaller rise, so the largest is reported.
    peak = std::max(peak, static_cast<double>(bench::ProcessStatusValue("VmHWM:") - before));
    const struct mallinfo2 after = mallinfo2();
    held = std::max(held, static_cast<double>(after.uordblks + after.hblkhd) - heldBefore);
    // Freeing is left out of the time, and it comes before the next pass takes its starting
    // figures.
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["MB"] = static_cast<double>(size) / 1e6;
  state.counters["paragraphs"] = pars;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["held_MB"] = held / 1e6;
  // A peak of 72 MB for 24 MB of input gives 3, within the aim of four.
  state.counters["peak_x_size"] = peak / static_cast<double>(size);
}

void BM_LoadOdt24MBUnpacked(benchmark::State& state) {
  const auto& [name, unpacked] = odtBenchFile();
  loadBench(state, name, unpacked);
}

void BM_LoadWri6MB(benchmark::State& state) {
  const std::string& name = wriBenchFile();
  // The file is stored unpacked, so its size on disk is the base here.
  loadBench(state, name, static_cast<std::int64_t>(std::filesystem::file_size(name)));
}

}  // namespace

BENCHMARK(BM_LoadOdt24MBUnpacked)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadWri6MB)->Unit(benchmark::kMillisecond)->Iterations(3);
