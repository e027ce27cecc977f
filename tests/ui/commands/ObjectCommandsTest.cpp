// The picture, section, page-number, Format Palette and formatting commands:
// their enabled answers and reasons, and their effects with undo.
#include <algorithm>
#include <string>
#include <vector>

#include "core/containers/List.h"
#include "core/settings/Options.h"
#include "document/layout/Box.h"
#include "document/model/DocObjects.h"
#include "document/model/Section.h"
#include "codecs/images/Png.h"
#include "tests/ui/commands/ObjectCommandTestSupport.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/HotKeys.h"
#include "tests/support/TableHelpers.h"

using namespace cmdtest;

namespace {

// A Width x Height PNG picture group; Colorful paints every pixel its own
// colour, else the picture is one colour.
std::string picture(std::int32_t width, std::int32_t height, bool colorful) {
  // Three bytes make a pixel. The colourful pattern starts pixel (x, y) with the byte 21x + 13y: 0
  // at (0, 0), 21 at (1, 0) and 13 at (0, 1). At 8 x 8 the largest byte is 23 * 7 + 7 * 13 = 252,
  // so nothing wraps and the 64 pixels all differ. Larger sizes wrap around at 256.
  TRaster r;
  r.Reset(width, height, 24, 1 << 24);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width * 3; ++x) r.Row(y)[x] = colorful ? static_cast<std::uint8_t>(x * 7 + y * 13) : 200;
  const std::string png = WritePng(r);
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (char c : png) {
    // The cast comes before the shift because char may be signed: the first byte of a PNG, 0x89,
    // would otherwise give a negative index. It becomes "89".
    hex += digits[static_cast<std::uint8_t>(c) >> 4];
    hex += digits[static_cast<std::uint8_t>(c) & 15];
  }
  // The blank after the height ends the control word; without it the first hex digits could be
  // read as part of the number.
  return "{\\pict\\pngblip\\picw" + std::to_string(width) + "\\pich" + std::to_string(height) + " " + hex + "}";
}

// A picture group without image data that the fHorizRule property marks as a line. In the text it
// takes one character, so a paragraph holding only the line has length 2, its end included.
const std::string horizontalLine = "{\\pict{\\*\\picprop{\\sp{\\sn fHorizRule}{\\sv 1}}}\\picwgoal100\\pichgoal10}";

// Three sections of two paragraphs: the second and fourth paragraphs end them.
const std::string threeSections = "one\\par two\\sect three\\par four\\sect five\\par six\\par ";

using TObjectCommands = TObjectCommandTest;

std::int32_t sectionCount(const TDoc& d) { return d.Sections->Count; }
const TSection& section(const TDoc& d, std::int32_t i) { return *d.Sections->Get<TSection>(i); }

