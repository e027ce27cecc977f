// The typing and deletion commands on small documents: what each does to
// the canonical dump, its undo, and when it is refused.
#include "ui/commands/TypingCommands.h"

#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "document/history/Operation.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "tests/ui/commands/EditCommandTestSupport.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/UndoCommands.h"
#include "tests/support/TableHelpers.h"

using namespace cmdtest;

namespace {

// Two one-cell tables with an empty paragraph between them, and a last paragraph.
const std::string twoTables = testsupport::RtfTableRows({{"a"}}, 2000) + "\\pard\\par" +
                              testsupport::RtfTableRows({{"b"}}, 2000) + "\\pard end";

// Puts the typing and undo handlers into the command manager on top of what the base fixture sets
// up, so a test can run a command by its id and then take it back. The undo commands are needed
// because most tests here go through an undo round.
class TTypingCommandsTest : public TEditCommandTest {
 protected:
  void SetUp() override {
    TEditCommandTest::SetUp();
    PlugTypingCommands(Commands());
    PlugUndoCommands(Commands());
  }
};

}  // namespace

// The break character opens the paragraph that follows it. At offset 5 the text is cut into
// "hello" and the break plus " world"; at offset 0 there is nothing to cut off, so the count stays
// at one paragraph and the break just goes in front.
TEST_F(TTypingCommandsTest, APageBreakMidParagraphStartsANewParagraph) {
  Open("hello world");
  PutCaret(0, 5);
  RunUndoable(CmdInsertPageBreak);
  ASSERT_EQ(Pars(), 2);
  EXPECT_EQ(Text(0), "hello");
  EXPECT_EQ(Text(1), "\x08 world");

  Open("hello world");
  PutCaret(0, 0);
  RunUndoable(CmdInsertPageBreak);
  ASSERT_EQ(Pars(), 1);
  EXPECT_EQ(Text(0), "\x08hello world");
}

// Each one-cell table takes two paragraphs, the cell and the end of its row, so the source has 2 +
// 1 + 2 + 1 = 6. Enter at the very start adds one plain paragraph above the first table, which
// makes 7 and moves the cell "a" from paragraph 0 to 1.
TEST_F(TTypingCommandsTest, EnterAtATablesStartSplitsItAndElsewhereEndsTheParagraph) {
  Open(twoTables);
  PutCaret(0, 0);
  RunUndoable(CmdInsertParagraphMark);
  ASSERT_EQ(Pars(), 7);
  EXPECT_FALSE(IsParInTable(*doc, 0));
  EXPECT_TRUE(IsParInTable(*doc, 1));
  EXPECT_EQ(Text(1), "a\x04");

  // The sound is played only when the shell's hook says keystroke sounds are on, so the hook is
  // set before Enter runs in ordinary text.
  EditCommandHooks().KeystrokeSoundsOn = [] { return true; };
  Open("end");
  PutCaret(0, 1);
  RunUndoable(CmdInsertParagraphMark);
  EXPECT_EQ(Text(0), "e");
  EXPECT_EQ(Text(1), "nd");
  EXPECT_EQ(host.Sounds.front(), SoundKeystroke);
}

// Enter at the end of a bold last line leaves a paragraph that holds the bold
// format and no characters yet: what is typed there is bold, as the caret shows.
TEST_F(TTypingCommandsTest, TextTypedAfterEnterAtTheEndOfABoldLineIsBold) {
  Open("\\b bold");
  PutCaret(0, 4);
  // The typing format has to be read from the bold text before Enter runs, since the new paragraph
  // has no characters to read it from.
  UpdateCaretFormats(*doc, doc->Caret, true);
  Run(CmdInsertParagraphMark);
  ASSERT_EQ(Pars(), 2);
  UpdateCaretFormats(*doc, doc->Caret, false);
  // The new paragraph is empty, so the bold can only come from the format it holds. A failure here
  // means the format was lost on Enter and not during the typing below.
  ASSERT_EQ(doc->TypingFormat.Bold, 1);
  TMemory text;
  text.AppendByte('x');
  std::uint16_t flags = 0;
  doc->PerformOperation(okInputText, {&text, &flags});
  EXPECT_EQ(Text(1), "x");
  TCharFormat typed;
  doc->GetRawCharFormatAt(1, 0, typed);
  EXPECT_EQ(typed.Bold, 1);
}

