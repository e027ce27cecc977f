// The status bar in the started program: clicks on the spelling,
// writing-target and counting panels (what they start and what they leave
// to later modules), what the counting and writing panels read, and the
// glyphs and marks of the panels drawn without text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/settings/Options.h"
#include "operations/LocationPreview.h"
#include "platform/system/SystemTime.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TextPos.h"
#include "ui/commands/CommandManager.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/forms/App.h"
#include "platform/window/WinUser.h"
#include "files/DocFormats.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "core/graphics/Bitmap.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "formats/resources/ResourceData.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/passes/Counting.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

// Each test starts the program, puts the document, the options and the hook callbacks into a known
// state, has the bar rebuild itself, and then checks texts, pixels, hints or the commands that
// ran. Clicks go through ClickPanel, which sends real mouse messages to the bar's window. Options,
// the hooks and the command manager are shared by the whole program, so what a test changes there
// has to be put back, partly in TearDown and partly at the end of the test. BuildStatusTexts has
// to run before texts or visibility are read, and ArrangePanels before a panel's rectangle is
// used.
class StatusBarClicksTest : public ShellTest {
 protected:
  // The hooks set by the tests capture locals by reference. They are cleared before the base class
  // shuts the program down, so a late call cannot reach a variable that is already gone.
  void TearDown() override {
    Options.View.SBarPanels3 = savedPanels;
    StatusBarHooks().SpellExcluded = nullptr;
    StatusBarHooks().WritingTargetDialog = nullptr;
    PassHooks().SpellcheckIdleStep = nullptr;
    ShellTest::TearDown();
  }
  // A left click in the middle of a panel.
  void ClickPanel(int Panel) {
    TStatusBar* bar = GetStatusBar();
    // Options and hooks were changed just before the click, so the texts and then the layout are
    // made anew. Otherwise the rectangle could belong to the previous state of the bar.
    bar->BuildStatusTexts();
    bar->ArrangePanels();
    const RECT r = bar->GetPanelRect(Panel);
    // A failed ASSERT leaves only this helper: the click is not sent, but the calling test goes on
    // to its next line. It also requires the helper to return void.
    ASSERT_GT(r.right, r.left) << "panel " << Panel << " is shown";
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // SendMessageW returns after the bar has handled the message. The Pump that follows runs
    // whatever the click has only posted.
    SendMessageW(bar->Handle, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(bar->Handle, WM_LBUTTONUP, 0, at);
    Pump();
  }
  // Set when the fixture is constructed, which is before the test body adds its panel bits, so it
  // holds the value to go back to.
  std::uint32_t savedPanels = Options.View.SBarPanels3;
};

TEST_F(StatusBarClicksTest, TheSpellingPanelRunsTheCheckersStatusStepUnlessTheDocumentKeepsOut) {
  ASSERT_TRUE(Start());
  Pump();
  ASSERT_NE(GetActiveDoc(), nullptr);
  // Bit n of this mask shows panel n, here panel 6. Without it ClickPanel could stop at its check
  // for an empty rectangle.
  Options.View.SBarPanels3 |= 1u << 6;
  int steps = 0;
  PassHooks().SpellcheckIdleStep = [&] {
    ++steps;
    return false;
  };
  ClickPanel(6);
  EXPECT_EQ(steps, 1);
  // The count is not reset between the clicks: it must still be 1 after the second one, which
  // shows that an excluded document starts no further step.
  StatusBarHooks().SpellExcluded = [](TDoc&) { return true; };
  ClickPanel(6);
  EXPECT_EQ(steps, 1);
}

TEST_F(StatusBarClicksTest, TheWritingTargetPanelDropsAReachedTargetAndOpensTheDialog) {
  ASSERT_TRUE(Start());
  Pump();
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  Options.View.SBarPanels3 |= 1u << 13;
  int dialogs = 0;
  StatusBarHooks().WritingTargetDialog = [&](TDoc& D) {
    EXPECT_EQ(&D, doc);
    ++dialogs;
  };
  // With a target of 100, progress 40 leaves the target at 100 and progress 100 sets it to 0. The
  // dialog opens once in both cases.
  struct TCase {
    const char* What;
    std::int32_t Progress;
    std::int32_t TargetAfter;
  } cases[] = {{"not reached: kept", 40, 100}, {"reached: removed", 100, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Set again for each case, because a reached target is wiped by the click.
    doc->WritingTarget = 100;
    doc->WritingTargetType = 2;
    CountingOf(*doc).TargetProgress = c.Progress;
    // Cleared first, so that finding it true after the click shows that removing the target marked
    // the main form for an update.
    GetMainForm()->UIDirty = false;
    dialogs = 0;
    ClickPanel(13);
    EXPECT_EQ(doc->WritingTarget, c.TargetAfter);
    EXPECT_EQ(dialogs, 1);
    if (c.TargetAfter == 0) { EXPECT_TRUE(GetMainForm()->UIDirty); }
  }
}

TEST_F(StatusBarClicksTest, FullScreenKeepsTheBarOnlyWhenItsElementsSaySo) {
  ASSERT_TRUE(Start());
  Pump();
  TStatusBar* bar = GetStatusBar();
  const std::uint8_t savedElements = Options.View.FS_GUI;
  // Outside full screen the bar shows even with no element bits. In full screen bit 0x40 keeps it,
  // while 0x80 alone does not.
  struct TCase {
    bool FullScreen;
    std::uint8_t Elements;
    bool Shown;
  } cases[] = {{false, 0, true}, {true, 0x80, false}, {true, 0x40, true}};
  for (const TCase& c : cases) {
    GetMainForm()->FullScreen = c.FullScreen;
    Options.View.FS_GUI = c.Elements;
    bar->BuildStatusTexts();
    EXPECT_EQ(bar->Visible, c.Shown) << c.FullScreen << " " << int(c.Elements);
  }
  // Both values go back before the last rebuild, so the bar's visibility again matches the
  // ordinary window.
  GetMainForm()->FullScreen = false;
  Options.View.FS_GUI = savedElements;
  bar->BuildStatusTexts();
}

TEST_F(StatusBarClicksTest, HintsGoAboveThePanelOrTheSlidersPartAndNotWhileTheMainWindowIsDisabled) {
  ASSERT_TRUE(Start());
  Pump();
  TStatusBar* bar = GetStatusBar();
  bar->BuildStatusTexts();
  bar->ArrangePanels();
  // The hint the bar gives with the mouse resting at P.
  auto hintAt = [&](POINT P) {
    // The bar is told where the mouse is before it is asked for a hint. It fills in the structure
    // through the pointer during the call, so a local is enough to hold the answer.
    SendMessageW(bar->Handle, WM_MOUSEMOVE, 0, MAKELPARAM(P.x, P.y));
    THintInfo info;
    info.CursorPos = P;
    bar->PerformMessage(cmHintShow, 0, reinterpret_cast<LPARAM>(&info));
    return info;
  };
  const RECT zoomText = bar->GetPanelRect(18);
  const TSliderRects slider = bar->GetSliderRects();
  const std::int32_t mid = (zoomText.top + zoomText.bottom) / 2;
  // A quarter of the way along the track: from 200 to 300 this is 225. The expected percentage
  // comes from ZoomAtX for the same point, so the test does not depend on the slider's size on
  // this screen.
  const POINT onTrack{slider.Track.left + (slider.Track.right - slider.Track.left) / 4, mid};
  const std::string trackHint = "Zoom " + std::to_string(ZoomAtX(slider, onTrack.x, bar->Unit)) + "%";
  // AnchorX is where the hint starts: the left edge for a panel or a button, but the mouse's own
  // position on the track, where the percentage depends on x.
  struct TCase {
    const char* What;
    POINT At;
    std::int32_t AnchorX;
    std::string Hint;
  } cases[] = {
      {"zoom panel", {(zoomText.left + zoomText.right) / 2, mid}, zoomText.left,
       "Zoom level.\r\rClick to open the Zoom dialog."},
      {"zoom-in button", {(slider.ZoomIn.left + slider.ZoomIn.right) / 2, mid}, slider.ZoomIn.left, "Zoom in"},
      {"track", onTrack, onTrack.x, trackHint},
  };
  // Only compared, never followed: neighbouring cases must give different values, so the hints of
  // the panel, the button and the track can be told apart.
  std::vector<void*> data;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const THintInfo info = hintAt(c.At);
    EXPECT_EQ(WideToUtf8(info.HintStr), c.Hint);
    EXPECT_TRUE(info.ShowAbove);
    EXPECT_EQ(info.HintPos.x, bar->ClientToScreenPoint(POINT{c.AnchorX, 0}).x);
    EXPECT_GT(info.ReshowTimeout, 0) << "looked at again while the mouse rests";
    data.push_back(info.HintData);
  }
  EXPECT_NE(data[0], data[1]);
  EXPECT_NE(data[1], data[2]);

  HWND main = GetMainForm()->Handle;
  EnableWindow(main, FALSE);
  EXPECT_TRUE(hintAt(cases[0].At).HintStr.empty());
  // The same point gives a hint again once the window is enabled, which proves that the empty hint
  // came from the disabled window and not from the position.
  EnableWindow(main, TRUE);
  EXPECT_FALSE(hintAt(cases[0].At).HintStr.empty());
}

TEST_F(StatusBarClicksTest, TheWritingPanelsShowTheDocumentsWritingTimeAndSpeed) {
  ASSERT_TRUE(Start());
  Pump();
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  Options.View.SBarPanels3 |= (1u << 11) | (1u << 12);
  doc->EditingTime = 3723000;  // 1 h 2 min 3 s
  // 3723000 ms are 62.05 minutes, and 12410 / 62.05 = 200 keystrokes a minute.
  doc->Keystrokes = 12410;
  TStatusBar* bar = GetStatusBar();
  bar->BuildStatusTexts();
  EXPECT_EQ(bar->Texts[11], "01:02:03");
  EXPECT_EQ(bar->Texts[12], "200 chars/min");
}

TEST_F(StatusBarClicksTest, CountingPanelsCountTheDocumentsSelectedInTheDocumentBar) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher* docs = GetDocDispatcher();
  std::vector<TDoc*> opened;
  for (const char* name : {"first.rtf", "second.rtf"}) {
    const std::filesystem::path file = testsupport::TempDir("counting-panels") / name;
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi one two three\\par}";
    ASSERT_TRUE(docs->OpenDocument(file.string(), dfDetect, 0));
    Pump();
    // The document just opened is the active one, so opened[0] is first.rtf in the background and
    // opened[1] is the document used as doc below.
    opened.push_back(GetActiveDoc());
  }
  TDoc* doc = GetActiveDoc();
  std::vector<TCommandId> ran;
  // Stands in for the real commands: it notes the id instead of acting, and reports itself enabled
  // so that the command is let through.
  TCommandHandler recorder;
  recorder.Execute = [&](TCommandManager&, TCommandId Id) { ran.push_back(Id); };
  recorder.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(600, recorder);
  CommandManager().Plug(1426, recorder);
  Options.View.SBarPanels3 |= (1u << 7) | (1u << 10);
  Options.View.SBarPanels3 |= 1u << 9;
  // Two selected documents add up: 3 + 5 = 8 words and 100 + 250 = 350 bytes. Selected text takes
  // the words back to the active document's selection, and the size to 250 bytes, yet a click on
  // panel 10 still runs 1426 while panel 7 returns to 600.
  struct TCase {
    const char* What;
    bool TwoSelected, TextSelected;
    TCommandId Panel7, Panel10;
    const char *Words, *Size;
  } cases[] = {
      {"one document", false, false, 600, 600, "Words: 5", "250 bytes"},
      {"two documents", true, false, 1426, 1426, "Words: 8", "350 bytes"},
      {"two documents, text selected", true, true, 600, 1426, "Words: 1", "250 bytes"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    docs->SelectedDocs = c.TwoSelected ? opened : std::vector<TDoc*>{};
    // The range covers the first three characters, "one", which fits the single word given to
    // Counts below.
    if (c.TextSelected) SetSelection(*doc, 0, 0, 0, 3, 0);
    else CollapseSelection(*doc, 0);
    // The counts the idle pass would have made: the other document 3 words,
    // the active one 5, its selection 1.
    TCountingInfo& other = CountingOf(*opened[0]);
    // Nothing is selected in the background document, so both of its counts are the same.
    other.Counts.Words = other.DocumentCounts.Words = 3;
    CountingOf(*doc).Counts.Words = c.TextSelected ? 1 : 5;
    CountingOf(*doc).DocumentCounts.Words = 5;
    opened[0]->Props.FileSize = 100;
    doc->Props.FileSize = 250;
    GetStatusBar()->BuildStatusTexts();
    EXPECT_EQ(GetStatusBar()->Texts[9], c.Words);
    EXPECT_EQ(GetStatusBar()->Texts[10], c.Size);
    ran.clear();
    ClickPanel(7);
    ClickPanel(10);
    EXPECT_EQ(ran, (std::vector<TCommandId>{c.Panel7, c.Panel10}));
  }
  docs->SelectedDocs.clear();
  // The recorder writes to the local vector ran, so it must be unplugged before the test ends.
  CommandManager().Unplug(600, 600);
  CommandManager().Unplug(1426, 1426);
}

