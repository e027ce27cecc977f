// The paragraph, style and list commands on loaded documents: the format
// switches on mixed paragraphs, the Format Brush, copying paragraph formats,
// the dialog runners, the Styles page, list levels, new and resumed
// numbering, selecting lists, the gallery commands over stand-in list
// workers, the style-controlled questions and the enabled answers.
#include <functional>
#include <memory>
#include <vector>

#include "document/layout/Layout.h"
#include "document/model/AutoList.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"
#include "operations/FormattingSteps.h"
#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/commands/ParagraphCommands.h"
#include "ui/commands/ParamCommands.h"
#include "tests/support/TableHelpers.h"

using namespace cmdtest;

namespace {

// Styles: Normal, Heading 1, and "Listed", whose paragraphs are in list 3.
// Lists: 1 a one-level bullet list, 2 a numbered list of two levels, 3 a
// one-level numbered list.
const char* const listDocument =
    "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 heading 1;}{\\s2\\sbasedon0\\ls3 Listed;}}"
    "{\\*\\listtable{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}"
    "\\fi-360\\li720}\\listid10}"
    "{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
    "{\\listlevel\\levelnfc4{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid20}"
    "{\\list\\listsimple{\\listlevel\\levelnfc1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid30}}"
    "{\\*\\listoverridetable{\\listoverride\\listid10\\ls1}{\\listoverride\\listid20\\ls2}"
    "{\\listoverride\\listid30\\ls3}}";

// Paragraphs of the list fixture.
std::string listFixture(const std::string& Body) { return std::string(listDocument) + Body + "}"; }

// What the stand-in list workers were asked.
struct TListCall {
  std::uint8_t Kind;
  // The list handed to the apply operation, kept as a bare pointer that the record does not own;
  // null for a removal.
  void* List;
};
std::vector<TListCall> listCalls;

// Notes argument 0 and leaves the document as it was. Paragraph formats and the document's lists
// therefore stay unchanged after a command, and the tests judge the command by what it asked for.
void recordApply(TDoc&, TOperationArgs& A) { listCalls.push_back({okApplyList, A.Arg(0)}); }
void recordRemove(TDoc&, TOperationArgs&) { listCalls.push_back({okRemoveList, nullptr}); }

// The paragraph format clipboard and the operation workers are shared state outside the fixture,
// so SetUp saves the parts it is about to disturb and TearDown writes them back.
class TParagraphCommandsTest : public TCommandTest {
 protected:
  void SetUp() override {
    TCommandTest::SetUp();
    PlugParagraphCommands(Commands());
    savedClipboard = ParFormatClipboard.ParFormat;
    savedValid = ParFormatClipboard.Valid;
    // Starts each test with no copied format, which is the state the questions about 9040 rely on.
    ParFormatClipboard.Valid = 0;
    savedApply = GetOperationWorker(okApplyList);
    savedRemove = GetOperationWorker(okRemoveList);
    listCalls.clear();
  }
  void TearDown() override {
    // The range holds the ids from 9000 to 11999. The ruler command 209100 lies outside it, so the
    // tabs test unplugs that one itself.
    Commands().Unplug(9000, 11999);
    // The gallery test sets and clears this flag itself. Clearing it here too keeps a test that
    // ends in between from passing it on to the next.
    Commands().SetFlags(0x200, false);
    ParFormatClipboard.ParFormat = savedClipboard;
    ParFormatClipboard.Valid = savedValid;
    SetOperationWorker(okApplyList, savedApply);
    SetOperationWorker(okRemoveList, savedRemove);
    TCommandTest::TearDown();
  }

  // The caret itself moves there, as the document window moves it.
  void Caret(std::int32_t Par, std::int32_t Offset) {
    // The qualified name is needed: this method hides the base one, and a plain call would call
    // itself without end. The format update comes last because it depends on where the caret has
    // just been put.
    TCommandTest::Caret(Par, Offset);
    MoveCaretTo(*doc, Par, Offset, PlaceCaretCollapse, 0);
    UpdateCurrentFormat(*doc);
  }
  // Looks the paragraph up on every call, so a test reads the format as it stands after a command,
  // an undo or a redo.
  const TParFormat& Par(std::int32_t Index) const { return doc->GetPar(Index)->ParFormat(); }
  // Selects from the start of the first paragraph to the end of the last. The document must have
  // at least one paragraph, or the last index would be -1.
  void SelectAll() {
    const std::int32_t last = doc->GetParCount() - 1;
    Select(0, 0, last, doc->GetPar(last)->GetLength());
  }
  void UseBrush(const TParFormat& Format) {
    // Only the question about the mouse tool is answered with the Format Brush; all other states
    // read as 0.
    CommandHooks().State = [](TShellState S) { return S == TShellState::MouseTool ? MouseToolFormatBrush : 0; };
    SetParFormatClipboard(Format, "");
  }
  // Stand-in workers of the list operations, and a gallery whose bullet
  // entry is a copy of Entry.
  void UseListWorkers(const TAutoList* Entry) {
    SetOperationWorker(okApplyList, recordApply);
    SetOperationWorker(okRemoveList, recordRemove);
    // The lambda holds the pointer, not a copy, so Entry must outlive the commands that ask for
    // it, and later changes to Entry are seen. Kinds other than 0 get null, which stands for a
    // gallery without such an entry.
    CommandRunners().GalleryList = [Entry](std::int32_t Kind) { return Kind == 0 ? Entry : nullptr; };
  }
  // Resolves the list reference in the paragraph's format; the result is null once the paragraph
  // has no list.
  TAutoList* ListOf(std::int32_t Index) const { return doc->Refs.GetAs<TAutoList>(Par(Index).List); }

