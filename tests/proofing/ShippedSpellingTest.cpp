// The English lexicons made from the Debian word lists and the checker over
// the system's spelling engine, judged against the lists and the engine's
// own command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/settings/Options.h"
#include "core/utils/Locale.h"
#include "document/model/Par.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordCase.h"
#include "proofing/WordListResources.h"
#include "tests/document/TextDocFixture.h"
#include "tests/proofing/SpellcheckTestSupport.h"

namespace {

std::filesystem::path ShippedFolder() { return ShippedSpellcheckFolder(); }

// Gives one entry per non-empty line, in file order. A file that cannot be opened gives an empty
// vector instead of an error, so the tests set a lower bound on the number of words they got from
// it.
std::vector<std::string> ReadList(const std::string& Path) {
  std::vector<std::string> out;
  std::ifstream in(Path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(line);
  return out;
}

// Goes from UTF-8 through UTF-16 to the code page of Lang, then back again. Ok is true only if the
// way back gives the same text; a letter the code page lacks is lost on the way and makes it
// false. The converted text is returned in either case, so a caller that needs an exact word has
// to look at Ok.
std::string ToAnsi(const std::string& Utf8, std::int32_t Lang, bool& Ok) {
  std::u16string wide;
  Utf8ToWide(Utf8, wide);
  std::string out;
  WideToAnsiCP(wide, GetLocaleCodePage(static_cast<LCID>(Lang)), out);
  std::u16string back;
  AnsiToWideCP(out, GetLocaleCodePage(static_cast<LCID>(Lang)), back);
  Ok = back == wide;
  return out;
}

// Options is global, so the flags are copied when the fixture is constructed, before SetUp clears
// them, and put back in TearDown. A test may therefore set flags of its own without passing them
// on to the next one.
class ShippedSpelling : public ::testing::Test {
 protected:
  std::uint16_t savedFlags = Options.Spellcheck.Flags2;
  void SetUp() override {
    Options.Spellcheck.Flags2 = 0;  // no leniency
  }
  void TearDown() override { Options.Spellcheck.Flags2 = savedFlags; }
};

}  // namespace

// Every word of a list the code page holds (every tenth under the
// sanitizers, which make the whole lists too slow).
void ExpectListAccepted(TSpellchecker& Checker, const std::string& List) {
#if defined(__SANITIZE_ADDRESS__)
  const std::size_t stride = 10;
#else
  const std::size_t stride = 1;
#endif
  const auto words = ReadList(List);
  std::int32_t refused = 0, checked = 0;
  std::string firstRefused;
  for (std::size_t i = 0; i < words.size(); i += stride) {
    bool ok = false;
    const std::string word = ToAnsi(words[i], Checker.Language, ok);
    // A word the code page cannot hold is left out of both counts, so it is neither a pass nor a
    // refusal.
    if (!ok) continue;
    ++checked;
    if (Checker.CheckWord(word, nullptr, false, nullptr, Checker.Language) != wcCorrect) {
      // Refusals are counted and only the first is kept for the message, so a broken lexicon gives
      // one failure and not one for each word of the list.
      if (!refused) firstRefused = words[i];
      ++refused;
    }
  }
  // More than nine tenths of the sampled words must really have been checked: of 100,000 words
  // more than 90,000, or with a stride of 10 more than 9,000. An empty list fails too, as 0 is not
  // greater than 0, so a list file that cannot be read does not pass unnoticed.
  EXPECT_GT(checked, static_cast<std::int32_t>(words.size() / stride) * 9 / 10) << List;
  EXPECT_EQ(refused, 0) << List << ", first refused: " << firstRefused;
}

TEST_F(ShippedSpelling, GeneratedLexiconsAcceptTheirLists) {
  const auto shipped = ShippedFolder();
  if (!std::filesystem::exists(shipped / "english.zlx")) GTEST_SKIP() << "no lexicons made (wamerican, wbritish)";
  TSpellcheckFolder folder;
  SetSpellcheckFolders({folder.User.string() + "/", shipped.string() + "/", {}});
  TSpellchecker us((shipped / "english-us.asc").string());
  TSpellchecker uk((shipped / "english-uk.asc").string());
  ASSERT_TRUE(us.LoadLexicons());
  ASSERT_TRUE(uk.LoadLexicons());
  ExpectListAccepted(us, "/usr/share/dict/american-english");
  ExpectListAccepted(uk, "/usr/share/dict/british-english");
  // Both checkers accept their whole lists, so they could still share one lexicon. The pair colour
  // and color rules that out: each checker takes one spelling and refuses the other.
  EXPECT_EQ(us.CheckWord("colour", nullptr, false, nullptr, 1033), wcMisspelt);
  EXPECT_EQ(uk.CheckWord("colour", nullptr, false, nullptr, 2057), wcCorrect);
  EXPECT_EQ(us.CheckWord("color", nullptr, false, nullptr, 1033), wcCorrect);
  EXPECT_EQ(uk.CheckWord("color", nullptr, false, nullptr, 2057), wcMisspelt);
  EXPECT_EQ(us.CheckWord("tehre", nullptr, false, nullptr, 1033), wcMisspelt);
  // A language is tested only if its definition was made. Each Misspelt entry is a real word with
  // one letter too many, such as "maisonn", and shows that the checker does not simply accept
  // everything.
  struct Other {
    const char* Definition;
    const char* List;
    const char* Misspelt;
  } others[] = {{"french.asc", "/usr/share/dict/french", "maisonn"},
                {"german.asc", "/usr/share/dict/ngerman", "Hauss"},
                {"spanish.asc", "/usr/share/dict/spanish", "casaa"}};
  for (const Other& o : others) {
    if (!std::filesystem::exists(shipped / o.Definition)) continue;
    TSpellchecker c((shipped / o.Definition).string());
    ASSERT_TRUE(c.LoadLexicons()) << o.Definition;
    ExpectListAccepted(c, o.List);
    EXPECT_EQ(c.CheckWord(o.Misspelt, nullptr, false, nullptr, c.Language), wcMisspelt) << o.Misspelt;
  }
}

// The Spanish word list holds only stems: the plurals and verb forms an
// everyday sentence is made of come from the language's hunspell dictionary.
TEST_F(ShippedSpelling, SpanishAcceptsPluralsAndVerbForms) {
  const auto shipped = ShippedFolder();
  if (!std::filesystem::exists(shipped / "spanish.asc")) GTEST_SKIP() << "no Spanish lexicon made (wspanish)";
  TSpellcheckFolder folder;
  SetSpellcheckFolders({folder.User.string() + "/", shipped.string() + "/", {}});
  TSpellchecker c((shipped / "spanish.asc").string());
  ASSERT_TRUE(c.LoadLexicons());
  bool ok = false;
  // The words go through ToAnsi because of "niños": its ñ takes two bytes in UTF-8, while the
  // checker is given text in the code page of its language.
  for (const char* word : {"casas", "hablamos", "tengo", "comiendo", "libros", "bonitas", "canciones", "niños",
                           "dijeron", "Tenemos"})
    EXPECT_EQ(c.CheckWord(ToAnsi(word, c.Language, ok), nullptr, false, nullptr, c.Language), wcCorrect) << word;
  // Correct plurals and verb forms with another s. They guard against affix rules applied twice,
  // and being plain ASCII they need no conversion.
  for (const char* word : {"casass", "hablamoss", "libross"})
    EXPECT_EQ(c.CheckWord(word, nullptr, false, nullptr, c.Language), wcMisspelt) << word;
}

// The shipped priority words, which rank suggestions, are found by the
// checker's ordered search: each lies in the list's order and is found.
TEST_F(ShippedSpelling, PriorityWordsAreInTheirListsOrder) {
  const auto shipped = ShippedFolder();
  if (!std::filesystem::exists(shipped / "english-us.asc")) GTEST_SKIP() << "no definitions made";
  TSpellcheckFolder folder;
  SetSpellcheckFolders({folder.User.string() + "/", shipped.string() + "/", {}});
  TSpellchecker us((shipped / "english-us.asc").string());
  // Loading the definition is enough here: the priority words are there without the lexicons.
  ASSERT_TRUE(us.LoadDefinition());
  const TStringList& words = us.PriorityWords();
  ASSERT_GT(words.Count, 1000);
  // The neighbours have to be compared in the language the list was sorted for; in another
  // language's order, correctly placed words could count as out of order.
  TCompareLocaleScope scope(words.Lang);
  std::int32_t outOfOrder = 0, missing = 0;
  for (std::int32_t i = 0; i < words.Count; ++i) {
    // Only a descending pair counts, so two equal neighbours are allowed. Find is tried for each
    // word as well, since a search that relies on the order can miss a word that is present.
    if (i > 0 && LocaleCompareText(words.Ref(i - 1), words.Ref(i)) > 0) ++outOfOrder;
    std::int32_t at = 0;
    if (!words.Find(words.Ref(i), at)) ++missing;
  }
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(missing, 0);
}

// The same 10,000 words go to the hunspell command and to a checker that uses the engine, both
// with the en_US dictionary. The two verdicts are compared word by word, so neither side needs a
// list of expected answers.
TEST_F(ShippedSpelling, EngineJudgesAsItsCommand) {
  if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "hunspell-en-us is not installed";
  if (std::system("command -v hunspell >/dev/null 2>&1") != 0) GTEST_SKIP() << "the hunspell command is not installed";
  TSpellcheckFolder folder;
  TSpellchecker engine(folder.Definition("hun.asc", "Language=1033\r\nEngine=hunspell", {"en_US.dic"}));
  ASSERT_TRUE(engine.LoadLexicons());
  // The definition names only "en_US.dic"; the checker has to find it in the system's folder,
  // which is also where the command below takes its dictionary from.
  EXPECT_EQ(engine.FixedLexicons.Get(0), "/usr/share/hunspell/en_US.dic");

  // List words with accents, apostrophes and capitals, and misspellings made
  // from them; only letters and apostrophes, as the command reads words.
  std::vector<std::string> words;
  const auto list = ReadList("/usr/share/dict/american-english");
  std::set<std::string> seen;
  // Every seventh list word is taken, and each may add itself and one altered form, so the 10,000
  // words are spread over much of the alphabet.
  for (std::size_t i = 0; i < list.size() && words.size() < 10000; i += 7) {
    const std::string& w = list[i];
    if (w.find_first_of("-. 0123456789") != std::string::npos) continue;
    if (seen.insert(w).second) words.push_back(w);
    std::string m = w;
    // The changes below work on single bytes. With bytes 1 and 2 both ASCII, no UTF-8 sequence is
    // cut or reordered, and the command still gets valid UTF-8.
    if (m.size() > 3 && (m[1] & 0x80) == 0 && (m[2] & 0x80) == 0) {
      // As i grows by 7, the three changes take turns. From "there" they would make "tehre"
      // (letters swapped), "thre" (one dropped) and "thxere" (one added). The result may happen to
      // be a real word; that does no harm, because only agreement between the two sides is tested.
      switch (i % 3) {
        case 0: std::swap(m[1], m[2]); break;
        case 1: m.erase(2, 1); break;
        default: m.insert(2, "x"); break;
      }
      // The size is tested again because adding w may just have filled the list; without this it
      // could reach 10,001 and fail the exact count below. The set drops a change without effect,
      // such as the two o's of "moon" swapped.
      if (words.size() < 10000 && seen.insert(m).second) words.push_back(m);
    }
  }
  ASSERT_EQ(words.size(), 10000u);
  const std::string input = (folder.Root / "words.txt").string();
  {
    // The inner block closes the stream, so all words are on disk before the command opens the
    // file.
    std::ofstream out(input);
    for (const auto& w : words) out << w << "\n";
  }
  std::set<std::string> refusedByCommand;
  // With -l the command prints only the words it refuses, one per line, and -i utf-8 tells it the
  // encoding of the file just written.
  const std::string command = "hunspell -d /usr/share/hunspell/en_US -i utf-8 -l < '" + input + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    // The line end is stripped so that the entry equals the word as it stands in the list;
    // otherwise the lookup by count further down would find nothing.
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    refusedByCommand.insert(line);
  }
  pclose(pipe);
  // Many of the words are altered, so the command must refuse a good number. Little or no output
  // means it did not do its work, and the test stops here instead of reporting thousands of
  // differences.
  ASSERT_GT(refusedByCommand.size(), 1000u);
  std::int32_t differ = 0;
  std::string example;
  for (const auto& w : words) {
    bool ok = false;
    const std::string word = ToAnsi(w, 1033, ok);
    if (!ok) continue;
    // LookupWord answers through this reference. It starts as misspelt, so a lookup that leaves it
    // untouched counts as a refusal.
    int result = wcMisspelt;
    engine.LookupWord(word, nullptr, result, nullptr, 1033);
    const bool refused = refusedByCommand.count(w) > 0;
    // Counts a difference in either direction: a word the engine refuses and the command takes, or
    // the reverse. Any result other than wcCorrect is a refusal.
    if ((result != wcCorrect) != refused) {
      if (!differ) example = w;
      ++differ;
    }
  }
  EXPECT_EQ(differ, 0) << "first difference: " << example;

