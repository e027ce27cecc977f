// Loading a generated DOCX package whose parts unpack to some 24 MB through
// the load driver: speed in MB a second of the unpacked parts (and of the
// file), and the memory the load takes at its peak (the document included)
// as a multiple of the unpacked parts. The aims are at least 30 MB/s and
// less than four times the unpacked parts.
//
// The package: a main part of formatted paragraphs with bookmarks,
// hyperlinks and fields, a table every 200 paragraphs, styles and lists;
// made once into the temporary folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>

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
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "codecs/zip/Zip.h"
#include "bench/ProcessMemory.h"
#include "bench/RunFolder.h"

namespace fs = std::filesystem;

namespace {

// Any message dialog that goes through this host is answered with mrCancel at once, so a message
// raised during a load cannot hold up the run waiting for a person.
class TQuietHost : public TMessageBoxHost {
 public:
  TModalResult RunMessageDialog() override { return mrCancel; }
};

// The last three words hold two-byte UTF-8 sequences, so the generated text is not plain ASCII and
// its size in bytes is larger than its number of characters.
const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                             "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore",
                             "magna", "aliqua", "caf\xC3\xA9", "na\xC3\xAFve", "\xD0\xBC\xD0\xB8\xD1\x80"};

// The generator state is passed by reference and carries on from call to call, so sentences differ
// within a document while a fixed starting seed gives the same text on every run. Words are
// separated by single spaces with none at either end; the callers add the spaces between runs.
std::string sentence(unsigned& rng, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. Its low bits repeat
    // after short periods, so the index is taken from bit 16 upwards. From the seed 7 the state
    // becomes 3429651764, shifted 52332, and modulo the 22 words 16, which is "dolore".
    rng = rng * 1103515245u + 12345u;
    if (i) s += ' ';
    s += words[(rng >> 16) % (sizeof words / sizeof *words)];
  }
  return s;
}

// The package's file and the size of its unpacked parts.
struct TBenchPackage {
  std::string File;
  // Bytes of XML text written to the parts, before compression; the throughput and the memory
  // ratio are both measured against it.
  std::int64_t Unpacked = 0;
};

const TBenchPackage& benchPackage() {
  // The static's initialiser runs on the first call only, so the parts are generated and zipped
  // once per process and later calls return the same record.
  static TBenchPackage package = [] {
    TBenchPackage p;
    const fs::path dir = bench::RunTempPath("quillora-docx-bench");
    const fs::path parts = dir / "parts";
    p.File = (dir / "bench.docx").string();
    // The folders must exist before the parts are written, because an ofstream creates a file but
    // not its directories.
    fs::create_directories(parts / "word" / "_rels");
    fs::create_directories(parts / "_rels");
    const std::string ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document " + ns + "><w:body>";
    unsigned rng = 7;
    // The loop ends by size, not by a count of blocks. The test comes before each block, so the
    // text passes 24,000,000 bytes by at most part of one block, plus the closing section
    // properties.
    for (int i = 0; doc.size() < 24'000'000; ++i) {
      // True for i = 199, 399 and so on. The table takes the place of that turn's paragraph, so
      // 199 paragraphs stand between two tables.
      if (i % 200 == 199) {
        doc += "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/>"
               "<w:gridCol w:w=\"3000\"/></w:tblGrid>";
        for (int r = 0; r < 4; ++r) {
          doc += "<w:tr>";
          for (int c = 0; c < 2; ++c)
            doc += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>" +
                   sentence(rng, 4) + "</w:t></w:r></w:p></w:tc>";
          doc += "</w:tr>";
        }
        doc += "</w:tbl>";
        continue;
      }
      // The two conditions are independent: i = 70 gives a numbered heading, i = 7 a numbered body
      // paragraph. The style names and numId 1 must match the ids defined in the styles and
      // numbering parts below.
      doc += "<w:p w:rsidR=\"00A1B2C3\"><w:pPr><w:pStyle w:val=\"" + std::string(i % 10 == 0 ? "Heading1" : "Body") +
             "\"/>" + (i % 7 == 0 ? "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>" : "") +
             "</w:pPr>";
      // Without xml:space="preserve" the trailing space could be dropped and the next run's first
      // word joined to this one.
      doc += "<w:r><w:t xml:space=\"preserve\">" + sentence(rng, 12) + " </w:t></w:r>";
      doc += "<w:r><w:rPr><w:b/><w:i/><w:color w:val=\"1F4E79\"/><w:sz w:val=\"24\"/></w:rPr><w:t>" +
             sentence(rng, 3) + "</w:t></w:r>";
      if (i % 5 == 0)
        doc += "<w:bookmarkStart w:id=\"" + std::to_string(i) + "\" w:name=\"b" + std::to_string(i) +
               "\"/><w:hyperlink w:anchor=\"top\"><w:r><w:t>link</w:t></w:r></w:hyperlink><w:bookmarkEnd w:id=\"" +
               std::to_string(i) + "\"/>";
      // A complex field is a sequence of runs whose order matters: begin, instruction, separate,
      // the stored result "1", end.
      if (i % 9 == 0)
        doc += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE "
               "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
               "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
      doc += "<w:r><w:t xml:space=\"preserve\"> " + sentence(rng, 10) + ".</w:t></w:r></w:p>";
    }
    doc += "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
           "w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\"/></w:sectPr></w:body></w:document>";
    const std::string styles =
        "<?xml version=\"1.0\"?><w:styles " + ns +
        "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\"/><w:sz w:val=\"22\"/></w:rPr>"
        "</w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
        "</w:style><w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:name w:val=\"Body Text\"/><w:basedOn "
        "w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"120\"/></w:pPr></w:style><w:style w:type=\"paragraph\" "
        "w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Body\"/>"
        "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style><w:style w:type=\"table\" w:styleId=\"Grid\">"
        "<w:name w:val=\"Table Grid\"/><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/></w:tblBorders>"
        "</w:tblPr></w:style></w:styles>";
    const std::string numbering = "<?xml version=\"1.0\"?><w:numbering " + ns +
                                  "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt "
                                  "w:val=\"bullet\"/><w:lvlText w:val=\"\xE2\x80\xA2\"/><w:pPr><w:ind w:left=\"720\" "
                                  "w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum><w:num w:numId=\"1\">"
                                  "<w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
    const std::string type = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    const std::string contentTypes =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"" + type + "document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" ContentType=\"" + type + "styles+xml\"/>"
        "<Override PartName=\"/word/numbering.xml\" ContentType=\"" + type + "numbering+xml\"/></Types>";
    const std::string rels = "<?xml version=\"1.0\"?><Relationships "
                             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
    // Every part goes through this lambda, which keeps the unpacked total equal to the bytes
    // written.
    auto write = [&](const fs::path& name, const std::string& text) {
      std::ofstream(parts / name, std::ios::binary) << text;
      p.Unpacked += static_cast<std::int64_t>(text.size());
    };
    write("[Content_Types].xml", contentTypes);
    write("word/document.xml", doc);
    write("word/styles.xml", styles);
    write("word/numbering.xml", numbering);
    write("word/_rels/document.xml.rels", rels);
    write("_rels/.rels", rels);
    ZipProgress = false;
    // Nothing can be measured without the package, so a failed zip ends the process, in release
    // builds too, where an assert would vanish.
    if (!ZipFolder(parts.string(), p.File)) std::abort();
    return p;
  }();
  return package;
}

