// The Options dialog (see OptEdFrm.h).
#include "ui/dialogs/options/OptEdFrm.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "core/Exceptions.h"
#include "ui/dialogs/options/CustomizeToolbars.h"
#include "ui/dialogs/options/Personalize.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/FontManager.h"
#include "core/texts/UITexts.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "core/utils/Utils.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ToolCommands.h"
#include "core/graphics/Graphics.h"
#include "core/shell/URL.h"
#include "ui/dialogs/format/StrEdit.h"
#include "ui/dialogs/options/BackupFilesFrm.h"
#include "ui/dialogs/options/DocFmtAssocFrm.h"
#include "ui/dialogs/options/FactorySettings.h"
#include "ui/dialogs/options/FontSizes.h"
#include "ui/dialogs/options/OptionalMsg.h"
#include "ui/dialogs/spelling/SpellcheckEdit.h"
#include "ui/dialogs/strings/StrListEdit.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/dialogs/Dialogs.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/DlgFormManager.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/ColorPalette.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/dialogs/symbols/InsertSymbolFrm.h"
#include "ui/commands/CommandManager.h"
#include "document/model/Doc.h"

// Runs the Options dialog on a working copy, `Work`, that replaces the live `Options` only on OK.
// `AfterLoad` fills the copy and the lists, `SetDataToControls` shows the copy, and
// `GetDataFromControls` reads the controls back. `FormManager->Active` is off while code writes to
// controls, so that their events are ignored. Colours, font sizes and optional messages do change
// live; their old values are saved for `RestoreOnCancel`, while `ApplyOk` makes the rest take
// effect. A settings file chosen for loading waits in this variable until the form is gone, and
// `RestartOnPendingSettings` then restarts the program on it.
std::string PendingSettingsFile;

namespace {

using W = TOptionFlagWord;

// Kept for the life of the process, so that the dialog reopens on the page and colour item last
// used, after Cancel as well.
std::int32_t lastPage = 0;
std::int32_t lastColorItem = 0;

// Each number is both the index into `OptionalMessages` and the id passed to
// `ShowOptionalMessage`.
constexpr std::uint8_t optMsgPowerTypeOff = 40, optMsgPowerTypeOn = 41;
// The Spellcheck word always has this bit after the page was read.
constexpr std::uint16_t spellAlwaysSet = 0x0020;
// "System Color": the item's default.
constexpr std::uint32_t systemColorValue = 0xFFFFFFFFu;

// The row index is the stored value, here and in the next list, so the order must not change.
// `SetDataToControls` limits the values to the last rows, 4 and 2; a new row needs a new limit
// there.
const char* const measurementNames[] = {"Centimeters", "Inches", "Points", "Picas", "Millimeters"};
const char* const fieldShadingNames[] = {"Never", "When the \"Special Symbols\" mode is on", "Always"};

// Widens each option word to 32 bits, so that one loop can treat all the flag boxes alike;
// `writeWord` narrows back to the width of the field. A new word needs a case in both.
std::uint32_t readWord(const TOptionsWorkingCopy& C, W Word) {
  switch (Word) {
    case W::General: return C.General.Flags;
    case W::View: return C.View.Flags;
    case W::SpecSymb: return C.View.SpecSymbTypesEx;
    case W::FullScreen: return C.View.FS_GUI;
    case W::Edit: return static_cast<std::uint32_t>(C.Edit.Flags);
    case W::LoadSave: return C.LoadSave.Flags;
    case W::Spellcheck: return C.Spellcheck.Flags2;
  }
  return 0;
}

void writeWord(TOptionsWorkingCopy& C, W Word, std::uint32_t Value) {
  switch (Word) {
    case W::General: C.General.Flags = static_cast<std::uint8_t>(Value); break;
    case W::View: C.View.Flags = static_cast<std::uint16_t>(Value); break;
    case W::SpecSymb: C.View.SpecSymbTypesEx = static_cast<std::uint8_t>(Value); break;
    case W::FullScreen: C.View.FS_GUI = static_cast<std::uint8_t>(Value); break;
    case W::Edit: C.Edit.Flags = static_cast<std::int32_t>(Value); break;
    case W::LoadSave: C.LoadSave.Flags = static_cast<std::uint16_t>(Value); break;
    case W::Spellcheck: C.Spellcheck.Flags2 = static_cast<std::uint16_t>(Value); break;
  }
}

// Asks a freshly constructed scheme, so the answer does not depend on the colours being edited.
std::int32_t defaultItemColor(int Index) {
  TColorScheme plain;
  return plain.GetColor(Index);
}

}  // namespace

