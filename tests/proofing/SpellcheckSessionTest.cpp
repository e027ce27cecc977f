// The interactive spell check with a scripted dialog, Show next misspelling,
// and the capitalisation choices of a word added to a dictionary.
#include <gtest/gtest.h>

#include "core/settings/Options.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Par.h"
#include "document/layout/Layout.h"
#include "document/model/Selection.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "operations/TextConversion.h"
#include "core/text/FontManager.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/SpellcheckSession.h"
#include "tests/operations/EditTestSupport.h"
#include "tests/proofing/SpellcheckTestSupport.h"

namespace {

// What the scripted dialog saw, and how it answers: "change:TEXT", "all:TEXT",
// "leave", "ignoreall" or "cancel" (after the script: cancel).
struct TScriptedDialog {
  std::vector<std::string> Seen;  // the word (doubled: "2:" and the pair) and its replacement
  std::vector<std::string> Script;
  int Asked = 0;
  // Stands in for the user. The question is logged before the step can overwrite Q.Replacement, so
  // Seen holds what the session offered and not what the script chose. Asked is both the number of
  // questions and the index of the next step.
  int Answer(TSpellcheckDialogRequest& Q) {
    Seen.push_back((Q.Doubled ? "2:" : "") + Q.Word + ">" + Q.Replacement);
    const std::string step = Asked < static_cast<int>(Script.size()) ? Script[Asked] : "cancel";
    ++Asked;
    if (step.rfind("change:", 0) == 0) {
      Q.Replacement = step.substr(7);
      return sdChange;
    }
    if (step.rfind("all:", 0) == 0) {
      // If the change for all is not accepted, the session is cancelled. Otherwise the word asked
      // about is changed as well, through the same answer as a single change.
      if (!SpellcheckChangeAll(Q, step.substr(4))) return sdCancel;
      Q.Replacement = step.substr(4);
      return sdChange;
    }
    if (step == "ignoreall") {
      // The word goes on the checker's ignore list, and the occurrence asked about is left as it
      // stands.
      Q.Checker->IgnoreAll(Q.Word);
      return sdLeave;
    }
    // Anything else, a mistyped step included, ends the session like a cancel.
    return step == "leave" ? sdLeave : sdCancel;
  }
};

// Joins a small dictionary, a scripted dialog and a message host to the real session code.
// Questions reach the script through the AskWord hook; reports and prompts end up in messages. A
// test has to call Fill before it uses D() or Text(), because no document exists until then.
class SpellcheckSession : public ::testing::Test {
 protected:
  TSpellcheckFolder folder;
  std::uint16_t savedFlags = Options.Spellcheck.Flags2;
  TScriptedDialog dialog;
  testsupport::TInstalledHost messages;
  std::unique_ptr<TDoc> owned;
  TDoc& D() { return *owned; }

  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    Options.Spellcheck.Flags2 = 0x80 | 0x100 | soDoubledWords;
    // The whole vocabulary: any other word counts as misspelt. "This" is listed beside "this"
    // because it is used as a replacement at the start of a sentence.
    TSpellcheckFolder::Lexicon(folder.Shipped, "en.zlx",
                               {"the", "cat", "is", "this", "This", "wrong", "a", "word", "sat", "on", "mat"});
    // Besides the lexicon the definition names one user dictionary, mine.tlx, the one the pop-up
    // test finds and adds a word to.
    folder.Definition("en.asc", "Language=1033", {"en.zlx"}, {"mine.tlx"}, true);
    // All hooks are cleared before one is set, so a chooser installed by an earlier test cannot
    // answer in this one.
    SpellcheckSessionHooks() = {};
    SpellcheckSessionHooks().AskWord = [this](TSpellcheckDialogRequest& Q) { return dialog.Answer(Q); };
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it has to go before the fixture does.
    SpellcheckSessionHooks() = {};
    FreeSpellcheckGlobals();
    // A request to check the whole document stays in the manager's flags after a session; left
    // there, it would reach the next test.
    GetSpellcheckManager().Flags = 0;
    Options.Spellcheck.Flags2 = savedFlags;
  }
  // A new document (the fixture's D()) with the paragraphs.
  void Fill(const std::vector<std::string>& Pars) {
    owned = std::make_unique<TDoc>(false);
    edittest::Fill(*owned, Pars);
    owned->SetFlag(mfHidden, false);
    // Filling the document is not to be undoable: the first UndoStep of a test must take back what
    // the session did.
    owned->ClearUndoHistory();
  }
  std::string Text(std::int32_t Par = 0) { return edittest::Text(*owned, Par); }
};