  TParFormat savedClipboard{};
  std::uint8_t savedValid = 0;
  TOperationWorker savedApply = nullptr, savedRemove = nullptr;
};

// A command on the whole fixture (or the caret's paragraph) and the value
// every paragraph's field has afterwards.
struct TFormatCase {
  // RTF for the paragraphs alone, without the header; it is passed to Open as it stands.
  const char* Body;
  bool WholeDocument;
  TCommandId Id;
  int Field;
  // Lengths are in twips, as in the RTF, so 720 is half an inch.
  std::int32_t Expected;
};

TEST_F(TParagraphCommandsTest, FormatSwitchesOnMixedAndSingleParagraphs) {
  // A switch turns off only when its exact value is already there. Space before of 240 goes to 0,
  // but 120 goes to 240. On a mixed selection it turns on everywhere: first lines of 100 and 0
  // both become 720. Command 9246 looks at both spaces: 240 and 240 go off, while 240 before and 0
  // after brings the space after to 240.
  const TFormatCase cases[] = {
      {"\\fi100 a\\par\\pard b", true, 9170, pfFirstIndent, 720},  // mixed first lines: all indented
      {"\\fi360 a", false, 9170, pfFirstIndent, 0},
      {"\\sb120 a", false, 9240, pfSpaceBefore, 240},
      {"\\sb240 a", false, 9240, pfSpaceBefore, 0},
      {"\\sb240 a\\par\\pard b", true, 9240, pfSpaceBefore, 240},   // mixed: on
      {"\\sa240 a", false, 9243, pfSpaceAfter, 0},
      {"\\sb240\\sa240 a", false, 9246, pfSpaceAfter, 0},
      {"\\sb240 a", false, 9246, pfSpaceAfter, 240},
      {"\\pagebb a\\par\\pard b", true, 9272, pfPageBreakBefore, 1},  // mixed: all break
      {"\\keepn a", false, 9270, pfKeepWithNext, 0},
      {"a", false, 9271, pfKeepTogether, 1},
      {"a\\par b", true, 9081, pfAlignment, 1},
      {"a", false, 9083, pfAlignment, 3},
      {"a", false, 9200, pfLineSpacing, 360},
      {"\\sl480\\slmult1 a", false, 9180, pfLineSpacing, 240},
      {"a", false, 9100, pfLeftIndent, 360},
      {"\\li720 a", false, 9120, pfLeftIndent, 360},
      {"\\qc\\li720 a", false, 9260, pfAlignment, 0},
  };
  for (const TFormatCase& c : cases) {
    // All cases share the same expectation line, so the trace is what tells which body and command
    // failed.
    SCOPED_TRACE(std::string(c.Body) + " / " + std::to_string(c.Id));
    Open(c.Body);
    if (c.WholeDocument) {
      SelectAll();
    } else {
      Caret(0, 0);
    }
    RunUndoable(c.Id);
    // A caret case checks paragraph 0 alone; a whole-document case checks that no paragraph was
    // passed over.
    for (std::int32_t p = 0; p < (c.WholeDocument ? doc->GetParCount() : 1); ++p)
      EXPECT_EQ(Par(p).Field(c.Field), c.Expected) << "paragraph " << p;
  }
}

TEST_F(TParagraphCommandsTest, AlignmentPlaysItsSoundAndLineSpacingIsAMultiple) {
  Open("a");
  Run(9082);
  Run(9220);
  // Checked after both commands: the alignment gives the single sound and the line spacing adds
  // none.
  EXPECT_EQ(host.Sounds, std::vector<int>{4002});
  EXPECT_EQ(Par(0).Alignment, 2);
  // With the multiple flag set, spacing counts in 240ths of a line, so 480 means double spacing.
  EXPECT_EQ(Par(0).LineMultiple, 1);
  EXPECT_EQ(Par(0).LineSpacing, 480);
}

TEST_F(TParagraphCommandsTest, TheBrushTogglesItsOwnFormatAndLeavesTheDocumentAlone) {
  Open("\\qc a");
  const std::string before = Dump();
  // Starting from an entirely unset format makes the four fields below the only ones the brush
  // holds.
  TParFormat brush = UnsetParFormat;
  brush.Alignment = 0;
  // Zero is a real value here, meaning keep turned off, and differs from FormatUnset, which leaves
  // the target's setting alone.
  brush.KeepWithNext = 0;
  brush.LineSpacing = 360;
  brush.LineMultiple = 1;
  UseBrush(brush);
  // The commands act on the brush instead of the paragraph. Asking for a value the brush already
  // holds drops the field to unset, and asking for an unset one sets it.
  Run(9080);  // the brush holds left alignment: no alignment
  Run(9270);  // keep off: left alone
  Run(9200);  // the same spacing: left alone
  Run(9271);  // unset: on
  // The paragraph was centred to begin with, so a command that reached the document would show up
  // in the dump.
  EXPECT_EQ(Dump(), before);
  const TParFormat& b = ParFormatClipboard.ParFormat;
  EXPECT_EQ(b.Alignment, FormatUnset);
  EXPECT_EQ(b.KeepWithNext, FormatUnset);
  EXPECT_EQ(b.LineSpacing, FormatUnset);
  EXPECT_EQ(b.LineMultiple, FormatUnset);
  EXPECT_EQ(b.KeepTogether, 1);
  // Alignment was unset by 9080 above, so this sets it afresh to centred.
  Run(9081);
  EXPECT_EQ(ParFormatClipboard.ParFormat.Alignment, 1);
  // These commands have no brush form and must be refused with the brush as the reason, although a
  // document is open.
  for (TCommandId id : {9020, 9040, 9100, 9170, 9240, 9260, 9280, 9300, 9310, 9320}) {
    EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(Reason(), ReasonFormatBrushOn) << id;
  }
}

TEST_F(TParagraphCommandsTest, CopiedParagraphFormatPastesWithoutItsStyle) {
  Open("{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 heading 1;}}\\pard\\s1\\qc\\sb240 a\\par\\pard b");
  EXPECT_FALSE(Enabled(9040));
  EXPECT_EQ(Reason(), ReasonNoParFormatCopied);
  Caret(0, 0);
  Run(9020);
  // The style is kept under its display name, capitalised, although the RTF spells it in lower
  // case.
  EXPECT_EQ(ParFormatClipboard.StyleName, "Heading 1");
  Caret(1, 0);
  RunUndoable(9040);
  EXPECT_EQ(Par(1).Alignment, 1);
  EXPECT_EQ(Par(1).SpaceBefore, 240);
  // Alignment and spacing came across, but the paragraph stays in Normal even though the source
  // was in Heading 1.
  EXPECT_EQ(Par(1).StyleIndex, 0);
}

TEST_F(TParagraphCommandsTest, ParagraphDialogModesKeepTheStyleAndCancelChangesNothing) {
  // Neither value is one the command passes, so a dialog that was never called would fail the
  // checks below.
  std::int32_t mode = -1, help = -1;
  bool ok = true;
  // Everything is captured by reference, so changing ok later turns the same dialog into a
  // cancelled one. It alters F before it answers, which means the command has to discard those
  // edits on cancel and put the style back on acceptance.
  CommandRunners().ParagraphFormatDialog = [&](TParFormat& F, const TPageParams&, std::int32_t Mode,
                                               std::int32_t Help) {
    mode = Mode;
    help = Help;
    F.RightIndent = 720;
    F.StyleIndex = 0;  // the dialog cannot change the style
    return ok;
  };
  Open("{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 heading 1;}}\\pard\\s1 a\\par\\pard b");
  Caret(0, 0);
  RunUndoable(9000);
  // The mode depends on the paragraph: 2 for the one in Heading 1 here, 0 for the one in Normal
  // further down.
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(help, 10000);
  EXPECT_EQ(Par(0).RightIndent, 720);
  EXPECT_EQ(Par(0).StyleIndex, 1);
  Caret(1, 0);
  ok = false;
  const std::string before = Dump();
  Run(9000);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(Dump(), before);
}

TEST_F(TParagraphCommandsTest, EnabledAnswersAndReasons) {
  Close();
  EXPECT_FALSE(Enabled(9080));
  EXPECT_EQ(Reason(), ReasonNoDocument);
  // The row gives paragraph 0 for the cell and paragraph 1 for the row end; the text after the
  // table is paragraph 2.
  Open(testsupport::RtfTableRows({{"a"}}, 2000) + "\\pard after");
  // Set by hand before the selection is made, because ssKeepFormat leaves the current format as it
  // is.
  doc->CurrentParFormat.InTable = 1;
  SetSelection(*doc, 1, 0, 1, 1, ssKeepFormat);  // the row-end mark alone
  EXPECT_FALSE(Enabled(9080));
  EXPECT_EQ(Reason(), ReasonRowEndsOnly);
  // These three only have to be present: the test asks whether commands are enabled and runs none
  // of them.
  CommandRunners().RunStylePageCommand = [](TCommandId) {};
  CommandRunners().EditStyleDialog = [](TStyle&, TStyleList&, std::int32_t) { return false; };
  CommandRunners().ImportStylesIntoList = [](TFormatStyleListInfo&) { return false; };
  EXPECT_TRUE(Enabled(9600));  // the Styles page's own commands ignore row ends
  EXPECT_TRUE(Enabled(9625));
  Caret(2, 0);
  struct TCase {
    TCommandId Id;
    bool Enabled;
    // Compared only for disabled commands, so the 0 in the enabled rows is a filler.
    std::uint8_t Reason;
  };
  const TCase cases[] = {
      {9080, true, 0},  {9170, true, 0}, {9272, true, 0}, {9100, true, 0}, {9310, true, 0},
      {9500, true, 0},  {11999, true, 0},
      {9000, false, NotAvailableReason},  // no dialog yet
      {9060, false, NotAvailableReason},  {9235, false, NotAvailableReason},
      {9280, false, NotAvailableReason},  // the tabs command is not built
      {9300, false, NotAvailableReason},  {9301, false, NotAvailableReason},
      {9601, false, NotAvailableReason},  // no style highlighted
      {9615, false, NotAvailableReason},
      {9040, false, ReasonNoParFormatCopied},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Enabled(c.Id), c.Enabled) << c.Id;
    if (!c.Enabled) { EXPECT_EQ(Reason(), c.Reason) << c.Id; }
  }
}

