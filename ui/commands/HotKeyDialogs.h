#pragma once
// The hot-key dialogs: "Hot Keys" (the keys of commands, fonts, font sizes
// and colours), the small "Hot Key" dialog other dialogs use to give one key
// to a style, a Format Palette item or a symbol, "Choose Hot Key" (the keys
// still free) and "Assigned Hot Keys" (every assignment, to read or copy).
// They work directly on the hot-key manager's data through THotKeyEditor;
// what they need of the shell above (toolbar glyphs, the menus bound again,
// the clipboard, the Format Palette) comes through HotKeyDialogHooks().
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/commands/CommandIds.h"
#include "ui/commands/HotKeyEditor.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TCanvas;
class THotKey;
class TLabel;
class TListBox;

struct THotKeyDialogHooks {
  // Draws the toolbar glyph of a command into Cell; false when it has none.
  std::function<bool(TCommandId Id, TCanvas& Canvas, const RECT& Cell)> DrawCommandGlyph;
  // The keys changed (OK in the Hot Keys dialog): the main window binds its
  // menus again, so that their captions show the new keys, and updates.
  std::function<void()> HotKeysChanged;
  // Plain text onto the clipboard; false when it could not be opened.
  std::function<bool(const std::string& Text)> PutTextOnClipboard;
  // The Format Palette items that have a hot key, as name and key.
  std::function<std::vector<std::pair<std::string, THotKeyCode>>()> PaletteItems;
};
THotKeyDialogHooks& HotKeyDialogHooks();

// Text cut to Width with "..." when it does not fit: as many characters as
// leave room for the dots, less the blanks and punctuation the cut ends in.
// Measure gives a text's width. Cut tells whether it was cut.
std::string FitWithEllipsis(const std::string& Text, std::int32_t Width,
                            const std::function<std::int32_t(const std::string&)>& Measure, bool* Cut = nullptr);

// The object of the category list's items beyond the command categories.
constexpr std::intptr_t AllCommandsCategory = 30;
// Fonts, font sizes, font colours, highlight colours: the complement of the
// parameter kind (-1 fonts ... -4 highlight colours).
constexpr std::intptr_t ParamCategory(int Kind) { return ~static_cast<std::intptr_t>(Kind); }

class THotKeysFrm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit THotKeysFrm(TComponent* AOwner);
  void AfterLoad() override;

  TListBox* CategoryLstBx = nullptr;
  TListBox* CmdLstBx = nullptr;
  TListBox* AssignedLstBx = nullptr;
  TListBox* OriginalLstBx = nullptr;
  THotKey* HotKey = nullptr;
  TButton* RmvBtn = nullptr;
  TButton* ChooseBtn = nullptr;
  TButton* AssignBtn = nullptr;
  TButton* RestoreBtn = nullptr;
  // Acts on the manager's data at once and keeps what Cancel puts back.
  std::unique_ptr<THotKeyEditor> Editor;

  // The category list's choice: fills the command list.
  void CategoryLstBxClick(TObject* Sender);
  // The command list's choice: the assigned and original keys.
  void CmdLstBxClick(TObject* Sender);
  void HotKeyChange(TObject* Sender);
  void AssignBtnClick(TObject* Sender);
  void RmvBtnClick(TObject* Sender);
  void RestoreBtnClick(TObject* Sender);
  void RestoreAllBtnClick(TObject* Sender);
  void ShowAllBtnClick(TObject* Sender);
  void ChooseBtnClick(TObject* Sender);
  void CategoryLstBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
  void CategoryLstBxMeasureItem(TWinControl* Control, std::int32_t Index, std::int32_t& Height);
  void CmdLstBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
  void CmdLstBxMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  // OK while a typed key waits to be assigned asks first.
  void DlgButtonClick(TObject* Sender) override;

  // The selected category's object, and what the selected item of the
  // command list stands for (Kind -1 and Id 0: nothing selected).
  std::intptr_t SelectedCategory();
  THotKeyTarget SelectedTarget();
  // Selects category Index (of the list) and item Item of the command list
  // as a click would.
  void SelectCategory(std::int32_t Index);
  void SelectItem(std::int32_t Index);

 private:
  void fillKeyList(TListBox* List, const std::vector<THotKeyCode>& Keys, bool Enable);
  void updateAssignBtn();
  // Items whose names the drawing cut, for the hint.
  std::map<std::int32_t, bool> CutItems;
  std::int32_t HintItem = -1;
};

class THotKeyForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit THotKeyForm(TComponent* AOwner);
  void AfterLoad() override;

  THotKey* HotKey = nullptr;
  // The key the dialog was opened with and the name of what receives the key.
  THotKeyCode OpenedKey = 0;
  std::string TargetName;
  bool AllowChords = false;

  // Shows Key and sets whether two-stroke keys are taken.
  void Setup(THotKeyCode Key, const std::string& Target, bool Chords);
  void ChooseBtnClick(TObject* Sender);
  void ClearBtnClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;
};

class TChooseHotKeyFrm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TChooseHotKeyFrm(TComponent* AOwner);
  void AfterLoad() override;
  TListBox* LstBx = nullptr;
  // Fills the list with the free keys.
  void Fill(bool WithChords);
  // The selected key (0 none).
  THotKeyCode SelectedKey();
  void LstBxDblClick(TObject* Sender);
};

class TAssignedHotKeysForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TAssignedHotKeysForm(TComponent* AOwner);
  void AfterLoad() override;
  TListBox* LstBx = nullptr;
  std::vector<TAssignedHotKey> Lines;
  void CopyBtnClick(TObject* Sender);
  void LstBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
};

// The hot-keys command: the Hot Keys dialog, with Cancel undoing its changes.
void RunHotKeysDialog();
// One key for TargetName; true on OK with Key set to the new key (the caller
// stores it).
bool RunHotKeyDialog(THotKeyCode& Key, const std::string& TargetName, bool AllowChords);
bool RunChooseHotKey(THotKeyCode& Key, bool WithChords);
void ShowAssignedHotKeys();

// Registers the four form classes and fills the hot-keys command's runner.
void InstallHotKeyDialogs();
