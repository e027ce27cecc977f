// The main window's handlers: the first-run question, the exception handler
// with its emergency save, the Escape key of long operations.
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/ModeFlags.h"
#include "files/DocFormats.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManagerFlags.h"
#include "core/texts/UITexts.h"
#include "core/ui/MessageBox.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/controls/Drag.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/framework/forms/MessageDlg.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/Startup.h"
#include "ui/shell/passes/Passes.h"
#include "ui/shell/passes/Timers.h"
#include "core/utils/Utils.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/system/SystemTime.h"
#include "ui/docwindow/PrintFreeze.h"

namespace fs = std::filesystem;

namespace {
// Raises an exception inside the message loop, as a command would.
void RaiseInLoop(const std::function<void()>& Before) {
  // Before runs inside the try block, so a document operation it begins is still open when the
  // handler is called, just as if a command had failed halfway.
  try {
    if (Before) Before();
    throw std::runtime_error("list index out of bounds (7)");
  } catch (...) {
    // The call passes no exception object. It has to stay inside the catch block, where the
    // exception being handled can still be reached for its message.
    App->HandleException(App);
  }
}

// Leaves the file open as the active document and marked as modified. The check is an EXPECT
// because a fatal assertion cannot be used in a function that returns a value.
std::string OpenModified(const fs::path& Path) {
  std::ofstream(Path, std::ios::binary) << "{\\rtf1\\ansi Notes\\par}";
  EXPECT_TRUE(GetDocDispatcher()->OpenDocument(Path.string(), dfDetect, 0));
  GetActiveDoc()->SetModified(true);
  return Path.string();
}
}  // namespace

TEST_F(ShellTest, TheFirstRunAsksOnceWhetherToSetTheProgramUp) {
  int personalized = 0;
  MainFormHooks().Personalize = [&] { ++personalized; };
  ASSERT_TRUE(Start({"-n"}));
  // The question comes up in Pump, not in Start, so the answer can still be set here.
  Host.Answers = {mrYes};
  Pump();
  ASSERT_EQ(Host.Shown.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests how the message
  // begins.
  EXPECT_EQ(Host.Shown[0].rfind("Thanks for installing Quillora Word Processor.", 0), 0u);
  EXPECT_EQ(Host.Asked[0].YesCaption, "Yes, let's do it right now");
  EXPECT_EQ(Host.Asked[0].NoCaption, "No, I will do it later");
  // The question's own captions were recorded in Asked while it showed. The shared caption table
  // must be back to normal afterwards, or later message boxes would carry the wrong buttons.
  EXPECT_EQ(MsgDlgButtonCaptions[0], "&Yes") << "the usual captions come back after the question";
  EXPECT_EQ(MsgDlgButtonCaptions[1], "&No");
  EXPECT_EQ(WideMessageButtons, 0);
  EXPECT_EQ(personalized, 1);
  Stop();

  ASSERT_TRUE(Start({"-n"}));
  Host.Shown.clear();
  Pump();
  EXPECT_TRUE(Host.Shown.empty()) << "the settings count the run";
  // The hook holds a reference to a local variable and must not outlive this test.
  MainFormHooks().Personalize = nullptr;
}

TEST_F(ShellTest, DecliningTheFirstRunQuestionSaysWhereToPersonalizeLater) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Host.Answers = {mrNo};
  Pump();
  ASSERT_EQ(Host.Shown.size(), 2u);
  EXPECT_NE(Host.Shown[1].find("You can always personalize Quillora"), std::string::npos);
}

