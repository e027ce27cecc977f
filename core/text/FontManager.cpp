/*
 * Keeps track of the installed font families, the fonts that documents refer to, and the GDI fonts
 * made from them. Families is a sorted snapshot of the system; Fonts holds one entry per face and
 * character set, bound to a family by index, and callers keep positions in Fonts, so entries are
 * appended and not moved. SelectSharedFont turns a format into a cached TSharedFont, whose
 * constructor asks the manager for the face, creates the GDI font and measures it. Refresh takes a
 * new snapshot, binds the entries again and drops the cached fonts. The last part reads font data
 * directly for character coverage and for lists of font files.
 */
#include "core/text/FontManager.h"

#include "core/settings/Options.h"

#include "core/texts/UITexts.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <cstring>

#include "core/Exceptions.h"
#include "core/text/Kerning.h"
#include "platform/fonts/FontEngine.h"
#include "platform/nls/CodePages.h"

// The font chosen last and the device context it was selected into. SelectSharedFont uses the pair
// to skip needless searches and selections; the context is null when the font was chosen without
// selecting it.
TSharedFont* CurrentSharedFont = nullptr;
HDC CurrentFontDC = nullptr;

namespace {

// The built-in substitutions: a face and the face to try in its place.
const char* const kSubstitutions[][2] = {
    {"Arial", "Helvetica"},
    {"Arial Narrow", "Helvetica-Narrow"},
    {"Avant Garde", "Century Gothic"},
    {"AvantGarde", "Avant Garde"},
    {"Book Antiqua", "Palatino"},
    {"Bookman", "Bookman Old Style"},
    {"Bookman Old Style", "Bookman"},
    {"Century Gothic", "AvantGarde"},
    {"Century Schoolbook", "NewCenturySchlbk"},
    {"CG Times", "CG Times (W1)"},
    {"CG Times (W1)", "Times New Roman"},
    {"CGTimes_Scale", "CG Times"},
    {"Chicago", "Arial"},
    {"Courier 10cpi", "Roman 10cpi"},
    {"Courier 12cpi", "Roman 12cpi"},
    {"Courier 5cpi", "Roman 5cpi"},
    {"Courier 6cpi", "Roman 6cpi"},
    {"Courier New", "Courier"},
    {"Courier PS", "Roman PS"},
    {"Courier", "Courier New"},
    {"CourierPC", "MS LineDraw"},
    {"Elite", "Roman 12cpi"},
    {"EliteD", "Roman 6cpi"},
    {"Garamond MT", "Garamond"},
    {"Geneva", "Arial"},
    {"Gothic", "Century Gothic"},
    {"Helv", "Helvetica"},
    {"Helvetica", "Arial"},
    {"Helvetica Narrow", "Arial Narrow"},
    {"Helvetica-Narrow", "Helvetica Narrow"},
    {"HGGothicE-PRO", "HGPGothicE"},
    {"Kafisma", "Arial"},
    {"Letter Gothic", "Courier New"},
    {"Linedraw", "Courier New"},
    {"London", "Old English Text MT"},
    {"Los Angeles", "Onyx"},
    {"Meiryo", "MS Gothic"},
    {"Monaco", "Courier New"},
    {"Monotype Corsiva", "ZapfChancery"},
    {"Monotype Sorts", "ZapfDingbats"},
    {"MS LineDraw", "Courier New"},
    {"MT Symbol", "Symbol"},
    {"New Century Schlbk", "Century Schoolbook"},
    {"New York", "Times New Roman"},
    {"NewCenturySchlbk", "New Century Schlbk"},
    {"NLQ", "Roman 10cpi"},
    {"NLQDblHigh", "NLQII 10cpi"},
    {"Palatino", "Book Antiqua"},
    {"Pica", "Roman 10cpi"},
    {"PicaD", "Roman 5cpi"},
    {"PS", "Roman PS"},
    {"PSD", "Roman PX"},
    {"PSNLQ", "Courier PS"},
    {"Roman 10cpi", "Courier 10cpi"},
    {"Roman 12cpi", "Courier 12cpi"},
    {"Roman 5cpi", "Courier 5cpi"},
    {"Roman 6cpi", "Courier 6cpi"},
    {"Roman PS", "Courier PS"},
    {"StarSymbol", "OpenSymbol"},
    {"Times", "Times Roman"},
    {"Times New Roman", "Times"},
    {"Times Roman", "Times New Roman"},
    {"TimesNewRoman", "Times New Roman"},
    {"Tms Rmn", "Times Roman"},
    {"Univers", "Univers (W1)"},
    {"Univers (W1)", "Arial"},
    {"Univers_Scale", "Univers"},
    {"Zapf Chancery", "Monotype Corsiva"},
    {"Zapf Dingbats", "Monotype Sorts"},
    {"ZapfChancery", "Zapf Chancery"},
    {"ZapfDingbats", "Zapf Dingbats"},
};
static_assert(sizeof kSubstitutions / sizeof kSubstitutions[0] == 71);

// Follows one step of the table without regard to case. The table contains circles, such as Arial
// to Helvetica and back to Arial, so a caller that walks it must stop by itself.
const char* SubstituteOf(const std::string& name) {
  for (const auto& s : kSubstitutions)
    if (strcasecmp(s[0], name.c_str()) == 0) return s[1];
  return nullptr;
}

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// "Arial CE" gives "Arial"; a name without a space gives an empty string, which callers take as
// nothing left to try.
std::string CutLastWord(const std::string& s) {
  size_t sp = s.rfind(' ');
  return sp == std::string::npos ? std::string() : s.substr(0, sp);
}

std::u16string FaceToWide(const std::string& face) { return AnsiToWide(face); }

int EnumFamilies(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD, LPARAM p) {
  auto* out = reinterpret_cast<std::vector<TFontFamily*>*>(p);
  std::u16string name(lf->lfFaceName);
  // Bitmap fonts are passed over. Each early return gives 1, because 0 would end the enumeration.
  if (!(tm->tmPitchAndFamily & TMPF_VECTOR)) return 1;
  // A leading "@" marks the vertical-writing twin of a face.
  if (lf->lfCharSet == OEM_CHARSET || name.empty() || name[0] == u'@') return 1;
  std::string n = WideToAnsi(name);
  // Compares with the previous entry only, so it relies on the character sets of one face being
  // reported one after another. The first one reported gives the family its Charset.
  if (!out->empty() && out->back()->Name == n) return 1;  // one entry per face
  auto* f = new TFontFamily();
  f->Name = n;
  f->Charset = lf->lfCharSet;
  f->PitchAndFamily = lf->lfPitchAndFamily;
  out->push_back(f);
  return 1;
}

// Number x Numerator / Denominator rounded half away from zero (-1 for a 0 denominator).
std::int32_t MulDivRound(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  // The product is taken in 64 bits so that it cannot overflow. For 5 x 50 / 100 the quotient is 2
  // with remainder 50; twice 50 reaches 100, so the result is 3, and -5 gives -3.
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  std::int64_t q = p / c;
  const std::int64_t r = p % c;
  if ((r < 0 ? -r : r) * 2 >= (c < 0 ? -static_cast<std::int64_t>(c) : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return static_cast<std::int32_t>(q);
}
}  // namespace

// Derives the character set from the system's ANSI code page. It never returns SYMBOL_CHARSET,
// which FindOrAddFont needs for its recursion to end.
std::int32_t TFontManager::DefaultCharset() {
  switch (GetACP()) {
    case 1250: return EASTEUROPE_CHARSET;
    case 1251: return RUSSIAN_CHARSET;
    case 1253: return GREEK_CHARSET;
    case 1254: return TURKISH_CHARSET;
    case 1255: return HEBREW_CHARSET;
    case 1256: return ARABIC_CHARSET;
    case 1257: return BALTIC_CHARSET;
    case 1258: return VIETNAMESE_CHARSET;
    case 874: return THAI_CHARSET;
    case 932: return SHIFTJIS_CHARSET;
    case 936: return GB2312_CHARSET;
    case 949: return HANGUL_CHARSET;
    case 950: return CHINESEBIG5_CHARSET;
    default: return ANSI_CHARSET;
  }
}

// Read only by the constructor, so it has to be set before the first call of GetFontManager.
std::string TFontManager::PortableFontFolder;
std::function<void()> TFontManager::BroadcastFontChange;
std::function<void(const void*, std::int32_t)> TFontManager::AddEntropy;

// The order matters: private font files are added first so that the enumeration sees them, and
// families are bound before any font is looked up. ArialFont, TimesFont and SymbolFont are
// positions in Fonts and are valid even when the face is not installed, as FindOrAddFont then adds
// an unbound entry.
TFontManager::TFontManager() {
  FavoriteFonts.SetSorted(true);
  if (!PortableFontFolder.empty()) {
    std::error_code ec;
    // If the folder cannot be opened, the error code is set and the loop below does not run.
    std::filesystem::recursive_directory_iterator it(PortableFontFolder,
                                                     std::filesystem::directory_options::skip_permission_denied, ec);
    // Bounded: a folder tree beside the program, not the whole disk.
    int seen = 0;
    for (; !ec && it != std::filesystem::recursive_directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
      if (it.depth() > 16) {
        // Entries deeper than 16 levels are skipped, and a folder among them is not entered.
        it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file(ec)) continue;
      std::string ext = it->path().extension().string();
      // The cast to unsigned char is needed because tolower is undefined for negative values,
      // which bytes of UTF-8 names can be.
      for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext != ".ttf" && ext != ".ttc" && ext != ".otf") continue;
      std::u16string w = Utf8ToWide(it->path().string());
      // FR_PRIVATE makes the font visible to this process only. Only files that gave at least one
      // font are recorded, and the destructor removes exactly those with the same flag.
      if (AddFontResourceExW(w.c_str(), FR_PRIVATE, nullptr) > 0) PrivateFontFiles.Add(it->path().string());
      if (PrivateFontFiles.Count >= 1000) break;
    }
    if (PrivateFontFiles.Count > 0 && BroadcastFontChange) BroadcastFontChange();
  }
  EnumerateFamilies();
  BindFonts();
  RegisterFaces();
  ArialFont = FindOrAddFont("Arial", DefaultCharset(), false);
  TimesFont = FindOrAddFont("Times New Roman", DefaultCharset(), false);
  SymbolFont = FindOrAddFont("Symbol", DefaultCharset(), false);
}

TFontManager::~TFontManager() {
  // The GDI fonts go first, while the font files they may come from are still registered.
  ClearSharedFonts();
  Families.FreeEachItem();
  Fonts.FreeEachItem();
  for (std::int32_t i = 0; i < PrivateFontFiles.Count; ++i) {
    std::u16string w = Utf8ToWide(PrivateFontFiles.Ref(i));
    RemoveFontResourceExW(w.c_str(), FR_PRIVATE, nullptr);
  }
  if (PrivateFontFiles.Count > 0 && BroadcastFontChange) BroadcastFontChange();
}

// Invalidates all family pointers and indexes, including Family in each registered font, so
// BindFonts has to run before those are used again.
void TFontManager::EnumerateFamilies() {
  Families.FreeEachItem();
  std::vector<TFontFamily*> list;
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  LOGFONTW filter;
  // DEFAULT_CHARSET asks for families of all character sets.
  filter.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &filter, EnumFamilies, reinterpret_cast<LPARAM>(&list), 0);
  DeleteDC(dc);
  // IndexOfFamily does a binary search with the same strcasecmp comparison; changing the order
  // here without changing it there would make lookups fail.
  std::stable_sort(list.begin(), list.end(),
                   [](TFontFamily* a, TFontFamily* b) { return strcasecmp(a->Name.c_str(), b->Name.c_str()) < 0; });
  for (auto* f : list) Families.Add(f);
}