TEST_F(TParagraphCommandsTest, UpdateStyleTakesTheSelectionsFormatting) {
  // Only paragraph a is centred directly. Paragraph b has nothing but the style, so its alignment
  // can change only through the style.
  Open("{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 heading 1;}}\\pard\\s1\\qc a\\par\\pard\\s1 b");
  Caret(0, 0);
  RunUndoable(9310);
  EXPECT_EQ(doc->Styles->GetStyle(1)->ParFormat.Alignment, 1);
  EXPECT_EQ(Par(1).Alignment, 1);  // the other paragraph in the style follows
}

TEST_F(TParagraphCommandsTest, StylesPageCommandsActOnTheHighlightedStyle) {
  // The hooks below read this name and the count by reference, so the test changes the page's
  // state by assigning to them.
  std::string highlighted = "Heading 1";
  std::int32_t instances = 0;
  std::vector<TCommandId> pageCommands;
  CommandHooks().SelectedStyleName = [&] { return highlighted; };
  CommandRunners().RunStylePageCommand = [&](TCommandId Id) { pageCommands.push_back(Id); };
  CommandRunners().DeleteHighlightedStyle = [] {};
  CommandRunners().EditStyleDialog = [](TStyle&, TStyleList&, std::int32_t) { return false; };
  CommandRunners().DeleteStyle = [](TFormatStyleListInfo&, std::int32_t) { return false; };
  CommandRunners().SelectStyleInstances = [&](bool) { return instances; };
  Open("{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 heading 1;}}\\pard\\s1 a\\par\\pard\\qr b");
  EXPECT_TRUE(Enabled(9610));
  EXPECT_FALSE(Enabled(9620));
  EXPECT_EQ(Reason(), ReasonStyleUnused);
  // The exact position also pins the length of the wording in front of the quoted name.
  EXPECT_EQ(Commands().GetDisabledReasonText().find("\"Heading 1\""), 37u);
  instances = 1;
  EXPECT_TRUE(Enabled(9620));
  Run(9601);
  // The command passes its own id on to the page's runner.
  EXPECT_EQ(pageCommands, std::vector<TCommandId>{9601});
  // The highlighted style takes the formatting of paragraph b.
  Caret(1, 0);
  RunUndoable(9609);
  EXPECT_EQ(doc->Styles->GetStyle(1)->ParFormat.Alignment, 2);
  EXPECT_TRUE(Commands().HasFlag(0x100000));
  // Cleared here because TearDown resets only flag 0x200.
  Commands().SetFlags(0x100000, false);
  highlighted = "Normal";
  EXPECT_FALSE(Enabled(9610));
  EXPECT_EQ(Reason(), ReasonDefaultStyle);
  // Nothing highlighted: the page's style commands say so.
  highlighted.clear();
  // With no name from the hook, even commands whose runners are in place must be refused, all with
  // the same text.
  for (TCommandId id : {9601, 9609, 9610, 9615, 9620}) {
    EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(Commands().GetDisabledReasonText(), "no style selected in the Control Board above") << id;
  }
}

