// Pixel tests of the drawing layer: every raster operation the program uses,
// bitmap formats, mapping, clipping, saved states and the device kinds.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "tests/support/TestSupport.h"

namespace {

// A memory DC over a top-down DIB section of Bpp bits (bit fields for 16/32 when Masks given).
struct Dib {
  // The DC holds the bitmap selected for the whole life of the object. old is the bitmap the DC
  // came with, and bits points into memory that belongs to bm.
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
  // Builds the header and what follows it in one buffer with room for 256 colours. masks and table
  // both go to bmiColors, so a caller passes one or the other; without either the format is plain
  // BI_RGB.
  Dib(int w, int h, int bpp = 32, const DWORD* masks = nullptr, const std::vector<RGBQUAD>& table = {}) {
    std::vector<std::uint8_t> buf(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
    bi->bmiHeader.biSize = 40;
    bi->bmiHeader.biWidth = w;
    // A negative height makes the section top-down, so bits starts with the top row.
    bi->bmiHeader.biHeight = -h;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = static_cast<WORD>(bpp);
    bi->bmiHeader.biCompression = masks ? BI_BITFIELDS : BI_RGB;
    // Three masks of four bytes each, in the order red, green, blue.
    if (masks) std::memcpy(static_cast<void*>(bi->bmiColors), masks, 12);
    for (size_t i = 0; i < table.size(); ++i) bi->bmiColors[i] = table[i];
    // Without this count a short table would be taken as a full one, such as 256 entries at 8
    // bits.
    if (!table.empty()) bi->bmiHeader.biClrUsed = static_cast<DWORD>(table.size());
    dc = CreateCompatibleDC(nullptr);
    bm = CreateDIBSection(dc, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bm);
  }
  ~Dib() {
    // The bitmap must be deselected first, since a bitmap that is still selected is not deleted.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    // Far larger than the bitmaps used here, so the surface's edge cuts it off. The units are
    // logical, so the DC's mapping and clip apply to the fill.
    RECT r{0, 0, 10000, 10000};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
};

TEST(Regions, CombineModesGiveDisjointBands) {
  // CombineRgn writes into an existing region, so d starts out empty. a and b overlap in the
  // square from 5 to 10.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode, kind;
    POINT in, out;
  } cases[] = {{RGN_AND, SIMPLEREGION, {6, 6}, {2, 2}},
               {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
               {RGN_XOR, COMPLEXREGION, {2, 2}, {6, 6}},
               {RGN_DIFF, COMPLEXREGION, {2, 7}, {7, 7}}};
  // in is a point the result must contain and out one it must not. The overlap alone is a single
  // rectangle; the other three modes leave shapes that need several. For RGN_DIFF, (2, 7) lies in
  // a only and (7, 7) in both.
  for (const auto& c : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y)) << c.mode;
  }
  RECT box;
  CombineRgn(d, a, b, RGN_OR);
  GetRgnBox(d, &box);
  EXPECT_EQ(box.right, 15);
  // A null buffer asks for the size; the data then makes the round trip through ExtCreateRegion.
  DWORD size = GetRegionData(d, 0, nullptr);
  std::vector<char> data(size);
  ASSERT_EQ(GetRegionData(d, size, reinterpret_cast<RGNDATA*>(data.data())), size);
  HRGN copy = ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(data.data()));
  EXPECT_TRUE(EqualRgn(copy, d));
  // A header that claims more rectangles than it carries is refused.
  reinterpret_cast<RGNDATA*>(data.data())->rdh.nCount = 1000;
  EXPECT_EQ(ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(data.data())), nullptr);
  for (HRGN r : {a, b, d, copy}) DeleteObject(r);
}

