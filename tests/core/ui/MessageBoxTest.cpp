/*
 * Drives the message box functions against a scripted display, so that no real dialog has to open
 * and a test decides the answer in advance. A call fills the global MessageRequest, the display
 * copies it in RunMessageDialog, reports the click through MessageDialogButtonClicked and returns
 * the modal result, which the caller may still map to another one. The request, the
 * optional-message states, the queue and the suppress flag are shared between calls, so the
 * fixture resets them around its tests. The tests at the end cover rounding and memory helpers,
 * the work area, global memory copies and system sounds, partly on a headless backend with its own
 * monitors and registry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/texts/UITexts.h"
#include "core/ui/MessageBox.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/sound/Sound.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"

namespace {

// A display that answers instead of a user: Click decides which button the
// "user" presses and whether the check box is ticked.
struct FakeDisplay : TMessageBoxHost {
  // A copy of the request taken while the dialog is up. Tests cannot read MessageRequest
  // afterwards instead, because its per-message fields go back to their initial values when the
  // call ends.
  struct Shown {
    std::string text;
    std::uint8_t kind;
    TMsgButtons buttons;
    std::uint8_t optionalIndex;
    std::uint8_t defaultButton;
  };
  std::vector<Shown> shown;
  std::vector<std::string> plain;
  std::vector<int> sounds;
  // A button kind, not a button set: it indexes MsgButtonResults directly, while MsgButton(kind)
  // makes the bit for a TMsgButtons value.
  std::uint8_t clickKind = mbOK;
  bool tickBox = false;
  // Reported along with the click, so the result is still that of clickKind. closeBox differs: it
  // skips the click report altogether and returns a bare mrCancel.
  bool viaEscape = false;
  bool closeBox = false;  // closed with Esc or the close box
  bool throwInDialog = false;
  bool terminating = false;
  bool appVisible = true;
  int hides = 0;
  // What GetSpellcheckFlags returns. It is false by default, so tests that don't set it run as if
  // there were no spelling options to read.
  bool haveOptions = false;
  std::uint32_t spellFlags = 0;
  // Sampled inside the dialog, since the flags are restored by the time the call returns and
  // spellFlags alone would not show that they had changed.
  std::vector<std::uint32_t> spellFlagsWhileShown;
  std::vector<bool> heldWhileShown;
  bool held = false;
  int afterMessages = 0;

  bool IsTerminating() override { return terminating; }
  bool IsAppWindowVisible() override { return appVisible; }
  // Clears appVisible as well as counting, so that the next message finds the window hidden again
  // and the hide count can go on rising.
  void HideAppWindow() override {
    appVisible = false;
    ++hides;
  }
  void PlaySoundEvent(int e) override { sounds.push_back(e); }
  TModalResult RunMessageDialog() override {
    // Thrown before anything is recorded, so a failed dialog leaves shown empty and the window's
    // visibility as it was.
    if (throwInDialog) throw std::runtime_error("no dialog");
    shown.push_back({MessageRequest.Text, MessageRequest.Kind, MessageRequest.Buttons, MessageRequest.OptionalIndex,
                     MessageRequest.DefaultButton});
    spellFlagsWhileShown.push_back(spellFlags);
    heldWhileShown.push_back(held);
    appVisible = true;  // showing a dialog shows the application window
    // Leaves before the click report: no button, tick or Escape is passed on, and the code under
    // test has to make sense of mrCancel by itself.
    if (closeBox) return mrCancel;
    // The click passes the button kind and the return value is that kind's modal result. Both come
    // from clickKind, so the two cannot disagree.
    MessageDialogButtonClicked(clickKind, tickBox, viaEscape);
    return MsgButtonResults[clickKind];
  }
  void ShowPlainMessageBox(const std::string& t) override { plain.push_back(t); }
  bool GetSpellcheckFlags(std::uint32_t& f) override {
    f = spellFlags;
    return haveOptions;
  }
  void SetSpellcheckFlags(std::uint32_t f) override { spellFlags = f; }
  void SetSpellcheckHeld(bool h) override { held = h; }
  void AfterMessage() override { ++afterMessages; }
};

// Installs a fresh display for a test and keeps the shared message state from leaking into the
// next one.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearOptionalMessageStates();
    ClearQueuedMessages();
    MessagesSuppressed = false;
    // A caption or button set left over from an earlier test would otherwise become part of the
    // next request.
    MessageRequest = TMessageDlgInfo{};
    previous = SetMessageBoxHost(&display);
  }
  void TearDown() override {
    // The display is a member and dies with the fixture, so the earlier host has to be back in
    // place before that.
    SetMessageBoxHost(previous);
    ClearOptionalMessageStates();
    ClearQueuedMessages();
    MessagesSuppressed = false;
  }
  FakeDisplay display;
  TMessageBoxHost* previous = nullptr;
};

}  // namespace

TEST_F(MessageBoxTest, ShowsTextKindAndButtonsAndReturnsTheButtonsResult) {
  display.clickKind = mbRetry;
  EXPECT_EQ(ShowMessageBox("Save & close?", mkError, MsgButton(mbRetry) | MsgButton(mbCancel)), mrRetry);
  ASSERT_EQ(display.shown.size(), 1u);
  // The dialog gets the ampersand doubled, because a single one in a control's text marks the next
  // character as its access key. The plain box gets the text as written, as the dialog failure
  // test shows.
  EXPECT_EQ(display.shown[0].text, "Save && close?");
  EXPECT_EQ(display.shown[0].kind, mkError);
  // 255 marks an ordinary message, one that has no entry in the table of optional messages.
  EXPECT_EQ(display.shown[0].optionalIndex, 255);
  EXPECT_EQ(display.sounds, (std::vector<int>{1001}));
  EXPECT_EQ(display.afterMessages, 1);

  display.clickKind = mbOK;
  EXPECT_EQ(ShowInformation("i"), mrOk);
  EXPECT_EQ(ShowWarning("w"), mrOk);
  EXPECT_EQ(display.shown[1].kind, mkInformation);
  EXPECT_EQ(display.shown[1].buttons, mbOKOnly);
  EXPECT_EQ(display.shown[2].kind, mkWarning);
  // Sounds are kept in call order: 1001 for the error, 1002 for the information, 1000 for the
  // warning.
  EXPECT_EQ(display.sounds, (std::vector<int>{1001, 1002, 1000}));
}

TEST_F(MessageBoxTest, PlainKindPlaysNoSound) {
  // The caption is set before the call and used up by it, so a caller has to set it again for its
  // next message.
  MessageRequest.Caption = "Own caption";
  ShowMessageBox("text", mkPlain, mbOKOnly);
  EXPECT_TRUE(display.sounds.empty());
  EXPECT_EQ(display.shown.size(), 1u);
  // The per-message fields are back to their initial values.
  EXPECT_EQ(MessageRequest.Caption, "");
}

TEST_F(MessageBoxTest, ClosingWithoutCancelButtonMapsToNoOrOk) {
  // The display answers mrCancel in all three calls, and the button set decides what the caller
  // sees: without a Cancel button, Yes/No turns it into mrNo and a lone OK into mrOk; with one, it
  // stays mrCancel.
  display.closeBox = true;
  EXPECT_EQ(ShowMessageBox("q", mkConfirmation, mbYesNo), mrNo);
  EXPECT_EQ(ShowMessageBox("q", mkConfirmation, mbYesNoCancel), mrCancel);
  EXPECT_EQ(ShowMessageBox("m", mkInformation, mbOKOnly), mrOk);
}

TEST_F(MessageBoxTest, SuppressedMessagesShowAndQueueNothing) {
  MessagesSuppressed = true;
  // The result is mrCancel although the set is Yes/No, so callers must be ready for an answer that
  // was not among the buttons.
  EXPECT_EQ(ShowMessageBox("x", mkError, mbYesNo), mrCancel);
  QueueMessage("later", mkWarning, mbOKOnly, 255);
  EXPECT_TRUE(display.shown.empty());
  EXPECT_TRUE(display.sounds.empty());
  // A message queued while messages are suppressed is dropped, not kept for later.
  EXPECT_EQ(QueuedMessageCount(), 0u);
}

TEST_F(MessageBoxTest, WhileTerminatingOnlyThePlainBoxWithCancelResult) {
  display.terminating = true;
  // The plain box returns nothing, so it cannot tell which button was meant. The result is
  // therefore fixed at mrCancel, which for a question such as this one means that nothing was
  // agreed to.
  EXPECT_EQ(ShowMessageBox("Save changes?", mkConfirmation, mbYesNoCancel), mrCancel);
  EXPECT_TRUE(display.shown.empty());
  EXPECT_EQ(display.plain, (std::vector<std::string>{"Save changes?"}));
}

TEST_F(MessageBoxTest, DialogFailureFallsBackToThePlainBox) {
  display.throwInDialog = true;
  // The exception stops inside ShowMessageBox. The result stays mrCancel here: the mapping to mrNo
  // for a closed Yes/No dialog does not apply to the fallback.
  EXPECT_EQ(ShowMessageBox("A & B", mkError, mbYesNo), mrCancel);
  EXPECT_EQ(display.plain, (std::vector<std::string>{"A & B"}));
}

TEST_F(MessageBoxTest, HiddenApplicationWindowStaysHidden) {
  // Showing the dialog makes the window visible, so visibility has to be read before the dialog
  // and restored after it. The first two messages start hidden and raise the count to 1 and 2; the
  // third starts visible and leaves it at 2.
  display.appVisible = false;
  ShowInformation("x");
  EXPECT_FALSE(display.appVisible);
  EXPECT_EQ(display.hides, 1);
  ShowInformation("y");  // still hidden before: hidden again
  EXPECT_EQ(display.hides, 2);
  display.appVisible = true;
  ShowInformation("z");
  EXPECT_TRUE(display.appVisible);
  EXPECT_EQ(display.hides, 2);
}

TEST_F(MessageBoxTest, BackgroundSpellcheckPausesWhileTheMessageIsUp) {
  display.haveOptions = true;
  struct Case {
    std::uint32_t flags;
    bool heldWhileShown;
  };
  // Bit 7 is what gets paused. 0x81 becomes 0x01 while the message is up, with the hold set; 0x01
  // has nothing to clear, so no hold is taken.
  for (Case c : {Case{0x81, true}, Case{0x01, false}}) {
    display.spellFlags = c.flags;
    display.spellFlagsWhileShown.clear();
    display.heldWhileShown.clear();
    ShowInformation("x");
    EXPECT_EQ(display.spellFlagsWhileShown, (std::vector<std::uint32_t>{c.flags & ~0x80u}));
    EXPECT_EQ(display.heldWhileShown, (std::vector<bool>{c.heldWhileShown}));
    // The pause is temporary: 0x81 has to come back with bit 7 set, and the hold has to be
    // released in both cases.
    EXPECT_EQ(display.spellFlags, c.flags);
    EXPECT_FALSE(display.held);
  }
}

TEST_F(MessageBoxTest, OptionalMessageUsesItsButtonsAndCanBeSwitchedOff) {
  display.clickKind = mbNo;
  display.tickBox = true;
  // The call passes no buttons; the Yes/No pair comes from entry 4 of the table.
  EXPECT_EQ(ShowOptionalMessage("Restore?", mkConfirmation, 4), mrNo);
  ASSERT_EQ(display.shown.size(), 1u);
  EXPECT_EQ(display.shown[0].buttons, mbYesNo);
  EXPECT_EQ(display.shown[0].optionalIndex, 4);
  // Back to 255, or the next ordinary message would be taken for optional message 4.
  EXPECT_EQ(MessageRequest.OptionalIndex, 255);
  // Bit 7 means switched off and the low bits hold the button kind: 0x80 plus 1 for No gives 0x81.
  EXPECT_EQ(GetOptionalMessageState(4), 0x81);

  // Switched off: no sound, no window, the remembered answer.
  display.sounds.clear();
  // The display would now answer Yes, so getting mrNo shows that the answer comes from the stored
  // state and not from a dialog.
  display.clickKind = mbYes;
  EXPECT_EQ(ShowOptionalMessage("Restore?", mkConfirmation, 4), mrNo);
  EXPECT_EQ(display.shown.size(), 1u);
  EXPECT_TRUE(display.sounds.empty());
}

TEST_F(MessageBoxTest, RememberedByteDecidesOnlyWithBit7) {
  struct Case {
    std::uint8_t state;
    TModalResult expected;
    bool shown;
  };
  const Case cases[] = {
      {0x81, mrNo, false},       // switched off, answer No
      {0x80, mrYes, false},      // switched off, answer Yes
      {0x8A, mrNone, false},     // Help gives 0
      {0x01, mrIgnore, true},    // bit 7 clear: shown, whatever the low bits
      {0x00, mrIgnore, true},
  };
  // None of the switched-off rows expects mrIgnore, so the result alone tells whether the display
  // was asked. The box is not ticked, so showing the message does not store a new state either.
  display.clickKind = mbIgnore;
  for (const Case& c : cases) {
    display.shown.clear();
    SetOptionalMessageState(9, c.state);
    EXPECT_EQ(ShowOptionalMessage("q", mkConfirmation, 9), c.expected) << int(c.state);
    EXPECT_EQ(display.shown.size(), c.shown ? 1u : 0u) << int(c.state);
  }
}

TEST_F(MessageBoxTest, CancelAndEscapeAreNeverRemembered) {
  // With the box ticked, Cancel still leaves the state at 0: a remembered Cancel would block the
  // action for good without asking.
  display.tickBox = true;
  display.clickKind = mbCancel;
  EXPECT_EQ(ShowOptionalMessage("q", mkConfirmation, 6), mrCancel);
  EXPECT_EQ(GetOptionalMessageState(6), 0);
  display.clickKind = mbNo;
  // The result is mrNo, the same as for a real click on No, but the Escape flag keeps it from
  // being stored. The last call clicks No without a tick, which stores nothing either.
  display.viaEscape = true;
  EXPECT_EQ(ShowOptionalMessage("q", mkConfirmation, 14), mrNo);
  EXPECT_EQ(GetOptionalMessageState(14), 0);
  display.viaEscape = false;
  display.tickBox = false;
  ShowOptionalMessage("q", mkConfirmation, 14);
  EXPECT_EQ(GetOptionalMessageState(14), 0);
}

TEST_F(MessageBoxTest, SwitchingOffAnOkMessageTellsHowToSwitchItOn) {
  display.tickBox = true;
  display.clickKind = mbOK;
  // One call shows two dialogs, the message and then the notice. The display ticks the box on
  // both, so the notice has to go out with index 255 for the second tick to have no message to
  // switch off. Switching off message 4 with No shows no such notice.
  EXPECT_EQ(ShowOptionalMessage("Done.", mkInformation, 48), mrOk);
  EXPECT_EQ(GetOptionalMessageState(48), 0x80 | mbOK);
  ASSERT_EQ(display.shown.size(), 2u);
  EXPECT_EQ(display.shown[1].text, std::string(OptionalMessageDisabledNotice));
  EXPECT_EQ(display.shown[1].optionalIndex, 255);
  EXPECT_EQ(MessageRequest.OptionalIndex, 255);
}

TEST_F(MessageBoxTest, OptionalMessageTable) {
  EXPECT_EQ(OptionalMessages[3].Buttons, mbYesNoCancel);
  EXPECT_EQ(OptionalMessages[8].Buttons, MsgButton(mbNo) | MsgButton(mbIgnore));
  EXPECT_EQ(OptionalMessages[46].Buttons, mbYesNo | MsgButton(mbYesToAll));
  EXPECT_EQ(OptionalMessages[52].Buttons, mbOKOnly);
  // Gaps in the table have neither text nor buttons. They must keep their places: an index is also
  // the position of the message's byte in the saved setting, so closing a gap would hand the
  // stored answers to other messages.
  for (int empty : {11, 17, 47}) {
    EXPECT_TRUE(OptionalMessages[empty].Text.empty());
    EXPECT_EQ(OptionalMessages[empty].Buttons, 0);
  }
  // Eleven characters are compared, ten for the words with the placeholder and one for the
  // carriage return, so the kind of line break is pinned too.
  EXPECT_EQ(OptionalMessages[15].Text.substr(0, 11), "Opening %s\r");
}

TEST_F(MessageBoxTest, StatesRoundTripThroughTheSettingsValue) {
  // Stands in for the settings storage. The reader returns false for an absent name and then
  // leaves the value alone.
  std::map<std::string, std::string> store;
  auto read = [&store](const std::string& name, std::string& value) {
    auto it = store.find(name);
    if (it == store.end()) return false;
    value = it->second;
    return true;
  };
  auto write = [&store](const std::string& name, const std::string& value) { store[name] = value; };

  // Absent: every message shows.
  LoadOptionalMessageStates(read);
  // Two hex digits for each of the 54 messages, indexes 0 to 53, give 108.
  EXPECT_EQ(OptionalMessageStatesToHex(), std::string(108, '0'));

  SetOptionalMessageState(0, 0x80);
  // The last message. Its byte starts at digit 53 * 2 = 106, so the text from 104 on holds
  // messages 52 and 53, "0081".
  SetOptionalMessageState(53, 0x81);
  SaveOptionalMessageStates(write);
  ASSERT_EQ(store["OptMsgs"].size(), 108u);
  EXPECT_EQ(store["OptMsgs"].substr(0, 4), "8000");
  EXPECT_EQ(store["OptMsgs"].substr(104), "0081");
  // Cleared in between, so the values checked below can only come from the stored text.
  ClearOptionalMessageStates();
  LoadOptionalMessageStates(read);
  EXPECT_EQ(GetOptionalMessageState(0), 0x80);
  EXPECT_EQ(GetOptionalMessageState(53), 0x81);

  // A short value is padded, upper-case digits are read.
  OptionalMessageStatesFromHex("8A01");
  EXPECT_EQ(GetOptionalMessageState(0), 0x8A);
  EXPECT_EQ(GetOptionalMessageState(1), 0x01);
  EXPECT_EQ(GetOptionalMessageState(2), 0);
  EXPECT_EQ(OptionalMessageStatesToHex().size(), 108u);
  // Not hex: all messages show again.
  OptionalMessageStatesFromHex("80zz");
  // The valid first pair "80" is not kept either: one bad digit rejects the whole value.
  EXPECT_EQ(GetOptionalMessageState(0), 0);
  // A huge value is cut to what the masked index can reach.
  OptionalMessageStatesFromHex(std::string(100000, 'f'));
  // 128 bytes of two digits each. Index 0xFF masked to 7 bits is 127, the last of them.
  EXPECT_EQ(OptionalMessageStatesToHex().size(), 256u);
  EXPECT_EQ(GetOptionalMessageState(0xFF), 0xFF);  // index masked to 7 bits
}

TEST_F(MessageBoxTest, QueuedMessagesShowOneAtATime) {
  QueueMessage("first", mkWarning, mbOKOnly, 255);
  // Queued with no buttons of its own; when shown, message 14 gets the Yes/No pair that belongs to
  // its index.
  QueueMessage("second", mkConfirmation, 0, 14);
  EXPECT_EQ(QueuedMessageCount(), 2u);
  EXPECT_TRUE(ShowNextQueuedMessage());
  EXPECT_TRUE(ShowNextQueuedMessage());
  // An empty queue returns false and shows nothing, so a caller can use the result to end a loop.
  EXPECT_FALSE(ShowNextQueuedMessage());
  ASSERT_EQ(display.shown.size(), 2u);
  EXPECT_EQ(display.shown[0].text, "first");
  EXPECT_EQ(display.shown[1].optionalIndex, 14);
  EXPECT_EQ(display.shown[1].buttons, mbYesNo);
}

TEST(MessageBoxHelpers, PercentAndDWords) {
  EXPECT_EQ(PercentOf(200, 50), 100);
  EXPECT_EQ(PercentOf(3, 50), 2);    // 1.5 rounds up
  EXPECT_EQ(PercentOf(-3, 50), -2);  // and away from zero
  // 614.4 goes down, so the rounding is to the nearest whole number and not simply upwards.
  EXPECT_EQ(PercentOf(1024, 60), 614);
  EXPECT_GT(GetTotalPhysicalMemory(), 0);

  std::uint32_t a[4] = {1, 2, 3, 4}, b[6] = {};
  // Marks all six values with 0x80000000, so that a slot the move below doesn't reach can be told
  // from a written one.
  FillUnset(b, 6);
  EXPECT_EQ(b[5], 0x80000000u);
  const std::uint32_t* src = a;
  std::uint32_t* dst = b + 1;
  // Both pointers are passed by reference and end just past the moved values: src at a + 3, dst at
  // b + 1 + 3. b[4] keeps its mark, so exactly three were written.
  MoveDWords(src, dst, 3);
  EXPECT_EQ(src, a + 3);
  EXPECT_EQ(dst, b + 4);
  EXPECT_EQ(b[1], 1u);
  EXPECT_EQ(b[3], 3u);
  EXPECT_EQ(b[4], 0x80000000u);
}

TEST(SystemRoutines, WorkAreaOfTheMainWindowsMonitor) {
  SetBackend(std::make_unique<THeadlessBackend>());
  // The work areas lose different edges, 40 pixels at the bottom of the first monitor and 30 at
  // the top of the second, so a result cannot be mistaken for the other monitor's.
  HeadlessBackend()->MonitorList = {TMonitor{RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984}, 96},
                                    TMonitor{RECT{1280, 0, 2560, 1024}, RECT{1280, 30, 2560, 1024}, 96}};
  testsupport::TRecordingHost host;
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  RECT r{};
  GetWorkArea(r);  // no main window yet: the primary monitor's
  EXPECT_EQ(r, (RECT{0, 0, 1280, 984}));
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"WorkAreaMain";
  RegisterClassW(&wc);
  // The window spans 1400 to 1700, wholly on the second monitor, which starts at 1280.
  host.Main = CreateWindowExW(0, u"WorkAreaMain", u"", WS_OVERLAPPED, 1400, 100, 300, 200, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_TRUE(host.Main);
  GetWorkArea(r);
  EXPECT_EQ(r, (RECT{1280, 30, 2560, 1024}));
  DestroyWindow(host.Main);
  // The recording host is a local variable, so the earlier host goes back before the function
  // ends.
  SetMessageBoxHost(previous);

  // The task bar: where the primary work area leaves room; it never hides
  // on this desktop, so nothing is given up.
  APPBARDATA bar{};
  bar.cbSize = sizeof bar;
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &bar), ABS_ALWAYSONTOP);
  ASSERT_TRUE(SHAppBarMessage(ABM_GETTASKBARPOS, &bar));
  EXPECT_EQ(bar.uEdge, ABE_BOTTOM);
  EXPECT_EQ(bar.rc, (RECT{0, 984, 1280, 1024}));
  std::int32_t left = 0, top = 0, width = 1280, height = 984;
  AdjustForAutoHideTaskbar(left, top, width, height);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 984);
}

TEST(SystemRoutines, DuplicateGlobalMemoryCopiesTheBlock) {
  EXPECT_EQ(DuplicateGlobalMemory(nullptr), nullptr);
  // A movable block is reached through GlobalLock, and each lock is paired with an unlock. The
  // five bytes have no terminating zero, so the copy must take its length from the block's size.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
  std::memcpy(GlobalLock(block), "abcde", 5);
  GlobalUnlock(block);
  HGLOBAL copy = DuplicateGlobalMemory(block);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, block);
  ASSERT_EQ(GlobalSize(copy), 5u);
  EXPECT_EQ(std::memcmp(GlobalLock(copy), "abcde", 5), 0);
  GlobalUnlock(copy);
  std::memcpy(GlobalLock(block), "zzzzz", 5);  // the copy is its own
  GlobalUnlock(block);
  EXPECT_EQ(static_cast<const char*>(GlobalLock(copy))[0], 'a');
  GlobalUnlock(copy);
  // The copy belongs to the caller and is freed apart from the original.
  GlobalFree(copy);
  GlobalFree(block);
}

// The scheme has sounds for some message types (set in the registry; the
// desktop theme has none); the beep type walks the scheme as the program's
// message types expect.
TEST(PlaySystemSound, PlaysOnlyWhatTheSchemeHasAndLetsAQuestionBorrowTheExclamation) {
  setenv("XDG_CONFIG_HOME", testsupport::TempDir("config").c_str(), 1);
  // Points the theme search at a test folder, so that sounds installed on the machine cannot
  // change the results.
  sound::SetSoundThemeFolders({testsupport::TempDir("no-sound-themes").string()});
  std::vector<std::string> played;
  // Records the event id and plays nothing. It holds a reference to the local list, so the earlier
  // player has to be put back before the test ends.
  auto previous = sound::SetSoundPlayer([&played](const std::string&, const std::string& id) {
    played.push_back(id);
    return true;
  });
  auto& backend = static_cast<THeadlessBackend&>(CurrentBackend());
  struct Case {
    std::vector<const char*> schemeSounds;
    std::uint32_t type;
    const char* expected;  // theme event played; "" nothing; "bell" the bell
  } cases[] = {
      {{"SystemQuestion", "SystemExclamation"}, 0x20, "dialog-question"},
      {{"SystemExclamation"}, 0x20, "dialog-warning"},  // no question sound: the exclamation's
      {{}, 0x20, ""},
      {{"SystemExclamation"}, 0x10, ""},  // the hand type without its sound is silent
      {{"SystemHand"}, 0x10, "dialog-error"},
      {{"SystemAsterisk"}, 0x40, "dialog-information"},
      {{"SystemExclamation"}, 0x30, "dialog-warning"},
      {{}, 0x00, "bell"},  // not a message type: a plain beep
  };
  for (const auto& c : cases) {
    RegUnloadUserHive();
    // Each row starts without sounds: a SystemQuestion left from the first row would answer the
    // second, which expects the borrowed exclamation.
    RegDeleteTreeW(HKEY_CURRENT_USER, u"AppEvents");
    for (const char* event : c.schemeSounds) {
      const std::string path = std::string("AppEvents\\Schemes\\Apps\\.Default\\") + event + "\\.Current";
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      const char file[] = "/sounds/x.oga";
      // The sound file is the default value of the ".Current" key. The size includes the
      // terminating zero, as REG_SZ data should.
      RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(file), sizeof file);
      RegCloseKey(key);
    }
    played.clear();
    // Beeps is a running count, so a beep shows as a change from this value.
    const int beeps = backend.Beeps;
    PlaySystemSound(c.type);
    std::string got = backend.Beeps != beeps ? "bell" : played.empty() ? "" : played.front();
    EXPECT_EQ(got, c.expected) << "type " << c.type;
    // Borrowing replaces the missing sound; it must never lead to two sounds for one call.
    EXPECT_LE(played.size(), 1u);
  }
  sound::SetSoundPlayer(previous);
  sound::SetSoundThemeFolders({});
  RegDeleteTreeW(HKEY_CURRENT_USER, u"AppEvents");
  RegUnloadUserHive();
}
