// The address book manager, the books of the folder, and the questions around them.
#include "printing/ManageAddrBooks.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/Exceptions.h"
#include <filesystem>
#include <fstream>

#include "core/containers/StringList.h"
#include "core/settings/Options.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "platform/nls/CodePages.h"
#include "platform/shell/Shell.h"
#include "platform/window/CommDlg.h"
#include "platform/window/WinUser.h"
#include "printing/AddressBook.h"
#include "printing/EditAddr.h"
#include "printing/EditAddrBook.h"
#include "ui/commands/CommandRunners.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"

namespace fs = std::filesystem;

namespace {

// Keeps the address books, the "*.txt" files under one folder, and lets the user create, edit,
// delete and pick them. Every listing starts at AddressBookFolder, which creates the folder when
// needed, and goes through ListAddressBooks, so the disk is the only record of which books exist.
// The manager form copies that list into Books, whose order matches the rows of its list box; a
// row index is therefore also an index into Books. The desktop's choosers are reached through
// AddressBookHooks, and InstallAddressBooks hands the entry points to the command runners.
bool managerOpen = false;

// Resolves links and dots for the part of the path that exists and keeps the rest, so a book about
// to be created can be compared too. On an error the path comes back unchanged.
std::string canonical(const std::string& Path) {
  std::error_code error;
  const fs::path p = fs::weakly_canonical(fs::path(Path), error);
  return error ? Path : p.string();
}

HWND ownerWindow() { return App ? App->OwnerWindow() : nullptr; }

// The desktop's save chooser for a new book.
bool chooseNewBook(const std::string& Folder, const std::string& Proposed, std::string& File) {
  // The filter is pairs of label and pattern, each ended by a zero. The literal's own closing zero
  // adds the second one that marks the end of the list.
  static const char16_t filter[] = u"Text Files (*.txt)\0*.txt\0";
  const std::u16string initial = Utf8ToWide(Folder), name = Utf8ToWide(Proposed);
  std::vector<WCHAR> buffer(4096, 0);
  // At most 4095 units are copied into the zero-filled buffer of 4096, so the proposed name stays
  // terminated even when it is cut.
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), buffer.size() - 1), buffer.begin());
  OPENFILENAMEW ofn{};
  ofn.lStructSize = OPENFILENAME_SIZE_SHORTW;
  ofn.hwndOwner = ownerWindow();
  ofn.lpstrFilter = reinterpret_cast<const WCHAR*>(filter);
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = reinterpret_cast<const WCHAR*>(initial.c_str());
  ofn.lpstrTitle = reinterpret_cast<const WCHAR*>(u"Create New Address Book");
  ofn.lpstrDefExt = reinterpret_cast<const WCHAR*>(u"txt");
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
  // On cancel File keeps the value the caller gave it.
  if (!GetSaveFileNameW(&ofn)) return false;
  File = WideToUtf8(std::u16string(reinterpret_cast<const char16_t*>(buffer.data())));
  return !File.empty();
}

bool chooseCsvFile(std::string& File) {
  static const char16_t filter[] = u"Comma Separated Values Files (*.csv)\0*.csv\0";
  std::vector<WCHAR> buffer(4096, 0);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = OPENFILENAME_SIZE_SHORTW;
  ofn.hwndOwner = ownerWindow();
  ofn.lpstrFilter = reinterpret_cast<const WCHAR*>(filter);
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = reinterpret_cast<const WCHAR*>(u"Open CSV File");
  ofn.lpstrDefExt = reinterpret_cast<const WCHAR*>(u"csv");
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameW(&ofn)) return false;
  File = WideToUtf8(std::u16string(reinterpret_cast<const char16_t*>(buffer.data())));
  return !File.empty();
}

void openFolder(const std::string& Folder) { ShellExecuteA(nullptr, "open", Folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL); }

}  // namespace

// ---- books --------------------------------------------------------------------------

