// The index entry dialog.
#include "ui/dialogs/index/XE.h"

#include <algorithm>
#include <vector>

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/IndexInstructions.h"
#include "platform/nls/CodePages.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"

namespace {

// Edits one index entry: Setup spreads an XE instruction over the controls, Check tests them when
// a marking button is pressed, and Instruction builds the new text from them. Three radio buttons
// hold the reference type, and entering the cross-reference or bookmark field selects its button,
// so the type follows the field in use. The outcome travels in ModalResult, mrOk for one entry and
// mrAll for "Mark All"; ShowXEDialog replaces the caller's instruction only for these two.
constexpr std::int32_t HelpMark = 37650, HelpModify = 37651;

bool isBlank(char16_t C) { return C == u' ' || C == u'\t' || C == u'\u00A0'; }

std::u16string trimmed(const std::u16string& Text) {
  const auto first = std::find_if_not(Text.begin(), Text.end(), isBlank);
  // The base of the reverse iterator points just past the last character that is not blank. In a
  // blank text first is the end and last the beginning, so the test below gives an empty result.
  const auto last = std::find_if_not(Text.rbegin(), Text.rend(), isBlank).base();
  return first < last ? std::u16string(first, last) : std::u16string();
}

std::string trimmed(const std::string& Text) {
  // The 8-bit variant strips spaces and tabs only, not no-break spaces.
  const std::size_t first = Text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return Text.substr(first, Text.find_last_not_of(" \t") - first + 1);
}

// The names of the document's own bookmarks (not the hidden ones), sorted.
std::vector<std::string> bookmarkNames(TDoc& Doc) {
  // The field list must be current before it is walked, as bookmarks are found there by their
  // kind.
  Doc.UpdateFieldIndex();
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    const TField* f = Doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindBookmark && !f->IsPrivateBookmark() && !IsPrivateBookmarkName(f->Instruction))
      names.push_back(WideToAnsi(f->Instruction, 1252));
  }
  std::sort(names.begin(), names.end(), [](const std::string& A, const std::string& B) {
    return LocaleCompareText(A, B) < 0;
  });
  // unique removes only neighbours that are equal, so it relies on the sort before it.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

const TClassInfo& TXEForm::StaticClass() {
  static const TClassInfo info{"TXEForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TXEForm::TXEForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("RadBtnEnter", TNotifyEvent([this](TObject* s) { RadBtnEnter(s); }));
  RegisterMethod("CrossRefEdtEnter", TNotifyEvent([this](TObject* s) { CrossRefEdtEnter(s); }));
  RegisterMethod("BookmarkCmbBxEnter", TNotifyEvent([this](TObject* s) { BookmarkCmbBxEnter(s); }));
  RegisterMethod("MarkBtnClick", TNotifyEvent([this](TObject* s) { MarkBtnClick(s); }));
}

void TXEForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  XEEdt = FindComponentAs<TEditW>("XEEdt");
  Ref1Btn = FindComponentAs<TRadioButton>("Ref1Btn");
  Ref2Btn = FindComponentAs<TRadioButton>("Ref2Btn");
  CrossRefEdt = FindComponentAs<TEditW>("CrossRefEdt");
  Ref3Btn = FindComponentAs<TRadioButton>("Ref3Btn");
  BookmarkCmbBx = FindComponentAs<TComboBox>("BookmarkCmbBx");
  BChkBx = FindComponentAs<TCheckBox>("BChkBx");
  IChkBx = FindComponentAs<TCheckBox>("IChkBx");
  MarkAllBtn = FindComponentAs<TButton>("MarkAllBtn");
  WriteActiveControl(XEEdt);
}

void TXEForm::Setup(TDoc& ADoc, const std::u16string& Instruction, std::int32_t AMode) {
  Doc = &ADoc;
  Mode = AMode;
  // 1.
  SetText(Mode == XEModify ? "Modify Index Entry" : "Mark Index Entry");
  SetHelpId(Mode == XEModify ? HelpModify : HelpMark);
  BookmarkCmbBx->Items->Clear();
  for (const std::string& name : bookmarkNames(ADoc)) BookmarkCmbBx->Items->Add(name);
  // The button can be absent, so both branches below test it before use.
  TDlgButton* ok = Buttons->ButtonsByKind[dbOK];
  if (Mode == XEModify) {
    // OK takes the place of "Mark All", which is not offered.
    MarkAllBtn->WriteVisible(false);
    if (ok) {
      ok->SetText("OK");
      // Only the position comes from "Mark All"; the button keeps its own size.
      ok->SetBounds(MarkAllBtn->Left, MarkAllBtn->Top, ok->Width, ok->Height);
    }
  } else if (ok) {
    ok->SetText("Mark");
  }
  // 2.
  TXEOptions options;
  ParseXEInstruction(Instruction, options);
  XEEdt->SetTextW(options.Text);
  // Just one reference type can be shown: a cross-reference wins over a bookmark, and with neither
  // the entry refers to the current page.
  if (!options.SeeAlso.empty()) {
    Ref2Btn->WriteChecked(true);
    CrossRefEdt->SetTextW(options.SeeAlso);
  } else {
    // Gives the user the usual beginning of a cross-reference to type after.
    CrossRefEdt->SetTextW(u"See ");
    if (!options.Bookmark.empty()) {
      Ref3Btn->WriteChecked(true);
      BookmarkCmbBx->SetText(options.Bookmark);
    } else {
      Ref1Btn->WriteChecked(true);
    }
  }
  BChkBx->WriteChecked(options.Bold != 0);
  IChkBx->WriteChecked(options.Italic != 0);
}

