// The book editor and address chooser.
#include "printing/EditAddrBook.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/Exceptions.h"

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"
#include "printing/EditAddr.h"
#include "printing/ImportCSV.h"
#include "printing/ManageAddrBooks.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/Menus.h"

namespace {

// Serves two dialogs with one form: editing the addresses of one book, and choosing addresses from
// a list of books. Setup fixes the mode, ReadBook loads BookPath into Entries, and ListEntries
// shows Entries row for row, so a list index is also an index into Entries. New, Modify, Delete
// and the imports change Entries in memory only; OK writes them to the file in edit mode, or
// copies the selected ones to Chosen in choose mode. Importing from a book runs a second form of
// this class in choose mode.
const char* const NoAddressBooksText = "(No Address Books available)";
const char* const NoAddressesText = "(No Addresses in this Address Book)";

// GetKeyState sets the high bit while a key is down, which makes its result negative.
bool keyHeld(int Key) { return GetKeyState(Key) < 0; }

// Brings a path to one spelling for comparison, so that "a/../b.x" and "b.x" match. The error_code
// overload reports failure without throwing, and the path is then used as given.
std::string pathOf(const std::string& Path) {
  std::error_code error;
  const std::string canonical = std::filesystem::weakly_canonical(Path, error).string();
  return error ? Path : canonical;
}

}  // namespace

const TClassInfo& TEditAddrBookFrm::StaticClass() {
  static const TClassInfo info{"TEditAddrBookFrm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEditAddrBookFrm::TEditAddrBookFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("BookCmbBxChange", TNotifyEvent([this](TObject*) { ReadBook(); }));
  RegisterMethod("ManageBtnClick", TNotifyEvent([this](TObject*) {
    RunAddressBookManager();
    // The manager may have changed the set of books. The combo box is rebuilt first because
    // ReadBook takes the path from its index.
    RefreshBooks();
    ReadBook();
  }));
  RegisterMethod("AddrLstBxClick", TNotifyEvent([this](TObject*) { UpdateSelectedAddress(); }));
  RegisterMethod("AddrLstBxDblClick", TNotifyEvent([this](TObject*) {
    if (Entries.empty()) return;
    // The null sender fails the button cast in DlgButtonClick and so takes the OK branch.
    if (ChooseMode) DlgButtonClick(nullptr);  // as OK
    else ModifyClick();
  }));
  RegisterMethod("NewBtnClick", TNotifyEvent([this](TObject*) { NewClick(); }));
  RegisterMethod("ModifyBtnClick", TNotifyEvent([this](TObject*) { ModifyClick(); }));
  RegisterMethod("DeleteBtnClick", TNotifyEvent([this](TObject*) { DeleteClick(); }));
  RegisterMethod("ImportBtnClick", TNotifyEvent([this](TObject*) {
    // The button's lower left corner in screen coordinates, so the menu drops below it.
    const POINT at = ImportBtn->ClientToScreenPoint(POINT{0, ImportBtn->ReadHeight()});
    ImportMenu->DropControl = ImportBtn;
    ImportMenu->Popup(at.x, at.y);
  }));
}

TEditAddrBookFrm::~TEditAddrBookFrm() {
  if (App) App->RemoveWindowHook(this);
}

void TEditAddrBookFrm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  BookCmbBx = FindComponentAs<TComboBox>("BookCmbBx");
  AddrLstBx = FindComponentAs<TListBox>("AddrLstBx");
  SelAddrMemo = FindComponentAs<TMemoW>("SelAddrMemo");
  ManageBtn = FindComponentAs<TButton>("ManageBtn");
  NewBtn = FindComponentAs<TButton>("NewBtn");
  ModifyBtn = FindComponentAs<TButton>("ModifyBtn");
  DeleteBtn = FindComponentAs<TButton>("DeleteBtn");
  ImportBtn = FindComponentAs<TButton>("ImportBtn");
  ImportMenu = new TPopupMenu(this);
  const auto item = [this](const char* Caption, std::function<void()> Action) {
    auto* i = new TMenuItem(ImportMenu);
    i->WriteCaption(Caption);
    // Action is captured by value because the handler outlives this lambda's call.
    i->OnClick = [Action](TObject*) { Action(); };
    ImportMenu->Items->Add(i);
  };
  item("From another &Quillora Address Book...", [this] { ImportFromBook(); });
  item("From a CSV file...", [this] { ImportFromCsv(); });
}

