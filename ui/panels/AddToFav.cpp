// The Favorites folder's tree and the folder chooser (see AddToFav.h).
#include "ui/panels/AddToFav.h"

#include <filesystem>
#include <system_error>

#include "core/settings/Options.h"
#include "core/ui/Folders.h"
#include "ui/framework/controls/StdCtrls.h"

namespace fs = std::filesystem;

std::vector<std::string> GetFavoritesList() {
  // The empty entry for the Favorites folder itself is there from the start, so the list has one
  // row even when no folder is set.
  std::vector<std::string> folders{std::string()};
  const std::string& root = Options.Internal.FavoritesFolder;
  if (root.empty()) return folders;
  std::vector<std::string> entries;
  ListFolderTree(root, entries);
  const fs::path base = fs::path(root).lexically_normal();
  for (const std::string& entry : entries) {
    std::error_code ec;
    // The trailing "/" must go before the status is asked, since a path ending in "/" would lead
    // through a symbolic link to its target and the link would pass as a folder.
    std::string path = entry;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!fs::is_directory(fs::symlink_status(path, ec))) continue;
    const fs::path rel = fs::path(path).lexically_normal().lexically_relative(base);
    // Drops the Favorites folder itself, which is already the first entry, and anything that does
    // not lie below it.
    if (rel.empty() || rel == "." || *rel.begin() == "..") continue;
    folders.push_back(rel.string());
  }
  return folders;
}

std::string FavoritesFolderCaption(const std::string& Entry) {
  if (Entry.empty()) {
    fs::path root = fs::path(Options.Internal.FavoritesFolder).lexically_normal();
    // A path ending in "/" has an empty last name, so the name is taken from its parent path.
    if (!root.has_filename()) root = root.parent_path();
    return root.filename().string();
  }
  const fs::path rel(Entry);
  std::size_t depth = 0;
  for (const auto& part : rel) {
    (void)part;
    ++depth;
  }
  // "Work/Letters" has two parts, so it becomes 10 blanks and "Letters".
  return std::string(5 * depth, ' ') + rel.filename().string();
}

const TClassInfo& TAddToFavFrm::StaticClass() {
  static const TClassInfo info{"TAddToFavFrm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TAddToFavFrm::TAddToFavFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("LstBxDblClick", TNotifyEvent([this](TObject* s) { DlgButtonClick(s); }));
}

void TAddToFavFrm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  LstBx = FindComponentAs<TListBox>("LstBx");
}

void TAddToFavFrm::Setup(const std::vector<std::string>& AFolders) {
  Folders = AFolders;
  TStrings& items = *LstBx->Items;
  items.SetUpdateState(true);
  items.Clear();
  // Row 0, the Favorites folder itself, stays selected when the remembered subfolder is no longer
  // in the list.
  std::int32_t selected = 0;
  for (std::size_t i = 0; i < Folders.size(); ++i) {
    // Rows and Folders must keep the same order, because Chosen uses the row number as an index
    // into Folders.
    items.Add(FavoritesFolderCaption(Folders[i]));
    if (Folders[i] == Options.Internal.LastFavSubfolder && selected == 0) selected = static_cast<std::int32_t>(i);
  }
  items.SetUpdateState(false);
  LstBx->WriteItemIndex(Folders.empty() ? -1 : selected);
}

std::string TAddToFavFrm::Chosen() const {
  const std::int32_t row = LstBx->ReadItemIndex();
  return row >= 0 && row < static_cast<std::int32_t>(Folders.size()) ? Folders[static_cast<std::size_t>(row)]
                                                                     : std::string();
}

bool ShowAddToFavoritesDialog(const std::vector<std::string>& Folders, std::string& Folder) {
  auto* form = CreateForm<TAddToFavFrm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Folders);
    ok = form->RunModal() == 1;
    if (ok) {
      // Folder and the remembered subfolder change only on OK; a cancelled dialog leaves both
      // alone.
      Folder = form->Chosen();
      Options.Internal.LastFavSubfolder = Folder;
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
