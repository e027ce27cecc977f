// The runners the main window answers (see ShellRunners.h).
#include "ui/shell/ShellRunners.h"

#include "core/graphics/Bitmap.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/layout/ViewServices.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "operations/Fields.h"
#include "platform/window/Clipboard.h"
#include "platform/window/WinUser.h"
#include "ui/commands/ClipIndexCommands.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/DocumentSetCommands.h"
#include "ui/commands/ParamCommands.h"
#include "ui/commands/ViewCommandHooks.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ProgramMessageBox.h"
#include "ui/shell/ToolWindows.h"
#include "ui/shell/ToolbarComboBoxes.h"
#include "ui/shell/ToolbarManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"

namespace {

// The favourite fonts as the settings keep them: names apart by "||".
constexpr const char* fontHistorySeparator = "||";

void loadFavoriteFonts(const std::string& History) {
  TFontManager* fonts = GetFontManager();
  if (!fonts) return;
  fonts->FavoriteFonts.Clear();
  std::size_t start = 0;
  while (start <= History.size()) {
    std::size_t end = History.find(fontHistorySeparator, start);
    if (end == std::string::npos) end = History.size();
    const std::string name = History.substr(start, end - start);
    if (!name.empty() && fonts->FavoriteFonts.IndexOf(name) < 0) fonts->FavoriteFonts.Add(name);
    start = end + 2;
  }
}

bool storeFavoriteFonts(std::string& History) {
  TFontManager* fonts = GetFontManager();
  if (!fonts) return false;
  History.clear();
  for (std::int32_t i = 0; i < fonts->FavoriteFonts.Count; ++i) {
    if (i > 0) History += fontHistorySeparator;
    History += fonts->FavoriteFonts.Ref(i);
  }
  return true;
}

// The font and size boxes of one toolbar (and of its overflow pop-up) take
// the lists the options give now.
void refillFontBoxes(TCommandBar* Bar) {
  if (!Bar) return;
  for (TControl* c : Bar->Items)
    if (auto* box = dynamic_cast<TCommandBarComboBox*>(c); box && (box->Tag == 212100 || box->Tag == 212200))
      FillToolbarComboBox(*box);
  if (Bar->OverflowForm) refillFontBoxes(Bar->OverflowForm->Bar);
}

void redrawDocBar(TDocBar* Bar) {
  if (!Bar) return;
  for (TDocBarButton* b : Bar->Buttons) b->Invalidate();
  Bar->Invalidate();
}

}  // namespace

