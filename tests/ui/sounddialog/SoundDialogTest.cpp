// The "Sounds" dialog on the headless back end and the null device: the
// marks of the rows, switching everything off and on, Cancel after Remove,
// Play on a switched-off event, and the warning when nothing can play.
#include <gtest/gtest.h>

#include <memory>

#include "core/ui/Scaling.h"
#include "core/utils/Utils.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/SystemTime.h"
#include "platform/window/WindowExtras.h"
#include "tests/ui/sound/SoundTestSupport.h"
#include "ui/dialogs/sound/SoundSettings.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"

using namespace soundtest;

namespace {

// Drives the sound settings dialog by calling its click handlers directly, then checks the form's
// controls, the manager's settings and what the null device received. The form works on the live
// manager of the fixture, so a change in the dialog shows there at once and Cancel has to undo it.
// One test paints the window and reads its pixels to see whether the list rows carry their marks.
const std::string Short = WaveImage(22050, 16, 1, Pcm16(200, 900));

class SoundDialog : public SoundTest {
 protected:
  // The base comes first, because the scheme is set on the manager it creates. The text height is
  // reset so that each test lays out its forms from the same start.
  void SetUp() override {
    SoundTest::SetUp();
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    Scheme = WriteScheme("dialog.qsn", {SoundElement("BOLD", Short), SoundElement("TYPE_DEFAULTKEY", Short)});
    Manager().Settings.SchemeFile = Scheme;
  }
  // Frees whatever forms a test left open, for example after a failed ASSERT. The loop ends
  // because a freed form leaves the list. Controls and manager follow only when no form needs
  // them.
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    DoneControlsModule();
    SoundTest::TearDown();
  }
  TSoundSettingsForm* Open() {
    auto* form = CreateForm<TSoundSettingsForm>(nullptr);
    return form;
  }
  // The list box keeps the event number in each item's object pointer, so the row is found by
  // number and not by its text.
  void Select(TSoundSettingsForm* F, std::int32_t Event) {
    for (std::int32_t i = 0; i < F->EventLstBx->Items->GetCount(); ++i)
      if (reinterpret_cast<std::intptr_t>(F->EventLstBx->Items->GetObject(i)) == Event) {
        F->EventLstBx->WriteItemIndex(i);
        // Called by hand, as a user's click would, so that the buttons and the check box follow
        // the new row.
        F->EventLstBxClick(F->EventLstBx);
        return;
      }
    FAIL() << Event;
  }
  std::string Scheme;
};

TEST_F(SoundDialog, MarksShowCustomFilesSchemeSoundsAndSwitchedOffEvents) {
  TSoundSettings s;
  s.SetOverride(12000, "/tmp/key.wav");
  s.SetOverride(2300, "/tmp/delete.wav");
  s.DisabledEvents = {2300, 4200, 9000};
  TSoundScheme scheme(Scheme);
  ASSERT_TRUE(scheme.Loaded);
  // A custom file gives 8, or 9 when the event is switched off, and it wins over the scheme's
  // sound for 12000. A switched-off event gives 7 if the scheme has a sound for it and 5 if
  // nothing does. An event with neither a sound nor a switch has no mark, -1.
  const struct {
    std::int32_t Event, Mark;
  } cases[] = {{12000, 8}, {2300, 9}, {4220, -1}, {4200, 7}, {9000, 5}, {200, -1}};
  for (const auto& c : cases) EXPECT_EQ(SoundEventMark(s, &scheme, c.Event), c.Mark) << c.Event;
  // Without a scheme only the custom files and the switched-off marks remain.
  EXPECT_EQ(SoundEventMark(s, nullptr, 4200), 5);
}

TEST_F(SoundDialog, OpensOnTheSettingsWithTheEventList) {
  auto* form = Open();
  EXPECT_EQ(form->GetText(), "Sounds");
  EXPECT_EQ(form->HelpId, 23000);
  // Fewer than the 108 names of the event table: not every event has a row of its own.
  EXPECT_EQ(form->EventLstBx->Items->GetCount(), 68);
  // Only the file name is shown, although the settings hold the full path.
  EXPECT_EQ(form->SchemeEdt->GetText(), "dialog.qsn");
  EXPECT_TRUE(form->RmvBtn->ReadEnabled());
  Select(form, 4200);
  EXPECT_TRUE(form->PlayBtn->ReadEnabled());
  EXPECT_TRUE(form->EnableChkBx->ReadChecked());
  EXPECT_FALSE(form->CustSndClearBtn->ReadEnabled());
  Select(form, 4220);
  // The scheme has no sound for 4220 and no custom file is set, so there is nothing to play.
  EXPECT_FALSE(form->PlayBtn->ReadEnabled());
  form->Free();
}

TEST_F(SoundDialog, DisableAllThenEnableAllLeavesNoneOff) {
  auto* form = Open();
  // One handler serves both buttons and the check box and tells them apart by the control passed
  // in.
  form->EnableControlClick(form->DisableAllBtn);
  // One entry for each row of the list, so events without a row are not switched off here.
  EXPECT_EQ(Manager().Settings.DisabledEvents.size(), 68u);
  EXPECT_FALSE(form->EnableChkBx->ReadChecked());
  form->EnableControlClick(form->EnableAllBtn);
  EXPECT_TRUE(Manager().Settings.DisabledEvents.empty());
  // The check box switches the selected event alone.
  Select(form, 4200);
  // The handler reads the state of the box, so the new state has to be set before it is called.
  form->EnableChkBx->WriteChecked(false);
  form->EnableControlClick(form->EnableChkBx);
  EXPECT_EQ(Manager().Settings.DisabledEvents, (std::vector<std::int32_t>{4200}));
  form->Free();
}