TEST_F(TObjectCommands, WithoutADocumentOnlyThePaletteAndTheCellAlignmentMenuAnswer) {
  Close();
  // The add command 15800 gets its runner here, and the checks below expect it to answer without a
  // document.
  CommandRunners().FormatPaletteAdd = [] {};
  for (TCommandId id : {15000, 15045, 15110, 15500, 15550, 15640, 15662, 15700, 15900, 16100, 16190, 17000, 17005}) {
    EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(Reason(), ReasonNoDocument) << id;
  }
  EXPECT_TRUE(Enabled(15800));
  EXPECT_TRUE(Enabled(16119));
  // The palette's own state is not there yet: its commands say so.
  EXPECT_EQ(Answer(15810), std::to_string(NotAvailableReason));
  // Editing an item needs no document either: the palette's state decides.
  for (TCommandId id : {15811, 15814}) EXPECT_EQ(Answer(id), std::to_string(NotAvailableReason)) << id;
  // With a count and an edit runner present, the four item commands become available although no
  // document is open.
  CommandRunners().FormatPaletteCount = [] { return 3; };
  CommandRunners().FormatPaletteEdit = [](TCommandId) {};
  for (TCommandId id : {15811, 15812, 15813, 15814}) EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(TObjectCommands, PicturesAreFoundInTheSelectionOrAtTheCaret) {
  // Paragraph 0 reads a, picture, b, picture, c, so the pictures stand at offsets 1 and 3. The
  // line has paragraph 1 to itself.
  Open("a" + picture(2, 2, false) + "b" + picture(2, 2, false) + "c\\par " + horizontalLine + "\\par end");
  At(0, 0);
  // At offset 0 the caret is before the "a", not at a picture, so both commands are refused.
  EXPECT_EQ(Answer(15045), "87");
  EXPECT_EQ(Answer(15047), "87");
  At(0, 1);
  EXPECT_EQ(Answer(15045), "on");
  // The Picture dialog and its operation are not there yet.
  EXPECT_EQ(Answer(15000), std::to_string(NotAvailableReason));

  // Both pictures of a selection become a multiple selection, the caret's first.
  Range(0, 0, 0, 5);
  // Moves the caret to the second picture while the selection stays as it is, so that the two
  // pictures can be told apart by which one the caret is at.
  doc->Caret = TTextPos{0, 3, 0, 0};
  Run(15045);
  ASSERT_EQ(doc->Selection->GetCount(), 2);
  std::vector<std::int32_t> starts;
  for (std::int32_t i = 0; i < 2; ++i) starts.push_back(doc->Selection->GetItem(i)->StartPos.Offset);
  // The caret's picture comes first in the selection, so the offsets are sorted before they are
  // compared.
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (std::vector<std::int32_t>{1, 3}));
  EXPECT_TRUE(IsPosInSelection(*doc, doc->Caret));

  // Copying selects the pictures for the copy and gives the selection back.
  std::int32_t selectedAtCopy = 0;
  // Replaces the copy command to count the selected fragments at the moment of copying; afterwards
  // the selection is back and would not show them.
  TCommandHandler copy;
  copy.Execute = [&](TCommandManager&, TCommandId) { selectedAtCopy = doc->Selection->GetCount(); };
  Commands().Plug(cmCopy, copy);
  Range(0, 0, 0, 4);
  doc->Caret = TTextPos{0, 1, 0, 0};
  Run(15046);
  Commands().Unplug(cmCopy, cmCopy);
  EXPECT_EQ(selectedAtCopy, 2);
  // One fragment ending at 4, with the caret at 1, is the selection as it was before the command.
  ASSERT_EQ(doc->Selection->GetCount(), 1);
  EXPECT_EQ(doc->Selection->GetItem(0)->EndPos.Offset, 4);
  EXPECT_EQ(doc->Caret.Offset, 1);

  // Deleting takes the pictures and leaves the text and the line.
  Range(0, 0, 0, 5);
  RunUndoable(15047);
  EXPECT_EQ(Text(0), "abc");
  // The selection ended in paragraph 0, so the line and the paragraph end, two characters, are
  // still there.
  EXPECT_EQ(doc->GetPar(1)->GetLength(), 2);
}

TEST_F(TObjectCommands, HorizontalLinesAreDeletedOrFormattedOnlyWhenThereIsOne) {
  Open("text\\par " + horizontalLine + "\\par end");
  bool asked = false;
  // The assignment is the return value: were the dialog opened, it would note that and accept.
  CommandRunners().HorizontalLineDialog = [&](TDocObjFormatParams&, std::int32_t) { return asked = true; };
  // The worker lambda captures nothing, so it passes its result out through a static, which is
  // reset here on each run.
  static std::int32_t formattedPar;
  formattedPar = -1;
  StandIn(okFormatPictures, [](TDoc&, TOperationArgs& a) {
    auto* objects = static_cast<TList*>(a.Arg(1));
    if (!objects) return;
    // Notes the paragraph of the first object handed over, and only if the list is not empty.
    if (objects->Count) formattedPar = objects->Get<TDocObject>(0)->ParIndex;
    objects->Release();  // the worker takes the list over
  });
  At(0, 1);
  const std::string before = Dump();
  // Neither command finds a line at the caret in paragraph 0, so no dialog may open and the dump
  // must stay the same.
  Run(15110);
  Run(15120);
  EXPECT_FALSE(asked);
  EXPECT_EQ(Dump(), before);

  At(1, 0);
  std::int32_t width = 0;
  CommandRunners().HorizontalLineDialog = [&](TDocObjFormatParams&, std::int32_t w) {
    width = w;
    return true;
  };
  Run(15110);
  EXPECT_EQ(formattedPar, 1);  // the paragraph laid out again after the change
  const TSection& s = section(*doc, 0);
  // The dialog gets the width between the margins of the section's page.
  EXPECT_EQ(width, s.PageParams.PageWidth - s.PageParams.LeftMargin - s.PageParams.RightMargin);
  RunUndoable(15120);
  // What is left of the paragraph is its end.
  EXPECT_EQ(doc->GetPar(1)->GetLength(), 1);
}