TEST_F(ShellTest, QueuedMessagesWaitForTheIdlePassAndShowOneAtATime) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  // Clears away whatever the start itself showed, so that the counts below concern the queued
  // messages alone.
  Host.Shown.clear();
  QueueMessage("first", mkInformation, mbOKOnly, 255);
  QueueMessage("second", mkWarning, mbOKOnly, 255);
  MessagesSuppressed = true;
  // The flag is down again before the first idle pass, so this message has to be dropped when it
  // is queued, not when its turn to show comes.
  QueueMessage("never", mkInformation, mbOKOnly, 255);
  MessagesSuppressed = false;
  EXPECT_TRUE(Host.Shown.empty()) << "nothing shows where the work runs";
  MainWindowIdle(*GetMainForm());
  EXPECT_EQ(Host.Shown, std::vector<std::string>{"first"});
  MainWindowIdle(*GetMainForm());
  // Three passes for two messages: the third would bring up "never" if it had been queued after
  // all.
  MainWindowIdle(*GetMainForm());
  EXPECT_EQ(Host.Shown, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ShellTest, TheInterfaceWaitsWhileAPrintJobFreezesTheScreen) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  ASSERT_NE(GetActiveDoc(), nullptr);
  bool frozen = true;
  PrintFreezeHooks().Frozen = [&] { return frozen; };
  GetMainForm()->InvalidateUI();
  MainWindowIdle(*GetMainForm());
  // The mark has to survive the skipped pass, since it is what makes the first pass after the
  // freeze do the update.
  EXPECT_TRUE(GetMainForm()->UIDirty) << "no update while the job has the document";
  frozen = false;
  MainWindowIdle(*GetMainForm());
  EXPECT_FALSE(GetMainForm()->UIDirty);
  // Puts the default hooks back, because Frozen refers to a local variable.
  PrintFreezeHooks() = TPrintFreezeHooks{};
}

TEST_F(ShellTest, ThePageCountOfTheStatusBarFollowsBackgroundPagination) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  // Thirty pages, each paragraph on a page of its own.
  const fs::path file = testsupport::TempDir("mainform") / "pages.rtf";
  {
    // The inner block closes the stream, so the whole file is on disk before it is opened as a
    // document.
    std::ofstream out(file, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard Page 1\\par";
    // The first paragraph stands on page 1 and each of the 29 others begins with a page break,
    // which makes 30 pages.
    for (int i = 2; i <= 30; ++i) out << "\\pard\\page Page " << i << "\\par";
    out << "}";
  }
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  TDoc* doc = GetActiveDoc();
  TMainForm* main = GetMainForm();
  TStatusBar* bar = GetStatusBar();
  ASSERT_TRUE(doc && bar);
  doc->SetViewMode(0);
  StartFakeClock(1700000000000, 1000000);
  // Ticks of the pagination timer after a pause, each followed by an idle
  // pass, until pagination is complete: a tick that laid out pages asks for
  // an update, and the status bar's page panel shows the count.
  auto shownCount = [&] { return bar->Texts[0].substr(0, bar->Texts[0].find(' ', 5)); };
  // The limit of 100 ticks keeps a stalled pagination from hanging the test; the check after the
  // loop then reports it.
  auto paginate = [&] {
    for (int tick = 0; tick < 100 && !doc->Flag(mfLayoutComplete); ++tick) {
      // Activity is recorded afresh before each advance, so every tick sees the same pause of 400
      // since the last activity, however many ticks have gone before.
      RecordUserActivity();
      AdvanceFakeClock(400);
      // Only a tick that changes the page count must ask for an update. The idle pass at the end
      // of each round clears the mark, so a mark seen here comes from this tick.
      const std::int32_t before = doc->Pages->Count;
      MainWindowTimer(*main, PaginationTimer);
      if (doc->Pages->Count != before) { EXPECT_TRUE(main->UIDirty) << "tick " << tick; }
      MainWindowIdle(*main);
    }
    EXPECT_TRUE(doc->Flag(mfLayoutComplete));
  };
  // Opening may already have laid out pages. Dropping them and the completion flag, then laying
  // out from the first page, leaves work for the timer to do.
  ClearPages(*doc);
  doc->SetFlag(mfLayoutComplete, false);
  PaginateRange(*doc, 0, 0);
  MainWindowIdle(*main);
  paginate();
  // The search for the closing space starts at index 5, past the one after "Page", so the text is
  // cut behind the count.
  EXPECT_EQ(shownCount(), "Page 1/30");
  // After an edit that lays the pages out again from the second on, the
  // highest count stays while pagination runs.
  PaginateRange(*doc, 1, 1);
  // If the layout were already complete here, the next check would say nothing about a count shown
  // while pagination runs.
  ASSERT_FALSE(doc->Flag(mfLayoutComplete));
  MainWindowIdle(*main);
  EXPECT_EQ(shownCount(), "Page 1/30");
  paginate();
  EXPECT_EQ(shownCount(), "Page 1/30");
  // The clock is shared by the whole process, so later tests need the real one back.
  StopFakeClock();
}

