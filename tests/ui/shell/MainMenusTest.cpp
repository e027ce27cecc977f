// The main window's menus after start-up: the pop-up menus of the toolbar
// band and the status bar, and the captions that follow new hot keys.
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/DynamicMenus.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/MenuBinding.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainMenus.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/ToolbarCustomization.h"

namespace {

std::vector<std::int32_t> tagsOf(TPopupMenu* Menu) {
  std::vector<std::int32_t> tags;
  for (std::int32_t i = 0; Menu && i < Menu->Items->GetCount(); ++i) tags.push_back(Menu->Items->GetItem(i)->Tag);
  return tags;
}

// The item of the main menu with command Id (nil none).
TMenuItem* findItem(TMenuItem* Root, std::int32_t Id) {
  for (std::int32_t i = 0; i < Root->GetCount(); ++i) {
    TMenuItem* item = Root->GetItem(i);
    if (item->Tag == Id) return item;
    if (TMenuItem* inner = findItem(item, Id)) return inner;
  }
  return nullptr;
}

TEST_F(ShellTest, TheBarsHaveTheirPopUpMenusMadeOnce) {
  ASSERT_TRUE(Start());
  Pump();
  TPopupMenu* toolbars = GetMainPopupMenu("TBAR");
  TPopupMenu* status = GetMainPopupMenu("STATBAR");
  EXPECT_EQ(tagsOf(toolbars), (std::vector<std::int32_t>{6071, 6070, 6072, 0, 645}));
  EXPECT_EQ(tagsOf(status), (std::vector<std::int32_t>{6140, 644}));
  EXPECT_NE(GetMainPopupMenu("DOCBAR"), nullptr);
  EXPECT_EQ(GetMainPopupMenu("TBAR"), toolbars);  // one menu a resource
  EXPECT_EQ(GetMainPopupMenu("NO SUCH MENU"), nullptr);
  ASSERT_NE(GetCommandBarBand(), nullptr);
  EXPECT_EQ(GetCommandBarBand()->GetPopupMenu(), toolbars);
  ASSERT_NE(GetStatusBar(), nullptr);
  EXPECT_EQ(GetStatusBar()->GetPopupMenu(), status);
  // Their captions show hot keys like the menu bar's.
  EXPECT_NE(status->Items->GetItem(0)->Caption.find("Hide Status Bar"), std::string::npos);
}

TEST_F(ShellTest, NewHotKeysShowInTheMenuCaptionsAfterTheDialog) {
  ASSERT_TRUE(Start());
  Pump();
  TMenuItem* save = findItem(GetMainMenu()->Items, 180);
  ASSERT_NE(save, nullptr);
  THotKeyManager& keys = HotKeyManager();
  const auto saved = keys.GetCommandHotKeys(180);
  keys.SetCommandHotKeys(180, {MakeHotKey(hkCtrl | hkAlt, 'W')});
  ASSERT_TRUE(HotKeyDialogHooks().HotKeysChanged);
  HotKeyDialogHooks().HotKeysChanged();
  EXPECT_NE(save->Caption.find("\t" + THotKeyManager::HotKeyToText(MakeHotKey(hkCtrl | hkAlt, 'W'))),
            std::string::npos)
      << save->Caption;
  EXPECT_TRUE(GetMainForm()->UIDirty);
  keys.SetCommandHotKeys(180, saved);
}

}  // namespace

namespace {

// The recent files of the File menu fit half the screen in the main window's
// font; an ampersand of a name stays a character, not an accelerator.
TEST_F(ShellTest, ALongRecentFileIsShortenedInTheFileMenu) {
  ASSERT_TRUE(Start());
  Pump();
  std::string path = "/home/someone";
  for (int i = 0; i < 30; ++i) path += "/a folder with a rather long name " + std::to_string(i);
  path += "/letters & notes.rtf";
  GetDocDispatcher()->RecentLists[TDocDispatcher::RecentDocs].Items.Insert(0, path);
  CommandManager().SetFlags(cmfRecentChanged, true);
  GetMainForm()->UpdateUI();
  TMenuItem* start = findItem(GetMainMenu()->Items, cmRecentStart);
  ASSERT_NE(start, nullptr);
  TMenuItem* parent = start->Parent;
  const std::int32_t at = parent->IndexOf(start);
  ASSERT_LT(at + 2, parent->GetCount());
  const std::string caption = parent->GetItem(at + 2)->Caption;
  EXPECT_LT(caption.size(), path.size() / 2) << caption;
  EXPECT_NE(caption.find("letters && notes.rtf"), std::string::npos) << caption;
}

}  // namespace

namespace {

// While the Customize Toolbars dialog is open, a click on a toolbar's button,
// or on the toolbar itself, chooses that toolbar for the dialog; a menu item
// chooses none.
TEST_F(ShellTest, AClickOnAToolbarChoosesItWhileToolbarsAreCustomized) {
  ASSERT_TRUE(Start());
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  TCommandBar* bar = nullptr;
  for (TCommandBar* b : band->Toolbars)
    if (b && b->Customizable && !b->Items.empty()) bar = b;
  ASSERT_NE(bar, nullptr);
  TCommandManager& commands = CommandManager();
  TToolbarCustomizeSession& session = ToolbarCustomizeSession();
  const TToolbarCustomizeSession saved = session;
  std::vector<std::int32_t> told;
  session.ToolbarChosen = [&](std::int32_t Index) { told.push_back(Index); };
  commands.ToolbarCustomizationMode = true;
  session.ToolbarIndex = -1;
  MenuItemClick(commands, bar->Items.front());
  EXPECT_EQ(session.ToolbarIndex, bar->Tag);
  session.ToolbarIndex = -1;
  MenuItemClick(commands, bar);
  EXPECT_EQ(session.ToolbarIndex, bar->Tag);
  session.ToolbarIndex = -1;
  MenuItemClick(commands, findItem(GetMainMenu()->Items, 180));
  EXPECT_EQ(session.ToolbarIndex, -1);
  // Outside customization a click chooses nothing.
  commands.ToolbarCustomizationMode = false;
  MenuItemClick(commands, bar);
  EXPECT_EQ(session.ToolbarIndex, -1);
  EXPECT_EQ(told, (std::vector<std::int32_t>{static_cast<std::int32_t>(bar->Tag), static_cast<std::int32_t>(bar->Tag)}));
  session = saved;
}

}  // namespace
