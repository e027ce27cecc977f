/*
 * Translates Windows locale identifiers to ICU locale names, code pages, font charsets and display
 * names, and ICU names back to identifiers. Nearly everything rests on one constant table sorted
 * by identifier: FindLcidInfo picks the entry, falling back to a relative of the same language,
 * and the small accessors read a column of it or hand its name to ICU. The default locales come
 * from the environment. The identifier derived from it is worked out once and kept, while the name
 * is read afresh on each request.
 */
#include "platform/nls/Lcid.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

namespace {

// Identifier, ICU locale, ANSI and OEM code page.
constexpr TLcidInfo kTable[] = {
    {1025, "ar_SA", 1256, 720},
    {1026, "bg_BG", 1251, 866},
    {1027, "ca_ES", 1252, 850},
    {1028, "zh_TW", 950, 950},
    {1029, "cs_CZ", 1250, 852},
    {1030, "da_DK", 1252, 850},
    {1031, "de_DE", 1252, 850},
    {1032, "el_GR", 1253, 737},
    {1033, "en_US", 1252, 437},
    {1034, "es_ES@collation=traditional", 1252, 850},
    {1035, "fi_FI", 1252, 850},
    {1036, "fr_FR", 1252, 850},
    {1037, "he_IL", 1255, 862},
    {1038, "hu_HU", 1250, 852},
    {1039, "is_IS", 1252, 850},
    {1040, "it_IT", 1252, 850},
    {1041, "ja_JP", 932, 932},
    {1042, "ko_KR", 949, 949},
    {1043, "nl_NL", 1252, 850},
    {1044, "nb_NO", 1252, 850},
    {1045, "pl_PL", 1250, 852},
    {1046, "pt_BR", 1252, 850},
    {1048, "ro_RO", 1250, 852},
    {1049, "ru_RU", 1251, 866},
    {1050, "hr_HR", 1250, 852},
    {1051, "sk_SK", 1250, 852},
    {1052, "sq_AL", 1250, 852},
    {1053, "sv_SE", 1252, 850},
    {1054, "th_TH", 874, 874},
    {1055, "tr_TR", 1254, 857},
    {1056, "ur_PK", 1256, 720},
    {1057, "id_ID", 1252, 850},
    {1058, "uk_UA", 1251, 866},
    {1059, "be_BY", 1251, 866},
    {1060, "sl_SI", 1250, 852},
    {1061, "et_EE", 1257, 775},
    {1062, "lv_LV", 1257, 775},
    {1063, "lt_LT", 1257, 775},
    {1064, "tg_TJ", 1251, 866},
    {1065, "fa_IR", 1256, 720},
    {1066, "vi_VN", 1258, 1258},
    {1067, "hy_AM", 0, 1},
    {1068, "az_Latn_AZ", 1254, 857},
    {1069, "eu_ES", 1252, 850},
    {1071, "mk_MK", 1251, 866},
    {1074, "tn_ZA", 1252, 850},
    {1076, "xh_ZA", 1252, 850},
    {1077, "zu_ZA", 1252, 850},
    {1078, "af_ZA", 1252, 850},
    {1079, "ka_GE", 0, 1},
    {1080, "fo_FO", 1252, 850},
    {1081, "hi_IN", 0, 1},
    {1082, "mt_MT", 1252, 850},
    {1083, "se_SE", 1252, 850},
    {1086, "ms_MY", 1252, 850},
    {1087, "kk_KZ", 1251, 866},
    {1088, "ky_KG", 1251, 866},
    {1089, "sw_KE", 1252, 850},
    {1090, "tk_TM", 1252, 850},
    {1091, "uz_Latn_UZ", 1254, 857},
    {1092, "tt_RU", 1251, 866},
    {1093, "bn_IN", 0, 1},
    {1094, "pa_IN", 0, 1},
    {1095, "gu_IN", 0, 1},
    {1096, "or_IN", 0, 1},
    {1097, "ta_IN", 0, 1},
    {1098, "te_IN", 0, 1},
    {1099, "kn_IN", 0, 1},
    {1100, "ml_IN", 0, 1},
    {1101, "as_IN", 0, 1},
    {1102, "mr_IN", 0, 1},
    {1103, "sa_IN", 0, 1},
    {1104, "mn_MN", 1251, 866},
    {1105, "bo_CN", 0, 1},
    {1106, "cy_GB", 1252, 850},
    {1107, "km_KH", 0, 1},
    {1108, "lo_LA", 0, 1},
    {1110, "gl_ES", 1252, 850},
    {1111, "kok_IN", 0, 1},
    {1114, "syr_SY", 0, 1},
    {1115, "si_LK", 0, 1},
    {1117, "iu_Cans_CA", 0, 1},
    {1118, "am_ET", 0, 1},
    {1121, "ne_NP", 0, 1},
    {1122, "fy_NL", 1252, 850},
    {1123, "ps_AF", 1256, 720},
    {1124, "fil_PH", 1252, 850},
    {1125, "dv_MV", 0, 1},
    {1128, "ha_NG", 1252, 850},
    {1130, "yo_NG", 1252, 850},
    {1131, "qu_BO", 1252, 850},
    {1142, "la", 1252, 850},
    {1144, "ii_CN", 0, 1},
    {1152, "ug_CN", 1256, 720},
    {1153, "mi_NZ", 1252, 850},
    {2049, "ar_IQ", 1256, 720},
    {2052, "zh_CN", 936, 936},
    {2055, "de_CH", 1252, 850},
    {2057, "en_GB", 1252, 850},
    {2058, "es_MX", 1252, 850},
    {2060, "fr_BE", 1252, 850},
    {2064, "it_CH", 1252, 850},
    {2067, "nl_BE", 1252, 850},
    {2068, "nn_NO", 1252, 850},
    {2070, "pt_PT", 1252, 850},
    {2074, "sr_Latn_RS", 1250, 852},
    {2077, "sv_FI", 1252, 850},
    {2080, "ur_IN", 1256, 720},
    {2092, "az_Cyrl_AZ", 1251, 866},
    {2108, "ga_IE", 1252, 850},
    {2110, "ms_BN", 1252, 850},
    {2115, "uz_Cyrl_UZ", 1251, 866},
    {2128, "mn_Mong_CN", 0, 1},
    {2129, "dz_BT", 0, 1},
    {2143, "kab_DZ", 1252, 850},
    {2155, "qu_EC", 1252, 850},
    {3073, "ar_EG", 1256, 720},
    {3076, "zh_HK", 950, 950},
    {3079, "de_AT", 1252, 850},
    {3081, "en_AU", 1252, 850},
    {3082, "es_ES", 1252, 850},
    {3084, "fr_CA", 1252, 850},
    {3098, "sr_Cyrl_RS", 1251, 866},
    {3179, "qu_PE", 1252, 850},
    {4097, "ar_LY", 1256, 720},
    {4100, "zh_SG", 936, 936},
    {4103, "de_LU", 1252, 850},
    {4105, "en_CA", 1252, 850},
    {4106, "es_GT", 1252, 850},
    {4108, "fr_CH", 1252, 850},
    {4122, "hr_BA", 1250, 852},
    {5121, "ar_DZ", 1256, 720},
    {5124, "zh_MO", 950, 950},
    {5127, "de_LI", 1252, 850},
    {5129, "en_NZ", 1252, 850},
    {5130, "es_CR", 1252, 850},
    {5132, "fr_LU", 1252, 850},
    {6145, "ar_MA", 1256, 720},
    {6153, "en_IE", 1252, 850},
    {6154, "es_PA", 1252, 850},
    {6156, "fr_MC", 1252, 850},
    {7169, "ar_TN", 1256, 720},
    {7177, "en_ZA", 1252, 850},
    {7178, "es_DO", 1252, 850},
    {8193, "ar_OM", 1256, 720},
    {8201, "en_JM", 1252, 850},
    {8202, "es_VE", 1252, 850},
    {9217, "ar_YE", 1256, 720},
    {9225, "en_029", 1252, 850},
    {9226, "es_CO", 1252, 850},
    {10241, "ar_SY", 1256, 720},
    {10249, "en_BZ", 1252, 850},
    {10250, "es_PE", 1252, 850},
    {11265, "ar_JO", 1256, 720},
    {11273, "en_TT", 1252, 850},
    {11274, "es_AR", 1252, 850},
    {12289, "ar_LB", 1256, 720},
    {12297, "en_ZW", 1252, 850},
    {12298, "es_EC", 1252, 850},
    {13313, "ar_KW", 1256, 720},
    {13321, "en_PH", 1252, 850},
    {13322, "es_CL", 1252, 850},
    {14337, "ar_AE", 1256, 720},
    {14346, "es_UY", 1252, 850},
    {15361, "ar_BH", 1256, 720},
    {15370, "es_PY", 1252, 850},
    {16385, "ar_QA", 1256, 720},
    {16393, "en_IN", 1252, 850},
    {16394, "es_BO", 1252, 850},
    {17417, "en_MY", 1252, 850},
    {17418, "es_SV", 1252, 850},
    {18441, "en_SG", 1252, 850},
    {18442, "es_HN", 1252, 850},
    {19466, "es_NI", 1252, 850},
    {20490, "es_PR", 1252, 850},
    {21514, "es_US", 1252, 850},
};

struct CharsetCodePage {
  BYTE charset;
  UINT codePage;
};

// Answer of LcidCharset when no entry or no ANSI code page is known. It is not in the table below,
// so it has no code page of its own.
constexpr BYTE kDefaultCharset = 1;

// Each charset and each code page appears once, so the lookups in both directions undo each other.
// A new row that repeats either value would be hidden behind the earlier one in that direction.
constexpr CharsetCodePage kCharsets[] = {
    {0, 1252},   /* ANSI */       {238, 1250}, /* East Europe */ {204, 1251}, /* Russian */
    {161, 1253}, /* Greek */      {162, 1254}, /* Turkish */     {177, 1255}, /* Hebrew */
    {178, 1256}, /* Arabic */     {186, 1257}, /* Baltic */      {163, 1258}, /* Vietnamese */
    {222, 874},  /* Thai */       {128, 932},  /* Shift JIS */   {134, 936},  /* GB 2312 */
    {129, 949},  /* Hangul */     {136, 950},  /* Big5 */        {130, 1361}, /* Johab */
    {77, 10000}, /* Mac */        {2, 42},     /* Symbol */      {255, 437},  /* OEM */
};

// The first variable that names a real locale wins. An empty value, "C", "POSIX" or "C.UTF-8" does
// not end the search but passes it on to the next variable.
std::string ProcessLocale() {
  for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v && std::strcmp(v, "C") != 0 && std::strcmp(v, "POSIX") != 0 && std::strncmp(v, "C.", 2) != 0) {
      std::string s(v);
      // Cuts the encoding and the modifier, so "de_DE.UTF-8" becomes "de_DE".
      auto cut = s.find_first_of(".@");
      if (cut != std::string::npos) s.resize(cut);
      return s;
    }
  }
  return "en_US";
}