TEST(Bitmaps, EveryFormatStoresColours) {
  // Masks for 5, 6 and 5 bits of red, green and blue; m32 spells out the layout that 32-bit pixels
  // have anyway.
  const DWORD m565[3] = {0xF800, 0x07E0, 0x001F};
  const DWORD m32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  std::vector<RGBQUAD> bw = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  std::vector<RGBQUAD> four;
  for (COLORREF c : {0x000000u, 0x0000FFu, 0x00FF00u, 0xFF0000u, 0xFFFFFFu})
    four.push_back(RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0});
  struct Case {
    int bpp;
    const DWORD* masks;
    std::vector<RGBQUAD> table;
    COLORREF put, expect;
  } cases[] = {
      {1, nullptr, bw, RGB(250, 250, 250), RGB(255, 255, 255)},
      {4, nullptr, four, RGB(0, 250, 0), RGB(0, 255, 0)},
      {8, nullptr, four, RGB(250, 0, 0), RGB(255, 0, 0)},
      {16, nullptr, {}, RGB(255, 0, 0), RGB(255, 0, 0)},
      {16, m565, {}, RGB(0, 255, 0), RGB(0, 255, 0)},
      {24, nullptr, {}, RGB(1, 2, 3), RGB(1, 2, 3)},
      {32, nullptr, {}, RGB(10, 20, 30), RGB(10, 20, 30)},
      {32, m32, {}, RGB(10, 20, 30), RGB(10, 20, 30)},
  };
  // Where a table exists the nearest entry is stored, so 250 comes back as 255. At 16 bits full
  // channels are used, as these survive the loss of low bits.
  for (const auto& c : cases) {
    // A width of 9 is no multiple of eight, so rows have padding at several depths and column 8
    // starts a new byte at 1 bit a pixel.
    Dib d(9, 3, c.bpp, c.masks, c.table);
    ASSERT_NE(d.bits, nullptr) << c.bpp;
    d.Fill(0);
    EXPECT_TRUE(SetPixelV(d.dc, 5, 1, c.put));
    EXPECT_EQ(GetPixel(d.dc, 5, 1), c.expect) << c.bpp;
    // At 4 bits, columns 4 and 5 share a byte, so this also shows that writing one half leaves the
    // other alone.
    EXPECT_EQ(GetPixel(d.dc, 4, 1), 0u) << c.bpp;
    // Column 9 is the first one past the right edge.
    EXPECT_EQ(GetPixel(d.dc, 9, 1), CLR_INVALID);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(d.bm, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
    // Rows are rounded up to 32 bits: 9 pixels of 24 bits are 216 bits, which take 7 words or 28
    // bytes.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, ((9 * c.bpp + 31) / 32) * 4);
  }
  // 24 bits: blue, green, red in memory.
  Dib d(2, 1, 24);
  SetPixelV(d.dc, 0, 0, RGB(0x11, 0x22, 0x33));
  auto* p = static_cast<std::uint8_t*>(d.bits);
  EXPECT_EQ(p[0], 0x33);
  EXPECT_EQ(p[2], 0x11);
}

TEST(Bitmaps, GetDIBitsConvertsToThirtyTwoBits) {
  Dib d(4, 2, 8, nullptr, {{0, 0, 0, 0}, {0, 0, 255, 0}});
  SetPixelV(d.dc, 3, 0, RGB(255, 0, 0));
  // GetDIBits expects a bitmap that is not selected into a DC. It is selected again at the end so
  // that the destructor finds the usual state.
  SelectObject(d.dc, d.old);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = 4;
  bi.bmiHeader.biHeight = 2;  // bottom-up
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  // The filler makes a pixel that was not written stand out.
  std::vector<std::uint32_t> px(8, 0xDEADBEEF);
  EXPECT_EQ(GetDIBits(d.dc, d.bm, 0, 2, px.data(), &bi, DIB_RGB_COLORS), 2);
  // The top row starts at index 4 and the pixel is in column 3. DIB pixels hold red in the high
  // byte, so red reads 0xFF0000 here, unlike in a COLORREF.
  EXPECT_EQ(px[4 + 3] & 0xFFFFFF, 0xFF0000u);  // top row is last in a bottom-up DIB
  EXPECT_EQ(px[3] & 0xFFFFFF, 0u);
  d.old = SelectObject(d.dc, d.bm);
}

