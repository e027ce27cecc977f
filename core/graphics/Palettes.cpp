/*
 * Converts between GDI palettes, DIB colour tables and DIB headers, and builds on that to copy
 * bitmaps and make masks. A PALETTEENTRY stores red first and an RGBQUAD blue first, so
 * conversions between the two pass through SwapRgbOrder. FillDibHeader settles the header,
 * MeasureDibColors derives the sizes from it, and ReadDibBitsColors allocates by those sizes
 * before it fetches the pixels. CopyBitmapImage chooses between a DIB section and a device bitmap
 * by the description passed in, and MakeColorMask calls it when its source is a DIB. The palettes
 * and bitmaps returned are new GDI objects that the caller must delete.
 */
#include "core/graphics/Palettes.h"

#include <algorithm>
#include <cstring>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"

// The order matters: dark grey is at index 7 and light grey at 8, the arrangement that
// MakeSystemPalette16 also gives to entries read from the device.
const COLORREF StartupColorTable16[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                          0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                          0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

namespace {
// Returns a zero-filled byte buffer to be viewed as a LOGPALETTE. The structure already holds one
// entry, so only n - 1 more are added: 16 colours need room for 15 extra entries.
std::vector<std::uint8_t> LogPalette(std::int32_t n) {
  std::vector<std::uint8_t> buf(sizeof(LOGPALETTE) + static_cast<size_t>(std::max(0, n - 1)) * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(n);
  return buf;
}
}  // namespace

// Starts from the 16 colours given, then replaces them with the device's own static colours when
// the screen has a palette of at least 16 entries.
HPALETTE MakeSystemPalette16(const COLORREF* colors) {
  auto buf = LogPalette(16);
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  for (int i = 0; i < 16; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]), 0};
  HDC screen = ScreenDC();
  const int size = GetDeviceCaps(screen, SIZEPALETTE);
  if (size >= 16) {
    std::vector<PALETTEENTRY> sys(static_cast<size_t>(size));
    GetSystemPaletteEntries(screen, 0, static_cast<UINT>(size), sys.data());
    for (int i = 0; i < 8; ++i) lp->palPalEntry[i] = sys[static_cast<size_t>(i)];
    // The static colours sit at both ends of the device palette. With 256 entries, indexes 0 to 7
    // come from the first eight and 8 to 15 from 248 to 255.
    for (int i = 8; i < 16; ++i) lp->palPalEntry[i] = sys[static_cast<size_t>(size - 16 + i)];
    const PALETTEENTRY& e7 = lp->palPalEntry[7];
    // Some devices keep light grey at 7 and dark grey at the start of the upper half. The two are
    // exchanged so that light grey ends at index 8, as in StartupColorTable16.
    if (e7.peRed == 0xC0 && e7.peGreen == 0xC0 && e7.peBlue == 0xC0) {
      lp->palPalEntry[7] = sys[static_cast<size_t>(size - 8)];
      for (int i = 9; i < 16; ++i) lp->palPalEntry[i] = sys[static_cast<size_t>(size - 16 + i)];
      lp->palPalEntry[8] = sys[7];
    }
  }
  return CreatePalette(lp);
}

// The system palette is shared by its users, so it must survive when one of them drops its
// palette.
void DeletePaletteUnlessSystem(HPALETTE p) {
  if (p && p != SystemPalette16()) DeleteObject(p);
}

// Bit counts other than 1, 4 and 8 give 0, meaning that there is no colour table.
std::int32_t ColorCountOfBits(std::int32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 ? (1 << bits) : 0;
}

// The alignment is in bits and must be a power of two for the mask to work. Five pixels of 24 bits
// aligned to 32 give 120 + 31 = 151, masked to 128 bits, so 16 bytes. The product is formed in 64
// bits because pixels times bits can exceed 32.
std::int32_t RowByteCount(std::int32_t pixels, std::int32_t bpp, std::int32_t align) {
  const std::int64_t v = (static_cast<std::int64_t>(pixels) * bpp + align - 1) & ~static_cast<std::int64_t>(align - 1);
  return static_cast<std::int32_t>(v / 8);
}

void SwapRgbOrder(void* entries, std::int32_t count) {
  auto* p = static_cast<std::uint8_t*>(entries);
  for (std::int32_t i = 0; i < count; ++i, p += 4) {
    std::swap(p[0], p[2]);
    p[3] = 0;
  }
}

