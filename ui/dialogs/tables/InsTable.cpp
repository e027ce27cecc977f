// The "Insert Table" / "Convert Text to Table" dialog.
#include "ui/dialogs/tables/InsTable.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "platform/nls/CodePages.h"
#include "ui/commands/TableCommands.h"
#include "ui/dialogs/tables/EditChecks.h"
#include "ui/framework/controls/Buttons.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/DocDispatcher.h"

namespace {

// Works out a table's size from the selected text and runs the dialog that shows and collects it.
// The counting functions share one view of the selection, as a paragraph range with offsets at
// both ends. When converting, the form's setup guesses a separator, checks its button and lets
// ControlChange derive columns and rows; when inserting, it shows the caller's numbers. Suppress
// is raised while code writes to the controls, so that their change events do not start
// ControlChange again. Results go back to the caller's choice only after OK has passed the checks
// in DlgButtonClick.
constexpr std::int32_t maxColumns = 63, maxInsertRows = 16384, maxConvertRows = 2147483647;
const char* const restoreQuestion = "Do you want to revert to the built-in default properties for new tables?";

// The selected text as paragraph ranges: the first and last paragraph, the
// start offset in the first and the end offset in the last.
struct TSelectedText {
  // These defaults form the empty range: Last - First + 1 is 0, and a loop from First to Last does
  // not run.
  std::int32_t First = 0, Last = -1, StartOffset = 0, EndOffset = 0;
};

TSelectedText selectedText(const TDoc& doc) {
  TSelectedText t;
  if (!HasSelection(doc)) return t;
  // Several fragments are treated as one range, from the start of the first to the end of the
  // last.
  TTextPos start = doc.Selection->GetItem(0)->StartPos;
  TTextPos end = doc.Selection->LastFragment->EndPos;
  // A selection from paragraph 2 to offset 0 of paragraph 5 becomes 2 to 4, with the end offset at
  // the full length of 4. The second test keeps the end from moving before the start.
  if (end.Offset == 0 && end.Par > start.Par) {
    --end.Par;
    end.Offset = doc.GetPar(end.Par)->GetLength();
  }
  t.First = start.Par;
  t.Last = end.Par;
  t.StartOffset = start.Offset;
  t.EndOffset = end.Offset;
  return t;
}

bool isSeparatorChar(std::uint8_t c, std::int32_t separator) {
  if (c == separator) return true;
  // The widening works one way: a hyphen also matches the dashes, but a dash as separator matches
  // only itself.
  return separator == SeparatorHyphen && (c == scNonBreakingHyphen || c == scEmDash || c == scEnDash);
}

}  // namespace

std::int32_t CountSelectedParagraphs(const TDoc& Doc) {
  const TSelectedText t = selectedText(Doc);
  return std::max(0, t.Last - t.First + 1);
}

std::int32_t CountSeparatorInSelection(const TDoc& Doc, std::int32_t Par, std::int32_t Separator) {
  const TSelectedText t = selectedText(Doc);
  // With no selection Last is -1, so this also answers 0 for any paragraph then.
  if (Par < t.First || Par > t.Last) return 0;
  const TPar& p = *Doc.GetPar(Par);
  // The paragraph's mark is no text of it.
  std::int32_t to = p.GetLastCaretOffset();
  if (Par == t.Last) to = std::min(to, t.EndOffset);
  // Limiting the start to the end keeps the length below from going negative. In "a,b,c" selected
  // from offset 2 to the end, only the second comma is counted.
  const std::int32_t from = Par == t.First ? std::min(t.StartOffset, to) : 0;
  const std::string_view text = p.CharText().View().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  return static_cast<std::int32_t>(
      std::count_if(text.begin(), text.end(), [&](char c) { return isSeparatorChar(static_cast<std::uint8_t>(c), Separator); }));
}

std::int32_t GuessTextSeparator(const TDoc& Doc) {
  const TSelectedText t = selectedText(Doc);
  // An empty range must leave here, since the loop below reads the first paragraph's count.
  if (t.Last < t.First) return SeparatorParagraphs;
  for (const std::int32_t candidate : {SeparatorTab, SeparatorComma, SeparatorHyphen}) {
    const std::int32_t first = CountSeparatorInSelection(Doc, t.First, candidate);
    // One paragraph without the candidate rules it out, so an empty paragraph in the selection
    // leads to paragraph ends. Two paragraphs with 1 and 0 tabs but one comma each give the comma.
    bool same = first > 0;
    for (std::int32_t par = t.First + 1; same && par <= t.Last; ++par)
      same = CountSeparatorInSelection(Doc, par, candidate) == first;
    if (same) return candidate;
  }
  return SeparatorParagraphs;
}

std::int32_t ProposeTextColumns(const TDoc& Doc, std::int32_t Separator) {
  const TSelectedText t = selectedText(Doc);
  if (Separator == SeparatorParagraphs || t.Last < t.First) return 1;
  // Starting at the limit also caps the result. Separators cut a text into one piece more than
  // their number, so counts of 2, 3 and 1 give 3, 4 and 2 pieces, and 2 is proposed.
  std::int32_t fewest = maxColumns;
  for (std::int32_t par = t.First; par <= t.Last; ++par)
    fewest = std::min(fewest, CountSeparatorInSelection(Doc, par, Separator) + 1);
  return fewest;
}