TEST_F(TParagraphCommandsTest, ListLevelsMoveWithinTheirRange) {
  Open(listFixture("\\pard\\ls2\\ilvl0 one\\par\\pard\\ls2\\ilvl1 two\\par\\pard plain"));
  Caret(1, 0);
  Caret(0, 0);
  // List 2 has levels 0 and 1. Paragraph 0 is already at the top, so it can only go down.
  EXPECT_FALSE(Enabled(9340));
  EXPECT_EQ(Reason(), ReasonNothingToPromote);
  EXPECT_TRUE(Enabled(9341));
  Caret(1, 0);
  EXPECT_TRUE(Enabled(9340));
  RunUndoable(9342);
  EXPECT_EQ(Par(1).ListLevel, 0);
  // A paragraph outside any list is refused with the same kind of reason as an item at the end of
  // its range.
  Caret(2, 0);
  EXPECT_FALSE(Enabled(9341));
  EXPECT_EQ(Reason(), ReasonNothingToDemote);
}

TEST_F(TParagraphCommandsTest, NewNumberingStartsAtTheCaretAndResumesTheListBefore) {
  Open(listFixture("\\pard\\ls2 one\\par\\pard\\ls2 two\\par\\pard\\ls2 three"));
  Caret(0, 0);
  // The caret is on the first item, so numbering already starts here and no earlier list exists to
  // continue.
  EXPECT_FALSE(Enabled(9350));
  EXPECT_EQ(Reason(), ReasonListBeginning);
  EXPECT_FALSE(Enabled(9351));
  EXPECT_EQ(Reason(), ReasonNoListToResume);
  // Over two paragraphs nothing happens.
  Select(0, 1, 1, 1);
  const std::string before = Dump();
  Run(9350);
  EXPECT_EQ(Dump(), before);
  // The paragraphs' lists, and their undo (the added definition stays
  // unused in the document's lists).
  const std::int32_t first = Par(0).List;
  // Reads the three paragraphs anew on each call, so one helper serves after the command, its undo
  // and its redo.
  auto lists = [&] { return std::vector<std::int32_t>{Par(0).List, Par(1).List, Par(2).List}; };
  Caret(1, 0);
  Run(9350);
  const std::int32_t second = Par(1).List;
  EXPECT_NE(second, first);
  // The new list takes the caret's paragraph and the items after it; the item before keeps the old
  // list.
  EXPECT_EQ(lists(), (std::vector<std::int32_t>{first, second, second}));
  // A separate definition, yet equal to the old one, so the numbers look the same and only the
  // count starts again.
  EXPECT_TRUE(ListLevelsEqual(*ListOf(1), *ListOf(0), 0));
  doc->UndoStep(true);
  EXPECT_EQ(lists(), (std::vector<std::int32_t>{first, first, first}));
  // The second list has to be back before 9351 has anything to resume.
  doc->RedoStep();
  Caret(2, 0);
  EXPECT_TRUE(Enabled(9351));
  Run(9351);
  // The caret is on the last paragraph, yet the one before it returns to the first list too: the
  // whole second list is joined, not just the item at the caret.
  EXPECT_EQ(lists(), (std::vector<std::int32_t>{first, first, first}));
  doc->UndoStep(true);
  EXPECT_EQ(lists(), (std::vector<std::int32_t>{first, second, second}));
}

