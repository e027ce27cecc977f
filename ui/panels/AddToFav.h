#pragma once
// The Favorites folder's tree and the "Add to Favorites" folder chooser.
// Favourites are shortcut files (".lnk") anywhere below the Favorites folder;
// a document is added to the folder or one of its subfolders.
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TListBox;

// The Favorites folder's subfolders relative to it, without a trailing "/":
// first "" (the folder itself), then every subfolder depth-first in the order
// the file system lists them, each before its own subfolders. Symbolic links
// to folders are not followed.
std::vector<std::string> GetFavoritesList();

class TAddToFavFrm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TAddToFavFrm(TComponent* AOwner);
  void AfterLoad() override;

  TListBox* LstBx = nullptr;
  std::vector<std::string> Folders;

  // Lists Folders (indented by depth) and selects the remembered subfolder.
  void Setup(const std::vector<std::string>& AFolders);
  // The chosen entry of Folders ("" without a selection).
  std::string Chosen() const;
};

// The text of a folder list row: the Favorites folder's own name for "",
// else the last name after 5 blanks per level.
std::string FavoritesFolderCaption(const std::string& Entry);

// Runs "Add to Favorites" on Folders: true on OK with Folder the chosen
// entry, which is also remembered for the next time.
bool ShowAddToFavoritesDialog(const std::vector<std::string>& Folders, std::string& Folder);