  // The engine's suggestions come first (in the order of their scores).
  for (const char* w : {"speling", "recieve", "Teh", "wierd"}) {
    const std::vector<std::string> own = engine.EngineSuggest(w);
    ASSERT_FALSE(own.empty()) << w;
    TStringList suggestions;
    EXPECT_EQ(engine.CheckWord(w, nullptr, false, &suggestions, 1033), wcMisspelt) << w;
    // At most the first six suggestions are compared, or fewer if the engine has fewer: with 3 of
    // its own the first 3, with 15 the first 6. Each must be one of the engine's own; their order
    // among themselves is not tested.
    const std::size_t n = std::min<std::size_t>(own.size(), 6);
    ASSERT_GE(static_cast<std::size_t>(suggestions.Count), n) << w;
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_NE(std::find(own.begin(), own.end(), suggestions.Get(static_cast<std::int32_t>(i))), own.end())
          << w << ": " << suggestions.Get(static_cast<std::int32_t>(i));
  }
}

// A generated English document of list words with 1,000 planted misspellings
// (a letter doubled or dropped, absent from the list) and planted doubled
// words: the check of the whole document marks exactly those.
TEST_F(ShippedSpelling, PlantedMisspellingsAreMarkedExactly) {
  const auto shipped = ShippedFolder();
  if (!std::filesystem::exists(shipped / "english-us.asc")) GTEST_SKIP() << "no English lexicons were built";
  TSpellcheckFolder folder;
  SetSpellcheckFolders({folder.User.string() + "/", shipped.string() + "/", {}});
  // The pairs planted below are marked only if doubled words are checked, so this replaces the
  // zero flags of SetUp.
  Options.Spellcheck.Flags2 = 0x80 | 0x100 | soDoubledWords;
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(1033, true);
  ASSERT_NE(checker, nullptr);
  std::vector<std::string> words;
  const auto list = ReadList("/usr/share/dict/american-english");
  const std::set<std::string> known(list.begin(), list.end());
  // Only words of four or more letters from a to z are used. Byte offsets are then letter offsets,
  // no capital or apostrophe brings in other rules, and there are at least two inner letters to
  // change.
  for (const std::string& w : list)
    if (w.size() >= 4 && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; })) words.push_back(w);
  ASSERT_GT(words.size(), 20000u);
  std::uint32_t seed = 12345;
  // A generator with a fixed seed, so every run builds the same document and a failure can be
  // repeated. The unsigned arithmetic wraps by definition, and the low 8 bits, the least random
  // ones in such a generator, are dropped.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
  // Paragraphs of 60 words; every 12th word misspelt, every 50th doubled.
  std::vector<std::string> pars;
  std::set<std::pair<int, int>> planted;  // paragraph, start offset of each marked word
  int misspellings = 0, doubled = 0;
  while (misspellings < 1000) {
    std::string text;
    std::string previous;
    for (int k = 0; k < 60 && misspellings < 1000; ++k) {
      std::string w = words[next() % words.size()];
      // Drawing the same word twice in a row would make a doubled word that is not in planted. The
      // turn is skipped, so such a paragraph ends up a little shorter than 60 words.
      if (w == previous) continue;
      if (!text.empty()) text += ' ';
      // True for k = 11, 23, 35, 47 and 59, so a paragraph gets at most five misspellings and the
      // 1,000 need at least 200 paragraphs. The doubling branch is reached once in a paragraph, at
      // k = 49.
      if (k % 12 == 11) {
        // The position lies between 1 and size - 2, so the first and last letters are kept. For
        // "word" it is 1 or 2: at 1 the word becomes "woord" or "wrd".
        const std::size_t at = 1 + next() % (w.size() - 2);
        std::string m = w;
        if (next() % 2) m.insert(at, 1, m[at]); else m.erase(at, 1);
        // A change can give another real word, as "coat" without its a gives "cot". Both the list
        // and the checker are asked, because the checker may accept words the list does not hold.
        if (known.count(m) || checker->CheckWord(m, nullptr, false, nullptr, 1033) == wcCorrect) {
          text += w;  // the change made another word: left as it is
        } else {
          // Taken before the word is appended: text already ends with the separating space, so its
          // size is the offset where the word will start.
          planted.insert({static_cast<int>(pars.size()), static_cast<int>(text.size())});
          text += m;
          ++misspellings;
        }
      } else if (k % 50 == 49) {
        // The mark is expected on the second word of the pair. If "ship" goes in at offset 300,
        // the planted offset is 305, behind "ship ".
        text += w + ' ';
        planted.insert({static_cast<int>(pars.size()), static_cast<int>(text.size())});
        text += w;
        ++doubled;
      } else {
        text += w;
      }
      // Holds the unaltered word even where a misspelling was written. After a doubled word it
      // keeps the next draw from adding a third copy.
      previous = w;
    }
    pars.push_back(text);
  }
  TTextDoc d;
  for (const std::string& p : pars) d.Add(p, TParEnd::Mark, StoryMain, 1033);
  const std::int32_t last = d.doc.GetParCount() - 1;
  TFragment all{{0, 0, 0, 0}, {last, d.doc.GetPar(last)->GetLength() - 1, 0, 0}};
  SpellcheckDocument(d.doc, smRange, &all);
  std::set<std::pair<int, int>> marked;
  for (std::int32_t i = 0; i <= last; ++i) {
    const TPar* p = d.doc.GetPar(i);
    // Marks count only if the paragraph was stamped with the manager's current generation. A
    // paragraph the check did not reach is passed over, and its planted words then show up as
    // missing.
    if (p->Spell().Stamp != GetSpellcheckManager().Generation) continue;
    for (std::int32_t k = 0; k < p->GetSpellMarkCount(); ++k) marked.insert({i, p->GetSpellMark(k).From});
  }
  EXPECT_GT(doubled, 10);
  // Both sets are sorted by paragraph and offset, as set_difference requires. Something in missing
  // was planted but not marked; something in extra was marked but not planted.
  std::vector<std::pair<int, int>> missing, extra;
  std::set_difference(planted.begin(), planted.end(), marked.begin(), marked.end(), std::back_inserter(missing));
  std::set_difference(marked.begin(), marked.end(), planted.begin(), planted.end(), std::back_inserter(extra));
  // Reads the word at a position for the failure message. For the last word of a paragraph find
  // gives npos, and the huge length that results makes substr stop at the end of the text.
  auto word = [&](const std::pair<int, int>& At) {
    const std::string& t = pars[static_cast<std::size_t>(At.first)];
    return t.substr(static_cast<std::size_t>(At.second), t.find(' ', static_cast<std::size_t>(At.second)) - static_cast<std::size_t>(At.second));
  };
  EXPECT_TRUE(missing.empty()) << missing.size() << " not marked, first: " << (missing.empty() ? "" : word(missing[0]));
  EXPECT_TRUE(extra.empty()) << extra.size() << " marked besides, first: " << (extra.empty() ? "" : word(extra[0]));
  FreeSpellcheckGlobals();
}

