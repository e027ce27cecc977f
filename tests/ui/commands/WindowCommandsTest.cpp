// The window and help commands over documents the test makes, the MDI
// client, the document windows and the side-by-side pair played by a
// scripted stand-in.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "document/model/DocServices.h"
#include "platform/window/Mdi.h"
#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/HelpCommands.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/ViewCommandHooks.h"
#include "ui/commands/WindowCommands.h"

using namespace cmdtest;

namespace {

// Runs the window and help commands without real windows. SetUp puts lambdas over this fixture's
// own maps and vectors in place of the hooks, so a test sets states, bounds or pair directly, runs
// a command by its number and reads back the same members, or log for the order of the calls.
class WindowCommands : public TCommandTest {
 protected:
  void SetUp() override {
    TCommandTest::SetUp();
    // The hooks, the option flags and ViewScrolled are shared by the whole program, so their
    // values are kept before the first of them is changed.
    savedHooks = ViewCommandHooks();
    savedInternalFlags = Options.Internal.Flags;
    savedScrolled = DocServices().ViewScrolled;
    // Starting from empty hooks leaves set only those assigned below, whatever was installed
    // before.
    ViewCommandHooks() = TViewCommandHooks{};
    Open("one\\par two");
    // docs[0] is the document of the base fixture and docs[1] and docs[2] are the extra ones. docs
    // holds plain pointers; extra owns the last two.
    docs.push_back(doc.get());
    for (int i = 0; i < 2; ++i) {
      extra.push_back(std::make_unique<TDoc>(true));
      docs.push_back(extra.back().get());
    }
    TViewCommandHooks& h = ViewCommandHooks();
    // Both lists are copied from docs at the moment of the call, so a test that resizes docs
    // changes what the next command sees.
    h.OpenDocuments = [this] { return docs; };
    h.DocumentWindows = [this] { return docs; };
    // Indexing the map adds a missing document with state 0, so windows a test doesn't mention
    // count as state 0.
    h.WindowState = [this](TDoc* D) { return states[D]; };
    // The log line carries the state but not the document; which window changed has to be read
    // from states.
    h.SetWindowState = [this](TDoc* D, std::uint8_t S) {
      states[D] = S;
      log.push_back("state " + std::to_string(S));
    };
    // A document without an entry answers false and leaves Before untouched, which keeps "no mark"
    // apart from "marked with state 0".
    h.MinimizeAllMark = [this](TDoc* D, std::uint8_t& Before) {
      auto it = marks.find(D);
      if (it == marks.end()) return false;
      Before = it->second;
      return true;
    };
    h.SetMinimizeAllMark = [this](TDoc* D, bool Marked, std::uint8_t Before) {
      if (Marked) marks[D] = Before;
      else marks.erase(D);
    };
    h.ActivateDocument = [this](TDoc* D) { activated.push_back(D); };
    h.Cascade = [this] { log.push_back("cascade"); };
    // Whatever differs from MDITILE_HORIZONTAL is logged as vertical.
    h.Tile = [this](WPARAM How) { log.push_back(How == MDITILE_HORIZONTAL ? "tile horizontal" : "tile vertical"); };
    h.UpdateUI = [this] { log.push_back("update"); };
    h.SideBySide = [this] { return &pair; };
    // A null first document is logged as switching the pair off. Only the two pointers change
    // here; the saved states, zooms and rectangles in pair stay as they were.
    h.SetSideBySide = [this](TDoc* A, TDoc* B) {
      pair.First = A;
      pair.Second = B;
      log.push_back(A ? "side by side" : "side by side off");
    };
    // Only the normal rectangle is filled in; the other fields keep what the caller put there. A
    // document without an entry in bounds gets an all-zero rectangle.
    h.GetPlacement = [this](TDoc* D, WINDOWPLACEMENT& P) {
      P.rcNormalPosition = bounds[D];
      return true;
    };
    h.SetPlacement = [this](TDoc* D, const WINDOWPLACEMENT& P) { bounds[D] = P.rcNormalPosition; };
    PlugWindowCommands(Commands());
    PlugHelpCommands(Commands());
  }
  void TearDown() override {
    // The two ranges span the window and help ids that these tests run, 90000 to 92999 and 100000
    // to 102999.
    Commands().Unplug(90000, 92999);
    Commands().Unplug(100000, 102999);
    ViewCommandHooks() = savedHooks;
    Options.Internal.Flags = savedInternalFlags;
    DocServices().ViewScrolled = savedScrolled;
    // The plain pointers go before extra frees the documents they point to.
    docs.clear();
    extra.clear();
    TCommandTest::TearDown();
  }

