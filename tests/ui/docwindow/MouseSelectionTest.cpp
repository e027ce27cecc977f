// Mouse scripts on the document window: clicks, drags, Shift, Ctrl and the
// selection bar, double and triple clicks; hit tests of view points.
#include "tests/ui/docwindow/AnsweringHost.h"
#include "tests/ui/docwindow/EditingFixture.h"

#include "core/settings/Options.h"
#include "core/utils/Utils.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Line.h"
#include "document/model/TableStructure.h"
#include "operations/Hyperlinks.h"
#include "platform/system/SystemTime.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/ParamCommands.h"
#include "ui/framework/controls/HintWindow.h"
#include "ui/framework/controls/ScrollBarEx.h"
#include "ui/framework/forms/App.h"
#include "tests/support/TableHelpers.h"

namespace {

// The first footnote paragraph of Doc, and in At a point DX pixels into its
// first laid-out line (client coordinates); -1 when it has none laid out.
std::int32_t firstNoteLine(TDoc& Doc, int DX, POINT& At) {
  // The -1 start value serves twice: it keeps the loop running until the first footnote paragraph
  // is found, and it is the answer when the document has none.
  std::int32_t notePar = -1;
  for (std::int32_t i = 0; i < Doc.GetParCount() && notePar < 0; ++i)
    if (Doc.GetStoryOfPar(i) == StoryFootnotes) notePar = i;
  if (notePar < 0) return -1;
  // The line and its box are read straight from the layout below, so pagination has to be up to
  // date first. Without it GetLine(0) could give nothing, or a line from before the last change.
  PaginateIfNeeded(Doc);
  const TLine* line = Doc.GetPar(notePar)->GetLine(0);
  if (!line || !line->Box) return -1;
  std::int32_t bx = 0, by = 0;
  // The margins are passed as the offset inside the box, so bx and by are the corner where its
  // text begins, in document coordinates. The line's own top is in twips and is converted before
  // it is added; 3 more pixels bring the point off the line's upper edge and into the line.
  line->Box->GetAbsolutePos(line->Box->PixelMargins().Left, line->Box->PixelMargins().Top, bx, by);
  Doc.Form->DocToClient(POINT{bx + DX, by + Doc.TwipsToPixelsX(line->Top) + 3}, At);
  return notePar;
}

class MouseSelectionTest : public EditingWindowTest {};

TEST_F(MouseSelectionTest, ClickDragAndShiftClickSelectCharacters) {
  OpenText({"Alpha beta gamma", "Second line here"});
  // Without automatic word selection.
  const std::int32_t saved = Options.Edit.Flags;
  // Options is global, so the flags are put back at the end of the test. With bit 0x10 set the
  // ends of a drag could settle on word boundaries, and "0:2-1:3" starts and ends inside words.
  Options.Edit.Flags &= ~0x10;
  Click(PointOf(1, 3));
  EXPECT_EQ(Pos(), "1:3");
  EXPECT_EQ(Sel(), "");
  // A drag from one paragraph into the other.
  Mouse(PointOf(0, 2), TPointerButton::Left, true);
  // A drag is sent as press, move, release. The move names no button; that the left one is still
  // held is known only from the press before it, so the order of the three calls matters.
  Mouse(PointOf(1, 3), TPointerButton::None, false);
  Mouse(PointOf(1, 3), TPointerButton::Left, false);
  EXPECT_EQ(Sel(), "0:2-1:3");
  EXPECT_EQ(Pos(), "1:3");
  // Backwards, then a Shift-click extends from the same anchor.
  Mouse(PointOf(1, 5), TPointerButton::Left, true);
  // This drag runs upwards. Sel() still gives the earlier position first, but the anchor stays
  // where the button went down, at 1:5. That is why the Shift-click at 0:1 gives 0:1-1:5 and not a
  // range that ends at 0:4.
  Mouse(PointOf(0, 4), TPointerButton::None, false);
  Mouse(PointOf(0, 4), TPointerButton::Left, false);
  EXPECT_EQ(Sel(), "0:4-1:5");
  Click(PointOf(0, 1), MOD_SHIFT_DOWN);
  EXPECT_EQ(Sel(), "0:1-1:5");
  // A plain click collapses it.
  Click(PointOf(0, 6));
  EXPECT_EQ(Sel(), "");
  EXPECT_EQ(Pos(), "0:6");
  Options.Edit.Flags = saved;
}

TEST_F(MouseSelectionTest, AShiftClickDoesNotReachIntoAnotherStory) {
  TDoc* d = OpenRtf(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\pard\\f0\\fs24 Words"
      "{\\super\\chftn{\\footnote\\pard\\plain\\f0\\fs20{\\super\\chftn} The note text.\\par}} after\\par"
      "\\pard Second paragraph\\par}");
  // A point inside the note's first line, from its laid-out box.
  POINT inNote;
  const std::int32_t notePar = firstNoteLine(*d, 30, inNote);
  ASSERT_GE(notePar, 0);
  TDocHitInfo hit;
  // Proves that the point really hits the note's paragraph. Otherwise the empty selection expected
  // at the end could simply mean that the Shift-click had missed the note.
  d->Form->HitTest(inNote.x, inNote.y, hit, 0);
  ASSERT_EQ(hit.Pos.Par, notePar);
  const POINT inBody = PointOf(0, 2);
  Click(inBody);
  // Time has to pass between the two clicks, or the second could be counted as part of a double
  // click and select a word for a reason of its own.
  Headless->AdvanceClock(1000);
  Click(inNote, MOD_SHIFT_DOWN);
  EXPECT_EQ(Sel(), "") << "nothing extends into the note";
  EXPECT_EQ(Pos(), "0:2");
}

TEST_F(MouseSelectionTest, DoubleClickSelectsWordsAndTripleClickTheParagraph) {
  OpenText({"Alpha beta gamma delta", "Second line"});
  // "Alpha " takes offsets 0 to 5, so "beta" covers 6 to 10 and offset 8 is in its middle. The
  // presses below all use this same point, and the clock is not moved between them, so that they
  // count as one series.
  const POINT beta = PointOf(0, 8);
  Mouse(beta, TPointerButton::Left, true);
  Mouse(beta, TPointerButton::Left, false);
  Mouse(beta, TPointerButton::Left, true);  // the second press is the double click
  // Only the start and the paragraph of the end are compared, so the check holds whether or not
  // the word selection takes in the space after "beta".
  EXPECT_EQ(Sel().substr(0, 6), "0:6-0:");
  const std::string word = Sel();
  // Dragging on extends word by word: to the end of "gamma" from inside it.
  Mouse(PointOf(0, 13), TPointerButton::None, false);
  EXPECT_EQ(Sel().substr(0, 6), "0:6-0:");
  // "0:6-0:" is six characters long, so what follows is the end offset. "gamma" covers 11 to 16; a
  // value of 16 or more means the whole word was taken although the mouse stopped at 13, with the
  // space after it allowed.
  EXPECT_GE(std::stoi(Sel().substr(6)), 16);
  Mouse(PointOf(0, 13), TPointerButton::Left, false);
  // Back at the word and a third press in time: the paragraph.
  Click(beta);
  Click(beta);
  Mouse(beta, TPointerButton::Left, true);
  Mouse(beta, TPointerButton::Left, false);
  // The text has 22 characters, so the end at 23 shows that the paragraph mark is selected too.
  EXPECT_EQ(Sel(), "0:0-0:23");
  // Three moves between the double click and the third press lose the triple click.
  Click(PointOf(1, 2));
  Click(beta);
  Click(beta);
  // The moves go 1, 2 and 3 pixels to the right, and the last click is back on the starting point.
  // What ends the click series is therefore the number of moves in between, not the place of the
  // third press.
  for (int i = 1; i <= 3; ++i) MoveTo(POINT{beta.x + i, beta.y});
  Click(beta);
  EXPECT_EQ(Sel(), "");
  EXPECT_EQ(word.empty(), false);
}

TEST_F(MouseSelectionTest, SelectionBarAndCtrlClick) {
  OpenText({"First sentence here. Second one follows.", "Another paragraph"});
  POINT line = PointOf(1, 0);
  // Thirty pixels left of the text is in the selection bar. The paragraph fills a single line, so
  // selecting the line and selecting the paragraph give the same range, 1:0-1:18: 17 characters
  // and the paragraph mark.
  line.x -= 30;
  Click(line);
  EXPECT_EQ(Sel(), "1:0-1:18");
  // A double click there takes the paragraph, a triple click everything.
  Click(line);
  EXPECT_EQ(Sel(), "1:0-1:18");
  Click(line);
  // The triple click is checked in two parts: the selection starts at the very beginning and ends
  // somewhere in paragraph 1, the last one. The exact end offset is left open.
  EXPECT_EQ(Sel().substr(0, 4), "0:0-");
  EXPECT_EQ(Sel().substr(4, 1), "1");
  // Ctrl-click off the selection: the sentence.
  Click(PointOf(1, 2));
  Click(PointOf(0, 25), MOD_CONTROL_DOWN);
  // "First sentence here. " is 21 characters long, so the sentence around offset 25 starts at 21.
  EXPECT_EQ(Sel().substr(0, 5), "0:21-");
}

// The points are worked out from the layout itself and given to DocHitTest in document
// coordinates, without the window or any mouse event. A failure here therefore lies in the hit
// test and not in the handling of clicks.
TEST_F(MouseSelectionTest, HitTestTable) {
  TDoc* d = OpenText({"Alpha beta gamma", "Second"});
  PaginateIfNeeded(*d);
  TLayoutContext& c = GetDocLayoutContext(*d);
  TLine* line = d->GetPar(0)->GetLine(0);
  std::int32_t bx = 0, by = 0;
  line->Box->GetAbsolutePos(line->Box->PixelMargins().Left, line->Box->PixelMargins().Top, bx, by);
  const std::int32_t y = by + d->TwipsToPixelsX(line->Top) + 3;
  // GetCharX gives the place of a character boundary within the line before zooming. It has to go
  // through ZoomValue before the box's left edge, already in pixels, is added, or the one-pixel
  // steps around a boundary would miss it.
  auto xAt = [&](std::int32_t i) { return bx + d->ZoomValue(line->GetCharX(c, i)); };
  struct TCase {
    const char* Name;
    std::int32_t X;
    // The three answers differ near a boundary. One pixel left of boundary 2, Pos goes to the
    // nearest boundary, 2, while CaretPos and CharPos name the character under the point, 1. Over
    // a space CharPos is HitNone and the other two still give 5.
    std::int32_t Pos, CaretPos, CharPos;
    // Left of the text there is a narrow strip that belongs to neither flag: at 3 pixels both are
    // false, at 11 LeftOfText is set. The selection bar thus begins somewhere between these two
    // distances.
    bool InLineX, LeftOfText;
  };
  const std::int32_t none = HitNone;
  const TCase cases[] = {
      {"just right of boundary 2", xAt(2) + 1, 2, 2, 2, true, false},
      {"just left of boundary 2", xAt(2) - 1, 2, 1, 1, true, false},
      {"over the space", xAt(5) + 1, 5, 5, none, true, false},
      {"3 pixels left of the text", xAt(0) - 3, 0, 0, 0, false, false},
      {"11 pixels left of the text", xAt(0) - 11, 0, 0, 0, false, true},
  };
  for (const TCase& k : cases) {
    TDocHitInfo hit;
    DocHitTest(*d, POINT{k.X, y}, hit, 0, false);
    EXPECT_EQ(hit.Pos.Par, 0) << k.Name;
    EXPECT_EQ(hit.Pos.Offset, k.Pos) << k.Name;
    EXPECT_EQ(hit.CaretPos.Offset, k.CaretPos) << k.Name;
    EXPECT_EQ(hit.CharPos.Offset, k.CharPos) << k.Name;
    EXPECT_EQ(hit.InLineX, k.InLineX) << k.Name;
    EXPECT_EQ(hit.LeftOfText, k.LeftOfText) << k.Name;
  }
  // The band above the first page: no page, no text.
  TPageRect page;
  GetPageRect(*d, 0, page);
  TDocHitInfo hit;
  DocHitTest(*d, POINT{page.Left + 50, page.Top - 8}, hit, 0, false);
  EXPECT_TRUE(hit.AbovePage);
  EXPECT_EQ(hit.Pos.Par, HitNone);
  // The band above a page has a limited height: 8 pixels above the edge is inside it, 20 is not.
  // The same hit is passed again, so the call also has to clear the AbovePage flag that the one
  // before it left set.
  DocHitTest(*d, POINT{page.Left + 50, page.Top - 20}, hit, 0, false);
  EXPECT_FALSE(hit.AbovePage);
}

TEST_F(MouseSelectionTest, AnInactiveHeaderGivesNoText) {
  TDoc* d = OpenText({"Body text"}, "{\\header \\pard Header text\\par}");
  PaginateIfNeeded(*d);
  TPage* page = d->Pages->Get<TPage>(0);
  TBox* header = nullptr;
  // The header's box is found by its story among the page's direct children. The document has no
  // footer, so there is no second box of that story to confuse it with.
  for (std::int32_t i = 0; i < page->ChildCount(); ++i)
    if (page->Child(i)->StoryKind == StoryHeadersFooters) header = page->Child(i);
  ASSERT_NE(header, nullptr);
  std::int32_t x = 0, y = 0;
  // The offsets are taken inside the box, a quarter of its width and half its height, so the point
  // is surely over the header. The page is then still reported, but no paragraph and no text box.
  header->GetAbsolutePos(header->PixelBounds.Width() / 4, header->PixelBounds.Height() / 2, x, y);
  TDocHitInfo hit;
  DocHitTest(*d, POINT{x, y}, hit, 0, false);
  EXPECT_EQ(hit.Pos.Page, 0);
  EXPECT_EQ(hit.Pos.Par, HitNone);
  EXPECT_EQ(hit.TextBox, nullptr);
}

TEST_F(MouseSelectionTest, AFooterGivesTextOnlyWhileFootersAreEditedAndThenTheBodyGivesNone) {
  TDoc* d = OpenText({"Body text"}, "{\\footer \\pard Footer text\\par}");
  PaginateIfNeeded(*d);
  TPage* page = d->Pages->Get<TPage>(0);
  TBox* footer = nullptr;
  for (std::int32_t i = 0; i < page->ChildCount(); ++i)
    if (page->Child(i)->StoryKind == StoryHeadersFooters) footer = page->Child(i);
  ASSERT_NE(footer, nullptr);
  POINT inFooter, inBody;
  footer->GetAbsolutePos(footer->PixelBounds.Width() / 4, footer->PixelBounds.Height() / 2, inFooter.x, inFooter.y);
  // PointOf gives client coordinates, while DocHitTest takes document coordinates, hence the
  // conversion. The point is taken while the body is still being edited, since finding a text
  // point moves the caret there.
  const POINT body = PointOf(0, 2);
  d->Form->ClientToDoc(body, inBody);
  TDocHitInfo hit;
  DocHitTest(*d, inFooter, hit, 0, false);
  EXPECT_EQ(hit.Pos.Par, HitNone) << "the footer while the body is edited";
  // While the body is edited the hit in the footer has no paragraph, yet it holds enough for
  // HeaderFooterAtHit to find the footer's field. That field is what EditHeaderFooter needs to
  // switch the editing over.
  TField* area = HeaderFooterAtHit(*d, hit);
  ASSERT_NE(area, nullptr);
  d->EditHeaderFooter(area, 0);
  PaginateIfNeeded(*d);
  DocHitTest(*d, inFooter, hit, 0, false);
  // This has to be an assertion that stops the test, because the paragraph number is used as an
  // index on the next line and HitNone is not a paragraph.
  ASSERT_NE(hit.Pos.Par, HitNone) << "the edited footer";
  EXPECT_EQ(d->GetStoryOfPar(hit.Pos.Par), StoryHeadersFooters);
  DocHitTest(*d, inBody, hit, 0, false);
  EXPECT_EQ(hit.Pos.Par, HitNone) << "the body while the footer is edited";
}

TEST_F(MouseSelectionTest, InTheDraftViewsThePagesAreFoundByHeightAlone) {
  const std::uint8_t savedMode = Options.NewDoc.ViewMode;
  std::vector<std::string> pars(40, "A line of text");
  TDoc* d = OpenText(pars);
  // Draft pages two inches high, so that the text takes several.
  d->DraftPageHeight = 2880;
  for (const std::uint8_t mode : {vmDraft, vmDraftWrapped}) {
    SCOPED_TRACE(mode);
    d->SetViewMode(mode);
    // Each view mode lays the text out anew, so the page rectangles must be read after this call.
    // At least two pages are needed below, or "first" and "last" would be the same page and the
    // checks would say nothing.
    PaginateIfNeeded(*d);
    ASSERT_GE(d->Pages->Count, 2);
    TPageRect first, last;
    GetPageRect(*d, 0, first);
    GetPageRect(*d, d->Pages->Count - 1, last);
    TDocHitInfo hit;
    // The point is 40 pixels to the right of the page at half its height, and the other one is 200
    // pixels below the last page. Neither is on a page; the page is still found from the height.
    DocHitTest(*d, POINT{first.Right + 40, (first.Top + first.Bottom) / 2}, hit, 0, false);
    EXPECT_EQ(hit.Pos.Page, 0) << "beside the first page";
    EXPECT_FALSE(hit.AbovePage);
    DocHitTest(*d, POINT{first.Left + 20, last.Bottom + 200}, hit, 0, false);
    EXPECT_EQ(hit.Pos.Page, d->Pages->Count - 1) << "below every page";
  }
  d->SetViewMode(vmPrintLayout);
  Options.NewDoc.ViewMode = savedMode;
}

TEST_F(MouseSelectionTest, AutoScrollMovesByFiveNinthsOfTheOvershootAndTheWheelScrolls) {
  // The pairs are an overshoot in pixels and the step expected for it: 18 * 5 / 9 = 10. An
  // overshoot of 1 gives 1, not 0, so that even the smallest one moves the view, and only 0 gives
  // no step.
  for (const auto& [d, s] : std::vector<std::pair<int, int>>{{9, 5}, {18, 10}, {1, 1}, {0, 0}, {27, 15}})
    EXPECT_EQ(AutoScrollSpeed(d), s) << d;
  std::vector<std::string> pars(200, "Line of text");
  TDoc* d = OpenText(pars);
  TDocForm* f = d->Form;
  PaginateIfNeeded(*d);
  // Starts well below the top of the document, so that the upward step of 10 pixels is not cut
  // short at the first line.
  d->ScrollToY(1000);
  const std::int32_t y0 = d->ViewOrigin.Y;
  // 18 pixels above the inner rectangle's top.
  f->LastMousePoint = POINT{f->ViewRect.left + 100, f->ViewRect.top + 5 - 18};
  EXPECT_TRUE(f->AutoScrollStep());
  // The point was set 18 pixels above the inner rectangle, which begins 5 pixels inside the view,
  // so the step is 10 upwards. AutoScrollStep reads LastMousePoint, which is why no mouse event is
  // needed.
  EXPECT_EQ(d->ViewOrigin.Y, y0 - 10);
  // The wheel turned back by one notch scrolls down by three lines of 16 pixels.
  const POINT centre{f->ViewRect.left + 100, f->ViewRect.top + 100};
  const POINT screen = f->ClientToScreenPoint(centre);
  RECT frame;
  GetWindowRect(Frame->Handle, &frame);
  // The wheel event takes its place relative to the frame window, so the screen point is reduced
  // by the frame's corner.
  Headless->PostWheel(Surface(), screen.x - frame.left, screen.y - frame.top, -120);
  Run();
  EXPECT_EQ(d->ViewOrigin.Y, y0 - 10 + 48);
  // The middle button: 5 % of the distance beyond 16 pixels, until the button comes up.
  Mouse(centre, TPointerButton::Middle, true);
  EXPECT_NE(f->State & dwsMiddleScroll, 0u);
  const std::int32_t y1 = d->ViewOrigin.Y;
  // The first 16 pixels around the press are a dead zone: at exactly 16 nothing scrolls. At 100
  // pixels, 84 are left; 5 % of that is 4.2, and the view moves by 5, so the step is rounded up.
  EXPECT_FALSE(f->MiddleScrollStep(POINT{centre.x, centre.y + 16}));
  EXPECT_TRUE(f->MiddleScrollStep(POINT{centre.x, centre.y + 100}));
  EXPECT_EQ(d->ViewOrigin.Y, y1 + 5);
  Mouse(centre, TPointerButton::Middle, false);
  EXPECT_EQ(f->State & dwsMiddleScroll, 0u);
  // The same distance that scrolled a moment ago now gives no step, since the release has ended
  // the middle-button mode.
  EXPECT_FALSE(f->MiddleScrollStep(POINT{centre.x, centre.y + 100}));
}

}  // namespace

