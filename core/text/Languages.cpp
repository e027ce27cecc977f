/*
 * Turns Windows language ids into names through ICU, keeps the list of recently used languages and
 * maps characters between keyboard layouts. GetLangManager builds one shared manager on its first
 * call: it fills the name list, then the history from the functions stored by SetLangHistorySource
 * and SetLangCheckerLanguages, so these must be set before that call to affect it. The layout half
 * builds on the language half, since each TLayout asks GetLangManager for its language name. The
 * layout manager starts empty and has to be filled with LoadLayouts.
 */
#include "core/text/Languages.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/text/ProofingHooks.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"
#include "platform/nls/Nls.h"

namespace {

constexpr std::int32_t kLastPrimary = 146;
constexpr std::int32_t kLatin = 1142;  // primary 118, sublanguage 1

// The sublanguage sits above the ten bits of the primary language: primary 118 and sublanguage 1
// give 1024 + 118 = 1142, the value of kLatin.
std::int32_t MakeLangId(std::int32_t primary, std::int32_t sub) { return (sub << 10) | primary; }

// The ICU locale of a language id when the system knows exactly that id: the
// program's locale table first, ICU's table of Windows ids for the rest.
std::string ExactLocale(std::int32_t lang) {
  std::string name = LcidToIcuLocale(static_cast<LCID>(lang));
  // ICU can answer an id with the locale of a related one, so a name counts only when it maps back
  // to the same id. Without the round trip one language could be listed under several ids.
  if (!name.empty() && uloc_getLCID(name.c_str()) == static_cast<std::uint32_t>(lang)) return name;
  char buffer[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = uloc_getLocaleForLCID(static_cast<std::uint32_t>(lang), buffer, sizeof buffer, &status);
  // A length equal to the buffer size is only a warning in ICU, not a failure, but leaves the text
  // without its terminating zero.
  if (U_FAILURE(status) || length <= 0 || length >= static_cast<int32_t>(sizeof buffer)) return {};
  if (uloc_getLCID(buffer) != static_cast<std::uint32_t>(lang)) return {};
  return buffer;
}

// Names the system gives differently from ICU's display names: sort orders
// and former countries that ICU would name like others, and a language ICU
// has no English name for.
struct NameOverride {
  std::int32_t lang;
  const char* name;
};
constexpr NameOverride kNameOverrides[] = {
    {0x040A, "Spanish (Spain, Traditional Sort)"},
    {0x0C0A, "Spanish (Spain, International Sort)"},
    {0x081A, "Serbian (Latin, Serbia and Montenegro (Former))"},
    {0x0C1A, "Serbian (Cyrillic, Serbia and Montenegro (Former))"},
    {0x0486, "K'iche (Guatemala)"},
};

// UTF-16 text in the ANSI code page; a letter the code page lacks loses its
// accents ("Māori" becomes "Maori").
std::string ToAnsi(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) nfd = nullptr;
  auto convert = [](const icu::UnicodeString& s, bool& lost) {
    lost = false;
    return WideToAnsi(std::u16string_view(s.getBuffer(), static_cast<std::size_t>(s.length())), CP_ACP, &lost);
  };
  std::string out;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    const icu::UnicodeString one(c);
    bool lost = false;
    std::string converted = convert(one, lost);
    if (lost && nfd != nullptr) {
      UErrorCode normalizeStatus = U_ZERO_ERROR;
      const icu::UnicodeString decomposed = nfd->normalize(one, normalizeStatus);
      if (U_SUCCESS(normalizeStatus) && !decomposed.isEmpty()) {
        bool baseLost = false;
        // The first code point of the decomposition is the base letter: U+0101 splits into "a" and
        // U+0304, and "a" is kept. When the base is lost too, the first conversion stands.
        std::string base = convert(icu::UnicodeString(decomposed.char32At(0)), baseLost);
        if (!baseLost) converted = base;
      }
    }
    out += converted;
  }
  return out;
}

// ---- history source ---------------------------------------------------------

TLangHistorySource& HistorySource() {
  static TLangHistorySource source;
  return source;
}

std::unique_ptr<TLangManager>& LangManagerHolder() {
  static std::unique_ptr<TLangManager> holder;
  return holder;
}

