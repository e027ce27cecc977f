#pragma once
// The "Font Format" dialog: edits one character format record in place, for
// the selection, the Format Brush, find and replace formats, Format Palette
// items, styles and the other places that describe character formatting.
// Any field may hold FormatUnset (not set, or mixed over a selection); the
// dialog shows that as an empty edit, a combo box without a choice or a
// grayed check box, and with option ffoUndefined lets the user set a field
// back to it. Every change of a control is read into the record and the
// other controls are refilled from it (the dialog-form manager), with the
// couplings of the fields (strike-through kinds, capitals, effects and the
// automatic colour, the two vertical positions), and a preview of the
// sample text in the edited format is drawn under the pages.
#include <cstdint>
#include <string>

#include "core/graphics/ServiceBitmap.h"
#include "document/model/Formats.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TColorPalComboBox;
class TComboBox;
class TDlgFormManager;
class TEdit;
class TListBox;
class TPageControl;
class TPaintBox;
class TPopupMenu;
class TUpDownEdit;
class TValidationEdit;

// Options of the dialog (bits).
constexpr std::int32_t ffoUndefined = 1;     // undefined values may be entered
constexpr std::int32_t ffoNoHighlight = 4;   // the highlight box is disabled
constexpr std::int32_t ffoSearch = 8;        // the highlight box offers "(Any)"

// The 18 underline kinds of the underline box, in its order.
constexpr std::int32_t UnderlineKindCount = 18;
extern const std::int32_t UnderlineKinds[UnderlineKindCount];

// The text a caller may give the preview (a note's number, a list level's
// number text) while the dialog runs; empty: the selection's text or the
// font name. FontPreviewSample puts it back on every exit.
extern std::u16string FontPreviewSampleText;
class FontPreviewSample {
 public:
  explicit FontPreviewSample(const std::u16string& Text) { FontPreviewSampleText = Text; }
  ~FontPreviewSample() { FontPreviewSampleText.clear(); }
  FontPreviewSample(const FontPreviewSample&) = delete;
  FontPreviewSample& operator=(const FontPreviewSample&) = delete;
};

class TFontFormatForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TFontFormatForm(TComponent* AOwner);
  void AfterLoad() override;

  TPageControl* PageCtrl = nullptr;
  TEdit* FontEdt = nullptr;
  TListBox* FontLstBx = nullptr;
  TValidationEdit* FontSizeEdt = nullptr;
  TListBox* FontSizeLstBx = nullptr;
  TCheckBox *BChkBx = nullptr, *IChkBx = nullptr, *StrikeChkBx = nullptr, *DblStrikeChkBx = nullptr;
  TCheckBox *SmallCapsChkBx = nullptr, *AllCapsChkBx = nullptr, *ShadChkBx = nullptr, *OutlChkBx = nullptr;
  TCheckBox *EmbossChkBx = nullptr, *EngraveChkBx = nullptr, *SupChkBx = nullptr, *SubChkBx = nullptr;
  TCheckBox* KernChkBx = nullptr;
  TComboBox* UStyleCmbBx = nullptr;
  TColorPalComboBox *UColorCmbBx = nullptr, *ColorCmbBx = nullptr, *HiliteCmbBx = nullptr;
  TUpDownEdit *CharScaleUpDnEdt = nullptr, *IntervalValUpDnEdt = nullptr, *LocatValUpDnEdt = nullptr;
  TComboBox *IntervalTypeCmbBx = nullptr, *LocatTypeCmbBx = nullptr;
  TValidationEdit* KernEdt = nullptr;
  TPaintBox* PreviewBox = nullptr;
  TButton *DefBtn = nullptr, *CopyBtn = nullptr, *PasteBtn = nullptr;
  TDlgFormManager* FormManager = nullptr;
  TPopupMenu* UndefPopup = nullptr;

  // The edited record, the font's face name and the caller's options.
  TCharFormat Format{};
  std::string FontName;
  std::int32_t Options = 0;
  // The preview's sample before the font name (the caller's text, the selection).
  std::u16string SampleText;
  // The last preview, painted by PreviewBox.
  TServiceBitmap Preview;

  // Copies the record in and fills every control.
  void Setup(const TCharFormat& AFormat, std::int32_t AOptions);
  void ControlChange(TObject* Sender);
  void GetDataFromControls(TObject* Sender);
  void SetDataToControls(TObject* Sender);
  void UndefMenuClick(TObject* Sender);
  // "Set Undefined State" on Control (the pop-up's target).
  void SetUndefined(TControl* Control);
  void DefBtnClick(TObject* Sender);
  void CopyBtnClick(TObject* Sender);
  void PasteBtnClick(TObject* Sender);
  void PageControlChange(TObject* Sender);
  void ListDblClick(TObject* Sender);
  void PreviewBoxPaint(TObject* Sender);
  void UStyleCmbBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
  // OK checks the font name and the number edits; a failure keeps the dialog open.
  void DlgButtonClick(TObject* Sender) override;
  // The font name check and the number edits' check of OK and the buttons.
  bool CheckFields();
  // Draws the preview of the record into Preview.
  void DrawPreview();

 private:
  bool filling = false;
  void fillSizeList();
  void setupColorBoxes();
  void readCheckBox(TCheckBox* Box);
  void readNumberEdit(TValidationEdit* Edit);
  void readKind(TComboBox* Box, std::int32_t Field, std::int32_t DefaultMagnitude);
};

// Runs the dialog on Format; on OK the edited record is copied back with its
// language undefined. HelpContext selects the help topic.
bool ShowFontFormatDialog(TCharFormat& Format, std::int32_t Options, std::int32_t HelpContext);

// Draws Format's preview of Text (trimmed; empty: "Preview") into Surface,
// which keeps its size: the sample between underscores in the default
// format, centred, on the window colour, framed.
void DrawFontPreview(TServiceBitmap& Surface, const TCharFormat& Format, const std::u16string& Text);
