/*
 * Wraps a system image list that is created on first need: adding or counting goes through
 * GetHandle, while drawing, reading and replacing do nothing to pictures until a list exists.
 * Bitmaps pass through GetImageHandle on their way in, which turns them into device-dependent
 * ones. The background colour lives in the system list while there is one and in BkColor
 * otherwise. Changing the size throws the pictures away, so callers must add them again.
 */
#include "ui/framework/controls/ImageList.h"

namespace {

// clNone and clDefault are markers, not colours, so they must be swapped for the system list's own
// markers before ResolveColorToRGB sees them.
COLORREF toListColor(TColor C) {
  if (C == clNone) return CLR_NONE;
  if (C == clDefault) return CLR_DEFAULT;
  return ResolveColorToRGB(C);
}

TColor fromListColor(COLORREF C) {
  if (C == CLR_NONE) return clNone;
  if (C == CLR_DEFAULT) return clDefault;
  return static_cast<TColor>(C);
}

}  // namespace

TImageList::TImageList() : TImageList(16, 16) {}

TImageList::TImageList(std::int32_t AWidth, std::int32_t AHeight) : Height(AHeight), Width(AWidth) {
  Blank = std::make_unique<TBitmap>();
  InitBitmap();
}

// OnChange is cleared and the list destroyed directly, not through FreeHandle, so no handler is
// called with a half-destroyed object.
TImageList::~TImageList() {
  OnChange = nullptr;
  Blank.reset();
  if (ListHandle) ImageList_Destroy(ListHandle);
  ListHandle = nullptr;
}

// Black in a mask means opaque, so a picture added without a mask, which gets this bitmap instead,
// is drawn in full. It must have the list's current size, hence the calls after each resize.
void TImageList::InitBitmap() {
  Blank->SetSize(Width, Height);
  Blank->SetHandleType(1);
  TCanvas* canvas = Blank->GetCanvas();
  canvas->Brush->WriteColor(clBlack);
  canvas->FillRect(RECT{0, 0, Width, Height});
}

void TImageList::CreateImageList() {
  ListHandle = ImageList_Create(Width, Height, ILC_MASK | ILC_COLORDDB, 4, 4);
  // A new system list already has no background colour, so clNone needs no call.
  if (ListHandle && BkColor != clNone) ImageList_SetBkColor(ListHandle, toListColor(BkColor));
}

HIMAGELIST TImageList::GetHandle() {
  if (!ListHandle) CreateImageList();
  return ListHandle;
}

void TImageList::FreeHandle() {
  if (ListHandle) {
    // The colour is read back before the list goes, so that CreateImageList can give it to the
    // next one. The pictures are not kept.
    BkColor = fromListColor(ImageList_GetBkColor(ListHandle));
    ImageList_Destroy(ListHandle);
  }
  ListHandle = nullptr;
  Change();
}

void TImageList::SetWidth(std::int32_t Value) {
  if (Value == Width) return;
  Width = Value;
  if (ListHandle) ImageList_SetIconSize(ListHandle, Width, Height);
  Clear();
  InitBitmap();
  Change();
}

void TImageList::SetHeight(std::int32_t Value) {
  if (Value == Height) return;
  Height = Value;
  if (ListHandle) ImageList_SetIconSize(ListHandle, Width, Height);
  Clear();
  InitBitmap();
  Change();
}

// Temp belongs to the caller because the returned handle dies with it; it has to live until the
// list has copied the picture.
HBITMAP TImageList::GetImageHandle(TBitmap* Bitmap, std::unique_ptr<TBitmap>& Temp) {
  if (!Bitmap) return Blank->GetHandle();
  if (Bitmap->GetHandleType() == 1) return Bitmap->GetHandle();
  Temp = std::make_unique<TBitmap>();
  Temp->Assign(Bitmap);
  Temp->SetHandleType(1);
  return Temp->GetHandle();
}