// Ties the entries of Fonts to the current Families. Entries keep their position and FaceId, so
// font numbers held elsewhere stay valid; one whose family has gone remains as an unbound entry
// with Family -1.
void TFontManager::BindFonts() {
  for (std::int32_t i = 0; i < Families.Count; ++i) GetFamily(i)->Used = 0;
  for (std::int32_t i = 0; i < Fonts.Count; ++i) {
    auto* f = GetFont(i);
    f->Bound = 0;
    f->Family = -1;
  }
  for (std::int32_t i = 0; i < Fonts.Count; ++i) {
    auto* f = GetFont(i);
    std::int32_t fam = IndexOfFamily(f->Name);
    if (fam >= 0) f->Bound = 1, f->Family = fam, GetFamily(fam)->Used = 1;
  }
  // Entries still unbound try again without their last word, so "Arial CE" binds to "Arial". This
  // must come before the next loop, which adds entries for families that nobody claimed.
  for (std::int32_t i = 0; i < Fonts.Count; ++i) {
    auto* f = GetFont(i);
    if (f->Bound) continue;
    std::string cut = CutLastWord(f->Name);
    std::int32_t fam = cut.empty() ? -1 : IndexOfFamily(cut);
    if (fam >= 0) f->Bound = 1, f->Family = fam, GetFamily(fam)->Used = 1;
  }
  // On the first call Fonts is empty, so each family gets its entry here; after a refresh only
  // families without a bound font do.
  for (std::int32_t i = 0; i < Families.Count; ++i) {
    auto* fam = GetFamily(i);
    if (fam->Used) continue;
    auto* f = new TRegFont();
    f->Bound = 1;
    f->Family = i;
    f->FaceId = NextFaceId++;
    f->Name = fam->Name;
    f->Charset = f->OrigCharset = fam->Charset;
    fam->Used = 1;
    Fonts.Add(f);
  }
}