TEST_F(SpellcheckSession, ChangesAreOneUndoStepAndReported) {
  Fill({"Thsi cat is wrng", "a wrd"});
  dialog.Script = {"change:This", "change:wrong", "leave"};
  EXPECT_EQ(RunSpellcheckSession(D(), false), 2);
  ASSERT_EQ(dialog.Seen.size(), 3u);
  // Only the word before ">" is compared, here and below, so the tests do not depend on which
  // suggestion ranks first.
  EXPECT_EQ(dialog.Seen[0].rfind("Thsi>", 0), 0u);
  EXPECT_EQ(dialog.Seen[1].rfind("wrng>", 0), 0u);
  EXPECT_EQ(dialog.Seen[2].rfind("wrd>", 0), 0u);
  EXPECT_EQ(Text(0), "This cat is wrong");
  EXPECT_EQ(Text(1), "a wrd");
  ASSERT_FALSE(messages.Shown.empty());
  EXPECT_EQ(messages.Shown.back(), "Spellchecking complete.\r2 change(s) made.");
  // Both changes undo together, under one name.
  EXPECT_EQ(std::string(OperationNames[D().GetOperation(D().HistoryIndex)->UndoName]), "spellcheck");
  D().UndoStep(true);
  EXPECT_EQ(Text(0), "Thsi cat is wrng");
}

// A replacement in a font of another character set than its language's
// takes the font of its language's set, in the change's undo step; the
// words around keep theirs.
TEST_F(SpellcheckSession, AReplacementTakesTheCharacterSetOfItsLanguage) {
  RegisterTextConversionWorkers();
  Fill({"Thsi cat"});
  // Character set 204 is the Windows Russian one, which does not fit the English language set on
  // the same text.
  const std::int32_t cyrillic = GetFontManager()->FindOrAddFont("Spelling Test Face", 204, false);
  D().SetFlag(mfSymbolCharsetFont, true);
  TFragment all;
  MakeFragment(0, 0, 0, 8, all);
  TCharFormat f = UnsetCharFormat;
  f.Font = cyrillic;
  f.Language = 1033;
  // The formatting gets an operation of its own, finished before the session starts. Undoing the
  // session's step then brings the Cyrillic font back instead of removing it.
  auto* op = new TOperation(&D(), unOperation);
  D().BeginOperation(op);
  ApplyCharFormat(D(), nullptr, &all, f, 0);
  D().EndOperation();
  D().CommitOperation(op);
  D().SetFlag(mfSymbolCharsetFont, false);
  auto charsetAt = [&](std::int32_t Offset) {
    TCharFormat at;
    D().GetRawCharFormatAt(0, Offset, at);
    return GetFontManager()->GetFont(at.Font)->Charset;
  };
  // Makes sure the font was really applied; otherwise text already in character set 0 would let
  // the checks after the session pass with nothing changed.
  ASSERT_EQ(charsetAt(0), 204);
  dialog.Script = {"change:This"};
  EXPECT_EQ(RunSpellcheckSession(D(), false), 1);
  EXPECT_EQ(Text(0), "This cat");
  // Offsets 0 to 3 are the new "This"; offset 5, the c of "cat", was not replaced and keeps the
  // old font.
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(charsetAt(i), 0) << i;
  EXPECT_EQ(charsetAt(5), 204);
  EXPECT_EQ(std::string(OperationNames[D().GetOperation(D().HistoryIndex)->UndoName]), "spellcheck");
  D().UndoStep(true);
  EXPECT_EQ(Text(0), "Thsi cat");
  EXPECT_EQ(charsetAt(0), 204);
}

