// Spelling checkers: definitions, the lexicon store shared between checkers,
// user dictionaries, Ignore All and AutoCorrect's exceptions.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/settings/Settings.h"
#include "core/text/ProofingHooks.h"
#include "proofing/ProofingServices.h"
#include "core/utils/Utils.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "tests/proofing/SpellcheckTestSupport.h"

namespace {

// Most of these tests drive a TSpellchecker against real files: a private folder gets lexicons and
// a definition, the checker loads them, and the test then reads its lists or, after unloading, the
// bytes on disk. The folder is declared before the checker, so it is removed only after the
// checker has gone. The hook records and the spellcheck manager are global, so a test that sets a
// hook clears it again or holds a TProofingHooksKept. User dictionaries reach the disk when their
// last holder lets go, so checks of file contents come after UnloadLexicons or the checker's
// destruction.
std::vector<std::string> NamesOf(const TStringList& L) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < L.Count; ++i) out.push_back(ExtractFileName(L.Ref(i)));
  return out;
}

// Zero is the verdict for a correct word. The null suggestion list asks for the verdict alone, and
// the checker's own language is passed, so the helper works for checkers of different languages.
bool Correct(TSpellchecker& C, const std::string& W) { return C.CheckWord(W, nullptr, false, nullptr, C.Language) == 0; }

}  // namespace

// The lexicon lies only in the shipped folder while the definitions are written to the user
// folder, so a path found in FixedLexicons shows where the search ended.
TEST(Spellchecker, Definitions) {
  TSpellcheckFolder folder;
  TSpellcheckFolder::Lexicon(folder.Shipped, "words.zlx", {"apple"});
  {
    TSpellchecker c(folder.Definition("zero.asc", "Language=0", {"words.zlx"}));
    EXPECT_FALSE(c.LoadDefinition());  // language 0: not used
  }
  {
    // The [General] section is empty here, so there is no Language key at all. That is refused
    // just as an explicit 0 is.
    TSpellchecker c(folder.Definition("missing.asc", "", {"words.zlx"}));
    EXPECT_FALSE(c.LoadDefinition());
  }
  {
    TSpellchecker c(folder.Definition("case.asc", "Language=1033\r\nEngine=Hunspell", {"words.zlx"}));
    ASSERT_TRUE(c.LoadDefinition());
    EXPECT_FALSE(c.UsesEngine);  // the engine's name is exact
    // A lexicon's file-name part only, found in the shipped folder.
    EXPECT_EQ(c.FixedLexicons.Get(0), folder.Shipped.string() + "/words.zlx");
  }
  {
    // The path names a Windows folder that does not exist here. Only the part after the last
    // backslash counts, so the entry still resolves to words.zlx.
    TSpellchecker c(folder.Definition("ok.asc", "Language=1033\r\nEngine=hunspell\r\nUTF=0", {"C:\\dicts\\words.zlx"}));
    ASSERT_TRUE(c.LoadDefinition());
    EXPECT_TRUE(c.UsesEngine);
    EXPECT_FALSE(c.UTF);
    EXPECT_EQ(NamesOf(c.FixedLexicons), std::vector<std::string>{"words.zlx"});
  }
}

// mine.zlx is never written, yet it stays in the list: loading a definition does not drop a
// lexicon whose file is absent. The list is replaced only when both english.zlx and us.zlx are in
// the shipped folder.
TEST(Spellchecker, BuiltInSets) {
  TSpellcheckFolder folder;
  const std::string def = folder.Definition("en.asc", "Language=1033", {"mine.zlx"});
  TSpellcheckFolder::Lexicon(folder.Shipped, "english.zlx", {"colour", "color"});
  {
    TSpellchecker c(def);
    ASSERT_TRUE(c.LoadDefinition());
    EXPECT_EQ(NamesOf(c.FixedLexicons), std::vector<std::string>{"mine.zlx"});  // only one file of the set
  }
  // This second file completes the set. The definition is read in LoadDefinition, so a new checker
  // on the same file is needed to see the difference.
  TSpellcheckFolder::Lexicon(folder.Shipped, "us.zlx", {"color"});
  TSpellchecker c(def);
  ASSERT_TRUE(c.LoadDefinition());
  EXPECT_EQ(NamesOf(c.FixedLexicons), (std::vector<std::string>{"english.zlx", "us.zlx"}));
}