TEST_F(TParagraphCommandsTest, SelectListTakesWholeParagraphsOfTheListOrItsLevel) {
  Open(listFixture("\\pard\\ls2 one\\par\\pard plain\\par\\pard\\ls2\\ilvl1 two\\par\\pard\\ls2 three"));
  // The paragraphs the selection covers wholly.
  auto selected = [&] {
    std::vector<std::int32_t> pars;
    for (std::int32_t i = 0; i < doc->Selection->GetCount(); ++i) {
      const TFragment& f = *doc->Selection->GetItem(i);
      EXPECT_EQ(f.StartPos.Offset, 0);
      EXPECT_EQ(f.EndPos.Offset, doc->GetPar(f.EndPos.Par)->GetLength());
      // One fragment may span neighbouring paragraphs, so each is unrolled into its paragraph
      // numbers.
      for (std::int32_t p = f.StartPos.Par; p <= f.EndPos.Par; ++p) pars.push_back(p);
    }
    return pars;
  };
  Caret(0, 1);
  Run(9562);
  // The plain paragraph 1 splits the list, so the selection needs more than one fragment.
  EXPECT_EQ(selected(), (std::vector<std::int32_t>{0, 2, 3}));
  Caret(0, 1);
  Run(9564);
  // Paragraph 2 is in the same list but at level 1, while the caret is on a level 0 item.
  EXPECT_EQ(selected(), (std::vector<std::int32_t>{0, 3}));
  // Over items of two levels there is no one level to select.
  Select(2, 0, 3, 1);
  EXPECT_TRUE(Enabled(9562));
  EXPECT_FALSE(Enabled(9564));
  EXPECT_EQ(Reason(), ReasonListLevelsDiffer);
}