TEST_F(SpellcheckSession, TheDialogIsAskedWordByWordFromTheCaret) {
  Fill({"a wrd", "Thsi cat"});
  // The caret stands at the start of the second paragraph, so "Thsi" is asked first although "wrd"
  // comes earlier in the document.
  PlaceCaret(D(), TTextPos{1, 0, 0, 0}, PlaceCaretCollapse);
  dialog.Script = {"leave", "leave"};
  RunSpellcheckSession(D(), false);
  ASSERT_EQ(dialog.Seen.size(), 2u);
  // From the caret on, then the part before it.
  EXPECT_EQ(dialog.Seen[0].substr(0, 5), "Thsi>");
  EXPECT_EQ(dialog.Seen[1].substr(0, 4), "wrd>");
  EXPECT_EQ(messages.Shown.back(), "Spellchecking complete.\r0 change(s) made.");
}

TEST_F(SpellcheckSession, CancelStopsWithoutReport) {
  // Two misspellings but one question: had cancel only passed over the first word, the second
  // would have been asked about too.
  Fill({"wrd wrd"});
  dialog.Script = {"cancel"};
  RunSpellcheckSession(D(), false);
  EXPECT_EQ(dialog.Asked, 1);
  EXPECT_TRUE(messages.Shown.empty());
}

TEST_F(SpellcheckSession, ChangeAllHoldsForOneSession) {
  Fill({"wrng cat wrng", "wrng"});
  dialog.Script = {"all:wrong"};
  // The count includes occurrences changed without a question: one answer, three changes, across
  // both paragraphs.
  EXPECT_EQ(RunSpellcheckSession(D(), false), 3);
  EXPECT_EQ(dialog.Asked, 1);
  EXPECT_EQ(Text(0), "wrong cat wrong");
  EXPECT_EQ(Text(1), "wrong");
  // A word with a ligature is found again as the checker reads it.
  Fill({"\x9Cwrng cat \x9Cwrng"});
  dialog.Script = {"all:wrong"};
  // Asked is the index into Script. Left at 1 from the session before, it would point behind the
  // only step and answer cancel.
  dialog.Asked = 0;
  EXPECT_EQ(RunSpellcheckSession(D(), false), 2);
  EXPECT_EQ(dialog.Asked, 1);
  EXPECT_EQ(Text(0), "wrong cat wrong");
  // The next session asks again.
  Fill({"wrng"});
  dialog.Script = {"leave"};
  // The script leaves the word this time, so the one question shows that the replacement of the
  // earlier sessions was not applied again.
  dialog.Asked = 0;
  RunSpellcheckSession(D(), false);
  EXPECT_EQ(dialog.Asked, 1);
}

TEST_F(SpellcheckSession, DoubledWordsAskForThePair) {
  Fill({"the  the cat"});
  dialog.Script = {"change:the"};
  RunSpellcheckSession(D(), false);
  ASSERT_EQ(dialog.Seen.size(), 1u);
  // The pair is shown with both of its spaces, and the proposed replacement is a single word;
  // changing it removes the second word and the gap together.
  EXPECT_EQ(dialog.Seen[0], "2:the  the>the");
  EXPECT_EQ(Text(0), "the cat");
}

