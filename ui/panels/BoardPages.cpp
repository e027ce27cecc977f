// The entries of the Control Board's page table that this folder brings:
// the Selection page and the Clip Library page (which the shell makes).
#include "ui/panels/BoardPages.h"

#include <filesystem>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "operations/LocationPreview.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "document/model/Styles.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/panels/BookmarkPanel.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/DocMapUnit.h"
#include "ui/panels/IndexPanel.h"
#include "ui/panels/Reveal.h"
#include "ui/panels/Sections.h"
#include "ui/panels/SelPanel.h"
#include "ui/panels/StylePanel.h"
#include "ui/shell/ClipLibPanel.h"
#include "ui/shell/ClipLibrary.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

constexpr std::int32_t indexPage = 2, sectionsPage = 3, stylesPage = 4, revealPage = 6, selectionPage = 7,
                       clipLibraryPage = 9;

bool clipLibraryChanged = false, clipLibraryTreeChanged = false;

TClipLibPanel* shownClipPage() {
  TControlBoard* board = GetControlBoard();
  return board && board->ShownPage() == clipLibraryPage && board->Visible ? ClipLibPage() : nullptr;
}

// The tree's current folder becomes Folder, its node shown (its parents
// opened) and, with Open, opened itself.
void selectFolder(TClipLibPanel& Page, const TClipLibFolder* Folder, bool Open = false) {
  TTreeViewEx* tree = Page.Tree;
  for (std::int32_t k = 0; TTreeNodeEx* node = Folder ? tree->Root->FindByData(k) : nullptr; ++k) {
    tree->Selected = k;
    if (Page.GetSelectedFolder() == Folder) {
      node->ExpandParents();
      if (Open) node->Collapsed = false;
      tree->Rebuild();
      tree->MakeNodeVisible(k);
      return;
    }
  }
  tree->Selected = 0;
}

}  // namespace

void MarkClipLibraryChanged(bool TreeChanged) {
  clipLibraryChanged = true;
  clipLibraryTreeChanged = clipLibraryTreeChanged || TreeChanged;
  if (TMainForm* main = GetMainForm()) main->InvalidateUI();
}

void RefreshClipLibraryPage(TClipLibPanel& Page) {
  Page.Shown = true;
  if (clipLibraryChanged) {
    // The page's own handlers stay out of the way while it is rebuilt: the
    // tree's first folder must not take over the clip chosen last.
    Page.SetBusy(true);
    std::int32_t result = GetClipLibrary().Rescan();
    if (clipLibraryTreeChanged) result = 2;
    clipLibraryTreeChanged = false;
    const std::filesystem::path recent(Options.ClipLib.RecentClip);
    // Changed folders build the tree again; changed files only refill the
    // list, and the tree stays as the user left it.
    if (result == 2) {
      Page.BuildFolderTree();
      TClipLibFolder* root = GetClipLibrary().Root();
      TClipLibFolder* folder = root && !recent.empty() ? root->FindFolder(recent.parent_path().string()) : nullptr;
      selectFolder(Page, folder ? folder : root, true);
      Page.RememberShownFolder();
    }
    if (result != 0) {
      Page.FillClipList();
      const auto& paths = Page.ClipPaths();
      if (!paths.empty()) {
        std::int32_t row = 0;
        for (std::size_t i = 0; i < paths.size(); ++i)
          if (std::filesystem::path(paths[i]).filename() == recent.filename()) row = static_cast<std::int32_t>(i);
        Page.List->WriteItemIndex(row);
        Page.SelectionChanged();
      }
    }
    clipLibraryChanged = false;
    Page.SetBusy(false);
    // The folder shown may hold clips now or none: the preview panel follows.
    if (result != 0) Page.Layout(Page.Width, Page.Height);
  }
  Page.UpdateButtons();
}

