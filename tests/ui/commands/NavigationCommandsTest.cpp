// The navigation, bookmark, hyperlink, field and note commands on a small
// document: browsing by kind, bookmarks, hyperlinks, the table of contents,
// field ranges and notes, with their enabled answers and undo.
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "document/history/Operation.h"
#include "document/model/Field.h"
#include "tests/ui/commands/FieldCommandTestSupport.h"
#include "ui/commands/EditCommands.h"
#include "operations/Notes.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/NavigationCommands.h"
#include "tests/support/TableHelpers.h"

using namespace cmdtest;

namespace {

// A bookmark "one" on "A", a hyperlink "link", a DATE field "today", a
// bookmark "two" on "C", two footnotes after "x" and "y" (notes "first note"
// and "second"), then a table of contents and "end".
const char* const fixture =
    "{\\*\\bkmkstart one}A{\\*\\bkmkend one} {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt link}} "
    "{\\field{\\*\\fldinst DATE}{\\fldrslt today}} B{\\*\\bkmkstart two}C{\\*\\bkmkend two}"
    "x{\\chftn{\\footnote \\chftn first note}} y{\\chftn{\\footnote \\chftn second}}\\par "
    "{\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt contents}}\\par end";
// Paragraphs of the fixture.
constexpr std::int32_t mainPar = 0, tocPar = 1, firstNotePar = 3;

// Options outlives a single test, so the browse kind and the flags are saved here and put back
// afterwards; otherwise a kind set by one test would decide what the next one browses.
class TNavigationCommandsTest : public TFieldCommandTest {
 protected:
  void SetUp() override {
    TFieldCommandTest::SetUp();
    savedKind = Options.Internal.NavObjType;
    savedFlags = Options.Internal.Flags;
    PlugNavigationCommands(Commands());
  }
  // Puts the options back before the base fixture takes down its own part, in the reverse order of
  // SetUp.
  void TearDown() override {
    Options.Internal.NavObjType = savedKind;
    Options.Internal.Flags = savedFlags;
    TFieldCommandTest::TearDown();
  }
  // The browse commands take their kind from the options, not from an argument, so it has to be
  // set before the command runs. It stays set for later commands of the test.
  void Browse(TBrowseKind Kind, TCommandId Id) {
    Options.Internal.NavObjType = Kind;
    Run(Id);
  }

 private:
  std::uint8_t savedKind = 0;
  std::int32_t savedFlags = 0;
};

}  // namespace

TEST_F(TNavigationCommandsTest, BrowsingFindsOnlyItsKind) {
  Open(fixture);
  // Fields skip the hyperlink; hyperlinks skip the other fields.
  Browse(bkField, CmdBrowseNext);
  // Offsets in paragraph 0: A is 0, "link" 2 to 6, "today" 7 to 12, B 13, C 14, x 15, the first
  // note reference 16, y 18 and the second reference 19.
  EXPECT_EQ(Selected(), "0:7-0:12");
  Browse(bkField, CmdBrowseNext);
  EXPECT_EQ(Selected(), "1:0-1:8") << "the table of contents is a field too";
  // The last browse left the selection in paragraph 1, past the only hyperlink, so the search has
  // to start again from the top.
  CaretTo(mainPar, 0);
  Browse(bkHyperlink, CmdBrowseNext);
  EXPECT_EQ(Selected(), "0:2-0:6");
  Browse(bkHyperlink, CmdBrowseNext);
  EXPECT_EQ(Selected(), "0:2-0:6") << "nothing further: the selection stays";

  // Bookmarks forward and back, footnotes by their references.
  CaretTo(mainPar, 1);
  // Offset 1 is already behind the bookmark on "A", so the next one is "two" on the C at 14.
  Browse(bkBookmark, CmdBrowseNext);
  EXPECT_EQ(Selected(), "0:14-0:15");
  Browse(bkBookmark, CmdBrowsePrevious);
  EXPECT_EQ(Selected(), "0:0-0:1");
  Browse(bkFootnote, CmdBrowseNext);
  // A reference is a single character, so the selection is one wide.
  EXPECT_EQ(Selected(), "0:16-0:17");
  Browse(bkFootnote, CmdBrowseNext);
  EXPECT_EQ(Selected(), "0:19-0:20");

  // Inside the footnotes story the next note is selected.
  CaretTo(firstNotePar, 3);
  Browse(bkFootnote, CmdBrowseNext);
  EXPECT_EQ(Selected(), "4:0-4:8");
}

