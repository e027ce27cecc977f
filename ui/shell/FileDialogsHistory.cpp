// The folder row of the file dialogs (see FileDialogsHistory.h).
#include "ui/shell/FileDialogsHistory.h"

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/settings/Settings.h"
#include "core/utils/Utils.h"
#include "platform/nls/CodePages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/dialogs/Dialogs.h"

namespace {

// Links a history of folders to the combo row of a file chooser and runs the form that edits that
// history. The constructor fills the dialog's area and hooks its combo and folder events. A choice
// in the row then goes through Pick, which moves the chooser or changes the history, and a folder
// change comes back through FolderChanged. The hooks capture the row itself, and the row refers to
// the dialog and the history, so all three must live as long as the events can fire. The form
// edits a copy held in its list box, and the history is written only after OK.
std::u16string Wide(const std::string& Text) { return Utf8ToWide(Text); }

// Folders are compared and added with a closing slash, so "/docs" and "/docs/" count as one. An
// empty text stays empty, so that no folder does not turn into the root.
std::string WithSlash(std::string Folder) {
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}

constexpr int DashCount = 40;

}  // namespace

TFolderHistoryRow::TFolderHistoryRow(TOpenDialog& ADialog, TFileList* AHistory) : Dialog(ADialog), History(AHistory) {
  if (!Dialog.Area) Dialog.Area = std::make_unique<TFileDialogArea>();
  Dialog.Area->ComboLabel = u"&Folders:";
  Dialog.Area->ComboItems = Items();
  Dialog.Area->ComboIndex = IndexOfFolder(Dialog.InitialDir());
  Dialog.Area->OnComboChange = [this](int Index) { Pick(Index); };
  // The handler set before is kept and runs first, so other users of the event still get it.
  TNotifyEvent before = Dialog.OnFolderChange;
  Dialog.OnFolderChange = [this, before](TObject* Sender) {
    if (before) before(Sender);
    FolderChanged();
  };
}

std::vector<std::u16string> TFolderHistoryRow::Items() const {
  std::vector<std::u16string> items;
  const std::int32_t n = History ? History->Items.GetCount() : 0;
  // The width here is a count of UTF-16 units, not pixels, so ShownFolderChars limits the length
  // of the text.
  const auto chars = [](const std::string& S) { return static_cast<int>(Utf8ToWide(S).size()); };
  for (std::int32_t i = 0; i < n; ++i)
    items.push_back(Wide(MinimizePathToWidth(History->Items.Get(i), chars, ShownFolderChars, true)));
  // Pick finds the commands by their distance from the end, so a change to this tail must be made
  // there too. Three folders give seven strings: 0 to 2 are folders, 3 the dashes, 4 and 5 the
  // removals, 6 the editor. An empty history gives the editor alone, at 0.
  if (n > 0) {
    items.push_back(std::u16string(DashCount, u'-'));
    items.push_back(u"Remove Obsolete");
    items.push_back(u"Remove All");
  }
  items.push_back(u"Edit History List...");
  return items;
}

// The result serves as a row index as well, because the folders come first in Items and in the
// same order. Without a match it is -1, which selects nothing.
int TFolderHistoryRow::IndexOfFolder(const std::string& Folder) const {
  if (!History || Folder.empty()) return -1;
  const std::string wanted = WithSlash(Folder);
  for (std::int32_t i = 0; i < History->Items.GetCount(); ++i)
    if (WithSlash(History->Items.Get(i)) == wanted) return i;
  return -1;
}

void TFolderHistoryRow::Fill() { Dialog.SetChooserCombo(Items(), IndexOfFolder(Dialog.ReadFolder())); }

void TFolderHistoryRow::Pick(int Index) {
  const int count = static_cast<int>(Dialog.Area ? Dialog.Area->ComboItems.size() : Items().size());
  if (Index < 0 || Index >= count) return;
  // The commands are tested from the end before Index is taken as a folder. With three folders, 6
  // edits, 5 removes all, 4 removes the obsolete ones and 3 is the dashed line.
  if (count == Index + 1) {
    if (History) EditFolderHistory(*History);
    Fill();
    return;
  }
  if (!History) return;
  if (count == Index + 2) {
    // Also a locked history is emptied.
    History->Items.Clear();
    Fill();
    return;
  }
  if (count == Index + 3) {
    History->RemoveMissing();
    Fill();
    return;
  }
  // The dashed line is no choice, so the row is set again with nothing selected.
  if (count == Index + 4) {
    Dialog.SetChooserCombo(Items(), -1);
    return;
  }
  if (Index >= History->Items.GetCount()) return;
  // A jump to the folder; the name being typed comes back after it.
  if (!FileNameTextSaved) {
    // The name is read before the jump and only if none is waiting. A second pick before the
    // folder change arrives therefore keeps the first name.
    SavedFileNameText = ExtractFileName(Dialog.ReadFileName());
    FileNameTextSaved = true;
  }
  std::string target = History->Items.Get(Index);
  // The closing slash is dropped for the chooser, but the root "/" is left whole by the size test.
  if (target.size() > 1 && target.back() == '/') target.pop_back();
  Dialog.SetChooserFolder(target);
}

