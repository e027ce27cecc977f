#pragma once
// Golden images of the controls: a window's pixels around a child, compared
// with a reviewed image in tests/platform/controls/golden.
// QUILLORA_UPDATE_GOLDEN=1 writes them anew (look at them before committing).
// At most one pixel in 200 may differ by more than 24 in a channel:
// anti-aliased glyph edges may move with another FreeType release; a wrong
// state changes far more.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/window/WindowExtras.h"
#include "platform/window/WinUser.h"
#include "tests/support/TestSupport.h"

namespace golden {

// The pixels of Top's surface around Child (a margin of 2), as a new image.
inline cairo_surface_t* Crop(HWND Top, HWND Child) {
  RECT r;
  GetWindowRect(Child, &r);
  RECT t;
  GetWindowRect(Top, &t);
  const int w = r.right - r.left + 4, h = r.bottom - r.top + 4;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, GetWindowPixels(Top), -(r.left - t.left - 2), -(r.top - t.top - 2));
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  return out;
}

inline void Expect(cairo_surface_t* Image, const std::string& Name) {
  const std::string actual = (testsupport::TempDir("golden") / Name).string();
  cairo_surface_write_to_png(Image, actual.c_str());
  const auto golden = testsupport::SourceDir() / "tests/platform/controls/golden" / Name;
  if (std::getenv("QUILLORA_UPDATE_GOLDEN")) cairo_surface_write_to_png(Image, golden.string().c_str());
  cairo_surface_t* g = cairo_image_surface_create_from_png(golden.string().c_str());
  ASSERT_EQ(cairo_surface_status(g), CAIRO_STATUS_SUCCESS) << "missing golden image " << golden;
  const int w = cairo_image_surface_get_width(Image), h = cairo_image_surface_get_height(Image);
  ASSERT_EQ(cairo_image_surface_get_width(g), w);
  ASSERT_EQ(cairo_image_surface_get_height(g), h);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t a, b;
      std::memcpy(&a, cairo_image_surface_get_data(Image) + y * cairo_image_surface_get_stride(Image) + x * 4, 4);
      std::memcpy(&b, cairo_image_surface_get_data(g) + y * cairo_image_surface_get_stride(g) + x * 4, 4);
      for (int k = 0; k < 24; k += 8)
        if (std::abs(static_cast<int>((a >> k) & 0xFF) - static_cast<int>((b >> k) & 0xFF)) > 24) {
          ++differing;
          break;
        }
    }
  cairo_surface_destroy(g);
  EXPECT_LE(differing, w * h / 200) << "see " << actual;
}

}  // namespace golden
