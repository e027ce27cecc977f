#pragma once
// Comparison of a painted surface with a reviewed golden image under
// tests/document/paint/golden. QUILLORA_UPDATE_GOLDEN=1 writes the images
// anew (look at them before committing). At most one pixel in 200 may differ
// by more than 24 in a channel: anti-aliased glyph edges may move with
// another FreeType release; misplaced or missing drawings change far more.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/graphics/ServiceBitmap.h"
#include "platform/gdi/Gdi.h"
#include "tests/support/TestSupport.h"

inline void ExpectMatchesGolden(const TServiceBitmap& Surface, const std::string& Name) {
  const std::string actual = (testsupport::TempDir("golden") / Name).string();
  ASSERT_TRUE(SaveDCAsPng(Surface.DC, actual));
  const auto golden = testsupport::SourceDir() / "tests/document/paint/golden" / Name;
  if (std::getenv("QUILLORA_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(golden.parent_path());
    ASSERT_TRUE(SaveDCAsPng(Surface.DC, golden.string()));
  }
  cairo_surface_t* g = cairo_image_surface_create_from_png(golden.string().c_str());
  ASSERT_EQ(cairo_surface_status(g), CAIRO_STATUS_SUCCESS) << "missing golden image " << golden;
  ASSERT_EQ(cairo_image_surface_get_width(g), Surface.Width);
  ASSERT_EQ(cairo_image_surface_get_height(g), Surface.Height);
  const unsigned char* gd = cairo_image_surface_get_data(g);
  const int gs = cairo_image_surface_get_stride(g);
  int differing = 0;
  for (int y = 0; y < Surface.Height; ++y)
    for (int x = 0; x < Surface.Width; ++x) {
      std::uint32_t a = Surface.Bits[static_cast<size_t>(y) * Surface.Width + x], b;
      std::memcpy(&b, gd + static_cast<size_t>(y) * gs + x * 4, 4);
      for (int k = 0; k < 24; k += 8)
        if (std::abs(static_cast<int>((a >> k) & 0xFF) - static_cast<int>((b >> k) & 0xFF)) > 24) {
          ++differing;
          break;
        }
    }
  cairo_surface_destroy(g);
  EXPECT_LE(differing, Surface.Width * Surface.Height / 200) << "see " << actual;
}
