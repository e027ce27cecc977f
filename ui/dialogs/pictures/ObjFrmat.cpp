// The picture format dialog.
#include "ui/dialogs/pictures/ObjFrmat.h"

#include <algorithm>
#include <filesystem>

#include "core/graphics/Picture.h"
#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/utils/Utils.h"
#include "document/model/DocObjects.h"
#include "document/model/Formats.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {

// Shows and changes the scaling of one or more pictures through values held in the form, not in
// the controls. Setup merges the pictures' parameters into those values, EdtChange turns typed
// text into a scale, and Refresh rewrites the controls from the result. The scale is the master
// value: sizes are derived from it and the original size. Store copies the values back after OK,
// skipping those that still differ between pictures. The Refreshing flag keeps the form's own
// writes to the controls from being taken for user input.
constexpr std::int32_t minScale = 5, maxScale = 1000;  // percent

std::int64_t encodedSize(const TDocObjectImage& Image) {
  // A picture without a file name counts the bytes held in memory, one with a name the file on
  // disk. The error code overload avoids an exception when the file cannot be read, and such a
  // file adds 0.
  if (Image.FileName.empty()) return static_cast<std::int64_t>(Image.Data.size());
  std::error_code error;
  const auto size = std::filesystem::file_size(Image.FileName, error);
  return error ? 0 : static_cast<std::int64_t>(size);
}

// The pixel size of a PNG or JPEG picture, loading it for the question and
// letting it go again when pictures take much memory.
bool pixelSize(TDocObjectImage& Image, std::int32_t& Width, std::int32_t& Height) {
  if (Image.ImageKind != ikPng && Image.ImageKind != ikJpeg) return false;
  const bool wasUnloaded = Image.Unloaded != 0;
  // The picture must be loaded before its pointer is tested, and the size read before it may be
  // unloaded again. One that was already loaded on entry stays loaded.
  Image.SetUnloaded(false);
  const bool known = Image.Picture != nullptr;
  if (known) {
    Width = Image.Picture->GetWidth();
    Height = Image.Picture->GetHeight();
  }
  if (wasUnloaded && IsPictureMemoryHigh()) Image.SetUnloaded(true);
  return known;
}

}  // namespace

TPictureFacts GatherPictureFacts(const std::vector<TDocObject*>& Pictures) {
  static const char* const kindNames[] = {"metafile", "PNG", "JPEG"};
  std::int32_t counts[3] = {0, 0, 0};
  std::int64_t bytes = 0;
  TPictureFacts facts;
  bool first = true, unknown = false;
  for (TDocObject* picture : Pictures) {
    if (!picture || !picture->Image) continue;
    TDocObjectImage& image = *picture->Image;
    // The kind is the index into both arrays, so the names must keep the order of the constants. A
    // higher kind is counted as JPEG, which keeps the index within bounds.
    ++counts[std::min<std::uint8_t>(image.ImageKind, ikJpeg)];
    bytes += encodedSize(image);
    std::int32_t w = 0, h = 0;
    // Each size is compared with the one before it, and a single mismatch or failure settles the
    // matter: 640 x 480 twice and then 800 x 600 leaves the size unknown.
    if (!pixelSize(image, w, h) || (!first && (w != facts.PixelWidth || h != facts.PixelHeight))) unknown = true;
    facts.PixelWidth = w;
    facts.PixelHeight = h;
    first = false;
  }
  // With no picture examined, first is still true and the size counts as unknown.
  facts.PixelSizeKnown = !first && !unknown;
  const int kinds = (counts[0] > 0) + (counts[1] > 0) + (counts[2] > 0);
  // One kind gives just its name; several give a list with counts, such as "JPEG (2), PNG (1)".
  if (kinds == 1) {
    for (int k = 0; k < 3; ++k)
      if (counts[k] > 0) facts.Formats = std::string("Graphic format: ") + kindNames[k];
  } else {
    std::string list;
    for (int k : {ikJpeg, ikPng, ikMetafile})
      if (counts[k] > 0)
        list += (list.empty() ? "" : ", ") + std::string(kindNames[k]) + " (" + std::to_string(counts[k]) + ")";
    facts.Formats = "Graphic formats: " + list;
  }
  facts.FileSize = std::string(Pictures.size() > 1 ? "Total graphic file size: " : "Graphic file size: ") +
                   FormatWithThousands(bytes) + " bytes";
  return facts;
}

