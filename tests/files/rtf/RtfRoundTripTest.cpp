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
// - picture kinds: compact files hold metafiles as their PNG rendering, and
//   files for other programs hold every picture as a Windows metafile; a
//   picture that cannot be decoded keeps its kind and bytes; a horizontal
//   rule is written as high as its rule height.
// - row definitions: the writer writes no row borders, row or cell pattern
//   colour or shading, and the width unit only with a preferred width.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "core/graphics/DrawingUtils.h"
#include "core/pictures/Raster.h"
#include "core/settings/Options.h"
#include "document/model/AutoList.h"
#include "document/model/DocObjects.h"
#include "document/model/TableGeometry.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "tests/files/rtf/RtfWriterTestSupport.h"
#include "tests/support/SavedDumpComparison.h"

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

// A row line of the dump without the values the writer does not write.
std::string writtenRowValues(const std::string& Line) {
  std::string out = "  row:";
  std::istringstream in(Line.substr(6));
  std::string item;
  while (in >> item) {
    const int slot = std::stoi(item.substr(0, item.find('=')));
    const bool rowPattern = slot == trPatternColor || slot == trShading || slot == trWidthUnit;
    const int cellSlot = (slot - trHeaderSize) % trCellSize;
    const bool cellPattern =
        slot >= trHeaderSize && slot < trBorders && (cellSlot == tcPatternColor || cellSlot == tcShading);
    if (rowPattern || cellPattern || slot >= trBorders) continue;
    out += " " + item;
  }
  return out;
}

// The dump with the differences named above taken out.
std::string comparableDump(TDoc& Doc) {
  std::string dump;
  std::istringstream lines(DumpDocument(Doc, true));
  for (std::string line; std::getline(lines, line);)
    dump += (line.rfind("  row:", 0) == 0 ? writtenRowValues(line) : line) + "\n";
  return testsupport::ComparableSavedDump(dump);
}

// The pictures of the document's dump as a save in the given mode writes
// them: picture bullets are always written compact, a picture that cannot be
// decoded keeps its kind, and a horizontal rule's height is its rule height.
std::string savedPictureKinds(TDoc& Doc, const std::string& Dump, bool Compact) {
  std::set<const TDocObject*> bullets;
  for (std::int32_t i = 0; i < Doc.Lists->Count; ++i)
    for (const TListLevel& level : Doc.Lists->Get<TAutoList>(i)->LevelDefs)
      if (level.PictureBullet) bullets.insert(Doc.Refs.GetAs<TDocObject>(level.PictureBullet));
  std::string out = Dump;
  for (std::int32_t i = 0; i < Doc.Objects->Count; ++i) {
    auto* o = Doc.Objects->Get<TDocObject>(i);
    if (o && o->IsHorizontalRule()) {
      // A rule is written as high as its rule height says (30 when out of range).
      std::int32_t height = o->Params->GetProp(spDxHeightHR);
      if (height < 2 || height > 31680) height = 30;
      const std::regex line("(\\n  object " + std::to_string(i) + " (picture|ole) rule size=-?[0-9]+x)-?[0-9]+ ");
      out = std::regex_replace(out, line, "$01" + std::to_string(height) + " ");
      continue;
    }
    if (!o || !o->Image) continue;
    const bool metafile = o->Image->ImageKind == ikMetafile;
    if (!(Compact || bullets.count(o)) && metafile && o->Image->FromWmf) continue;  // written as it is
    o->Image->SetUnloaded(false);
    if (!o->Image->Picture) continue;
    const std::string to = Compact || bullets.count(o) ? (metafile ? "png" : "") : "wmf";
    if (to.empty()) continue;
    const std::regex line("(\n  object " + std::to_string(i) + " (picture|ole)) \\S+ ");
    out = std::regex_replace(out, line, "$1 " + to + " ");
  }
  return out;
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
    ASSERT_EQ(result, 0);
    TDoc again(true);
    ASSERT_TRUE(load(again, saved));
    EXPECT_EQ(comparableDump(again), savedPictureKinds(original, expected, compact));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RtfRoundTrip, ::testing::ValuesIn(roundTripFiles()), testName);

}  // namespace

// ---- Pictures -------------------------------------------------------------------------------------