TEST(Spellchecker, SavingADefinition) {
  TSpellcheckFolder folder;
  TSpellcheckFolder::Lexicon(folder.Shipped, "words.zlx", {"apple"});
  // Written to the shipped folder, with UTF=1 given explicitly and an empty editable list, so that
  // the file holds the line Count=0.
  const std::string shipped = folder.Definition("en.asc", "Language=1033\r\nUTF=1", {"words.zlx"}, {}, true);
  TSpellchecker c(shipped);
  ASSERT_TRUE(c.LoadDefinition());
  // The 2 puts the lexicon among the editable ones, as the section read back below shows. The file
  // itself need not exist for its name to be added.
  c.AddLexicon(folder.User.string() + "/mine.tlx", 2);
  EXPECT_TRUE(c.DefinitionModified);
  c.SaveDefinition();
  // A shipped definition that changed is the user's copy from now on.
  const std::string copy = folder.User.string() + "/en.asc";
  EXPECT_EQ(c.DefinitionPath, copy);
  // Count=0 comes from the empty editable list. Had the save gone to the shipped file, that count
  // would be 1 and the text would be gone.
  EXPECT_NE(TSpellcheckFolder::Read(shipped).find("Count=0"), std::string::npos);
  TIniFile ini(copy, 0);
  ini.OpenSection("General");
  EXPECT_EQ(ini.ReadInteger("Language", 0, 99999, 0), 1033);
  // UTF=1 stood in the shipped definition but is not carried into the copy. The default "absent"
  // tells a key that was left out from one that was written empty.
  EXPECT_EQ(ini.ReadString("UTF", "absent"), "absent");
  EXPECT_EQ(ini.ReadString("Engine", "absent"), "absent");
  EXPECT_EQ(ini.ReadString("PowerTypeCollectsWords", "absent"), "absent");
  ini.OpenSection("Editable Lexicons");
  // The lexicon was added with its full path, but only the file name is stored. Loading finds the
  // folder again by searching.
  EXPECT_EQ(ini.ReadString("Lexicon1", ""), "mine.tlx");
  ini.OpenSection("Fixed Lexicons");
  EXPECT_EQ(ini.ReadInteger("Count", 0, 9, 0), 1);
  EXPECT_EQ(ini.ReadString("Lexicon1", ""), "words.zlx");
}

TEST(Spellchecker, IgnoreAllAndAddWord) {
  TSpellcheckFolder folder;
  TSpellcheckFolder::Lexicon(folder.User, "words.zlx", {"apple"});
  TSpellchecker c(folder.Definition("en.asc", "Language=1033", {"words.zlx"}));
  ASSERT_TRUE(c.LoadLexicons());
  // Byte 0x92 is the curly apostrophe of Windows-1252. It is stored as a straight one, so both
  // typed forms meet the same entry. A final 's is cut off, giving John from John's, while don't
  // keeps its ending.
  c.IgnoreAll("don\x92t");
  c.IgnoreAll("John's");
  std::vector<std::string> ignored;
  for (std::int32_t i = 0; i < c.IgnoredWords->Words.Count; ++i) ignored.push_back(c.IgnoredWords->Words.Ref(i));
  EXPECT_EQ(ignored, (std::vector<std::string>{"don't", "John"}));
  EXPECT_TRUE(Correct(c, "John"));
  // Ignored words survive a reload.
  c.ReloadLexicons();
  EXPECT_TRUE(Correct(c, "John"));
  // The first word added makes the first free user dictionary.
  TSpellcheckFolder::Write(folder.User, "My Dictionary 1.tlx", "taken\r\n");
  // The dictionary written above is not named in the definition, yet its file takes the number 1.
  // The next free name is therefore My Dictionary 2.tlx, and the existing file is not adopted.
  EXPECT_FALSE(Correct(c, "Quillora"));
  // An index of -1 names no dictionary. As the checker has none yet, one is created, added to the
  // definition and selected as index 0.
  EXPECT_TRUE(c.AddWord("Quillora", -1));
  ASSERT_EQ(NamesOf(c.EditableLexicons), std::vector<std::string>{"My Dictionary 2.tlx"});
  EXPECT_EQ(c.SelectedUserLexicon, 0);
  EXPECT_TRUE(Correct(c, "Quillora"));
  EXPECT_TRUE(c.DefinitionModified);
  // AddWord changes only the lexicon in memory; unloading writes it out. The file therefore has to
  // be read after this call.
  c.UnloadLexicons();
  EXPECT_EQ(TSpellcheckFolder::Read(folder.User.string() + "/My Dictionary 2.tlx"), "Quillora\r\n");
  // The user may cancel the word's capitalisation.
  ASSERT_TRUE(c.LoadLexicons());
  // A false answer from the hook makes AddWord return false and leave the dictionary as it was, so
  // the word must still be unknown afterwards.
  SpellcheckHooks().AdjustWordCase = [](std::string&, std::int32_t) { return false; };
  EXPECT_FALSE(c.AddWord("Zebrafish", 0));
  SpellcheckHooks().AdjustWordCase = nullptr;
  EXPECT_FALSE(Correct(c, "Zebrafish"));
}