namespace {

class PageHintTest : public EditingWindowTest {};

TEST_F(PageHintTest, TheBrowseButtonsNameTheirCommandsAndTheOtherPartsHaveNoHint) {
  std::vector<std::string> pars(80, "Line of text");
  OpenText(pars);
  TScrollBarEx* bar = DocPtr->Form->VScrollBar;
  ASSERT_TRUE(bar && bar->Visible);
  struct TCase {
    std::uint8_t Part;
    TCommandId Command;  // 0: no hint
  } cases[] = {{sbpToStart, 4225}, {sbpMiddle, 4227}, {sbpToEnd, 4226}, {sbpTrack, 0}, {sbpStartArrow, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Part));
    const RECT& r = bar->PartRects[c.Part];
    ASSERT_GT(r.bottom, r.top);
    THintInfo info;
    info.CursorPos = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The hint is asked for directly, without waiting for the mouse to rest. The bar fills in the
    // structure behind the pointer, and its answer is 0 when there is a hint to show and nonzero
    // when there is none.
    const LRESULT answer = bar->PerformMessage(cmHintShow, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(answer == 0, c.Command != 0);
    if (c.Command) {
      EXPECT_EQ(WideToUtf8(info.HintStr), CommandTexts().GetCommandName(c.Command, true, false, true));
      EXPECT_FALSE(info.HintStr.empty());
      EXPECT_EQ(info.ReshowTimeout, 200);
    }
  }
}

TEST_F(PageHintTest, ThePageUnderTheViewCentreWithItsHeadings) {
  std::vector<std::string> pars;
  for (int page = 1; page <= 14; ++page) {
    // Each later page starts with a forced page break, so the page numbers do not depend on the
    // fonts or on how many lines fit. Only pages 10 and 11 begin with a heading.
    std::string first = "\\page Text of page " + std::to_string(page);
    if (page == 1) first = "Text of page 1";
    if (page == 10) first = "\\page\\s1 Chapter Two";
    if (page == 11) first = "\\page\\s2 Section B";
    pars.push_back(first);
    pars.push_back("More text");
  }
  TDoc* d = OpenText(pars, "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}}");
  PaginateIfNeeded(*d);
  ASSERT_GE(d->Pages->Count, 14);
  TPageRect r;
  GetPageRect(*d, 11, r);
  std::int32_t page = -1;
  // PageHintText takes the top of the view, not its centre, so half the view's height is taken off
  // the middle of the page. Page index 11 is shown as "Page 12". It has no heading itself: the two
  // lines below come from the pages before it, the second-level heading indented under the first.
  const std::u16string text = PageHintText(*d, (r.Top + r.Bottom) / 2 - d->Form->ViewHeight / 2, d->Form->ViewHeight, page);
  EXPECT_EQ(page, 11);
  EXPECT_EQ(WideToUtf8(text), "Page 12\rChapter Two\r       Section B");
  // A one-page document shows none.
  TDoc one(false);
  one.InitNewDocument();
  PaginateIfNeeded(one);
  EXPECT_EQ(PageHintText(one, 0, 600, page), u"");
}

// In print layout the first heading on the page is in force; in the draft
// views the last one whose line begins above the centre of the view.
TEST_F(PageHintTest, TheDraftViewsTakeTheLastHeadingAboveTheViewCentre) {
  std::vector<std::string> pars;
  for (int page = 1; page <= 3; ++page) {
    pars.push_back(page == 1 ? "\\s1 Chapter One" : "\\sect\\sectd\\s1 Chapter " + std::to_string(page));
    for (int i = 0; i < 8; ++i) pars.push_back("\\s0 Text");
    if (page == 2) pars.push_back("\\s1 Chapter Later");
    for (int i = 0; i < 8; ++i) pars.push_back("\\s0 More text");
  }
  TDoc* d = OpenText(pars, "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}}");
  PaginateIfNeeded(*d);
  ASSERT_GE(d->Pages->Count, 3);
  // The view position that puts the start of paragraph Par at the view's centre, moved by Dy.
  auto centredOn = [&](std::int32_t Par, std::int32_t Dy) {
    // The caret is moved only so that the layout gives the height of the paragraph's start. This
    // has to happen after the view mode is set and the pages are made, because the height differs
    // between the modes; the loop below calls it in that order.
    MoveCaretTo(*d, Par, 0, 0, 0);
    const TDocLayout& s = GetDocLayout(*d);
    return s.CaretY + Dy - d->Form->ViewHeight / 2;
  };
  std::int32_t later = -1;
  // Finds the paragraph by how its text begins: rfind with position 0 can match only at the start.
  for (std::int32_t i = 0; i < d->GetParCount() && later < 0; ++i)
    if (WideToUtf8(d->GetPar(i)->GetWideText()).rfind("Chapter Later", 0) == 0) later = i;
  ASSERT_GE(later, 0);
  struct TCase {
    std::uint8_t Mode;
    // Moves the centre of the view away from the start of "Chapter Later". In the draft view, 30
    // pixels below it that heading is in force, and 30 above it is still "Chapter 2". In print
    // layout both places are on page 2, whose first heading is "Chapter 2", so Dy makes no
    // difference.
    std::int32_t Dy;
    const char* Hint;
  } cases[] = {
      {vmPrintLayout, 30, "Page 2\rChapter 2"},
      {vmPrintLayout, -30, "Page 2\rChapter 2"},
      {vmDraft, 30, "Chapter Later"},
      {vmDraft, -30, "Chapter 2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Mode) + " " + std::to_string(c.Dy));
    d->SetViewMode(c.Mode);
    PaginateIfNeeded(*d);
    std::int32_t page = -1;
    EXPECT_EQ(WideToUtf8(PageHintText(*d, centredOn(later, c.Dy), d->Form->ViewHeight, page)), c.Hint);
  }
  d->SetViewMode(vmPrintLayout);
}

// A heading line wider than the limit loses its end to "...".
TEST_F(PageHintTest, AHeadingTooWideIsCutToFit) {
  std::vector<std::string> pars = {"\\s1 A rather long chapter title", "Text", "\\page Text", "More"};
  TDoc* d = OpenText(pars, "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}");
  PaginateIfNeeded(*d);
  ASSERT_GE(d->Pages->Count, 2);
  TPageRect r;
  GetPageRect(*d, 0, r);
  // A measure that does not depend on fonts: ten pixels for each character. The full title has 27
  // characters and so fits into 400. With 150, "A rather long" and the ellipsis take 140, while
  // one more letter of the next word would need 160. With 100, "A rather" and the ellipsis take
  // 90. A limit of 0 means no limit.
  const auto tenEach = [](const std::u16string& Line) { return static_cast<std::int32_t>(Line.size()) * 10; };
  struct TCase {
    std::int32_t MaxWidth;
    const char* Hint;
  } cases[] = {{0, "Page 1\rA rather long chapter title"},
               {400, "Page 1\rA rather long chapter title"},
               {150, "Page 1\rA rather long\u2026"}, {100, "Page 1\rA rather\u2026"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.MaxWidth);
    std::int32_t page = -1;
    EXPECT_EQ(WideToUtf8(PageHintText(*d, (r.Top + r.Bottom) / 2 - d->Form->ViewHeight / 2, d->Form->ViewHeight, page,
                                      tenEach, c.MaxWidth)),
              c.Hint);
  }
}

// Dragging the thumb shows the hint in bold; moving the view is the user's activity.
TEST_F(PageHintTest, TheHintIsBoldAndScrollingCountsAsActivity) {
  std::vector<std::string> pars(200, "Line of text");
  TDoc* d = OpenText(pars);
  PaginateIfNeeded(*d);
  ASSERT_GE(d->Pages->Count, 2);
  TScrollBarEx* bar = d->Form->VScrollBar;
  StartFakeClock(1700000000000, 1000000);
  AdvanceFakeClock(2000);
  // The clock is moved by the test, so the user counts as idle before the scroll bar is touched.
  // Without this check the later false could have had another cause than the scrolling.
  ASSERT_TRUE(IsIdleFor(1000));
  bar->Position = bar->Max / 2;
  // Setting Position alone is not relied on to tell the form; the handler is called by hand, as a
  // change made by the user would call it.
  bar->OnChange(bar);
  EXPECT_FALSE(IsIdleFor(1000)) << "the scroll bar's change records user activity";
  StopFakeClock();
  d->Form->ShowPageHint();
  ASSERT_NE(d->Form->PageHint, nullptr);
  EXPECT_TRUE(d->Form->PageHint->Canvas->Font->ReadStyle() & fsBold);
  d->Form->HidePageHint();
}

}  // namespace

namespace {

class SelectionDragTest : public EditingWindowTest {
 public:
  // The flags are put back here and not at the end of the tests, because this also runs when a
  // failed assertion has left a test early.
  void TearDown() override {
    Options.Edit.Flags = SavedFlags;
    EditingWindowTest::TearDown();
  }
  // Sets the selection directly, without the mouse, so that the first press of a test is the one
  // under examination. The default offsets 6 to 10 are "beta" in "Alpha beta gamma". Caret,
  // selection and anchor are set together so that they agree.
  void SelectBeta(std::int32_t From = 6, std::int32_t To = 10) {
    MoveCaretTo(*DocPtr, 0, From, 0, 0);
    SetSelection(*DocPtr, 0, From, 0, To, 0);
    DocPtr->SelectionAnchor = TTextPos{0, From, 0, 0};
    Run();
  }
  // Adds a range beside those already selected. One SelectBeta and two calls of this give the
  // three ranges of the Ctrl-click test.
  void AddSelectionRange(std::int32_t P0, std::int32_t O0, std::int32_t P1, std::int32_t O1) {
    RememberSelection(*DocPtr);
    SetSelection(*DocPtr, P0, O0, P1, O1, ssAddFragment);
    Run();
  }
  // Read when the fixture object is built, before SetUp and before the test changes anything, so
  // it holds the flags to go back to.
  std::int32_t SavedFlags = Options.Edit.Flags;
};

TEST_F(SelectionDragTest, OnePixelStartsNoDragTwoDo) {
  TDoc* d = OpenText({"Alpha beta gamma", "Second line here"});
  TDocForm* f = d->Form;
  // The drop caret follows the mouse character by character.
  Options.Edit.Flags &= ~0x10;
  SelectBeta();
  POINT on = PointOf(0, 8);
  // A press on the selection and a one-pixel move: a click, placing the caret.
  Mouse(on, TPointerButton::Left, true);
  // A press on the selection must not collapse it at once, because a drag may follow. The form
  // only notes that one is possible and decides on the next moves or on the release.
  EXPECT_NE(f->State & dwsDragPending, 0u);
  Mouse(POINT{on.x + 1, on.y + 1}, TPointerButton::None, false);
  EXPECT_EQ(f->State & dwsDropCaretDrawn, 0u);
  Mouse(POINT{on.x + 1, on.y + 1}, TPointerButton::Left, false);
  // No drag began, so the release is handled as the click it turned out to be: the selection
  // collapses and the caret goes to the pressed place.
  EXPECT_EQ(Sel(), "");
  EXPECT_EQ(Pos(), "0:8");
  // Two pixels start the drag: the drop caret follows the mouse, the selection stays.
  Headless->AdvanceClock(2000);  // no double click
  SelectBeta();
  Mouse(on, TPointerButton::Left, true);
  Mouse(POINT{on.x + 2, on.y}, TPointerButton::None, false);
  EXPECT_NE(f->State & dwsDropCaretDrawn, 0u);
  EXPECT_EQ(f->ReadCursor(), 8);
  Mouse(PointOf(1, 3), TPointerButton::None, false);
  // During the drag the document's caret is the drop caret and follows the mouse, while the
  // selection being dragged keeps its own range.
  EXPECT_EQ(Pos(), "1:3");
  EXPECT_EQ(Sel(), "0:6-0:10");
  // Dropped back inside the selection: it collapses, nothing moves.
  Mouse(on, TPointerButton::None, false);
  Mouse(on, TPointerButton::Left, false);
  EXPECT_EQ(Sel(), "");
  EXPECT_EQ(Text(0), "Alpha beta gamma");
  EXPECT_EQ(f->State & (dwsDragPending | dwsDropCaretDrawn), 0u);
}

TEST_F(SelectionDragTest, WholeWordsDropAtTheNearerEndOfAWordWithAutomaticWordSelection) {
  OpenText({"Alpha beta gamma", "Second line here"});
  Options.Edit.Flags |= 0x10;
  struct TCase {
    const char* What;
    // From and To are the selected offsets in paragraph 0, Over is where the mouse stops in
    // paragraph 1. "Second" covers 0 to 6: from 2 the start is nearer, so the drop goes to 0, and
    // from 5 the end is, so it goes to 6. Offsets 7 to 9 are only "et", so the drop stays at 2.
    std::int32_t From, To, Over;
    const char* Drop;
  } cases[] = {
      {"a whole word, nearer the start", 6, 10, 2, "1:0"},
      {"a whole word, nearer the end", 6, 10, 5, "1:6"},
      {"part of a word goes where the mouse is", 7, 9, 2, "1:2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Headless->AdvanceClock(2000);
    SelectBeta(c.From, c.To);
    const POINT on = PointOf(0, 8);
    Mouse(on, TPointerButton::Left, true);
    Mouse(POINT{on.x + 2, on.y}, TPointerButton::None, false);
    Mouse(PointOf(1, c.Over), TPointerButton::None, false);
    EXPECT_EQ(Pos(), c.Drop);
    // Back on the selection: nothing moves.
    Mouse(on, TPointerButton::None, false);
    Mouse(on, TPointerButton::Left, false);
    EXPECT_EQ(Text(0), "Alpha beta gamma");
  }
}

TEST_F(SelectionDragTest, ACtrlClickOnARangeTakesItOutOfTheSelection) {
  OpenText({"Alpha beta gamma delta", "Second line here"});
  // The three ranges are "Alpha", "gamma" and, in the second paragraph, "line". Offset 13, clicked
  // below, is inside "gamma".
  SelectBeta(0, 5);
  AddSelectionRange(0, 11, 0, 16);
  AddSelectionRange(1, 7, 1, 11);
  ASSERT_EQ(DocPtr->Selection->GetCount(), 3);
  Headless->AdvanceClock(2000);
  Click(PointOf(0, 13), MOD_CONTROL_DOWN);
  ASSERT_EQ(DocPtr->Selection->GetCount(), 2);
  // Sel() gives the span from the first range's start to the last one's end, so it would read the
  // same with "gamma" still selected. The count above and the second range's paragraph below show
  // which range has gone.
  EXPECT_EQ(Sel(), "0:0-1:11");
  EXPECT_EQ(DocPtr->Selection->GetItem(1)->StartPos.Par, 1);
  EXPECT_EQ(Text(0), "Alpha beta gamma delta");
  // The last range left: a Ctrl-click on it collapses the selection.
  Headless->AdvanceClock(2000);
  Click(PointOf(1, 9), MOD_CONTROL_DOWN);
  Headless->AdvanceClock(2000);
  Click(PointOf(0, 2), MOD_CONTROL_DOWN);
  EXPECT_EQ(Sel(), "");
  EXPECT_EQ(Text(0), "Alpha beta gamma delta");
}

TEST_F(SelectionDragTest, ANoteRefusesANoteReferenceDroppedIntoIt) {
  Options.Edit.Flags |= 0x1;
  TDoc* d = OpenRtf(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}"
      "\\paperw6000\\paperh3000\\margl600\\margr600\\margt400\\margb400\\pard\\f0\\fs24 Words"
      "{\\super\\chftn{\\footnote\\pard\\plain\\f0\\fs20{\\super\\chftn} The note text.\\par}} after\\par"
      "\\pard Second paragraph\\par}");
  POINT inNote;
  const std::int32_t notePar = firstNoteLine(*d, 40, inNote);
  ASSERT_GE(notePar, 0);
  // The small page set in the text keeps the note near the top. Were it below the view, the mouse
  // could not reach it without scrolling.
  ASSERT_LT(inNote.y, d->Form->ViewRect.top + d->Form->ViewHeight - 20) << "the note lies in the view";
  // "Words" and its note reference, dragged into the note's own text.
  SelectBeta(0, 7);
  // Both texts are kept, since a refused move must leave the source and the target as they were.
  const std::u16string before = d->GetPar(0)->GetWideText(), noteBefore = d->GetPar(notePar)->GetWideText();
  // The list of messages is shared between tests, so it is emptied before exactly one is expected.
  answering::Texts().clear();
  const POINT on = PointOf(0, 2);
  Mouse(on, TPointerButton::Left, true);
  Mouse(POINT{on.x + 4, on.y}, TPointerButton::None, false);
  Mouse(inNote, TPointerButton::None, false);
  // Makes sure before the release that the drop place is in the note; a drop into the body would
  // not be the case meant here.
  ASSERT_EQ(d->GetStoryOfPar(d->Caret.Par), StoryFootnotes);
  Mouse(inNote, TPointerButton::Left, false);
  ASSERT_EQ(answering::Texts().size(), 1u);
  EXPECT_NE(answering::Texts()[0].find("not possible on footnotes/endnotes"), std::string::npos);
  EXPECT_EQ(d->GetPar(0)->GetWideText(), before);
  EXPECT_EQ(d->GetPar(notePar)->GetWideText(), noteBefore);
}

}  // namespace

namespace {

class WheelTest : public EditingWindowTest {};

TEST_F(WheelTest, TheWheelOverAnotherDocumentWindowScrollsThatOne) {
  std::vector<std::string> pars(200, "Line of text");
  TDoc* a = OpenText(pars);
  PaginateIfNeeded(*a);
  // A second window, cascaded over the first and focused.
  const auto file = testsupport::TempDir("docwindow-keys") / "second.rtf";
  std::ofstream(file) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\pard\\f0\\fs24 Second\\par}";
  auto* b = new TDoc(false);
  TDocOpeningOptions o;
  o.FileName = file.string();
  ASSERT_TRUE(LoadDocument(*b, o));
  b->Form->ActivateWindow();
  b->Form->RelayoutView();
  b->Form->SetFocus();
  Run();
  // The focus is in the second window while the wheel turns over the first. This is what shows
  // that the place of the mouse decides, and not the focus.
  ASSERT_EQ(GetFocus(), b->Form->Handle);
  // A point of the first window's view that the second does not cover.
  const POINT screen = a->Form->ClientToScreenPoint(POINT{a->Form->ViewRect.left + 5, a->Form->ViewRect.top + 5});
  // The second window lies over part of the first, so the chosen point has to be proved uncovered.
  // Otherwise the wheel would rightly go to the window on top.
  ASSERT_EQ(WindowFromPoint(screen), a->Form->Handle);
  RECT frame;
  GetWindowRect(Frame->Handle, &frame);
  const std::int32_t ya = a->ViewOrigin.Y, yb = b->ViewOrigin.Y;
  Headless->PostWheel(Surface(), screen.x - frame.left, screen.y - frame.top, -120);
  Run();
  EXPECT_EQ(a->ViewOrigin.Y, ya + 48);
  EXPECT_EQ(b->ViewOrigin.Y, yb);
  TDocForm* f = b->Form;
  // The document and its form point at each other. Both links are cut before either is destroyed,
  // so neither can reach the other while it goes away. This document was made by the test itself,
  // so the test also has to delete it.
  b->Form = nullptr;
  f->Doc = nullptr;
  f->Free();
  delete b;
}

}  // namespace