TEST_F(ShellTest, AnExceptionOutsideADocumentOperationIsOnlyReported) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  Host.Shown.clear();
  // Without a step to run first, no document operation is open, so the document from the start
  // must stay open.
  RaiseInLoop(nullptr);
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "Exception:\rlist index out of bounds (7)");
  EXPECT_EQ(GetDocDispatcher()->Count(), 1);
}

TEST_F(ShellTest, AnExceptionInsideADocumentOperationOffersAnEmergencySaveAndClosesTheDocument) {
  ASSERT_TRUE(Start({"-dss", "-n", "-r"}));
  Pump();
  const fs::path dir = testsupport::TempDir("shell-emergency");
  const std::string name = OpenModified(dir / "Notes.rtf");
  TDoc* doc = GetActiveDoc();
  Host.Shown.clear();
  Host.Answers = {mrYes};
  // The Save As dialog proposes the name beside the file; the user takes it.
  std::string proposedFolder, proposedName;
  // The callback is run by the dialog that opens inside the exception handler, so it has to be
  // queued before the exception is raised. It notes the proposal before accepting it.
  HeadlessBackend()->FileChooserScript.push_back([&](THeadlessBackend::TScriptedChooser& c) {
    proposedFolder = c.State.Folder;
    proposedName = c.NameField;
    c.Accept();
  });
  // BeginBusy has no matching end here, which is the state an exception leaves behind. The handler
  // itself has to bring the busy level back to 0, as checked below.
  RaiseInLoop([&] { TDoc::BeginBusy(doc); });
  EXPECT_EQ(fs::path(proposedFolder).lexically_normal(), dir.lexically_normal());
  // The suffix goes between the stem and the extension: "Notes.rtf" becomes "Notes_Emergency
  // saving.rtf", so the original file is not overwritten.
  EXPECT_EQ(proposedName, "Notes_Emergency saving.rtf");
  ASSERT_EQ(Host.Shown.size(), 2u);
  EXPECT_EQ(Host.Shown[0], "Exception with message\r\"list index out of bounds (7)\"\rraised while executing "
                              "sensitive operation. Document \"" + name + "\" will be closed.");
  EXPECT_NE(Host.Shown[1].find("Would you like to save this document under a different name?"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "Notes_Emergency saving.rtf"));
  EXPECT_NE(testsupport::ReadFile(dir / "Notes_Emergency saving.rtf").find("Notes"), std::string::npos);
  EXPECT_EQ(GetDocDispatcher()->Count(), 0);
  EXPECT_EQ(TDoc::BusyLevel(), 0);
  EXPECT_FALSE(HandlingException);
  EXPECT_EQ(GetMainForm()->WindowState, 0) << "the main window comes back as it was";
}

TEST_F(ShellTest, AFailedEmergencySaveIsReported) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  // The hook takes the place of the Save As dialog and reports failure by returning false.
  MainFormHooks().SaveAsProposing = [](TDoc&, const std::string& Proposed) {
    EXPECT_EQ(fs::path(Proposed).filename(), "Draft_Emergency saving.rtf");
    return false;
  };
  OpenModified(testsupport::TempDir("shell-emergency-fail") / "Draft.rtf");
  TDoc* doc = GetActiveDoc();
  Host.Shown.clear();
  Host.Answers = {mrYes};
  RaiseInLoop([&] { TDoc::BeginBusy(doc); });
  MainFormHooks().SaveAsProposing = nullptr;
  // The three messages are the report of the exception, the offer to save, and the notice that
  // saving failed. The document is closed all the same.
  ASSERT_EQ(Host.Shown.size(), 3u);
  EXPECT_NE(Host.Shown[2].find("could not be saved under a different name"), std::string::npos);
  EXPECT_EQ(GetDocDispatcher()->Count(), 0);
}

