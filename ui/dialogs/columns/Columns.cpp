// The columns dialog.
#include "ui/dialogs/columns/Columns.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "document/model/ApplyToChoices.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/widgets/DlgFormManager.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {

// The "Apply to" choice of the last OK, for the rest of the run (255 none yet).
std::uint8_t rememberedApplyTo = 255;

// In the order of the presets: the list at index i draws and applies Presets[i].
const char* const presetNames[ColumnPresetCount] = {"Preset1LstBx", "Preset2LstBx", "Preset3LstBx", "PresetLLstBx",
                                                   "PresetRLstBx"};

// The mixed value is tested first, so it shows as grayed and is not taken for an ordinary on.
TCheckBoxState flagState(std::int32_t Flag) {
  if (Flag == FormatUnset) return cbGrayed;
  return Flag ? cbChecked : cbUnchecked;
}

// The reverse of flagState, except that a nonzero flag comes back as exactly 1.
std::int32_t stateFlag(TCheckBoxState State) {
  if (State == cbGrayed) return FormatUnset;
  return State == cbChecked ? 1 : 0;
}

// A disabled box takes the dialog's face colour, so it does not look like a field to type in.
void showEdit(TUpDownEdit* Edit, bool Visible, bool Enabled) {
  Edit->WriteVisible(Visible);
  Edit->WriteEnabled(Enabled);
  Edit->SetColor(Enabled ? clWindow : clBtnFace);
}

}  // namespace

const TClassInfo& TColumnEditForm::StaticClass() {
  static const TClassInfo info{"TColumnEditForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

// Registers the event handlers under their names and gives Manager the two directions of the data
// flow: GetDataFromControls moves a change into Format, SetDataToControls shows Format in the
// controls.
TColumnEditForm::TColumnEditForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ControlChanged", TNotifyEvent([this](TObject* s) { ControlChanged(s); }));
  RegisterMethod("PresetClick", TNotifyEvent([this](TObject* s) { PresetClick(s); }));
  RegisterMethod("PresetDblClick", TNotifyEvent([this](TObject* s) { PresetDblClick(s); }));
  RegisterMethod("DrawPreset", TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   DrawPreset(c, i, r, s);
                 }));
  Manager = new TDlgFormManager(this);
  Manager->OnGetDataFromControls = [this](TObject* s) { GetDataFromControls(s); };
  Manager->OnSetDataToControls = [this](TObject* s) { SetDataToControls(s); };
}

void TColumnEditForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  for (int i = 0; i < ColumnPresetCount; ++i) {
    TListBox* list = FindComponentAs<TListBox>(presetNames[i]);
    PresetLists[static_cast<std::size_t>(i)] = list;
    // One empty item gives each list a row to draw; DrawPreset tells the patterns apart by the
    // list, not by the item.
    list->Items->Add("");
  }
  ColCountUpDnEdt = FindComponentAs<TUpDownEdit>("ColCountUpDnEdt");
  LineBetweenChkBx = FindComponentAs<TCheckBox>("LineBetweenChkBx");
  EqualWidthChkBx = FindComponentAs<TCheckBox>("EqualWidthChkBx");
  ColNumLbl = FindComponentAs<TLabel>("ColNumLbl");
  WidthLbl = FindComponentAs<TLabel>("WidthLbl");
  SpacingLbl = FindComponentAs<TLabel>("SpacingLbl");
  for (int i = 0; i < RowCount; ++i) {
    const std::string n = std::to_string(i + 1);
    RowLabels[static_cast<std::size_t>(i)] = FindComponentAs<TLabel>("Col" + n + "Lbl");
    RowBevels[static_cast<std::size_t>(i)] = FindComponentAs<TBevel>("Col" + n + "Bevel");
    WidthEdits[static_cast<std::size_t>(i)] = FindComponentAs<TUpDownEdit>("Col" + n + "WidthUpDnEdt");
    SpacingEdits[static_cast<std::size_t>(i)] = FindComponentAs<TUpDownEdit>("Col" + n + "SpacingUpDnEdt");
    // The tag is the row on screen. GetDataFromControls adds FirstCol to it to find the column
    // being edited.
    WidthEdits[static_cast<std::size_t>(i)]->Tag = i;
    SpacingEdits[static_cast<std::size_t>(i)]->Tag = i;
  }
  ScrlBar = FindComponentAs<TScrollBar>("ScrlBar");
  ApplyToCmbBx = FindComponentAs<TComboBox>("ApplyToCmbBx");
  PreviewBox = FindComponentAs<TPaintBox>("PreviewBox");
  PreviewBox->OnPaint = [this](TObject* s) { PaintPreview(s); };
  Manager->AddEdit(ColCountUpDnEdt);
  for (int i = 0; i < RowCount; ++i) {
    Manager->AddEdit(WidthEdits[static_cast<std::size_t>(i)]);
    Manager->AddEdit(SpacingEdits[static_cast<std::size_t>(i)]);
  }
}