// Character sets of the ANSI code pages.
std::int32_t CharsetOfCodePage(UINT codePage) {
  switch (codePage) {
    case 1252: return 0;    // ANSI
    case 932: return 128;   // Shift JIS
    case 949: return 129;   // Hangul
    case 1361: return 130;  // Johab
    case 936: return 134;   // GB 2312
    case 950: return 136;   // Big5
    case 1253: return 161;  // Greek
    case 1254: return 162;  // Turkish
    case 1258: return 163;  // Vietnamese
    case 1255: return 177;  // Hebrew
    case 1256: return 178;  // Arabic
    case 1257: return 186;  // Baltic
    case 1251: return 204;  // Russian
    case 874: return 222;   // Thai
    case 1250: return 238;  // Eastern Europe
    default: return 0;
  }
}

}  // namespace

// ---- system names -----------------------------------------------------------------

std::string SystemLanguageName(std::int32_t lang) {
  if (lang <= 0 || lang > 0xFFFF) return {};
  for (const auto& o : kNameOverrides)
    if (o.lang == lang) return o.name;
  std::string locale = ExactLocale(lang);
  if (locale.empty()) return {};
  icu::Locale loc(locale.c_str());
  icu::UnicodeString language;
  loc.getDisplayLanguage(icu::Locale::getEnglish(), language);
  // ICU answers with the code itself for a language it cannot name.
  if (language.isEmpty() || language == icu::UnicodeString::fromUTF8(loc.getLanguage())) return {};
  icu::UnicodeString display;
  loc.getDisplayName(icu::Locale::getEnglish(), display);
  static const icu::UnicodeString world(u" (world)");
  // Region 001 shows up as this suffix; cutting it turns "X (world)" into plain "X".
  if (display.endsWith(world)) display.truncate(display.length() - world.length());
  return ToAnsi(display);
}

std::int32_t UserDefaultLanguage() {
  // An id with a sublanguage, not one of a group of languages (sublanguages
  // 30 and 31, such as 0x7C1A for all Serbian).
  auto isLanguageId = [](std::uint32_t lcid) { return lcid <= 0xFFFF && (lcid >> 10) >= 1 && (lcid >> 10) < 30; };
  const std::string locale = LcidToIcuLocale(LOCALE_USER_DEFAULT);
  std::uint32_t lcid = locale.empty() ? 0 : uloc_getLCID(locale.c_str());
  if (!isLanguageId(lcid) && !locale.empty()) {
    // A locale without a region ("de"): the language's usual one ("de_DE").
    char full[ULOC_FULLNAME_CAPACITY], language[ULOC_LANG_CAPACITY], country[ULOC_COUNTRY_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_addLikelySubtags(locale.c_str(), full, sizeof full, &status);
    uloc_getLanguage(full, language, sizeof language, &status);
    uloc_getCountry(full, country, sizeof country, &status);
    // The ICU calls share one status and do nothing once it has failed, so a single check covers
    // all three. For "de" the full name is "de_Latn_DE"; if that gives no usable id, the name
    // without the script, "de_DE", is tried.
    lcid = U_SUCCESS(status) ? uloc_getLCID(full) : 0;
    if (U_SUCCESS(status) && !isLanguageId(lcid)) lcid = uloc_getLCID((std::string(language) + "_" + country).c_str());
  }
  return isLanguageId(lcid) ? static_cast<std::int32_t>(lcid) : 1033;
}

// ---- TLangManager ------------------------------------------------------------------

void TLangManager::LoadLanguages() {
  Languages.Clear();
  Languages.SetSorted(false);
  for (std::int32_t primary = 1; primary <= kLastPrimary; ++primary) {
    if (primary == 127) continue;
    for (std::int32_t sub = 1; sub < 64; ++sub) {
      const std::int32_t lang = MakeLangId(primary, sub);
      std::string name = SystemLanguageName(lang);
      if (name.empty()) {
        // Latin is listed even when the system has no name for it; its other sublanguages are then
        // skipped.
        if (lang == kLatin) {
          Languages.AddObject("Latin", reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(lang)));
          break;
        }
        // A missing sublanguage 1 does not end a primary language, since 2 may still have a name;
        // a later gap does.
        if (sub == 1) continue;
        break;
      }
      // The object slot carries the id itself, cast to a pointer, so it must not be dereferenced
      // or freed as an object.
      Languages.AddObject(name, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(lang)));
    }
  }
  Languages.SetSorted(true);
}

void TLangManager::GetLanguageName(std::int32_t lang, std::string& name) const {
  if (lang == LangNotSet || lang == LangNone) {
    name = "<none>";
    return;
  }
  for (std::int32_t i = 0; i < Languages.Count; ++i) {
    if (reinterpret_cast<std::intptr_t>(Languages.GetObject(i)) == lang) {
      name = Languages.Ref(i);
      return;
    }
  }
  name = FormatMessage("<Another language (ID: %d)>", lang);
}

