// The document map, the Control Board's Headings page, in the started
// program: the heading list and its rebuilds, rows, the current item, clicks,
// the copied outline, the heading commands with their undo, and the drags by
// mouse messages.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/DocMapItems.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "files/DocDump.h"
#include "files/DocFormats.h"
#include "operations/DocumentSettings.h"
#include "platform/window/Clipboard.h"
#include "platform/window/GlobalMemory.h"
#include "platform/window/WinUser.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/cboard/BoardFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/DocMapGeometry.h"
#include "ui/panels/DocMapUnit.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

// Each expected text is worked out by hand from the limit of 128 units. For longText, two blanks
// and 126 x fill the limit, and trimming leaves 126. For the y text, 120 y and 8 blanks fit, and
// trimming leaves 120.
TEST(DocMapParts, ItemTextsAreCutTrimmedAndNeverSplitACharacter) {
  const std::u16string longText = u"  " + std::u16string(140, u'x') + u"  ";
  std::u16string atPair(127, u'a');
  atPair += u"\U0001F600tail";  // the 128th unit is a pair's first half
  struct Case {
    std::u16string Text, Shown;
    const char* Why;
  } const cases[] = {
      {u"", u"_textless heading_", "an empty heading"},
      {u"Intro", u"Intro", "a short heading as it is"},
      {longText, std::u16string(126, u'x'), "cut to 128, then the leading blanks go"},
      {std::u16string(120, u'y') + std::u16string(20, u' ') + u"z", std::u16string(120, u'y'),
       "trailing blanks of the cut go"},
      {atPair, std::u16string(127, u'a'), "a surrogate pair at the cut is left out whole"},
  };
  for (const Case& c : cases) EXPECT_EQ(DocMapItemText(c.Text), c.Shown) << c.Why;
}

// Alpha (1), body, Beta (2), body, Gamma (2), Delta (3), a textless level-2
// heading, Epsilon (1), body.
const char* const outlineRtf =
    "{\\rtf1\\ansi\\pard\\outlinelevel0 Alpha\\par\\pard body a\\par\\pard\\outlinelevel1 Beta\\par"
    "\\pard body b\\par\\pard\\outlinelevel1 Gamma\\par\\pard\\outlinelevel2 Delta\\par"
    "\\pard\\outlinelevel1\\par\\pard\\outlinelevel0 Epsilon\\par\\pard body e\\par}";

// Fixture for tests that drive the map in a started program. The helpers read Doc and the current
// heading list at every call, so a test that opens another text must assign the result to Doc.
// Otherwise they would go on reading the first document.
class DocMapTest : public TBoardTest {
 protected:
  // The board is installed before the program starts, and the options are set after the start but
  // before the document opens. The page is shown last, so the map exists when Map() is checked. A
  // fatal failure here keeps the test body from running.
  void SetUp() override {
    TBoardTest::SetUp();
    InstallControlBoard();
    ASSERT_TRUE(Start({"-dss"}));
    Options.View.ControlBoard = 1;
    Options.View.ControlBoardAlign = 3;
    Options.View.ControlBoardWidthEx = 0;
    Options.View.DisabledControlBoardPages = 0;
    // The value counts from zero, as the levels do: with 8, all six headings of the outline have
    // rows, down to Delta on level 3.
    Options.View.DocMap_Lvls = 8;
    Options.View.DocMap_FntSize = 2;
    Options.View.Flags &= ~0x200u;
    GetMainForm()->SetBounds(0, 0, 1000, 700);
    Doc = Open(outlineRtf);
    GetControlBoard()->ShowPage(0);
    Run();
    ASSERT_NE(Map(), nullptr);
  }

  TDoc* Open(const std::string& Rtf) { return OpenIn("docmap", Rtf); }

