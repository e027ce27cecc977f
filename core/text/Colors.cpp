/*
 * Turns colour scheme texts into palettes of drawable colours and names single colours. A
 * TColorScheme holds raw slots, where -1 stands for the default; GetColor resolves a slot through
 * SchemeColorDefaults and, for system colours, through the installed source. TColorPalette stores
 * the resolved values with their lazily made brushes, so a changed system colour shows only after
 * the scheme is loaded again. TColorManager owns a screen and a print palette and points
 * ActivePalette at one of them.
 */
#include "core/text/Colors.h"

#include "platform/gdi/Gdi.h"
#include <cstdio>

namespace {

// As a signed number this is negative, so it sorts below the plain 24-bit colours.
constexpr std::int32_t autoColor = static_cast<std::int32_t>(0xFF000000u);
constexpr int sysWindow = 5, sysWindowText = 8;

std::uint32_t classicSysColor(int index) {
  switch (index) {
    case sysWindow: return 0xFFFFFF;
    case sysWindowText: return 0x000000;
    default: return 0xC0C0C0;
  }
}

// Stays non-null, because SetSysColorSource puts the classic source back when it is given null;
// GetColor calls it without a test.
TSysColorSource sysColorSource = classicSysColor;

// Hex digit values; any other character gives 0xFF.
std::uint32_t digitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  return 0xFF;
}

}  // namespace

const std::uint32_t SchemeColorDefaults[SchemeColorCount] = {
    sysWindowText, 0xFFF7DFC8, sysWindowText, sysWindow,     0xFFB0B0B0,    0xFFF8F8F8, 0xFFA0A0A0,
    0xFFF0F0F0,    0xFFC0C0C0, sysWindow,     sysWindowText, sysWindowText, 0xFFA0A0A0, 0xFF0000FF};

void SetSysColorSource(TSysColorSource Source) { sysColorSource = Source ? Source : classicSysColor; }

TColorScheme::TColorScheme() {
  for (auto& c : Colors) c = DefaultSchemeColor;
}

