// RTF documents written by other programs: every one opens, and its text
// matches what pandoc reads from it (tests/fixtures/rtf-corpus-text), word for
// word, once the differences named below are taken out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "files/DocFormats.h"
#include "platform/nls/CodePages.h"
#include "tests/files/rtf/RtfTestSupport.h"
#include "tests/support/Corpus.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace rtftest;

namespace {

// Our text of the main text and the notes. Differences from pandoc's reading
// that hold for every file are taken out here:
// - pandoc's plain text leaves out headers and footers: their story is not read;
// - pandoc keeps the result of hyperlink fields only (a page reference, an
//   author, a form field or a table of contents shows nothing, unless it lies
//   in a hyperlink); we keep every result the file holds, and an empty one is
//   "?": the results of other code fields are not read.
std::string ourText(TDoc& doc) {
  std::u16string out;
  const std::int32_t last = doc.GetStoryLastPar(StoryEndnotes);
  // Open code fields whose result is left out, and open hyperlinks (whose
  // whole result pandoc keeps, fields inside them included).
  std::set<std::int32_t> hidden, links;
  for (std::int32_t p = 0; p <= last; ++p) {
    TPar* par = doc.GetPar(p);
    const std::u16string wide = par->GetWideText();
    const auto* data = reinterpret_cast<const std::uint8_t*>(par->Content.Data);
    const auto* text = reinterpret_cast<const std::uint8_t*>(par->CharText().Data);
    std::int32_t index = 0;
    for (std::int32_t pos = 0; pos < par->Content.Size;) {
      std::uint8_t kind = 0;
      if (data[pos] != 0) {
        kind = 255;
        ++pos;
      } else {
        const TContentRecord r = ReadContentRecord(data, pos);
        pos += ContentRecordSize;
        if (r.Code == ccFieldStart || r.Code == ccFieldEnd) {
          const auto* f = doc.Refs.GetAs<TField>(r.GetValue());
          if (f && f->Kind == FieldKindCode) {
            std::set<std::int32_t>& open = f->FieldType == ftHyperlink ? links : hidden;
            if (r.Code == ccFieldStart)
              open.insert(r.GetValue());
            else
              open.erase(r.GetValue());
          }
          continue;
        }
        if (!IsCharCode(r.Code)) continue;
        kind = text[index];
      }
      const char16_t ch = static_cast<std::size_t>(index) < wide.size() ? wide[static_cast<std::size_t>(index)] : u' ';
      ++index;
      if (!hidden.empty() && links.empty()) continue;
      switch (kind) {
        case 255:
        case ctWideChar: out += ch; break;
        case scEmDash: out += u'\u2014'; break;
        case scEnDash: out += u'\u2013'; break;
        case scNonBreakingHyphen: out += u'-'; break;
        case scOptionalHyphen:
        case scNoteReference: break;
        default: out += u' '; break;
      }
    }
    out += u'\n';
  }
  return WideToUtf8(out);
}

// pandoc's plain text without its own marks: list labels at the start of a
// line or of a table cell, note markers "[1]", super- and subscript and
// strike-through marks, and characters written as super- or subscripts.
std::string pandocText(std::string s) {
  s = std::regex_replace(
      s, std::regex(R"((^|\n|\|)[ \t]*([-*+]|\(?[0-9]+[.)]|\(?[a-zA-Z][.)]|\(?[ivxlcdmIVXLCDM]+[.)])[ \t]+)"), "$1 ");
  s = std::regex_replace(s, std::regex(R"(\[[0-9]+\])"), " ");
  auto replaceAll = [&](const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  };
  for (const char* mark : {"~~", "^(", ")^", "~(", ")~"}) replaceAll(mark, " ");
  replaceAll("_(", "");
  static const char* const raised[] = {"\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074",
                                       "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
  for (int d = 0; d < 10; ++d) {
    replaceAll(raised[d], std::string(1, static_cast<char>('0' + d)));
    replaceAll(std::string("\xe2\x82") + static_cast<char>(0x80 + d), std::string(1, static_cast<char>('0' + d)));
  }
  replaceAll("\u207b", "-");
  replaceAll("\u207a", "+");
  replaceAll("\u207d", "(");
  replaceAll("\u207e", ")");
  return s;
}

// Words: split at white space (no-break spaces included), punctuation and
// pandoc's table rules stripped from both ends.
std::multiset<std::string> words(const std::string& text, bool foldCase) {
  std::string s = text;
  for (std::size_t at; (at = s.find("\xc2\xa0")) != std::string::npos;) s.replace(at, 2, " ");
  std::multiset<std::string> out;
  const std::string strip = "*_|+-=[](){}#>`:.,;!?\"'~^";
  const std::vector<std::string> quotes = {"\u201c", "\u201d", "\u2018", "\u2019"};
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    std::size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    std::string w = s.substr(i, j - i);
    i = j;
    for (bool changed = true; changed;) {
      changed = false;
      while (!w.empty() && strip.find(w.front()) != std::string::npos) w.erase(0, 1), changed = true;
      while (!w.empty() && strip.find(w.back()) != std::string::npos) w.pop_back(), changed = true;
      for (const std::string& q : quotes) {
        if (w.size() >= q.size() && w.compare(0, q.size(), q) == 0) w.erase(0, q.size()), changed = true;
        if (w.size() >= q.size() && w.compare(w.size() - q.size(), q.size(), q) == 0)
          w.erase(w.size() - q.size()), changed = true;
      }
    }
    if (w.empty()) continue;
    if (foldCase)
      for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    out.insert(w);
  }
  return out;
}

std::string join(const std::multiset<std::string>& s) {
  std::string out;
  for (const std::string& w : s) out += "[" + w + "] ";
  return out;
}

// What a file's comparison allows beyond the rules above, and why.
struct TKnownDifference {
  const char* why;
  bool foldCase = false;           // pandoc applies small and all capitals to the text
  bool pandocLosesText = false;    // pandoc's words are a part of ours
  bool skip = false;               // not a Western code page: opened, not compared
  std::vector<std::string> oursOnly{};
  std::vector<std::string> pandocOnly{};
};

const std::map<std::string, TKnownDifference>& knownDifferences() {
  static const std::map<std::string, TKnownDifference> m = {
      {"phprtflite/chess_tournament.rtf",
       {"pandoc gives up on the first table and writes [TABLE] for it", false, true, false, {}, {"TABLE"}}},
      {"phprtflite/footnotes.rtf", {"pandoc loses the text after the first note", false, true}},
      {"phprtflite/nested_tables.rtf", {"pandoc leaves out the text of nested tables", false, true}},
      {"rtf2xml/caps_mixed.rtf", {"pandoc writes capitals for \\caps; the text keeps its letters", true}},
      {"rtf2xml/old3_from_web.rtf",
       {"pandoc writes capitals for \\caps, loses text after the first table and writes super- and subscripts "
        "inside words in a notation of its own",
        true}},
      {"rtf2xml/named_styles.rtf",
       {"pandoc takes the text \"palpha\" of a style definition into the body; the style sheet's stray text is "
        "dropped",
        false, false, false, {"Style-3"}, {"palphaStyle-3"}}},
      {"rtf2xml/char_upper_ranges_hex.rtf",
       {"a \\mac file: the Macintosh table of the core services maps to Latin-1, so the Mac characters that "
        "Latin-1 lacks come out as other bytes (pandoc reads some of these wrongly too)",
        false, false, false,
        {"2020", "Î:00152", "Ù:0178", "Ü:2039", "Ý:203A", "à::2021", "õ:0131", "ö:02C6", "ù:0D28", "ú:0D29",
         "û:0D2A", "ý:02DD", "ÿ:02C7"},
        {"Ý:2020", "Œ:00152", "Ÿ:0178", "Ð:2039", "ð:203A", "ý::2021", "ı:0131", "ˆ:02C6", "˘:0D28", "˙:0D29",
         "˚:0D2A", "˝:02DD", "ˇ:02C7"}}},
      {"rtf2xml/inline_mix.rtf",
       {"pandoc writes capitals for \\caps, and leaves out hidden text (\\v), which is no word of the reader",
        true, false, false, {"hidden::all"}, {"all"}}},
      {"rtf2xml/japanese.rtf", {"Shift-JIS and Unicode text, not a Western code page", false, false, true}},
  };
  return m;
}

std::vector<fs::path> corpusFiles() {
  std::vector<fs::path> files;
  const fs::path dir = testsupport::SharedDir() / "corpus" / "rtf";
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".rtf") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::unique_ptr<TDoc> loadFile(const fs::path& file) {
  auto doc = std::make_unique<TDoc>(true);
  doc->EnsureFinalMark = 1;
  // Other test processes read the same corpus files at the same time and hold
  // them as open documents do: read from a copy without asking.
  doc->NoCopyQuestion = 1;
  TDocOpeningOptions o;
  o.FileName = file.string();
  o.Format = dfDetect;
  if (!LoadDocument(*doc, o)) return nullptr;
  return doc;
}

}  // namespace

