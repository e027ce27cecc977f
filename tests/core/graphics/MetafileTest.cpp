// The metafile picture: loading enhanced and Windows metafiles, sizes,
// shared data, drawing, saving and the recording canvas.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Metafile.h"

namespace {

std::string SaveOf(TMetafile& m) {
  std::ostringstream out;
  m.SaveToStream(out);
  return out.str();
}
void LoadInto(TMetafile& m, const std::string& bytes) {
  std::istringstream in(bytes);
  m.LoadFromStream(in);
}

// A Windows metafile of one black rectangle over its whole 200 x 100 window.
std::string WindowsMetafile() {
  // Nine header words come first: type, header length in words, version, total size, object count,
  // largest record and an unused word. Both size fields stay 0, so the loader has to accept a file
  // that does not state them.
  std::vector<std::uint16_t> w = {1, 9, 0x300, 0, 0, 2, 0, 0, 0};
  // A record is its length in words as two 16-bit halves, low half first, then the function number
  // and the parameters. The length counts those three words too, so two parameters give 5.
  auto rec = [&](std::uint16_t fn, std::initializer_list<int> params) {
    const std::uint32_t words = static_cast<std::uint32_t>(3 + params.size());
    w.push_back(static_cast<std::uint16_t>(words)), w.push_back(static_cast<std::uint16_t>(words >> 16)), w.push_back(fn);
    for (int p : params) w.push_back(static_cast<std::uint16_t>(p));
  };
  rec(0x020B, {0, 0});
  // Windows metafile records hold their parameters in reverse order, so this is height 100 and
  // then width 200; the rectangle below is likewise bottom, right, top, left.
  rec(0x020C, {100, 200});
  rec(0x012D, {0});  // an object not yet made: nothing is selected
  // The brush takes the first free object slot, 0, which the next record selects. The same
  // selection just above came too early and must be harmless.
  rec(0x02FC, {BS_SOLID, 0, 0, 0});
  rec(0x012D, {0});
  rec(0x041B, {100, 200, 0, 0});
  rec(0x0000, {});
  std::string s(w.size() * 2, '\0');
  std::memcpy(s.data(), w.data(), s.size());
  return s;
}

// The 22-byte placeable header before a Windows metafile.
std::string Placeable(std::int16_t right, std::int16_t bottom, std::uint16_t inch) {
  // The first two words are the placeable key, low word first. The box starts at 0, 0, so its
  // right and bottom edges are also its width and height.
  std::uint16_t h[11] = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<std::uint16_t>(right), static_cast<std::uint16_t>(bottom),
                         inch, 0, 0, 0};
  // The checksum is the XOR of the ten words before it; h[10] starts at 0, so it can gather them
  // in place.
  for (int i = 0; i < 10; ++i) h[10] ^= h[i];
  return std::string(reinterpret_cast<const char*>(h), 22);
}

