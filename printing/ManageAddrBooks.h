#pragma once
// The address book manager ("Address Books": create, edit and delete books),
// the books of the address book folder, and the questions around them:
// whether a book exists, and adding a new envelope address to a book.
#include <functional>
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TListBox;
class TEdit;
class TButton;

// The address book folder (created when missing), without a trailing "/".
std::string AddressBookFolder();
// The books: every "*.txt" in the folder and its subfolders, sorted by display name.
std::vector<std::string> ListAddressBooks();
// A book's display name: its file name without folder and extension.
std::string AddressBookDisplayName(const std::string& Path);
// Path lies in the address book folder (by canonical path).
bool IsInAddressBookFolder(const std::string& Path);

// True when a book exists; otherwise offers the manager and answers false.
bool EnsureAddressBooks();
// Runs the manager modally.
void RunAddressBookManager();
// True while the manager runs (the book editor hides its manager button).
bool AddressBookManagerOpen();
// After envelopes for one address: offers to store an address no book has.
void OfferToAddAddress(const std::u16string& Address);

// What the address book dialogs ask of the desktop; tests answer them.
struct TAddressBookHooks {
  // The save chooser of "&New..." (in Folder, Proposed file name); false when cancelled.
  std::function<bool(const std::string& Folder, const std::string& Proposed, std::string& File)> ChooseNewBook;
  // The open chooser of a CSV file; false when cancelled.
  std::function<bool(std::string& File)> ChooseCsvFile;
  // "&View...": the folder opened in the file manager.
  std::function<void(const std::string& Folder)> OpenFolder;
};
TAddressBookHooks& AddressBookHooks();

class TManageAddrBookFrm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TManageAddrBookFrm(TComponent* AOwner);
  ~TManageAddrBookFrm() override;
  void AfterLoad() override;

  // Lists the books again, keeping the selection by name.
  void RefreshBooks();
  void NewClick();
  void EditClick();
  void DeleteClick();
  void ViewClick();

  TEdit* FolderEdt = nullptr;
  TListBox* BooksLstBx = nullptr;
  TButton *EditBtn = nullptr, *DeleteBtn = nullptr;
  std::vector<std::string> Books;
};

// Fills the address book members of the command runners (5100, 5105).
void InstallAddressBooks();
