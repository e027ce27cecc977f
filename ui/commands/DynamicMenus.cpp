// The Favorites, recent-document and window lists of the main menu.
#include "ui/commands/DynamicMenus.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/ui/Folders.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/MenuBinding.h"
#include "ui/framework/widgets/Menus.h"

// Rebuilds three changing parts of the main menu: favorites, recent documents and windows. Each
// Update function does nothing unless its changed flag is set on the command manager; it then
// gathers its data through the callbacks kept here and lets RebuildOccurrences replace what lies
// between the start and end marker items. The start marker stays in the menu, while the end marker
// is freed and built anew with the list. Surplus separators are removed afterwards, and the flag
// is cleared last, so a rebuild broken off early is tried again.
TDynamicMenuSources& DynamicMenuSources() {
  static TDynamicMenuSources sources;
  return sources;
}

namespace {

// Cannot clash with the tags of the entries beside the folders, which are 0 or negative.
constexpr std::intptr_t FolderTag = 1;

// A single ampersand in a menu caption marks the access key, so "R&D" must be written "R&&D" to
// show as typed.
std::string DoubleAmpersands(const std::string& S) {
  std::string out;
  for (char c : S) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

std::string Shorten(const std::string& S) {
  const auto& shorten = DynamicMenuSources().Shorten;
  return shorten ? shorten(S) : S;
}

TMenuItem* NewItem(TComponent* Owner, const std::string& Caption, std::intptr_t Tag) {
  auto* item = new TMenuItem(Owner);
  item->Caption = Caption;
  item->Tag = Tag;
  return item;
}

using TBuild = std::function<void(std::vector<TMenuItem*>& Items)>;

// Rebuilds every Start..End run under Item, children first, from the last
// item to the first. Touched gets the submenus that held a start marker.
void RebuildOccurrences(TMenuItem* Item, std::int32_t Start, std::int32_t End, const TBuild& Build,
                        std::vector<TMenuItem*>& Touched) {
  // Going into the children before this level is rebuilt keeps the newly built items from being
  // searched as well.
  for (std::int32_t i = Item->GetCount() - 1; i >= 0; --i)
    if (i < Item->GetCount()) RebuildOccurrences(Item->GetItem(i), Start, End, Build, Touched);
  std::int32_t endAt = -1;
  for (std::int32_t i = Item->GetCount() - 1; i >= 0; --i) {
    const auto tag = Item->GetItem(i)->Tag;
    // Walking backwards meets an end marker before its start marker. Without one, as on the first
    // build, endAt stays -1 and nothing is freed.
    if (tag == End) endAt = i;
    if (tag != Start) continue;
    // With the start at 2 and the end at 6, items 6, 5, 4 and 3 are freed. Counting down keeps the
    // lower indexes valid.
    if (endAt > i)
      for (std::int32_t k = endAt; k > i; --k) Item->GetItem(k)->Free();
    std::vector<TMenuItem*> items;
    Build(items);
    for (std::size_t k = 0; k < items.size(); ++k) Item->Insert(i + 1 + static_cast<std::int32_t>(k), items[k]);
    // Looking at the last entry is enough to avoid duplicates, because all runs of one level are
    // handled in a row.
    if (Touched.empty() || Touched.back() != Item) Touched.push_back(Item);
    // An end marker belongs to one start marker only; keeping it would let an earlier run free
    // this one.
    endAt = -1;
  }
}

// Takes all items off the level, sorts them and adds them again, then does the same in each
// folder. Delete only detaches an item here, which is why the pointers stay usable.
void SortLevel(TMenuItem* Level) {
  std::vector<TMenuItem*> items;
  while (Level->GetCount() > 0) {
    items.push_back(Level->GetItem(0));
    Level->Delete(0);
  }
  auto lower = [](std::string S) {
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return S;
  };
  std::stable_sort(items.begin(), items.end(), [&](TMenuItem* A, TMenuItem* B) {
    const bool fa = A->Tag == FolderTag, fb = B->Tag == FolderTag;
    // Folders come before files; within each kind the case is ignored and equal captions keep
    // their order.
    if (fa != fb) return fa;
    return lower(A->Caption) < lower(B->Caption);
  });
  for (TMenuItem* item : items) {
    Level->Add(item);
    if (item->Tag == FolderTag) SortLevel(item);
  }
}

}  // namespace

void UpdateFavoritesMenu(TCommandManager& Commands, TMenuItem* Root, TComponent* Owner) {
  if (!Commands.HasFlag(cmfFavoritesChanged)) return;
  const auto& sources = DynamicMenuSources();
  const std::string folder = sources.FavoritesFolder ? sources.FavoritesFolder() : Options.Internal.FavoritesFolder;
  // The list is kept in the manager because the click handlers look entries up in it by index long
  // after this function has returned.
  Commands.Favourites.clear();
  if (!folder.empty()) FindFilesRecursive(folder, "*.lnk", Commands.Favourites, true);
  std::vector<TMenuItem*> touched;
  RebuildOccurrences(Root, cmFavoritesStart, cmFavoritesEnd, [&](std::vector<TMenuItem*>& Items) {
    // With no entries not even an end marker is added, so the next rebuild finds a lone start
    // marker and frees nothing.
    if (Commands.Favourites.empty()) return;
    // A temporary root for the tree, which lets the whole of it be sorted before its top level
    // moves into the menu.
    TMenuItem* holder = NewItem(Owner, "", 0);
    const std::filesystem::path base(folder);
    for (std::size_t index = 0; index < Commands.Favourites.size(); ++index) {
      const std::string& entry = Commands.Favourites[index];
      // A trailing slash marks a folder without shortcuts. Under "/fav", "/fav/Work/a.lnk" gives
      // one folder and a leaf, while "/fav/Old/" gives the folder "Old" holding "(Empty)".
      const bool emptyFolder = !entry.empty() && entry.back() == '/';
      const std::filesystem::path rel =
          std::filesystem::path(emptyFolder ? entry.substr(0, entry.size() - 1) : entry).lexically_relative(base);
      std::vector<std::string> parts;
      for (const auto& p : rel) parts.push_back(p.string());
      if (parts.empty()) continue;
      // Every part but the leaf is a folder level; an empty folder's leaf is one too.
      const std::size_t folders = emptyFolder ? parts.size() : parts.size() - 1;
      TMenuItem* level = holder;
      for (std::size_t k = 0; k < folders; ++k) {
        const std::string caption = DoubleAmpersands(parts[k]);
        TMenuItem* found = nullptr;
        // The tag test keeps a file with the same caption from being taken for the folder.
        // Captions are compared with their ampersands already doubled.
        for (std::int32_t j = 0; j < level->GetCount() && !found; ++j)
          if (level->GetItem(j)->Tag == FolderTag && level->GetItem(j)->Caption == caption) found = level->GetItem(j);
        if (!found) {
          found = NewItem(Owner, caption, FolderTag);
          level->Add(found);
        }
        level = found;
      }
      if (emptyFolder) {
        TMenuItem* none = NewItem(Owner, "(Empty)", 0);
        none->Enabled = false;
        level->Add(none);
        continue;
      }
      std::string target;
      ResolveShortcut(entry, target);
      // The caption is the file name of the shortcut's target, not of the shortcut. The tag is the
      // negated list index, so entry 3 gets -3 and sorting does not disturb the link.
      TMenuItem* item = NewItem(Owner, DoubleAmpersands(std::filesystem::path(target).filename().string()),
                                -static_cast<std::intptr_t>(index));
      item->OnClick = [&Commands](TObject* Sender) {
        const auto i = static_cast<std::size_t>(-static_cast<TMenuItem*>(Sender)->Tag);
        if (i < Commands.Favourites.size() && DynamicMenuSources().OpenFavorite)
          DynamicMenuSources().OpenFavorite(Commands.Favourites[i]);
      };
      level->Add(item);
    }
    SortLevel(holder);
    Items.push_back(NewItem(Owner, "-", 0));
    // Items must leave the holder before it is freed, or they would go with it.
    while (holder->GetCount() > 0) {
      TMenuItem* item = holder->GetItem(0);
      holder->Delete(0);
      Items.push_back(item);
    }
    holder->Free();
    Items.push_back(NewItem(Owner, "-", 0));
    // Hidden from the user, this item tells the next rebuild how far the list reaches.
    TMenuItem* end = NewItem(Owner, "[end of Favorites]", cmFavoritesEnd);
    end->Visible = false;
    Items.push_back(end);
  }, touched);
  for (TMenuItem* item : touched) RemoveExtraSeparators(item);
  Commands.SetFlags(cmfFavoritesChanged, false);
}

void UpdateRecentMenu(TCommandManager& Commands, TMenuItem* Root, TComponent* Owner) {
  if (!Commands.HasFlag(cmfRecentChanged)) return;
  std::vector<std::string> files;
  const auto& sources = DynamicMenuSources();
  if (!sources.RecentFiles || !sources.RecentFiles(files)) return;  // waits for the dispatcher
  std::vector<TMenuItem*> touched;
  RebuildOccurrences(Root, cmRecentStart, cmRecentEnd, [&](std::vector<TMenuItem*>& Items) {
    if (files.empty()) return;
    Items.push_back(NewItem(Owner, "-", 0));
    for (std::size_t i = 0; i < files.size(); ++i) {
      TMenuItem* item = NewItem(Owner, DoubleAmpersands(Shorten(files[i])), -static_cast<std::intptr_t>(i));
      // The handler keeps its own copy, because the files list is gone by the time of a click.
      const std::string file = files[i];
      item->OnClick = [file](TObject*) {
        if (DynamicMenuSources().OpenRecent) DynamicMenuSources().OpenRecent(file);
      };
      Items.push_back(item);
    }
    Items.push_back(NewItem(Owner, "-", 0));
    // These tags are command ids, which MenuItemClick can take from the sender.
    for (auto [caption, id] : {std::pair<const char*, TCommandId>{"Remove Obsolete", 340}, {"Remove All", 343}}) {
      TMenuItem* item = NewItem(Owner, caption, id);
      item->OnClick = [&Commands](TObject* Sender) { MenuItemClick(Commands, Sender); };
      Items.push_back(item);
    }
    Items.push_back(NewItem(Owner, "-", 0));
    TMenuItem* end = NewItem(Owner, "[end of recent documents]", cmRecentEnd);
    end->Visible = false;
    Items.push_back(end);
  }, touched);
  for (TMenuItem* item : touched) RemoveExtraSeparators(item);
  Commands.SetFlags(cmfRecentChanged, false);
}

void UpdateWindowMenu(TCommandManager& Commands, TMenuItem* Root, TComponent* Owner) {
  if (!Commands.HasFlag(cmfWindowsChanged)) return;
  std::vector<std::string> captions;
  std::int32_t active = -1;
  // Without this source captions stays empty, so an old list is removed and the flag is still
  // cleared.
  if (DynamicMenuSources().Windows) DynamicMenuSources().Windows(captions, active);
  std::vector<TMenuItem*> touched;
  RebuildOccurrences(Root, cmWindowsStart, cmWindowsEnd, [&](std::vector<TMenuItem*>& Items) {
    if (captions.empty()) return;
    Items.push_back(NewItem(Owner, "-", 0));
    auto bind = [&Commands](TMenuItem* Item) {
      Item->OnClick = [&Commands](TObject* Sender) { MenuItemClick(Commands, Sender); };
    };
    // The first nine windows get the digits 1 to 9 as access keys and the command ids 90105 to
    // 90113.
    for (std::size_t i = 0; i < captions.size() && i < 9; ++i) {
      TMenuItem* item = NewItem(Owner, "&" + std::to_string(i + 1) + " " + DoubleAmpersands(Shorten(captions[i])),
                                90105 + static_cast<std::intptr_t>(i));
      item->Checked = static_cast<std::int32_t>(i) == active;
      bind(item);
      Items.push_back(item);
    }
    if (captions.size() > 9) {
      TMenuItem* other = NewItem(Owner, "O&ther...", 90100);
      // Ticked when the active window is the tenth or later, as it then has no line of its own.
      other->Checked = active >= 9;
      bind(other);
      Items.push_back(other);
    }
    Items.push_back(NewItem(Owner, "-", 0));
    TMenuItem* end = NewItem(Owner, "[end of windows]", cmWindowsEnd);
    end->Visible = false;
    Items.push_back(end);
  }, touched);
  for (TMenuItem* item : touched) RemoveExtraSeparators(item);
  Commands.SetFlags(cmfWindowsChanged, false);
}