// Each row ties a check box to one bit of one word; with the last field true the box is checked
// while the bit is clear. `FSMenuChkBx` unchecked, for instance, sets bit 0x01 of the full-screen
// word. Bits without a row pass through the dialog unchanged. Each control named here must exist
// in the form, since the loops use what `FlagBox` returns directly.
const std::vector<TOptionFlagBox> OptionFlagBoxes = {
    {"NewDocChkBx", W::General, 0x01, false},
    {"TmplWndChkBx", W::General, 0x02, false},
    {"ContNumChkBx", W::General, 0x04, false},
    {"FullPathsChkBx", W::General, 0x08, false},
    {"FavFontsOnlyChkBx", W::General, 0x10, false},
    {"UpdFldsChkBx", W::General, 0x20, false},
    {"TabSymbChkBx", W::SpecSymb, 0x01, false},
    {"SpaceSymbChkBx", W::SpecSymb, 0x02, false},
    {"ParSymbChkBx", W::SpecSymb, 0x04, false},
    {"HyphSymbChkBx", W::SpecSymb, 0x08, false},
    {"BkmkSymbChkBx", W::SpecSymb, 0x10, false},
    {"NoteSymbChkBx", W::SpecSymb, 0x20, false},
    {"IdxSymbChkBx", W::SpecSymb, 0x40, false},
    {"FSMenuChkBx", W::FullScreen, 0x01, true},
    {"FSToolbarsChkBx", W::FullScreen, 0x02, true},
    {"FSRulersChkBx", W::FullScreen, 0x04, true},
    {"FSScrollBarsChkBx", W::FullScreen, 0x08, true},
    {"FSBoardChkBx", W::FullScreen, 0x10, true},
    {"FSDocBarChkBx", W::FullScreen, 0x20, true},
    {"FSStatusBarChkBx", W::FullScreen, 0x40, true},
    {"FSTaskbarChkBx", W::FullScreen, 0x80, true},
    {"PictPlaceChkBx", W::View, 0x0001, false},
    {"DraftCenterChkBx", W::View, 0x0002, false},
    {"HideDocBarChkBx", W::View, 0x0100, false},
    {"DragDropChkBx", W::Edit, 0x00000001, false},
    {"GroupUndoChkBx", W::Edit, 0x00000002, false},
    {"UndoAfterSaveChkBx", W::Edit, 0x00000004, false},
    {"FindWordChkBx", W::Edit, 0x00000008, false},
    {"WholeWordsChkBx", W::Edit, 0x00000010, false},
    {"SmartCutChkBx", W::Edit, 0x00000020, false},
    {"AntScrollChkBx", W::Edit, 0x00000040, false},
    {"FmtNoSelChkBx", W::Edit, 0x00000080, false},
    {"URLWordsChkBx", W::Edit, 0x00000100, false},
    {"TabListLvlChkBx", W::Edit, 0x00000400, false},
    {"ClipHistChkBx", W::Edit, 0x00000800, false},
    {"CtrlClickChkBx", W::Edit, 0x00008000, false},
    {"HiliteInstChkBx", W::Edit, 0x00010000, true},
    {"FastNavChkBx", W::Edit, 0x00100000, true},
    {"SupercompactChkBx", W::LoadSave, 0x0001, false},
    {"ExtractNameChkBx", W::LoadSave, 0x0002, false},
    {"OfferPropsChkBx", W::LoadSave, 0x0004, false},
    {"SaveCursorChkBx", W::LoadSave, 0x0008, false},
    {"ReloadDocsChkBx", W::LoadSave, 0x0040, false},
    {"DocFldrChkBx", W::LoadSave, 0x0080, false},
    {"OpenHLinksChkBx", W::LoadSave, 0x0100, false},
    {"DownloadImgChkBx", W::LoadSave, 0x0200, false},
    {"AsYouTypeChkBx", W::Spellcheck, 0x0080, false},
    {"UnderlineChkBx", W::Spellcheck, 0x0100, false},
    {"IgnCapChkBx", W::Spellcheck, 0x0001, false},
    {"IgnAllCapsChkBx", W::Spellcheck, 0x0002, false},
    {"IgnNumChkBx", W::Spellcheck, 0x0004, false},
    {"IgnMixedChkBx", W::Spellcheck, 0x0008, false},
    {"IgnURLChkBx", W::Spellcheck, 0x0010, false},
    {"DoubledChkBx", W::Spellcheck, 0x0040, false},
};

// ---- the working copy

void TOptionsWorkingCopy::TakeFrom(const TOptions& From) {
  // Only these groups are edited as a copy. The optional messages lie outside it and are changed
  // live, and the user's schemes are kept in `Schemes`.
  General = From.General;
  View = From.View;
  Edit = From.Edit;
  LoadSave = From.LoadSave;
  Spellcheck = From.Spellcheck;
  Scheme.Assign(From.Colors.Scheme);
  SmrtClrs = From.Colors.SmrtClrs;
}

void TOptionsWorkingCopy::PutInto(TOptions& To) const {
  // Replaces whole groups, so whatever changed in the live ones while the dialog was open is
  // overwritten unless `Work` was updated too.
  To.General = General;
  To.View = View;
  To.Edit = Edit;
  To.LoadSave = LoadSave;
  To.Spellcheck = Spellcheck;
  To.Colors.Scheme.Assign(Scheme);
  To.Colors.SmrtClrs = SmrtClrs;
}

// ---- the form

const TClassInfo& TOptionsEditorForm::StaticClass() {
  static const TClassInfo info{"TOptionsEditorForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TOptionsEditorForm::TOptionsEditorForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  // Binds a handler to the name under which the form definition refers to it, so the strings must
  // match that definition exactly.
  const auto notify = [this](const char* Name, void (TOptionsEditorForm::*Method)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Method](TObject* s) { (this->*Method)(s); }));
  };
  notify("SetDataToControls", &TOptionsEditorForm::SetDataToControls);
  notify("GetDataFromControls", &TOptionsEditorForm::GetDataFromControls);
  notify("ControlChange", &TOptionsEditorForm::ControlChange);
  notify("ViewAllSymbChkBxClick", &TOptionsEditorForm::ViewAllSymbChkBxClick);
  notify("AutoSavingCheckBoxClick", &TOptionsEditorForm::AutoSavingCheckBoxClick);
  notify("BrowseFldrBtnClick", &TOptionsEditorForm::BrowseFldrBtnClick);
  notify("FavFntBtnClick", &TOptionsEditorForm::FavFntBtnClick);
  notify("ColSchemeCmbBxChange", &TOptionsEditorForm::ColSchemeCmbBxChange);
  notify("SaveColSchemeBtnClick", &TOptionsEditorForm::SaveColSchemeBtnClick);
  notify("DelColSchemeBtnClick", &TOptionsEditorForm::DelColSchemeBtnClick);
  notify("SaveBtnClick", &TOptionsEditorForm::SaveBtnClick);
  notify("LoadBtnClick", &TOptionsEditorForm::LoadBtnClick);
  // Buttons whose dialogs this program does not have yet stay disabled.
  notify("FntSizesBtnClick", &TOptionsEditorForm::FntSizesBtnClick);
  notify("OptMsgBtnClick", &TOptionsEditorForm::OptMsgBtnClick);
  notify("FmtNTmplBtnClick", &TOptionsEditorForm::FmtNTmplBtnClick);
  notify("BackupFilesBtnClick", &TOptionsEditorForm::BackupFilesBtnClick);
  // Looked up at the click, not now, so a runner installed later is still found.
  RegisterMethod("AdrBkBtnClick", TNotifyEvent([](TObject*) {
                   if (CommandRunners().ShowManageAddressBooks) CommandRunners().ShowManageAddressBooks();
                 }));
  RegisterMethod("SpellersBtnClick", TNotifyEvent([](TObject*) { ShowSpellcheckersDialog(); }));
  RegisterMethod("ColItemLstBxDrawItem",
                 TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   ColItemLstBxDrawItem(c, i, r, s);
                 }));
}

