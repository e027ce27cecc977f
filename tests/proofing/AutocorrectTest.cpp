// AutoCorrect: the options of a language and their settings, the pair index,
// ordinals and ligatures; typing through the key operation (each correction
// taken back by one Undo); the AutoCorrect command with a scripted pop-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "document/model/AutoList.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/Formatting.h"
#include "operations/ListOperations.h"
#include "operations/TableRows.h"
#include "platform/nls/CodePages.h"
#include "proofing/Autocorrect.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/AutocorrectPass.h"
#include "tests/operations/EditTestSupport.h"
#include "tests/proofing/SpellcheckTestSupport.h"
#include "tests/support/TableHelpers.h"

using namespace edittest;

namespace {

constexpr std::int32_t English = 1033, French = 1036;

class Autocorrect : public ::testing::Test {
 protected:
  std::uint16_t savedFlags = Options.Autocorrect.Flags;

  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    InstallAutocorrectWorkers();
    AutocorrectEngineHooks().IsCorrectlySpelled = nullptr;
    AutocorrectEngineHooks().CapsLockOn = [] { return capsLock; };
    AutocorrectEngineHooks().SwitchCapsLockOff = [] { capsLock = false; };
    OptionsHolder().SetStorage(std::make_unique<TSettingsStorage>());
    CreateAutocorrectManager();
    Options.Autocorrect.Flags = 0x1BFF;
    capsLock = false;
  }
  void TearDown() override {
    FreeAutocorrectManager();
    AutocorrectPassHooks() = TAutocorrectPassHooks{};
    Options.Autocorrect.Flags = savedFlags;
    OptionsHolder().SetStorage(nullptr);
  }

  static inline bool capsLock = false;

  // Types Text at the end of the document's only paragraph as the document
  // window does: each character, then AutoCorrect after word-ending ones.
  // Returns the text as it was before the last correction.
  static std::string TypeText(TDoc& doc, const std::string& Text) {
    std::string beforeLast;
    for (const char c : Text) {
      Type(doc, c);
      const std::uint8_t b = static_cast<std::uint8_t>(c);
      if (IsAutocorrectSeparator(b) || b == '\'' || b == 13) {
        std::uint8_t key = b == '\r' ? 13 : b;
        TTextPos at = doc.Caret;
        const std::string before = Shown(doc);
        const std::int32_t history = doc.HistoryIndex;
        doc.PerformOperation(okAutoCorrectKey, {&key, &at});
        if (doc.HistoryIndex != history) beforeLast = before;
      }
    }
    return beforeLast;
  }
  static void StartIn(TDoc& doc, const std::string& Text, std::int32_t Lang) {
    Fill(doc, {Text});
    if (!Text.empty()) {
      // The text in the language.
      TCharFormat f = UnsetCharFormat;
      f.Language = Lang;
      const TFragment all{TTextPos{0, 0, 0, 0}, TTextPos{0, static_cast<std::int32_t>(Text.size()), 0, 0}};
      doc.BeginOperation(nullptr);
      ApplyCharFormat(doc, nullptr, &all, f, 1);
      doc.EndOperation();
      doc.ClearUndoHistory();
    }
    doc.Caret = TTextPos{0, static_cast<std::int32_t>(Text.size()), 0, 0};
    SetSelection(doc, 0, doc.Caret.Offset, 0, doc.Caret.Offset, 0);
    doc.TypingFormat.Language = Lang;
    doc.CurrentCharFormat.Language = Lang;
  }
  // The paragraph's text, the special dashes as their characters.
  static std::string Shown(TDoc& doc) {
    std::string s = WideToAnsi(doc.GetPar(0)->GetWideText(), 1252);
    for (char& c : s) {
      if (c == 14) c = '\x97';
      if (c == 15) c = '\x96';
      if (c == 12) c = '\xA0';
    }
    while (!s.empty() && static_cast<std::uint8_t>(s.back()) < 32) s.pop_back();
    return s;
  }
  static std::int32_t ScriptAt(TDoc& doc, std::int32_t Offset) {
    TCharFormat f{};
    GetCharFormatAt(doc, TTextPos{0, Offset + 1, 0, 0}, f);
    return f.Script;
  }
};

}  // namespace

TEST_F(Autocorrect, OptionsOfALanguageAndTheirDefaults) {
  TAutocorrectManager& m = *GetAutocorrectManager();
  TAutocorrectLangOptions& us = m.GetLangOptions(0x0409);
  EXPECT_EQ(&us, &m.GetLangOptions(0x0809)) << "one object per primary language";
  EXPECT_EQ(m.Languages.size(), 1u);
  EXPECT_EQ(us.Quotes, 0);
  EXPECT_TRUE(us.TwoSentSpcs);
  EXPECT_GE(FindPair(us, "teh"), 0);
  EXPECT_EQ(PairKey(us.RplcTxt.Get(FindPair(us, "teh"))), "teh") << "teh over its neighbour Teh";
  EXPECT_EQ(PairKey(us.RplcTxt.Get(FindPair(us, "Teh"))), "Teh");
  EXPECT_EQ(FindPair(us, "nosuchkey"), -1);
  TAutocorrectLangOptions& fr = m.GetLangOptions(French);
  EXPECT_EQ(fr.Quotes, 1);
  EXPECT_EQ(fr.Flags, 0x7FFFFFFDu);
  EXPECT_EQ(fr.LangFlagsIndex, 0);
  EXPECT_EQ(m.GetLangOptions(1031).Quotes, 2);
  // A language without lists of its own takes the default pairs.
  TAutocorrectLangOptions& it = m.GetLangOptions(1040);
  EXPECT_EQ(it.RplcTxt.GetCount(), 8);
  EXPECT_TRUE(it.Ordinals.GetCount() == 0 && it.OrdinalsFromSettings);
}

