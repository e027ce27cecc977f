// The view commands on a loaded document, with the main window and the
// document windows played by a scripted stand-in.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/history/Operation.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/ParamCommands.h"
#include "ui/commands/ViewCommandHooks.h"
#include "ui/commands/ViewCommands.h"

using namespace cmdtest;

namespace {

// The main window and its document windows as the view commands see them.
struct TFakeShell {
  // The answer to the FullScreen hook. Tests also set it directly when they want the state without
  // running the command that switches it.
  bool FullScreen = false;
  std::vector<bool> MainFullScreenCalls;
  std::vector<TDoc*> Windows;
  // The value 2 means maximized and 0 normal, as the two placement hooks translate it. A window
  // that was never entered reads as 0, because the map's index operator creates the missing entry.
  std::map<TDoc*, std::uint8_t> States;
  std::map<TDoc*, RECT> Bounds;
  std::vector<TDoc*> Activated;
  // A log, in order, of the hooks that have no other state to check, so that tests can compare
  // which were called and how often.
  std::vector<std::string> Calls;
  std::int32_t MouseTool = 0;
  bool ZoomBoxShown = false;

  // Each hook that uses the shell holds a pointer to this object, so the hooks must be replaced
  // before it is destroyed. Hooks not set here stay as the fixture left them, and single tests
  // fill in the ones they need.
  void Install() {
    TViewCommandHooks& h = ViewCommandHooks();
    h.FullScreen = [this] { return FullScreen; };
    h.SetMainWindowFullScreen = [this](bool On) {
      FullScreen = On;
      MainFullScreenCalls.push_back(On);
    };
    h.DocumentWindows = [this] { return Windows; };
    h.OpenDocuments = [this] { return Windows; };
    h.WindowState = [this](TDoc* D) { return States[D]; };
    h.SetWindowState = [this](TDoc* D, std::uint8_t S) { States[D] = S; };
    h.GetPlacement = [this](TDoc* D, WINDOWPLACEMENT& P) {
      P.showCmd = States[D] == 2 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
      P.rcNormalPosition = Bounds[D];
      return true;
    };
    // Reads the same two members that GetPlacement fills, so a placement that is saved and set
    // again restores both bounds and state. Any show command other than maximized counts as
    // normal.
    h.SetPlacement = [this](TDoc* D, const WINDOWPLACEMENT& P) {
      Bounds[D] = P.rcNormalPosition;
      States[D] = P.showCmd == SW_SHOWMAXIMIZED ? 2 : 0;
    };
    h.ActivateDocument = [this](TDoc* D) { Activated.push_back(D); };
    h.MouseTool = [this] { return MouseTool; };
    h.DropDownZoomBox = [this] {
      Calls.push_back("zoom box");
      return ZoomBoxShown;
    };
    h.BandVisible = [] { return true; };
    h.RelayoutAll = [this] { Calls.push_back("relayout all"); };
    h.RepaintDocument = [this](TDoc*) { Calls.push_back("repaint"); };
    h.ApplyToolbarLayout = [this] { Calls.push_back("toolbar layout"); };
  }
};

// Runs the view commands against the scripted shell. The options, the two sets of bars and the
// hooks are shared beyond a single test, so they are copied before anything changes them and put
// back at the end.
class ViewCommands : public TCommandTest {
 protected:
  void SetUp() override {
    TCommandTest::SetUp();
    savedView = Options.View;
    savedWindowBars = OptionsHolder().WindowBars;
    savedPreviewBars = OptionsHolder().PreviewBars;
    savedHooks = ViewCommandHooks();
    // Starts from empty hooks so that none set elsewhere is left in place. It has to come after
    // the copy is saved and before Install, whose hooks it would wipe out.
    ViewCommandHooks() = TViewCommandHooks{};
    shell.Install();
    PlugViewCommands(Commands());
    PlugParamCommands(Commands());
  }
  void TearDown() override {
    // Takes out the handlers of the whole id range the tests use. A handler plugged outside it,
    // such as 700 in the pick tool test, must be unplugged by the test itself.
    Commands().Unplug(6000, 8999);
    Options.View = savedView;
    OptionsHolder().WindowBars = savedWindowBars;
    OptionsHolder().PreviewBars = savedPreviewBars;
    // The hooks point into the shell member, so they are replaced here while the shell still
    // exists.
    ViewCommandHooks() = savedHooks;
    TCommandTest::TearDown();
  }

