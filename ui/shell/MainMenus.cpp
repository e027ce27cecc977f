// The main window's menu bar and the sources of its run-time lists.
#include "ui/shell/MainMenus.h"

#include <filesystem>
#include <map>
#include <string>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/DynamicMenus.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/commands/MenuBinding.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/forms/Form.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/Startup.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

namespace {

TMainMenu* mainMenu = nullptr;
TForm* menuForm = nullptr;

// The main window's pop-up menus, one per menu resource, made on first use
// and freed with the window (the cache goes with them).
class TPopupMenuCache : public TComponent {
 public:
  using TComponent::TComponent;
  std::map<std::string, TPopupMenu*> Menus;

 protected:
  ~TPopupMenuCache() override;
};
TPopupMenuCache* popupCache = nullptr;
TPopupMenuCache::~TPopupMenuCache() {
  if (popupCache == this) popupCache = nullptr;
}

TPopupMenu* popupMenuOf(TForm& Form, const std::string& Name) {
  if (!popupCache || popupCache->Owner != &Form) popupCache = new TPopupMenuCache(&Form);
  if (const auto it = popupCache->Menus.find(Name); it != popupCache->Menus.end()) return it->second;
  auto* menu = new TPopupMenu(popupCache);
  if (!LoadMenuFromResource(menu->Items, Name, menu)) {
    menu->Free();
    return nullptr;
  }
  PrepareMenu(CommandManager(), menu->Items);
  menu->OnPopup = [menu](TObject*) { UpdateMenu(CommandManager(), menu->Items, true); };
  popupCache->Menus[Name] = menu;
  return menu;
}

// The toolbar band and the status bar take their menus once they exist.
void attachBarMenus() {
  if (!menuForm || GetMainForm() != menuForm) return;
  if (TCommandBarBand* band = GetCommandBarBand(); band && !band->GetPopupMenu())
    band->WritePopupMenu(popupMenuOf(*menuForm, "TBAR"));
  if (TStatusBar* bar = GetStatusBar(); bar && !bar->GetPopupMenu())
    bar->WritePopupMenu(popupMenuOf(*menuForm, "STATBAR"));
}

// Sound event of a document opened from a list.
constexpr int OpenedFromListSound = 2020;

void CreateMenus(TForm& Form) {
  auto* menu = new TMainMenu(&Form);
  if (!LoadMenuFromResource(menu->Items, "MAIN", &Form)) {
    menu->Free();
    return;
  }
  PrepareMenu(CommandManager(), menu->Items);
  mainMenu = menu;
  menuForm = &Form;
  Form.WriteMenu(menu);
  for (const char* name : {"TBAR", "DOCBAR", "STATBAR"}) popupMenuOf(Form, name);
  attachBarMenus();
}

void UpdateMenus() {
  // The bar goes with its window.
  if (!mainMenu || GetMainForm() != menuForm) return;
  attachBarMenus();
  TCommandManager& commands = CommandManager();
  UpdateFavoritesMenu(commands, mainMenu->Items, menuForm);
  UpdateRecentMenu(commands, mainMenu->Items, menuForm);
  UpdateWindowMenu(commands, mainMenu->Items, menuForm);
  UpdateMenu(commands, mainMenu->Items, false);
}

std::string WindowCaption(const TDoc& Doc, std::int32_t Index) {
  if (Doc.FileName.empty()) return "Document " + std::to_string(Index + 1);
  return std::filesystem::path(Doc.FileName).filename().string();
}

void Opened(bool Ok) {
  if (Ok && StartupHooks().PlaySoundEvent) StartupHooks().PlaySoundEvent(OpenedFromListSound);
}

}  // namespace

TMainMenu* GetMainMenu() { return mainMenu; }

TPopupMenu* GetMainPopupMenu(const std::string& Name) {
  TMainForm* form = GetMainForm();
  return form ? popupMenuOf(*form, Name) : nullptr;
}

void InstallMainMenus() {
  MainFormHooks().CreateMenus = CreateMenus;
#ifdef QUILLORA_HAVE_SHELL_PASSES
  PassHooks().UpdateMenus = UpdateMenus;
#else
  MainFormHooks().UpdateUI = UpdateMenus;
#endif
  // New hot keys: the menu bar binds its items again, so that their captions
  // show the keys, and the interface updates.
  HotKeyDialogHooks().HotKeysChanged = [] {
    if (mainMenu && GetMainForm() == menuForm) PrepareMenu(CommandManager(), mainMenu->Items);
    if (popupCache)
      for (const auto& [name, popup] : popupCache->Menus) PrepareMenu(CommandManager(), popup->Items);
    if (TMainForm* main = GetMainForm()) main->InvalidateUI();
  };
  auto& q = MenuQueries();
  FillDocumentMenuQueries(q);
  FillShellMenuQueries(q);
  // Before a document window's context menu opens, the toolbar band's
  // overflow menus close and the interface is brought up to date.
  DocFormHooks().CloseOverflowMenus = [] {
    if (TCommandBarBand* band = GetCommandBarBand()) band->CloseOverflowMenus();
  };
  FrameworkHooks().UpdateUIIfDirty = [] {
    if (TMainForm* main = GetMainForm(); main && main->UIDirty) main->UpdateUI();
  };
  q.CommandImageIndex = GetCommandImageIndex;
  q.HasBookmarks = [] {
    TDoc* doc = CommandManager().GetTargetDoc();
    return doc && doc->BookmarkNames.GetCount() > 0;
  };
  // The active document's file first, then the others in window order.
  q.OpenDocumentFileNames = [] {
    std::vector<std::string> files;
    TDocDispatcher* d = GetDocDispatcher();
    if (!d) return files;
    TDoc* active = GetActiveDoc();
    if (active) files.push_back(active->FileName);
    for (std::int32_t i = 0; i < d->Count(); ++i)
      if (d->Get(i) != active) files.push_back(d->Get(i)->FileName);
    return files;
  };
  auto& s = DynamicMenuSources();
  s.FavoritesFolder = [] { return Options.Internal.FavoritesFolder; };
  // Recent files and window captions fit half the screen in the main window's font.
  s.Shorten = [](const std::string& Path) {
    TMainForm* form = GetMainForm();
    return form ? form->ShortenFileName(Path, 0) : Path;
  };
  s.RecentFiles = [](std::vector<std::string>& Files) {
    TDocDispatcher* d = GetDocDispatcher();
    if (!d) return false;
    const TStringList& list = d->RecentLists[TDocDispatcher::RecentDocs].Items;
    for (std::int32_t i = 0; i < list.GetCount(); ++i) Files.push_back(list.Get(i));
    return true;
  };
  s.Windows = [](std::vector<std::string>& Captions, std::int32_t& Active) {
    TDocDispatcher* d = GetDocDispatcher();
    if (!d) return;
    for (std::int32_t i = 0; i < d->Count(); ++i) {
      Captions.push_back(WindowCaption(*d->Get(i), i));
      if (d->Get(i) == GetActiveDoc()) Active = i;
    }
  };
  s.OpenFavorite = [](const std::string& Shortcut) {
    if (TDocDispatcher* d = GetDocDispatcher()) {
      std::string target;
      ResolveShortcut(Shortcut, target);
      Opened(d->OpenFile(target));
    }
  };
  s.OpenRecent = [](const std::string& File) {
    if (TDocDispatcher* d = GetDocDispatcher()) Opened(d->OpenDocument(File, dfDetect, 0));
  };
}