// Whether the bar shows Glyph of the shared strip, drawn on the panel's
// colour, at X (its first Columns columns), somewhere down the panel.
bool glyphShown(TStatusBar* Bar, int Panel, int Glyph, int X, int Columns) {
  const RECT r = Bar->GetPanelRect(Panel);
  HDC dc = GetDC(Bar->Handle);
  TBitmap expected;
  // The glyph is drawn on a colour read one pixel inside the panel's corner, so that its
  // background matches the bar's and whole pixels can be compared.
  DrawSharedGlyph(Glyph, expected, static_cast<TColor>(GetPixel(dc, r.left + 1, r.top + 1)));
  HDC e = expected.GetCanvas()->DeviceContext();
  bool found = false;
  // The vertical position is not assumed: the expected image is tried at each row where it fits. A
  // panel 22 pixels high and a glyph of 15 give 8 tries; a panel lower than the glyph gives none,
  // and the result is false.
  for (int top = r.top; top + expected.GetHeight() <= r.bottom && !found; ++top) {
    bool same = true;
    for (int y = 0; y < expected.GetHeight() && same; ++y)
      for (int x = 0; x < Columns && same; ++x) same = GetPixel(dc, X + x, top + y) == GetPixel(e, x, y);
    found = same;
  }
  ReleaseDC(Bar->Handle, dc);
  return found;
}