  TFakeShell shell;

 private:
  TViewOptions savedView;
  TBarsChoice savedWindowBars, savedPreviewBars;
  TViewCommandHooks savedHooks;
};

const char* const twoParagraphs = "one\\par two";

}  // namespace

// The expected values amount to two independent bits: 6080 flips 1 and 6081 flips 2. So 6080 leads
// from 2 to 3 and back, while 6081 leads from 3 to 1 and back.
TEST_F(ViewCommands, ScrollBarCommandsStepTheModeOfTheDocumentsView) {
  Open(twoParagraphs);
  struct TCase {
    TCommandId Id;
    std::uint8_t From, To;
    bool Preview;
  } cases[] = {{6080, 2, 3, false}, {6080, 3, 2, false}, {6080, 1, 0, false}, {6080, 0, 1, false},
               {6081, 3, 1, false}, {6081, 1, 3, false}, {6081, 2, 0, false}, {6081, 0, 2, true}};
  for (const TCase& c : cases) {
    doc->PrintPreview = c.Preview ? 1 : 0;
    Options.View.ScrollBars = c.From;
    // The mode runs from 0 to 3, so 9 marks a set that was not written. After the command one set
    // must hold the new mode and the other must still hold 9.
    OptionsHolder().WindowBars.ScrollBars = OptionsHolder().PreviewBars.ScrollBars = 9;
    ASSERT_TRUE(Enabled(c.Id)) << c.Id;
    Run(c.Id);
    EXPECT_EQ(Options.View.ScrollBars, c.To) << c.Id << " from " << int(c.From);
    // Only the set of the document's mode keeps the new value.
    EXPECT_EQ((c.Preview ? OptionsHolder().PreviewBars : OptionsHolder().WindowBars).ScrollBars, c.To);
    EXPECT_EQ((c.Preview ? OptionsHolder().WindowBars : OptionsHolder().PreviewBars).ScrollBars, 9);
  }
  doc->PrintPreview = 0;
  // In mode 2 only the bit of 6081 is set, so that command shows checked and 6080 does not.
  Options.View.ScrollBars = 2;
  EXPECT_EQ(Commands().GetCheckState(6080), csUnchecked);
  EXPECT_EQ(Commands().GetCheckState(6081), csChecked);
}

TEST_F(ViewCommands, TheHorizontalBarIsOfferedOnlyWhenThePagesAreWiderThanTheView) {
  Open(twoParagraphs);
  std::int32_t viewWidth = 500;
  ViewCommandHooks().WidestPage = [](TDoc*) { return 800; };
  // The width is captured by reference, so the assignments below resize the view without a new
  // hook.
  ViewCommandHooks().ViewWidth = [&](TDoc*) { return viewWidth; };
  EXPECT_TRUE(Enabled(6080));
  // A view of 820 is wider than the 800 of the widest page, which leaves nothing to scroll
  // sideways. At 500 the bar is offered again, unless the zoom mode or the wrapped draft view
  // rules it out.
  viewWidth = 820;
  EXPECT_FALSE(Enabled(6080));
  EXPECT_EQ(Reason(), ReasonPageFitsWindow);
  viewWidth = 500;
  doc->ZoomMode = zmTextWidth;
  EXPECT_FALSE(Enabled(6080));
  doc->ZoomMode = zmWholePage;
  EXPECT_TRUE(Enabled(6080));
  doc->ViewMode = vmDraftWrapped;
  EXPECT_FALSE(Enabled(6080));
  EXPECT_EQ(Reason(), 28);
}