// The English lists made at build time from the Debian packages: every
// misspelling the replacement pairs correct is one the American checker
// refuses, and every word it is corrected to one it accepts; every group of
// inflected forms holds two or more words of the American list.
TEST_F(ShippedSpelling, GeneratedEnglishListsAgreeWithTheWordList) {
  const auto shipped = ShippedFolder();
  if (!std::filesystem::exists(shipped / "english-us.asc")) GTEST_SKIP() << "no English lexicons were built";
  TSpellcheckFolder folder;
  SetSpellcheckFolders({folder.User.string() + "/", shipped.string() + "/", {}});
  TSpellchecker us((shipped / "english-us.asc").string());
  ASSERT_TRUE(us.LoadLexicons());
  // Takes two or more characters, the first a letter and the rest letters or apostrophes, so "(c)"
  // is not a word. The casts matter because isalpha is undefined for negative char values, which
  // bytes above 127 can be.
  auto isWord = [](const std::string& S) {
    return S.size() > 1 && std::isalpha(static_cast<unsigned char>(S[0])) &&
           std::all_of(S.begin(), S.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '\''; });
  };

  TStringList pairs;
  LoadTxtResource(pairs, "RplcTxt_9");
  ExpandPrefixedPairs(pairs);
  std::int32_t misspellings = 0;
  for (std::int32_t i = 0; i < pairs.Count; ++i) {
    const std::string& line = pairs.Ref(i);
    // After the expansion each line has to be a key, a tab and the replacement; the first tab
    // divides them.
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
    if (!isWord(key)) continue;  // a typed symbol
    ++misspellings;
    EXPECT_EQ(us.CheckWord(key, nullptr, false, nullptr, 1033), wcMisspelt) << key;
    // AutoCorrect also matches a lower-case key typed capitalised or in
    // capitals ("Claus" for "claus"): no such form may be a word either,
    // unless the replacement in that case is the form itself ("I" for "i").
    for (const std::string& form : {UpperCase8(key.substr(0, 1)) + key.substr(1), UpperCase8(key)}) {
      // A pair that only sets capitals has to be let through: for a key "english" with the value
      // "English", the first form is the value and the second is the value in capitals. A form
      // equal to the key was judged just above.
      if (form == key || form == value || form == UpperCase8(value)) continue;
      EXPECT_NE(us.CheckWord(form, nullptr, false, nullptr, 1033), wcCorrect) << key << " typed as " << form;
    }
    std::size_t from = 0;
    // For "a lot" the first round takes "a" and moves from to 2, the second takes "lot" and moves
    // it to 6, past the size of 5, which ends the loop.
    while (from <= value.size()) {  // "alot" becomes "a lot": each word accepted
      std::size_t to = value.find(' ', from);
      if (to == std::string::npos) to = value.size();
      const std::string w = value.substr(from, to - from);
      EXPECT_EQ(us.CheckWord(w, nullptr, false, nullptr, 1033), wcCorrect) << key << " -> " << w;
      from = to + 1;
    }
  }
  if (std::filesystem::exists("/usr/lib/python3/dist-packages/codespell_lib/data/dictionary.txt")) {
    EXPECT_GT(misspellings, 10000) << "codespell's misspellings are merged in";
  }
  EXPECT_GE(pairs.IndexOf("teh\tthe"), 0);
  EXPECT_GE(pairs.IndexOf("(c)\t\xA9"), 0);

  TStringList groups;
  LoadTxtResource(groups, "INFLECTEDFORMS_9");
  ExpandPrefixedForms(groups);
  // The pairs have been judged by now; without groups only the second half of the test is left
  // out.
  if (!groups.Count) GTEST_SKIP() << "no groups of inflected forms were made";
  std::set<std::string> american;
  // The list is UTF-8 and the groups are compared as code page text, so the words are converted
  // before they go into the set.
  for (const std::string& w : ReadList("/usr/share/dict/american-english")) {
    bool ok = false;
    const std::string ansi = ToAnsi(w, 1033, ok);
    if (ok) american.insert(ansi);
  }
  for (std::int32_t i = 0; i < groups.Count; ++i) {
    const std::string& line = groups.Ref(i);
    std::int32_t forms = 0;
    std::size_t from = 0;
    // Walks the line from comma to comma: "go,goes,went" gives three forms. An empty form, from a
    // stray comma or an empty line, fails as well, since the set holds no empty word.
    while (from <= line.size()) {
      std::size_t to = line.find(',', from);
      if (to == std::string::npos) to = line.size();
      const std::string w = line.substr(from, to - from);
      EXPECT_TRUE(american.count(w)) << w << " in " << line;
      ++forms;
      from = to + 1;
    }
    EXPECT_GE(forms, 2) << line;
  }
}