TEST_F(TParagraphCommandsTest, GalleryListsApplyRemoveOrReuseANearbyList) {
  Open(listFixture("\\pard\\ls1 bullet\\par\\pard plain\\par\\pard\\ls2 number"));
  TAutoList entry;
  // Makes the entry equal to the document's bullet list without being that list, which the pointer
  // comparison below depends on.
  entry.AssignLevels(*ListOf(0));
  UseListWorkers(&entry);
  // A plain paragraph takes the equal bullet list just above it.
  Caret(1, 0);
  Run(9320);
  ASSERT_EQ(listCalls.size(), 1u);
  EXPECT_EQ(listCalls[0].Kind, okApplyList);
  // The document's own list is passed, not the entry and not a copy, so the plain paragraph joins
  // the list above it.
  EXPECT_EQ(listCalls[0].List, ListOf(0));
  EXPECT_EQ(doc->Lists->Count, 3);
  EXPECT_EQ(host.Sounds, std::vector<int>{4100});
  // Bullets on a bulleted paragraph: off.
  Caret(0, 0);
  Run(9320);
  EXPECT_EQ(listCalls.back().Kind, okRemoveList);
  // From the toolbar gallery it applies instead.
  Commands().SetFlags(0x200, true);
  Run(9320);
  EXPECT_EQ(listCalls.back().Kind, okApplyList);
  Commands().SetFlags(0x200, false);
  // With no equal list nearby a copy of the entry is applied; the operation
  // adds it to the document's lists (the stand-in worker does not).
  entry.LevelDefs[0].StartAt = 7;
  Caret(2, 0);
  Run(9320);
  EXPECT_EQ(listCalls.back().Kind, okApplyList);
  EXPECT_EQ(doc->Lists->Count, 3);
  // The recording worker does not keep the list it is given, so the test takes the copy over to
  // free it.
  std::unique_ptr<TAutoList> copy(static_cast<TAutoList*>(listCalls.back().List));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(doc->Lists->ContainsItem(copy.get()));
  EXPECT_EQ(copy->LevelDefs[0].StartAt, 7);
  // Without a numbering entry "Numbering" removes.
  Run(9321);
  EXPECT_EQ(listCalls.back().Kind, okRemoveList);
}

// The list commands hand the list workers their own arguments: larger
// numbers and labels turned into text, with the real workers.
TEST_F(TParagraphCommandsTest, ListCommandsRunTheListWorkers) {
  Open(listFixture("\\pard\\ls2 one\\par\\pard\\ls2 two\\par\\pard plain"));
  Caret(0, 0);
  const TAutoList* list = ListOf(0);
  ASSERT_NE(list, nullptr);
  // Kept to compare after the undo. The list pointer stays the same throughout, since the command
  // changes the definition in place.
  const std::int32_t size = list->LevelDefs[0].LabelCharFormat.Size;
  Run(9373);
  EXPECT_EQ(list->LevelDefs[0].LabelCharFormat.Size, 28);
  doc->UndoStep(true);
  EXPECT_EQ(list->LevelDefs[0].LabelCharFormat.Size, size);
  RunUndoable(9380);
  EXPECT_EQ(ListOf(0), nullptr);
  // The caret was in the first paragraph, but the second one's label has become text as well: the
  // number 2, its full stop and a tab.
  EXPECT_EQ(doc->GetPar(1)->GetWideText().substr(0, 3), u"2.\t");
}

TEST_F(TParagraphCommandsTest, StyleControlledListsAskAndStop) {
  // Both paragraphs are in list 3, but only the first is in the style Listed; the second has the
  // list as direct formatting.
  Open(listFixture("\\pard\\s2\\ls3 styled\\par\\pard\\ls3 direct"));
  TAutoList entry;
  entry.AssignLevels(*ListOf(0));
  UseListWorkers(&entry);
  std::vector<std::int32_t> edited;
  CommandRunners().EditStyleListFormat = [&](TDoc&, std::int32_t Style) {
    edited.push_back(Style);
    return true;
  };
  Caret(0, 0);
  // Answering no stops the command altogether: no list is applied and the style editor does not
  // open.
  host.Answer = mrNo;
  Run(9320);
  EXPECT_TRUE(listCalls.empty());
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("select the associated \"Listed\" style"), std::string::npos) << host.Shown[0];
  EXPECT_TRUE(edited.empty());
  host.Answer = mrYes;
  Run(9320);
  // Answering yes opens the list format of style 2, the one in the message. The paragraph itself
  // still gets no list operation, as the empty record further down shows.
  EXPECT_EQ(edited, std::vector<std::int32_t>{2});
  // The direct commands name themselves; the paragraph outside the style
  // still has a list that the style controls.
  Caret(1, 0);
  Run(9536);
  EXPECT_TRUE(listCalls.empty());
  EXPECT_NE(host.Shown.back().find("The \"Remove numbering\" command formats lists directly"), std::string::npos)
      << host.Shown.back();
  EXPECT_FALSE(Enabled(9350));
  EXPECT_EQ(Reason(), ReasonStyleControlledList);
}

