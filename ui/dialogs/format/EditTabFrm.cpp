// The Tabs dialog (see EditTabFrm.h).
#include "ui/dialogs/format/EditTabFrm.h"

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/model/Formats.h"
#include "ui/dialogs/format/EditTabStopFrm.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {
// Edits a private copy of one tab table: Setup loads it from the manager, the button and radio
// handlers change the copy, and DlgButtonClick commits it back unless Cancel was pressed. A list
// box index is used directly as a table row, so the handlers that add, move or delete a stop
// refill the list before the radios are refreshed. AfterLoad has to run before Setup, because it
// finds the controls that Setup fills.
const char* const AlignNames[5] = {"LeftAlignRadBtn", "CenterAlignRadBtn", "RightAlignRadBtn", "DecimalAlignRadBtn",
                                   "BarAlignRadBtn"};
// The slot in each name array is the code stored in the table: RefreshRadios compares it and
// ControlChange writes it, so slot 3 of AlignNames means alignment 3. Reordering the names would
// change what the buttons store.
const char* const LeaderNames[4] = {"NoneLeaderRadBtn", "DotsLeaderRadBtn", "HyphenLeaderRadBtn", "UlineLeaderRadBtn"};
}  // namespace

const TClassInfo& TEditTabsForm::StaticClass() {
  static const TClassInfo info{"TEditTabsForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEditTabsForm::TEditTabsForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  auto notify = [this](const char* Name, void (TEditTabsForm::*Method)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Method](TObject* s) { (this->*Method)(s); }));
  };
  notify("TabStopLstBxClick", &TEditTabsForm::TabStopLstBxClick);
  notify("ControlChange", &TEditTabsForm::ControlChange);
  notify("AddTabStopBtnClick", &TEditTabsForm::AddTabStopBtnClick);
  notify("EditTabStopBtnClick", &TEditTabsForm::EditTabStopBtnClick);
  notify("DelTabStopBtnClick", &TEditTabsForm::DelTabStopBtnClick);
  AskPosition = ShowTabStopDialog;
}

void TEditTabsForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  TabStopLstBx = FindComponentAs<TListBox>("TabStopLstBx");
  AddTabStopBtn = FindComponentAs<TButton>("AddTabStopBtn");
  EditTabStopBtn = FindComponentAs<TButton>("EditTabStopBtn");
  DelTabStopBtn = FindComponentAs<TButton>("DelTabStopBtn");
  for (int i = 0; i < 5; ++i) AlignBtns[i] = FindComponentAs<TRadioButton>(AlignNames[i]);
  for (int i = 0; i < 4; ++i) LeaderBtns[i] = FindComponentAs<TRadioButton>(LeaderNames[i]);
  DefTabStopLbl = FindComponentAs<TLabel>("DefTabStopLbl");
  DefTabStopUpDnEdt = FindComponentAs<TUpDownEdit>("DefTabStopUpDnEdt");
}

void TEditTabsForm::Setup(const TTabSettings& ASettings, TTabManager& AManager, std::int32_t SelectIndex,
                          std::int32_t Options) {
  Settings = ASettings;
  Manager = &AManager;
  Table.Load(AManager, Settings.TabTable);
  const bool shown = !(Options & tdoNoDefaultTab);
  DefTabStopLbl->WriteVisible(shown);
  DefTabStopUpDnEdt->WriteVisible(shown);
  // The leading :: is needed because the parameter Options hides the global settings object here.
  const std::uint8_t unit = ::Options.General.Measurements;
  DefTabStopUpDnEdt->WriteTailString(GetUnitSuffix(unit));
  DefTabStopUpDnEdt->Min = TwipsToUnits100(MinTabPosition, unit);
  DefTabStopUpDnEdt->Max = TwipsToUnits100(MaxTabPosition, unit);
  // Range checking is off for this one write, so the stored distance is put in even when it lies
  // outside Min to Max.
  DefTabStopUpDnEdt->CheckRange = false;
  DefTabStopUpDnEdt->WriteValue(TwipsToUnits100(Settings.DefaultTab, unit));
  DefTabStopUpDnEdt->CheckRange = true;
  FillList();
  // FillList has already selected the first row, so an unset or out-of-range index simply leaves
  // that selection.
  if (SelectIndex != FormatUnset && SelectIndex >= 0 && SelectIndex < Table.Count())
    TabStopLstBx->WriteItemIndex(SelectIndex);
  RefreshRadios();
}

// Returns -1 only for an empty table; with stops present but no usable list selection it falls
// back to row 0.
std::int32_t TEditTabsForm::Selected() {
  if (Table.Count() == 0) return -1;
  const std::int32_t i = TabStopLstBx->ReadItemIndex();
  return i >= 0 && i < Table.Count() ? i : 0;
}