  TDocMap* Map() { return DocMapPage(); }
  // A changed outline puts a new list in place of the old one. Fetch the list again after an edit
  // instead of keeping a reference to it or to one of its items.
  TDocMapItems& Items() { return *GetDocMapItems(*Doc); }

  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> out;
    for (const TDocMapItem& it : Items().Items) out.push_back(it.Text);
    return out;
  }
  // Rows holds indices into the heading list, in display order. Headings hidden by the level
  // setting or by a collapsed branch are in Texts() but not here.
  std::vector<std::u16string> RowTexts() {
    std::vector<std::u16string> out;
    for (std::int32_t i : Map()->Rows) out.push_back(Items()[i].Text);
    return out;
  }
  // Finds the first heading with exactly this text, so the texts in a test document should differ.
  // A miss is a nonfatal failure: the test is marked failed but goes on with index 0, and later
  // messages may then be misleading.
  std::int32_t ItemOf(const std::u16string& Text) {
    for (std::int32_t i = 0; i < Items().Count(); ++i)
      if (Items()[i].Text == Text) return i;
    ADD_FAILURE() << "no heading of that text";
    return 0;
  }
  // Turns a heading into its position among the rows. It fails for a heading that exists but is
  // hidden, so points can be asked for only while the heading is shown.
  std::int32_t RowOf(const std::u16string& Text) {
    const std::int32_t item = ItemOf(Text);
    for (std::size_t r = 0; r < Map()->Rows.size(); ++r)
      if (Map()->Rows[r] == item) return static_cast<std::int32_t>(r);
    ADD_FAILURE() << "the heading has no row";
    return 0;
  }
  // A point on a row's text, and one on its expand box.
  POINT TextPoint(const std::u16string& Text, std::int32_t Dx = 3) {
    const std::int32_t row = RowOf(Text);
    // The row is counted from the first visible one, and half a row height leads to its middle.
    // With TopRow 1, a row height of 20 and a top margin of 4, row 3 gives 2 * 20 + 4 + 10 = 54.
    return POINT{Map()->ItemX(Items()[ItemOf(Text)].Level) + Dx,
                 (row - Items().TopRow) * Map()->RowHeight + DocMapGeometry().TopMargin + Map()->RowHeight / 2};
  }
  POINT BoxPoint(const std::u16string& Text) {
    POINT p = TextPoint(Text, 0);
    // The box lies to the left of the text. For a box 9 wide the point is 2 + 4 = 6 to the left of
    // the text's start, which is why TextPoint is asked for with no offset.
    p.x -= 2 + DocMapGeometry().ExpandBox / 2;
    return p;
  }
  // Hands the message straight to the map with client coordinates. MAKELPARAM keeps the low 16
  // bits of each one, so an x of -50, as a drag to the left may give, travels as 0xFFCE.
  void Send(UINT Msg, WPARAM Keys, POINT P) { Map()->PerformMessage(Msg, Keys, MAKELPARAM(P.x, P.y)); }
  void Click(POINT P, WPARAM Keys = 0) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON | Keys, P);
    // The button is already up in this message, so only the modifier keys are passed on.
    Send(WM_LBUTTONUP, Keys, P);
    Run();
  }
  // Presses at From, moves in steps to To and releases there.
  void Drag(POINT From, POINT To, bool Release = true) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, From);
    // The steps lie at the quarters of the way. Multiplying before dividing makes the last one
    // land exactly on To: a distance of 10 gives 2, 5, 7 and 10.
    for (int k = 1; k <= 4; ++k)
      Send(WM_MOUSEMOVE, MK_LBUTTON,
           POINT{From.x + (To.x - From.x) * k / 4, From.y + (To.y - From.y) * k / 4});
    // Without the release the drag stays open for the test to look at. The test must then end it
    // itself, by a cancel or a button-up.
    if (Release) Send(WM_LBUTTONUP, 0, To);
    Run();
  }
  std::string Dump() { return DumpDocument(*Doc); }
  void Undo() {
    CommandManager().Execute(cmUndo);
    Run();
  }
  void Redo() {
    CommandManager().Execute(cmRedo);
    Run();
  }
  // Writes the marks straight into the list. Unlike a click, this moves neither the caret nor the
  // current heading, and hidden headings can be marked too.
  void SelectOnly(std::initializer_list<const char16_t*> Texts) {
    ClearDocMapItemMarks(Items());
    for (const char16_t* t : Texts) Items()[ItemOf(t)].Selected = 1;
  }
  // Paragraph numbers shift with edits, so this is looked up afresh each time and not remembered
  // across an operation.
  std::int32_t ParOf(const std::u16string& Text) { return Items()[ItemOf(Text)].ParIndex; }
  // A paragraph's text without its mark.
  std::u16string ParText(std::int32_t Par) {
    std::u16string text = Doc->GetPar(Par)->GetWideText();
    // A last unit below the blank counts as the mark, and just one is removed. The test for an
    // empty text comes first because back() must not be called on an empty string.
    if (!text.empty() && text.back() < u' ') text.pop_back();
    return text;
  }

  static constexpr TCommandId cmUndo = 3840, cmRedo = 3860;
  TDoc* Doc = nullptr;
};

TEST_F(DocMapTest, HeadingsAreListedAndAnUnchangedListIsKept) {
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma", u"Delta", u"_textless heading_",
                                                  u"Epsilon"}));
  EXPECT_EQ(Map()->Items, &Items());
  TDocMapItems* list = &Items();
  const std::int32_t layouts = Map()->Layouts;
  // Asks for a rebuild although no heading differs. The rebuild must then report no change and
  // keep the same list object, which the pointer and the layout count taken above make visible.
  Doc->SetFlag(mfOutlineChanged, true);
  EXPECT_FALSE(BuildDocMapItems(*Doc)) << "the same headings";
  EXPECT_EQ(GetDocMapItems(*Doc), list) << "the old list stays";
  Run();
  EXPECT_EQ(Map()->Layouts, layouts) << "nothing to lay out again";

  // A new heading above: unchanged headings keep their state.
  Items()[ItemOf(u"Gamma")].Collapsed = 1;
  SelectOnly({u"Beta", u"Epsilon"});
  // Paragraph 1, "body a", becomes a heading and gets index 1, so Beta moves from 1 to 2 and Gamma
  // from 2 to 3. State carried over by index would mark "body a" as selected and Beta as
  // collapsed, so the checks below tell the two ways apart.
  RunAsOperation(*Doc, 5, [&] { SetOutlineLevel(*Doc, 1, 1, 1); });
  Run();
  EXPECT_NE(GetDocMapItems(*Doc), list);
  EXPECT_EQ(Texts()[1], u"body a");
  EXPECT_TRUE(Items()[ItemOf(u"Gamma")].Collapsed);
  EXPECT_TRUE(Items()[ItemOf(u"Beta")].Selected);
  EXPECT_TRUE(Items()[ItemOf(u"Epsilon")].Selected);
  EXPECT_FALSE(Items()[ItemOf(u"body a")].Selected);
  EXPECT_FALSE(Items()[ItemOf(u"Delta")].Collapsed);
}

