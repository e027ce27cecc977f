#pragma once
// "Spellcheckers & Dictionaries": the installed spellcheckers (one can be
// uninstalled), the main dictionaries of the chosen one and its user
// dictionaries (added from the Spellcheck folder, created there, removed from
// the spellchecker or edited). Its changes reach the files at once; the file
// backup of proofing/SpellcheckBackup.h lets Cancel, and the Options
// dialog's Cancel after it, undo them.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TButton;
class TListBox;
class TSpellchecker;

class TSpellcheckEditForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TSpellcheckEditForm(TComponent* AOwner);
  void AfterLoad() override;
  TListBox *SystemLstBx = nullptr, *MainLexLstBx = nullptr, *UsrLexLstBx = nullptr;
  TButton *UninstallBtn = nullptr, *AddUsrLexBtn = nullptr, *NewUsrLexBtn = nullptr, *RmvUsrLexBtn = nullptr,
          *EdtLexBtn = nullptr;

  // The lists and buttons again from the spellcheck manager.
  void Refresh();
  void SystemLstBxClick(TObject* Sender);
  void UninstallBtnClick(TObject* Sender);
  void UsrLexLstBxClick(TObject* Sender);
  void AddUsrLexBtnClick(TObject* Sender);
  void RmvUsrLexBtnClick(TObject* Sender);
  void NewUsrLexBtnClick(TObject* Sender);
  void EdtLexBtnClick(TObject* Sender);

 private:
  TSpellchecker* selected() const;
  // Runs the open or save dialog until a file in the Spellcheck folder is
  // chosen; empty when cancelled.
  std::string chooseDictionary(bool Create);
  void selectUserLexicon(const std::string& Path);
};

// The row of a spellchecker: its language's name, or its definition file's
// name without extension when the language has no name.
std::string SpellcheckerRowName(const TSpellchecker& Checker);
// The first "My Dictionary N.tlx" (N from 1) not in Folder.
std::string ProposeUserDictionaryName(const std::string& Folder);

// Runs the dialog with a file backup of its own. When the Options dialog has
// one active, it is put aside meanwhile and this dialog's backup is ended;
// otherwise this dialog's backup stays active for the caller to restore or end.
void ShowSpellcheckersDialog();
// The Options dialog's side: its Cancel puts the files back, its closing
// ends the backup. Files that could not be put back are reported.
void RestoreSpellcheckersOnCancel();
void EndSpellcheckersBackup();
