// The Windows language of each XKB layout.
#include <string_view>

#include <unicode/uloc.h>

#include "platform/keyboard/Keyboard.h"

namespace {

// Maps an XKB layout name and variant to a Windows language id, in up to three steps that end at
// the first hit. XkbLayoutLanguage scans kLanguages for the exact variant, then falls back on the
// layout's row with an empty variant, then asks ICU to read the layout name as a locale. When none
// of these answers, the result is US English, so a caller gets a usable id for an empty or unknown
// name too.
struct LayoutLanguage {
  std::string_view layout;
  std::string_view variant;  // empty: any variant without an entry of its own
  WORD lang;
};

// XKB layouts are mostly named by country; each gets the language Windows
// files the country's standard layout under.
constexpr LayoutLanguage kLanguages[] = {
    {"af", "", 0x048C},   {"al", "", 0x041C},   {"am", "", 0x042B},   {"ara", "", 0x0401},
    {"at", "", 0x0C07},   {"au", "", 0x0C09},   {"az", "", 0x042C},   {"ba", "", 0x141A},
    {"bd", "", 0x0845},   {"be", "", 0x080C},   {"bg", "", 0x0402},   {"br", "", 0x0416},
    {"bt", "", 0x0C51},   {"by", "", 0x0423},   {"ca", "eng", 0x1009}, {"ca", "", 0x0C0C},
    {"ch", "fr", 0x100C}, {"ch", "fr_nodeadkeys", 0x100C}, {"ch", "", 0x0807},
    {"cn", "", 0x0804},   {"cz", "", 0x0405},   {"de", "", 0x0407},   {"dk", "", 0x0406},
    {"dz", "", 0x1401},   {"ee", "", 0x0425},   {"eg", "", 0x0C01},   {"es", "cat", 0x0403},
    {"es", "", 0x0C0A},   {"et", "", 0x045E},   {"fi", "", 0x040B},   {"fo", "", 0x0438},
    {"fr", "", 0x040C},   {"gb", "", 0x0809},   {"ge", "", 0x0437},   {"gr", "", 0x0408},
    {"hr", "", 0x041A},   {"hu", "", 0x040E},   {"id", "", 0x0421},   {"ie", "", 0x1809},
    {"il", "", 0x040D},   {"in", "", 0x0439},   {"iq", "", 0x0801},   {"ir", "", 0x0429},
    {"is", "", 0x040F},   {"it", "", 0x0410},   {"jp", "", 0x0411},   {"ke", "", 0x0441},
    {"kg", "", 0x0440},   {"kh", "", 0x0453},   {"kr", "", 0x0412},   {"kz", "", 0x043F},
    {"la", "", 0x0454},   {"latam", "", 0x080A}, {"lk", "", 0x045B},  {"lt", "", 0x0427},
    {"lv", "", 0x0426},   {"ma", "", 0x1801},   {"md", "", 0x0818},   {"me", "", 0x2C1A},
    {"mk", "", 0x042F},   {"mm", "", 0x0455},   {"mn", "", 0x0450},   {"mt", "", 0x043A},
    {"mv", "", 0x0465},   {"my", "", 0x043E},   {"ng", "", 0x0468},   {"nl", "", 0x0413},
    {"no", "", 0x0414},   {"np", "", 0x0461},   {"nz", "", 0x1409},   {"ph", "", 0x0464},
    {"pk", "", 0x0420},   {"pl", "", 0x0415},   {"pt", "", 0x0816},   {"ro", "", 0x0418},
    {"rs", "latin", 0x241A}, {"rs", "latinyz", 0x241A}, {"rs", "", 0x281A},
    {"ru", "", 0x0419},   {"se", "", 0x041D},   {"si", "", 0x0424},   {"sk", "", 0x041B},
    {"sn", "", 0x0488},   {"sy", "", 0x045A},   {"th", "", 0x041E},   {"tj", "", 0x0428},
    {"tm", "", 0x0442},   {"tr", "", 0x041F},   {"tw", "", 0x0404},   {"tz", "", 0x0441},
    {"ua", "", 0x0422},   {"us", "", 0x0409},   {"uz", "", 0x0443},   {"vn", "", 0x042A},
    {"za", "", 0x1C09},
};

}  // namespace

WORD XkbLayoutLanguage(const XkbLayoutName& name) {
  const LayoutLanguage* any = nullptr;
  for (const auto& e : kLanguages) {
    if (e.layout != name.Layout) continue;
    // Variants match whole, not by prefix: "ca" with "eng" gives 0x1009, while "ch" with "fr_mac"
    // matches neither French row and ends at the general 0x0807.
    if (!e.variant.empty() && e.variant == name.Variant) return e.lang;
    // Only remembered, not returned, because a row for the exact variant may still follow. This
    // keeps the result independent of whether the general row stands before or after the special
    // ones.
    if (e.variant.empty() && any == nullptr) any = &e;
  }
  if (any) return any->lang;
  // Some layouts are named by language ("epo", "cm"...): ICU knows a few of them.
  if (!name.Layout.empty()) {
    std::uint32_t lcid = uloc_getLCID(name.Layout.c_str());
    // The low ten bits of a Windows language id are the primary language. Zero there names no
    // language, so such an answer is passed over. The cast keeps the low 16 bits and drops the
    // sort order above them.
    if (lcid != 0 && (lcid & 0x3FF) != 0) return static_cast<WORD>(lcid & 0xFFFF);
  }
  return 0x0409;
}
