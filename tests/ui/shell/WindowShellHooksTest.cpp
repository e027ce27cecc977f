// What the started program answers the document windows and the commands:
// a location preview ends on a key, a click, a right click, a command and
// the activation of another window; activation refreshes the interface and
// keeps the status message only while the previous documents are reopened;
// an Alt code goes in in a font that has its character; the colour hot keys
// set the toolbars' colours and colour the selection, and any hot key closes
// an open overflow pop-up; the Didora Vozo's button follows its collecting;
// a new instance highlighting paints every document again; Clip Art without
// a clip library looks where the last picture came from.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "core/text/FontManager.h"
#include "core/settings/Options.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/ViewServices.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "files/DocFormats.h"
#include "operations/LocationPreview.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/WindowedShellFixture.h"
#include "ui/commands/ClipboardCommands.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/InsertionCommands.h"
#include "ui/commands/ParamCommands.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/StatusPanels.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/ToolbarManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

class WindowShellHooksTest : public WindowedShellTest {
 protected:
  void SetUp() override {
    WindowedShellTest::SetUp();
    ASSERT_TRUE(StartWindowed());
  }

  // A document of these paragraphs in Font, in a window at (Left, 0) of the MDI client.
  TDoc* Open(const std::string& Name, const std::vector<std::string>& Pars, int Left,
             const std::string& Font = "DejaVu Sans") {
    const auto file = testsupport::TempDir("windowshellhooks") / (Name + ".rtf");
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil " + Font + ";}}\n";
    for (const std::string& p : Pars) rtf += "\\pard\\f0\\fs24 " + p + "\\par\n";
    std::ofstream(file, std::ios::binary) << rtf << "}\n";
    TDoc* d = OpenInWindow(file.string(), RECT{Left, 0, Left + 420, 300});
    EXPECT_NE(d, nullptr);
    return d;
  }

  void Activate(TDoc* D) {
    D->Form->ActivateWindow();
    Run();
  }

  void Key(std::uint32_t Keysym) {
    Headless->PostKey(Surface(), Keysym, true, 0);
    Headless->PostKey(Surface(), Keysym, false, 0);
    Run();
  }
  // A press and release of Button at P (a second after the input before,
  // so never a double click); a menu it opens is closed with Escape.
  void Press(POINT P, TPointerButton Button) {
    Headless->AdvanceClock(1000);
    Headless->PostMouse(Surface(), P.x, P.y, Button, true, 0);
    Headless->PostMouse(Surface(), P.x, P.y, Button, false, 0);
    if (Button == TPointerButton::Right) Key(XKB_KEY_Escape);
    Run();
  }

  static std::string Sel(TDoc* D) {
    if (D->Selection->IsEmpty()) return "";
    TFragment b;
    D->Selection->GetBounds(b);
    return std::to_string(b.StartPos.Par) + ":" + std::to_string(b.StartPos.Offset) + "-" +
           std::to_string(b.EndPos.Par) + ":" + std::to_string(b.EndPos.Offset);
  }
  static std::string Pos(TDoc* D) { return std::to_string(D->Caret.Par) + ":" + std::to_string(D->Caret.Offset); }
  // The paragraph's characters without its marks.
  static std::u16string Text(TDoc* D, std::int32_t Par = 0) {
    std::u16string t;
    for (char16_t c : D->GetPar(Par)->GetWideText())
      if (c >= 32) t += c;
    return t;
  }

};