TEST_F(ViewCommands, EachDisabledCommandSaysWhy) {
  Open(twoParagraphs);
  struct TCase {
    const char* Situation;
    TCommandId Id;
    std::uint8_t Reason;
  } cases[] = {
      {"preview", 6000, 26},        {"preview", 8110, 26},        {"preview", 6500, 26},
      {"preview", 8100, 26},        {"draft", 6020, 3},           {"draft", 6065, 3},
      {"draft", 6170, 3},           {"draft", 6173, 3},           {"wrapped", 6060, 28},
      {"wrapped", 6171, 28},        {"full screen", 6060, 27},    {"full screen", 6500, 27},
      {"full screen", 6070, 27},    {"full screen", 6140, 27},    {"plain", 7410, 92},
      {"plain", 7350, 92},          {"plain", 8122, 103},         {"plain", 6200, NotAvailableReason},
      {"plain", 8050, 7},           {"plain", 6570, NotAvailableReason}, {"plain", 7300, 92},
      {"no document", 6000, 0},     {"no document", 8999, 0},     {"no document", 7200, 0},
  };
  for (const TCase& c : cases) {
    const std::string s = c.Situation;
    // The document is closed for the last rows only, and opened again should a later row need one,
    // so new rows can be added in any order.
    if (s == "no document") Close();
    else if (!doc) Open(twoParagraphs);
    if (doc) {
      // Preview, view mode and full screen are set anew for every row, so no situation carries
      // over into the next.
      doc->PrintPreview = s == "preview";
      doc->ViewMode = s == "draft" ? vmDraft : s == "wrapped" ? vmDraftWrapped : vmPrintLayout;
    }
    shell.FullScreen = s == "full screen";
    // With no element kept in full screen, the full screen rows are refused with 27. The lines
    // after the loop set two bits and find 6060 and 6500 allowed again.
    Options.View.FS_GUI = 0;
    EXPECT_FALSE(Enabled(c.Id)) << c.Situation << " " << c.Id;
    EXPECT_EQ(Reason(), c.Reason) << c.Situation << " " << c.Id;
  }
  // Full screen lets the elements its option keeps stay.
  Open(twoParagraphs);
  shell.FullScreen = true;
  Options.View.FS_GUI = 0x04 | 0x10;
  EXPECT_TRUE(Enabled(6060));
  EXPECT_TRUE(Enabled(6500));
  // Full screen itself and the Didora Vozo's window need no document.
  Close();
  EXPECT_TRUE(Enabled(7000));
}

TEST_F(ViewCommands, ViewFlagsToggleAndShowChecked) {
  Open(twoParagraphs);
  struct TCase {
    TCommandId Id;
    std::uint16_t Flag;
  } cases[] = {{6000, 0x40}, {6020, 0x20}, {6510, 0x200}, {6131, 0x80}, {6132, 0x400}};
  for (const TCase& c : cases) {
    // Starts every command from no flags at all, so the comparison after the first run shows that
    // it sets its own bit and no other. The second run must bring the value back to 0.
    Options.View.Flags = 0;
    Options.View.DocBar = 1;
    EXPECT_EQ(Commands().GetCheckState(c.Id), csUnchecked) << c.Id;
    Run(c.Id);
    EXPECT_EQ(Options.View.Flags, c.Flag) << c.Id;
    EXPECT_EQ(Commands().GetCheckState(c.Id), csChecked) << c.Id;
    Run(c.Id);
    EXPECT_EQ(Options.View.Flags, 0) << c.Id;
  }
  // Special symbols repaint a maximized document alone, else lay out all.
  shell.Windows = {doc.get()};
  shell.States[doc.get()] = 2;
  // The toggles in the loop above may have logged calls already, and the comparison below expects
  // just the two that follow.
  shell.Calls.clear();
  Run(6000);
  shell.States[doc.get()] = 0;
  Run(6000);
  EXPECT_EQ(shell.Calls, (std::vector<std::string>{"repaint", "relayout all"}));
}

TEST_F(ViewCommands, SwitchingOffTheLastControlBoardPageBringsTheFirstBack) {
  Open(twoParagraphs);
  // Ten pages have a bit each, and a set bit means the page is off. This value, 0x3F7, leaves only
  // page 3 on. The command ids follow the pages, so 6473 is page 3 and 6475 is page 5.
  Options.View.DisabledControlBoardPages = 0x3FF & ~(1u << 3);
  Options.View.ControlBoardTab = 3;
  EXPECT_EQ(Commands().GetCheckState(6473), csChecked);
  Run(6473);
  // Turning off page 3 would leave no page on, so page 0 comes on in its place and the value
  // becomes 0x3FE. The current tab moves along, as it may not stay on a page that is off.
  EXPECT_EQ(Options.View.DisabledControlBoardPages, 0x3FF & ~1u);
  EXPECT_EQ(Options.View.ControlBoardTab, 0);
  EXPECT_EQ(Commands().GetCheckState(6470), csChecked);
  // Switching a page on without a board makes it current; off moves to the first page on.
  Run(6475);
  EXPECT_EQ(Options.View.ControlBoardTab, 5);
  std::vector<std::int32_t> shown;
  CommandRunners().ControlBoardRelayout = [] {};
  // Records the pages the board is told to show. Switching page 5 off must both move the stored
  // tab to 0 and show page 0 exactly once.
  CommandRunners().ControlBoardShowPage = [&](std::int32_t P) { shown.push_back(P); };
  Run(6475);
  EXPECT_EQ(Options.View.ControlBoardTab, 0);
  EXPECT_EQ(shown, std::vector<std::int32_t>{0});
}