void RegisterBoardPages() {
  auto& pages = ControlBoardPages();
  TBoardPageEntry& selection = pages[selectionPage];
  selection.Make = [](TComponent* Owner) -> TControl* { return new TSelPanel(Owner); };
  selection.Refresh = [](TControl& Page) { RefreshSelectionPage(static_cast<TSelPanel&>(Page)); };
  selection.WheelTarget = [](TControl& Page) -> TControl* { return static_cast<TSelPanel&>(Page).List; };
  selection.Appearance = [](TControl& Page) { static_cast<TSelPanel&>(Page).UpdateColors(); };
  selection.SetUp = [](TControl& Page) { static_cast<TSelPanel&>(Page).Ready = true; };

  RegisterBookmarkPage();
  RegisterRevealPage();
  RegisterSectionPage();
  RegisterDocMapPage();

  TBoardPageEntry& index = pages[indexPage];
  index.Make = [](TComponent* Owner) -> TControl* { return new TIndexPanel(Owner); };
  index.Refresh = [](TControl& Page) { RefreshIndexPage(static_cast<TIndexPanel&>(Page)); };
  index.WheelTarget = [](TControl& Page) -> TControl* { return &Page; };

  TBoardPageEntry& styles = pages[stylesPage];
  styles.Make = [](TComponent* Owner) -> TControl* { return new TStylePanel(Owner); };
  styles.Refresh = [](TControl& Page) { RefreshStylePage(static_cast<TStylePanel&>(Page)); };
  // The refresher points the wheel at the list or the tree, whichever shows.
  styles.Appearance = [](TControl& Page) { static_cast<TStylePanel&>(Page).UpdateColors(); };

  TBoardPageEntry& clips = pages[clipLibraryPage];
  clips.Make = [](TComponent* Owner) -> TControl* { return new TClipLibPanel(Owner); };
  clips.Refresh = [](TControl& Page) { RefreshClipLibraryPage(static_cast<TClipLibPanel&>(Page)); };
  clips.WheelTarget = [](TControl& Page) -> TControl* { return static_cast<TClipLibPanel&>(Page).List; };
  clips.Appearance = [](TControl& Page) { static_cast<TClipLibPanel&>(Page).ApplyColors(); };
  clips.SetUp = [](TControl&) { MarkClipLibraryChanged(true); };

  TCommandRunners& r = CommandRunners();
  r.SelectedLockedFragments = [] {
    TSelPanel* page = SelectionPage();
    return page ? page->SelectedFragments() : std::vector<TFragment>{};
  };
  r.ClipPageHasClips = [] {
    TClipLibPanel* page = shownClipPage();
    return page && !page->ClipPaths().empty();
  };
  r.ClipFolderFiles = [] {
    TClipLibPanel* page = shownClipPage();
    return page ? page->ClipPaths() : std::vector<std::string>{};
  };
  r.SelectClip = [](const std::string& File) {
    TClipLibPanel* page = ClipLibPage();
    if (!page) return;
    const auto& paths = page->ClipPaths();
    for (std::size_t i = 0; i < paths.size(); ++i)
      if (paths[i] == File) {
        page->List->WriteItemIndex(static_cast<std::int32_t>(i));
        page->SelectionChanged();
        return;
      }
  };
  r.RefreshClipLibrary = [] { MarkClipLibraryChanged(false); };
  // Quick tables: the Clip Library page on its "Tables" folder.
  r.ShowQuickTables = [] {
    TControlBoard* board = GetControlBoard();
    if (!board || !board->Visible) CommandManager().Execute(6500);
    if (CommandRunners().ControlBoardShowPage) CommandRunners().ControlBoardShowPage(clipLibraryPage);
    TClipLibPanel* page = ClipLibPage();
    if (!page) return;
    // The page takes the library as it is now, so that a later refresh does
    // not put the last clip's folder back.
    RefreshClipLibraryPage(*page);
    TClipLibFolder* root = GetClipLibrary().Root();
    TClipLibFolder* tables = nullptr;
    if (root)
      for (auto& child : root->Children)
        if (child->IsTablesFolder()) tables = child.get();
    selectFolder(*page, tables ? tables : root);
    page->TakeSelectedFolder();
  };
  // Expand All and Collapse All of the shown page's hyper box.
  r.HyperlinkBoxCommand = [](TCommandId Id) {
    TControlBoard* board = GetControlBoard();
    const std::int32_t shown = board && board->Visible ? board->ShownPage() : -1;
    if (shown == revealPage) {
      if (TRevealPanel* page = RevealPage()) page->HyperBoxCommand(Id);
    } else if (shown == sectionsPage) {
      if (TSectionPanel* page = SectionPage()) page->HyperBoxCommand(Id);
    }
  };
  r.SelectedIndexEntryCount = [] {
    TIndexPanel* page = IndexPage();
    return page ? static_cast<std::int32_t>(page->SelectedEntries().size()) : 0;
  };
  r.HighlightIndexEntry = [](TDoc& Doc, TField* Entry) {
    TIndexPageState& state = IndexPageState(Doc);
    state.Highlighted = Entry;
    // The page brings the entry into view at its next refresh.
    state.TopIndex = ~std::max(0, state.TopIndex);
    if (TIndexPanel* page = IndexPage()) page->Ready = false;
  };
  r.RunIndexPageCommand = [](TCommandId Id) {
    TIndexPanel* page = IndexPage();
    if (!page) return;
    if (Id == 5305) page->EditEntry();
    else if (Id == 5310) page->DeleteEntries();
    else if (Id == 5320) page->GoToEntry();
  };
  r.HighlightedStyle = [] {
    TStylePanel* page = StylePage();
    return page && GetControlBoard() && GetControlBoard()->ShownPage() == stylesPage ? page->HighlightedStyle() : -1;
  };
  r.SelectStyleInstances = [](bool CountOnly) {
    TDoc* doc = GetActiveDoc();
    const std::int32_t style = CommandRunners().HighlightedStyle();
    if (!doc || style < 0) return 0;
    // The enabled test of 9620 counts at every interface update.
    TStylePanel* page = StylePage();
    return CountOnly && page ? page->InstanceCount(*doc, style) : SelectStyleParagraphs(*doc, style, CountOnly);
  };
  // The Styles page's own commands run through the style dialogs; while a
  // dialog is missing its command stays unavailable.
  r.RunStylePageCommand = [](TCommandId Command) {
    TDoc* doc = GetActiveDoc();
    if (doc) RunStylePageCommand(*doc, Command, CommandRunners().HighlightedStyle());
  };
  r.DeleteHighlightedStyle = [] {
    TDoc* doc = GetActiveDoc();
    if (doc) DeleteStyleOfPage(*doc, CommandRunners().HighlightedStyle());
  };
  CommandHooks().SelectedStyleName = [] {
    TDoc* doc = GetActiveDoc();
    const std::int32_t style = CommandRunners().HighlightedStyle();
    const TStyle* s = doc && doc->Styles ? doc->Styles->GetStyle(style) : nullptr;
    return s ? s->Name : std::string();
  };
}