TEST_F(SpellcheckSession, ASelectionThenTheRemainderPrompt) {
  Fill({"wrd cat wrng"});
  SetSelection(D(), 0, 0, 0, 3, 0);
  dialog.Script = {"change:word"};
  // Answers the prompt for the remainder with no, so "wrng" behind the selection is never asked
  // about, yet the report still follows.
  messages.Answers = {mrNo};
  RunSpellcheckSession(D(), false);
  EXPECT_EQ(dialog.Asked, 1);
  ASSERT_EQ(messages.Shown.size(), 2u);
  EXPECT_EQ(messages.Shown[0],
            "Quillora has finished checking the current selection. Would you like to spellcheck the remainder of "
            "this document?");
  EXPECT_EQ(messages.Shown[1], "Spellchecking complete.\r1 change(s) made.");
  EXPECT_EQ(Text(0), "word cat wrng");
  // Yes goes on behind the selection.
  Fill({"wrd cat wrng"});
  SetSelection(D(), 0, 0, 0, 3, 0);
  // A fresh dialog clears the log, the script and the step counter together.
  dialog = {};
  dialog.Script = {"change:word", "change:wrong"};
  messages.Shown.clear();
  messages.Answers = {mrYes};
  RunSpellcheckSession(D(), false);
  EXPECT_EQ(Text(0), "word cat wrong");
}

TEST_F(SpellcheckSession, OneWordModeHasNoPromptsAndChangeAllAsksForTheDocument) {
  Fill({"wrd cat wrng"});
  SetSelection(D(), 0, 0, 0, 3, 0);
  dialog.Script = {"change:word"};
  RunSpellcheckSession(D(), true);
  EXPECT_EQ(Text(0), "word cat wrng");
  EXPECT_TRUE(messages.Shown.empty());
  // Change All asks to check the whole document.
  SetSelection(D(), 0, 9, 0, 13, 0);
  // The first change made the text one letter longer, so "wrng" now lies at offsets 9 to 13 and
  // not 8 to 12.
  dialog = {};
  dialog.Script = {"all:wrong"};
  messages.Answers = {mrYes};
  RunSpellcheckSession(D(), true);
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_NE(messages.Shown[0].find("requires spellchecking of the entire document"), std::string::npos);
  // Saying yes only records the request in the manager's flags. The one-word session does not
  // carry it out, so the text checked next is still unchanged.
  EXPECT_TRUE(GetSpellcheckManager().Flags & smWholeDocumentRequested);
  EXPECT_EQ(Text(0), "word cat wrng");
}

TEST_F(SpellcheckSession, WithoutAnyLanguageTheChooserIsAskedAndTheSessionRestarts) {
  Fill({"wrd cat"});
  TCharFormat none = UnsetCharFormat;
  // Language 1024 marks text of no particular language. It is set on all seven characters, so the
  // session finds nothing it could choose a checker by.
  none.Language = 1024;
  TFragment all{{0, 0, 0, 0}, {0, 7, 0, 0}};
  std::uint8_t flags = 0;
  D().PerformOperation(okCharFormat, {nullptr, &all, &none, &flags});
  int chooser = 0;
  SpellcheckSessionHooks().ChooseLanguage = [&](std::int32_t& Lang) {
    ++chooser;
    Lang = 1033;
    return true;
  };
  dialog.Script = {"leave"};
  RunSpellcheckSession(D(), false);
  // Asked once only: the restarted session finds the chosen language on the text and goes on to
  // the misspelling.
  EXPECT_EQ(chooser, 1);
  ASSERT_GE(messages.Shown.size(), 2u);
  EXPECT_EQ(messages.Shown[0].rfind("No specific language coding could be found", 0), 0u);
  ASSERT_EQ(dialog.Seen.size(), 1u);
  EXPECT_EQ(dialog.Seen[0].rfind("wrd>", 0), 0u);
  EXPECT_EQ(messages.Shown.back(), "Spellchecking complete.\r0 change(s) made.");
}

TEST_F(SpellcheckSession, ShowNextMisspellingWraps) {
  Fill({"wrd cat wrng", "the cat"});
  // After the first marked word: the second; after the last: the first again.
  PlaceCaret(D(), TTextPos{0, 3, 0, 0}, PlaceCaretCollapse);
  ASSERT_TRUE(FindNextMisspelling(D(), 3));
  EXPECT_EQ(D().Caret.Par, 0);
  // The caret goes behind the word found: "wrng" runs from 8 to 12. The second call finds nothing
  // further, not even in the next paragraph, and wraps to the end of "wrd" at 3.
  EXPECT_EQ(D().Caret.Offset, 12);
  ASSERT_TRUE(FindNextMisspelling(D(), 3));
  EXPECT_EQ(D().Caret.Offset, 3);
  // A document without misspellings has nothing to show.
  Fill({"the cat"});
  EXPECT_FALSE(FindNextMisspelling(D(), 3));
}

