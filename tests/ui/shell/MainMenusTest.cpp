// The main window's menus after start-up: the pop-up menus of the toolbar
// band and the status bar, and the captions that follow new hot keys.
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/settings/Options.h"
#include "core/text/Languages.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/DynamicMenus.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/MenuBinding.h"
#include "ui/commands/ViewCommandHooks.h"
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

// The menu Root or one of its submenus holds command Id: Root and its item
// that is the command or leads to it.
std::pair<TMenuItem*, TMenuItem*> placeOf(TMenuItem* Root, std::int32_t Id) {
  for (std::int32_t i = 0; i < Root->GetCount(); ++i) {
    TMenuItem* item = Root->GetItem(i);
    if (item->Tag == Id) return {Root, item};
    if (findItem(item, Id)) return {Root, item};
  }
  return {nullptr, nullptr};
}

// A letter typed in an open menu of the menu bar runs the item it is the
// access key of, also while another item of that menu is disabled.
TEST_F(ShellTest, AccessKeysOfTheFileToolsAndFormatMenusReachTheirItems) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  TMainMenu* menu = GetMainMenu();
  ASSERT_NE(menu, nullptr);
  struct TCase {
    std::int32_t Menu;    // a command of the menu typed into
    char16_t Key;
    std::int32_t Target;  // the command reached (or a command of the submenu opened)
  };
  const TCase cases[] = {
      {890, u'o', 890},     // Overused Words, with "Add to ... Avaz" disabled
      {890, u'p', 860},     // AutoCorrect Options
      {890, u'v', 864},     // Add to ... Avaz, when enabled
      {12000, u'f', 12000}, // Font...
      {12000, u'w', 9270},  // the Paragraph Flow submenu
      {140, u'c', 140},     // Close, with Batch Conversion in the same menu
      {140, u'r', 233},     // Batch Conversion
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.Key));
    TMenuItem* root = placeOf(menu->Items, c.Menu).second;
    ASSERT_NE(root, nullptr);
    // Every item enabled (as with a document to work on) but "Add to ... Avaz".
    for (std::int32_t i = 0; i < root->GetCount(); ++i) root->GetItem(i)->WriteEnabled(true);
    TMenuItem* add = findItem(menu->Items, 864);
    ASSERT_NE(add, nullptr);
    add->WriteEnabled(c.Target == 864);
    const auto [parent, target] = placeOf(root, c.Target);
    ASSERT_EQ(parent, root);
    std::int32_t position = 0;
    for (std::int32_t i = 0; i < root->GetCount() && root->GetItem(i) != target; ++i)
      if (root->GetItem(i)->Visible) ++position;
    const LRESULT answer = menu->ProcessMenuChar(c.Key, root->GetHandle());
    EXPECT_EQ(HIWORD(answer), MNC_EXECUTE) << "the key is the item's alone";
    EXPECT_EQ(LOWORD(answer), position) << target->Caption;
  }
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

namespace {

// The rows of the real menus whose caption, visibility or default item
// follow the shell's state, each read with the state on and off.
TEST_F(ShellTest, MenuRowsFollowTheDidoraVozoSideBySideTheBarsAndTheHistories) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  TDocDispatcher* d = GetDocDispatcher();
  for (const char* name : {"first", "second"}) {
    const auto file = testsupport::TempDir("mainmenus") / (std::string(name) + ".rtf");
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi " << name << "\\par}";
    ASSERT_TRUE(d->OpenDocument(file.string(), dfDetect, 0));
  }
  Pump();
  ASSERT_EQ(d->Count(), 2);
  TCommandManager& commands = CommandManager();
  auto viewOn = [&](TCommandId Id, bool On, bool Now) {
    if (On != Now) commands.Execute(Id);
    Pump();
  };
  auto sideBySide = [&] { return d->SideBySide.First && d->SideBySide.Second; };
  TLangManager* languages = GetLangManager();
  const std::vector<std::int32_t> savedHistory = [&] {
    std::vector<std::int32_t> h;
    for (std::int32_t i = 0; i < languages->History.Count; ++i) h.push_back(languages->HistoryItem(i));
    return h;
  }();
  const std::int32_t savedFormat = Options.General.DefDocTemplates.DefDocFmt;
  auto caption = [](TMenuItem* Item) { return Item->Caption.substr(0, Item->Caption.find('\t')); };
  auto shown = [](TMenuItem* Item) { return std::string(Item->Visible ? "shown " + Item->Caption : "hidden"); };
  auto isDefault = [](TMenuItem* Item) { return std::string(Item->Default ? "default" : "plain"); };
  struct TRow {
    const char* What;
    const char* Menu;
    TCommandId Id;
    std::function<void(bool)> Set;
    std::function<std::string(TMenuItem*)> Read;
    std::string On, Off;
  } rows[] = {
      {"the Didora Vozo's window", "MAIN", 6400,
       [&](bool On) { viewOn(6400, On, ViewCommandHooks().ClippyBankShown()); }, caption, "&Hide", "&Show"},
      {"side-by-side viewing", "MAIN", 90400, [&](bool On) { viewOn(90400, On, sideBySide()); }, caption,
       "Close Side by Side", "View Side by Side With \"first.rtf\""},
      {"documents selected on the bar", "DOCBAR", 150340,
       [&](bool On) {
         d->SelectedDocs = {d->Get(0)};
         if (On) d->SelectedDocs.push_back(d->Get(1));
       },
       shown, "shown Se&lected Documents (2)", "hidden"},
      {"pictures inserted lately", "INSPIC", 349,
       [&](bool On) {
         TFileList& list = d->RecentLists[TDocDispatcher::InsertPictureFiles];
         list.Items.Clear();
         if (On) list.AddFile("/home/someone/beach.png", 10);
       },
       shown, "shown Remove &Obsolete", "hidden"},
      {"languages used lately", "LNGHIST", 12600,
       [&](bool On) {
         languages->History.Clear();
         if (On) languages->AddToHistory(1031);
       },
       shown, "shown Clear Language History", "hidden"},
      {"the new documents' format", "NEW", 1002,
       [&](bool On) { Options.General.DefDocTemplates.DefDocFmt = On ? dfDocx : dfRtf; }, isDefault, "default",
       "plain"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.What);
    const bool main = std::string(row.Menu) == "MAIN";
    TPopupMenu* popup = nullptr;
    TMenuItem* root = nullptr;
    if (main) {
      root = GetMainMenu()->Items;
    } else {
      popup = new TPopupMenu(nullptr);
      ASSERT_TRUE(LoadMenuFromResource(popup->Items, row.Menu, popup));
      PrepareMenu(commands, popup->Items);
      root = popup->Items;
    }
    TMenuItem* item = findItem(root, row.Id);
    ASSERT_NE(item, nullptr);
    for (const bool on : {true, false}) {
      row.Set(on);
      UpdateMenu(commands, root, !main);
      EXPECT_EQ(row.Read(item), on ? row.On : row.Off) << (on ? "on" : "off");
    }
    if (popup) popup->Free();
  }
  languages->History.Clear();
  for (auto it = savedHistory.rbegin(); it != savedHistory.rend(); ++it) languages->AddToHistory(*it);
  Options.General.DefDocTemplates.DefDocFmt = savedFormat;
}

}  // namespace
