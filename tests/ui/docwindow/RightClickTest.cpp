// The right button in the document window: what it ends first, where it
// leaves the caret and the selection before the context menu opens, and the
// mouse tools it serves.
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

#include "core/pictures/Raster.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/model/Field.h"
#include "codecs/images/Png.h"
#include "operations/Fields.h"
#include "tests/ui/docwindow/EditingFixture.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/ParamCommands.h"
#include "ui/commands/ToolCommands.h"
#include "ui/docwindow/DocContextMenu.h"
#include "ui/framework/controls/ScrollBarEx.h"
#include "ui/docwindow/SpellcheckQuery.h"
#include "ui/docwindow/SpellingPopup.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/widgets/Menus.h"

namespace {

class RightClickTest : public EditingWindowTest {
 protected:
  // A right click at a client point (a second apart from the one before, so
  // never a double click); the menu it opens is closed with Escape.
  void RightClick(POINT Client) {
    Headless->AdvanceClock(1000);
    const POINT screen = DocPtr->Form->ClientToScreenPoint(Client);
    RECT frame;
    GetWindowRect(Frame->Handle, &frame);
    const auto s = Surface();
    Headless->PostMouse(s, screen.x - frame.left, screen.y - frame.top, TPointerButton::Right, true, 0);
    Headless->PostMouse(s, screen.x - frame.left, screen.y - frame.top, TPointerButton::Right, false, 0);
    Headless->PostKey(s, XKB_KEY_Escape, true, 0);
    Headless->PostKey(s, XKB_KEY_Escape, false, 0);
    Run();
  }
  // Empties the joined menu shown last, so that MenuShown tells whether the next click showed one.
  static void ForgetMenu() {
    while (MergedPopup() && MergedPopup()->Items->GetCount() > 0) MergedPopup()->Items->GetItem(0)->Free();
  }
  static bool MenuShown() { return MergedPopup() && MergedPopup()->Items->GetCount() > 0; }
  // Whether the joined menu holds an item of the command.
  static bool MenuHas(std::int32_t Command) {
    if (!MergedPopup()) return false;
    for (int i = 0; i < MergedPopup()->Items->GetCount(); ++i)
      if (MergedPopup()->Items->GetItem(i)->Tag == Command) return true;
    return false;
  }
  // The mouse tool the shell reports, and the commands the right click ran.
  std::int32_t Tool = 0;
  std::vector<TCommandId> Ran;
  void PlugMouseTools() {
    CommandHooks().State = [this](TShellState S) { return S == TShellState::MouseTool ? Tool : 0; };
    TCommandHandler recorder;
    recorder.Execute = [this](TCommandManager&, TCommandId Id) {
      Ran.push_back(Id);
      Tool = 0;
    };
    recorder.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
    CommandManager().Plug(700, recorder);
  }
  void UnplugMouseTools() {
    CommandManager().Unplug(700, 700);
    CommandHooks().State = nullptr;
  }
};

TEST_F(RightClickTest, TheCaretGoesWhereTheClickIsUnlessItIsOnTheSelection) {
  struct TCase {
    const char* What;
    std::int32_t SelFrom, SelTo;  // a selection in paragraph 0 before the click (-1: none, the caret at 0:0)
    std::int32_t Par, Offset;     // where the click is
    const char* Sel;              // the selection after it
    const char* Pos;              // the caret after it
  } cases[] = {
      {"elsewhere, without a selection", -1, -1, 0, 8, "", "0:8"},
      {"in another paragraph, collapsing the selection", 0, 5, 1, 3, "", "1:3"},
      {"beside the selection", 0, 5, 0, 9, "", "0:9"},
      {"on the selection, which stays", 0, 5, 0, 2, "0:0-0:5", "0:5"},
  };
  OpenText({"Alpha beta gamma", "Second line here"});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.SelFrom >= 0) {
      SetSelection(*DocPtr, 0, c.SelFrom, 0, c.SelTo, 0);
      DocPtr->SelectionAnchor = TTextPos{0, c.SelFrom, 0, 0};
      MoveCaretTo(*DocPtr, 0, c.SelTo, 0, 0);
      ASSERT_EQ(Sel(), "0:" + std::to_string(c.SelFrom) + "-0:" + std::to_string(c.SelTo));
    } else {
      Caret(0, 0);
    }
    const POINT at = PointOf(c.Par, c.Offset);
    std::vector<std::uint32_t> entropy;
    int hidden = 0, previewsEnded = 0, overflowsClosed = 0, pendingChecked = 0;
    HotKeyHooks().AddEntropy = [&](std::uint32_t Byte) { entropy.push_back(Byte); };
    DocFormHooks().HideTransientPopups = [&] { ++hidden; };
    DocFormHooks().EndLocationPreview = [&](TDoc*) { ++previewsEnded; };
    DocFormHooks().CloseOverflowMenus = [&] { ++overflowsClosed; };
    SpellcheckQuery().CheckPendingWord = [&](TDoc&) { ++pendingChecked; };
    DocPtr->SetSearchStartIfUnset();
    ASSERT_TRUE(DocPtr->IsSearchStartSet());
    DocPtr->Form->CtrlTapTime = 1234;
    RightClick(at);
    HotKeyHooks().AddEntropy = nullptr;
    SpellcheckQuery() = TSpellcheckQuery{};
    DocFormHooks().HideTransientPopups = nullptr;
    DocFormHooks().EndLocationPreview = nullptr;
    DocFormHooks().CloseOverflowMenus = nullptr;
    // The click feeds the entropy pool and ends pop-ups, previews, the
    // toolbar band's overflow menus, the pending word, the search start and
    // a Ctrl tap first; the flag it raises is down again.
    EXPECT_NE(std::find(entropy.begin(), entropy.end(), static_cast<std::uint32_t>(at.x + at.y) & 0xFF), entropy.end());
    EXPECT_GE(hidden, 1);
    EXPECT_EQ(previewsEnded, 1);
    EXPECT_EQ(overflowsClosed, 1);
    EXPECT_EQ(pendingChecked, 1);
    EXPECT_FALSE(DocPtr->IsSearchStartSet());
    EXPECT_EQ(DocPtr->Form->CtrlTapTime, 0u);
    EXPECT_FALSE(DocPtr->Flag(mfIgnoreToolbarBand));
    EXPECT_EQ(Sel(), c.Sel);
    EXPECT_EQ(Pos(), c.Pos);
    EXPECT_NE(MergedPopup(), nullptr);  // and the menu opened
  }
}

