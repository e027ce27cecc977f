// "Spellcheckers & Dictionaries" (see SpellcheckEdit.h).
#include "ui/dialogs/spelling/SpellcheckEdit.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/Exceptions.h"
#include "core/containers/StringList.h"
#include "core/text/Languages.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "proofing/SpellcheckBackup.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/dialogs/Dialogs.h"

namespace fs = std::filesystem;

namespace {

// Lists the spellcheckers with their main and user dictionaries and changes them directly, on the
// live checkers of the spellcheck manager. The click handlers that change something end in
// Refresh, which rebuilds the lists and button states from the manager, so the controls hold no
// state of their own that matters. selectedChecker and each checker's SelectedUserLexicon remember
// the selection. ShowSpellcheckersDialog wraps the run in a file backup, which must begin before
// the form opens, because Cancel works by restoring files.
constexpr const char* DictionaryFilter = "Dictionaries (*.tlx;*.dic;*.txt)|*.tlx;*.dic;*.txt|All Files (*.*)|*.*";

// The spellchecker chosen last, kept between openings during a run.
std::size_t selectedChecker = 0;

TSpellcheckManager& manager() { return GetSpellcheckManager(); }

std::string spellcheckFolder() { return SpellcheckFolders().User; }

// Path lies directly in the Spellcheck folder.
bool inSpellcheckFolder(const std::string& Path) {
  const std::string folder = spellcheckFolder();
  if (folder.empty()) return false;
  std::error_code ec1, ec2;
  // Both sides are resolved first, so "..", links or a trailing separator do not make equal
  // folders differ. Only the direct parent counts: a file in a subfolder is refused, and so is a
  // path that cannot be resolved.
  const fs::path a = fs::weakly_canonical(fs::path(Path).parent_path(), ec1);
  const fs::path b = fs::weakly_canonical(fs::path(folder), ec2);
  return !ec1 && !ec2 && a == b;
}

void reportFiles(const std::string& Intro, const std::vector<std::string>& Files) {
  // Callers pass their result without checking it; an empty list shows no message.
  if (Files.empty()) return;
  std::string list;
  for (const std::string& f : Files) list += "\r" + f;
  ShowError(Intro + "\r" + list);
}

void reportUnrestored(const std::vector<std::string>& Files) {
  reportFiles("These spellchecker files could not be put back as they were:", Files);
}

// Lets Refresh leave the list box alone when its rows are already right, in count, order and text.
bool sameRows(const TStrings& Rows, const std::vector<std::string>& Names) {
  if (Rows.GetCount() != static_cast<std::int32_t>(Names.size())) return false;
  for (std::size_t i = 0; i < Names.size(); ++i)
    if (LocaleCompareText(Rows.Get(static_cast<std::int32_t>(i)), Names[i]) != 0) return false;
  return true;
}

}  // namespace

std::string SpellcheckerRowName(const TSpellchecker& Checker) {
  if (Checker.DefinitionLoaded && Checker.Language != 0) {
    const TLangManager* langs = GetLangManager();
    const std::string name = langs ? langs->GetLanguageName(Checker.Language) : std::string();
    // A name that starts with "<" is treated as no name, and the definition's file name is used
    // instead.
    if (!name.empty() && name.front() != '<') return name;
  }
  return RemoveFileExt(ExtractFileName(Checker.DefinitionPath));
}

std::string ProposeUserDictionaryName(const std::string& Folder) {
  for (int n = 1;; ++n) {
    const std::string name = FormatMessage("My Dictionary %d.%s", n, "tlx");
    // With numbers 1 and 2 taken, the result is "My Dictionary 3.tlx". Folder and name are joined
    // as they are, so Folder must end with a separator.
    if (!IsExistingFile(Folder + name)) return name;
  }
}

