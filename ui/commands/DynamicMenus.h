#pragma once
// The three lists of the main menu that change while the program runs: the
// Favorites (a tree of the shortcut files in the Favorites folder), the
// recent documents and the open document windows. Each sits between two
// hidden marker items and is rebuilt, wherever its markers occur, only when
// its bit of the command manager's flags says the data changed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TCommandManager;
class TComponent;
class TMenuItem;

// The bits that mark a list as out of date.
constexpr std::uint32_t cmfFavoritesChanged = 0x20, cmfRecentChanged = 0x40, cmfWindowsChanged = 0x80;

// Where the lists come from; filled by the shell.
struct TDynamicMenuSources {
  // The Favorites folder (empty: none).
  std::function<std::string()> FavoritesFolder;
  // The recent documents in list order; false while the document dispatcher
  // does not exist yet (the list waits for it).
  std::function<bool(std::vector<std::string>& Files)> RecentFiles;
  // The open documents' window captions in window order, and which is active (-1 none).
  std::function<void(std::vector<std::string>& Captions, std::int32_t& Active)> Windows;
  // A path or caption shortened to fit the menu.
  std::function<std::string(const std::string&)> Shorten;
  std::function<void(const std::string& Shortcut)> OpenFavorite;
  std::function<void(const std::string& File)> OpenRecent;
};
TDynamicMenuSources& DynamicMenuSources();

// Each does nothing unless its bit is set, rebuilds every occurrence of its
// markers under Root (items owned by Owner) and clears the bit.
void UpdateFavoritesMenu(TCommandManager& Commands, TMenuItem* Root, TComponent* Owner);
void UpdateRecentMenu(TCommandManager& Commands, TMenuItem* Root, TComponent* Owner);
void UpdateWindowMenu(TCommandManager& Commands, TMenuItem* Root, TComponent* Owner);
