// Fonts under the project's font configuration: enumeration, Windows faces,
// metrics against FreeType's own numbers, widths in code pages, kerning,
// font data, and text rendered into a DIB section against a golden image.
#include <gtest/gtest.h>

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/fonts/FontEngine.h"
#include "platform/fonts/SymbolMaps.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/Nls.h"
#include "tests/support/TestSupport.h"

namespace {

// Ties a memory DC and a font together for one scope, with the font selected all the while. The
// struct owns both handles, so it must not be copied: the copy's destructor would delete them a
// second time.
struct FontDC {
  HDC dc;
  HFONT font;
  HGDIOBJ old;
  // A negative height asks for that em size and a positive one for the cell height, so -16 and 16
  // give different fonts. The escapement goes in twice, as the angle of the line and of the
  // characters, to keep glyphs upright on a turned baseline.
  explicit FontDC(const char16_t* face, int height, BYTE charset = ANSI_CHARSET, int weight = FW_NORMAL,
                  int escapement = 0, int width = 0) {
    dc = CreateCompatibleDC(nullptr);
    font = CreateFontW(height, width, escapement, escapement, weight, 0, 0, 0, charset, 0, 0, 0, 0,
                       reinterpret_cast<const WCHAR*>(face));
    old = SelectObject(dc, font);
  }
  ~FontDC() {
    // The font must leave the DC before it is deleted, since GDI does not let go of an object that
    // is still selected.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
  }
  std::u16string Face() {
    WCHAR buf[64];
    // The count is taken as the length without the terminator. A terminator counted in would
    // become part of the string and make comparisons with a plain literal fail.
    int n = GetTextFaceW(dc, 64, buf);
    return std::u16string(buf, static_cast<size_t>(n));
  }
};

// Collects each reported pair of family and charset in the vector whose address travels through
// the LPARAM. That vector has to outlive the enumeration call. Returning 1 asks for the next font;
// 0 would end the listing early.
int EnumProc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM p) {
  auto* out = reinterpret_cast<std::vector<std::pair<std::u16string, int>>*>(p);
  EXPECT_EQ(type, TRUETYPE_FONTTYPE);
  EXPECT_TRUE(tm->tmPitchAndFamily & TMPF_VECTOR);
  out->emplace_back(std::u16string(lf->lfFaceName), lf->lfCharSet);
  return 1;
}

TEST(Fonts, EnumerationListsFamiliesWithCharsetsAndWindowsFaces) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW filter;
  filter.lfCharSet = DEFAULT_CHARSET;
  std::vector<std::pair<std::u16string, int>> list;
  EnumFontFamiliesExW(dc, &filter, EnumProc, reinterpret_cast<LPARAM>(&list), 0);
  // The set answers whether a pair was listed, whatever its position. The vector is kept beside it
  // because the order check below needs the sequence in which the fonts arrived.
  std::set<std::pair<std::u16string, int>> seen(list.begin(), list.end());
  EXPECT_TRUE(seen.count({u"Arial", ANSI_CHARSET}));
  EXPECT_TRUE(seen.count({u"Arial", RUSSIAN_CHARSET}));
  EXPECT_TRUE(seen.count({u"Times New Roman", ANSI_CHARSET}));
  EXPECT_TRUE(seen.count({u"Calibri", ANSI_CHARSET}));
  EXPECT_TRUE(seen.count({u"Liberation Serif", GREEK_CHARSET}));
  EXPECT_TRUE(seen.count({u"Symbol", SYMBOL_CHARSET}));
  // A symbol font has no code page of letters, so listing it as ANSI would offer it for ordinary
  // text.
  EXPECT_FALSE(seen.count({u"Symbol", ANSI_CHARSET}));
  EXPECT_TRUE(seen.count({u"DejaVu Sans", ANSI_CHARSET}));
  // Families come once each, sorted without regard to case.
  for (size_t i = 1; i < list.size(); ++i) {
    // Equal neighbours are one family under several charsets and need no comparison.
    // CompareStringW gives 1 for less, 2 for equal and 3 for greater, so at most 2 means in order.
    // A family split into two runs, as in A, B, A, fails at the step from B back to A.
    if (list[i].first != list[i - 1].first) {
      EXPECT_LE(CompareStringW(0x409, NORM_IGNORECASE, reinterpret_cast<const WCHAR*>(list[i - 1].first.c_str()), -1,
                               reinterpret_cast<const WCHAR*>(list[i].first.c_str()), -1),
                2)
          << "order";
    }
  }
  DeleteDC(dc);
}

