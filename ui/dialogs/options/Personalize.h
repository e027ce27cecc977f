#pragma once
// "Quick Personalization": a wizard of up to ten steps over the live main
// window (toolbar style and buttons, document bar, toolbar auto-hide,
// Control Board, interface colour, rulers, document colours, typing sounds,
// backups). Each choice takes effect at once while a blinking red frame
// points at the part a step is about; Cancel puts everything back as it was.
// The demonstration of typing sounds types only into documents the wizard
// made itself, and those are always closed without saving.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "ui/dialogs/options/OptEdFrm.h"
#include "ui/framework/forms/FormBases.h"
#include "ui/shell/ToolWindows.h"
#include "ui/shell/Toolbars.h"
#include "ui/shell/sound/Sounds.h"

class TButton;
class TCheckBox;
class TDoc;
class TGroupBox;
class TListBox;
class TPaintBox;
class TPanel;
class TRadioButton;

constexpr std::int32_t PersonalizeStepCount = 10;
// The steps' titles and help topics (0: none).
extern const std::array<const char*, PersonalizeStepCount> PersonalizeStepTitles;
extern const std::array<std::int32_t, PersonalizeStepCount> PersonalizeStepHelp;
// The demonstration text of the sounds step.
extern const char* const PersonalizeDemoText;

// The steps shown: all, without the sounds step unless "Basic.qsn" is in
// the documents folder and the current scheme is none or that file.
std::vector<std::int32_t> PersonalizeSteps(bool BasicSchemePresent, const std::string& CurrentScheme);

// What Cancel puts back, taken when the wizard starts.
struct TPersonalizeSnapshot {
  TOptionsWorkingCopy Options;
  TNewDocParams NewDoc;
  std::uint8_t ToolbarStyle = 0;
  TToolbarSettings Bands{0}, Classic{1};
  TSoundSettings Sounds;
  std::uint8_t WindowState = 0;
  // The floating tool windows hidden meanwhile.
  THiddenToolWindows ToolWindows;
  std::uint8_t Ruler = 0, VerRuler = 0;
  // The active document's view mode when it was not print layout.
  std::uint8_t ViewMode = 0;
};

class TPersonalizeForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TPersonalizeForm(TComponent* AOwner);
  ~TPersonalizeForm() override;
  void AfterLoad() override;

  bool FirstRun = false;
  TPaintBox* PaintBoxL = nullptr;
  TPaintBox* PaintBoxT = nullptr;
  std::array<TPanel*, PersonalizeStepCount> Panels{};
  TRadioButton* BandsRdBtn = nullptr;
  TRadioButton* ClassicRdBtn = nullptr;
  std::array<TRadioButton*, 3> SizeRdBtns{};
  TRadioButton* CompactRdBtn = nullptr;
  TRadioButton* UncondensedRdBtn = nullptr;
  TCheckBox* DocBarChkBx = nullptr;
  TGroupBox* DocBarPosGrpBx = nullptr;
  std::vector<TRadioButton*> DocBarPosRdBtns;
  TCheckBox* HideDocBarChkBx = nullptr;
  TCheckBox* AutoHideChkBx = nullptr;
  TCheckBox* BoardChkBx = nullptr;
  TGroupBox* BoardSideGrpBx = nullptr;
  TRadioButton* BoardLeftRdBtn = nullptr;
  TRadioButton* BoardRightRdBtn = nullptr;
  TPaintBox* SwatchPntBx = nullptr;
  TCheckBox* RulersChkBx = nullptr;
  TListBox* SchemeLstBx = nullptr;
  TCheckBox* SoundChkBx = nullptr;
  TCheckBox* BackupChkBx = nullptr;
  TButton* CustomizeBtn = nullptr;
  TButton* MoreInfoBtn = nullptr;
  TButton* BackBtn = nullptr;
  TButton* NextBtn = nullptr;

  TPersonalizeSnapshot Saved;
  std::vector<std::int32_t> Steps;
  std::int32_t StepIndex = 0;
  std::vector<std::unique_ptr<TColorScheme>> Schemes;
  // The documents the wizard made, the demonstration's progress and the
  // time of the last blink or typed character.
  std::vector<TDoc*> OwnDocs;
  std::int32_t DemoChars = 0;
  std::uint32_t LastBlink = 0;
  std::uint32_t NextPause = 0;
  std::array<RECT, 14> Swatches{};
  std::int32_t HotSwatch = -1;

  // Takes the copies and prepares the main window (before the form shows).
  void Begin();
  // After the form closed: Cancel puts back the copies; in both cases the
  // wizard's documents close and the switched-off services come back.
  void Finish(bool Ok);
  std::int32_t CurrentStep() const { return Steps.empty() ? 0 : Steps[static_cast<std::size_t>(StepIndex)]; }
  void ShowStep(std::int32_t Index);
  void ControlChange(TObject* Sender);
  void SwatchClick(std::int32_t Index);
  void NextClick();
  void BackClick();
  bool ConfirmCancel();
  // One step of the 50 ms timer at Now.
  void Tick(std::uint32_t Now);
  void StopHighlight();
  void PaintLeft(TObject* Sender);
  void PaintTop(TObject* Sender);
  void PaintSwatches(TObject* Sender);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void openDemoDocuments(bool ForSounds);
  void repaintParts(std::uint8_t Bits);
  bool showing_ = false;
};

// Command 620 and the first run's offer.
void ShowPersonalizationWizard(bool FirstRun);
void InstallPersonalization();
