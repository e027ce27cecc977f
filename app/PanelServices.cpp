// The services of the panels that the main window answers. The panels lie
// above the shell, so the program fills their hooks here, before start-up.
#include "app/PanelServices.h"

#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "platform/window/WinUser.h"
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

void InstallPanelServices() {
  // A long find pumps messages, which may change the cursor: the hourglass
  // comes back.
  FindServices().RestoreWaitCursor = [] { SetCursor(LoadCursorW(nullptr, IDC_WAIT)); };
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
}
