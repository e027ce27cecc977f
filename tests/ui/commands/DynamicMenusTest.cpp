// The run-time lists of the main menu: Favorites tree, recent documents and
// windows, rebuilt between their markers only when their flag is set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/shell/URL.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/DynamicMenus.h"
#include "ui/commands/MenuBinding.h"
#include "ui/framework/widgets/Menus.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty menu tree and its own command manager. The sources are a shared table
// whose functions read the fixture's lists at each call, so a test changes a list, sets the
// matching flag and calls the update function; without the flag the menu stays as it was.
struct TDynamicMenusTest : ::testing::Test {
  TCommandManager commands;
  TComponent* owner = new TComponent(nullptr);
  TMenuItem* root = new TMenuItem(owner);
  std::vector<std::string> recent;
  std::vector<std::string> windows;
  std::int32_t active = -1;

  void SetUp() override {
    auto& s = DynamicMenuSources();
    s = TDynamicMenuSources{};
    s.RecentFiles = [this](std::vector<std::string>& F) {
      F = recent;
      return true;
    };
    s.Windows = [this](std::vector<std::string>& C, std::int32_t& A) {
      C = windows;
      A = active;
    };
  }
  void TearDown() override {
    // The items are created with this owner, so freeing it releases the whole menu; the sources,
    // which capture the fixture, are emptied after it.
    owner->Free();
    DynamicMenuSources() = TDynamicMenuSources{};
  }
  // The tag carries either a command id or one of the marker values between which a list is built;
  // 0 is used for submenus and separators.
  TMenuItem* Add(TMenuItem* Parent, const std::string& Caption, std::intptr_t Tag) {
    auto* item = new TMenuItem(owner);
    item->Caption = Caption;
    item->Tag = Tag;
    Parent->Add(item);
    return item;
  }
  static std::vector<std::string> Captions(TMenuItem* Parent) {
    std::vector<std::string> out;
    for (int i = 0; i < Parent->GetCount(); ++i) out.push_back(Parent->GetItem(i)->Caption);
    return out;
  }
};

TEST_F(TDynamicMenusTest, RecentListIsRebuiltOnlyWhenMarkedAndDoublesAmpersands) {
  TMenuItem* file = Add(root, "&File", 0);
  Add(file, "&Open", 120);
  Add(file, "-", 0);
  Add(file, "[recent]", cmRecentStart);
  Add(file, "[end]", cmRecentEnd);
  Add(file, "-", 0);
  Add(file, "E&xit", 360);

  // An empty list leaves only the resource's items, without the doubled
  // separator; the end marker goes with the (empty) list.
  commands.SetFlags(cmfRecentChanged, true);
  UpdateRecentMenu(commands, root, owner);
  // Six items become four: the end marker goes, and then one of the two separators that would
  // stand side by side.
  EXPECT_EQ(Captions(file), (std::vector<std::string>{"&Open", "-", "[recent]", "E&xit"}));
  EXPECT_FALSE(commands.HasFlag(cmfRecentChanged));

  recent = {"/home/a/Tom & Jerry.rtf", "/home/a/b.rtf"};
  UpdateRecentMenu(commands, root, owner);  // the flag is not set: nothing changes
  EXPECT_EQ(file->GetCount(), 4);

  commands.SetFlags(cmfRecentChanged, true);
  UpdateRecentMenu(commands, root, owner);
  // The earlier build removed the end marker, so this one also has to supply a new one. The
  // ampersand in the file name is doubled because a single one in a caption marks the shortcut
  // letter.
  EXPECT_EQ(Captions(file),
            (std::vector<std::string>{"&Open", "-", "[recent]", "/home/a/Tom && Jerry.rtf", "/home/a/b.rtf", "-",
                                      "Remove Obsolete", "Remove All", "-", "[end of recent documents]", "E&xit"}));
  EXPECT_EQ(file->GetItem(4)->Tag, -1);
  // Index 9 is the new end marker, which is kept in the menu for the next build but not shown.
  EXPECT_FALSE(file->GetItem(9)->Visible);

  // A second build replaces the first.
  recent = {"/c.rtf"};
  commands.SetFlags(cmfRecentChanged, true);
  UpdateRecentMenu(commands, root, owner);
  EXPECT_EQ(Captions(file), (std::vector<std::string>{"&Open", "-", "[recent]", "/c.rtf", "-", "Remove Obsolete",
                                                      "Remove All", "-", "[end of recent documents]", "E&xit"}));
}

