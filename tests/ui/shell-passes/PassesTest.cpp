// The update pass, the idle pass and the main window's timers on the fake
// clock: the contextual toolbars, the auto-hiding band's zones, the pass that
// waits for an operation, one queued message per pass, counting in slices
// with its cache, the writing target, and background pagination.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/Editing.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/system/SystemTime.h"
#include "ui/commands/CommandManager.h"
#include "ui/shell/passes/Counting.h"
#include "operations/LocationPreview.h"
#include "ui/shell/passes/IdlePass.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/passes/Timers.h"
#include "ui/shell/passes/UpdatePass.h"
#include "tests/support/TableHelpers.h"

namespace {

// The fake clock; the passes' own readings of it move it on by Step ms
// each, so that work measured in time slices takes time.
struct TTickingClock {
  // Milliseconds that one reading costs. At 0 time stands still during a pass, so only
  // AdvanceClock or a hook that calls AdvanceFakeClock moves it.
  std::uint64_t Step = 0;
  void AdvanceClock(std::uint64_t Ms) { AdvanceFakeClock(Ms); }
  // Returns the time from before the step, so the first reading of a pass still sees exactly the
  // moment the test has set. With Step at 5, readings starting at t give t, t+5, t+10 and so on.
  std::int32_t Read() {
    const std::int32_t now = GetPositiveTickCount();
    if (Step) AdvanceFakeClock(Step);
    return now;
  }
};

// The options hold a bare pointer into Text, which stays alive for the whole load because the
// caller's string outlives this call. A failed load is recorded by EXPECT_TRUE and the document is
// returned all the same, since a function with a return value cannot use ASSERT_TRUE.
std::unique_ptr<TDoc> loadRtf(const std::string& Text) {
  auto doc = std::make_unique<TDoc>(true);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Data = Text.data();
  o.Size = static_cast<std::int32_t>(Text.size());
  o.Format = dfRtf;
  EXPECT_TRUE(LoadDocument(*doc, o));
  return doc;
}

// Paragraphs of a few words each.
std::string manyParagraphs(int Count) {
  // Each paragraph has 4 words and 3 + 3 + 5 + 4 = 15 characters without spaces. The counting and
  // writing target tests work out their expected numbers from this text, so a change here changes
  // them too.
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}";
  for (int i = 0; i < Count; ++i) rtf += "\\pard one two three four\\par";
  return rtf + "}";
}

class PassesTest : public ::testing::Test {
 protected:
  // The pass state, the hooks, the message queue and the options are shared by the whole process,
  // so each test starts them afresh. The clock has to be running as a fake before a pass reads it
  // through the Now hook.
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    StartFakeClock(1700000000000, 1000000);
    Clock = &TheClock;
    RegisterDocumentFormats();
    RegisterEditingWorkers();
    FileServices().Quiet = true;
    PassState() = TPassState{};
    PassHooks() = TPassHooks{};
    MessageQueue().clear();
    PassHooks().Now = [this] { return Clock->Read(); };
    // Active is looked up at each call, not when the hook is set, so a test can name its document
    // later. While it is null the passes see no active document and an empty list of open ones.
    PassHooks().ActiveDoc = [this] { return Active; };
    PassHooks().OpenDocuments = [this] {
      std::vector<TDoc*> v;
      if (Active) v.push_back(Active);
      return v;
    };
    // Tests may change Options.View freely because TearDown puts this copy back. Other groups of
    // options are not covered and a test has to restore them itself.
    SavedView = std::make_unique<TViewOptions>(Options.View);
  }
  void TearDown() override {
    Options.View = *SavedView;
    forgetActive();
    // The hooks hold a pointer to this fixture and some hold references to locals of the test
    // body, so they must not outlive the test.
    PassHooks() = TPassHooks{};
    PassState() = TPassState{};
    StopFakeClock();
  }

  // What the passes keep of the active document goes with it (a test whose
  // document is freed before TearDown calls this first).
  void forgetActive() {
    // Makes a second call harmless: TearDown calls this again after a test has already done so.
    // Clearing Active at the end is what keeps TearDown from touching a document that the test
    // body has freed.
    if (!Active) return;
    ForgetCounting(Active);
    ForgetLocationPreview(*Active);
    Active = nullptr;
  }

  TTickingClock TheClock;
  TTickingClock* Clock = nullptr;
  TDoc* Active = nullptr;
  std::unique_ptr<TViewOptions> SavedView;
};