TEST_F(DocMapTest, RowsFollowTheLevelsShownAndTheCollapsedBranches) {
  EXPECT_EQ(RowTexts().size(), 6u);
  CommandManager().Execute(6520);  // "1 only"
  Run();
  EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"Alpha", u"Epsilon"}));
  for (std::int32_t i = 0; i < Items().Count(); ++i) EXPECT_FALSE(Map()->HasExpandBox(i)) << "1 only: no box";
  EXPECT_FALSE(CommandManager().IsEnabled(6550));
  CommandManager().Execute(6521);  // levels 1 and 2
  Run();
  EXPECT_EQ(RowTexts().size(), 5u);
  // A box depends on the descendants that are shown, not on those that exist: Gamma has Delta
  // below it, but level 3 is off here.
  EXPECT_FALSE(Map()->HasExpandBox(ItemOf(u"Gamma"))) << "Delta is not shown";
  EXPECT_TRUE(Map()->HasExpandBox(ItemOf(u"Alpha")));
  CommandManager().Execute(6528);  // all
  Run();
  EXPECT_TRUE(Map()->HasExpandBox(ItemOf(u"Gamma")));
  // Beta is followed by Gamma on the same level and Delta by a shallower heading, so neither has
  // anything to fold away.
  EXPECT_FALSE(Map()->HasExpandBox(ItemOf(u"Beta")));
  EXPECT_FALSE(Map()->HasExpandBox(ItemOf(u"Delta")));

  // The caret in Delta's paragraph: collapsing Gamma, then Alpha, makes the
  // outermost collapsed ancestor current.
  MoveCaretTo(*Doc, ParOf(u"Delta"), 1, 4, 0);
  Run();
  EXPECT_EQ(Items().Current, ItemOf(u"Delta"));
  Click(BoxPoint(u"Gamma"));
  EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma", u"_textless heading_",
                                                     u"Epsilon"}));
  // The argument is the heading wanted as current. Delta is hidden, so the map must settle on an
  // ancestor that still has a row.
  Map()->UpdateLayout(ItemOf(u"Delta"));
  EXPECT_EQ(Items().Current, ItemOf(u"Gamma"));
  Click(BoxPoint(u"Alpha"));
  // Both Gamma and Alpha are collapsed now. Gamma is itself hidden, so stopping at the nearest
  // collapsed ancestor would leave a current heading without a row.
  Map()->UpdateLayout(ItemOf(u"Delta"));
  EXPECT_EQ(Items().Current, ItemOf(u"Alpha"));
  EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"Alpha", u"Epsilon"}));
  EXPECT_EQ(Doc->Caret.Par, ParOf(u"Delta")) << "the expand box leaves the caret";
  CommandManager().Execute(6550);  // expand all
  Run();
  EXPECT_EQ(RowTexts().size(), 6u);
  CommandManager().Execute(6551);  // collapse all
  Run();
  EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"Alpha", u"Epsilon"}));
}

TEST_F(DocMapTest, ClicksSelectAndMoveTheCaret) {
  Click(TextPoint(u"Gamma"));
  EXPECT_EQ(Doc->Caret.Par, ParOf(u"Gamma"));
  EXPECT_EQ(Doc->Caret.Offset, 0);
  EXPECT_EQ(Items().Current, ItemOf(u"Gamma"));
  EXPECT_EQ(Items().SelectedCount(), 1);
  EXPECT_TRUE(Items()[ItemOf(u"Gamma")].Selected);

  Click(TextPoint(u"Epsilon"), MK_CONTROL);
  EXPECT_EQ(Items().SelectedCount(), 2) << "Ctrl adds";
  EXPECT_EQ(Doc->Caret.Par, ParOf(u"Epsilon"));
  // The range runs from the heading made current by the Ctrl click, index 5, back to Beta, index
  // 1, which makes five headings.
  Click(TextPoint(u"Beta"), MK_SHIFT);
  EXPECT_EQ(Items().SelectedCount(), 5) << "Shift: Beta to Epsilon, the current one";
  EXPECT_FALSE(Items()[ItemOf(u"Alpha")].Selected);
  Click(TextPoint(u"Alpha"));
  EXPECT_EQ(Items().SelectedCount(), 1) << "a plain click selects only its heading";

  // The double click is sent alone, without the press and release that come before it in real use,
  // so the branch is toggled exactly once.
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, TextPoint(u"Gamma"));
  Run();
  EXPECT_TRUE(Items()[ItemOf(u"Gamma")].Collapsed) << "a double click toggles the branch";
  Click(BoxPoint(u"Gamma"));
  EXPECT_FALSE(Items()[ItemOf(u"Gamma")].Collapsed);
}