TOptionsEditorForm::~TOptionsEditorForm() = default;

TCheckBox* TOptionsEditorForm::FlagBox(const TOptionFlagBox& Box) const {
  // The cast only allows the lookup from a const method; nothing is changed by it.
  return const_cast<TOptionsEditorForm*>(this)->FindComponentAs<TCheckBox>(Box.Control);
}

void TOptionsEditorForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  // The controls are looked up once and then used without further tests, so each name has to exist
  // in the form definition with the right type.
  FormManager = FindComponentAs<TDlgFormManager>("FormManager");
  PageCtrl = FindComponentAs<TPageControl>("PageCtrl");
  HistUpDnEdt = FindComponentAs<TUpDownEdit>("HistUpDnEdt");
  MeasCmbBx = FindComponentAs<TComboBox>("MeasCmbBx");
  UsrNameEdt = FindComponentAs<TEdit>("UsrNameEdt");
  ViewAllSymbChkBx = FindComponentAs<TCheckBox>("ViewAllSymbChkBx");
  FldShadingCmbBx = FindComponentAs<TComboBox>("FldShadingCmbBx");
  HLinkClrCmbBx = FindComponentAs<TColorPalComboBox>("HLinkClrCmbBx");
  HLinkULineChkBx = FindComponentAs<TCheckBox>("HLinkULineChkBx");
  DocFldrChkBx = FindComponentAs<TCheckBox>("DocFldrChkBx");
  DocFldrEdt = FindComponentAs<TEdit>("DocFldrEdt");
  BrowseFldrBtn = FindComponentAs<TButton>("BrowseFldrBtn");
  AutoSaveChkBx = FindComponentAs<TCheckBox>("AutoSaveChkBx");
  AutoSaveUpDnEdt = FindComponentAs<TUpDownEdit>("AutoSaveUpDnEdt");
  ColSchemeCmbBx = FindComponentAs<TComboBox>("ColSchemeCmbBx");
  DelColSchemeBtn = FindComponentAs<TButton>("DelColSchemeBtn");
  ColItemLstBx = FindComponentAs<TListBox>("ColItemLstBx");
  ColorCmbBx = FindComponentAs<TColorPalComboBox>("ColorCmbBx");
  SmrtClrsChkBx = FindComponentAs<TCheckBox>("SmrtClrsChkBx");
  AsYouTypeChkBx = FindComponentAs<TCheckBox>("AsYouTypeChkBx");
  UnderlineChkBx = FindComponentAs<TCheckBox>("UnderlineChkBx");
  // The address books come from elsewhere: their button is offered once
  // that dialog exists.
  FindComponentAs<TButton>("AdrBkBtn")->WriteEnabled(static_cast<bool>(CommandRunners().ShowManageAddressBooks));
  // Loading settings means restarting, and `RestartOnPendingSettings` gives up if either hook is
  // missing.
  FindComponentAs<TButton>("LoadBtn")->WriteEnabled(ToolCommandHooks().CloseMainWindow &&
                                                     ToolCommandHooks().RunAfterExit);

  SetHelpId(24000);
  Work.TakeFrom(Options);
  // The dialog edits its own list; the font manager gets it back only in `ApplyOk`.
  if (TFontManager* fonts = GetFontManager()) FavoriteFonts.Assign(fonts->FavoriteFonts);
  for (const char* m : measurementNames) MeasCmbBx->Items->Add(m);
  for (const char* f : fieldShadingNames) FldShadingCmbBx->Items->Add(f);
  PalSpecialItem& autoItem = HLinkClrCmbBx->Pal->SpecialItems[0];
  // The marker is what gets stored when "Auto" is picked, while the swatch shows the colour it
  // currently stands for. The mask below leaves only the three colour bytes.
  autoItem.Color = AutoColorMarker;
  autoItem.SwatchColor = static_cast<std::uint32_t>(Options.Colors.Scheme.GetColor(scAutoText)) & 0xFFFFFF;
  autoItem.Caption = "Auto";
  HLinkClrCmbBx->Pal->ShowSpecial1 = 1;
  HistUpDnEdt->WriteMax(30);
  AutoSaveUpDnEdt->WriteMin(0);
  AutoSaveUpDnEdt->WriteMax(120);
  FormManager->AddEdit(HistUpDnEdt);
  FormManager->AddEdit(AutoSaveUpDnEdt);
  // Built-in schemes come first, the user's after them. An index below `BuiltInSchemeListCount`
  // therefore means built-in for saving, deleting and `ApplyOk`.
  for (std::int32_t i = 0; i < BuiltInSchemeListCount; ++i) {
    auto scheme = std::make_unique<TColorScheme>();
    scheme->LoadFromText(std::string(BuiltInColorSchemes[static_cast<std::size_t>(i)].Colors));
    scheme->Name = std::string(BuiltInColorSchemes[static_cast<std::size_t>(i)].Name);
    Schemes.push_back(std::move(scheme));
  }
  for (const auto& user : Options.Colors.UserSchemes) {
    // A copy of its own, so that changing or deleting a scheme here leaves the live list alone
    // until OK.
    auto scheme = std::make_unique<TColorScheme>();
    scheme->Assign(*user);
    scheme->Name = user->Name;
    Schemes.push_back(std::move(scheme));
  }
  fillSchemeCombo();
  for (std::string_view name : UIColorElementNames) ColItemLstBx->Items->Add(std::string(name));
  ColItemLstBx->WriteItemIndex(0);
  PalSpecialItem& systemItem = ColorCmbBx->Pal->SpecialItems[0];
  systemItem.Color = systemColorValue;
  systemItem.Caption = "System Color";
  ColorCmbBx->Pal->ShowSpecial1 = 1;
  // Taken before anything can change live: the first two for undoing the colour preview, the
  // full-screen word for the comparison in `ApplyOk`, the last two for the dialogs that write
  // straight into `Options`.
  SavedScheme.Assign(Options.Colors.Scheme);
  SavedSmrtClrs = Options.Colors.SmrtClrs;
  SavedFS_GUI = Options.View.FS_GUI;
  SavedOptMsgs = Options.Internal.OptMsgs;
  SavedFontSizes = Options.General.FontSizes;
  // Until now `SetDataToControls` and `GetDataFromControls` returned at once, so events raised
  // while the lists were being filled could not read half-filled controls into `Work`.
  Ready = true;
  SetDataToControls(this);
}

