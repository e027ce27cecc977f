#include "platform/nls/Lcid.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

struct PrimaryLanguage {
  WORD primary;       // low 10 bits of a language identifier
  const char* icu;    // ICU language (and usual region)
  UINT ansiCodePage;
};

// Primary languages with their most common locale and ANSI code page.
constexpr std::array<PrimaryLanguage, 40> kPrimary = {{
    {0x01, "ar_SA", 1256}, {0x02, "bg_BG", 1251}, {0x03, "ca_ES", 1252}, {0x04, "zh_CN", 936},
    {0x05, "cs_CZ", 1250}, {0x06, "da_DK", 1252}, {0x07, "de_DE", 1252}, {0x08, "el_GR", 1253},
    {0x09, "en_US", 1252}, {0x0A, "es_ES", 1252}, {0x0B, "fi_FI", 1252}, {0x0C, "fr_FR", 1252},
    {0x0D, "he_IL", 1255}, {0x0E, "hu_HU", 1250}, {0x0F, "is_IS", 1252}, {0x10, "it_IT", 1252},
    {0x11, "ja_JP", 932},  {0x12, "ko_KR", 949},  {0x13, "nl_NL", 1252}, {0x14, "nb_NO", 1252},
    {0x15, "pl_PL", 1250}, {0x16, "pt_BR", 1252}, {0x18, "ro_RO", 1250}, {0x19, "ru_RU", 1251},
    {0x1A, "hr_HR", 1250}, {0x1B, "sk_SK", 1250}, {0x1C, "sq_AL", 1250}, {0x1D, "sv_SE", 1252},
    {0x1E, "th_TH", 874},  {0x1F, "tr_TR", 1254}, {0x22, "uk_UA", 1251}, {0x23, "be_BY", 1251},
    {0x24, "sl_SI", 1250}, {0x25, "et_EE", 1257}, {0x26, "lv_LV", 1257}, {0x27, "lt_LT", 1257},
    {0x2A, "vi_VN", 1258}, {0x2D, "eu_ES", 1252}, {0x36, "af_ZA", 1252}, {0x3E, "ms_MY", 1252},
}};

struct FullLocale {
  LCID id;
  const char* icu;
};

// Locales whose region differs from the primary language's usual one.
constexpr std::array<FullLocale, 16> kFull = {{
    {0x0809, "en_GB"}, {0x0C09, "en_AU"}, {0x1009, "en_CA"}, {0x1409, "en_NZ"},
    {0x0807, "de_CH"}, {0x0C07, "de_AT"}, {0x080C, "fr_BE"}, {0x0C0C, "fr_CA"},
    {0x100C, "fr_CH"}, {0x080A, "es_MX"}, {0x0C0A, "es_ES"}, {0x0816, "pt_PT"},
    {0x0813, "nl_BE"}, {0x0404, "zh_TW"}, {0x0C04, "zh_HK"}, {0x081D, "sv_FI"},
}};

std::string ProcessLocale() {
  for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v && std::strcmp(v, "C") != 0 && std::strcmp(v, "POSIX") != 0 &&
        std::strncmp(v, "C.", 2) != 0) {
      std::string s(v);
      auto cut = s.find_first_of(".@");
      if (cut != std::string::npos) s.resize(cut);
      return s;
    }
  }
  return "en_US";
}

}  // namespace

std::string LcidToIcuLocale(LCID locale) {
  if (locale == 0x0400 || locale == 0x0800) return ProcessLocale();
  if (locale == 0 || locale == 0x7F) return "";
  for (const auto& f : kFull)
    if (f.id == locale) return f.icu;
  WORD primary = locale & 0x3FF;
  for (const auto& p : kPrimary)
    if (p.primary == primary) return p.icu;
  return "";
}

UINT LcidAnsiCodePage(LCID locale) {
  if (locale == 0x0400 || locale == 0x0800 || locale == 0 || locale == 0x7F) return 1252;
  WORD primary = locale & 0x3FF;
  if (locale == 0x0404 || locale == 0x0C04) return 950;
  for (const auto& p : kPrimary)
    if (p.primary == primary) return p.ansiCodePage;
  return 1252;
}