// A preview shows a place far down (the view follows it); whatever comes
// next gives back the caret, the selection and the view of before.
TEST_F(WindowShellHooksTest, ALocationPreviewEndsOnKeysClicksCommandsAndActivation) {
  std::vector<std::string> pars;
  for (int i = 0; i < 80; ++i) pars.push_back("Line number " + std::to_string(i));
  TDoc* other = Open("other", {"Another document"}, 440);
  TDoc* doc = Open("long", pars, 0);
  const POINT start = At(doc, 0, 2);
  struct TCase {
    const char* What;
    std::function<void()> Event;
    const char* Caret;  // where the caret is after the event
  } cases[] = {
      {"a key (which then moves the caret)", [&] { Key(XKB_KEY_Right); }, "0:3"},
      {"a left click where the caret was", [&] { Press(start, TPointerButton::Left); }, "0:2"},
      {"a right click where the caret was", [&] { Press(start, TPointerButton::Right); }, "0:2"},
      {"a command", [&] { CommandManager().Execute(3720); CommandManager().Execute(3720); }, "0:2"},
      {"another window's activation", [&] { Activate(other); }, "0:2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Activate(doc);
    MoveCaretTo(*doc, 0, 2, PlaceCaretCollapse, 0);
    doc->ScrollTo(TDocPoint{0, 0});
    Run();
    const TDocPoint origin = doc->ViewOrigin;
    const TFragment target{TTextPos{70, 0, 0, 0}, TTextPos{70, 4, 0, 0}};
    BeginLocationPreview(*doc, nullptr, &target, false);
    StepLocationPreview(*doc);
    ASSERT_EQ(LocationPreviewState(*doc), 2);
    ASSERT_EQ(Sel(doc), "70:0-70:4");
    ASSERT_NE(doc->ViewOrigin.Y, origin.Y) << "the view follows the preview";
    c.Event();
    EXPECT_EQ(LocationPreviewState(*doc), 0);
    EXPECT_EQ(Pos(doc), c.Caret);
    EXPECT_EQ(Sel(doc), "");
    EXPECT_EQ(doc->ViewOrigin.X, origin.X);
    EXPECT_EQ(doc->ViewOrigin.Y, origin.Y);
  }
}

// The status message stays while the documents of the last session are
// reopened and goes on any other activation; the idle pass after an
// activation updates the interface although nothing else asked for it.
TEST_F(WindowShellHooksTest, ActivationRefreshesTheInterfaceAndKeepsTheStatusMessageOnlyWhileReopening) {
  TDoc* a = Open("a", {"First"}, 0);
  TDoc* b = Open("b", {"Second"}, 440);
  TDocDispatcher* d = GetDocDispatcher();
  TStatusBar* bar = GetStatusBar();
  ASSERT_NE(bar, nullptr);
  // The panels of a narrow screen: no count panel, whose counting the idle
  // pass would show in a pass of its own.
  const std::uint32_t panels = Options.View.SBarPanels3;
  Options.View.SBarPanels3 = DefaultStatusPanels;
  std::int32_t updates = 0;
  const auto updateMenus = PassHooks().UpdateMenus;
  PassHooks().UpdateMenus = [&] {
    ++updates;
    if (updateMenus) updateMenus();
  };
  struct TCase {
    const char* What;
    bool Reopening;
    const char* Message;
  } cases[] = {{"while reopening", true, "Opening documents..."}, {"any other time", false, ""}};
  TDoc* next = a;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    next = next == a ? b : a;
    d->StateFlags = static_cast<std::uint16_t>(c.Reopening ? d->StateFlags | dsReopening : d->StateFlags & ~dsReopening);
    bar->SetMessage(2, "Opening documents...");
    PassState().StylesChanged = false;
    next->Form->ActivateWindow();
    EXPECT_EQ(GetActiveDoc(), next);
    EXPECT_EQ(bar->MessageText, c.Message);
    // Nothing left dirty: the pass still updates.
    GetMainForm()->UIDirty = false;
    PassState().UIDirty = false;
    updates = 0;
    GetMainForm()->ApplicationIdle();
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(PassState().StylesChanged);
    // And the pass after it has nothing to do.
    GetMainForm()->ApplicationIdle();
    EXPECT_EQ(updates, 1);
  }
  d->StateFlags = static_cast<std::uint16_t>(d->StateFlags & ~dsReopening);
  PassHooks().UpdateMenus = updateMenus;
  Options.View.SBarPanels3 = panels;
}

// "X2200" (for all) is not in Liberation Serif: it goes in in a font that
// has it, as one undoable step; "XE000" is in no font: the user is told and
// nothing goes in.
TEST_F(WindowShellHooksTest, AnAltCodeOutsideTheCurrentFontTakesAFontThatHasIt) {
  TDoc* doc = Open("fonts", {"ab"}, 0, "Liberation Serif");
  MoveCaretTo(*doc, 0, 2, PlaceCaretCollapse, 0);
  auto fontName = [](std::int32_t Font) {
    std::string name;
    GetRegFontFaceName(GetFontManager()->GetFont(Font), name);
    return name;
  };
  ASSERT_EQ(fontName(doc->CurrentCharFormat.Font), "Liberation Serif");
  const std::int32_t history = doc->HistoryIndex;
  doc->Form->InsertAltCode("X2200");
  EXPECT_EQ(Text(doc), u"ab\u2200");
  EXPECT_EQ(doc->HistoryIndex, history + 1);
  // The character's own font.
  SetSelection(*doc, 0, 2, 0, 3, 0);
  UpdateCurrentFormat(*doc);
  const std::string font = fontName(doc->CurrentCharFormat.Font);
  EXPECT_NE(font, "Liberation Serif");
  EXPECT_FALSE(font.empty());
  CommandManager().Execute(3840);
  EXPECT_EQ(Text(doc), u"ab");

  Host.Shown.clear();
  doc->Form->InsertAltCode("XE000");
  EXPECT_EQ(Text(doc), u"ab");
  EXPECT_EQ(doc->HistoryIndex, history);
  EXPECT_EQ(Host.Shown, (std::vector<std::string>{"Sorry but no font on your system has a character with code XE000."}));
}

