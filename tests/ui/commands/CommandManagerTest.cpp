/*
 * Checks how a command manager runs commands, decides whether they are enabled and reports their
 * check marks. The fixture replaces the global command hooks with lambdas that read its own
 * fields, so a test switches the active document or the mouse tool by assigning a field and then
 * asks the manager again. Handlers plugged by id record each run or refuse with a reason. Expected
 * answers are mostly literal ids and numbers, so renumbering a command or a reason means changing
 * them here too.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/utils/Utils.h"
#include "document/model/Selection.h"
#include "platform/window/WinUser.h"
#include "tests/document/TextDocFixture.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/framework/controls/Messages.h"

namespace {

// A fresh manager with hooks that record what the common steps do.
struct TManagerTest : ::testing::Test {
  TCommandManager m;
  // Not owned: the ActiveDoc hook returns whatever this holds at the time of the call, so a test
  // may repoint it between two checks.
  TDoc* active = nullptr;
  int hidden = 0, previewsEnded = 0, mouseTool = 0;
  std::vector<TCommandId> ran;
  TCharFormat brushChar = DefaultCharFormat;

  // The hooks are reset before the lambdas go in, so nothing plugged by an earlier test stays.
  // States other than MouseTool answer 0.
  void SetUp() override {
    auto& h = CommandHooks();
    h = TCommandHooks{};
    h.ActiveDoc = [this] { return active; };
    h.HideTransientPopups = [this] { ++hidden; };
    h.EndLocationPreview = [this](TDoc*) { ++previewsEnded; };
    h.State = [this](TShellState s) { return s == TShellState::MouseTool ? mouseTool : 0; };
    h.BrushCharFormat = [this] { return &brushChar; };
  }
  // The hooks are global and their lambdas capture this fixture, some also locals of a test, so
  // they must be gone before the fixture is destroyed.
  void TearDown() override { CommandHooks() = TCommandHooks{}; }

  // The handler gets no IsEnabled function, which leaves the command enabled, so Execute reaches
  // the recorder.
  void PlugRecorder(TCommandId Id) {
    TCommandHandler h;
    h.Execute = [this](TCommandManager&, TCommandId I) { ran.push_back(I); };
    m.Plug(Id, h);
  }
};

TEST_F(TManagerTest, StartsWithTheRebuildFlagsAndNoTarget) {
  // 225 is 0xE1, so bit 0x01, the one that has the next paste test read the clipboard, is set from
  // the start.
  EXPECT_EQ(m.StateFlags(), 225u);
  EXPECT_EQ(m.PasteTableKind, 255);
  EXPECT_EQ(m.GetTargetDoc(), nullptr);
  EXPECT_EQ(m.EnabledTestLevel(), -1);
}

TEST_F(TManagerTest, IdOfNoRangeRunsOnlyTheCommonSteps) {
  active = new TDoc(true);
  PlugRecorder(50000);  // never reached: 50000 belongs to no family
  RecordUserActivity();
  EXPECT_TRUE(IsIdleFor(0));
  m.Execute(50000);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(previewsEnded, 1);
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(IsIdleFor(60000));
  delete active;
}

TEST_F(TManagerTest, DisabledCommandRunsNoExecutorButCountsAsActivity) {
  TCommandHandler h;
  h.Execute = [this](TCommandManager&, TCommandId I) { ran.push_back(I); };
  h.IsEnabled = [](TCommandManager& M, TCommandId) {
    M.SetDisabledReason(7);
    return false;
  };
  m.Plug(3300, h);
  m.Execute(3300);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(hidden, 1);
  EXPECT_FALSE(IsIdleFor(60000));
  EXPECT_EQ(m.GetDisabledReasonText(), "nothing is selected in the active document");
  // Plugging the same id again replaces the refusing handler, its IsEnabled included, so the
  // second Execute gets through.
  PlugRecorder(3300);
  m.Execute(3300);
  EXPECT_EQ(ran, std::vector<TCommandId>{3300});
}

TEST_F(TManagerTest, EnabledByRange) {
  struct TCase {
    TCommandId Id;
    bool HasDoc;
    bool Enabled;
    std::uint8_t Reason;
  };
  // Reason is what DisabledReason() must return after the test. A row with HasDoc false and
  // NotAvailableReason got past the document check and failed for want of a handler; a disabled
  // row with reason 0 did not get that far.
  const TCase cases[] = {
      {50000, false, true, 0},    // no range
      {150100, false, false, 0},  // toolbar separator
      {150101, false, false, 0},  // row break
      {150230, false, true, 0},   // Control Board page item
      {150300, false, true, 0},   // menu placeholder
      {3360, true, false, NotAvailableReason},
      {200600, false, false, NotAvailableReason},  // file family: no document needed, nothing plugged
      {203000, false, false, 0},
      {209050, false, false, 0},
      {212200, false, false, 0},
      {215000, false, false, 0},
      {218000, false, true, 0},
  };
  TDoc doc(true);
  for (const TCase& c : cases) {
    active = c.HasDoc ? &doc : nullptr;
    EXPECT_EQ(m.IsEnabled(c.Id), c.Enabled) << c.Id;
    EXPECT_EQ(m.DisabledReason(), c.Reason) << c.Id;
    EXPECT_EQ(m.EnabledTestLevel(), -1);
  }
  // The last row, 218000, is enabled and leaves reason 0, which is also the number of this text. A
  // reason therefore means something only after a test that answered false.
  EXPECT_EQ(m.GetDisabledReasonText(), "there is no active document");
  active = nullptr;
  // An empty handler is enough to enable the id: being plugged counts, and there is no IsEnabled
  // function to refuse.
  m.Plug(200600, TCommandHandler{});
  EXPECT_TRUE(m.IsEnabled(200600));
}

TEST_F(TManagerTest, ParamFormattingAtRowEndAndWithTheBrush) {
  // Paragraph 0 is "Before", 1 and 2 are the first row's cells, 3 is that row's end, and the
  // second row follows in the same way.
  TTextDoc t;
  t.Add("Before");
  t.AddTable(2, 2);
  t.Add("After");
  active = &t.doc;
  m.Plug(209050, TCommandHandler{});
  m.Plug(209150, TCommandHandler{});
  // Set by hand to match where the next selection lies: 1 for the row end, 0 further down for
  // paragraph 0.
  t.doc.CurrentParFormat.InTable = 1;
  SetSelection(t.doc, 3, 0, 3, 1, ssKeepFormat);  // the first row's end
  EXPECT_FALSE(m.IsEnabled(209050));
  EXPECT_EQ(m.DisabledReason(), ReasonRowEndsOnly);
  EXPECT_EQ(m.GetDisabledReasonText(),
            "the selected fragment in the active document contains only \"end of row\" characters");

  t.doc.CurrentParFormat.InTable = 0;
  SetSelection(t.doc, 0, 0, 0, 2, ssKeepFormat);
  EXPECT_TRUE(m.IsEnabled(209050));
  EXPECT_TRUE(m.IsEnabled(209150));
  // Selection and format stay as they were, so the brush alone turns 209150 off while 209050
  // remains enabled.
  mouseTool = MouseToolFormatBrush;
  EXPECT_FALSE(m.IsEnabled(209150));
  EXPECT_EQ(m.DisabledReason(), ReasonFormatBrushOn);
  EXPECT_TRUE(m.IsEnabled(209050));
}

TEST_F(TManagerTest, CustomisingDisablesEverythingWithoutCountingALevel) {
  m.ToolbarCustomizationMode = true;
  // With the mode off, these ids are enabled even without a document, so a false answer here can
  // only come from the customization mode.
  for (TCommandId id : {50000, 218000, 150230}) {
    EXPECT_FALSE(m.IsEnabled(id));
    EXPECT_EQ(m.EnabledTestLevel(), -1);
  }
}

// Enabled tests asking for other ids use deeper levels; the outermost reason
// is the one shown, also when the nesting goes past the eleven levels.
TEST_F(TManagerTest, NestedTestsKeepTheOuterReason) {
  std::vector<int> levels;
  TCommandHandler h;
  h.IsEnabled = [&](TCommandManager& M, TCommandId Id) {
    levels.push_back(M.EnabledTestLevel());
    // Each id asks for the next one: 3000 runs at level 0, 3001 at level 1, and so on until 3011
    // at level 11 answers false without asking further.
    const bool inner = Id < 3011 ? M.IsEnabled(Id + 1) : false;
    // Written after the inner test has returned, so it lands in the right place only if the level
    // was counted back down. Level 0 gets 1 and level 10 gets 11.
    M.SetDisabledReason(static_cast<std::uint8_t>(Id - 3000 + 1));
    return inner;
  };
  m.Plug(3000, 3011, h);
  EXPECT_FALSE(m.IsEnabled(3000));  // twelve levels: 0-11
  EXPECT_EQ(levels.size(), 12u);
  EXPECT_EQ(levels.back(), 11);
  EXPECT_EQ(m.DisabledReason(0), 1);
  EXPECT_EQ(m.DisabledReason(10), 11);
  EXPECT_EQ(m.EnabledTestLevel(), -1);
}

TEST_F(TManagerTest, CheckStatesOfFormats) {
  TTextDoc t;
  t.Add("");
  TPar* p = t.doc.GetPar(0);  // "ab" bold, "cd" plain
  p->Content.Clear();
  // The record before "ab" turns bold on and the one before "cd" turns it off again.
  AppendContentRecord(p->Content, 2, 1);
  p->Content.AppendString("ab");
  AppendContentRecord(p->Content, 2, 0);
  p->Content.AppendString("cd");
  AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
  p->RebuildCharText();
  active = &t.doc;
  SetSelection(t.doc, 0, 0, 0, 4, 0);
  // Offsets 0 to 4 span both runs, hence mixed; 0 to 2 cover only the bold "ab".
  EXPECT_EQ(m.GetCheckState(12120), csMixed);
  SetSelection(t.doc, 0, 0, 0, 2, 0);
  EXPECT_EQ(m.GetCheckState(12120), csChecked);
  EXPECT_EQ(m.GetCheckState(12140), csUnchecked);
  EXPECT_EQ(m.GetCheckState(9080), csChecked);  // left aligned
  EXPECT_EQ(m.GetCheckState(9081), csUnchecked);

  // The brush's format while it is the mouse tool, for its commands only.
  mouseTool = MouseToolFormatBrush;
  // The opposite of the selected "ab", which is bold and not italic, so both checks must flip if
  // the brush's format is the one used.
  brushChar.Bold = 0;
  brushChar.Italic = 1;
  EXPECT_EQ(m.GetCheckState(12120), csUnchecked);
  EXPECT_EQ(m.GetCheckState(12140), csChecked);
  EXPECT_EQ(m.GetCheckState(702), csChecked);
  EXPECT_EQ(m.GetCheckState(700), csUnchecked);
  EXPECT_EQ(m.GetCheckState(15830), csChecked);

  active = nullptr;
  mouseTool = 0;
  EXPECT_EQ(m.GetCheckState(9080), csUnchecked);  // no document: formatting checks are off
  EXPECT_EQ(m.GetCheckState(12345), csUnchecked);
}

TEST_F(TManagerTest, CheckStatesOfTheDocumentView) {
  TDoc doc(true);
  active = &doc;
  struct TCase {
    TCommandId Id;
    std::uint8_t State;
  };
  doc.ViewMode = vmDraftWrapped;
  doc.ZoomMode = zmFixed;
  doc.Zoom = 100;
  for (const TCase& c : {TCase{8100, 1}, TCase{8101, 1}, TCase{8102, 0}, TCase{6174, 0}, TCase{6170, 1},
                         TCase{290, 1}, TCase{8120, 1}, TCase{7200, 1}})
    EXPECT_EQ(m.GetCheckState(c.Id), c.State) << c.Id;
  // Zoom is still 100, so the mode alone moves the check to 6172.
  doc.ZoomMode = zmWholePage;
  EXPECT_EQ(m.GetCheckState(6172), csChecked);
  EXPECT_EQ(m.GetCheckState(6174), csUnchecked);
  // The options pairs: one option checks one of two ids.
  CommandHooks().IsOn = [](TCommandId Id) { return Id == 4534; };
  EXPECT_EQ(m.GetCheckState(4534), csChecked);
  EXPECT_EQ(m.GetCheckState(4535), csUnchecked);
  // The hook answers false for this pair, and then the second id carries the check.
  EXPECT_EQ(m.GetCheckState(5315), csUnchecked);
  EXPECT_EQ(m.GetCheckState(5316), csChecked);
}

TEST_F(TManagerTest, PushedTargetsComeBackInReverse) {
  TDoc a(true), b(true), c(true);
  active = &a;
  m.PushTargetDoc(&b);
  m.PushTargetDoc(&c);
  EXPECT_EQ(m.GetTargetDoc(), &c);
  m.PopTargetDoc();
  EXPECT_EQ(m.GetTargetDoc(), &b);
  m.PopTargetDoc();
  // With the stack empty the target is the active document again, asked for at each call, as the
  // null below shows.
  EXPECT_EQ(m.GetTargetDoc(), &a);
  EXPECT_TRUE(m.TargetStackEmpty());
  active = nullptr;
  EXPECT_EQ(m.GetTargetDoc(), nullptr);
}

TEST_F(TManagerTest, ClipboardMessagesBecomeCommands) {
  TDoc doc(true);
  active = &doc;
  // Four ids get recorders, so a message turned into the wrong one of them would show up in the
  // list.
  for (TCommandId id : {3420, 3340, 3360, 3200}) PlugRecorder(id);
  TMessage paste{WM_PASTE, 0, 0, 0};
  m.HandleClipboardMessage(paste);
  EXPECT_EQ(paste.Result, 1);
  EXPECT_EQ(ran, std::vector<TCommandId>{3360});
  TMessage other{WM_KEYDOWN, 0, 0, 0};
  m.HandleClipboardMessage(other);
  // A message that is no clipboard message keeps its Result of 0 and runs nothing, so the list
  // still holds only the paste.
  EXPECT_EQ(other.Result, 0);
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(TManagerTest, FormatBrushCommandsAreTheFortyThree) {
  EXPECT_EQ(FormatBrushCommands.size(), 43u);
  EXPECT_TRUE(IsFormatBrushCommand(12169));
  EXPECT_TRUE(IsFormatBrushCommand(212500));
  EXPECT_FALSE(IsFormatBrushCommand(12190));
  EXPECT_EQ(DisabledReasonText(104), "there is no open document associated with this number");
  EXPECT_EQ(DisabledReasonText(NotAvailableReason), "it is not available in this version yet");
  EXPECT_EQ(DisabledReasonText(DisabledReasonCount), "");
}

}  // namespace

namespace {

// Check marks of states the shell owns, each row one state and the ids it checks.
TEST_F(TManagerTest, CheckStatesOfTheShell) {
  std::map<TShellState, std::int32_t> states = {{TShellState::MouseTool, 3},        {TShellState::BrowseKind, 12},
                                                {TShellState::ToolbarVisibility, 2}, {TShellState::ToolbarAlign, 1},
                                                {TShellState::ToolbarStyle, 1},      {TShellState::ScrollBars, 2},
                                                {TShellState::DocBarPosition, 4},    {TShellState::DocMapLevels, 3},
                                                {TShellState::DocMapTextStep, 0}};
  // A state absent from the map reads as 0, because operator[] inserts a zero value.
  CommandHooks().State = [&](TShellState S) { return states[S]; };
  // Both ids are on here yet expect no check below: 6505 is checked in place of 6506, and 7000
  // shows the reverse of its option.
  CommandHooks().IsOn = [](TCommandId Id) { return Id == 6506 || Id == 7000; };
  const struct {
    TCommandId Id;
    std::uint8_t State;
  } cases[] = {{703, 0},   {702, 1},   {4242, 0},  {4230, 1},  {6072, 0},  {6071, 1}, {6076, 0}, {6079, 0},
               {6078, 1},  {6080, 1},  {6081, 0},  {6124, 0},  {6120, 1},  {6523, 0}, {6528, 1}, {6560, 0},
               {6505, 1},  {6506, 0},  {7000, 0},  {6000, 1},  {15830, 1}, {290, 1}};
  for (const auto& c : cases) EXPECT_EQ(m.GetCheckState(c.Id), c.State) << c.Id;
  // The value 2 checked 6080 alone; 3 checks 6081 as well.
  states[TShellState::ScrollBars] = 3;
  EXPECT_EQ(m.GetCheckState(6080), csChecked);
  EXPECT_EQ(m.GetCheckState(6081), csChecked);
}

// Line spacing: single only with the "multiple" rule and 240; mixed when
// either field is.
TEST_F(TManagerTest, LineSpacingChecks) {
  TTextDoc t;
  t.Add("a");
  t.Add("b");
  active = &t.doc;
  for (std::int32_t i = 0; i < 2; ++i) {
    t.doc.GetPar(i)->EditParFormat().LineMultiple = 1;
    // With the multiple rule 240 is one line, so 360 is one and a half lines.
    t.doc.GetPar(i)->EditParFormat().LineSpacing = 360;
  }
  SetSelection(t.doc, 0, 0, 1, 1, 0);
  EXPECT_EQ(m.GetCheckState(9200), csChecked);
  EXPECT_EQ(m.GetCheckState(9180), csUnchecked);
  // Paragraph 0 keeps 360, so the selection now holds two spacings and both ids answer mixed.
  t.doc.GetPar(1)->EditParFormat().LineSpacing = 480;
  SetSelection(t.doc, 0, 0, 1, 1, 0);
  EXPECT_EQ(m.GetCheckState(9200), csMixed);
  EXPECT_EQ(m.GetCheckState(9220), csMixed);
}

}  // namespace