const TClassInfo& TObjectFormatForm::StaticClass() {
  static const TClassInfo info{"TObjectFormatForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TObjectFormatForm::TObjectFormatForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("EdtChange", TNotifyEvent([this](TObject* s) { EdtChange(s); }));
  RegisterMethod("LockAspectChkBxClick", TNotifyEvent([this](TObject* s) { LockAspectChkBxClick(s); }));
  RegisterMethod("FitPageChkBxClick", TNotifyEvent([this](TObject* s) { FitPageChkBxClick(s); }));
}

void TObjectFormatForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  WidthEdt = FindComponentAs<TUpDownEdit>("WidthEdt");
  HeightEdt = FindComponentAs<TUpDownEdit>("HeightEdt");
  ZoomWidthEdt = FindComponentAs<TUpDownEdit>("ZoomWidthEdt");
  ZoomHeightEdt = FindComponentAs<TUpDownEdit>("ZoomHeightEdt");
  LockAspectChkBx = FindComponentAs<TCheckBox>("LockAspectChkBx");
  FitPageChkBx = FindComponentAs<TCheckBox>("FitPageChkBx");
  GraphFormatLbl = FindComponentAs<TLabel>("GraphFormatLbl");
  FileSizeLbl = FindComponentAs<TLabel>("FileSizeLbl");
  OrigSizeLbl = FindComponentAs<TLabel>("OrigSizeLbl");
}

// EdtChange divides by the original size, so it must be positive, and it must be common to all
// pictures for one typed size to mean the same scale for each.
bool TObjectFormatForm::sizeUsable() const { return SameSize && OrigWidth > 0 && OrigHeight > 0; }

void TObjectFormatForm::Setup(const std::vector<TDocObject*>& Pictures,
                              const std::vector<TDocObjFormatParams*>& Params) {
  Unit = Options.General.Measurements;
  if (Params.size() > 1) SetText("Pictures (" + std::to_string(Params.size()) + ")");
  if (Params.empty()) return;
  // The first picture supplies the starting values; the loop below only marks where another one
  // differs. The aspect lock is not compared, so the first picture's setting stands for all.
  const TDocObjFormatParams& first = *Params[0];
  OrigWidth = first.Width;
  OrigHeight = first.Height;
  // Whole percents become thousandths: 50 is held as 50000.
  ScaleX = first.ScaleX * 1000;
  ScaleY = first.ScaleY * 1000;
  Lock = first.GetProp(spLockAspectRatio) != 0;
  Fit = first.ZoomToFitPage ? 1 : 0;
  for (const TDocObjFormatParams* p : Params) {
    if (p->Width != OrigWidth || p->Height != OrigHeight) SameSize = false;
    if (p->ScaleX * 1000 != ScaleX) ScaleX = FormatUnset;
    if (p->ScaleY * 1000 != ScaleY) ScaleY = FormatUnset;
    if ((p->ZoomToFitPage ? 1 : 0) != Fit) Fit = FormatUnset;
  }
  // The grayed state can be chosen only if the pictures differ at the start, where it means
  // leaving each one as it is.
  FitPageChkBx->WriteAllowGrayed(Fit == FormatUnset);
  // Sizes from 5 to 1000 percent of the first picture's; the range waits
  // until the start values are in.
  const std::string suffix = GetUnitSuffix(Unit);
  Refreshing = true;
  for (auto [edit, size] : {std::pair{WidthEdt, OrigWidth}, std::pair{HeightEdt, OrigHeight}}) {
    edit->WriteTailString(suffix);
    edit->CheckRange = false;
    edit->WriteValue(TwipsToUnits100(MulDiv(size, first.ScaleX, 100), Unit));
    // For an original of 2880 twips the limits are 144 and 28800 twips.
    edit->WriteMin(TwipsToUnits100(MulDiv(size, minScale, 100), Unit));
    edit->WriteMax(TwipsToUnits100(MulDiv(size, maxScale, 100), Unit));
    edit->CheckRange = true;
  }
  Refreshing = false;
  const TPictureFacts facts = GatherPictureFacts(Pictures);
  GraphFormatLbl->SetText(facts.Formats);
  FileSizeLbl->SetText(facts.FileSize);
  OrigSizeLbl->WriteVisible(facts.PixelSizeKnown);
  if (facts.PixelSizeKnown)
    OrigSizeLbl->SetText("Original size in pixels: " + FormatWithThousands(facts.PixelWidth) + " x " +
                         FormatWithThousands(facts.PixelHeight));
  // This replaces the start values with those derived from the merged scales, and empties the
  // edits whose value is undefined.
  Refresh(nullptr);
}

