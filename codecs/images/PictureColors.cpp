/*
 * Wraps the quantiser's raster functions for bitmaps: a call takes the bitmap's raster, works on
 * that and hands changed pixels over through AssignRaster.
 */
#include "codecs/images/PictureColors.h"

TPictureProgress& PictureProgress() {
  static TPictureProgress progress;
  return progress;
}

TTransparency TransparencyOf(TBitmap& Bitmap) {
  TTransparency t;
  t.Transparent = Bitmap.GetTransparent();
  // The top byte is dropped, leaving a plain 24-bit colour with red in the low byte.
  if (t.Transparent) t.TransparentColor = static_cast<std::uint32_t>(Bitmap.GetTransparentColor()) & 0xFFFFFF;
  return t;
}

void CountBitmapColors(TBitmap& Bitmap, std::vector<std::uint32_t>& List) {
  CountBitmapColors(Bitmap.ToRaster(), List, TransparencyOf(Bitmap));
}

void ReduceBitmapColors(TBitmap& Bitmap) {
  if (Bitmap.GetEmpty()) return;
  TRaster raster = Bitmap.ToRaster();
  ReduceBitmapColors(raster, TransparencyOf(Bitmap));
  Bitmap.AssignRaster(raster);
}

std::unique_ptr<TBitmap> ReduceBitmapToColors(TBitmap& Bitmap, std::int32_t N) {
  Bitmap.SetPixelFormat(pf24bit);
  TRaster source = Bitmap.ToRaster();
  TProgressProc progress;
  // An empty progress function makes the quantiser skip its reports.
  if (PictureProgress().SetProgress) progress = [](std::int32_t rows) { PictureProgress().SetProgress(rows); };
  auto reduced = std::make_unique<TBitmap>();
  reduced->AssignRaster(ReduceBitmapToColors(source, N, progress));
  return reduced;
}