namespace {

class RectangleTest : public EditingWindowTest {};

TEST_F(RectangleTest, AltDragSelectsTheSameColumnsOfEachLine) {
  OpenText({"abcdefgh", "abcdefgh", "abcdefgh"});
  const POINT from = PointOf(0, 2), to = PointOf(2, 5);
  // Alt is sent both as a key press and with each mouse event, as a real keyboard and mouse would
  // do. It is let go only after the button, so that it is held for the whole drag.
  Headless->PostKey(Surface(), XKB_KEY_Alt_L, true, MOD_ALT_DOWN);
  Run();
  Mouse(from, TPointerButton::Left, true, MOD_ALT_DOWN);
  Mouse(to, TPointerButton::None, false, MOD_ALT_DOWN);
  Mouse(to, TPointerButton::Left, false, MOD_ALT_DOWN);
  Headless->PostKey(Surface(), XKB_KEY_Alt_L, false, 0);
  Run();
  const TCompoundFragment& s = *DocPtr->Selection;
  // A column block is kept as one ordinary range for each line, all with the same offsets, and
  // ColumnBlock tells it from three separate selections.
  ASSERT_EQ(s.GetCount(), 3);
  EXPECT_TRUE(s.ColumnBlock);
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.GetItem(i)->StartPos.Par, i);
    EXPECT_EQ(s.GetItem(i)->StartPos.Offset, 2) << i;
    EXPECT_EQ(s.GetItem(i)->EndPos.Offset, 5) << i;
  }
}