TEST_F(ViewCommands, ToolbarCommandsFollowVisibilityAndStyle) {
  Open(twoParagraphs);
  Options.View.Toolbars = 1;
  Options.View.ToolbarStyle = 0;
  Run(6077);
  EXPECT_EQ(Options.View.ToolbarAlign, 2);
  Run(6079);
  EXPECT_EQ(Options.View.ToolbarStyle, 1);
  // The two commands together apply the layout only once.
  EXPECT_EQ(shell.Calls, std::vector<std::string>{"toolbar layout"});
  // Classic toolbars have no alignment; hidden toolbars no style either.
  EXPECT_FALSE(Enabled(6076));
  Run(6070);
  EXPECT_EQ(Options.View.Toolbars, 0);
  // The check mark of 6070 works the other way round from the option: it is checked while the
  // toolbars are hidden.
  EXPECT_EQ(Commands().GetCheckState(6070), csChecked);
  EXPECT_FALSE(Enabled(6078));
  // In full screen without the toolbars, the nested test of 6071 says why.
  Options.View.Toolbars = 1;
  shell.FullScreen = true;
  Options.View.FS_GUI = 0;
  EXPECT_FALSE(Enabled(6078));
  EXPECT_EQ(Reason(), 27);
}

TEST_F(ViewCommands, ZoomPresetsAndTheZoomListBox) {
  Open(twoParagraphs);
  Run(6172);
  EXPECT_EQ(doc->ZoomMode, zmWholePage);
  EXPECT_EQ(Commands().GetCheckState(6172), csChecked);
  Run(6174);
  EXPECT_EQ(doc->ZoomMode, zmFixed);
  EXPECT_EQ(doc->Zoom, 100);
  EXPECT_EQ(Commands().GetCheckState(6174), csChecked);
  Run(6196);
  EXPECT_EQ(doc->Zoom, 110);
  // With the zoom box on no visible toolbar, the Zoom dialog opens.
  int dialogs = 0;
  // Counts how often the dialog opens and reports it as confirmed.
  CommandRunners().ShowZoomDialog = [&] { return ++dialogs > 0; };
  Run(6160);
  EXPECT_EQ(dialogs, 1);
  // The hook now reports that the box dropped down, so the command is done and the count of
  // dialogs must stay at 1.
  shell.ZoomBoxShown = true;
  Run(6160);
  EXPECT_EQ(dialogs, 1);
}

TEST_F(ViewCommands, DocumentMapCommandsNeedHeadingsAndShiftableLevels) {
  Open(twoParagraphs);
  std::int32_t headings = 0;
  bool canShift = false;
  int applied = 0;
  auto& r = CommandRunners();
  r.DocMapHeadingCount = [&] { return headings; };
  // Does nothing, since the test only asks whether 6570 is enabled and never runs it.
  r.DocMapDeleteHeadings = [](bool) {};
  r.DocMapCanShiftLevels = [&](std::int32_t) { return canShift; };
  r.DocMapApplyLevels = [&] { ++applied; };
  // While the document has no headings, the reason depends on the levels shown: 0, 1 and 4 each
  // give their own number.
  for (const auto& [levels, reason] : {std::pair{0, 59}, {1, 60}, {4, 61}}) {
    Options.View.DocMap_Lvls = levels;
    EXPECT_FALSE(Enabled(6570));
    EXPECT_EQ(Reason(), reason);
  }
  CommandHooks().State = [](TShellState S) { return S == TShellState::DocMapLevels ? Options.View.DocMap_Lvls : 0; };
  // The text belongs to the last refused question, 6570 with the option at 4, so no other command
  // may be asked in between. The option counts from 0, which is why 4 reads as "Heading 5", and
  // the text gets it through the State hook set just above.
  EXPECT_EQ(Commands().GetDisabledReasonText(),
            "the document contains no paragraphs associated with the \"Heading 1\"..\"Heading 5\" style");
  headings = 3;
  EXPECT_TRUE(Enabled(6570));
  // A selection holding a level-1 heading cannot be promoted; nothing changes.
  Run(6582);
  EXPECT_FALSE(Enabled(6582));
  EXPECT_EQ(Reason(), 62);
  EXPECT_FALSE(Enabled(6583));
  EXPECT_EQ(Reason(), 63);
  // Running 6582 while the levels can't shift must not reach the runner that applies them.
  EXPECT_EQ(applied, 0);
  canShift = true;
  Run(6583);
  EXPECT_EQ(applied, 1);
  // Levels and text size are options of their own.
  Run(6523);
  EXPECT_EQ(Options.View.DocMap_Lvls, 3);
  EXPECT_EQ(Commands().GetCheckState(6523), csChecked);
  Run(6564);
  EXPECT_EQ(Options.View.DocMap_FntSize, 4);
}