std::int32_t SeparatorOfText(const std::string& Text) {
  if (Text.empty()) return 0;
  WCHAR wide[2] = {};
  // The buffer takes two UTF-16 units and only the first is used: "ab" gives "a". A longer text
  // does not fit, the call returns 0 and so does this function.
  if (MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), wide, 2) < 1) return 0;
  char byte = 0;
  BOOL lost = FALSE;
  // An em dash becomes byte 151. Without the test of lost, a character the code page lacks would
  // come back as its substitute and be taken for the separator.
  if (WideCharToMultiByte(1252, 0, wide, 1, &byte, 1, nullptr, &lost) != 1 || lost) return 0;
  return static_cast<std::uint8_t>(byte);
}

// ---- The form

const TClassInfo& TInsTableForm::StaticClass() {
  static const TClassInfo info{"TInsTableForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TInsTableForm::TInsTableForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ControlChange", TNotifyEvent([this](TObject* s) { ControlChange(s); }));
  RegisterMethod("DefBtnClick", TNotifyEvent([this](TObject* s) { DefBtnClick(s); }));
  RegisterMethod("EditMenuItemClick", TNotifyEvent([this](TObject* s) { EditMenuItemClick(s); }));
  RegisterMethod("RestoreMenuItemClick", TNotifyEvent([this](TObject* s) { RestoreMenuItemClick(s); }));
}

void TInsTableForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  SeparatePanel = FindComponentAs<TPanel>("SeparatePanel");
  SizePanel = FindComponentAs<TPanel>("SizePanel");
  ParRadBtn = FindComponentAs<TRadioButton>("ParRadBtn");
  TabRadBtn = FindComponentAs<TRadioButton>("TabRadBtn");
  CommaRadBtn = FindComponentAs<TRadioButton>("CommaRadBtn");
  OtherRadBtn = FindComponentAs<TRadioButton>("OtherRadBtn");
  OtherEdt = FindComponentAs<TEdit>("OtherEdt");
  ColEdt = FindComponentAs<TUpDownEdit>("ColEdt");
  RowEdt = FindComponentAs<TUpDownEdit>("RowEdt");
  DefBtn = FindComponentAs<TSpeedButton>("DefBtn");
  DefPopupMenu = FindComponentAs<TPopupMenu>("DefPopupMenu");
  EditMenuItem = FindComponentAs<TMenuItem>("EditMenuItem");
  RestoreMenuItem = FindComponentAs<TMenuItem>("RestoreMenuItem");
  DefBtn->MakeDropArrowGlyph();
  // The panels only group their controls.
  SeparatePanel->SetBevelOuter(bvNone);
  SizePanel->SetBevelOuter(bvNone);
}

void TInsTableForm::Setup(TDoc& ADoc, const TInsertTableChoice& Choice) {
  Doc = &ADoc;
  Mode = Choice.Converting ? 1 : 0;
  Suppress = true;
  SetText(Mode == 1 ? "Convert Text to Table" : "Insert Table");
  ColEdt->WriteMax(maxColumns);
  if (Mode == 1) {
    RowEdt->WriteMax(maxConvertRows);
    // When converting, the row count is a result of the separator and the columns, so the box only
    // displays it. Neither size is filled in here; LayoutPanels leads to that.
    RowEdt->WriteEnabled(false);
    RowEdt->SetColor(clBtnFace);
  } else {
    RowEdt->WriteMax(maxInsertRows);
    // Remembered values are brought into range: 0 columns show as 1, and 100 as 63.
    ColEdt->WriteValue(std::clamp(Choice.Columns, 1, maxColumns));
    RowEdt->WriteValue(std::clamp(Choice.Rows, 1, maxInsertRows));
  }
  DefBtn->WriteEnabled(Choice.DefaultPropertiesEnabled);
  RestoreMenuItem->WriteEnabled(Choice.RestoreEnabled);
  Suppress = false;
  LayoutPanels();
}

void TInsTableForm::LayoutPanels() {
  if (Mode == 0) {
    SeparatePanel->WriteVisible(false);
    // Alone on the form, the size panel is centred: 200 wide in a client width of 400, it starts
    // at 100.
    SizePanel->WriteLeft((GetClientWidth() - SizePanel->Width) / 2);
    return;
  }
  SeparatePanel->WriteVisible(true);
  // Lines up the lower edges of the two panels.
  SizePanel->WriteTop(SeparatePanel->Top + SeparatePanel->Height - SizePanel->Height);
  checkSeparator(GuessTextSeparator(*Doc));
}