TEST(Fonts, FacesResolveTheSameWayEverywhere) {
  struct Case {
    const char16_t* asked;
    const char16_t* reported;
  } cases[] = {
      {u"Arial", u"Arial"},
      {u"arial", u"Arial"},
      {u"Times New Roman", u"Times New Roman"},
      {u"Courier New", u"Courier New"},
      {u"Calibri", u"Calibri"},  // listed, measured with its metric twin
      {u"Cambria", u"Cambria"},
      {u"Liberation Sans", u"Liberation Sans"},
      {u"MS Shell Dlg 2", u"DejaVu Sans"},
      {u"Nimbus Sans", u"Nimbus Sans"},
      {u"No Such Face 123", u"Arial"},  // the fallback of its kind
  };
  for (const auto& c : cases) {
    // Only the name differs between the cases; size, weight and charset stay the same, so a
    // different face can only come from the name.
    FontDC f(c.asked, -16);
    EXPECT_EQ(f.Face(), std::u16string(c.reported)) << std::string(c.asked, c.asked + std::char_traits<char16_t>::length(c.asked));
  }
}

// Metrics from FreeType's own numbers: unhinted advance scaled to the em and rounded.
TEST(Fonts, MetricsAndWidthsFollowTheOutlines) {
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, &face), 0);
  // The table belongs to the face and is valid only until FT_Done_Face, so it is read inside the
  // loop and never freed here.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  for (int em : {11, 16, 96, 333}) {
    FontDC f(u"Arial", -em);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(f.dc, &tm));
    // Pixels per font unit. With 2048 units to the em and an em of 16, s is 1/128, and an advance
    // of 1366 units becomes 10.67, rounded to 11.
    const double s = static_cast<double>(em) / face->units_per_EM;
    EXPECT_EQ(tm.tmAscent, std::lround(os2->usWinAscent * s)) << em;
    EXPECT_EQ(tm.tmDescent, std::lround(os2->usWinDescent * s)) << em;
    // Ascent and descent are rounded one by one and then added. With 14.4 and 3.4 the height is 14
    // + 3 = 17, whereas rounding the sum 17.8 would give 18.
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The em was asked for by the negative height, so whatever the cell has beyond it is internal
    // leading.
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - em);
    EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
    // The range starts at 0, so a character code is also its index in this array.
    int widths[256];
    ASSERT_TRUE(GetCharWidthA(f.dc, 0, 255, widths));
    for (int c : {'A', 'W', 'i', ' ', '1'}) {
      // FT_LOAD_NO_SCALE leaves the advance in font units, so no size has to be set on the face
      // and s does all the scaling.
      FT_Load_Char(face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
      EXPECT_EQ(widths[c], std::lround(face->glyph->advance.x * s)) << em << " " << char(c);
    }
    ABC abc;
    ASSERT_TRUE(GetCharABCWidthsW(f.dc, 'W', 'W', &abc));
    // The two bearings and the inked width must add up to the advance. abcB is unsigned while abcA
    // and abcC may be negative, so the cast keeps the sum in signed arithmetic.
    EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, widths['W']);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32W(f.dc, u"AWi", 3, &size));
    // The extent is the sum of widths already rounded for each character. Kerning, or fractions
    // carried from one character to the next, would break this equality.
    EXPECT_EQ(size.cx, widths['A'] + widths['W'] + widths['i']);
    EXPECT_EQ(size.cy, tm.tmHeight);
  }
  // The face goes first: FT_Done_FreeType also destroys the faces of its library, after which this
  // handle would dangle.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  // A positive height is the cell height.
  FontDC cell(u"Times New Roman", 40);
  TEXTMETRICW tm;
  GetTextMetricsW(cell.dc, &tm);
  EXPECT_EQ(tm.tmHeight, 40);
}