// A DIB takes precedence over the entries, which are then ignored. Without any colours the result
// is null, which is also what a DIB without a colour table gives.
HPALETTE PaletteFromColorTable(HBITMAP dib, const RGBQUAD* entries, std::int32_t count) {
  std::vector<RGBQUAD> table;
  if (dib) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    table.resize(256);
    // The table is cut to the number of entries GDI reports, and that count becomes the size of
    // the palette.
    table.resize(GetDIBColorTable(dc, 0, 256, table.data()));
    SelectObject(dc, old);
    DeleteDC(dc);
  } else if (entries && count > 0) {
    table.assign(entries, entries + std::min(count, 256));
  }
  if (table.empty()) return nullptr;
  const std::int32_t n = static_cast<std::int32_t>(table.size());
  auto buf = LogPalette(n);
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  // On a palette device a 16-colour table is replaced by the system palette's entries, so the
  // table's own colours are not used there.
  if (n == 16 && SystemPalette16() && GetDeviceCaps(ScreenDC(), SIZEPALETTE) >= 16) {
    GetPaletteEntries(SystemPalette16(), 0, 16, lp->palPalEntry);
  } else {
    std::memcpy(static_cast<void*>(lp->palPalEntry), table.data(), static_cast<size_t>(n) * 4);
    SwapRgbOrder(lp->palPalEntry, n);
  }
  return CreatePalette(lp);
}

// The third parameter is the highest index, not a count, so the target needs room for high + 1
// entries. The return value is the number actually copied, which is smaller for a shorter palette.
std::int32_t PaletteToColorTable(HPALETTE pal, RGBQUAD* entries, std::int32_t high) {
  if (!pal || high < 0) return 0;
  std::vector<PALETTEENTRY> e(static_cast<size_t>(high) + 1);
  const UINT n = GetPaletteEntries(pal, 0, static_cast<UINT>(high) + 1, e.data());
  std::memcpy(static_cast<void*>(entries), e.data(), n * 4);
  SwapRgbOrder(entries, static_cast<std::int32_t>(n));
  return static_cast<std::int32_t>(n);
}

HPALETTE DuplicatePalette(HPALETTE pal) {
  if (!pal) return nullptr;
  // Asking with no buffer returns the number of entries, which sizes the copy.
  const UINT n = GetPaletteEntries(pal, 0, 0, nullptr);
  if (n == 0) return nullptr;
  auto buf = LogPalette(static_cast<std::int32_t>(n));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  GetPaletteEntries(pal, 0, n, lp->palPalEntry);
  return CreatePalette(lp);
}

// Deeper bitmaps have no colour table and are left alone. SetDIBColorTable works on the DIB
// selected into a DC, hence the temporary one.
void SetDibColorTableFromPalette(HBITMAP dib, HPALETTE pal, const DIBSECTION& ds) {
  if (!dib || !pal || ds.dsBmih.biBitCount > 8) return;
  RGBQUAD table[256];
  const std::int32_t n = PaletteToColorTable(pal, table, 255);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  SetDIBColorTable(dc, 0, static_cast<UINT>(n), table);
  SelectObject(dc, old);
  DeleteDC(dc);
}

// Supplies 5-6-5 masks for 16 bits and 8-8-8 masks for 32 bits, but only when all three masks are
// zero; a single mask already set keeps them all as they are.
void FillDefaultBitMasks(DIBSECTION& ds) {
  if (!(ds.dsBmih.biCompression & 3)) return;
  if (ds.dsBitfields[0] | ds.dsBitfields[1] | ds.dsBitfields[2]) return;
  if (ds.dsBmih.biBitCount == 16) {
    ds.dsBitfields[0] = 0xF800, ds.dsBitfields[1] = 0x07E0, ds.dsBitfields[2] = 0x001F;
  } else if (ds.dsBmih.biBitCount == 32) {
    ds.dsBitfields[0] = 0xFF0000, ds.dsBitfields[1] = 0x00FF00, ds.dsBitfields[2] = 0x0000FF;
  }
}