TEST_F(RectangleTest, LinesWithNothingUnderTheBlockAreRecordedForTheCopy) {
  OpenText({"abcdefgh", "", "ab", "abcdefgh"});
  const POINT from = PointOf(0, 3), to = PointOf(3, 6);
  Headless->PostKey(Surface(), XKB_KEY_Alt_L, true, MOD_ALT_DOWN);
  Run();
  Mouse(from, TPointerButton::Left, true, MOD_ALT_DOWN);
  Mouse(to, TPointerButton::None, false, MOD_ALT_DOWN);
  Mouse(to, TPointerButton::Left, false, MOD_ALT_DOWN);
  Headless->PostKey(Surface(), XKB_KEY_Alt_L, false, 0);
  Run();
  const TCompoundFragment& s = *DocPtr->Selection;
  // The block covers columns 3 to 6. The empty paragraph has no characters and "ab" ends at 2, so
  // neither gives a range, and the second range is already paragraph 3.
  ASSERT_EQ(s.GetCount(), 2);
  EXPECT_TRUE(s.ColumnBlock);
  EXPECT_EQ(s.GetItem(1)->StartPos.Par, 3);
  // The empty line and the short one both come before the second range.
  ASSERT_EQ(DocPtr->ColumnBlockGaps->Count, 2);
  // An entry is the index of the range before which the blank line belongs. Two lines stand
  // between range 0 and range 1, so the value 1 appears twice.
  EXPECT_EQ(DocPtr->ColumnBlockGaps->GetInt(0), 1);
  EXPECT_EQ(DocPtr->ColumnBlockGaps->GetInt(1), 1);
}

}  // namespace

