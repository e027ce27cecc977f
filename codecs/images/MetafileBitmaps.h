#pragma once
// The quantiser module's conversions between metafiles and bitmaps: an
// enhanced metafile rendered on white into a bitmap of few colours, a bitmap
// handle or a JPEG picture, and a bitmap recorded into an enhanced metafile.
#include "core/graphics/Bitmap.h"
#include "core/graphics/JPEGImage.h"
#include "platform/gdi/Metafile.h"

// Size is in pixels; a width of 0 asks for the metafile's own size (its
// frame at its reference device's resolution, at least 1 by 1). A picture
// larger than the picture-memory limit fails with EFormatError.
void RenderMetafileToBitmap(HENHMETAFILE Metafile, TBitmap& Bitmap, SIZE Size);
// A new bitmap handle owned by the caller, or none on any failure.
HBITMAP MetafileToBitmapHandle(HENHMETAFILE Metafile, SIZE Size);
// The JPEG picture is assigned the rendered bitmap (compressed when saved).
void MetafileToJpeg(HENHMETAFILE Metafile, TJPEGImage& Jpeg, SIZE Size);
// A new enhanced metafile owned by the caller that draws the bitmap at its
// own size; a transparent bitmap's transparent pixels are drawn white.
HENHMETAFILE BitmapToMetafile(TBitmap& Bitmap);
