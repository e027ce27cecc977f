// The "Bullet Picture Size" dialog (see BulPicSize.h).
#include "ui/dialogs/lists/BulPicSize.h"

#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "ui/dialogs/lists/ListPreviewDrawing.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {

// Edits the label font size of one list level that has a picture bullet, where an unset size means
// variable. Setup reads the level into the controls, ControlChange keeps Size and the preview in
// step with them, and DlgButtonClick refuses an invalid fixed size. The dialog counts in points
// and the level in half-points, so sizes are halved on the way in and doubled by ChosenFontSize.
// The level is changed for good only by ShowBulletPictureSizeDialog after OK.
TDocObject* pictureOf(const TDoc& Doc, const TListLevel& Level) {
  return Level.PictureBullet ? dynamic_cast<TDocObject*>(Doc.Refs.Get(Level.PictureBullet)) : nullptr;
}

}  // namespace

std::int32_t NaturalBulletPictureSize(const TDoc& Doc, const TDocObject& Picture) {
  const std::int32_t natural = Doc.TwipsToLayoutPixels(Picture.Params->Height);
  // The font size is taken in half-points at 85 percent with integer division: s = 12 gives 24 *
  // 85 / 100 = 20. The height is negated before the comparison, and counting upwards makes the
  // first hit the smallest size.
  for (std::int32_t s = 2; s <= 2000; ++s)
    if (-Doc.FontSizeToLayoutHeight(2 * s * 85 / 100) >= natural) return s;
  return 2000;
}

const TClassInfo& TBulPicSizeFrm::StaticClass() {
  static const TClassInfo info{"TBulPicSizeFrm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TBulPicSizeFrm::TBulPicSizeFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ControlChange", TNotifyEvent([this](TObject* s) { ControlChange(s); }));
}

void TBulPicSizeFrm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  VarSizeRadBtn = FindComponentAs<TRadioButton>("VarSizeRadBtn");
  FixedSizeRadBtn = FindComponentAs<TRadioButton>("FixedSizeRadBtn");
  SizeUpDnEdt = FindComponentAs<TUpDownEdit>("SizeUpDnEdt");
  PreviewPntBx = FindComponentAs<TPaintBox>("PreviewPntBx");
  PreviewPntBx->OnPaint = [this](TObject* s) { PaintPreview(s); };
}

void TBulPicSizeFrm::Setup(TAutoList& AList, std::int32_t ALevel, TDoc& ADoc, std::int32_t AFlags) {
  List = &AList;
  LevelIndex = ALevel;
  Doc = &ADoc;
  Flags = AFlags;
  const TListLevel* level = AList.GetLevel(ALevel);
  const std::int32_t size = level ? level->LabelCharFormat.Size : FormatUnset;
  // A missing level is treated like an unset size. The number prepared for a switch to fixed size
  // is then the picture's natural size, or 12 without a picture.
  if (size == FormatUnset) {
    VarSizeRadBtn->WriteChecked(true);
    const TDocObject* picture = level ? pictureOf(ADoc, *level) : nullptr;
    Size = picture ? NaturalBulletPictureSize(ADoc, *picture) : 12;
  } else {
    FixedSizeRadBtn->WriteChecked(true);
    Size = size / 2;
  }
  SizeUpDnEdt->WriteValue(Size);
  SizeUpDnEdt->WriteEnabled(!VarSizeRadBtn->ReadChecked());
  // Set last, so that change events raised while the controls are being filled do not reach the
  // body of ControlChange.
  Loaded = true;
}

std::int32_t TBulPicSizeFrm::ChosenFontSize() const {
  return VarSizeRadBtn->ReadChecked() ? FormatUnset : 2 * Size;
}

void TBulPicSizeFrm::ControlChange(TObject* Sender) {
  if (!Loaded) return;
  if (Sender == VarSizeRadBtn || Sender == FixedSizeRadBtn) SizeUpDnEdt->WriteEnabled(Sender == FixedSizeRadBtn);
  // Invalid input leaves Size at the last valid value, which the preview goes on using.
  if (Sender == SizeUpDnEdt && SizeUpDnEdt->IsValid()) Size = SizeUpDnEdt->ReadValue();
  PreviewPntBx->Invalidate();
}

void TBulPicSizeFrm::PaintPreview(TObject*) {
  if (!List || !Doc) return;
  // A single-level list keeps its only definition at index 0, whatever LevelIndex says.
  TListLevel& level = List->LevelDefs[static_cast<std::size_t>(List->SingleLevel ? 0 : LevelIndex)];
  const std::int32_t kept = level.LabelCharFormat.Size;
  // The preview draws from the caller's real list, so the chosen size is put in just for the
  // drawing and the kept one is put back afterwards.
  level.LabelCharFormat.Size = ChosenFontSize();
  TCanvas& c = *PreviewPntBx->Canvas;
  const RECT r{0, 0, PreviewPntBx->Width, PreviewPntBx->Height};
  DrawListPreview(List, LevelIndex, *Doc, c, RECT{1, 1, r.right - 1, r.bottom - 1}, 1, Flags, nullptr, nullptr,
                  static_cast<std::uint32_t>(ResolveColorToRGB(clWindow)));
  level.LabelCharFormat.Size = kept;
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(clWindowText);
  c.FrameRect(r);
}

void TBulPicSizeFrm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // A sender that is not a dialog button is handled like OK and goes through the size check.
  if (button && button->Kind != dbOK) return;
  if (FixedSizeRadBtn->ReadChecked() && !SizeUpDnEdt->IsValid()) {
    // Clearing the result keeps the dialog open so that the size can be corrected.
    ModalResult = 0;
    SizeUpDnEdt->ReportInvalid();
    return;
  }
  if (FixedSizeRadBtn->ReadChecked()) Size = SizeUpDnEdt->ReadValue();
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowBulletPictureSizeDialog(TAutoList& List, std::int32_t LevelIndex, TDoc& Doc, std::int32_t Flags) {
  auto* form = CreateForm<TBulPicSizeFrm>(nullptr);
  bool ok = false;
  try {
    form->Setup(List, LevelIndex, Doc, Flags);
    ok = form->RunModal() == mrOk;
    if (ok)
      List.LevelDefs[static_cast<std::size_t>(List.SingleLevel ? 0 : LevelIndex)].LabelCharFormat.Size =
          form->ChosenFontSize();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
