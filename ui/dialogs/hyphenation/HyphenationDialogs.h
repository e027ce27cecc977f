#pragma once
// The hyphenation dialogs: the document's hyphenation settings ("Hyphenation"),
// the editor of the user's hyphenated words of one language ("Customize
// Hyphenation") and the word shown to the manual hyphenation pass ("Manual
// Hyphenation"), with the box in which the user clicks the gap for the hyphen.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TListBox;
class TUpDownEdit;

struct THyphenationSettings;

// 0 after OK, 2 after "&Manual...", 1 after Cancel; after 0 and 2 Settings
// holds the dialog's values. A Cancel also drops the words edited through
// Customize meanwhile.
int ShowHyphenationOptionsDialog(THyphenationSettings& Settings, std::int32_t Language);

// The user's words of a language as the engine keeps them: 8-bit keys in
// lower case, sorted, with the line each came from, and the hyphenated form of
// each key. True after OK, when both were replaced by the dialog's lists.
using THyphKeys = std::vector<std::pair<std::string, std::int32_t>>;
bool ShowCustomizeHyphenationDialog(THyphKeys& Keys, std::vector<std::string>& Forms, std::int32_t Language,
                                    const std::string& InitialPattern);

// Word in UTF-16 with its suggested positions; a gap p may be chosen when
// Before + 1 <= p <= length - After. True with Choice the gap after
// "&Hyphenate", true with -1 after "Do&n't Hyphenate", false after Cancel.
bool ShowManualHyphenationDialog(const std::u16string& Word, std::int32_t Language,
                                 const std::vector<std::int32_t>& Suggestions, std::int32_t Before,
                                 std::int32_t After, std::int32_t& Choice);

// The box of the manual dialog: the word in large letters, the suggestions as
// red lines, the gaps outside the allowed range on silver, the chosen gap
// marked in blue.
class THyphenationBox : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  static constexpr std::int32_t NoSelection = static_cast<std::int32_t>(0x80000000u);
  explicit THyphenationBox(TComponent* AOwner);

  std::vector<std::int32_t> Boundaries;  // length + 1 x positions of the letter edges
  std::u16string Word;
  std::vector<std::int32_t> Suggestions;
  std::int32_t Before = 0, After = 0;
  std::int32_t Selected = NoSelection;
  // Told after each change of the selection (the dialog's buttons follow it).
  std::function<void()> OnSelect;

  std::int32_t Length() const { return static_cast<std::int32_t>(Word.size()); }
  // The letter edges measured in the box's font.
  void FillBoundaries();
  // The gap a click at X picks, or -1 for none (left of the first letter).
  std::int32_t GapAt(std::int32_t X) const;
  // Selects a gap, clamped into the allowed range (-1 for none).
  void Select(std::int32_t Gap);
  // Selects each allowed suggestion in turn; -1 when none is allowed.
  void SelectSuggestions(bool NoneClearsSelection);
  std::int32_t TextHeight();
  void Paint() override;
  void FillWindowParams(TCreateParams& Params) override;

 protected:
  ~THyphenationBox() override = default;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};

class THyphOptForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit THyphOptForm(TComponent* AOwner);
  void AfterLoad() override;
  void DlgButtonClick(TObject* Sender) override;

  std::int32_t Language = 0;
  TCheckBox *AutoChkBx = nullptr, *CapsChkBx = nullptr;
  TUpDownEdit *HyphZoneUpDnEdt = nullptr, *ConsecHyphLimitUpDnEdt = nullptr;
  TButton* ManualBtn = nullptr;
};

class TCustomizeHyphForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCustomizeHyphForm(TComponent* AOwner);
  void AfterLoad() override;

  std::int32_t Language = 0;
  std::vector<std::string> Keys;  // sorted, 8-bit lower case
  TEdit* PatternEdt = nullptr;
  TListBox* PatternLstBx = nullptr;
  TButton *AddBtn = nullptr, *DeleteBtn = nullptr;

  // The edit's text as a pattern.
  std::string GetPattern() const;
  void UpdateControls();
  void AddOrReplace();
  void Delete();
  void LoadFromFile(const std::string& Path);
  void SaveToFile(const std::string& Path) const;

 private:
  bool honourClicks_ = true;
  bool fromListClick_ = false;
  // The key as the engine keeps it; whether item Item has the pattern's key.
  std::string key8(const std::string& Pattern) const;
  bool sameKey(std::int32_t Item, const std::string& Pattern) const;
  void chooseFile(bool Save);
};

class TManualHyphForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TManualHyphForm(TComponent* AOwner);
  void AfterLoad() override;

  std::int32_t Language = 0;
  THyphenationBox* Box = nullptr;
  TLabel *Lbl1 = nullptr, *Lbl2 = nullptr;
  TButton *HyphenateBtn = nullptr, *DontHyphenateBtn = nullptr, *CustomizeBtn = nullptr, *CancelBtn = nullptr;

  void Setup(const std::u16string& Word, const std::vector<std::int32_t>& Suggestions, std::int32_t Before,
             std::int32_t After);
  void Arrange();
  void ButtonsFollowSelection();
  void Customize();
};

// What tests answer instead of the file choosers of the customize dialog.
struct THyphenationDialogHooks {
  // Save false: a file to load; true: where to save, Path holding the proposal.
  std::function<bool(bool Save, std::string& Path)> ChooseFile;
};
THyphenationDialogHooks& HyphenationDialogHooks();

// Fills the command runner of the options dialog and the manual pass's dialog hook.
void InstallHyphenationDialogs();