// Each raster operation on 32-bit pixels against its definition.
TEST(RasterOps, BlitOperationsMatchTheirTruthTables) {
  // Three colours with mixed bits, so the operations give different results. Raster operations
  // work bit by bit, so the expected values can be computed on whole COLORREFs; the 0xFFFFFF masks
  // clear the top byte that ~ sets. SRCAND in red: 0xC3 & 0x12 = 0x02.
  const COLORREF D = RGB(0x12, 0xF0, 0x5A), S = RGB(0xC3, 0x0F, 0x99), P = RGB(0x6E, 0x81, 0x3C);
  struct Case {
    const char* name;
    DWORD rop;
    COLORREF expect;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, S},
      {"SRCAND", SRCAND, S & D},
      {"SRCINVERT", SRCINVERT, S ^ D},
      {"SRCPAINT", SRCPAINT, S | D},
      {"SRCERASE", SRCERASE, S & (~D & 0xFFFFFF)},
      {"NOTSRCCOPY", NOTSRCCOPY, ~S & 0xFFFFFF},
      {"PATCOPY", PATCOPY, P},
      {"PATINVERT", PATINVERT, P ^ D},
      {"DSTINVERT", DSTINVERT, ~D & 0xFFFFFF},
      {"BLACKNESS", BLACKNESS, 0},
      {"WHITENESS", WHITENESS, 0xFFFFFF},
      {"MERGECOPY", MERGECOPY, P & S},
      // DSPDxax: where the source is 1 the pattern, else the destination.
      {"0x00E20746", 0x00E20746, (S & P) | (~S & D & 0xFFFFFF)},
  };
  Dib src(4, 4), dst(4, 4);
  src.Fill(S);
  for (const auto& c : cases) {
    // The destination is filled afresh because the previous operation changed it.
    dst.Fill(D);
    HBRUSH b = CreateSolidBrush(P);
    HGDIOBJ ob = SelectObject(dst.dc, b);
    // Only the 2 by 2 middle is a target, which leaves a border that must keep D.
    ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop)) << c.name;
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), c.expect) << c.name;
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), D) << c.name;  // outside untouched
    // The brush leaves the DC before it is deleted, otherwise deletion would be put off.
    SelectObject(dst.dc, ob);
    DeleteObject(b);
  }
}

TEST(RasterOps, CopiesWithinOneBitmapAndPastItsEdge) {
  Dib d(4, 1);
  for (int x = 0; x < 4; ++x) SetPixelV(d.dc, x, 0, RGB(x * 10, 0, 0));
  // Source and target overlap. Reds of 0, 10, 20, 30 must become 10, 20, 30, 30, as if the source
  // had been read completely before writing.
  BitBlt(d.dc, 0, 0, 3, 1, d.dc, 1, 0, SRCCOPY);  // scroll left by one
  EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(10, 0, 0));
  EXPECT_EQ(GetPixel(d.dc, 2, 0), RGB(30, 0, 0));
  Dib e(4, 1);
  e.Fill(RGB(1, 1, 1));
  BitBlt(e.dc, 0, 0, 4, 1, d.dc, 2, 0, SRCCOPY);  // half the source lies outside
  EXPECT_EQ(GetPixel(e.dc, 0, 0), RGB(30, 0, 0));
  // Source columns 4 and 5 do not exist, so the matching target pixels keep their old colour.
  EXPECT_EQ(GetPixel(e.dc, 2, 0), RGB(1, 1, 1));
}

TEST(RasterOps, MonochromeConversionUsesTextAndBackgroundColours) {
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP mbm = CreateBitmap(2, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mono, mbm);
  SetPixelV(mono, 1, 0, RGB(255, 255, 255));  // bit 1
  Dib color(2, 1);
  SetTextColor(color.dc, RGB(200, 0, 0));
  SetBkColor(color.dc, RGB(0, 0, 200));
  BitBlt(color.dc, 0, 0, 2, 1, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(color.dc, 0, 0), RGB(200, 0, 0));  // 0 bits: text colour
  EXPECT_EQ(GetPixel(color.dc, 1, 0), RGB(0, 0, 200));  // 1 bits: background colour
  // Colour to monochrome: the source's background colour becomes 1, others 0.
  SetPixelV(color.dc, 0, 0, RGB(7, 7, 7));
  SetPixelV(color.dc, 1, 0, RGB(9, 9, 9));
  // Only an exact match with the source DC's background colour gives a 1: 7, 7, 7 does and 9, 9, 9
  // does not.
  SetBkColor(color.dc, RGB(7, 7, 7));
  BitBlt(mono, 0, 0, 2, 1, color.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mono, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mono, 1, 0), 0u);
  SelectObject(mono, old);
  DeleteObject(mbm);
  DeleteDC(mono);
}