TEST_F(TObjectCommands, ColourReductionNeedsPicturesOfMoreColoursThanTheTarget) {
  Open("a" + picture(2, 2, false) + "b" + picture(8, 8, true) + "c");
  At(0, 1);
  // The one-colour picture already has fewer colours than the target; the 8 x 8 one at offset 3
  // has 64 and qualifies.
  EXPECT_EQ(Answer(15052), "88");  // "8 colors" on a picture of one colour
  At(0, 3);
  EXPECT_EQ(Answer(15052), "on");
  const TOperationWorker reduction = GetOperationWorker(okProcessPictures);
  SetOperationWorker(okProcessPictures, nullptr);
  EXPECT_EQ(Answer(15052), std::to_string(NotAvailableReason));  // without the reduction
  // The real worker has to be back before StandIn is called: StandIn remembers the worker it finds
  // the first time, and would otherwise put back none when the test ends.
  SetOperationWorker(okProcessPictures, reduction);
  // Starts at a value the command does not pass, so the comparison below also proves that the
  // worker ran.
  std::uint8_t bits = 255;
  static std::uint8_t* seen;
  // The worker cannot capture, so it reaches the local variable through this static pointer, which
  // is set anew on each run.
  seen = &bits;
  StandIn(okProcessPictures, [](TDoc&, TOperationArgs& a) { *seen = a.Byte(0); });
  Run(15052);
  EXPECT_EQ(bits, 2);
}

TEST_F(TObjectCommands, SectionBreakCommandsWorkAtAParagraphThatEndsASection) {
  Open(threeSections);
  ASSERT_EQ(sectionCount(*doc), 3);
  // The paragraphs are 0 to 5, and the sections start at 0, 2 and 4. Paragraph 0 does not end its
  // section, so the commands are refused with 89; paragraph 1 does.
  At(0, 0);
  for (TCommandId id : {15640, 15641, 15642, 15643, 15650}) EXPECT_EQ(Answer(id), "89") << id;
  At(1, 1);
  for (TCommandId id : {15640, 15641, 15642, 15643, 15653}) EXPECT_EQ(Answer(id), "on") << id;

  // The dump does not show break kinds: the section itself does.
  Run(15652);
  EXPECT_EQ(section(*doc, 0).SectFormat.BreakKind, bkEvenPage);
  doc->UndoStep(true);
  EXPECT_EQ(section(*doc, 0).SectFormat.BreakKind, bkNewPage);

  // Merging the next section into this one: two sections are left, the
  // merged one with this section's settings.
  TSection& first = *doc->Sections->Get<TSection>(0);
  // A margin of its own makes this section recognizable. It is set directly, before the command,
  // and so is no part of what gets undone.
  first.PageParams.LeftMargin = 2000;
  At(1, 1);
  RunUndoable(15641);
  EXPECT_EQ(sectionCount(*doc), 2);
  // Paragraph 3 was in the second section; finding the first one's margin there shows whose
  // settings the merged section keeps.
  EXPECT_EQ(doc->GetSectionOfPar(3)->PageParams.LeftMargin, 2000);
}