void FillDibHeader(HBITMAP bm, BITMAPINFOHEADER& h, std::int32_t colors) {
  DIBSECTION ds;
  // GetObject fills a whole DIBSECTION for a DIB section but only the leading BITMAP for a device
  // bitmap, so the returned size tells the two apart.
  const int got = GetObject(bm, sizeof ds, &ds);
  if (got < static_cast<int>(sizeof(BITMAP))) throw EAbort();
  if (got >= static_cast<int>(sizeof ds) && ds.dsBmih.biSize >= 40) {
    h = ds.dsBmih;
  } else {
    h = BITMAPINFOHEADER{};
    h.biSize = 40;
    h.biWidth = ds.dsBm.bmWidth;
    h.biHeight = ds.dsBm.bmHeight;
    h.biBitCount = static_cast<WORD>(ds.dsBm.bmPlanes * ds.dsBm.bmBitsPixel);
  }
  const WORD before = h.biBitCount;
  if (colors == 2) h.biBitCount = 1;
  else if (colors == 16) h.biBitCount = 4;
  else if (colors == 256) h.biBitCount = 8;
  // A size computed for another bit count would not fit the rows asked for.
  if (h.biBitCount != before) h.biSizeImage = 0;
  h.biPlanes = 1;
  // The height may be negative for a top-down DIB, so its absolute value counts the rows. A bitmap
  // of 10 by 10 at 4 bits has 40-bit rows padded to 64, so 8 bytes each and 80 in all.
  if (h.biSizeImage == 0)
    h.biSizeImage = static_cast<DWORD>(RowByteCount(h.biWidth, h.biBitCount, 32)) * static_cast<DWORD>(std::abs(h.biHeight));
}

void MeasureDibColors(HBITMAP bm, std::int32_t& headerSize, std::int32_t& imageSize, std::int32_t colors) {
  BITMAPINFOHEADER h;
  FillDibHeader(bm, h, colors);
  // Indexed bitmaps count a full colour table: 48 bytes at 1 bit, 104 at 4 and 1064 at 8. Deeper
  // ones with masks add three of 4 bytes to the 40-byte header.
  if (h.biBitCount <= 8) headerSize = 40 + 4 * (1 << h.biBitCount);
  else headerSize = (h.biCompression & 3) ? 52 : 40;
  imageSize = static_cast<std::int32_t>(h.biSizeImage);
}
void MeasureDib(HBITMAP bm, std::int32_t& headerSize, std::int32_t& imageSize) {
  MeasureDibColors(bm, headerSize, imageSize, 0);
}