namespace {

class HyperlinkClickTest : public EditingWindowTest {
 public:
  void TearDown() override {
    LinkServices() = TLinkServices{};
    Options.Edit.Flags = SavedFlags;
    EditingWindowTest::TearDown();
  }
  // Static, because the function put into LinkServices captures nothing and so cannot reach the
  // fixture. The list therefore outlives a test and has to be cleared before use.
  static std::vector<std::string>& Opened() {
    static std::vector<std::string> opened;
    return opened;
  }
  std::uint32_t SavedFlags = Options.Edit.Flags;
};

TEST_F(HyperlinkClickTest, AClickFollowsALinkWhereItWasPressedAndCtrlWhenTheOptionAsks) {
  Opened().clear();
  LinkServices().OpenTarget = [](const std::string& Target) { Opened().push_back(Target); };
  OpenText({"Go {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt web}} or "
            "{\\field{\\*\\fldinst HYPERLINK \\\\l \"there\"}{\\fldrslt inside} } now",
            "Filler", "{\\*\\bkmkstart there}Target{\\*\\bkmkend there} text"});
  // The offsets count the visible text only. In "Go web or inside", "web" begins at 3 and "inside"
  // at 10, so 4 and 12 are both within a link.
  const POINT web = PointOf(0, 4), inside = PointOf(0, 12);
  Options.Edit.Flags &= ~0x8000u;
  // Pressed and released away from the press: nothing is followed.
  Mouse(web, TPointerButton::Left, true);
  Mouse(POINT{web.x + 3, web.y}, TPointerButton::None, false);
  Mouse(POINT{web.x + 3, web.y}, TPointerButton::Left, false);
  EXPECT_TRUE(Opened().empty());
  // A click on the web link opens its target.
  Headless->AdvanceClock(1000);
  Click(web);
  EXPECT_EQ(Opened(), std::vector<std::string>{"http://example.com/"});
  // A link to a bookmark takes the caret there.
  Headless->AdvanceClock(1000);
  Click(inside);
  EXPECT_EQ(DocPtr->Caret.Par, 2) << Pos();
  // With "Use Ctrl+Click to follow hyperlink" a plain click only places the caret.
  Options.Edit.Flags |= 0x8000u;
  Headless->AdvanceClock(1000);
  Click(inside);
  // The caret was in paragraph 2 from the link followed before, so "0:12" shows that this click
  // did move it, to the place clicked, and did not follow the link.
  EXPECT_EQ(Pos(), "0:12");
  Headless->AdvanceClock(1000);
  Click(inside, MOD_CONTROL_DOWN);
  EXPECT_EQ(DocPtr->Caret.Par, 2) << "a Ctrl-click follows it and selects no sentence";
}

TEST_F(HyperlinkClickTest, ACtrlClickOnAnAddressWrittenAsTextOpensIt) {
  OpenText({"See www.example.com for more"});
  std::vector<std::string> opened;
  TCommandHandler recorder;
  recorder.ExecuteWithParam = [&](TCommandManager&, TCommandId, const TCommandParam* P) { opened.push_back(P->Text); };
  recorder.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(202500, recorder);
  CommandHooks().ActiveDoc = [this] { return DocPtr; };
  Click(PointOf(0, 8), MOD_CONTROL_DOWN);
  // The handler refers to a variable of this test, so it has to be removed before the test
  // returns.
  CommandManager().Unplug(202500, 202500);
  EXPECT_EQ(opened, std::vector<std::string>{"www.example.com"});
  EXPECT_EQ(Sel(), "") << "no sentence is selected";
  EXPECT_EQ(Pos(), "0:8");
}

}  // namespace