  std::vector<std::unique_ptr<TDoc>> extra;
  std::vector<TDoc*> docs;
  // State 1 is the one minimize all gives a window. marks holds the state a window had before
  // that, for the windows it minimized.
  std::map<TDoc*, std::uint8_t> states, marks;
  std::map<TDoc*, RECT> bounds;
  std::vector<TDoc*> activated;
  std::vector<std::string> log;
  TSideBySideState pair;

 private:
  TViewCommandHooks savedHooks;
  std::int32_t savedInternalFlags = 0;
  void (*savedScrolled)(TDoc*) = nullptr;
};

}  // namespace

// The ids from 90105 on count through the open documents: 90105 is docs[0] and 90107 is docs[2].
// With three documents 90108 would need a fourth, so it is disabled with reason 104.
TEST_F(WindowCommands, ActivationByNumberFollowsTheDispatchersList) {
  EXPECT_FALSE(Enabled(90108));
  EXPECT_EQ(Reason(), 104);
  EXPECT_EQ(Commands().GetDisabledReasonText(), "there is no open document associated with this number");
  ASSERT_TRUE(Enabled(90107));
  Run(90105);
  Run(90107);
  EXPECT_EQ(activated, (std::vector<TDoc*>{docs[0], docs[2]}));
}

// Of the windows in states 0, 2 and 1 the first two are minimized and marked with their old state.
// Restoring must then go by the marks and not touch a window that the user has already brought
// back.
TEST_F(WindowCommands, MinimizeAllAndBackGivesEachWindowItsOwnState) {
  states = {{docs[0], 0}, {docs[1], 2}, {docs[2], 1}};
  Run(90060);
  for (TDoc* d : docs) EXPECT_EQ(states[d], 1);
  // The already minimized window carries no mark.
  EXPECT_EQ(marks.size(), 2u);
  // With each window minimized there is nothing left to do, and the command says so with reason
  // 84.
  EXPECT_FALSE(Enabled(90060));
  EXPECT_EQ(Reason(), 84);
  // The user restores one by hand: it keeps its present state and loses the mark.
  states[docs[0]] = 0;
  // Drops the entries of the minimizing run, so that the comparison below sees the restore alone.
  log.clear();
  Run(90080);
  EXPECT_EQ(states[docs[0]], 0);
  EXPECT_EQ(states[docs[1]], 2);
  EXPECT_EQ(states[docs[2]], 1);
  // Exactly one window is set: docs[1] returns to 2. docs[0] is no longer minimized and docs[2]
  // has no mark, so neither gets a call. The user interface is updated once, at the end.
  EXPECT_EQ(log, (std::vector<std::string>{"state 2", "update"}));
  EXPECT_FALSE(Enabled(90080));
  EXPECT_EQ(Reason(), 85);
}

// Between the two runs docs[1] is restored by hand, so the second run has a window to minimize
// while docs[0] is still minimized and marked.
TEST_F(WindowCommands, MinimizeAllRunTwiceKeepsTheFirstSavedStates) {
  states = {{docs[0], 2}, {docs[1], 0}, {docs[2], 0}};
  Run(90060);
  states[docs[1]] = 0;
  Run(90060);
  // Had the second run saved the present state again, the mark would be 1 and the restore would
  // leave this window minimized.
  EXPECT_EQ(marks[docs[0]], 2);
  Run(90080);
  EXPECT_EQ(states[docs[0]], 2);
  EXPECT_EQ(states[docs[1]], 0);
}