// A font-colour and a highlight-colour hot key: the toolbars' colour
// becomes the key's and, with text selected, the selection takes it.
TEST_F(WindowShellHooksTest, ColourHotKeysSetTheToolbarColourAndColourTheSelection) {
  TDoc* doc = Open("colours", {"Some words to colour"}, 0);
  THotKeyManager& keys = HotKeyManager();
  // Keys F11 and F12 (0x7A, 0x7B) with Ctrl and Alt.
  const THotKeyCode fontKey = MakeHotKey(hkCtrl | hkAlt, 0x7A), highlightKey = MakeHotKey(hkCtrl | hkAlt, 0x7B);
  ASSERT_LT(keys.CommandOfHotKey(fontKey), 0);
  ASSERT_LT(keys.CommandOfHotKey(highlightKey), 0);
  keys.AddParamHotKey(phFontColor, std::to_string(0x00204080), fontKey);
  keys.AddParamHotKey(phHighlight, std::to_string(0x0000FF00), highlightKey);
  TToolbarManager* toolbars = GetToolbarManager();
  ASSERT_NE(toolbars, nullptr);
  struct TCase {
    const char* What;
    THotKeyCode Key;
    std::uint32_t TheColour;
  } cases[] = {{"font colour", fontKey, 0x00204080}, {"highlight colour", highlightKey, 0x0000FF00}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    SetSelection(*doc, 0, 5, 0, 10, 0);
    EXPECT_TRUE(keys.HandleKey(HotKeyShift(c.Key), HotKeyKey(c.Key)));
    const bool font = c.Key == fontKey;
    EXPECT_EQ(font ? toolbars->LastFontColor : toolbars->LastHighlightColor, c.TheColour);
    SetSelection(*doc, 0, 6, 0, 8, 0);
    UpdateCurrentFormat(*doc);
    EXPECT_EQ(static_cast<std::uint32_t>(font ? doc->CurrentCharFormat.Color : doc->CurrentCharFormat.Highlight),
              c.TheColour);
    // The words around it keep theirs.
    SetSelection(*doc, 0, 1, 0, 3, 0);
    UpdateCurrentFormat(*doc);
    EXPECT_NE(static_cast<std::uint32_t>(font ? doc->CurrentCharFormat.Color : doc->CurrentCharFormat.Highlight),
              c.TheColour);
  }
}