std::string TLangManager::GetLanguageName(std::int32_t lang) const {
  std::string name;
  GetLanguageName(lang, name);
  return name;
}

TLangServices& LangServices() {
  static TLangServices services;
  return services;
}

void TLangManager::DrawLanguageItem(std::int32_t lang, TCanvas* canvas, bool separator, const RECT& rect) const {
  constexpr std::int32_t margin = 3;
  canvas->FillRect(rect);
  const std::int32_t height = rect.bottom - rect.top;
  std::int32_t x = rect.left + margin;
  // The glyph's column is kept for every language, so that the names line up
  // whether or not a language has a spellchecker.
  if (LangServices().DrawSharedGlyph) {
    TBitmap glyph;
    // The glyph is fetched even for a language without a checker, because its width decides where
    // the name starts.
    LangServices().DrawSharedGlyph(SpellcheckerGlyph, glyph, canvas->Brush->ReadColor());
    if (SpellcheckHasChecker(lang))
      canvas->Draw(x, rect.top + (height - glyph.GetHeight()) / 2, &glyph);
    x += glyph.GetWidth() + margin;
  }
  const std::string name = GetLanguageName(lang);
  canvas->TextOut(x, rect.top + (height - canvas->MeasureTextHeight(name)) / 2, name);
  if (separator) {
    const TColor penColor = canvas->Pen->ReadColor();
    const std::int32_t penWidth = canvas->Pen->ReadWidth();
    canvas->Pen->WriteColor(canvas->Font->Color);
    canvas->Pen->WriteWidth(1);
    for (const std::int32_t row : {rect.bottom - 3, rect.bottom - 1}) {
      canvas->MoveTo(rect.left, row);
      canvas->LineTo(rect.right, row);
    }
    canvas->Pen->WriteColor(penColor);
    canvas->Pen->WriteWidth(penWidth);
  }
}

void TLangManager::AddToHistory(std::int32_t lang) {
  // Existing entries of the language are removed first, so choosing a listed language moves it
  // instead of repeating it: adding 1036 to 1033, 1031, 1036 gives 1036, 1033, 1031. Running
  // backwards keeps a deletion from shifting items still to be checked.
  for (std::int32_t i = History.Count - 1; i >= 0; --i)
    if (History.GetInt(i) == lang) History.DeleteAt(i);
  History.InsertItem(0, reinterpret_cast<TListItem>(static_cast<std::intptr_t>(lang)));
  if (History.Count > LangHistoryLength) History.Resize(LangHistoryLength);
}

std::string LangHistoryValueName(std::int32_t index) { return std::string(1, static_cast<char>('A' + index)); }

void TLangManager::LoadHistory(const TLangHistoryRead& read,
                               const std::function<std::vector<std::int32_t>()>& checkerLanguages) {
  History.Clear();
  const std::int32_t userLang = UserDefaultLanguage();
  // The default -1 lies below the minimum 0, so it can only mean that no count is stored. A stored
  // 0 is different: it gives an empty history.
  const std::int32_t count = read ? read("Count", 0, -1, LangHistoryLength) : -1;
  if (count >= 0) {
    // Read from the last item to the first because AddToHistory puts each in front: a count of 3
    // reads C, B, A and leaves A foremost. An absent item reads as the user's language, and
    // repeated languages collapse into one entry.
    for (std::int32_t i = std::min(count, LangHistoryLength) - 1; i >= 0; --i)
      AddToHistory(read(LangHistoryValueName(i), 0, userLang, 0xFFFF));
    return;
  }
  // Added first, the user's language ends up behind the checkers' languages unless a checker
  // serves it too; the last checker language comes out in front.
  AddToHistory(userLang);
  if (checkerLanguages)
    for (std::int32_t lang : checkerLanguages()) AddToHistory(lang);
}

void TLangManager::SaveHistory(const TLangHistoryWrite& write) const {
  for (std::int32_t i = History.Count - 1; i >= 0; --i) write(LangHistoryValueName(i), HistoryItem(i));
  write("Count", History.Count);
}

// lastIndex is inclusive, so -1 stands for an empty table. An entry whose count is 0 is passed
// over, and a later one with the same language can still match.
std::int32_t TLangManager::FindLangEntry(const TLangEntry* table, std::int32_t lastIndex, std::int32_t lang) {
  if (table == nullptr) return -1;
  for (std::int32_t i = 0; i <= lastIndex; ++i)
    if (table[i].Lang == lang && table[i].Count > 0) return i;
  return -1;
}

// Replaces both functions, so checker languages set earlier are lost unless the new source carries
// them.
void SetLangHistorySource(TLangHistorySource source) { HistorySource() = std::move(source); }