void TFontManager::RegisterFaces() {
  for (std::int32_t i = 0; i < Families.Count; ++i)
    FindOrAddFont(GetFamily(i)->Name, GetFamily(i)->Charset, true);
}

// Finds the family without regard to case, or gives -1. Works only while Families is in the order
// that EnumerateFamilies made.
std::int32_t TFontManager::IndexOfFamily(const std::string& Name) const {
  std::int32_t lo = 0, hi = Families.Count - 1;
  while (lo <= hi) {
    std::int32_t mid = (lo + hi) / 2;
    int c = strcasecmp(GetFamily(mid)->Name.c_str(), Name.c_str());
    if (c == 0) return mid;
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

// Searches from the start, because Fonts is in order of registration and not sorted. Among several
// character sets of one name, the first registered is returned.
std::int32_t TFontManager::IndexOfFont(const std::string& Name) const {
  for (std::int32_t i = 0; i < Fonts.Count; ++i)
    if (SameText(GetFont(i)->Name, Name)) return i;
  return -1;
}

// Returns the position of a font with this name and character set, adding one when there is none,
// so the result is never negative. With TrimWords, "Arial CE" and charset 238 falls back to the
// family "Arial": an entry bound to it with charset 238 is returned, or else a new one named
// "Arial CE" is added under Arial's FaceId.
std::int32_t TFontManager::FindOrAddFont(const std::string& Name, std::int32_t Charset, bool TrimWords) {
  std::int32_t fam = IndexOfFamily(Name);
  if (fam < 0 && TrimWords) {
    std::string cut = CutLastWord(Name);
    if (!cut.empty()) fam = IndexOfFamily(cut);
  }
  const bool found = fam >= 0;
  // AnyCharset accepts whichever entry of that name comes first; when none exists, the search goes
  // on with the system's default character set.
  if (Charset == AnyCharset) {
    for (std::int32_t i = 0; i < Fonts.Count; ++i) {
      auto* f = GetFont(i);
      if ((found ? f->Family == fam && f->Bound : !f->Bound) && SameText(f->Name, Name)) return i;
    }
    Charset = DefaultCharset();
  }
  std::int32_t faceId = -1;
  if (found) {
    // Bound entries are matched by family and not by name, so differently named variants of one
    // family share a FaceId. The loop remembers it from entries whose character set differs.
    for (std::int32_t i = Fonts.Count - 1; i >= 0; --i) {
      auto* f = GetFont(i);
      if (!f->Bound || f->Family != fam) continue;
      if (f->Charset == Charset) return i;
      faceId = f->FaceId;
    }
  } else {
    for (std::int32_t i = 0; i < Fonts.Count; ++i) {
      auto* f = GetFont(i);
      if (f->Bound || !SameText(f->Name, Name)) continue;
      if (f->Charset == Charset) return i;
      faceId = f->FaceId;
    }
  }
  if (found) {
    // A symbol family is registered only with SYMBOL_CHARSET, and another family never with it.
    // The call repeats once with a fitting character set, and that value passes both tests.
    const bool symbolFamily = GetFamily(fam)->Charset == SYMBOL_CHARSET;
    if (symbolFamily && Charset != SYMBOL_CHARSET) return FindOrAddFont(Name, SYMBOL_CHARSET, false);
    if (!symbolFamily && Charset == SYMBOL_CHARSET) return FindOrAddFont(Name, DefaultCharset(), false);
  }
  auto* f = new TRegFont();
  f->FaceId = faceId >= 0 ? faceId : NextFaceId++;
  f->Name = Name;
  f->Family = fam;
  f->Bound = found ? 1 : 0;
  f->Charset = f->OrigCharset = Charset;
  Fonts.Add(f);
  return Fonts.Count - 1;
}

// Gives the font of the same face in another character set, or -1 when no entry has that FaceId.
// The requested set is first adjusted to the family: a symbol family keeps SYMBOL_CHARSET, and
// another family answers a request for it with its own set.
std::int32_t TFontManager::GetFontForCharset(std::int32_t FaceId, std::int32_t Charset) {
  std::int32_t first = -1;
  for (std::int32_t i = 0; i < Fonts.Count; ++i)
    if (GetFont(i)->FaceId == FaceId) {
      first = i;
      break;
    }
  if (first < 0) return -1;
  TRegFont* f0 = GetFont(first);
  if (f0->Bound) {
    const bool symbol = GetFamily(f0->Family)->Charset == SYMBOL_CHARSET;
    if (symbol) Charset = SYMBOL_CHARSET;
    else if (Charset == SYMBOL_CHARSET) Charset = GetFamily(f0->Family)->Charset;
  }
  for (std::int32_t i = first; i < Fonts.Count; ++i)
    if (GetFont(i)->FaceId == FaceId && GetFont(i)->Charset == Charset) return i;
  // The copy takes over name, binding, FaceId and any character list already read, so only the
  // character set differs.
  auto* f = new TRegFont(*f0);
  f->Charset = f->OrigCharset = Charset;
  Fonts.Add(f);
  return Fonts.Count - 1;
}

// On true FontNumber holds the font to use; on false it is unchanged. Without an installed
// AskOptional, an unknown name is refused.
bool TFontManager::CheckFontName(std::int32_t& FontNumber, const std::string& Name) {
  if (Name.empty() && FontNumber != AnyCharset) {
    if (ShowInformation) ShowInformation("Font name cannot be blank.");
    return false;
  }
  // Looks in Fonts and not in Families, so a name that already has an entry, even an unbound one,
  // is accepted without a question.
  if (IndexOfFont(Name) < 0) {
    const std::string q = FormatMessage("The \"%s\" font is unavailable on this system. Use this font anyway?", Name);
    if (!AskOptional || !AskOptional(q, 10)) return false;
  }
  TRegFont* prev = GetFont(FontNumber);
  // The new font keeps the character set of the previous one, or takes 0 when FontNumber named no
  // font.
  FontNumber = FindOrAddFont(Name, prev ? prev->Charset : 0, true);
  return true;
}

// Walks the built-in substitutions until one is installed: "Univers" leads to "Univers (W1)" and
// then to "Arial". With NoLearned, failure gives false and leaves Substitute alone. Otherwise the
// face the system once chose for that name is used, or the name itself, so the result is then
// always true.
bool TFontManager::GetSubstituteName(const std::string& Name, bool NoLearned, std::string& Substitute) const {
  std::vector<std::string> met{Name};
  std::string cur = Name;
  while (const char* next = SubstituteOf(cur)) {
    cur = next;
    if (IndexOfFamily(cur) >= 0) {
      Substitute = cur;
      return true;
    }
    // A name met before means that the chain has closed a circle; without this test the walk would
    // not end.
    for (const auto& m : met)
      if (SameText(m, cur)) goto walked;
    met.push_back(cur);
  }
walked:
  if (NoLearned) return false;
  // The two learned lists run in parallel: the same position holds a wanted name and the face that
  // the system gave for it.
  for (std::int32_t i = 0; i < LearnedSubstNames.Count; ++i)
    if (SameText(LearnedSubstNames.Ref(i), Name)) {
      Substitute = LearnedSubstFaces.Ref(i);
      return true;
    }
  Substitute = Name;
  return true;
}

void TFontManager::FillFontNameList(TStrings& Strings) const {
  // General: "Use My Favorite Fonts only".
  constexpr std::uint8_t favoriteFontsOnly = 0x10;
  FillFontNameList(Strings, (Options.General.Flags & favoriteFontsOnly) != 0);
  // When no favourite is installed, the full list is shown instead of an empty one.
  if (Strings.GetCount() == 0) FillFontNameList(Strings, false);
}

// Favourites come first, then the other families in sorted order, and none twice. The object
// stored with each name is the family's index, which is good only until the families are
// enumerated again.
void TFontManager::FillFontNameList(TStrings& Strings, bool FavoritesOnly) const {
  Strings.BeginUpdate();
  Strings.Clear();
  std::vector<bool> added(static_cast<size_t>(Families.Count), false);
  for (std::int32_t i = 0; i < FavoriteFonts.Count; ++i) {
    std::int32_t fam = IndexOfFamily(FavoriteFonts.Ref(i));
    if (fam < 0 || added[static_cast<size_t>(fam)]) continue;
    Strings.AddObject(GetFamily(fam)->Name, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(fam)));
    added[static_cast<size_t>(fam)] = true;
  }
  if (!FavoritesOnly)
    for (std::int32_t i = 0; i < Families.Count; ++i)
      if (!added[static_cast<size_t>(i)])
        Strings.AddObject(GetFamily(i)->Name, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(i)));
  Strings.EndUpdate();
}

