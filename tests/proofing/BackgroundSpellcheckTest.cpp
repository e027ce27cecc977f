// The spelling scan and its marks, the background check in steps, and the
// word being typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/settings/Options.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "operations/Deletion.h"
#include "operations/Insertion.h"
#include "platform/system/SystemTime.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "tests/document/TextDocFixture.h"
#include "tests/proofing/SpellcheckTestSupport.h"

namespace {

constexpr std::int32_t CheckedLanguage = 1033;
constexpr std::uint16_t asYouType = 0x80 | 0x100;

std::int64_t fakeNow = 0;

class BackgroundSpellcheck : public ::testing::Test {
 protected:
  TSpellcheckFolder folder;
  std::uint16_t savedFlags = Options.Spellcheck.Flags2;
  std::int64_t (*savedClock)() = SpellcheckClock;
  std::int64_t (*savedMicroseconds)() = SpellcheckMicroseconds;

  void SetUp() override {
    Options.Spellcheck.Flags2 = asYouType | soDoubledWords;
    TSpellcheckFolder::Lexicon(folder.Shipped, "en.zlx", {"the", "cat", "is", "this", "wrong", "a", "word", "sat"});
    folder.Definition("en.asc", "Language=1033", {"en.zlx"}, {}, true);
    fakeNow = 100000;
    SpellcheckClock = [] { return fakeNow; };
    SpellcheckMicroseconds = [] { return fakeNow * 1000; };
  }
  void TearDown() override {
    FreeSpellcheckGlobals();
    Options.Spellcheck.Flags2 = savedFlags;
    SpellcheckClock = savedClock;
    SpellcheckMicroseconds = savedMicroseconds;
  }