TEST_F(StatusBarClicksTest, TheIconAndSpellingPanelsDrawTheirGlyphsAndSeveralSelectedDocumentsAreFramed) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher* docs = GetDocDispatcher();
  std::vector<TDoc*> opened;
  for (const char* name : {"one.rtf", "two.rtf"}) {
    const std::filesystem::path file = testsupport::TempDir("drawn-panels") / name;
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi one two three\\par}";
    ASSERT_TRUE(docs->OpenDocument(file.string(), dfDetect, 0));
    Pump();
    opened.push_back(GetActiveDoc());
  }
  TDoc* doc = GetActiveDoc();
  TStatusBar* bar = GetStatusBar();
  Options.View.SBarPanels3 |= (1u << 4) | (1u << 6) | (1u << 7);
  const std::uint32_t savedSpelling = Options.Spellcheck.Flags2;
  std::uint8_t state = 5;
  // The lambda reads state by reference, so a later assignment changes the answer without setting
  // the hook again.
  PassHooks().SpellcheckState = [&](TDoc*) { return state; };
  auto paint = [&] {
    bar->BuildStatusTexts();
    bar->ArrangePanels();
    // RDW_UPDATENOW has the window painted before the call returns; the pixels read afterwards
    // would otherwise still show the old state.
    RedrawWindow(bar->Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
  };
  // Width of one icon place at the screen's resolution. Place 1 starts one such width to the right
  // of place 0.
  const int slot = ScaleByScreenDpi(15);
  auto iconX = [&](int Slot) { return bar->GetPanelRect(4).left + bar->TextInset + Slot * slot; };
  auto spellX = [&] { return bar->GetPanelRect(6).left + bar->TextInset; };

  // A safe copy was made and the document is encrypted: icons 10 and 12 side by side.
  doc->HasSafeCopy = 1;
  doc->FromSafeCopy = 0;
  doc->Format = dfEncrypted;
  Options.Spellcheck.Flags2 |= SpellAsYouTypeFlag;
  // State 5 with cycle 2 gives glyph 21 + 5 + 2 = 28.
  PassState().AnimationCycle = 2;
  paint();
  EXPECT_TRUE(glyphShown(bar, 4, 10, iconX(0), slot));
  EXPECT_TRUE(glyphShown(bar, 4, 12, iconX(1), slot));
  // Looks for a different glyph in the same place, to show that the comparison can fail.
  EXPECT_FALSE(glyphShown(bar, 4, 11, iconX(1), slot));
  // Checking in progress: glyph 21 + 5, moved on by the animation cycle.
  EXPECT_TRUE(glyphShown(bar, 6, 28, spellX(), 21));
  // State 4 gives 21 + 4 = 25 although the cycle is still 2, so only checking in progress is
  // animated here. With checking as you type off, the same state 4 is drawn as 21 + 0.
  struct TSpellCase {
    const char* What;
    bool AsYouType;
    std::uint8_t State;
    int Glyph;
  } spellCases[] = {
      {"complete with misspellings", true, 4, 25},
      {"checking as you type off counts as state 0", false, 4, 21},
  };
  for (const TSpellCase& c : spellCases) {
    SCOPED_TRACE(c.What);
    state = c.State;
    if (c.AsYouType) Options.Spellcheck.Flags2 |= SpellAsYouTypeFlag;
    else Options.Spellcheck.Flags2 &= ~SpellAsYouTypeFlag;
    paint();
    EXPECT_TRUE(glyphShown(bar, 6, c.Glyph, spellX(), 21));
  }

  // Two documents selected on the document bar: the counting panels get a
  // dotted inverted border: a pixel of its band is inverted.
  const RECT words = bar->GetPanelRect(7);
  auto bandPixel = [&] {
    HDC dc = GetDC(bar->Handle);
    const COLORREF c = GetPixel(dc, words.left + 1, words.top + 4);
    ReleaseDC(bar->Handle, dc);
    return c;
  };
  docs->SelectedDocs.clear();
  paint();
  // Taken after a repaint with no documents selected, as the reference for the inversion. XOR with
  // 0xFFFFFF flips all three colour parts, so 0xF0F0F0 would become 0x0F0F0F.
  const COLORREF plain = bandPixel();
  docs->SelectedDocs = opened;
  paint();
  EXPECT_EQ(bandPixel(), plain ^ 0xFFFFFF);
  docs->SelectedDocs.clear();

  Options.Spellcheck.Flags2 = savedSpelling;
  // TearDown does not clear this hook, and it refers to the local state, so it is removed here.
  PassHooks().SpellcheckState = nullptr;
  doc->HasSafeCopy = 0;
}