TEST_F(PassesTest, ContextualToolbarsFollowTheSelection) {
  struct Case {
    const char* Name;
    TContextFacts Facts;
    std::vector<int> On, Off;
  };
  TContextFacts table;
  table.Table = true;
  TContextFacts both;
  both.Footnotes = both.Endnotes = true;
  TContextFacts foot;
  foot.Footnotes = true;
  TContextFacts end;
  end.Endnotes = true;
  TContextFacts bullets;
  bullets.ListKind = 1;
  TContextFacts numbers;
  numbers.ListKind = 2;
  // Toolbars are bit numbers in the set: number 19 is tested as 1u << 19. A case names only the
  // bits it cares about. With both kinds of notes, 24 comes in place of 22 and 23, not beside
  // them.
  const Case cases[] = {
      {"nothing", {}, {0, 7, 28}, {10, 19, 22, 23, 24}},
      {"table", table, {19}, {22, 23, 24}},
      {"both kinds of notes", both, {24}, {22, 23}},
      {"footnotes", foot, {22}, {23, 24}},
      {"endnotes", end, {23}, {22, 24}},
      {"bullets", bullets, {16}, {17}},
      {"numbers", numbers, {17}, {16}},
  };
  for (const Case& c : cases) {
    TToolbarSetInput in;
    in.HasTarget = true;
    in.Facts = c.Facts;
    const std::uint32_t set = ComputeToolbarSet(in);
    for (int b : c.On) EXPECT_TRUE(set & (1u << b)) << c.Name << " bit " << b;
    for (int b : c.Off) EXPECT_FALSE(set & (1u << b)) << c.Name << " bit " << b;
  }
  // The classic style shows toolbar 7 and the contextual ones only.
  TToolbarSetInput classic;
  classic.ClassicStyle = true;
  classic.HasTarget = true;
  classic.Facts = table;
  // The whole set is compared here, not single bits, so any extra toolbar makes the test fail.
  EXPECT_EQ(ComputeToolbarSet(classic), (1u << 7) | (1u << 19));
  // A toolbar the user switched off never shows; customization shows no contextual one.
  TToolbarSetInput off = classic;
  // The facts still say "table", as they were copied from the classic case. Only the switched-off
  // mask removes bit 19.
  off.SwitchedOff = 1u << 19;
  EXPECT_EQ(ComputeToolbarSet(off), 1u << 7);
  TToolbarSetInput customizing = classic;
  customizing.Customizing = true;
  EXPECT_EQ(ComputeToolbarSet(customizing), 1u << 7);
}

TEST_F(PassesTest, ACaretInATableSwitchesTheTableToolbarOnAndOutOfItOff) {
  auto doc = loadRtf(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard before\\par" +
      testsupport::RtfTableRows({{"A", "B"}}, 2000) + "\\pard after\\par}");
  Active = doc.get();
  // Gathers the facts anew at each call, so the result follows the caret as it stands at that
  // moment.
  auto toolbars = [&] {
    TToolbarSetInput in;
    in.HasTarget = true;
    in.Facts = GatherContextFacts(*doc);
    return ComputeToolbarSet(in);
  };
  MoveCaretTo(*doc, 1, 0, PlaceCaretCollapse, 0);
  EXPECT_TRUE(toolbars() & (1u << 19));
  MoveCaretTo(*doc, 0, 0, PlaceCaretCollapse, 0);
  EXPECT_FALSE(toolbars() & (1u << 19));
  // The document is a local and is freed when the body ends, before TearDown runs, so the passes
  // have to let go of it here.
  forgetActive();
}