// The request of "Show next misspelling": by the document's check state,
// the next misspelt word (state 4) or the next word without a checker (3).
TEST_F(SpellcheckSession, TheIdleStepGoesToTheNextWordToShow) {
  Options.Spellcheck.Flags2 |= 0x80;
  // Runs the background check step by step while the state is 5, still at work. The limit of 100
  // steps turns a check that never ends into a failed state comparison instead of a hanging test.
  auto runToEnd = [&] {
    RestartBackgroundSpellcheck(D());
    for (int i = 0; i < 100 && D().SpellState == 5; ++i) BackgroundSpellStep(D());
  };
  Fill({"the cat", "a wrd"});
  EXPECT_FALSE(SpellcheckIdleStep(D()));  // not started: it starts now
  EXPECT_EQ(D().SpellState, 5);
  runToEnd();
  ASSERT_EQ(D().SpellState, 4);
  EXPECT_TRUE(SpellcheckIdleStep(D()));
  EXPECT_EQ(D().Caret.Par, 1);
  // In state 4 the caret goes behind the misspelt word: "a wrd" ends at 5. The cases below expect
  // the start of the word instead.
  EXPECT_EQ(D().Caret.Offset, 5);
  // Words of a language without a checker: state 3, the caret to the word's start.
  Fill({"the cat", "a word"});
  TCharFormat german = UnsetCharFormat;
  german.Language = 1031;
  // Covers "word" in the second paragraph, offsets 2 to 6, and is used again for the text without
  // a language, as the wording is the same.
  TFragment second{{1, 2, 0, 0}, {1, 6, 0, 0}};
  std::uint8_t flags = 0;
  D().PerformOperation(okCharFormat, {nullptr, &second, &german, &flags});
  runToEnd();
  ASSERT_EQ(D().SpellState, 3);
  EXPECT_TRUE(SpellcheckIdleStep(D()));
  EXPECT_EQ(D().Caret.Par, 1);
  EXPECT_EQ(D().Caret.Offset, 2);
  // A word of no language is shown the same way (it has no mark).
  Fill({"the cat", "a word"});
  TCharFormat none = UnsetCharFormat;
  none.Language = 1024;
  D().PerformOperation(okCharFormat, {nullptr, &second, &none, &flags});
  runToEnd();
  ASSERT_EQ(D().SpellState, 3);
  EXPECT_TRUE(SpellcheckIdleStep(D()));
  EXPECT_EQ(D().Caret.Par, 1);
  EXPECT_EQ(D().Caret.Offset, 2);
}

// A word joined by a straight double quote is offered split at it, with
// AutoCorrect's quotes unless the paragraph already uses straight ones.
TEST_F(SpellcheckSession, AJoiningQuoteIsOfferedInTheParagraphsStyle) {
  TProofingHooksKept kept;
  InstallAutocorrectOptions();
  CreateAutocorrectManager();
  AutocorrectLangOptions(1033).AllowQuotes = true;
  std::uint8_t open = 0, close = 0;
  StyleQuotes(AutocorrectLangOptions(1033).Quotes, open, close);
  // If the style's opening quote were the straight one, the three cases below would all expect the
  // same text and prove nothing.
  ASSERT_NE(open, '"');
  struct TCase {
    const char* Text;
    std::string Want;
  } cases[] = {
      {"a \"word\" cat\"sat", "cat \"sat"},
      {"a \x93word\x94 cat\"sat", std::string("cat ") + static_cast<char>(open) + "sat"},
      {"cat\"sat", std::string("cat ") + static_cast<char>(open) + "sat"},
  };
  TSpellcheckManager& m = GetSpellcheckManager();
  for (const TCase& c : cases) {
    Fill({c.Text});
    // The offset where the final "sat" begins, just behind the joining quote: 4 in the seven
    // characters of the last case.
    const std::int32_t at = static_cast<std::int32_t>(std::string(c.Text).size()) - 3;
    PlaceCaret(D(), TTextPos{0, at, 0, 0}, PlaceCaretCollapse);
    m.CheckWordAtCaret(D());
    ASSERT_TRUE(m.WordAtCaret.IsMisspelt) << c.Text;
    // The split form may stand anywhere among the suggestions; its rank is not tested.
    EXPECT_GE(m.WordAtCaret.Suggestions.IndexOf(c.Want), 0) << c.Text << ": " << m.WordAtCaret.Suggestions.GetTextStr();
  }
  FreeAutocorrectManager();
}