void TOptionsEditorForm::fillSchemeCombo() {
  // Row i must stay `Schemes[i]`; the rest of the form uses one index for both.
  TStrings& items = *ColSchemeCmbBx->Items;
  items.BeginUpdate();
  items.Clear();
  for (const auto& s : Schemes) items.Add(s->Name);
  items.EndUpdate();
}

std::int32_t TOptionsEditorForm::MatchingScheme() const {
  const std::int32_t selected = ColSchemeCmbBx->GetItemIndex();
  const auto n = static_cast<std::int32_t>(Schemes.size());
  // The selected row is tried first, so when two schemes hold the same colours the selection does
  // not jump to the earlier one. With no match the result is -1 and the box shows none selected.
  if (selected >= 0 && selected < n && TColorManager::SchemesEqual(*Schemes[selected], Work.Scheme)) return selected;
  for (std::int32_t i = 0; i < n; ++i)
    if (TColorManager::SchemesEqual(*Schemes[i], Work.Scheme)) return i;
  return -1;
}

void TOptionsEditorForm::SetDataToControls(TObject*) {
  if (!Ready) return;
  // Writing to the controls raises their change events; with the manager inactive the handlers
  // return at once. The last line switches it on regardless of its earlier state, so a caller
  // cannot rely on it staying off across this call.
  FormManager->Active = false;
  for (const TOptionFlagBox& box : OptionFlagBoxes) {
    TCheckBox* c = FlagBox(box);
    const bool set = (readWord(Work, box.Word) & box.Bit) != 0;
    // Set and inverted gives unchecked, clear and inverted gives checked; without inversion the
    // box simply follows the bit.
    c->WriteChecked(set != box.Inverted);
  }
  // 0x7F covers the seven symbol boxes, 0x01 to 0x40. Bit 0x80 has no box and is ignored.
  ViewAllSymbChkBx->WriteChecked((Work.View.SpecSymbTypesEx & 0x7F) == 0x7F);
  // An entry that is invalid at the moment is left standing for the user to correct, rather than
  // replaced by the stored number.
  if (FormManager->IsEditValid(HistUpDnEdt)) HistUpDnEdt->WriteValue(Work.General.DocsToKeep);
  MeasCmbBx->SetItemIndex(std::min<std::int32_t>(Work.General.Measurements, 4));
  // Setting equal text again could move the caret while the user is typing.
  if (UsrNameEdt->GetText() != Work.General.UsrName) UsrNameEdt->SetText(Work.General.UsrName);
  FldShadingCmbBx->SetItemIndex(std::min<std::int32_t>(Work.View.FldShading, 2));
  HLinkClrCmbBx->WriteCurrentColor(static_cast<std::uint32_t>(Work.Edit.HLinkColor));
  HLinkULineChkBx->WriteChecked(Work.Edit.HLinkULine != 0);
  const bool docFolder = (Work.LoadSave.Flags & 0x80) != 0;
  // An empty stored folder shows the default one but stays empty in `Work`, so merely opening the
  // dialog does not fix a folder.
  std::string folder = Work.LoadSave.DocFolder.empty() ? GetInitialDocFolder() : Work.LoadSave.DocFolder;
  // The trailing slash is dropped for display only; a lone "/" is kept.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  DocFldrEdt->SetText(folder);
  DocFldrEdt->Hint = folder;
  DocFldrEdt->WriteEnabled(docFolder);
  BrowseFldrBtn->WriteEnabled(docFolder);
  AutoSaveChkBx->WriteChecked(Work.LoadSave.AutoSave != 0);
  if (FormManager->IsEditValid(AutoSaveUpDnEdt)) {
    // A stored 0 means that automatic saving is off, and it is shown as an empty field.
    if (Work.LoadSave.AutoSave != 0) AutoSaveUpDnEdt->WriteValue(Work.LoadSave.AutoSave);
    else AutoSaveUpDnEdt->WriteEmpty(true);
  }
  UnderlineChkBx->WriteEnabled(AsYouTypeChkBx->ReadChecked());
  // The Colors page: the scheme the colours match, and the item's colour.
  const std::int32_t match = MatchingScheme();
  if (ColSchemeCmbBx->GetItemIndex() != match) ColSchemeCmbBx->SetItemIndex(match);
  // Remembers the user scheme last matched as the proposal for saving. With no match it is kept:
  // after changing a colour of an own scheme, Save still offers that scheme's name. A built-in
  // match clears it.
  if (match >= BuiltInSchemeListCount) CustomSchemeName = Schemes[static_cast<std::size_t>(match)]->Name;
  else if (match >= 0) CustomSchemeName.clear();
  // Enabled for built-in schemes too; `DelColSchemeBtnClick` answers those with a message.
  DelColSchemeBtn->WriteEnabled(match >= 0);
  const std::int32_t item = std::max<std::int32_t>(ColItemLstBx->ReadItemIndex(), 0);
  PalSpecialItem& systemItem = ColorCmbBx->Pal->SpecialItems[0];
  const auto swatch = static_cast<std::uint32_t>(defaultItemColor(item)) & 0xFFFFFF;
  // Reads the stored entry itself, not `GetColor`, so that the value for "System Color" reaches
  // the box and selects that item.
  const std::uint32_t value = static_cast<std::uint32_t>(Work.Scheme.Colors[item]);
  if (systemItem.SwatchColor != swatch || ColorCmbBx->ReadCurrentColor() != value) {
    systemItem.SwatchColor = swatch;
    ColorCmbBx->WriteCurrentColor(value);
  }
  SmrtClrsChkBx->WriteChecked(Work.SmrtClrs != 0);
  FormManager->Active = true;
}