TEST(RtfCorpus, EveryFileOpensAndReadsAsPandocReadsIt) {
  const fs::path corpus = testsupport::SharedDir() / "corpus" / "rtf";
  SKIP_WITHOUT_CORPUS(corpus);
  TQuietHost host;
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  const std::vector<fs::path> files = corpusFiles();
  std::size_t compared = 0;
  for (const fs::path& file : files) {
    const std::string rel = fs::relative(file, corpus).generic_string();
    SCOPED_TRACE(rel);
    auto doc = loadFile(file);
    ASSERT_TRUE(doc) << "does not open";
    EXPECT_EQ(doc->Format, dfRtf);
    EXPECT_TRUE(host.Shown.empty()) << host.Shown.front();
    const fs::path expected =
        testsupport::SourceDir() / "tests/fixtures/rtf-corpus-text" / fs::path(rel).replace_extension(".txt");
    ASSERT_TRUE(fs::exists(expected));
    const auto known = knownDifferences().find(rel);
    const TKnownDifference none{""};
    const TKnownDifference& k = known != knownDifferences().end() ? known->second : none;
    if (k.skip) continue;
    std::multiset<std::string> ours = words(ourText(*doc), k.foldCase);
    std::multiset<std::string> theirs = words(pandocText(testsupport::ReadFile(expected)), k.foldCase);
    if (rel == "rtf2xml/old3_from_web.rtf") {
      // Words such as "mgO_(2)kg^(-1)" cannot be matched word for word: every
      // word of letters pandoc reads must occur in our text.
      std::string folded = ourText(*doc);
      for (char& ch : folded) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      for (const std::string& w : theirs)
        if (std::all_of(w.begin(), w.end(), [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); })) {
          EXPECT_NE(folded.find(w), std::string::npos) << w;
        }
      ++compared;
      continue;
    }
    for (const std::string& w : k.oursOnly) {
      auto it = ours.find(w);
      ASSERT_NE(it, ours.end()) << "expected difference not seen: " << w << " (" << k.why << ")";
      ours.erase(it);
    }
    for (const std::string& w : k.pandocOnly) {
      auto it = theirs.find(w);
      ASSERT_NE(it, theirs.end()) << "expected difference not seen: " << w << " (" << k.why << ")";
      theirs.erase(it);
    }
    std::multiset<std::string> onlyOurs, onlyTheirs;
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::inserter(onlyOurs, onlyOurs.end()));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                        std::inserter(onlyTheirs, onlyTheirs.end()));
    EXPECT_TRUE(onlyTheirs.empty()) << "pandoc only: " << join(onlyTheirs);
    if (k.pandocLosesText)
      EXPECT_FALSE(onlyOurs.empty()) << "no longer differs: " << k.why;
    else
      EXPECT_TRUE(onlyOurs.empty()) << "ours only: " << join(onlyOurs);
    ++compared;
  }
  EXPECT_GE(compared, files.size() - 1);
  SetMessageBoxHost(previous);
}

TEST(RtfCorpus, JapaneseTextComesThroughItsUnicodeForm) {
  const fs::path file = testsupport::SharedDir() / "corpus/rtf/rtf2xml/japanese.rtf";
  SKIP_WITHOUT_CORPUS(file);
  TQuietHost host;
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  auto doc = loadFile(file);
  ASSERT_TRUE(doc);
  const std::string text = ourText(*doc);
  EXPECT_NE(text.find("NeoOffice/J は Mac OS X 用の機能豊富なオフィス・ソフト"), std::string::npos);
  EXPECT_NE(text.find("利用可能な言語"), std::string::npos);
  SetMessageBoxHost(previous);
}