// The program's own caret: a 1-bit bitmap XOR-copied onto the view twice.
TEST(RasterOps, MonochromeCaretInvertsAndRestores) {
  HDC mono = CreateCompatibleDC(nullptr);
  const std::uint8_t bits[2] = {0x80, 0};  // one set pixel, then a clear one
  HBITMAP caret = CreateBitmap(2, 1, 1, 1, bits);
  HGDIOBJ old = SelectObject(mono, caret);
  Dib view(2, 1);
  view.Fill(RGB(10, 200, 30));
  // With black text and a white background, 0 bits become 0 and 1 bits 0xFFFFFF, so the XOR leaves
  // the first alone and inverts the second: 10, 200, 30 turns into 245, 55, 225.
  SetTextColor(view.dc, 0);
  SetBkColor(view.dc, RGB(255, 255, 255));
  BitBlt(view.dc, 0, 0, 2, 1, mono, 0, 0, SRCINVERT);
  EXPECT_EQ(GetPixel(view.dc, 0, 0), RGB(245, 55, 225));
  EXPECT_EQ(GetPixel(view.dc, 1, 0), RGB(10, 200, 30));
  // A second XOR with the same bits brings back the original colours.
  BitBlt(view.dc, 0, 0, 2, 1, mono, 0, 0, SRCINVERT);
  EXPECT_EQ(GetPixel(view.dc, 0, 0), RGB(10, 200, 30));
  SelectObject(mono, old);
  DeleteObject(caret);
  DeleteDC(mono);
}

TEST(RasterOps, MaskBltKeepsDestinationWhereMaskIsSet) {
  Dib src(4, 1), dst(4, 1);
  src.Fill(RGB(1, 2, 3));
  dst.Fill(RGB(9, 9, 9));
  const std::uint8_t maskBits[2] = {0xA0, 0};  // 1 0 1 0
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskBits);
  // The top byte, 0xCC, applies where the mask is 0 and copies the source; the next, 0xAA, applies
  // where it is 1 and keeps the destination.
  ASSERT_TRUE(MaskBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, mask, 0, 0, 0xCCAA0029));
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(9, 9, 9));
  EXPECT_EQ(GetPixel(dst.dc, 1, 0), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dst.dc, 2, 0), RGB(9, 9, 9));
  EXPECT_EQ(GetPixel(dst.dc, 3, 0), RGB(1, 2, 3));
  DeleteObject(mask);
}

TEST(RasterOps, StretchDoublesAndHalftoneAverages) {
  Dib src(2, 1), dst(4, 2);
  SetPixelV(src.dc, 0, 0, RGB(0, 0, 0));
  SetPixelV(src.dc, 1, 0, RGB(200, 100, 50));
  // Two columns become four, so columns 0 and 1 come from the black pixel and 2 and 3 from the
  // coloured one.
  StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dst.dc, 2, 1), RGB(200, 100, 50));
  // Mirrored by a negative width.
  StretchBlt(dst.dc, 3, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  // The target starts at x = 3 and runs left, so the second source pixel ends up in column 0.
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(200, 100, 50));
  Dib one(1, 1);
  // HALFTONE averages the pixels that fall together: (0 + 200) / 2 = 100, and likewise 50 and 25.
  SetStretchBltMode(one.dc, HALFTONE);
  StretchBlt(one.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(GetPixel(one.dc, 0, 0), RGB(100, 50, 25));
}