TEST_F(TObjectCommands, SectionPropertiesAndBreakKindsTellTheSectionsPage) {
  Open(threeSections);
  // Hooks and the board command write into one list, so the order of the calls is checked as well
  // as their number.
  std::vector<std::string> shell;
  bool boardShown = false, sectionsCurrent = false;
  auto& h = ObjectCommandHooks();
  h.ControlBoardVisible = [&] { return boardShown; };
  h.ShowControlBoardPage = [&](std::int32_t page) { shell.push_back("page " + std::to_string(page)); };
  h.SectionsPageCurrent = [&] { return sectionsCurrent; };
  // Differs from the caret's section, which has index 1, so the log tells which of the two was
  // noted.
  h.HighlightedSection = [](TDoc&) { return 2; };
  h.NoteSection = [&](TDoc& d, TSection* s) { shell.push_back("note " + std::to_string(d.Sections->IndexOfItem(s))); };
  TCommandHandler board;
  board.Execute = [&](TCommandManager&, TCommandId) { shell.push_back("board"); };
  Commands().Plug(6500, board);
  At(3, 0);
  // The board is hidden, so the section is noted, command 6500 opens the board and then the page
  // is shown: "note 1", "board", "page 3". The second run finds the board visible and leaves
  // "board" out.
  Run(15643);
  boardShown = true;
  Run(15643);
  Run(15650);  // the Sections page is not current: nothing noted
  sectionsCurrent = true;
  // With the Sections page current, a break-kind command notes the highlighted section, 2, and not
  // the caret's.
  Run(15651);
  Commands().Unplug(6500, 6500);
  EXPECT_EQ(shell, (std::vector<std::string>{"note 1", "board", "page 3", "note 1", "page 3", "note 2"}));
}

TEST_F(TObjectCommands, SectionsPageCommandsFollowTheHighlightedSection) {
  // Captured by reference, so each assignment below changes what the commands see; -1 stands for
  // no highlighted section.
  std::int32_t highlighted = -1;
  ObjectCommandHooks().HighlightedSection = [&](TDoc&) { return highlighted; };
  Open("only\\par one");
  // A document with a single section is refused with a reason of its own, before the highlight
  // matters.
  EXPECT_EQ(Answer(15662), "65");
  Open(threeSections);
  EXPECT_EQ(Answer(15662), "66");
  EXPECT_EQ(Answer(15661), "66");
  highlighted = 0;
  // 15662 is refused for the first section and 15663 for the last, at index 2; each accepts the
  // section at the other end.
  EXPECT_EQ(Answer(15662), "67");
  EXPECT_EQ(Answer(15663), "on");
  highlighted = 2;
  EXPECT_EQ(Answer(15663), "68");
  EXPECT_EQ(Answer(15662), "on");

  highlighted = 1;
  // Selects the highlighted section, 1, which is paragraphs 2 and 3. Command 15675 then goes to
  // its start and leaves nothing selected.
  Run(15661);
  const TFragment& f = *doc->Selection->GetItem(0);
  EXPECT_EQ(f.StartPos.Par, 2);
  EXPECT_EQ(f.EndPos.Par, 3);
  Run(15675);
  EXPECT_FALSE(HasSelection(*doc));
  EXPECT_EQ(doc->Caret.Par, 2);

  RunUndoable(15662);
  EXPECT_EQ(sectionCount(*doc), 2);
}

TEST_F(TObjectCommands, DeletingASectionTakesItsTextAsOneStep) {
  // The middle section is highlighted. Once "three" and "four" are gone, "five" moves up to
  // paragraph 2.
  std::int32_t highlighted = 1;
  ObjectCommandHooks().HighlightedSection = [&](TDoc&) { return highlighted; };
  Open(threeSections);
  RunUndoable(15664);
  EXPECT_EQ(sectionCount(*doc), 2);
  EXPECT_EQ(Text(2), "five");
  EXPECT_EQ(host.Sounds, std::vector<int>{2300});

  // The last section: the text before it keeps its own settings.
  Open(threeSections);
  // Marks the section before the last one, so that the check after the deletion can tell its
  // settings from those of the deleted section.
  doc->Sections->Get<TSection>(1)->PageParams.LeftMargin = 2000;
  highlighted = 2;
  RunUndoable(15664);
  EXPECT_EQ(sectionCount(*doc), 2);
  EXPECT_EQ(Text(3), "four");
  EXPECT_EQ(doc->GetSectionOfPar(3)->PageParams.LeftMargin, 2000);
  // Goes through the whole main story, last paragraph included, to show that the deleted text is
  // not left anywhere.
  for (std::int32_t p = 0; p < doc->GetStoryLastPar(StoryMain) + 1; ++p) EXPECT_NE(Text(p), "five");
}

