#pragma once
// The "Envelopes" dialog (command 1200): envelopes for one typed address or
// for addresses chosen from books, printed at once or added to the active
// document; or the envelopes selected in the document printed, in a
// compact form of the dialog. The dialog edits the envelope options in place.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "printing/Envelopes.h"
#include "ui/framework/forms/FormBases.h"

class TBitmap;
class TButton;
class TCheckBox;
class TComboBox;
class TControl;
class TEdit;
class TLabel;
class TMemoW;
class TPaintBox;
class TRadioButton;
class TSpeedButton;
class TUpDownEdit;
class TDoc;

class TEnvelopeForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEnvelopeForm(TComponent* AOwner);
  ~TEnvelopeForm() override;
  void AfterLoad() override;

  // Opening for the active document (nullptr: none open).
  void Setup(TDoc* ActiveDoc);
  // Brings every control up to date with the options and the mode.
  void RefreshForm();
  TEnvelopeMode Mode() const;
  TEnvelopeChoice Choice() const;
  // The checks before previews, printing and adding; false (after saying
  // what is wrong and focusing it) when one fails.
  bool Validate();
  void PrintClick();
  void AddClick();
  // The full preview: one envelope rendered and shown in the picture pop-up
  // (PreviewHook instead, when set).
  void ShowFullPreview();
  std::function<void(TBitmap& Picture)> PreviewHook;
  SIZE LastPreview{};

  TRadioButton *SingleRadBtn = nullptr, *MultipleRadBtn = nullptr, *SelectedRadBtn = nullptr;
  TMemoW *DelivAddrMemo = nullptr, *RetAddrMemo = nullptr;
  TEdit* MailListEdt = nullptr;
  TCheckBox* OmitChkBx = nullptr;
  TComboBox* SizeCmbBx = nullptr;
  std::array<TUpDownEdit*, 6> Edits{};  // width, height, delivery left and top, return left and top
  std::array<TLabel*, 4> UnitLabels{};
  std::array<TPaintBox*, 6> FeedBoxes{};
  TRadioButton *FaceUpRadBtn = nullptr, *FaceDownRadBtn = nullptr;
  TPaintBox* PreviewBox = nullptr;
  TButton *PrintBtn = nullptr, *AddBtn = nullptr;
  TEnvAddressList Addresses;  // the chosen addresses of the multiple mode
  TDoc* Doc = nullptr;
  bool Ready = false;
  bool ModeChanged = false;

 private:
  struct TPlace {
    TControl* Control;
    RECT Bounds;
  };
  std::vector<TPlace> FullLayout;
  SIZE FullClient{};
  std::unique_ptr<TBitmap> FeedStrip;
  bool Compact = false;

  void controlChanged(TObject* Sender);
  void storeReturnAddress();
  void applyLayout(bool CompactForm);
  void paintPreview();
  void paintFeed(TPaintBox* Box);
  void chooseAddress(bool Return);
  void chooseAddresses();
  void editFont(std::int32_t BuiltIn);
  void centre();
};

// Runs the dialog (command 1200).
void ShowEnvelopesDialog();
// Fills the command runner of the dialog.
void InstallEnvelopes();