TEST_F(PassesTest, TheUpdatePassGivesTheBandItsNewSetAndScrollsToANewToolbar) {
  auto doc = loadRtf(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard before\\par" +
      testsupport::RtfTableRows({{"A"}}, 2000) + "\\pard after\\par}");
  Active = doc.get();
  Options.View.Toolbars = 1;
  Options.View.ToolbarStyle = 1;
  // The band starts as if the caret were outside a table, with toolbar 7 alone, so the first pass
  // has a change to report.
  std::uint32_t bandSet = 1u << 7;
  std::vector<std::pair<std::uint32_t, bool>> given;
  PassHooks().BandVisibleSet = [&] { return bandSet; };
  PassHooks().SetBandVisibleSet = [&](std::uint32_t Set, bool ScrollToLast) {
    given.push_back({Set, ScrollToLast});
    // The fake band remembers what it was given and reports it to the next pass through
    // BandVisibleSet. That is how the second pass finds the set unchanged.
    bandSet = Set;
  };
  MoveCaretTo(*doc, 1, 0, PlaceCaretCollapse, 0);
  RunUpdateUI();
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0].first, (1u << 7) | (1u << 19));
  EXPECT_TRUE(given[0].second);
  // Unchanged: nothing given again; out of the table the toolbar goes, without scrolling.
  RunUpdateUI();
  EXPECT_EQ(given.size(), 1u);
  MoveCaretTo(*doc, 0, 0, PlaceCaretCollapse, 0);
  RunUpdateUI();
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(given[1].first, 1u << 7);
  EXPECT_FALSE(given[1].second);
  forgetActive();
}

TEST_F(PassesTest, SafeCopiesFollowTheAutoSaveMinutes) {
  auto doc = loadRtf(manyParagraphs(2));
  Active = doc.get();
  int copies = 0;
  PassHooks().WriteSafeCopy = [&](TDoc*) { ++copies; };
  // Kept by hand because the fixture saves and restores only Options.View.
  const std::int32_t autoSave = Options.LoadSave.AutoSave;
  Options.LoadSave.AutoSave = 5;
  // This first tick writes nothing and the wait is measured from it: 299900 ms later there is
  // still no copy, and at 300000 ms, five full minutes, there is one.
  RunTimer(HousekeepingTimer);
  Clock->AdvanceClock(5 * 60000 - 100);
  RunTimer(HousekeepingTimer);
  EXPECT_EQ(copies, 0);
  Clock->AdvanceClock(100);
  RunTimer(HousekeepingTimer);
  EXPECT_EQ(copies, 1);
  // No time has passed since the copy, so none is written. The next one is due a full five minutes
  // after the last.
  RunTimer(HousekeepingTimer);
  EXPECT_EQ(copies, 1);
  Clock->AdvanceClock(5 * 60000);
  RunTimer(HousekeepingTimer);
  EXPECT_EQ(copies, 2);
  // "AutoSave" 0 switches them off.
  Options.LoadSave.AutoSave = 0;
  Clock->AdvanceClock(60 * 60000);
  RunTimer(HousekeepingTimer);
  EXPECT_EQ(copies, 2);
  Options.LoadSave.AutoSave = autoSave;
  forgetActive();
}

