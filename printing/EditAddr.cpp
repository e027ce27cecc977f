// The address editor.
#include "printing/EditAddr.h"

#include "core/ui/MessageBox.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"
#include "printing/AddressBook.h"
#include "printing/ManageAddrBooks.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"

namespace {
// Edits one address's title and text and, on request, picks its book. ShowEditAddressDialog
// creates the form, Setup fills it, and DlgButtonClick checks the input and stores it in the
// form's fields, which reach the caller only on OK. RefreshBooks fills Books and the combo box in
// the same order, so an item index is also an index into Books.
const char* const NoBooksText = "(No Address Books available)";
}

const TClassInfo& TEditAddrForm::StaticClass() {
  static const TClassInfo info{"TEditAddrForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEditAddrForm::TEditAddrForm(TComponent* AOwner) : TStdDlgForm(AOwner) {}

TEditAddrForm::~TEditAddrForm() {
  // The hook's lambda captures this form, so it has to be gone before the form is.
  if (App) App->RemoveWindowHook(this);
}

void TEditAddrForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  BookCmbBx = FindComponentAs<TComboBox>("BookCmbBx");
  TitleEdt = FindComponentAs<TEditW>("TitleEdt");
  AddrMemo = FindComponentAs<TMemoW>("AddrMemo");
  FindComponentAs<TLabel>("ExampleLbl")->SetText("Didav T Rovurar\r\n202N 1620 W\r\nEAST POINT UTAH 84015\r\nUSA");
}

void TEditAddrForm::Setup(const std::u16string& AName, const std::u16string& AAddress, const std::string& ABookPath,
                          bool AChooseBook) {
  ChooseBook = AChooseBook;
  BookPath = ABookPath;
  SetText(AName.empty() ? "New Address" : "Modify Address");
  TitleEdt->SetTextW(AName);
  AddrMemo->SetTextW(AAddress);
  auto* panel = FindComponentAs<TControl>("BookPanel");
  auto* main = FindComponentAs<TControl>("MainPanel");
  // Without a book to choose, the main panel rises and the form shrinks by the panel's height:
  // with a panel of 40, a client height of 300 becomes 260.
  if (!ChooseBook) {
    panel->WriteVisible(false);
    main->WriteTop(main->ReadTop() - panel->ReadHeight());
    WriteClientHeight(ReadClientHeight() - panel->ReadHeight());
    if (Buttons) Buttons->RebuildButtons();  // the row follows the new bottom
    return;
  }
  RefreshBooks();
  if (App)
    App->AddWindowHook(
        [this](TMessage& M) {
          // A nonzero WParam means the application is being activated; books may have come or gone
          // while another program was in front.
          if (M.Msg == WM_ACTIVATEAPP && M.WParam) RefreshBooks();
          return false;
        },
        this);
}

void TEditAddrForm::RefreshBooks() {
  if (!ChooseBook) return;
  // The choice is remembered as a path, since its index may mean another book once the list is
  // reloaded. On the first call Books is empty and Setup's path is used.
  const std::string chosen = BookCmbBx->GetItemIndex() >= 0 && !Books.empty()
                                 ? Books[static_cast<std::size_t>(BookCmbBx->GetItemIndex())]
                                 : BookPath;
  Books = ListAddressBooks();
  BookCmbBx->Items->Clear();
  // Index 0 stands when the remembered book is gone, and also selects the placeholder when there
  // are no books.
  std::int32_t index = 0;
  for (std::size_t i = 0; i < Books.size(); ++i) {
    BookCmbBx->Items->Add(AddressBookDisplayName(Books[i]));
    if (Books[i] == chosen) index = static_cast<std::int32_t>(i);
  }
  if (Books.empty()) BookCmbBx->Items->Add(NoBooksText);
  BookCmbBx->SetItemIndex(index);
  BookCmbBx->WriteEnabled(!Books.empty());
  if (Buttons && Buttons->ButtonsByKind[dbOK]) Buttons->ButtonsByKind[dbOK]->WriteEnabled(!Books.empty());
}

void TEditAddrForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // A sender that is no TDlgButton gives null here and is handled as OK.
  if (button && button->Kind != dbOK) {
    TStdDlgForm::DlgButtonClick(Sender);
    return;
  }
  const std::u16string title = TitleEdt->GetTextW();
  std::u16string address = AddrMemo->GetTextW();
  // Line breaks are left out for the check, so an address of blank lines alone counts as empty,
  // while spaces still count as text.
  std::u16string bare;
  for (char16_t c : address)
    if (c != u'\r' && c != u'\n') bare += c;
  const auto refuse = [this](const char* Message, TWinControl* Control) {
    // A zero ModalResult keeps the dialog open for correction.
    ModalResult = 0;
    ShowInformation(Message);
    if (Control->CanFocus()) Control->SetFocus();
  };
  if (title.empty()) return refuse("Please specify address title.", TitleEdt);
  if (bare.empty()) return refuse("Please specify address.", AddrMemo);
  Name = title;
  Address = KeepBlankAddressLines(address);
  if (ChooseBook) {
    const std::int32_t i = BookCmbBx->GetItemIndex();
    if (i < 0 || static_cast<std::size_t>(i) >= Books.size()) return;
    BookPath = Books[static_cast<std::size_t>(i)];
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowEditAddressDialog(std::u16string& Name, std::u16string& Address, std::string& BookPath, bool ChooseBook) {
  auto* form = CreateForm<TEditAddrForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Name, Address, BookPath, ChooseBook);
    ok = form->RunModal() == mrOk;
    if (ok) {
      Name = form->Name;
      Address = form->Address;
      BookPath = form->BookPath;
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
