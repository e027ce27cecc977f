#pragma once
// "File Associations": makes the program the default application for chosen
// file extensions, or takes an association back (ui/shell/FileAssociations.h
// does the work).
#include <functional>
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TButton;
class TComboBox;
class TListBox;

// The extensions offered to associate.
inline constexpr const char* OfferedExtensionList = "qdpr,cod,doc,docx,dot,ini,rtf,txt,wri";

// The extensions of a "FileAssoc" list (".rtf .doc ") that are still the
// program's (IsOurs, given the extension without its dot), without dots.
std::vector<std::string> ShownAssociations(const std::string& FileAssoc,
                                           const std::function<bool(const std::string&)>& IsOurs);
// The offered extensions less those shown (compared in lower case).
std::vector<std::string> OfferedExtensions(const std::vector<std::string>& Shown);

class TAssociateForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TAssociateForm(TComponent* AOwner);
  void AfterLoad() override;
  TComboBox* ExtCmbBx = nullptr;
  TListBox* ExtLstBx = nullptr;
  TButton* AssocBtn = nullptr;
  TButton* UnAssocBtn = nullptr;

  void Refresh();
  void AssocBtnClick(TObject* Sender);
  void UnAssocBtnClick(TObject* Sender);
  void CmbBxEnter(TObject* Sender);
  void LstBxEnter(TObject* Sender);
};

void ShowFileAssociationsDialog();
// Whether the program is still the default for an extension (without its dot).
bool ExtensionStillOurs(const std::string& Extension);