// The German, Spanish and French replacement pairs change no word their
// language's checker takes for correct, typed as the key stands, capitalised
// or in capitals (AutoCorrect matches all three), unless the pair only sets
// the word's capitals.
TEST_F(ShippedSpelling, ReplacementKeysAreNoWordsOfTheirLanguage) {
  const auto shipped = ShippedFolder();
  struct TCase {
    const char* Definition;
    const char* Pairs;
    std::int32_t Lang;
    const char* Dropped;  // a key of the hand-written list that is a word
  } cases[] = {
      {"german.asc", "RplcTxt_7", 1031, nullptr},
      {"spanish.asc", "RplcTxt_10", 3082, "peor"},
      {"french.asc", "RplcTxt_12", 1036, "oeuvre"},
  };
  std::int32_t tried = 0;
  for (const TCase& c : cases) {
    if (!std::filesystem::exists(shipped / c.Definition)) continue;
    ++tried;
    TSpellcheckFolder folder;
    SetSpellcheckFolders({folder.User.string() + "/", shipped.string() + "/", {}});
    TSpellchecker checker((shipped / c.Definition).string());
    ASSERT_TRUE(checker.LoadLexicons()) << c.Definition;
    TStringList pairs;
    LoadTxtResource(pairs, c.Pairs);
    ExpandPrefixedPairs(pairs);
    ASSERT_GT(pairs.Count, 0) << c.Pairs;
    // The language is pushed before the loop changes the case of keys and values, and popped again
    // before the next language has its turn.
    PushCompareLocale(c.Lang);
    std::int32_t words = 0;
    for (std::int32_t i = 0; i < pairs.Count; ++i) {
      const std::string& line = pairs.Ref(i);
      const std::size_t tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos) << line;
      const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
      if (key.empty() || key.find_first_of(" .()<>-0123456789") != std::string::npos) continue;  // a typed symbol
      ++words;
      // A pair that differs only in case, such as "paris" and "Paris", may have a correct word as
      // its key. It still counts in words.
      if (LowerCase8(key) == LowerCase8(value)) continue;
      for (const std::string& form : {key, UpperCase8(key.substr(0, 1)) + key.substr(1), UpperCase8(key)})
        EXPECT_NE(checker.CheckWord(form, nullptr, false, nullptr, c.Lang), wcCorrect)
            << c.Pairs << ": " << key << " typed as " << form;
    }
    PopCompareLocale();
    // Without this, a list in which every key was passed over would succeed with nothing tested.
    EXPECT_GT(words, 0) << c.Pairs << " corrects misspellings";
    // Checks both sides of the removal: the checker does accept the word, and no pair has it as
    // key. rfind from position 0 matches only at the start of the line, and the tab keeps "peor"
    // from matching a longer key such as "peores".
    if (c.Dropped) {
      EXPECT_EQ(checker.CheckWord(c.Dropped, nullptr, false, nullptr, c.Lang), wcCorrect) << c.Dropped;
      for (std::int32_t i = 0; i < pairs.Count; ++i)
        EXPECT_NE(pairs.Ref(i).rfind(std::string(c.Dropped) + "\t", 0), 0u) << c.Pairs << " keeps " << c.Dropped;
    }
    // Runs in every round, while the folder and checker of this language still exist, so the next
    // language does not start from global state left by this one.
    FreeSpellcheckGlobals();
  }
  if (!tried) GTEST_SKIP() << "no German, Spanish or French lexicons were built";
}