// Returns the cached font for the key and height, creating it if needed. The manager keeps
// ownership, and the pointer dies with ClearSharedFonts or Refresh. Quiet matters only while a
// font is being created.
TSharedFont* TFontManager::SelectSharedFont(const TSharedFontKey& Key, std::int32_t Height, HDC DC, bool Select,
                                            bool Quiet) {
  if (CurrentSharedFont && CurrentSharedFont->Key.SameFont(Key, Height)) {
    // If the device context is the recorded one, the font is taken to be still selected. Code that
    // selects another font into that context behind the manager's back would therefore draw with
    // the wrong one.
    if (Select && DC != CurrentFontDC) {
      SelectObject(DC, CurrentSharedFont->Handle);
      CurrentFontDC = DC;
    }
  } else {
    TSharedFont* found = nullptr;
    for (std::int32_t i = 0; i < SharedFonts.Count; ++i) {
      auto* f = SharedFonts.Get<TSharedFont>(i);
      if (f->Key.SameFont(Key, Height)) {
        found = f;
        break;
      }
    }
    if (found) {
      CurrentSharedFont = found;
      if (Select) {
        SelectObject(DC, found->Handle);
        CurrentFontDC = DC;
      } else {
        // Nothing was selected, so the context is forgotten; the next call that wants a selection
        // then performs it.
        CurrentFontDC = nullptr;
      }
    } else {
      // The constructor selects the new font into the given context in order to measure it, which
      // is why that context is recorded below even when Select is false.
      auto* f = new TSharedFont(Key, Quiet, DC, Height);
      SharedFonts.InsertItem(0, f);
      CurrentSharedFont = f;
      CurrentFontDC = DC;
    }
  }
  ++CurrentSharedFont->UseCount;
  return CurrentSharedFont;
}