void TOptionsEditorForm::GetDataFromControls(TObject* Sender) {
  if (!Ready) return;
  FormManager->CollectInvalidEdits();
  // Each word loses the bits its boxes own, and gets them back from the boxes.
  std::uint32_t owned[7] = {};
  std::uint32_t set[7] = {};
  for (const TOptionFlagBox& box : OptionFlagBoxes) {
    const auto w = static_cast<std::size_t>(box.Word);
    owned[w] |= box.Bit;
    if (FlagBox(box)->ReadChecked() != box.Inverted) set[w] |= box.Bit;
  }
  for (std::size_t w = 0; w < 7; ++w) {
    const auto word = static_cast<W>(w);
    // An edit word of 0x201 with "DragDropChkBx" now unchecked and nothing else touched becomes
    // 0x200: bit 0x001 is owned and cleared, 0x200 has no box and stays.
    std::uint32_t value = (readWord(Work, word) & ~owned[w]) | set[w];
    if (word == W::SpecSymb) value |= 0x80;  // an unchecked box clears its bit of 255
    if (word == W::Spellcheck) value |= spellAlwaysSet;
    writeWord(Work, word, value);
  }
  // A field without a usable value leaves the stored number as it is; likewise the lists below
  // keep theirs when no row is selected.
  if (FormManager->EditHasValue(HistUpDnEdt)) Work.General.DocsToKeep = HistUpDnEdt->ReadValue();
  if (MeasCmbBx->GetItemIndex() >= 0) Work.General.Measurements = static_cast<std::uint8_t>(MeasCmbBx->GetItemIndex());
  Work.General.UsrName = UsrNameEdt->GetText();
  if (FldShadingCmbBx->GetItemIndex() >= 0)
    Work.View.FldShading = static_cast<std::uint8_t>(FldShadingCmbBx->GetItemIndex());
  Work.Edit.HLinkColor = static_cast<std::int32_t>(HLinkClrCmbBx->ReadCurrentColor());
  Work.Edit.HLinkULine = HLinkULineChkBx->ReadChecked() ? 1 : 0;
  // With the field empty, the number that `AutoSavingCheckBoxClick` put into `Work` remains.
  if (FormManager->EditHasValue(AutoSaveUpDnEdt)) Work.LoadSave.AutoSave = AutoSaveUpDnEdt->ReadValue();
  // The colour box shows just one item of the scheme, so it is read only when it is itself the
  // sender. Other senders, and the null one used before saving or closing, leave the colours alone
  // and start no preview.
  if (Sender == ColorCmbBx) {
    const std::int32_t item = ColItemLstBx->ReadItemIndex();
    if (item >= 0 && item < SchemeColorCount) {
      Work.Scheme.Colors[item] = static_cast<std::int32_t>(ColorCmbBx->ReadCurrentColor());
      ColItemLstBx->Invalidate();
      PreviewColors();
    }
  } else if (Sender == SmrtClrsChkBx) {
    Work.SmrtClrs = SmrtClrsChkBx->ReadChecked() ? 1 : 0;
    PreviewColors();
  }
}

void TOptionsEditorForm::ControlChange(TObject* Sender) {
  // Covers both the time before the form is loaded and the times when code is writing to the
  // controls.
  if (!FormManager || !FormManager->Active) return;
  if (Sender == FindComponent("FavFontsOnlyChkBx")) FontsChanged = true;
  if (Sender == AsYouTypeChkBx) {
    // The word-completion rule: asked once, with the manager switched off.
    FormManager->Active = false;
    std::int32_t& edit = Work.Edit.Flags;
    // Spelling as you type goes off while word completion is on: Yes switches completion off too
    // and notes that this was the cause, any other answer checks the box again.
    if (!AsYouTypeChkBx->ReadChecked() && (edit & PowerTypeOnFlag)) {
      if (ShowOptionalMessage(std::string(OptionalMessages[optMsgPowerTypeOff].Text), mkConfirmation,
                              optMsgPowerTypeOff) == mrYes)
        edit = (edit & ~PowerTypeOnFlag) | PowerTypeOffWithSpellFlag;
      else
        AsYouTypeChkBx->WriteChecked(true);
    } else if (AsYouTypeChkBx->ReadChecked() && !(edit & PowerTypeOnFlag) && (edit & PowerTypeOffWithSpellFlag)) {
      if (ShowOptionalMessage(std::string(OptionalMessages[optMsgPowerTypeOn].Text), mkConfirmation,
                              optMsgPowerTypeOn) == mrYes)
        edit = (edit | PowerTypeOnFlag) & ~PowerTypeOffWithSpellFlag;
    }
    FormManager->Active = true;
  }
  // Selecting a row changes no option, it only decides which colour the box shows, so it is not
  // reported as a change.
  if (Sender == ColItemLstBx) {
    SelectColorItem(ColItemLstBx->ReadItemIndex());
    return;
  }
  FormManager->ControlChanged(Sender);
}

void TOptionsEditorForm::ViewAllSymbChkBxClick(TObject* Sender) {
  if (!FormManager || !FormManager->Active) return;
  const bool all = ViewAllSymbChkBx->ReadChecked();
  // Off while the boxes are set, so that the whole group is reported as one change.
  FormManager->Active = false;
  for (const TOptionFlagBox& box : OptionFlagBoxes)
    if (box.Word == W::SpecSymb) FlagBox(box)->WriteChecked(all);
  FormManager->Active = true;
  FormManager->ControlChanged(Sender);
}

void TOptionsEditorForm::AutoSavingCheckBoxClick(TObject* Sender) {
  if (!FormManager || !FormManager->Active) return;
  // This box is not in `OptionFlagBoxes` and `GetDataFromControls` does not read it, so its effect
  // is written here: 3 as the starting value, 0 for off.
  Work.LoadSave.AutoSave = AutoSaveChkBx->ReadChecked() ? 3 : 0;
  FormManager->RemoveFromSkipList(AutoSaveUpDnEdt);
  FormManager->Active = false;
  if (Work.LoadSave.AutoSave) AutoSaveUpDnEdt->WriteValue(3);
  else AutoSaveUpDnEdt->WriteEmpty(true);
  FormManager->Active = true;
  FormManager->ControlChanged(Sender);
}

void TOptionsEditorForm::BrowseFldrBtnClick(TObject*) {
  std::string folder = Work.LoadSave.DocFolder.empty() ? GetInitialDocFolder() : Work.LoadSave.DocFolder;
  ForceFolders(folder);
  if (!BrowseForFolder("Choose a home folder for your Quillora documents:", folder)) return;
  // The stored folder always ends in a slash, which `SetDataToControls` hides again; without a
  // chosen name it becomes "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  Work.LoadSave.DocFolder = folder;
  SetDataToControls(this);
}