TEST_F(TParagraphCommandsTest, ListCommandsWithoutTheirWorkersOrListSayWhy) {
  Open(listFixture("\\pard\\ls1 bullet\\par\\pard\\ls2 number\\par\\pard plain"));
  // Without workers even a paragraph in a suitable list is refused. The rows for the plain
  // paragraph 2 show that a missing list is reported ahead of a missing worker.
  for (std::uint8_t kind : {okApplyList, okRemoveList, okDeleteList, okApplyListTemplate, okManualList, okListLevel})
    SetOperationWorker(kind, nullptr);
  struct TCase {
    std::int32_t Par;
    TCommandId Id;
    std::uint8_t Reason;
  };
  const TCase cases[] = {
      {2, 9535, ReasonNoAutomaticList}, {2, 9380, ReasonNoAutomaticList}, {2, 9562, ReasonNoAutomaticList},
      {2, 9560, ReasonNoAutomaticList}, {2, 9370, ReasonNoAutomaticList},
      {0, 9535, NotAvailableReason},    {0, 9380, NotAvailableReason},    {0, 9370, NotAvailableReason},
      {0, 9320, NotAvailableReason},    {0, 9315, NotAvailableReason},
      {1, 9530, ReasonNoBulletedList},  {0, 9532, ReasonNoPictureBullet},
      {0, 9330, NotAvailableReason},    {0, 9331, NotAvailableReason},  // no Lists page
  };
  for (const TCase& c : cases) {
    Caret(c.Par, 0);
    EXPECT_FALSE(Enabled(c.Id)) << c.Id;
    EXPECT_EQ(Reason(), c.Reason) << c.Id << " in paragraph " << c.Par;
  }
  // Read by reference: null stands for a Lists page with nothing highlighted, and the test fills
  // it in later.
  TAutoList* highlighted = nullptr;
  CommandRunners().HighlightedList = [&] { return highlighted; };
  Caret(0, 0);
  EXPECT_FALSE(Enabled(9333));
  EXPECT_EQ(Reason(), ReasonNoListHighlighted);
  // The highlighted list is the caret's own, so there is nothing to join. The caret's paragraph is
  // also its only item, so there is no more of it to select.
  highlighted = ListOf(0);
  EXPECT_FALSE(Enabled(9331));
  EXPECT_EQ(Reason(), ReasonAlreadyInList);
  EXPECT_FALSE(Enabled(9333));
  EXPECT_EQ(Reason(), ReasonWholeListSelected);
}

}  // namespace

namespace {

// Headings numbered by an outline list whose first two levels the styles
// "heading 1" and "heading 2" control; no style has the third level.
const char* const outlineDocument =
    "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\ls1\\ilvl0 heading 1;}"
    "{\\s2\\sbasedon0\\ls1\\ilvl1 heading 2;}}"
    "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
    "{\\listlevel\\levelnfc0{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}"
    "{\\listlevel\\levelnfc0{\\leveltext\\'06\\'00.\\'01.\\'02.;}{\\levelnumbers\\'01\\'03\\'05;}}\\listid10}}"
    "{\\*\\listoverridetable{\\listoverride\\listid10\\ls1}}"
    "\\pard\\s1\\ls1\\ilvl0 Chapter\\par\\pard\\s2\\ls1\\ilvl1 Section\\par\\pard body}";

TEST_F(TParagraphCommandsTest, HeadingsPromoteAndDemoteThroughTheirStyles) {
  Open(outlineDocument);
  Caret(1, 0);
  EXPECT_TRUE(Enabled(9340));
  EXPECT_FALSE(Enabled(9341));  // no style numbers the third level
  EXPECT_EQ(Reason(), ReasonNoStyleForLevel);
  RunUndoable(9340);
  // The paragraph moves by changing its style, from heading 2 to heading 1, and its level follows.
  EXPECT_EQ(Par(1).StyleIndex, 1);
  EXPECT_EQ(Par(1).ListLevel, 0);
  Caret(0, 0);
  EXPECT_FALSE(Enabled(9340));
  EXPECT_EQ(Reason(), ReasonNothingToPromote);
  // The reverse step works here because a style controls the second level, unlike the third level
  // asked about above.
  RunUndoable(9341);
  EXPECT_EQ(Par(0).StyleIndex, 2);
  EXPECT_EQ(Par(0).ListLevel, 1);
}

}  // namespace

namespace {

TEST_F(TParagraphCommandsTest, BulletPictureIsCopiedFromAHiddenDocumentThatIsThenFreed) {
  // The list table carries a picture, and the level refers to it by index 0.
  Open("{\\rtf1\\ansi{\\*\\listtable{\\*\\listpicture{\\pict\\pngblip\\picwgoal10\\pichgoal10 89504e47}}"
       "{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelpicture0{\\leveltext\\'01\\u8226 ?;}"
       "\\fi-360\\li720}\\listid10}}{\\*\\listoverridetable{\\listoverride\\listid10\\ls1}}\\pard\\ls1 item}");
  Caret(0, 0);
  ASSERT_NE(ListOf(0)->LevelDefs[0].PictureBullet, 0);
  EXPECT_FALSE(Enabled(9532));  // no Copy command yet
  EXPECT_EQ(Reason(), NotAvailableReason);
  // A stand-in Copy looks at what it is given.
  TDoc* copied = nullptr;
  std::string text;
  bool wholeSelected = false;
  TCommandHandler copy;
  copy.Execute = [&](TCommandManager& M, TCommandId) {
    copied = M.GetTargetDoc();
    text = std::string(copied->GetPar(0)->CharText().View());
    TFragment all;
    GetWholeRange(*copied, all);
    const TFragment& s = *copied->Selection->GetItem(0);
    // Compares both ends with the document's whole range, since a copy acts on the selection and a
    // shorter one would lose part of the content.
    wholeSelected = s.StartPos.Par == all.StartPos.Par && s.StartPos.Offset == all.StartPos.Offset &&
                    s.EndPos.Par == all.EndPos.Par && s.EndPos.Offset == all.EndPos.Offset;
  };
  Commands().Plug(cmCopy, copy);
  EXPECT_TRUE(Enabled(9532));
  const std::string before = Dump();
  Run(9532);
  Commands().Unplug(cmCopy, cmCopy);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, doc.get());
  // The first paragraph holds the picture character followed directly by its paragraph mark.
  EXPECT_EQ(text.substr(0, 2), (std::string{char(ctPicture), char(scParagraphMark)}));
  EXPECT_TRUE(wholeSelected);
  // The hidden document was the command target during the copy; the target must be the open
  // document again, with nothing left on the stack.
  EXPECT_EQ(Commands().GetTargetDoc(), doc.get());
  EXPECT_TRUE(Commands().TargetStackEmpty());
  EXPECT_EQ(Dump(), before);
  // A failing copy leaves the target as it was too.
  copy.Execute = [](TCommandManager&, TCommandId) { throw EQuilloraError("The clipboard is not available."); };
  Commands().Plug(cmCopy, copy);
  EXPECT_THROW(Run(9532), EQuilloraError);
  Commands().Unplug(cmCopy, cmCopy);
  EXPECT_TRUE(Commands().TargetStackEmpty());
  EXPECT_EQ(Commands().GetTargetDoc(), doc.get());
}

}  // namespace