// Enter at the end of a paragraph's text carries the format of the caret on
// to the new paragraph, even where the paragraph's mark is formatted
// otherwise.
TEST_F(TTypingCommandsTest, EnterAtAParagraphsEndCarriesTheCaretsFormat) {
  struct TCase {
    const char* Source;
    std::int32_t Offset;
    std::int32_t TypedBold;
  };
  // The two cases set text and mark against each other. In the first the text is bold and the mark
  // plain, so the typed x must be bold; in the second the text is plain and the mark bold, so x
  // must be plain. Taking the format from the mark would fail both.
  for (const TCase c : {TCase{"\\b bold\\b0\\par next", 4, 1}, TCase{"bold\\b\\par next", 4, 0}}) {
    Open(c.Source);
    PutCaret(0, c.Offset);
    UpdateCaretFormats(*doc, doc->Caret, true);
    Run(CmdInsertParagraphMark);
    // Two source paragraphs plus the one Enter makes. The new one is paragraph 1, and "next" moves
    // down to 2.
    ASSERT_EQ(Pars(), 3);
    TMemory text;
    text.AppendByte('x');
    std::uint16_t flags = 0;
    doc->PerformOperation(okInputText, {&text, &flags});
    TCharFormat typed;
    doc->GetRawCharFormatAt(1, 0, typed);
    EXPECT_EQ(Text(1).substr(0, 1), "x") << c.Offset;
    EXPECT_EQ(typed.Bold, c.TypedBold) << c.Offset;
  }
}

// Paragraph 3 is the cell of the second table: 0 and 1 are the first table, 2 is the empty
// paragraph between them. The break can't stay in a cell, so the table is split and the break goes
// into a paragraph outside it.
TEST_F(TTypingCommandsTest, APageBreakInATableSplitsTheTableAndBothUndoAsOne) {
  Open(twoTables);
  PutCaret(3, 1);
  RunUndoable(CmdInsertPageBreak);
  bool found = false;
  for (std::int32_t par = 0; par < Pars(); ++par)
    if (Text(par).find('\x08') != std::string::npos) {
      found = true;
      EXPECT_FALSE(IsParInTable(*doc, par)) << par;
    }
  // Without this check the test would pass when no break was inserted at all, as the loop would
  // then have nothing to look at.
  EXPECT_TRUE(found);
}

// The section break commands are a run of ids starting at CmdSectionBreakFirst. The new section is
// looked for in the dump text, which RunUndoable returns as it stands after the command.
TEST_F(TTypingCommandsTest, ASectionBreakMakesASecondSection) {
  Open("one two");
  PutCaret(0, 3);
  const std::string after = RunUndoable(CmdSectionBreakFirst + 1);
  EXPECT_NE(after.find("sections 2"), std::string::npos) << after;
}

TEST_F(TTypingCommandsTest, SpecialCharactersBecomeTheDocumentsCharacters) {
  struct TCase {
    TCommandId Id;
    std::string Text;
  };
  const TCase cases[] = {
      {CmdInsertTab, "\x09"},      {3007, "\x0C"},      {3008, "\x0D"},  {3009, "\x10"},
      {3011, "\x0E"},              {3012, "\x0F"},      {3010, "\x85"},  {3004, "\xA9"},
      {3018, "\xAB"},              {CmdInsertEmSpace, "\x14"}, {3026, "\x13"}, {CmdInsertQuarterEmSpace, "\x15"},
  };
  for (const TCase& c : cases) {
    Open("ab");
    PutCaret(0, 1);
    RunUndoable(c.Id);
    // The pieces are joined at run time because a hex escape takes in every hex digit after it:
    // written as one literal, "\x09b" would be the single character 0x9B and not a tab followed by
    // b.
    EXPECT_EQ(Text(0), "a" + c.Text + "b") << "command " << c.Id;
  }
}

// Bit 0x0800 of the autocorrect flags decides what happens to the second table's width. With it
// set, the right edge 2100 vanishes from the dump as the row takes the first table's 2000; with it
// clear, 2100 must still be there. Delete and Backspace have to agree in both cases.
TEST_F(TTypingCommandsTest, DeletingTheEmptyParagraphBetweenTwoTablesJoinsThem) {
  // The second table is a little wider; joined, its row takes the first one's edges.
  const std::string rtf = testsupport::RtfTableRows({{"a"}}, 2000) + "\\pard\\par" +
                          testsupport::RtfTableRows({{"b"}}, 2100) + "\\pard end";
  for (TCommandId id : {CmdDelete, CmdBackspace}) {
    Options.Autocorrect.Flags |= 0x0800;
    Open(rtf);
    PutCaret(2, 0);
    const std::string after = RunUndoable(id);
    // The source has six paragraphs, and only the empty one between the tables goes.
    EXPECT_EQ(Pars(), 5) << id;
    EXPECT_EQ(after.find("20=2100"), std::string::npos) << id << after;

    Options.Autocorrect.Flags &= ~0x0800;
    Open(rtf);
    PutCaret(2, 0);
    EXPECT_NE(RunUndoable(id).find("20=2100"), std::string::npos) << id;
  }
}