// Format and Page are kept in twips, the boxes in the user's unit. Unit must have been set by
// Setup.
std::int32_t TColumnEditForm::toTwips(TUpDownEdit* Edit) const { return Units100ToTwips(Edit->ReadValue(), Unit); }

// Has to run before the form is shown. Page is read first because the presets are computed from
// it, and Unit because the limits and all box values depend on it.
void TColumnEditForm::Setup(TDoc& Doc, bool SectionsOnly) {
  Unit = Options.General.Measurements;
  Doc.GetCaretPageParams(Page);
  Doc.GetSelectionSectionFormat(Format);
  SetColumnPresets(Presets, Page);
  // A check box offers its grayed state only while its field is mixed.
  LineBetweenChkBx->WriteAllowGrayed(Format.LineBetween == FormatUnset);
  EqualWidthChkBx->WriteAllowGrayed(Format.EqualColumns == FormatUnset);
  // No single width or gap can be larger than the page's text width.
  const std::int32_t most = TwipsToUnits100(Page.TextWidth, Unit);
  const std::string suffix = GetUnitSuffix(Unit);
  for (int i = 0; i < RowCount; ++i)
    for (TUpDownEdit* edit : {WidthEdits[static_cast<std::size_t>(i)], SpacingEdits[static_cast<std::size_t>(i)]}) {
      edit->WriteMin(0);
      edit->WriteMax(most);
      edit->WriteTailString(suffix);
    }
  TStrings& items = *ApplyToCmbBx->Items;
  items.Clear();
  if (SectionsOnly) {
    // Fills a scratch list for an assumed state of two sections and keeps only the "this section"
    // entry, then locks the box on it.
    TStringList all;
    std::uint8_t def = 255;
    TApplyToState state;
    state.SectionCount = 2;
    FillApplyToChoices(akColumns, state, all, def);
    for (std::int32_t i = 0; i < all.GetCount(); ++i)
      if (ApplyToChoiceCode(all, i) == atThisSection) items.AddObject(all.Get(i), all.GetObject(i));
    ApplyToCmbBx->WriteEnabled(false);
  } else {
    std::uint8_t def = 255;
    FillApplyToChoices(Doc, akColumns, items, def);
  }
  // The last choice is found by its code, since the entries can differ between calls. If it is not
  // offered now, the first entry is taken; an empty list gets -1, which ApplyTo reads as
  // atThisSection.
  std::int32_t chosen = 0;
  for (std::int32_t i = 0; i < items.GetCount(); ++i)
    if (ApplyToChoiceCode(items, i) == rememberedApplyTo) chosen = i;
  ApplyToCmbBx->SetItemIndex(items.GetCount() > 0 ? chosen : -1);
  FirstCol = 0;
  SetDataToControls(this);
}

std::uint8_t TColumnEditForm::ApplyTo() const {
  const std::int32_t i = ApplyToCmbBx->GetItemIndex();
  return i >= 0 ? ApplyToChoiceCode(*ApplyToCmbBx->Items, i) : atThisSection;
}

