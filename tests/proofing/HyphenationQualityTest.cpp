// The quality of the shipped hyphenation module with the engine's rule: real
// words of each language break where a dictionary breaks them, and a sample
// of each language's word list never gets a break that the language's own
// patterns forbid, while most words that may break get a break.
//
// tests/tools/hyphenation-measure.py measures `qdoc hyphenate` the same way
// on the words of the lists this sample leaves out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "core/utils/Locale.h"
#include "proofing/Hyphenation.h"
#include "proofing/HyphenationConverter.h"
#include "proofing/WordCase.h"

namespace {

// The build's program data: app/Quillora/ beside the tests.
std::string QualityModulePath() {
  return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().parent_path() / "app" /
          "Quillora" / "Hyphenation.dat")
      .string();
}

std::string ReadPatternFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A word of UTF-8 in Windows-1252; empty when it does not fit.
std::string QualityWord1252(const std::string& Utf8) {
  std::u16string wide, back;
  Utf8ToWide(Utf8, wide);
  std::string out;
  WideToAnsiCP(wide, 1252, out);
  AnsiToWideCP(out, 1252, back);
  return back == wide ? out : std::string();
}

// The word with a hyphen after each position.
std::string Hyphenated(const std::string& Word, const std::vector<std::int32_t>& Positions) {
  std::string out;
  std::size_t from = 0;
  for (std::int32_t p : Positions) {
    out += Word.substr(from, static_cast<std::size_t>(p) - from) + "-";
    from = static_cast<std::size_t>(p);
  }
  return out + Word.substr(from);
}

// The verdict of a TeX pattern file: every pattern wherever it matches, the
// largest value at a gap decides (odd allows), and the file's shortest first
// and last parts.
class TPatternVerdict {
 public:
  explicit TPatternVerdict(const std::string& File) {
    std::vector<std::string> patterns;
    THyphConversionReport report;
    std::string error;
    Read = ConvertHyphPatterns(ReadPatternFile(File), patterns, report, error) && !patterns.empty();
    leftMin_ = report.LeftHyphenMin;
    rightMin_ = report.RightHyphenMin;
    for (const std::string& p : patterns) {
      std::string letters;
      std::vector<std::int8_t> values{0};
      for (char c : p) {
        if (c >= '0' && c <= '9') {
          values.back() = std::max<std::int8_t>(values.back(), static_cast<std::int8_t>(c - '0'));
        } else {
          letters += c;
          values.push_back(0);
        }
      }
      longest_ = std::max(longest_, letters.size());
      auto [it, added] = patterns_.emplace(letters, values);
      if (!added)
        for (std::size_t k = 0; k < values.size(); ++k) it->second[k] = std::max(it->second[k], values[k]);
    }
  }
  bool Read = false;

  // Whether a hyphen may follow the first p letters of the lower-case word,
  // for each p.
  std::vector<bool> Allowed(const std::string& W) const {
    const std::string dotted = "." + W + ".";
    std::vector<std::int8_t> v(dotted.size() + 1, 0);
    for (std::size_t i = 0; i < dotted.size(); ++i)
      for (std::size_t n = 1; n <= longest_ && i + n <= dotted.size(); ++n) {
        auto it = patterns_.find(dotted.substr(i, n));
        if (it == patterns_.end()) continue;
        for (std::size_t k = 0; k < it->second.size(); ++k) v[i + k] = std::max(v[i + k], it->second[k]);
      }
    std::vector<bool> allowed(W.size() + 1, false);
    for (std::size_t p = static_cast<std::size_t>(leftMin_); p + static_cast<std::size_t>(rightMin_) <= W.size(); ++p)
      allowed[p] = v[p + 1] % 2 == 1;
    return allowed;
  }

 private:
  std::unordered_map<std::string, std::vector<std::int8_t>> patterns_;
  std::size_t longest_ = 0;
  std::int32_t leftMin_ = 2, rightMin_ = 2;
};

struct TLanguage {
  std::int32_t Lang;
  const char* Patterns;
  const char* Words;
  std::size_t Every;  // the sample: every n-th line of the list
};
constexpr TLanguage Languages[] = {
    {9, "/usr/share/hyphen/hyph_en_US.dic", "/usr/share/dict/american-english", 17},
    {7, "/usr/share/hyphen/hyph_de_DE.dic", "/usr/share/dict/ngerman", 101},
    {12, "/usr/share/hyphen/hyph_fr.dic", "/usr/share/dict/french", 101},
    {10, "/usr/share/hyphen/hyph_es_ES.dic", "/usr/share/dict/spanish", 23},
};

class HyphenationQuality : public ::testing::Test {
 protected:
  void SetUp() override {
    Manager = std::make_unique<THyphManager>(QualityModulePath());
    if (!Manager->Loaded) GTEST_SKIP() << "no hyphenation module was made";
  }
  // The engine's breaks of a UTF-8 word, as in the word.
  std::string Breaks(std::int32_t Lang, const std::string& Word) {
    const std::string w = QualityWord1252(Word);
    std::vector<std::int32_t> positions;
    Manager->GetLangData(Lang)->Hyphenate(w, positions);
    std::string out;
    WideToUtf8(ToWide1252(Hyphenated(w, positions)), out);
    return out;
  }
  static std::u16string ToWide1252(const std::string& S) {
    std::u16string wide;
    AnsiToWideCP(S, 1252, wide);
    return wide;
  }
  std::unique_ptr<THyphManager> Manager;
};

}  // namespace

