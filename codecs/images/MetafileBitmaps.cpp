/*
 * Converts by playing the records of an enhanced metafile into a device context, or by recording a
 * bitmap's drawing into a new one. RenderMetafileToBitmap does the work for both the handle and
 * the JPEG conversion: it settles the size, paints white, plays the metafile and reduces the
 * colours of the result. BitmapToMetafile goes the other way and shares nothing with it.
 */
#include "codecs/images/MetafileBitmaps.h"

#include <algorithm>
#include <cmath>

#include "core/Exceptions.h"
#include "core/graphics/Metafile.h"
#include "core/graphics/Palettes.h"
#include "codecs/images/Quantizer.h"

void RenderMetafileToBitmap(HENHMETAFILE metafile, TBitmap& bitmap, SIZE size) {
  ENHMETAHEADER h;
  if (!metafile || !GetEnhMetaFileHeader(metafile, sizeof h, &h)) throw EFormatError("The picture data is damaged.");
  LONG w = size.cx, hh = size.cy;
  if (w == 0) {
    // Frame sizes are in hundredths of a millimetre, hence mm * 100. A frame of 10000 on a device
    // 1920 pixels and 480 mm wide gives 10000 * 1920 / 48000 = 400 pixels.
    auto px = [](long long frame, LONG device, LONG mm) -> LONG {
      const long long d = static_cast<long long>(mm) * 100;
      if (d <= 0) return 1;
      return static_cast<LONG>(std::clamp(std::floor(static_cast<double>(frame) * device / d), 1.0, 1073741824.0));
    };
    w = px(static_cast<long long>(h.rclFrame.right) - h.rclFrame.left, h.szlDevice.cx, h.szlMillimeters.cx);
    hh = px(static_cast<long long>(h.rclFrame.bottom) - h.rclFrame.top, h.szlDevice.cy, h.szlMillimeters.cy);
  }
  if (w <= 0 || hh <= 0 || static_cast<long long>(w) * hh * 4 > PictureMemoryLimit())
    throw EFormatError("The picture is too large.");
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(w, hh);
  TBitmapCanvas* canvas = bitmap.GetCanvas();
  HDC dc = canvas->DeviceContext();
  const RECT all{0, 0, w, hh};
  // A metafile paints only where its records draw, so the background must be filled before it is
  // played.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  PlayEnhMetaFile(dc, metafile, &all);
  bitmap.ReleaseCanvasContext();
  TRaster raster = bitmap.ToRaster();
  ReduceBitmapColors(raster);
  bitmap.AssignRaster(raster);
}

HBITMAP MetafileToBitmapHandle(HENHMETAFILE metafile, SIZE size) {
  try {
    TBitmap bitmap;
    RenderMetafileToBitmap(metafile, bitmap, size);
    // A copy that outlives the bitmap.
    HBITMAP source = bitmap.GetHandle();
    bitmap.ReleaseCanvasContext();
    DIBSECTION d{};
    if (!GetObjectW(source, sizeof d, &d)) return nullptr;
    return CopyBitmapImage(source, bitmap.GetPalette(), bitmap.GetPalette(), nullptr, d);
  } catch (...) {
    // Any exception ends here, so callers see a failed rendering only as a null handle.
    return nullptr;
  }
}

void MetafileToJpeg(HENHMETAFILE metafile, TJPEGImage& jpeg, SIZE size) {
  TBitmap bitmap;
  RenderMetafileToBitmap(metafile, bitmap, size);
  jpeg.Assign(&bitmap);
}

HENHMETAFILE BitmapToMetafile(TBitmap& bitmap) {
  TMetafile metafile;
  metafile.SetPixelSize(bitmap.GetWidth(), bitmap.GetHeight());
  {
    // The inner block destroys the canvas, which completes the recording, before DetachHandle
    // takes the result.
    TMetafileCanvas canvas(&metafile, ScreenDC());
    const RECT r{0, 0, bitmap.GetWidth(), bitmap.GetHeight()};
    if (bitmap.GetTransparent()) {
      canvas.Brush->WriteColor(clWhite);
      canvas.CopyRectReplacingColor(r, &bitmap, r, bitmap.GetTransparentColor());
    } else {
      canvas.Draw(0, 0, &bitmap);
    }
  }
  return metafile.DetachHandle();
}