const TClassInfo& TSpellcheckEditForm::StaticClass() {
  static const TClassInfo info{"TSpellcheckEditForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

// Registers the handlers under their names. The names and the controls' names looked up in
// AfterLoad have to match those in the form's definition.
TSpellcheckEditForm::TSpellcheckEditForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  auto notify = [this](const char* Name, void (TSpellcheckEditForm::*Handler)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Handler](TObject* s) { (this->*Handler)(s); }));
  };
  notify("SystemLstBxClick", &TSpellcheckEditForm::SystemLstBxClick);
  notify("UninstallBtnClick", &TSpellcheckEditForm::UninstallBtnClick);
  notify("UsrLexLstBxClick", &TSpellcheckEditForm::UsrLexLstBxClick);
  notify("AddUsrLexBtnClick", &TSpellcheckEditForm::AddUsrLexBtnClick);
  notify("RmvUsrLexBtnClick", &TSpellcheckEditForm::RmvUsrLexBtnClick);
  notify("NewUsrLexBtnClick", &TSpellcheckEditForm::NewUsrLexBtnClick);
  notify("EdtLexBtnClick", &TSpellcheckEditForm::EdtLexBtnClick);
}

void TSpellcheckEditForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  SystemLstBx = FindComponentAs<TListBox>("SystemLstBx");
  MainLexLstBx = FindComponentAs<TListBox>("MainLexLstBx");
  UsrLexLstBx = FindComponentAs<TListBox>("UsrLexLstBx");
  UninstallBtn = FindComponentAs<TButton>("UninstallBtn");
  AddUsrLexBtn = FindComponentAs<TButton>("AddUsrLexBtn");
  NewUsrLexBtn = FindComponentAs<TButton>("NewUsrLexBtn");
  RmvUsrLexBtn = FindComponentAs<TButton>("RmvUsrLexBtn");
  EdtLexBtn = FindComponentAs<TButton>("EdtLexBtn");
  SetHelpId(30000);
  // The definitions must be there before Refresh, which reads the manager's checkers.
  manager().EnsureDefinitions();
  Refresh();
}

TSpellchecker* TSpellcheckEditForm::selected() const {
  auto& checkers = manager().Checkers;
  // The index outlives the dialog and the checker list can shrink meanwhile, so it is checked on
  // each use; nullptr means that nothing is selected.
  return selectedChecker < checkers.size() ? checkers[selectedChecker].get() : nullptr;
}

// Safe to call after any change: it first corrects the selected indexes and then fills the lists
// from the selected checker, or leaves the dictionary lists empty when there is none.
void TSpellcheckEditForm::Refresh() {
  auto& checkers = manager().Checkers;
  std::vector<std::string> names;
  for (const auto& c : checkers) names.push_back(SpellcheckerRowName(*c));
  TStrings& rows = *SystemLstBx->Items;
  if (!sameRows(rows, names)) {
    rows.BeginUpdate();
    rows.Clear();
    for (const std::string& n : names) rows.Add(n);
    rows.EndUpdate();
  }
  if (selectedChecker >= checkers.size()) selectedChecker = 0;
  TSpellchecker* c = selected();
  // Dictionaries are loaded when their spellchecker is first selected, not for the whole list at
  // once.
  if (c && !c->LexiconsLoaded) c->LoadLexicons();
  SystemLstBx->WriteItemIndex(c ? static_cast<std::int32_t>(selectedChecker) : -1);
  UninstallBtn->WriteEnabled(!checkers.empty());

  TStrings& main = *MainLexLstBx->Items;
  main.BeginUpdate();
  main.Clear();
  if (c)
    for (std::int32_t i = 0; i < c->FixedLexicons.Count; ++i) main.Add(ExtractFileName(c->FixedLexicons.Ref(i)));
  main.EndUpdate();

  TStrings& user = *UsrLexLstBx->Items;
  user.BeginUpdate();
  user.Clear();
  if (c)
    for (std::int32_t i = 0; i < c->EditableLexicons.Count; ++i) user.Add(ExtractFileName(c->EditableLexicons.Ref(i)));
  user.EndUpdate();
  std::int32_t userIndex = c ? c->SelectedUserLexicon : -1;
  // An index out of range falls back to the first row, or to -1 for an empty list: index 5 with
  // two dictionaries becomes 0. The corrected value is stored back in the checker.
  if (userIndex < 0 || userIndex >= user.GetCount()) userIndex = user.GetCount() > 0 ? 0 : -1;
  if (c) c->SelectedUserLexicon = userIndex;
  UsrLexLstBx->WriteItemIndex(userIndex);
  UsrLexLstBx->WriteEnabled(!checkers.empty());
  // If loading did not succeed, the four dictionary buttons stay disabled.
  const bool loaded = c && c->LexiconsLoaded;
  AddUsrLexBtn->WriteEnabled(loaded);
  NewUsrLexBtn->WriteEnabled(loaded);
  RmvUsrLexBtn->WriteEnabled(loaded && c->EditableLexicons.Count > 0);
  EdtLexBtn->WriteEnabled(loaded && c->EditableLexicons.Count > 0);
}