// Words a dictionary breaks the same way; among them the words that broke
// wrongly before (mat-hematics, abstr-act, som-et-hing, hyp-hen-ation,
// ac-ti-ons, entwi-cklung, book-sell-er with a last part too short) and words
// whose syllable breaks stand as they are (wa-ter, Kin-der, Gar-di-nen).
TEST_F(HyphenationQuality, RealWordsBreakWhereADictionaryBreaksThem) {
  struct TCase {
    std::int32_t Lang;
    const char* Word;
    const char* Expected;
  } cases[] = {
      {9, "mathematics", "math-e-mat-ics"},
      {9, "abstract", "abstract"},
      {9, "something", "some-thing"},
      {9, "hyphenation", "hyphen-ation"},
      {9, "actions", "ac-tions"},
      {9, "bookseller", "book-seller"},
      {9, "dictionary", "dic-tio-nary"},
      {9, "information", "in-for-ma-tion"},
      {9, "international", "in-ter-na-tional"},
      {9, "understanding", "un-der-stand-ing"},
      {9, "development", "de-vel-op-ment"},
      {9, "government", "gov-ern-ment"},
      {9, "characters", "char-ac-ters"},
      {9, "automatically", "au-to-mat-i-cally"},
      {9, "knowledge", "knowl-edge"},
      {9, "paragraph", "para-graph"},
      {9, "typewriter", "type-writer"},
      {9, "beautiful", "beau-ti-ful"},
      {9, "water", "wa-ter"},
      {9, "happen", "hap-pen"},
      {9, "Justified", "Jus-ti-fied"},
      {7, "Entwicklung", "Entwick-lung"},
      {7, "Kinder", "Kin-der"},
      {7, "Gardinen", "Gar-di-nen"},
      {7, "Silbentrennung", "Sil-ben-tren-nung"},
      {7, "Wörterbuch", "Wör-ter-buch"},
      {7, "Bundesregierung", "Bun-des-re-gie-rung"},
      {7, "Übersetzung", "Über-set-zung"},
      {7, "Wissenschaft", "Wis-sen-schaft"},
      {7, "Mitteilung", "Mit-tei-lung"},
      {7, "Geschwindigkeit", "Geschwin-dig-keit"},
      {7, "Verantwortung", "Verantwor-tung"},
      {12, "dictionnaire", "dic-tion-naire"},
      {12, "ordinateur", "or-di-na-teur"},
      {12, "gouvernement", "gou-ver-ne-ment"},
      {12, "développement", "dé-ve-lop-pe-ment"},
      {12, "bibliothèque", "biblio-thèque"},
      {12, "particulièrement", "par-ti-cu-liè-re-ment"},
      {12, "information", "in-for-ma-tion"},
      {10, "diccionario", "dic-cio-na-rio"},
      {10, "ordenador", "or-de-na-dor"},
      {10, "información", "in-for-ma-ción"},
      {10, "constitución", "cons-ti-tu-ción"},
      {10, "conocimiento", "co-no-ci-miento"},
      {10, "particularmente", "par-ti-cu-lar-mente"},
      {10, "desarrollo", "de-sa-rrollo"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Breaks(c.Lang, c.Word), c.Expected) << c.Word;
}

// A sample of a few thousand words of seven letters or more per language:
// no break that the language's patterns forbid, and at least 70 % of the
// words the patterns let break get a break.
TEST_F(HyphenationQuality, WordListsGetNoBreakThePatternsForbid) {
  for (const TLanguage& language : Languages) {
    if (!std::filesystem::exists(language.Patterns) || !std::filesystem::exists(language.Words)) continue;
    const TPatternVerdict verdict(language.Patterns);
    ASSERT_TRUE(verdict.Read) << language.Patterns;
    TLangHyphData* data = Manager->GetLangData(language.Lang);
    ASSERT_TRUE(data->HasModuleData) << language.Lang;
    std::ifstream in(language.Words);
    std::string line;
    std::size_t n = 0, words = 0, breakable = 0, broken = 0;
    std::vector<std::string> forbidden;
    std::vector<std::int32_t> positions;
    while (std::getline(in, line)) {
      if (n++ % language.Every) continue;
      std::string w = QualityWord1252(line);
      if (w.size() < 7 || std::any_of(w.begin(), w.end(), [](char c) { return c == '\'' || c == '-' || c == ' '; }))
        continue;
      w = LowerCase8(w);
      ++words;
      data->Hyphenate(w, positions);
      const std::vector<bool> allowed = verdict.Allowed(w);
      for (std::int32_t p : positions)
        if (!allowed[static_cast<std::size_t>(p)]) {
          forbidden.push_back(line + ": " + Hyphenated(w, positions));
          break;
        }
      if (std::find(allowed.begin(), allowed.end(), true) != allowed.end()) {
        ++breakable;
        broken += !positions.empty();
      }
    }
    EXPECT_GT(words, 1000u) << language.Words;
    EXPECT_EQ(forbidden.size(), 0u) << language.Words << ", first: " << (forbidden.empty() ? "" : forbidden.front());
    EXPECT_GE(broken * 100, breakable * 70) << language.Words << ": " << broken << " of " << breakable;
  }
}