namespace {

class TableZoneTest : public EditingWindowTest {
 public:
  void OpenTable() {
    OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
            "\\pard\\f0\\fs24 Before\\par\n" +
            testsupport::RtfTableRows({{"A1", "B1"}, {"A2", "B2"}}, 3000, "\\trleft600") + "\\pard After\\par\n}\n");
  }
  // The client rectangle of the cell box holding the start of Par.
  RECT CellRect(std::int32_t Par) {
    // The cell is found by hit-testing the start of its paragraph. The box gives its corner in
    // document coordinates and its size in pixels, so only the corner is converted to client
    // coordinates.
    const POINT at = PointOf(Par, 0);
    TDocHitInfo hit;
    DocPtr->Form->HitTest(at.x, at.y, hit, 0);
    EXPECT_NE(hit.Cell, nullptr);
    // The expectation above does not stop the function, so the empty rectangle keeps a missing
    // cell from being used as a pointer.
    if (!hit.Cell) return RECT{};
    std::int32_t x = 0, y = 0;
    hit.Cell->GetAbsolutePos(0, 0, x, y);
    POINT a;
    DocPtr->Form->DocToClient(POINT{x, y}, a);
    return RECT{a.x, a.y, a.x + hit.Cell->PixelBounds.Width(), a.y + hit.Cell->PixelBounds.Height()};
  }
  // Gives one text for each range, that of its first paragraph. A range over a whole row is thus
  // shown by its first cell alone: "A2" stands for the row A2, B2. Tests that need the full extent
  // look at Sel() as well.
  std::string Cells() {
    std::string out;
    for (std::int32_t i = 0; i < DocPtr->Selection->GetCount(); ++i) {
      const TFragment& f = *DocPtr->Selection->GetItem(i);
      out += (out.empty() ? "" : " ") + Text(f.StartPos.Par);
    }
    return out;
  }
};

