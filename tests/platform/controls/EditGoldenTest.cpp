// The classic look of the "EDIT" class in its states, against reviewed
// golden images in tests/platform/controls/golden. QUILLORA_UPDATE_GOLDEN=1
// writes them anew (look at them before committing). At most one pixel in
// 200 may differ by more than 24 in a channel: anti-aliased glyph edges may
// move with another FreeType release; a wrong state changes far more.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"
#include "tests/platform/window/WindowFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// The window's pixels around a child (a margin of 2), as a new image.
cairo_surface_t* Crop(HWND Top, HWND Child) {
  RECT r;
  GetWindowRect(Child, &r);
  POINT o{r.left, r.top};
  ScreenToClient(Top, &o);
  const int w = r.right - r.left + 4, h = r.bottom - r.top + 4;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, GetWindowPixels(Top), -(o.x - 2), -(o.y - 2));
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  return out;
}

void ExpectGolden(cairo_surface_t* Image, const std::string& Name) {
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

TEST_F(WindowTest, EditLooksGolden) {
  struct Case {
    const char* Name;
    DWORD Style;
    const char16_t* Text;
    int Height;
    bool Focus;
    bool Disabled;
    int SelStart, SelEnd;
  } cases[] = {
      {"edit-normal.png", ES_AUTOHSCROLL, u"Normal text", 24, false, false, 0, 0},
      {"edit-focused.png", ES_AUTOHSCROLL, u"Focused", 24, true, false, 7, 7},
      {"edit-disabled.png", ES_AUTOHSCROLL, u"Disabled", 24, false, true, 0, 0},
      {"edit-readonly.png", ES_AUTOHSCROLL | ES_READONLY, u"Read-only", 24, false, false, 0, 0},
      {"edit-selection.png", ES_AUTOHSCROLL, u"Some selected words", 24, true, false, 5, 13},
      {"edit-password.png", ES_AUTOHSCROLL | ES_PASSWORD, u"secret", 24, true, false, 6, 6},
      {"memo-scrolled.png", ES_MULTILINE | WS_VSCROLL, u"One\r\nTwo \u0416\r\nThree\r\nFour\r\nFive\r\nSix", 60, true,
       false, 24, 24},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    HWND top = Make("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
    HWND other = Make("other", WS_CHILD | WS_VISIBLE, 0, 90, 10, 10, top);
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", k.Text, WS_CHILD | WS_VISIBLE | k.Style, 10, 10, 150,
                                k.Height, top, nullptr, nullptr, nullptr);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    SetFocus(k.Focus ? edit : other);
    SendMessageW(edit, EM_SETSEL, k.SelStart, k.SelEnd);
    if (k.Disabled) EnableWindow(edit, FALSE);
    Pump();
    cairo_surface_t* image = Crop(top, edit);
    ExpectGolden(image, k.Name);
    cairo_surface_destroy(image);
    DestroyWindow(top);
  }
}

}  // namespace
