#pragma once
// The folder row of the file dialogs: a list of the folders where files were
// chosen before (a folder-mode TFileList kept in the settings), followed,
// when there are any, by a dashed line, "Remove Obsolete" and "Remove All",
// and always by "Edit History List...". Picking a folder shows it in the
// chooser; the name being typed survives the jump. After the dialog the
// folders of the chosen files go to the top of the history.
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TFileList;
class TListBox;
class TOpenDialog;

class TFolderHistoryRow {
 public:
  // Puts the row into Dialog's area (which it creates when missing) and
  // follows its folder changes. History may be null: the row then offers
  // only the editor, which has nothing to edit.
  TFolderHistoryRow(TOpenDialog& Dialog, TFileList* History);

  // The list's strings: the folders shortened for the row, and the commands.
  std::vector<std::u16string> Items() const;
  // Refills the list and selects the entry of the chooser's current folder.
  void Fill();
  // The user picked the list's string at Index.
  void Pick(int Index);
  // The chooser shows another folder.
  void FolderChanged();
  // After a confirmed dialog: the folders of the chosen files, in their
  // order, so that the last one ends on top.
  void AddChosenFolders();

  // The number of characters a shown folder is cut to.
  static constexpr int ShownFolderChars = 60;

 private:
  int IndexOfFolder(const std::string& Folder) const;
  TOpenDialog& Dialog;
  TFileList* History;
  std::string SavedFileNameText;
  bool FileNameTextSaved = false;
};

// The "Edit Folder History List" dialog: the history's folders sorted, to
// add to and remove from, and whether the history is locked.
class TEdtFldrHistoryLstFrm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEdtFldrHistoryLstFrm(TComponent* AOwner);
  void AfterLoad() override;
  TListBox* LstBx = nullptr;
  TButton* DelBtn = nullptr;
  TCheckBox* LockChkBx = nullptr;
  void Setup(const TFileList& History);
  // What OK gives the history: the listed folders in the list's order.
  void Apply(TFileList& History) const;
  void AddFolder(const std::string& Folder);
  void AddBtnClick(TObject* Sender);
  void DelBtnClick(TObject* Sender);
};

// Runs the editor over History; true on OK, which replaces the entries by the
// sorted list and sets Locked. Cancel changes nothing.
bool EditFolderHistory(TFileList& History);
void RegisterFolderHistoryForm();
