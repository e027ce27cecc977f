#include "core/text/Units.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::int32_t unsetColorValue = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t autoColorValue = static_cast<std::int32_t>(0xFF000000u);
constexpr std::int32_t paperTolerance = 20;

bool sizeMatches(const TPaperSize& p, std::int32_t w, std::int32_t h) {
  return (std::abs(p.Width - w) <= paperTolerance && std::abs(p.Height - h) <= paperTolerance) ||
         (std::abs(p.Height - w) <= paperTolerance && std::abs(p.Width - h) <= paperTolerance);
}

int red(std::int32_t c) { return c & 0xFF; }
int green(std::int32_t c) { return (c >> 8) & 0xFF; }
int blue(std::int32_t c) { return (c >> 16) & 0xFF; }

}  // namespace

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

std::string FormatTwips(std::int32_t T, std::uint8_t Unit) {
  const std::int32_t v = TwipsToUnits100(T, Unit);
  char buffer[64];
  if (Unit == muCentimetre || Unit == muInch || Unit == muPica) {
    std::snprintf(buffer, sizeof buffer, "%.15g", v / 100.0);
  } else {
    // Halves to the even neighbour (x.5 is exact in binary).
    std::snprintf(buffer, sizeof buffer, "%.0f", std::nearbyint(v / 100.0));
  }
  return buffer + GetUnitSuffix(Unit);
}

std::int32_t TwipsToPixels96(std::int32_t T) { return MulDiv(96, T, 1440); }

const TPaperSize PaperSizes[PaperSizeCount] = {
    {12240, 15840, 1, "US Letter, ^8 1/2^ x ^11^ in"},
    {12240, 20160, 5, "US Legal, ^8 1/2^ x ^14^ in"},
    {24480, 31680, 0, "C sheet, ^17^ x ^22^ in"},
    {15840, 24480, 3, "Tabloid, ^11^ x ^17^ in"},
    {7920, 12240, 6, "Statement, ^5 1/2^ x ^8 1/2^ in"},
    {10440, 15120, 7, "Executive, ^7 1/4^ x ^10 1/2^ in"},
    {12240, 18720, 14, "Folio, ^8 1/2^ x ^13^ inch"},
    {12189, 15591, 15, "Quarto, ^215^ x ^275^ mm"},
    {16838, 23811, 8, "A3 sheet, ^297^ x ^420^ mm"},
    {11905, 16838, 9, "A4 sheet, ^210^ x ^297^ mm"},
    {8391, 11905, 11, "A5 sheet, ^148^ x ^210^ mm"},
    {14173, 20069, 12, "B4 sheet, ^250^ x ^354^ mm"},
    {10318, 14570, 13, "B5 (JIS) sheet, ^182^ x ^257^ mm"},
    {5580, 12780, 19, "#9 Envelope, ^3 7/8^ x ^8 7/8^ in"},
    {5940, 13680, 20, "#10 Envelope, ^4 1/8^ x ^9 1/2^ in"},
    {6480, 14940, 21, "#11 Envelope, ^4 1/2^ x ^10 3/8^ in"},
    {6840, 15840, 22, "#12 Envelope, ^4 3/4^ x ^11^ in"},
    {7200, 16560, 23, "#14 Envelope, ^5^ x ^11 1/2^ in"},
    {5220, 9360, 38, "6 3/4 Envelope, ^3 5/8^ x ^6 1/2^ in"},
    {5580, 10800, 37, "Monarch Envelope, ^3 7/8^ x ^7 1/2^ in"},
    {18369, 25965, 29, "C3 Envelope, ^324^ x ^458^ mm"},
    {12983, 18369, 30, "C4 Envelope, ^229^ x ^324^ mm"},
    {9184, 12983, 28, "C5 Envelope, ^162^ x ^229^ mm"},
    {6463, 9184, 31, "C6 Envelope, ^114^ x ^162^ mm"},
    {6463, 12983, 32, "C65 Envelope, ^114^ x ^229^ mm"},
    {14173, 20013, 33, "B4 Envelope, ^250^ x ^353^ mm"},
    {9978, 14173, 34, "B5 Envelope, ^176^ x ^250^ mm"},
    {7087, 9978, 35, "B6 Envelope, ^125^ x ^176^ mm"},
    {12472, 17575, 0, "E4 Envelope, ^220^ x ^310^ mm"},
    {8787, 12472, 0, "E5 Envelope, ^155^ x ^220^ mm"},
    {6236, 8787, 0, "E6 Envelope, ^110^ x ^155^ mm"},
    {6236, 12472, 27, "E65 (or DL) Envelope, ^110^ x ^220^ mm"},
    {8787, 12643, 0, "M5 Envelope, ^155^ x ^223^ mm"},
    {6350, 12643, 0, "M65 Envelope, ^112^ x ^223^ mm"},
    {6236, 13039, 36, "Italian Envelope, ^110^ x ^230^ mm"},
    {-1, -1, 0, "custom"},
};

std::int32_t FindPaperSize(std::int32_t Width, std::int32_t Height) {
  for (std::int32_t i = 0; i < CustomPaperSize; ++i)
    if (sizeMatches(PaperSizes[i], Width, Height)) return i;
  return CustomPaperSize;
}

std::int32_t FindEnvelopeSize(std::int32_t Width, std::int32_t Height) {
  for (std::int32_t i = 13; i < CustomPaperSize; ++i)
    if (sizeMatches(PaperSizes[i], Width, Height)) return i;
  return -1;
}

std::int32_t GetPaperCode(std::int32_t Width, std::int32_t Height) {
  return PaperSizes[FindPaperSize(Width, Height)].PaperCode;
}

#define QRGB(r, g, b) ((r) | ((g) << 8) | ((b) << 16))
const std::int32_t HighlightPalette[17] = {
    autoColorValue,          QRGB(0, 0, 0),     QRGB(0, 0, 255),     QRGB(0, 255, 255), QRGB(0, 255, 0),
    QRGB(255, 0, 255),  QRGB(255, 0, 0),   QRGB(255, 255, 0),   QRGB(255, 255, 255), QRGB(0, 0, 128),
    QRGB(0, 128, 128),  QRGB(0, 128, 0),   QRGB(128, 0, 128),   QRGB(128, 0, 0),   QRGB(128, 128, 0),
    QRGB(128, 128, 128), QRGB(192, 192, 192)};
#undef QRGB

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

bool IsNotHighlightColor(std::int32_t Color) {
  if (Color == autoColorValue) return false;
  return Color != HighlightPalette[NearestHighlightColorIndex(Color, unsetColorValue)];
}

std::uint8_t GetSpecialCharKind(char16_t C) {
  switch (C) {
    case 9: return 9;
    case 150: case 8211: return 15;
    case 151: case 8212: return 14;
    case 160: return 12;
    case 173: case 8209: return 13;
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
