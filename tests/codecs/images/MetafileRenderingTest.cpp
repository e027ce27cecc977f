// Metafiles played back against LibreOffice's rendering of the same files
// (tests/fixtures/metafiles/README.md says how each file and reference was
// made).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Metafile.h"
#include "codecs/images/Png.h"
#include "tests/codecs/images/ImageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

const std::filesystem::path kMetafileDir = testsupport::SourceDir() / "tests/fixtures/metafiles";

struct RgbImage {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Px;  // 0xRRGGBB
  std::uint32_t At(int x, int y) const { return Px[static_cast<size_t>(y) * Width + x]; }
};

RgbImage FromRaster(const TRaster& r) {
  RgbImage out;
  out.Width = r.Width, out.Height = r.Height;
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width; ++x) out.Px.push_back(imagetest::Rgb(r, x, y));
  return out;
}

// How far two pictures of nearly the same size differ: both are laid over
// the reference's size and averaged over 4 x 4 blocks (edges drawn with and
// without antialiasing, and glyphs of another rasterizer, then agree); the
// mean difference of a channel (0-255) and the share of blocks whose
// difference passes 64 in some channel.
struct Difference {
  double Mean = 0;
  double BadBlocks = 0;
};
Difference Compare(const RgbImage& ours, const RgbImage& ref) {
  constexpr int kBlock = 4;
  const int bw = ref.Width / kBlock, bh = ref.Height / kBlock;
  double sum = 0;
  int bad = 0;
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
      for (int y = by * kBlock; y < (by + 1) * kBlock; ++y)
        for (int x = bx * kBlock; x < (bx + 1) * kBlock; ++x) {
          const int ox = x * ours.Width / ref.Width, oy = y * ours.Height / ref.Height;
          const std::uint32_t p = ours.At(ox, oy), q = ref.At(x, y);
          for (int c = 0; c < 3; ++c) a[c] += (p >> (16 - 8 * c)) & 0xFF, b[c] += (q >> (16 - 8 * c)) & 0xFF;
        }
      double worst = 0;
      for (int c = 0; c < 3; ++c) {
        const double d = std::abs(a[c] - b[c]) / (kBlock * kBlock);
        sum += d;
        worst = std::max(worst, d);
      }
      if (worst > 64) ++bad;
    }
  return Difference{sum / (3.0 * bw * bh), static_cast<double>(bad) / (bw * bh)};
}

