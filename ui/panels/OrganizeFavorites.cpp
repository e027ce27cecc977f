// The favourites organizer (see OrganizeFavorites.h).
#include "ui/panels/OrganizeFavorites.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/ui/Folders.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/DynamicMenus.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/commands/ParamCommands.h"
#include "ui/framework/controls/ControlHelpers.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/panels/AddToFav.h"
#include "ui/panels/OrganizeClipLibFrm.h"
#include "ui/shell/FileDialogs.h"

namespace fs = std::filesystem;

namespace {

constexpr TCommandId cmAddFavorite = 200600;

}  // namespace

// One shared chooser for the program. While it is set, AddBtnClick asks it instead of opening the
// file dialog.
TFavoritesDocumentChooser& FavoritesDocumentChooser() {
  static TFavoritesDocumentChooser chooser;
  return chooser;
}

// True just when the target is missing but its folder is there. A link to a document on an
// unplugged drive is therefore kept, as is one whose target cannot be resolved.
bool IsObsoleteFavorite(const std::string& LinkFile) {
  std::string target;
  ResolveShortcut(LinkFile, target);
  if (target.empty()) return false;
  std::error_code ec;
  const fs::path path(target);
  // A failed check counts as "not obsolete": with an error in ec nothing is known about the file,
  // so the link must not be deleted.
  if (fs::exists(path, ec) || ec) return false;
  const fs::path folder = path.parent_path();
  return !folder.empty() && fs::is_directory(folder, ec);
}

const TClassInfo& TOrgFavForm::StaticClass() {
  static const TClassInfo info{"TOrgFavForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TOrgFavForm::TOrgFavForm(TComponent* AOwner) : TFormEx(AOwner) {
  RegisterMethod("ViewFldrBtnClick", TNotifyEvent([this](TObject* s) { ViewFldrBtnClick(s); }));
  RegisterMethod("AddBtnClick", TNotifyEvent([this](TObject* s) { AddBtnClick(s); }));
  RegisterMethod("RmvBtnClick", TNotifyEvent([this](TObject* s) { RmvBtnClick(s); }));
}

void TOrgFavForm::AfterLoad() {
  TFormEx::AfterLoad();
  FldrEdt = FindComponentAs<TEdit>("FldrEdt");
  RmvBtn = FindComponentAs<TButton>("RmvBtn");
  FldrEdt->SetText(Options.Internal.FavoritesFolder);
  SetHintIfClipped(FldrEdt);
}

void TOrgFavForm::ViewFldrBtnClick(TObject*) { ViewFolder(Options.Internal.FavoritesFolder); }

void TOrgFavForm::AddBtnClick(TObject*) {
  const std::string title = "Add Documents To Favorites";
  std::vector<std::string> files;
  bool chosen = false;
  // Both branches fill files and chosen; cancelling or an empty choice ends the method below.
  if (const auto& chooser = FavoritesDocumentChooser()) {
    chosen = chooser(title, files);
  } else {
    TOpenChoice choice;
    chosen = RunTitledOpenDocumentDialog(choice, title);
    files = choice.Files;
  }
  if (!chosen || files.empty()) return;
  std::vector<std::string> folders = GetFavoritesList();
  std::string folder;
  // With exactly one folder there is nothing to ask and folder stays empty. With none or several
  // the dialog is shown, and cancelling it adds no file at all.
  if (folders.size() != 1) {
    std::sort(folders.begin(), folders.end());
    if (!ShowAddToFavoritesDialog(folders, folder)) return;
  }
  for (const std::string& file : files) {
    // A fresh parameter for each file, so nothing the command changes in it carries over to the
    // next.
    TCommandParam param;
    param.Text = file;
    param.Folder = folder;
    CommandManager().ExecuteWithParam(cmAddFavorite, &param);
  }
}

void TOrgFavForm::RmvBtnClick(TObject*) {
  std::vector<std::string> links;
  const std::string& root = Options.Internal.FavoritesFolder;
  // An empty root is skipped, leaving links empty and the loop without work.
  if (!root.empty()) FindFilesRecursive(root, "*.lnk", links, false);
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    if (!IsObsoleteFavorite(*it)) continue;
    // The error code form of remove does not throw; a link that cannot be deleted stays and the
    // loop goes on.
    std::error_code ec;
    fs::remove(*it, ec);
  }
  // Set whether or not a link was removed, so the favourites are treated as changed after each
  // run.
  CommandManager().SetFlags(cmfFavoritesChanged, true);
  InvalidateInterface();
  // Stays disabled for the rest of this dialog; ShowOrganizeFavoritesDialog creates a new form
  // each time.
  RmvBtn->WriteEnabled(false);
}

void ShowOrganizeFavoritesDialog() {
  // The form has no owner, so it is freed here on both the normal and the exception path.
  auto* form = CreateForm<TOrgFavForm>(nullptr);
  try {
    form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
}