void BM_LoadDocx24MB(benchmark::State& state) {
  TQuietHost host;
  SetMessageBoxHost(&host);
  FileServices().Quiet = true;
  RegisterDocumentFormats();
  // Fetched ahead of the loop, so generating and zipping the package is not timed.
  const TBenchPackage& package = benchPackage();
  const auto size = static_cast<std::int64_t>(fs::file_size(package.File));
  double peak = 0;
  double held = 0;  // heap the loaded document keeps
  std::int32_t pars = 0;
  GetFontManager();
  for (auto _ : state) {
    // The resident size before the load is the baseline taken off the peak, so memory the process
    // already held is not charged to the document.
    const std::int64_t before = bench::ProcessStatusValue("VmRSS:");
    const struct mallinfo2 start = mallinfo2();
    // Large allocations may be mapped separately and are missing from uordblks, so hblkhd is added
    // to count them.
    const double heldBefore = static_cast<double>(start.uordblks + start.hblkhd);
    // The high-water mark does not fall by itself. Reset here, it no longer reflects building the
    // package or an earlier iteration.
    bench::ResetPeakMemory();
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions o;
    o.FileName = package.File;
    o.Format = dfDetect;
    if (!LoadDocument(*doc, o)) state.SkipWithError("the package did not load");
    pars = doc->GetParCount();
    // Read while the document is still alive, so the peak includes it; the largest of the
    // iterations is kept.
    peak = std::max(peak, static_cast<double>(bench::ProcessStatusValue("VmHWM:") - before));
    const struct mallinfo2 after = mallinfo2();
    held = std::max(held, static_cast<double>(after.uordblks + after.hblkhd) - heldBefore);
    state.PauseTiming();
    // Freed with the timer paused, so destruction is not counted as loading, and before the next
    // iteration takes its baselines.
    doc.reset();
    state.ResumeTiming();
  }
  // Bytes processed: the unpacked parts.
  state.SetBytesProcessed(state.iterations() * package.Unpacked);
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.counters["unpacked_MB"] = static_cast<double>(package.Unpacked) / 1e6;
  // kIsRate divides by the elapsed seconds of the whole run, hence the multiplication by
  // iterations: three loads of a 2 MB file in 1.5 s would give 4 MB/s.
  state.counters["file_MB_per_s"] =
      benchmark::Counter(static_cast<double>(size) * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
  state.counters["paragraphs"] = pars;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["held_MB"] = held / 1e6;
  // A peak of 72 MB over 24 MB of parts gives 3, within the aim of less than four.
  state.counters["peak_x_unpacked"] = peak / static_cast<double>(package.Unpacked);
  state.counters["peak_x_file"] = peak / static_cast<double>(size);
}

}  // namespace

BENCHMARK(BM_LoadDocx24MB)->Unit(benchmark::kMillisecond)->Iterations(3);