// Moves the focus on to the field that belongs to the button. That field's own enter handler
// selects the button if it is not selected yet, and moves no focus itself, so the two do not chase
// each other.
void TXEForm::RadBtnEnter(TObject* Sender) {
  if (Sender == Ref2Btn) CrossRefEdt->SetFocus();
  else if (Sender == Ref3Btn) BookmarkCmbBx->SetFocus();
}

void TXEForm::CrossRefEdtEnter(TObject*) {
  if (!Ref2Btn->ReadChecked()) Ref2Btn->WriteChecked(true);
}

void TXEForm::BookmarkCmbBxEnter(TObject*) {
  if (!Ref3Btn->ReadChecked()) Ref3Btn->WriteChecked(true);
}

// Tests run in order and stop at the first failure, which is reported with the focus set to the
// control concerned. All is true for "Mark All", which demands the "Current page" type.
bool TXEForm::Check(bool All) {
  auto refuse = [](const char* Message, TWinControl* Control) {
    ShowInformation(Message);
    if (Control->CanFocus()) Control->SetFocus();
    return false;
  };
  // 1.
  if (All && !Ref1Btn->ReadChecked())
    return refuse("This command is available only when the reference type is \"Current page\".", Ref1Btn);
  // 2.
  const std::u16string entry = trimmed(XEEdt->GetTextW());
  if (entry.empty()) return refuse("The entry is empty.", XEEdt);
  // 3.
  if (!IsValidIndexEntryText(entry)) return refuse("Invalid entry text.", XEEdt);
  // 4.
  if (Ref2Btn->ReadChecked() && CrossRefEdt->GetTextW().empty())
    return refuse("The cross-reference is empty.", CrossRefEdt);
  // 5.
  if (Ref3Btn->ReadChecked()) {
    // The bookmark name is trimmed here just as in Instruction, so the name tested is the name
    // written.
    const std::string name = trimmed(BookmarkCmbBx->GetText());
    if (name.empty()) return refuse("No bookmark name.", BookmarkCmbBx);
    // An unknown name is a question, not a refusal: on Yes the check goes on and the name is kept.
    // Page 1252 matches the conversion used to fill the list.
    if (!Doc || !Doc->BookmarkExists(AnsiToWide(name, 1252), nullptr)) {
      const std::string question = FormatMessage(
          "There is no bookmark with name \"%s\" in the active document. Are you sure that you want the index "
          "entry to refer to this bookmark name?",
          name);
      if (ShowMessageBox(question, mkConfirmation, mbYesNo) != mrYes) {
        if (BookmarkCmbBx->CanFocus()) BookmarkCmbBx->SetFocus();
        return false;
      }
    }
  }
  return true;
}

std::u16string TXEForm::Instruction() {
  TXEOptions options;
  options.Text = XEEdt->GetTextW();
  options.SeeAlso = CrossRefEdt->GetTextW();
  options.Bookmark = trimmed(BookmarkCmbBx->GetText());
  options.Bold = BChkBx->ReadChecked() ? 1 : 0;
  options.Italic = IChkBx->ReadChecked() ? 1 : 0;
  // The cross-reference and bookmark texts are both passed along whatever is selected; this value
  // carries the chosen type.
  const TXEReference reference = Ref2Btn->ReadChecked()   ? xrCrossReference
                                 : Ref3Btn->ReadChecked() ? xrPageRange
                                                          : xrCurrentPage;
  std::u16string instruction;
  BuildXEInstruction(options, reference, instruction);
  return instruction;
}

void TXEForm::MarkBtnClick(TObject* Sender) {
  // Any sender other than "Mark All" means a single entry, which is how DlgButtonClick can use
  // this method for OK.
  const bool all = Sender == MarkAllBtn;
  // 6.
  ModalResult = Check(all) ? (all ? mrAll : mrOk) : 0;
}

void TXEForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // Buttons of another kind, such as Cancel, skip the checks.
  if (button && button->Kind != dbOK) return;
  MarkBtnClick(Sender);
}

// Returns mrOk or mrAll with Instruction rebuilt, or mrCancel with it unchanged for every other
// answer.
std::int32_t ShowXEDialog(TDoc& Doc, std::u16string& Instruction, std::int32_t Mode) {
  auto* form = CreateForm<TXEForm>(nullptr);
  std::int32_t result = mrCancel;
  try {
    form->Setup(Doc, Instruction, Mode);
    const TModalResultValue answer = form->RunModal();
    if (answer == mrOk || answer == mrAll) {
      result = answer;
      // Built while the form still exists, since the text comes from its controls.
      Instruction = form->Instruction();
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return result;
}
