// What the command families ask of the main window, the document windows
// and the dispatcher: the Insert/Overwrite state, interface updates, the
// Format Brush's picked formats, focus and the default table document.
#include "core/Exceptions.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/SaveDriver.h"
#include "operations/EditingServices.h"
#include "operations/FormattingSteps.h"
#include "operations/Hyperlinks.h"
#include "operations/WritingStatistics.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/ClipboardCommands.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/ViewCommandHooks.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/MenuBinding.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/ToolCommands.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/FastNavigation.h"
#include "ui/shell/AfterExit.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/DocProject.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StatusBarHooks.h"
#include "ui/shell/clipboard/ClipboardServices.h"
#include "ui/shell/clipboard/ClippyBank.h"
#include "document/model/CompoundFragment.h"
#include "ui/shell/Startup.h"
#include "core/settings/Options.h"
#include "core/ui/Dates.h"
#include "core/utils/DateTime.h"
#include "core/utils/Locale.h"
#include "formats/web/EbookConverter.h"
#include "formats/web/Epub.h"
#include "ui/commands/EbookCommands.h"
#include "ui/commands/EbookForms.h"
#include "ui/commands/WebPageForm.h"
#include "core/ui/MessageBox.h"

namespace {

// Header or footer editing ends as its view command ends it, with Doc the
// command's target for the moment.
void leaveHeaderFooterEditing(TDoc& Doc) {
  if (!Doc.EditedHeaderFooter) return;
  TCommandManager& commands = CommandManager();
  commands.PushTargetDoc(&Doc);
  try {
    commands.Execute(7200);
  } catch (...) {
    commands.PopTargetDoc();
    throw;
  }
  commands.PopTargetDoc();
}

bool overwrite() {
  TMainForm* f = GetMainForm();
  return f && f->Overwrite;
}

void invalidateUI() {
  if (TMainForm* f = GetMainForm()) f->InvalidateUI();
}

void updateUI() {
  if (TMainForm* f = GetMainForm()) f->UpdateUI();
}

void focusDocWindow(TDoc& Doc) {
  if (Doc.Form && Doc.Form->CanFocus()) Doc.Form->SetFocus();
}

// Opens what a visible toolbar shows for command Id: a combo box's list or a
// button's menu. A button without a menu does not run the command again.
// False when the band is hidden or no toolbar has the item.
bool dropDownFromToolbar(TCommandId Id) {
  static bool dropping = false;
  TCommandBarBand* band = GetCommandBarBand();
  if (dropping || !band || (!band->Visible && Options.View.Toolbars != 2)) return false;
  dropping = true;
  bool shown = false;
  try {
    shown = band->ExecuteFromToolbar(Id);
  } catch (...) {
    dropping = false;
    throw;
  }
  dropping = false;
  return shown;
}

}  // namespace

