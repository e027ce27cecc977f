// Load, save as RTF and load again gives the same model, for every RTF
// fixture and every corpus file, saved compact and saved for other programs.
// The model is compared through its dump (what `qdoc dump` prints), with
// these differences that the writer makes on purpose taken out of both dumps:
// - character style numbers (format records {8:n}): the writer writes none
//   except around note references, where the reader then stores the numbers
//   of the writer's own note styles;
// - the ids that records and paragraph formats hold for fonts, sections,
//   rows, objects, fields and lists are numbered by their first appearance:
//   they are handles into the run's font list and the document's table of
//   objects, given in the order the reader meets them, and a list that no
//   paragraph uses is not written;
// - the list table's lines: only the lists in use are written, each with the
//   list id 65535 + its number;
// - a note's own mark bracketed by a note number mark field (kind 4): the
//   writer always writes the two note reference styles, and a load that finds
//   them brackets the runs in those styles, so a file without them gains these
//   fields on its first round trip.
// A picture that needs a metafile conversion (a metafile saved compact is
// written as its PNG rendering; a bitmap, or a metafile that did not come
// from a Windows metafile, saved for other programs becomes a Windows
// metafile) makes the save fail until the graphics layer converts pictures:
// the test then asserts the failure and that the document holds such a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "document/model/DocObjects.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "tests/files/rtf/RtfWriterTestSupport.h"

namespace fs = std::filesystem;
using namespace rtftest;

namespace {

std::vector<std::string> roundTripFiles() {
  std::vector<std::string> files;
  auto collect = [&](const fs::path& folder, bool recursive) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    auto add = [&](const fs::directory_entry& e) {
      if (e.is_regular_file() && e.path().extension() == ".rtf") files.push_back(e.path().string());
    };
    if (recursive) {
      for (const auto& e : fs::recursive_directory_iterator(folder, ec)) add(e);
    } else {
      for (const auto& e : fs::directory_iterator(folder, ec)) add(e);
    }
  };
  collect(testsupport::SourceDir() / "tests" / "fixtures" / "files", false);
  collect(testsupport::SourceDir() / "tests" / "fixtures" / "fuzz" / "rtf_reader", false);
  collect(testsupport::SharedDir() / "corpus" / "rtf", true);
  std::sort(files.begin(), files.end());
  return files;
}

std::string testName(const ::testing::TestParamInfo<std::string>& Info) {
  const fs::path p(Info.param);
  std::string name = p.parent_path().filename().string() + "_" + p.stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The dump with the differences named above taken out.
std::string comparableDump(TDoc& Doc) {
  std::string dump = DumpDocument(Doc);
  dump = std::regex_replace(dump, std::regex(R"(\{8:-?[0-9]+\})"), "");
  dump = std::regex_replace(dump, std::regex(R"((^|\n)lists [0-9]+(?=\n))"), "$1");
  dump = std::regex_replace(dump, std::regex(R"(\n  list [0-9]+ id=-?[0-9]+ kind=-?[0-9]+)"), "");
  {
    // Note number marks around a note's own mark, and the field lines with their indexes and count.
    dump = std::regex_replace(dump, std::regex(R"(\{30:(-?[0-9]+)\}\{23:17\}\{31:\1\})"), "{23:17}");
    dump = std::regex_replace(dump, std::regex(R"(\n  field [0-9]+ kind=4(?=\n))"), "");
    dump = std::regex_replace(dump, std::regex(R"(\n  field [0-9]+ kind=)"), "\n  field kind=");
    const std::regex fieldLine(R"(\n  field kind=)");
    const auto fields = std::distance(std::sregex_iterator(dump.begin(), dump.end(), fieldLine), std::sregex_iterator());
    dump = std::regex_replace(dump, std::regex(R"((^|\n)fields [0-9]+(?=\n))"), "$1fields " + std::to_string(fields));
  }
  std::map<std::pair<std::string, std::string>, int> seen;
  std::map<std::string, int> count;
  auto canon = [&](const std::string& kind, const std::string& id) {
    auto [it, added] = seen.try_emplace({kind, id}, 0);
    if (added) it->second = ++count[kind];
    return std::to_string(it->second);
  };
  const std::regex handle(R"(\{(0|2[5-9]|3[01]):(-?[0-9]+)\}| p17=(-?[0-9]+))");
  std::string out;
  auto from = dump.cbegin();
  for (std::sregex_iterator it(dump.begin(), dump.end(), handle), end; it != end; ++it) {
    const std::smatch& m = *it;
    out.append(from, m[0].first);
    if (m[3].matched) {
      out += " p17=" + (m[3].str() == "0" ? std::string("0") : canon("list", m[3].str()));
    } else {
      const std::string code = m[1].str();
      const std::string kind = code == "30" || code == "31" ? "field" : code == "29" ? "28" : code;
      out += "{" + code + ":" + canon(kind, m[2].str()) + "}";
    }
    from = m[0].second;
  }
  out.append(from, dump.cend());
  return out;
}

// A picture that the save cannot write without a metafile conversion.
bool needsPictureConversion(const TDoc& Doc, bool Compact) {
  for (std::int32_t i = 0; i < Doc.Objects->Count; ++i) {
    const auto* o = Doc.Objects->Get<TDocObject>(i);
    if (!o || !o->Image) continue;
    const TDocObjectImage& img = *o->Image;
    if (img.ImageKind == ikMetafile ? (Compact || !img.FromWmf) : !Compact) return true;
  }
  return false;
}

bool load(TDoc& Doc, const std::string& File) {
  Doc.EnsureFinalMark = 1;
  // Other test processes hold the same corpus files open: read from a copy.
  Doc.NoCopyQuestion = 1;
  TDocOpeningOptions o;
  o.FileName = File;
  o.Format = dfDetect;
  return LoadDocument(Doc, o);
}

class RtfRoundTrip : public RtfWriterFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(RtfRoundTrip, LoadSaveLoadKeepsTheModel) {
  const std::string source = GetParam();
  TDoc original(true);
  ASSERT_TRUE(load(original, source)) << source;
  const std::string expected = comparableDump(original);
  const std::uint16_t flags = Options.LoadSave.Flags;
  const fs::path dir = testsupport::TempDir(testName({GetParam(), 0}));
  for (const bool compact : {true, false}) {
    SCOPED_TRACE(compact ? "compact" : "for other programs");
    Options.LoadSave.Flags = static_cast<std::uint16_t>(compact ? (flags | 1) : (flags & ~1u));
    const std::int32_t last = original.GetStoryLastPar(StoryMain);
    TDocSavingOptions o;
    o.Format = dfRtf;
    o.Flags = soCopy;
    o.Range.EndPos.Par = last;
    o.Range.EndPos.Offset = original.GetPar(last)->GetLength();
    const std::string saved = (dir / (compact ? "compact.rtf" : "interchange.rtf")).string();
    const std::string name = original.FileName;
    original.FileName = saved;
    const std::int32_t result = SaveDocument(original, o);
    original.FileName = name;
    Options.LoadSave.Flags = flags;
    if (result != 0) {
      EXPECT_TRUE(needsPictureConversion(original, compact)) << "the save failed";
      continue;
    }
    TDoc again(true);
    ASSERT_TRUE(load(again, saved));
    EXPECT_EQ(comparableDump(again), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RtfRoundTrip, ::testing::ValuesIn(roundTripFiles()), testName);

}  // namespace