std::string AddressBookFolder() {
  // Trailing slashes are cut because callers append "/" or a file name themselves. The size check
  // leaves a lone "/" as it is, and an empty setting gives an empty result without creating a
  // folder.
  std::string folder = Options.Internal.Envelopes.AddressBooksFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!folder.empty()) ForceFolders(folder);
  return folder;
}

// Only the last extension goes: "/books/Friends.old.txt" shows as "Friends.old".
std::string AddressBookDisplayName(const std::string& Path) { return fs::path(Path).stem().string(); }

std::vector<std::string> ListAddressBooks() {
  std::vector<std::string> books;
  const std::string folder = AddressBookFolder();
  if (folder.empty()) return books;
  FindFilesRecursive(folder, "*.txt", books, false);
  // Books in different subfolders can share a display name; the stable sort leaves those in the
  // order they were found.
  std::stable_sort(books.begin(), books.end(), [](const std::string& A, const std::string& B) {
    return LocaleCompareText(AddressBookDisplayName(A), AddressBookDisplayName(B)) < 0;
  });
  return books;
}

bool IsInAddressBookFolder(const std::string& Path) {
  // The added "/" makes the prefix end at a folder boundary. With the folder "/home/books", the
  // file "/home/books2/a.txt" would otherwise count as inside.
  const std::string folder = canonical(AddressBookFolder()) + "/";
  const std::string file = canonical(Path);
  return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0;
}

TAddressBookHooks& AddressBookHooks() {
  // Created on the first call with the desktop's own choosers. The reference is writable, so
  // single members can be replaced for the rest of the run.
  static TAddressBookHooks hooks{chooseNewBook, chooseCsvFile, openFolder};
  return hooks;
}

bool AddressBookManagerOpen() { return managerOpen; }

bool EnsureAddressBooks() {
  if (!ListAddressBooks().empty()) return true;
  if (ShowMessageBox("No address books are currently available.\rCreating Address Books is easy with the Address "
                     "Book Editor.\rWould you like to launch the Address Book Editor right now?",
                     mkConfirmation, mbYesNo) == mrYes)
    RunAddressBookManager();
  return false;
}

void RunAddressBookManager() {
  // The flag has to fall again on both ways out. If it stayed set after an exception,
  // AddressBookManagerOpen would go on answering true with no manager on screen.
  managerOpen = true;
  try {
    ExecuteDialogClass<TManageAddrBookFrm>();
  } catch (...) {
    managerOpen = false;
    throw;
  }
  managerOpen = false;
}

void OfferToAddAddress(const std::u16string& Address) {
  // Both spellings are compared below, the one with blank lines kept and the one as given, so a
  // stored address matches in either form.
  const std::u16string wanted = KeepBlankAddressLines(Address);
  // 1. The address in any book (the last found first).
  std::vector<std::string> books = ListAddressBooks();
  for (auto it = books.rbegin(); it != books.rend(); ++it) {
    TEnvAddressList entries;
    ReadAddressBook(*it, entries);
    for (const TEnvAddress& e : entries)
      if (LocaleCompareTextW(e.Address, wanted) == 0 || LocaleCompareTextW(e.Address, Address) == 0) return;
  }
  // 2.
  const std::string shown = WideToUtf8(Address);
  if (ShowOptionalMessage(FormatMessage(std::string(OptionalMessages[13].Text), shown.c_str()), mkConfirmation, 13) != mrYes)
    return;
  // 3.
  if (!EnsureAddressBooks()) return;
  // The first line becomes the proposed name: "Ann Lee\r\n5 Elm St" gives "Ann Lee". An address of
  // a single line is its own name, since find_first_of then returns npos and substr takes
  // everything.
  std::u16string name = Address.substr(0, Address.find_first_of(u"\r\n")), address = Address;
  std::string book = DecodeFolderPath(Options.Internal.Envelopes.LastAddrBook);
  if (!ShowEditAddressDialog(name, address, book, true)) return;
  TEnvAddressList entries;
  std::string error;
  // The book is read in full, extended and written back. When reading fails nothing is written,
  // because writing then would replace the book's entries with this one alone.
  if (ReadAddressBook(book, entries, &error)) {
    entries.push_back({name, address});
    MergeAddresses(entries);
    if (WriteAddressBook(book, entries, &error)) return;
  }
  // Reached when either the reading or the writing failed; error holds the text of the call that
  // did.
  ShowError(FormatMessage("Cannot save the address book \"%s\": %s", book.c_str(), error.c_str()));
}

