// The string list editor (see StrListEdit.h).
#include "ui/dialogs/strings/StrListEdit.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "core/containers/StringList.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "platform/files/Files.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/nls/CodePages.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/dialogs/Dialogs.h"
#include "ui/framework/forms/DlgButtons.h"

// Edits a list of strings in a modal dialog and writes the rows back to the caller's list only
// when the dialog ends with OK. Rows are held in the program's code page and converted from and to
// the list's own code page at the edges, by toShown and fromShown. The text to add comes from
// either an edit box or a combo box of predefined strings, and UpdateButtons derives the button
// states from that text and the rows after changes. This variable is a one-time starting text,
// which the next Setup consumes.
std::u16string StrLstEditInitialText;

namespace {

constexpr const char* DeleteAllQuestion = "Are you sure that you want to delete all items in this list?";
constexpr const char* TextFilesFilter = "Text files (*.txt)|*.txt";

// Runs a file dialog in the initial documents folder; the chosen file, or
// empty when cancelled.
std::string runFileDialog(TOpenDialog* Dialog, const std::string& Title, const std::string& Filter,
                          const std::string& FileName) {
  Dialog->Title = Title;
  Dialog->DefaultExt = "txt";
  Dialog->Filter = Filter;
  Dialog->FileName = FileName;
  Dialog->WriteInitialDir(GetInitialDocFolder());
  std::string chosen;
  // The dialog belongs to this function from the call on: it is freed after a choice, after a
  // cancel and when Execute throws, so callers must not touch it afterwards.
  try {
    if (Dialog->Execute()) chosen = Dialog->FileName;
  } catch (...) {
    Dialog->Free();
    throw;
  }
  Dialog->Free();
  return chosen;
}

}  // namespace

const TClassInfo& TStrLstEditForm::StaticClass() {
  static const TClassInfo info{"TStrLstEditForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TStrLstEditForm::TStrLstEditForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("EntryEdtChange", TNotifyEvent([this](TObject* s) { EntryEdtChange(s); }));
  RegisterMethod("EntryEdtKeyDown",
                 TKeyEvent([this](TObject* s, WORD& k, TShiftState sh) { EntryEdtKeyDown(s, k, sh); }));
  RegisterMethod("ChooserCmbBxChange", TNotifyEvent([this](TObject* s) { ChooserCmbBxChange(s); }));
  RegisterMethod("LstBxClick", TNotifyEvent([this](TObject* s) { LstBxClick(s); }));
  RegisterMethod("AddBtnClick", TNotifyEvent([this](TObject* s) { AddBtnClick(s); }));
  RegisterMethod("DelBtnClick", TNotifyEvent([this](TObject* s) { DelBtnClick(s); }));
  RegisterMethod("DelAllBtnClick", TNotifyEvent([this](TObject* s) { DelAllBtnClick(s); }));
  RegisterMethod("LoadBtnClick", TNotifyEvent([this](TObject* s) { LoadBtnClick(s); }));
  RegisterMethod("SaveBtnClick", TNotifyEvent([this](TObject* s) { SaveBtnClick(s); }));
}

void TStrLstEditForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  LstLbl = FindComponentAs<TLabel>("LstLbl");
  EntryEdt = FindComponentAs<TEditW>("EntryEdt");
  ChooserCmbBx = FindComponentAs<TComboBox>("ChooserCmbBx");
  LstBx = FindComponentAs<TListBox>("LstBx");
  AddBtn = FindComponentAs<TButton>("AddBtn");
  DelBtn = FindComponentAs<TButton>("DelBtn");
  DelAllBtn = FindComponentAs<TButton>("DelAllBtn");
  LoadBtn = FindComponentAs<TButton>("LoadBtn");
  SaveBtn = FindComponentAs<TButton>("SaveBtn");
}

// Goes through UTF-16: decoded with the list's code page, then encoded with the program's. A
// ListCodePage of 0 means the two are the same and the bytes pass unchanged.
std::string TStrLstEditForm::toShown(const std::string& Text) const {
  if (ListCodePage == 0) return Text;
  return WideToAnsi(AnsiToWide(Text, ListCodePage));
}

// The reverse of toShown, used wherever text leaves the controls for the caller, Validate or a
// file.
std::string TStrLstEditForm::fromShown(const std::string& Text) const {
  if (ListCodePage == 0) return Text;
  return WideToAnsi(AnsiToWide(Text), ListCodePage);
}