TEST_F(TableZoneTest, ZonesSelectCellsColumnsAndRowsAndADragGrowsTheBlock) {
  OpenTable();
  // Paragraph 0 is "Before", and paragraph 3, the end of the first row, lies between B1 and A2, so
  // the second row begins at 4.
  const std::int32_t a1 = 1, b1 = 2, a2 = 4, b2 = 5;
  ASSERT_EQ(Text(a1), "A1");
  ASSERT_EQ(Text(b2), "B2");
  const RECT ra1 = CellRect(a1), rb1 = CellRect(b1), ra2 = CellRect(a2);
  struct TCase {
    const char* What;
    POINT At;
    const char* Cells;
    std::int32_t Cursor;
  } cases[] = {
      {"the strip inside a cell's left edge", {ra1.left + 3, (ra1.top + ra1.bottom) / 2}, "A1", 46},
      {"the strip inside a first-row cell's top", {(rb1.left + rb1.right) / 2, rb1.top + 2}, "B1 B2", 50},
      {"left of a row", {ra2.left - 8, (ra2.top + ra2.bottom) / 2}, "A2", 11},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Headless->AdvanceClock(1000);
    MoveTo(c.At);
    // The cursor is read after the move and before the click, so it shows what the zone announces
    // and not the result of selecting.
    EXPECT_EQ(DocPtr->Form->ReadCursor(), c.Cursor);
    Click(c.At);
    EXPECT_EQ(Cells(), c.Cells);
  }
  // This checks the last case of the loop. Cells() gave only "A2" for it; the end 5:3 lies past
  // the two characters of B2 and its cell mark, so the range covers both cells.
  EXPECT_EQ(Sel(), "4:0-5:3") << "the whole row";
  // From A1's zone dragged into B2: the four cells.
  Headless->AdvanceClock(1000);
  Mouse(POINT{ra1.left + 3, (ra1.top + ra1.bottom) / 2}, TPointerButton::Left, true);
  const POINT inB2 = PointOf(b2, 1);
  Mouse(inB2, TPointerButton::None, false);
  Mouse(inB2, TPointerButton::Left, false);
  // Each row's two cells make one range.
  EXPECT_EQ(Cells(), "A1 A2");
  EXPECT_EQ(Sel(), "1:0-5:3");
  EXPECT_TRUE(IsWholeCellsFragment(*DocPtr, *DocPtr->Selection));
  (void)a2;
}

}  // namespace