TEST_F(PassesTest, TheAutoHidingBandShowsNearItsEdgeAndStaysWhileTheMouseIsNear) {
  TAutoHideInput base;
  base.Client = {800, 600};
  base.Screen = {1280, 1024};
  base.FrameWidth = 4;
  base.BandExists = true;
  base.BandVisible = true;
  base.Band = {0, 0, 800, 60};
  struct Case {
    const char* Name;
    std::uint8_t Align;
    POINT Mouse;
    bool Visible, Idle;
    bool Hide;
  };
  // The cases come in pairs on both sides of a limit. In the 800 by 600 client area the hidden
  // band comes up at y 2 but not 3, at x 6 but not 7, and at x 793 but not 792. The shown band
  // ends at y 60 and stays with the mouse at y 69, but goes at y 70.
  const Case cases[] = {
      {"top edge zone", 0, {400, 2}, false, true, false},
      {"below the zone, band hidden", 0, {400, 3}, false, true, true},
      {"within 10 pixels of the shown band", 0, {400, 69}, true, true, false},
      {"farther away", 0, {400, 70}, true, true, true},
      {"a menu of the band is open", 0, {400, 300}, true, false, false},
      {"left edge zone", 1, {6, 300}, false, true, false},
      {"left, outside the zone", 1, {7, 300}, false, true, true},
      {"right edge zone", 2, {793, 300}, false, true, false},
      {"right, outside the zone", 2, {792, 300}, false, true, true},
  };
  for (const Case& c : cases) {
    TAutoHideInput in = base;
    in.Align = c.Align;
    in.Mouse = c.Mouse;
    in.BandVisible = c.Visible;
    in.BandIdle = c.Idle;
    // For the side alignments the band is a strip 40 pixels wide along the left or right edge of
    // the client area.
    if (c.Align != 0) in.Band = c.Align == 1 ? RECT{0, 0, 40, 600} : RECT{760, 0, 800, 600};
    EXPECT_EQ(ShouldHideToolbarsFor(in), c.Hide) << c.Name;
  }
  // Starting up, or a mouse drag in the document: hidden even at the edge.
  TAutoHideInput busy = base;
  // At y 0 the mouse is inside the top edge zone, which would normally keep the band, so it is the
  // tracking that hides it.
  busy.Mouse = {400, 0};
  busy.DocTracking = true;
  EXPECT_TRUE(ShouldHideToolbarsFor(busy));
  busy.DocTracking = false;
  busy.ForcedShow = true;
  EXPECT_FALSE(ShouldHideToolbarsFor(busy));
}

TEST_F(PassesTest, TheUpdateWaitsForAnOperationAndTheNextIdlePassCatchesUp) {
  auto doc = loadRtf(manyParagraphs(3));
  Active = doc.get();
  int menus = 0;
  PassHooks().UpdateMenus = [&] {
    ++menus;
    // A change made during the pass marks the interface again.
    if (menus == 2) InvalidatePassUI();
  };
  PassState().UIDirty = true;
  doc->SetFlag(mfOperationRunning, true);
  // With an operation running, the pass returns without calling the hook and leaves the mark set.
  // That mark is what lets the later idle pass catch up.
  RunUpdateUI();
  EXPECT_EQ(menus, 0);
  EXPECT_TRUE(PassState().UIDirty);
  doc->SetFlag(mfOperationRunning, false);
  RunIdlePass();
  EXPECT_EQ(menus, 1);
  EXPECT_FALSE(PassState().UIDirty);
  // Nothing dirty: the idle pass does not update.
  RunIdlePass();
  EXPECT_EQ(menus, 1);
  PassState().UIDirty = true;
  RunIdlePass();
  EXPECT_EQ(menus, 2);
  EXPECT_TRUE(PassState().UIDirty);
  RunIdlePass();
  EXPECT_EQ(menus, 3);
  // A call from inside a running pass is skipped.
  PassHooks().UpdateMenus = [&] {
    ++menus;
    RunUpdateUI();
  };
  RunUpdateUI();
  EXPECT_EQ(menus, 4);
  forgetActive();
}

TEST_F(PassesTest, OneQueuedMessagePerPass) {
  std::vector<std::string> shown;
  PassHooks().ShowQueuedMessage = [&](const TQueuedMessage& m) {
    shown.push_back(m.Text);
    // A message box pumps messages: the pass runs inside it and shows nothing more.
    RunIdlePass();
  };
  MessageQueue().push_back({"first", 2, 0, 255});
  MessageQueue().push_back({"second", 2, 0, 255});
  // The idle pass started from inside the message must leave "second" in the queue. It comes up
  // only with the next outer pass, and a pass over the empty queue shows nothing.
  RunIdlePass();
  EXPECT_EQ(shown, std::vector<std::string>{"first"});
  RunIdlePass();
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
  RunIdlePass();
  EXPECT_EQ(shown.size(), 2u);
}

