// The Import Styles dialog (see ImportStylesFrm.h).
#include "ui/dialogs/styles/ImportStylesFrm.h"

#include <algorithm>

#include "core/containers/StringList.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"
#include "ui/dialogs/styles/StyleListWork.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Templates.h"

namespace {

// The source chosen in the last import of this run.
std::string& rememberedSource() {
  // A function-local static returned by reference: callers read and assign it, and it lasts until
  // the program ends. It is empty until the first accepted import.
  static std::string name;
  return name;
}

std::string fileNamePart(const std::string& Path) {
  const std::size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Carries a style index in the object slot of a list row. DlgButtonClick casts it back, so index
// 0, stored as a null pointer, is still a valid choice.
TStringObject objectOfValue(std::int32_t Value) {
  return reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(Value));
}

}  // namespace

std::vector<TStyleSource> ListStyleSources(const TDoc* Active) {
  const std::string folder = GetTemplatesFolder();
  std::vector<std::string> files = GetTemplateFiles();
  if (TDocDispatcher* dispatcher = GetDocDispatcher())
    for (std::int32_t i = 0; i < dispatcher->Count(); ++i) {
      const std::string& name = dispatcher->Get(i)->FileName;
      // Documents without a file name are left out, and one already listed as a template is not
      // listed twice.
      if (!name.empty() && std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
    }
  std::vector<TStyleSource> sources;
  for (const std::string& file : files) {
    if (Active && !Active->FileName.empty() && file == Active->FileName) continue;
    // Tests whether the path begins with the folder. If the folder is "/t/", then "/t/a/b" is
    // listed as template "a/b", while "/d/c" is listed as document "c" and keeps its full path as
    // its name.
    if (file.rfind(folder, 0) == 0) {
      const std::string relative = file.substr(folder.size());
      sources.push_back({"Template \"" + relative + "\"", relative});
    } else {
      sources.push_back({"Document \"" + fileNamePart(file) + "\"", file});
    }
  }
  std::sort(sources.begin(), sources.end(), [](const TStyleSource& A, const TStyleSource& B) {
    return LocaleCompareText(A.Caption, B.Caption) < 0;
  });
  return sources;
}

const TClassInfo& TImportStylesForm::StaticClass() {
  static const TClassInfo info{"TImportStylesForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TImportStylesForm::TImportStylesForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("SrcStyleLstLstBxClick", TNotifyEvent([this](TObject* s) { SrcStyleLstLstBxClick(s); }));
}

void TImportStylesForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  SrcStyleLstLstBx = FindComponentAs<TListBox>("SrcStyleLstLstBx");
  StylesToImportLstBx = FindComponentAs<TListBox>("StylesToImportLstBx");
}

void TImportStylesForm::BeforeDestruction() {
  freeSource();
  TStdDlgForm::BeforeDestruction();
}

// Deletes the document only if it was loaded for this dialog; one that is open in the program is
// merely let go. SourceItem returns to -1, so the next choice loads again.
void TImportStylesForm::freeSource() {
  if (Source && !SourceOpen) delete Source;
  Source = nullptr;
  SourceOpen = false;
  SourceItem = -1;
}

void TImportStylesForm::Setup(TStyleList& ATarget, TImportStylesInfo& AImport) {
  Target = &ATarget;
  Import = &AImport;
  Sources = ListStyleSources(Target->Doc);
  std::int32_t selected = Sources.empty() ? -1 : 0;
  for (std::size_t i = 0; i < Sources.size(); ++i) {
    SrcStyleLstLstBx->Items->Add(Sources[i].Caption);
    if (Sources[i].Name == rememberedSource()) selected = static_cast<std::int32_t>(i);
  }
  SrcStyleLstLstBx->WriteItemIndex(selected);
  // Called directly so that the first source is loaded whether or not setting the index raises a
  // click. If it did, this call finds the item equal to SourceItem and returns.
  SrcStyleLstLstBxClick(nullptr);
}

void TImportStylesForm::SrcStyleLstLstBxClick(TObject*) {
  const std::int32_t item = SrcStyleLstLstBx->ReadItemIndex();
  if (item == SourceItem) return;
  freeSource();
  StylesToImportLstBx->Items->Clear();
  if (item < 0 || item >= static_cast<std::int32_t>(Sources.size())) return;
  Source = LoadTemplate(Sources[static_cast<std::size_t>(item)].Name, SourceOpen);
  // Set even when loading fails, so another click on the same item returns early.
  SourceItem = item;
  if (!Source || !Source->Styles) return;
  std::vector<std::pair<std::string, std::int32_t>> names;
  for (std::int32_t i = 0; i < Source->Styles->Count(); ++i) names.emplace_back(Source->Styles->GetStyle(i)->DisplayName, i);
  std::sort(names.begin(), names.end(),
            [](const auto& A, const auto& B) { return LocaleCompareText(A.first, B.first) < 0; });
  // Rows are in name order, so each carries its index in the source list: if B is style 0 and A is
  // style 1, row 0 shows A and holds 1.
  for (const auto& [name, i] : names) StylesToImportLstBx->Items->AddObject(name, objectOfValue(i));
}

void TImportStylesForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind == dbCancel) return TStdDlgForm::DlgButtonClick(Sender);
  Import->ToImport.Clear();
  for (std::int32_t i = 0; i < StylesToImportLstBx->Items->GetCount(); ++i)
    if (StylesToImportLstBx->GetSelected(i))
      Import->ToImport.AddInt(reinterpret_cast<std::intptr_t>(StylesToImportLstBx->Items->GetObject(i)));
  if (Import->ToImport.Count == 0 || !Source || !Source->Styles) {
    ShowInformation("Please select the styles to be imported.");
    if (StylesToImportLstBx->CanFocus()) StylesToImportLstBx->SetFocus();
    ModalResult = 0;
    return;
  }
  // Points into the loaded document, which must therefore outlive the use of Import.
  Import->Source = Source->Styles;
  rememberedSource() = Sources[static_cast<std::size_t>(SourceItem)].Name;
  TStdDlgForm::DlgButtonClick(Sender);
}

// Clearing Source passes ownership on: freeSource, run when the form is destroyed, then has
// nothing to delete.
TDoc* TImportStylesForm::TakeSource(bool& IsOpen) {
  TDoc* doc = Source;
  IsOpen = SourceOpen;
  Source = nullptr;
  SourceOpen = false;
  SourceItem = -1;
  return doc;
}

bool ShowImportStylesDialog(TStyleList& Target, TImportStylesInfo& Import, TDoc*& Source, bool& IsOpen) {
  auto* form = CreateForm<TImportStylesForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Target, Import);
    ok = form->RunModal() == 1;
    if (ok) Source = form->TakeSource(IsOpen);
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

bool ImportStylesIntoList(TStyleListWork& Work) {
  TImportStylesInfo import;
  import.Mode = 1;
  TDoc* source = nullptr;
  bool open = false;
  if (!ShowImportStylesDialog(Work.Styles(), import, source, open)) return false;
  const bool merged = Work.MergeImport(import, source);
  // Freed only after the merge, which still reads the styles and lists of the source, and freed
  // also when the merge fails.
  if (!open) delete source;
  return merged;
}