TEST(Drawing, RectanglesLinesAndPixels) {
  Dib d(8, 8);
  d.Fill(RGB(255, 255, 255));
  // Right and bottom are exclusive: the frame's last pixel is (4, 3), and column 5 stays white.
  RECT r{1, 1, 5, 4};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FrameRect(d.dc, &r, red);
  EXPECT_EQ(GetPixel(d.dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(d.dc, 4, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(d.dc, 2, 2), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(d.dc, 5, 1), RGB(255, 255, 255));
  // Covers the frame and its inside: white becomes black and red becomes cyan.
  InvertRect(d.dc, &r);
  EXPECT_EQ(GetPixel(d.dc, 2, 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(d.dc, 1, 1), RGB(0, 255, 255));
  DeleteObject(red);
  // A system colour index + 1 is that colour's brush.
  RECT one{6, 6, 7, 7};
  FillRect(d.dc, &one, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_HIGHLIGHT + 1)));
  EXPECT_EQ(GetPixel(d.dc, 6, 6), GetSysColor(COLOR_HIGHLIGHT));
  FillRect(d.dc, &one, GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(GetPixel(d.dc, 6, 6), GetSysColor(COLOR_BTNFACE));

  Dib f(6, 6);
  f.Fill(RGB(255, 255, 255));
  RECT fr{0, 0, 6, 6};
  DrawFocusRect(f.dc, &fr);
  EXPECT_EQ(GetPixel(f.dc, 0, 0), 0u);
  // The focus rectangle is dotted: it inverts every second pixel along the edge.
  EXPECT_EQ(GetPixel(f.dc, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(f.dc, 2, 0), 0u);
  DrawFocusRect(f.dc, &fr);  // drawn twice it disappears
  EXPECT_EQ(GetPixel(f.dc, 0, 0), RGB(255, 255, 255));

  // LineTo leaves out its last point; the XOR pen inverts what it crosses.
  Dib l(6, 3);
  l.Fill(0);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  HGDIOBJ op = SelectObject(l.dc, pen);
  MoveToEx(l.dc, 0, 1, nullptr);
  LineTo(l.dc, 4, 1);
  EXPECT_EQ(GetPixel(l.dc, 3, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(l.dc, 4, 1), 0u);
  SetROP2(l.dc, R2_XORPEN);
  // The earlier LineTo left the current position at (4, 1), so the start has to be set again.
  MoveToEx(l.dc, 0, 1, nullptr);
  LineTo(l.dc, 2, 1);
  // Green XOR green is black. The second line stops before x = 2, where the first line's green
  // remains.
  EXPECT_EQ(GetPixel(l.dc, 0, 1), 0u);
  EXPECT_EQ(GetPixel(l.dc, 2, 1), RGB(0, 255, 0));
  SelectObject(l.dc, op);
  DeleteObject(pen);

  // A wide pen polyline covers its width.
  Dib w(10, 10);
  w.Fill(0);
  HPEN wide = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
  op = SelectObject(w.dc, wide);
  // A width of 3 centred on y = 5 covers rows 4 to 6.
  POINT pts[2] = {{1, 5}, {8, 5}};
  Polyline(w.dc, pts, 2);
  EXPECT_EQ(GetPixel(w.dc, 4, 4), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(w.dc, 4, 6), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(w.dc, 4, 8), 0u);
  SelectObject(w.dc, op);
  DeleteObject(wide);
}

TEST(Drawing, PatternBrushFollowsBrushOrigin) {
  const std::uint8_t bits[4] = {0x80, 0, 0x40, 0};  // 2x2 checker: (0,0) and (1,1) set
  HBITMAP pat = CreateBitmap(2, 2, 1, 1, bits);
  HBRUSH b = CreatePatternBrush(pat);
  Dib d(4, 2);
  SetTextColor(d.dc, RGB(10, 10, 10));
  SetBkColor(d.dc, RGB(250, 250, 250));
  RECT r{0, 0, 4, 2};
  // The brush is passed to FillRect and never selected, so it can be deleted later without
  // restoring anything. Set bits take the background colour and clear bits the text colour.
  FillRect(d.dc, &r, b);
  EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(250, 250, 250));
  EXPECT_EQ(GetPixel(d.dc, 1, 0), RGB(10, 10, 10));
  // The pattern moves one pixel to the right, so column 0 now shows pattern column 1, whose bit is
  // clear in the top row.
  SetBrushOrgEx(d.dc, 1, 0, nullptr);
  FillRect(d.dc, &r, b);
  EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(10, 10, 10));
  DeleteObject(b);
  DeleteObject(pat);
}

TEST(DeviceContexts, ClippingMappingAndSavedStates) {
  Dib d(20, 20);
  d.Fill(0);
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  int saved = SaveDC(d.dc);
  IntersectClipRect(d.dc, 5, 5, 10, 10);
  // Taking out the corner pixel (5, 5) leaves a shape that is no longer one rectangle, which is
  // why GetClipBox reports COMPLEXREGION.
  ExcludeClipRect(d.dc, 5, 5, 6, 6);
  SetTextColor(d.dc, RGB(1, 2, 3));
  RECT all{0, 0, 20, 20};
  FillRect(d.dc, &all, white);
  EXPECT_EQ(GetPixel(d.dc, 4, 4), CLR_INVALID);  // outside the clip GetPixel fails
  RECT box;
  EXPECT_EQ(GetClipBox(d.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 5);
  // Lifts the clip and the text colour together, so pixels outside the old clip can be read again.
  EXPECT_TRUE(RestoreDC(d.dc, saved));
  EXPECT_EQ(GetTextColor(d.dc), 0u);
  EXPECT_EQ(GetPixel(d.dc, 4, 4), 0u);
  EXPECT_EQ(GetPixel(d.dc, 7, 7), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(d.dc, 5, 5), 0u);
  EXPECT_FALSE(RestoreDC(d.dc, saved));  // already popped

  // MM_ANISOTROPIC: 100 logical units are 10 pixels, origin moved.
  SetMapMode(d.dc, MM_ANISOTROPIC);
  SetWindowExtEx(d.dc, 100, 100, nullptr);
  SetViewportExtEx(d.dc, 10, 10, nullptr);
  SetViewportOrgEx(d.dc, 2, 0, nullptr);
  d.Fill(0);
  // 50 units are 50 * 10 / 100 = 5 pixels, moved right by 2: columns 2 to 6 and rows 0 to 4 are
  // filled.
  RECT logical{0, 0, 50, 50};
  FillRect(d.dc, &logical, white);
  // GetPixel takes logical coordinates, so mapping and origin are reset before pixels are probed.
  SetMapMode(d.dc, MM_TEXT);
  SetViewportOrgEx(d.dc, 0, 0, nullptr);
  EXPECT_EQ(GetPixel(d.dc, 1, 1), 0u);
  EXPECT_EQ(GetPixel(d.dc, 2, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(d.dc, 6, 4), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(d.dc, 7, 5), 0u);
  POINT p{100, 100};
  SetMapMode(d.dc, MM_ANISOTROPIC);
  // The extents are given again because MM_TEXT has put its own in place. With different ones for
  // each axis, 100 units give 10 pixels across and 20 down.
  SetWindowExtEx(d.dc, 100, 100, nullptr);
  SetViewportExtEx(d.dc, 10, 20, nullptr);
  LPtoDP(d.dc, &p, 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
}

TEST(DeviceContexts, ObjectsSelectedElsewhereAreKeptUntilDeselected) {
  Dib d(2, 2);
  HBRUSH b = CreateSolidBrush(RGB(1, 1, 1));
  HGDIOBJ old = SelectObject(d.dc, b);
  // The call succeeds although the brush is in use; the handle stays valid until the DC lets go of
  // it.
  EXPECT_TRUE(DeleteObject(b));            // deferred while selected
  EXPECT_EQ(GetObjectType(b), OBJ_BRUSH);  // still usable
  SelectObject(d.dc, old);
  EXPECT_EQ(GetObjectType(b), 0u);  // gone once deselected
  // A bitmap is selected into one DC at a time.
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, d.bm), nullptr);
  DeleteDC(other);
  EXPECT_FALSE(DeleteObject(d.bm));  // selected: refused
}

TEST(DeviceContexts, BufferDCDrawsIntoCallerPixels) {
  std::vector<std::uint32_t> pixels(4 * 3, 0);
  // The stride is in bytes: 4 pixels of 4 bytes. The DC draws straight into the vector, which
  // therefore has to outlive it.
  HDC dc = CreateDCForPixels(pixels.data(), 4, 3, 16);
  ASSERT_NE(dc, nullptr);
  RECT r{1, 1, 3, 2};
  HBRUSH b = CreateSolidBrush(RGB(0x10, 0x20, 0x30));
  FillRect(dc, &r, b);
  // Index 4 + 1 is column 1 of row 1, the rectangle's first pixel.
  EXPECT_EQ(pixels[4 + 1], 0x00102030u);  // B, G, R, unused in memory
  EXPECT_EQ(pixels[0], 0u);
  DCPixels info;
  ASSERT_TRUE(GetDCPixels(dc, &info));
  EXPECT_EQ(info.Width, 4);
  DeleteObject(b);
  DeleteDC(dc);
}

TEST(DeviceContexts, WindowOriginAndSystemClipBoundEverything) {
  std::vector<std::uint32_t> px(20 * 20, 0);
  HDC dc = CreateDCForPixels(px.data(), 20, 20, 80);
  const RECT window{5, 5, 15, 12};
  // The origin moves logical (0, 0) to pixel (5, 5), while the window rectangle is given in buffer
  // pixels. Its last pixel is (14, 11), because right and bottom are exclusive.
  ASSERT_TRUE(SetDCOriginAndSystemClip(dc, POINT{5, 5}, &window, 1));
  RECT all{-100, -100, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Buffer pixels are found at y * 20 + x.
  EXPECT_EQ(px[5 * 20 + 5] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(px[11 * 20 + 14] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(px[12 * 20 + 14] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[4 * 20 + 5] & 0xFFFFFF, 0u);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));  // window coordinates
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box.left, 0);
  // The clip box is relative to the window: 15 - 5 = 10 wide and 12 - 5 = 7 high.
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(box.bottom, 7);
  // The user's clip region is in window coordinates and stays inside the window.
  HRGN rgn = CreateRectRgn(-5, -5, 3, 3);
  SelectClipRgn(dc, rgn);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(px[5 * 20 + 5] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[8 * 20 + 8] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(px[4 * 20 + 4] & 0xFFFFFF, 0u);
  // GetClipRgn copies into an existing region. It must return the region as it was set, including
  // the part outside the window.
  HRGN back = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, back), 1);
  EXPECT_TRUE(EqualRgn(back, rgn));
  // Removes the user's region only; the window's limit stays, so (4, 4) is still untouched after
  // the next fill.
  SelectClipRgn(dc, nullptr);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  EXPECT_EQ(px[8 * 20 + 8] & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(px[4 * 20 + 4] & 0xFFFFFF, 0u);
  POINT org;
  GetDCOrgEx(dc, &org);
  EXPECT_EQ(org.x, 5);
  DeleteObject(rgn);
  DeleteObject(back);
  DeleteDC(dc);
}

TEST(DeviceContexts, CairoSurfaceDCSeesAndLeavesCairoDrawing) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 4);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  HDC dc = CreateDCForCairoSurface(s);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
  PatBlt(dc, 0, 0, 4, 4, DSTINVERT);
  // Cairo wants a flush before the pixel memory is read directly.
  cairo_surface_flush(s);
  std::uint32_t px;
  std::memcpy(&px, cairo_image_surface_get_data(s), 4);
  // The top byte of an RGB24 pixel has no defined value, so it is masked off.
  EXPECT_EQ(px & 0xFFFFFF, 0xFFFF00u);  // blue inverted to yellow
  // The DC goes before the surface it draws on.
  DeleteDC(dc);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  // An ARGB surface stays opaque whatever draws into it.
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 4);
  HDC adc = CreateDCForCairoSurface(argb);
  Dib src(8, 4);
  src.Fill(RGB(1, 2, 3));
  // The copy, the single pixel and the fill reach columns 0 to 1, 2 and 3, so each of the four
  // columns checked below is written by one of them before text is drawn on top.
  BitBlt(adc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY);
  SetPixelV(adc, 2, 0, RGB(4, 5, 6));
  RECT r{3, 0, 4, 1};
  FillRect(adc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  HFONT f = CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
  SelectObject(adc, f);
  TextOutW(adc, 0, 0, u"MM", 2);
  cairo_surface_flush(argb);
  const std::uint8_t* data = cairo_image_surface_get_data(argb);
  // On a little-endian machine alpha is the fourth byte of a pixel.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(data[4 * x + 3], 0xFF) << x;
  DeleteDC(adc);
  DeleteObject(f);
  cairo_surface_destroy(argb);
  // A surface with alpha alone has no colour to draw with and is refused.
  cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 4);
  EXPECT_EQ(CreateDCForCairoSurface(a8), nullptr);
  cairo_surface_destroy(a8);
}