TEST_F(ViewCommands, FullScreenOnAndOffGivesTheWindowsBackTheirPlacements) {
  Open(twoParagraphs);
  TDoc a(true), b(true);
  // Gives a document a fixed place in memory: after a reset, emplace builds the next one at the
  // same address. That makes a new document whose pointer equals that of a closed one.
  std::optional<TDoc> slot;
  slot.emplace(true);
  TDoc* target = doc.get();
  TDoc* inSlot = &*slot;
  shell.Windows = {target, &a, &b, inSlot};
  shell.Bounds = {{target, RECT{0, 0, 300, 200}},
                  {&a, RECT{30, 30, 330, 230}},
                  {&b, RECT{60, 60, 360, 260}},
                  {inSlot, RECT{90, 90, 390, 290}}};
  // A copy to compare with later, since the command and the test both change the shell's map.
  const auto before = shell.Bounds;
  Run(7000);
  EXPECT_TRUE(shell.FullScreen);
  EXPECT_EQ(Commands().GetCheckState(7000), csChecked);
  EXPECT_EQ(FullScreenPlacements().size(), 4u);
  // The target's window fills the screen.
  EXPECT_EQ(shell.States[target], 2);
  // Meanwhile one window closes, another opens, one moves, and one closes
  // while a new document takes its place in memory.
  TDoc c(true);
  slot.reset();
  slot.emplace(true);
  // The case at the end rests on this: the new document must have the old one's address, so that
  // the pointer alone can't tell them apart.
  ASSERT_EQ(&*slot, inSlot);
  shell.Windows = {target, &b, &c, inSlot};
  // A move made during full screen is undone: this window's left edge goes from 5 back to the 60
  // it had before.
  shell.Bounds[&b] = RECT{5, 5, 50, 50};
  shell.Bounds[&c] = RECT{7, 7, 70, 70};
  shell.Bounds[inSlot] = RECT{9, 9, 90, 90};
  Run(7000);
  EXPECT_FALSE(shell.FullScreen);
  // The main window is switched once each way.
  EXPECT_EQ(shell.MainFullScreenCalls, (std::vector<bool>{true, false}));
  for (TDoc* d : {target, &b}) {
    EXPECT_EQ(shell.Bounds[d].left, before.at(d).left);
    EXPECT_EQ(shell.Bounds[d].bottom, before.at(d).bottom);
    EXPECT_EQ(shell.States[d], 0);
  }
  EXPECT_EQ(shell.Bounds[&c].left, 7);
  // The new document keeps its own 9. Getting 90 would mean it had been handed the placement of
  // the closed document whose address it took over.
  EXPECT_EQ(shell.Bounds[inSlot].left, 9);
  EXPECT_EQ(shell.Activated, std::vector<TDoc*>{target});
}

