// "Document Formats & Templates" (see DocFmtAssocFrm.h).
#include "ui/dialogs/options/DocFmtAssocFrm.h"

#include <sys/stat.h>

#include "core/Exceptions.h"
#include "core/texts/UITexts.h"
#include "core/ui/MessageBox.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/Templates.h"

// Lets the user pick a template file for new documents of each writable format and the format new
// documents get. Setup copies the caller's record into the form and fills both lists, the click
// handlers change only that copy, and ShowDocFormatsDialog copies it back when the modal result is
// 1. A row number in either list indexes this table, and in the list box also the record's
// template names, so all must keep one order; row 3, for example, is format code 4.
const std::array<std::int32_t, WritableFormatCount> WritableFormatCodes = {0, 1, 2, 4, 6};

const TClassInfo& TDocFmtAssocForm::StaticClass() {
  static const TClassInfo info{"TDocFmtAssocForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TDocFmtAssocForm::TDocFmtAssocForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("DocFmtLstBxClick", TNotifyEvent([this](TObject* s) { DocFmtLstBxClick(s); }));
  RegisterMethod("ChangeTemplateBtnClick", TNotifyEvent([this](TObject* s) { ChangeTemplateBtnClick(s); }));
  RegisterMethod("DocFmtCmbBxChange", TNotifyEvent([this](TObject* s) { DocFmtCmbBxChange(s); }));
}

void TDocFmtAssocForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  DocFmtLstBx = FindComponentAs<TListBox>("DocFmtLstBx");
  TmplEdt = FindComponentAs<TEdit>("TmplEdt");
  DocFmtCmbBx = FindComponentAs<TComboBox>("DocFmtCmbBx");
  SetHelpId(2500);
}

void TDocFmtAssocForm::Setup(const TDefDocTemplates& Source) {
  Templates = Source;
  for (std::int32_t code : WritableFormatCodes) {
    const std::string name(DocFormatNames[static_cast<std::size_t>(code)]);
    DocFmtLstBx->Items->Add(name);
    DocFmtCmbBx->Items->AddObject(name, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(code)));
  }
  // A default format whose code is not in the table matches no row, so the combo box's selection
  // is then left untouched.
  for (std::int32_t i = 0; i < WritableFormatCount; ++i)
    if (WritableFormatCodes[static_cast<std::size_t>(i)] == Templates.DefDocFmt) DocFmtCmbBx->SetItemIndex(i);
  DocFmtLstBx->WriteItemIndex(0);
  // Called directly so that the first row's template name is shown, and its file checked, before
  // the user clicks anything.
  DocFmtLstBxClick(DocFmtLstBx);
}

void TDocFmtAssocForm::DocFmtLstBxClick(TObject*) {
  const std::int32_t i = DocFmtLstBx->ReadItemIndex();
  if (i < 0 || i >= WritableFormatCount) return;
  const std::string& name = Templates.Templates[static_cast<std::size_t>(i)];
  TmplEdt->SetText(name);
  const std::string path = GetTemplatesFolder() + name;
  struct stat st {};
  // A missing file, or a path that is not a regular file such as a folder, is reported, but the
  // name stays in the edit and in the record.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    ShowError(FormatMessage("Cannot open file \"%s\".", path));
}

void TDocFmtAssocForm::ChangeTemplateBtnClick(TObject*) {
  const std::int32_t i = DocFmtLstBx->ReadItemIndex();
  if (i < 0 || i >= WritableFormatCount) return;
  // The chooser works on a copy of the name, so the record changes only when it returns true. The
  // click handler then runs again to show and check the new file.
  std::string name = Templates.Templates[static_cast<std::size_t>(i)];
  if (ChooseTemplateFile(name, "Choose Document Template")) {
    Templates.Templates[static_cast<std::size_t>(i)] = name;
    DocFmtLstBxClick(DocFmtLstBx);
  }
  Options.Internal.LastUsedDocTemplate.clear();
}

void TDocFmtAssocForm::DocFmtCmbBxChange(TObject*) {
  const std::int32_t i = DocFmtCmbBx->GetItemIndex();
  if (i >= 0 && i < WritableFormatCount) Templates.DefDocFmt = WritableFormatCodes[static_cast<std::size_t>(i)];
}

bool ShowDocFormatsDialog(TDefDocTemplates& Templates) {
  auto* form = CreateForm<TDocFmtAssocForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Templates);
    ok = form->RunModal() == 1;
    if (ok) Templates = form->Templates;
  } catch (...) {
    form->Free();
    throw;
  }
  // The form is freed on both paths, here and before the rethrow, so its Templates must be copied
  // out first.
  form->Free();
  return ok;
}
