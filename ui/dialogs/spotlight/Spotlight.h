#pragma once
// The "Spotlight Settings" dialog: which passage the spotlight keeps clear
// (the current line or paragraph), whether the rest is blurred and how much
// it is dimmed, whether the spotlight stays centred, its least height and
// whether the text cursor is hidden; a sample document painted with those
// settings previews them, its imitated cursor blinking. Document windows draw
// no spotlight while the dialog is open.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/FormBases.h"

class TCheckBox;
class TComboBox;
class TRadioButton;
class TServiceBitmap;
class TUpDownEdit;

// Bits of the "Spotlight" option.
constexpr std::uint16_t slBlur = 0x01, slDimLight = 0x02, slDimModerate = 0x04, slDimStrong = 0x08,
                        slDimHeavy = 0x10, slParagraphSpot = 0x20, slCentre = 0x40, slNeverChosen = 0x80,
                        slHideCursor = 0x100;
constexpr std::uint16_t slDimming = slDimLight | slDimModerate | slDimStrong | slDimHeavy;

// The picture of the preview: draws the last rendering.
class TSpotlightPreview : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TSpotlightPreview(TComponent* AOwner);
  std::unique_ptr<TServiceBitmap> Surface;
  void Paint() override;

 protected:
  ~TSpotlightPreview() override;
};

class TSpotlightForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TSpotlightForm(TComponent* AOwner);
  void AfterLoad() override;

  TSpotlightPreview* PreviewImg = nullptr;
  TRadioButton* LineBtn = nullptr;
  TRadioButton* ParBtn = nullptr;
  TCheckBox* BlurBox = nullptr;
  TCheckBox* DimBox = nullptr;
  TComboBox* DimBox2 = nullptr;
  TCheckBox* CenterBox = nullptr;
  TCheckBox* HBox = nullptr;
  TUpDownEdit* HEdit = nullptr;
  TCheckBox* CursorBox = nullptr;

  std::uint16_t WorkFlags = 0;
  std::int32_t WorkMinHeight = 0;
  bool ControlsLoaded = false;
  std::u16string CaretText = u"|";
  // How many times the preview was rendered.
  std::int32_t Renders = 0;

  void LoadControls();
  void RenderPreview();
  void ControlChange(TObject* Sender);
  void FormActivate(TObject* Sender);
  // The blink timer: the imitated cursor shows and hides.
  void Blink();
  void DlgButtonClick(TObject* Sender) override;

 protected:
  void Dispatch(TMessage& Message) override;
};

constexpr std::uint32_t SpotlightBlinkTimer = 1;

// Runs the dialog on Flags and MinHeight (the live options); true on OK,
// with the edited values. The never-chosen bit is cleared in every case.
bool ShowSpotlightDialog(std::uint16_t& Flags, std::int32_t& MinHeight);
// Fills the view commands' runner with the dialog on the "Spotlight" and
// "SpotlightH" options.
void InstallSpotlightDialog();