TEST_F(RightClickTest, TheMenuKeyBringsACaretOutsideTheSelectionToItsLastCharacter) {
  OpenText({"Alpha beta gamma", "Second line here"});
  SetSelection(*DocPtr, 0, 6, 0, 10, 0);
  DocPtr->SelectionAnchor = TTextPos{0, 6, 0, 0};
  DocPtr->Form->PlaceCaretKeepSelection(TTextPos{1, 3, 0, 0});
  ASSERT_EQ(Pos(), "1:3");
  ForgetMenu();
  const auto s = Surface();
  Headless->PostKey(s, XKB_KEY_Escape, true, 0);
  Headless->PostKey(s, XKB_KEY_Escape, false, 0);
  DocPtr->Form->PerformMessage(WM_CONTEXTMENU, 0, static_cast<LPARAM>(0xFFFFFFFF));
  Run();
  EXPECT_EQ(Sel(), "0:6-0:10") << "the menu is for the selection, which stays";
  EXPECT_EQ(Pos(), "0:9");
  EXPECT_TRUE(MenuShown());
}

TEST_F(RightClickTest, AScrollBarOffersToHideItself) {
  OpenText({"Alpha beta gamma"});
  TDocForm* f = DocPtr->Form;
  for (const auto& [bar, command] : {std::pair{f->VScrollBar, 6081}, std::pair{f->HScrollBar, 6080}}) {
    ASSERT_NE(bar->PopupMenu, nullptr) << command;
    ASSERT_EQ(bar->PopupMenu->Items->GetCount(), 1) << command;
    EXPECT_EQ(bar->PopupMenu->Items->GetItem(0)->Tag, command);
    EXPECT_EQ(bar->PopupMenu->Items->GetItem(0)->Caption, "&Hide");
  }
  // A right click on the vertical bar opens its menu; H chooses Hide.
  PlugMouseTools();
  TCommandHandler recorder;
  recorder.Execute = [this](TCommandManager&, TCommandId Id) { Ran.push_back(Id); };
  recorder.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(6081, recorder);
  TScrollBarEx* bar = f->VScrollBar;
  ASSERT_TRUE(bar->Visible);
  const POINT screen = bar->ClientToScreenPoint(POINT{bar->Width / 2, bar->Height / 2});
  RECT frame;
  GetWindowRect(Frame->Handle, &frame);
  const auto s = Surface();
  Headless->AdvanceClock(1000);
  Headless->PostMouse(s, screen.x - frame.left, screen.y - frame.top, TPointerButton::Right, true, 0);
  Headless->PostMouse(s, screen.x - frame.left, screen.y - frame.top, TPointerButton::Right, false, 0);
  Headless->PostKey(s, XKB_KEY_h, true, 0);
  Headless->PostKey(s, XKB_KEY_h, false, 0);
  Run();
  CommandManager().Unplug(6081, 6081);
  UnplugMouseTools();
  EXPECT_EQ(Ran, std::vector<TCommandId>{6081});
}

