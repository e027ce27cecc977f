#pragma once
// TImageList: images of one size kept in a system image list, drawn by index.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/graphics/Bitmap.h"
#include "platform/window/ImageLists.h"
#include "ui/framework/controls/Control.h"

// Background colours of an image list: none (masked pixels keep what is
// behind them) and the list's default.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

class TImageList : public TObject {
 public:
  TImageList();
  TImageList(std::int32_t AWidth, std::int32_t AHeight);
  ~TImageList() override;
  TImageList(const TImageList&) = delete;
  TImageList& operator=(const TImageList&) = delete;

  std::int32_t Height = 16;
  std::int32_t Width = 16;
  TNotifyEvent OnChange;

  bool HandleAllocated() const { return ListHandle != nullptr; }
  HIMAGELIST GetHandle();
  void FreeHandle();
  void SetWidth(std::int32_t Value);
  void SetHeight(std::int32_t Value);
  std::int32_t Add(TBitmap* Image, TBitmap* Mask);
  // MaskColor -1 adds the image without a mask; any other colour becomes transparent.
  std::int32_t AddMasked(TBitmap* Image, TColor MaskColor);
  void GetBitmap(std::int32_t Index, TBitmap* Bitmap);
  std::int32_t Count();
  void ReplaceMasked(std::int32_t Index, TBitmap* NewImage, TColor MaskColor);
  // Index -1 removes every image.
  void Delete(std::int32_t Index);
  void Clear();
  void SetBkColor(TColor Value);
  TColor GetBkColor();
  void Draw(TCanvas* Canvas, std::int32_t X, std::int32_t Y, std::int32_t Index);
  void Change();

 private:
  HIMAGELIST ListHandle = nullptr;
  TColor BkColor = clNone;
  std::unique_ptr<TBitmap> Blank;
  void InitBitmap();
  void CreateImageList();
  // A device-dependent handle of Bitmap (the blank bitmap for nullptr); Temp
  // receives a converted copy when one is needed.
  HBITMAP GetImageHandle(TBitmap* Bitmap, std::unique_ptr<TBitmap>& Temp);
};