TEST_F(TObjectCommands, PageNumberingFormatStartsFromTheCaretsSection) {
  Open(threeSections);
  // Only the middle section starts at 7, so this number in the dialog proves that the caret's
  // section was read.
  doc->Sections->Get<TSection>(1)->PageNumberStart = 7;
  std::int32_t style = -1, start = -1;
  // The stub notes what it is offered and returns false, so the dialog counts as cancelled.
  CommandRunners().PageNumberingFormatDialog = [&](std::int32_t& s, std::int32_t& n) {
    style = s;
    start = n;
    return false;
  };
  At(2, 0);
  // A worker that does nothing is enough, as the test looks only at what the dialog receives.
  StandIn(okPageNumbers, [](TDoc&, TOperationArgs&) {});
  Run(15700);
  EXPECT_EQ(style, pnDecimal);
  EXPECT_EQ(start, 7);
}

TEST_F(TObjectCommands, PageNumberingFormatWhileAHeaderIsEditedTakesItsPagesSection) {
  Open("{\\header Head}" + threeSections);
  doc->Sections->Get<TSection>(1)->PageNumberStart = 7;
  StandIn(okPageNumbers, [](TDoc&, TOperationArgs&) {});
  std::int32_t start = 0;
  CommandRunners().PageNumberingFormatDialog = [&](std::int32_t&, std::int32_t& n) {
    start = n;
    return false;
  };
  // The search below goes through the document's pages, so the layout has to reach the end of the
  // main text first.
  PaginateThroughPar(*doc, doc->GetStoryLastPar(StoryMain));
  std::int32_t page = 0;
  while (page < doc->Pages->Count && doc->GetSectionOfPage(page) != doc->Sections->Get<TSection>(1)) ++page;
  // The search stops at the page count when no page belongs to the second section; reading that
  // page would then be out of range.
  ASSERT_LT(page, doc->Pages->Count);
  TPage* shown = doc->Pages->Get<TPage>(page);
  ASSERT_NE(shown->HeaderField, nullptr);
  doc->EditHeaderFooter(shown->HeaderField, page);
  // The caret is now in the header story, so its paragraph no longer tells which section is meant;
  // the page being edited has to.
  ASSERT_EQ(doc->GetStoryOfPar(doc->Caret.Par), StoryHeadersFooters);
  Run(15700);
  EXPECT_EQ(start, 7);
}

