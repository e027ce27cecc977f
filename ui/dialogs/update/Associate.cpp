// The "File Associations" dialog (see Associate.h).
#include "ui/dialogs/update/Associate.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "core/Exceptions.h"
#include "core/settings/Settings.h"
#include "core/ui/MessageBox.h"
#include "platform/shell/Shell.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/shell/AfterExit.h"
#include "ui/shell/FileAssociations.h"

namespace {

// The cast to unsigned char is required, as std::tolower is undefined for the negative values a
// plain char can hold, for example with bytes of UTF-8 text.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Splits the remembered list at white space, removes every dot and keeps the extensions for which
// IsOurs answers true, in their order and spelling. ".doc .txt" is asked as "doc" and "txt"; an
// item of dots alone is dropped before the question. The check is passed in, so this function
// itself touches neither the registry nor other programs.
std::vector<std::string> ShownAssociations(const std::string& FileAssoc,
                                           const std::function<bool(const std::string&)>& IsOurs) {
  std::vector<std::string> shown;
  std::stringstream in(FileAssoc);
  for (std::string item; in >> item;) {
    item.erase(std::remove(item.begin(), item.end(), '.'), item.end());
    if (!item.empty() && IsOurs(item)) shown.push_back(item);
  }
  return shown;
}

// Gives the comma-separated built-in list without the extensions already shown, so that none is in
// both controls. Letter case is ignored: a shown "DOC" hides an offered "doc".
std::vector<std::string> OfferedExtensions(const std::vector<std::string>& Shown) {
  std::vector<std::string> offered;
  std::stringstream in(OfferedExtensionList);
  for (std::string item; std::getline(in, item, ',');) {
    const bool listed = std::any_of(Shown.begin(), Shown.end(),
                                    [&](const std::string& s) { return lower(s) == lower(item); });
    if (!listed) offered.push_back(item);
  }
  return offered;
}

// An extension is ours only if both records agree: the registry must hold a document type for it,
// and xdg-mime must name our desktop entry as the default for that type. Another program taking
// over the type thus makes this false even though the registry entry remains. The key is looked up
// in lower case. Each call that finds a type runs an external program.
bool ExtensionStillOurs(const std::string& Extension) {
  TRegistry reg;
  if (!reg.OpenKey("\\Software\\Quillora Word Processor\\Internal\\FileAssoc\\" + lower(Extension), false)) return false;
  std::string type;
  if (!reg.ReadData("Quillora_Mime", type)) return false;
  while (!type.empty() && type.back() == '\0') type.pop_back();
  std::string out;
  RunProgramWithOutput({"xdg-mime", "query", "default", type}, out);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  // An exact comparison, which is why the line end that xdg-mime prints is trimmed first.
  return out == DesktopEntryName;
}

const TClassInfo& TAssociateForm::StaticClass() {
  static const TClassInfo info{"TAssociateForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TAssociateForm::TAssociateForm(TComponent* AOwner) : TFormEx(AOwner) {
  RegisterMethod("AssocBtnClick", TNotifyEvent([this](TObject* s) { AssocBtnClick(s); }));
  RegisterMethod("UnAssocBtnClick", TNotifyEvent([this](TObject* s) { UnAssocBtnClick(s); }));
  RegisterMethod("CmbBxEnter", TNotifyEvent([this](TObject* s) { CmbBxEnter(s); }));
  RegisterMethod("LstBxEnter", TNotifyEvent([this](TObject* s) { LstBxEnter(s); }));
}

void TAssociateForm::AfterLoad() {
  TFormEx::AfterLoad();
  ExtCmbBx = FindComponentAs<TComboBox>("ExtCmbBx");
  ExtLstBx = FindComponentAs<TListBox>("ExtLstBx");
  AssocBtn = FindComponentAs<TButton>("AssocBtn");
  UnAssocBtn = FindComponentAs<TButton>("UnAssocBtn");
  Refresh();
}

// Rebuilds both controls from the current state of the system, not from what the dialog did last.
// The shown list must be found first, because the offered extensions are what remains after it.
void TAssociateForm::Refresh() {
  const std::vector<std::string> shown = ShownAssociations(AssociatedExtensionList(), ExtensionStillOurs);
  ExtLstBx->Items->Clear();
  for (const std::string& e : shown) ExtLstBx->Items->Add(e);
  // Index -1 means no selection. UnAssocBtnClick relies on it to do nothing when the list is
  // empty.
  ExtLstBx->WriteItemIndex(shown.empty() ? -1 : 0);
  ExtLstBx->WriteEnabled(!shown.empty());
  UnAssocBtn->WriteEnabled(!shown.empty());
  ExtCmbBx->Items->Clear();
  for (const std::string& e : OfferedExtensions(shown)) ExtCmbBx->Items->Add(e);
}

// Checks the typed extension in stages: empty, malformed, then the question to the user, so
// nothing is changed until it is confirmed. Leading blanks and dots are removed, so " .txt" and
// "txt" are the same input.
void TAssociateForm::AssocBtnClick(TObject*) {
  std::string ext = ExtCmbBx->GetText();
  while (!ext.empty() && (ext.front() == ' ' || ext.front() == '.')) ext.erase(0, 1);
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  if (ext.empty()) {
    ShowMessageBox("Please specify file extension.", mkInformation, mbOKOnly);
  } else if (NormalizeExtension(ext).empty()) {
    ShowMessageBox(FormatMessage("\"%s\" is not a file extension.", ext), mkError, mbOKOnly);
  } else if (ShowMessageBox(FormatMessage("Are you sure that you want Quillora to be the default application for "
                                          "files with the \"%s\" extension?",
                                          ext),
                            mkConfirmation, mbYesNo) == mrYes) {
    // The document types are registered first, and if that fails AssociateExtension isn't called.
    // The lists are refreshed in either case, before the message appears.
    const bool done = RegisterDocumentTypes(OwnProgramFile()) && AssociateExtension(ext);
    Refresh();
    if (done) {
      ShowMessageBox(FormatMessage("File association complete. Quillora is now the default application for files "
                                   "with \"%s\" extension.",
                                   ext),
                     mkInformation, mbOKOnly);
      // Emptied only after success; after a failure the extension stays in the box.
      ExtCmbBx->SetText("");
    } else {
      // The desktop's files could not be written: the extension stays as it was.
      ShowMessageBox(FormatMessage("File association failed. Quillora could not be made the default application for "
                                   "files with \"%s\" extension.",
                                   ext),
                     mkError, mbOKOnly);
    }
  }
  // Reached from each branch, including a refused confirmation, so the user can go on typing.
  if (ExtCmbBx->CanFocus()) ExtCmbBx->SetFocus();
}

void TAssociateForm::UnAssocBtnClick(TObject*) {
  const std::int32_t index = ExtLstBx->ReadItemIndex();
  if (index < 0) return;
  const std::string ext = ExtLstBx->Items->Get(index);
  if (ShowMessageBox(FormatMessage("Are you sure that you want Quillora to dissociate itself from files with "
                                   "\"%s\" extension?",
                                   ext),
                     mkConfirmation, mbYesNo) == mrYes) {
    UnassociateExtension(ext);
    ShowMessageBox(FormatMessage("Operation complete. Quillora is no longer associated with \"%s\" files.", ext),
                   mkInformation, mbOKOnly);
    // The lists are asked for again instead of just deleting the row, so the extension can also
    // return to the offered ones.
    Refresh();
  }
  if (ExtLstBx->CanFocus()) ExtLstBx->SetFocus();
}

// Together with LstBxEnter, moves the default button to the one that acts on the control being
// entered. The old default is cleared before the new one is set, so the two are not both default
// at once.
void TAssociateForm::CmbBxEnter(TObject*) {
  UnAssocBtn->WriteDefault(false);
  AssocBtn->WriteDefault(true);
}

void TAssociateForm::LstBxEnter(TObject*) {
  AssocBtn->WriteDefault(false);
  UnAssocBtn->WriteDefault(true);
}

void ShowFileAssociationsDialog() { ExecuteDialogClass<TAssociateForm>(); }