void TStrLstEditForm::Setup(const TStrings& List, const TStrings* Predefined, const std::string& Caption,
                            TStrLstValidateProc AValidate, bool ShowFileButtons, std::int32_t HelpId,
                            std::int32_t Lang, const std::string& LabelText) {
  Validate = std::move(AValidate);
  // The list's strings are in the language's code page; the program's own
  // code page needs no conversion.
  const UINT cp = Lang > 0 ? GetLocaleCodePage(static_cast<LCID>(Lang)) : 0;
  // For example, Lang 1049 (Russian) has code page 1251: under a 1252 system ListCodePage becomes
  // 1251, under a 1251 system it stays 0. A Lang of 0 or less also gives 0.
  ListCodePage = (cp != 0 && cp != GetACP()) ? cp : 0;
  SetText(Caption);
  if (HelpId) SetHelpId(HelpId);
  if (!LabelText.empty()) LstLbl->SetText(LabelText);
  // A non-null Predefined switches the whole form to the combo box; the flag then decides where
  // the text is read, what Delete acts on and whether Validate is asked when adding.
  Chooser = Predefined != nullptr;
  if (Chooser) {
    ChooserCmbBx->Items->BeginUpdate();
    ChooserCmbBx->Items->Clear();
    for (std::int32_t i = 0; i < Predefined->GetCount(); ++i) ChooserCmbBx->Items->Add(toShown(Predefined->Get(i)));
    ChooserCmbBx->Items->EndUpdate();
    ChooserCmbBx->Show();
    EntryEdt->Hide();
    LstLbl->WriteFocusControl(ChooserCmbBx);
  }
  LoadBtn->WriteVisible(ShowFileButtons);
  SaveBtn->WriteVisible(ShowFileButtons);
  TStrings& items = *LstBx->Items;
  items.BeginUpdate();
  items.Clear();
  for (std::int32_t i = 0; i < List.GetCount(); ++i) items.Add(toShown(List.Get(i)));
  items.EndUpdate();
  UpdateButtons();
  if (items.GetCount() > 0) {
    LstBx->WriteItemIndex(-1);
    if (!Chooser) SetEntryText(std::u16string());
  }
  // Comes after the entry was emptied above, or the starting text would be lost. The variable is
  // cleared even when the combo box is in use, so it cannot turn up in a later dialog.
  if (!Chooser && !StrLstEditInitialText.empty()) SetEntryText(StrLstEditInitialText);
  StrLstEditInitialText.clear();
}

std::vector<std::string> TStrLstEditForm::Rows() const {
  std::vector<std::string> rows;
  const TStrings& items = *LstBx->Items;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) rows.push_back(fromShown(items.Get(i)));
  return rows;
}

std::string TStrLstEditForm::chosenShown() const {
  // No choice in the combo box counts as empty text, which keeps Add disabled.
  if (Chooser) {
    const std::int32_t i = ChooserCmbBx->GetItemIndex();
    return i >= 0 && i < ChooserCmbBx->Items->GetCount() ? ChooserCmbBx->Items->Get(i) : std::string();
  }
  return WideToAnsi(EntryEdt->GetTextW());
}

std::string TStrLstEditForm::EntryText() const { return fromShown(chosenShown()); }

void TStrLstEditForm::SetEntryText(const std::u16string& Text) {
  EntryEdt->SetTextW(Text);
  // Called directly, so the buttons match the new text whether or not the control reports the
  // change itself.
  EntryEdtChange(EntryEdt);
}

std::int32_t TStrLstEditForm::IndexOfRow(const std::string& Text) const {
  // Text comes in the list's code page and is converted once, then compared with the rows byte for
  // byte, so case matters. The first equal row wins.
  const std::string shown = toShown(Text);
  const TStrings& items = *LstBx->Items;
  for (std::int32_t i = 0; i < items.GetCount(); ++i)
    if (items.Get(i) == shown) return i;
  return -1;
}

void TStrLstEditForm::UpdateButtons() {
  const TStrings& items = *LstBx->Items;
  const std::string shown = chosenShown();
  if (!FillingEntry && !shown.empty()) {
    // Brings the row that best matches the typed start to the top of the list. Only the scroll
    // position moves, not the selection; with no match the list stays where it is.
    const std::int32_t best = FindBestPrefixMatch(items, shown, true);
    if (best >= 0) LstBx->SetTopIndex(best);
  }
  const std::string text = fromShown(shown);
  // Empty text is never looked up, so it can be neither added nor, in entry mode, deleted.
  const bool listed = !text.empty() && IndexOfRow(text) >= 0;
  if (Chooser) {
    // Predefined strings are not put to Validate. Delete follows the selected row here, but the
    // row equal to the typed text in entry mode; DelBtnClick makes the same distinction and must
    // stay in step.
    AddBtn->WriteEnabled(!text.empty() && !listed);
    DelBtn->WriteEnabled(LstBx->ReadItemIndex() >= 0);
  } else {
    // A missing Validate accepts any text. It is given the text in the list's code page, not as
    // shown.
    AddBtn->WriteEnabled(!text.empty() && !listed && (!Validate || Validate(text)));
    DelBtn->WriteEnabled(listed);
  }
  DelAllBtn->WriteEnabled(items.GetCount() > 0);
}