// Takes over everything from the preset except the line between columns, which stays as the user
// set it. SkipList is emptied before the refill, because the preset replaces whatever the boxes
// held.
void TColumnEditForm::ApplyPattern(int Pattern) {
  const std::int32_t lineBetween = Format.LineBetween;
  Format = Presets[static_cast<std::size_t>(Pattern)];
  Format.LineBetween = lineBetween;
  FirstCol = 0;
  Manager->SkipList.clear();
  SetDataToControls(this);
}

void TColumnEditForm::ControlChanged(TObject* Sender) { Manager->ControlChanged(Sender); }

void TColumnEditForm::ColCountUpDownEditValueChanged(TObject*) {
  // An empty box leaves Format alone, so the number can be deleted before a new one is typed.
  if (ColCountUpDnEdt->ReadEmpty() || ColCountUpDnEdt->GetText().empty()) return;
  if (!ColCountUpDnEdt->IsValid()) {
    ColCountUpDnEdt->ReportInvalid();
    return;
  }
  const std::int32_t count = ColCountUpDnEdt->ReadValue();
  // A single column goes through the preset, which resets the widths and the scroll position as
  // well.
  if (count == 1) {
    ApplyPattern(cpOne);
    return;
  }
  if (count > Format.ColumnCount) {
    Format.ColumnCount = count;
    // New columns start with the widths of equal columns.
    ExpandColumnWidths(Format, Page);
  } else {
    // Only the count drops; the entries of the columns beyond it stay in Format.Columns.
    Format.ColumnCount = count;
  }
}

void TColumnEditForm::EqualWidthChkBxClick(TObject*) {
  const TCheckBoxState state = EqualWidthChkBx->ReadState();
  // The explicit widths start from the equal layout.
  if (state == cbUnchecked) ExpandColumnWidths(Format, Page);
  // Written after the expansion, which has to see Format while it still describes equal columns.
  Format.EqualColumns = stateFlag(state);
  if (Format.EqualColumns) FirstCol = 0;
}

// Moves one control's change into Format, chosen by Sender. The column count box must be tested
// before the general edit branch, because it is a TUpDownEdit too and would be taken for a spacing
// box there.
void TColumnEditForm::GetDataFromControls(TObject* Sender) {
  Manager->CollectInvalidEdits();
  if (Sender == ColCountUpDnEdt) {
    ColCountUpDownEditValueChanged(Sender);
  } else if (Sender == EqualWidthChkBx) {
    EqualWidthChkBxClick(Sender);
  } else if (Sender == LineBetweenChkBx) {
    Format.LineBetween = stateFlag(LineBetweenChkBx->ReadState());
  } else if (Sender == ScrlBar) {
    // Equal columns keep FirstCol at 0, as only the first row can be edited then.
    if (!Format.EqualColumns) FirstCol = ScrlBar->ReadPosition();
  } else if (auto* edit = dynamic_cast<TUpDownEdit*>(Sender)) {
    if (!Manager->EditHasValue(edit)) return;
    const std::int32_t row = edit->Tag;
    const std::int32_t n = std::clamp(Format.ColumnCount, MinColumnCount, MaxColumnCount);
    // With FirstCol 2, the second row (tag 1) edits index 3, the fourth column. The clamp keeps
    // the index inside the array.
    const auto column = static_cast<std::size_t>(std::clamp(FirstCol + row, 0, MaxColumnCount - 1));
    const std::int32_t twips = toTwips(edit);
    const bool isWidth = std::find(WidthEdits.begin(), WidthEdits.end(), edit) != WidthEdits.end();
    if (isWidth) {
      if (Format.EqualColumns) {
        // Equal columns store only their spacing, so a typed width is turned into one. With a text
        // width of 9000 and three columns of 2600, 1200 twips remain, giving 1200 / 2 = 600 per
        // gap. Widths that do not fit give 0, and a single column is skipped to avoid dividing by
        // zero.
        if (n > 1) Format.ColumnSpacing = std::max(0, Page.TextWidth - twips * n) / (n - 1);
      } else {
        Format.Columns[column].Width = twips;
      }
    } else if (Format.EqualColumns) {
      Format.ColumnSpacing = twips;
    } else {
      Format.Columns[column].Gap = twips;
    }
  }
}