TEST_F(DocMapTest, TheOutlineIsCopiedAsShown) {
  // Returns an empty text when the clipboard can't be opened or holds no Unicode text. The handle
  // belongs to the clipboard, so it is locked, copied and unlocked but not freed, and the copy is
  // made before the clipboard is closed.
  auto clipboardText = [] {
    std::u16string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      text = static_cast<const char16_t*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
  };
  CommandManager().Execute(6521);  // levels 1 and 2
  Run();
  Items()[ItemOf(u"Alpha")].Collapsed = 1;
  SelectOnly({u"Beta", u"Delta"});
  // Collapsed was set directly in the list, so the rows must be laid out again before the copy,
  // which goes by the rows.
  Map()->UpdateLayout(Items().Current);
  CommandManager().Execute(6585);
  EXPECT_EQ(clipboardText(), u"Alpha\r\nEpsilon") << "hidden rows are left out although selected";
  Items()[ItemOf(u"Alpha")].Collapsed = 0;
  Map()->UpdateLayout(Items().Current);
  CommandManager().Execute(6585);
  // The number of tabs is the level counted from zero, and no line end follows the last heading.
  // The selection plays no part: Alpha and Gamma are copied although they are not selected.
  EXPECT_EQ(clipboardText(), u"Alpha\r\n\tBeta\r\n\tGamma\r\n\t_textless heading_\r\nEpsilon");
  Doc = Open("{\\rtf1\\ansi Plain\\par}");
  CommandManager().Execute(6585);
  EXPECT_EQ(clipboardText(), u"<No heading in document>");
  EXPECT_EQ(Map()->Rows.size(), 0u);
}

TEST_F(DocMapTest, AHeadingCutOffByTheWidthShowsAHint) {
  Doc = Open("{\\rtf1\\ansi\\pard\\outlinelevel0 Short\\par\\pard\\outlinelevel0 " + std::string(120, 'W') +
             "\\par}");
  std::u16string text;
  RECT r{};
  EXPECT_FALSE(Map()->CutOffHint(TextPoint(u"Short"), text, r)) << "a whole text shows no hint";
  const std::u16string longText(120, u'W');
  // Fatal on failure, since the text compared next is filled in only when there is a hint.
  ASSERT_TRUE(Map()->CutOffHint(TextPoint(longText), text, r));
  EXPECT_EQ(text, longText);
  // The same row as before with x at 1, so only the horizontal position can make the difference.
  EXPECT_FALSE(Map()->CutOffHint(POINT{1, TextPoint(longText).y}, text, r)) << "on the frame";
}

TEST_F(DocMapTest, TheEmptyMapsTextWrapsToTheBoardsDefaultWidth) {
  Doc = Open("{\\rtf1\\ansi Plain\\par}");
  ASSERT_TRUE(Map()->Rows.empty());
  const std::int32_t W = Map()->GetClientWidth();
  // The precondition of this test: if the text fitted on one line with its margins, the checks for
  // wrapping below would prove nothing.
  ASSERT_GT(Map()->TextWidth(NoHeadingText) + DocMapGeometry().LeftMargin + 6, W) << "one line would not fit";
  const RECT text = Map()->NoHeadingRect(W);
  EXPECT_GE(text.bottom, 2 * Map()->Canvas->LineHeight()) << "wrapped";
  EXPECT_LE(text.right + DocMapGeometry().LeftMargin + 6, W);
  EXPECT_FALSE(Map()->HBarShown);
  std::u16string hint;
  RECT r{};
  EXPECT_FALSE(Map()->CutOffHint(POINT{DocMapGeometry().LeftMargin + 4, DocMapGeometry().TopMargin + 2}, hint, r))
      << "the whole text shows, so no hint";
}

TEST_F(DocMapTest, TheCaretInAFootnoteFollowsItsReference) {
  Doc = Open(
      "{\\rtf1\\ansi\\pard\\outlinelevel0 One\\par\\pard text{\\chftn{\\footnote \\pard\\plain {\\chftn} The "
      "note.}}\\par\\pard\\outlinelevel0 Two\\par\\pard end\\par}");
  // The notes are numbered after the main text, whose paragraphs here are 0 to 3. A search for the
  // nearest heading above the note's own number would therefore end at Two instead of One.
  const std::int32_t note = Doc->GetStoryFirstPar(StoryFootnotes);
  ASSERT_GT(note, 0);
  ASSERT_LT(note, Doc->GetParCount());
  MoveCaretTo(*Doc, note, 1, 4, 0);
  Run();
  EXPECT_EQ(DocMapReferencePar(*Doc), 1);
  EXPECT_EQ(Items().Current, ItemOf(u"One"));
}

TEST_F(DocMapTest, TheCaretInAHeaderFollowsTheFirstBodyLineOfItsPage) {
  Doc = Open("{\\rtf1\\ansi{\\header \\pard Head\\par}\\pard\\outlinelevel0 One\\par\\pard text\\par"
             "\\pard\\outlinelevel0 Two\\par\\pard end\\par}");
  // Makes Two current first, so that the later change to One can come only from entering the
  // header and is not left over from opening the document.
  MoveCaretTo(*Doc, ParOf(u"Two"), 0, 4, 0);
  Run();
  EXPECT_EQ(Items().Current, ItemOf(u"Two"));
  Doc->EditHeaderFooter(nullptr, 0);
  Run();
  ASSERT_NE(Doc->EditedHeaderFooter, nullptr);
  EXPECT_EQ(DocMapReferencePar(*Doc), 0);
  EXPECT_EQ(Items().Current, ItemOf(u"One"));
  // A click on a heading leaves the header first.
  Click(TextPoint(u"Two"));
  EXPECT_EQ(Doc->EditedHeaderFooter, nullptr);
  EXPECT_EQ(Doc->Caret.Par, ParOf(u"Two"));
}