TEST_F(TTypingCommandsTest, DeletingTheSelectedParagraphBetweenTwoTablesJoinsThem) {
  Options.Autocorrect.Flags |= 0x0800;
  Open(testsupport::RtfTableRows({{"a"}}, 2000) + "\\pard x\\par" + testsupport::RtfTableRows({{"b"}}, 2100) +
       "\\pard end");
  // The range 0 to 2 covers the x and the paragraph's mark. Deleting both must join the tables
  // just as deleting an empty paragraph does.
  SelectRange(2, 0, 2, 2);
  const std::string after = RunUndoable(CmdDelete);
  EXPECT_EQ(Pars(), 5);
  EXPECT_EQ(after.find("20=2100"), std::string::npos) << after;
}

TEST_F(TTypingCommandsTest, ABreakTypedOverAParagraphBeforeATableKeepsItsMark) {
  Open("one\\par " + testsupport::RtfTableRows({{"a"}}, 2000) + "\\pard end");
  SelectRange(0, 0, 0, 4);
  // The selection covers "one" and its mark, offsets 0 to 4. The trim pulls the end back to 3, so
  // the break replaces the three letters only; if the mark went too, the text would run into the
  // table below.
  KeepTableParMarkOutOfSelection(*doc);
  EXPECT_TRUE(FragmentsEqual(*doc->Selection->GetItem(0), TFragment{{0, 0, 0, 0}, {0, 3, 0, 0}}));
  RunUndoable(CmdInsertPageBreak);
  EXPECT_EQ(Text(0), "\x08");
  EXPECT_TRUE(IsParInTable(*doc, 1));
}

// Backspace has nothing before the first character to take, and Delete must not remove the last
// paragraph's mark, so both leave the dump as it was. Backspace at the start of paragraph 1 does
// have a mark before it and joins the two paragraphs.
TEST_F(TTypingCommandsTest, BackspaceAndDeleteAtTheEdgesOfTheStory) {
  Open("one\\par two");
  const std::string before = Dump();
  PutCaret(0, 0);
  Run(CmdBackspace);
  EXPECT_EQ(Dump(), before);
  PutCaret(1, 3);
  Run(CmdDelete);
  EXPECT_EQ(Dump(), before);

  PutCaret(1, 0);
  RunUndoable(CmdBackspace);
  EXPECT_EQ(Text(0), "onetwo");
  EXPECT_EQ(host.Sounds.back(), SoundDeletion);
}

// Single-character deletions undo word by word, as typing does, and never
// together with the typing before them.
TEST_F(TTypingCommandsTest, SingleCharacterDeletionsUndoWordByWord) {
  struct TCase {
    TCommandId Id;
    std::int32_t Caret;
    int Presses;
    std::vector<std::string> AfterEachUndo;
  };
  // In the second case eight presses of Delete take "hello", the space and "wo", leaving "rld".
  // The first undo returns " wo", giving " world", and the second returns "hello". Three presses
  // stay inside one word and make a single step.
  const TCase cases[] = {
      // "world", the space, then "lo": the space goes back with "lo".
      {CmdBackspace, 11, 8, {"hello ", "hello world"}},
      {CmdDelete, 0, 8, {" world", "hello world"}},
      {CmdDelete, 0, 3, {"hello world"}},
  };
  for (const TCase& c : cases) {
    Open("hello world");
    PutCaret(0, c.Caret);
    for (int i = 0; i < c.Presses; ++i) Run(CmdBackspace == c.Id ? CmdBackspace : CmdDelete);
    for (const std::string& expected : c.AfterEachUndo) {
      ASSERT_TRUE(doc->CanUndo()) << c.Id << " " << expected;
      doc->UndoStep(true);
      EXPECT_EQ(Text(0), expected) << c.Id;
    }
    // The list must name every step: if the presses were split more finely than expected,
    // something would still be left to undo here.
    EXPECT_FALSE(doc->CanUndo()) << c.Id;
  }

  // A typed character and the Backspace that takes it back are two steps.
  Open("ab");
  PutCaret(0, 2);
  TMemory typed;
  typed.AppendByte('c');
  std::uint16_t flags = 0;
  doc->PerformOperation(okInputText, {&typed, &flags});
  // Marks the operation just recorded as a typed character, which the direct call to
  // PerformOperation is not relied on to do. The two Backspaces then remove c and b as one step of
  // their own, so the first undo gives "abc" and the second takes back the typing.
  doc->GetOperation(doc->HistoryIndex)->TypedChar = 1;
  Run(CmdBackspace);
  Run(CmdBackspace);
  EXPECT_EQ(Text(0), "a");
  doc->UndoStep(true);
  EXPECT_EQ(Text(0), "abc");
  doc->UndoStep(true);
  EXPECT_EQ(Text(0), "ab");
}