TEST_F(PassesTest, CountingRunsInSlicesAndRecountsOnlyAChangedParagraph) {
  auto doc = loadRtf(manyParagraphs(200));
  Active = doc.get();
  Options.View.StatusBar = 1;
  Options.View.SBarPanels3 = 0x380;
  // Each reading of the clock takes a millisecond.
  Clock->Step = 1;
  RunIdlePass();
  // A reference, so the checks below see what later passes add. It must not be used after
  // forgetActive.
  TCountingInfo& info = CountingOf(*doc);
  EXPECT_GT(info.ParagraphsCounted, 0);
  EXPECT_LT(info.ParagraphsCounted, 20) << "a slice went on beyond 10 ms";
  // The next slice waits 50 ms after the last one.
  const std::int64_t afterFirst = info.ParagraphsCounted;
  // With the step at 0 no time passes between the two idle passes, so the second falls within the
  // wait and counts nothing.
  Clock->Step = 0;
  RunIdlePass();
  EXPECT_EQ(info.ParagraphsCounted, afterFirst);
  Clock->Step = 1;
  // A negative Position means that the count has reached the end of the document. Each round moves
  // on 60 ms, past the 50 ms wait, and the bound of 500 ends the loop if the count never finishes.
  for (int i = 0; i < 500 && info.Position >= 0; ++i) {
    Clock->AdvanceClock(60);
    RunIdlePass();
  }
  ASSERT_LT(info.Position, 0);
  EXPECT_EQ(info.ParagraphsCounted, doc->GetParCount());
  EXPECT_EQ(info.DocumentCounts.Words, 4 * 200);
  EXPECT_EQ(info.DocumentCounts.CharsNoSpaces, 15 * 200);
  // One edited paragraph is the only one counted again.
  MoveCaretTo(*doc, 5, 0, PlaceCaretCollapse, 0);
  // The space after "five" keeps it a word of its own in front of "one", so the document grows by
  // exactly one word, from 800 to 801.
  TMemory text;
  text.SetSize(5);
  std::memcpy(text.Data, "five ", 5);
  std::uint16_t flags = 0;
  doc->PerformOperation(okInputText, {&text, &flags});
  const std::int64_t before = info.ParagraphsCounted;
  for (int i = 0; i < 500; ++i) {
    Clock->AdvanceClock(60);
    RunIdlePass();
    // Both conditions are needed. Position can still be negative from the finished count, so the
    // loop also waits until at least one more paragraph has been counted.
    if (info.Position < 0 && info.ParagraphsCounted > before) break;
  }
  EXPECT_EQ(info.ParagraphsCounted, before + 1);
  EXPECT_EQ(info.DocumentCounts.Words, 4 * 200 + 1);
  forgetActive();
}

TEST_F(PassesTest, TheWritingTargetSoundsOnce) {
  auto doc = loadRtf(manyParagraphs(2));
  Active = doc.get();
  // The target is 3 words beyond a starting count of 8, which is what the two paragraphs of four
  // words hold. It is reached at 11 words.
  doc->WritingTarget = 3;
  doc->WritingTargetType = 2;  // words
  doc->WritingTargetRelTo = 8;
  int sounds = 0;
  PassHooks().PlaySoundEvent = [&](std::int32_t e) { sounds += e == 15000; };
  // Runs 50 passes 60 ms apart, each past the wait between slices, to give the count time to
  // finish before the test looks at the result.
  auto settle = [&] {
    for (int i = 0; i < 50; ++i) {
      Clock->AdvanceClock(60);
      RunIdlePass();
    }
  };
  settle();
  EXPECT_EQ(sounds, 0);
  EXPECT_EQ(CountingOf(*doc).TargetProgress, 0);
  MoveCaretTo(*doc, 0, 0, PlaceCaretCollapse, 0);
  // The first piece brings the document from 8 to 11 words and meets the target. The second takes
  // it to 13, still past the target, and must not sound again.
  for (const char* words : {"a b c ", "d e "}) {
    TMemory text;
    text.SetSize(static_cast<std::int32_t>(std::strlen(words)));
    std::memcpy(text.Data, words, std::strlen(words));
    std::uint16_t flags = 0;
    doc->PerformOperation(okInputText, {&text, &flags});
    settle();
  }
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(CountingOf(*doc).TargetProgress, MaxInt);
  forgetActive();
}