TEST(Fonts, ByteWidthsFollowTheFontsCodePage) {
  FontDC cyr(u"Arial", -20, RUSSIAN_CHARSET);
  EXPECT_EQ(GetTextCharset(cyr.dc), RUSSIAN_CHARSET);
  int byteWidth, wideWidth, latin;
  GetCharWidthA(cyr.dc, 0xC4, 0xC4, &byteWidth);  // U+0414 in 1251
  GetCharWidthW(cyr.dc, 0x414, 0x414, &wideWidth);
  // The byte has to pass through the code page of the font's charset, not be taken as a Unicode
  // value, to reach the same glyph as the wide call.
  EXPECT_EQ(byteWidth, wideWidth);
  FontDC ansi(u"Arial", -20, ANSI_CHARSET);
  GetCharWidthA(ansi.dc, 0xC4, 0xC4, &latin);  // U+00C4 in 1252
  // wideWidth is reused here, while byteWidth still holds the Cyrillic result that the last
  // comparison needs.
  GetCharWidthW(ansi.dc, 0xC4, 0xC4, &wideWidth);
  EXPECT_EQ(latin, wideWidth);
  // One byte, two charsets, two widths: if the charset were ignored, both byte calls would measure
  // the same glyph and this would fail.
  EXPECT_NE(latin, byteWidth);
  // A symbol font maps bytes to its own glyphs and reports the symbol set.
  FontDC sym(u"Symbol", -20, SYMBOL_CHARSET);
  EXPECT_EQ(GetTextCharset(sym.dc), SYMBOL_CHARSET);
  int alpha = 0;
  GetCharWidthA(sym.dc, 'a', 'a', &alpha);
  EXPECT_GT(alpha, 0);
  // The range runs past 255 and is no range of bytes. The call must refuse it before writing, as
  // alpha has room for one width and the range spans 291.
  EXPECT_FALSE(GetCharWidthA(sym.dc, 10, 300, &alpha));
}

TEST(Fonts, KerningPairsComeFromTheKernTable) {
  // A large em keeps kerning visible in whole pixels: a kern of one hundredth of the em is 2
  // pixels at 200 but only 0.12 at 12.
  FontDC f(u"Arial", -200);
  // With no buffer the call returns the number of pairs, which sizes the vector for the second
  // call.
  DWORD n = GetKerningPairsW(f.dc, 0, nullptr);
  ASSERT_GT(n, 100u);
  std::vector<KERNINGPAIR> pairs(n);
  ASSERT_EQ(GetKerningPairsW(f.dc, n, pairs.data()), n);
  int av = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].wFirst == 'A' && pairs[i].wSecond == 'V') av = pairs[i].iKernAmount;
    if (i > 0) {
      // Strict order by first and then second character, so (A,V), (A,W), (B,A) passes while a
      // repeated pair fails.
      const bool ordered = pairs[i - 1].wFirst < pairs[i].wFirst ||
                     (pairs[i - 1].wFirst == pairs[i].wFirst && pairs[i - 1].wSecond < pairs[i].wSecond);
      EXPECT_TRUE(ordered);
    }
  }
  // Negative means V moves closer to A. As av starts at 0, a list without this pair fails here
  // too.
  EXPECT_LT(av, 0);
  // The 8-bit form lists pairs of bytes of the code page only.
  DWORD na = GetKerningPairsA(f.dc, 0, nullptr);
  std::vector<KERNINGPAIR> bytes(na);
  GetKerningPairsA(f.dc, na, bytes.data());
  for (const auto& p : bytes) EXPECT_LT(p.wFirst, 256);
}

