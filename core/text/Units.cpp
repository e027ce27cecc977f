/*
 * Converts lengths between twips (1440 to the inch) and hundredths of a display unit, formats them
 * as text, and looks up paper sizes, highlight colours, special characters and a few defaults. The
 * conversions go through MulDiv, which settles rounding and overflow; TwipsToUnits100 and
 * Units100ToTwips pick the function by unit. FindPaperSize and FindEnvelopeSize share sizeMatches,
 * and IsNotHighlightColor builds on the nearest-colour search. The one state kept between calls is
 * the locale's decimal separator, read on first use.
 */
#include "core/text/Units.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"

namespace {

constexpr std::int32_t unsetColorValue = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t autoColorValue = static_cast<std::int32_t>(0xFF000000u);
// 20 twips make one point, so a page of 11906 x 16838 still counts as A4, which is listed with
// 11905.
constexpr std::int32_t paperTolerance = 20;

bool sizeMatches(const TPageFormat& p, std::int32_t w, std::int32_t h) {
  return (std::abs(p.Width - w) <= paperTolerance && std::abs(p.Height - h) <= paperTolerance) ||
         (std::abs(p.Height - w) <= paperTolerance && std::abs(p.Width - h) <= paperTolerance);
}

int red(std::int32_t c) { return c & 0xFF; }
int green(std::int32_t c) { return (c >> 8) & 0xFF; }
int blue(std::int32_t c) { return (c >> 16) & 0xFF; }

}  // namespace