void TStrLstEditForm::EntryEdtChange(TObject*) { UpdateButtons(); }

void TStrLstEditForm::EntryEdtKeyDown(TObject*, WORD& Key, TShiftState) {
  // The arrow and page keys move the list's selection while typing.
  const std::int32_t n = LstBx->Items->GetCount();
  if (n == 0) return;
  std::int32_t at = LstBx->ReadItemIndex();
  switch (Key) {
    // The index is -1 when nothing is selected, so Up and Down both start at row 0. Page Down from
    // -1 goes to row 10, or to row 7 in a list of 8; Page Up from row 4 stops at 0.
    case VK_UP: at = at <= 0 ? 0 : at - 1; break;
    case VK_DOWN: at = at < 0 ? 0 : std::min(at + 1, n - 1); break;
    case VK_PRIOR: at = std::max(0, at - 10); break;
    case VK_NEXT: at = std::min(n - 1, std::max(at, 0) + 10); break;
    // Other keys leave before Key is cleared and so still reach the edit box.
    default: return;
  }
  // Marks the key as handled, so that the edit box does not also move its caret.
  Key = 0;
  LstBx->WriteItemIndex(at);
  LstBxClick(LstBx);
}

void TStrLstEditForm::ChooserCmbBxChange(TObject*) { UpdateButtons(); }

void TStrLstEditForm::LstBxClick(TObject*) {
  if (Chooser) {
    UpdateButtons();
    return;
  }
  const std::int32_t at = LstBx->ReadItemIndex();
  // Setting the text can run EntryEdtChange before SetTextW returns; the flag keeps that nested
  // UpdateButtons from scrolling the list. The explicit call below then refreshes the buttons with
  // the flag down.
  FillingEntry = true;
  EntryEdt->SetTextW(at >= 0 ? AnsiToWide(LstBx->Items->Get(at)) : std::u16string());
  FillingEntry = false;
  UpdateButtons();
  if (EntryEdt->CanFocus()) EntryEdt->SetFocus();
  // With the row's text all selected, typing replaces it at once.
  EntryEdt->SelectAll();
}

void TStrLstEditForm::AddBtnClick(TObject*) {
  // Checked again here because the enabled state holds the rules against duplicates and refused
  // text; a call that does not come from the button must obey them too.
  if (!AddBtn->ReadEnabled()) return;
  const std::string shown = chosenShown();
  if (shown.empty()) return;
  // The text is already in the form the rows use, so no conversion is needed. The index Add
  // returns is used rather than assuming the row went to the end.
  const std::int32_t at = LstBx->Items->Add(shown);
  LstBx->WriteItemIndex(at);
  LstBxClick(LstBx);
}

void TStrLstEditForm::DelBtnClick(TObject*) {
  TStrings& items = *LstBx->Items;
  const std::int32_t at = Chooser ? LstBx->ReadItemIndex() : IndexOfRow(EntryText());
  if (at < 0 || at >= items.GetCount()) return;
  items.Delete(at);
  const std::int32_t n = items.GetCount();
  // Selects the row that moved into the gap, or the new last one: deleting row 1 of 5 selects row
  // 1, deleting row 4 selects row 3, and deleting the only row leaves -1. LstBxClick then puts
  // that row's text in the entry, so Delete can be pressed repeatedly.
  LstBx->WriteItemIndex(n == 0 ? -1 : std::min(at, n - 1));
  LstBxClick(LstBx);
}

void TStrLstEditForm::DelAllBtnClick(TObject*) {
  if (ShowMessageBox(DeleteAllQuestion, mkConfirmation, mbYesNo) != mrYes) return;
  LstBx->Items->Clear();
  // The entry keeps its text, which is no longer listed and may therefore be added again.
  UpdateButtons();
}

// Takes rows in the list's code page and drops the present ones; nothing is merged.
void TStrLstEditForm::replaceRows(const std::vector<std::string>& Rows) {
  TStrings& items = *LstBx->Items;
  items.BeginUpdate();
  items.Clear();
  for (const std::string& row : Rows) items.Add(toShown(row));
  items.EndUpdate();
  UpdateButtons();
}