TEST(Fonts, FontDataGivesTablesAndTheWholeFile) {
  FontDC f(u"Arial", -12);
  // A null buffer asks for the size of the table alone.
  DWORD size = GetFontData(f.dc, MAKE_TT_TABLE_NAME('c', 'm', 'a', 'p'), 0, nullptr, 0);
  // GDI_ERROR is the largest DWORD, so going on after a failure would try to allocate about 4 GB
  // for the vector.
  ASSERT_NE(size, GDI_ERROR);
  std::vector<std::uint8_t> cmap(size);
  ASSERT_EQ(GetFontData(f.dc, MAKE_TT_TABLE_NAME('c', 'm', 'a', 'p'), 0, cmap.data(), size), size);
  // Font tables are big-endian, so the high byte of the 16-bit version comes first.
  EXPECT_EQ(cmap[0], 0);
  EXPECT_EQ(cmap[1], 0);  // version 0
  std::string file = testsupport::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  // Table 0 stands for the font file as a whole rather than for one table.
  EXPECT_EQ(GetFontData(f.dc, 0, 0, nullptr, 0), file.size());
  EXPECT_EQ(GetFontData(f.dc, MAKE_TT_TABLE_NAME('z', 'z', 'z', 'z'), 0, nullptr, 0), GDI_ERROR);
  std::uint8_t head[4];
  // A buffer shorter than the table gets just the bytes asked for, and the result is the number
  // copied. The version 1.0 is stored as 00 01 00 00, hence the check of the second byte.
  EXPECT_EQ(GetFontData(f.dc, MAKE_TT_TABLE_NAME('h', 'e', 'a', 'd'), 0, head, 4), 4u);
  EXPECT_EQ(head[1], 1);  // version 1.0
}

