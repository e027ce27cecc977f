// Every document we read, saved as a Word 97 file and loaded again, gives the
// same model, apart from what the file format itself cannot keep (each kind
// of difference is undone by the comparison below and named there).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/FontManager.h"
#include "files/DocDump.h"
#include "files/FileServices.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/docformats/word/WordWriterSupport.h"
#include "tests/support/Corpus.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Why a round trip differs, by kind.
constexpr const char* noteStyle =
    "a note reference's runs carry the reference style, whose format the reader gives them";
constexpr const char* noteMark = "the reader makes a note mark of the number that starts a note's text";
constexpr const char* metafilePng =
    "a metafile is written as its PNG rendering (where no renderer is at hand, as itself)";
constexpr const char* toggle = "bold set as the opposite of the style's reads back as the style's value";
constexpr const char* codePage =
    "UTF-16 text reads back as the font's 8-bit characters, or as a character record, or as '?' where the font's "
    "code page lacks it";
constexpr const char* shortFontName = "the reader shortens font names that end in a weight or script word";
constexpr const char* headerOrder = "headers and footers come back in the order of their slots";
constexpr const char* fieldAfterMark = "a field that ends after the text's last mark ends in a paragraph of its own";
constexpr const char* textBoxes = "text boxes are not written";
constexpr const char* fieldWithoutEnd =
    "a field that never ends (a damaged file) is written closed at the end of the main text, which reads back in "
    "fewer paragraphs";
constexpr const char* headerLeftOpen =
    "a header left open to the end of a damaged file reads back with another paragraph's format";
constexpr const char* notesInHeader =
    "notes referenced from a header or footer (a damaged file left its footer open over them) are not written: a "
    "Word file keeps no notes there";
constexpr const char* lockedAspect = "a picture whose aspect ratio is locked is written with one scale for both sides";
constexpr const char* firstStyleInTables =
    "table paragraphs in a document's first style, when that style is not \"Normal\", read back in \"Normal\"";

// Files whose round trip differs, and why.
const std::map<std::string, const char*> roundTripDifferences = {
    {"tika__testWORD_embedded_rtf", metafilePng},
    {"tika__testMSEquation-govdocs-863534", metafilePng},
    {"poi__word_with_embeded", metafilePng},
    {"poi__vector_image", metafilePng},
    {"poi__equation", metafilePng},
    {"poi__FloatingPictures", metafilePng},
    {"char_upper_ranges", codePage},
    {"flat_frames", lockedAspect},
    {"found-field-past-the-document", fieldWithoutEnd},
    {"found-footer-left-open", headerLeftOpen},
    {"section-without-paragraphs", notesInHeader},
    {"note-reference-in-footer", notesInHeader},
    {"sections", noteMark},
    {"objects", noteMark},
    {"flat_notes", noteStyle},
    {"document_sections", headerOrder},
    {"features", noteStyle},
    {"fields", noteStyle},
    {"fields_and_notes", noteStyle},
    {"footnotes", noteMark},
    {"format-corpus__PDF-Sample-Document-Fully-Featured-Layout", noteStyle},
    {"greek-fcharset", shortFontName},
    {"scripts", shortFontName},
    {"image_from_strings", metafilePng},
    {"inline_mix", noteStyle},
    {"mammoth__endnotes", noteStyle},
    {"mammoth__footnotes", noteStyle},
    {"noteref", noteStyle},
    {"odfdo__note", noteStyle},
    {"odfdo__table", noteStyle},
    {"odfdo__text2", shortFontName},
    {"old3_from_web", metafilePng},
    {"package", noteStyle},
    {"pandoc__endnote", noteStyle},
    {"pandoc__footnote", noteStyle},
    {"pandoc__notes", noteStyle},
    {"pandoc__unicode", codePage},
    {"pictures", metafilePng},
    {"poi__Bug33519", toggle},
    {"poi__Bug50955", codePage},
    {"poi__drawing", shortFontName},
    {"poi__endingnote", noteStyle},
    {"poi__footnote", noteStyle},
    {"poi__rasp", toggle},
    {"small", noteStyle},
    {"symbol", codePage},
    {"tables_from_web1", codePage},
    {"tika__testODFwithOOo3", noteStyle},
    {"tika__testWORD_endnote_table", noteStyle},
    {"tika__testWORD_sdtInTextBox", textBoxes},
    {"tika__testWORD_various", noteStyle},
    {"toc", fieldAfterMark},
    {"odfpy__simpletable", firstStyleInTables},
    {"pandoc__simpleTableWithMultipleHeaderRows", firstStyleInTables},
    {"pandoc__table", firstStyleInTables},
    {"pandoc__tableWithCaption", firstStyleInTables},
    {"pandoc__tableWithSpans", firstStyleInTables},
    {"tika__testODTStyles3", firstStyleInTables},
    {"tika__testODT_svgTitleInStyledSpan", firstStyleInTables},
    {"flat_tables", firstStyleInTables},
    {"flat_cell_backgrounds", firstStyleInTables},
};

