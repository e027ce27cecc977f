// What the document windows and the command families ask of the main window
// and the dispatcher about previews, activation and the bars: a location
// preview ends on input and on activation, an activated window refreshes the
// interface (and keeps the status message while the previous documents are
// reopened), an Alt code finds a font that has its character, the colour hot
// keys set the toolbars' colours, hot keys close the toolbars' overflow
// pop-ups, the document bar's Didora Vozo button follows the collecting
// state, the open documents show a new instance highlighting, and pictures
// are looked for where the last one came from.
#include <string>

#include "core/utils/Utils.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "operations/Insertion.h"
#include "operations/LocationPreview.h"
#include "ui/commands/ClipboardCommands.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/HotKeys.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Startup.h"
#include "ui/shell/ToolbarManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

namespace {

// Keys, clicks, activation and commands end a preview the document shows;
// nothing is done (or remembered) for a document without one.
void endLocationPreview(TDoc* Doc) {
  if (Doc && LocationPreviewState(*Doc) != 0) EndLocationPreview(*Doc);
}

// The kinds of colour hot keys (THotKeyManager's parameter lists).
constexpr int FontColorHotKey = 2, HighlightColorHotKey = 3;

void refreshClippyBankButton(TDocBar* Bar) {
  if (!Bar) return;
  TDoc* bank = ClippyBankDocument(false);
  for (TDocBarButton* button : Bar->Buttons)
    if (button && bank && button->Doc == bank) button->RefreshIcon();
}

// The folder of the picture inserted last, else the folder pictures were
// last looked for in; "" when neither is known.
std::string lastPictureFolder() {
  const TDocDispatcher* d = GetDocDispatcher();
  if (!d) return {};
  const TStringList& files = d->RecentLists[TDocDispatcher::InsertPictureFiles].Items;
  if (files.GetCount() > 0) return ExtractFilePath(files.Get(0));
  const TStringList& folders = d->RecentLists[TDocDispatcher::InsertPictureFolders].Items;
  return folders.GetCount() > 0 ? folders.Get(0) : std::string();
}

}  // namespace

void InstallWindowShellHooks() {
  TDocFormHooks& window = DocFormHooks();
  window.EndLocationPreview = endLocationPreview;
  CommandHooks().EndLocationPreview = endLocationPreview;
  // An activated window: the next idle pass updates the toolbars although
  // nothing marked the interface dirty.
  window.ForceInterfaceRefresh = [] {
#ifdef QUILLORA_HAVE_SHELL_PASSES
    PassState().StylesChanged = true;
#endif
  };
  // While the documents of the previous session are reopened, the status
  // bar keeps the message that says so.
  window.KeepsStatusMessage = [](TDoc*) {
    const TDocDispatcher* d = GetDocDispatcher();
    return d && (d->StateFlags & dsReopening) != 0;
  };
  window.FindFontForChar = [](TDoc* Doc, char32_t Char) -> std::string {
    if (!Doc || Char > 0xFFFF) return {};
    return FindFontForChar(*Doc, static_cast<char16_t>(Char), Doc->CurrentCharFormat);
  };

  THotKeyHooks& keys = HotKeyHooks();
  keys.ApplyColorHotKey = [](int Kind, std::int32_t Color) {
    if (Kind != FontColorHotKey && Kind != HighlightColorHotKey) return;
    if (TToolbarManager* m = GetToolbarManager())
      m->ApplyToolColor(Kind == HighlightColorHotKey ? 704 : 705, static_cast<std::uint32_t>(Color));
  };
  // After a hot key the toolbars' overflow pop-ups close, except one that
  // holds the focus: a key typed into its combo box leaves it open.
  keys.CloseToolbarPopups = [] {
    TCommandBarBand* band = GetCommandBarBand();
    if (!band) return;
    const HWND focus = GetFocus();
    for (TCommandBar* bar : band->Toolbars) {
      if (!bar || !bar->OverflowOpen) continue;
      const TExtCommandBarForm* popup = bar->OverflowForm;
      const bool focusInside = focus && popup && popup->HandleAllocated() &&
                               (focus == popup->Handle || IsChild(popup->Handle, focus));
      if (!focusInside) bar->CloseOverflow();
    }
  };

  ClipboardCommandHooks().RefreshClippyBankButton = [] {
    if (TDocBar* bar = GetDocBar()) {
      refreshClippyBankButton(bar);
      refreshClippyBankButton(bar->Partner);
    }
  };

  TEditCommandHooks& edit = EditCommandHooks();
  // The instance highlighting changed: each open document looks for the
  // instances of its selection again (or forgets them) and is painted anew.
  edit.RefreshOpenDocuments = [] {
    TDocDispatcher* d = GetDocDispatcher();
    if (!d) return;
    for (std::int32_t i = 0; i < d->Count(); ++i) {
      TDoc* doc = d->Get(i);
      RememberOccurrenceText(*doc);
      if (doc->Form) RepaintDocument(*doc);
    }
  };
  edit.LastPictureFolder = lastPictureFolder;
}