void TFolderHistoryRow::FolderChanged() {
  if (FileNameTextSaved) {
    // Clearing the flag makes the name come back once per jump; a folder change made in the
    // chooser itself leaves the name alone.
    FileNameTextSaved = false;
    if (!SavedFileNameText.empty()) Dialog.SetChooserFileName(SavedFileNameText);
    SavedFileNameText.clear();
  }
  Dialog.SetChooserCombo(Items(), IndexOfFolder(Dialog.ReadFolder()));
}

void TFolderHistoryRow::AddChosenFolders() {
  if (!History) return;
  for (std::int32_t i = 0; i < Dialog.Files.GetCount(); ++i)
    History->AddFile(ExtractFilePath(Dialog.Files.Get(i)), Options.General.DocsToKeep);
}

// ---- TEdtFldrHistoryLstFrm

const TClassInfo& TEdtFldrHistoryLstFrm::StaticClass() {
  static const TClassInfo info{"TEdtFldrHistoryLstFrm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEdtFldrHistoryLstFrm::TEdtFldrHistoryLstFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("AddBtnClick", TNotifyEvent([this](TObject* s) { AddBtnClick(s); }));
  RegisterMethod("DelBtnClick", TNotifyEvent([this](TObject* s) { DelBtnClick(s); }));
}

// The control pointers are null until this has run, so Setup, Apply and the button handlers depend
// on it.
void TEdtFldrHistoryLstFrm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  LstBx = FindComponentAs<TListBox>("LstBx");
  DelBtn = FindComponentAs<TButton>("DelBtn");
  LockChkBx = FindComponentAs<TCheckBox>("LockChkBx");
}

void TEdtFldrHistoryLstFrm::Setup(const TFileList& History) {
  TStrings& items = *LstBx->Items;
  items.BeginUpdate();
  items.Clear();
  for (std::int32_t i = 0; i < History.Items.GetCount(); ++i) items.Add(History.Items.Get(i));
  items.EndUpdate();
  if (items.GetCount() > 0) LstBx->WriteItemIndex(0);
  LockChkBx->WriteChecked(History.Locked != 0);
  DelBtn->WriteEnabled(items.GetCount() > 0);
}

void TEdtFldrHistoryLstFrm::Apply(TFileList& History) const {
  History.Items.Clear();
  const TStrings& items = *LstBx->Items;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) History.Items.Add(items.Get(i));
  // Any nonzero Locked ticks the box in Setup, but only 1 or 0 is written back.
  History.Locked = LockChkBx->ReadChecked() ? 1 : 0;
}

void TEdtFldrHistoryLstFrm::AddFolder(const std::string& Chosen) {
  const std::string folder = WithSlash(Chosen);
  if (folder.empty()) return;
  TStrings& items = *LstBx->Items;
  std::int32_t at = -1;
  for (std::int32_t i = 0; i < items.GetCount() && at < 0; ++i)
    if (items.Get(i) == folder) at = i;
  // A folder already listed is selected instead of added twice. For a new one the index comes from
  // Add, since a sorted list may place it anywhere.
  if (at < 0) at = items.Add(folder);
  LstBx->WriteItemIndex(at);
  DelBtn->WriteEnabled(true);
}

void TEdtFldrHistoryLstFrm::AddBtnClick(TObject*) {
  // The picker opens on the current folder itself.
  std::string folder = WithSlash(GetCurrentFolder());
  if (BrowseForFolder("Choose a folder to add to the history list:", folder)) AddFolder(folder);
}

void TEdtFldrHistoryLstFrm::DelBtnClick(TObject*) {
  TStrings& items = *LstBx->Items;
  const std::int32_t at = LstBx->ReadItemIndex();
  if (at < 0 || at >= items.GetCount()) return;
  items.Delete(at);
  const std::int32_t n = items.GetCount();
  // The selection stays at the same position, or moves to the new last entry. With three entries,
  // deleting index 2 selects 1, while deleting index 0 selects 0 again.
  if (n > 0) LstBx->WriteItemIndex(at < n ? at : n - 1);
  DelBtn->WriteEnabled(n > 0);
}

bool EditFolderHistory(TFileList& History) {
  auto* form = CreateForm<TEdtFldrHistoryLstFrm>(nullptr);
  bool ok = false;
  // The form has no owner to free it, so it is freed here on both paths, and an exception is
  // passed on afterwards.
  try {
    form->Setup(History);
    ok = form->RunModal() == 1;
    if (ok) form->Apply(History);
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

void RegisterFolderHistoryForm() { RegisterComponentClass(TEdtFldrHistoryLstFrm::StaticClass()); }
