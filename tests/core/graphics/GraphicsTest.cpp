/*
 * Checks the drawing layer through its GDI handles: fonts, brushes and pens with their shared
 * records, the canvas that selects them when a call needs them, masked copying, palette and DIB
 * helpers, and theme part numbering. Drawing cases paint into a small bitmap through its canvas
 * and read pixels back, so a wrong selection or colour shows as a wrong pixel. Colours are
 * COLORREF values with red in the low byte, so 0x0000FF is red. The pen case changes a system
 * colour and must put it back before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/graphics/Palettes.h"
#include "core/graphics/Themes.h"

namespace {

// The hash is 16 bits wide and starts at 0; for each byte it rotates left by 5 and then XORs the
// byte in. Bytes 1, 2 give (1 << 5) ^ 2 = 0x22. Twenty 0xFF bytes push bits past the top, so that
// case fails if the hash shifts without bringing them back at the bottom.
TEST(ResourceHash, RotatesAndXors) {
  const std::uint8_t one[1] = {0x41};
  EXPECT_EQ(ResourceHash(one, 1), 0x41);
  const std::uint8_t two[2] = {0x01, 0x02};
  EXPECT_EQ(ResourceHash(two, 2), (0x01 << 5) ^ 0x02);
  std::vector<std::uint8_t> many(20, 0xFF);
  std::uint16_t h = 0;
  for (auto b : many) h = static_cast<std::uint16_t>(((h << 5) | (h >> 11)) ^ b);
  EXPECT_EQ(ResourceHash(many.data(), many.size()), h);
}

TEST(Fonts, SameAttributesShareOneRecordAndHandle) {
  TFont a, b;
  a.WriteName("Arial");
  a.WriteHeight(-13);
  b.WriteName("Arial");
  b.WriteHeight(-13);
  EXPECT_EQ(a.Resource, b.Resource);
  EXPECT_EQ(a.GetHandle(), b.GetHandle());
  ASSERT_NE(a.GetHandle(), nullptr);
  // Changing b has to move it to another record, because a still uses the old one; a's style
  // staying 0 shows that the shared record was not edited in place.
  b.WriteStyle(fsBold);
  EXPECT_NE(a.Resource, b.Resource);
  EXPECT_EQ(a.ReadStyle(), 0);
  EXPECT_EQ(a.ReadName(), "Arial");
  // The colour is the object's own: no new record, a change event only when it differs.
  int changes = 0;
  a.OnChange = [&](TObject*) { ++changes; };
  TResourceRecord* rec = a.Resource;
  a.WriteColor(0x123456);
  a.WriteColor(0x123456);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(a.Resource, rec);
  // Names: empty ignored, long ones cut to 31 characters.
  a.WriteName("");
  EXPECT_EQ(a.ReadName(), "Arial");
  a.WriteName(std::string(40, 'x'));
  EXPECT_EQ(a.ReadName().size(), 31u);
}

TEST(Fonts, DefaultNameAndSizes) {
  TFont f;
  EXPECT_EQ(f.ReadName(), "MS Shell Dlg 2");
  // At 96 pixels per inch this is -(768 + 36) / 72 = -11 after truncation, and reading the size
  // back still gives 8 points.
  EXPECT_EQ(f.ReadHeight(), -(8 * ScreenPixelsPerInch() + 36) / 72);
  EXPECT_EQ(f.ReadSize(), 8);
  EXPECT_EQ(f.Color, clWindowText);
  f.WriteSize(12);
  // (12 * 96 + 36) / 72 is 16.5 and truncates to 16, so the literal -16 assumes a screen of 96
  // pixels per inch.
  EXPECT_EQ(f.ReadHeight(), -16);
  f.WriteName("Default");
  HFONT h = f.GetHandle();
  LOGFONTW lf;
  // The face name is read from the GDI font itself, since the replacement of "Default" has to
  // reach the created handle.
  ASSERT_EQ(GetObjectW(h, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Shell Dlg 2");
  // A font adopted from a handle never shares an ordinary record.
  TFont adopted;
  adopted.AdoptHandle(h);
  EXPECT_NE(adopted.Resource, f.Resource);
  EXPECT_EQ(adopted.ReadHeight(), -16);
}

TEST(Brushes, ClearStyleColourAndPattern) {
  TBrush b;
  b.WriteColor(0x00FF00);
  b.WriteStyle(bsClear);
  // A clear brush reads as white whatever colour was written before; writing a colour then turns
  // it solid again.
  EXPECT_EQ(b.ReadColor(), clWhite);
  b.WriteColor(0x0000FF);
  EXPECT_EQ(b.ReadStyle(), bsSolid);
  TBitmap pattern;
  pattern.SetSize(8, 8);
  b.SetPattern(&pattern);
  EXPECT_EQ(b.ReadBitmap(), &pattern);
  EXPECT_EQ(b.ReadColor(), clWhite);
  ASSERT_NE(b.GetHandle(), nullptr);
  // By the time the brush handle exists, the pattern bitmap has handle type 1, the type that reads
  // as pfDevice in the pixel format tests.
  EXPECT_EQ(pattern.GetHandleType(), 1);
  b.WriteColor(0x111111);
  EXPECT_EQ(b.ReadBitmap(), nullptr);  // any change drops the pattern
}

TEST(Pens, NegativeWidthIgnoredAndSystemColoursFollowChanges) {
  TPen p;
  p.WriteWidth(3);
  p.WriteWidth(-1);
  EXPECT_EQ(p.ReadWidth(), 3);
  p.WriteWidth(1);
  // The high bit marks the value as a system colour index rather than an RGB value, so the real
  // colour is looked up when the pen is made.
  p.WriteColor(static_cast<TColor>(0x80000000 | COLOR_HIGHLIGHT));
  TBitmap bm;
  bm.SetSize(4, 1);
  TCanvas* c = bm.GetCanvas();
  c->Pen->Assign(&p);
  c->MoveTo(0, 0);
  c->LineTo(4, 0);
  EXPECT_EQ(GetPixel(c->Handle, 1, 0), GetSysColor(COLOR_HIGHLIGHT));
  const int el = COLOR_HIGHLIGHT;
  const COLORREF old = GetSysColor(el), fresh = RGB(1, 200, 3);
  SetSysColors(1, &el, &fresh);
  // Without this call a pen already made with the old highlight colour could go on being used; the
  // next LineTo has to build one with the fresh colour.
  FreeSystemColorObjects();
  c->MoveTo(0, 0);
  c->LineTo(4, 0);
  EXPECT_EQ(GetPixel(c->Handle, 1, 0), fresh);
  // The colour is shared beyond this test, so it is restored here. The checks above are EXPECT,
  // not ASSERT, so a failed one still lets control reach this line.
  SetSysColors(1, &el, &old);
  FreeSystemColorObjects();
}

// The canvas keeps a State bit for each tool that is selected into its device context. A drawing
// call selects what it needs, and a change to a tool clears its bit so that the next call selects
// it again.
TEST(Canvas, SelectsLazilyAndNotifies) {
  TBitmap bm;
  bm.SetSize(20, 20);
  TCanvas* c = bm.GetCanvas();
  int changing = 0, changed = 0;
  c->OnChanging = [&](TObject*) { ++changing; };
  c->OnChange = [&](TObject*) { ++changed; };
  c->MoveTo(1, 1);
  c->ReadPixel(1, 1);
  c->ReadClipRect();
  c->MeasureText("abc");
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(changing, 0);
  // Reading and measuring needed the font but no brush, so one bit is set and the other is still
  // clear.
  EXPECT_EQ(c->State & csBrushValid, 0);
  EXPECT_TRUE(c->State & csFontValid);
  c->Brush->WriteColor(0x0000FF);
  c->FillRect(RECT{0, 0, 5, 5});
  // The colour write and the fill together give one change event: altering the brush alone does
  // not count as altering the picture.
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(GetPixel(c->Handle, 2, 2), 0x0000FFu);
  EXPECT_TRUE(c->State & csBrushValid);
  c->Brush->WriteColor(0x00FF00);  // dropped: selected again by the next call
  EXPECT_EQ(c->State & csBrushValid, 0);
  c->FillRect(RECT{0, 0, 5, 5});
  EXPECT_EQ(GetPixel(c->Handle, 2, 2), 0x00FF00u);
  c->WritePixel(10, 10, 0x010203);
  EXPECT_EQ(c->ReadPixel(10, 10), 0x010203);
  RECT clip = c->ReadClipRect();
  EXPECT_EQ(clip.right, 20);
  EXPECT_GT(c->LineHeight(), 8);
  EXPECT_GT(c->TextWidthW(u"Wide"), c->TextWidthW(u"i"));
  // Text on a clear brush leaves the background.
  c->Brush->WriteStyle(bsClear);
  c->Font->WriteColor(0);
  // The corner pixel checked next would take the brush colour if TextRect filled its rectangle;
  // with a clear brush it keeps the white of a new bitmap.
  c->TextRect(RECT{0, 0, 20, 20}, 0, 0, "\xDB");
  EXPECT_EQ(GetPixel(c->Handle, 19, 19), 0xFFFFFFu);
}

// Source pixels of the given colour are replaced by the brush colour when the brush is solid, and
// leave the destination as it was when the brush is clear. The other pixels are copied in both
// cases.
TEST(Canvas, CopyRectReplacingColorMasksOneColour) {
  TBitmap src;
  src.SetSize(4, 1);
  TCanvas* s = src.GetCanvas();
  s->WritePixel(0, 0, 0x0000FF);  // the colour to replace
  s->WritePixel(1, 0, 0x00FF00);
  s->WritePixel(2, 0, 0x0000FF);
  s->WritePixel(3, 0, 0xFF0000);
  for (TBrushStyle style : {bsSolid, bsClear}) {
    TBitmap dst;
    dst.SetSize(4, 1);
    TCanvas* d = dst.GetCanvas();
    // The grey fill comes before the style is chosen, so a pixel left alone by the copy can be
    // told from one painted with the brush.
    d->Brush->WriteColor(0x555555);
    d->FillRect(RECT{0, 0, 4, 1});
    if (style == bsClear) d->Brush->WriteStyle(bsClear);
    else d->Brush->WriteColor(0xABCDEF);
    d->CopyRectReplacingColor(RECT{0, 0, 4, 1}, &src, RECT{0, 0, 4, 1}, 0x0000FF);
    const COLORREF replaced = style == bsClear ? 0x555555 : 0xABCDEF;
    EXPECT_EQ(GetPixel(d->Handle, 0, 0), replaced) << style;
    EXPECT_EQ(GetPixel(d->Handle, 1, 0), 0x00FF00u) << style;
    EXPECT_EQ(GetPixel(d->Handle, 2, 0), replaced) << style;
    EXPECT_EQ(GetPixel(d->Handle, 3, 0), 0xFF0000u) << style;
  }
}

TEST(MaskedBlit, StretchedSourceThroughMask) {
  // 2x1 source stretched to 4x1: where the mask is white the destination stays.
  TBitmap src, mask, dst;
  src.SetSize(2, 1);
  src.GetCanvas()->WritePixel(0, 0, 0x112233);
  src.GetCanvas()->WritePixel(1, 0, 0x445566);
  // The mask is white where the source is 0x445566, here its second pixel. The handle goes to the
  // TBitmap, so the test does not delete it itself.
  mask.SetHandle(MakeColorMask(src.GetHandle(), nullptr, 0x445566));
  dst.SetSize(4, 1);
  TCanvas* d = dst.GetCanvas();
  d->Brush->WriteColor(0x999999);
  d->FillRect(RECT{0, 0, 4, 1});
  // Each source pixel covers two columns: columns 0 and 1 show the first one, while columns 2 and
  // 3 fall under the white half of the mask and keep 0x999999.
  MaskedStretchBlt(d->Handle, RECT{0, 0, 4, 1}, src.GetCanvas()->DeviceContext(), RECT{0, 0, 2, 1},
                   mask.GetCanvas()->DeviceContext(), POINT{0, 0});
  EXPECT_EQ(GetPixel(d->Handle, 0, 0), 0x112233u);
  EXPECT_EQ(GetPixel(d->Handle, 1, 0), 0x112233u);
  EXPECT_EQ(GetPixel(d->Handle, 2, 0), 0x999999u);
  EXPECT_EQ(GetPixel(d->Handle, 3, 0), 0x999999u);
}

TEST(Palettes, RowBytesCountsAndColourTables) {
  // The arguments are width, bits per pixel and alignment in bits. Three 24-bit pixels take 72
  // bits, rounded up to 96, or 12 bytes; nine 1-bit pixels aligned to 8 take 2 bytes.
  EXPECT_EQ(RowByteCount(3, 24, 32), 12);
  EXPECT_EQ(RowByteCount(1, 1, 32), 4);
  EXPECT_EQ(RowByteCount(9, 1, 8), 2);
  EXPECT_EQ(ColorCountOfBits(4), 16);
  EXPECT_EQ(ColorCountOfBits(24), 0);
  std::uint8_t e[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Entries are four bytes long: the first and third change places and the fourth is cleared, so
  // 1, 2, 3, 4 becomes 3, 2, 1, 0.
  SwapRgbOrder(e, 2);
  EXPECT_EQ(e[0], 3);
  EXPECT_EQ(e[2], 1);
  EXPECT_EQ(e[3], 0);
  // The system palette holds the start-up colours on a true-colour screen.
  PALETTEENTRY sys[16];
  ASSERT_EQ(GetPaletteEntries(SystemPalette16(), 0, 16, sys), 16u);
  EXPECT_EQ(RGB(sys[9].peRed, sys[9].peGreen, sys[9].peBlue), 0x0000FFu);
  RGBQUAD table[16];
  for (int i = 0; i < 16; ++i) table[i] = RGBQUAD{static_cast<BYTE>(i), 0, static_cast<BYTE>(255 - i), 0};
  HPALETTE p = PaletteFromColorTable(nullptr, table, 16);
  RGBQUAD back[16];
  // The last argument is the highest index wanted and the result is a count, so 15 gives 16
  // entries.
  EXPECT_EQ(PaletteToColorTable(p, back, 15), 16);
  EXPECT_EQ(back[3].rgbBlue, 3);
  EXPECT_EQ(back[3].rgbRed, 252);
  HPALETTE dup = DuplicatePalette(p);
  // Asking for no entries with a null buffer makes GDI return the size of the palette.
  EXPECT_EQ(GetPaletteEntries(dup, 0, 0, nullptr), 16u);
  EXPECT_EQ(PaletteFromColorTable(nullptr, table, 0), nullptr);
  DeletePaletteUnlessSystem(SystemPalette16());
  EXPECT_EQ(GetObjectType(SystemPalette16()), OBJ_PAL);  // never deleted
  DeletePaletteUnlessSystem(p);
  DeletePaletteUnlessSystem(dup);
  DIBSECTION ds{};
  ds.dsBmih.biBitCount = 16;
  ds.dsBmih.biCompression = BI_BITFIELDS;
  FillDefaultBitMasks(ds);
  // Bit fields with all masks zero get the 5-6-5 layout, whose green mask is 0x07E0.
  EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
}

TEST(Palettes, DibHeadersAndBits) {
  TBitmap b;
  b.SetSize(3, 2);
  std::int32_t hs = 0, is = 0;
  MeasureDib(b.GetHandle(), hs, is);
  EXPECT_EQ(hs, 40);
  // A row takes 12 bytes and there are two. With 16 colours, as asked for below, the header grows
  // by 16 * 4 = 64 bytes and each 12-bit row is padded to 4 bytes, giving 8.
  EXPECT_EQ(is, 24);
  MeasureDibColors(b.GetHandle(), hs, is, 16);
  EXPECT_EQ(hs, 40 + 64);
  EXPECT_EQ(is, 8);
  b.GetCanvas()->WritePixel(0, 0, 0x0000FF);
  std::vector<std::uint8_t> header, bits;
  ASSERT_TRUE(ReadDibBits(b.GetHandle(), nullptr, header, bits));
  EXPECT_EQ(header.size(), 40u);
  ASSERT_EQ(bits.size(), 24u);
  // Rows are stored bottom up, so the top one starts at byte 12, and a pixel's bytes run blue,
  // green, red.
  EXPECT_EQ(bits[12 + 2], 0xFF);  // top-left pixel's red in the last (top) row
  HBITMAP deleted = CreateBitmap(1, 1, 1, 1, nullptr);
  DeleteObject(deleted);
  BITMAPINFOHEADER h;
  // The handle is already deleted, so its header cannot be read and the helper must throw rather
  // than return a half-filled one.
  EXPECT_THROW(FillDibHeader(deleted, h, 0), EAbort);
}

TEST(Palettes, CopyBitmapImageFillsBeyondTheSource) {
  TBitmap src;
  src.SetSize(2, 2);
  src.GetCanvas()->Brush->WriteColor(0x000080);
  src.GetCanvas()->FillRect(RECT{0, 0, 2, 2});
  src.Dormant();
  for (bool withCanvas : {false, true}) {
    TBitmap holder;
    holder.SetSize(1, 1);
    TCanvas* canvas = withCanvas ? holder.GetCanvas() : nullptr;
    if (canvas) canvas->Brush->WriteColor(0x00C000);
    DIBSECTION d{};
    d.dsBmih.biSize = 40;
    d.dsBmih.biWidth = 4;
    d.dsBmih.biHeight = -4;
    d.dsBmih.biBitCount = 24;
    // The 2 x 2 source is copied into the 4 x 4 size requested in d, which also receives the
    // description of the result. The area beyond the source takes the canvas's brush colour, or
    // white when no canvas is given.
    HBITMAP copy = CopyBitmapImage(src.GetHandle(), nullptr, nullptr, canvas, d);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(d.dsBm.bmWidth, 4);
    EXPECT_EQ(d.dsBmih.biBitCount, 24);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, copy);
    EXPECT_EQ(GetPixel(dc, 1, 1), 0x000080u);
    EXPECT_EQ(GetPixel(dc, 3, 3), withCanvas ? 0x00C000u : 0xFFFFFFu);
    // GDI does not delete a bitmap that is still selected, so the old object goes back in before
    // the context and the copy are deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(copy);
  }
  DIBSECTION empty{};
  EXPECT_EQ(CopyBitmapImage(nullptr, nullptr, nullptr, nullptr, empty), nullptr);
}

TEST(Palettes, ColourMasks) {
  TBitmap src;
  src.SetSize(2, 1);
  src.GetCanvas()->WritePixel(0, 0, 0x123456);
  src.Dormant();
  // The first value matches pixel 0 alone, which turns white in the mask. The second matches
  // neither pixel, so the mask stays black even at pixel 1, which was never drawn on.
  for (COLORREF color : {0x123456u, 0x1FFFFFFFu}) {
    HBITMAP mask = MakeColorMask(src.GetHandle(), nullptr, color);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    EXPECT_EQ(GetPixel(dc, 0, 0), color == 0x123456u ? 0xFFFFFFu : 0u);
    EXPECT_EQ(GetPixel(dc, 1, 0), 0u);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(mask);
  }
}

TEST(Themes, UnavailableWithClassicNumbering) {
  struct TCountingThemes : TThemeServices {
    int Changes = 0;
    void DoThemeChange() override { ++Changes; }
  } t;
  int& changes = t.Changes;
  EXPECT_FALSE(t.ThemesEnabled());
  EXPECT_EQ(t.ThemeHandle(0), nullptr);
  t.ThemeChanged();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(t.ThemesEnabled());
  // Elements 1 to 5 belong to part 1, 6 to 13 to part 2, 14 to 21 to part 3, and 22 onwards to
  // part 4, with states counted from 1 inside each part: 13 is part 2, state 8. A number outside
  // the known ranges gives part 0 and state element + 1, as 30 gives 31.
  struct Case {
    int element, part, state;
  } cases[] = {{1, 1, 1}, {5, 1, 5}, {6, 2, 1}, {13, 2, 8}, {14, 3, 1}, {21, 3, 8}, {22, 4, 1}, {23, 4, 2},
               {0, 0, 1}, {30, 0, 31}};
  for (const auto& c : cases) {
    TThemePartState d = TThemeServices::ButtonPartState(c.element);
    EXPECT_EQ(d.Part, c.part) << c.element;
    EXPECT_EQ(d.State, c.state) << c.element;
  }
  EXPECT_EQ(TThemeServices::ToolbarPartState(3).Part, 1);
  EXPECT_EQ(TThemeServices::ToolbarPartState(3).ThemeClass, 3);
  EXPECT_EQ(TThemeServices::ToolbarPartState(7).State, 8);
}

}  // namespace