const std::vector<std::uint32_t>& TFontManager::GetCharCodes(std::int32_t FontNumber) {
  static const std::vector<std::uint32_t> none;
  TRegFont* reg = GetFont(FontNumber);
  if (!reg) return none;
  // Borrows the list from another character set variant of the same face, if one has been read,
  // instead of opening the font again.
  for (std::int32_t i = 0; i < Fonts.Count && !reg->CharCodes; ++i)
    if (GetFont(i)->FaceId == reg->FaceId && GetFont(i)->CharCodes)
      reg->CharCodes = GetFont(i)->CharCodes, reg->HasMap = GetFont(i)->HasMap;
  if (!reg->CharCodes) {
    TSharedFontKey key;
    key.Font = FontNumber;
    // The size has no influence on the result, because the character map of a font is the same at
    // all sizes.
    key.Size = -16;
    LOGFONTW lf;
    CharFormatToLogFont(key, lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    TList list;
    bool hasMap = false;
    GetFontCharCodes(dc, list, hasMap);
    // The former font goes back first, since GDI does not delete a font that is selected into a
    // context.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    auto codes = std::make_shared<std::vector<std::uint32_t>>();
    codes->reserve(static_cast<size_t>(list.Count));
    for (std::int32_t i = 0; i < list.Count; ++i) codes->push_back(static_cast<std::uint32_t>(list.GetInt(i)));
    // Every character set variant of the face shares the list.
    for (std::int32_t i = 0; i < Fonts.Count; ++i)
      if (GetFont(i)->FaceId == reg->FaceId) GetFont(i)->CharCodes = codes, GetFont(i)->HasMap = hasMap;
  }
  return *reg->CharCodes;
}

// Puts the most used fonts first, which shortens the linear search in SelectSharedFont; fonts with
// equal counts keep their order.
void TFontManager::SortSharedFontsByUse() {
  std::vector<TSharedFont*> v;
  for (std::int32_t i = 0; i < SharedFonts.Count; ++i) v.push_back(SharedFonts.Get<TSharedFont>(i));
  std::stable_sort(v.begin(), v.end(), [](TSharedFont* a, TSharedFont* b) { return a->UseCount > b->UseCount; });
  for (size_t i = 0; i < v.size(); ++i) SharedFonts.PutItem(static_cast<std::int32_t>(i), v[i]);
}

void TFontManager::ClearSharedFonts() {
  if (CurrentSharedFont && SharedFonts.ContainsItem(CurrentSharedFont)) {
    // The stock font replaces the current one, because GDI cannot delete a font while a device
    // context holds it. The recorded context must therefore still exist when this runs.
    if (CurrentFontDC) SelectObject(CurrentFontDC, GetStockObject(SYSTEM_FONT));
    CurrentSharedFont = nullptr;
    CurrentFontDC = nullptr;
  }
  SharedFonts.FreeEachItem();
}

// New faces are read first, then families are listed and fonts bound to them. Cached fonts,
// learned substitutes and kerning belong to the former set and are dropped, so no TSharedFont
// pointer may be kept across this call. The AfterRefresh callbacks come last and see the finished
// state.
void TFontManager::Refresh() {
  fonts::RefreshFaces();
  EnumerateFamilies();
  BindFonts();
  ClearSharedFonts();
  LearnedSubstNames.Clear();
  LearnedSubstFaces.Clear();
  GetKerningManager()->Clear();
  for (auto& f : AfterRefresh)
    if (f) f();
}

bool IsCharsetVariantFontName(const std::string& Name) {
  static constexpr std::string_view suffixes[] = {" CE", " Cyr", " Greek", " Tur", " Baltic",
                                                  " (Hebrew)", " (Arabic)", " (Vietnamese)"};
  // The name must be longer than the suffix, and case counts: "Arial CE" matches, " CE" alone or
  // "Arial ce" does not.
  for (std::string_view s : suffixes)
    if (Name.size() > s.size() && std::string_view(Name).substr(Name.size() - s.size()) == s) return true;
  return false;
}

TFontManager* GetFontManager() {
  // The manager is built during the first call, so BroadcastFontChange, which the constructor may
  // call, must not call this function again. It is never deleted.
  static TFontManager* manager = new TFontManager();
  return manager;
}

// --- shared fonts -------------------------------------------------------------------
void GetRegFontFaceName(const TRegFont* Font, std::string& Name) {
  if (!Font) {
    Name.clear();
    return;
  }
  TFontManager* fm = GetFontManager();
  // A bound font goes by the family's spelling, which can differ from its own: "Arial CE" bound to
  // "Arial" gives "Arial".
  if (Font->Bound && fm->GetFamily(Font->Family)) Name = fm->GetFamily(Font->Family)->Name;
  else Name = Font->Name;
}

// Fills the font description from a format: weight 400, or 700 for bold, and the size taken as the
// height unchanged. The horizontal scale is left to the TSharedFont constructor, which needs a
// measured font for it. An unknown font number leaves the face name empty.
void CharFormatToLogFont(const TSharedFontKey& Key, LOGFONTW& lf) {
  lf = LOGFONTW{};
  lf.lfHeight = Key.Size;
  lf.lfWeight = Key.Bold * 300 + 400;
  lf.lfItalic = static_cast<BYTE>(Key.Italic ? 1 : 0);
  lf.lfUnderline = static_cast<BYTE>(Key.Underline ? 1 : 0);
  lf.lfStrikeOut = static_cast<BYTE>(Key.Strike ? 1 : 0);
  TFontManager* fm = GetFontManager();
  TRegFont* f = fm->GetFont(Key.Font);
  std::string face;
  if (f) {
    lf.lfCharSet = static_cast<BYTE>(f->OrigCharset);
    if (f->Bound) GetRegFontFaceName(f, face);
    else fm->GetSubstituteName(f->Name, false, face);
    if (!f->Bound) lf.lfPitchAndFamily = f->PitchAndFamily;
  }
  std::u16string w = FaceToWide(face);
  // At most 31 characters are copied into the cleared field, so the terminating zero remains.
  for (size_t i = 0; i < w.size() && i < 31; ++i) lf.lfFaceName[i] = w[i];
}

TSharedFont::TSharedFont(const TSharedFontKey& key, bool Quiet, HDC givenDC, std::int32_t Height) : Key(key) {
  // Set before the description is built, because CharFormatToLogFont takes the height from
  // Key.Size.
  Key.Size = Height;
  // Without a DC the font is measured on one of its own.
  HDC ownDC = givenDC && GetObjectType(givenDC) ? nullptr : CreateCompatibleDC(nullptr);
  HDC DC = ownDC ? ownDC : givenDC;
  TFontManager* fm = GetFontManager();
  TRegFont* reg = fm->GetFont(Key.Font);
  std::string wanted;
  // True when the font has a family or the built-in substitutions lead to an installed one.
  // Learned substitutes do not count, as this constructor is what records them.
  bool installed = false;
  TFontFamily* family = reg && reg->Bound ? fm->GetFamily(reg->Family) : nullptr;
  if (family) {
    wanted = family->Name;
    installed = true;
  } else if (reg) {
    wanted = reg->Name;
    std::string sub;
    installed = fm->GetSubstituteName(reg->Name, true, sub);
  }
  LOGFONTW lf;
  CharFormatToLogFont(Key, lf);
  if (family && (family->Charset == SHIFTJIS_CHARSET || family->Charset == GB2312_CHARSET ||
                 family->Charset == CHINESEBIG5_CHARSET))
    lf.lfCharSet = DEFAULT_CHARSET;
  // Creates the font from the current description and measures it. The new font is selected before
  // the old one is deleted, because the old one is still held by the context.
  auto create = [&]() {
    HFONT h = CreateFontIndirectW(&lf);
    SelectObject(DC, h);
    if (Handle) DeleteObject(Handle);
    Handle = h;
    GetTextMetricsW(DC, &Metrics);
    if (Key.Scale != 100 && Key.Scale > 0) {
      // Scaling needs the natural average width, known only after the first creation: a width of 8
      // at 150 percent gives 12. The minimum is 1, because 0 would ask for the natural width
      // again.
      lf.lfWidth = std::max(1, MulDivRound(Metrics.tmAveCharWidth, Key.Scale, 100));
      HFONT s = CreateFontIndirectW(&lf);
      SelectObject(DC, s);
      DeleteObject(Handle);
      Handle = s;
      GetTextMetricsW(DC, &Metrics);
      // Cleared so that a second call of create measures the unscaled font again.
      lf.lfWidth = 0;
    }
  };
  auto actualFace = [&]() {
    WCHAR buf[64];
    int n = GetTextFaceW(DC, 64, buf);
    return WideToAnsi(std::u16string(buf, static_cast<size_t>(std::max(0, n))));
  };
  create();
  if (TFontManager::AddEntropy) {
    const auto low = static_cast<std::uint8_t>(reinterpret_cast<std::uintptr_t>(Handle) & 0xFF);
    TFontManager::AddEntropy(&low, 1);
  }
  std::string actual = actualFace();
  // The system may echo a requested name although nothing of that name is installed. Such an
  // answer does not count as a match, and a fixed face is requested instead.
  if (SameText(actual, wanted) && !installed) {
    std::u16string a = u"Arial Unicode MS";
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), 0);
    std::copy(a.begin(), a.end(), lf.lfFaceName);
    create();
  } else if (!SameText(actual, wanted)) {
    const int cs = lf.lfCharSet;
    // Asks again without a particular character set when that set may be what kept the face from
    // being chosen: for an uninstalled font with a special set, or for a bound non-symbol family
    // requested as ANSI.
    const bool retry = (cs != ANSI_CHARSET && cs != DEFAULT_CHARSET && !installed) ||
                       (cs == ANSI_CHARSET && family && family->Charset != SYMBOL_CHARSET);
    if (retry) {
      lf.lfCharSet = DEFAULT_CHARSET;
      create();
      actual = actualFace();
    }
    // Records what the system really gave, for GetSubstituteName to use later. Both lists grow
    // together, and the search beforehand keeps a name from being entered twice.
    if (!Quiet && !SameText(actual, wanted) && fm->LearnedSubstNames.IndexOf(wanted) < 0) {
      fm->LearnedSubstNames.Add(wanted);
      fm->LearnedSubstFaces.Add(actual);
    }
  }
  // External leading is shared between top and bottom, with the odd unit going below: a leading of
  // 3 adds 1 to the ascent and 2 to the descent.
  Ascent = Metrics.tmAscent + Metrics.tmExternalLeading / 2;
  Descent = Metrics.tmDescent + (Metrics.tmExternalLeading - Metrics.tmExternalLeading / 2);
  int w[256];
  if (GetCharWidthA(DC, 0, 255, w)) {
    std::copy(w, w + 256, Widths);
  } else {
    // If the whole range fails, each code is asked for by itself, and one that fails counts as
    // width 0.
    for (int c = 0; c < 256; ++c) Widths[c] = GetCharWidthA(DC, c, c, &w[0]) ? w[0] : 0;
  }
  if (ownDC) {
    // Releases the new font from the private context, so that the destructor can delete it later.
    // A context passed in by the caller keeps the font selected.
    SelectObject(ownDC, GetStockObject(SYSTEM_FONT));
    DeleteDC(ownDC);
  }
}