TEST_F(ViewCommands, FullScreenKeepsOneMaximizedWindowMaximizedAndEndsThePickTool) {
  Open(twoParagraphs);
  shell.Windows = {doc.get()};
  shell.States[doc.get()] = 2;
  std::vector<std::uint8_t> states;
  // Replaces the shell's hook with one that also records the order of the states. It still updates
  // the shell's map, which the other hooks read.
  ViewCommandHooks().SetWindowState = [&](TDoc* D, std::uint8_t S) {
    states.push_back(S);
    shell.States[D] = S;
  };
  TCommandHandler normalTool;
  TCommandId ran = 0;
  normalTool.Execute = [&](TCommandManager&, TCommandId Id) { ran = Id; };
  Commands().Plug(700, normalTool);
  shell.MouseTool = 6;
  Options.View.FS_GUI = 0;
  Run(7000);
  // The maximized window is first set to normal and then maximized again, so looking at the final
  // state alone would not show the step between.
  EXPECT_EQ(states, (std::vector<std::uint8_t>{0, 2, 2}));
  EXPECT_EQ(ran, 700);
  // The handler writes to a local variable of this test, so it must not stay plugged after the
  // test ends.
  Commands().Unplug(700, 700);
  Run(7000);
}

TEST_F(ViewCommands, ViewsAndSpotlight) {
  Open(twoParagraphs);
  Run(8100);
  EXPECT_EQ(doc->ViewMode, vmDraft);
  EXPECT_EQ(Commands().GetCheckState(8100), csChecked);
  Run(8101);
  EXPECT_EQ(doc->ViewMode, vmPrintLayout);
  // The settings dialog first when the option asks for it: Cancel changes nothing.
  bool ok = false;
  int asked = 0;
  CommandRunners().ShowSpotlightDialog = [&] {
    ++asked;
    return ok;
  };
  // With this bit set, 8120 asks through the dialog before it turns the spotlight on. The first
  // run answers no and leaves it off, the second answers yes.
  Options.View.Spotlight = 0x80;
  Run(8120);
  EXPECT_EQ(doc->SpotlightOn, 0);
  ok = true;
  Run(8120);
  EXPECT_EQ(doc->SpotlightOn, 1);
  EXPECT_EQ(Commands().GetCheckState(8120), csChecked);
  Options.View.Spotlight = 0;
  // 8122 is available only now that the spotlight is on; in a plain document it is refused with
  // 103.
  ASSERT_TRUE(Enabled(8122));
  Run(8122);
  EXPECT_EQ(doc->SpotlightOn, 0);
  // Both questions came from 8120. Turning the spotlight off with 8122 asked nothing.
  EXPECT_EQ(asked, 2);
}

TEST_F(ViewCommands, StatusBarAndRulersKeepTheSetOfTheDocumentsMode) {
  Open(twoParagraphs);
  Options.View.StatusBar = 1;
  Options.View.Ruler = 0;
  // Set to 1 beforehand so that the 0 expected after the command can only come from a write to the
  // preview set.
  OptionsHolder().PreviewBars.StatusBar = 1;
  doc->PrintPreview = 1;
  Run(6140);
  EXPECT_EQ(Options.View.StatusBar, 0);
  EXPECT_EQ(OptionsHolder().PreviewBars.StatusBar, 0);
  // Back in the normal view, the ruler's new value must go to the window's set instead.
  doc->PrintPreview = 0;
  Run(6060);
  EXPECT_EQ(Options.View.Ruler, 1);
  EXPECT_EQ(OptionsHolder().WindowBars.Ruler, 1);
  EXPECT_EQ(Commands().GetCheckState(6060), csChecked);
}

TEST_F(ViewCommands, HeaderAndFooterEditingMovesBetweenAreasAndSections) {
  // Two sections on pages of their own, each with a header. Only the first has a footer, which is
  // the area 7350 switches to.
  Open("{\\header Head one\\par}{\\footer Foot one\\par}Body one\\par\\sect\\sectd{\\header Head two\\par}Body two");
  // The header and footer fields compared below are reached through the pages, so the document has
  // to be laid out first.
  PaginateIfNeeded(*doc);
  ASSERT_GE(doc->Pages->Count, 2);
  TPage* first = doc->Pages->Get<TPage>(0);
  TPage* second = doc->Pages->Get<TPage>(1);
  EXPECT_FALSE(Enabled(7350));
  Run(7200);
  // The edited field is kept as a plain object pointer, so the page's field is converted to the
  // same type before the two are compared.
  ASSERT_EQ(doc->EditedHeaderFooter, static_cast<TObject*>(first->HeaderField));
  EXPECT_EQ(Commands().GetCheckState(7200), csChecked);
  // The first section has no previous one to share with.
  EXPECT_FALSE(Enabled(7340));
  EXPECT_EQ(Reason(), 33);
  Run(7350);
  EXPECT_EQ(doc->EditedHeaderFooter, static_cast<TObject*>(first->FooterField));
  Run(7350);
  EXPECT_EQ(doc->EditedHeaderFooter, static_cast<TObject*>(first->HeaderField));
  // The next section's own header, and back.
  Run(7401);
  EXPECT_EQ(doc->EditedPage, 1);
  EXPECT_EQ(doc->EditedHeaderFooter, static_cast<TObject*>(second->HeaderField));
  // Shows that the step really reached another header: if both pages shared one field, the check
  // above would pass without any move.
  EXPECT_NE(second->HeaderField, first->HeaderField);
  Run(7400);
  EXPECT_EQ(doc->EditedPage, 0);
  // The body text hides and shows again while the header is edited.
  Run(7300);
  EXPECT_TRUE(doc->BodyTextHidden);
  EXPECT_EQ(Commands().GetCheckState(7300), csChecked);
  Run(7300);
  EXPECT_FALSE(doc->BodyTextHidden);
  Run(7410);
  EXPECT_EQ(doc->EditedHeaderFooter, nullptr);
  EXPECT_FALSE(Enabled(7410));
  // Once editing has ended, the command refuses with the same reason it gives in a document where
  // editing never began.
  EXPECT_EQ(Reason(), 92);
  EXPECT_FALSE(Enabled(7300));
}

