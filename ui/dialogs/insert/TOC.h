#pragma once
// The "Table Of Contents" dialog: the options a table of contents is
// generated with (a title, page numbers, right-aligned numbers with a tab
// leader, the heading levels, and the template whose TOC styles format the
// entries), with a live preview: a hidden sample of the nine headings, one a
// page, and the table generated from it. Only templates that have a "TOC 1"
// style are offered; choosing one takes its alignment and leader.
#include <cstdint>
#include <string>
#include <vector>

#include "document/model/Field.h"
#include "ui/dialogs/insert/TocLook.h"
#include "ui/framework/forms/FormBases.h"

class TCheckBox;
class TComboBox;
class TDoc;
class TEditW;
class TPaintBox;
class TScrollBox;
class TUpDownEdit;

// A template of the templates folder offered for the table's formats.
struct TTocTemplate {
  std::string Name;  // relative to the templates folder
  TDoc* Doc = nullptr;
  bool Shared = false;  // an open document, not freed here
};

class TTOCForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTOCForm(TComponent* AOwner);
  void AfterLoad() override;
  void BeforeDestruction() override;

  TScrollBox* ScrlBx = nullptr;
  TPaintBox* PreviewImg = nullptr;
  TCheckBox* ShowTitleChkBx = nullptr;
  TEditW* TitleEdt = nullptr;
  TCheckBox* PageNumChkBx = nullptr;
  TCheckBox* RightAlignChkBx = nullptr;
  TComboBox* LeaderCmbBx = nullptr;
  TUpDownEdit* LevelUpDnEdt = nullptr;
  TComboBox* FormatCmbBx = nullptr;

  // The record the dialog edits.
  TGenerateTOC_Options Record;
  // The usable templates, sorted by name.
  std::vector<TTocTemplate> Templates;
  bool Active = false;

  // Loads the templates that have "TOC 1" and shows Options.
  void Setup(const TGenerateTOC_Options& Options);
  // Sets the controls from the record and repaints the preview.
  void Refresh();
  void ControlChange(TObject* Sender);
  void PaintPreview(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;

 private:
  void loadTemplates();
  void freeTemplates();
  std::int32_t templateIndex(const std::string& Name) const;
};

// Runs the dialog on Options: true on OK, Options then holding the choice.
bool ShowTocDialog(TGenerateTOC_Options& Options);