// Drops the ICU keywords: "es_ES@collation=traditional" becomes "es_ES". Names are compared and
// displayed in this form.
std::string BaseName(const char* icu) {
  std::string s(icu);
  auto at = s.find('@');
  if (at != std::string::npos) s.resize(at);
  return s;
}

std::string ToUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

// The span views a constant array that lives as long as the program, so callers may keep it.
// Entries are in ascending order of identifier.
std::span<const TLcidInfo> LcidTable() { return kTable; }

// Tries ever looser matches: the exact name, the likely region, then the language alone. Returns 0
// when the name is empty or its language is not in the table. The comparison is case-sensitive,
// and "en-US" is accepted as "en_US".
LCID IcuLocaleToLcid(const std::string& name) {
  std::string n = name;
  std::replace(n.begin(), n.end(), '-', '_');
  auto at = n.find_first_of(".@");
  if (at != std::string::npos) n.resize(at);
  if (n.empty()) return 0;
  // Entries 1034 and 3082 both reduce to "es_ES"; the scan goes upwards, so that name gives 1034.
  for (const auto& e : kTable)
    if (BaseName(e.IcuLocale) == n) return e.Id;
  // A name without a region: the region where the language is most at home
  // ("zh" is "zh_CN", "pt" is "pt_BR").
  {
    char full[ULOC_FULLNAME_CAPACITY], language[ULOC_LANG_CAPACITY], country[ULOC_COUNTRY_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    // ICU fills in the missing parts, and only language and country are kept. A script in the name
    // therefore drops out: "zh_Hant_TW" is not in the table, but "zh_TW" is and gives 1028.
    uloc_addLikelySubtags(n.c_str(), full, sizeof full, &status);
    uloc_getLanguage(full, language, sizeof language, &status);
    uloc_getCountry(full, country, sizeof country, &status);
    // ICU calls do nothing once the status holds a failure, so this one check covers all three,
    // and country is not read unless it was filled.
    if (U_SUCCESS(status) && *country) {
      const std::string likely = std::string(language) + "_" + country;
      for (const auto& e : kTable)
        if (BaseName(e.IcuLocale) == likely) return e.Id;
    }
  }
  // The language alone: the entry whose sublanguage is 1 (the language's home).
  std::string lang = n.substr(0, n.find('_'));
  LCID best = 0;
  for (const auto& e : kTable) {
    std::string el = BaseName(e.IcuLocale);
    el = el.substr(0, el.find('_'));
    if (el != lang) continue;
    // The bits above the low ten are the sublanguage. "de_BE" has no entry and ends at 1031, where
    // 1031 >> 10 is 1. A language without such an entry keeps its first one, as "ga" does with
    // 2108.
    if (best == 0 || (e.Id >> 10) == 1) best = e.Id;
    if ((e.Id >> 10) == 1) break;
  }
  return best;
}

// Worked out on the first call and kept for the life of the process, so later changes to the
// environment are not seen here. A locale the table cannot place becomes 1033.
LCID UserDefaultLcid() {
  static const LCID id = [] {
    LCID l = IcuLocaleToLcid(ProcessLocale());
    return l ? l : 1033;
  }();
  return id;
}

// Returns a pointer into the constant table, or null when no entry shares the language. The entry
// may belong to another region than the one asked for, so its Id can differ from the argument.
const TLcidInfo* FindLcidInfo(LCID locale) {
  // Zero and the two default identifiers stand for the user's locale. They must be replaced before
  // the search, as none of them is in the table.
  if (locale == 0x0400 || locale == 0x0800 || locale == 0) locale = UserDefaultLcid();
  locale &= 0xFFFF;  // the sort identifier is not part of the entry
  // The binary search needs the table in ascending order of Id; a row added out of place could
  // make exact matches fail.
  const auto* it = std::lower_bound(std::begin(kTable), std::end(kTable), locale,
                                    [](const TLcidInfo& e, LCID id) { return e.Id < id; });
  if (it != std::end(kTable) && it->Id == locale) return it;
  // The low ten bits are the language. 6151 has no entry; its language is 7, and 7 | 0x400 is
  // 1031, so it is served by "de_DE".
  const LCID primary = locale & 0x3FF;
  if (primary == 0) return nullptr;
  // Sublanguage 1 first, then any entry of the language.
  for (const auto& e : kTable)
    if (e.Id == (primary | 0x400)) return &e;
  // Reached by languages listed only under another sublanguage: 1084 is not in the table, so
  // language 60 ends at 2108.
  for (const auto& e : kTable)
    if ((e.Id & 0x3FF) == primary) return &e;
  return nullptr;
}

// The name keeps its ICU keywords, so 1034 asks for the traditional Spanish collation and 3082
// does not. An unknown identifier gives an empty name.
std::string LcidToIcuLocale(LCID locale) {
  // The defaults give the environment's own name, even if the table has no entry for it.
  if (locale == 0x0400 || locale == 0x0800) return ProcessLocale();
  // Must come before the lookup, which would take 0 for the user's default locale.
  if (locale == 0 || locale == 0x7F) return "";
  const TLcidInfo* e = FindLcidInfo(locale);
  return e ? e->IcuLocale : "";
}

UINT LcidAnsiCodePage(LCID locale) {
  if (locale == 0x7F) return 1252;
  const TLcidInfo* e = FindLcidInfo(locale);
  // Languages without an ANSI code page hold 0 in the table, such as 1081, and get 1252, as
  // unknown locales do.
  return e && e->AnsiCodePage ? e->AnsiCodePage : 1252;
}

UINT LcidOemCodePage(LCID locale) {
  if (locale == 0x7F) return 437;
  const TLcidInfo* e = FindLcidInfo(locale);
  // Both 0 and 1 mean that the entry names no real OEM code page; the entries without an ANSI one
  // hold 1 here.
  return e && e->OemCodePage > 1 ? e->OemCodePage : 437;
}

// On failure charset is left as it was, which LcidCharset relies on to keep its default.
bool CodePageToCharsetInfo(UINT codePage, BYTE& charset) {
  for (const auto& c : kCharsets)
    if (c.codePage == codePage) {
      charset = c.charset;
      return true;
    }
  return false;
}

// The reverse lookup; codePage is likewise left untouched when the charset is not listed.
bool CharsetToCodePageInfo(BYTE charset, UINT& codePage) {
  for (const auto& c : kCharsets)
    if (c.charset == charset) {
      codePage = c.codePage;
      return true;
    }
  return false;
}

BYTE LcidCharset(LCID locale) {
  const TLcidInfo* e = FindLcidInfo(locale);
  BYTE cs = kDefaultCharset;
  // Tests the table's own column instead of calling LcidAnsiCodePage, whose fallback to 1252 would
  // turn 1081 into charset 0 instead of the default 1. With a real code page the charset follows
  // from it: 1028 has 950 and gives 136.
  if (e && e->AnsiCodePage && CodePageToCharsetInfo(e->AnsiCodePage, cs)) return cs;
  return kDefaultCharset;
}

// Language and region in English, as "German (Germany)" for 1031; empty when the lookup finds
// nothing. An identifier served by a relative's entry gets that relative's name.
std::string LcidEnglishName(LCID locale) {
  const TLcidInfo* e = FindLcidInfo(locale);
  if (!e) return {};
  icu::UnicodeString u;
  // Without the keywords the collation stays out of the name, so 1034 and 3082 read the same.
  icu::Locale(BaseName(e->IcuLocale).c_str()).getDisplayName(icu::Locale::getEnglish(), u);
  return ToUtf8(u);
}

std::string LcidNativeName(LCID locale) {
  const TLcidInfo* e = FindLcidInfo(locale);
  if (!e) return {};
  icu::Locale l(BaseName(e->IcuLocale).c_str());
  icu::UnicodeString u;
  // The locale is both the subject and the language of display, so 1031 names itself in German.
  l.getDisplayName(l, u);
  return ToUtf8(u);
}

// Leaves the region out: 1031 and 2055 both give "German".
std::string LcidEnglishLanguageName(LCID locale) {
  const TLcidInfo* e = FindLcidInfo(locale);
  if (!e) return {};
  icu::UnicodeString u;
  icu::Locale(BaseName(e->IcuLocale).c_str()).getDisplayLanguage(icu::Locale::getEnglish(), u);
  return ToUtf8(u);
}

// The language's name in that language itself, without the region: "Deutsch" for 1031. Like the
// other names it is UTF-8, and empty for an unknown locale.
std::string LcidNativeLanguageName(LCID locale) {
  const TLcidInfo* e = FindLcidInfo(locale);
  if (!e) return {};
  icu::Locale l(BaseName(e->IcuLocale).c_str());
  icu::UnicodeString u;
  l.getDisplayLanguage(l, u);
  return ToUtf8(u);
}
