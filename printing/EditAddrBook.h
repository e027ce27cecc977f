#pragma once
// The book editor: edits the entries of one book, and, in its choosing
// mode, serves as the address chooser of envelopes and of "Insert addresses"
// (the book picked from a list, one or several addresses chosen).
#include <string>
#include <vector>

#include "printing/AddressBook.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TComboBox;
class TLabel;
class TListBox;
class TMemoW;
class TPopupMenu;

class TEditAddrBookFrm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEditAddrBookFrm(TComponent* AOwner);
  ~TEditAddrBookFrm() override;
  void AfterLoad() override;
  void DlgButtonClick(TObject* Sender) override;

  // Editing BookPath (ChooseMode false), or choosing from every book but
  // ExcludedBook, starting at the last book chosen from.
  void Setup(const std::string& BookPath, bool MultiSelect, bool ChooseMode, const std::string& ExcludedBook);

  // Lists the books again (choosing mode), keeping the shown one.
  void RefreshBooks();
  // Reads the shown book into Entries and lists it.
  void ReadBook();
  // Lists Entries, selecting Selected (names) or, when none, the first.
  void ListEntries(const std::vector<std::u16string>& Selected);
  void UpdateSelectedAddress();

  void NewClick();
  void ModifyClick();
  void DeleteClick();
  void ImportFromBook();
  void ImportFromCsv();

  TComboBox* BookCmbBx = nullptr;
  TListBox* AddrLstBx = nullptr;
  TMemoW* SelAddrMemo = nullptr;
  TButton *ManageBtn = nullptr, *NewBtn = nullptr, *ModifyBtn = nullptr, *DeleteBtn = nullptr, *ImportBtn = nullptr;
  TPopupMenu* ImportMenu = nullptr;
  bool ChooseMode = false, MultiSelect = false;
  std::string ExcludedBook, BookPath;
  std::vector<std::string> Books;  // choosing mode: the paths of BookCmbBx's entries
  TEnvAddressList Entries;
  TEnvAddressList Chosen;  // choosing mode: the result of OK

 private:
  std::vector<std::u16string> selectedNames();
  void selectAlone(const std::u16string& Name);
  void mergeAndSelect(const std::u16string& Name);
};

// The book editor on one book; on OK the book is written.
void EditAddressBook(const std::string& FileName);
// The chooser: the chosen entries (in list order) on OK.
bool ShowEditAddressBookDialog(const std::string& ExcludedBook, TEnvAddressList& Addresses, bool MultiSelect);