TEST(Spellchecker, AutocorrectExceptions) {
  TSpellcheckFolder folder;
  TSpellcheckFolder::Lexicon(folder.User, "words.zlx", {"apple"});
  // The hook is asked during LoadLexicons. It is cleared straight after the load, and the list
  // built from its answer stays with the checker.
  SpellcheckHooks().AutocorrectExceptions = [](std::int32_t, TStrings& CapSent, TStrings& Other) {
    for (const char* s : {"e.g.", "etc.", "New York", "km/h", ""}) CapSent.Add(s);
    for (const char* s : {"dB", "co-op"}) Other.Add(s);
  };
  TSpellchecker c(folder.Definition("en.asc", "Language=1033", {"words.zlx"}));
  ASSERT_TRUE(c.LoadLexicons());
  SpellcheckHooks().AutocorrectExceptions = nullptr;
  std::vector<std::string> items;
  for (std::int32_t i = 0; i < c.AutocorrectExceptions->Words.Count; ++i)
    items.push_back(c.AutocorrectExceptions->Words.Ref(i));
  // Both lists end up in one sorted list. "New York" with its blank, "km/h" with its slash and the
  // empty string are left out, while full stops and hyphens are accepted, as in "e.g." and
  // "co-op".
  EXPECT_EQ(items, (std::vector<std::string>{"co-op", "dB", "e.g.", "etc."}));
}

// The checkers are held by pointers so that they can be released one at a time, which shows who
// writes the shared dictionary.
TEST(Spellchecker, SharedLexicons) {
  TSpellcheckFolder folder;
  TSpellcheckFolder::Lexicon(folder.User, "words.zlx", {"apple"});
  const std::string dict = TSpellcheckFolder::Write(folder.User, "shared.tlx", "pear\r\n");
  auto a = std::make_unique<TSpellchecker>(folder.Definition("a.asc", "Language=1033", {"words.zlx"}, {"shared.tlx"}));
  auto b = std::make_unique<TSpellchecker>(folder.Definition("b.asc", "Language=2057", {"words.zlx"}, {"shared.tlx"}));
  ASSERT_TRUE(a->LoadLexicons());
  ASSERT_TRUE(b->LoadLexicons());
  // Both definitions lead to the same file, so both lists hold the same lexicon object although
  // the languages differ, 1033 and 2057. Its count of holders is then 2.
  EXPECT_EQ(a->EditableLexicons.GetObject(0), b->EditableLexicons.GetObject(0));
  EXPECT_EQ(static_cast<TSpellcheckLexicon*>(a->EditableLexicons.GetObject(0))->RefCount, 2);
  ASSERT_TRUE(a->AddWord("plum", 0));
  // The word was added through the other checker. It is known here at once, without a reload,
  // because there is only one lexicon object.
  EXPECT_TRUE(Correct(*b, "plum"));
  a.reset();
  EXPECT_EQ(TSpellcheckFolder::Read(dict), "pear\r\n");  // written once, by the last holder
  b.reset();
  EXPECT_EQ(TSpellcheckFolder::Read(dict), "pear\r\nplum\r\n");
  // The last release also takes the entries out of the manager's list, the fixed words.zlx
  // included, so no later test can pick up a lexicon from a removed folder.
  EXPECT_EQ(GetSpellcheckManager().SharedLexicons.Count, 0);
}