TEST_F(WindowCommands, ArrangementAndWindowStates) {
  Run(90000);
  Run(90020);
  Run(90040);
  EXPECT_EQ(log, (std::vector<std::string>{"cascade", "tile horizontal", "tile vertical"}));
  states[docs[0]] = 2;
  // A command for the state the window already has is disabled: 90162 while the state is 2, and
  // 90160 below once it is 0.
  EXPECT_FALSE(Enabled(90162));
  EXPECT_TRUE(Enabled(90161));
  Run(90160);
  EXPECT_EQ(states[docs[0]], 0);
  EXPECT_FALSE(Enabled(90160));
  // Ids without a row are enabled with a document.
  EXPECT_TRUE(Enabled(90404));
  Close();
  // Without a document the arrangement commands are disabled too, with reason 0, so no text of
  // their own explains it.
  EXPECT_FALSE(Enabled(90000));
  EXPECT_EQ(Reason(), 0);
}

TEST_F(WindowCommands, ViewSideBySideStartsWithTwoDocumentsAndEndsWhileOn) {
  // A single document has no partner, which gives reason 29.
  docs.resize(1);
  EXPECT_FALSE(Enabled(90400));
  EXPECT_EQ(Reason(), 29);
  docs.push_back(extra[0].get());
  // With exactly two documents the partner is clear, so the command pairs them without the list
  // dialog, for which no runner has been set yet.
  Run(90400);
  EXPECT_EQ(pair.First, doc.get());
  EXPECT_EQ(pair.Second, extra[0].get());
  EXPECT_EQ(Commands().GetCheckState(90400), csChecked);
  Run(90407);
  EXPECT_EQ(pair.First, nullptr);
  // With three documents the list dialog chooses; cancelled, nothing happens.
  docs.push_back(extra[1].get());
  // Three documents need the list dialog to choose the partner, and as long as its runner is not
  // set the command counts as not available.
  EXPECT_FALSE(Enabled(90400));
  EXPECT_EQ(Reason(), NotAvailableReason);
  TDoc* excluded = nullptr;
  TDoc* choice = nullptr;
  CommandRunners().ShowDocumentListDialog = [&](const std::string& Caption, TDoc* Excluded, std::int32_t) {
    EXPECT_EQ(Caption, "View Side by Side With ...");
    excluded = Excluded;
    return choice;
  };
  Run(90400);
  // The current document is handed over as the one to leave out, since it can't be paired with
  // itself.
  EXPECT_EQ(excluded, doc.get());
  EXPECT_EQ(pair.First, nullptr);
  choice = extra[1].get();
  Run(90400);
  EXPECT_EQ(pair.Second, extra[1].get());
}

TEST_F(WindowCommands, TilingOptionRearrangesThePair) {
  pair.First = docs[0];
  pair.Second = docs[1];
  Run(90402);
  EXPECT_NE(Options.Internal.Flags & InternalTileHorizontally, 0);
  EXPECT_EQ(Commands().GetCheckState(90402), csChecked);
  EXPECT_EQ(Commands().GetCheckState(90403), csUnchecked);
  Run(90403);
  EXPECT_EQ(Options.Internal.Flags & InternalTileHorizontally, 0);
  // Each of the two commands sets the same pair again, which lays the windows out anew. Changing
  // the flag alone would leave the log empty.
  EXPECT_EQ(log, (std::vector<std::string>{"side by side", "side by side"}));
  EXPECT_EQ(pair.First, docs[0]);
}

TEST_F(WindowCommands, SwapTwiceGivesBackTheArrangementAndSavedStates) {
  pair.First = docs[0];
  pair.Second = docs[1];
  // Each array gets its value in one slot only, so an array that the swap forgets shows up as a
  // value in the wrong place.
  pair.States[0] = 2;
  pair.Zooms[0] = 150;
  pair.ZoomKinds[1] = 3;
  pair.Rects[0] = RECT{1, 2, 3, 4};
  bounds[docs[0]] = RECT{0, 0, 100, 200};
  bounds[docs[1]] = RECT{100, 0, 200, 200};
  // The windows trade rectangles, so docs[0] moves from left 0 to left 100. The saved values
  // follow their document: First is now docs[1], and what slot 0 held for docs[0] is found in slot
  // 1.
  Run(90406);
  EXPECT_EQ(pair.First, docs[1]);
  EXPECT_EQ(bounds[docs[0]].left, 100);
  EXPECT_EQ(bounds[docs[1]].left, 0);
  EXPECT_EQ(pair.States[1], 2);
  EXPECT_EQ(pair.Zooms[1], 150);
  EXPECT_EQ(pair.ZoomKinds[0], 3);
  EXPECT_EQ(pair.Rects[1].right, 3);
  Run(90406);
  EXPECT_EQ(pair.First, docs[0]);
  EXPECT_EQ(bounds[docs[0]].left, 0);
  EXPECT_EQ(bounds[docs[1]].left, 100);
  EXPECT_EQ(pair.States[0], 2);
  EXPECT_EQ(pair.Zooms[0], 150);
  EXPECT_EQ(pair.ZoomKinds[1], 3);
  EXPECT_EQ(pair.Rects[0].left, 1);
}