void TSpellcheckEditForm::SystemLstBxClick(TObject*) {
  const std::int32_t at = SystemLstBx->ReadItemIndex();
  if (at < 0) return;
  selectedChecker = static_cast<std::size_t>(at);
  // Another spellchecker starts at its first user dictionary; Refresh turns the 0 into -1 if it
  // has none.
  if (TSpellchecker* c = selected()) c->SelectedUserLexicon = 0;
  Refresh();
}

void TSpellcheckEditForm::UninstallBtnClick(TObject*) {
  TSpellchecker* c = selected();
  if (!c) return;
  if (ShowMessageBox(FormatMessage("Are you sure that you want to remove the %s spellchecker from Quillora completely?",
                                   SpellcheckerRowName(*c)),
                     mkConfirmation, mbYesNo) != mrYes)
    return;
  // The checker pointer must not be used after this call, which is why the name for the question
  // is read before it. The lists are refreshed before failures are reported, so they are current
  // behind the message.
  const std::vector<std::string> failed = UninstallSpellchecker(selectedChecker);
  selectedChecker = 0;
  Refresh();
  reportFiles("These spellchecker files could not be removed:", failed);
}

void TSpellcheckEditForm::UsrLexLstBxClick(TObject*) {
  // Stored in the checker so that the next Refresh selects the same row again.
  if (TSpellchecker* c = selected()) c->SelectedUserLexicon = UsrLexLstBx->ReadItemIndex();
}

// A refused choice shows an error and opens a new dialog; the loop ends with an acceptable path or
// with Cancel.
std::string TSpellcheckEditForm::chooseDictionary(bool Create) {
  const std::string folder = spellcheckFolder();
  std::string name = Create ? ProposeUserDictionaryName(folder) : std::string();
  for (;;) {
    TOpenDialog* dialog = Create ? new TSaveDialog(nullptr) : new TOpenDialog(nullptr);
    dialog->Title = Create ? "Create New User Dictionary" : "Add Dictionary";
    dialog->Filter = DictionaryFilter;
    dialog->Options = OpenOption(ofHideReadOnly) | OpenOption(ofNoReadOnlyReturn) | OpenOption(ofPathMustExist);
    if (Create) {
      dialog->Options |= OpenOption(ofOverwritePrompt);
      dialog->DefaultExt = "tlx";
    } else {
      dialog->Options |= OpenOption(ofFileMustExist);
    }
    dialog->FileName = name;
    dialog->WriteInitialDir(folder);
    std::string chosen;
    try {
      if (dialog->Execute()) chosen = dialog->FileName;
    } catch (...) {
      dialog->Free();
      throw;
    }
    dialog->Free();
    if (chosen.empty()) return {};
    if (!inSpellcheckFolder(chosen)) {
      ShowError(FormatMessage("Spellchecker files should be stored under this folder:\r\r%s", folder));
      // The next dialog opens in the right folder again and keeps the chosen file name, so the
      // user need not type it a second time.
      name = ExtractFileName(chosen);
      continue;
    }
    // A dictionary the program could not write words into is refused.
    if (IsExistingFile(chosen) && access(chosen.c_str(), W_OK) != 0) {
      ShowError(FormatMessage("The file \"%s\" is read-only.", chosen));
      // The name is not changed here, so the dialog returns with its earlier proposal and not with
      // the refused file.
      continue;
    }
    return chosen;
  }
}