TSharedFont::~TSharedFont() {
  if (Handle) DeleteObject(Handle);
}

// Adds the stored widths byte by byte, without kerning. The unsigned loop variable keeps codes
// from 128 up from becoming negative indexes.
std::int32_t TSharedFont::TextWidth(std::string_view Text) const {
  std::int32_t w = 0;
  for (unsigned char c : Text) w += Widths[c];
  return w;
}

TRegFont* TSharedFont::RegFont() const { return GetFontManager()->GetFont(Key.Font); }

// --- character coverage ---------------------------------------------------------------
void GetFontCharCodes(HDC DC, TList& List, bool& HasMap) {
  HasMap = false;
  const DWORD tag = MAKE_TT_TABLE_NAME('c', 'm', 'a', 'p');
  std::vector<std::uint8_t> cmap;
  DWORD size = GetFontData(DC, tag, 0, nullptr, 0);
  if (size != GDI_ERROR && size > 0 && size < (64u << 20)) {
    cmap.resize(size);
    if (GetFontData(DC, tag, 0, cmap.data(), size) != size) cmap.clear();
  }
  auto u16 = [&](size_t o) -> std::uint32_t {
    // An offset past the end reads as 0, so a damaged table leads to no access outside the buffer.
    if (o + 2 > cmap.size()) return 0;
    std::uint16_t v;
    std::memcpy(&v, &cmap[o], 2);
    return SwapBytes16(v);
  };
  auto u32 = [&](size_t o) -> std::uint32_t {
    if (o + 4 > cmap.size()) return 0;
    std::uint32_t v;
    std::memcpy(&v, &cmap[o], 4);
    return SwapBytes32(v);
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> segments;  // start, end
  if (cmap.size() >= 4) {
    const std::uint32_t n = u16(2);
    for (std::uint32_t i = 0; i < n && 4 + 8 * (i + 1) <= cmap.size(); ++i) {
      const size_t rec = 4 + 8 * i;
      const std::uint32_t platform = u16(rec), encoding = u16(rec + 2);
      // Only Windows subtables for symbols (0) or the Unicode basic plane (1) are considered. The
      // first of them decides, even if its format is not 4.
      if (platform != 3 || (encoding != 0 && encoding != 1)) continue;
      const size_t sub = u32(rec + 4);
      if (sub + 14 <= cmap.size() && u16(sub) == 4) {
        const std::uint32_t segCount = u16(sub + 6) / 2;
        // Format 4 stores the end codes from byte 14, then two bytes of padding, then the start
        // codes: with 3 segments the starts lie 8 bytes after the ends.
        const size_t ends = sub + 14, starts = ends + 2 * segCount + 2;
        if (starts + 2 * segCount <= cmap.size()) {
          for (std::uint32_t s = 0; s < segCount; ++s) segments.emplace_back(u16(starts + 2 * s), u16(ends + 2 * s));
          HasMap = true;
        }
      }
      break;
    }
  }
  if (!HasMap) segments = {{0, 255}};
  for (const auto& [start, end] : segments) {
    // The closing segment of format 4 ends at 0xFFFF and is skipped. As a result end is at most
    // 0xFFFE here.
    if (end == 0xFFFF || end < 32 || start > end) continue;
    for (std::uint32_t c = std::max<std::uint32_t>(32, start); c <= end; ++c) {
      if ((c >= 128 && c <= 160) || c == 173) continue;
      List.AddInt(static_cast<std::intptr_t>(c));
    }
  }
}


// --- font files for embedding ------------------------------------------------------------
namespace {

// Reads the family names and style of one font at Offset of Data.
void ReadOneFont(const std::string& data, std::size_t offset, std::vector<std::string>& names, std::int32_t& style) {
  // Font files store numbers with the high byte first; reads beyond the data give 0.
  auto u16 = [&](std::size_t o) -> std::uint32_t {
    return o + 2 <= data.size() ? (static_cast<std::uint8_t>(data[o]) << 8) | static_cast<std::uint8_t>(data[o + 1]) : 0;
  };
  auto u32 = [&](std::size_t o) -> std::uint32_t { return (u16(o) << 16) | u16(o + 2); };
  const std::uint32_t version = u32(offset);
  if (version != 0x00010000 && version != 0x4F54544F) return;  // 1.0 or "OTTO"
  const std::uint32_t numTables = std::min<std::uint32_t>(u16(offset + 4), 1024);
  std::size_t nameOff = 0, nameLen = 0, headOff = 0;
  bool haveName = false, haveHead = false;
  for (std::uint32_t i = 0; i < numTables; ++i) {
    // Table records of 16 bytes follow the 12-byte header. Their offsets count from the start of
    // the file, also for a font inside a collection, so offset is not added to them.
    const std::size_t rec = offset + 12 + 16 * static_cast<std::size_t>(i);
    if (rec + 16 > data.size()) break;
    const std::string tag = data.substr(rec, 4);
    const std::size_t off = u32(rec + 8), len = u32(rec + 12);
    // Comparing len with the remaining size, after off has been checked, avoids an addition that
    // could overflow.
    if (off > data.size() || len > data.size() - off) continue;
    if (tag == "name" && !haveName) nameOff = off, nameLen = len, haveName = true;
    if (tag == "head" && !haveHead) headOff = off, haveHead = true;
  }
  if (!haveName || nameLen < 6) return;
  const std::uint32_t count = u16(nameOff + 2);
  const std::size_t strings = nameOff + u16(nameOff + 4);
  const std::size_t before = names.size();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t rec = nameOff + 6 + 12 * static_cast<std::size_t>(i);
    if (rec + 12 > nameOff + nameLen) break;
    const std::uint32_t encoding = u16(rec + 2), nameId = u16(rec + 6), length = u16(rec + 8), off = u16(rec + 10);
    // Name id 1 is the family name. The same family can appear for several languages, and each
    // distinct spelling is kept.
    if (nameId != 1 || off == 0) continue;
    const std::size_t at = strings + off;
    if (at > data.size() || length > data.size() - at) continue;
    std::string text;
    // Encoding 1 is read as UTF-16 with the high byte first and converted to ANSI; text in any
    // other encoding is taken byte for byte.
    if (encoding == 1) {
      std::u16string w;
      for (std::size_t k = 0; k + 1 < length; k += 2) w += static_cast<char16_t>(u16(at + k));
      text = WideToAnsi(w);
    } else {
      text = data.substr(at, length);
    }
    text = text.substr(0, text.find('\0'));
    if (!text.empty() && std::find(names.begin(), names.end(), text) == names.end()) names.push_back(text);
  }
  // Offset 44 of the "head" table holds the style bits, 1 for bold and 2 for italic, so a bold
  // italic font gives 3.
  if (names.size() > before && haveHead) style = static_cast<std::int32_t>(u16(headOff + 44) & 3);
}

}  // namespace