// Shows Format in all controls. Active is off while they are written, so these writes are not
// handled as the user's changes; a return added before the last line would leave it off.
void TColumnEditForm::SetDataToControls(TObject*) {
  Manager->Active = false;
  const std::int32_t n = Format.ColumnCount;
  const bool defined = n != FormatUnset && n >= MinColumnCount && n <= MaxColumnCount;
  // A mixed value counts as equal here, so only the first row can be edited until the user
  // decides.
  const bool equal = Format.EqualColumns != 0;
  for (TListBox* list : PresetLists) list->Invalidate();
  // A box with invalid text is not overwritten, so the user can correct what was typed.
  if (Manager->IsEditValid(ColCountUpDnEdt)) {
    if (defined) ColCountUpDnEdt->WriteValue(n);
    else ColCountUpDnEdt->WriteEmpty(true);
  }
  LineBetweenChkBx->WriteState(flagState(Format.LineBetween));
  LineBetweenChkBx->WriteVisible(n != 1);
  EqualWidthChkBx->WriteState(flagState(Format.EqualColumns));
  EqualWidthChkBx->WriteVisible(n != 1);
  if (equal) FirstCol = 0;
  // Keeps the last rows filled: if RowCount were 3, seven columns would allow FirstCol up to 4.
  // When all columns fit, it can only be 0.
  FirstCol = std::clamp(FirstCol, 0, std::max(0, (defined ? n : 1) - RowCount));
  ColNumLbl->WriteVisible(defined);
  WidthLbl->WriteVisible(defined);
  SpacingLbl->WriteVisible(defined && n >= 2);
  ScrlBar->WriteVisible(defined && n > RowCount);
  if (defined && n > RowCount) {
    ScrlBar->SetParams(FirstCol, 0, n - RowCount);
    // Under equal widths the bar shows that there are more columns but cannot be moved.
    ScrlBar->WriteEnabled(!equal);
  }
  for (int i = 0; i < RowCount; ++i) {
    const auto row = static_cast<std::size_t>(i);
    const std::int32_t index = FirstCol + i;
    const bool shown = defined && index < n;
    RowLabels[row]->WriteVisible(shown);
    if (RowBevels[row]) RowBevels[row]->WriteVisible(shown);
    TUpDownEdit* width = WidthEdits[row];
    TUpDownEdit* spacing = SpacingEdits[row];
    if (!shown) {
      width->WriteVisible(false);
      spacing->WriteVisible(false);
      continue;
    }
    RowLabels[row]->SetText(std::to_string(index + 1) + ":");
    TColumnExtent extent;
    GetColumnExtent(Format, Page, index, extent);
    // A single column always fills the text width, so its box is for reading only. Equal columns
    // are edited through the first row, and the others repeat its value.
    showEdit(width, true, n >= 2 && (!equal || i == 0));
    if (Manager->IsEditValid(width)) width->WriteValue(TwipsToUnits100(n == 1 ? Page.TextWidth : extent.Width, Unit));
    // The last column has no gap after it: with three columns, only indexes 0 and 1 show a spacing
    // box.
    showEdit(spacing, index < n - 1, !equal || i == 0);
    if (index < n - 1 && Manager->IsEditValid(spacing)) spacing->WriteValue(TwipsToUnits100(extent.Gap, Unit));
  }
  if (PreviewBox) PreviewBox->Invalidate();
  Manager->Active = true;
}

// Returns -1 for a control that is not one of the preset lists; callers then do nothing.
int TColumnEditForm::presetOf(TObject* Sender) const {
  for (int i = 0; i < ColumnPresetCount; ++i)
    if (PresetLists[static_cast<std::size_t>(i)] == Sender) return i;
  return -1;
}