// Each document keeps its offset to the other, the other's position less its own. Scrolling one
// puts the other at the new position plus that offset.
TEST_F(WindowCommands, SynchronizedScrollingKeepsTheDistance) {
  Options.Internal.Flags &= ~InternalSyncScrolling;
  // Off side by side only the option changes.
  Run(90401);
  EXPECT_NE(Options.Internal.Flags & InternalSyncScrolling, 0);
  // Turns the option off again, so that the later run switches it on with a pair in place and has
  // to take the offsets.
  Run(90401);
  TDoc* first = docs[0];
  TDoc* second = docs[1];
  pair.First = first;
  pair.Second = second;
  for (TDoc* d : {first, second}) {
    // The extent is set before any scrolling; the positions used below, up to 1300, lie within its
    // height of 5000.
    d->SetFlag(mfStoreScrollOnly, true);
    d->Extent = TDocPoint{1000, 5000};
  }
  first->ScrollToY(100);
  second->ScrollToY(400);
  // ViewScrolled is a plain function pointer, so the lambda can't capture anything. It also fires
  // for the partner that is moved in turn, and the offsets must survive that.
  DocServices().ViewScrolled = [](TDoc* D) { SyncSideBySideScroll(*D); };
  Run(90401);
  // 400 - 100 gives 300 for the first document, and the second holds the same distance with the
  // opposite sign.
  EXPECT_EQ(first->SyncOffset, 300);
  EXPECT_EQ(second->SyncOffset, -300);
  // 1000 + 300 puts the second at 1300. In the other direction, 700 - 300 puts the first at 400.
  first->ScrollToY(1000);
  EXPECT_EQ(second->ViewOrigin.Y, 1300);
  second->ScrollToY(700);
  EXPECT_EQ(first->ViewOrigin.Y, 400);
  // Switched off, each scrolls alone.
  Run(90401);
  first->ScrollToY(0);
  EXPECT_EQ(second->ViewOrigin.Y, 700);
}

TEST_F(WindowCommands, HelpCommandsOpenTheirPagesOrSayWhyNot) {
  std::vector<std::string> opened;
  // The address table is shared, so a copy is taken before two entries are overwritten and is put
  // back when the page checks are done.
  const auto savedAddresses = WebAddresses();
  WebAddresses()[101120] = "https://example.org/";
  WebAddresses()[101122] = "";
  // An address alone is not enough; the command stays unavailable until there is a runner to open
  // the page.
  EXPECT_FALSE(Enabled(101120));
  EXPECT_EQ(Reason(), NotAvailableReason);
  CommandRunners().OpenWebPage = [&](const std::string& A) { opened.push_back(A); };
  Run(101120);
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/"});
  // An empty entry keeps its command disabled.
  EXPECT_FALSE(Enabled(101122));
  EXPECT_EQ(Reason(), NotAvailableReason);
  WebAddresses() = savedAddresses;
  // About plays its sound first.
  std::vector<std::string> steps;
  ViewCommandHooks().PlaySoundEvent = [&](std::int32_t E) { steps.push_back("sound " + std::to_string(E)); };
  // The sound hook doesn't count for availability; the runner that shows the dialog does.
  EXPECT_FALSE(Enabled(101220));
  CommandRunners().ShowAboutDialog = [&] { steps.push_back("about"); };
  Run(101220);
  EXPECT_EQ(steps, (std::vector<std::string>{"sound 9000", "about"}));
  // The hot-key page of the help; every id of 100060-101000 is its own page.
  std::vector<std::int32_t> pages;
  CommandRunners().ShowHelpContext = [&](std::int32_t C) { pages.push_back(C); };
  Run(100070);
  Run(100060);
  Run(101000);
  // This id lies just past the range and opens no page, so four runs leave three entries.
  Run(101001);
  EXPECT_EQ(pages, (std::vector<std::int32_t>{100070, 100060, 101000}));
  // The update check only with the internet library.
  CommandRunners().RunUpdateCheckDialog = [] {};
  // Having the dialog is not enough either: UpdateCheckAvailable must also be there and answer
  // true.
  EXPECT_FALSE(Enabled(101210));
  CommandRunners().UpdateCheckAvailable = [] { return true; };
  EXPECT_TRUE(Enabled(101210));
  // Other ids of the range are enabled, with or without a document.
  Close();
  EXPECT_TRUE(Enabled(100500));
}