  // The marked text of a paragraph in text order, "word/kind" joined by spaces.
  static std::string Marks(TTextDoc& D, std::int32_t Par = 0) {
    const TPar* p = D.doc.GetPar(Par);
    std::string out;
    if (p->Spell().Stamp != GetSpellcheckManager().Generation) return out;
    std::vector<TSpellMark> marks;
    for (std::int32_t i = 0; i < p->GetSpellMarkCount(); ++i) marks.push_back(p->GetSpellMark(i));
    std::sort(marks.begin(), marks.end(), [](const TSpellMark& A, const TSpellMark& B) { return A.From < B.From; });
    for (const TSpellMark& m : marks) {
      std::string s;
      for (std::int32_t k = m.From; k < m.To; ++k) s += static_cast<char>(p->CharText().Data[k]);
      if (!out.empty()) out += ' ';
      out += s + (m.Kind == SpellMarkMisspelt ? "" : "/other");
    }
    return out;
  }
  static void ScanAll(TTextDoc& D) {
    const std::int32_t last = D.doc.GetParCount() - 1;
    TFragment all{{0, 0, 0, 0}, {last, D.doc.GetPar(last)->GetLength() - 1, 0, 0}};
    SpellcheckDocument(D.doc, smRange, &all);
  }
  // Test documents are made hidden, and hidden documents are never checked
  // in the background.
  static void Show(TTextDoc& D) { D.doc.SetFlag(mfHidden, false); }
  static void RunToEnd(TTextDoc& D) {
    RestartBackgroundSpellcheck(D.doc);
    for (int i = 0; i < 1000 && D.doc.SpellState == 5; ++i) {
      fakeNow += 10;
      BackgroundSpellStep(D.doc);
    }
  }
};

TEST_F(BackgroundSpellcheck, MarksOfARange) {
  struct Case {
    const char* Text;
    std::int32_t Lang;
    const char* Want;
  } cases[] = {
      {"Thsi is wrng", CheckedLanguage, "Thsi wrng"},
      {"the the cat", CheckedLanguage, "the"},         // doubled: the second word
      {"the  the cat", CheckedLanguage, "the"},        // two spaces too
      {"the, the cat", CheckedLanguage, ""},           // not across a comma
      {"the\tthe cat", CheckedLanguage, ""},           // nor a tab
      {"12 12 cat", CheckedLanguage, ""},              // numbers are not doubled words
      {"a cat sat", 1031, "a/other cat/other sat/other"},  // no checker for the language
      {"a cat sat", 1024, ""},                 // no language: nothing drawn
  };
  for (const Case& c : cases) {
    TTextDoc d;
    d.Add(c.Text, TParEnd::Mark, StoryMain, c.Lang);
    ScanAll(d);
    EXPECT_EQ(Marks(d), c.Want) << c.Text;
  }
}

TEST_F(BackgroundSpellcheck, TheBackgroundCheckReachesItsFinalState) {
  struct Case {
    std::vector<const char*> Pars;
    std::int32_t Lang;
    int State;
  } cases[] = {
      {{"the cat", "is a word"}, CheckedLanguage, 2},
      {{"the cat", "is a wrd"}, CheckedLanguage, 4},
      {{"the cat", "is a word"}, 1024, 3},  // every word of no language
      {{"the cat", "is a word"}, 1031, 3},
  };
  for (const Case& c : cases) {
    TTextDoc d;
    Show(d);
    for (const char* p : c.Pars) d.Add(p, TParEnd::Mark, StoryMain, c.Lang);
    RunToEnd(d);
    EXPECT_EQ(d.doc.SpellState, c.State) << c.Pars[1] << " " << c.Lang;
  }
}

// While a header or footer is edited, the background check runs over it
// alone, from its start.
TEST_F(BackgroundSpellcheck, AnEditedHeaderIsCheckedAlone) {
  TTextDoc d;
  Show(d);
  d.Add("a wrng", TParEnd::Mark, StoryMain, CheckedLanguage);
  d.Add("a hwrng", TParEnd::Mark, StoryHeadersFooters, CheckedLanguage);
  TField header(FieldKindHeaderFooter);
  header.Range = {{1, 0, 0, 0}, {1, d.doc.GetPar(1)->GetLength(), 0, 0}};
  d.doc.EditedHeaderFooter = &header;
  RestartBackgroundSpellcheck(d.doc);
  EXPECT_EQ(d.doc.SpellPar, 1);
  RunToEnd(d);
  d.doc.EditedHeaderFooter = nullptr;
  EXPECT_EQ(d.doc.SpellState, 4);
  EXPECT_EQ(Marks(d, 1), "hwrng");
  EXPECT_EQ(Marks(d, 0), "");
}

TEST_F(BackgroundSpellcheck, ALongDocumentIsCheckedInPieces) {
  TTextDoc d;
  Show(d);
  for (int i = 0; i < 200; ++i) d.Add(i == 150 ? "the cat is wrng" : "the cat is a word", TParEnd::Mark, StoryMain, CheckedLanguage);
  // Each reading of the clock takes a millisecond: a step ends after 10 ms.
  SpellcheckMicroseconds = [] { return 1000 * fakeNow++; };
  RestartBackgroundSpellcheck(d.doc);
  // Setting the spelling up takes steps of their own: the definitions, then
  // the lexicons (read in one, loaded in the next); none checks any text.
  TSpellcheckManager& manager = GetSpellcheckManager();
  BackgroundSpellStep(d.doc);
  EXPECT_TRUE(manager.DefinitionsCurrent());
  ASSERT_NE(manager.GetChecker(CheckedLanguage, false), nullptr);
  EXPECT_FALSE(manager.GetChecker(CheckedLanguage, false)->LexiconsLoaded);
  BackgroundSpellStep(d.doc);
  EXPECT_FALSE(manager.GetChecker(CheckedLanguage, false)->LexiconsLoaded);
  BackgroundSpellStep(d.doc);
  EXPECT_TRUE(manager.GetChecker(CheckedLanguage, false)->LexiconsLoaded);
  EXPECT_EQ(d.doc.SpellPar, 0);
  EXPECT_EQ(d.doc.GetPar(0)->Spell().Stamp, 0);
  BackgroundSpellStep(d.doc);
  EXPECT_EQ(d.doc.SpellState, 5);
  EXPECT_GT(d.doc.SpellPar, 5);
  EXPECT_LT(d.doc.SpellPar, 30);
  for (int i = 0; i < 100 && d.doc.SpellState == 5; ++i) BackgroundSpellStep(d.doc);
  EXPECT_EQ(d.doc.SpellState, 4);
  EXPECT_EQ(Marks(d, 150), "wrng");
  // A second run passes the checked paragraphs over in one step.
  RestartBackgroundSpellcheck(d.doc);
  BackgroundSpellStep(d.doc);
  EXPECT_EQ(d.doc.SpellState, 4);
}

TEST_F(BackgroundSpellcheck, ALargeLexiconIsReadOverSeveralSteps) {
  std::vector<std::string> words = {"the", "cat", "is", "a", "word"};
  for (int i = 0; i < 40000; ++i) {
    std::string w = "zz";
    for (int k = i, digit = 0; digit < 4; ++digit, k /= 26) w += static_cast<char>('a' + k % 26);
    words.push_back(w);
  }
  TSpellcheckFolder::Lexicon(folder.Shipped, "en.zlx", words);
  TTextDoc d;
  Show(d);
  d.Add("the cat is " + words[5] + " " + words.back() + " zzwrong", TParEnd::Mark, StoryMain, CheckedLanguage);
  // Each reading of the clock takes a millisecond: a step reads nine
  // portions of the lexicon's entries.
  SpellcheckMicroseconds = [] { return 1000 * fakeNow++; };
  RestartBackgroundSpellcheck(d.doc);
  TSpellcheckManager& manager = GetSpellcheckManager();
  BackgroundSpellStep(d.doc);
  ASSERT_NE(manager.GetChecker(CheckedLanguage, false), nullptr);
  BackgroundSpellStep(d.doc);
  BackgroundSpellStep(d.doc);
  EXPECT_FALSE(manager.GetChecker(CheckedLanguage, false)->LexiconsLoaded);
  // The step after the reading loads what was read (not the file as it is by then).
  TSpellcheckFolder::Lexicon(folder.Shipped, "en.zlx", {"the", "cat", "is"});
  BackgroundSpellStep(d.doc);
  EXPECT_TRUE(manager.GetChecker(CheckedLanguage, false)->LexiconsLoaded);
  EXPECT_EQ(d.doc.GetPar(0)->Spell().Stamp, 0);
  RunToEnd(d);
  EXPECT_EQ(Marks(d), "zzwrong");
}

TEST_F(BackgroundSpellcheck, AStepBeginsNoPieceThatWouldCarryItPastItsTime) {
  static std::int64_t now = 0;
  SpellcheckMicroseconds = [] { return now; };
  struct Case {
    const char* Name;
    std::int64_t Before;               // the step's work before its pieces
    std::vector<std::int64_t> Pieces;  // each piece's microseconds
    int Done;                          // the pieces done in the step
  } cases[] = {
      {"pieces of 1 ms", 0, std::vector<std::int64_t>(20, 1000), 10},
      {"pieces of 0.9 ms", 0, std::vector<std::int64_t>(20, 900), 11},
      {"pieces of 1.2 ms", 0, std::vector<std::int64_t>(20, 1200), 8},
      // The longest piece so far sets the pace.
      {"a slow piece early", 0, {500, 3000, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500}, 10},
      {"work before the pieces", 4000, std::vector<std::int64_t>(20, 1000), 6},
      // The first piece is always done.
      {"no time left", 12000, std::vector<std::int64_t>(20, 1000), 1},
  };
  for (const Case& c : cases) {
    now = 100000;
    TSpellStepBudget step(10000);
    now += c.Before;
    step.PiecesBegin();
    int done = 0;
    for (std::int64_t piece : c.Pieces) {
      now += piece;
      ++done;
      if (!step.RoomForAnother()) break;
    }
    EXPECT_EQ(done, c.Done) << c.Name;
    EXPECT_LE(now - 100000, std::max<std::int64_t>(10000, c.Before + c.Pieces[0])) << c.Name;
  }
}

TEST_F(BackgroundSpellcheck, HiddenAndExcludedDocumentsAreNeverChecked) {
  TTextDoc hidden;
  hidden.Add("wrng", TParEnd::Mark, StoryMain, CheckedLanguage);
  RestartBackgroundSpellcheck(hidden.doc);
  EXPECT_EQ(hidden.doc.SpellState, 1);
  TTextDoc excluded;
  Show(excluded);
  excluded.Add("wrng", TParEnd::Mark, StoryMain, CheckedLanguage);
  excluded.doc.NoBackgroundSpellcheck = 1;
  RestartBackgroundSpellcheck(excluded.doc);
  EXPECT_EQ(excluded.doc.SpellState, 1);
}

TEST_F(BackgroundSpellcheck, TheWordBeingTypedIsNotMarked) {
  TTextDoc d;
  Show(d);
  d.Add("Thsi is wrn", TParEnd::Mark, StoryMain, CheckedLanguage);
  d.doc.Caret = TTextPos{0, 11, 0, 0};
  SpellcheckCharacterTyped(d.doc, u'n');
  ASSERT_TRUE(d.doc.PendingWordSet);
  ScanAll(d);
  EXPECT_EQ(Marks(d), "Thsi");
  // Five seconds later the background step checks it.
  RestartBackgroundSpellcheck(d.doc);
  d.doc.PendingWordSet = 1;
  fakeNow += 4000;
  BackgroundSpellStep(d.doc);
  EXPECT_EQ(Marks(d), "Thsi");
  fakeNow += 1000;
  BackgroundSpellStep(d.doc);
  EXPECT_FALSE(d.doc.PendingWordSet);
  EXPECT_EQ(Marks(d), "Thsi wrn");
}

TEST_F(BackgroundSpellcheck, ASpaceChecksTheWordBeforeIt) {
  TTextDoc d;
  Show(d);
  d.Add("a wrng ", TParEnd::Mark, StoryMain, CheckedLanguage);
  d.doc.Caret = TTextPos{0, 6, 0, 0};
  SpellcheckCharacterTyped(d.doc, u'g');
  d.doc.Caret = TTextPos{0, 7, 0, 0};
  SpellcheckCharacterTyped(d.doc, u' ');
  EXPECT_FALSE(d.doc.PendingWordSet);
  EXPECT_EQ(d.doc.SpellState, 5);
  EXPECT_EQ(Marks(d), "wrng");
}

// A typed word found correct is learned for word completion, with the one
// and the two words before it; a word at a paragraph's start alone. The
// words before it on its line are checked again with it, but neither learned
// again nor, when misspelt, in its way.
TEST_F(BackgroundSpellcheck, TypedWordsAreLearnedForCompletion) {
  const std::int32_t savedEdit = Options.Edit.Flags;
  Options.Edit.Flags |= 0x1000;
  InstallBackgroundSpellcheck();
  struct Case {
    const char* Text;
    std::vector<std::string> Phrases;
    std::vector<std::string> Words;
  } cases[] = {
      {"a the cat ", {"a the cat", "the cat"}, {"cat"}},
      {"cat ", {"cat"}, {"cat"}},
      {"the wrng ", {}, {}},  // a misspelt word is not learned
      {"wrng cat ", {"wrng cat"}, {"cat"}},
      {"the cat sat ", {"cat sat", "the cat sat"}, {"sat"}},
  };
  for (const Case& c : cases) {
    FreeSpellcheckGlobals();
    TTextDoc d;
    Show(d);
    d.Add(c.Text, TParEnd::Mark, StoryMain, CheckedLanguage);
    const auto end = static_cast<std::int32_t>(std::string(c.Text).size()) - 1;
    d.doc.Caret = TTextPos{0, end, 0, 0};
    SpellcheckCharacterTyped(d.doc, u'x');
    d.doc.Caret = TTextPos{0, end + 1, 0, 0};
    SpellcheckCharacterTyped(d.doc, u' ');
    TSpellchecker* checker = GetSpellcheckManager().GetChecker(CheckedLanguage, true);
    ASSERT_NE(checker, nullptr);
    std::vector<std::string> phrases;
    for (std::int32_t i = 0; i < checker->CompletionPhrases.Count; ++i) phrases.push_back(checker->CompletionPhrases.Get(i));
    EXPECT_EQ(phrases, c.Phrases) << c.Text;
    std::vector<std::string> words;
    for (std::int32_t i = 0; i < checker->CompletionWords.Count; ++i) words.push_back(checker->CompletionWords.Get(i));
    EXPECT_EQ(words, c.Words) << c.Text;
  }
  Options.Edit.Flags = savedEdit;
  SpellcheckHooks().IsCollectingTypedWord = nullptr;
}

TEST_F(BackgroundSpellcheck, ACaretLeavingThePendingWordChecksIt) {
  TTextDoc d;
  Show(d);
  d.Add("a wrng cat", TParEnd::Mark, StoryMain, CheckedLanguage);
  d.doc.Caret = TTextPos{0, 6, 0, 0};
  SpellcheckCharacterTyped(d.doc, u'g');
  d.doc.Caret = TTextPos{0, 4, 0, 0};
  SpellcheckCaretMoved(d.doc);
  EXPECT_TRUE(d.doc.PendingWordSet);  // still inside it
  d.doc.Caret = TTextPos{0, 9, 0, 0};
  SpellcheckCaretMoved(d.doc);
  EXPECT_FALSE(d.doc.PendingWordSet);
  EXPECT_EQ(Marks(d), "wrng");

  // A selection made from inside the word leaves it as well.
  TTextDoc s;
  Show(s);
  s.Add("a wrng cat", TParEnd::Mark, StoryMain, CheckedLanguage);
  s.doc.Caret = TTextPos{0, 6, 0, 0};
  SpellcheckCharacterTyped(s.doc, u'g');
  ASSERT_TRUE(s.doc.PendingWordSet);
  SetSelection(s.doc, 0, 3, 0, 5, 0);
  s.doc.Caret = TTextPos{0, 5, 0, 0};
  SpellcheckCaretMoved(s.doc);
  EXPECT_FALSE(s.doc.PendingWordSet);
  EXPECT_EQ(Marks(s), "wrng");
}

// The check of a finished word takes in the words before it on its line:
// a misspelling passed over while its paragraph was drawn as it was typed is
// marked then. A word left in a header or footer while the main text is
// edited is not checked there: the background check gets to it.
TEST_F(BackgroundSpellcheck, AFinishedWordIsCheckedWithItsLine) {
  TTextDoc d;
  Show(d);
  d.Add("wrnog the cat", TParEnd::Mark, StoryMain, CheckedLanguage);
  TPar* p = d.doc.GetPar(0);
  p->MarkSpellChecked(0, p->GetLength(), GetSpellcheckManager().Generation);
  d.doc.Caret = TTextPos{0, 13, 0, 0};
  SpellcheckCharacterTyped(d.doc, u't');
  ASSERT_TRUE(d.doc.PendingWordSet);
  d.doc.Caret = TTextPos{0, 7, 0, 0};
  SpellcheckCaretMoved(d.doc);
  EXPECT_FALSE(d.doc.PendingWordSet);
  EXPECT_EQ(Marks(d), "wrnog");

  TTextDoc h;
  Show(h);
  h.Add("body", TParEnd::Mark, StoryMain, CheckedLanguage);
  h.Add("a wrng", TParEnd::Mark, StoryHeadersFooters, CheckedLanguage);
  h.doc.PendingWordSet = 1;
  h.doc.PendingWord = TTextSpan{TTextPos{1, 2, 0, 0}, 4};
  h.doc.SpellState = 2;
  CheckPendingWord(h.doc, true);
  EXPECT_FALSE(h.doc.PendingWordSet);
  EXPECT_EQ(h.doc.SpellState, 5);
  EXPECT_EQ(Marks(h, 1), "");
}

TEST_F(BackgroundSpellcheck, EditsAndResetsDropTheMarks) {
  TTextDoc d;
  d.Add("Thsi is wrng", TParEnd::Mark, StoryMain, CheckedLanguage);
  ScanAll(d);
  EXPECT_EQ(Marks(d), "Thsi wrng");
  GetSpellcheckManager().ResetSpellcheck();
  EXPECT_EQ(Marks(d), "");
  ScanAll(d);
  EXPECT_EQ(Marks(d), "Thsi wrng");
}

// An edit within a paragraph keeps the marks of the words it leaves alone,
// moved with the text, and checks again only the words around it: the word
// edited, its neighbours (a doubled word made or broken) and what follows.
// After the check, and after undoing the edit, the marks are the ones a
// fresh check of the same text makes.
TEST_F(BackgroundSpellcheck, AnEditKeepsTheMarksOfTheWordsItLeavesAlone) {
  const TDocServices savedServices = DocServices();
  InstallBackgroundSpellcheck();
  struct Case {
    const char* Text;
    std::int32_t At, Removed;
    const char* Inserted;
    const char* KeptBeforeTheCheck;  // the marks right after the edit
    const char* Checked;             // after the check
  } cases[] = {
      // A misspelt word corrected; the marks after it move with the text.
      {"wrng cat is a word sat wrd", 2, 0, "o", "wrd", "wrd"},
      {"wrng cat is a word sat wrd", 0, 4, "a", "wrd", "wrd"},
      // A correct word broken; the marks before and after it stay.
      {"wrng cat is a word sat the wrd", 15, 1, "", "wrng wrd", "wrng wrd wrd"},
      {"wrng cat is a word sat the wrd", 16, 0, "x", "wrng wrd", "wrng woxrd wrd"},
      // A doubled word made by removing the word between, and one broken by
      // a word put between.
      {"wrng the cat a cat sat wrd", 13, 2, "", "wrng", "wrng cat wrd"},
      {"wrng is the the cat is wrd", 12, 0, "cat ", "wrng wrd", "wrng wrd"},
      // A doubled pair far from the edit keeps its mark; one whose first
      // word is edited is checked again.
      {"the the cat is a word sat wrd", 21, 0, "s", "the", "the words wrd"},
      {"the the cat is a word sat wrd", 25, 4, "", "the", "the"},
      {"a cat cat is wrd", 2, 0, "x", "wrd", "xcat wrd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TTextDoc d;
    Show(d);
    d.Add(c.Text, TParEnd::Mark, StoryMain, CheckedLanguage);
    ScanAll(d);
    const std::string before = Marks(d);
    {
      auto* op = new TOperation(&d.doc, unOperation);
      d.doc.BeginOperation(op);
      if (c.Removed > 0) DeleteRange(d.doc, TFragment{{0, c.At, 0, 0}, {0, c.At + c.Removed, 0, 0}}, 0);
      if (*c.Inserted) {
        TMemory text;
        text.AppendString(c.Inserted);
        InsertPlainText(d.doc, text, TTextPos{0, c.At, 0, 0}, 0);
      }
      d.doc.EndOperation();
      d.doc.CommitOperation(op);
    }
    const TPar* p = d.doc.GetPar(0);
    const std::int32_t generation = GetSpellcheckManager().Generation;
    EXPECT_EQ(Marks(d), c.KeptBeforeTheCheck);
    EXPECT_FALSE(p->IsRangeSpellChecked(c.At, c.At + 1, generation));
    ScanAll(d);
    EXPECT_EQ(Marks(d), c.Checked);
    EXPECT_TRUE(p->IsRangeSpellChecked(0, p->GetLength() - 1, generation));
    GetSpellcheckManager().ResetSpellcheck();
    ScanAll(d);
    EXPECT_EQ(Marks(d), c.Checked) << "a fresh check";
    d.doc.UndoStep(true);
    ScanAll(d);
    EXPECT_EQ(Marks(d), before) << "undone";
  }
  DocServices() = savedServices;
}

}  // namespace

namespace {

TEST_F(BackgroundSpellcheck, TheWordAtTheCaret) {
  struct Case {
    const char* Text;
    std::int32_t Caret;
    const char* Word;
    bool Misspelt, Doubled;
  } cases[] = {
      {"the the cat", 6, "the", true, true},
      {"the  the cat", 7, "the", true, true},
      {"the, the cat", 7, "the", false, false},
      {"the\tthe cat", 6, "the", false, false},
      {"12 12 cat", 4, "12", false, false},
      {"a wrng ", 7, "wrng", true, false},  // after the word and a space
      {"a wrng", 6, "wrng", true, false},
      {"a cat", 5, "cat", false, false},
  };
  TSpellcheckManager& manager = GetSpellcheckManager();
  for (const Case& c : cases) {
    TTextDoc d;
    d.Add(c.Text, TParEnd::Mark, StoryMain, CheckedLanguage);
    d.doc.Caret = TTextPos{0, c.Caret, 0, 0};
    manager.CheckWordAtCaret(d.doc);
    EXPECT_EQ(manager.WordAtCaret.Word, c.Word) << c.Text;
    EXPECT_EQ(manager.WordAtCaret.IsMisspelt, c.Misspelt) << c.Text;
    EXPECT_EQ(manager.WordAtCaret.IsDoubled, c.Doubled) << c.Text;
  }
  EXPECT_EQ(manager.WordAtCaret.Checker->Language, CheckedLanguage);
  TTextDoc d;
  d.Add("a wrng", TParEnd::Mark, StoryMain, CheckedLanguage);
  d.doc.Caret = TTextPos{0, 4, 0, 0};
  manager.CheckWordAtCaret(d.doc);
  ASSERT_GT(manager.WordAtCaret.Suggestions.Count, 0);
  EXPECT_EQ(manager.WordAtCaret.Suggestions.Get(0), "wrong");
  TTextDoc german;
  german.Add("ein Wort", TParEnd::Mark, StoryMain, 1031);
  german.doc.Caret = TTextPos{0, 5, 0, 0};
  manager.CheckWordAtCaret(german.doc);
  EXPECT_TRUE(manager.WordAtCaret.NoChecker);
  EXPECT_FALSE(manager.WordAtCaret.IsMisspelt);
}

TEST_F(BackgroundSpellcheck, AskingAboutTheWordAtTheCaretIsUserActivity) {
  // A rested user asks about a word with no checker and about no word at all:
  // either way idle-time work starts its wait again.
  StartFakeClock(0, 100000);
  TSpellcheckManager& manager = GetSpellcheckManager();
  for (const char* text : {"ein Wort", "  "}) {
    TTextDoc d;
    d.Add(text, TParEnd::Mark, StoryMain, 1031);
    d.doc.Caret = TTextPos{0, 1, 0, 0};
    AdvanceFakeClock(10000);
    ASSERT_TRUE(IsIdleFor(5000)) << text;
    manager.CheckWordAtCaret(d.doc);
    EXPECT_FALSE(IsIdleFor(5000)) << text;
  }
  StopFakeClock();
}

}  // namespace