// Whatever a hot key does, a toolbar's open overflow pop-up closes, unless
// the focus is inside it (a letter typed into one of its combo boxes).
TEST_F(WindowShellHooksTest, AHotKeyClosesAnOpenOverflowPopUp) {
  TDoc* doc = Open("overflow", {"Text"}, 0);
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  // A narrow window leaves a toolbar without room for all its buttons.
  GetMainForm()->SetBounds(0, 0, 300, 600);
  GetMainForm()->UpdateUI();
  Run();
  TCommandBar* bar = nullptr;
  for (TCommandBar* b : band->Toolbars)
    if (b && b->Visible && b->HasOverflow && b->OverflowForm) bar = b;
  ASSERT_NE(bar, nullptr);
  struct TCase {
    const char* What;
    THotKeyCode Key;
    bool FocusInPopup;
    bool Open;
  } cases[] = {
      {"a command's key", MakeHotKey(hkCtrl, 'B'), false, false},
      {"a key without a command", MakeHotKey(hkCtrl | hkAlt | hkShift, 0x7A), false, false},
      {"a letter typed inside the pop-up", MakeHotKey(0, 'A'), true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    bar->OpenOverflow();
    ASSERT_TRUE(bar->OverflowOpen);
    // A window of the pop-up that holds the focus (as a combo box there would).
    const HWND inside = bar->OverflowForm->Bar->GetHandle();
    if (c.FocusInPopup) ::SetFocus(inside);
    else doc->Form->SetFocus();
    ASSERT_EQ(GetFocus() == inside, c.FocusInPopup);
    HotKeyManager().HandleKey(HotKeyShift(c.Key), HotKeyKey(c.Key));
    EXPECT_EQ(bar->OverflowOpen, c.Open);
  }
  bar->CloseOverflow();
}

// 3485 switches collecting and the document bar's Didora Vozo button shows
// the state at once.
TEST_F(WindowShellHooksTest, CollectingSwitchesTheDidoraVozoButtonsGlyph) {
  Open("text", {"Text"}, 0);
  CommandManager().Execute(6400);  // the Didora Vozo's window
  Run();
  GetMainForm()->UpdateUI();
  Run();
  TDoc* bank = ClippyBankDocument(false);
  ASSERT_NE(bank, nullptr);
  TDocBar* bar = GetDocBar();
  ASSERT_NE(bar, nullptr);
  TDocBarButton* button = nullptr;
  for (TDocBarButton* b : bar->Buttons)
    if (b->Doc == bank) button = b;
  ASSERT_NE(button, nullptr);
  for (int i = 0; i < 2; ++i) {
    const bool was = ClippyBankCollects();
    CommandManager().Execute(CmdClippyBankCollects);
    ASSERT_NE(ClippyBankCollects(), was);
    EXPECT_EQ(button->GlyphId, FirstExtraToolbarImage + (was ? 22 : 23));
  }
}

// Switching the highlighting of instances paints every open document again;
// switched off, a document's highlighted instances go, and switched on they
// are looked for again.
TEST_F(WindowShellHooksTest, TheInstanceOptionsRepaintEveryOpenDocument) {
  TDoc* a = Open("a", {"word and word and word"}, 0);
  TDoc* b = Open("b", {"Another document"}, 440);
  static std::map<TDoc*, int> paints;
  const auto updateRulers = ViewServices().UpdateRulers;
  static void (*previous)(TDoc&) = nullptr;
  previous = updateRulers;
  ViewServices().UpdateRulers = [](TDoc& D) {
    ++paints[&D];
    if (previous) previous(D);
  };
  const std::uint32_t flags = Options.Edit.Flags;
  ASSERT_EQ(flags & 0x10000, 0u) << "highlighting is on";
  // "word" is selected in a: its instances are being looked for.
  Activate(a);
  SetSelection(*a, 0, 0, 0, 4, 0);
  RememberOccurrenceText(*a);
  ASSERT_GE(a->OccurrenceState, 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "switched off" : "switched on again");
    paints.clear();
    CommandManager().Execute(5800);
    EXPECT_GE(paints[a], 1);
    EXPECT_GE(paints[b], 1);
    // Off, the instances are forgotten; on, they are looked for again.
    if (round == 0) EXPECT_EQ(a->OccurrenceState, -1);
    else EXPECT_GE(a->OccurrenceState, 0);
  }
  EXPECT_EQ(Options.Edit.Flags & 0x10000, flags & 0x10000);
  ViewServices().UpdateRulers = updateRulers;
}

// Clip Art without a clip library opens the picture dialog in the folder of
// the picture inserted last.
TEST_F(WindowShellHooksTest, ClipArtWithoutALibraryLooksWhereTheLastPictureCameFrom) {
  Open("pictures", {"Text"}, 0);
  const std::string library = Options.ClipLib.Folder;
  Options.ClipLib.Folder.clear();
  TFileList& pictures = GetDocDispatcher()->RecentLists[TDocDispatcher::InsertPictureFiles];
  pictures.AddFile("/home/someone/Pictures/holiday/beach.png", 10);
  std::vector<std::string> folders;
  TCommandHandler recorder;
  recorder.ExecuteWithParam = [&](TCommandManager&, TCommandId, const TCommandParam* P) { folders.push_back(P->Folder); };
  recorder.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(CmdParamInsertPicture, recorder);
  CommandManager().Execute(3605);
  CommandManager().Unplug(CmdParamInsertPicture, CmdParamInsertPicture);
  Options.ClipLib.Folder = library;
  EXPECT_EQ(folders, (std::vector<std::string>{"/home/someone/Pictures/holiday/"}));
}

}  // namespace