// ---- the manager --------------------------------------------------------------------

const TClassInfo& TManageAddrBookFrm::StaticClass() {
  static const TClassInfo info{"TManageAddrBookFrm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TManageAddrBookFrm::TManageAddrBookFrm(TComponent* AOwner) : TFormEx(AOwner) {
  RegisterMethod("ViewBtnClick", TNotifyEvent([this](TObject*) { ViewClick(); }));
  RegisterMethod("NewBtnClick", TNotifyEvent([this](TObject*) { NewClick(); }));
  RegisterMethod("EditBtnClick", TNotifyEvent([this](TObject*) { EditClick(); }));
  RegisterMethod("DeleteBtnClick", TNotifyEvent([this](TObject*) { DeleteClick(); }));
}

TManageAddrBookFrm::~TManageAddrBookFrm() {
  // The hook registered in AfterLoad captures this form, so it must be gone before the form is.
  // App can already be null while the program closes.
  if (App) App->RemoveWindowHook(this);
}

void TManageAddrBookFrm::AfterLoad() {
  TFormEx::AfterLoad();
  FolderEdt = FindComponentAs<TEdit>("FolderEdt");
  BooksLstBx = FindComponentAs<TListBox>("BooksLstBx");
  EditBtn = FindComponentAs<TButton>("EditBtn");
  DeleteBtn = FindComponentAs<TButton>("DeleteBtn");
  const std::string folder = AddressBookFolder();
  FolderEdt->SetText(folder);
  FolderEdt->Hint = folder;
  RefreshBooks();
  if (App)
    App->AddWindowHook(
        [this](TMessage& M) {
          // WM_ACTIVATEAPP with a nonzero WParam means the program has just become active again.
          // Books may have been added or removed meanwhile, for instance in the file manager that
          // ViewClick opens.
          if (M.Msg == WM_ACTIVATEAPP && M.WParam) RefreshBooks();
          return false;
        },
        this);
}

void TManageAddrBookFrm::RefreshBooks() {
  const std::int32_t was = BooksLstBx->ReadItemIndex();
  // The name is taken before Books is replaced, as the old index may mean another book afterwards.
  // Without a valid selection it stays empty and the first row is chosen.
  const std::string keep =
      was >= 0 && static_cast<std::size_t>(was) < Books.size() ? AddressBookDisplayName(Books[static_cast<std::size_t>(was)])
                                                               : std::string();
  Books = ListAddressBooks();
  BooksLstBx->Items->Clear();
  std::int32_t index = 0;
  for (std::size_t i = 0; i < Books.size(); ++i) {
    const std::string name = AddressBookDisplayName(Books[i]);
    BooksLstBx->Items->Add(name);
    if (name == keep) index = static_cast<std::int32_t>(i);
  }
  const bool none = Books.empty();
  // This row has no entry in Books. EditClick and DeleteClick therefore test the index against
  // Books.size() and not against the rows of the list box.
  if (none) BooksLstBx->Items->Add("(No Address Books available)");
  BooksLstBx->WriteItemIndex(index);
  BooksLstBx->WriteEnabled(!none);
  EditBtn->WriteEnabled(!none);
  DeleteBtn->WriteEnabled(!none);
}

void TManageAddrBookFrm::ViewClick() {
  const std::string folder = AddressBookFolder();
  if (AddressBookHooks().OpenFolder) AddressBookHooks().OpenFolder(folder);
}

void TManageAddrBookFrm::NewClick() {
  const std::string folder = AddressBookFolder();
  std::string proposed;
  // Takes the first number whose file is not in the folder: with "My Address Book 1.txt" and "My
  // Address Book 2.txt" present, 3 is proposed.
  for (int n = 1;; ++n) {
    proposed = FormatMessage("My Address Book %d.txt", n);
    if (!fs::exists(fs::path(folder) / proposed)) break;
  }
  // Runs until the chooser is cancelled, the book is written or writing fails. Only a file outside
  // the folder leads to another round.
  for (;;) {
    std::string file;
    if (!(AddressBookHooks().ChooseNewBook && AddressBookHooks().ChooseNewBook(folder, proposed, file))) return;
    // ListAddressBooks finds only "*.txt", so "Friends" becomes "Friends.txt"; without the
    // extension the new book would never be listed.
    if (ExtractFileExt(file) != ".txt") file += ".txt";
    if (!IsInAddressBookFolder(file)) {
      ShowInformation(FormatMessage("All Address Books should be saved to their assigned folder:\r\"%s\"", folder.c_str()));
      // The next round proposes the name the user typed, without its folder, so that only the
      // place has to be chosen again.
      proposed = ExtractFileName(file);
      continue;
    }
    std::string error;
    // Writing an empty list is what creates the file.
    if (!WriteAddressBook(file, {}, &error)) {
      ShowError(FormatMessage("Cannot create the address book \"%s\": %s", file.c_str(), error.c_str()));
      return;
    }
    RefreshBooks();
    // RefreshBooks has kept the former selection, so the new book is looked up and selected here.
    // Canonical paths are compared because the chooser may spell the same file differently from
    // the listing.
    for (std::size_t i = 0; i < Books.size(); ++i)
      if (canonical(Books[i]) == canonical(file)) BooksLstBx->WriteItemIndex(static_cast<std::int32_t>(i));
    return;
  }
}

void TManageAddrBookFrm::EditClick() {
  const std::int32_t i = BooksLstBx->ReadItemIndex();
  if (i < 0 || static_cast<std::size_t>(i) >= Books.size()) return;
  EditAddressBook(Books[static_cast<std::size_t>(i)]);
  RefreshBooks();
}

void TManageAddrBookFrm::DeleteClick() {
  const std::int32_t i = BooksLstBx->ReadItemIndex();
  if (i < 0 || static_cast<std::size_t>(i) >= Books.size()) return;
  if (ShowMessageBox("Are you sure that you want to delete the selected Address Book?", mkConfirmation, mbYesNo) !=
      mrYes)
    return;
  const std::string book = Books[static_cast<std::size_t>(i)];
  if (!DeleteToRecycleBin(book))
    ShowError(FormatMessage("Cannot move \"%s\" to the trash.", book.c_str()));
  // The deleted book's name must not steer RefreshBooks; the row is chosen by position below.
  BooksLstBx->WriteItemIndex(-1);
  RefreshBooks();
  // Selects the book that moved into the deleted one's place, or the new last one. Deleting row 2
  // of three books leaves two, and min(2, 1) selects row 1.
  if (!Books.empty()) BooksLstBx->WriteItemIndex(std::min<std::int32_t>(i, static_cast<std::int32_t>(Books.size()) - 1));
}

// ---- the command runners ------------------------------------------------------------

void InstallAddressBooks() {
  TCommandRunners& r = CommandRunners();
  r.EnsureAddressBooks = [] { return EnsureAddressBooks(); };
  r.ShowEditAddressBookDialog = [](std::vector<std::u16string>& Addresses) {
    TEnvAddressList chosen;
    if (!ShowEditAddressBookDialog(std::string(), chosen, true)) return false;
    // The caller's list is emptied only after OK, so a cancelled dialog leaves it as it was. Just
    // the address texts are passed on, without the entries' names.
    Addresses.clear();
    for (const TEnvAddress& e : chosen) Addresses.push_back(e.Address);
    return true;
  };
  r.ShowManageAddressBooks = [] { RunAddressBookManager(); };
}
