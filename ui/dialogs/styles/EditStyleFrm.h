#pragma once
// The New Style / Edit Style dialog: one style of a style list, its name,
// base, next-paragraph style and hot key, and its formatting through the
// font, paragraph, tabs and list dialogs. It checks the name against the
// list and the hot key against the list and every other owner of keys in
// the program, taking a key from its owner only when the user agrees.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TComboBox;
class TEdit;
class THotKey;
class THotKeyEditor;
class TLabel;
class TButton;
class TStyle;
class TStyleList;

// Flags of the dialog: a new style; the name may be changed even for a
// built-in style.
constexpr std::int32_t esfNew = 1, esfRename = 2;

class TEditStyleForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEditStyleForm(TComponent* AOwner);
  void AfterLoad() override;
  // Style is edited in place; Index is its place in List (a copy of a style
  // of List, or a style of List itself). Keys takes keys from other owners.
  void Setup(TStyle& AStyle, TStyleList& AList, std::int32_t AIndex, std::int32_t AFlags, THotKeyEditor& AKeys);
  // Shows the style's values (the change handlers stay quiet meanwhile).
  void Refresh();
  void DlgButtonClick(TObject* Sender) override;

  TEdit* StyleNameEdt = nullptr;
  TComboBox* BasedOnCmbBx = nullptr;
  TComboBox* NextStyleCmbBx = nullptr;
  THotKey* HotKey = nullptr;
  TButton* ListBtn = nullptr;
  TLabel* DescStrLbl = nullptr;

  TStyle* Style = nullptr;
  TStyleList* List = nullptr;
  std::int32_t Index = -1;
  std::int32_t Flags = 0;
  // The styles derived from the edited one (directly or not).
  std::vector<std::int32_t> Derived;
  std::int32_t OpenedHotKey = 0;
  bool Updating = false;
  // A key was taken from another owner (the menus show keys anew).
  bool TookKey = false;

  void StyleNameEdtChange(TObject* Sender);
  void BasedOnCmbBxChange(TObject* Sender);
  void NextStyleCmbBxChange(TObject* Sender);
  void HotKeyExit(TObject* Sender);
  void FntFmtBtnClick(TObject* Sender);
  void ParFmtBtnClick(TObject* Sender);
  void TabsBtnClick(TObject* Sender);
  void ListBtnClick(TObject* Sender);

 private:
  THotKeyEditor* Keys = nullptr;
  void fillLists();
  // The checks of OK; true when the dialog may close.
  bool accept();
  void restoreHotKey();
};

// Runs the dialog on Style, the style at Index of List (or its copy). On
// Cancel the list definitions of List's document get back the levels they
// had. Keys (nil: the dialog's own) takes keys from other owners; with its
// own, Cancel gives them back. True on OK.
bool ShowEditStyleDialog(TStyle& Style, TStyleList& List, std::int32_t Index, std::int32_t Flags,
                         THotKeyEditor* Keys = nullptr);