// The truncated quotient moves one step away from zero when twice the remainder reaches the
// divisor: 5 x 1 / 2 is 2 remainder 1, hence 3, and -5 gives -3. Since -1 can also be a true
// quotient, it doesn't prove a failure.
std::int32_t MulDiv(std::int32_t A, std::int32_t B, std::int32_t C) {
  if (C == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(A) * B;
  std::int64_t quotient = product / C;
  const std::int64_t remainder = product % C;
  // Round half away from zero.
  if (std::llabs(remainder) * 2 >= std::llabs(static_cast<std::int64_t>(C)))
    quotient += ((product < 0) != (C < 0)) ? -1 : 1;
  if (quotient > std::numeric_limits<std::int32_t>::max() || quotient < std::numeric_limits<std::int32_t>::min())
    return -1;
  return static_cast<std::int32_t>(quotient);
}

std::int32_t TwipsToCm100(std::int32_t T) { return MulDiv(T, 25400, 144000); }
std::int32_t TwipsToInch100(std::int32_t T) { return MulDiv(T, 100, 1440); }
// Rounds to tenths of a point, then scales to hundredths: 25 twips give 13 and so 130, not 125.
std::int32_t TwipsToPt100(std::int32_t T) { return 10 * MulDiv(T, 100, 200); }
std::int32_t TwipsToPica100(std::int32_t T) { return MulDiv(T, 600, 1440); }
std::int32_t TwipsToMm100(std::int32_t T) { return 10 * MulDiv(T, 25400, 144000); }
std::int32_t Cm100ToTwips(std::int32_t V) { return MulDiv(V, 1440, 254); }
std::int32_t Inch100ToTwips(std::int32_t V) { return MulDiv(V, 1440, 100); }
std::int32_t Pt100ToTwips(std::int32_t V) { return MulDiv(V, 20, 100); }
std::int32_t Pica100ToTwips(std::int32_t V) { return MulDiv(V, 1440, 600); }
std::int32_t Mm100ToTwips(std::int32_t V) { return MulDiv(V, 1440, 2540); }

std::int32_t TwipsToUnits100(std::int32_t T, std::uint8_t Unit) {
  switch (Unit) {
    case muCentimetre: return TwipsToCm100(T);
    case muInch: return TwipsToInch100(T);
    case muPoint: return TwipsToPt100(T);
    case muPica: return TwipsToPica100(T);
    default: return TwipsToMm100(T);
  }
}

std::int32_t Units100ToTwips(std::int32_t V, std::uint8_t Unit) {
  switch (Unit) {
    case muCentimetre: return Cm100ToTwips(V);
    case muInch: return Inch100ToTwips(V);
    case muPoint: return Pt100ToTwips(V);
    case muPica: return Pica100ToTwips(V);
    default: return Mm100ToTwips(V);
  }
}

std::string GetUnitSuffix(std::uint8_t Unit) {
  switch (Unit) {
    case muCentimetre: return " cm";
    case muInch: return "\"";
    case muPoint: return " pt";
    case muPica: return " pi";
    default: return " mm";
  }
}

// Asked of Windows once and then kept, so a change of locale while the program runs isn't picked
// up.
std::string LocaleDecimalSeparator() {
  static const std::string separator = [] {
    const std::u16string dec = GetLocaleString(GetUserDefaultLCID(), LOCALE_SDECIMAL);
    std::string s = WideToUtf8(dec);
    return s.empty() ? std::string(".") : s;
  }();
  return separator;
}

// Centimetres, inches and picas keep their decimals, while points and millimetres become whole
// numbers: 1440 twips read 2.54 cm but 25 mm; 30 twips (1.5 pt) read 2 pt and 10 twips (0.5 pt)
// read 0 pt.
std::string FormatTwips(std::int32_t T, std::uint8_t Unit) {
  const std::int32_t v = TwipsToUnits100(T, Unit);
  char buffer[64];
  if (Unit == muCentimetre || Unit == muInch || Unit == muPica) {
    std::snprintf(buffer, sizeof buffer, "%.15g", v / 100.0);
    // The C library writes "."; the user's locale may want another separator.
    const std::string separator = LocaleDecimalSeparator();
    std::string text = buffer;
    if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
    return text + GetUnitSuffix(Unit);
  } else {
    // Halves to the even neighbour (x.5 is exact in binary).
    std::snprintf(buffer, sizeof buffer, "%.0f", std::nearbyint(v / 100.0));
  }
  return buffer + GetUnitSuffix(Unit);
}

std::int32_t TwipsToPixels96(std::int32_t T) { return MulDiv(96, T, 1440); }

// The loop stops before the custom entry, whose -1 x -1 would otherwise match a 0 x 0 page within
// the tolerance.
std::int32_t FindPaperSize(std::int32_t Width, std::int32_t Height) {
  for (std::int32_t i = 0; i < CustomPaperSize; ++i)
    if (sizeMatches(PaperSizes[static_cast<std::size_t>(i)], Width, Height)) return i;
  return CustomPaperSize;
}

std::int32_t FindEnvelopeSize(std::int32_t Width, std::int32_t Height) {
  for (std::int32_t i = 13; i < CustomPaperSize; ++i)
    if (sizeMatches(PaperSizes[static_cast<std::size_t>(i)], Width, Height)) return i;
  return -1;
}

std::int32_t GetPaperCode(std::int32_t Width, std::int32_t Height) {
  return PaperSizes[static_cast<std::size_t>(FindPaperSize(Width, Height))].PaperCode;
}

// Red goes in the lowest byte, so QRGB(0, 0, 255), blue, is 0x00FF0000.
#define QRGB(r, g, b) ((r) | ((g) << 8) | ((b) << 16))
const std::int32_t HighlightPalette[17] = {
    autoColorValue,          QRGB(0, 0, 0),     QRGB(0, 0, 255),     QRGB(0, 255, 255), QRGB(0, 255, 0),
    QRGB(255, 0, 255),  QRGB(255, 0, 0),   QRGB(255, 255, 0),   QRGB(255, 255, 255), QRGB(0, 0, 128),
    QRGB(0, 128, 128),  QRGB(0, 128, 0),   QRGB(128, 0, 128),   QRGB(128, 0, 0),   QRGB(128, 128, 0),
    QRGB(128, 128, 128), QRGB(192, 192, 192)};
#undef QRGB

// The distance is the sum of the three channel differences, and a tie keeps the lower index.
// 0x000000F0 is 15 away from pure red and gives 6.
std::int32_t NearestHighlightColorIndex(std::int32_t Color, std::int32_t Exclude) {
  if (Color == autoColorValue) return 0;
  std::int32_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (std::int32_t i = 1; i <= 16; ++i) {
    const std::int32_t p = HighlightPalette[i];
    const int d = std::abs(red(p) - red(Color)) + std::abs(green(p) - green(Color)) + std::abs(blue(p) - blue(Color));
    if (d < bestDistance && (p != Exclude || p == Color)) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// The nearest entry equals the colour just when the palette holds it. The unset value is as near
// to black as can be, yet differs from it in the top byte and so counts as no highlight colour.
bool IsNotHighlightColor(std::int32_t Color) {
  if (Color == autoColorValue) return false;
  return Color != HighlightPalette[NearestHighlightColorIndex(Color, unsetColorValue)];
}

// 150 and 151 are the dash bytes of code page 1252 taken as they are; 8211 and 8212 are the same
// dashes in Unicode.
std::uint8_t GetSpecialCharKind(char16_t C) {
  switch (C) {
    case 9: return 9;
    case 150: case 8211: return 15;
    case 151: case 8212: return 14;
    case 160: return 12;
    case 8209: return 13;
    // The soft hyphen is the optional hyphen: it shows only where a line
    // breaks after it.
    case 173: return 16;
    case 8194: return 19;
    case 8195: return 20;
    case 8197: return 21;
    default: return 255;
  }
}

std::int32_t GetDateLanguageGroup(std::int32_t LangId) {
  if ((LangId & 0x3FF) == 12) return 2;
  return LangId == 1033 ? 1 : 0;
}

std::int32_t GetShapePropertyDefault(std::int32_t Id) {
  switch (Id) {
    case 120: return 1;
    case 385: return 0xFFFFFF;
    case 916: return 0;
    default: return unsetColorValue;
  }
}