void TOptionsEditorForm::FavFntBtnClick(TObject*) {
  TFontManager* fonts = GetFontManager();
  if (!fonts) return;
  // Every installed font may be chosen, also while only favourites are listed.
  TStringList all;
  // The false asks for the full list, not the one limited to favourites.
  fonts->FillFontNameList(all, false);
  if (ShowStrLstEditDialog(FavoriteFonts, &all, "Favorite Fonts", nullptr, nullptr, nullptr, false, 0, 0,
                           "&Favorite Fonts:"))
    FontsChanged = true;
}

// The font size dialog writes to the live options. Without the copy here, `PutInto` would bring
// the old sizes back on OK; on Cancel `SavedFontSizes` undoes the live change.
void TOptionsEditorForm::FntSizesBtnClick(TObject*) {
  // The sizes are edited in place; the working copy follows them.
  if (ShowFontSizesDialog()) Work.General.FontSizes = Options.General.FontSizes;
}

// Edits the live messages, which `RestoreOnCancel` puts back from `SavedOptMsgs`.
void TOptionsEditorForm::OptMsgBtnClick(TObject*) { ShowOptionalMessagesDialog(Options.Internal.OptMsgs); }

// Works on the copy, as does the backup dialog below, so Cancel needs no undoing for either.
void TOptionsEditorForm::FmtNTmplBtnClick(TObject*) { ShowDocFormatsDialog(Work.General.DefDocTemplates); }

void TOptionsEditorForm::BackupFilesBtnClick(TObject*) { ShowBackupFilesDialog(Work.LoadSave); }

void TOptionsEditorForm::SelectColorItem(std::int32_t Index) {
  // Anything outside the scheme, such as the -1 of an empty selection, falls back to the first
  // item.
  if (Index < 0 || Index >= SchemeColorCount) Index = 0;
  if (ColItemLstBx->ReadItemIndex() != Index) ColItemLstBx->WriteItemIndex(Index);
  lastColorItem = Index;
  SetDataToControls(this);
}

// Shows the edited colours in the running program at once by writing them to the live options. The
// scheme is applied and the cached toolbar images dropped before anything repaints, or the old
// colours would be drawn again. `ColorsPreviewed` tells `RestoreOnCancel` that there is something
// to undo.
void TOptionsEditorForm::PreviewColors() {
  Options.Colors.Scheme.Assign(Work.Scheme);
  Options.Colors.SmrtClrs = Work.SmrtClrs;
  GetColorManager()->ApplyColorScheme(Options.Colors.Scheme);
  TOptionsHooks& h = OptionsHooks();
  if (h.ClearToolbarCache) h.ClearToolbarCache();
  if (h.RepaintControlBoardPage) h.RepaintControlBoardPage();
  if (h.UpdateUI) h.UpdateUI();
  ColorsPreviewed = true;
}

void TOptionsEditorForm::ColSchemeCmbBxChange(TObject*) {
  const std::int32_t i = ColSchemeCmbBx->GetItemIndex();
  if (i < 0 || i >= static_cast<std::int32_t>(Schemes.size())) return;
  // Copies the colours, so later edits change `Work` and not the scheme in the list.
  Work.Scheme.Assign(*Schemes[static_cast<std::size_t>(i)]);
  ColItemLstBx->Invalidate();
  SetDataToControls(this);
  PreviewColors();
}

std::string TOptionsEditorForm::SchemeNameProblem(const std::string& Name) {
  if (Name.empty()) return "Please specify name for the color scheme.";
  // The comparison is exact, so a name differing only in case is accepted. An empty result means
  // the name can be used.
  for (const TBuiltInColorScheme& s : BuiltInColorSchemes)
    if (s.Name == Name)
      return FormatMessage(
          "\"%s\" is the name of a built-in color scheme of Quillora.\rYou cannot modify built-in color schemes.",
          Name);
  return std::string();
}

std::string TOptionsEditorForm::ProposedSchemeName() const {
  if (!CustomSchemeName.empty()) return CustomSchemeName;
  for (std::int32_t n = 1;; ++n) {
    const std::string name = "Color Scheme " + std::to_string(n);
    // Takes the first free number: with "Color Scheme 1" and "Color Scheme 3" in the list the
    // proposal is "Color Scheme 2".
    if (std::none_of(Schemes.begin(), Schemes.end(), [&](const auto& s) { return s->Name == name; })) return name;
  }
}

void TOptionsEditorForm::SaveSchemeAs(const std::string& Name) {
  // No message here, since the check in `SaveColSchemeBtnClick` has already shown one; this only
  // keeps built-in names out for other callers.
  if (!SchemeNameProblem(Name).empty()) return;
  std::int32_t at = -1;
  // Searches the user's schemes only; one of the same name is overwritten without a second entry.
  for (std::size_t i = BuiltInSchemeListCount; i < Schemes.size(); ++i)
    if (Schemes[i]->Name == Name) at = static_cast<std::int32_t>(i);
  if (at < 0) {
    auto scheme = std::make_unique<TColorScheme>();
    Schemes.push_back(std::move(scheme));
    at = static_cast<std::int32_t>(Schemes.size()) - 1;
    // Added at the end of both lists, so that the row and the scheme share one index.
    ColSchemeCmbBx->Items->Add(Name);
  }
  TColorScheme& target = *Schemes[static_cast<std::size_t>(at)];
  target.Assign(Work.Scheme);
  target.Name = Name;
  // Selected before the refresh, because `MatchingScheme` prefers the selected row; otherwise an
  // earlier scheme with equal colours would be shown.
  ColSchemeCmbBx->SetItemIndex(at);
  SetDataToControls(this);
}

void TOptionsEditorForm::SaveColSchemeBtnClick(TObject*) {
  std::string name = ProposedSchemeName();
  const auto check = [](const std::string& Name) {
    const std::string problem = SchemeNameProblem(Name);
    if (problem.empty()) return true;
    // Of the two problem texts only the one about built-in names begins with a quote; it is shown
    // as information, the missing name as a warning.
    ShowMessageBox(problem, problem[0] == '"' ? mkInformation : mkWarning, mbOKOnly);
    return false;
  };
  if (ShowStrEditDialog(name, "Save Color Scheme As", 64, check)) SaveSchemeAs(name);
}

