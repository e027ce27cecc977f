// Cancelling a long Replace All with Escape on the headless back end: the scan
// processes the program's messages once a second, Escape (the program's
// cancel key while a search runs) sets the command manager's cancel flag, and
// the replacements made so far stay, as one undoable operation.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <memory>
#include <string>
#include <vector>

#include "document/history/Operation.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowExtras.h"
#include "tests/operations/EditTestSupport.h"
#include "tests/ui/panels/find/PatternTestUtil.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/find/FindReplace.h"

using namespace patterntest;

namespace {

constexpr int EscapeHotKeyId = 50;
constexpr std::int32_t ParCount = 400;

// Where the scan stands when the test presses Escape, and whether the clock
// then moves on by the pump interval.
struct TEscapeAt {
  std::int32_t Par = -1;
  bool ClockMoves = true;
};
TEscapeAt escapeAt;
HWND mainWindow = nullptr;
std::int32_t pumpsSeen = 0;

// The status bar's progress: the scan entering a paragraph.
void PressEscapeAtParagraph(std::int32_t Position) {
  if (Position != escapeAt.Par) return;
  THeadlessBackend& backend = *HeadlessBackend();
  const auto surface = SurfaceOfWindow(mainWindow);
  backend.PostKey(surface, XKB_KEY_Escape, true);
  backend.PostKey(surface, XKB_KEY_Escape, false);
  if (escapeAt.ClockMoves) backend.AdvanceClock(FindPumpInterval);
}

class FindCancel : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    InitControlsModule();
    FindWindowState = TFindWindowState{};
    CommandManagerFlags = 0;
    pumpsSeen = 0;
    // The main window, and the command system's part: Escape as a hot key on
    // it, which sets the cancel flag.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"FindCancelMain";
    RegisterClassExW(&wc);
    mainWindow = CreateWindowExW(0, u"FindCancelMain", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(mainWindow, nullptr);
    FrameworkHooks().RegisterEscapeKey = [] { RegisterHotKey(mainWindow, EscapeHotKeyId, 0, VK_ESCAPE); };
    App->OnMessage = [](MSG& Msg, bool& Handled) {
      if (Msg.message != WM_HOTKEY || Msg.wParam != static_cast<WPARAM>(EscapeHotKeyId)) return;
      CommandManagerFlags |= cmfCancelRequested;
      Handled = true;
    };
    FindServices().SetProgress = PressEscapeAtParagraph;
    FindServices().RestoreWaitCursor = [] { ++pumpsSeen; };
  }
  void TearDown() override {
    UnregisterHotKey(mainWindow, EscapeHotKeyId);
    FrameworkHooks().RegisterEscapeKey = nullptr;
    FindServices() = TFindServices{};
    FindWindowState = TFindWindowState{};
    CommandManagerFlags = 0;
    DestroyWindow(mainWindow);
    DoneControlsModule();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // Replace All as the Find and Replace window runs one pass of it: every
  // match from the start, replaced inside one operation, with the progress
  // shown; the number replaced.
  static std::int32_t ReplaceAll(TDoc& Doc) {
    Doc.PushFlag(mfFindRunning);
    auto* operation = new TOperation(&Doc, unFindReplace);
    Doc.BeginOperation(operation);
    std::int32_t replaced = 0;
    TTextPos start;
    for (;;) {
      TFindResult r;
      FindFrom(Doc, start, TTextPos{}, r, 0, true);
      if (!r.Found) break;
      TFragment found;
      MakeFragment(r.StartPar, r.StartOffset, r.EndPar, r.EndOffset, found);
      ReplaceFound(Doc, found);
      ++replaced;
      start = Doc.Caret;
    }
    Doc.EndOperation();
    if (replaced > 0) {
      operation->SnapshotAfter();
      Doc.RefreshAfterOperation();
      Doc.CommitOperation(operation);
    } else {
      delete operation;
    }
    Doc.PopFlag();
    return replaced;
  }
};

TEST_F(FindCancel, EscapeStopsALongReplaceAll) {
  struct TCase {
    const char* Name;
    TEscapeAt Escape;
    bool Stops;
  } cases[] = {
      {"no Escape", {-1, true}, false},
      {"Escape in the middle", {100, true}, true},
      {"Escape near the start", {3, true}, true},
      // Messages wait for the next pump, a second after the last one.
      {"Escape within a second of the last pump", {100, false}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    edittest::Fill(doc, std::vector<std::string>(ParCount, "one word here"));
    ASSERT_TRUE(CompileFind(u"word", false).Ok);
    ASSERT_TRUE(CompileReplace(u"text", false).Ok);
    MarkWantedCaptures(*FindPattern, *ReplacePattern);
    escapeAt = c.Escape;
    CommandManagerFlags = 0;
    pumpsSeen = 0;
    PumpFindMessages(doc);  // as the window does before it starts
    const std::int32_t replaced = ReplaceAll(doc);
    EXPECT_EQ((CommandManagerFlags & cmfCancelRequested) != 0, c.Stops);
    if (c.Stops) {
      // The scan stopped soon after Escape, and what it replaced stays.
      EXPECT_GE(replaced, c.Escape.Par);
      EXPECT_LT(replaced, c.Escape.Par + 100);
    } else {
      EXPECT_EQ(replaced, ParCount);
    }
    for (std::int32_t i = 0; i < ParCount; ++i)
      ASSERT_EQ(edittest::Text(doc, i), i < replaced ? "one text here" : "one word here") << i;
    EXPECT_GE(pumpsSeen, c.Stops ? 2 : 1);
    // The replacements are one operation: one undo takes them all back.
    if (replaced > 0) {
      doc.UndoStep(false);
      for (std::int32_t i = 0; i < ParCount; ++i) ASSERT_EQ(edittest::Text(doc, i), "one word here") << i;
    }
    // The document's flag 122 is down again.
    EXPECT_FALSE(doc.Flag(mfOperationRunning));
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

}  // namespace