// Names receives the family names, and the object of each is the index of its entry in Files. The
// entries are allocated here and left in Files for the caller to release. Unreadable files and
// those without a family name are passed over.
void ListFontFilesOf(const std::vector<std::string>& files, TStringList& Names, TList& Files) {
  std::vector<std::string> seen;
  for (const auto& file : files) {
    if (std::find(seen.begin(), seen.end(), file) != seen.end()) continue;
    seen.push_back(file);
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    // Twelve bytes is the shortest possible header; the test also catches the -1 that tellg
    // returns on failure.
    if (size < 12 || size > (256LL << 20)) continue;
    std::string data(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(data.data(), size)) continue;
    std::vector<std::size_t> offsets;
    // A collection starts with "ttcf", holds the number of fonts at byte 8 and their offsets from
    // byte 12. A plain font file is one font at offset 0.
    if (data.compare(0, 4, "ttcf") == 0) {
      auto u32 = [&](std::size_t o) -> std::uint32_t {
        return o + 4 <= data.size() ? (static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[o])) << 24) |
                                          (static_cast<std::uint8_t>(data[o + 1]) << 16) |
                                          (static_cast<std::uint8_t>(data[o + 2]) << 8) | static_cast<std::uint8_t>(data[o + 3])
                                    : 0;
      };
      const std::uint32_t n = std::min<std::uint32_t>(u32(8), 256);
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t off = u32(12 + 4 * static_cast<std::size_t>(i));
        if (off + 12 <= data.size()) offsets.push_back(off);
      }
    } else {
      offsets.push_back(0);
    }
    for (std::size_t off : offsets) {
      std::vector<std::string> names;
      std::int32_t style = 0;
      ReadOneFont(data, off, names, style);
      if (names.empty()) continue;
      auto* entry = new TFontFileEntry();
      entry->FileName = file;
      entry->Style = style;
      Files.Add(entry);
      for (const auto& n : names)
        Names.AddObject(n, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(Files.Count - 1)));
    }
  }
  // Every family offers the four styles: missing ones point at a copy of the
  // group's file with the lowest style.
  std::vector<std::pair<std::string, std::intptr_t>> items;
  for (std::int32_t i = 0; i < Names.Count; ++i)
    items.emplace_back(Names.Ref(i), reinterpret_cast<std::intptr_t>(Names.GetObject(i)));
  // Sorting brings equal names together, so the loop below can treat each run from i to j as one
  // family.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string, std::intptr_t>> extra;
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i;
    while (j < items.size() && items[j].first == items[i].first) ++j;
    bool has[4] = {false, false, false, false};
    std::intptr_t lowest = items[i].second;
    for (std::size_t k = i; k < j; ++k) {
      const std::int32_t st = Files.Get<TFontFileEntry>(static_cast<std::int32_t>(items[k].second))->Style;
      has[st & 3] = true;
      if (st < Files.Get<TFontFileEntry>(static_cast<std::int32_t>(lowest))->Style) lowest = items[k].second;
    }
    // With styles 0 and 1 present, styles 2 and 3 each get a copy of the style 0 entry that
    // differs only in its Style.
    for (std::int32_t st = 0; st < 4; ++st) {
      if (has[st]) continue;
      auto* copy = new TFontFileEntry(*Files.Get<TFontFileEntry>(static_cast<std::int32_t>(lowest)));
      copy->Style = st;
      Files.Add(copy);
      // Collected separately, because adding to items now would disturb the runs still being
      // walked.
      extra.emplace_back(items[i].first, Files.Count - 1);
    }
    i = j;
  }
  items.insert(items.end(), extra.begin(), extra.end());
  // The stable sort places the added entries after the real ones of the same family.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Names.Clear();
  for (const auto& [n, idx] : items) Names.AddObject(n, reinterpret_cast<TStringObject>(idx));
}

void ListFontFiles(TStringList& Names, TList& Files) {
  std::vector<std::string> files;
  // Aliases are left out. A file that holds several faces may be listed repeatedly, and
  // ListFontFilesOf reads it once.
  for (const auto& f : fonts::InstalledFaces())
    if (!f.Alias) files.push_back(f.File);
  ListFontFilesOf(files, Names, Files);
}

// Binary search for the block that contains Code; it requires UnicodeBlocks to be in ascending
// order without overlaps. A code between blocks gives the lowest 32-bit integer, so callers must
// test for a negative result before using it as an index.
std::int32_t FindUnicodeBlock(std::uint32_t Code) {
  std::int32_t lo = 0, hi = static_cast<std::int32_t>(UnicodeBlocks.size()) - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const TUnicodeBlock& b = UnicodeBlocks[static_cast<size_t>(mid)];
    if (Code < b.First())
      hi = mid - 1;
    else if (Code > b.Last())
      lo = mid + 1;
    else
      return mid;
  }
  return static_cast<std::int32_t>(0x80000000);
}
