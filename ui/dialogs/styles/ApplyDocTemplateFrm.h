#pragma once
// The "Apply Document Template" dialog: the styles and page settings of
// another document or template applied to the active document as one
// undoable step. With "Enable preview" the change is made at once, and made
// again for each source chosen, so the document behind the dialog shows it;
// Cancel takes it back.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/dialogs/styles/ImportStylesFrm.h"
#include "ui/framework/forms/FormBases.h"

class TCheckBox;
class TDoc;
class TListBox;

// Bit of Options.Internal.Flags: the dialog previews the chosen source.
constexpr std::uint32_t InternalApplyTemplatePreview = 0x100;

// Applies Source's first page settings to Doc's main text and imports all of
// its styles into Doc, same-named styles replaced (their lists copied along),
// as one operation. True when it changed the document.
bool ApplyDocumentTemplate(TDoc& Doc, TDoc& Source);

class TApplyTemplateForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TApplyTemplateForm(TComponent* AOwner);
  void AfterLoad() override;
  void BeforeDestruction() override;

  TListBox* DocLstBx = nullptr;
  TCheckBox* PreviewChkBx = nullptr;

  TDoc* Doc = nullptr;
  std::vector<TStyleSource> Sources;
  // A preview is applied to the document now.
  bool PreviewApplied = false;
  // The handlers act only once the controls are filled.
  bool Active = false;

  // Lists the sources for ADoc and shows the preview when it is on.
  void Setup(TDoc& ADoc);
  // Applies the selected source, replacing an applied preview.
  void ApplySource();
  // Stores the preview setting; applies the source again, or takes the
  // preview back when it was switched off.
  void Refresh();
  // Takes back an applied preview.
  void TakeBackPreview();

  void ControlChange(TObject* Sender);
  void DocLstBxDblClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;

 private:
  TDoc* Source = nullptr;
  bool SourceOpen = false;
  std::int32_t SourceItem = -1;
  TDoc* loadSource();
  void freeSource();
};

// Runs the dialog on Doc, which it changes itself; true when it was changed.
bool ShowApplyTemplateDialog(TDoc& Doc);