// The three blocks work on one file in turn. The first two must leave it untouched, because the
// third starts from its original contents.
TEST(Spellchecker, UserDictionaryWrites) {
  TSpellcheckFolder folder;
  TSpellcheckFolder::Lexicon(folder.User, "words.zlx", {"apple"});
  const auto dicts = folder.Root / "dicts";
  std::filesystem::create_directories(dicts);
  const std::string dict = TSpellcheckFolder::Write(dicts, "mine.tlx", "# mine\r\npear\r\n");
  const std::string def = folder.Definition("a.asc", "Language=1033", {"words.zlx"}, {"mine.tlx"});
  // The definition names only mine.tlx, so the checker uses the copy in the user folder. The
  // checks below read that copy and not the one in dicts.
  std::filesystem::copy_file(dict, folder.User / "mine.tlx");
  const std::string inUser = (folder.User / "mine.tlx").string();
  {
    // The program's drive went away: nothing is written.
    TSpellchecker c(def);
    ASSERT_TRUE(c.LoadLexicons());
    ASSERT_TRUE(c.AddWord("plum", 0));
    // The hook must answer true while the lexicons are unloaded, since that is when the decision
    // to write is made. The added word is dropped without a message.
    SpellcheckHooks().ProgramDriveRemoved = [] { return true; };
    c.UnloadLexicons();
    SpellcheckHooks().ProgramDriveRemoved = nullptr;
    EXPECT_EQ(TSpellcheckFolder::Read(inUser), "# mine\r\npear\r\n");
  }
  {
    // A failed write asks; Cancel keeps the old file whole.
    TSpellchecker c(def);
    ASSERT_TRUE(c.LoadLexicons());
    ASSERT_TRUE(c.AddWord("plum", 0));
    const auto moved = folder.Root / "moved";
    // The user folder is moved aside and a plain file takes its name, so no file below that path
    // can be opened for writing and the save has to fail.
    std::filesystem::rename(folder.User, moved);
    TSpellcheckFolder::Write(folder.Root, "user", "a file where the folder was");
    testsupport::TInstalledHost messages;
    // Retry meets the same obstacle and asks again, and Cancel then ends the attempt. That makes
    // two messages for one unload.
    messages.Answers = {mrRetry, mrCancel};
    c.UnloadLexicons();
    ASSERT_EQ(messages.Shown.size(), 2u);
    EXPECT_EQ(messages.Shown[0], "Error writing file \"" + inUser + "\".");
    // The plain file has to go first, because the folder cannot be renamed back onto a name that a
    // file still holds.
    std::filesystem::remove(folder.User);
    std::filesystem::rename(moved, folder.User);
    EXPECT_EQ(TSpellcheckFolder::Read(inUser), "# mine\r\npear\r\n");
  }
  {
    // Retry after the cause is gone writes the words, without the comment lines.
    TSpellchecker c(def);
    ASSERT_TRUE(c.LoadLexicons());
    ASSERT_TRUE(c.AddWord("plum", 0));
    const auto moved = folder.Root / "moved";
    std::filesystem::rename(folder.User, moved);
    TSpellcheckFolder::Write(folder.Root, "user", "x");
    testsupport::TInstalledHost messages;
    messages.Answers = {mrRetry};
    // This runs while the message is being asked, so the folder is back before the Retry answer is
    // acted on. The second attempt then succeeds and no further message appears.
    messages.OnAsk = [&] {
      std::filesystem::remove(folder.User);
      std::filesystem::rename(moved, folder.User);
    };
    c.UnloadLexicons();
    EXPECT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(TSpellcheckFolder::Read(inUser), "pear\r\nplum\r\n");
  }
}