// With the default options (numbers are checked), the background check
// leaves ordinal numbers, everyday abbreviations and the words added by hand
// alone and marks a wrong ordinal ending.
TEST_F(ShippedSpelling, OrdinalsAndAbbreviationsAreNotMarked) {
  const auto shipped = ShippedFolder();
  if (!std::filesystem::exists(shipped / "english-us.asc")) GTEST_SKIP() << "no English lexicons were built";
  TSpellcheckFolder folder;
  SetSpellcheckFolders({folder.User.string() + "/", shipped.string() + "/", {}});
  Options.Spellcheck.Flags2 = 0x1F0 | soCaseMatching;
  const std::string text =
      "On the 21st, 2nd, 3rd, 4th and 111th day the U.S., U.K., U.N., N.Y. and D.C. teams met in Viet Nam, "
      "e.g. at 5 p.m. with Mr. Smith; the 21th and 3st were wrong in the header and the footers.";
  TTextDoc d;
  d.Add(text, TParEnd::Mark, StoryMain, 1033);
  TFragment all{{0, 0, 0, 0}, {0, d.doc.GetPar(0)->GetLength() - 1, 0, 0}};
  SpellcheckDocument(d.doc, smRange, &all);
  const TPar* p = d.doc.GetPar(0);
  // The marks are turned back into text, with To as the offset behind the last letter, so a
  // failure shows the words themselves.
  std::vector<std::string> marked;
  for (std::int32_t k = 0; k < p->GetSpellMarkCount(); ++k)
    marked.push_back(text.substr(static_cast<std::size_t>(p->GetSpellMark(k).From),
                                 static_cast<std::size_t>(p->GetSpellMark(k).To - p->GetSpellMark(k).From)));
  // The whole list is compared, in order, so any further mark fails the test. "111th" is the
  // telling case: it ends in 1 like "21st" but rightly takes "th".
  EXPECT_EQ(marked, (std::vector<std::string>{"21th", "3st"}));
  FreeSpellcheckGlobals();
}