TEST(DeviceContexts, PrinterHasItsOwnResolutionAndWritesPdf) {
  auto dir = testsupport::TempDir("printer");
  std::string file = (dir / "out.pdf").string();
  // 4800 by 3300 pixels at 600 by 300 an inch make a page of 8 by 11 inches.
  HDC dc = CreatePdfPrinterDC(file, 4800, 3300, 600, 300);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  StartPage(dc);
  RECT r{100, 100, 600, 300};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  HFONT f = CreateFontW(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
  SelectObject(dc, f);
  EXPECT_TRUE(TextOutW(dc, 200, 400, u"Printed", 7));
  // Fonts keep their shape on the page: x units are half as large as y units.
  HDC square = CreateCompatibleDC(nullptr);
  SelectObject(square, f);
  int wide = 0, narrow = 0;
  GetCharWidthW(dc, 'W', 'W', &wide);
  GetCharWidthW(square, 'W', 'W', &narrow);
  EXPECT_NEAR(wide, 2 * narrow, 1);
  TEXTMETRICW tmPrinter, tmSquare;
  GetTextMetricsW(dc, &tmPrinter);
  GetTextMetricsW(square, &tmSquare);
  EXPECT_EQ(tmPrinter.tmHeight, tmSquare.tmHeight);
  EXPECT_NEAR(tmPrinter.tmAveCharWidth, 2 * tmSquare.tmAveCharWidth, 1);
  // f is selected into both DCs, so this one lets go of it before it is deleted; the printer DC is
  // deleted before f below.
  SelectObject(square, GetStockObject(SYSTEM_FONT));
  DeleteDC(square);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 4000, 3000);
  EndPage(dc);
  EXPECT_EQ(EndDoc(dc), 1);
  DeleteDC(dc);
  DeleteObject(f);
  // The file is read after EndDoc and DeleteDC, and a PDF has to begin with this signature.
  std::string bytes = testsupport::ReadFile(file);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
}