TEST(Spellchecker, FailedLexiconLoads) {
  TSpellcheckFolder folder;
  TSpellcheckFolder::Lexicon(folder.User, "words.zlx", {"apple"});
  std::string broken = TSpellcheckFolder::Read(folder.User.string() + "/words.zlx");
  // Cutting four bytes off the end leaves a file that is refused as a damaged lexicon, unlike the
  // very short file below, which is read as plain text.
  broken.resize(broken.size() - 4);
  TSpellcheckFolder::Write(folder.User, "broken.zlx", broken);
  TSpellcheckFolder::Write(folder.User, "short.zlx", "pear\nplum\n");  // too short for a header: text
  const std::string def = folder.Definition("a.asc", "Language=1033", {"words.zlx", "broken.zlx", "short.zlx"});
  {
    testsupport::TInstalledHost messages;
    // No takes the broken lexicon out of the checker's list and marks the definition as changed;
    // Yes, in the next block, keeps it. Either way LoadLexicons succeeds with the lexicons that
    // are left.
    messages.Answers = {mrNo};
    TSpellchecker c(def);
    ASSERT_TRUE(c.LoadLexicons());
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_NE(messages.Shown[0].find("Error loading spellcheck dictionary \"" + folder.User.string() + "/broken.zlx\"."),
              std::string::npos);
    EXPECT_EQ(NamesOf(c.FixedLexicons), (std::vector<std::string>{"words.zlx", "short.zlx"}));
    EXPECT_TRUE(c.DefinitionModified);
    EXPECT_TRUE(Correct(c, "apple"));
    // Only the plain text file contains this word, so it shows that loading went on past the
    // broken lexicon.
    EXPECT_TRUE(Correct(c, "plum"));
    // The next block reads the same definition and expects all three names. The flag is cleared so
    // that the shortened list is not saved when the checker goes.
    c.DefinitionModified = false;
  }
  {
    testsupport::TInstalledHost messages;
    messages.Answers = {mrYes};
    TSpellchecker c(def);
    ASSERT_TRUE(c.LoadLexicons());
    EXPECT_EQ(c.FixedLexicons.Count, 3);  // kept, without a lexicon
    // A kept entry without a lexicon has a null object, so code that walks this list must test the
    // object before using it.
    EXPECT_EQ(c.FixedLexicons.GetObject(1), nullptr);
    EXPECT_FALSE(c.DefinitionModified);
  }
}

TEST(Spellchecker, DefinitionsOfTheFolders) {
  TSpellcheckFolder folder;
  folder.Definition("en.asc", "Language=1033", {}, {}, true);
  folder.Definition("fr.asc", "Language=1036", {}, {}, true);
  folder.Definition("fr.asc", "Language=3084", {});  // the user's copy
  folder.Definition("none.asc", "Language=0", {});
  TSpellcheckFolder::Write(folder.User, "notes.txt", "[General]\nLanguage=1031\n");
  std::vector<std::string> names;
  for (const std::string& p : ListSpellcheckDefinitions()) names.push_back(p.substr(folder.Root.string().size()));
  // The user folder comes first, and its fr.asc hides the shipped file of the same name. none.asc
  // is listed although its language is 0, while notes.txt is passed over because of its extension.
  EXPECT_EQ(names, (std::vector<std::string>{"/user/fr.asc", "/user/none.asc", "/shipped/en.asc"}));
  // This must stand before the installation, as it copies the hook records when it is constructed
  // and puts those copies back at the end.
  TProofingHooksKept kept;
  InstallProofingServices();
  EXPECT_TRUE(SpellcheckHasChecker(1033));
  EXPECT_TRUE(SpellcheckHasChecker(3084));
  // 1036 is 0x40C and 3084 is 0xC0C; both have the primary language 0x0C. The shipped definition
  // for 1036 is hidden, so the match comes from the user's copy.
  EXPECT_TRUE(SpellcheckHasChecker(1036));  // served by the French (Canada) checker
  EXPECT_FALSE(SpellcheckHasChecker(1031));
  EXPECT_FALSE(SpellcheckHasChecker(0));
  FreeSpellcheckGlobals();
}