std::int32_t TImageList::Add(TBitmap* Image, TBitmap* Mask) {
  std::unique_ptr<TBitmap> image, mask;
  std::int32_t index = ImageList_Add(GetHandle(), GetImageHandle(Image, image), GetImageHandle(Mask, mask));
  Change();
  return index;
}

std::int32_t TImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  if (MaskColor == -1) return Add(Image, nullptr);
  TBitmap copy;
  copy.Assign(Image);
  copy.WriteTransparentColor(MaskColor);
  TBitmap mask;
  mask.Assign(Image);
  mask.MakeMaskOf(MaskColor);
  std::unique_ptr<TBitmap> image, maskCopy;
  std::int32_t index = ImageList_Add(GetHandle(), GetImageHandle(&copy, image), GetImageHandle(&mask, maskCopy));
  Change();
  return index;
}

void TImageList::GetBitmap(std::int32_t Index, TBitmap* Bitmap) {
  if (!ListHandle || !Bitmap) return;
  Bitmap->SetPixelFormat(pf24bit);
  Bitmap->SetSize(Width, Height);
  TCanvas* canvas = Bitmap->GetCanvas();
  ImageList_DrawEx(ListHandle, Index, canvas->DeviceContext(), 0, 0, 0, 0, CLR_DEFAULT, CLR_NONE, ILD_NORMAL);
  Bitmap->ReleaseCanvasContext();
}

// Asking for the count creates the list if there is none, so HandleAllocated can turn true here.
std::int32_t TImageList::Count() { return ImageList_GetImageCount(GetHandle()); }

void TImageList::ReplaceMasked(std::int32_t Index, TBitmap* NewImage, TColor MaskColor) {
  if (ListHandle) {
    // The new picture is added at the end, drawn out as a separate image and mask, and copied over
    // Index. Being last, the temporary entry can be removed without renumbering the others.
    std::int32_t temp = AddMasked(NewImage, MaskColor);
    if (temp >= 0) {
      TBitmap image, mask;
      for (TBitmap* b : {&image, &mask}) {
        b->SetSize(Width, Height);
        b->SetHandleType(1);
        b->GetCanvas()->Brush->WriteColor(clWhite);
        b->GetCanvas()->FillRect(RECT{0, 0, Width, Height});
      }
      ImageList_DrawEx(ListHandle, temp, image.GetCanvas()->DeviceContext(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_NORMAL);
      ImageList_DrawEx(ListHandle, temp, mask.GetCanvas()->DeviceContext(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_MASK);
      // The bitmaps must be out of their device contexts before the list can select them into its
      // own.
      image.ReleaseCanvasContext();
      mask.ReleaseCanvasContext();
      ImageList_Replace(ListHandle, Index, image.GetHandle(), mask.GetHandle());
      ImageList_Remove(ListHandle, temp);
    }
  }
  Change();
}

void TImageList::Delete(std::int32_t Index) {
  // Removing one picture moves the later ones down: after Delete(2), the former index 3 is 2.
  if (ListHandle) ImageList_Remove(ListHandle, Index);
  Change();
}

void TImageList::Clear() {
  Delete(-1);
  Change();
}

void TImageList::SetBkColor(TColor Value) {
  if (ListHandle) ImageList_SetBkColor(ListHandle, toListColor(Value));
  else BkColor = Value;
  Change();
}

TColor TImageList::GetBkColor() { return ListHandle ? fromListColor(ImageList_GetBkColor(ListHandle)) : BkColor; }

void TImageList::Draw(TCanvas* Canvas, std::int32_t X, std::int32_t Y, std::int32_t Index) {
  if (!ListHandle || !Canvas) return;
  ImageList_DrawEx(ListHandle, Index, Canvas->DeviceContext(), X, Y, 0, 0, toListColor(GetBkColor()), CLR_NONE,
                   ILD_NORMAL);
}

void TImageList::Change() {
  if (OnChange) OnChange(this);
}