// A dump in a form both sides share:
// - the format line goes (the source's format is not the copy's);
// - ids of sections, fields and objects are numbered by first appearance
//   (the reader makes its own objects);
// - the character-style field goes (the writer does not write it);
// - styles are named, not numbered (the file orders them by their number
//   in the file, built-in styles first), and listed in name order;
// - fields are listed by kind only, in kind order (the reader adds them
//   story by story);
// - fonts are named, not numbered (a file keeps one byte of a font's
//   character set, so a font registered with another set reads back as the
//   same face under a number of its own);
// - lists are compared through the paragraphs that use them (the file holds
//   only the lists the text uses, under numbers of its own);
// - text that ends without a paragraph mark ends with one (the file's
//   last paragraph always has its mark);
// - objects are listed in kind order (the reader adds them story by story).
// An installed face is its family, whichever name registered it first in
// the run ("Calibri CE" from another file is Calibri in the Central European
// character set); a face that is not installed is its name.
std::string fontName(std::int32_t Font) {
  const TRegFont* f = GetFontManager()->GetFont(Font);
  if (!f) return std::to_string(Font);
  if (f->Bound) return GetFontManager()->GetFamily(f->Family)->Name;
  return f->Name;
}

// A main text that ends with a table row: the file has a paragraph mark
// after the row (its text ends outside a table), read back as an empty
// paragraph. An empty last paragraph after a row goes on both sides.
void dropMarkAfterLastRow(std::vector<std::string>& Lines) {
  std::vector<std::size_t> mainPars;
  for (std::size_t i = 0; i < Lines.size(); ++i)
    if (Lines[i].rfind("par ", 0) == 0 && Lines[i].find(" story=main ") != std::string::npos) mainPars.push_back(i);
  if (mainPars.size() < 2) return;
  const std::size_t last = mainPars.back(), before = mainPars[mainPars.size() - 2];
  std::size_t end = last + 1;
  while (end < Lines.size() && Lines[end].rfind("  ", 0) == 0) ++end;
  for (std::size_t i = last + 1; i < end; ++i)
    if (Lines[i] != "  {23:2}" && Lines[i] != "  ") return;
  bool rowEnd = false;
  for (std::size_t i = before + 1; i < last; ++i) rowEnd = rowEnd || Lines[i].find("{27:") != std::string::npos;
  if (!rowEnd) return;
  Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(last), Lines.begin() + static_cast<std::ptrdiff_t>(end));
  static const std::regex mainCount(R"( main=(\d+))");
  for (std::string& l : Lines) {
    std::smatch m;
    if (l.rfind("stories ", 0) == 0 && std::regex_search(l, m, mainCount)) {
      l = std::string(m.prefix()) + " main=" + std::to_string(std::stoi(m[1].str()) - 1) + std::string(m.suffix());
      break;
    }
  }
}

