#pragma once
// The "Page Settings" dialog: margins, paper size and orientation, and the
// header, footer and endnote switches of one page record, with a thumbnail
// of the page and the "Apply to" choice. It never changes the document: the
// caller applies the record it returns to the chosen sections.
#include <cstdint>

#include "document/model/Section.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TComboBox;
class TDlgFormManager;
class TDoc;
class TLabel;
class TPageControl;
class TPaintBox;
class TRadioButton;
class TUpDownEdit;

// The tab the dialog opens on (0 "Margins", 1 "Page Format", 2 "Layout"):
// the tab that was open when it last closed; the Sections page writes it.
std::int32_t& PageSettingsTabIndex();

// The page record "Copy" keeps for "Paste" for the rest of the run.
struct TPageSettingsClipboard {
  TPageParams Params{};
  bool Full = false;
};
TPageSettingsClipboard& PageSettingsClipboard();

class TPageFormatForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TPageFormatForm(TComponent* AOwner);
  void AfterLoad() override;

  // Takes a copy of Params, fills "Apply to" from the document (or only
  // "This section" with the command manager's single-section flag) and opens
  // the remembered tab.
  void Setup(TDoc& Doc, const TPageParams& Params);
  // The "Apply to" code chosen.
  std::uint8_t ApplyTo() const;
  // Shows a section's endnote switch (1: endnotes suppressed).
  void ShowNoEndnotes(std::uint8_t Value);
  // The endnote switch chosen, KeepSectionEndnotes when the box was left as
  // it was shown (the sections then keep their own).
  std::uint8_t ChosenNoEndnotes() const;

  TDoc* Doc = nullptr;
  TPageParams Params{};
  // The range widened to whole runs of continuous sections when the user
  // agreed to it; empty (StartPos.Par == NoIndex) otherwise.
  TFragment Range{};
  bool HasRange() const;
  // The endnote switch as shown on opening.
  std::uint8_t ShownNoEndnotes = 0;

  TDlgFormManager* FormManager = nullptr;
  TPageControl* PageCtrl = nullptr;
  TUpDownEdit* PageWidthUpDnEdt = nullptr;
  TUpDownEdit* PageHeightUpDnEdt = nullptr;
  TUpDownEdit* TopMarginUpDnEdt = nullptr;
  TUpDownEdit* BottomMarginUpDnEdt = nullptr;
  TUpDownEdit* LeftMarginUpDnEdt = nullptr;
  TUpDownEdit* RightMarginUpDnEdt = nullptr;
  TUpDownEdit* HeadMargUpDnEdt = nullptr;
  TUpDownEdit* FootMargUpDnEdt = nullptr;
  TCheckBox* MirrorMarginChkBx = nullptr;
  TLabel* LeftMarginLbl = nullptr;
  TLabel* RightMarginLbl = nullptr;
  TLabel* InsideMarginLbl = nullptr;
  TLabel* OutsideMarginLbl = nullptr;
  TComboBox* PredefPageInfoCmbBx = nullptr;
  TRadioButton* PortraitRadBtn = nullptr;
  TRadioButton* LandscapeRadBtn = nullptr;
  TPaintBox* PortraitImg = nullptr;
  TPaintBox* LandscapeImg = nullptr;
  TCheckBox* DifferHeadFootChkBx = nullptr;
  TCheckBox* DifferFirstPageChkBx = nullptr;
  TCheckBox* SuppressEndnotesChkBx = nullptr;
  TPaintBox* PreviewImg = nullptr;
  TComboBox* ApplyToCmbBx = nullptr;
  TButton* PasteBtn = nullptr;

  void DlgFormManagerSetDataToControls(TObject* Sender);
  void DlgFormManagerGetDataFromControls(TObject* Sender);
  void ControlChange(TObject* Sender);
  void PredefPageInfoCmbBxChange(TObject* Sender);
  void OrientRadBtnsClick(TObject* Sender);
  void PageControlChange(TObject* Sender);
  void DefBtnClick(TObject* Sender);
  void CopyBtnClick(TObject* Sender);
  void PasteBtnClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;

 private:
  std::uint8_t unit = 1;
  std::int32_t toTwips(TUpDownEdit* Edit) const;
  void setLimits(TUpDownEdit* Edit, std::int32_t MinTwips, std::int32_t MaxTwips);
  void paintPreview();
  void paintOrientation(TPaintBox* Box, bool Landscape);
  // The margin checks of OK; false keeps the dialog open.
  bool checkMargins();
  // The continuous-sections question of OK; false keeps the dialog open.
  bool askContinuousSections();
};

// Runs the dialog on a copy of Params and the endnote switch NoEndnotes; on
// OK copies the record back and gives the "Apply to" code, when the user
// widened it the range, and the endnote switch chosen (KeepSectionEndnotes
// when left alone).
bool ShowPageSettingsDialog(TDoc& Doc, TPageParams& Params, std::uint8_t& ApplyTo, TFragment& Range, bool& HasRange,
                            std::uint8_t& NoEndnotes);