// Each row sets up a state and asks one command. In the rows for 5075 the selection from 15 to 21
// holds both references, at 16 and 19, and the command is refused; with the caret at 16 there is
// one, and it is allowed.
TEST_F(TNavigationCommandsTest, EnabledAnswersAndReasons) {
  Open(fixture);
  struct TCase {
    const char* Name;
    TCommandId Id;
    std::function<void()> Setup;
    bool Enabled;
    std::uint8_t Reason;
  };
  // Shared by reference between the rows' setups and the SelectedBookmarkCount runner below. It
  // keeps its value from row to row, so a row that depends on it must set it.
  std::int32_t listed = 0;
  const std::vector<TCase> cases = {
      {"page browsing in draft", CmdBrowseNext,
       [this] {
         Options.Internal.NavObjType = bkPage;
         doc->ViewMode = vmDraft;
       },
       false, ReasonNotPrintLayout},
      {"field browsing", CmdBrowseNext, [] { Options.Internal.NavObjType = bkField; }, true, 0},
      {"go to bookmark, two listed", 4530, [&] { listed = 2; }, false, 94},
      {"go to bookmark, none listed", 4530, [&] { listed = 0; }, false, 102},
      {"go to bookmark, one listed", 4530, [&] { listed = 1; }, true, 0},
      {"link to bookmark without a selection", 4536, [&] { listed = 1; }, false, ReasonNothingSelected},
      {"edit hyperlink, none", 4541, [] {}, false, 34},
      {"edit hyperlink, one", 4541, [this] { CaretTo(mainPar, 3); }, true, 0},
      {"URL, the link shows its text", 4561, [this] { CaretTo(mainPar, 3); }, true, 0},
      {"history", 4546, [] {}, false, 32},
      {"modify contents, none", 4601, [] {}, false, 97},
      {"page numbers of contents without references", 4630, [this] { CaretTo(tocPar, 2); }, false, 58},
      {"select contents", 4640, [this] { CaretTo(tocPar, 2); }, true, 0},
      {"convert to footnote, none", 5058, [] {}, false, 81},
      {"convert to endnote, none", 5057, [this] { CaretTo(mainPar, 16); }, false, 82},
      {"any note", 5062, [] {}, false, 83},
      {"switch with two footnotes", 5075, [this] { Select(mainPar, 15, mainPar, 21); }, false, 36},
      {"switch with one footnote", 5075, [this] { CaretTo(mainPar, 16); }, true, 0},
      {"delete footnote", 5063, [this] { CaretTo(mainPar, 16); }, true, 0},
  };
  // The runners must be in place before the first command is asked. Those for dialogs and lists do
  // nothing, because the loop asks for answers and runs no command.
  CommandRunners().SelectedBookmarkCount = [&] { return listed; };
  CommandRunners().RunBookmarkListCommand = [](TCommandId) {};
  CommandRunners().RunHyperlinkDialog = [](TDoc&, bool) {};
  CommandRunners().CanGoHyperlinkHistory = [](TDoc&, bool) { return false; };
  CommandRunners().GoHyperlinkHistory = [](TDoc&, bool) {};
  for (const TCase& c : cases) {
    // Caret and view mode are reset before each setup, so the draft view of the first row does not
    // reach the later ones.
    CaretTo(mainPar, 0);
    doc->ViewMode = vmPrintLayout;
    c.Setup();
    EXPECT_EQ(Enabled(c.Id), c.Enabled) << c.Name;
    // The reason counts for refused commands only; the 0 in the enabled rows is not compared.
    if (!c.Enabled) {
      EXPECT_EQ(Reason(), c.Reason) << c.Name;
    }
  }
}