void TEditAddrBookFrm::Setup(const std::string& ABookPath, bool AMultiSelect, bool AChooseMode,
                             const std::string& AExcludedBook) {
  BookPath = ABookPath;
  // Editing a book always allows multiple selection, whatever the caller passed.
  MultiSelect = AMultiSelect || !AChooseMode;
  ChooseMode = AChooseMode;
  ExcludedBook = AExcludedBook;
  AddrLstBx->WriteMultiSelect(MultiSelect);
  AddrLstBx->CtrlASelectsAll = MultiSelect;
  auto* hint = FindComponentAs<TControl>("MultiHintLbl");
  if (!MultiSelect) {
    hint->WriteVisible(false);
    // With the hint hidden, the list grows by two rows.
    AddrLstBx->WriteHeight(AddrLstBx->ReadHeight() + 2 * AddrLstBx->ReadItemHeight());
  }
  // Hidden while a manager is already open, so this form cannot start another on top of it.
  ManageBtn->WriteVisible(!AddressBookManagerOpen());
  for (TButton* b : {NewBtn, ModifyBtn, DeleteBtn, ImportBtn}) b->WriteVisible(!ChooseMode);
  if (ChooseMode) {
    SetText(MultiSelect ? "Choose Addresses" : "Choose Address From Address Book");
    // Without a path from the caller, choosing starts in the book stored by the last OK in choose
    // mode.
    if (BookPath.empty()) BookPath = DecodeFolderPath(Options.Internal.Envelopes.LastAddrBook);
    RefreshBooks();
    if (App)
      App->AddWindowHook(
          [this](TMessage& M) {
            // On activation both the book list and the addresses are read again, since files may
            // have changed meanwhile. Edit mode installs no such hook, because reading again would
            // discard unsaved changes in Entries.
            if (M.Msg == WM_ACTIVATEAPP && M.WParam) {
              RefreshBooks();
              ReadBook();
            }
            return false;
          },
          this);
  } else {
    SetText(FormatMessage("Edit Address Book - %s", AddressBookDisplayName(BookPath).c_str()));
    auto* panel = FindComponentAs<TControl>("BookPanel");
    auto* main = FindComponentAs<TControl>("MainPanel");
    panel->WriteVisible(false);
    // The main panel takes the place of the hidden book panel, and the form loses the same height.
    main->WriteTop(main->ReadTop() - panel->ReadHeight());
    WriteClientHeight(ReadClientHeight() - panel->ReadHeight());
    if (Buttons) Buttons->RebuildButtons();  // the row follows the new bottom
  }
  // Runs after the mode and the combo box are set: choose mode takes the path from the combo box,
  // edit mode uses BookPath as given.
  ReadBook();
  // Choosing starts at the address chosen last.
  if (ChooseMode) {
    // If the book has no address of this name, the selection made by ReadBook stays.
    const std::u16string last = Utf8ToWide(Options.Internal.Envelopes.LastAddr);
    for (const TEnvAddress& e : Entries)
      if (!last.empty() && e.Name == last) selectAlone(last);
  }
}

void TEditAddrBookFrm::RefreshBooks() {
  if (!ChooseMode) return;
  const std::int32_t shown = BookCmbBx->GetItemIndex();
  // The shown book is remembered by path before Books is cleared. When no valid row is shown, as
  // on the first call, BookPath decides.
  const std::string keep =
      shown >= 0 && static_cast<std::size_t>(shown) < Books.size() ? Books[static_cast<std::size_t>(shown)] : BookPath;
  Books.clear();
  // Both sides are compared in canonical form, so the excluded book is recognised under another
  // spelling of its path.
  const std::string excluded = ExcludedBook.empty() ? std::string() : pathOf(ExcludedBook);
  for (const std::string& b : ListAddressBooks())
    if (excluded.empty() || pathOf(b) != excluded) Books.push_back(b);
  BookCmbBx->Items->Clear();
  // The first book is selected if the remembered one is no longer listed.
  std::int32_t index = 0;
  for (std::size_t i = 0; i < Books.size(); ++i) {
    BookCmbBx->Items->Add(AddressBookDisplayName(Books[i]));
    if (pathOf(Books[i]) == pathOf(keep)) index = static_cast<std::int32_t>(i);
  }
  // The placeholder takes row 0 while Books stays empty; ReadBook's range check turns that row
  // into an empty path.
  if (Books.empty()) BookCmbBx->Items->Add(NoAddressBooksText);
  BookCmbBx->SetItemIndex(index);
  BookCmbBx->WriteEnabled(!Books.empty());
}