// Checks the text tables against a list of ids written out here, so a new command is covered only
// once its id is added to the list.
TEST(ViewWindowHelpRegistration, EveryCommandHasANameAndTheCategorisedOnesAHint) {
  TCommandTexts& texts = CommandTexts();
  std::vector<TCommandId> ids = {6000, 6020, 6060, 6065, 6070, 6071, 6072, 6075, 6076, 6077, 6078, 6079, 6080, 6081,
                                 6100, 6120, 6121, 6122, 6123, 6124, 6131, 6132, 6133, 6140, 6160, 6170, 6171, 6172,
                                 6173, 6174, 6195, 6196, 6200, 6400, 6500, 6505, 6506, 6510, 6550, 6551, 6570, 6571,
                                 6575, 6580, 6581, 6582, 6583, 6585, 6590, 6591, 7000, 7200, 7300, 7340, 7350, 7400,
                                 7401, 7410, 8050, 8100, 8101, 8102, 8110, 8120, 8121, 8122, 90000, 90020, 90040,
                                 90060, 90080, 90100, 90400, 90401, 90402, 90403, 90405, 90406, 90407, 100000,
                                 100070, 100090, 101210, 101220};
  for (TCommandId id = 6470; id <= 6479; ++id) ids.push_back(id);
  for (TCommandId id = 6520; id <= 6528; ++id) ids.push_back(id);
  for (TCommandId id = 6560; id <= 6564; ++id) ids.push_back(id);
  for (TCommandId id = 90105; id <= 90113; ++id) ids.push_back(id);
  for (TCommandId id = 101120; id <= 101125; ++id) ids.push_back(id);
  for (TCommandId id : ids) EXPECT_FALSE(texts.Name(id).empty()) << id;
  for (const TCommandCategory& category : CommandCategories)
    for (TCommandId id : category.Ids) {
      // The categories also hold ids of other command groups; only the view, window and help
      // ranges are checked for a hint.
      const bool ours = (id >= 6000 && id <= 8999) || (id >= 90000 && id <= 92999) || (id >= 100000 && id <= 102999);
      if (ours) { EXPECT_FALSE(texts.ExtHint(id).empty()) << id; }
    }
  // The hot keys the default table gives them.
  TCommandManager commands;
  THotKeyManager keys{commands};
  TCommandTexts withKeys{commands, keys};
  const std::pair<TCommandId, const char*> hotKeys[] = {{6000, "Ctrl+Shift+8"}, {6400, "F8"},      {6500, "F6"},
                                                        {7000, "F9"},           {90105, "Alt+1"}, {90113, "Alt+9"},
                                                        {100000, "F1"},         {100070, "Shift+F1"}};
  for (const auto& [id, key] : hotKeys) EXPECT_EQ(withKeys.GetHotKeyText(id), key) << id;
  EXPECT_EQ(withKeys.GetCommandName(7000, true, true, false), "Full Screen (F9) (Category: View)");
  // Names that share a menu caption say which choice they are.
  EXPECT_EQ(texts.Name(6079), "Classic Toolbars");
  EXPECT_EQ(texts.Name(6133), "Vertical Buttons");
  EXPECT_EQ(texts.Name(6506), "Right");
}