void TColorScheme::LoadFromText(const std::string& Text) {
  for (auto& c : Colors) c = DefaultSchemeColor;
  // A trailing group of fewer than eight characters is ignored: twelve characters give one colour.
  size_t n = Text.size() / 8;
  if (n > SchemeColorCount) n = SchemeColorCount;
  for (size_t i = 0; i < n; ++i) {
    std::uint64_t value = 0;
    // The first digit lands in the top four bits. The value is 64 bits wide because a bad
    // character's 0xFF, shifted by 28, reaches past bit 31; the cast below drops that excess.
    for (int k = 0; k < 8; ++k) value |= static_cast<std::uint64_t>(digitValue(Text[i * 8 + static_cast<size_t>(k)]))
                                         << (4 * (7 - k));
    Colors[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
}

// Copies the colours only; Name keeps its value.
void TColorScheme::Assign(const TColorScheme& Source) {
  for (int i = 0; i < SchemeColorCount; ++i) Colors[i] = Source.Colors[i];
}

// An index outside 0 to 13 gives black. Slot 1 at its default holds 0xFFF7DFC8 and gives 0xF7DFC8,
// while slot 0 holds 8 and asks the system colour source for index 8.
std::int32_t TColorScheme::GetColor(int Index) const {
  if (Index < 0 || Index >= SchemeColorCount) return 0;
  std::uint32_t value = static_cast<std::uint32_t>(Colors[Index]);
  if (Colors[Index] == DefaultSchemeColor) {
    value = SchemeColorDefaults[Index];
    if ((value >> 24) == 0) return static_cast<std::int32_t>(sysColorSource(static_cast<int>(value)) & 0xFFFFFF);
  }
  // A fixed colour with a high byte (as in the print scheme) is its low 24 bits.
  return static_cast<std::int32_t>(value & 0xFFFFFF);
}

std::string ColorSchemeToText(const TColorScheme& Scheme) {
  // Trailing defaults are cut, so a scheme of defaults alone gives an empty text. LoadFromText
  // restores them, since it sets all slots to default first.
  int last = SchemeColorCount - 1;
  while (last >= 0 && Scheme.Colors[last] == DefaultSchemeColor) --last;
  std::string text;
  char buffer[9];
  for (int i = 0; i <= last; ++i) {
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(Scheme.Colors[i]));
    text += buffer;
  }
  return text;
}

// The texts are in the form LoadFromText reads, and a short one leaves its last slots at their
// defaults. The number of entries must equal BuiltInSchemeCount: with fewer, the rest would hold
// null pointers.
const TBuiltInScheme BuiltInSchemes[BuiltInSchemeCount] = {
    {"Standard",
     ""},
    {"Deep Blue",
     "00FFFF0000FFCC9900FFFFFF0080000000E0C1B800F1A99400FFFFFF00CA0E0400B8941600C4B65500FD1C540000FFFF"
     "00808080FFFFFFFF"},
    {"Mustard Mood",
     "00FF0000FFFFFFFF00FFFF000099C6C8006262620000800000C0C0C000ABB72000BBE16A00D9D373000000FFFFFFFFFF"
     "0000FFFFFFFFFFFF"},
    {"Tomato Rhapsody",
     "00D6D66DFFFFFFFF00FFFFFF000404DB00FFFFFF000000800000FFFF0031B5CC003AB14D0097CC80000112E200000000"
     "0000FFFF00FFFF00"},
    {"Cucumber Paradise",
     "00800000FFFFFFFF008000000094B8270000FFFF00EEC41C00808000007ABB4F006488700086DF6C0080000000000000"
     "00808080000000FF"},
    {"Titanic Silence",
     "00800000FFFFFFFF0080000000C0C0C00040404000DDDFDB008080000097919100B3ACAC00CBC9C90068686800FF0000"
     "00FFFFFF000000FF"},
    {"Lilac Mist",
     "FFFFFFFFFFFFFFFFFFFFFFFF00F1C5C60049370C00EB7A9E00CD3A6A00E3C99DFFFFFFFF00C5B127FFFFFFFFFFFFFFFF"
     "00FFFF00"},
    {"Quillora Wind",
     "FFFFFFFFFFFFFFFFFFFFFFFF00E4DF0EFFFFFFFF0096833400FF000000DAC52C00B8AB34FFFFFFFFFFFFFFFFFFFFFFFF"
     "FFFFFFFFFFFFFFFF"},
    {"Sleepwalker's Fantasy",
     "00E4E4E40080000000908070000000000080808000484848008B8B8B00808080005B5B5B0091919100B3DEF500FFFFFF"},
    {"Arctic Kiss",
     "00000000FFFFFFFF00FF000000FCF3E40026151100F1C29400CD917E00FD8E8800E7BE3400FFFFFF00FD1C5400000000"
     "00C0C0C0FFFFFFFF"},
    {"Desert Soul",
     "00455EA5FFFFFFFF001313D700D1F8FC006800D000A4AA55FFFFFFFF00B7C0E100788CC700C9F3F5"},
    {"Shark Mouth",
     "00B12E79FFFFFFFF000000FF00D0CCB0000606FF00BFCCFDFFFFFFFF00D5ACB500FFFFFF007791F7FFFFFFFFFFFFFFFF"
     "FFFFFFFF00FFFF00"},
    {"Green Dream",
     "00000000FFFFFFFF0000000000E4FFD90080800000D2D1BDFFFFFFFF000BE005003AA63500FFFFFFFFFFFFFFFFFFFFFF"
     "FFFFFFFF000000FF"},
    {"Coconut Nature",
     "00FFCC9900CC99FF00FFFFFF0040008000DCABDE007B8E8100FFFFFF00007DC80000B1EC"},
    {"Last Day of Pompeii",
     "FFFFFFFFFFFFFFFF000000CA00ADB0CD002D2D5E00B0D8FFFFFFFFFF000E25F300DBFFFF00B1B7FE00C5254500000000"},
    {"Simply Pink",
     "003F4594FFFFFFFF00FF000000EBD7FF003D67E700B4B4CD001C768C0033BBFD00007AF400FFFFFF0000000000000000"},
    {"Plum Aroma",
     "00D9D9FF00FFFFCC0000FF00009E6F0C0011F10500C5B57E007B063500FF9C3900D96C0000EAD2C80000000000000000"},
};

void MakePrintScheme(TColorScheme& Scheme) {
  // Zero is a fixed black here, not a default, so these slots do not follow the display's window
  // text colour. The seven slots after them stay default.
  static const std::uint32_t print[7] = {0x00000000, 0xFFF1CDA8, 0x00000000, 0x00FFFFFF,
                                         0x00B0B0B0, 0x00808080, 0x00000000};
  for (int i = 0; i < SchemeColorCount; ++i)
    Scheme.Colors[i] = i < 7 ? static_cast<std::int32_t>(print[i]) : DefaultSchemeColor;
}

void TColorPalette::LoadScheme(const TColorScheme& Scheme) {
  // SetColor deletes the entry's brush, so a brush handle fetched earlier from this palette must
  // not be used after a load.
  for (int i = 0; i < SchemeColorCount; ++i) Entries[i].SetColor(Scheme.GetColor(i));
}

TColorManager::TColorManager() : ScreenPalette(std::make_unique<TColorPalette>()) {
  ScreenPalette->LoadScheme(TColorScheme());
  ActivePalette = ScreenPalette.get();
}

// Compares raw slots: a default slot and a fixed slot that resolve to the same colour count as
// different.
bool TColorManager::SchemesEqual(const TColorScheme& A, const TColorScheme& B) {
  for (int i = 0; i < SchemeColorCount; ++i)
    if (A.Colors[i] != B.Colors[i]) return false;
  return true;
}

void TColorManager::UseScreenColors() { ActivePalette = ScreenPalette.get(); }

void TColorManager::UsePrintColors() {
  if (!PrintPalette) {
    PrintPalette = std::make_unique<TColorPalette>();
    TColorScheme print;
    MakePrintScheme(print);
    PrintPalette->LoadScheme(print);
  }
  ActivePalette = PrintPalette.get();
}

void TColorManager::ApplyColorScheme(const TColorScheme& Current) {
  ScreenPalette->LoadScheme(Current);
  if (PrintPalette) {
    // This must be read before the reset, which leaves ActivePalette dangling if it was the print
    // palette. UsePrintColors then points it at the new palette, and the next line turns it back
    // if the screen was active.
    const bool printing = ActivePalette == PrintPalette.get();
    PrintPalette.reset();
    UsePrintColors();
    if (!printing) ActivePalette = ScreenPalette.get();
  }
  // Comes last so that the layout already finds the new palettes; with nothing installed, the step
  // is skipped.
  if (ColorServices().RelayoutAll) ColorServices().RelayoutAll();
}

TColorServices& ColorServices() {
  static TColorServices services;
  return services;
}

TPaletteColor::~TPaletteColor() {
  if (brush_) DeleteObject(brush_);
}

void TPaletteColor::SetColor(std::int32_t NewColor) {
  // The brush was made for the old colour, and GetBrush would go on returning it if it were kept.
  if (brush_) {
    DeleteObject(brush_);
    brush_ = nullptr;
  }
  Color = NewColor;
}

HBRUSH TPaletteColor::GetBrush() {
  if (!brush_) brush_ = CreateSolidBrush(static_cast<COLORREF>(Color) & 0xFFFFFF);
  return brush_;
}

std::string TColorManager::GetColorName(std::int32_t Color) {
  if (Color == autoColor) return "Auto";
  // A binary search over signed values, which relies on NamedColors being sorted by colour and
  // holding ColorNameCount entries.
  int lo = 0, hi = ColorNameCount - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const TNamedColor& named = NamedColors[static_cast<std::size_t>(mid)];
    const auto value = static_cast<std::int32_t>(named.Color);
    if (value == Color) return std::string(named.Name);
    if (value < Color) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  char buffer[48];
  // Red is the low byte: 0x00FF8000, if it has no name, gives "RGB(0,128,255)".
  std::snprintf(buffer, sizeof buffer, "RGB(%d,%d,%d)", Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
  return buffer;
}

TColorManager* GetColorManager() {
  // Never deleted, so pointers to it stay valid while static objects are destroyed at exit.
  static TColorManager* manager = new TColorManager();
  return manager;
}