// From offset 3 the deletion takes " two", from offset 4 back to the start it takes "one ", and
// the whole-line command takes all seven characters. Two paragraphs must remain each time, which
// shows that the mark was left alone.
TEST_F(TTypingCommandsTest, LineDeletionsStopBeforeTheParagraphMark) {
  struct TCase {
    TCommandId Id;
    std::int32_t Offset;
    const char* Left;
  };
  const TCase cases[] = {
      {CmdDeleteToLineEnd, 3, "one"},
      {CmdDeleteToLineStart, 4, "two"},
      {CmdDeleteLine, 2, ""},
  };
  for (const TCase& c : cases) {
    Open("one two\\par three");
    PutCaret(0, c.Offset);
    RunUndoable(c.Id);
    EXPECT_EQ(Pars(), 2) << c.Id;
    EXPECT_EQ(Text(0), c.Left) << c.Id;
    EXPECT_EQ(Text(1), "three") << c.Id;
  }
}

TEST_F(TTypingCommandsTest, WordDeletionsTakeTheWordBeforeOrAfterTheCaret) {
  // The expected texts hold with this edit option off, so it is cleared and not left to whatever
  // the settings contain.
  Options.Edit.Flags &= ~0x20;
  Open("one two three");
  PutCaret(0, 8);
  RunUndoable(CmdDeletePrevWord);
  EXPECT_EQ(Text(0), "one three");
  Open("one two three");
  PutCaret(0, 4);
  RunUndoable(CmdDeleteNextWord);
  EXPECT_EQ(Text(0), "one three");
}

TEST_F(TTypingCommandsTest, ANotesLastMarkIsNeverDeleted) {
  Open("main{\\chftn{\\footnote \\chftn note}} text\\par");
  const std::int32_t notePar = doc->GetStoryFirstPar(StoryFootnotes);
  // Guards the rest of the test: with a first paragraph of 0 the commands would act on the main
  // text.
  ASSERT_GT(notePar, 0);
  const std::string before = Dump();
  // The offset just before the note's final mark, where a forward deletion has only that mark left
  // to take.
  const std::int32_t end = doc->GetPar(notePar)->GetLength() - 1;
  PutCaret(notePar, end);
  Run(CmdDelete);
  PutCaret(notePar, end);
  Run(CmdDeleteToLineEnd);
  EXPECT_EQ(Dump(), before);
  // Both commands leave the document alone, but between them they show the message only once.
  EXPECT_EQ(host.Shown, (std::vector<std::string>{NoteEndMessage}));
}

TEST_F(TTypingCommandsTest, DuplicatingAWholeLastParagraphUndoesInOneStep) {
  // The drag-and-drop paste places the copy.
  Open("one\\par two\\par");
  // The range 0 to 4 takes in "two" and its mark, so the copy becomes a paragraph of its own.
  // Further down, a selection without a mark is copied inside the line instead.
  SelectRange(1, 0, 1, 4);
  RunUndoable(CmdDuplicateSelection);
  ASSERT_EQ(Pars(), 3);
  EXPECT_EQ(Text(1), "two");
  EXPECT_EQ(Text(2), "two");
  // The selection stays on the original.
  Open("one\\par two\\par");
  SelectRange(1, 0, 1, 4);
  Run(CmdDuplicateSelection);
  EXPECT_TRUE(FragmentsEqual(*doc->Selection->GetItem(0), TFragment{{1, 0, 0, 0}, {1, 4, 0, 0}}));

  Open("one two");
  SelectRange(0, 0, 0, 3);
  RunUndoable(CmdDuplicateSelection);
  EXPECT_EQ(Text(0), "oneone two");
}