TEST_F(TNavigationCommandsTest, ConvertToUrlWantsALinkThatHidesItsAddress) {
  Open("{\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt http://a.example/}} and "
       "{\\field{\\*\\fldinst HYPERLINK \"http://b.example/\" \\\\l \"top\"}{\\fldrslt http://b.example/}}");
  // Inside the first link, whose text is its address already, so there is nothing to convert.
  CaretTo(0, 3);
  EXPECT_FALSE(Enabled(4561));
  EXPECT_EQ(Reason(), 35);
  // The first link takes 17 characters and " and " five, so the second starts at 22 and the
  // selection covers both. One link that can be converted is enough to enable the command.
  Select(0, 0, 0, 40);
  EXPECT_TRUE(Enabled(4561)) << "the second one shows its address without the bookmark";
}

TEST_F(TNavigationCommandsTest, HyperlinkAndFieldRangesAreSelectedAndDeleted) {
  Open(fixture);
  CaretTo(mainPar, 3);
  Run(4550);
  EXPECT_EQ(Selected(), "0:2-0:6");
  // Command 4550 left the link selected; the caret goes back inside it so that deleting is tested
  // from a bare caret.
  CaretTo(mainPar, 3);
  const std::string after = RunUndoableIndexed(4565);
  // "A link today" loses "link" and keeps the blanks on both sides of it, hence the two in a row.
  EXPECT_EQ(Text(mainPar).substr(0, 4), "A  t");
  EXPECT_EQ(after.find("{30:3}"), std::string::npos);
}

TEST_F(TNavigationCommandsTest, DeletingTheTableOfContentsUndoesInOneStep) {
  Open(fixture);
  CaretTo(tocPar, 2);
  // Workers are registered outside the fixture, so the present one is kept and put back at the end
  // of the test.
  const TOperationWorker saved = GetOperationWorker(okRemoveTableOfContents);
  SetOperationWorker(okRemoveTableOfContents, nullptr);
  EXPECT_FALSE(Enabled(4655));
  EXPECT_EQ(Reason(), NotAvailableReason);
  // A stand-in for the worker that removes the table's field and keeps its text.
  SetOperationWorker(okRemoveTableOfContents, [](TDoc& d, TOperationArgs&) {
    // The fields are gathered in a list of their own first, so the loop does not run over the
    // document's list while RemoveField works on the document.
    TList tocs;
    tocs.AppendList(*d.FieldLists[faTablesOfContents]);
    for (std::int32_t i = 0; i < tocs.Count; ++i) d.RemoveField(tocs.Get<TField>(i));
  });
  const std::string after = RunUndoableIndexed(4655);
  EXPECT_EQ(Text(tocPar), "");
  EXPECT_EQ(after.find("{30:10}"), std::string::npos);
  SetOperationWorker(okRemoveTableOfContents, saved);
}

TEST_F(TNavigationCommandsTest, BookmarksStepAndANewOneIsNamedInTheDialog) {
  Open(fixture);
  CaretTo(mainPar, 5);
  // From offset 5 command 4511 steps forward to the bookmark at 14, and 4510 steps back from there
  // to the one at 0.
  Run(4511);
  EXPECT_EQ(Selected(), "0:14-0:15");
  Run(4510);
  EXPECT_EQ(Selected(), "0:0-0:1");

  std::string offered;
  // Stands in for the user: it records the name offered, types another and accepts. It does not
  // call the check passed as the last argument.
  CommandRunners().ShowStrEditDialog = [&](std::string& Text, const std::string& Caption, std::int32_t Max,
                                           const std::function<bool(std::string&)>&) {
    offered = Text;
    EXPECT_EQ(Caption, "New bookmark");
    EXPECT_EQ(Max, 40);
    Text = "my place";
    return true;
  };
  Select(mainPar, 9, mainPar, 12);
  RunUndoableIndexed(4531);
  EXPECT_FALSE(offered.empty());
  // The blank typed in the dialog has become an underscore. As the stub skipped the check, the
  // command has to do this after the dialog returns.
  EXPECT_NE(FindBookmark(*doc, u"my_place"), nullptr);
}