TEST_F(StatusBarClicksTest, TheContextPanelShowsTheInstancesAndItsLinksActOnThem) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::filesystem::path file = testsupport::TempDir("context-panel") / "beta.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi beta one beta two beta\\par}";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  Pump();
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  TStatusBar* bar = GetStatusBar();
  // Three instances of "beta" found and highlighted.
  auto highlight = [doc] {
    // SetFragment starts the list again with the first "beta"; the other two, at 9 and 18, are
    // added at its end and stay in text order. Both rounds of the test can therefore call this.
    doc->OccurrenceSelection->SetFragment(0, 0, 0, 4);
    for (std::int32_t at : {9, 18}) {
      TFragment f;
      MakeFragment(0, at, 0, at + 4, f);
      doc->OccurrenceSelection->Insert(doc->OccurrenceSelection->GetCount(), f);
    }
    // A negative state means that no search is running: -2 with instances highlighted, -1 once
    // link 4 has ended that.
    doc->OccurrenceState = -2;
  };
  highlight();
  bar->BuildStatusTexts();
  ASSERT_NE(bar->ContextBox, nullptr);
  EXPECT_TRUE(bar->ContextBox->Visible);
  // The number stands between two form feed characters in the box's marked-up text.
  EXPECT_NE(bar->ContextBox->Text.find("\f3\f instances"), std::string::npos);
  EXPECT_GT(bar->ContextRect.right - bar->ContextRect.left, 128);
  // Link 1 selects them; the panel then goes.
  bar->ContextLinkClick(1, POINT{0, 0});
  EXPECT_EQ(doc->Selection->GetCount(), 3);
  bar->BuildStatusTexts();
  EXPECT_FALSE(bar->ContextBox->Visible);
  // Link 4 ends the highlighting.
  highlight();
  bar->BuildStatusTexts();
  EXPECT_TRUE(bar->ContextBox->Visible);
  bar->ContextLinkClick(4, POINT{0, 0});
  EXPECT_EQ(doc->OccurrenceState, -1);
  bar->BuildStatusTexts();
  EXPECT_FALSE(bar->ContextBox->Visible);
}