void TEditTabsForm::FillList() {
  const std::uint8_t unit = ::Options.General.Measurements;
  TStrings& items = *TabStopLstBx->Items;
  items.BeginUpdate();
  items.Clear();
  // The rows borrow the default distance edit's formatter, even when that edit is hidden.
  for (std::int32_t i = 0; i < Table.Count(); ++i)
    items.Add(DefTabStopUpDnEdt->FormatValue(TwipsToUnits100(Table.Position(i), unit)));
  items.EndUpdate();
  TabStopLstBx->WriteItemIndex(Table.Count() ? 0 : -1);
}

void TEditTabsForm::RefreshRadios() {
  // Writing the radios can raise ControlChange, which would read half-updated buttons and store
  // them in the table; the flag makes it return at once.
  refreshing = true;
  const std::int32_t row = Selected();
  const bool any = row >= 0;
  const bool bar = any && Table.IsBar(row);
  for (int i = 0; i < 5; ++i) {
    AlignBtns[i]->WriteEnabled(any);
    AlignBtns[i]->WriteChecked(any && Table.Alignment(row) == i);
  }
  for (int i = 0; i < 4; ++i) {
    // A bar stop has no leader, so all four leader buttons are cleared and disabled for it.
    LeaderBtns[i]->WriteEnabled(any && !bar);
    LeaderBtns[i]->WriteChecked(any && !bar && Table.Leader(row) == i);
  }
  EditTabStopBtn->WriteEnabled(any);
  DelTabStopBtn->WriteEnabled(any);
  refreshing = false;
}

void TEditTabsForm::TabStopLstBxClick(TObject*) { RefreshRadios(); }

void TEditTabsForm::ControlChange(TObject*) {
  if (refreshing) return;
  const std::int32_t row = Selected();
  if (row < 0) return;
  // Starting from the stored codes keeps them when no button is checked. With center and dots
  // checked on a left stop, Change gets 1 and 1.
  std::int32_t alignment = Table.Alignment(row), leader = Table.Leader(row);
  for (int i = 0; i < 5; ++i)
    if (AlignBtns[i]->ReadChecked()) alignment = i;
  // A bar stop keeps its own leader (none).
  if (!Table.IsBar(row))
    for (int i = 0; i < 4; ++i)
      if (LeaderBtns[i]->ReadChecked()) leader = i;
  Table.Change(row, alignment, leader);
  RefreshRadios();
}

void TEditTabsForm::selectPosition(std::int32_t Position) {
  // Looks the row up by position, since adding or moving a stop can change its index.
  const std::int32_t i = Table.IndexOfPosition(Position);
  if (i >= 0) TabStopLstBx->WriteItemIndex(i);
  RefreshRadios();
}

void TEditTabsForm::AddTabStopBtnClick(TObject*) {
  if (Table.Full()) {
    ShowInformation(TTabStopList::FullMessage());
    return;
  }
  std::int32_t packed = FormatUnset;
  if (!AskPosition || !AskPosition(packed)) return;
  // The low 24 bits hold the position; the largest the prompt accepts, 31680 (0x7BC0), fits
  // easily.
  const std::int32_t position = packed & 0xFFFFFF;
  // A position already in the table is not added again, only selected.
  if (Table.IndexOfPosition(position) < 0) {
    Table.Add(position);
    FillList();
  }
  selectPosition(position);
}

void TEditTabsForm::EditTabStopBtnClick(TObject*) {
  const std::int32_t row = Selected();
  if (row < 0) return;
  std::int32_t packed = Table.Stop(row);
  if (!AskPosition || !AskPosition(packed)) return;
  // The prompt hands back a left stop without leader, so only the position is taken from its
  // answer.
  const std::int32_t position = packed & 0xFFFFFF;
  Table.Move(row, position);
  FillList();
  selectPosition(position);
}

void TEditTabsForm::DelTabStopBtnClick(TObject*) {
  const std::int32_t row = Selected();
  if (row < 0) return;
  Table.Delete(row);
  FillList();
  RefreshRadios();
}

void TEditTabsForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  // The base call comes first so that clearing ModalResult below has the last word and keeps the
  // dialog open on an invalid distance.
  TStdDlgForm::DlgButtonClick(Sender);
  if (button && button->Kind == dbCancel) return;
  // When the edit is hidden, DefaultTab keeps the value given to Setup.
  if (DefTabStopUpDnEdt->Visible) {
    if (!DefTabStopUpDnEdt->IsValid()) {
      DefTabStopUpDnEdt->ReportInvalid();
      ModalResult = 0;
      return;
    }
    Settings.DefaultTab = Units100ToTwips(DefTabStopUpDnEdt->ReadValue(), ::Options.General.Measurements);
  }
  // Reached only once the distance has passed, so a rejected entry never touches the manager's
  // tables.
  Settings.TabTable = Table.Commit(*Manager);
}

bool ShowTabsDialog(TTabSettings& Settings, TTabManager& Manager, std::int32_t SelectIndex, std::int32_t Options) {
  auto* form = CreateForm<TEditTabsForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Settings, Manager, SelectIndex, Options);
    ok = form->RunModal() == 1;
    // Settings is written only on OK; the form is freed on both the normal and the exception path.
    if (ok) Settings = form->Settings;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