void TEditAddrBookFrm::ReadBook() {
  if (ChooseMode) {
    const std::int32_t i = BookCmbBx->GetItemIndex();
    BookPath = i >= 0 && static_cast<std::size_t>(i) < Books.size() ? Books[static_cast<std::size_t>(i)] : std::string();
  }
  // Entries is emptied first, so an empty path leaves an empty list and not the previous book's
  // addresses.
  Entries.clear();
  std::string error;
  if (!BookPath.empty() && !ReadAddressBook(BookPath, Entries, &error))
    ShowError(FormatMessage("Cannot read the address book \"%s\": %s", BookPath.c_str(), error.c_str()));
  ListEntries({});
}

void TEditAddrBookFrm::ListEntries(const std::vector<std::u16string>& Selected) {
  // An empty Selected means keep the current selection. It has to be read before Clear, which
  // drops it along with the rows.
  const std::vector<std::u16string> keep = Selected.empty() ? selectedNames() : Selected;
  AddrLstBx->Items->Clear();
  for (const TEnvAddress& e : Entries) AddrLstBx->Items->Add(WideToUtf8(e.Name));
  const bool none = Entries.empty();
  // The placeholder tells a missing book from an empty one. It has no entry behind it, so the list
  // is disabled along with it.
  if (none) AddrLstBx->Items->Add(ChooseMode && Books.empty() ? NoAddressBooksText : NoAddressesText);
  AddrLstBx->WriteEnabled(!none);
  ModifyBtn->WriteEnabled(!none);
  DeleteBtn->WriteEnabled(!none);
  // Only choosing needs an entry for OK; in edit mode an emptied book can still be saved.
  if (ChooseMode && Buttons && Buttons->ButtonsByKind[dbOK]) Buttons->ButtonsByKind[dbOK]->WriteEnabled(!none);
  bool any = false;
  for (std::size_t i = 0; i < Entries.size(); ++i)
    if (std::find(keep.begin(), keep.end(), Entries[i].Name) != keep.end()) {
      if (MultiSelect) AddrLstBx->SetSelected(static_cast<std::int32_t>(i), true);
      // Every match is selected in a multiple selection, but the item index goes to the first.
      // Keeping B and D of A, B, C, D selects rows 1 and 3 and puts the index on row 1.
      if (!any) AddrLstBx->WriteItemIndex(static_cast<std::int32_t>(i));
      any = true;
    }
  // When no kept name is found, the first entry is selected, so a list with entries starts with a
  // selection.
  if (!any && !none) {
    AddrLstBx->WriteItemIndex(0);
    if (MultiSelect) AddrLstBx->SetSelected(0, true);
  }
  UpdateSelectedAddress();
}

std::vector<std::u16string> TEditAddrBookFrm::selectedNames() {
  std::vector<std::u16string> names;
  // The only row is then a placeholder without an entry.
  if (Entries.empty()) return names;
  // Bounded by both counts, because ReadBook replaces Entries while the list still holds the old
  // rows.
  for (std::int32_t i = 0; i < AddrLstBx->Items->GetCount() && static_cast<std::size_t>(i) < Entries.size(); ++i)
    if (MultiSelect ? AddrLstBx->GetSelected(i) : AddrLstBx->ReadItemIndex() == i)
      names.push_back(Entries[static_cast<std::size_t>(i)].Name);
  return names;
}

void TEditAddrBookFrm::UpdateSelectedAddress() {
  const std::int32_t focused = AddrLstBx->ReadItemIndex();
  // The address is shown only for a single selected entry; with none or several the memo is
  // emptied and disabled.
  const bool one = !Entries.empty() && (MultiSelect ? AddrLstBx->GetSelCount() == 1 : focused >= 0);
  // In a multiple selection the focused row need not be the selected one: with focus on row 2 and
  // only row 0 selected, the loop below changes shown to 0.
  std::int32_t shown = focused;
  if (one && MultiSelect)
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(Entries.size()); ++i)
      if (AddrLstBx->GetSelected(i)) shown = i;
  const bool valid = one && shown >= 0 && static_cast<std::size_t>(shown) < Entries.size();
  SelAddrMemo->SetTextW(valid ? Entries[static_cast<std::size_t>(shown)].Address : std::u16string());
  SelAddrMemo->WriteEnabled(valid);
}