TEST_F(DocMapTest, TheOutlineIsCopiedWhileAnotherPageShows) {
  GetControlBoard()->ShowPage(1);
  Run();
  CommandManager().Execute(6585);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  std::u16string text = h ? static_cast<const char16_t*>(GlobalLock(h)) : u"";
  if (h) GlobalUnlock(h);
  CloseClipboard();
  // All levels are shown here, so Delta appears with two tabs. The copy must not depend on the map
  // being the page in front.
  EXPECT_EQ(text, u"Alpha\r\n\tBeta\r\n\tGamma\r\n\t\tDelta\r\n\t_textless heading_\r\nEpsilon");
}

// ---- heading operations ----------------------------------------------------------

TEST_F(DocMapTest, DeleteConvertAndSelectAreUndoable) {
  // The reference for every undo: each case must bring the document back to this dump, so that the
  // next case starts from the same text.
  const std::string original = Dump();
  struct Case {
    std::vector<const char16_t*> Selected;
    bool Collapse;
    TCommandId Command;
    std::vector<std::u16string> Left;
    const char* Why;
  } const cases[] = {
      {{u"Beta"}, false, 6570, {u"Alpha", u"Gamma", u"Delta", u"_textless heading_", u"Epsilon"}, "heading only"},
      {{u"Gamma"}, true, 6570, {u"Alpha", u"Beta", u"_textless heading_", u"Epsilon"},
       "a collapsed heading takes its hidden descendants"},
      {{u"Beta", u"Epsilon"}, false, 6571, {u"Alpha", u"Gamma", u"Delta", u"_textless heading_"},
       "with body text"},
      {{u"Delta", u"Alpha"}, false, 6575, {u"Beta", u"Gamma", u"_textless heading_", u"Epsilon"}, "to body text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Why);
    // The collapse mark decides how much a delete takes. With Gamma collapsed, Delta goes too,
    // while the textless heading stays because it is on Gamma's own level.
    Items()[ItemOf(u"Gamma")].Collapsed = c.Collapse ? 1 : 0;
    ClearDocMapItemMarks(Items());
    for (const char16_t* t : c.Selected) Items()[ItemOf(t)].Selected = 1;
    ASSERT_TRUE(CommandManager().IsEnabled(c.Command));
    CommandManager().Execute(c.Command);
    Run();
    EXPECT_EQ(Texts(), c.Left);
    const std::string after = Dump();
    Undo();
    EXPECT_EQ(Dump(), original);
    Redo();
    EXPECT_EQ(Dump(), after);
    // The second undo follows the redo and leaves the original text for the next case.
    Undo();
    // The collapse mark is view state that undo is not relied on to restore, so it is cleared by
    // hand.
    Items()[ItemOf(u"Gamma")].Collapsed = 0;
  }
  // The body of a heading deleted with it: "body b" went with Beta.
  SelectOnly({u"Beta"});
  CommandManager().Execute(6571);
  Run();
  // A find result of 0 would mean that a paragraph begins with these words. Any other result, npos
  // included, passes.
  for (std::int32_t p = 0; p < Doc->GetParCount(); ++p) EXPECT_NE(ParText(p).find(u"body b"), 0u);
  Undo();

  SelectOnly({u"Beta"});
  CommandManager().Execute(6581);
  Run();
  ASSERT_EQ(Doc->Selection->GetCount(), 1);
  EXPECT_EQ(Doc->Selection->GetItem(0)->StartPos.Par, ParOf(u"Beta"));
  // The selection covers the heading and its body: Beta is paragraph 2, "body b" is 3 and Gamma is
  // 4, so the end lies in paragraph 3.
  EXPECT_EQ(Doc->Selection->GetItem(0)->EndPos.Par, ParOf(u"Gamma") - 1);
  EXPECT_EQ(Doc->Caret.Par, ParOf(u"Beta"));
}

TEST_F(DocMapTest, PromoteAndDemoteKeepToTheLevelsShown) {
  const std::string original = Dump();
  SelectOnly({u"Beta", u"Alpha"});
  // One heading at the top level blocks the command for the whole selection, although Beta alone
  // could be promoted. The reason text takes no command, so it is read right after the query it
  // belongs to.
  EXPECT_FALSE(CommandManager().IsEnabled(6582));
  EXPECT_EQ(CommandManager().GetDisabledReasonText(),
            "some of the selected headings are of level 1, and can't be promoted even further");
  SelectOnly({u"Beta", u"Delta"});
  ASSERT_TRUE(CommandManager().IsEnabled(6582));
  CommandManager().Execute(6582);
  Run();
  EXPECT_EQ(Items()[ItemOf(u"Beta")].Level, 0);
  EXPECT_EQ(Items()[ItemOf(u"Delta")].Level, 1);
  Undo();
  EXPECT_EQ(Dump(), original);

  CommandManager().Execute(6522);  // levels 1 to 3
  Run();
  SelectOnly({u"Delta"});
  // The limit is the deepest level shown, not the deepest possible one: demoted to level 4, Delta
  // would vanish from the map.
  EXPECT_FALSE(CommandManager().IsEnabled(6583));
  EXPECT_EQ(CommandManager().GetDisabledReasonText(),
            "some of the selected headings are of level 3, and can't be demoted even further");

  Doc = Open("{\\rtf1\\ansi Plain\\par}");
  // The first value is added to 6520 to choose the levels shown. The wording changes with it: one
  // style is named alone, two are joined by "or", and four are given as a range.
  const std::pair<std::int32_t, std::string> empty[] = {
      {0, "the document contains no paragraphs associated with the \"Heading 1\" style"},
      {1, "the document contains no paragraphs associated with the \"Heading 1\" or \"Heading 2\" style"},
      {3, "the document contains no paragraphs associated with the \"Heading 1\"..\"Heading 4\" style"},
  };
  for (const auto& [levels, reason] : empty) {
    CommandManager().Execute(6520 + levels);
    Run();
    EXPECT_FALSE(CommandManager().IsEnabled(6570));
    EXPECT_EQ(CommandManager().GetDisabledReasonText(), reason);
  }
}

// ---- drags -----------------------------------------------------------------------

TEST_F(DocMapTest, AMoveDragCarriesHeadingBlocksToTheDropRow) {
  const std::string original = Dump();
  const POINT from = TextPoint(u"Epsilon");
  Send(WM_LBUTTONDOWN, MK_LBUTTON, from);
  // Two pixels are too few to start a drag, so the press and release stay a click and no operation
  // is recorded.
  Send(WM_MOUSEMOVE, MK_LBUTTON, POINT{from.x, from.y - 2});
  EXPECT_FALSE(Map()->Dragging) << "below the threshold";
  Send(WM_LBUTTONUP, 0, from);
  Run();
  EXPECT_EQ(Doc->HistoryIndex, -1);

  // Beta and Epsilon, round Gamma's row: both arrive there, in order, with
  // their body text.
  SelectOnly({u"Beta", u"Epsilon"});
  // The press is on a selected heading, so the whole selection is dragged. The drop is before
  // Gamma, where Beta's block already ends. Only Epsilon and "body e" really move, from 7 and 8 to
  // 4 and 5, which is why the caret is expected in paragraph 4.
  Drag(TextPoint(u"Epsilon"), TextPoint(u"Gamma", 3));
  std::vector<std::u16string> pars;
  for (std::int32_t p = 0; p <= Doc->GetStoryLastPar(StoryMain); ++p) pars.push_back(ParText(p));
  // Fatal on failure, because the comparison below takes the first nine elements.
  ASSERT_GE(pars.size(), 9u);
  EXPECT_EQ(std::vector<std::u16string>(pars.begin(), pars.begin() + 9),
            (std::vector<std::u16string>{u"Alpha", u"body a", u"Beta", u"body b", u"Epsilon", u"body e",
                                         u"Gamma", u"Delta", u""}));
  EXPECT_EQ(Doc->Caret.Par, 4) << "at the first heading moved";
  const std::string moved = Dump();
  Undo();
  EXPECT_EQ(Dump(), original);
  Redo();
  EXPECT_EQ(Dump(), moved);
  Undo();

  // A drop on its own block or right after it changes nothing.
  const std::int32_t history = Doc->HistoryIndex;
  SelectOnly({u"Beta"});
  Drag(TextPoint(u"Beta"), POINT{TextPoint(u"Beta").x, TextPoint(u"Beta").y + Map()->RowHeight / 3});
  EXPECT_EQ(Doc->HistoryIndex, history);
  // Dropping on Gamma's row means before Gamma, which is right behind Beta's own block.
  Drag(TextPoint(u"Beta"), TextPoint(u"Gamma"));
  EXPECT_EQ(Doc->HistoryIndex, history);
  // A collapsed branch dropped right after itself: its headings move in
  // turn and end where they were.
  Click(TextPoint(u"Gamma"));
  Click(BoxPoint(u"Gamma"));
  // Taken after the collapse, since hiding Delta moves this row up.
  const POINT after = TextPoint(u"_textless heading_");
  // The middle of the row less half its height plus 1 is just inside its top edge: for a height of
  // 20, one pixel below the top. The drop place is then before this heading.
  Drag(TextPoint(u"Gamma"), POINT{after.x, after.y - Map()->RowHeight / 2 + 1});
  EXPECT_EQ(Doc->HistoryIndex, history);
  Click(BoxPoint(u"Gamma"));

  // Escape (a cancel) during the drag drops nothing.
  Drag(TextPoint(u"Beta"), TextPoint(u"Alpha"), false);
  EXPECT_TRUE(Map()->Dragging);
  Map()->PerformMessage(WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(Map()->Dragging);
  // The release still arrives after the cancel, and it must not be taken for a drop.
  Send(WM_LBUTTONUP, 0, TextPoint(u"Alpha"));
  Run();
  EXPECT_EQ(Doc->HistoryIndex, history);
}

TEST_F(DocMapTest, ADropAtTheEndAfterASectionBreakLeavesAnEmptyParagraph) {
  Doc = Open("{\\rtf1\\ansi\\pard\\outlinelevel0 Alpha\\par\\pard text\\sect\\pard\\outlinelevel0 Beta\\par"
             "\\pard last\\par}");
  const std::int32_t lastBefore = Doc->GetStoryLastPar(StoryMain);
  SelectOnly({u"Alpha"});
  const std::int32_t rows = static_cast<std::int32_t>(Map()->Rows.size());
  POINT end = TextPoint(u"Beta");
  // One row below the last heading is past all rows, which stands for the end of the document.
  end.y += Map()->RowHeight;
  Drag(TextPoint(u"Alpha"), end);
  EXPECT_EQ(Map()->Rows.size(), static_cast<std::size_t>(rows));
  const std::int32_t last = Doc->GetStoryLastPar(StoryMain);
  // The paragraph "text" carries the section break and moves to the end with Alpha. The main text
  // may not end in a section break, so an empty paragraph is added behind it, and the undo must
  // remove that one as well.
  EXPECT_EQ(last, lastBefore + 1);
  EXPECT_EQ(ParText(last), u"") << "an empty paragraph ends the main text";
  EXPECT_NE(Doc->GetPar(last - 1)->GetSectionBreak(), nullptr);
  EXPECT_EQ(ParText(0), u"Beta");
  Undo();
  EXPECT_EQ(Doc->GetStoryLastPar(StoryMain), lastBefore);
  EXPECT_EQ(ParText(0), u"Alpha");
}

TEST_F(DocMapTest, ALevelDragKeepsToTheAllowedLevels) {
  const std::string original = Dump();
  const std::int32_t indent = DocMapGeometry().LevelIndent;
  // The drag starts on an unselected heading: it is clicked first and
  // becomes current. The moves are sent one by one, as the confined
  // pointer would.
  const POINT from = TextPoint(u"Gamma");
  // Sideways distance in whole levels, always measured from the press point. After the move to
  // -20, to(1) therefore gives level 1 + 1 = 2 and not a step from where the pointer was.
  auto to = [&](std::int32_t Levels) { return POINT{from.x + Levels * indent, from.y}; };
  Send(WM_LBUTTONDOWN, MK_LBUTTON, from);
  Send(WM_MOUSEMOVE, MK_LBUTTON, to(1));
  ASSERT_TRUE(Map()->Dragging);
  EXPECT_EQ(Map()->DragKind, 1);
  EXPECT_EQ(Items().Current, ItemOf(u"Gamma"));
  Send(WM_MOUSEMOVE, MK_LBUTTON, to(20));
  // Gamma has level 1 counted from zero, so 21 is cut to 8. The hint counts from one and says 9.
  EXPECT_EQ(Items()[ItemOf(u"Gamma")].NewLevel, 8) << "not past the deepest level";
  ASSERT_NE(Map()->LevelHintWindow, nullptr);
  EXPECT_EQ(Map()->LevelHintWindow->HintText, u"Level 9");
  Send(WM_MOUSEMOVE, MK_LBUTTON, to(-20));
  EXPECT_EQ(Items()[ItemOf(u"Gamma")].NewLevel, 0) << "not above level 1";
  Send(WM_MOUSEMOVE, MK_LBUTTON, to(1));
  EXPECT_EQ(Map()->LevelHintWindow->HintText, u"Level 3");
  Send(WM_LBUTTONUP, 0, to(1));
  Run();
  EXPECT_EQ(Items()[ItemOf(u"Gamma")].Level, 2);
  EXPECT_EQ(Doc->Caret.Par, ParOf(u"Gamma"));
  Undo();
  EXPECT_EQ(Dump(), original);

  // Two levels dragged: no read-out.
  Click(TextPoint(u"Beta"));
  Click(TextPoint(u"Delta"), MK_CONTROL);
  // The hint window remains from the first drag with its old text. It is emptied so that any text
  // found later must come from this drag.
  Map()->LevelHintWindow->HintText.clear();
  const POINT beta = TextPoint(u"Beta");
  Send(WM_LBUTTONDOWN, MK_LBUTTON, beta);
  Send(WM_MOUSEMOVE, MK_LBUTTON, POINT{beta.x + indent, beta.y});
  Send(WM_MOUSEMOVE, MK_LBUTTON, POINT{beta.x + indent + 2, beta.y});
  Send(WM_LBUTTONUP, 0, POINT{beta.x + indent + 2, beta.y});
  Run();
  EXPECT_TRUE(Map()->LevelHintWindow->HintText.empty());
  // Both headings move by one level and keep their distance: Beta goes from 1 to 2 and Delta from
  // 2 to 3. The two extra pixels are no further level.
  EXPECT_EQ(Items()[ItemOf(u"Beta")].Level, 2);
  EXPECT_EQ(Items()[ItemOf(u"Delta")].Level, 3);

  // "1 only": a sideways drag starts nothing.
  CommandManager().Execute(6520);
  Run();
  const std::int32_t history = Doc->HistoryIndex;
  const POINT alpha = TextPoint(u"Alpha");
  Send(WM_LBUTTONDOWN, MK_LBUTTON, alpha);
  Send(WM_MOUSEMOVE, MK_LBUTTON, POINT{alpha.x + 3 * indent, alpha.y});
  EXPECT_FALSE(Map()->Dragging);
  Send(WM_LBUTTONUP, 0, alpha);
  Run();
  EXPECT_EQ(Doc->HistoryIndex, history);
}

TEST_F(DocMapTest, OneRowDoesNotMoveAndTheTimerScrollsALongMap) {
  Doc = Open("{\\rtf1\\ansi\\pard\\outlinelevel0 Only\\par\\pard body\\par}");
  Drag(TextPoint(u"Only"), POINT{TextPoint(u"Only").x, TextPoint(u"Only").y + 40}, false);
  EXPECT_FALSE(Map()->Dragging) << "fewer than two rows";
  Map()->PerformMessage(WM_CANCELMODE, 0, 0);

  std::string rtf = "{\\rtf1\\ansi";
  for (int i = 0; i < 80; ++i) rtf += "\\pard\\outlinelevel0 Heading " + std::to_string(i) + "\\par";
  Doc = Open(rtf + "}");
  ASSERT_TRUE(Map()->VBarShown);
  Drag(TextPoint(u"Heading 0"), POINT{TextPoint(u"Heading 0").x, Map()->GetClientHeight() + 30}, false);
  ASSERT_TRUE(Map()->Dragging);
  EXPECT_TRUE(Map()->AutoScrolling);
  // Read after the drag has run, so the check counts only the one step made by the message below.
  const std::int32_t top = Items().TopRow;
  // The timer message is sent by hand, so the test gets a scroll step without waiting for the
  // clock.
  Map()->PerformMessage(WM_TIMER, DocMapAutoScrollTimer, 0);
  EXPECT_EQ(Items().TopRow, top + 1) << "a row down, the pointer being below";
  Map()->PerformMessage(WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(Map()->AutoScrolling);
}

// ---- how the map looks ------------------------------------------------------------

TEST_F(DocMapTest, TheMapLooksGolden) {
  // A fixed width keeps the pictures independent of the board's default width.
  GetControlBoard()->SetBounds(GetControlBoard()->Left, GetControlBoard()->Top, 200, GetControlBoard()->Height);
  Run();
  auto expect = [&](const std::string& Name) {
    Map()->Repaint();
    Pump();
    cairo_surface_t* image = golden::Crop(GetMainForm()->Handle, Map()->Handle);
    // The rows only: the page's height follows the main window.
    cairo_surface_t* rows = cairo_surface_create_for_rectangle(image, 0, 0, cairo_image_surface_get_width(image), 150);
    // The cut-out is only a view into the larger image. Painting it into an image surface of its
    // own gives the comparison a plain picture of exactly 150 lines. All three surfaces are
    // released below, the view before the image it looks into.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(image), 150);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, rows, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    golden::Expect(copy, Name);
    cairo_surface_destroy(copy);
    cairo_surface_destroy(rows);
    cairo_surface_destroy(image);
  };
  // Expanded, the first heading current and selected.
  expect("docmap-expanded.png");
  // Gamma collapsed and current, Beta selected as well.
  Click(TextPoint(u"Gamma"));
  Click(BoxPoint(u"Gamma"));
  Click(TextPoint(u"Beta"), MK_CONTROL);
  // The Ctrl click made Beta current. This brings the current mark back to Gamma while both stay
  // selected.
  Map()->UpdateLayout(ItemOf(u"Gamma"));
  expect("docmap-collapsed-selection.png");
  // A move-drag's drop band before Epsilon.
  const POINT from = TextPoint(u"Beta");
  Send(WM_LBUTTONDOWN, MK_LBUTTON, from);
  // Two moves, one pixel apart, just inside the top of Epsilon's row: the first starts the drag
  // and the second is handled with the drag already running.
  Send(WM_MOUSEMOVE, MK_LBUTTON, POINT{from.x, TextPoint(u"Epsilon").y - Map()->RowHeight / 2 + 1});
  Send(WM_MOUSEMOVE, MK_LBUTTON, POINT{from.x, TextPoint(u"Epsilon").y - Map()->RowHeight / 2 + 2});
  expect("docmap-drop-band.png");
  // Ends the drag without a drop, so the document and the selection of Beta and Gamma are
  // unchanged for the next picture.
  Map()->PerformMessage(WM_CANCELMODE, 0, 0);
  // A level-drag of Beta and Gamma one level deeper.
  const POINT gamma = TextPoint(u"Gamma");
  Send(WM_LBUTTONDOWN, MK_LBUTTON, gamma);
  Send(WM_MOUSEMOVE, MK_LBUTTON, POINT{gamma.x + DocMapGeometry().LevelIndent, gamma.y});
  Send(WM_MOUSEMOVE, MK_LBUTTON, POINT{gamma.x + DocMapGeometry().LevelIndent + 1, gamma.y});
  // Beta was not pressed but is selected, so it must follow Gamma from level 1 to 2. Checked
  // first, so that a picture of a drag that never started is not compared.
  ASSERT_EQ(Items()[ItemOf(u"Beta")].NewLevel, 2);
  expect("docmap-level-drag.png");
  Map()->PerformMessage(WM_CANCELMODE, 0, 0);
}

}  // namespace