std::string normalise(const std::string& Dump) {
  std::istringstream in(Dump);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  dropMarkAfterLastRow(lines);
  // Style names by index.
  std::map<std::string, std::string> styleName;
  static const std::regex styleLine(R"(^  style (\d+) (".*") builtin=(-?\d+) based=(-?\d+) next=(-?\d+)$)");
  for (const std::string& l : lines) {
    std::smatch m;
    if (std::regex_match(l, m, styleLine)) styleName[m[1]] = m[2];
  }
  auto nameOf = [&](const std::string& i) {
    const auto it = styleName.find(i);
    return it == styleName.end() ? i : it->second;
  };
  std::map<std::string, int> ids;
  static const std::regex idRecord(R"(\{(25|27|28|29|30|31):(-?\d+)\})");
  static const std::regex charStyle(R"(\{8:-?\d+\})");
  static const std::regex styleField(R"( p14=(-?\d+))");
  static const std::regex listField(R"( p17=(-?\d+))");
  static const std::regex fontRecord(R"(\{0:(-?\d+)\})");
  std::vector<std::string> out, styles, fields, objects;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string l = lines[i];
    if (i == 0 && l.rfind("format ", 0) == 0) continue;
    if (l.rfind("stories ", 0) == 0) l = std::regex_replace(l, std::regex(R"( headers-footers=\d+)"), "");
    std::smatch m;
    if (std::regex_match(l, m, styleLine)) {
      styles.push_back("  style " + std::string(m[2]) + " builtin=" + std::string(m[3]) + " based=" +
                       nameOf(m[4]) + " next=" + nameOf(m[5]));
      continue;
    }
    if (l.rfind("lists ", 0) == 0 || l.rfind("  list ", 0) == 0) continue;
    if (std::regex_search(l, m, listField)) {
      const int n = ids.try_emplace("17:" + m[1].str(), static_cast<int>(ids.size())).first->second;
      l = std::string(m.prefix()) + " p17=#" + std::to_string(n) + std::string(m.suffix());
    }
    if (l.rfind("  object ", 0) == 0) {
      objects.push_back(l.substr(l.find(' ', 9)));
      continue;
    }
    if (l.rfind("  field ", 0) == 0) {
      fields.push_back(l.substr(l.find(" kind=")));
      continue;
    }
    if (std::regex_search(l, m, styleField)) l = std::string(m.prefix()) + " p14=" + nameOf(m[1]) + std::string(m.suffix());
    else if (l.rfind("par ", 0) == 0) l += " p14=" + nameOf(std::to_string(DefaultParFormat.StyleIndex));
    {
      std::string named;
      auto at = l.cbegin();
      for (std::sregex_iterator it(l.begin(), l.end(), fontRecord), end; it != end; ++it) {
        named.append(at, (*it)[0].first);
        named += "{0:" + fontName(std::stoi((*it)[1].str())) + "}";
        at = (*it)[0].second;
      }
      named.append(at, l.cend());
      // A font record that names the face already in force says nothing.
      l.clear();
      std::string face = fontName(DefaultCharFormat.Font);
      static const std::regex named_(R"(\{0:([^}]*)\})");
      auto from = named.cbegin();
      for (std::sregex_iterator it(named.begin(), named.end(), named_), end; it != end; ++it) {
        l.append(from, (*it)[0].first);
        if ((*it)[1].str() != face) l += (*it)[0].str();
        face = (*it)[1].str();
        from = (*it)[0].second;
      }
      l.append(from, named.cend());
    }
    l = std::regex_replace(l, charStyle, "");
    if (l.rfind("par ", 0) == 0) {
      // Paragraphs are told apart by their place (the numbers move when a
      // closing paragraph goes, below); the fields of a paragraph's format in one order.
      const std::size_t colon = l.find("format:") + 7;
      std::istringstream fields(l.substr(colon));
      std::vector<std::string> parts;
      for (std::string f; fields >> f;) parts.push_back(f);
      std::sort(parts.begin(), parts.end());
      l.resize(colon);
      for (const std::string& f : parts) l += " " + f;
      l = std::regex_replace(l, std::regex(R"(^par \d+ )"), "par ");
    }
    // Text split where a record went joins again.
    for (std::size_t q; (q = l.find("\"\"")) != std::string::npos && l.rfind("  ", 0) == 0;) l.erase(q, 2);
    std::string renumbered;
    auto from = l.cbegin();
    for (std::sregex_iterator it(l.begin(), l.end(), idRecord), end; it != end; ++it) {
      const std::string key = (*it)[1].str() == "31" ? "30:" + (*it)[2].str() : (*it)[1].str() + ":" + (*it)[2].str();
      const int n = ids.try_emplace(key, static_cast<int>(ids.size())).first->second;
      renumbered.append(from, (*it)[0].first);
      renumbered += "{" + (*it)[1].str() + ":#" + std::to_string(n) + "}";
      from = (*it)[0].second;
    }
    renumbered.append(from, l.cend());
    out.push_back(renumbered);
  }
  std::vector<std::string> joined = std::move(out);
  // The main text's last paragraph has its mark.
  for (std::size_t i = joined.size(); i-- > 0;) {
    if (joined[i].rfind("par ", 0) != 0 || joined[i].find("story=main") == std::string::npos) continue;
    if (i + 1 < joined.size() && joined[i + 1].find("{23:2}") == std::string::npos &&
        joined[i + 1].find("{25:") == std::string::npos && joined[i + 1].find("{27:") == std::string::npos &&
        joined[i + 1].find("{26:") == std::string::npos)
      joined[i + 1] += "{23:2}";
    break;
  }
  std::sort(styles.begin(), styles.end());
  std::sort(fields.begin(), fields.end());
  std::sort(objects.begin(), objects.end());
  std::string text;
  for (const auto* part : {&joined, &styles, &fields, &objects})
    for (const std::string& l : *part) text += l + "\n";
  return text;
}

