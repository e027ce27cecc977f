// Icons made of pictures: how they draw, the bitmaps behind them, freeing,
// and the small icon in a child window's caption.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/window/Mdi.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

class IconTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    InstallGdiWindowDCs();  // frames drawn with the graphics layer, as in the program
  }
};

// A 32-bit top-down DIB of the given pixels, and a DC drawing into it.
struct TCanvas {
  HBITMAP Bitmap = nullptr;
  std::uint32_t* Bits = nullptr;
  HDC DC = nullptr;
  HGDIOBJ Old = nullptr;
  int Width = 0;
  TCanvas(int W, int H, std::uint32_t Fill) : Width(W) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    Bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    Bits = static_cast<std::uint32_t*>(bits);
    std::fill(Bits, Bits + W * H, Fill);
    DC = CreateCompatibleDC(nullptr);
    Old = SelectObject(DC, Bitmap);
  }
  ~TCanvas() {
    SelectObject(DC, Old);
    DeleteDC(DC);
    DeleteObject(Bitmap);
  }
  std::uint32_t At(int X, int Y) const { return Bits[Y * Width + X] & 0xFFFFFF; }
};

}  // namespace

TEST_F(IconTest, AnIconWithAlphaBlendsAndKeepsItsOwnCopyOfThePixels) {
  // Left column opaque red, middle half-transparent blue, right clear.
  TCanvas source(3, 2, 0);
  for (int y = 0; y < 2; ++y) {
    source.Bits[y * 3 + 0] = 0xFFFF0000u;
    source.Bits[y * 3 + 1] = 0x800000FFu;
    source.Bits[y * 3 + 2] = 0x00123456u;
  }
  ICONINFO info{TRUE, 0, 0, nullptr, source.Bitmap};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_TRUE(icon);
  // The caller's bitmap may change or go: the icon is unaffected.
  std::fill(source.Bits, source.Bits + 6, 0xFF00FF00u);

  TCanvas target(4, 2, 0xFFFFFF);
  ASSERT_TRUE(DrawIconEx(target.DC, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));  // 0 x 0: its own size
  EXPECT_EQ(target.At(0, 0), 0xFF0000u);
  const std::uint32_t half = target.At(1, 1);
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 255, 1);             // blue stays
  EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 127, 2);     // red and green half
  EXPECT_EQ(target.At(2, 0), 0xFFFFFFu);                           // clear
  EXPECT_EQ(target.At(3, 0), 0xFFFFFFu);                           // outside the icon

  ICONINFO back{};
  ASSERT_TRUE(GetIconInfo(icon, &back));
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(back.hbmColor, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(std::abs(static_cast<int>(bm.bmHeight)), 2);
  DeleteObject(back.hbmColor);
  DeleteObject(back.hbmMask);

  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIconEx(target.DC, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
}

TEST_F(IconTest, AColourBitmapWithoutAlphaShowsWhereTheMaskIsBlack) {
  TCanvas color(2, 1, 0);
  color.Bits[0] = 0x00FF0000u;
  color.Bits[1] = 0x0000FF00u;
  const std::uint8_t maskRow[2] = {0x40, 0x00};  // the second pixel white: see-through
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskRow);
  ICONINFO info{TRUE, 0, 0, mask, color.Bitmap};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask);
  ASSERT_TRUE(icon);
  TCanvas target(2, 1, 0x0000FF);
  DrawIconEx(target.DC, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(target.At(0, 0), 0xFF0000u);
  EXPECT_EQ(target.At(1, 0), 0x0000FFu);
  // Drawing the mask alone shows nothing of the picture.
  TCanvas untouched(2, 1, 0x0000FF);
  DrawIconEx(untouched.DC, 0, 0, icon, 0, 0, 0, nullptr, DI_MASK);
  EXPECT_EQ(untouched.At(0, 0), 0x0000FFu);
  DestroyIcon(icon);

  ICONINFO none{TRUE, 0, 0, nullptr, nullptr};
  EXPECT_EQ(CreateIconIndirect(&none), nullptr);
}

TEST_F(IconTest, ASystemIconGivesItsPictureAtTheSystemSize) {
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(LoadIconW(nullptr, IDI_HAND), &info));
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXICON));
  // A copy made from those bitmaps draws the same red disc.
  HICON copy = CreateIconIndirect(&info);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  ASSERT_TRUE(copy);
  const int n = GetSystemMetrics(SM_CXICON);
  TCanvas target(n, n, 0xFFFFFF);
  DrawIconEx(target.DC, 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(target.At(n / 4, n / 2), 0xCC0000u);
  EXPECT_EQ(target.At(0, 0), 0xFFFFFFu);
  DestroyIcon(copy);
}

TEST_F(IconTest, AChildCaptionShowsItsSmallIcon) {
  HWND top = Make("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HWND child = Make("child", WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, 10, 10, 200, 150, top);
  Pump();
  // The child's frame in the top window's pixels, and its frame width.
  RECT frame{};
  GetWindowRect(child, &frame);
  POINT origin{frame.left, frame.top};
  ScreenToClient(top, &origin);
  POINT inner{0, 0};
  ClientToScreen(child, &inner);
  const int edge = inner.x - frame.left;
  const int size = GetSystemMetrics(SM_CXSMICON);
  // The middle of the small icon's place at the caption's left.
  const int x = origin.x + edge + 2 + size / 2;
  const int y = origin.y + edge + (GetSystemMetrics(SM_CYCAPTION) - 1) / 2;
  const std::uint32_t before = Pixel(top, x, y);

  TCanvas picture(size, size, 0xFF00C000u);
  ICONINFO info{TRUE, 0, 0, nullptr, picture.Bitmap};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_TRUE(icon);
  EXPECT_EQ(SendMessageW(child, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)), 0);
  Pump();
  EXPECT_EQ(Pixel(top, x, y), 0x00C000u);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(child, WM_GETICON, ICON_SMALL, 0)), icon);

  // Taking the icon away leaves the caption as it was.
  SendMessageW(child, WM_SETICON, ICON_SMALL, 0);
  Pump();
  EXPECT_EQ(Pixel(top, x, y), before);
  DestroyIcon(icon);
}