// Each stub deletes the first character, so "abc" turns into "bc" and then "c" only if both pastes
// ran. A single undo step must cover the two deletions and carry the name of the combined command.
TEST_F(TTypingCommandsTest, PasteAllFormattingRunsBothPastesAsOneUndoStep) {
  TCommandHandler pastes;
  pastes.Execute = [](TCommandManager& m, TCommandId) {
    TDoc* d = m.GetTargetDoc();
    SetSelection(*d, 0, 0, 0, 1, 0);
    std::uint16_t flags = 0;
    d->PerformOperation(okDeleteText, {d->Selection, nullptr, nullptr, &flags});
  };
  Commands().Plug(CmdPasteParFormat, pastes);
  Commands().Plug(CmdPasteFontFormat, pastes);
  Open("abc");
  RunUndoable(CmdPasteAllFormatting);
  EXPECT_EQ(Text(0), "c");
  EXPECT_EQ(doc->GetOperation(doc->HistoryIndex)->UndoName, unPasteAllFormatting);
  Commands().Unplug(CmdPasteParFormat, CmdPasteParFormat);
  Commands().Unplug(CmdPasteFontFormat, CmdPasteFontFormat);
}

TEST_F(TTypingCommandsTest, EnabledAnswersAndReasons) {
  std::int32_t tool = MouseToolNormal;
  // Answers for the mouse tool alone and gives 0 for any other state. The variable is captured by
  // reference, so changing it later in the test changes the answer without a new hook.
  CommandHooks().State = [&](TShellState s) { return s == TShellState::MouseTool ? tool : 0; };
  struct TCase {
    const char* Body;  // nil: no document
    std::int32_t Par, Start, End;  // Par -1: the first note paragraph
    TCommandId Id;
    bool Enabled;
    std::uint8_t Reason;
  };
  const char* note = "main{\\chftn{\\footnote \\chftn note}} text\\par";
  const TCase cases[] = {
      {nullptr, 0, 0, 0, CmdInsertParagraphMark, false, ReasonNoDocument},
      {nullptr, 0, 0, 0, CmdDelete, false, ReasonNoDocument},
      {"text", 0, 0, 0, CmdDelete, true, 0},
      {"text", 0, 0, 0, CmdInsertPageBreak, true, 0},
      {note, -1, 0, 0, CmdInsertPageBreak, false, ReasonNotesSelected},
      {note, -1, 0, 2, CmdSectionBreakFirst, false, ReasonNotesSelected},
      {"text", 0, 0, 0, CmdDuplicateSelection, false, ReasonNothingSelected},
      {"text", 0, 0, 2, CmdDuplicateSelection, true, 0},
      {"text", 0, 0, 0, CmdPasteAllFormatting, false, ReasonNoFormatCopied},
      {"text", 0, 0, 0, CmdCopyAllFormatting, true, 0},
      {"text", 0, 0, 0, CmdToggleOverwrite, true, 0},
  };
  for (const TCase& c : cases) {
    if (c.Body) {
      Open(c.Body);
      const std::int32_t par = c.Par < 0 ? doc->GetStoryFirstPar(StoryFootnotes) : c.Par;
      SelectRange(par, c.Start, par, c.End);
    } else {
      Close();
    }
    EXPECT_EQ(Enabled(c.Id), c.Enabled) << c.Id << " " << (c.Body ? c.Body : "no document");
    // The reason is compared only for refused commands; the 0 in the other rows is a filler.
    if (!c.Enabled) { EXPECT_EQ(Reason(), c.Reason) << c.Id; }
  }
  Open("text");
  // With the normal tool copying was allowed and pasting was refused for want of a copied format.
  // With the brush on, both are refused, and its reason comes before the missing format.
  tool = MouseToolFormatBrush;
  for (TCommandId id : {CmdCopyAllFormatting, CmdPasteAllFormatting}) {
    EXPECT_FALSE(Enabled(id));
    EXPECT_EQ(Reason(), ReasonFormatBrushOn);
  }
  // A header or footer being edited takes no breaks.
  TObject headerFooter;
  // A bare object is enough, as the command is only asked whether it is enabled. The pointer is
  // cleared again below because the document lives longer than this local object.
  doc->EditedHeaderFooter = &headerFooter;
  EXPECT_FALSE(Enabled(CmdInsertColumnBreak));
  EXPECT_EQ(Reason(), ReasonHeaderFooterEdited);
  doc->EditedHeaderFooter = nullptr;
}

TEST_F(TTypingCommandsTest, InsertOverwriteTogglesTheShellsFlag) {
  int toggled = 0;
  EditCommandHooks().ToggleOverwrite = [&] { ++toggled; };
  Open("text");
  Run(CmdToggleOverwrite);
  EXPECT_EQ(toggled, 1);
  // Comparing the whole list also rules out a second sound.
  EXPECT_EQ(host.Sounds, (std::vector<int>{SoundToggleOverwrite}));
}
