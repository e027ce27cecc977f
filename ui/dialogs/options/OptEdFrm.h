#pragma once
// The Options dialog: six pages (General, View, Edit, Load / Save, Colors,
// Spellcheck) over a working copy of the program-wide settings, which takes
// effect only on OK. Colours are previewed live while the dialog is open and
// put back exactly on Cancel. Below the pages, the working copy can be saved
// to an ini file, and the program restarted on settings loaded from one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TColorPalComboBox;
class TComboBox;
class TDlgFormManager;
class TEdit;
class TListBox;
class TPageControl;
class TUpDownEdit;

// The part of the settings the dialog edits.
struct TOptionsWorkingCopy {
  TGeneralOptions General;
  TViewOptions View;
  TEditOptions Edit;
  TLoadSaveOptions LoadSave;
  TSpellcheckOptions Spellcheck;
  TColorScheme Scheme;
  std::uint8_t SmrtClrs = 1;

  void TakeFrom(const TOptions& From);
  void PutInto(TOptions& To) const;
};

// The settings word a flag box edits.
enum class TOptionFlagWord : std::uint8_t { General, View, SpecSymb, FullScreen, Edit, LoadSave, Spellcheck };
struct TOptionFlagBox {
  const char* Control;
  TOptionFlagWord Word;
  std::uint32_t Bit;
  bool Inverted;  // a checked box is a cleared bit
};
extern const std::vector<TOptionFlagBox> OptionFlagBoxes;

// The schemes the Colors page offers: the 17 built-in ones, then copies of
// the user's own.
constexpr std::int32_t BuiltInSchemeListCount = 17;

class TOptionsEditorForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TOptionsEditorForm(TComponent* AOwner);
  ~TOptionsEditorForm() override;
  void AfterLoad() override;

  TDlgFormManager* FormManager = nullptr;
  TPageControl* PageCtrl = nullptr;
  TUpDownEdit* HistUpDnEdt = nullptr;
  TComboBox* MeasCmbBx = nullptr;
  TEdit* UsrNameEdt = nullptr;
  TCheckBox* ViewAllSymbChkBx = nullptr;
  TComboBox* FldShadingCmbBx = nullptr;
  TColorPalComboBox* HLinkClrCmbBx = nullptr;
  TCheckBox* HLinkULineChkBx = nullptr;
  TCheckBox* DocFldrChkBx = nullptr;
  TEdit* DocFldrEdt = nullptr;
  TButton* BrowseFldrBtn = nullptr;
  TCheckBox* AutoSaveChkBx = nullptr;
  TUpDownEdit* AutoSaveUpDnEdt = nullptr;
  TComboBox* ColSchemeCmbBx = nullptr;
  TButton* DelColSchemeBtn = nullptr;
  TListBox* ColItemLstBx = nullptr;
  TColorPalComboBox* ColorCmbBx = nullptr;
  TCheckBox* SmrtClrsChkBx = nullptr;
  TCheckBox* AsYouTypeChkBx = nullptr;
  TCheckBox* UnderlineChkBx = nullptr;

  TOptionsWorkingCopy Work;
  std::vector<std::unique_ptr<TColorScheme>> Schemes;
  TStringList FavoriteFonts;
  bool FontsChanged = false;
  bool ColorsPreviewed = false;
  std::string CustomSchemeName;
  // The live colours when the dialog opened, which Cancel brings back.
  TColorScheme SavedScheme;
  std::uint8_t SavedSmrtClrs = 1;
  std::uint8_t SavedFS_GUI = 0;
  std::vector<std::uint8_t> SavedOptMsgs;
  std::vector<std::int32_t> SavedFontSizes;

  TCheckBox* FlagBox(const TOptionFlagBox& Box) const;
  // The dialog-form manager's protocol.
  void SetDataToControls(TObject* Sender);
  void GetDataFromControls(TObject* Sender);
  void ControlChange(TObject* Sender);
  void ViewAllSymbChkBxClick(TObject* Sender);
  void AutoSavingCheckBoxClick(TObject* Sender);
  void BrowseFldrBtnClick(TObject* Sender);
  void FavFntBtnClick(TObject* Sender);
  void FntSizesBtnClick(TObject* Sender);
  void OptMsgBtnClick(TObject* Sender);
  void FmtNTmplBtnClick(TObject* Sender);
  void BackupFilesBtnClick(TObject* Sender);
  void ColSchemeCmbBxChange(TObject* Sender);
  void SaveColSchemeBtnClick(TObject* Sender);
  void DelColSchemeBtnClick(TObject* Sender);
  void ColItemLstBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
  void SaveBtnClick(TObject* Sender);
  void LoadBtnClick(TObject* Sender);
  // "Load from File..." once a file was chosen: Yes closes the dialog as
  // cancelled with the file pending.
  void LoadSettingsFrom(const std::string& FileName);
  void DlgButtonClick(TObject* Sender) override;

  // The scheme list's entry whose 14 colours are the working ones, or -1.
  std::int32_t MatchingScheme() const;
  // Saving the working colours as a scheme: the refusal message for Name
  // (empty when it is acceptable), the name proposed, and the saving.
  static std::string SchemeNameProblem(const std::string& Name);
  std::string ProposedSchemeName() const;
  void SaveSchemeAs(const std::string& Name);
  void SelectColorItem(std::int32_t Index);
  // The live colours take the working ones (and the contrast switch).
  void PreviewColors();
  // Writes the working copy (not the live settings) as an ini settings file.
  bool SaveWorkingCopyToIni(const std::string& FileName);
  // The effects of OK and of Cancel on the running program.
  void ApplyOk();
  void RestoreOnCancel();

 private:
  void fillSchemeCombo();
  bool Ready = false;
};

// Commands 640 (Page -1: the page shown last) and 831 (page 5).
void ShowOptionsDialog(std::int32_t Page);
// The page and colour item the next opening starts on.
std::int32_t LastOptionsPage();
// "Load from File...": the settings file the program restarts on (empty: none).
extern std::string PendingSettingsFile;
// After the dialog: closes the main window and queues the restart on the
// pending file; false when nothing was pending or the window stayed open.
bool RestartOnPendingSettings();
void InstallOptionsDialogs();
// The load and save drivers take the settings they keep of the options
// (undo after saving, the cursor restored, the default zoom).
void RefreshDriverSettings();