void TEditAddrBookFrm::selectAlone(const std::u16string& Name) {
  if (MultiSelect)
    for (std::int32_t i = 0; i < AddrLstBx->Items->GetCount(); ++i) AddrLstBx->SetSelected(i, false);
  // A nonempty argument makes ListEntries ignore the current selection. A name that is not found
  // selects the first row.
  ListEntries({Name});
}

void TEditAddrBookFrm::mergeAndSelect(const std::u16string& Name) {
  MergeAddresses(Entries);
  AddrLstBx->Items->Clear();  // the old selection no longer applies
  selectAlone(Name);
}

void TEditAddrBookFrm::NewClick() {
  std::u16string name, address;
  // Only fills the parameter: with ChooseBook false the dialog offers no book, and the entry goes
  // into the one being edited.
  std::string book;
  if (!ShowEditAddressDialog(name, address, book, false)) return;
  Entries.push_back({name, address});
  // The merge may rename the entry: it is the last one with this address.
  MergeAddresses(Entries);
  // An entry matches if it has this address and either the plain name or the name followed by "
  // (". For "Ann", "Ann (2)" matches but "Anna" does not. The loop runs to the end, so the last
  // match wins.
  std::u16string shown = name;
  for (const TEnvAddress& e : Entries)
    if (e.Address == address && (e.Name == name || e.Name.rfind(name + u" (", 0) == 0)) shown = e.Name;
  AddrLstBx->Items->Clear();
  selectAlone(shown);
}

void TEditAddrBookFrm::ModifyClick() {
  // With Ctrl or Shift held, a double click belongs to selecting several rows and must not open
  // the editor.
  if (keyHeld(VK_CONTROL) || keyHeld(VK_SHIFT)) return;
  const std::int32_t i = AddrLstBx->ReadItemIndex();
  if (i < 0 || static_cast<std::size_t>(i) >= Entries.size()) return;
  TEnvAddress& e = Entries[static_cast<std::size_t>(i)];
  // The dialog works on copies, so Cancel leaves the entry unchanged. The reference e must not be
  // used after the erase below.
  std::u16string name = e.Name, address = e.Address;
  std::string book;
  if (!ShowEditAddressDialog(name, address, book, false)) return;
  // The entry keeps its place until the merge; then it is found by its address.
  Entries.erase(Entries.begin() + i);
  // The changed entry goes in at the front, not back at index i; its final row is whatever the
  // merge gives it.
  Entries.insert(Entries.begin(), TEnvAddress{name, address});
  MergeAddresses(Entries);
  std::u16string shown = name;
  for (const TEnvAddress& x : Entries)
    if (x.Address == address && (x.Name == name || x.Name.rfind(name + u" (", 0) == 0)) shown = x.Name;
  AddrLstBx->Items->Clear();
  selectAlone(shown);
}

void TEditAddrBookFrm::DeleteClick() {
  if (Entries.empty()) return;
  if (ShowOptionalMessage(std::string(OptionalMessages[21].Text), mkConfirmation, 21) != mrYes) return;
  // The first deleted index is where the next remaining entry ends up. Deleting rows 1 and 2 of
  // five selects the former row 3; deleting the last of three gives 2, which the clamp below
  // lowers to 1.
  std::int32_t first = -1;
  TEnvAddressList kept;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(Entries.size()); ++i) {
    const bool selected = MultiSelect ? AddrLstBx->GetSelected(i) : AddrLstBx->ReadItemIndex() == i;
    if (selected && first < 0) first = i;
    if (!selected) kept.push_back(Entries[static_cast<std::size_t>(i)]);
  }
  Entries = std::move(kept);
  AddrLstBx->Items->Clear();
  // Handled apart, since the clamp below needs at least one entry.
  if (Entries.empty()) {
    ListEntries({});
    return;
  }
  selectAlone(Entries[static_cast<std::size_t>(std::clamp<std::int32_t>(first, 0, Entries.size() - 1))].Name);
}

