#pragma once
// "Organize Favorites": shows the Favorites folder (and opens it in the file
// manager), adds documents to it and removes the links whose documents are
// gone.
#include <functional>
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TButton;
class TEdit;

// Picks the documents to add (the Open Document dialog titled Title); false
// when cancelled. Tests put in their own; empty: the main window's dialog.
using TFavoritesDocumentChooser = std::function<bool(const std::string& Title, std::vector<std::string>& Files)>;
TFavoritesDocumentChooser& FavoritesDocumentChooser();

// Whether a favourite link is obsolete: its document is gone from a folder
// that is still there (a link into a missing folder, say an unmounted drive,
// stays).
bool IsObsoleteFavorite(const std::string& LinkFile);

class TOrgFavForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TOrgFavForm(TComponent* AOwner);
  void AfterLoad() override;

  TEdit* FldrEdt = nullptr;
  TButton* RmvBtn = nullptr;

  void ViewFldrBtnClick(TObject* Sender);
  // Adds the chosen documents, each by command 200600, into the subfolder
  // chosen as "Add to Favorites" chooses it.
  void AddBtnClick(TObject* Sender);
  // Deletes the obsolete links, from the last to the first.
  void RmvBtnClick(TObject* Sender);
};

// Runs "Organize Favorites" modally.
void ShowOrganizeFavoritesDialog();