// The metafile drawn through the picture class at its own size on white.
RgbImage Render(TMetafile& m) {
  const int w = m.GetWidth(), h = m.GetHeight();
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(w, h);
  TBitmapCanvas* c = b.GetCanvas();
  const RECT all{0, 0, w, h};
  FillRect(c->DeviceContext(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  c->DrawStretched(all, &m);
  b.ReleaseCanvasContext();
  return FromRaster(b.ToRaster());
}

// Files of LibreOffice's, of ours and of the RTF corpus, and how close our
// playback must come to LibreOffice's: the mean difference of a channel
// (0-255) and the share of 4 x 4 blocks that differ by more than 64. What is
// left is where the two renderers differ by design: LibreOffice smooths
// edges, glyphs and enlarged bitmaps, and draws one-pixel dashes shorter;
// playback draws as GDI does (no antialiasing, bitmaps enlarged pixel by
// pixel). A shape out of place or missing costs far more.
struct Case {
  const char* File;
  const char* Reference;
  double Mean;
  double BadBlocks;
};
const Case kCases[] = {
    {"lo/shapes.emf", "ref/lo-shapes-emf.png", 2.5, 0.005},
    {"lo/shapes.wmf", "ref/lo-shapes-wmf.png", 3.0, 0.005},
    {"lo/text.emf", "ref/lo-text-emf.png", 4.0, 0.015},
    {"lo/text.wmf", "ref/lo-text-wmf.png", 5.5, 0.03},
    // Enlarged bitmaps, which LibreOffice smooths.
    {"lo/image.emf", "ref/lo-image-emf.png", 6.5, 0.025},
    {"lo/image.wmf", "ref/lo-image-wmf.png", 6.5, 0.025},
    {"ours/ours.emf", "ref/ours-emf.png", 7.0, 0.025},
    {"ours/ours.wmf", "ref/ours-wmf.png", 5.5, 0.015},
    {"corpus/corpus-1.wmf", "ref/corpus-1.png", 2.0, 0.006},
    {"corpus/corpus-2.wmf", "ref/corpus-2.png", 4.5, 0.012},
    // A small picture of lettering drawn as polygons: nearly every block
    // holds an edge that LibreOffice smooths.
    {"corpus/corpus-3.wmf", "ref/corpus-3.png", 14.0, 0.09},
};

// Draws what ours/ours.emf holds: shapes of every kind, pens and brushes,
// text, a bitmap and clipping. (Hatched brushes and the winding fill rule
// are left out: LibreOffice draws them solid and alternate.)
void DrawOurPicture(HDC dc) {
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 0, 0, 480, 360);  // the frame the reference is cut to
  HPEN wide = CreatePen(PS_SOLID, 5, RGB(160, 20, 20));
  HBRUSH blue = CreateSolidBrush(RGB(40, 90, 200));
  SelectObject(dc, wide);
  SelectObject(dc, blue);
  Rectangle(dc, 20, 20, 150, 100);
  RoundRect(dc, 170, 20, 290, 100, 30, 30);
  Ellipse(dc, 310, 20, 460, 110);
  HBRUSH hatch = CreateSolidBrush(RGB(0, 120, 0));
  SelectObject(dc, hatch);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  Pie(dc, 20, 120, 140, 240, 140, 180, 80, 120);
  Chord(dc, 150, 120, 270, 240, 270, 200, 150, 160);
  HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
  SelectObject(dc, dashed);
  Arc(dc, 290, 120, 460, 240, 460, 180, 290, 180);
  MoveToEx(dc, 290, 250, nullptr);
  LineTo(dc, 460, 250);
  // A star (its middle left out by the alternate rule).
  SelectObject(dc, GetStockObject(BLACK_PEN));
  HBRUSH orange = CreateSolidBrush(RGB(240, 150, 30));
  SelectObject(dc, orange);
  POINT star[5] = {{80, 260}, {110, 350}, {30, 295}, {130, 295}, {50, 350}};
  Polygon(dc, star, 5);
  // A curve, and a path filled and outlined.
  POINT curve[4] = {{150, 350}, {180, 250}, {230, 360}, {260, 270}};
  PolyBezier(dc, curve, 4);
  BeginPath(dc);
  MoveToEx(dc, 280, 270, nullptr);
  POINT wave[3] = {{320, 240}, {360, 320}, {400, 270}};
  PolyBezierTo(dc, wave, 3);
  LineTo(dc, 400, 340);
  LineTo(dc, 280, 340);
  CloseFigure(dc);
  EndPath(dc);
  StrokeAndFillPath(dc);
  // A bitmap, stretched.
  std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER));
  auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  bi->bmiHeader.biSize = 40, bi->bmiHeader.biWidth = 8, bi->bmiHeader.biHeight = 6, bi->bmiHeader.biPlanes = 1;
  bi->bmiHeader.biBitCount = 24;
  std::vector<std::uint8_t> bits(24 * 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      std::uint8_t* p = bits.data() + y * 24 + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 32), p[1] = static_cast<std::uint8_t>(y * 50), p[2] = (x + y) % 2 ? 255 : 30;
    }
  StretchDIBits(dc, 410, 260, 56, 42, 0, 0, 8, 6, bits.data(), bi, DIB_RGB_COLORS, SRCCOPY);
  // Text, also turned by its escapement.
  LOGFONTW lf{};
  lf.lfHeight = -26;
  const std::u16string sans = u"Liberation Sans", serif = u"Liberation Serif";
  std::copy(sans.begin(), sans.end(), lf.lfFaceName);
  HFONT f1 = CreateFontIndirectW(&lf);
  lf.lfHeight = -22, lf.lfWeight = FW_BOLD, lf.lfEscapement = 300;
  std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), 0);
  std::copy(serif.begin(), serif.end(), lf.lfFaceName);
  HFONT f2 = CreateFontIndirectW(&lf);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(20, 20, 120));
  SelectObject(dc, f1);
  TextOutW(dc, 170, 112, u"Metafile", 8);
  SetTextColor(dc, RGB(150, 30, 120));
  SelectObject(dc, f2);
  TextOutW(dc, 330, 245, u"Turned", 6);
  // Clipping, inside a saved state.
  SaveDC(dc);
  IntersectClipRect(dc, 180, 150, 240, 230);
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, blue);
  Ellipse(dc, 160, 140, 260, 240);
  RestoreDC(dc, -1);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  for (HGDIOBJ o : std::initializer_list<HGDIOBJ>{wide, blue, hatch, dashed, orange, f1, f2}) DeleteObject(o);
}