TEST(Spellchecker, EditingAUserDictionary) {
  TSpellcheckFolder folder;
  TSpellcheckFolder::Lexicon(folder.User, "words.zlx", {"apple"});
  const std::string dict = TSpellcheckFolder::Write(folder.User, "mine.tlx", "pear\r\nplum\r\n");
  TSpellchecker c(folder.Definition("a.asc", "Language=1033", {"words.zlx"}, {"mine.tlx"}));
  ASSERT_TRUE(c.LoadLexicons());
  // The editor gets the words and the dictionary's file name; it may answer Cancel or OK.
  static std::string caption, label;
  static std::vector<std::string> shown;
  static bool answer = false;
  // The words are replaced before the answer is given, even for Cancel. The first call thus shows
  // that the checker ignores the edited list when the hook returns false.
  SpellcheckHooks().EditWordList = [](TStringList& Words, const std::string& Caption, const std::string& Label,
                                      std::int32_t) {
    caption = Caption;
    label = Label;
    shown.clear();
    for (std::int32_t i = 0; i < Words.Count; ++i) shown.push_back(Words.Ref(i));
    Words.Clear();
    for (const char* w : {"Zebrafish", "", "pear", "New York City metro area"}) Words.Add(w);
    return answer;
  };
  const std::int32_t generation = GetSpellcheckManager().Generation;
  EXPECT_FALSE(c.EditUserLexicon(0));
  EXPECT_EQ(caption, "Dictionary \"mine.tlx\"");
  EXPECT_EQ(label, "&Words:");
  EXPECT_EQ(shown, (std::vector<std::string>{"pear", "plum"}));
  EXPECT_TRUE(Correct(c, "plum"));  // Cancel changes nothing
  EXPECT_EQ(GetSpellcheckManager().Generation, generation);

  answer = true;
  EXPECT_TRUE(c.EditUserLexicon(0));
  EXPECT_GT(GetSpellcheckManager().Generation, generation);  // earlier results are stale
  EXPECT_FALSE(Correct(c, "plum"));
  EXPECT_TRUE(Correct(c, "Zebrafish"));
  EXPECT_EQ(c.ContextWords, 4);  // the phrase has four blanks
  c.UnloadLexicons();
  // The empty row is dropped and the rest is sorted without regard to case: by byte value
  // Zebrafish would come before pear.
  EXPECT_EQ(TSpellcheckFolder::Read(dict), "New York City metro area\r\npear\r\nZebrafish\r\n");

  // Without a dictionary, -1 makes the first free one.
  TSpellchecker d(folder.Definition("b.asc", "Language=1033", {"words.zlx"}));
  ASSERT_TRUE(d.LoadLexicons());
  EXPECT_TRUE(d.EditUserLexicon(-1));
  EXPECT_EQ(NamesOf(d.EditableLexicons), std::vector<std::string>{"My Dictionary 1.tlx"});
  EXPECT_EQ(caption, "Dictionary \"My Dictionary 1.tlx\"");
  // The dictionary has just been created, so the editor is given an empty list. The answer is
  // still true from above, and its rows become the new contents.
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(Correct(d, "Zebrafish"));
  SpellcheckHooks().EditWordList = nullptr;
}

TEST(Spellchecker, ReplacingCompletionWordsKeepsCounts) {
  TSpellcheckFolder folder;
  TSpellcheckFolder::Lexicon(folder.User, "words.zlx", {"apple"});
  TSpellchecker c(folder.Definition("a.asc", "Language=1033", {"words.zlx"}));
  ASSERT_TRUE(c.LoadLexicons());
  // Kitten is counted under the existing kitten, so that entry reaches 2 and keeps the spelling
  // that came first.
  for (const char* w : {"kitten", "Kitten", "cathedral", "gone"}) c.CollectCompletionWord(w);
  // Cleared so that the check at the end shows the replacement itself marking the definition as
  // changed.
  c.DefinitionModified = false;
  TStringList rows;
  for (const char* w : {"kitten", "catnap", "Cathedral"}) rows.Add(w);
  c.ReplaceCompletionWords(rows);
  std::vector<std::pair<std::string, std::intptr_t>> got;
  // The object slot of each entry holds its count as an integer cast to a pointer. It must not be
  // followed or freed as an object.
  for (std::int32_t i = 0; i < c.CompletionWords.Count; ++i)
    got.emplace_back(c.CompletionWords.Ref(i), reinterpret_cast<std::intptr_t>(c.CompletionWords.GetObject(i)));
  // Counts go with the exact text: a row in another case is a new entry.
  EXPECT_EQ(got,
            (std::vector<std::pair<std::string, std::intptr_t>>{{"Cathedral", 1}, {"catnap", 1}, {"kitten", 2}}));
  EXPECT_TRUE(c.DefinitionModified);
  std::int32_t at = 0;
  EXPECT_TRUE(c.CompletionWords.Find("catnap", at));  // still sorted for the binary search
}

// The words found correct fill one table after another; every one stays known.
TEST(Spellchecker, KnownWordsAcrossTheirTables) {
  TKnownWords known;
  for (int i = 0; i < 40000; ++i) known.Insert("w" + std::to_string(i));
  bool all = true;
  for (int i = 0; i < 40000; ++i) all = all && known.Contains("w" + std::to_string(i));
  EXPECT_TRUE(all);
  // A word that was never inserted guards against a set that simply answers yes once many words
  // are in it.
  EXPECT_FALSE(known.Contains("w40000"));
  // Clearing has to reach the earlier tables as well as the one being filled; w0 was the first
  // word to go in.
  known.Clear();
  EXPECT_FALSE(known.Contains("w0"));
}