bool ReadDibBitsColors(HBITMAP bm, HPALETTE pal, std::vector<std::uint8_t>& header, std::vector<std::uint8_t>& bits,
                       std::int32_t colors) {
  std::int32_t hs = 0, is = 0;
  MeasureDibColors(bm, hs, is, colors);
  // GetDIBits writes the colour table behind the header, so the buffer has room for 256 entries
  // during the call and is trimmed to the measured size afterwards.
  header.assign(static_cast<size_t>(std::max<std::int32_t>(hs, sizeof(BITMAPINFO) + 255 * 4)), 0);
  auto* bi = reinterpret_cast<BITMAPINFO*>(header.data());
  FillDibHeader(bm, bi->bmiHeader, colors);
  bits.assign(static_cast<size_t>(is), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HPALETTE oldPal = pal ? SelectPalette(dc, pal, FALSE) : nullptr;
  if (pal) RealizePalette(dc);
  const int rows = std::abs(bi->bmiHeader.biHeight);
  // Fewer rows than asked for counts as failure, though header and bits are still filled in for
  // the caller.
  const bool ok = GetDIBits(dc, bm, 0, static_cast<UINT>(rows), bits.data(), bi, DIB_RGB_COLORS) == rows;
  if (oldPal) SelectPalette(dc, oldPal, FALSE);
  DeleteDC(dc);
  header.resize(static_cast<size_t>(hs));
  return ok;
}
bool ReadDibBits(HBITMAP bm, HPALETTE pal, std::vector<std::uint8_t>& header, std::vector<std::uint8_t>& bits) {
  return ReadDibBitsColors(bm, pal, header, bits, 0);
}

// A nonzero biSize in desc makes the DIB header give the size; otherwise the BITMAP part does. The
// source is then transferred either straight through GetDIBits or by a blit between two memory
// DCs.
HBITMAP CopyBitmapImage(HBITMAP src, HPALETTE srcPal, HPALETTE newPal, TCanvas* canvas, DIBSECTION& desc) {
  const int w = desc.dsBmih.biSize ? desc.dsBmih.biWidth : desc.dsBm.bmWidth;
  const int h = desc.dsBmih.biSize ? std::abs(desc.dsBmih.biHeight) : desc.dsBm.bmHeight;
  if (!src && (w == 0 || h == 0)) return nullptr;
  DIBSECTION srcDs;
  bool srcIsDib = false;
  if (src) {
    // GDI lets a bitmap be selected into only one DC at a time, and src is selected into a memory
    // DC further down.
    DeselectFromBitmapCanvases(src);
    const int got = GetObject(src, sizeof srcDs, &srcDs);
    if (got < static_cast<int>(sizeof(BITMAP))) throw EAbort();
    srcIsDib = got >= static_cast<int>(sizeof srcDs) && srcDs.dsBm.bmBits != nullptr;
  }
  if (w <= 0 || h <= 0) return nullptr;
  HBITMAP result = nullptr;
  if (desc.dsBmih.biSize >= 40) {
    desc.dsBmih.biSize = 40;
    desc.dsBmih.biPlanes = 1;
    desc.dsBm.bmWidth = desc.dsBmih.biWidth;
    desc.dsBm.bmHeight = desc.dsBmih.biHeight;
    const int bpp = desc.dsBmih.biBitCount;
    std::vector<std::uint8_t> buf(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
    bi->bmiHeader = desc.dsBmih;
    bi->bmiHeader.biClrUsed = 0;
    if (bpp <= 8) {
      RGBQUAD* table = bi->bmiColors;
      const int n = 1 << bpp;
      // The colour table has an order of preference: plain black and white for a 1-bit copy of a
      // device bitmap, then the new palette, then the source DIB's table, then what GetDIBits
      // reports for a device bitmap. With neither source nor palette it stays black.
      if (bpp == 1 && src && !srcIsDib) {
        table[0] = RGBQUAD{0, 0, 0, 0};
        table[1] = RGBQUAD{255, 255, 255, 0};
      } else if (newPal) {
        PaletteToColorTable(newPal, table, n - 1);
      } else if (src && srcIsDib) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, src);
        GetDIBColorTable(dc, 0, static_cast<UINT>(n), table);
        SelectObject(dc, old);
        DeleteDC(dc);
      } else if (src) {
        std::vector<std::uint8_t> probe(sizeof(BITMAPINFOHEADER) + 256 * 4);
        auto* pi = reinterpret_cast<BITMAPINFO*>(probe.data());
        pi->bmiHeader = bi->bmiHeader;
        HDC dc = CreateCompatibleDC(nullptr);
        GetDIBits(dc, src, 0, 0, nullptr, pi, DIB_RGB_COLORS);
        DeleteDC(dc);
        std::memcpy(static_cast<void*>(table), pi->bmiColors, static_cast<size_t>(n) * 4);
      }
    } else if ((bi->bmiHeader.biCompression & 3) != 0) {
      // The masks are completed in a copy of the description and placed where the colour table
      // would start, which is where CreateDIBSection reads them.
      DIBSECTION tmp = desc;
      FillDefaultBitMasks(tmp);
      std::memcpy(static_cast<void*>(bi->bmiColors), tmp.dsBitfields, 12);
    }
    void* bits = nullptr;
    result = CreateDIBSection(ScreenDC(), bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!result) return nullptr;
    // At equal size and more than 8 bits the pixels go directly into the new section's memory, so
    // the canvas and both palettes play no part.
    if (src && bpp > 8 && srcDs.dsBm.bmWidth == w && srcDs.dsBm.bmHeight == h) {
      HDC dc = CreateCompatibleDC(nullptr);
      GetDIBits(dc, src, 0, static_cast<UINT>(h), bits, bi, DIB_RGB_COLORS);
      DeleteDC(dc);
      GetObject(result, sizeof desc, &desc);
      return result;
    }
  } else {
    // Only a description of one plane and one bit gives a monochrome bitmap; other depths give the
    // screen's format, whatever number they name.
    const bool mono = (desc.dsBm.bmPlanes | desc.dsBm.bmBitsPixel) == 1;
    result = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(ScreenDC(), w, h);
    if (!result) return nullptr;
  }
  HDC dst = CreateCompatibleDC(nullptr);
  HGDIOBJ oldDst = SelectObject(dst, result);
  HPALETTE oldDstPal = newPal ? SelectPalette(dst, newPal, FALSE) : nullptr;
  if (newPal) RealizePalette(dst);
  COLORREF text = 0, bk = 0xFFFFFF;
  if (canvas) {
    text = ResolveColorToRGB(canvas->Font->Color);
    bk = ResolveColorToRGB(canvas->Brush->ReadColor());
    RECT all{0, 0, w, h};
    FillRect(dst, &all, canvas->Brush->GetHandle());
    SetTextColor(dst, text);
    SetBkColor(dst, bk);
    // In a 1-bit DIB index 0 becomes the text colour and index 1 the background, matching how GDI
    // maps monochrome pixels to colours.
    if (desc.dsBmih.biSize >= 40 && desc.dsBmih.biBitCount == 1) {
      RGBQUAD t[2] = {{GetBValue(text), GetGValue(text), GetRValue(text), 0}, {GetBValue(bk), GetGValue(bk), GetRValue(bk), 0}};
      SetDIBColorTable(dst, 0, 2, t);
    }
  } else {
    PatBlt(dst, 0, 0, w, h, WHITENESS);
  }
  if (src) {
    HDC s = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSrc = SelectObject(s, src);
    HPALETTE oldSrcPal = srcPal ? SelectPalette(s, srcPal, FALSE) : nullptr;
    if (srcPal) RealizePalette(s);
    if (canvas) {
      SetTextColor(s, text);
      SetBkColor(s, bk);
    }
    // Only the common area is copied: a source of 100 by 100 into 120 by 80 transfers 100 by 80,
    // and the remaining strip keeps the fill made above.
    BitBlt(dst, 0, 0, std::min(w, static_cast<int>(srcDs.dsBm.bmWidth)), std::min(h, static_cast<int>(srcDs.dsBm.bmHeight)), s, 0, 0, SRCCOPY);
    if (oldSrcPal) SelectPalette(s, oldSrcPal, FALSE);
    SelectObject(s, oldSrc);
    DeleteDC(s);
  }
  if (oldDstPal) SelectPalette(dst, oldDstPal, FALSE);
  SelectObject(dst, oldDst);
  DeleteDC(dst);
  GetObject(result, sizeof desc, &desc);
  return result;
}