void TOptionsEditorForm::DelColSchemeBtnClick(TObject*) {
  const std::int32_t i = ColSchemeCmbBx->GetItemIndex();
  if (i < 0) return;
  if (i < BuiltInSchemeListCount) {
    ShowInformation("The built-in color schemes of Quillora cannot be deleted.");
    return;
  }
  // Both lists lose the same index, or the rows would no longer fit the schemes. The colours in
  // use stay in `Work`; the refresh then selects another scheme that equals them, if there is one.
  Schemes.erase(Schemes.begin() + i);
  ColSchemeCmbBx->Items->Delete(i);
  ColSchemeCmbBx->SetItemIndex(-1);
  SetDataToControls(this);
}

void TOptionsEditorForm::ColItemLstBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState) {
  TCanvas* canvas = ColItemLstBx->Canvas.get();
  if (!canvas) return;
  canvas->FillRect(Rect);
  if (Index < 0 || Index >= SchemeColorCount) return;
  const std::int32_t rowHeight = Rect.bottom - Rect.top;
  // Leaves one pixel free above and below: in a row 16 high the square is 14 wide and runs from 1
  // to 15.
  const RECT square{Rect.left + 1, Rect.top + 1, Rect.left + 1 + rowHeight - 2, Rect.top + 1 + rowHeight - 2};
  const auto fill = static_cast<TColor>(static_cast<std::uint32_t>(Work.Scheme.GetColor(Index)) & 0xFFFFFF);
  // The brush belongs to the row's drawing, so its colour is put back after the square. The clear
  // style lets the text keep the row's background, and the solid one is restored for the next row.
  const TColor background = canvas->Brush->ReadColor();
  canvas->Brush->WriteColor(fill);
  canvas->FillRect(square);
  canvas->Brush->WriteColor(clBlack);
  canvas->FrameRect(square);
  canvas->Brush->WriteColor(background);
  canvas->Brush->WriteStyle(bsClear);
  // Centres the text: a 14-pixel line in a 20-pixel row starts 3 pixels down.
  canvas->TextOut(Rect.left + rowHeight + ScaleUI(7), Rect.top + (rowHeight - canvas->LineHeight()) / 2,
                  ColItemLstBx->Items->Get(Index));
  canvas->Brush->WriteStyle(bsSolid);
}

bool TOptionsEditorForm::SaveWorkingCopyToIni(const std::string& FileName) {
  // The live settings stand aside while the working copy is written.
  TOptionsWorkingCopy live;
  live.TakeFrom(Options);
  Work.PutInto(Options);
  bool ok = false;
  try {
    ok = OptionsHolder().SaveToIni(Options, FileName);
  } catch (const std::exception& e) {
    // Put back before the message appears, here as on the normal path, so nothing painted behind
    // the box sees the unconfirmed settings.
    live.PutInto(Options);
    ShowError(e.what());
    return false;
  }
  live.PutInto(Options);
  if (!ok) ShowError(FormatMessage("Cannot create file \"%s\".", FileName));
  return ok;
}

void TOptionsEditorForm::SaveBtnClick(TObject*) {
  // Checked before reading, so that no file is written from a form with invalid entries.
  if (!FormManager->ValidateEdits()) return;
  GetDataFromControls(nullptr);
  std::string folder;
  GetProgramFolder(4, folder);
  // Has no owner, so it is freed on both the normal and the throwing path; the name is copied out
  // beforehand.
  auto* dialog = new TSaveDialog(nullptr);
  dialog->Title = "Save Settings to File...";
  dialog->DefaultExt = "ini";
  dialog->Filter = "INI files (*.ini)|*.ini";
  dialog->Options |= OpenOption(ofOverwritePrompt) | OpenOption(ofNoReadOnlyReturn);
  dialog->FileName = "Quillora.ini";
  dialog->WriteInitialDir(folder);
  std::string chosen;
  try {
    if (dialog->Execute()) chosen = dialog->FileName;
  } catch (...) {
    dialog->Free();
    throw;
  }
  dialog->Free();
  if (!chosen.empty()) SaveWorkingCopyToIni(chosen);
}

void TOptionsEditorForm::LoadBtnClick(TObject*) {
  std::string folder;
  GetProgramFolder(4, folder);
  auto* dialog = new TOpenDialog(nullptr);
  dialog->Title = "Load Settings from File...";
  dialog->DefaultExt = "ini";
  dialog->Filter = "INI files (*.ini)|*.ini";
  dialog->Options |= OpenOption(ofPathMustExist) | OpenOption(ofFileMustExist);
  dialog->WriteInitialDir(folder);
  std::string chosen;
  try {
    if (dialog->Execute()) chosen = dialog->FileName;
  } catch (...) {
    dialog->Free();
    throw;
  }
  dialog->Free();
  if (!chosen.empty()) LoadSettingsFrom(chosen);
}

void TOptionsEditorForm::LoadSettingsFrom(const std::string& FileName) {
  if (ShowMessageBox(FormatMessage("Do you want to load the settings from \"%s\", and restart Quillora?", FileName),
                     mkConfirmation, mbYesNo) != mrYes)
    return;
  // Nothing is loaded yet. The result 2 closes the dialog the way Cancel does, so other changes
  // made in it are undone before the restart.
  PendingSettingsFile = FileName;
  ModalResult = 2;
}

void TOptionsEditorForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // Other dialog buttons skip the checks. A sender that is not a `TDlgButton` is treated like OK.
  if (button && button->Kind != dbOK) {
    TStdDlgForm::DlgButtonClick(Sender);
    return;
  }
  if (!FormManager->ValidateEdits()) {
    // Keeps the dialog open so that the invalid entry can be corrected.
    ModalResult = 0;
    return;
  }
  // Picks up entries whose change has not been reported yet, such as text still being typed.
  GetDataFromControls(nullptr);
  TStdDlgForm::DlgButtonClick(Sender);
}

