#pragma once
// The "Picture" dialog: size, scale, aspect lock and fit-to-page of one or
// more selected pictures, with facts about their data. Scales are kept in
// thousandths of a percent so that a size typed in the measurement unit
// loses nothing; FormatUnset marks a value that differs between pictures.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TCheckBox;
class TDocObject;
class TDocObjFormatParams;
class TLabel;
class TUpDownEdit;

// What the info group tells about the pictures.
struct TPictureFacts {
  std::string Formats;   // the "Graphic format(s): ..." line
  std::string FileSize;  // the "... file size: ... bytes" line
  bool PixelSizeKnown = false;
  std::int32_t PixelWidth = 0, PixelHeight = 0;
};
TPictureFacts GatherPictureFacts(const std::vector<TDocObject*>& Pictures);

class TObjectFormatForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TObjectFormatForm(TComponent* AOwner);
  void AfterLoad() override;

  TUpDownEdit* WidthEdt = nullptr;
  TUpDownEdit* HeightEdt = nullptr;
  TUpDownEdit* ZoomWidthEdt = nullptr;
  TUpDownEdit* ZoomHeightEdt = nullptr;
  TCheckBox* LockAspectChkBx = nullptr;
  TCheckBox* FitPageChkBx = nullptr;
  TLabel* GraphFormatLbl = nullptr;
  TLabel* FileSizeLbl = nullptr;
  TLabel* OrigSizeLbl = nullptr;

  // The first picture's original size (twips); whether all share it.
  std::int32_t OrigWidth = 0, OrigHeight = 0;
  bool SameSize = true;
  std::int32_t ScaleX = 100000, ScaleY = 100000;  // thousandths of a percent
  bool Lock = true;
  std::int32_t Fit = 0;
  std::uint8_t Unit = 1;
  bool Refreshing = false;

  void Setup(const std::vector<TDocObject*>& Pictures, const std::vector<TDocObjFormatParams*>& Params);
  // Writes the defined values into every picture's parameters.
  void Store(const std::vector<TDocObjFormatParams*>& Params) const;
  // Shows the values; the edit being typed in (Typing) keeps its text.
  void Refresh(TObject* Typing);
  void EdtChange(TObject* Sender);
  void LockAspectChkBxClick(TObject* Sender);
  void FitPageChkBxClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;

 private:
  bool sizeUsable() const;
};

// Runs the dialog on the pictures and copies of their parameters, which it
// changes on OK (then true).
bool ShowPictureFormatDialog(const std::vector<TDocObject*>& Pictures, std::vector<TDocObjFormatParams*>& Params);