void TObjectFormatForm::Refresh(TObject* Typing) {
  Refreshing = true;
  // A mixed setting counts as fitting here, so the edits stay disabled until the box is given a
  // definite state.
  const bool fitting = Fit != 0;
  const bool usable = sizeUsable();
  const std::int32_t scales[2] = {ScaleX, ScaleY};
  const std::int32_t sizes[2] = {OrigWidth, OrigHeight};
  TUpDownEdit* sizeEdits[2] = {WidthEdt, HeightEdt};
  TUpDownEdit* scaleEdits[2] = {ZoomWidthEdt, ZoomHeightEdt};
  for (int i = 0; i < 2; ++i) {
    TUpDownEdit* size = sizeEdits[i];
    size->WriteEnabled(usable && !fitting);
    if (size != Typing) {
      // 2880 twips at 50000 give 1440. The product needs 64 bits: at the largest scale, 1000000,
      // it would be 2,880,000,000, more than 32 signed bits hold.
      if (!usable || scales[i] == FormatUnset) size->WriteEmpty(true);
      else size->WriteValue(TwipsToUnits100(static_cast<std::int32_t>(static_cast<std::int64_t>(sizes[i]) * scales[i] / 100000), Unit));
    }
    TUpDownEdit* scale = scaleEdits[i];
    scale->WriteEnabled(!fitting);
    if (scale != Typing) {
      // The edit shows whole percents, so 33333 appears as 33 while the field keeps the finer
      // value for the size.
      if (scales[i] == FormatUnset) scale->WriteEmpty(true);
      else scale->WriteValue(scales[i] / 1000);
    }
  }
  LockAspectChkBx->WriteEnabled(!fitting);
  LockAspectChkBx->WriteChecked(Lock);
  FitPageChkBx->WriteState(Fit == FormatUnset ? cbGrayed : Fit ? cbChecked : cbUnchecked);
  Refreshing = false;
}

void TObjectFormatForm::EdtChange(TObject* Sender) {
  auto* edit = dynamic_cast<TUpDownEdit*>(Sender);
  // An emptied or invalid edit changes nothing, so the last good scale stays in force while the
  // user is typing.
  if (Refreshing || !edit || edit->GetText().empty() || !edit->IsValid()) return;
  const bool horizontal = edit == WidthEdt || edit == ZoomWidthEdt;
  std::int32_t scale = 0;
  if (edit == WidthEdt || edit == HeightEdt) {
    if (!sizeUsable()) return;
    // A typed size becomes a scale: 720 twips of an original 2160 give 33333.
    scale = MulDiv(Units100ToTwips(edit->ReadValue(), Unit), 100000, horizontal ? OrigWidth : OrigHeight);
  } else {
    scale = edit->ReadValue() * 1000;
  }
  (horizontal ? ScaleX : ScaleY) = scale;
  // Both directions get the same scale, which restores the original proportions even if the two
  // scales differed before.
  if (Lock) ScaleX = ScaleY = scale;
  // The sender is passed on so that its text is not rewritten under the cursor, while the other
  // edits follow.
  Refresh(edit);
}

void TObjectFormatForm::LockAspectChkBxClick(TObject*) {
  if (Refreshing) return;
  // Turning the lock on does not level the scales by itself; the next edit does.
  Lock = LockAspectChkBx->ReadChecked();
}

void TObjectFormatForm::FitPageChkBxClick(TObject*) {
  if (Refreshing) return;
  const TCheckBoxState state = FitPageChkBx->ReadState();
  Fit = state == cbGrayed ? FormatUnset : state == cbChecked ? 1 : 0;
  Refresh(nullptr);
}

void TObjectFormatForm::Store(const std::vector<TDocObjFormatParams*>& Params) const {
  for (TDocObjFormatParams* p : Params) {
    // Undefined values are skipped so that each picture keeps its own. The division drops the
    // fraction: 33333 is stored as 33 percent.
    if (ScaleX != FormatUnset) p->ScaleX = ScaleX / 1000;
    if (ScaleY != FormatUnset) p->ScaleY = ScaleY / 1000;
    p->SetProp(spLockAspectRatio, Lock ? 1 : 0);
    if (Fit != FormatUnset) p->ZoomToFitPage = Fit ? 1 : 0;
  }
}

void TObjectFormatForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind != dbOK) return;
  for (TUpDownEdit* edit : {WidthEdt, HeightEdt, ZoomWidthEdt, ZoomHeightEdt})
    if (edit->Enabled && !edit->GetText().empty() && !edit->IsValid()) {
      ModalResult = 0;
      edit->ReportInvalid();
      return;
    }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowPictureFormatDialog(const std::vector<TDocObject*>& Pictures, std::vector<TDocObjFormatParams*>& Params) {
  auto* form = CreateForm<TObjectFormatForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Pictures, Params);
    ok = form->RunModal() == 1;
    // The parameters are written only here, after OK and before the form that holds the values is
    // freed.
    if (ok) form->Store(Params);
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