void TOptionsEditorForm::ApplyOk() {
  TFontManager* fonts = GetFontManager();
  if (fonts) fonts->FavoriteFonts.Assign(FavoriteFonts);
  // Kept before `PutInto` overwrites it, to see below whether the spellchecker has to start
  // afresh.
  const std::uint16_t oldSpell = Options.Spellcheck.Flags2;
  const std::uint8_t oldFS = SavedFS_GUI;
  Work.PutInto(Options);
  // The bars chosen here are those of the view the active document shows.
  {
    const TDoc* active = GetActiveDoc();
    // Without an active document the choice goes to the normal window's bars.
    TBarsChoice& bars = active && active->PrintPreview ? OptionsHolder().PreviewBars : OptionsHolder().WindowBars;
    bars.Ruler = Options.View.Ruler;
    bars.VerRuler = Options.View.VerRuler;
    bars.ScrollBars = Options.View.ScrollBars;
    bars.StatusBar = Options.View.StatusBar;
  }
  // The user's own schemes are the list's entries after the built-in ones.
  Options.Colors.UserSchemes.clear();
  for (std::size_t i = BuiltInSchemeListCount; i < Schemes.size(); ++i) {
    auto copy = std::make_unique<TColorScheme>();
    copy->Assign(*Schemes[i]);
    copy->Name = Schemes[i]->Name;
    Options.Colors.UserSchemes.push_back(std::move(copy));
  }
  // Comes after all of `Options` is filled in, user schemes included, and before the steps below
  // that depend on the new settings.
  OptionsHolder().ApplyOptions();
  TCommandRunners& r = CommandRunners();
  if (oldSpell != Options.Spellcheck.Flags2 && r.ResetSpellcheck) r.ResetSpellcheck();
  RefreshDriverSettings();
  // Highlighting of instances and fast navigation switched off leave
  // nothing behind (both boxes are set bits when off).
  if (TDocDispatcher* d = GetDocDispatcher()) {
    if (Options.Edit.Flags & 0x00010000)
      for (std::int32_t i = 0; i < d->Count(); ++i) d->Get(i)->ResetOccurrenceState();
    if (Options.Edit.Flags & 0x00100000) d->FastNav.DropStale(*d);
  }
  TOptionsHooks& h = OptionsHooks();
  // The font boxes of the toolbars may be cached with the old fonts or sizes, so either change
  // drops the cache.
  if ((FontsChanged || SavedFontSizes != Options.General.FontSizes) && h.ClearToolbarCache) h.ClearToolbarCache();
  if (TInsertSymbolForm* symbols = InsertSymbolWindow()) symbols->RefreshFontList();
  // Full screen shows what the changed choice asks: left and entered again.
  if (TMainForm* main = GetMainForm(); main && main->FullScreen && oldFS != Options.View.FS_GUI) {
    CommandManager().Execute(7000);
    CommandManager().Execute(7000);
  }
  // Bit 1 is the one `DragDropChkBx` sets.
  if (h.AcceptDroppedFiles) h.AcceptDroppedFiles((Options.Edit.Flags & 1) != 0);
}

void TOptionsEditorForm::RestoreOnCancel() {
  RestoreSpellcheckersOnCancel();
  // Restored in any case, since the dialogs behind these two write live whether or not a colour
  // was previewed.
  Options.General.FontSizes = SavedFontSizes;
  Options.Internal.OptMsgs = SavedOptMsgs;
  // Without a preview the live colours were never touched, and the repainting can be spared.
  if (!ColorsPreviewed) return;
  Options.Colors.SmrtClrs = SavedSmrtClrs;
  Options.Colors.Scheme.Assign(SavedScheme);
  GetColorManager()->ApplyColorScheme(Options.Colors.Scheme);
  TOptionsHooks& h = OptionsHooks();
  if (h.ClearToolbarCache) h.ClearToolbarCache();
  if (h.RepaintControlBoardPage) h.RepaintControlBoardPage();
  if (h.UpdateUI) h.UpdateUI();
}

std::int32_t LastOptionsPage() { return lastPage; }

void ShowOptionsDialog(std::int32_t Page) {
  // Has to come before the form is created, since its definition names this class.
  RegisterColorPalComboBox();
  PendingSettingsFile.clear();
  auto* form = CreateForm<TOptionsEditorForm>(nullptr);
  try {
    // A negative page asks for the one last used. A number past the last page is ignored, leaving
    // the page the form starts with.
    const std::int32_t page = Page < 0 ? lastPage : Page;
    if (page >= 0 && page < form->PageCtrl->PageCount()) form->PageCtrl->WriteActivePage(form->PageCtrl->GetPage(page));
    form->SelectColorItem(lastColorItem);
    form->WriteActiveControl(form->PageCtrl);
    // 1 is the result of OK; everything else, including the 2 set for loading a file, undoes the
    // live changes.
    if (form->RunModal() == 1) form->ApplyOk();
    else form->RestoreOnCancel();
    lastPage = form->PageCtrl->ReadActivePage() ? form->PageCtrl->ReadActivePage()->ReadPageIndex() : 0;
  } catch (...) {
    form->Free();
    EndSpellcheckersBackup();
    throw;
  }
  form->Free();
  // The spellcheckers' file backup the Spellcheckers dialog left lives as
  // long as this dialog.
  EndSpellcheckersBackup();
  // Left to the very end, when the form is gone and Cancel's restoring is done, because it may
  // close the main window.
  RestartOnPendingSettings();
}

bool RestartOnPendingSettings() {
  if (PendingSettingsFile.empty()) return false;
  // Copied and cleared first, so a restart that does not come about leaves nothing behind for a
  // later call.
  const std::string file = PendingSettingsFile;
  PendingSettingsFile.clear();
  // The program starts again on the chosen settings once it has closed.
  TToolCommandHooks& h = ToolCommandHooks();
  // Tested from left to right: the window is closed only if the restart can follow, and if closing
  // is refused the program simply goes on with its present settings.
  if (!h.CloseMainWindow || !h.RunAfterExit || !h.CloseMainWindow()) return false;
  h.RunAfterExit({"-lsi", "-sfn", file});
  return true;
}

void InstallOptionsDialogs() {
  InstallCustomizeToolbars();
  InstallPersonalization();
  // Makes the dialogs reachable through the command runners, so commands can open them without
  // depending on these forms.
  CommandRunners().ShowOptionsDialog = ShowOptionsDialog;
  CommandRunners().RunFactorySettingsDialog = RunFactorySettingsDialog;
  // Called as a command there is no working copy, so the dialog edits the live settings, and so
  // does the next one. Inside the Options dialog both get `Work` instead.
  CommandRunners().ShowBackupFilesDialog = [] { ShowBackupFilesDialog(Options.LoadSave); };
  CommandRunners().ShowDocFormatsDialog = [] {
    if (!ShowDocFormatsDialog(Options.General.DefDocTemplates)) return false;
    if (OptionsHooks().UpdateUI) OptionsHooks().UpdateUI();
    return true;
  };
}