namespace {

// What the toolbar shows for the lists, alignment and keep options of the
// selected paragraphs.
TEST_F(TParagraphCommandsTest, CheckStatesFollowTheSelectedParagraphs) {
  Open(listFixture("\\pard\\ls1 bullet\\par\\pard\\ls2\\qc\\keepn number\\par\\pard\\qc plain"));
  struct TCase {
    std::int32_t First, Last;
    TCommandId Id;
    std::uint8_t State;
  };
  // A state is checked only if it holds for every selected paragraph. Paragraphs 1 and 2 are both
  // centred, so 9081 is checked over them, while 0 and 1 differ and give mixed. Keep with next is
  // on in paragraph 1 alone, so it is mixed over 1 and 2.
  const TCase cases[] = {
      {0, 0, 9320, csChecked},   {0, 0, 9321, csUnchecked}, {0, 0, 9322, csUnchecked},
      {1, 1, 9321, csChecked},   {1, 1, 9322, csChecked},   {0, 1, 9320, csMixed},
      {2, 2, 9320, csUnchecked}, {1, 2, 9081, csChecked},   {0, 1, 9081, csMixed},
      {1, 2, 9270, csMixed},     {1, 1, 9270, csChecked},
  };
  for (const TCase& c : cases) {
    Select(c.First, 0, c.Last, 1);
    EXPECT_EQ(Commands().GetCheckState(c.Id), c.State) << c.Id << " over " << c.First << ".." << c.Last;
  }
}

}  // namespace

TEST_F(TParagraphCommandsTest, TabsCommandRunsTheDialogAndAppliesItsTable) {
  // Adds the commands that take a parameter, which the ruler's 209100 below needs.
  PlugParamCommands(Commands());
  Open("\\pard a\\par\\pard b");
  Caret(0, 0);
  std::vector<std::int32_t> selected, shown;
  TTabTable stops;
  stops.AddStop(MakeTabStop(1440, taRight, 1));
  // Paragraphs refer to tab tables by index, so the test registers its table first and has the
  // dialog return that index.
  const std::int32_t table = GetTabManager()->FindOrAddTable(stops);
  CommandRunners().TabsDialog = [&](std::int32_t& DefaultTab, std::int32_t& TabTable, std::int32_t Select,
                                    std::int32_t Options) {
    // The lambda records what it was given before it overwrites the table, so shown holds the
    // state before each dialog.
    selected.push_back(Select);
    EXPECT_EQ(Options, 0);  // the default distance is shown
    shown.push_back(TabTable);
    DefaultTab = 360;
    TabTable = table;
    return true;
  };
  EXPECT_TRUE(Enabled(9280));
  const std::string after = RunUndoable(9280);
  EXPECT_EQ(Par(0).TabTable, table);
  // The table goes to the caret's paragraph alone, while the default distance belongs to the whole
  // document.
  EXPECT_EQ(Par(1).TabTable, -1);
  EXPECT_EQ(doc->DefaultTabWidth, 360);
  // A ruler's double click on a stop opens the dialog on that stop.
  TCommandParam param;
  // The index of the stop that was clicked, passed on to the dialog as its selection.
  param.Value = 0;
  Commands().ExecuteWithParam(209100, &param);
  // The plain command names no stop and passes FormatUnset. The second dialog also starts from the
  // table applied by the first, where the first had -1 for none.
  EXPECT_EQ(selected, (std::vector<std::int32_t>{FormatUnset, 0}));
  EXPECT_EQ(shown, (std::vector<std::int32_t>{-1, table}));
  // Cancel changes nothing.
  CommandRunners().TabsDialog = [](std::int32_t&, std::int32_t&, std::int32_t, std::int32_t) { return false; };
  const std::string before = Dump();
  Run(9280);
  EXPECT_EQ(Dump(), before);
  Commands().Unplug(209100, 209100);
}