TEST_F(TObjectCommands, FormatPaletteRules) {
  std::int32_t count = 0;
  bool changed = false;
  std::int32_t mouseTool = 0;
  std::vector<std::string> calls;
  auto& r = CommandRunners();
  r.FormatPaletteCount = [&] { return count; };
  r.FormatPaletteChanged = [&] { return changed; };
  // Item 1 is the highlighted one; its number appears again in "load 1" and "apply 1".
  r.FormatPaletteHighlighted = [] { return 1; };
  r.FormatPaletteAdd = [&] { calls.push_back("add"); };
  r.FormatPaletteDelete = [&] { calls.push_back("delete"); };
  r.FormatPaletteRestore = [&] { calls.push_back("restore"); };
  r.FormatPaletteApply = [&](std::int32_t i) { calls.push_back("apply " + std::to_string(i)); };
  r.LoadFormatBrushFromPalette = [&](std::int32_t i) { calls.push_back("load " + std::to_string(i)); };
  // Answers the mouse tool only and gives 0 for other shell states.
  CommandHooks().State = [&](TShellState s) { return s == TShellState::MouseTool ? mouseTool : 0; };
  TCommandHandler pointer;
  pointer.Execute = [&](TCommandManager&, TCommandId) { calls.push_back("pointer"); };
  Commands().Plug(700, pointer);
  Open("text");

  struct TCase {
    TCommandId Id;
    std::int32_t Count;
    bool Changed;
    std::int32_t Tool;
    std::string Answer;
  };
  // The same command appears with one condition changed at a time. Tool 2 blocks adding, editing
  // and restoring with 23, an empty palette gives 74 and an unchanged one 75. 15830 stays on under
  // tool 2, but with an empty palette it gets 74 there too.
  const TCase cases[] = {
      {15800, 0, false, 0, "on"},  {15800, 0, false, 2, "23"}, {15810, 0, false, 0, "74"}, {15810, 2, false, 2, "23"},
      {15820, 2, false, 0, "on"},  {15825, 2, false, 0, "75"}, {15825, 2, true, 0, "on"},  {15825, 2, true, 2, "23"},
      {15830, 0, false, 2, "74"},  {15830, 2, false, 2, "on"}, {15835, 2, false, 0, "on"},
  };
  for (const TCase& c : cases) {
    count = c.Count;
    changed = c.Changed;
    mouseTool = c.Tool;
    EXPECT_EQ(Answer(c.Id), c.Answer) << c.Id << " count " << c.Count << " tool " << c.Tool;
  }
  count = 2;
  changed = true;
  mouseTool = 2;
  // Under tool 2 this command runs command 700, logged as "pointer"; under tool 0, in the loop
  // below, it loads the highlighted item instead.
  Run(15830);
  mouseTool = 0;
  for (TCommandId id : {15830, 15835, 15800, 15820, 15825}) Run(id);
  EXPECT_EQ(calls, (std::vector<std::string>{"pointer", "load 1", "apply 1", "add", "delete", "restore"}));
  Commands().Unplug(700, 700);
}

TEST_F(TObjectCommands, CompareFormattingStoresOneOrTwoFragments) {
  Open("one two three\\par four");
  // Three separate fragments, one for each word, are more than the command can store.
  Range(0, 0, 0, 3);
  AddRange(0, 4, 0, 7);
  AddRange(0, 8, 0, 13);
  Run(cmCompareFormatting);
  EXPECT_EQ(GetCompareFormatting(*doc).State, 1);  // three fragments: nothing stored
  Run(cmCompareFormatting);
  EXPECT_EQ(GetCompareFormatting(*doc).State, 1);  // state 1 stays until compared afresh

  // The comparison state belongs to the document, so opening again gives a fresh one.
  Open("one two three\\par four");
  Range(0, 4, 0, 7);
  Run(cmCompareFormatting);
  EXPECT_EQ(GetCompareFormatting(*doc).State, 2);
  EXPECT_FALSE(HasSelection(*doc));
  // Storing removes the selection and leaves the caret at its start, 4, while the stored copy
  // keeps the end, 7.
  EXPECT_EQ(doc->Caret.Offset, 4);
  EXPECT_EQ(GetCompareFormatting(*doc).Stored[0].EndPos.Offset, 7);

  Open("one two three\\par four");
  Range(0, 0, 0, 3);
  // The second fragment lies in another paragraph; two fragments are stored together and give
  // state 3 at once.
  AddRange(1, 0, 1, 4);
  Run(cmCompareFormatting);
  EXPECT_EQ(GetCompareFormatting(*doc).State, 3);
}