TEST_F(ShellTest, EscapeDuringALongOperationOnlyAsksItToStop) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  TDoc* doc = GetActiveDoc();
  ASSERT_TRUE(doc && doc->Form);
  // These flags are global. The cancel request is cleared first, so that finding it set below
  // proves that Escape set it.
  CommandManagerFlags &= ~cmfCancelRequested;
  CommandManagerFlags |= cmfLongOperation;
  App->Active = true;
  // A capture held meanwhile is left alone.
  SetCapture(doc->Form->Handle);
  // The message is sent, not posted, so the handler has finished when the call returns and its
  // effects can be checked at once.
  SendMessageW(GetMainForm()->Handle, WM_HOTKEY, 50, 0);
  EXPECT_TRUE(CommandManagerFlags & cmfCancelRequested);
  EXPECT_EQ(GetCapture(), doc->Form->Handle);
  EXPECT_FALSE(doc->Form->State & dwsEscapeConsumed);
  ReleaseCapture();
  CommandManagerFlags &= ~cmfCancelRequested;
  // Inactive: not even that.
  App->Active = false;
  SendMessageW(GetMainForm()->Handle, WM_HOTKEY, 50, 0);
  App->Active = true;
  EXPECT_FALSE(CommandManagerFlags & cmfCancelRequested);

  // The timers wait while the operation runs.
  StartFakeClock(1700000000000, 1000000);
  // The tick must leave the cycle alone while the long operation flag is set. Once the flag is
  // cleared, the same tick moves it on by one, with 5 going back to 0.
  const std::int32_t cycle = PassState().AnimationCycle;
  MainWindowTimer(*GetMainForm(), AnimationTimer);
  EXPECT_EQ(PassState().AnimationCycle, cycle);
  CommandManagerFlags &= ~cmfLongOperation;
  MainWindowTimer(*GetMainForm(), AnimationTimer);
  EXPECT_EQ(PassState().AnimationCycle, (cycle + 1) % 6);
  StopFakeClock();
}