TEST(MetafileRendering, WritesOurFixtures) {
  // QUILLORA_WRITE_METAFILE_FIXTURES=<folder> writes ours.emf and ours.wmf.
  const char* out = std::getenv("QUILLORA_WRITE_METAFILE_FIXTURES");
  if (!out) GTEST_SKIP() << "writes fixtures only when asked";
  TMetafile m;
  m.SetPixelSize(480, 360);
  {
    TMetafileCanvas canvas(&m, nullptr);
    DrawOurPicture(canvas.Handle);
  }
  m.SaveToFile(std::string(out) + "/ours.emf");
  m.Enhanced = false;
  m.SaveToFile(std::string(out) + "/ours.wmf");
}

TEST(MetafileRendering, PlaybackIsCloseToLibreOffice) {
  const char* dump = std::getenv("QUILLORA_METAFILE_DUMP");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.File);
    TMetafile m;
    ASSERT_NO_THROW(m.LoadFromFile((kMetafileDir / c.File).string()));
    const RgbImage ours = Render(m);
    if (dump) {
      TRaster out;
      out.Width = ours.Width, out.Height = ours.Height, out.BitsPerPixel = 24;
      out.Stride = ((ours.Width * 3 + 3) / 4) * 4;
      out.Pixels.assign(static_cast<size_t>(out.Stride) * ours.Height, 0);
      for (int y = 0; y < ours.Height; ++y)
        for (int x = 0; x < ours.Width; ++x) {
          std::uint8_t* p = out.Row(y) + 3 * x;
          const std::uint32_t v = ours.At(x, y);
          p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF, p[2] = (v >> 16) & 0xFF;
        }
      std::string name = c.Reference;
      name = name.substr(name.find('/') + 1);
      std::ofstream(std::string(dump) + "/" + name, std::ios::binary) << WritePng(out);
    }
    if (!std::filesystem::exists(kMetafileDir / c.Reference)) {
      ADD_FAILURE() << "no reference " << c.Reference;
      continue;
    }
    const std::string png = testsupport::ReadFile(kMetafileDir / c.Reference);
    TRaster refRaster;
    ReadPng(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), refRaster);
    const RgbImage ref = FromRaster(refRaster);
    // The same size: the frame at the screen's resolution (ours through the
    // header's device size in whole millimetres, which may be 1% off).
    ASSERT_GT(ours.Width, 0);
    EXPECT_NEAR(ours.Width, ref.Width, 2 + ref.Width / 100);
    EXPECT_NEAR(ours.Height, ref.Height, 2 + ref.Height / 100);
    const Difference d = Compare(ours, ref);
    EXPECT_LE(d.Mean, c.Mean);
    EXPECT_LE(d.BadBlocks, c.BadBlocks);
    std::printf("%-22s %dx%d against %dx%d: mean %.2f, blocks off %.2f%%\n", c.File, ours.Width, ours.Height, ref.Width,
                ref.Height, d.Mean, 100 * d.BadBlocks);
  }
}

}  // namespace