namespace {

struct TPictureState {
  std::string Kind;  // as the dump names it
  std::vector<std::uint8_t> Bytes;
  std::int32_t Width = 0, Height = 0;
  std::array<int, 3> Mean{};  // mean red, green and blue of the picture drawn at its size on white
};

std::vector<TPictureState> pictures(TDoc& Doc) {
  std::vector<TPictureState> out;
  const std::regex kindOf(R"(  object [0-9]+ picture (\S+) )");
  const std::string dump = DumpDocument(Doc);
  auto kinds = std::sregex_iterator(dump.begin(), dump.end(), kindOf);
  for (std::int32_t i = 0; i < Doc.Objects->Count; ++i, ++kinds) {
    auto* o = Doc.Objects->Get<TDocObject>(i);
    TPictureState s;
    s.Kind = kinds == std::sregex_iterator() ? "?" : (*kinds)[1].str();
    s.Bytes = o->Image->ReadData();
    s.Width = o->Params->Width;
    s.Height = o->Params->Height;
    o->Image->SetUnloaded(false);
    if (o->Image->Picture) {
      std::int32_t w = 0, h = 0;
      o->GetPixelSize(w, h);
      TBitmap bitmap;
      bitmap.SetPixelFormat(pf24bit);
      bitmap.SetSize(w, h);
      const RECT r{0, 0, w, h};
      FillRectColor(bitmap.GetCanvas()->DeviceContext(), r, 0xFFFFFF);
      bitmap.GetCanvas()->DrawStretched(r, o->Image->Picture.get());
      const TRaster raster = bitmap.ToRaster();
      for (std::int32_t y = 0; y < raster.Height; ++y)
        for (std::int32_t x = 0; x < raster.Width; ++x) {
          const std::uint32_t c = RasterPixelColor(raster, x, y);
          s.Mean[0] += static_cast<int>(c & 0xFF);
          s.Mean[1] += static_cast<int>((c >> 8) & 0xFF);
          s.Mean[2] += static_cast<int>((c >> 16) & 0xFF);
        }
      for (int& m : s.Mean) m /= raster.Width * raster.Height;
    } else {
      s.Mean = {-1000, -1000, -1000};
    }
    out.push_back(s);
  }
  return out;
}

}  // namespace

// A PNG, a JPEG, an enhanced and a Windows metafile picture saved compact
// and for other programs, to a file and to memory, and read back: pictures
// the mode keeps come back byte for byte, the others converted to the
// mode's kind, drawing the same picture at the same size.
TEST_F(RtfWriterFixture, PicturesOfEveryKindReadBackInBothModes) {
  TDoc original(true);
  ASSERT_TRUE(load(original, (testsupport::SourceDir() / "tests/fixtures/files/pictures.rtf").string()));
  const std::vector<TPictureState> before = pictures(original);
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(before[0].Kind, "png");
  EXPECT_EQ(before[1].Kind, "jpeg");
  EXPECT_EQ(before[2].Kind, "emf");
  EXPECT_EQ(before[3].Kind, "wmf");

  struct TCase {
    const char* Name;
    bool Compact, ToMemory;
    std::array<const char*, 4> Kinds;  // after the round trip; "=" where the bytes stay the same
  };
  const TCase cases[] = {
      {"compact file", true, false, {"=", "=", "png", "png"}},
      {"interchange file", false, false, {"wmf", "wmf", "wmf", "="}},
      // Memory targets carry the JPEG's own data beside its metafile.
      {"interchange memory", false, true, {"wmf", "=", "wmf", "="}},
  };
  const std::uint16_t flags = Options.LoadSave.Flags;
  const fs::path dir = testsupport::TempDir("PicturesOfEveryKind");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Options.LoadSave.Flags = static_cast<std::uint16_t>(c.Compact ? (flags | 1) : (flags & ~1u));
    TDocSavingOptions o;
    o.Format = dfRtf;
    o.Flags = soCopy;
    o.Range.EndPos.Par = original.GetStoryLastPar(StoryMain);
    o.Range.EndPos.Offset = original.GetPar(o.Range.EndPos.Par)->GetLength();
    TMemory memory;
    const std::string file = (dir / "saved.rtf").string();
    const std::string name = original.FileName;
    if (c.ToMemory) {
      o.ToMemory = 1;
      o.Target = &memory;
    } else {
      original.FileName = file;
    }
    const std::int32_t result = SaveDocument(original, o);
    original.FileName = name;
    Options.LoadSave.Flags = flags;
    ASSERT_EQ(result, 0);
    TDoc again(true);
    if (c.ToMemory) {
      again.EnsureFinalMark = 1;
      TDocOpeningOptions l;
      l.FromMemory = 1;
      l.Data = memory.Data;
      l.Size = memory.Size;
      l.Format = dfRtf;
      ASSERT_TRUE(LoadDocument(again, l));
    } else {
      ASSERT_TRUE(load(again, file));
    }
    const std::vector<TPictureState> after = pictures(again);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      SCOPED_TRACE(before[i].Kind);
      const std::string kind = c.Kinds[i];
      if (kind == "=") {
        EXPECT_EQ(after[i].Kind, before[i].Kind);
        EXPECT_TRUE(after[i].Bytes == before[i].Bytes);
      } else {
        EXPECT_EQ(after[i].Kind, kind);
      }
      EXPECT_EQ(after[i].Width, before[i].Width);
      EXPECT_EQ(after[i].Height, before[i].Height);
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(after[i].Mean[ch], before[i].Mean[ch], 16) << "channel " << ch;
    }
  }
}

// ---- Headers and footers of sections -------------------------------------------------------------