TEST_F(TNavigationCommandsTest, NotesAndTheirReferences) {
  Open(fixture);
  // "Insert footnote" inside a footnote goes to the end of its reference.
  CaretTo(firstNotePar + 1, 2);
  // The caret is in paragraph 4, the second note, whose reference is the character at 19; its end
  // is 20.
  Run(5051);
  EXPECT_EQ(CaretAt(), "0:20");

  // Going to the note and back to its reference.
  CaretTo(mainPar, 16);
  // The same command goes both ways: from the reference at 16 to the start of its note in
  // paragraph 3, and from the note to just behind the reference, at 17.
  Run(5075);
  EXPECT_EQ(CaretAt(), "3:0");
  Run(5075);
  EXPECT_EQ(CaretAt(), "0:17");
  CaretTo(mainPar, 18);
  // From 18 the next reference is the one at 19, which belongs to the note in paragraph 4.
  Run(5068);
  EXPECT_EQ(CaretAt(), "4:0");
  Run(5067);
  EXPECT_EQ(CaretAt(), "0:17") << "from inside the story the previous note's reference";

  // Deleting a footnote deletes its reference, and one undo brings it back.
  CaretTo(mainPar, 16);
  RunUndoableIndexed(5063);
  // RunUndoableIndexed leaves the command's effect in place, so one of the two footnotes is gone
  // here and for the steps that follow.
  EXPECT_EQ(doc->StoryParCounts[StoryFootnotes], 1);

  // "Insert footnote" and "Insert endnote" in the main text add a note and go into it.
  CaretTo(mainPar, 4);
  RunUndoableIndexed(5051);
  EXPECT_EQ(doc->StoryParCounts[StoryFootnotes], 2);
  EXPECT_EQ(doc->GetStoryOfPar(doc->Caret.Par), StoryFootnotes);
  // The insertion left the caret inside the new footnote; it has to return to the main text for
  // the endnote.
  CaretTo(mainPar, 4);
  // Later checks count from this number, so they do not depend on how many paragraphs the endnotes
  // story starts with.
  const std::int32_t endnotes = doc->StoryParCounts[StoryEndnotes];
  RunUndoableIndexed(5052);
  EXPECT_EQ(doc->StoryParCounts[StoryEndnotes], endnotes + 1);
  EXPECT_EQ(doc->GetStoryOfPar(doc->Caret.Par), StoryEndnotes);

  // The note dialog's choices reach the note it inserts; a cancel inserts none.
  int answer = 0;
  // The parameter Options hides the global of that name inside this stub. The answer is captured
  // by reference: 0 accepts the dialog and 1 cancels it.
  CommandRunners().ShowNoteOptionsDialog = [&](TDoc&, bool InsertMode, TInsertNote_Options& Options) {
    EXPECT_TRUE(InsertMode);
    Options.Story = 2;
    Options.CustomMark = u"*";
    return answer;
  };
  CaretTo(mainPar, 4);
  RunUndoableIndexed(5050);
  EXPECT_EQ(doc->StoryParCounts[StoryEndnotes], endnotes + 2);
  // The custom mark stands in the main text where the caret was, at offset 4.
  EXPECT_EQ(doc->GetPar(mainPar)->CharText().View().substr(4, 1), "*");
  answer = 1;
  CaretTo(mainPar, 4);
  Run(5050);
  // Still two more than at the start: the cancelled dialog added nothing, although the stub had
  // filled in its choices.
  EXPECT_EQ(doc->StoryParCounts[StoryEndnotes], endnotes + 2);
}