void TSpellcheckEditForm::selectUserLexicon(const std::string& Path) {
  TSpellchecker* c = selected();
  if (!c) return;
  // Looked up by path, since the position after adding is not known here. If the path is not in
  // the list, IndexOf gives -1 and Refresh selects the first row.
  c->SelectedUserLexicon = c->EditableLexicons.IndexOf(Path);
  Refresh();
}

void TSpellcheckEditForm::AddUsrLexBtnClick(TObject*) {
  TSpellchecker* c = selected();
  if (!c || !c->LexiconsLoaded) return;
  const std::string path = chooseDictionary(false);
  if (path.empty()) return;
  c->AddLexicon(path, 1);
  selectUserLexicon(path);
}

void TSpellcheckEditForm::NewUsrLexBtnClick(TObject*) {
  TSpellchecker* c = selected();
  if (!c || !c->LexiconsLoaded) return;
  const std::string path = chooseDictionary(true);
  if (path.empty()) return;
  // A file made here goes again when the changes are cancelled.
  NoteSpellcheckFile(path);
  // The path was noted before this call, so it is on record even if adding the dictionary throws.
  c->AddLexicon(path, 2);
  selectUserLexicon(path);
}

void TSpellcheckEditForm::RmvUsrLexBtnClick(TObject*) {
  TSpellchecker* c = selected();
  const std::int32_t at = UsrLexLstBx->ReadItemIndex();
  // Refresh fills the rows in the order of EditableLexicons, so the row number is the dictionary's
  // index; it is still checked against the current count.
  if (!c || at < 0 || at >= c->EditableLexicons.Count) return;
  c->RemoveLexicon(at, true);
  c->SelectedUserLexicon = 0;
  Refresh();
}

void TSpellcheckEditForm::EdtLexBtnClick(TObject*) {
  TSpellchecker* c = selected();
  const std::int32_t at = UsrLexLstBx->ReadItemIndex();
  if (!c || at < 0 || at >= c->EditableLexicons.Count) return;
  c->EditUserLexicon(at);
  // The lists are read again in case the editing changed them.
  Refresh();
}

void ShowSpellcheckersDialog() {
  manager().EnsureDefinitions();
  // Done before the new backup begins, so that an outer one is kept apart. The handle tests true
  // when there was one, and each way out of this function has to give it back.
  TSpellcheckBackupHandle aside = PutAsideSpellcheckBackup();
  std::vector<std::string> unsaved;
  try {
    unsaved = BeginSpellcheckBackup();
  } catch (const std::exception& e) {
    // Without a backup the changes could not be cancelled: the dialog is not shown.
    TakeBackSpellcheckBackup(std::move(aside));
    ShowError(e.what());
    return;
  }
  // The dialog still opens: these files can be edited, but the user is told beforehand that Cancel
  // will not cover them.
  reportFiles("These spellchecker files could not be copied, so Cancel cannot bring them back:", unsaved);
  bool ok = false;
  auto* form = CreateForm<TSpellcheckEditForm>(nullptr);
  try {
    ok = form->RunModal() == 1;
  } catch (...) {
    form->Free();
    // An exception counts as Cancel. The backup is also ended here, even without an outer one,
    // since the caller gets the exception and no backup to deal with.
    reportUnrestored(RestoreSpellcheckBackup());
    EndSpellcheckBackup();
    TakeBackSpellcheckBackup(std::move(aside));
    throw;
  }
  form->Free();
  if (!ok) reportUnrestored(RestoreSpellcheckBackup());
  // With an outer backup, this one ends first and the outer one becomes active again, so changes
  // accepted here stay in the files. Without one, the backup is left active after both OK and
  // Cancel.
  if (aside) {
    EndSpellcheckBackup();
    TakeBackSpellcheckBackup(std::move(aside));
  }
}

void RestoreSpellcheckersOnCancel() { reportUnrestored(RestoreSpellcheckBackup()); }

void EndSpellcheckersBackup() { EndSpellcheckBackup(); }