TEST_F(StatusBarClicksTest, TheCountMovesWhileTheSearchRunsAndRestingOnItPreviewsTheInstances) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::filesystem::path file = testsupport::TempDir("context-panel") / "many.rtf";
  {
    std::ofstream out(file, std::ios::binary);
    out << "{\\rtf1\\ansi ";
    for (int i = 0; i < 12; ++i) out << "beta " << i << "\\par ";
    out << "}";
  }
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  Pump();
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  TStatusBar* bar = GetStatusBar();

  // A matcher slow enough for the search to report its progress several
  // times: each paragraph (all starting with "beta") takes a slice of its own.
  StartFakeClock(1700000000000, 100000);
  auto& services = PreviewServices();
  const auto find = services.FindInstancesStep;
  // Each paragraph costs 110 ms of fake time and adds its first four characters as one instance,
  // so progress depends on the clock set here and not on the machine's speed.
  services.FindInstancesStep = [](TDoc& Doc, const std::u16string&, std::int32_t Par) {
    AdvanceFakeClock(110);
    TCompoundFragment one;
    one.SetFragment(Par, 0, Par, 4);
    Doc.OccurrenceSelection->AddFragments(one);
  };
  doc->Selection->SetFragment(0, 0, 0, 4);
  RememberOccurrenceText(*doc);
  ASSERT_EQ(doc->OccurrenceState, 0);
  std::vector<std::string> seen;
  // The state stays at 0 or above while the search runs. Time moves on between a step and the
  // rebuild, and only texts shown during the search are kept, so the last one in seen is not the
  // finished text.
  while (doc->OccurrenceState >= 0) {
    OccurrenceSearchStep(*doc);
    AdvanceFakeClock(101);
    bar->BuildStatusTexts();
    if (doc->OccurrenceState >= 0 && bar->ContextBox && bar->ContextBox->Visible) seen.push_back(bar->ContextBox->Text);
  }
  // The real matcher and clock come back before the checks that follow, since a failed ASSERT
  // would leave the test early.
  services.FindInstancesStep = find;
  StopFakeClock();
  ASSERT_GE(seen.size(), 4u);
  // The count's end moves through its frames once the search has reported twice.
  EXPECT_NE(seen.front().find("\f instances of"), std::string::npos) << seen.front();
  bool moving = false;
  // Both endings are three characters wide, "..." and ".. ", so either one shows that the end is
  // moving.
  for (const std::string& text : seen)
    moving = moving || text.find("...\f instances") != std::string::npos || text.find(".. \f instances") != std::string::npos;
  EXPECT_TRUE(moving);
  // An octal escape takes at most three digits, so this is byte 1, byte 2, the digit 1 and byte 3:
  // the start of link 1.
  EXPECT_EQ(seen.back().find("\001\0021\003"), std::string::npos) << "no link to the count while it runs";

  // Finished: resting on the count (link 1) previews the instances; leaving it ends the preview.
  bar->BuildStatusTexts();
  ASSERT_TRUE(bar->ContextBox && bar->ContextBox->Visible);
  ASSERT_GE(doc->OccurrenceSelection->GetCount(), 2);
  THyperBox* box = bar->ContextBox;
  // x stays at -1 until link 1 is met along the middle of the box. The point is then one pixel
  // inside it: a link starting at 30 gives 31.
  POINT onCount{-1, box->Height / 2};
  for (int x = 0; x < box->Width && onCount.x < 0; ++x)
    if (THyperBoxHLink* link = box->LinkAt(x, onCount.y); link && link->Id == 1) onCount.x = x + 1;
  ASSERT_GE(onCount.x, 0) << "link 1 lies in the panel";
  auto rest = [box](POINT P) {
    const POINT screen = box->ClientToScreenPoint(P);
    SetCursorPos(screen.x, screen.y);
    // The hot link is updated directly after the cursor has moved, so the test need not wait for a
    // mouse message or a timer.
    box->UpdateHotLink();
  };
  const std::int32_t flags = Options.Edit.Flags;
  struct TCase {
    bool PreviewsOff;
    std::int32_t WhileOn;
  };
  for (const TCase c : {TCase{false, 1}, TCase{true, 0}}) {
    // Bit 0x80000 switches the previews off: resting on the count then leaves the state at 0
    // instead of 1.
    Options.Edit.Flags = c.PreviewsOff ? (flags | 0x80000) : (flags & ~0x80000);
    rest(onCount);
    EXPECT_EQ(LocationPreviewState(*doc), c.WhileOn) << "previews off: " << c.PreviewsOff;
    rest(POINT{-50, -50});
    EXPECT_EQ(LocationPreviewState(*doc), 0);
  }
  Options.Edit.Flags = flags;
}

}  // namespace