TEST_F(Autocorrect, StoredSpacingTablesAndOnlyDifferencesSaved) {
  const auto dir = std::filesystem::temp_directory_path() / ("autocorrect-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string ini = (dir / "settings.ini").string();
  {
    TIniFile store(ini, 1);
    store.Prefix = SettingsPrefix;
    store.OpenSection("Autocorrect\\9");
    store.WriteString("SepL", "");
    store.Flush();
  }
  OptionsHolder().SetStorage(std::make_unique<TIniFile>(ini, 0));
  TAutocorrectLangOptions stored, absent;
  LoadLangOptions(stored, 9);
  LoadLangOptions(absent, 10);
  // A stored empty table: only the control codes; an absent one: the default.
  EXPECT_EQ(stored.SepL['('], 0);
  EXPECT_EQ(stored.SepL[13], 1);
  EXPECT_EQ(absent.SepL['('], 1);
  // One pair added and one shipped pair removed: the differences are all that is written.
  SetPair(stored, "qqq", u"Quillora");
  stored.RplcTxt.Delete(FindPair(stored, "teh"));
  RebuildPairIndex(stored);
  const std::string out = (dir / "out.ini").string();
  {
    TIniFile store(out, 1);
    store.Prefix = SettingsPrefix;
    SaveLangOptions(stored, store);
    store.Flush();
  }
  TIniFile back(out, 0);
  back.Prefix = std::string(SettingsPrefix) + "Autocorrect\\9\\";
  EXPECT_EQ(back.ReadLongString("RplcTxt", "?"), "qqq\t" + EncodeReplacementValue(u"Quillora"));
  EXPECT_EQ(back.ReadLongString("RplcTxt_Rmv", "?"), "teh\t" + EncodeReplacementValue(u"the"));
  EXPECT_EQ(back.ReadLongString("OtherEx", "?"), "");
  std::filesystem::remove_all(dir);
}

// Writing a settings file of its own, every language the settings read holds
// is written again, also one not used in this run; otherwise only the
// languages used are written.
TEST_F(Autocorrect, StoredLanguagesAreCarriedOverToASettingsFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("autocorrect-carry-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string in = (dir / "in.ini").string();
  {
    TIniFile store(in, 1);
    store.Prefix = SettingsPrefix;
    store.OpenSection("Autocorrect\\12");
    store.WriteInteger("Quotes", 2);
    store.Flush();
  }
  const auto savedFlags = OptionsHolder().Flags;
  for (const bool ownFile : {true, false}) {
    FreeAutocorrectManager();
    OptionsHolder().SetStorage(std::make_unique<TIniFile>(in, 0));
    CreateAutocorrectManager();
    GetAutocorrectManager()->GetLangOptions(1033);  // English used in this run
    if (ownFile) OptionsHolder().Flags |= 2;
    else OptionsHolder().Flags = static_cast<std::uint8_t>(OptionsHolder().Flags & ~2);
    const std::string out = (dir / (ownFile ? "own.ini" : "other.ini")).string();
    {
      TIniFile store(out, 1);
      store.Prefix = SettingsPrefix;
      GetAutocorrectManager()->Save(store);
      store.Flush();
    }
    TIniFile back(out, 0);
    back.Prefix = SettingsPrefix;
    EXPECT_TRUE(back.SectionExists("Autocorrect\\9")) << ownFile;
    EXPECT_EQ(back.SectionExists("Autocorrect\\12"), ownFile);
    if (ownFile) {
      back.OpenSection("Autocorrect\\12");
      EXPECT_EQ(back.ReadInteger("Quotes", 0, 3, -1), 2) << "the stored French setting is kept";
    }
  }
  OptionsHolder().Flags = savedFlags;
  std::filesystem::remove_all(dir);
}

TEST_F(Autocorrect, OrdinalEndingsAndNumberSuffixes) {
  struct TCase {
    std::int32_t Lang;
    const char* Word;
    std::int32_t Ending;
  };
  const TCase cases[] = {
      {9, "1st", 2}, {9, "21st", 2}, {9, "111th", 2}, {9, "11st", 0}, {9, "2nd", 2}, {9, "word", 0},
      {12, "1er", 2}, {12, "1ER", 0}, {12, "IIIe", 1}, {12, "XIXe", 1}, {12, "XLe", 0}, {12, "Mlle", 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FindOrdinalEnding(AutocorrectLangOptions(c.Lang), c.Word), c.Ending) << c.Lang << " " << c.Word;
  std::string number, suffix;
  bool roman = false;
  EXPECT_FALSE(SplitNumberSuffix("Mlle", false, number, roman, suffix));
  EXPECT_TRUE(SplitNumberSuffix("IIIe", true, number, roman, suffix));
  EXPECT_EQ(number, "3");
  EXPECT_EQ(suffix, "e");
  EXPECT_TRUE(roman);
}

TEST_F(Autocorrect, FrenchLigatures) {
  const TAutocorrectLangOptions& fr = AutocorrectLangOptions(French);
  EXPECT_EQ(MakeLigatures(fr, "coeur"), "c\x9C" "ur");
  EXPECT_EQ(MakeLigatures(fr, "moelle"), "moelle");
  EXPECT_EQ(MakeLigatures(fr, "coexister"), "coexister");
  EXPECT_EQ(MakeLigatures(fr, "Oedipe"), "\x8C" "dipe");
  std::string w = "\x8C" "dipe";
  EXPECT_TRUE(SplitLigatures(fr, w));
  EXPECT_EQ(w, "Oedipe");
}

TEST_F(Autocorrect, TypedTextIsCorrectedAndOneUndoTakesItBack) {
  struct TCase {
    const char* Before;  // the paragraph before typing
    const char* Typed;
    std::int32_t Lang;
    const char* After;
  };
  const TCase cases[] = {
      {"I saw ", "teh ", English, "I saw the "},
      {"I saw ", "Teh ", English, "I saw The "},
      {"I saw ", "TEH ", English, "I saw THE "},
      {"Wait", " - ", English, "Wait \x96 "},
      {"We met ", "TWo ", English, "We met Two "},
      {"We met ", "IBM ", English, ""},
      {"We met ", "2ND ", English, "We met 2ND "},  // only its ending superscript
      {"It runs at 5 ", "GHz ", English, ""},       // an exception to two initial capitals
      {"It is ", "eBook ", English, ""},
      {"Two ", "PCs ", English, ""},  // a word the spelling checker knows
      {"We met. ", "then ", English, "We met. Then "},
      {"Copyright ", "(c)", English, "Copyright \xA9"},
      {"Le ", "1er ", French, "Le 1er\xA0"},
      {"Le ", "coeur ", French, "Le c\x9C" "ur "},
      {"Le ", "12345 ", French, "Le 12\xA0" "345 "},
      {"Le ", "1234 ", French, ""},
      {"Le ", "mot:", French, "Le mot\xA0:"},
      {"Il est ", "12:30 ", French, ""},  // a time
      {"Voir ", "http:", French, ""},     // an address's scheme
      {"Write ", "word(s) ", English, ""},
      {"in ", "'99 ", English, "in \x92" "99 "},
      {"get ", "'em ", English, "get \x92" "em "},
      {"I said ", "\"", English, "I said \x93"},
  };
  // French thousands are off by default.
  AutocorrectLangOptions(French).Flags |= 0x2;
  AutocorrectEngineHooks().IsCorrectlySpelled = [](const std::string& Word, std::int32_t) { return Word == "PCs"; };
  for (const TCase& c : cases) {
    TDoc doc(false);
    StartIn(doc, c.Before, c.Lang);
    const std::string beforeLast = TypeText(doc, c.Typed);
    const std::string typed = std::string(c.Before) + c.Typed;
    const std::string expected = *c.After ? c.After : typed;
    EXPECT_EQ(Shown(doc), expected) << c.Typed;
    EXPECT_EQ(doc.Caret.Offset, static_cast<std::int32_t>(expected.size())) << c.Typed << ": the caret after the text";
    if (expected != typed) {
      doc.UndoStep(false);
      EXPECT_EQ(Shown(doc), beforeLast) << c.Typed << ": one Undo takes the last correction back";
    } else if (!*c.After) {
      EXPECT_EQ(beforeLast, "") << c.Typed << ": nothing corrected";
    }
  }
}

TEST_F(Autocorrect, FormatsAfterTyping) {
  {
    // 1er: the ending set as superscript, a nonbreaking space after it.
    TDoc doc(false);
    StartIn(doc, "Le ", French);
    TypeText(doc, "1er ");
    EXPECT_EQ(ScriptAt(doc, 3), 0);
    EXPECT_EQ(ScriptAt(doc, 4), 1);
    EXPECT_EQ(ScriptAt(doc, 5), 1);
    EXPECT_EQ(doc.Caret.Offset, 7);
  }
  {
    // An English ordinal keeps its text and gets a superscript ending.
    TDoc doc(false);
    StartIn(doc, "the ", English);
    TypeText(doc, "21st ");
    EXPECT_EQ(Shown(doc), "the 21st ");
    EXPECT_EQ(ScriptAt(doc, 5), 0);
    EXPECT_EQ(ScriptAt(doc, 6), 1);
    doc.UndoStep(false);
    EXPECT_EQ(ScriptAt(doc, 6), 0);
  }
  struct TFraction {
    const char* Typed;
    bool Formatted;
  };
  for (const TFraction& c : {TFraction{"1/2 ", true}, TFraction{"0/5 ", false}, TFraction{"x1/2 ", false}}) {
    TDoc doc(false);
    StartIn(doc, "take ", English);
    TypeText(doc, c.Typed);
    const std::int32_t numerator = c.Typed[0] == 'x' ? 6 : 5;
    EXPECT_EQ(ScriptAt(doc, numerator) == 1 && ScriptAt(doc, numerator + 2) == 2, c.Formatted) << c.Typed;
    auto slashItalic = [&] {
      TCharFormat f{};
      GetCharFormatAt(doc, TTextPos{0, numerator + 2, 0, 0}, f);
      return f.Italic == 1;
    };
    EXPECT_EQ(slashItalic(), c.Formatted) << c.Typed << ": the slash leans";
    if (c.Formatted) {
      doc.UndoStep(false);
      EXPECT_FALSE(slashItalic()) << c.Typed << ": one Undo";
      EXPECT_EQ(ScriptAt(doc, numerator), 0) << c.Typed << ": one Undo";
      EXPECT_EQ(ScriptAt(doc, numerator + 2), 0) << c.Typed << ": one Undo";
    }
  }
}

TEST_F(Autocorrect, AccidentalCapsLock) {
  for (const bool on : {true, false}) {
    TDoc doc(false);
    StartIn(doc, "the ", English);
    capsLock = on;
    TypeText(doc, "cAPS ");
    EXPECT_EQ(Shown(doc), on ? "the Caps " : "the cAPS ");
    EXPECT_FALSE(capsLock) << "switched off after the correction";
    if (on) {
      doc.UndoStep(false);
      EXPECT_EQ(Shown(doc), "the cAPS ") << "one Undo";
    }
  }
}

// The capitals rules ask the program's own spelling test with the shipped
// English checker, whatever the "Ignore ..." options say: the default
// options and ones that ignore capitals, mixed case and all-caps words.
TEST_F(Autocorrect, CapitalsRulesWithTheShippedChecker) {
  const auto shipped = ShippedSpellcheckFolder();
  if (!std::filesystem::exists(shipped / "english-us.asc")) GTEST_SKIP() << "no English lexicons were built";
  TSpellcheckFolder folder;
  SetSpellcheckFolders({folder.User.string() + "/", shipped.string() + "/", {}});
  InstallAutocorrectWorkers();  // the program's own spelling test; the keyboard stays the test's
  AutocorrectEngineHooks().CapsLockOn = [] { return capsLock; };
  AutocorrectEngineHooks().SwitchCapsLockOff = [] { capsLock = false; };
  const std::uint16_t savedSpelling = Options.Spellcheck.Flags2;
  struct TCase {
    const char* Typed;
    bool CapsLock;
    const char* After;
  };
  const TCase cases[] = {
      {"TWo ", false, "Two "},
      {"INitial ", false, "Initial "},
      {"CApitals ", false, "Capitals "},
      {"IBM ", false, "IBM "},    // a capital or digit after the second letter keeps it
      {"2ND ", false, "2ND "},
      {"MHz ", false, "MHz "},    // an exception
      {"cAPS ", true, "Caps "},
      {"tHE ", true, "The "},
      {"iPHONES ", false, "iPHONES "},  // Caps Lock off
  };
  for (const std::uint16_t flags : {std::uint16_t(0x1F0), std::uint16_t(0xC36C), std::uint16_t(0x1FF)}) {
    Options.Spellcheck.Flags2 = flags;
    for (const TCase& c : cases) {
      TDoc doc(false);
      StartIn(doc, "The ", English);
      capsLock = c.CapsLock;
      TypeText(doc, c.Typed);
      EXPECT_EQ(Shown(doc), std::string("The ") + c.After) << c.Typed << " with options 0x" << std::hex << flags;
    }
  }
  Options.Spellcheck.Flags2 = savedSpelling;
  FreeSpellcheckGlobals();
}

// German, Spanish and French typing slips and missing accents are put right
// by the shipped replacement lists, with the program's own spelling test;
// correct words, and words without accents that could be either of two
// words, are left as typed.
TEST_F(Autocorrect, SlipsOfOtherLanguagesWithTheShippedLists) {
  const auto shipped = ShippedSpellcheckFolder();
  TSpellcheckFolder folder;
  SetSpellcheckFolders({folder.User.string() + "/", shipped.string() + "/", {}});
  InstallAutocorrectWorkers();
  AutocorrectEngineHooks().CapsLockOn = [] { return capsLock; };
  AutocorrectEngineHooks().SwitchCapsLockOff = [] { capsLock = false; };
  struct TCase {
    const char* Definition;  // the language's checker, built with its lists
    std::int32_t Lang;
    const char* Before;
    const char* Typed;
    const char* After;  // empty: left as typed
  };
  const TCase cases[] = {
      {"german.asc", 1031, "Ich komme ", "nciht ", "Ich komme nicht "},
      {"german.asc", 1031, "Ich komme ", "vielleicth ", "Ich komme vielleicht "},
      {"german.asc", 1031, "Das ist ", "fuer ", "Das ist f\xFCr "},
      {"german.asc", 1031, "Die ", "Strasse ", "Die Stra\xDF" "e "},
      {"german.asc", 1031, "Ich ", "koennte ", "Ich k\xF6nnte "},
      {"german.asc", 1031, "Ich wei\xDF, ", "dass ", ""},
      {"german.asc", 1031, "Die ", "Masse ", ""},
      {"german.asc", 1031, "Es ist ", "schon ", ""},
      {"spanish.asc", 3082, "Yo ", "tambien ", "Yo tambi\xE9n "},
      {"spanish.asc", 3082, "Y ", "Despues ", "Y Despu\xE9s "},
      {"spanish.asc", 3082, "Lo hizo ", "anuque ", "Lo hizo aunque "},
      {"spanish.asc", 3082, "Vino el ", "dia ", "Vino el d\xED" "a "},
      {"spanish.asc", 3082, "Yo ", "publico ", ""},  // "I publish", not "público"
      {"spanish.asc", 3082, "Yo ", "numero ", ""},
      {"spanish.asc", 3082, "Es ", "pero ", ""},
      {"spanish.asc", 3082, "Que ", "sea ", ""},     // a form of "ser", not "esa"
      {"spanish.asc", 3082, "Vive en ", "Oslo ", ""},  // a name, not "solo"
      {"french.asc", 1036, "C'est ", "deja ", "C'est d\xE9j\xE0 "},
      {"french.asc", 1036, "C'est ", "tres ", "C'est tr\xE8s "},
      {"french.asc", 1036, "Il vient ", "aevc ", "Il vient avec "},
      {"french.asc", 1036, "Il veut ", "etre ", "Il veut \xEAtre "},
      {"french.asc", 1036, "Il ", "parle ", ""},
      {"french.asc", 1036, "Il ", "arrete ", ""},  // "arrête" or "arrêté"
  };
  std::int32_t tried = 0;
  for (const TCase& c : cases) {
    if (!std::filesystem::exists(shipped / c.Definition)) continue;
    ++tried;
    TDoc doc(false);
    StartIn(doc, c.Before, c.Lang);
    TypeText(doc, c.Typed);
    const std::string typed = std::string(c.Before) + c.Typed;
    EXPECT_EQ(Shown(doc), *c.After ? c.After : typed) << c.Typed;
  }
  FreeSpellcheckGlobals();
  if (!tried) GTEST_SKIP() << "no German, Spanish or French lexicons were built";
}

TEST_F(Autocorrect, FrenchGuillemetsTakeANonbreakingSpace) {
  TDoc doc(false);
  StartIn(doc, "Il dit ", French);
  TypeText(doc, "\"");
  EXPECT_EQ(Shown(doc), "Il dit \xAB\xA0");
  doc.UndoStep(false);
  EXPECT_EQ(Shown(doc), "Il dit \"");
}

TEST_F(Autocorrect, NothingHappensWhenTheOptionIsOff) {
  TDoc doc(false);
  StartIn(doc, "I saw ", English);
  Options.Autocorrect.Flags &= static_cast<std::uint16_t>(~acfReplaceText);
  TypeText(doc, "teh ");
  EXPECT_EQ(Shown(doc), "I saw teh ");
}

namespace {

// The pop-up of the document pass answered from a script; what it was asked.
struct TScriptedPopup {
  std::vector<std::int32_t> Answers;
  std::vector<std::string> Asked;
  std::string Informed;
  void Install() {
    AutocorrectPassHooks().Ask = [this](TDoc&, const std::string& Description, const std::string&, std::int32_t,
                                        bool Waiting) {
      if (Waiting) return std::int32_t(acaNone);
      Asked.push_back(Description);
      if (Answers.empty()) return std::int32_t(acaAccept);
      const std::int32_t a = Answers.front();
      Answers.erase(Answers.begin());
      return a;
    };
    AutocorrectPassHooks().Inform = [this](const std::string& Text) { Informed = Text; };
  }
};

}  // namespace

TEST_F(Autocorrect, DocumentPassAsksAboutEachChange) {
  struct TCase {
    const char* Name;
    std::vector<std::int32_t> Answers;
    std::vector<std::string> After;
    std::size_t Questions;
    std::int32_t Changes;
  };
  const TCase cases[] = {
      {"accept each", {}, {"I saw the cat.", "Then the dog."}, 2, 2},
      {"reject all of a key", {acaRejectAll}, {"I saw teh cat.", "Then teh dog."}, 1, 0},
      {"AutoCorrect all", {acaAutoCorrectAll}, {"I saw the cat.", "Then the dog."}, 1, 2},
      {"accept all of the key", {acaAcceptAll}, {"I saw the cat.", "Then the dog."}, 1, 2},
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    Fill(doc, {"I saw teh cat.", "Then teh dog."});
    doc.CurrentCharFormat.Language = English;
    TScriptedPopup popup;
    popup.Answers = c.Answers;
    popup.Install();
    const std::int32_t changes = AutoCorrectCommand(doc);
    EXPECT_EQ(changes, c.Changes) << c.Name;
    EXPECT_EQ(Text(doc, 0), c.After[0]) << c.Name;
    EXPECT_EQ(Text(doc, 1), c.After[1]) << c.Name;
    EXPECT_EQ(popup.Asked.size(), c.Questions) << c.Name;
    EXPECT_EQ(popup.Informed, "AutoCorrect complete.\r" + std::to_string(c.Changes) + " change(s) made.") << c.Name;
    if (c.Changes > 0) {
      // The chained changes go with one Undo.
      doc.UndoStep(false);
      EXPECT_EQ(Text(doc, 0), "I saw teh cat.") << c.Name;
      EXPECT_EQ(Text(doc, 1), "Then teh dog.") << c.Name;
    }
  }
}

// Accept All on a rule other than the pairs stops the questions for that
// rule: its later changes are made without asking.
TEST_F(Autocorrect, AcceptAllOnARuleMakesItsLaterChangesWithoutAsking) {
  TDoc doc(false);
  Fill(doc, {"We met TWo friends.", "They saw THree birds."});
  doc.CurrentCharFormat.Language = English;
  TScriptedPopup popup;
  popup.Answers = {acaAcceptAll};
  popup.Install();
  EXPECT_EQ(AutoCorrectCommand(doc), 2);
  EXPECT_EQ(Text(doc, 0), "We met Two friends.");
  EXPECT_EQ(Text(doc, 1), "They saw Three birds.");
  EXPECT_EQ(popup.Asked, std::vector<std::string>{"Correct two initial capitals"});
}

TEST_F(Autocorrect, DocumentPassVisitsTheSelectionOrWrapsAround) {
  {
    // Two paragraphs selected apart: only those.
    TDoc doc(false);
    Fill(doc, {"One teh", "Two teh", "Three teh"});
    doc.CurrentCharFormat.Language = English;
    doc.Selection->SetFragment(0, 0, 0, 7);
    doc.Selection->Insert(1, TFragment{TTextPos{2, 0, 0, 0}, TTextPos{2, 9, 0, 0}});
    TScriptedPopup popup;
    popup.Install();
    EXPECT_EQ(AutoCorrectCommand(doc), 2);
    EXPECT_EQ(Text(doc, 0), "One the");
    EXPECT_EQ(Text(doc, 1), "Two teh");
    EXPECT_EQ(Text(doc, 2), "Three the");
  }
  {
    // From the caret's paragraph to the end, then from the start; Cancel stops it.
    TDoc doc(false);
    Fill(doc, {"One teh", "Two teh", "Three teh"});
    doc.CurrentCharFormat.Language = English;
    doc.Caret = TTextPos{1, 0, 0, 0};
    TScriptedPopup popup;
    popup.Answers = {acaAccept, acaAccept, acaCancel};
    popup.Install();
    EXPECT_EQ(AutoCorrectCommand(doc), -1);
    EXPECT_EQ(Text(doc, 0), "One teh");
    EXPECT_EQ(Text(doc, 1), "Two the");
    EXPECT_EQ(Text(doc, 2), "Three the");
    EXPECT_EQ(popup.Informed, "") << "no report after a cancel";
  }
  {
    // The notes are visited after the main text; headers and footers are not.
    TDoc doc(false);
    Fill(doc, {"Main teh", "Footnote teh", "Endnote teh", "Header teh"});
    doc.StoryParCounts[StoryMain] = 1;
    doc.StoryParCounts[StoryFootnotes] = 1;
    doc.StoryParCounts[StoryEndnotes] = 1;
    doc.StoryParCounts[StoryHeadersFooters] = 1;
    doc.CurrentCharFormat.Language = English;
    TScriptedPopup popup;
    popup.Install();
    EXPECT_EQ(AutoCorrectCommand(doc), 3);
    EXPECT_EQ(Text(doc, 1), "Footnote the");
    EXPECT_EQ(Text(doc, 2), "Endnote the");
    EXPECT_EQ(Text(doc, 3), "Header teh");
  }
  {
    TDoc doc(false);
    Fill(doc, {"Nothing to do here."});
    TScriptedPopup popup;
    popup.Install();
    EXPECT_EQ(AutoCorrectCommand(doc), 0);
    EXPECT_EQ(popup.Informed, "AutoCorrect complete.\r0 change(s) made.");
  }
}

TEST_F(Autocorrect, OptionsDialogPairEditing) {
  TAutocorrectLangOptions& o = AutocorrectLangOptions(English);
  // Replace only for a key that exists with another replacement.
  EXPECT_TRUE(CanAddPair(o, "qqq"));
  EXPECT_FALSE(CanAddPair(o, "teh"));
  EXPECT_FALSE(CanReplacePair(o, "teh", u"the"));
  EXPECT_TRUE(CanReplacePair(o, "teh", u"them"));
  EXPECT_FALSE(CanReplacePair(o, "qqq", u"x"));
  // A pair file: UTF-8 with a mark, CR LF; lines without a tab or starting with one go.
  const auto dir = std::filesystem::temp_directory_path() / ("autocorrect-pairs-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "pairs.txt").string();
  auto write = [&](const std::string& Text) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(Text.data(), 1, Text.size(), f);
    std::fclose(f);
  };
  TAutocorrectLangOptions copy = o;
  write("\xEF\xBB\xBFzz\tsleep\r\n\tno key\r\nno tab\r\narrow\t\xE2\x86\x92\r\n");
  ASSERT_TRUE(LoadPairsFromFile(copy, file));
  EXPECT_EQ(PairsFileText(copy), "arrow\t\xE2\x86\x92\r\nzz\tsleep");
  EXPECT_GE(FindPair(copy, "zz"), 0);
  write("none\r\nof these\r\n");
  ASSERT_TRUE(LoadPairsFromFile(copy, file));
  EXPECT_EQ(copy.RplcTxt.GetCount(), 0) << "a file without tabs empties the list";
  EXPECT_FALSE(LoadPairsFromFile(copy, (dir / "missing.txt").string()));
  // Restore Default and then Cancel (the copy put back): the user's pairs stay.
  SetPair(o, "qqq", u"Quillora");
  const TAutocorrectLangOptions saved = o;
  RestoreDefaultPairs(o);
  EXPECT_EQ(FindPair(o, "qqq"), -1);
  AssignLangOptions(o, saved);
  EXPECT_GE(FindPair(o, "qqq"), 0);
  std::filesystem::remove_all(dir);
  // Capitalisation exceptions.
  EXPECT_TRUE(IsValidCapSentException("approx."));
  EXPECT_TRUE(IsValidCapSentException("e.g."));
  EXPECT_FALSE(IsValidCapSentException("approx"));
  EXPECT_FALSE(IsValidCapSentException("a b."));
  EXPECT_FALSE(IsValidCapSentException("."));
}

TEST_F(Autocorrect, ThePopupShowsTheTextBeforeTheChangeOneTickInSeven) {
  TDoc doc(false);
  Fill(doc, {"I saw teh cat."});
  doc.CurrentCharFormat.Language = English;
  std::vector<std::string> seen;
  AutocorrectPassHooks().Ask = [&](TDoc& d, const std::string&, const std::string&, std::int32_t, bool Waiting) {
    if (Waiting) return std::int32_t(acaNone);
    TAutocorrectBlink blink;
    blink.Start(d);
    for (int tick = 0; tick < 14; ++tick) {
      blink.Tick();
      seen.push_back(Text(d, 0));
    }
    blink.Stop();
    return std::int32_t(acaAccept);
  };
  EXPECT_EQ(AutoCorrectCommand(doc), 1);
  EXPECT_EQ(Text(doc, 0), "I saw the cat.");
  ASSERT_EQ(seen.size(), 14u);
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i], (i % 7 == 5) ? "I saw teh cat." : "I saw the cat.") << "tick " << i + 1;
}

TEST_F(Autocorrect, SmartSpacingRulesBoxes) {
  TAutocorrectLangOptions o = AutocorrectLangOptions(English);
  std::string before, after;
  SpaceRulesTexts(o, before, after);
  // With the default tables the em dash takes spaces on both sides; "," none before it.
  EXPECT_NE(before.find('\x97'), std::string::npos) << before;
  EXPECT_NE(after.find('\x97'), std::string::npos) << after;
  EXPECT_EQ(before.find(','), std::string::npos) << before;
  // "," added to the signs with a space before them.
  ApplySpaceRulesTexts(o, before + " ,", after);
  EXPECT_EQ(o.SepR[','], 0);
  EXPECT_EQ(o.SepR['.'], 1);
  EXPECT_EQ(o.SepR[14], 0) << "the em dash keeps its spaces";
  EXPECT_EQ(o.SepL['a'], 0) << "letters are no signs";
}

namespace {

// Types Text into a document of the given paragraph and returns it.
std::unique_ptr<TDoc> Typed(const std::string& Before, const std::string& Text) {
  auto doc = std::make_unique<TDoc>(false);
  Fill(*doc, {Before});
  doc->CurrentCharFormat.Language = English;
  doc->TypingFormat.Language = English;
  doc->Caret = TTextPos{0, static_cast<std::int32_t>(Before.size()), 0, 0};
  for (const char c : Text) {
    Type(*doc, c);
    const std::uint8_t b = static_cast<std::uint8_t>(c);
    if (IsAutocorrectSeparator(b) || b == '\'' || b == 13) {
      std::uint8_t key = b;
      TTextPos at = doc->Caret;
      doc->PerformOperation(okAutoCorrectKey, {&key, &at});
    }
  }
  return doc;
}

// The hyperlink field around the character at Offset of paragraph 0, if any.
TField* LinkAt(TDoc& doc, std::int32_t Offset) {
  return FindFieldAt(doc, TTextPos{0, Offset, 0, 0}, FieldKindCode, ftHyperlink);
}

std::int32_t OffsetOf(TDoc& doc, std::int32_t Par, const std::string& Text) {
  return static_cast<std::int32_t>(std::string(doc.GetPar(Par)->CharText().View()).find(Text));
}

}  // namespace

TEST_F(Autocorrect, AFractionTakesOnlyAKeyOfItsLength) {
  SetPair(AutocorrectLangOptions(English), "1/2", u"\u00BD");
  struct TCase {
    const char* Typed;
    const char* After;
  } const cases[] = {{"1/2 ", "take \xBD "}, {"11/2 ", "take 11/2 "}, {"1/25 ", "take 1/25 "}};
  for (const TCase& c : cases) {
    TDoc doc(false);
    StartIn(doc, "take ", English);
    TypeText(doc, c.Typed);
    EXPECT_EQ(Shown(doc), c.After) << c.Typed;
  }
}

TEST_F(Autocorrect, EnterCorrectsTheParagraphItEnded) {
  auto doc = Typed("I saw ", "teh\r");
  EXPECT_EQ(Text(*doc, 0), "I saw the");
  EXPECT_EQ(doc->Caret.Par, 1) << "the caret stays in the new paragraph";
  EXPECT_EQ(doc->Caret.Offset, 0);
}

TEST_F(Autocorrect, TypedAddressesBecomeLinks) {
  struct TCase {
    const char* Typed;
    const char* Target;  // in the link's instruction; empty: no link
  } const cases[] = {
      {"www.example.com ", "http://www.example.com"},
      {"http://example.org/a ", "http://example.org/a"},
      {"someone@example.com ", "mailto:someone@example.com"},
      {"plain words ", ""},
  };
  for (const TCase& c : cases) {
    auto doc = Typed("see ", c.Typed);
    TField* link = LinkAt(*doc, 5);
    if (!*c.Target) {
      EXPECT_EQ(link, nullptr) << c.Typed;
      continue;
    }
    ASSERT_NE(link, nullptr) << c.Typed;
    const std::string instruction = WideToUtf8(link->Instruction);
    EXPECT_NE(instruction.find(std::string("\"") + c.Target + "\""), std::string::npos) << instruction;
    EXPECT_EQ(instruction.find("http://http"), std::string::npos) << instruction;
    // One Undo takes the link back, the address stays.
    doc->UndoStep(false);
    EXPECT_EQ(LinkAt(*doc, 5), nullptr) << c.Typed;
    EXPECT_NE(OffsetOf(*doc, 0, std::string(c.Typed).substr(0, 4)), -1);
  }
  // Off in the options: nothing.
  Options.Autocorrect.Flags &= static_cast<std::uint16_t>(~acfHyperlinks);
  EXPECT_EQ(LinkAt(*Typed("see ", "www.example.com "), 5), nullptr);
}

TEST_F(Autocorrect, AnAddressTypedInsideALinkOnlyTakesItsFormat) {
  TDoc doc(false);
  ASSERT_TRUE(LoadRtfText(doc, "{\\rtf1\\ansi see {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}"
                               "{\\fldrslt www.example.com now}}\\par}"));
  doc.CurrentCharFormat.Language = English;
  const std::int32_t start = OffsetOf(doc, 0, "www");
  ASSERT_GT(start, 0);
  const std::int32_t length = doc.GetPar(0)->GetLength();
  std::uint8_t key = ' ';
  TTextPos at{0, start + 16, 0, 0};  // after "www.example.com "
  doc.Caret = at;
  doc.PerformOperation(okAutoCorrectKey, {&key, &at});
  EXPECT_EQ(doc.GetPar(0)->GetLength(), length) << "no new field marks";
  TField* link = LinkAt(doc, start + 1);
  ASSERT_NE(link, nullptr);
  EXPECT_NE(WideToUtf8(link->Instruction).find("http://example.com/"), std::string::npos);
  TCharFormat f{};
  GetCharFormatAt(doc, TTextPos{0, start + 1, 0, 0}, f);
  EXPECT_EQ(f.Underline, Options.Edit.HLinkULine);
}

TEST_F(Autocorrect, HyphensAndEnterMakeAHorizontalLine) {
  // Typed one by one, "--" becomes an en dash before the third hyphen.
  for (const char* line : {"---", "\x97-"}) {
    auto doc = Typed("", std::string(line) + "\r");
    const std::string text = Text(*doc, 0);
    EXPECT_EQ(text.find('-'), std::string::npos) << line;
    ASSERT_FALSE(text.empty()) << line;
    EXPECT_NE(GetObjectAt(*doc, TTextPos{0, 0, 0, 0}), nullptr) << line;
    const std::string typed = Text(*doc, 0);
    doc->UndoStep(false);
    EXPECT_NE(Text(*doc, 0), typed) << "one Undo";
    EXPECT_NE(Text(*doc, 0).find('-'), std::string::npos) << "one Undo";
  }
  // Not a line: more text on the line.
  for (const char* text : {"--- x", "x---"})
    EXPECT_EQ(GetObjectAt(*Typed(text, "\r"), TTextPos{0, 0, 0, 0}), nullptr) << text;
}

TEST_F(Autocorrect, DocumentPassPutsSpacesRight) {
  struct TCase {
    const char* Before;
    std::int32_t Lang;
    const char* After;  // empty: unchanged
  } const cases[] = {
      {"Hello ,world", English, "Hello, world"},
      {"Hello  world", English, "Hello world"},
      {"Hello world .", English, "Hello world."},
      {"Stop.  Go on", English, ""},  // two spaces between sentences allowed
      {"Pi is 3.14 here", English, ""},
      {"A well-known fact", English, ""},
      {"Le mot: suite", French, "Le mot\x0C: suite"},
      {"See (this)now", English, "See (this) now"},
      {"Write word(s) here", English, ""},
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    StartIn(doc, c.Before, c.Lang);
    doc.Caret = TTextPos{0, 0, 0, 0};
    SetSelection(doc, 0, 0, 0, 0, 0);
    doc.CurrentCharFormat.Language = c.Lang;
    TScriptedPopup popup;
    popup.Answers = {acaAutoCorrectAll};
    popup.Install();
    AutoCorrectCommand(doc);
    EXPECT_EQ(Text(doc, 0), *c.After ? c.After : c.Before) << c.Before;
  }
}

TEST_F(Autocorrect, TypedBulletsAndNumbersBecomeLists) {
  RegisterListWorkers();
  // The gallery's entries: a bullet and a decimal number.
  TAutoList bullets, numbers;
  bullets.LevelDefs[0].NumberStyle = nsFirstBullet;
  bullets.LevelDefs[0].LevelText.assign(1, u'\u2022');
  numbers.LevelDefs[0].NumberStyle = nsDecimal;
  numbers.LevelDefs[0].LevelText = std::u16string{u'\0', u'.'};
  static const TAutoList* entries[2];
  entries[0] = &bullets;
  entries[1] = &numbers;
  AutocorrectEngineHooks().GalleryList = [](std::int32_t Kind) { return entries[Kind]; };
  struct TCase {
    const char* Typed;
    const char16_t* Label;  // the list's first level text; null: no list
    const char* Text;       // what stays of the paragraph
  } const cases[] = {
      {"* Milk\r", u"\u2022", "Milk"},
      {"- Eggs\r", u"\u2013", "Eggs"},  // "- " became an en dash as it was typed
      {"1. First\r", nullptr, "First"},
      {"*Milk\r", nullptr, "*Milk"},
      {"1.5 litres\r", nullptr, "1.5 litres"},
  };
  for (const TCase& c : cases) {
    auto doc = Typed("", c.Typed);
    const std::int32_t id = doc->GetPar(0)->ParFormat().List;
    const bool numbered = std::string(c.Typed) == "1. First\r";
    if (!c.Label && !numbered) {
      EXPECT_EQ(id, 0) << c.Typed;
      EXPECT_EQ(Text(*doc, 0), c.Text) << c.Typed;
      continue;
    }
    ASSERT_NE(id, 0) << c.Typed;
    auto* list = dynamic_cast<TAutoList*>(doc->Refs.Get(id));
    ASSERT_NE(list, nullptr);
    if (c.Label) {
      EXPECT_EQ(list->LevelDefs[0].LevelText, c.Label) << c.Typed;
    }
    if (numbered) {
      EXPECT_EQ(list->LevelDefs[0].StartAt, 1);
    }
    EXPECT_EQ(Text(*doc, 0), c.Text) << c.Typed;
    EXPECT_EQ(doc->GetPar(1)->ParFormat().List, id) << c.Typed << ": the paragraph Enter made follows";
    doc->UndoStep(false);
    EXPECT_EQ(doc->GetPar(0)->ParFormat().List, 0) << c.Typed;
    EXPECT_EQ(Text(*doc, 0).substr(2), std::string(c.Typed).substr(2, std::strlen(c.Typed) - 3)) << c.Typed;
  }
  AutocorrectEngineHooks().GalleryList = nullptr;
}

// A small picture before the text of a line ended with Enter becomes the
// picture bullet of a list; a picture too big for a bullet stays in the text.
TEST_F(Autocorrect, ASmallPictureBeforeTheTextBecomesAPictureBullet) {
  RegisterListWorkers();
  TAutoList bullets;
  bullets.LevelDefs[0].NumberStyle = nsFirstBullet;
  bullets.LevelDefs[0].LevelText.assign(1, u'\u2022');
  bullets.LevelDefs[0].LabelCharFormat.Size = 24;
  static const TAutoList* entry;
  entry = &bullets;
  AutocorrectEngineHooks().GalleryList = [](std::int32_t) { return entry; };
  struct TCase {
    const char* Picture;  // size and scale of the picture
    const char* After;    // between the picture and the word
    std::int32_t Width;   // of the bullet's picture; 0: no list
  } const cases[] = {
      {"\\picwgoal240\\pichgoal240", " ", 240},
      {"\\picwgoal240\\pichgoal240", "\\tab ", 240},
      {"\\picwgoal240\\pichgoal240", "", 240},
      {"\\picwgoal2400\\pichgoal2400\\picscalex50\\picscaley50", " ", 2400},  // 1200 twips shown
      {"\\picwgoal2400\\pichgoal240", " ", 0},                                 // wider than an inch
      {"\\picwgoal240\\pichgoal240", " -", 0},                                 // no word after it
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Picture) + "|" + c.After);
    TDoc doc(false);
    ASSERT_TRUE(LoadRtfText(doc, std::string("{\\rtf1\\ansi{\\pict\\pngblip") + c.Picture + " 89504e470d0a1a0a}" +
                                     c.After + "Milk\\par}"));
    doc.CurrentCharFormat.Language = doc.TypingFormat.Language = English;
    const std::string before = Text(doc, 0);
    doc.Caret = TTextPos{0, static_cast<std::int32_t>(before.size()), 0, 0};
    Type(doc, '\r');
    std::uint8_t key = 13;
    TTextPos at = doc.Caret;
    doc.PerformOperation(okAutoCorrectKey, {&key, &at});
    const std::int32_t id = doc.GetPar(0)->ParFormat().List;
    if (c.Width == 0) {
      EXPECT_EQ(id, 0);
      EXPECT_EQ(Text(doc, 0), before);
      continue;
    }
    ASSERT_NE(id, 0);
    auto* list = dynamic_cast<TAutoList*>(doc.Refs.Get(id));
    ASSERT_NE(list, nullptr);
    const TListLevel& level = list->LevelDefs[0];
    auto* picture = dynamic_cast<TDocObject*>(doc.Refs.Get(level.PictureBullet));
    ASSERT_NE(picture, nullptr) << "the list's bullet is the picture";
    EXPECT_EQ(picture->Params->Width, c.Width);
    EXPECT_EQ(level.Follow, ListFollowTab);
    EXPECT_EQ(level.LabelCharFormat.Size, UnsetCharFormat.Size) << "the bullet takes the size of the text";
    EXPECT_EQ(Text(doc, 0), "Milk") << "the picture and its gap went";
    EXPECT_EQ(doc.GetPar(1)->ParFormat().List, id) << "the paragraph Enter made follows";
    doc.UndoStep(false);
    EXPECT_EQ(doc.GetPar(0)->ParFormat().List, 0);
    EXPECT_EQ(Text(doc, 0), before) << "one Undo gives the picture back";
  }
  AutocorrectEngineHooks().GalleryList = nullptr;
}

