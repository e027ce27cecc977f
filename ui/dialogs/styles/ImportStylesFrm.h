#pragma once
// The Import Styles dialog: the templates and open documents whose styles
// may be imported into the active document, and the styles chosen from one;
// and ImportStylesIntoList, which runs it and merges the chosen styles into a
// working style list.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TDoc;
class TImportStylesInfo;
class TListBox;
class TStyleList;
class TStyleListWork;

// One source of styles: the text the list shows and the name LoadTemplate
// takes (relative to the templates folder, or an open document's file).
struct TStyleSource {
  std::string Caption;
  std::string Name;
};
// The template files, then the open documents not yet listed, without the
// file of Active; sorted by caption.
std::vector<TStyleSource> ListStyleSources(const TDoc* Active);

class TImportStylesForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TImportStylesForm(TComponent* AOwner);
  void AfterLoad() override;
  void BeforeDestruction() override;
  // Lists the sources for the target's document and loads the remembered
  // one (else the first).
  void Setup(TStyleList& ATarget, TImportStylesInfo& AImport);
  void DlgButtonClick(TObject* Sender) override;
  void SrcStyleLstLstBxClick(TObject* Sender);
  // Hands the loaded source to the caller (nil when none); IsOpen tells that
  // it is an open document, which the caller must not free.
  TDoc* TakeSource(bool& IsOpen);

  TListBox* SrcStyleLstLstBx = nullptr;
  TListBox* StylesToImportLstBx = nullptr;
  std::vector<TStyleSource> Sources;

 private:
  TStyleList* Target = nullptr;
  TImportStylesInfo* Import = nullptr;
  TDoc* Source = nullptr;
  bool SourceOpen = false;
  std::int32_t SourceItem = -1;
  void freeSource();
};

// Runs the dialog; on OK Import holds the source's style list and the chosen
// styles, and Source the loaded document (free it unless IsOpen).
bool ShowImportStylesDialog(TStyleList& Target, TImportStylesInfo& Import, TDoc*& Source, bool& IsOpen);

// Runs the dialog and merges the chosen styles into Work's list (replacing
// same-named ones after asking). False when cancelled.
bool ImportStylesIntoList(TStyleListWork& Work);