void TEditAddrBookFrm::ImportFromBook() {
  // A single book can only be the one being edited, which the chooser would leave out.
  if (ListAddressBooks().size() <= 1) {
    ShowInformation(
        "Sorry but no other Quillora Address Book is available. Note that you can only import addresses from "
        "proprietary Quillora Address Books.");
    return;
  }
  TEnvAddressList chosen;
  if (!ShowEditAddressBookDialog(BookPath, chosen, true) || chosen.empty()) return;
  // Name and address are noted before the merge, which may rename the entry; the address then
  // helps to find it again.
  const std::u16string last = chosen.back().Name;
  const std::u16string lastAddress = chosen.back().Address;
  Entries.insert(Entries.end(), chosen.begin(), chosen.end());
  MergeAddresses(Entries);
  std::u16string shown = last;
  for (const TEnvAddress& e : Entries)
    if (e.Address == lastAddress && (e.Name == last || e.Name.rfind(last + u" (", 0) == 0)) shown = e.Name;
  AddrLstBx->Items->Clear();
  selectAlone(shown);
}

void TEditAddrBookFrm::ImportFromCsv() {
  std::string file;
  // Without a file chooser installed, or when it returns false, nothing is imported and no message
  // appears.
  if (!(AddressBookHooks().ChooseCsvFile && AddressBookHooks().ChooseCsvFile(file))) return;
  TEnvAddressList imported;
  if (!ImportCsvAddresses(file, imported)) return;
  // Counted before the merge, so the message gives the number of addresses read from the file, not
  // the rows added to the list. An import of zero is reported too.
  const std::size_t count = imported.size();
  if (count > 0) {
    const TEnvAddress last = imported.back();
    Entries.insert(Entries.end(), imported.begin(), imported.end());
    MergeAddresses(Entries);
    std::u16string shown = last.Name;
    for (const TEnvAddress& e : Entries)
      if (e.Address == last.Address && (e.Name == last.Name || e.Name.rfind(last.Name + u" (", 0) == 0))
        shown = e.Name;
    AddrLstBx->Items->Clear();
    selectAlone(shown);
  }
  ShowInformation(FormatMessage("Imported %d address(es).", static_cast<int>(count)));
}

void TEditAddrBookFrm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind != dbOK) {
    TStdDlgForm::DlgButtonClick(Sender);
    return;
  }
  if (ChooseMode) {
    if (Entries.empty()) {
      ModalResult = 0;
      return;
    }
    Chosen.clear();
    const std::vector<std::u16string> names = selectedNames();
    // Going through Entries keeps the chosen addresses in list order.
    for (const TEnvAddress& e : Entries)
      if (std::find(names.begin(), names.end(), e.Name) != names.end()) Chosen.push_back(e);
    Options.Internal.Envelopes.LastAddrBook = EncodeFolderPath(BookPath);
    // Only a single choice is remembered as the last address; a multiple one leaves the earlier
    // value in place.
    if (Chosen.size() == 1) Options.Internal.Envelopes.LastAddr = WideToUtf8(Chosen[0].Name);
  } else {
    std::string error;
    if (!WriteAddressBook(BookPath, Entries, &error)) {
      // A failed save keeps the form open, so the changes in Entries are not lost and OK can be
      // tried again.
      ModalResult = 0;
      ShowError(FormatMessage("Cannot save the address book \"%s\": %s", BookPath.c_str(), error.c_str()));
      return;
    }
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

void EditAddressBook(const std::string& FileName) {
  auto* form = CreateForm<TEditAddrBookFrm>(nullptr);
  try {
    // Edit mode with multiple selection; no book is excluded, as the book list is hidden.
    form->Setup(FileName, true, false, std::string());
    form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
}

bool ShowEditAddressBookDialog(const std::string& ExcludedBook, TEnvAddressList& Addresses, bool MultiSelect) {
  auto* form = CreateForm<TEditAddrBookFrm>(nullptr);
  bool ok = false;
  try {
    form->Setup(std::string(), MultiSelect, true, ExcludedBook);
    ok = form->RunModal() == mrOk;
    // Copied before the form is freed; on Cancel the caller's list stays as it was.
    if (ok) Addresses = form->Chosen;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  // The emptiness test lets a caller rely on at least one address when the result is true.
  return ok && !Addresses.empty();
}