TEST_F(SpellcheckSession, PopUpCommandsOnTheExaminedWord) {
  Fill({"wrd cat"});
  PlaceCaret(D(), TTextPos{0, 1, 0, 0}, PlaceCaretCollapse);
  TSpellcheckManager& m = GetSpellcheckManager();
  m.CheckWordAtCaret(D());
  ASSERT_TRUE(m.WordAtCaret.IsMisspelt);
  EXPECT_EQ(ExaminedWordText(), u"wrd");
  // Ignoring changes no text, so the word is examined again at the same caret to see the new
  // verdict.
  IgnoreAllWords(1033, ExaminedWordText());
  m.CheckWordAtCaret(D());
  EXPECT_FALSE(m.WordAtCaret.IsMisspelt);
  ClearIgnoredWords();
  m.ResetSpellcheck();
  m.CheckWordAtCaret(D());
  // The word must be misspelt again before it is added below; otherwise the ignore list, not the
  // dictionary, could be what makes it correct at the end.
  EXPECT_TRUE(m.WordAtCaret.IsMisspelt);
  // Added to the user dictionary, the word is correct.
  ASSERT_TRUE(HasUserDictionary(1033));
  EXPECT_EQ(ExaminedWordDictionaries().size(), 1u);
  ASSERT_TRUE(AddWordToUserDictionary(1033, u"wrd"));
  m.CheckWordAtCaret(D());
  EXPECT_FALSE(m.WordAtCaret.IsMisspelt);
}

// A choice is needed only where the capitals could come from the word's position or from emphasis:
// a capital at the start of each part, or capitals throughout. Mixed case such as "McDonald",
// words already in lower case and single letters are taken as typed.
TEST(AdjustWordCase, WhichWordsAskAndTheirPatterns) {
  struct Case {
    const char* Word;
    bool Asks;
    const char* Lower;
    const char* Capitalised;
    const char* Upper;
  } cases[] = {
      {"McDonald", false, "", "", ""},
      {"iPod", false, "", "", ""},
      {"paris", false, "", "", ""},
      {"P", false, "", "", ""},
      {"Paris", true, "paris", "Paris", "PARIS"},
      {"NASA", true, "nasa", "Nasa", "NASA"},
      {"Jean-Luc", true, "jean-luc", "Jean-Luc", "JEAN-LUC"},
      {"O'Neill", true, "o'neill", "O'Neill", "O'NEILL"},
  };
  for (const Case& c : cases) {
    TWordCaseForms f;
    EXPECT_EQ(WordCaseNeedsChoice(c.Word, 1033, f), c.Asks) << c.Word;
    // The forms are compared only for words that ask; the empty strings in the other rows are not
    // expected values.
    if (!c.Asks) continue;
    EXPECT_EQ(f.Lower, c.Lower);
    // The capital starts anew behind a hyphen or an apostrophe, giving "Jean-Luc" and "O'Neill",
    // while "NASA" becomes "Nasa".
    EXPECT_EQ(f.Capitalised, c.Capitalised);
    EXPECT_EQ(f.Upper, c.Upper);
  }
}

}  // namespace