void TColumnEditForm::PresetClick(TObject* Sender) {
  const int pattern = presetOf(Sender);
  if (pattern >= 0) ApplyPattern(pattern);
}

// Applies the pattern and confirms. The sender is a list and not a button, so DlgButtonClick
// treats it like OK and still checks the edits.
void TColumnEditForm::PresetDblClick(TObject* Sender) {
  PresetClick(Sender);
  DlgButtonClick(Sender);
}

void TColumnEditForm::DrawPreset(TWinControl* Control, std::int32_t, RECT Rect, TOwnerDrawState) {
  const int pattern = presetOf(Control);
  auto* list = dynamic_cast<TListBox*>(Control);
  if (pattern < 0 || !list) return;
  TCanvas& canvas = *list->Canvas;
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(clWindow);
  canvas.FillRect(Rect);
  // A miniature of the default new page, three quarters high, with the two
  // and three column patterns spaced wider so their gaps show.
  TPageParams mini{};
  InitPageParams(mini);
  mini.PageHeight = mini.PageHeight * 3 / 4;
  // A separate set, because the wider spacing is for the drawing only; Presets must keep the real
  // values for ApplyPattern and for the comparison below.
  TColumnPresets drawn{};
  SetColumnPresets(drawn, mini);
  drawn[cpTwo].ColumnSpacing = drawn[cpThree].ColumnSpacing = 1080;
  const RECT area{Rect.left - 9, Rect.top - 9, Rect.right + 8, Rect.bottom + 8};
  PaintPagePreview(canvas, area, mini, &drawn[static_cast<std::size_t>(pattern)], nullptr, atWholeDocument, 0);
  // The pattern that matches the current Format gets a frame two pixels thick, drawn as two nested
  // ones. SetDataToControls invalidates the lists so that the frame follows each change.
  if (SameColumns(Presets[static_cast<std::size_t>(pattern)], Format)) {
    canvas.Brush->WriteColor(clHighlight);
    for (int inset : {1, 2})
      canvas.FrameRect(RECT{Rect.left + inset, Rect.top + inset, Rect.right - inset, Rect.bottom - inset});
  }
}

void TColumnEditForm::PaintPreview(TObject*) {
  if (!PreviewBox) return;
  TCanvas& canvas = *PreviewBox->Canvas;
  const RECT r{0, 0, PreviewBox->Width, PreviewBox->Height};
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(clBtnFace);
  canvas.FillRect(r);
  // Draws the format being edited, not the document's, together with the current "Apply to"
  // choice.
  PaintPagePreview(canvas, RECT{r.left - 3, r.top - 7, r.right + 3, r.bottom + 3}, Page, &Format, nullptr, ApplyTo(),
                   0);
}

void TColumnEditForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // Buttons other than OK need no valid edits and leave here. A sender that is no button, such as
  // a double-clicked preset, goes on.
  if (button && button->Kind != dbOK) return;
  if (!Manager->ValidateEdits()) {
    // Clearing the result keeps the dialog open while an edit is invalid.
    ModalResult = 0;
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

// The document changes only after OK and after the form is gone, so the results are copied out of
// the form before it is freed.
bool ShowColumnsDialog(TDoc& Doc, bool SectionsOnly) {
  auto* form = CreateForm<TColumnEditForm>(nullptr);
  bool ok = false;
  TSectionSettings settings;
  std::uint8_t target = atThisSection;
  try {
    form->Setup(Doc, SectionsOnly);
    ok = form->RunModal() == 1;
    if (ok) {
      target = form->ApplyTo();
      settings.Page = form->Page;
      settings.Sect = form->Format;
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  if (!ok) return false;
  Doc.SetViewMode(vmPrintLayout);
  // With SectionsOnly the choice was fixed and not the user's, so it does not replace the
  // remembered one.
  if (!SectionsOnly) rememberedApplyTo = target;
  settings.Sect.BreakKind = 255;
  NormalizeColumnWidths(settings.Sect, settings.Page);
  Doc.ApplySectionSettings(target, nullptr, settings, sskColumns);
  return true;
}
