#pragma once
// The document list: picks one of the open documents, for "Activate Window"
// and "View Side by Side With ...". Each row shows a document window's
// caption, shortened to fit, and carries the document.
#include <cstdint>
#include <string>

#include "ui/framework/forms/FormBases.h"

class TDoc;
class TListBox;

class TDocListForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDocListForm(TComponent* AOwner);
  void AfterLoad() override;
  TListBox* DocLstBx = nullptr;

  // Lists every open document but Excluded, sizes the list and the form and
  // selects the active document's row (row 0 when it is not listed).
  void Setup(const std::string& Caption, TDoc* Excluded, std::int32_t HelpId);
  // The selected row's document, or null.
  TDoc* SelectedDoc();
  void DocLstBxDblClick(TObject* Sender);
};

// The chosen document, or null on Cancel.
TDoc* ShowDocumentListDialog(const std::string& Caption, TDoc* Excluded, std::int32_t HelpId);
