#pragma once
// The "Bullet Picture Size" dialog: whether a picture bullet follows the font
// size of its paragraph mark (variable) or has a fixed size in points, with
// a preview of the bullet.
#include <cstdint>

#include "ui/framework/forms/FormBases.h"

class TAutoList;
class TDoc;
class TDocObject;
class TPaintBox;
class TRadioButton;
class TUpDownEdit;

// The smallest whole point size (2-2000) at which a picture bullet shows at
// its natural height.
std::int32_t NaturalBulletPictureSize(const TDoc& Doc, const TDocObject& Picture);

class TBulPicSizeFrm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TBulPicSizeFrm(TComponent* AOwner);
  void AfterLoad() override;

  TRadioButton* VarSizeRadBtn = nullptr;
  TRadioButton* FixedSizeRadBtn = nullptr;
  TUpDownEdit* SizeUpDnEdt = nullptr;
  TPaintBox* PreviewPntBx = nullptr;

  TAutoList* List = nullptr;
  std::int32_t LevelIndex = 0;
  TDoc* Doc = nullptr;
  std::int32_t Flags = 0;
  std::int32_t Size = 0;  // points
  bool Loaded = false;

  void Setup(TAutoList& AList, std::int32_t ALevel, TDoc& ADoc, std::int32_t AFlags);
  // The label size the dialog gives: unset (variable) or twice the size.
  std::int32_t ChosenFontSize() const;
  void ControlChange(TObject* Sender);
  void PaintPreview(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;
};

// True on OK, with the level's label size changed.
bool ShowBulletPictureSizeDialog(TAutoList& List, std::int32_t LevelIndex, TDoc& Doc, std::int32_t Flags);
