// Toolbar button shading, pixel by pixel: brightness, the disabled grey, the
// down and mixed tints, dark toolbars and the checkered colour bar.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ui/shell/ButtonShading.h"
#include "ui/shell/Toolbars.h"

namespace {

// A 4 x 4 surface of one colour (r, g, b).
struct Surface {
  static constexpr int W = 4, H = 4;
  std::vector<std::uint8_t> Pixels = std::vector<std::uint8_t>(W * H * 4);
  Surface(int R, int G, int B) {
    for (int i = 0; i < W * H; ++i) {
      Pixels[4 * i] = static_cast<std::uint8_t>(B);
      Pixels[4 * i + 1] = static_cast<std::uint8_t>(G);
      Pixels[4 * i + 2] = static_cast<std::uint8_t>(R);
    }
  }
  std::array<int, 3> At(int X, int Y) const {
    const std::uint8_t* p = &Pixels[static_cast<std::size_t>((Y * W + X) * 4)];
    return {p[2], p[1], p[0]};
  }
  void Shade(const TShadeParams& P) { ShadeGlyph(Pixels.data(), W, H, W * 4, P); }
};

TShadeParams OnWhite(int Brightness) {
  TShadeParams p;
  p.Brightness = Brightness;
  return p;
}

}  // namespace

TEST(ButtonShadingTest, BrightnessAndDisabledGreyOnAWhiteToolbar) {
  struct Case {
    const char* What;
    TShadeParams Params;
    std::array<int, 3> In, Out;
  };
  TShadeParams disabled = OnWhite(4);
  disabled.Enabled = false;
  TShadeParams disabledDim = OnWhite(0);
  disabledDim.Enabled = false;
  const Case cases[] = {
      {"brightness 4 leaves the image", OnWhite(4), {10, 100, 200}, {10, 100, 200}},
      // c + 4 x (255 - c) / 10: 40 % of the way to white.
      {"brightness 0 is 40 % lighter", OnWhite(0), {10, 100, 200}, {108, 162, 222}},
      {"brightness 1", OnWhite(1), {0, 0, 0}, {76, 76, 76}},
      // D = 3: (83, 146, 216) -> grey 148 -> 148 + (255 - 148) / 3 = 183.
      {"disabled is a lighter grey", disabled, {10, 100, 200}, {183, 183, 183}},
      // D = 7: (181, 208, 238) -> grey 209 -> 209 + 46 / 3 = 224.
      {"disabled at brightness 0", disabledDim, {10, 100, 200}, {224, 224, 224}},
  };
  for (const Case& c : cases) {
    Surface s(c.In[0], c.In[1], c.In[2]);
    s.Shade(c.Params);
    EXPECT_EQ(s.At(1, 2), c.Out) << c.What;
  }
}

TEST(ButtonShadingTest, DownAndMixedButtonsCarryTheCheckedTint) {
  TShadeParams down = OnWhite(4);
  down.State = 1;
  Surface white(255, 255, 255);
  white.Shade(down);
  for (int y = 0; y < Surface::H; ++y)
    for (int x = 0; x < Surface::W; ++x) EXPECT_EQ(white.At(x, y), (std::array<int, 3>{200, 223, 247}));
  // A dark pixel under the tint: A - 2 x (255 - c) / 3.
  Surface grey(150, 150, 150);
  grey.Shade(down);
  EXPECT_EQ(grey.At(0, 0), (std::array<int, 3>{130, 153, 177}));

  // Mixed: the tint on a diagonal checker of 2 pixels.
  TShadeParams mixed = OnWhite(4);
  mixed.State = 2;
  Surface m(255, 255, 255);
  m.Shade(mixed);
  for (int y = 0; y < Surface::H; ++y)
    for (int x = 0; x < Surface::W; ++x)
      EXPECT_EQ(m.At(x, y), (x + y) % 4 < 2 ? (std::array<int, 3>{200, 223, 247}) : (std::array<int, 3>{255, 255, 255}))
          << x << "," << y;
}

TEST(ButtonShadingTest, DarkToolbarsMixInTheirColourAndLiftTheGlyph) {
  const TToolbarBackground b = ComputeToolbarBackground(RGB(40, 40, 40));
  TShadeParams dark = OnWhite(4);
  dark.ToolbarR = dark.ToolbarG = dark.ToolbarB = static_cast<std::uint8_t>(GetRValue(b.Color));
  dark.Darkness = b.Darkness;
  dark.Dark = true;
  // White: s = T = 0.843, mixed to 0.843 x 73 + 0.157 x 255 = 101; boost 0.
  Surface white(255, 255, 255);
  white.Shade(dark);
  EXPECT_EQ(white.At(0, 0), (std::array<int, 3>{101, 101, 101}));
  // Black: s = 0, stays 0, lifted by 765 / 4 x 10 / 6 = 318, capped at 255.
  Surface black(0, 0, 0);
  black.Shade(dark);
  EXPECT_EQ(black.At(0, 0), (std::array<int, 3>{255, 255, 255}));
  // A mid grey: boost (765 - 384) / 4 x 10 / 6 = 158; s = 0.422:
  // 0.422 x 73 + 0.578 x 128 = 104.8 -> 104 + 158 = 262 -> 255.
  Surface grey(128, 128, 128);
  grey.Shade(dark);
  EXPECT_EQ(grey.At(0, 0), (std::array<int, 3>{255, 255, 255}));
  // Disabled on a dark toolbar: a smaller boost, (765 - 384) / 12 x 10 / 13 = 23.
  TShadeParams off = dark;
  off.Enabled = false;
  Surface grey2(128, 128, 128);
  grey2.Shade(off);
  const int v = grey2.At(0, 0)[0];
  EXPECT_GT(v, 128);
  EXPECT_EQ(grey2.At(0, 0), (std::array<int, 3>{v, v, v}));
}

TEST(ButtonShadingTest, TheNoColourBarIsCheckered) {
  const int w = 24, h = 24;
  std::vector<std::uint8_t> px(w * h * 4, 0);
  const TColorBarRect bar = ColorBarRect(24, 24, 24);
  EXPECT_EQ(bar.Left, 2);
  EXPECT_EQ(bar.Top, 18);
  EXPECT_EQ(bar.Right, 22);
  EXPECT_EQ(bar.Bottom, 22);
  PaintColorBar(px.data(), w, h, w * 4, bar, static_cast<TColor>(0x80000000u));
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
    return std::array<int, 3>{p[2], p[1], p[0]};
  };
  EXPECT_EQ(at(2, 18), (std::array<int, 3>{200, 223, 247})) << "(x + y) mod 4 < 2";
  EXPECT_EQ(at(3, 18), (std::array<int, 3>{200, 223, 247}));
  EXPECT_EQ(at(4, 18), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(at(5, 18), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(at(1, 17), (std::array<int, 3>{226, 226, 226})) << "the frame";
  EXPECT_EQ(at(22, 22), (std::array<int, 3>{226, 226, 226}));

  PaintColorBar(px.data(), w, h, w * 4, bar, RGB(255, 0, 0));
  EXPECT_EQ(at(10, 20), (std::array<int, 3>{255, 0, 0}));
  // At G = 20 on a 26-pixel button the bar moves by the glyph's offset.
  const TColorBarRect small = ColorBarRect(26, 20, 20);
  EXPECT_EQ(small.Left, 1 + 3);
  EXPECT_EQ(small.Top, 15 + 3);
  EXPECT_EQ(small.Right, 18 + 3);
}
