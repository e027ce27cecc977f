#pragma once
// Quality scaling of interface pictures: a separable cubic resampler
// (Mitchell-Netravali, B = C = 1/3) on 24-bit rows, with an optional
// sharpening pass that keeps small glyphs crisp. All sums are single precision.
#include <cstdint>

#include "core/pictures/Raster.h"

// The cubic filter at Value (support 2).
float MitchellFilter(float Value);

// Fills Dest, at its present size, with Source resampled. Both must be 24-bit
// rasters (std::invalid_argument otherwise). With Sharpen, pixels whose three
// channels all exceed 250 become white and a 3 by 3 sharpening kernel (centre
// 28, edges -2, corners -1, divided by 16) is run over the result.
void ResampleTo(const TRaster& Source, TRaster& Dest, bool Sharpen);

// The sharpening step of ResampleTo on its own: near-white pixels become
// white, then the kernel runs; a neighbour outside the picture counts as the
// centre pixel, sums are divided by 16 toward zero and clamped to 0-255.
void SharpenRaster(TRaster& Raster);

// A new raster of Width by Height: a plain copy of Source when that is its
// size already (no sharpening), otherwise a 24-bit raster filled by
// ResampleTo. A result larger than MaxBytes is refused with EAbort.
TRaster CreateResampled(const TRaster& Source, std::int32_t Width, std::int32_t Height, bool Sharpen,
                        std::int64_t MaxBytes = DefaultMaxRasterBytes);