TEST_F(PassesTest, BackgroundPaginationWaitsForAPauseAndStopsAtAThousandPages) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}";
  // Each round ends in a page break, so 1200 rounds make more pages than BackgroundPageLimit and
  // the timer has to stop before the end.
  for (int i = 0; i < 1200; ++i) rtf += "\\pard page\\par\\pard\\page";
  rtf += "\\pard end\\par}";
  auto doc = loadRtf(rtf);
  Active = doc.get();
  // Drops the pages and the mark of a complete layout, so that the timer starts from zero pages
  // and has work to do.
  ClearPages(*doc);
  doc->SetFlag(mfLayoutComplete, false);
  // Starts the measured pause: at 299 ms the timer does nothing, and one more millisecond makes it
  // 300.
  RecordUserActivity();
  Clock->AdvanceClock(299);
  RunTimer(PaginationTimer);
  EXPECT_EQ(doc->Pages->Count, 0) << "paginated before 300 ms of idleness";
  Clock->AdvanceClock(1);
  // Each reading of the clock takes 5 ms: a tick stops after 50 ms.
  Clock->Step = 5;
  RunTimer(PaginationTimer);
  const std::int32_t first = doc->Pages->Count;
  EXPECT_GT(first, 0);
  // At 5 ms a reading the 50 ms are used up after about ten readings, so the bound of 66 pages
  // lies far below what the document needs.
  EXPECT_LE(first, 6 * 11) << "a tick went on beyond 50 ms";
  Clock->Step = 0;
  // Without the time limit a tick lays out up to the limit; the next one holds.
  int ticks = 0;
  // The held flag, not the page count, ends the loop. The 50 ticks only keep a failure from
  // running forever.
  while (!doc->Flag(mfPaginationHeld) && ticks < 50) {
    RunTimer(PaginationTimer);
    ++ticks;
  }
  EXPECT_EQ(doc->Pages->Count, BackgroundPageLimit);
  EXPECT_TRUE(doc->Flag(mfPaginationHeld));
  // Held is not the same as finished: the layout stays marked as incomplete because pages beyond
  // the limit have not been laid out. A further tick adds none.
  EXPECT_FALSE(doc->Flag(mfLayoutComplete));
  EXPECT_TRUE(PassState().UIDirty);
  RunTimer(PaginationTimer);
  EXPECT_EQ(doc->Pages->Count, BackgroundPageLimit);
  forgetActive();
}

TEST_F(PassesTest, DockingKeepsTheBandOutermostThenTheDocumentBarThenTheControlBoard) {
  // The bars stack from the left edge and keep their widths: the band takes 0 to 40, the document
  // bar of 150 takes 40 to 190, and the board of 200 starts at 190. The board's old left of 10
  // plays no part.
  TDockInput in;
  in.BandVisible = true;
  in.BandAlign = 1;
  in.Band = {0, 0, 40, 600};
  in.DocBarVisible = true;
  in.DocBarAlign = 3;
  in.DocBar = {0, 0, 150, 600};
  in.BoardVisible = true;
  in.BoardAlign = 3;
  in.Board = {10, 0, 210, 600};
  const TDockResult r = ComputeDocking(in);
  EXPECT_EQ(r.DocBar.left, 40);
  EXPECT_EQ(r.DocBar.right, 190);
  EXPECT_EQ(r.Board.left, 190);
  EXPECT_EQ(r.Board.right - r.Board.left, 200);
  EXPECT_FALSE(r.BoardRight);
  // A bottom document bar sits above the status bar.
  TDockInput bottom;
  bottom.DocBarVisible = true;
  bottom.DocBarAlign = 2;
  bottom.DocBar = {0, 580, 800, 600};
  bottom.StatusVisible = true;
  bottom.Status = {0, 578, 800, 600};
  // The bar is 20 high and the status bar starts at 578, so its top comes to 578 - 20 = 558.
  EXPECT_EQ(ComputeDocking(bottom).DocBar.top, 558);
}