TEST_F(TNavigationCommandsTest, BrowsingByHeadingSectionAndTable) {
  // 0 heading, 1 body, 2 table cell, 3 row end, 4 body (section 1 ends), 5 heading, 6 table cell, 7 row end, 8 last.
  const std::string cell = testsupport::RtfTableRows({{"cell"}}, 2000);
  Open("{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}"
       "\\pard\\s1 First\\par \\pard\\s0 body\\par " +
       cell + "\\pard\\s0 more\\sect \\pard\\s1 Second\\par " + cell + "\\pard\\s0 last");
  struct TCase {
    TBrowseKind Kind;
    std::int32_t FromPar;
    TCommandId Id;
    const char* Caret;
  };
  const TCase cases[] = {
      {bkHeading, 1, CmdBrowseNext, "5:0"},   {bkHeading, 5, CmdBrowsePrevious, "0:0"},
      {bkHeading, 5, CmdBrowseNext, "5:2"},   // the last heading: the caret stays
      {bkTable, 0, CmdBrowseNext, "2:0"},     {bkTable, 2, CmdBrowseNext, "6:0"},
      {bkTable, 8, CmdBrowsePrevious, "6:0"}, {bkSection, 1, CmdBrowseNext, "5:0"},
      {bkSection, 5, CmdBrowseNext, "5:0"},   // forward from the last section: the caret's own paragraph
  };
  for (const TCase& c : cases) {
    // Starts at offset 2, so a result ending in ":0" proves that the caret moved, and "5:2" that
    // it did not.
    CaretTo(c.FromPar, 2);
    Browse(c.Kind, c.Id);
    EXPECT_EQ(CaretAt(), c.Caret) << "kind " << int(c.Kind) << " from " << c.FromPar;
  }
}

TEST_F(TNavigationCommandsTest, OpeningSeveralHyperlinksAsksFirst) {
  Open("{\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt a}} and "
       "{\\field{\\*\\fldinst HYPERLINK \"http://b.example/\"}{\\fldrslt b}}");
  std::vector<std::u16string> followed;
  CommandRunners().FollowHyperlink = [&](TDoc&, TField& Link) { followed.push_back(Link.Instruction); };
  // Resets the optional messages, so that whether the question appears does not depend on what ran
  // before.
  ClearOptionalMessageStates();
  // The text is "a and b", seven characters, so the selection takes in both links.
  Select(0, 0, 0, 7);
  host.Answer = mrNo;
  Run(4545);
  // An assertion, because the next line reads the first message.
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("Opening multiple hyperlinks"), std::string::npos);
  EXPECT_TRUE(followed.empty());
  host.Answer = mrYes;
  Run(4545);
  EXPECT_EQ(followed.size(), 2u);
  // The run answered with Yes recorded its question as well; the list is emptied so that the
  // single link can be shown to ask nothing.
  host.Shown.clear();
  CaretTo(0, 0);
  Run(4545);
  EXPECT_TRUE(host.Shown.empty()) << "one link opens without a question";
  EXPECT_EQ(followed.size(), 3u);
}

TEST_F(TNavigationCommandsTest, ModifyPropertiesGivesTheFieldTheDialogsCodeAndArguments) {
  Open("{\\field{\\*\\fldinst DATE \\\\@ \"d\"}{\\fldrslt today}} end");
  CaretTo(0, 2);
  std::u16string shown;
  // The type and the texts come in by reference: the stub notes the text it is shown, then changes
  // both and accepts.
  CommandRunners().ShowFieldDialog = [&](TDoc&, std::uint8_t& type, std::vector<std::u16string>& texts) {
    EXPECT_EQ(texts.size(), 1u);
    shown = texts.front();
    type = ftHyperlink;
    texts.front() = u"\"http://x.example/\"";
    return true;
  };
  ASSERT_TRUE(Enabled(4930));
  // The pointer is taken before the command and used after it and after the undo, so the test also
  // requires that the field object is changed in place and not replaced.
  TField* f = doc->FindFieldAt(TTextPos{0, 2, 0, 0});
  ASSERT_NE(f, nullptr);
  Run(4930);
  // The dialog sees the arguments alone, without the leading "DATE".
  EXPECT_EQ(shown, u"\\@ \"d\"");
  EXPECT_EQ(f->FieldType, ftHyperlink);
  // The field name of the new type is put in front of the dialog's text to form the whole
  // instruction.
  EXPECT_EQ(f->Instruction, u"HYPERLINK \"http://x.example/\"");
  EXPECT_EQ(doc->GetOperation(doc->HistoryIndex)->UndoName, unInsertField);
  // One undo has to bring back both the type and the instruction.
  doc->UndoStep(true);
  EXPECT_EQ(f->FieldType, ftDate);
  EXPECT_EQ(f->Instruction, u"DATE \\@ \"d\"");
}