TEST_F(ShellTest, EscapeWithoutALongOperationEndsWhatHoldsTheMouse) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  TMainForm* main = GetMainForm();
  TDoc* doc = GetActiveDoc();
  ASSERT_TRUE(main && doc && doc->Form);
  // A leftover long operation flag would send Escape down the other path, where it only asks for a
  // stop and leaves the capture alone.
  CommandManagerFlags &= ~(cmfCancelRequested | cmfLongOperation);
  App->Active = true;
  auto escape = [&] { SendMessageW(main->Handle, WM_HOTKEY, 50, 0); };

  // A pane's edge resize ends with its width as it was.
  {
    auto* pane = new TPanel(main);
    pane->Align = alLeft;
    pane->SetBounds(0, 0, 120, 100);
    pane->SetParent(main);
    pane->EdgeResize.ResizeEnabled = true;
    // The pane is 120 wide, so the press lands at x = 119, the last pixel column inside its right
    // edge.
    pane->PerformMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pane->Width - 1, 10));
    ASSERT_TRUE(pane->EdgeResize.Tracking);
    escape();
    EXPECT_FALSE(pane->EdgeResize.Tracking);
    EXPECT_EQ(pane->Width, 120);
    EXPECT_EQ(GetCapture(), nullptr);
    pane->Free();
  }
  // A control drag ends without a drop.
  {
    auto* source = new TPanel(main);
    source->SetBounds(200, 10, 40, 40);
    source->SetParent(main);
    int ended = 0;
    // Starts out non-null, so the null checked below can only have come from the end-of-drag
    // event.
    TObject* target = main;
    source->OnEndDrag = [&](TObject*, TObject* Target, int, int) {
      ++ended;
      target = Target;
    };
    source->BeginDrag(true);
    ASSERT_EQ(DragControl(), source);
    escape();
    EXPECT_EQ(DragControl(), nullptr);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(target, nullptr) << "no drop";
    EXPECT_EQ(GetCapture(), nullptr);
    source->Free();
  }
  // A document window's mouse operation ends, and the window's own Escape
  // handling is told that the key was taken.
  {
    // State bit and capture are set by hand to stand for a selection being made with the mouse;
    // the assertion confirms that the document takes them for one.
    doc->Form->State |= dwsMouseSelect;
    SetCapture(doc->Form->Handle);
    ASSERT_TRUE(doc->IsWindowTracking());
    escape();
    EXPECT_FALSE(doc->IsWindowTracking());
    EXPECT_TRUE(doc->Form->State & dwsEscapeConsumed);
    EXPECT_EQ(GetCapture(), nullptr);
    // Clears the mark by hand, so that it does not carry over into the last case.
    doc->Form->State &= ~dwsEscapeConsumed;
  }
  // None of the three cases above may turn into a request to stop a command.
  EXPECT_FALSE(CommandManagerFlags & cmfCancelRequested);

  // With nothing holding the mouse, the Escape the key took reaches the
  // focused window as one press and one release.
  Pump();
  // The key messages go to the window with the focus, so it has to be set before Escape is sent.
  SetFocus(main->Handle);
  escape();
  std::vector<UINT> keys;
  MSG m{};
  // The key messages are taken straight from the queue and not dispatched, so no window can act on
  // them. The comparison below then checks their order as well as their number.
  while (PeekMessageW(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
    if (m.wParam == VK_ESCAPE) keys.push_back(m.message);
  EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(ShellTest, TheEndOfTheSessionSavesTheSettingsAndClosesEveryDocument) {
  ASSERT_TRUE(Start({"-r"}));
  Pump();
  ASSERT_TRUE(GetDocDispatcher()->NewDocument(nullptr, -1, false));
  // The answer 1 agrees to the end of the session. Closing and saving happen within the message
  // itself, so the checks below need no pumping.
  EXPECT_EQ(SendMessageW(GetMainForm()->Handle, WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_EQ(GetDocDispatcher()->Count(), 0);
  EXPECT_TRUE(fs::exists(fs::path(HomeDir) / "config/quillora/registry"));
}

TEST_F(ShellTest, AModuleThatRefusesTheCloseKeepsTheProgramOpen) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  MainFormHooks().MayClose = [] { return false; };
  // One hook guards both ways out: the end of the session is answered with 0, and Close below is
  // turned down as well.
  EXPECT_EQ(SendMessageW(GetMainForm()->Handle, WM_QUERYENDSESSION, 0, 0), 0);
  GetMainForm()->Close();
  MainFormHooks().MayClose = nullptr;
  EXPECT_FALSE(GetMainForm()->CloseAccepted);
  MSG quit{};
  // Looks for a quit message without removing it. A refused close must not leave one behind, or
  // the next message loop would end the program.
  EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_EQ(GetDocDispatcher()->Count(), 1);
  GetMainForm()->Close();
  EXPECT_TRUE(GetMainForm()->CloseAccepted);
  // Returns only if the accepted close has ended the loop.
  RunMessageLoop();
  EXPECT_TRUE(App->Terminated);
}

TEST_F(ShellTest, LongFileNamesAreShortenedInTheMiddleToFitTheStatusBar) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::string shortName = "/home/u/letter.rtf";
  EXPECT_EQ(GetMainForm()->ShortenFileName(shortName), shortName);
  std::string longName = "/home";
  // The forty folders bring the path to 366 characters: 5 for "/home", 80 for folders 0 to 9, 270
  // for folders 10 to 39 and 11 for the file name.
  for (int i = 0; i < 40; ++i) longName += "/folder" + std::to_string(i);
  longName += "/letter.rtf";
  const std::string shortened = GetMainForm()->ShortenFileName(longName);
  EXPECT_LT(shortened.size(), longName.size());
  EXPECT_NE(shortened.find("..."), std::string::npos);
  // The file name is ten characters long and must come through whole, so the cut has to fall in
  // the folders before it.
  EXPECT_EQ(shortened.substr(shortened.size() - 10), "letter.rtf");
}

TEST_F(ShellTest, TheDocumentWindowsAreaLeavesOutEveryBarShown) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  TMainForm* m = GetMainForm();
  TStatusBar* status = GetStatusBar();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_TRUE(status && band);
  // What the client window really leaves inside its edge, bars or not.
  auto clientInside = [m] {
    RECT r{};
    ::GetClientRect(m->ClientWindow, &r);
    return SIZE{r.right, r.bottom};
  };
  const SIZE shown = m->ComputeClientArea();
  EXPECT_EQ(shown.cx, clientInside().cx);
  EXPECT_EQ(shown.cy, clientInside().cy);
  const std::int32_t statusHeight = status->Height;
  ASSERT_GT(statusHeight, 0);

  // A hidden status bar gives its height back; the area is known at once,
  // before the bars are aligned again.
  status->Visible = false;
  // No messages have been pumped since the bar was hidden, so the area must be worked out from the
  // bar's Visible state, not read from the client window's present size.
  EXPECT_EQ(m->ComputeClientArea().cy, shown.cy + statusHeight);
  status->Visible = true;
  // Visible is put back first, so that Hide starts from a shown bar. After pumping, the computed
  // area must again agree with the real one.
  status->Hide();
  Pump();
  EXPECT_EQ(m->ComputeClientArea().cy, clientInside().cy);

  // The document bar and the Control Board take theirs through the hook.
  MainFormHooks().PanelSpace = [] { return SIZE{200, 30}; };
  const SIZE panels = m->ComputeClientArea();
  MainFormHooks().PanelSpace = nullptr;
  EXPECT_EQ(panels.cx, shown.cx - 200);
  // The status bar is still hidden at this point, so its height is added before the 30 of the
  // panels is taken off.
  EXPECT_EQ(panels.cy, shown.cy + statusHeight - 30);
  status->Show();
}

// A theme change of the desktop reaches the main window through the
// application window: its colour is set again for the look in force (no
// theme on this display: the button face) and the interface is marked for
// an update, which builds the toolbars again.
TEST_F(ShellTest, AThemeChangeColoursTheMainWindowAgainAndRebuildsTheToolbars) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TMainForm* m = GetMainForm();
  // Brings the interface up to date first, so that the toolbars have items to mark and the later
  // update has only the theme change to answer.
  m->UpdateUI();
  Pump();
  EXPECT_EQ(m->ReadColor(), clBtnFace);
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_TRUE(band && band->Toolbars[0] && !band->Toolbars[0]->Items.empty());
  constexpr std::intptr_t marker = 424242;
  // The mark tells the old control from a new one. Comparing addresses would not do, because a new
  // control may be given the memory of the freed one.
  band->Toolbars[0]->Items[0]->Tag = marker;
  // A colour that differs from the button face, so that finding the button face again proves that
  // the handler set it.
  m->SetColor(static_cast<TColor>(0x0000FF));
  m->UpdateUI();
  // The mark must be down before the message is sent, or finding it up afterwards would prove
  // nothing.
  ASSERT_FALSE(m->UIDirty);

  SendMessageW(App->Handle, WM_THEMECHANGED, 0, 0);
  EXPECT_EQ(m->ReadColor(), clBtnFace);
  EXPECT_TRUE(m->UIDirty);
  EXPECT_TRUE(PassState().RebuildToolbars);
  EXPECT_EQ(band->Toolbars[0]->Items[0]->Tag, marker) << "rebuilt by the update, not at once";
  m->UpdateUI();
  EXPECT_FALSE(PassState().RebuildToolbars);
  // Fatal on purpose: the next line reads the first item, which an empty toolbar does not have.
  ASSERT_FALSE(band->Toolbars[0]->Items.empty());
  EXPECT_NE(band->Toolbars[0]->Items[0]->Tag, marker) << "the toolbar's controls were made again";
}