TEST_F(RightClickTest, AClickOnAPictureSelectsIt) {
  // A grey 40 x 40 picture between "ab" and "cd".
  TRaster r;
  r.Reset(40, 40, 24, 1 << 24);
  for (std::int32_t y = 0; y < 40; ++y)
    for (std::int32_t x = 0; x < 120; ++x) r.Row(y)[x] = 160;
  std::string hex;
  for (char c : WritePng(r)) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[static_cast<std::uint8_t>(c) >> 4];
    hex += digits[static_cast<std::uint8_t>(c) & 15];
  }
  OpenText({"ab{\\pict\\pngblip\\picw40\\pich40 " + hex + "}cd"});
  POINT before = PointOf(0, 2), after = PointOf(0, 3);
  ASSERT_GT(after.x - before.x, 10);
  POINT middle{(before.x + after.x) / 2, before.y};
  Caret(0, 4);
  RightClick(middle);
  EXPECT_EQ(Sel(), "0:2-0:3");
  EXPECT_NE(MergedPopup(), nullptr);
  // Once more: it stays selected.
  RightClick(middle);
  EXPECT_EQ(Sel(), "0:2-0:3");
}

TEST_F(RightClickTest, TheFormatPickerIsLeftAndTheHandGivesWayToTheMenu) {
  OpenText({"Alpha beta gamma"});
  PlugMouseTools();
  // Each click lands elsewhere: two at one spot would make a double click.
  struct TCase {
    const char* What;
    std::int32_t Tool;
    std::int32_t Offset;
    std::vector<TCommandId> Ran;
    bool Menu;
  } cases[] = {
      {"the normal tool", 0, 6, {}, true},
      {"the format picker: back to normal, no menu", 6, 8, {700}, false},
      {"the hand: back to normal, then the menu", 1, 10, {700}, true},
      {"the highlighter stays", 4, 12, {}, true},
      {"the format brush stays", 2, 14, {}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Tool = c.Tool;
    Ran.clear();
    SetSelection(*DocPtr, 0, 0, 0, 0, 0);
    Caret(0, 0);
    ASSERT_EQ(Sel(), "");
    ForgetMenu();
    RightClick(PointOf(0, c.Offset));
    EXPECT_EQ(Ran, c.Ran);
    EXPECT_EQ(Pos(), c.Menu ? "0:" + std::to_string(c.Offset) : "0:0");
    EXPECT_EQ(MenuShown(), c.Menu);
  }
  UnplugMouseTools();
}

TEST_F(RightClickTest, TheMagnifierZoomsOutAndTheHandPansInPrintPreview) {
  OpenText({"Alpha beta gamma", "Second line here"});
  PlugMouseTools();
  const POINT at = PointOf(0, 6);
  // The magnifying glass: one step out at the point (Ctrl: the small
  // step), the tool kept, no menu.
  std::vector<std::pair<bool, std::int32_t>> zooms;
  TCommandHandler zoom;
  zoom.ExecuteWithParam = [&](TCommandManager&, TCommandId, const TCommandParam* P) {
    zooms.emplace_back(P->ZoomIn, P->Value);
  };
  zoom.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(cmParamZoomStep, zoom);
  CommandHooks().ActiveDoc = [this] { return DocPtr; };
  Tool = 3;
  ForgetMenu();
  RightClick(at);
  Headless->AdvanceClock(1000);
  Mouse(at, TPointerButton::Right, true, MOD_CONTROL_DOWN);
  Mouse(at, TPointerButton::Right, false, MOD_CONTROL_DOWN);
  CommandManager().Unplug(cmParamZoomStep, cmParamZoomStep);
  EXPECT_EQ(zooms, (std::vector<std::pair<bool, std::int32_t>>{{false, 25}, {false, 10}}));
  EXPECT_TRUE(Ran.empty());
  EXPECT_FALSE(MenuShown());
  EXPECT_EQ(Pos(), "0:0");
  // The hand in print preview: the press starts a pan and the release ends it.
  Headless->AdvanceClock(1000);
  DocPtr->PrintPreview = true;
  Tool = 1;
  Mouse(at, TPointerButton::Right, true);
  EXPECT_NE(DocPtr->Form->State & dwsPanning, 0u);
  Mouse(at, TPointerButton::Right, false);
  EXPECT_EQ(DocPtr->Form->State & dwsPanning, 0u);
  EXPECT_TRUE(Ran.empty());
  EXPECT_FALSE(MenuShown());
  DocPtr->PrintPreview = false;
  UnplugMouseTools();
}

// A right click inside a field moves the caret to the boundary at the click
// and offers the field's menu with the text menu.
TEST_F(RightClickTest, AFieldAtTheClickTakesTheCaretAndAddsItsMenu) {
  const TFieldWorkers saved = FieldWorkers();
  InstallFieldWorkers();
  OpenText({"Today {\\field{\\*\\fldinst DATE}{\\fldrslt 15 December 2026}} is", "Plain text"});
  // The field's result begins after "Today " (the start mark counts one place).
  const TField* date = DocPtr->FindFieldAt(TTextPos{0, 10, 0, 0}, nullptr, nullptr, 255, FieldKindCode);
  ASSERT_NE(date, nullptr);
  const std::int32_t inside = date->Range.StartPos.Offset + 4;
  struct TCase {
    const char* What;
    bool Selected;  // "Today" selected before the click
  } cases[] = {{"with the caret elsewhere", false}, {"with a selection elsewhere", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Caret(1, 2);
    if (c.Selected) SetSelection(*DocPtr, 0, 0, 0, 5, 0);
    ForgetMenu();
    RightClick(PointOf(0, inside));
    EXPECT_EQ(Sel(), "");
    EXPECT_EQ(Pos(), "0:" + std::to_string(inside));
    EXPECT_TRUE(MenuHas(150220));  // the field menu
    EXPECT_TRUE(MenuHas(12000));   // and the text menu
  }
  // Plain text offers no field menu.
  ForgetMenu();
  RightClick(PointOf(1, 3));
  EXPECT_EQ(Pos(), "1:3");
  EXPECT_TRUE(MenuShown());
  EXPECT_FALSE(MenuHas(150220));
  FieldWorkers() = saved;
}

// The spelling pop-up takes the place of the menu on a misspelled word
// that holds the caret, or that the selection covers exactly, while
// misspellings are checked as you type and underlined.
TEST_F(RightClickTest, AMisspelledWordGetsTheSpellingPopUp) {
  OpenText({"Alpah beta gamma"});
  const std::uint16_t savedFlags = Options.Spellcheck.Flags2;
  int popups = 0;
  auto& q = SpellcheckQuery();
  // "Alpah" (0:0, 5 long) is misspelled; any other word is not.
  q.WordAtCaret = [](TDoc& D, TCheckedWord& W) {
    if (D.Caret.Par != 0 || D.Caret.Offset > 5) return false;
    W.Word = "Alpah";
    W.Misspelled = true;
    W.Language = 1033;
    W.Par = 0;
    W.Offset = 0;
    W.Length = 5;
    return true;
  };
  q.LanguageName = [&](std::int32_t) {
    ++popups;
    return std::string("English");
  };
  struct TCase {
    const char* What;
    std::uint16_t Flags;          // the spelling options
    std::int32_t SelFrom, SelTo;  // a selection in paragraph 0 (-1 none)
    std::int32_t Offset;          // the click
    bool Spelling;
  } cases[] = {
      {"in the word", SpellAsYouTypeFlag | SpellUnderlineFlag, -1, -1, 2, true},
      {"in another word", SpellAsYouTypeFlag | SpellUnderlineFlag, -1, -1, 8, false},
      {"checking as you type off", SpellUnderlineFlag, -1, -1, 3, false},
      {"underlining off", SpellAsYouTypeFlag, -1, -1, 4, false},
      {"on the word selected", SpellAsYouTypeFlag | SpellUnderlineFlag, 0, 5, 2, true},
      {"on part of the word selected", SpellAsYouTypeFlag | SpellUnderlineFlag, 0, 3, 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Options.Spellcheck.Flags2 = static_cast<std::uint16_t>((savedFlags & ~(SpellAsYouTypeFlag | SpellUnderlineFlag)) |
                                                           c.Flags);
    Caret(0, 12);
    if (c.SelFrom >= 0) SetSelection(*DocPtr, 0, c.SelFrom, 0, c.SelTo, 0);
    popups = 0;
    ForgetMenu();
    RightClick(PointOf(0, c.Offset));
    EXPECT_EQ(popups > 0, c.Spelling);
    EXPECT_EQ(MenuShown(), !c.Spelling);
    if (c.SelFrom >= 0) { EXPECT_EQ(Sel(), "0:" + std::to_string(c.SelFrom) + "-0:" + std::to_string(c.SelTo)); }
    // Placing the pop-up below the word leaves the caret where the click put it.
    if (c.SelFrom < 0 && c.Spelling) {
      EXPECT_EQ(DocPtr->Caret.Par, 0);
      EXPECT_EQ(DocPtr->Caret.Offset, c.Offset);
    }
  }
  Options.Spellcheck.Flags2 = savedFlags;
  q = TSpellcheckQuery{};
}

// The spelling pop-up over a misspelled word that is a field's result: the
// field's items follow those of the word, taken at the click (the link's
// code is left to its own list), and the caret and the selection are as the
// click left them.
TEST_F(RightClickTest, TheSpellingPopUpOffersTheFieldAtTheClick) {
  const TFieldWorkers saved = FieldWorkers();
  InstallFieldWorkers();
  const std::uint16_t savedFlags = Options.Spellcheck.Flags2;
  Options.Spellcheck.Flags2 |= SpellAsYouTypeFlag | SpellUnderlineFlag;
  // The misspelled word, as the stand-in spellchecker sees it.
  static std::int32_t wordStart = 0;
  auto& q = SpellcheckQuery();
  q.WordAtCaret = [](TDoc& D, TCheckedWord& W) {
    if (D.Caret.Par != 0 || D.Caret.Offset < wordStart || D.Caret.Offset > wordStart + 5) return false;
    W.Word = "Alpah";
    W.Misspelled = true;
    W.Language = 1033;
    W.Par = 0;
    W.Offset = wordStart;
    W.Length = 5;
    return true;
  };
  q.LanguageName = [](std::int32_t) { return std::string("English"); };
  struct TCase {
    const char* What;
    const char* Field;  // the field's instruction; its result is the word
    bool Selected;      // the word is selected before the click
    std::int32_t Into;  // the click, characters into the word
    bool FieldItems, LinkItems;
  } cases[] = {
      {"inside a link", "HYPERLINK \"http://a.example/\"", false, 2, false, true},
      {"on a selected link", "HYPERLINK \"http://a.example/\"", true, 2, false, true},
      {"where a field starts", "AUTHOR", false, 0, true, false},
      {"on a selected field's word", "AUTHOR", true, 1, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    OpenText({std::string("Some {\\field{\\*\\fldinst ") + c.Field + "}{\\fldrslt Alpah}} beta gamma"});
    // The result follows the field's start mark, after "Some ".
    DocPtr->UpdateFieldIndex();
    const TField* field = DocPtr->FindFieldAt(TTextPos{0, 8, 0, 0}, nullptr, nullptr, 255, FieldKindCode);
    ASSERT_NE(field, nullptr);
    wordStart = field->Range.StartPos.Offset + 1;
    Caret(0, 0);
    if (c.Selected) {
      SetSelection(*DocPtr, 0, wordStart, 0, wordStart + 5, 0);
      DocPtr->SelectionAnchor = TTextPos{0, wordStart, 0, 0};
      MoveCaretTo(*DocPtr, 0, wordStart + 5, 0, 0);
    }
    RightClick(PointOf(0, wordStart + c.Into));
    TPopupMenu* popup = SpellingPopupMenu();
    ASSERT_NE(popup, nullptr);
    auto has = [&](std::int32_t Command) {
      for (int i = 0; i < popup->Items->GetCount(); ++i)
        if (popup->Items->GetItem(i)->Tag == Command) return true;
      return false;
    };
    EXPECT_EQ(has(150220), c.FieldItems);
    EXPECT_EQ(has(150222), c.LinkItems);
    if (c.Selected) {
      EXPECT_EQ(Sel(), "0:" + std::to_string(wordStart) + "-0:" + std::to_string(wordStart + 5));
      EXPECT_EQ(Pos(), "0:" + std::to_string(wordStart + 5));
    } else {
      EXPECT_EQ(Sel(), "");
      EXPECT_EQ(Pos(), "0:" + std::to_string(wordStart + c.Into));
    }
  }
  Options.Spellcheck.Flags2 = savedFlags;
  q = TSpellcheckQuery{};
  FieldWorkers() = saved;
}

}  // namespace