TEST_F(PassesTest, ControlBoardAndDocumentBarVisibility) {
  TBarsInput in;
  in.HasActiveDoc = true;
  in.OpenDocuments = 1;
  Options.View.ControlBoard = 1;
  Options.View.DisabledControlBoardPages = 0;
  EXPECT_TRUE(ControlBoardShown(in));
  // 0x3FF has its ten lowest bits set, one for each page. With no page left the board stays hidden
  // although ControlBoard is still 1.
  Options.View.DisabledControlBoardPages = 0x3FF;
  EXPECT_FALSE(ControlBoardShown(in)) << "all ten pages switched off";
  Options.View.DocBar = 1;
  Options.View.DocBarAlign = 2;
  // This bit makes the bar depend on the number of open documents: hidden with one, shown with
  // two. The other bits of Flags are left as they were.
  Options.View.Flags |= 0x100;
  EXPECT_FALSE(DocBarShown(in)) << "hidden while only one document is open";
  in.OpenDocuments = 2;
  EXPECT_TRUE(DocBarShown(in));
}

}  // namespace

TEST_F(PassesTest, TheIdlePassSearchesTheInstancesOfTheSelectedTextInSlices) {
  auto doc = loadRtf(manyParagraphs(250));
  Active = doc.get();
  // Static, so that the lambda below can fill it without capturing anything. It would keep its
  // contents if the test were repeated in the same process, hence the clear.
  static std::vector<std::int32_t> searched;
  searched.clear();
  PreviewServices().HighlightInstances = [] { return true; };
  // Each paragraph takes a millisecond to search.
  PreviewServices().FindInstancesStep = [](TDoc&, const std::u16string&, std::int32_t Par) {
    searched.push_back(Par);
    AdvanceFakeClock(1);
  };
  // In "one two three four" the word "two" takes positions 4 to 6, and the end position 7 is
  // exclusive.
  doc->Selection->SetFragment(3, 4, 3, 7);  // "two"
  RememberOccurrenceText(*doc);
  ASSERT_EQ(doc->OccurrenceState, 0);
  Clock->AdvanceClock(150);
  RunIdlePass();
  const std::size_t firstSlice = searched.size();
  EXPECT_GT(firstSlice, 0u);
  // At one millisecond a paragraph a slice of 100 ms covers about 100 of the 250 paragraphs, so
  // the search needs several passes.
  EXPECT_LT(firstSlice, 150u) << "a slice went on beyond 100 ms";
  // The next slice waits 100 ms after the last step.
  RunIdlePass();
  EXPECT_EQ(searched.size(), firstSlice);
  // The state starts at 0 and turns negative when the search is over. Each round moves on 150 ms,
  // past the 100 ms wait.
  for (int i = 0; i < 20 && doc->OccurrenceState >= 0; ++i) {
    Clock->AdvanceClock(150);
    RunIdlePass();
  }
  EXPECT_EQ(doc->OccurrenceState, -2);
  std::vector<std::int32_t> all(static_cast<std::size_t>(doc->GetParCount()));
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int32_t>(i);
  EXPECT_EQ(searched, all);  // every paragraph once, in order
  // TearDown does not reset these services, so without this line the later tests would run with
  // this test's search functions.
  PreviewServices() = TPreviewServices{};
  forgetActive();
}