void TStrLstEditForm::LoadRowsFromText(std::string_view Text) {
  TStringList lines;
  lines.SetTextStr(Text);
  std::vector<std::string> sorted;
  for (std::int32_t i = 0; i < lines.GetCount(); ++i) sorted.push_back(lines.Get(i));
  // Sorting puts equal lines next to each other, so comparing with the last kept row is enough to
  // drop duplicates: "b", "a", "", "b" becomes "a", "b". The order is by bytes, with "B" before
  // "a".
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> rows;
  for (const std::string& line : sorted) {
    if (line.empty() || (Validate && !Validate(line))) continue;
    if (!rows.empty() && rows.back() == line) continue;
    rows.push_back(line);
  }
  replaceRows(rows);
}

std::string TStrLstEditForm::RowsAsText() const {
  std::string text;
  // Each row, the last included, ends with a line break; an empty list gives empty text. The bytes
  // are in the list's code page, which is also how LoadRowsFromText takes them.
  for (const std::string& row : Rows()) {
    text += row;
    text += "\r\n";
  }
  return text;
}

std::string TStrLstEditForm::SuggestedFileName() const {
  std::string name;
  for (char c : const_cast<TStrLstEditForm*>(this)->GetText()) {
    // A plain char may be signed; without the cast, bytes from 128 up would be negative and
    // dropped as control characters. A caption "Words: A/B" yields "Words AB.txt".
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) continue;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) continue;
    name += c;
  }
  return name + ".txt";
}

bool TStrLstEditForm::LoadRowsFromFile(const std::string& FileName) {
  std::string text;
  try {
    TMemory data;
    data.LoadFromFile(FileName);
    text.assign(data.View());
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
  // Reached only after the whole file was read, so a failed read leaves the rows as they were.
  LoadRowsFromText(text);
  return true;
}

bool TStrLstEditForm::SaveRowsToFile(const std::string& FileName) const {
  std::string message;
  if (WriteFileAtomically(FileName, RowsAsText(), nullptr, &message)) return true;
  ShowError(FormatMessage("Cannot write file \"%s\". %s", FileName, message));
  return false;
}

void TStrLstEditForm::LoadBtnClick(TObject*) {
  auto* dialog = new TOpenDialog(nullptr);
  dialog->Options |= OpenOption(ofPathMustExist) | OpenOption(ofFileMustExist);
  const std::string file =
      runFileDialog(dialog, "Load From File", std::string(TextFilesFilter) + "|All files (*.*)|*.*", std::string());
  // An empty name means the dialog was cancelled, and the rows stay.
  if (!file.empty()) LoadRowsFromFile(file);
}

void TStrLstEditForm::SaveBtnClick(TObject*) {
  auto* dialog = new TSaveDialog(nullptr);
  dialog->Options |= OpenOption(ofOverwritePrompt);
  const std::string file = runFileDialog(dialog, "Save To File", TextFilesFilter, SuggestedFileName());
  if (!file.empty()) SaveRowsToFile(file);
}

void TStrLstEditForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // Only OK goes through the checks below. A sender that is not a TDlgButton is treated as OK.
  if (button && button->Kind != dbOK) return;
  // An enabled Add button means the entry holds text that could be added but was not. Any answer
  // but Yes clears ModalResult, which keeps the dialog open.
  if (AddBtn->ReadEnabled()) {
    const std::string question =
        FormatMessage(std::string(OptionalMessages[OptMsgCloseWithoutAdding].Text), chosenShown());
    if (ShowOptionalMessage(question, mkConfirmation, OptMsgCloseWithoutAdding) != mrYes) {
      ModalResult = 0;
      return;
    }
  }
  // The caller's last word, asked after the question above; false keeps the dialog open, and no
  // callback means acceptance.
  if (CheckOK && !CheckOK(*this)) {
    ModalResult = 0;
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowStrLstEditDialog(TStrings& List, const TStrings* Predefined, const std::string& Caption,
                          const TStrLstSetupProc& SetupProc, const TStrLstCheckOKProc& CheckOKProc,
                          const TStrLstValidateProc& ValidateProc, bool ShowFileButtons, std::int32_t HelpId,
                          std::int32_t Lang, const std::string& LabelText) {
  auto* form = CreateForm<TStrLstEditForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(List, Predefined, Caption, ValidateProc, ShowFileButtons, HelpId, Lang, LabelText);
    form->CheckOK = CheckOKProc;
    // Runs after Setup has filled the controls, so the caller can adjust the finished form before
    // it is shown.
    if (SetupProc) SetupProc(*form);
    ok = form->RunModal() == 1;
    if (ok) {
      // The caller's list is untouched until here, so Cancel needs no undo. Rows converts the
      // strings back to the list's code page, and must be called before the form is freed.
      List.BeginUpdate();
      List.Clear();
      for (const std::string& row : form->Rows()) List.Add(row);
      List.EndUpdate();
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
