#pragma once
// "Document Formats & Templates": the template file of new documents of each
// writable format (relative to the templates folder) and the format of new
// documents. The dialog edits a copy of the record it is given.
#include <array>
#include <cstdint>

#include "core/settings/Options.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TComboBox;
class TEdit;
class TListBox;

// The format codes of the writable formats, in the record's order.
extern const std::array<std::int32_t, WritableFormatCount> WritableFormatCodes;

class TDocFmtAssocForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDocFmtAssocForm(TComponent* AOwner);
  void AfterLoad() override;
  TListBox* DocFmtLstBx = nullptr;
  TEdit* TmplEdt = nullptr;
  TComboBox* DocFmtCmbBx = nullptr;
  TDefDocTemplates Templates;

  void Setup(const TDefDocTemplates& Source);
  void DocFmtLstBxClick(TObject* Sender);
  void ChangeTemplateBtnClick(TObject* Sender);
  void DocFmtCmbBxChange(TObject* Sender);
};

// True on OK, when Templates was replaced.
bool ShowDocFormatsDialog(TDefDocTemplates& Templates);