const TLangHistorySource& LangHistorySource() { return HistorySource(); }

void SetLangCheckerLanguages(std::function<std::vector<std::int32_t>()> CheckerLanguages) {
  HistorySource().CheckerLanguages = std::move(CheckerLanguages);
}

TLangManager* GetLangManager() {
  auto& holder = LangManagerHolder();
  // The holder is filled only after loading, so an exception leaves nothing half built and the
  // next call starts again. For the same reason the reader and checker callbacks must not call
  // GetLangManager: it would still find the holder empty and load once more without end.
  if (!holder) {
    auto manager = std::make_unique<TLangManager>();
    manager->LoadLanguages();
    const TLangHistorySource& source = HistorySource();
    manager->LoadHistory(source.Read, source.CheckerLanguages);
    holder = std::move(manager);
  }
  return holder.get();
}

void FreeLangManager() { LangManagerHolder().reset(); }

// ---- keyboard layouts --------------------------------------------------------------

TLayout::TLayout(HKL handle) : Handle(handle) {
  LanguageName = GetLangManager()->GetLanguageName(Language());
  for (int c = 0; c < 256; ++c) VkKeys[c] = VkKeyScanExA(static_cast<char>(c), handle);
  Charset = CharsetOfCodePage(LcidAnsiCodePage(static_cast<LCID>(Language())));
}

TLayoutManager::~TLayoutManager() { Layouts.FreeEachItem(); }

void TLayoutManager::LoadLayouts() {
  Layouts.FreeEachItem();
  Layouts.Clear();
  const int count = GetKeyboardLayoutList(0, nullptr);
  // A count of 0 or a failure leaves the list empty. ActiveIndex is then 0 although no entry has
  // that index, so check Layouts.Count before using it.
  std::vector<HKL> handles(static_cast<std::size_t>(count > 0 ? count : 0));
  const int got = handles.empty() ? 0 : GetKeyboardLayoutList(count, handles.data());
  for (int i = 0; i < got; ++i) Layouts.Add(new TLayout(handles[static_cast<std::size_t>(i)]));
  const HKL active = GetKeyboardLayout(0);
  for (std::int32_t i = Layouts.Count - 1; i >= 0; --i) {
    if (GetLayout(i)->Handle == active) {
      ActiveIndex = i;
      return;
    }
  }
  // The active layout is not listed: keep the index when it is still valid.
  if (ActiveIndex >= Layouts.Count || ActiveIndex < 0) ActiveIndex = 0;
}

std::int32_t TLayoutManager::IndexOfLanguage(std::int32_t lang) const {
  for (std::int32_t i = Layouts.Count - 1; i >= 0; --i)
    if (GetLayout(i)->Language() == lang) return i;
  return ActiveIndex;
}

std::uint8_t TLayoutManager::TranslateChar(std::uint8_t ch, const TLayout& fromLayout, const TLayout& toLayout) const {
  // Finds the key that types ch on fromLayout and asks what the same key types on toLayout. A US
  // capital A has the entry 0x0141: Shift in bit 8, virtual key 0x41. The scan code is passed as
  // 0, so the virtual key alone identifies the key.
  const std::int16_t key = fromLayout.VkKeys[ch];
  if (key == -1) return ch;
  BYTE keyState[256] = {};
  if (key & 0x0100) keyState[VK_SHIFT] = 0x80;
  WORD chars[2] = {0, 0};
  // A dead key on the target is not left waiting to change the next character.
  int n = ToAsciiEx(static_cast<UINT>(key & 0xFF), 0, keyState, chars, TOUNICODE_NOSTATECHANGE, toLayout.Handle);
  std::uint8_t result;
  if (n < 0) result = 0;
  else if (n == 0) result = ch;
  else result = static_cast<std::uint8_t>(chars[0]);
  // A dead key's 0 becomes a space here, as does a control character such as 13. A character
  // without a key has already been returned unchanged above.
  return result < 32 ? 32 : result;
}

HKL TLayoutManager::GetActiveLayout() const { return GetKeyboardLayout(0); }

namespace {
std::unique_ptr<TLayoutManager>& LayoutManagerHolder() {
  static std::unique_ptr<TLayoutManager> holder;
  return holder;
}
}  // namespace

TLayoutManager* GetLayoutManager() {
  auto& holder = LayoutManagerHolder();
  // Makes the manager only; LoadLayouts is left to the caller, and Layouts is empty until then.
  if (!holder) holder = std::make_unique<TLayoutManager>();
  return holder.get();
}

void FreeLayoutManager() { LayoutManagerHolder().reset(); }