std::vector<fs::path> documents() {
  std::vector<fs::path> files;
  const fs::path corpus = testsupport::SharedDir() / "corpus";
  const fs::path fixtures = testsupport::SourceDir() / "tests/fixtures";
  for (const fs::path& root : {corpus, fixtures}) {
    if (!fs::exists(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".rtf" || ext == ".doc" || ext == ".docx" || ext == ".odt") files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(WordRoundTrip, EveryDocumentWeReadReadsBackTheSame) {
  SKIP_WITHOUT_CORPUS(testsupport::SharedDir() / "corpus");
  docformatstest::TQuietScope scope;
  FileServices() = TFileServices{};
  FileServices().Quiet = true;
  int compared = 0;
  std::vector<std::string> differing;
  for (const fs::path& file : documents()) {
    bool ok = false;
    auto doc = docformatstest::LoadFile(file.string(), &ok);
    if (!ok) continue;
    const std::string before = DumpDocument(*doc);
    const std::string bytes = wordwritertest::SaveDoc(*doc);
    ASSERT_FALSE(bytes.empty()) << file;
    // Saving leaves the document as it was.
    EXPECT_EQ(DumpDocument(*doc), before) << file;
    bool reread = false;
    auto copy = docformatstest::LoadBytes(bytes, dfDoc, &reread);
    ASSERT_TRUE(reread) << file;
    ++compared;
    const std::string stem = file.stem().string();
    const std::string a = normalise(before), b = normalise(DumpDocument(*copy));
    if (roundTripDifferences.count(stem) || a == b) continue;
    // The first line that differs says what.
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    while (std::getline(ia, la) && std::getline(ib, lb) && la == lb) {
    }
    differing.push_back(file.filename().string() + "\n    - " + la.substr(0, 160) + "\n    + " + lb.substr(0, 160));
  }
  EXPECT_GT(compared, 100);
  std::string list;
  for (const std::string& f : differing) list += f + "\n";
  EXPECT_TRUE(differing.empty()) << differing.size() << " documents differ after the round trip:\n" << list;
}