// A recorded picture of Width x Height pixels filled black.
void RecordFilled(TMetafile& m, int w, int h) {
  // The size has to be set before the canvas is made, or the canvas would give the picture the
  // size of the device. The recording reaches m when the canvas goes out of scope at the end of
  // this function.
  m.SetPixelSize(w, h);
  TMetafileCanvas c(&m, nullptr);
  const RECT r{0, 0, w, h};
  FillRect(c.Handle, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

TEST(Metafile, RegisteredForItsExtensionsFirst) {
  TFileFormats& f = FileFormats();
  EXPECT_EQ(f.ClassForExtension("EMF"), TMetafile::StaticClass());
  EXPECT_EQ(f.ClassForExtension("wmf"), TMetafile::StaticClass());
  // The metafile formats hold the first two places in the global list, and lookups by extension
  // ignore case.
  EXPECT_EQ(f.Items()[0]->Extension, "wmf");
  EXPECT_EQ(f.Items()[1]->Extension, "emf");
  EXPECT_EQ(f.ClassForName("TMetafile"), TMetafile::StaticClass());
}

TEST(Metafile, WindowsMetafileSizes) {
  // Without a placeable header: 100 pixels at 96 per inch.
  TMetafile plain;
  LoadInto(plain, WindowsMetafile());
  EXPECT_FALSE(plain.GetEmpty());
  EXPECT_FALSE(plain.Enhanced);
  // Sizes are in hundredths of a millimetre: 100 * 2540 / 96 = 2645.8, rounded to 2646. Both sides
  // come out equal although the window is 200 x 100, so the window is not what sets the size.
  EXPECT_EQ(plain.ReadWidthMM(), 2646);
  EXPECT_EQ(plain.ReadHeightMM(), 2646);
  EXPECT_EQ(plain.Image()->Inch, 96);
  // A placeable header gives the box in units per inch; 0 units keeps Inch 0
  // but sizes the picture as at 96.
  const struct {
    std::uint16_t Inch;
    std::int32_t Width;
  } cases[] = {{1440, 200 * 2540 / 1440}, {0, 200 * 2540 / 96 + 1}};
  for (const auto& c : cases) {
    TMetafile m;
    LoadInto(m, Placeable(200, 100, c.Inch) + WindowsMetafile());
    EXPECT_EQ(m.Image()->Inch, c.Inch);
    // At 1440 units per inch, 200 units are about 352 hundredths of a millimetre; with 0 the size
    // is worked out at 96, giving about 5292. The tolerance of 1 covers rounding, and half the
    // width serves as the height because the box is 2 to 1.
    EXPECT_NEAR(m.ReadWidthMM(), c.Width, 1) << c.Inch;
    EXPECT_NEAR(m.ReadHeightMM(), c.Width / 2, 1) << c.Inch;
  }
}

TEST(Metafile, DamagedDataAbortsAndLeavesAnEmptyPicture) {
  const std::string cases[] = {
      std::string(10, 'x'),                                 // shorter than a header
      std::string(200, '\0'),                               // not a Windows metafile
      Placeable(10, 10, 96) + std::string(40, '\x01'),      // a placeable header before rubbish
  };
  for (const auto& bytes : cases) {
    TMetafile m;
    // The picture starts out filled so that the check below means something: a failed load drops
    // the old content, whereas TBitmap keeps its image.
    RecordFilled(m, 4, 4);
    EXPECT_THROW(LoadInto(m, bytes), EAbort);
    EXPECT_TRUE(m.GetEmpty());
  }
  // An enhanced metafile cut short.
  TMetafile good;
  RecordFilled(good, 4, 4);
  const std::string emf = SaveOf(good);
  TMetafile cut;
  // Eight bytes are missing from the end, so the data is shorter than the metafile says it is.
  EXPECT_THROW(LoadInto(cut, emf.substr(0, emf.size() - 8)), EAbort);
}

TEST(Metafile, EnhancedRoundTripAndPlaceableSaving) {
  TMetafile m;
  RecordFilled(m, 30, 20);
  EXPECT_TRUE(m.Enhanced);
  EXPECT_EQ(m.GetWidth(), 30);
  EXPECT_EQ(m.GetHeight(), 20);
  const std::string emf = SaveOf(m);
  TMetafile back;
  LoadInto(back, emf);
  EXPECT_TRUE(back.Enhanced);
  EXPECT_EQ(SaveOf(back), emf);  // saved bytes as loaded
  EXPECT_EQ(back.ReadWidthMM(), m.ReadWidthMM());

  // Enhanced chooses the format written by SaveToStream: when it is false, the same picture is
  // converted to a Windows metafile behind a placeable header.
  m.Enhanced = false;
  const std::string wmf = SaveOf(m);
  std::uint16_t head[11];
  std::memcpy(head, wmf.data(), 22);
  EXPECT_EQ(head[0] | head[1] << 16, 0x9AC6CDD7u);
  // With 96 units per inch the box is in pixels, which is why loading the file again gives exactly
  // 30 x 20.
  EXPECT_EQ(head[5], 30);
  EXPECT_EQ(head[6], 20);
  EXPECT_EQ(head[7], 96);
  std::uint16_t sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= head[i];
  EXPECT_EQ(head[10], sum);
  TMetafile fromWmf;
  LoadInto(fromWmf, wmf);
  EXPECT_FALSE(fromWmf.Enhanced);
  EXPECT_EQ(fromWmf.GetWidth(), 30);
  EXPECT_EQ(fromWmf.GetHeight(), 20);
}

TEST(Metafile, AssignSharesAndSizeChangesCopyFirst) {
  TMetafile a, b;
  RecordFilled(a, 10, 10);
  b.Assign(&a);
  EXPECT_EQ(b.Image(), a.Image());
  EXPECT_EQ(a.Image()->RefCount, 2);
  const HENHMETAFILE shared = a.GetHandle();
  // Writing a size first gives b an image of its own. Otherwise a, which shares the data, would be
  // resized too; it keeps 10 pixels, or 264.6 rounded to 265.
  b.WriteWidthMM(5000);
  EXPECT_NE(b.Image(), a.Image());
  EXPECT_EQ(a.ReadWidthMM(), 265);
  EXPECT_EQ(b.ReadWidthMM(), 5000);
  EXPECT_EQ(a.GetHandle(), shared);
  EXPECT_NE(b.GetHandle(), nullptr);
  EXPECT_NE(b.GetHandle(), shared);
  b.Assign(nullptr);
  EXPECT_TRUE(b.GetEmpty());
  EXPECT_TRUE(b.Enhanced);
  // Detaching hands the handle over; adopting takes one and its size.
  HENHMETAFILE h = a.DetachHandle();
  EXPECT_TRUE(a.GetEmpty());
  // The test does not delete h, because ownership passes from a to b. The width of 10 is worked
  // out from the metafile itself, as b was empty before.
  b.AdoptHandle(h);
  EXPECT_EQ(b.GetWidth(), 10);
}

TEST(Metafile, DrawPlaysIntoTheRectangleLessItsRightAndBottomEdges) {
  TMetafile m;
  RecordFilled(m, 50, 50);
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(120, 120);
  TBitmapCanvas* c = target.GetCanvas();
  const RECT all{0, 0, 120, 120};
  // A white ground makes untouched pixels visible: the picture is solid black, so any white inside
  // the rectangle was not played into.
  FillRect(c->DeviceContext(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The metafile is played into a rectangle one pixel smaller at the right and bottom, so black
  // covers 0 to 98 and row and column 99 stay white.
  c->DrawStretched(RECT{0, 0, 100, 100}, &m);
  EXPECT_EQ(GetPixel(c->Handle, 0, 0), 0u);
  EXPECT_EQ(GetPixel(c->Handle, 98, 98), 0u);
  EXPECT_EQ(GetPixel(c->Handle, 99, 99), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(c->Handle, 99, 50), RGB(255, 255, 255));
}

TEST(Metafile, CanvasSizesAnUnsizedPictureToTheDevice) {
  TMetafile m;
  {
    // The inner block ends the canvas before the checks, since the recording is stored in the
    // picture at that point.
    TMetafileCanvas c(&m, nullptr);
    MoveToEx(c.Handle, 0, 0, nullptr);
    LineTo(c.Handle, 10, 10);
  }
  // HORZSIZE is in whole millimetres, hence the factor of 100: a screen 320 mm wide gives 32000.
  EXPECT_EQ(m.ReadWidthMM(), GetDeviceCaps(ScreenDC(), HORZSIZE) * 100);
  EXPECT_EQ(m.ReadHeightMM(), GetDeviceCaps(ScreenDC(), VERTSIZE) * 100);
  EXPECT_FALSE(m.GetEmpty());
}

TEST(Metafile, FormDataAndPalette) {
  TMetafile src;
  src.SetPixelSize(8, 8);
  {
    TMetafileCanvas c(&src, nullptr);
    LOGPALETTE lp{};
    lp.palNumEntries = 1;
    lp.palPalEntry[0] = PALETTEENTRY{1, 2, 3, 0};
    HPALETTE pal = CreatePalette(&lp);
    HPALETTE old = SelectPalette(c.Handle, pal, TRUE);
    RealizePalette(c.Handle);
    // A palette must not be deleted while it is selected, so the old one goes back first. The
    // metafile holds its own record of the entries, which GetPalette below turns into a new
    // palette.
    SelectPalette(c.Handle, old, TRUE);
    DeleteObject(pal);
  }
  HPALETTE pal = src.GetPalette();
  ASSERT_NE(pal, nullptr);
  PALETTEENTRY e{};
  EXPECT_EQ(GetPaletteEntries(pal, 0, 1, &e), 1u);
  EXPECT_EQ(e.peBlue, 3);
  // Form data: a length that counts itself, then the metafile.
  const std::string emf = SaveOf(src);
  std::string data(4, '\0');
  // The count includes its own four bytes, unlike the length in a bitmap's form data.
  const std::uint32_t n = static_cast<std::uint32_t>(emf.size() + 4);
  std::memcpy(data.data(), &n, 4);
  data += emf;
  TMetafile m;
  std::istringstream in(data);
  m.ReadData(in);
  EXPECT_TRUE(m.Enhanced);
  EXPECT_EQ(m.GetWidth(), 8);
  EXPECT_TRUE(m.PaletteModified);
  // A length of 4 covers just the count itself, so no metafile follows and the picture is emptied.
  // The explicit string length is needed because the text contains zero bytes.
  std::istringstream empty(std::string("\x04\0\0\0", 4));
  m.ReadData(empty);
  EXPECT_TRUE(m.GetEmpty());
}

}  // namespace

// --- the rest of the bitmap and drawing helpers ---------------------------------------

#include "core/graphics/DrawingUtils.h"
#include "platform/backend/headless/HeadlessBackend.h"

namespace {

TEST(Bitmap, EightBitsTakeTheHalftonePalette) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(4, 4);
  // The pixel is set while the bitmap still has 24 bits, so the change to 8 bits has to map it to
  // a palette entry.
  SetPixel(b.GetCanvas()->DeviceContext(), 0, 0, RGB(255, 0, 0));
  b.SetPixelFormat(pf8bit);
  EXPECT_EQ(b.ReadPixelFormat(), pf8bit);
  HPALETTE pal = b.GetPalette();
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 256u);
  // The halftone cube has pure red: the pixel keeps its colour.
  EXPECT_EQ(GetPixel(b.GetCanvas()->DeviceContext(), 0, 0), RGB(255, 0, 0));
}

TEST(DrawingUtils, CursorAndWindowHelpers) {
  // The headless backend is installed before the first window or cursor call, so that those calls
  // work on its state and the positions set below can be read back.
  SetBackend(std::make_unique<THeadlessBackend>());
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"CursorHelpers";
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, u"CursorHelpers", u"", WS_POPUP | WS_VISIBLE, 100, 50, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SetCursorPos(130, 70);
  POINT p;
  GetCursorScreenPos(p);
  EXPECT_EQ(p.x, 130);
  GetCursorClientPos(w, p);
  // A popup window has no frame, so its client area starts at 100, 50 and the cursor at 130, 70 is
  // at 30, 20 inside it.
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 20);
  EXPECT_TRUE(IsCursorOverControl(w));
  // The window spans columns 100 to 299, so 310 lies just beyond its right edge.
  SetCursorPos(310, 70);
  EXPECT_FALSE(IsCursorOverControl(w));
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetControlCursor(w, arrow);
  EXPECT_EQ(GetCursor(), arrow);
  // Work-area coordinates move with the window's place against its normal one.
  RECT r{0, 0, 10, 10}, out;
  WorkAreaToScreenRect(w, r, out);
  RECT screen;
  GetWindowRect(w, &screen);
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  GetWindowPlacement(w, &wp);
  // The input starts at 0, so the output's left edge is the shift itself. Without a window, as
  // tested next, the rectangle is passed through unshifted.
  EXPECT_EQ(out.left, screen.left - wp.rcNormalPosition.left);
  WorkAreaToScreenRect(nullptr, r, out);
  EXPECT_EQ(out.left, 0);
  DestroyWindow(w);
}

}  // namespace
