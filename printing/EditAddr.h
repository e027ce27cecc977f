#pragma once
// The address editor ("New Address" / "Modify Address"): a title and an
// address, and, when asked, the book to store it in.
#include <string>

#include "ui/framework/forms/FormBases.h"

class TComboBox;
class TEditW;
class TMemoW;
class TControl;

class TEditAddrForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEditAddrForm(TComponent* AOwner);
  ~TEditAddrForm() override;
  void AfterLoad() override;
  void DlgButtonClick(TObject* Sender) override;

  // Fills the form; ChooseBook shows the book list (else the form shrinks).
  void Setup(const std::u16string& Name, const std::u16string& Address, const std::string& BookPath,
             bool ChooseBook);
  // Lists the books again (the application was activated).
  void RefreshBooks();

  TComboBox* BookCmbBx = nullptr;
  TEditW* TitleEdt = nullptr;
  TMemoW* AddrMemo = nullptr;
  bool ChooseBook = false;
  std::vector<std::string> Books;  // the paths of BookCmbBx's entries
  // The results of OK.
  std::u16string Name, Address;
  std::string BookPath;
};

// Runs the address editor; true on OK with the new values.
bool ShowEditAddressDialog(std::u16string& Name, std::u16string& Address, std::string& BookPath, bool ChooseBook);