TEST_F(TObjectCommands, SimilarFormattingAndTheFormatBrush) {
  // The table row takes paragraphs 0 and 1, the cell and the row end, so the text starts at
  // paragraph 2.
  Open(testsupport::RtfTableRow({"a"}, 2000) + "\\pard one \\b two\\b0\\par end");
  std::vector<std::pair<bool, bool>> asked;
  CommandRunners().SelectSimilarFormatting = [&](TDoc&, bool font, bool par) { asked.emplace_back(font, par); };
  At(1, 0);
  EXPECT_EQ(Answer(17000), std::to_string(ReasonRowEndsOnly));
  At(2, 1);
  for (TCommandId id : {17000, 17001, 17002}) Run(id);
  // The three commands ask for the font alone, the paragraph alone and both, in this order.
  EXPECT_EQ(asked, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {true, true}}));

  // Applying the brush collapses the selection unless a palette item is applied.
  Range(2, 0, 2, 3);
  Run(cmApplyFormatBrush);
  EXPECT_FALSE(HasSelection(*doc));
  EXPECT_EQ(host.Sounds, std::vector<int>{10080});
  Range(2, 0, 2, 3);
  // While this flag is set the brush keeps the selection. It is cleared right after the run so
  // that it affects no later command.
  Commands().SetFlags(cmfApplyingPaletteItem, true);
  Run(cmApplyFormatBrush);
  Commands().SetFlags(cmfApplyingPaletteItem, false);
  EXPECT_TRUE(HasSelection(*doc));
}

TEST_F(TObjectCommands, EveryCommandAddsEditingTimeAndMarksTheInterface) {
  Open("text");
  int timed = 0, invalidated = 0;
  // The comparison adds 1 only when the hook is given the test's own document.
  ObjectCommandHooks().AccumulateEditingTime = [&](TDoc& d) { timed += &d == doc.get(); };
  ObjectCommandHooks().InvalidateUI = [&] { ++invalidated; };
  for (TCommandId id : {cmCompareFormatting, 15670, 16100}) Run(id);
  EXPECT_EQ(timed, 3);
  EXPECT_EQ(invalidated, 3);
  Options.View.Flags ^= 0x04;  // back as it was before 16100
}

TEST_F(TObjectCommands, HeaderFooterEditingDisablesTemplatesColumnsAndSectionBreaks) {
  Open("text");
  // The template and columns commands get their dialogs, so that the reason 24 below can come only
  // from the header being edited.
  CommandRunners().ApplyTemplateDialog = [](TDoc&) { return true; };
  CommandRunners().ColumnsDialog = [](TDoc&) { return true; };
  for (TCommandId id : {15500, 15600, 15670}) EXPECT_EQ(Answer(id), "on") << id;
  // Serves as a pointer that is not null and nothing more. It is taken out again before the test
  // ends, so that the document is not closed while it points here.
  static TObject marker;
  doc->EditedHeaderFooter = &marker;
  for (TCommandId id : {15500, 15600, 15670}) EXPECT_EQ(Answer(id), "24") << id;
  doc->EditedHeaderFooter = nullptr;
}

TEST(ObjectCommandRegistration, EveryCategoryCommandOfTheRangeHasANameAndAHint) {
  // The order matters: the key manager and the texts are built on the objects declared before
  // them, and are destroyed before those.
  TCommandManager commands;
  THotKeyManager keys{commands};
  TCommandTexts texts{commands, keys};
  for (const TCommandCategory& c : CommandCategories)
    for (TCommandId id : c.Ids) {
      // Only the range of the object commands is looked at; ids of other families in the same
      // categories are passed over.
      if (id < 15000 || id > 17999) continue;
      EXPECT_NE(texts.Name(id), "") << id;
      EXPECT_NE(texts.ExtHint(id), "") << id;
    }
  // Every id the family answers has a name, but for the ones that only
  // panels, glyph menus and the brush run.
  PlugObjectCommands(commands);
  auto unnamed = [](TCommandId id) { return id == 15550 || id == 15660 || id == 15675 || (id >= 16120 && id <= 16128); };
  // Goes the other way, from the registered commands to the names: it tries the whole range and
  // skips ids without a handler. A new command without a name fails here unless it is added to the
  // exceptions above.
  for (TCommandId id = 15000; id <= 17999; ++id)
    if (commands.IsPlugged(id) && !unnamed(id)) {
      EXPECT_NE(texts.Name(id), "") << id;
    }
}

}  // namespace