TEST_F(ViewCommands, SameAsPreviousLinksAndUnlinksTheSectionsHeader) {
  Open("{\\header Head one\\par}Body one\\par\\sect\\sectd{\\header Head two\\par}Body two");
  PaginateIfNeeded(*doc);
  ASSERT_GE(doc->Pages->Count, 2);
  Run(7200);
  // Goes on to the second section, as the first has no previous one and would refuse 7340.
  Run(7401);
  ASSERT_EQ(doc->EditedPage, 1);
  TSection* second = doc->Sections->Get<TSection>(1);
  ASSERT_TRUE(Enabled(7340));
  // Unchecked because the section has a header of its own. An empty slot in its list of headers is
  // what linked means, and the checks below go by that.
  EXPECT_EQ(Commands().GetCheckState(7340), csUnchecked);
  // Linking asks first: no keeps the section's own header.
  host.Answer = mrNo;
  Run(7340);
  EXPECT_NE(second->HeadersFooters[hfOddHeader], nullptr);
  host.Answer = mrYes;
  Run(7340);
  EXPECT_EQ(second->HeadersFooters[hfOddHeader], nullptr);
  EXPECT_EQ(doc->GetOperation(doc->HistoryIndex)->UndoName, unSameAsPrevious);
  // And unlinked again: a copy of the header shown, edited from now on.
  Run(7340);
  TField* own = second->HeadersFooters[hfOddHeader];
  ASSERT_NE(own, nullptr);
  // The editing must move to the new field as well, or further changes would go to the header of
  // the first section, which the last check shows to be a separate object.
  EXPECT_EQ(doc->EditedHeaderFooter, static_cast<TObject*>(own));
  EXPECT_NE(own, doc->Sections->Get<TSection>(0)->HeadersFooters[hfOddHeader]);
}

TEST_F(ViewCommands, FullScreenEndsSideBySideAndAsksForItAgain) {
  Open(twoParagraphs);
  TDoc other(true);
  shell.Windows = {doc.get(), &other};
  TSideBySideState pair;
  pair.First = doc.get();
  pair.Second = &other;
  std::vector<std::pair<TDoc*, TDoc*>> requested;
  // The hook hands out the address of this local pair, so what the command clears through
  // SetSideBySide can be read from it directly.
  ViewCommandHooks().SideBySide = [&] { return &pair; };
  ViewCommandHooks().SetSideBySide = [&](TDoc* A, TDoc* B) {
    pair.First = A;
    pair.Second = B;
  };
  ViewCommandHooks().RequestSideBySide = [&](TDoc* A, TDoc* B) { requested.emplace_back(A, B); };
  Run(7000);
  EXPECT_EQ(pair.First, nullptr);
  // The same two documents are asked for once and in the same order, so the command must remember
  // them before the pair is cleared.
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0].first, doc.get());
  EXPECT_EQ(requested[0].second, &other);
  // Not maximized: the pair is arranged again instead.
  EXPECT_NE(shell.States[doc.get()], 2);
  // Leaves full screen while the second document and the pair still exist, since the hooks refer
  // to both.
  Run(7000);
}