TEST_F(TDynamicMenusTest, WindowListNumbersNineAndOffersTheRest) {
  TMenuItem* window = Add(root, "&Window", 0);
  Add(window, "&Cascade", 90000);
  Add(window, "[windows]", cmWindowsStart);
  Add(window, "[end]", cmWindowsEnd);
  for (int i = 1; i <= 10; ++i) windows.push_back("Doc" + std::to_string(i));
  struct TCase {
    std::int32_t Active;
    std::int32_t CheckedIndex;  // in the submenu
  };
  // With window 9 active, the tenth, no numbered item stands for it and "Other" at index 12 is
  // checked. With window 0 active it is the first item, at index 3. The second round also shows
  // that the earlier check mark is gone.
  for (const TCase c : {TCase{9, 12}, TCase{0, 3}}) {
    active = c.Active;
    commands.SetFlags(cmfWindowsChanged, true);
    UpdateWindowMenu(commands, root, owner);
    // The separator before the end marker has only markers after it and goes.
    ASSERT_EQ(window->GetCount(), 14);
    EXPECT_EQ(window->GetItem(3)->Caption, "&1 Doc1");
    EXPECT_EQ(window->GetItem(3)->Tag, 90105);
    EXPECT_EQ(window->GetItem(11)->Caption, "&9 Doc9");
    EXPECT_EQ(window->GetItem(12)->Caption, "O&ther...");
    for (int i = 0; i < window->GetCount(); ++i)
      EXPECT_EQ(window->GetItem(i)->Checked, i == c.CheckedIndex) << c.Active << " " << i;
  }
}

TEST_F(TDynamicMenusTest, FavoritesTreeFoldersFirstInNameOrder) {
  // The process id keeps runs at the same time apart, and the folder is removed first in case an
  // earlier run left one behind.
  const fs::path dir = fs::temp_directory_path() / ("quillora-fav-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "Zeta");
  fs::create_directories(dir / "Alpha");
  // The shortcut files are named differently from their targets, so the captions below show that
  // the name comes from the target: a.lnk appears as "A.rtf".
  ASSERT_TRUE(CreateShortcut((dir / "Zeta" / "inner.lnk").string(), "/docs/Inner.rtf", "", "", "/docs"));
  ASSERT_TRUE(CreateShortcut((dir / "b.lnk").string(), "/docs/b & c.rtf", "", "", "/docs"));
  ASSERT_TRUE(CreateShortcut((dir / "a.lnk").string(), "/docs/A.rtf", "", "", "/docs"));
  DynamicMenuSources().FavoritesFolder = [dir] { return dir.string(); };
  std::string opened;
  DynamicMenuSources().OpenFavorite = [&](const std::string& S) { opened = S; };

  TMenuItem* fav = Add(root, "Fa&vorites", 0);
  Add(fav, "&Add", 1260);
  Add(fav, "[fav]", cmFavoritesStart);
  Add(fav, "[end]", cmFavoritesEnd);
  commands.SetFlags(cmfFavoritesChanged, true);
  UpdateFavoritesMenu(commands, root, owner);
  EXPECT_EQ(Captions(fav), (std::vector<std::string>{"&Add", "[fav]", "-", "Alpha", "Zeta", "A.rtf", "b && c.rtf",
                                                     "[end of Favorites]"}));
  ASSERT_EQ(fav->GetItem(3)->GetCount(), 1);
  // A folder without shortcuts still gets one disabled item, so its submenu is not empty.
  EXPECT_EQ(fav->GetItem(3)->GetItem(0)->Caption, "(Empty)");
  EXPECT_FALSE(fav->GetItem(3)->GetItem(0)->Enabled);
  ASSERT_EQ(fav->GetItem(4)->GetCount(), 1);
  EXPECT_EQ(fav->GetItem(4)->GetItem(0)->Caption, "Inner.rtf");
  EXPECT_FALSE(fav->GetItem(7)->Visible);

  fav->GetItem(6)->Click();
  // The click passes on the path of the shortcut file, not that of the document it points to.
  EXPECT_EQ(opened, (dir / "b.lnk").string());

  // Emptied folder: the list goes, the resource items stay.
  fs::remove_all(dir);
  commands.SetFlags(cmfFavoritesChanged, true);
  UpdateFavoritesMenu(commands, root, owner);
  // With nothing to list, the separator and the end marker go as well; only the start marker
  // stays, so a later build can find its place.
  EXPECT_EQ(Captions(fav), (std::vector<std::string>{"&Add", "[fav]"}));
}

}  // namespace