// Checks the radio button of a separator, which proposes the sizes it gives.
void TInsTableForm::checkSeparator(std::int32_t Separator) {
  TRadioButton* button = ParRadBtn;
  Suppress = true;
  if (Separator == SeparatorTab) {
    button = TabRadBtn;
  } else if (Separator == SeparatorComma) {
    button = CommaRadBtn;
  } else if (Separator != SeparatorParagraphs) {
    button = OtherRadBtn;
    // The guess reaches this branch only with the hyphen, which has no button of its own.
    OtherEdt->SetText(std::string(1, static_cast<char>(Separator)));
  }
  for (TRadioButton* b : {ParRadBtn, TabRadBtn, CommaRadBtn, OtherRadBtn}) b->WriteChecked(b == button);
  Suppress = false;
  // The events were held back above, so the update is started by hand. A radio button as sender
  // makes it propose columns as well as rows.
  ControlChange(button);
}

std::int32_t TInsTableForm::Separator() const {
  if (TabRadBtn->ReadChecked()) return SeparatorTab;
  if (CommaRadBtn->ReadChecked()) return SeparatorComma;
  if (OtherRadBtn->ReadChecked()) {
    const std::int32_t c = SeparatorOfText(OtherEdt->GetText());
    // An "Other" box without a usable character falls through to paragraph ends.
    if (c != 0) return c;
  }
  return SeparatorParagraphs;
}

// The sender decides the direction: a change of columns recomputes only the rows, while any other
// change proposes the columns afresh.
void TInsTableForm::ControlChange(TObject* Sender) {
  if (Mode != 1 || Suppress || !Doc) return;
  const bool fromColumns = Sender == ColEdt;
  // A column count that is not valid yet, as during typing, leaves the rows as they are.
  if (fromColumns && !ColEdt->IsValid()) return;
  const bool other = OtherRadBtn->ReadChecked();
  OtherEdt->WriteEnabled(other);
  OtherEdt->SetColor(other ? clWindow : clBtnFace);
  // Only choosing the button moves the focus; other changes leave it where the user is working.
  if (other && Sender == OtherRadBtn && OtherEdt->CanFocus()) OtherEdt->SetFocus();
  const std::int32_t separator = Separator();
  const std::int32_t paragraphs = std::max(1, CountSelectedParagraphs(*Doc));
  std::int32_t rows = paragraphs;
  Suppress = true;
  if (!fromColumns) {
    ColEdt->WriteValue(ProposeTextColumns(*Doc, separator));
  } else if (separator == SeparatorParagraphs) {
    const std::int32_t columns = std::max(1, ColEdt->ReadValue());
    // Rounds up so that the last paragraphs get a row too: 7 paragraphs in 3 columns give (7 + 3 -
    // 1) / 3 = 3 rows. With any other separator each paragraph stays one row, whatever the
    // columns.
    rows = (paragraphs + columns - 1) / columns;
  }
  RowEdt->WriteValue(rows);
  Suppress = false;
}

void TInsTableForm::DefBtnClick(TObject*) {
  // The lower left corner of the button in screen coordinates, so that the menu drops beneath it.
  const POINT p = DefBtn->ClientToScreenPoint(POINT{0, DefBtn->Height});
  DefPopupMenu->DropControl = DefBtn;
  DefPopupMenu->Popup(p.x, p.y);
}

void TInsTableForm::EditMenuItemClick(TObject*) {
  // The dialog ends as cancelled, and this flag is what tells the caller that "Edit" was chosen.
  EditDefault = true;
  ModalResult = mrCancelResult;
}

void TInsTableForm::RestoreMenuItemClick(TObject*) {
  if (ShowMessageBox(restoreQuestion, mkConfirmation, mbYesNo) != mrYes) return;
  const std::string name = GetDefaultTableFileName();
  if (TDocDispatcher* d = GetDocDispatcher())
    if (TDoc* open = d->FindDocument(name, true)) {
      // The open template is closed before its file goes; its changes are given up, so it is
      // marked unmodified first.
      open->SetModified(false);
      d->CloseDocument(open, false);
    }
  std::error_code error;
  std::filesystem::remove(name, error);
  if (error) ShowError("The default table properties could not be deleted: " + error.message());
  // Asked of the disk again, so the item stays enabled if the file could not be deleted.
  RestoreMenuItem->WriteEnabled(std::filesystem::exists(name, error));
}

void TInsTableForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // Buttons other than OK skip the checks, so wrong numbers cannot hold up a Cancel.
  if (button && button->Kind != dbOK) return;
  if (!CheckNumberEdits({ColEdt, RowEdt})) {
    // A result of 0 keeps the dialog open.
    ModalResult = 0;
    return;
  }
  if (Mode == 1 && OtherRadBtn->ReadChecked() && OtherEdt->GetText().empty()) {
    ModalResult = 0;
    ShowInformation(NoSeparatorMessage);
    if (OtherEdt->CanFocus()) OtherEdt->SetFocus();
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowInsertTableDialog(TDoc& Doc, TInsertTableChoice& Choice) {
  auto* form = CreateForm<TInsTableForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Doc, Choice);
    ok = form->RunModal() == mrOk;
    // Copied before the test of ok, because "Edit" leaves with the cancel result.
    Choice.EditDefault = form->EditDefault;
    if (ok) {
      Choice.Columns = form->ColEdt->ReadValue();
      Choice.Rows = form->RowEdt->ReadValue();
      Choice.Separator = form->Separator();
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok && !Choice.EditDefault;
}