namespace {

// The text of a header or footer story ("-" for none).
std::string headerStoryText(TDoc& Doc, const TField* Field) {
  if (!Field) return "-";
  std::string text;
  for (std::int32_t p = Field->Range.StartPos.Par; p <= Field->Range.EndPos.Par; ++p) {
    if (p > Field->Range.StartPos.Par) text += "/";
    for (const char c : Doc.GetPar(p)->CharText().View())
      if (static_cast<unsigned char>(c) >= 32) text += c;
  }
  return text;
}

// Per section: the headers and footers it has of its own (even header, odd
// header, even footer, odd footer, first header, first footer), then those
// its pages show (its own, else those of the nearest section before with one).
std::vector<std::string> headersOfSections(TDoc& Doc) {
  std::vector<std::string> out;
  std::array<const TField*, HeaderFooterCount> shown{};
  for (std::int32_t i = 0; i < Doc.Sections->Count; ++i) {
    const TSection* s = Doc.Sections->Get<TSection>(i);
    std::string own = "own", shows = "shows";
    for (std::size_t k = 0; k < shown.size(); ++k) {
      if (s->HeadersFooters[k]) shown[k] = s->HeadersFooters[k];
      own += " " + headerStoryText(Doc, s->HeadersFooters[k]);
      shows += " " + headerStoryText(Doc, shown[k]);
    }
    out.push_back(own + (s->PageParams.TitlePage ? " title" : "") + " | " + shows);
  }
  return out;
}

std::string rtfOfMainText(TDoc& Doc) {
  TMemory m;
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &m;
  o.Format = dfRtf;
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  o.Range.EndPos.Par = last;
  o.Range.EndPos.Offset = Doc.GetPar(last)->GetLength();
  EXPECT_EQ(SaveDocument(Doc, o), 0);
  return std::string(m.View());
}

std::size_t timesIn(const std::string& Text, const std::string& Part) {
  std::size_t n = 0;
  for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

}  // namespace

// Each section keeps the headers and footers it has of its own; one without
// its own shows those of the section before, and is written without them.
TEST_F(RtfWriterFixture, SectionsKeepTheirOwnHeadersAndInheritTheRest) {
  const std::string start = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}";
  struct TCase {
    const char* Name;
    std::string Rtf;
    std::vector<std::string> Sections;
  };
  const TCase cases[] = {
      {"two sections with different headers",
       start + "{\\header alpha\\par}{\\footer foot\\par}one\\sect\\sectd{\\header beta\\par}two\\par}",
       {"own - alpha - foot - - | shows - alpha - foot - -", "own - beta - - - - | shows - beta - foot - -"}},
      {"a section without its own",
       start + "{\\header alpha\\par}one\\sect\\sectd two\\sect\\sectd{\\header gamma\\par}three\\par}",
       {"own - alpha - - - - | shows - alpha - - - -", "own - - - - - - | shows - alpha - - - -",
        "own - gamma - - - - | shows - gamma - - - -"}},
      {"first-page headers",
       start + "\\titlepg{\\headerf cover\\par}{\\header body\\par}one\\sect\\sectd\\titlepg two\\sect\\sectd"
               "\\titlepg{\\headerf cover two\\par}three\\par}",
       {"own - body - - cover - title | shows - body - - cover -", "own - - - - - - title | shows - body - - cover -",
        "own - - - - cover two - title | shows - body - - cover two -"}},
      {"left and right headers, the right one inherited",
       start + "\\facingp{\\headerr right\\par}{\\headerl left\\par}one\\sect\\sectd{\\headerl left two\\par}two\\par}",
       {"own left right - - - - | shows left right - - - -", "own left two - - - - - | shows left two right - - - -"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto doc = Load(c.Rtf);
    ASSERT_TRUE(doc);
    EXPECT_EQ(headersOfSections(*doc), c.Sections);
    const std::string saved = rtfOfMainText(*doc);
    const auto again = Load(saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(headersOfSections(*again), c.Sections) << saved;
    // Each story is written once, with the section that has it.
    for (const char* text : {"alpha", "beta", "gamma", "foot", "cover", "body", "right", "left two"})
      EXPECT_LE(timesIn(saved, std::string(" ") + text + "\\par"), 1u) << text << "\n" << saved;
  }
}

// Sections that share one header story (as other formats' readers may give
// them) write it once: the later ones take it over on reading.
TEST_F(RtfWriterFixture, AHeaderSharedBySectionsIsWrittenOnce) {
  const auto doc = Load("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\header shared\\par}one\\sect\\sectd two"
                        "\\sect\\sectd three\\par}");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Sections->Count, 3);
  TSection* first = doc->Sections->Get<TSection>(0);
  for (std::int32_t i = 1; i < 3; ++i)
    doc->Sections->Get<TSection>(i)->HeadersFooters[hfOddHeader] = first->HeadersFooters[hfOddHeader];
  const std::string saved = rtfOfMainText(*doc);
  EXPECT_EQ(timesIn(saved, "shared\\par"), 1u) << saved;
  const auto again = Load(saved);
  ASSERT_TRUE(again);
  EXPECT_EQ(headersOfSections(*again), (std::vector<std::string>{"own - shared - - - - | shows - shared - - - -",
                                                             "own - - - - - - | shows - shared - - - -",
                                                             "own - - - - - - | shows - shared - - - -"}));
}
