// Symbol-font characters drawn as pictures (see SymbolGlyphs.h).
#include "formats/web/SymbolGlyphs.h"

#include <algorithm>
#include <cstring>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/text/FontManager.h"
#include "codecs/images/PictureColors.h"
#include "codecs/images/Png.h"

namespace {

constexpr std::int32_t SymbolCharset = 2;

// The format reduced to what changes a glyph's look.
TCharFormat reduced(const TCharFormat& Format) {
  // Every field not listed here stays unset, so two formats that differ in, say, underline alone
  // give the same key and share one picture.
  TCharFormat key = UnsetCharFormat;
  key.Font = Format.Font;
  key.Size = Format.Size;
  key.Bold = Format.Bold;
  key.Italic = Format.Italic;
  key.Color = Format.Color;
  return key;
}

bool on(std::int32_t V) { return V != FormatUnset && V != 0; }

// A 4-bit palette raster as an 8-bit one with the same colours.
TRaster toEightBitPalette(const TRaster& Source) {
  TRaster out;
  out.Reset(Source.Width, Source.Height, 8, DefaultMaxRasterBytes);
  out.Palette = Source.Palette;
  for (std::int32_t y = 0; y < Source.Height; ++y) {
    const std::uint8_t* from = Source.Row(y);
    std::uint8_t* to = out.Row(y);
    // Two pixels share a source byte, the left one in the high half: pixel 4 is the high half of
    // byte 2, pixel 5 its low half.
    for (std::int32_t x = 0; x < Source.Width; ++x) to[x] = x % 2 ? from[x / 2] & 0x0F : from[x / 2] >> 4;
  }
  return out;
}

}  // namespace

bool IsSymbolFont(std::int32_t Font) {
  const TFontManager* fonts = GetFontManager();
  const TRegFont* font = fonts && Font != FormatUnset ? fonts->GetFont(Font) : nullptr;
  return font && font->Charset == SymbolCharset;
}

std::string RenderSymbolGlyph(const TCharFormat& Format, std::uint32_t Code, bool ForcePalette8) {
  const TFontManager* fonts = GetFontManager();
  const TRegFont* font = fonts && Format.Font != FormatUnset ? fonts->GetFont(Format.Font) : nullptr;
  if (!font) return {};
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  // A one-pixel bitmap is enough to get a canvas for measuring; the real size follows from the
  // text extent.
  bitmap.SetSize(1, 1);
  auto prepare = [&](TCanvas& C) {
    C.Font->WriteName(font->Name);
    C.Font->WriteCharset(static_cast<std::uint8_t>(font->OrigCharset));
    // Sizes are in half points: 24 gives 12, 21 gives 10, 1 is raised from 0 to 1, and an unset
    // size counts as 10 points.
    C.Font->WriteSize(std::max(1, Format.Size == FormatUnset ? 10 : Format.Size / 2));
    TFontStyles style = 0;
    if (on(Format.Bold)) style |= fsBold;
    if (on(Format.Italic)) style |= fsItalic;
    C.Font->WriteStyle(style);
    const bool colored = Format.Color != FormatUnset && Format.Color != AutoColor;
    C.Font->WriteColor(colored ? static_cast<TColor>(Format.Color & 0xFFFFFF) : clBlack);
  };
  const std::u16string text(1, static_cast<char16_t>(Code & 0xFFFF));
  prepare(*bitmap.GetCanvas());
  const std::int32_t width = std::max(1, bitmap.GetCanvas()->TextWidthW(text));
  const std::int32_t height = std::max(1, bitmap.GetCanvas()->LineHeight());
  bitmap.SetSize(width, height);
  TCanvas& c = *bitmap.GetCanvas();
  // The font is set up again after the resize, so the drawing does not rely on the canvas having
  // kept it.
  prepare(c);
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(clWhite);
  c.FillRect(RECT{0, 0, width, height});
  c.Brush->WriteStyle(bsClear);
  c.TextOutW(0, 0, text);
  c.Brush->WriteStyle(bsSolid);
  ReduceBitmapColors(bitmap);
  TRaster raster = bitmap.ToRaster();
  // Palettes of one or two colours are left as they are even when an 8-bit palette is asked for.
  if (ForcePalette8 && raster.BitsPerPixel == 4 && raster.Palette.size() >= 3) raster = toEightBitPalette(raster);
  return WritePng(raster);
}

const std::string* TSymbolGlyphCache::Find(const TCharFormat& Format, std::uint32_t Code) const {
  const TCharFormat key = reduced(Format);
  // The keys are compared byte by byte over the whole structure, which works because both sides
  // come from reduced(). Comparing a full format here would miss matches.
  for (const TGlyph& g : Glyphs)
    if (g.Code == Code && std::memcmp(&g.Key, &key, sizeof key) == 0) return &g.Name;
  return nullptr;
}

void TSymbolGlyphCache::Add(const TCharFormat& Format, std::uint32_t Code, std::string Name) {
  // Duplicates are not checked for. Callers look with Find first; if a pair is added twice, Find
  // keeps returning the earlier name.
  Glyphs.push_back(TGlyph{reduced(Format), Code, std::move(Name)});
}