namespace {

class MouseToolTest : public EditingWindowTest {
 public:
  void TearDown() override {
    CommandHooks().State = nullptr;
    // Both commands are unplugged whichever test has run, because their handlers refer to
    // variables of that test.
    for (TCommandId id : {TCommandId(12500), TCommandId(cmParamZoomStep)}) CommandManager().Unplug(id, id);
    EditingWindowTest::TearDown();
  }
  void UseTool(std::int32_t Tool) {
    // Answers only the question about the mouse tool and gives 0 for all other states. The number
    // is copied into the function, so it stays valid after UseTool returns.
    CommandHooks().State = [Tool](TShellState S) { return S == TShellState::MouseTool ? Tool : 0; };
    CommandHooks().ActiveDoc = [this] { return DocPtr; };
  }
};

TEST_F(MouseToolTest, TheHandDragsThePageAndTheGlassZoomsAtThePoint) {
  std::vector<std::string> pars(80, "Line of text");
  OpenText(pars);
  UseTool(1);
  const std::int32_t top = DocPtr->ViewOrigin.Y;
  const POINT from{300, 400};
  Mouse(from, TPointerButton::Left, true);
  EXPECT_EQ(DocPtr->Form->ReadCursor(), 18) << "the grabbing hand";
  Mouse(POINT{from.x, from.y - 120}, TPointerButton::None, false);
  Mouse(POINT{from.x, from.y - 120}, TPointerButton::Left, false);
  // Moving the mouse up by 120 pixels moves the view's origin down by as much, so the point that
  // was taken hold of stays under the mouse.
  EXPECT_EQ(DocPtr->ViewOrigin.Y, top + 120) << "the page follows the hand";
  EXPECT_EQ(DocPtr->Form->State & dwsPanning, 0u);
  EXPECT_EQ(Pos(), "0:0") << "the caret stays";

  struct TZoom {
    bool In;
    std::int32_t Step;
    TDocPoint Anchor;
  };
  std::vector<TZoom> zooms;
  TCommandHandler recorder;
  recorder.ExecuteWithParam = [&](TCommandManager&, TCommandId, const TCommandParam* P) {
    zooms.push_back({P->ZoomIn, P->Value, P->Anchor});
  };
  recorder.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(cmParamZoomStep, recorder);
  UseTool(3);
  Headless->AdvanceClock(1000);
  Click(POINT{200, 150});
  Headless->AdvanceClock(1000);
  Click(POINT{220, 150}, MOD_CONTROL_DOWN);
  ASSERT_EQ(zooms.size(), 2u);
  EXPECT_TRUE(zooms[0].In);
  EXPECT_EQ(zooms[0].Step, 25);
  EXPECT_EQ(zooms[1].Step, 10) << "Ctrl: the small step";
  POINT at;
  // The recorder takes the place of the real zoom, so the view has not changed and the clicked
  // client point can still be converted now. The anchor must be in document coordinates.
  DocPtr->Form->ClientToDoc(POINT{200, 150}, at);
  EXPECT_EQ(zooms[0].Anchor.X, at.x);
  EXPECT_EQ(zooms[0].Anchor.Y, at.y);
}

TEST_F(MouseToolTest, PanningConfinesTheCursorToTheScrollRange) {
  std::vector<std::string> pars(80, "Line of text");
  OpenText(pars);
  UseTool(1);
  TDocPoint most{0x3FFFFFFF, 0x3FFFFFFF};
  // A far too large origin is cut back to the last one allowed, which gives the end of the scroll
  // range without working it out here.
  DocPtr->ClampViewOrigin(most);
  ASSERT_GT(most.Y, 0);
  const std::int32_t top = DocPtr->ViewOrigin.Y;
  const POINT from{300, 400};
  Mouse(from, TPointerButton::Left, true);
  Mouse(POINT{from.x, from.y - 10}, TPointerButton::None, false);
  RECT clip{};
  GetClipCursor(&clip);
  POINT first{clip.left, clip.top}, last{clip.right, clip.bottom};
  ScreenToClient(DocPtr->Form->Handle, &first);
  ScreenToClient(DocPtr->Form->Handle, &last);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The top is where the view reaches its last origin (or the work area's top).
  POINT workTop{0, work.top};
  ScreenToClient(DocPtr->Form->Handle, &workTop);
  // Panning moves the origin by the distance the mouse has gone, so the last origin is reached at
  // from.y + top - most.Y. With from.y = 400, top = 0 and most.Y = 500 that is -100. The work
  // area's top takes over when it is lower on the screen.
  EXPECT_EQ(first.y, std::max<std::int32_t>(from.y + top - most.Y, workTop.y));
  // Moving down by top pixels brings the view back to origin 0. The extra 1 is there because the
  // lower edge of a rectangle is not part of it.
  EXPECT_LE(last.y, from.y + top + 1) << "the first origin below";
  Mouse(POINT{from.x, from.y - 10}, TPointerButton::Left, false);
  GetClipCursor(&clip);
  EXPECT_EQ(clip.top, GetSystemMetrics(SM_YVIRTUALSCREEN)) << "the release frees the cursor";
}

TEST_F(MouseToolTest, TheMiddleButtonMarksTheScrollOriginUntilItIsReleased) {
  std::vector<std::string> pars(80, "Line of text");
  OpenText(pars);
  TDocForm* f = DocPtr->Form;
  const POINT at{300, 300};
  HDC dc = GetDC(f->Handle);
  auto square = [&] {
    std::vector<COLORREF> px;
    // Samples every third pixel from 15 left of and above the point to 15 beyond it, 11 by 11
    // colours. That is enough to tell whether something is drawn there without knowing its shape.
    for (std::int32_t y = at.y - 15; y < at.y + 17; y += 3)
      for (std::int32_t x = at.x - 15; x < at.x + 17; x += 3) px.push_back(GetPixel(dc, x, y));
    return px;
  };
  const std::vector<COLORREF> before = square();
  Mouse(at, TPointerButton::Middle, true);
  EXPECT_TRUE(f->AutoScrollMarkShown);
  EXPECT_NE(square(), before) << "the mark is drawn";
  Mouse(at, TPointerButton::Middle, false);
  EXPECT_FALSE(f->AutoScrollMarkShown);
  // The old contents return only when the window is painted again, so painting is forced and the
  // waiting messages are handled before the pixels are compared.
  UpdateWindow(f->Handle);
  PumpPendingMessages();
  EXPECT_EQ(square(), before) << "and painted over";
  ReleaseDC(f->Handle, dc);
}

TEST_F(MouseToolTest, TheHighlighterMarksWhatTheMouseSelectsAndLetsGo) {
  OpenText({"Alpha beta gamma"});
  std::vector<std::string> ran;
  TCommandHandler recorder;
  // The selection and the undo name are noted while the command runs. After the release both are
  // already reset, so checking them then could not show what the command had to work with.
  recorder.Execute = [&](TCommandManager&, TCommandId) { ran.push_back(Sel() + " " + std::to_string(DocPtr->UndoNameOverride)); };
  recorder.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(12500, recorder);
  UseTool(4);
  Mouse(PointOf(0, 6), TPointerButton::Left, true);
  Mouse(PointOf(0, 10), TPointerButton::None, false);
  Mouse(PointOf(0, 10), TPointerButton::Left, false);
  EXPECT_EQ(ran, std::vector<std::string>{"0:6-0:10 11"}) << "under the highlighter's undo name";
  EXPECT_EQ(Sel(), "") << "the selection is let go";
  EXPECT_EQ(DocPtr->UndoNameOverride, NoUndoNameOverride);
}

}  // namespace

TEST_F(MouseSelectionTest, AClickInTheTopMarginBesideATableGoesIntoTheTable) {
  // The table opens the document. In the page's top margin, left or right of
  // it, no box holds the point: the text found is the table's nearest (its
  // first cell, its row's end), not the paragraph after the table.
  TDoc* d = OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
                    "\\trowd\\trgaph100\\cellx1001\\cellx2003\\cellx3005\\cellx4007\n"
                    "\\pard\\intbl\\f0 a\\cell b\\cell c\\cell d\\cell\\row\n\\pard After\\par}\n");
  PaginateIfNeeded(*d);
  // The four cells are paragraphs 0 to 3 and the end of the row is 4, so "After" has to be 5. The
  // expected numbers in the cases rest on this.
  ASSERT_EQ(Text(5), "After");
  TPageRect page;
  GetPageRect(*d, 0, page);
  struct Case {
    const char* Name;
    std::int32_t X;  // from the page's left edge
    std::int32_t Par;
  } cases[] = {{"left of the table", 40, 0}, {"right of the table", 600, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts with the caret in the paragraph after the table. A click that did nothing,
    // or that chose that paragraph, would therefore leave it at 5 and fail.
    Caret(5, 0);
    POINT client;
    d->Form->DocToClient(POINT{page.Left + c.X, page.Top + 40}, client);
    TDocHitInfo hit;
    d->Form->HitTest(client.x, client.y, hit, 0);
    EXPECT_EQ(hit.Pos.Par, c.Par);
    Headless->AdvanceClock(1000);
    Click(client);
    EXPECT_EQ(d->Caret.Par, c.Par);
  }
}