void InstallShellRunners() {
  InstallSystemMessageBox();
  TCommandRunners& r = CommandRunners();
  // Index AutoMark reads the table of one document.
  r.ChooseDocumentFile = ChooseOneDocumentFile;
  // After a list or style action of a panel the user types on in the document.
  r.FocusDocumentWindow = [] {
    TDoc* doc = GetActiveDoc();
    if (doc && doc->Form && doc->Form->HandleAllocated()) ::SetFocus(doc->Form->Handle);
    else if (TMainForm* m = GetMainForm(); m && m->HandleAllocated()) ::SetFocus(m->Handle);
  };
  // A zoom mode that changed shows or hides the horizontal scroll bar: the
  // window arranges its controls and view area again.
  ParamCommandHooks().ArrangeDocWindow = [](TDoc& Doc) {
    if (Doc.Form) Doc.Form->RelayoutView();
  };
  // Zoom in and out by 10 % at the centre of the window's view.
  ParamCommandHooks().ZoomAtViewCentre = [](TDoc& Doc, bool ZoomIn) {
    if (Doc.Form) Doc.Form->ZoomAtPoint(POINT{TDocForm::ZoomAtViewCentre, 0}, ZoomIn, MK_CONTROL);
  };
  // The selection of the document bar changed.
  DocumentSetHooks().RefreshDocBar = [] {
    TDocBar* bar = GetDocBar();
    redrawDocBar(bar);
    if (bar) redrawDocBar(bar->Partner);
  };
  TSectionServices& sections = SectionServices();
  sections.ExecuteCommand = [](TDoc& Doc, std::int32_t Command) {
    TCommandManager& m = CommandManager();
    m.PushTargetDoc(&Doc);
    try {
      m.Execute(static_cast<TCommandId>(Command));
    } catch (...) {
      m.PopTargetDoc();
      throw;
    }
    m.PopTargetDoc();
  };
  // Editing a header or footer puts the Go To and overused-words windows away.
  sections.HideNavigationWindows = [] { HideFloatingToolWindows({"GoTo", "OverusedWords"}); };

  // A style import asks before it replaces a style of the same name.
  StyleServices().AskReplaceStyle = [](const std::string& Text) -> std::int32_t {
    switch (ShowMessageBox(Text, mkConfirmation,
                           mbYesNoCancel | MsgButton(mbNoToAll) | MsgButton(mbYesToAll))) {
      case mrYes: return srYes;
      case mrNo: return srNo;
      case mrNoToAll: return srNoToAll;
      case mrYesToAll: return srYesToAll;
      default: return srCancel;
    }
  };
  // A new selection closes the word-completion and clip-name pop-ups.
  SelectionServices().SelectionChanged = [](TDoc&) {
    if (DocFormHooks().HideTransientPopups) DocFormHooks().HideTransientPopups();
  };
  // A document paints with the view options of its mode (print preview or
  // not); afterwards those of the active document apply again.
  ViewServices().ApplyViewOptions = [](TDoc* Doc) {
    TDocDispatcher* d = GetDocDispatcher();
    if (!Doc) Doc = GetActiveDoc();
    if (d && Doc && d->IndexOf(Doc) >= 0) TDocDispatcher::ApplyViewOptions(Doc);
  };
  // The update pass reads the fields, links and notes at the active document's selection.
  CommandHooks().CollectFieldsAtSelection = [](TDoc* Doc) {
    if (!Doc || !FieldWorkers().CollectFieldsAtSelection) return;
    try {
      FieldWorkers().CollectFieldsAtSelection(*Doc, 255);
    } catch (const EOperationUnavailable&) {
      // The field lists are not kept yet: the commands read none.
    }
  };

  // The Index page lists the entries alphabetically while its option is on.
  FieldOptions().IndexEntriesAlphabetical = [] { return (Options.Internal.Flags & IndexEntriesAlphabeticalFlag) != 0; };
  // Showing the Control Board ends the "pick a format" tool.
  ViewCommandHooks().MouseTool = [] {
    TMainForm* m = GetMainForm();
    return m ? m->MouseTool : 0;
  };

  // The options: the favourite fonts, the clipboard history's length, Paste
  // Special's first format, the mouse tool, and the toolbars after the
  // Options dialog.
  TOptionsHooks& o = OptionsHooks();
  o.SetFontHistory = loadFavoriteFonts;
  o.GetFontHistory = storeFavoriteFonts;
  o.TruncateClipboardHistory = TrimClipHistory;
  o.RichTextClipboardFormat = [] { return static_cast<std::int32_t>(RegisterClipboardFormatA("Rich Text Format")); };
  o.MainWindowMouseMode = []() -> std::uint8_t {
    TMainForm* m = GetMainForm();
    return static_cast<std::uint8_t>(m ? m->MouseTool : 0);
  };
  o.ClearToolbarCache = [] {
    if (TToolbarManager* m = GetToolbarManager()) {
      m->QuickTablesCached = false;
      m->QuickTableFiles.clear();
      m->QuickTablePreviews.clear();
    }
  };
  o.RefreshCommandBar = [] {
    TCommandBarBand* band = GetCommandBarBand();
    if (!band) return;
    for (TCommandBar* bar : band->Toolbars) refillFontBoxes(bar);
    band->UpdateAll();
  };
}
