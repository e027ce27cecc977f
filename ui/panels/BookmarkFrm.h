#pragma once
// The "Bookmarks" chooser: picks one bookmark of a document, typed (the
// list follows the first letters) or taken from the list, which is sorted by
// name or by place as the Bookmarks page is. The hyperlink dialog uses it to
// link to a bookmark of the active or of another document.
#include <string>

#include "ui/framework/forms/FormBases.h"

class TDoc;
class TEditW;
class TListBox;
class TRadioButton;

class TBookmarkForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TBookmarkForm(TComponent* AOwner);
  void AfterLoad() override;

  TEditW* NameEdt = nullptr;
  TListBox* NameLstBx = nullptr;
  TRadioButton* SortByNameRadBtn = nullptr;
  TRadioButton* SortByLocatRadBtn = nullptr;
  TDoc* Doc = nullptr;
  // Set while the form itself changes the edit or the list.
  bool Updating = false;
  std::u16string ChosenName;

  void Setup(TDoc& ADoc);
  // Lists the document's bookmarks and highlights Name (the first when it is
  // not there or not given).
  void FillList(const std::u16string& Name);
  void NameEdtChange(TObject* Sender);
  void NameEdtKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void NameLstBxClick(TObject* Sender);
  void SortByRadBtnClick(TObject* Sender);
  // A double click of the list takes the name at once; OK checks the typed
  // name first and keeps the dialog open when the document lacks it.
  void DlgButtonClick(TObject* Sender) override;
};

// Runs the chooser on Doc: true on OK, with Name set to the chosen bookmark.
bool ShowBookmarkDialog(TDoc& Doc, std::u16string& Name);