TEST_F(Autocorrect, ATypedTableLineBecomesARow) {
  // Default stops every 720 twips: the second column spans two of them.
  auto doc = Typed("", "+\t+\t\t+\r");
  ASSERT_TRUE(IsParInTable(*doc, 0));
  TTableRow* row = GetTableRow(*doc, 0);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(GetTableRowCellCount(*row), 2);
  EXPECT_EQ(GetTableCellRight(*row, 0), 720);
  EXPECT_EQ(GetTableCellRight(*row, 1), 2160);
  EXPECT_EQ(Text(*doc, 0), "");
  EXPECT_EQ(doc->Caret.Par, 0) << "the caret in the first cell";
  doc->UndoStep(false);
  EXPECT_FALSE(IsParInTable(*doc, 0)) << "one Undo";
  EXPECT_EQ(Text(*doc, 0), "+\t+\t\t+");
  // Not a line of cells: text in it, or a column without its closing sign.
  for (const char* line : {"+\tx\t+", "|\t|\t"}) EXPECT_FALSE(IsParInTable(*Typed("", std::string(line) + "\r"), 0)) << line;
}

// A table line typed right under a table becomes a row of that table and
// takes its columns (stretched when it has as many cells, or is nearly as
// wide); the typing, the row and the fitting undo together.
TEST_F(Autocorrect, ATableLineTypedUnderATableTakesItsColumns) {
  RegisterTableRowWorkers();
  struct TCase {
    const char* Line;
    std::vector<std::int32_t> Rights;  // the new row's cell edges afterwards
  } const cases[] = {
      {"+\t+\t+", {3000, 6000}},        // as many cells: the edges above
      {"+\t+\t+\t+", {720, 1440, 2160}},  // other cells and far narrower: as typed
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    TDoc doc(false);
    ASSERT_TRUE(LoadRtfText(doc, "{\\rtf1\\ansi" + testsupport::RtfTableRows({{"a", "b"}}, 3000) + "\\pard\\par}"));
    doc.CurrentCharFormat.Language = doc.TypingFormat.Language = English;
    std::int32_t line = 0;  // the paragraph after the table
    while (line < doc.GetParCount() && IsParInTable(doc, line)) ++line;
    ASSERT_GT(line, 0);
    ASSERT_LT(line, doc.GetParCount());
    doc.Caret = TTextPos{line, 0, 0, 0};
    for (const char ch : std::string(c.Line) + "\r") {
      Type(doc, ch);
      if (ch == '\r') {
        std::uint8_t key = 13;
        TTextPos at = doc.Caret;
        doc.PerformOperation(okAutoCorrectKey, {&key, &at});
      }
    }
    ASSERT_TRUE(IsParInTable(doc, line));
    ASSERT_EQ(doc.Caret.Par, line) << "the caret starts the new row";
    FitRowsAtCaretToRowAbove(doc);
    TTableRow* row = GetTableRow(doc, line);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(GetTableRowCellCount(*row), static_cast<std::int32_t>(c.Rights.size()));
    for (std::size_t i = 0; i < c.Rights.size(); ++i)
      EXPECT_EQ(GetTableCellRight(*row, static_cast<std::int32_t>(i)), c.Rights[i]) << i;
    doc.UndoStep(false);
    EXPECT_FALSE(IsParInTable(doc, line)) << "one Undo takes the row and its fitting back";
    EXPECT_EQ(Text(doc, line), c.Line);
  }
}