// Relies on GDI's colour-to-monochrome blit, in which source pixels equal to the source DC's
// background colour become 1 and the others 0.
HBITMAP MakeColorMask(HBITMAP src, HPALETTE pal, COLORREF color) {
  BITMAP bm;
  if (!src || GetObject(src, sizeof bm, &bm) < static_cast<int>(sizeof bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
    return nullptr;
  DeselectFromBitmapCanvases(src);
  HBITMAP mask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
  if (!mask) return nullptr;
  HDC m = CreateCompatibleDC(nullptr);
  HGDIOBJ oldM = SelectObject(m, mask);
  if (color == 0x1FFFFFFF) {
    PatBlt(m, 0, 0, bm.bmWidth, bm.bmHeight, BLACKNESS);
  } else {
    HBITMAP source = src;
    HBITMAP ddb = nullptr;
    if (bm.bmBits) {  // a DIB: a device-dependent copy first
      // The zeroed header sends CopyBitmapImage down its device bitmap branch, and 32 bits merely
      // keeps the copy from being monochrome.
      DIBSECTION d{};
      d.dsBm.bmWidth = bm.bmWidth;
      d.dsBm.bmHeight = bm.bmHeight;
      d.dsBm.bmPlanes = 1;
      d.dsBm.bmBitsPixel = 32;
      ddb = CopyBitmapImage(src, pal, nullptr, nullptr, d);
      source = ddb;
    }
    HDC s = CreateCompatibleDC(nullptr);
    HGDIOBJ oldS = SelectObject(s, source);
    HPALETTE oldPal = pal ? SelectPalette(s, pal, FALSE) : nullptr;
    if (pal) RealizePalette(s);
    SetBkColor(s, color);
    BitBlt(m, 0, 0, bm.bmWidth, bm.bmHeight, s, 0, 0, SRCCOPY);
    if (oldPal) SelectPalette(s, oldPal, FALSE);
    SelectObject(s, oldS);
    DeleteDC(s);
    if (ddb) DeleteObject(ddb);
  }
  SelectObject(m, oldM);
  DeleteDC(m);
  return mask;
}

// Green and the top byte stay in place: 0x00112233 becomes 0x00332211.
std::uint32_t SwapRedBlue(std::uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | ((c >> 16) & 0xFF); }

int LightenLevel = 7;

// Integer arithmetic rounds the step down: at level 7 a channel of 100 gains 155 * 7 / 10 = 108
// and becomes 208, while 255 stays. Levels 0 to 10 keep a channel within its byte; the top byte of
// the colour is dropped.
std::uint32_t LightenColor(std::uint32_t c) {
  auto lighten = [](std::uint32_t v) { return v + static_cast<std::uint32_t>(LightenLevel) * (255 - v) / 10; };
  return lighten(c & 0xFF) | lighten((c >> 8) & 0xFF) << 8 | lighten((c >> 16) & 0xFF) << 16;
}
