// The right button in the document window: what it ends first, where it
// leaves the caret and the selection before the context menu opens, and the
// mouse tools it serves.
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

#include "core/pictures/Raster.h"
#include "formats/images/Png.h"
#include "tests/ui/docwindow/EditingFixture.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/HotKeys.h"
#include "ui/docwindow/DocContextMenu.h"
#include "ui/framework/widgets/Menus.h"

namespace {

class RightClickTest : public EditingWindowTest {
 protected:
  // A right click at a client point; the menu it opens is closed with Escape.
  void RightClick(POINT Client) {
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
    int hidden = 0, previewsEnded = 0;
    HotKeyHooks().AddEntropy = [&](std::uint32_t Byte) { entropy.push_back(Byte); };
    DocFormHooks().HideTransientPopups = [&] { ++hidden; };
    DocFormHooks().EndLocationPreview = [&](TDoc*) { ++previewsEnded; };
    RightClick(at);
    HotKeyHooks().AddEntropy = nullptr;
    // The click feeds the entropy pool and ends pop-ups and previews first.
    EXPECT_NE(std::find(entropy.begin(), entropy.end(), static_cast<std::uint32_t>(at.x + at.y) & 0xFF), entropy.end());
    EXPECT_GE(hidden, 1);
    EXPECT_EQ(previewsEnded, 1);
    EXPECT_EQ(Sel(), c.Sel);
    EXPECT_EQ(Pos(), c.Pos);
    EXPECT_NE(MergedPopup(), nullptr);  // and the menu opened
  }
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
  std::int32_t tool = 0;
  std::vector<TCommandId> ran;
  CommandHooks().State = [&](TShellState S) { return S == TShellState::MouseTool ? tool : 0; };
  TCommandHandler recorder;
  recorder.Execute = [&](TCommandManager&, TCommandId Id) {
    ran.push_back(Id);
    tool = 0;
  };
  recorder.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(700, recorder);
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
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    tool = c.Tool;
    ran.clear();
    SetSelection(*DocPtr, 0, 0, 0, 0, 0);
    Caret(0, 0);
    ASSERT_EQ(Sel(), "");
    while (MergedPopup() && MergedPopup()->Items->GetCount() > 0) MergedPopup()->Items->GetItem(0)->Free();
    RightClick(PointOf(0, c.Offset));
    EXPECT_EQ(ran, c.Ran);
    EXPECT_EQ(Pos(), c.Menu ? "0:" + std::to_string(c.Offset) : "0:0");
    EXPECT_EQ(MergedPopup() && MergedPopup()->Items->GetCount() > 0, c.Menu);
  }
  CommandManager().Unplug(700, 700);
  CommandHooks().State = nullptr;
}

}  // namespace
