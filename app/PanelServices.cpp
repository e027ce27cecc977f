// The services of the panels that the main window answers. The panels lie
// above the shell, so the program fills their hooks here, before start-up.
#include "app/PanelServices.h"

#include "core/settings/Options.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/insert/HyperlinkFrm.h"
#include "ui/dialogs/format/FormatPalManager.h"
#include "ui/dialogs/lists/ListManager.h"
#include "ui/panels/BatConv.h"
#include "ui/panels/BookmarkFrm.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/DocMapGeometry.h"
#include "ui/panels/FindForm.h"
#include "ui/panels/GoToFrm.h"
#include "ui/panels/PanelDialogs.h"
#include "ui/panels/find/FindReplace.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/Startup.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/passes/Passes.h"

void InstallPanelServices() {
  // A long find pumps messages, which may change the cursor: the hourglass
  // comes back.
  FindServices().RestoreWaitCursor = SetWaitCursor;
  // The document map's sizes are scaled to the screen with the shell's.
  StartupHooks().ScalePanelConstants = RescaleDocMapGeometry;
  // The Find / Replace window: made after the main window, freed after the
  // documents; its progress is the status bar's (which fills the history's).
  StartupHooks().CreateFindWindow = CreateFindReplaceForm;
  StartupHooks().FreeFindWindow = [] {
    FreeFindReplaceForm();
    FreeGoToForm();
    FreeBatConvForm();
  };
  InstallFindWindowServices();
  InstallPanelDialogs();
  // The Go To window, made on first use, follows the update pass.
  InstallGoToWindowServices();
  PassHooks().UpdateGoToWindow = UpdateGoToWindow;
  TFindServices& find = FindServices();
  find.BeginProgress = [](const std::string& Text, std::int32_t Max) {
    if (HistoryProgress().BeginProgress) HistoryProgress().BeginProgress(Text, Max);
  };
  find.SetProgress = [](std::int32_t Position) {
    if (HistoryProgress().SetProgress) HistoryProgress().SetProgress(Position);
  };
  find.EndProgress = [] {
    if (HistoryProgress().EndProgress) HistoryProgress().EndProgress();
  };
  find.StartingUp = [] { return StartingUp; };
  find.ResetSearchStarts = [] {
    if (TDocDispatcher* d = GetDocDispatcher())
      for (std::int32_t i = 0; i < d->Count(); ++i) d->Get(i)->ResetSearchStart();
  };
  // The hyperlink dialog's bookmark buttons choose through the Bookmarks page's chooser.
  HyperlinkBookmarkChooser().ShowBookmarkDialog = ShowBookmarkDialog;
  // The Control Board: the update pass shows it, the view commands reach it.
  // Its Format Palette page comes with the formatting dialogs.
  TBoardPageEntry& palette = ControlBoardPages()[FormatPaletteBoardPage];
  palette.Make = MakeFormatPalettePage;
  palette.Refresh = [](TControl& Page) { RefreshFormatPalettePage(static_cast<TFormatPalManager&>(Page)); };
  palette.WheelTarget = [](TControl& Page) -> TControl* { return static_cast<TFormatPalManager&>(Page).List; };
  palette.Appearance = [](TControl& Page) { static_cast<TFormatPalManager&>(Page).UpdateColors(); };
  InstallFormatPalettePage();
  InstallControlBoard();
  // Its Lists page draws with the list dialogs' previews.
  TBoardPageEntry& lists = ControlBoardPages()[5];
  lists.Make = [](TComponent* Owner) -> TControl* { return new TListManager(Owner); };
  lists.Refresh = [](TControl& Page) { RefreshListPage(static_cast<TListManager&>(Page)); };
  lists.WheelTarget = [](TControl& Page) -> TControl* { return static_cast<TListManager&>(Page).ListBox; };
  lists.Appearance = [](TControl& Page) { static_cast<TListManager&>(Page).UpdateColors(); };
  InstallListPage();
  // The idle pass asks for an update when the number of bookmarks or index
  // entries selected on the shown page changed (the page's commands follow it).
  PassHooks().ControlBoardSelectionChanged = [] {
    static std::int32_t bookmarks = -1, entries = -1;
    const TCommandRunners& r = CommandRunners();
    auto changed = [](std::int32_t& Last, std::int32_t Now) {
      const bool differs = Now != Last;
      Last = Now;
      return differs;
    };
    switch (Options.View.ControlBoardTab) {
      case 1: return r.SelectedBookmarkCount && changed(bookmarks, r.SelectedBookmarkCount());
      case 2: return r.SelectedIndexEntryCount && changed(entries, r.SelectedIndexEntryCount());
      default: return false;
    }
  };
}