TEST_F(SoundDialog, CancelAfterRemoveRestoresAndReloadsTheScheme) {
  auto* form = Open();
  form->RmvBtnClick(form->RmvBtn);
  EXPECT_EQ(form->SchemeEdt->GetText(), "(None)");
  EXPECT_FALSE(form->RmvBtn->ReadEnabled());
  // Remove takes effect before the dialog is closed: the manager has already dropped the scheme's
  // sounds.
  EXPECT_FALSE(Manager().Scheme->HasEvent(4200));
  form->ModalResult = 0;
  form->DlgButtonClick(form->Buttons->ButtonsByKind[dbCancel]);
  EXPECT_EQ(Manager().Settings.SchemeFile, Scheme);
  // Putting the file name back would not be enough; Cancel also has to load the scheme again for
  // its sounds to return.
  EXPECT_TRUE(Manager().Scheme->HasEvent(4200));
  form->Free();
}

TEST_F(SoundDialog, PlayPlaysASwitchedOffEventAndWarnsWhenNothingCanPlay) {
  Manager().Settings.DisabledEvents = {4200};
  auto* form = Open();
  Select(form, 4200);
  form->PlayBtnClick(form->PlayBtn);
  // Play lets the user hear the sound of an event even while that event is switched off.
  EXPECT_EQ(BuffersMade(), 1u);
  EXPECT_TRUE(Host.Shown.empty());
  // A custom file for the keystroke plays instead of the scheme's sound.
  const std::string key = WriteFile("dialog-key.wav", WaveImage(8000, 8, 1, std::string(800, '\x99')));
  Select(form, 12000);
  form->SetCustomSound(key);
  EXPECT_EQ(form->CustSndEdt->GetText(), key);
  EXPECT_TRUE(form->CustSndClearBtn->ReadEnabled());
  form->PlayBtnClick(form->PlayBtn);
  // An ASSERT, because the next line reads the second buffer and must not run without it.
  ASSERT_EQ(BuffersMade(), 2u);
  EXPECT_EQ(sound::NullDeviceBuffers()[1].Format.nSamplesPerSec, 8000u);
  // No device at all: the warning.
  sound::FailSoundDevice(true);
  // The device opened by the earlier plays would still work. Dropping it forces the next play to
  // open one and meet the failure.
  Manager().Device.reset();
  form->PlayBtnClick(form->PlayBtn);
  EXPECT_EQ(Host.Shown, (std::vector<std::string>{"Unable to play sound."}));
  form->Free();
}

TEST_F(SoundDialog, RowsDrawTheirMarks) {
  Manager().Settings.DisabledEvents = {4200};
  auto* form = Open();
  form->Show();
  // Showing the form only queues its painting; the messages have to run before there are pixels to
  // read.
  PumpPendingMessages();
  // The row of BOLD (a scheme sound, switched off: glyph 7) has a mark in its
  // glyph cell; the row of "Program start" (no mark) has none.
  auto rowOf = [&](std::int32_t Event) {
    for (std::int32_t i = 0; i < form->EventLstBx->Items->GetCount(); ++i)
      if (reinterpret_cast<std::intptr_t>(form->EventLstBx->Items->GetObject(i)) == Event) return i;
    return -1;
  };
  // Scrolls so that the row looked for is second from the top, since only rows in view are
  // painted. The second pump paints the new position.
  form->EventLstBx->SetTopIndex(rowOf(4200) - 1);
  PumpPendingMessages();
  cairo_surface_t* s = GetWindowPixels(form->Handle);
  ASSERT_TRUE(s);
  // Cairo may still hold drawing back, so it is flushed before the pixels are read directly.
  cairo_surface_flush(s);
  RECT wr;
  GetWindowRect(form->Handle, &wr);
  const auto cellHasInk = [&](std::int32_t Row) {
    const RECT item = form->EventLstBx->ItemRect(Row);
    // The row's rectangle is relative to the list box. It is taken to screen coordinates, and the
    // window's own corner is subtracted below to reach a place in the surface.
    POINT p = form->EventLstBx->ClientToScreenPoint(POINT{item.left + ScaleUI(3), item.top + 2});
    const DWORD window = GetSysColor(COLOR_WINDOW);
    // The system colour has red in the lowest byte and the surface has blue there, so the two are
    // swapped: 0x112233 becomes 0x332211.
    const std::uint32_t bg = ((window & 0xFF) << 16) | (window & 0xFF00) | ((window >> 16) & 0xFF);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // The stride is in bytes, so the row is found on the byte pointer before the cast to
        // 32-bit pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                      static_cast<std::ptrdiff_t>(p.y + y - wr.top) *
                                                          cairo_image_surface_get_stride(s));
        // The top byte is masked off, so only the colour decides. One pixel that differs from the
        // window background counts as a mark.
        if ((row[p.x + x - wr.left] & 0xFFFFFF) != bg) return true;
      }
    return false;
  };
  EXPECT_TRUE(cellHasInk(rowOf(4200)));
  EXPECT_FALSE(cellHasInk(rowOf(4220)));
  form->Free();
}

}  // namespace