// Inked bounding box of a 32-bit DIB painted white.
RECT InkBox(const std::vector<std::uint32_t>& px, int w, int h) {
  // The box starts inside out so that the first inked pixel sets all four sides. On a blank canvas
  // it stays so: with w = 120 the width is -1 - 120 = -121, and tests for a positive width fail as
  // they should.
  RECT r{w, h, -1, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((px[static_cast<size_t>(y) * w + x] & 0xFFFFFF) != 0xFFFFFF) {
        // The mask above drops the top byte, which holds no colour. Right and bottom are
        // exclusive: a lone pixel at x = 5 gives left 5 and right 6.
        r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  return r;
}

// A white canvas whose DC draws straight into px. The vector must not be resized or replaced while
// the DC lives, since the DC keeps the address taken in the constructor. The destructor's body
// deletes the DC before the pixels are freed.
struct Canvas32 {
  std::vector<std::uint32_t> px;
  HDC dc;
  int w, h;
  Canvas32(int w_, int h_) : px(static_cast<size_t>(w_) * h_, 0x00FFFFFF), w(w_), h(h_) {
    dc = CreateDCForPixels(px.data(), w, h, w * 4);
  }
  ~Canvas32() { DeleteDC(dc); }
};

TEST(Fonts, RotatedTextRunsAlongItsEscapement) {
  Canvas32 c(120, 120);
  // Angles are in tenths of a degree, counter-clockwise, so 900 makes the line climb straight up
  // from its starting point.
  HFONT f = CreateFontW(-20, 0, 900, 900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
  SelectObject(c.dc, f);
  SetBkMode(c.dc, TRANSPARENT);
  TextOutW(c.dc, 40, 110, u"Rotated", 7);
  RECT ink = InkBox(c.px, c.w, c.h);
  // Seven letters in a row are far longer than one is high, so ink more than twice as tall as wide
  // shows that the line itself is turned.
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
  // The text starts at y = 110 and runs upwards. As bottom is exclusive, 111 allows ink in row 110
  // and none below it.
  EXPECT_LE(ink.bottom, 111);
  // The stock font takes the place of f, so f is no longer selected when it is deleted.
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(Fonts, ExtTextOutPlacesCharactersOnTheGivenAdvances) {
  Canvas32 c(200, 30);
  HFONT f = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
  SelectObject(c.dc, f);
  SetBkMode(c.dc, TRANSPARENT);
  // These advances replace the font's own widths and put the three origins at x = 0, 60 and 120.
  const int dx[3] = {60, 60, 60};
  ExtTextOutW(c.dc, 0, 0, 0, nullptr, u"lll", 3, dx);
  // Three thin strokes, 60 pixels apart.
  std::vector<int> columns;
  for (int x = 0; x < c.w; ++x) {
    bool ink = false;
    for (int y = 0; y < c.h; ++y) ink |= (c.px[static_cast<size_t>(y) * c.w + x] & 0xFFFFFF) != 0xFFFFFF;
    // Records the first column of each stroke. A column within 5 pixels of the last recorded one
    // belongs to the same stroke: with ink at 1, 2, 61 and 62, the list becomes 1, 61.
    if (ink && (columns.empty() || x - columns.back() > 5)) columns.push_back(x);
  }
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[1] - columns[0], 60);
  EXPECT_EQ(columns[2] - columns[1], 60);
  // Opaque background fills the cell; ETO_CLIPPED keeps ink inside the rectangle.
  Canvas32 o(100, 30);
  SelectObject(o.dc, f);
  SetBkColor(o.dc, RGB(0, 0, 255));
  RECT clip{0, 0, 10, 30};
  ExtTextOutW(o.dc, 2, 2, ETO_CLIPPED | ETO_OPAQUE, &clip, u"WWWW", 4, nullptr);
  // A pixel holds red in the high byte and blue in the low one, the reverse of a COLORREF, so blue
  // reads 0x0000FF. Column 1 lies left of the text origin at 2, so the fill must come from the
  // rectangle and not from the text's own cell.
  EXPECT_EQ(o.px[5 * 100 + 1] & 0xFFFFFF, 0x0000FFu);
  // Blue counts as ink as well, so a right edge of exactly 10 shows both that the fill reaches the
  // rectangle's edge and that the wider text stops there.
  EXPECT_EQ(InkBox(o.px, 100, 30).right, 10);
  DeleteDC(o.dc);
  // The canvas deletes its DC when it goes out of scope, so it needs a live one in place of the DC
  // just deleted.
  o.dc = CreateDCForPixels(o.px.data(), 100, 30, 400);
  DeleteObject(f);
}

TEST(Fonts, DrawTextWrapsAndMeasures) {
  FontDC f(u"Arial", -16);
  RECT r{0, 0, 60, 0};
  // DT_CALCRECT measures without drawing. The width of 60 sets where lines break, and the result
  // is the height of all lines together.
  int h = DrawTextW(f.dc, u"one two three four", -1, &r, DT_WORDBREAK | DT_CALCRECT);
  TEXTMETRICW tm;
  GetTextMetricsW(f.dc, &tm);
  EXPECT_GE(h, 2 * tm.tmHeight);
  // Lines are stacked at the full cell height with nothing added, so the total is a whole multiple
  // of it.
  EXPECT_EQ(h % tm.tmHeight, 0);
  RECT one{0, 0, 1000, 0};
  EXPECT_EQ(DrawTextW(f.dc, u"&File", -1, &one, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
  SIZE s;
  GetTextExtentPoint32W(f.dc, u"File", 4, &s);
  EXPECT_EQ(one.right, s.cx);  // the prefix sign takes no room
  // The prefixed character is underlined just below the baseline.
  Canvas32 c(80, 30);
  SelectObject(c.dc, f.font);
  RECT r2{0, 0, 80, 30};
  DrawTextW(c.dc, u"&File", -1, &r2, DT_SINGLELINE);
  int fw;
  GetCharWidthW(c.dc, 'F', 'F', &fw);
  // With the text at the top of the rectangle, the baseline is at tmAscent, so this row is the
  // first one below it.
  const int y = tm.tmAscent + 1;
  EXPECT_EQ(c.px[static_cast<size_t>(y) * 80 + 1] & 0xFFFFFF, 0u);
  // Just past the F the row must be white again, which shows that the underline covers one
  // character and not the whole word.
  EXPECT_EQ(c.px[static_cast<size_t>(y) * 80 + fw + 2] & 0xFFFFFF, 0xFFFFFFu);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
}

// A character outside 16 bits, given as its two UTF-16 units, is one
// character: measured and drawn from the font that has it when the selected
// font lacks it, and, when no installed font has it, the font's missing glyph
// once, as wide as for any other missing character (U+4E00 here).
TEST(Fonts, CharacterOutside16BitsFallsBackToAFontThatHasIt) {
  // In UTF-16 this is the pair D83D DE00, so the calls below pass a length of 2 for one character.
  const char16_t* emoji = u"\U0001F600";
  const char16_t* nowhere = u"\U00020000";
  auto extent = [](HDC dc, const char16_t* t, int n) {
    SIZE s{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, reinterpret_cast<const WCHAR*>(t), n, &s));
    return s.cx;
  };
  // Draws on a fresh canvas each time and from the same origin, so boxes from different fonts can
  // be compared directly.
  auto ink = [](const char16_t* face, const char16_t* t, int n) {
    Canvas32 c(120, 60);
    HFONT f = CreateFontW(-32, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, reinterpret_cast<const WCHAR*>(face));
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    ExtTextOutW(c.dc, 10, 10, 0, nullptr, reinterpret_cast<const WCHAR*>(t), static_cast<UINT>(n), nullptr);
    const RECT r = InkBox(c.px, c.w, c.h);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    return r;
  };
  FontDC serif(u"Liberation Serif", -32), sans(u"DejaVu Sans", -32);
  const LONG own = extent(sans.dc, emoji, 2);
  EXPECT_GT(own, 0);
  // The substitute is used at the selected font's em size, so measuring through either font gives
  // the same width.
  EXPECT_EQ(extent(serif.dc, emoji, 2), own);
  ABC abc{};
  // The wide call takes the full code point here, not one of its two units.
  ASSERT_TRUE(GetCharABCWidthsW(serif.dc, 0x1F600, 0x1F600, &abc));
  EXPECT_EQ(abc.abcA + static_cast<LONG>(abc.abcB) + abc.abcC, own);
  const RECT drawn = ink(u"Liberation Serif", emoji, 2), direct = ink(u"DejaVu Sans", emoji, 2);
  EXPECT_GT(drawn.right - drawn.left, 10);
  EXPECT_EQ(drawn.left, direct.left);
  EXPECT_EQ(drawn.right, direct.right);
  // On the selected font's baseline.
  EXPECT_EQ(drawn.bottom - drawn.top, direct.bottom - direct.top);

  // Equal widths rule out one missing glyph for each of the two units, which would measure double.
  EXPECT_EQ(extent(serif.dc, nowhere, 2), extent(serif.dc, u"\u4E00", 1));
  EXPECT_EQ(extent(sans.dc, nowhere, 2), extent(sans.dc, u"\u4E00", 1));
  const RECT box = ink(u"DejaVu Sans", nowhere, 2), missing = ink(u"DejaVu Sans", u"\u4E00", 1);
  // Two blank drawings would give equal boxes, so the comparisons below mean something only once
  // there is ink.
  EXPECT_GT(box.right - box.left, 0);
  EXPECT_EQ(box.left, missing.left);
  EXPECT_EQ(box.right, missing.right);
}

// Symbol fonts that are not installed (Wingdings, Webdings) are listed and
// draw each code as the character of their map, so bullets stay bullets.
TEST(Fonts, SymbolFontsWithoutAFaceDrawTheirCodesAsTheirCharacters) {
  // The last codes of each map, where a row too short or too long shows.
  EXPECT_EQ(fonts::MapSymbolCode(*fonts::SymbolMapOf("wingdings"), 0xFF).Char, U'\u229E');
  // The private-use form 0xF0FC finds the same entry as the byte 0xFC. Together with the
  // lower-case name above, this covers both tolerances of the lookup.
  EXPECT_EQ(fonts::MapSymbolCode(*fonts::SymbolMapOf("Wingdings"), 0xF0FC).Char, U'\u2714');
  EXPECT_EQ(fonts::MapSymbolCode(*fonts::SymbolMapOf("Wingdings"), 0x9F).Char, U'\u2022');
  EXPECT_EQ(fonts::MapSymbolCode(*fonts::SymbolMapOf("Webdings"), 0xFF).Char, U'\U0001F54A');
  EXPECT_EQ(fonts::MapSymbolCode(*fonts::SymbolMapOf("Symbol"), 0xFE).Char, U'\u23AD');
  // A code without an entry gives character 0 rather than a neighbouring one.
  EXPECT_EQ(fonts::MapSymbolCode(*fonts::SymbolMapOf("Symbol"), 0x1F).Char, 0u);
  // An unknown name yields null, so a caller has to check the result before using it as the lines
  // above do. The known name at its start is not enough for a match.
  EXPECT_EQ(fonts::SymbolMapOf("Wingdings 9"), nullptr);

  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW filter;
  filter.lfCharSet = DEFAULT_CHARSET;
  std::vector<std::pair<std::u16string, int>> list;
  EnumFontFamiliesExW(dc, &filter, EnumProc, reinterpret_cast<LPARAM>(&list), 0);
  DeleteDC(dc);
  std::set<std::pair<std::u16string, int>> seen(list.begin(), list.end());
  EXPECT_TRUE(seen.count({u"Wingdings", SYMBOL_CHARSET}));
  EXPECT_TRUE(seen.count({u"Webdings", SYMBOL_CHARSET}));
  EXPECT_EQ(seen.count({u"Symbol", SYMBOL_CHARSET}), 1u);  // the installed twin, not a map

  struct Case {
    const char16_t* face;
    BYTE charset;
    unsigned char code;
    char16_t drawnAs;  // in DejaVu Sans, the plain face under the maps
  } cases[] = {
      {u"Wingdings", SYMBOL_CHARSET, 0x6C, u'\u25CF'},  // black circle
      {u"Wingdings", SYMBOL_CHARSET, 0xA7, u'\u25AA'},  // small square
      {u"Wingdings", DEFAULT_CHARSET, 0xFC, u'\u2714'},  // check mark, whatever set is asked
      {u"Wingdings", SYMBOL_CHARSET, 0xD8, u'\u27A2'},  // arrowhead: the common stand-in
      {u"Webdings", SYMBOL_CHARSET, 0x61, u'\u2714'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.face, c.face + std::char_traits<char16_t>::length(c.face)) << " "
                                    << int(c.code));
    // Both fonts have the same em size, so widths and ink can be compared pixel for pixel.
    FontDC symbol(c.face, -32, c.charset), plain(u"DejaVu Sans", -32);
    EXPECT_EQ(symbol.Face(), std::u16string(c.face));
    TEXTMETRICW tm{};
    GetTextMetricsW(symbol.dc, &tm);
    // The font reports the symbol set even in the case that asked for DEFAULT_CHARSET.
    EXPECT_EQ(tm.tmCharSet, SYMBOL_CHARSET);
    int width = 0;
    ASSERT_TRUE(GetCharWidthA(symbol.dc, c.code, c.code, &width));
    SIZE expected{};
    GetTextExtentPoint32W(plain.dc, reinterpret_cast<const WCHAR*>(&c.drawnAs), 1, &expected);
    EXPECT_EQ(width, expected.cx);
    // The code as a byte and in its private-use form draw the character.
    auto ink = [](HFONT font, auto draw) {
      Canvas32 canvas(80, 60);
      SelectObject(canvas.dc, font);
      SetBkMode(canvas.dc, TRANSPARENT);
      draw(canvas.dc);
      const RECT r = InkBox(canvas.px, canvas.w, canvas.h);
      SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
      return r;
    };
    // Where char is signed, codes above 0x7F turn negative here, but the bits stay the same.
    const char byte = static_cast<char>(c.code);
    // Code 0x6C becomes 0xF06C, the form in which symbol characters appear in wide text.
    const char16_t pua = static_cast<char16_t>(0xF000 + c.code);
    const RECT asByte = ink(symbol.font, [&](HDC d) { ExtTextOutA(d, 10, 10, 0, nullptr, &byte, 1, nullptr); });
    const RECT asPua = ink(symbol.font, [&](HDC d) {
      ExtTextOutW(d, 10, 10, 0, nullptr, reinterpret_cast<const WCHAR*>(&pua), 1, nullptr);
    });
    const RECT direct = ink(plain.font, [&](HDC d) {
      ExtTextOutW(d, 10, 10, 0, nullptr, reinterpret_cast<const WCHAR*>(&c.drawnAs), 1, nullptr);
    });
    // A blank canvas 80 wide would give a width of -81, and blank boxes would match each other, so
    // real ink is required first.
    EXPECT_GT(direct.right - direct.left, 4);
    // All four sides must match, the vertical ones included: the symbol font has to place its
    // baseline as the plain face does.
    for (const RECT& r : {asByte, asPua}) {
      EXPECT_EQ(r.left, direct.left);
      EXPECT_EQ(r.right, direct.right);
      EXPECT_EQ(r.top, direct.top);
      EXPECT_EQ(r.bottom, direct.bottom);
    }
  }
}

// A line of text drawn into a DIB section, compared with the reviewed golden
// image. QUILLORA_UPDATE_GOLDEN=1 writes the image anew.
TEST(Fonts, TextLineMatchesGoldenImage) {
  const int w = 360, h = 60;
  std::vector<std::uint8_t> buf(sizeof(BITMAPINFOHEADER) + 16);
  auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
  bi->bmiHeader.biSize = 40;
  bi->bmiHeader.biWidth = w;
  // A negative height makes the bitmap top-down, so row y starts at y * w pixels from bits, the
  // same order as in the PNG.
  bi->bmiHeader.biHeight = -h;
  bi->bmiHeader.biPlanes = 1;
  bi->bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  // The bitmap owns the memory behind bits, so the comparison has to finish before bm is deleted.
  HBITMAP bm = CreateDIBSection(dc, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBm = SelectObject(dc, bm);
  PatBlt(dc, 0, 0, w, h, WHITENESS);
  HFONT serif = CreateFontW(-18, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Times New Roman");
  HFONT bold = CreateFontW(-16, 0, 0, 0, FW_BOLD, 1, 1, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
  HGDIOBJ oldFont = SelectObject(dc, serif);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  const std::u16string line = u"Quillora AVWAY fij 0123 \u00e9\u00df\u0416";
  TextOutW(dc, 4, 4, line.data(), static_cast<int>(line.size()));
  SelectObject(dc, bold);
  SetTextColor(dc, RGB(160, 20, 20));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(230, 240, 255));
  // 23 is the length of the text without its terminator.
  TextOutA(dc, 4, 32, "Bold italic, underlined", 23);
  const std::string actual = (testsupport::TempDir("golden") / "text-line.png").string();
  // Saved before anything is compared, so that the path in the failure message leads to an
  // existing image.
  ASSERT_TRUE(SaveDCAsPng(dc, actual));
  const auto golden = testsupport::SourceDir() / "tests/platform/fonts/golden/text-line.png";
  if (std::getenv("QUILLORA_UPDATE_GOLDEN")) {
    // The image just written is then read back and compared like any other, so an update run still
    // exercises the whole test.
    ASSERT_TRUE(SaveDCAsPng(dc, golden.string()));
  }
  cairo_surface_t* g = cairo_image_surface_create_from_png(golden.string().c_str());
  ASSERT_EQ(cairo_surface_status(g), CAIRO_STATUS_SUCCESS) << "missing golden image " << golden;
  // The loop below reads w by h pixels from the loaded image, so a different size has to stop the
  // test here.
  ASSERT_EQ(cairo_image_surface_get_width(g), w);
  ASSERT_EQ(cairo_image_surface_get_height(g), h);
  const unsigned char* gd = cairo_image_surface_get_data(g);
  const int gs = cairo_image_surface_get_stride(g);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t a, b;
      std::memcpy(&a, static_cast<std::uint8_t*>(bits) + (static_cast<size_t>(y) * w + x) * 4, 4);
      // Cairo may pad its rows, so they are stepped by its stride, while the 32-bit rows of the
      // DIB are exactly w * 4 bytes.
      std::memcpy(&b, gd + static_cast<size_t>(y) * gs + x * 4, 4);
      // Goes through blue, green and red and leaves out the top byte. A pixel counts once, at the
      // first channel that differs by more than 24: 200 against 224 passes, 200 against 225
      // counts.
      for (int k = 0; k < 24; k += 8)
        if (std::abs(static_cast<int>((a >> k) & 0xFF) - static_cast<int>((b >> k) & 0xFF)) > 24) {
          ++differing;
          break;
        }
    }
  cairo_surface_destroy(g);
  // Anti-aliased edges may move slightly with another FreeType release; glyphs
  // in the wrong place or of the wrong size change far more than this.
  EXPECT_LE(differing, w * h / 200) << "see " << actual;
  // The original font and bitmap go back first, so that nothing being deleted is still selected.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBm);
  DeleteObject(serif);
  DeleteObject(bold);
  DeleteObject(bm);
  DeleteDC(dc);
}

}  // namespace