TEST(DeviceContexts, DisplayAnswersCapabilities) {
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  // The display is expected to report these fixed values: 96 pixels an inch, 32 bits and no
  // palette.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 0);
  EXPECT_EQ(GetObjectType(dc), OBJ_DC);
  HDC mem = CreateCompatibleDC(dc);
  EXPECT_EQ(GetObjectType(mem), OBJ_MEMDC);
  DeleteDC(mem);
  DeleteDC(dc);
}


}  // namespace

namespace {

TEST(Bitmaps, RunLengthEncodedDibsAreDecoded) {
  // The header and a colour table of two entries, which biClrUsed has to match.
  std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 2 * 4);
  auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  bi->bmiHeader.biSize = 40;
  bi->bmiHeader.biWidth = 4;
  bi->bmiHeader.biHeight = 2;
  bi->bmiHeader.biPlanes = 1;
  bi->bmiHeader.biBitCount = 8;
  bi->bmiHeader.biCompression = BI_RLE8;
  bi->bmiHeader.biClrUsed = 2;
  bi->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
  // bmiColors is declared with one element, so the second entry is reached through a pointer into
  // the same buffer.
  reinterpret_cast<RGBQUAD*>(bi->bmiColors)[1] = RGBQUAD{0, 0, 255, 0};
  // Bottom row: 3 pixels of colour 1; end of line; top row: absolute run 0 1 1 0; end.
  const std::uint8_t rle[] = {3, 1, 0, 0, 0, 4, 0, 1, 1, 0, 0, 1};
  bi->bmiHeader.biSizeImage = sizeof rle;
  HDC dc = CreateCompatibleDC(nullptr);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  // A bitmap made to match the new memory DC would be monochrome; matching the display gives a
  // colour one.
  HBITMAP bm = CreateCompatibleBitmap(screen, 4, 2);
  DeleteDC(screen);
  HGDIOBJ old = SelectObject(dc, bm);
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, rle, bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
  // The bottom row's run is three pixels long, so the fourth keeps colour 0.
  EXPECT_EQ(GetPixel(dc, 3, 1), 0u);
  EXPECT_EQ(GetPixel(dc, 0, 0), 0u);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));
  // A run that claims more data than there is stops without reading past it.
  const std::uint8_t cut[] = {0, 200, 1};
  bi->bmiHeader.biSizeImage = sizeof cut;
  // The scan lines still count as handled, so the result is 2 even though the data ends early.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, cut, bi, DIB_RGB_COLORS, SRCCOPY), 2);
  // The decoder is bounded by this size, so compressed data without one gives 0 lines.
  bi->bmiHeader.biSizeImage = 0;  // no size: refused
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, rle, bi, DIB_RGB_COLORS, SRCCOPY), 0);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}

}  // namespace
