#pragma once
// Units of measure (twips and the user's unit), paper and envelope sizes,
// the highlight colours of the exchange formats, and a few small lookups.
#include "core/texts/UITexts.h"
#include <cstdint>
#include <string>

// The user's unit of measurement (the Measurements option); any value above
// muMillimetre behaves as millimetres. Dialogs exchange lengths in hundredths of it.
constexpr std::uint8_t muCentimetre = 0, muInch = 1, muPoint = 2, muPica = 3, muMillimetre = 4;

// A × B / C with a 64-bit intermediate, rounded to nearest with halves away
// from zero; -1 when C is 0 or the result does not fit in 32 bits.
std::int32_t MulDiv(std::int32_t A, std::int32_t B, std::int32_t C);

std::int32_t TwipsToCm100(std::int32_t T);
std::int32_t TwipsToInch100(std::int32_t T);
std::int32_t TwipsToPt100(std::int32_t T);
std::int32_t TwipsToPica100(std::int32_t T);
std::int32_t TwipsToMm100(std::int32_t T);
std::int32_t Cm100ToTwips(std::int32_t V);
std::int32_t Inch100ToTwips(std::int32_t V);
std::int32_t Pt100ToTwips(std::int32_t V);
std::int32_t Pica100ToTwips(std::int32_t V);
std::int32_t Mm100ToTwips(std::int32_t V);
// Conversions in the user's unit (the options holder passes Measurements).
std::int32_t TwipsToUnits100(std::int32_t T, std::uint8_t Unit);
std::int32_t Units100ToTwips(std::int32_t V, std::uint8_t Unit);
std::string GetUnitSuffix(std::uint8_t Unit);
// The length as text in the unit: "2.54 cm", "1\"", "72 pt", "6 pi", "25 mm".
std::string FormatTwips(std::int32_t T, std::uint8_t Unit);
// The decimal separator of the user's locale ("." when it names none).
std::string LocaleDecimalSeparator();
std::int32_t TwipsToPixels96(std::int32_t T);

// The paper sizes are the interface texts' page formats (twips, portrait;
// PaperCode a DMPAPER value, 0 when the system has none; each dimension of a
// name enclosed in "^"; the last entry the custom size).
constexpr int PaperSizeCount = 36;
inline constexpr const std::array<TPageFormat, 36>& PaperSizes = PageFormats;
constexpr int CustomPaperSize = 35;

// Index of the size of a page of Width × Height twips (either orientation,
// ±20 twips); CustomPaperSize when none matches.
std::int32_t FindPaperSize(std::int32_t Width, std::int32_t Height);
// Index (13-34) of the matching envelope size; -1 when none matches.
std::int32_t FindEnvelopeSize(std::int32_t Width, std::int32_t Height);
std::int32_t GetPaperCode(std::int32_t Width, std::int32_t Height);

// The 16 highlight colours (0x00BBGGRR) by highlight index 1-16; entry 0 is
// the automatic colour (no highlight).
extern const std::int32_t HighlightPalette[17];
// Highlight index 0-16 nearest to Color; a palette colour equal to Exclude is
// chosen only for itself. Pass 0x80000000 to exclude nothing.
std::int32_t NearestHighlightColorIndex(std::int32_t Color, std::int32_t Exclude);
bool IsNotHighlightColor(std::int32_t Color);

// The special-character code (content-stream code 23) a character read from
// a file or typed as UTF-16 becomes; 255 when it is not special. The soft
// hyphen (U+00AD) becomes the optional hyphen, U+2011 the non-breaking one.
std::uint8_t GetSpecialCharKind(char16_t C);
// 2 for French, 1 for exactly US English (1033), else 0.
std::int32_t GetDateLanguageGroup(std::int32_t LangId);
// The default of a shape property; 0x80000000 (unset) for ids without one.
std::int32_t GetShapePropertyDefault(std::int32_t Id);
