/*
 * Checks enhanced and Windows metafiles in two ways: as byte blocks built by hand, which are
 * loaded, read back or refused when malformed, and as recordings played onto a white canvas and
 * compared pixel by pixel. Most recordings use a reference device of ten pixels a millimetre, so a
 * pixel size becomes a frame size when multiplied by ten. Conversion tests go from enhanced to
 * Windows records and back, then compare pictures or text. No wrapper owns a metafile handle here,
 * so the test that obtains one deletes it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "tests/platform/gdi/GdiTestCanvas.h"
#include "tests/support/TestSupport.h"

namespace {

// Stores v at byte offset at, low byte first, whatever the host's byte order. It overwrites and
// never grows the vector, so at + 4 must not exceed b.size(). The value 0x12345678 becomes the
// bytes 78 56 34 12.
void PutU32(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

// A header of 88 bytes, one 12-byte record of type 70 (a comment) and the
// 20-byte end record.
std::vector<BYTE> SmallEmf() {
  // All 120 bytes start as zero, so fields that are not set below, such as the comment's data
  // length at 96 and the palette count at 108, read as 0.
  std::vector<BYTE> b(88 + 12 + 20, 0);
  ENHMETAHEADER h{};
  h.iType = EMR_HEADER;
  h.nSize = 88;
  // Frames are in hundredths of a millimetre: 2540 by 1270 is 25.4 by 12.7 mm, an inch by half an
  // inch.
  h.rclFrame = RECTL{0, 0, 2540, 1270};
  h.dSignature = ENHMETA_SIGNATURE;
  h.nVersion = 0x10000;
  h.nBytes = static_cast<DWORD>(b.size());
  // The header counts as a record too, beside the comment and the end record.
  h.nRecords = 3;
  h.szlDevice = SIZEL{1024, 768};
  h.szlMillimeters = SIZEL{320, 240};
  std::memcpy(b.data(), &h, sizeof h);
  // The comment fills bytes 88 to 99 and the end record 100 to 119. BrokenDataIsRefused patches
  // these same offsets, so a record moved here needs a change in its table as well.
  PutU32(b, 88, 70);
  PutU32(b, 92, 12);
  PutU32(b, 100, EMR_EOF);
  PutU32(b, 104, 20);
  return b;
}

TEST(EnhMetaFile, BitsAndHeaderRoundTrip) {
  const std::vector<BYTE> emf = SmallEmf();
  HENHMETAFILE m = SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data());
  ASSERT_NE(m, nullptr);
  ENHMETAHEADER h{};
  EXPECT_EQ(GetEnhMetaFileHeader(m, sizeof h, &h), sizeof h);
  EXPECT_EQ(h.rclFrame.right, 2540);
  EXPECT_EQ(h.szlDevice.cx, 1024);
  // A null buffer asks for the size only; the next call copies into a buffer of that size.
  EXPECT_EQ(GetEnhMetaFileBits(m, 0, nullptr), emf.size());
  std::vector<BYTE> out(emf.size());
  EXPECT_EQ(GetEnhMetaFileBits(m, static_cast<UINT>(out.size()), out.data()), emf.size());
  EXPECT_EQ(out, emf);
  // Four bytes cannot hold the 120-byte file, and the answer is 0 rather than a partial count.
  EXPECT_EQ(GetEnhMetaFileBits(m, 4, out.data()), 0u);
  HENHMETAFILE copy = CopyEnhMetaFile(m, nullptr);
  ASSERT_NE(copy, nullptr);
  // The original is deleted first, so the copy has to stand on its own data.
  EXPECT_TRUE(DeleteEnhMetaFile(m));
  EXPECT_EQ(GetEnhMetaFileBits(copy, 0, nullptr), emf.size());
  EXPECT_TRUE(DeleteEnhMetaFile(copy));
}

// Every size read from the data is checked: a broken file gives no handle.
TEST(EnhMetaFile, BrokenDataIsRefused) {
  // Each row overwrites one 32-bit field of a fresh SmallEmf. Offsets below 88 lie in the header:
  // 0 is the type, 4 the header size, 40 the signature, 48 the total size and 60 the description
  // length. Offset 92 is the comment's size and 100 the end record's type.
  const struct {
    const char* What;
    size_t At;
    DWORD Value;
  } cases[] = {
      {"signature", 40, 0x12345678},       {"header type", 0, 2},
      {"header size below 88", 4, 40},     {"header size past the data", 4, 4000},
      {"total past the data", 48, 4000},   {"record size 0", 92, 0},
      {"record size not a multiple of 4", 92, 13},
      {"record past the end", 92, 1000},   {"no end record", 100, 70},
      {"description past the header", 60, 10},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> b = SmallEmf();
    PutU32(b, c.At, c.Value);
    // The description length is only out of bounds together with an offset: ten 16-bit characters
    // from offset 80 would end at 80 + 20 = 100, past the 88-byte header.
    if (c.At == 60) PutU32(b, 64, 80);
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data()), nullptr) << c.What;
  }
  std::vector<BYTE> cut = SmallEmf();
  // Cutting at 100 keeps the header and the comment whole but drops the end record, while nBytes
  // still says 120.
  cut.resize(100);
  EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(cut.size()), cut.data()), nullptr);
  EXPECT_EQ(SetEnhMetaFileBits(0, nullptr), nullptr);
}

}  // namespace

// --- recording and playback ------------------------------------------------------

namespace {

using gditest::Canvas;
using gditest::Use;

constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0);

// A reference device of exactly ten pixels a millimetre, so that a picture
// recorded on it plays back at 1:1 without rounding.
struct Reference {
  // Stays ahead of dc, because members are initialised in the order of declaration and the printer
  // DC is created from this path.
  std::filesystem::path file = testsupport::TempDir("metafile-reference") / "ref.pdf";
  // 2540 pixels at 254 an inch are 10 inches or 254 mm, which gives 10 pixels a millimetre on both
  // axes.
  HDC dc = CreatePdfPrinterDC(file.string(), 2540, 2540, 254, 254);
  ~Reference() { DeleteDC(dc); }
};

// Runs draw on a recording DC for a picture of w by h pixels and returns the finished metafile,
// which the caller deletes.
HENHMETAFILE Record(int w, int h, const std::function<void(HDC)>& draw, const WCHAR* description = nullptr) {
  Reference ref;
  // A reference pixel is 0.1 mm, or 10 frame units, so 140 by 100 pixels need a frame of 1400 by
  // 1000.
  const RECT frame{0, 0, w * 10, h * 10};
  HDC dc = CreateEnhMetaFileW(ref.dc, nullptr, &frame, description);
  // This is an EXPECT because the fatal ASSERT macros only work in functions that return void.
  EXPECT_EQ(GetObjectType(dc), OBJ_ENHMETADC);
  draw(dc);
  // Closing ends the recording DC while ref's device still exists; ref is destroyed after the
  // handle has been obtained.
  return CloseEnhMetaFile(dc);
}

// Copies out the metafile's bytes in two calls, one for the size and one for the data. The handle
// stays with the caller.
std::vector<BYTE> Bits(HENHMETAFILE m) {
  std::vector<BYTE> b(GetEnhMetaFileBits(m, 0, nullptr));
  GetEnhMetaFileBits(m, static_cast<UINT>(b.size()), b.data());
  return b;
}

// The record types of a metafile, in order.
std::vector<DWORD> RecordTypes(HENHMETAFILE m) {
  std::vector<DWORD> types;
  // The callback is a plain function pointer, so the lambda captures nothing and gets the vector
  // through its LPARAM. Returning 1 keeps the walk going, and no DC is passed because nothing is
  // drawn.
  EnumEnhMetaFile(
      nullptr, m,
      [](HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM p) {
        reinterpret_cast<std::vector<DWORD>*>(p)->push_back(r->iType);
        return 1;
      },
      &types, nullptr);
  return types;
}

// An 8 x 6 picture of 24 bits, bottom-up.
struct SmallDib {
  // A 24-bit picture needs no colour table, so room for the header is enough.
  std::vector<BYTE> info = std::vector<BYTE>(sizeof(BITMAPINFOHEADER));
  // A row takes 8 * 3 = 24 bytes, already a multiple of four, so there is no padding and pixel i
  // starts at byte 3 * i.
  std::vector<BYTE> bits = std::vector<BYTE>(24 * 6);
  SmallDib() {
    auto* bi = Info();
    bi->bmiHeader.biSize = 40, bi->bmiHeader.biWidth = 8, bi->bmiHeader.biHeight = 6, bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = 24;
    for (int i = 0; i < 48; ++i) {
      // Blue rises and green falls by 5 a pixel while red alternates, so a shifted row, column or
      // channel changes the picture. The last pixel, 47, has blue 235 and green 20, which still
      // fit a byte.
      bits[3 * i] = static_cast<BYTE>(i * 5), bits[3 * i + 1] = static_cast<BYTE>(255 - i * 5), bits[3 * i + 2] = i % 2 ? 200 : 20;
    }
  }
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
};

void SetFace(LOGFONTW& lf, const std::u16string& face) {
  // Clearing the whole array first terminates the name and removes the tail of a longer earlier
  // one. The copy has no bound of its own, so face may hold at most 31 characters.
  std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), 0);
  std::copy(face.begin(), face.end(), lf.lfFaceName);
}

}  // namespace

// What is recorded and played back at the same size draws the very pixels
// that drawing directly does.
TEST(EnhMetaFile, PlaybackDrawsWhatWasRecorded) {
  // Each Draw runs twice, on a canvas and on a recording DC, so it must count on nothing but a
  // fresh DC and must release what it creates. The coordinates suit a surface of 140 by 100.
  const struct {
    const char* What;
    std::function<void(HDC)> Draw;
  } cases[] = {
      {"shapes with wide and dashed pens",
       [](HDC dc) {
         // Use objects are undone in reverse order: the dashed pen below gives the DC back to this
         // pen before this one gives it back to the original.
         Use pen(dc, CreatePen(PS_SOLID, 5, RGB(200, 0, 0)));
         Use brush(dc, CreateSolidBrush(RGB(0, 90, 200)));
         Rectangle(dc, 5, 5, 40, 30);
         Ellipse(dc, 45, 5, 90, 40);
         RoundRect(dc, 5, 45, 40, 80, 12, 12);
         const POINT tri[3] = {{50, 50}, {90, 60}, {60, 90}};
         Polygon(dc, tri, 3);
         Use dashed(dc, CreatePen(PS_DASHDOT, 1, kBlack));
         Pie(dc, 95, 5, 140, 50, 140, 27, 117, 5);
         Chord(dc, 95, 55, 140, 95, 140, 75, 95, 75);
         const POINT line[4] = {{5, 95}, {40, 85}, {70, 98}, {90, 92}};
         Polyline(dc, line, 4);
         const POINT curve[4] = {{100, 98}, {110, 60}, {130, 98}, {139, 70}};
         PolyBezier(dc, curve, 4);
       }},
      {"text, turned and spaced",
       [](HDC dc) {
         LOGFONTW lf{};
         // A negative height asks for the character height without internal leading, here 18
         // units.
         lf.lfHeight = -18;
         SetFace(lf, u"Liberation Serif");
         Use f(dc, CreateFontIndirectW(&lf));
         SetTextColor(dc, RGB(0, 0, 160));
         TextOutW(dc, 4, 4, u"Recorded words", 14);
         SetBkColor(dc, RGB(255, 255, 0));
         // One advance for each character, 64 units in all, so the word runs from x = 6 to 70 and
         // the opaque rectangle goes on to 90.
         const int dx[5] = {12, 14, 10, 16, 12};
         const RECT r{4, 30, 90, 55};
         ExtTextOutW(dc, 6, 32, ETO_OPAQUE, &r, u"Space", 5, dx);
         // From here the given point is the bottom right corner of the text, so the word ends at
         // the canvas's right edge, 140.
         SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
         SetTextCharacterExtra(dc, 2);
         TextOutW(dc, 140, 98, u"Aligned", 7);
         // Angles are in tenths of a degree, so 450 turns the text by 45 degrees.
         lf.lfEscapement = lf.lfOrientation = 450;
         Use turned(dc, CreateFontIndirectW(&lf));
         SetTextAlign(dc, TA_LEFT | TA_BASELINE);
         SetBkMode(dc, TRANSPARENT);
         TextOutW(dc, 20, 95, u"Up", 2);
       }},
      {"bitmaps and raster operations",
       [](HDC dc) {
         SmallDib dib;
         StretchDIBits(dc, 4, 4, 40, 30, 0, 0, 8, 6, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
         // Takes just the 4 by 3 part at (2, 1) and enlarges it four times, so the source offset
         // has to survive the recording too.
         StretchDIBits(dc, 50, 4, 16, 12, 2, 1, 4, 3, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
         // A monochrome bitmap takes the text and background colours.
         const BYTE mono[8] = {0xF0, 0, 0x0F, 0, 0xAA, 0, 0x55, 0};
         // Rows given to CreateBitmap are padded to 16 bits, hence two bytes for eight pixels.
         HBITMAP bm = CreateBitmap(8, 4, 1, 1, mono);
         HDC mem = CreateCompatibleDC(nullptr);
         HGDIOBJ old = SelectObject(mem, bm);
         SetTextColor(dc, RGB(0, 128, 0));
         SetBkColor(dc, RGB(255, 200, 200));
         StretchBlt(dc, 4, 40, 32, 16, mem, 0, 0, 8, 4, SRCCOPY);
         BitBlt(dc, 40, 40, 8, 4, mem, 0, 0, SRCINVERT);
         // Where the mask is set the source, elsewhere the destination.
         MaskBlt(dc, 60, 40, 8, 4, mem, 0, 0, bm, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029));
         // The bitmap has to leave the memory DC before it is deleted, as a selected bitmap cannot
         // be.
         SelectObject(mem, old);
         DeleteDC(mem);
         DeleteObject(bm);
         Use brush(dc, CreateSolidBrush(RGB(90, 90, 255)));
         PatBlt(dc, 80, 10, 30, 30, PATINVERT);
         PatBlt(dc, 100, 20, 30, 30, DSTINVERT);
         SetPixel(dc, 135, 95, kRed);
       }},
      {"brushes",
       [](HDC dc) {
         const BYTE checker[16] = {0xCC, 0, 0xCC, 0, 0x33, 0, 0x33, 0, 0xCC, 0, 0xCC, 0, 0x33, 0, 0x33, 0};
         HBITMAP pat = CreateBitmap(8, 8, 1, 1, checker);
         {
           // The enclosing scope deselects and deletes the pattern brush before its bitmap goes.
           Use b(dc, CreatePatternBrush(pat));
           SetTextColor(dc, RGB(200, 0, 0));
           SetBkColor(dc, RGB(0, 0, 200));
           Rectangle(dc, 4, 4, 50, 50);
         }
         DeleteObject(pat);
         Use h(dc, CreateHatchBrush(HS_DIAGCROSS, RGB(0, 150, 0)));
         // In transparent mode the gaps between the hatch lines keep what is beneath them instead
         // of taking the background colour.
         SetBkMode(dc, TRANSPARENT);
         Ellipse(dc, 55, 4, 130, 60);
         const RECT r{10, 60, 60, 90};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
         FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         HRGN rgn = CreateRectRgn(70, 70, 120, 95);
         FillRgn(dc, rgn, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
         InvertRgn(dc, rgn);
         DeleteObject(rgn);
       }},
      {"clipping and saved states",
       [](HDC dc) {
         Use brush(dc, CreateSolidBrush(RGB(0, 160, 0)));
         SaveDC(dc);
         // What remains visible is columns 10 to 79 and rows 10 to 59, less a hole of 20 by 20 at
         // (30, 20). RestoreDC with -1 pops the latest save, which undoes this clip and the text
         // colour.
         IntersectClipRect(dc, 10, 10, 80, 60);
         ExcludeClipRect(dc, 30, 20, 50, 40);
         SetTextColor(dc, kRed);
         Ellipse(dc, 0, 0, 100, 80);
         RestoreDC(dc, -1);
         HRGN rgn = CreateRectRgn(90, 10, 130, 90);
         SelectClipRgn(dc, rgn);
         // The DC works with a copy of the region, so the handle can go at once while the clip
         // stays in force.
         DeleteObject(rgn);
         Rectangle(dc, 80, 0, 140, 100);
         SelectClipRgn(dc, nullptr);
         MoveToEx(dc, 0, 99, nullptr);
         LineTo(dc, 139, 90);
       }},
      {"mapping modes and world transforms",
       [](HDC dc) {
         SaveDC(dc);
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowOrgEx(dc, 100, 100, nullptr);
         SetWindowExtEx(dc, 200, 100, nullptr);
         SetViewportOrgEx(dc, 10, 10, nullptr);
         SetViewportExtEx(dc, 60, 40, nullptr);
         Use pen(dc, CreatePen(PS_SOLID, 3, kBlack));
         // The corners land at (10, 10) and (70, 50): 200 * 60 / 200 + 10 = 70 across and 100 * 40
         // / 100 + 10 = 50 down.
         Rectangle(dc, 100, 100, 300, 200);
         RestoreDC(dc, -1);
         SetGraphicsMode(dc, GM_ADVANCED);
         // A pure rotation, since 0.8 and 0.6 squared add up to 1, followed by a move to (100,
         // 50). The corner (20, 10) goes to x = 16 - 6 + 100 = 110 and y = 12 + 8 + 50 = 70.
         const XFORM turn{0.8f, 0.6f, -0.6f, 0.8f, 100, 50};
         SetWorldTransform(dc, &turn);
         Use brush(dc, CreateSolidBrush(RGB(250, 120, 0)));
         Rectangle(dc, -20, -10, 20, 10);
         // The transform must be the identity again before the DC can go back to compatible mode.
         ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
         SetGraphicsMode(dc, GM_COMPATIBLE);
         Ellipse(dc, 10, 60, 40, 90);
       }},
      {"paths",
       [](HDC dc) {
         Use brush(dc, CreateSolidBrush(RGB(120, 0, 120)));
         BeginPath(dc);
         MoveToEx(dc, 10, 10, nullptr);
         LineTo(dc, 60, 15);
         const POINT c[3] = {{80, 40}, {40, 80}, {10, 60}};
         // The curve starts at the current point (60, 15), so three more points complete it.
         PolyBezierTo(dc, c, 3);
         CloseFigure(dc);
         Rectangle(dc, 70, 10, 130, 50);
         EndPath(dc);
         SetPolyFillMode(dc, WINDING);
         StrokeAndFillPath(dc);
         BeginPath(dc);
         Ellipse(dc, 70, 55, 130, 98);
         EndPath(dc);
         // The elliptical path becomes the clip, so the fill of the whole surface below shows only
         // inside the ellipse.
         SelectClipPath(dc, RGN_COPY);
         const RECT all{0, 0, 140, 100};
         FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       }},
  };
  for (const auto& c : cases) {
    // Frame and target are both 140 by 100 pixels, so playback scales by one and not a single
    // pixel may differ.
    Canvas direct(140, 100), played(140, 100);
    c.Draw(direct.dc);
    HENHMETAFILE m = Record(140, 100, c.Draw);
    ASSERT_NE(m, nullptr) << c.What;
    const RECT r{0, 0, 140, 100};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, m, &r)) << c.What;
    EXPECT_EQ(played.Differences(direct), 0) << c.What;
    // Guards against an empty match: two untouched white canvases would be equal as well.
    EXPECT_LT(direct.Count(kWhite), 140 * 100) << c.What;
    DeleteEnhMetaFile(m);
  }
}

TEST(EnhMetaFile, HeaderDescribesTheRecording) {
  HENHMETAFILE m = Record(
      100, 50,
      [](HDC dc) {
        // A hundred pens made and deleted one after another reuse one slot.
        for (int i = 0; i < 100; ++i) {
          HPEN p = CreatePen(PS_SOLID, 1, RGB(i, 0, 0));
          HGDIOBJ old = SelectObject(dc, p);
          LineTo(dc, i, 10);
          SelectObject(dc, old);
          DeleteObject(p);
        }
        LOGPALETTE lp{};
        lp.palNumEntries = 1;
        lp.palPalEntry[0] = PALETTEENTRY{10, 20, 30, 0};
        HPALETTE pal = CreatePalette(&lp);
        HPALETTE oldPal = SelectPalette(dc, pal, TRUE);
        RealizePalette(dc);
        SelectPalette(dc, oldPal, TRUE);
        DeleteObject(pal);
      },
      u"Quillora\0Test\0");
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(m, sizeof h, &h);
  EXPECT_EQ(h.rclFrame.right, 1000);
  EXPECT_EQ(h.rclFrame.bottom, 500);
  EXPECT_EQ(h.szlDevice.cx, 2540);
  EXPECT_EQ(h.szlMillimeters.cx, 254);
  EXPECT_EQ(h.rclBounds.left, 0);
  // The last line ends at x = 99, which sets the right bound.
  EXPECT_EQ(h.rclBounds.right, 99);
  // Slot 0 stands for the metafile itself, which leaves two for a pen and the palette. Without
  // reuse, a hundred pens would need more than a hundred slots.
  EXPECT_LE(h.nHandles, 3);
  // The two strings and their zeros make 8 + 1 + 4 + 1 = 14 characters.
  EXPECT_EQ(h.nDescription, 14u);
  EXPECT_EQ(h.nRecords, RecordTypes(m).size());
  EXPECT_EQ(h.nPalEntries, 1u);
  PALETTEENTRY e{};
  EXPECT_EQ(GetEnhMetaFilePaletteEntries(m, 0, nullptr), 1u);
  EXPECT_EQ(GetEnhMetaFilePaletteEntries(m, 1, &e), 1u);
  EXPECT_EQ(e.peGreen, 20);
  const std::vector<BYTE> bits = Bits(m);
  // offDescription counts bytes from the start of the file while nDescription counts 16-bit
  // characters. The explicit length keeps the zero between the strings from ending the result
  // early.
  const std::u16string desc(reinterpret_cast<const char16_t*>(bits.data() + h.offDescription), h.nDescription);
  EXPECT_EQ(desc, std::u16string(u"Quillora\0Test\0", 14));
  DeleteEnhMetaFile(m);

  // Without a frame the picture's frame is what was drawn.
  Reference ref;
  HDC dc = CreateEnhMetaFileW(ref.dc, nullptr, nullptr, nullptr);
  // Rectangle leaves out its right and bottom edges, so it covers columns 20 to 69 and rows 30 to
  // 49.
  Rectangle(dc, 20, 30, 70, 50);
  HENHMETAFILE framed = CloseEnhMetaFile(dc);
  GetEnhMetaFileHeader(framed, sizeof h, &h);
  EXPECT_EQ(h.rclBounds.left, 20);
  EXPECT_EQ(h.rclBounds.bottom, 49);
  // The frame follows from the bounds at 10 units a pixel: 20 gives 200 and 49 gives 490.
  EXPECT_EQ(h.rclFrame.left, 200);
  EXPECT_EQ(h.rclFrame.bottom, 490);
  DeleteEnhMetaFile(framed);
}

TEST(EnhMetaFile, PlaybackStaysInsideTheTargetAndLeavesItsState) {
  HENHMETAFILE m = Record(20, 20, [](HDC dc) {
    SetTextColor(dc, kRed);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 2, 2, nullptr);
    // Two window units now span 40 pixels, so the 1 by 1 PatBlt below covers 20 by 20 pixels, the
    // whole picture.
    SetViewportExtEx(dc, 40, 40, nullptr);
    SelectClipRgn(dc, nullptr);  // no escape from the target's clip region
    PatBlt(dc, 0, 0, 1, 1, PATCOPY);
  });
  Canvas c(60, 60);
  // The target's clip ends at x = 30, inside the playback area of 10 to 49, so columns 30 to 49
  // must stay white.
  IntersectClipRect(c.dc, 0, 0, 30, 60);
  SetTextColor(c.dc, RGB(1, 2, 3));
  const RECT r{10, 10, 50, 50};  // twice the picture's size
  ASSERT_TRUE(PlayEnhMetaFile(c.dc, m, &r));
  EXPECT_EQ(c.At(10, 10), kBlack);
  EXPECT_EQ(c.At(29, 49), kBlack);
  EXPECT_EQ(c.At(30, 10), kWhite);  // clipped by the target
  EXPECT_EQ(c.At(9, 9), kWhite);
  // The recording changed the text colour, mapping mode, brush and clip; after playback the target
  // must show its own values again.
  EXPECT_EQ(GetTextColor(c.dc), RGB(1, 2, 3));
  EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
  EXPECT_EQ(GetGraphicsMode(c.dc), GM_COMPATIBLE);
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  RECT clip;
  GetClipBox(c.dc, &clip);
  EXPECT_EQ(clip.right, 30);

  // A walk sees every record and ends when the callback says so.
  int seen = 0;
  EXPECT_TRUE(EnumEnhMetaFile(
      nullptr, m, [](HDC, HANDLETABLE*, const ENHMETARECORD*, int, LPARAM p) { return ++*reinterpret_cast<int*>(p), 1; },
      &seen, nullptr));
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(m, sizeof h, &h);
  EXPECT_EQ(static_cast<DWORD>(seen), h.nRecords);
  seen = 0;
  // The third call returns 0, which stops the walk and makes the function return false.
  EXPECT_FALSE(EnumEnhMetaFile(
      nullptr, m, [](HDC, HANDLETABLE*, const ENHMETARECORD*, int, LPARAM p) { return ++*reinterpret_cast<int*>(p) < 3 ? 1 : 0; },
      &seen, nullptr));
  EXPECT_EQ(seen, 3);
  // A record is played only within a walk of its metafile.
  HANDLETABLE table{};
  // The smallest possible record: a type and a size of 8 bytes, with no fields.
  const DWORD rec[2] = {EMR_SAVEDC, 8};
  EXPECT_FALSE(PlayEnhMetaFileRecord(c.dc, &table, reinterpret_cast<const ENHMETARECORD*>(rec), 1));
  DeleteEnhMetaFile(m);
}

// Records whose counts, offsets or object indices do not fit are skipped;
// the records around them still play.
TEST(EnhMetaFile, DamagedRecordsAreSkipped) {
  // Reserves the header's place; it is filled in at the end, when b.size() gives the total.
  std::vector<BYTE> b(88, 0);
  auto u32 = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  auto record = [&](DWORD type, std::initializer_list<DWORD> fields) {
    u32(type);
    // The size includes the type and size words: the rectangle's four fields make 8 + 16 = 24
    // bytes.
    u32(static_cast<DWORD>(8 + 4 * fields.size()));
    for (DWORD f : fields) u32(f);
  };
  record(EMR_POLYGON16, {0, 0, 10, 10, 1000, 0x00050005});                      // 1000 points in a 28-byte record
  record(EMR_SELECTOBJECT, {77});                                            // past the handle table
  record(EMR_STRETCHDIBITS, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 500, 40, 540, 4, 0, SRCCOPY, 1, 1});  // bitmap past the record
  record(EMR_EXTTEXTOUTW, {0, 0, 0, 0, 1, 0, 0, 0, 0, 5, 4000, 0, 0, 0, 0, 0, 0});             // string past the record
  // The brush takes slot 1, the one usable slot, since nHandles below is 2 and slot 0 belongs to
  // the metafile.
  record(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, RGB(0, 0, 0), 0});
  record(EMR_SELECTOBJECT, {1});
  record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_PEN});
  record(EMR_RECTANGLE, {2, 2, 8, 8});
  record(EMR_RESTOREDC, {static_cast<DWORD>(-5)});  // more than was saved
  record(EMR_EOF, {0, 16, 20});
  ENHMETAHEADER h{};
  h.iType = EMR_HEADER, h.nSize = 88, h.dSignature = ENHMETA_SIGNATURE, h.nVersion = 0x10000;
  // Ten pixels to 1 mm and a frame of 100 units, also 1 mm, make a picture of 10 by 10 pixels that
  // plays at its own size.
  h.rclFrame = RECTL{0, 0, 100, 100}, h.szlDevice = SIZEL{10, 10}, h.szlMillimeters = SIZEL{1, 1};
  // The ten records above and the header make 11.
  h.nBytes = static_cast<DWORD>(b.size()), h.nRecords = 11, h.nHandles = 2;
  std::memcpy(b.data(), &h, sizeof h);
  HENHMETAFILE m = SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data());
  ASSERT_NE(m, nullptr);
  Canvas c(10, 10);
  const RECT r{0, 0, 10, 10};
  EXPECT_TRUE(PlayEnhMetaFile(c.dc, m, &r));
  // Black here means that the brush, its selection and the rectangle were played after the four
  // damaged records.
  EXPECT_EQ(c.At(5, 5), kBlack);
  EXPECT_EQ(c.At(1, 1), kWhite);
  // Conversion meets the same damaged records. The call asks only for the size, which must exceed
  // the 18-byte header.
  std::vector<BYTE> wmf(GetWinMetaFileBits(m, 0, nullptr, MM_ANISOTROPIC, nullptr));
  EXPECT_GT(wmf.size(), 18u);
  DeleteEnhMetaFile(m);
}

// --- Windows metafiles ---------------------------------------------------------------

namespace {

// A Windows metafile built record by record (parameters as 16-bit words).
struct Wmf {
  std::vector<BYTE> b = std::vector<BYTE>(18, 0);
  Wmf() {
    // Type 1, a header of 9 words and version 0x300. The total and maximum sizes stay 0, so a
    // reader has to go by the records themselves.
    const WORD head[3] = {1, 9, 0x300};
    std::memcpy(b.data(), head, 6);
  }
  // Appends a record: a 32-bit length in words, the function number, then the parameters, low
  // bytes first. The length includes its own two words and the function, so two parameters give 5
  // words or 10 bytes. Callers list parameters in file order, the reverse of the drawing call's: y
  // comes before x. Returning *this allows chaining.
  Wmf& Rec(WORD fn, std::initializer_list<int> params) {
    const DWORD words = static_cast<DWORD>(3 + params.size());
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(words >> (8 * i)));
    b.push_back(static_cast<BYTE>(fn)), b.push_back(static_cast<BYTE>(fn >> 8));
    for (int p : params) b.push_back(static_cast<BYTE>(p)), b.push_back(static_cast<BYTE>(p >> 8));
    return *this;
  }
};

// The 16-bit record functions of a Windows metafile, checked as a reader
// walks them: sizes add up to the header's, none is larger than its maximum.
std::vector<WORD> WmfFunctions(const std::vector<BYTE>& w) {
  std::vector<WORD> out;
  auto u16 = [&](size_t at) { return static_cast<WORD>(w[at] | w[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | static_cast<DWORD>(u16(at + 2)) << 16; };
  EXPECT_EQ(u16(2), 9);
  // Lengths are in 16-bit words, hence the factor of two.
  EXPECT_EQ(u32(6) * 2, w.size());
  const DWORD maxRecord = u32(12);
  for (size_t pos = 18; pos + 6 <= w.size();) {
    const DWORD words = u32(pos);
    EXPECT_GE(words, 3u);
    EXPECT_LE(words, maxRecord);
    out.push_back(u16(pos + 4));
    // A failed EXPECT does not leave the function, and a length of 0 would keep pos in place for
    // ever.
    if (words < 3) break;
    pos += 2 * words;
  }
  EXPECT_EQ(out.back(), 0);  // the end record
  return out;
}

}  // namespace

TEST(WinMetaFile, RecordsBecomeAnEnhancedMetafileOfThePictureSize) {
  Wmf w;
  // Objects are numbered in the order of creation, so the SelectObject records name the brush as 0
  // and the pen as 1. The rectangle lists bottom, right, top, left.
  w.Rec(0x020B, {0, 0})                                    // SetWindowOrg
      .Rec(0x020C, {100, 200})                             // SetWindowExt 200 x 100
      .Rec(0x02FC, {BS_SOLID, 0, 0, 0})                    // CreateBrushIndirect black
      .Rec(0x012D, {0})                                    // SelectObject
      .Rec(0x02FA, {PS_NULL, 0, 0, 0, 0})                  // CreatePenIndirect null
      .Rec(0x012D, {1})
      .Rec(0x041B, {100, 100, 0, 0})                       // Rectangle, the left half
      .Rec(0x0521, {2, 'H' | 'i' << 8, 10, 150})           // TextOut "Hi" at (150, 10)
      .Rec(0x0000, {});
  // In this mode the extents are hundredths of a millimetre, and they become the frame checked
  // below.
  const METAFILEPICT pict{MM_ANISOTROPIC, 2000, 1000, nullptr};
  HENHMETAFILE m = SetWinMetaFileBits(static_cast<UINT>(w.b.size()), w.b.data(), nullptr, &pict);
  ASSERT_NE(m, nullptr);
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(m, sizeof h, &h);
  EXPECT_EQ(h.rclFrame.right, 2000);
  EXPECT_EQ(h.rclFrame.bottom, 1000);
  // 200 by 100 units on 40 by 20 pixels are 5 units a pixel: the square fills columns 0 to 19 and
  // the text starts at x = 30, so column 22 lies between them.
  Canvas c(40, 20);
  const RECT r{0, 0, 40, 20};
  PlayEnhMetaFile(c.dc, m, &r);
  EXPECT_EQ(c.At(5, 10), kBlack);
  EXPECT_EQ(c.At(19, 19), kBlack);
  EXPECT_EQ(c.At(22, 18), kWhite);
  const auto types = RecordTypes(m);
  EXPECT_NE(std::find(types.begin(), types.end(), EMR_EXTTEXTOUTW), types.end());
  DeleteEnhMetaFile(m);

  // What is not a Windows metafile is refused; a record running past the
  // data ends the walk with what came before it.
  const struct {
    const char* What;
    size_t At;
    BYTE Value;
  } broken[] = {{"type", 0, 3}, {"header size", 2, 8}, {"version", 5, 0x02}};
  // Offset 5 is the high byte of the version word, so that row turns 0x0300 into 0x0200.
  for (const auto& k : broken) {
    std::vector<BYTE> b = w.b;
    b[k.At] = k.Value;
    EXPECT_EQ(SetWinMetaFileBits(static_cast<UINT>(b.size()), b.data(), nullptr, &pict), nullptr) << k.What;
  }
  EXPECT_EQ(SetWinMetaFileBits(10, w.b.data(), nullptr, &pict), nullptr);
  // Keeps the header, both window records, the brush and its selection, 18 + 10 + 10 + 14 + 8 = 60
  // bytes, and then only two bytes of the pen record's length.
  std::vector<BYTE> cut(w.b.begin(), w.b.begin() + 18 + 10 + 10 + 14 + 8 + 2);
  HENHMETAFILE partial = SetWinMetaFileBits(static_cast<UINT>(cut.size()), cut.data(), nullptr, &pict);
  ASSERT_NE(partial, nullptr);
  DeleteEnhMetaFile(partial);
}

TEST(WinMetaFile, EnhancedMetafilesConvertToSixteenBitRecords) {
  // Turned shapes, curves and paths become polygons of one coordinate space:
  // the pixels of the reference device (the screen, as here).
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  // Called on the spot: its scope deselects and deletes the brush before CloseEnhMetaFile ends the
  // DC.
  [](HDC dc) {
    Use brush(dc, CreateSolidBrush(RGB(0, 0, 200)));
    Rectangle(dc, 5, 5, 50, 40);
    SetGraphicsMode(dc, GM_ADVANCED);
    const XFORM turn{0.8f, 0.6f, -0.6f, 0.8f, 85, 25};
    SetWorldTransform(dc, &turn);
    Ellipse(dc, -25, -12, 25, 12);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    const POINT curve[4] = {{5, 75}, {30, 40}, {60, 100}, {110, 60}};
    PolyBezier(dc, curve, 4);
    BeginPath(dc);
    Ellipse(dc, 60, 50, 100, 78);
    EndPath(dc);
    FillPath(dc);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 8, 42, u"Text", 4);
    // Two inversions of the whole 120 by 80 area cancel out, yet they stretch the bounds to (119,
    // 79) and so fix the size of the picture, which has no frame of its own.
    PatBlt(dc, 0, 0, 120, 80, DSTINVERT);
    PatBlt(dc, 0, 0, 120, 80, DSTINVERT);
  }(dc);
  HENHMETAFILE m = CloseEnhMetaFile(dc);
  std::vector<BYTE> wmf(GetWinMetaFileBits(m, 0, nullptr, MM_ANISOTROPIC, nullptr));
  ASSERT_GT(wmf.size(), 18u);
  EXPECT_EQ(GetWinMetaFileBits(m, 10, wmf.data(), MM_ANISOTROPIC, nullptr), 0u);
  ASSERT_EQ(GetWinMetaFileBits(m, static_cast<UINT>(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr), wmf.size());
  const std::vector<WORD> fns = WmfFunctions(wmf);
  EXPECT_EQ(fns[0], 0x0103);  // SetMapMode, SetWindowOrg, SetWindowExt first
  EXPECT_EQ(fns[2], 0x020C);
  EXPECT_NE(std::find(fns.begin(), fns.end(), 0x0324), fns.end());  // polygons
  EXPECT_NE(std::find(fns.begin(), fns.end(), 0x0A32), fns.end());  // text

  // Read back, it draws the same picture (within the outlines' rounding).
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(m, sizeof h, &h);
  // Windows records carry no frame, so the original's width and height are handed over here to
  // give both metafiles the same size.
  const METAFILEPICT pict{MM_ANISOTROPIC, h.rclFrame.right - h.rclFrame.left, h.rclFrame.bottom - h.rclFrame.top, nullptr};
  HENHMETAFILE back = SetWinMetaFileBits(static_cast<UINT>(wmf.size()), wmf.data(), nullptr, &pict);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(h.rclBounds.right, 119);
  EXPECT_EQ(h.rclBounds.bottom, 79);
  Canvas a(120, 80), b(120, 80);
  const RECT r{0, 0, 120, 80};
  PlayEnhMetaFile(a.dc, m, &r);
  PlayEnhMetaFile(b.dc, back, &r);
  // Fewer than 9600 / 20 = 480 pixels may differ, which leaves room for curved edges redrawn as
  // polygons. The probes below then check the insides of the rectangle and of the ellipse centred
  // on (80, 64).
  EXPECT_LT(a.Differences(b), 120 * 80 / 20);
  EXPECT_EQ(b.At(20, 20), RGB(0, 0, 200));
  EXPECT_EQ(a.At(80, 64), RGB(0, 0, 200));
  EXPECT_EQ(b.At(80, 64), RGB(0, 0, 200));
  DeleteEnhMetaFile(back);
  DeleteEnhMetaFile(m);
}

TEST(WinMetaFile, TextKeepsCharactersOutsideTheAnsiCodePage) {
  const std::u16string text = u"Привет";
  HENHMETAFILE m = Record(100, 30, [&](HDC dc) {
    LOGFONTW lf{};
    lf.lfHeight = -20;
    SetFace(lf, u"Liberation Sans");
    Use f(dc, CreateFontIndirectW(&lf));
    TextOutW(dc, 2, 2, text.data(), static_cast<int>(text.size()));
  });
  std::vector<BYTE> wmf(GetWinMetaFileBits(m, 0, nullptr, MM_ANISOTROPIC, nullptr));
  GetWinMetaFileBits(m, static_cast<UINT>(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr);
  const METAFILEPICT pict{MM_ANISOTROPIC, 1000, 300, nullptr};
  HENHMETAFILE back = SetWinMetaFileBits(static_cast<UINT>(wmf.size()), wmf.data(), nullptr, &pict);
  ASSERT_NE(back, nullptr);
  // The text record of the enhanced metafile read back holds the same characters.
  std::u16string found;
  EnumEnhMetaFile(
      nullptr, back,
      [](HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM p) {
        if (r->iType == EMR_EXTTEXTOUTW) {
          // The text structure begins at byte 36 with an 8-byte reference point, which puts the
          // character count at 44 and the string's offset at 48. That offset counts from the start
          // of the record.
          const BYTE* b = reinterpret_cast<const BYTE*>(r);
          DWORD n, off;
          std::memcpy(&n, b + 44, 4);
          std::memcpy(&off, b + 48, 4);
          *reinterpret_cast<std::u16string*>(p) = std::u16string(reinterpret_cast<const char16_t*>(b + off), n);
        }
        return 1;
      },
      &found, nullptr);
  EXPECT_EQ(found, text);
  DeleteEnhMetaFile(back);
  DeleteEnhMetaFile(m);
}

// Blit records carry their bitmap (source from its top-left) or, without
// one, draw with the brush.
TEST(EnhMetaFile, BlitRecordsDrawTheirBitmaps) {
  std::vector<BYTE> b(88, 0);
  auto u32 = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  // A 2 x 2 DIB, bottom-up: red, green / blue, white.
  auto dib = [&]() {
    // Ten 32-bit words form the 40-byte header; the fourth holds 1 plane in its low half and 24
    // bits a pixel in its high half.
    u32(40), u32(2), u32(2), u32(1 | 24 << 16), u32(BI_RGB), u32(16), u32(0), u32(0), u32(0), u32(0);
    const BYTE rows[16] = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};  // blue white | red green
    b.insert(b.end(), rows, rows + 16);
  };
  // Appends a blit record at (x, 0). w is both width and height of the target, and ws both of the
  // source; ws is written for the stretching type only.
  auto blit = [&](DWORD type, LONG x, LONG w, LONG ws, DWORD rop, bool withBitmap) {
    // The fixed part is 100 bytes, or 108 with the two source extents. A bitmap adds 40 bytes of
    // header and 16 of pixels, so the records take 156 or 164 bytes.
    const DWORD fixed = type == EMR_BITBLT ? 100 : 108;
    u32(type), u32(fixed + (withBitmap ? 56 : 0));
    u32(0), u32(0), u32(0), u32(0);   // bounds
    u32(static_cast<DWORD>(x)), u32(0), u32(static_cast<DWORD>(w)), u32(static_cast<DWORD>(w));
    u32(rop), u32(0), u32(0);          // source at (0, 0)
    const float one = 1, zero = 0;
    // The six floats of an identity transform. They are stored by bit pattern, because a plain
    // conversion would write the integer 1.
    for (float f : {one, zero, zero, one, zero, zero}) {
      DWORD v;
      std::memcpy(&v, &f, 4);
      u32(v);
    }
    u32(0), u32(DIB_RGB_COLORS);
    // Both offsets count from the start of the record: the header follows the fixed part and the
    // pixels come 40 bytes later. Without a bitmap the four words are 0.
    u32(withBitmap ? fixed : 0), u32(withBitmap ? 40 : 0), u32(withBitmap ? fixed + 40 : 0), u32(withBitmap ? 16 : 0);
    if (type == EMR_STRETCHBLT) u32(static_cast<DWORD>(ws)), u32(static_cast<DWORD>(ws));
    if (withBitmap) dib();
  };
  blit(EMR_BITBLT, 0, 2, 2, SRCCOPY, true);
  blit(EMR_STRETCHBLT, 4, 4, 2, SRCCOPY, true);
  // A stock object needs neither a create record nor a slot, so nHandles can stay at 1.
  u32(EMR_SELECTOBJECT), u32(12), u32(ENHMETA_STOCK_OBJECT | BLACK_BRUSH);
  blit(EMR_BITBLT, 10, 2, 2, PATCOPY, false);
  u32(EMR_EOF), u32(20), u32(0), u32(16), u32(20);
  ENHMETAHEADER h{};
  h.iType = EMR_HEADER, h.nSize = 88, h.dSignature = ENHMETA_SIGNATURE, h.nVersion = 0x10000;
  h.rclFrame = RECTL{0, 0, 120, 40}, h.szlDevice = SIZEL{10, 10}, h.szlMillimeters = SIZEL{1, 1};  // 12 x 4 pixels
  h.nBytes = static_cast<DWORD>(b.size()), h.nRecords = 6, h.nHandles = 1;
  std::memcpy(b.data(), &h, sizeof h);
  HENHMETAFILE m = SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data());
  ASSERT_NE(m, nullptr);
  Canvas c(12, 4);
  const RECT r{0, 0, 12, 4};
  ASSERT_TRUE(PlayEnhMetaFile(c.dc, m, &r));
  EXPECT_EQ(c.At(0, 0), kRed);
  EXPECT_EQ(c.At(1, 0), RGB(0, 255, 0));
  EXPECT_EQ(c.At(0, 1), RGB(0, 0, 255));
  EXPECT_EQ(c.At(1, 1), kWhite);
  // Column 5 and row 1 both come from source index 0, as 2 pixels were stretched to 4; (6, 3)
  // comes from source pixel (1, 1).
  EXPECT_EQ(c.At(5, 1), kRed);  // stretched twice
  EXPECT_EQ(c.At(6, 3), kWhite);
  EXPECT_EQ(c.At(10, 1), kBlack);
  EXPECT_EQ(c.At(11, 0), kBlack);
  DeleteEnhMetaFile(m);
}

// A printer plays metafiles through cairo: shapes, text, bitmaps and clips
// reach the page.
TEST(EnhMetaFile, PlaysOntoAPrinter) {
  HENHMETAFILE m = Record(100, 60, [](HDC dc) {
    Use brush(dc, CreateSolidBrush(RGB(0, 100, 200)));
    Use pen(dc, CreatePen(PS_SOLID, 3, kRed));
    IntersectClipRect(dc, 0, 0, 90, 60);
    Rectangle(dc, 5, 5, 50, 40);
    Ellipse(dc, 50, 5, 95, 55);
    TextOutW(dc, 10, 42, u"Printed", 7);
    SmallDib dib;
    StretchDIBits(dc, 60, 40, 16, 12, 0, 0, 8, 6, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
  });
  const auto file = testsupport::TempDir("metafile-printer") / "page.pdf";
  HDC printer = CreatePdfPrinterDC(file.string(), 1000, 600, 300, 300);
  ASSERT_NE(printer, nullptr);
  StartPage(printer);
  // 600 by 360 device units for a picture of 100 by 60 pixels: six times its size on both axes,
  // within the page of 1000 by 600.
  const RECT r{100, 100, 700, 460};
  EXPECT_TRUE(PlayEnhMetaFile(printer, m, &r));
  EndPage(printer);
  EXPECT_EQ(EndDoc(printer), 1);
  DeleteDC(printer);
  // The size is read once EndDoc and DeleteDC are done with the file.
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  DeleteEnhMetaFile(m);
}