void InstallCommandShellHooks() {
  // Insert/Overwrite: typing, the menu check, the status bar and command 3720 read one flag.
  EditingServices().Overtype = overwrite;
  // The clip-insertion bits of the dispatcher's state word.
  EditingServices().DispatcherFlags = [] {
    const TDocDispatcher* d = GetDocDispatcher();
    return d ? d->StateFlags : std::uint16_t{0};
  };
  EditingServices().SetDispatcherFlags = [](std::uint16_t Bits, bool On) {
    if (TDocDispatcher* d = GetDocDispatcher())
      d->StateFlags = static_cast<std::uint16_t>(On ? d->StateFlags | Bits : d->StateFlags & ~Bits);
  };
  MenuQueries().OverwriteMode = overwrite;
  MenuQueries().ChooseToolbarOf = [](TObject* Control) {
    auto* control = dynamic_cast<TControl*>(Control);
    auto* bar = dynamic_cast<TCommandBar*>(control);
    if (!bar && control) bar = dynamic_cast<TCommandBar*>(control->Parent);
    if (bar && bar->Customizable) ChooseToolbarForCustomization(static_cast<std::int32_t>(bar->Tag));
  };
  StatusBarHooks().Overwrite = overwrite;
  TEditCommandHooks& edit = EditCommandHooks();
  edit.ToggleOverwrite = [] {
    if (TMainForm* f = GetMainForm()) {
      f->Overwrite = !f->Overwrite;
      f->UpdateUI();
    }
  };
  edit.UpdateUI = updateUI;

  TObjectCommandHooks& objects = ObjectCommandHooks();
  objects.InvalidateUI = invalidateUI;
  objects.FocusDocWindow = focusDocWindow;
  // The editing time that the statistics report and saving records.
  objects.AccumulateEditingTime = AccumulateEditingTime;
  WritingStatisticsServices().WritingData = [] { return &OptionsHolder().WritingData; };
  FileServices().StoreWritingData = StoreWritingData;
  // "Change section break type" and the table items drop down their toolbar
  // button's menu; the style, font, font-size and zoom boxes open their list.
  objects.DropDownToolbarMenu = [](TCommandId Button) { dropDownFromToolbar(Button); };
  CommandRunners().DropDownToolbarItem = dropDownFromToolbar;
  ViewCommandHooks().DropDownZoomBox = [] { return dropDownFromToolbar(cmParamZoom); };
  objects.RelayoutAll = [] {
    if (TDocDispatcher* d = GetDocDispatcher()) d->RelayoutAll();
  };
  // The default table document: the open one of that name, else the file
  // opened, else a new document that takes the name.
  objects.OpenDefaultTableDocument = [](const std::string& FileName, bool Exists) -> TDoc* {
    TDocDispatcher* d = GetDocDispatcher();
    if (!d) return nullptr;
    if (TDoc* open = d->FindDocument(FileName, true)) {
      d->ActivateDocument(open);
      return open;
    }
    if (Exists) return d->OpenDocument(FileName, dfDetect, 0) ? GetActiveDoc() : nullptr;
    if (!d->NewDocument(nullptr, -1, false)) return nullptr;
    TDoc* made = GetActiveDoc();
    if (!made) return nullptr;
    // The name is the document's own: File > Save writes it there, as RTF,
    // where new tables read it (not to the documents folder an untitled
    // document is offered), and its window shows it.
    made->FileName = FileName;
    made->Untitled = 0;
    made->Format = dfRtf;
    d->UpdateDocumentCaptions();
    return made;
  };

  // The mouse tool: set by commands 700-706, read by check marks and the
  // document windows, applied to selections that selecting commands make.
  TToolCommandHooks& tools = ToolCommandHooks();
  InstallAfterExitHooks();
  tools.SetMouseTool = [](std::int32_t Tool) {
    if (TMainForm* f = GetMainForm()) f->MouseTool = Tool;
  };
  CommandRunners().PushStatusMessage = [] {
    if (TMainForm* f = GetMainForm()) f->PushStatusMessage();
  };
  CommandRunners().PopStatusMessage = [] {
    if (TMainForm* f = GetMainForm()) f->PopStatusMessage();
  };
  tools.InvalidateUI = invalidateUI;
  tools.UpdateUI = updateUI;
  tools.RepaintToolbars = [] {
    if (TCommandBarBand* band = GetCommandBarBand(); band && band->Handle)
      RedrawWindow(band->Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  };
  // A brush emptied by the colour tools no longer carries the name of the
  // style or item it was taken from: the style box stops showing it.
  tools.ForgetBrushPaletteItem = [] {
    ParFormatClipboard.StyleName.clear();
    invalidateUI();
  };
  tools.RelayoutAll = objects.RelayoutAll;
  // A new tool shows its cursor at once when the mouse rests on the target's
  // window and no drag runs.
  tools.RefreshCursor = [](TDoc& Doc) {
    TDocForm* f = Doc.Form;
    POINT p{};
    if (!f || !f->Handle || GetCapture() || (f->State & (dwsDragPending | dwsOleDragOver)) || !GetCursorPos(&p)) return;
    if (WindowFromPoint(p) != f->Handle) return;
    ScreenToClient(f->Handle, &p);
    SendMessageW(f->Handle, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  };
  tools.RememberMouseTool = [](std::int32_t Tool, bool PrintPreview) {
    TOptionsHolder& o = OptionsHolder();
    (PrintPreview ? o.PreviewBars : o.WindowBars).MouseMode = static_cast<std::uint8_t>(Tool);
  };
  tools.CurrentProjectFile = [] {
    const TDocDispatcher* d = GetDocDispatcher();
    return d && d->Project ? d->Project->FileName : std::string();
  };
  DocFormHooks().MouseToolActive = [] {
    TMainForm* f = GetMainForm();
    return f && f->MouseTool != 0;
  };
  // Typing in overwrite mode has its own sound.
  DocFormHooks().OverwriteMode = [] {
    TMainForm* f = GetMainForm();
    return f && f->Overwrite;
  };
  // Three Ctrl taps open the fast-navigation window on the active document.
  DocFormHooks().ShowFastNavigation = ShowFastNavigation;
  FastNavHooks().ActiveDoc = [] { return GetActiveDoc(); };
  const auto applyTool = [](TDoc&) { ApplyMouseToolToSelection(CommandManager()); };
  edit.ApplyMouseToolToSelection = applyTool;
  objects.ApplyMouseToolToSelection = applyTool;

  // Copy, cut, paste and the Didora Vozo go through the clipboard manager.
  TClipboardCommandHooks& clipboard = ClipboardCommandHooks();
  clipboard.CopySelection = CopySelectionToClipboard;
  clipboard.ReadClipboard = ReadClipboardPasteState;
  clipboard.HoldsPendingPaste = PasteSourceAttached;
  clipboard.PasteFiles = PasteClipboardFiles;
  clipboard.ClippyBank = ClippyBankDocument;
  clipboard.AppendSelection = [](TDoc& Source) {
    TDoc* bank = ClippyBankDocument(true);
    if (!bank) return false;
    const std::int32_t before = bank->HistoryIndex;
    AppendSelectionToClippyBank(Source);
    return bank->HistoryIndex != before;
  };
  clipboard.ClearClippyBank = EmptyClippyBank;
  clipboard.CollectsClipboard = ClippyBankCollects;
  clipboard.SetCollectsClipboard = SetClippyBankCollects;
  clipboard.InvalidateUI = invalidateUI;

  // The Format Brush's picked formats, for the check marks while it is the tool.
  TCommandHooks& commands = CommandHooks();
  const auto previousState = commands.State;
  commands.State = [previousState](TShellState State) -> std::int32_t {
    if (State == TShellState::MouseTool) {
      TMainForm* f = GetMainForm();
      return f ? f->MouseTool : 0;
    }
    return previousState ? previousState(State) : 0;
  };
  commands.BrushCharFormat = []() -> const TCharFormat* { return &BrushCharFormat(); };
  commands.BrushParFormat = []() -> const TParFormat* {
    return ParFormatClipboard.Valid ? &ParFormatClipboard.ParFormat : nullptr;
  };

  // Following links: the sound, the window of an open target document and
  // the interface afterwards. Targets open through OpenHyperlink's own rules.
  TLinkServices& links = LinkServices();
  links.PlaySound = [](std::int32_t Event) { GetMessageBoxHost().PlaySoundEvent(Event); };
  links.ActivateDocument = [](TDoc& Doc) {
    if (TDocDispatcher* d = GetDocDispatcher()) d->ActivateDocument(&Doc);
  };
  links.RefreshInterface = updateUI;
  links.EndHeaderFooterEditing = leaveHeaderFooterEditing;
  objects.LeaveHeaderFooterEditing = leaveHeaderFooterEditing;
  objects.ScrollCaretIntoView = [](TDoc& Doc) {
    if (Doc.Form) ScrollCaretIntoView(Doc, ScrollOrdinary);
  };
  // Save as Web Page and Save as eBook: their dialogs, the writers, the
  // converter and the dispatcher's store of book metadata.
  TWebPageCommandHooks& web = WebPageCommandHooks();
  web.RunSaveDialog = RunWebPageSaveDialog;
  web.RunWebPageForm = RunWebPageForm;
  web.WritePage = WriteWebPageFile;
  TEbookCommandHooks& ebook = EbookCommandHooks();
  ebook.RunSaveDialog = RunEbookSaveDialog;
  ebook.RunEbookForm = RunEbookForm;
  ebook.WriteEbook = [](TDoc& Doc, const std::string& FileName, const TSaveDocAsEbook_Options& Meta) {
    SaveAsEbook(Doc, FileName, Meta);
  };
  ebook.RunConverter = [](const std::string& FileName) { RunKindleGen(FileName); };
  ebook.GetMeta = [](const std::string& Key) -> std::optional<std::vector<std::uint8_t>> {
    for (const TEbookMetaEntry& e : OptionsHolder().EbookMeta)
      if (e.FileName == Key) return e.Data;
    return std::nullopt;
  };
  ebook.SetMeta = [](const std::string& Key, std::vector<std::uint8_t> Records) {
    for (TEbookMetaEntry& e : OptionsHolder().EbookMeta)
      if (e.FileName == Key) {
        e.Data = std::move(Records);
        return;
      }
    OptionsHolder().EbookMeta.push_back(TEbookMetaEntry{Key, std::move(Records)});
  };
  ebook.UserName = [] {
    std::u16string name;
    Utf8ToWide(Options.General.UsrName, name);
    return name;
  };
  ebook.Today = [] {
    std::string now;
    FormatISODateTime(now, Now());
    std::u16string date;
    Utf8ToWide(now.substr(0, 10), date);
    return date;
  };

  // Several dragged ranges are written as one text through a working copy,
  // as a copy does; fields as text leaves only their results.
  EditingServices().FragmentsAsRtf = [](TDoc& Doc, const TCompoundFragment& Fragments, std::uint8_t TableKind,
                                        bool FieldsAsText, TMemory& Rtf) {
    TCompoundFragment* saved = AllocCompoundFragment();
    saved->Assign(*Doc.Selection);
    try {
      Doc.Selection->Assign(Fragments);
      TClippyBank copy(&Doc);
      copy.AppendSelection(Doc);
      TFragment range;
      copy.GetCopyRange(range);
      if (FieldsAsText) {
        TDocSavingOptions o;
        o.ToMemory = 1;
        o.Target = &Rtf;
        o.Range = range;
        o.Format = dfRtf;
        o.Flags = soCopy | soFieldsAsText;
        o.CopyingSelection = true;
        o.TableSelectionKind = TableKind;
        if (SaveDocument(copy.Doc(), o) != 0) throw EQuilloraError("The dragged text could not be written.");
      } else {
        Rtf.AppendString(copy.RangeAsRtf(range, TableKind));
      }
    } catch (...) {
      Doc.Selection->Assign(*saved);
      ReleaseCompoundFragment(saved);
      throw;
    }
    Doc.Selection->Assign(*saved);
    ReleaseCompoundFragment(saved);
  };
}
