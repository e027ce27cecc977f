// AutoCorrect's settings of each language, the pair index, ordinals, quote
// classes, ligatures, and the manager that owns them.
#include "proofing/AutocorrectOptions.h"

#include <algorithm>
#include <cstdio>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "core/text/CharClasses.h"
#include "core/text/Languages.h"
#include "core/utils/Utils.h"
#include "document/model/TextAccess.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordCase.h"
#include "proofing/WordListResources.h"

// Keeps each language's AutoCorrect options, loaded on first request by GetLangOptions and then
// held by the manager under the primary language, the low ten bits of a locale identifier.
// Replacement pairs live in RplcTxt as sorted lines of key, tab and encoded value. Whatever
// changes those lines ends in RebuildPairIndex, which renews the first-letter ranges, drops the
// folded index and raises PairsGeneration. Lookups go through FindPair for a key in list order or
// PairCandidates for typed text in another case. InstallAutocorrectOptions hands all this to spell
// checking, text access and settings as hooks, some of which create the manager when called.
const TLangSpecificFlags LangSpecificFlags[2] = {
    {12, 3,
     {"Replace \"ae\" with \"\xE6\", \"oe\" with \"\x9C\"", "Separate thousands with spaces",
      "Accept unaccented UPPERCASE characters (EDITION)"}},
    {10, 1, {"Replace \"a\" and \"o\" in ordinals with \"\xAA\" and \"\xBA\" (\"1o\" >> \"1\xBA\")", nullptr, nullptr}}};

namespace {

constexpr std::int32_t germanPrimary = 7, englishPrimary = 9, frenchPrimary = 12;
// Marks a first letter without pairs in PairFirst and PairLast. It is the lowest 32-bit integer,
// so no real list index, zero included, can be mistaken for it.
constexpr std::int32_t noPair = static_cast<std::int32_t>(0x80000000u);
// The switch "Accept unaccented UPPERCASE characters" of French.
constexpr std::uint32_t frenchUnaccentedUpper = 0x4;
// While clear, French words get no ligatures.
constexpr std::uint32_t frenchLigaturesOn = 0x1000;
// The switch "ShutDown" of the command line.
constexpr std::int32_t switchShutDown = 15;

std::string sectionOf(std::int32_t Lang) { return "Autocorrect\\" + std::to_string(Lang); }

std::string hex2(std::uint8_t b) {
  char s[3];
  std::snprintf(s, sizeof s, "%02X", b);
  return s;
}

// The lines of a stored or shipped ordinal list.
void setOrdinals(TAutocorrectLangOptions& O, const std::string& Text) {
  // The list is marked unsorted because FindOrdinalEnding depends on SortOrdinals having run. A
  // text that yields one empty line becomes an empty list, so the count of 0 that ends a lookup
  // early also covers a missing setting.
  O.Ordinals.Clear();
  O.Ordinals.SetTextStr(Text);
  if (O.Ordinals.GetCount() == 1 && O.Ordinals.Get(0).empty()) O.Ordinals.Clear();
  O.OrdinalsSorted = 0;
}

// A letter of Windows-1252 without its accent.
std::uint8_t withoutAccent(std::uint8_t C) {
  // The two strings run in parallel: the byte at position i of the first becomes the letter at
  // position i of the second, for example 0xC9 becomes E. An entry added to one needs its partner
  // at the same place in the other. Bytes not listed come back unchanged.
  static const char* const from = "\xC0\xC1\xC2\xC3\xC4\xC5\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD1\xD2\xD3\xD4\xD5\xD6\xD9\xDA\xDB\xDC\xDD"
                                   "\xE0\xE1\xE2\xE3\xE4\xE5\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF1\xF2\xF3\xF4\xF5\xF6\xF9\xFA\xFB\xFC\xFD\xFF";
  static const char* const to = "AAAAAACEEEEIIIINOOOOOUUUUYaaaaaaceeeeiiiinooooouuuuyy";
  for (std::size_t i = 0; from[i]; ++i)
    if (static_cast<std::uint8_t>(from[i]) == C) return static_cast<std::uint8_t>(to[i]);
  return C;
}

// The French words that keep "ae" and "oe" apart.
const TStringList& frenchLigatureExceptions() {
  static TStringList list = [] {
    TStringList l;
    LoadTxtResource(l, "LigatureEx_12");
    ExpandPrefixedPairs(l);
    // Built once, on first use. The locale and the case setting are in place before sorting
    // because both bear on the order; MakeLigatures opens the same French locale around its Find
    // for that reason.
    TCompareLocaleScope scope(frenchPrimary);
    l.CaseSensitive = false;
    l.SetSorted(true);
    return l;
  }();
  return list;
}


TAutocorrectManager*& managerSlot() {
  static TAutocorrectManager* manager = nullptr;
  return manager;
}

}  // namespace

std::int32_t FindLangSpecificFlags(std::int32_t Lang) {
  const std::int32_t primary = Lang & 0x3FF;
  for (std::int32_t i = 0; i < 2; ++i)
    if (LangSpecificFlags[i].Lang == primary && LangSpecificFlags[i].Count > 0) return i;
  return -1;
}

std::uint32_t AutocorrectCodePage(std::int32_t Lang) {
  // The sublanguage is replaced by the default one (0x400), so all regional variants of a language
  // share one code page. A result of 0, for a language without an ANSI code page, falls back to
  // 1252.
  const std::uint32_t cp = LcidAnsiCodePage(static_cast<LCID>((Lang & 0x3FF) | 0x400));
  return cp ? cp : 1252;
}

std::string EncodeReplacementValue(const std::u16string& Text) {
  // Writes each UTF-16 unit as four hex digits, low byte first, after the mark: the letter A
  // (0x0041) becomes 4100 and the arrow U+2192 becomes 9221. The stored line thus stays plain
  // ASCII after the mark, whatever the replacement contains, tabs and line breaks included.
  std::string s(EncodedValueMark);
  for (const char16_t c : Text) s += hex2(static_cast<std::uint8_t>(c & 0xFF)) + hex2(static_cast<std::uint8_t>(c >> 8));
  return s;
}

std::uint8_t SpaceIndexToChar(std::int32_t Index) {
  // The spacing tables keep the em dash (151) at index 14 and the en dash (150) at index 15;
  // CharToSpaceIndex is the way back. Other indices up to 32 have no character to show and give 0,
  // which callers treat as a skip.
  if (Index == 14) return 151;
  if (Index == 15) return 150;
  return Index > 32 && Index < 256 ? static_cast<std::uint8_t>(Index) : 0;
}

std::int32_t CharToSpaceIndex(std::uint8_t C) {
  if (C == 150) return 15;
  if (C == 151) return 14;
  return C;
}

bool IsAutocorrectSeparator(std::uint8_t C) {
  // The apostrophe, the backtick and the two curly single quotes occur inside words, so they are
  // ruled out before the general separator class is asked. Of the control codes, 2 to 15, 17 and
  // 19 to 21 count as separators here, which includes the dash indices 14 and 15.
  if (C == 39 || C == 96 || C == 145 || C == 146) return false;
  return InClass(WordSeparators, C) || (C >= 2 && C <= 15) || C == 17 || (C >= 19 && C <= 21);
}

std::string ReplacementResourceName(std::int32_t Lang) {
  const std::string own = "RplcTxt_" + std::to_string(Lang & 0x3FF);
  // The language's own list is probed by loading it; an empty result selects the shared default
  // list. SaveLangOptions asks for the same name, so additions and removals are worked out against
  // the list they were loaded over.
  TStringList probe;
  LoadTxtResource(probe, own);
  return probe.GetCount() > 0 ? own : std::string("RplcTxt_Def");
}

void LoadReplacements(TAutocorrectLangOptions& O, const std::string& Additions, const std::string& Removals) {
  auto list = LoadAdjustedWordList(Additions, ReplacementResourceName(O.Lang), Removals, true, true, O.Lang);
  O.RplcTxt = *list;
  RebuildPairIndex(O);
}

void LoadLangOptions(TAutocorrectLangOptions& O, std::int32_t Lang) {
  Lang &= 0x3FF;
  O.Lang = Lang;
  TSettingsStorage& s = OptionsHolder().GetStorage();
  // The prefix is shared state of the storage. It is changed below for the long strings and must
  // be put back before returning, or later readers would look inside this language's section.
  const std::string root = s.Prefix;
  s.OpenSection(sectionOf(Lang));
  O.LangFlagsIndex = FindLangSpecificFlags(Lang);
  // French starts with bit 1 clear and the other 30 bits set, so its ligature switch (0x1000) and
  // its unaccented capitals switch (0x4) are both on by default.
  O.Flags = static_cast<std::uint32_t>(
      s.ReadInteger("Flags", 0, 0x7FFFFFFF, Lang == frenchPrimary ? 0x7FFFFFFD : 0x7FFFFFFF));
  O.AllowQuotes = s.ReadBool("AllowQuotes", true);
  O.Quotes = static_cast<std::uint8_t>(
      s.ReadInteger("Quotes", 0, 3, Lang == germanPrimary ? 2 : Lang == frenchPrimary ? 1 : 0));
  const TCharClass *defL = nullptr, *defR = nullptr;
  GetDefaultSeparators(Lang, UserDefaultLanguage(), defL, defR);
  auto readTable = [&](const char* Name, TCharClass& Table, const TCharClass& Default) {
    // A single NUL character serves as the default value, so a missing setting can be told from a
    // stored empty text. The first takes the language's default table, the second sets no signs at
    // all.
    const std::string absent(1, '\0');
    const std::string v = s.ReadString(Name, absent);
    if (v == absent) {
      Table = Default;
      return;
    }
    // A stored value: the control codes as by default, the signs as stored.
    Table.fill(0);
    for (std::size_t i = 0; i < 32; ++i) Table[i] = Default[i];
    for (const char c : v) {
      const std::uint8_t b = static_cast<std::uint8_t>(c);
      if (!IsAutocorrectSeparator(b)) continue;
      Table[static_cast<std::size_t>(CharToSpaceIndex(b))] = 1;
    }
  };
  readTable("SepL", O.SepL, *defL);
  readTable("SepR", O.SepR, *defR);
  O.TwoSentSpcs = s.ReadBool("TwoSentSpcs", true);
  O.NonbrSpcs = s.ReadBool("NonbrSpcs", true);
  s.Prefix = root + sectionOf(Lang) + "\\";
  // An exception list is the shipped list of the language, plus the user's additions under Name,
  // minus the removals under Name with _Rmv. Only these differences are in the settings.
  auto exceptions = [&](const std::string& Name, TStringList& List) {
    auto l = LoadAdjustedWordList(s.ReadLongString(Name, ""), Name + "_" + std::to_string(Lang),
                                  s.ReadLongString(Name + "_Rmv", ""), false, false, Lang);
    List = *l;
  };
  exceptions("CapSentEx", O.CapSentEx);
  exceptions("OtherEx", O.OtherEx);
  const std::string added = s.ReadLongString("RplcTxt", ""), removed = s.ReadLongString("RplcTxt_Rmv", "");
  const std::string storedOrdinals = s.ReadLongString("Ordinals", "");
  s.Prefix = root;
  LoadReplacements(O, added, removed);
  TStringList shipped;
  LoadTxtResource(shipped, "Ordinals_" + std::to_string(Lang));
  // A shipped ordinal list wins over a stored one, and OrdinalsFromSettings remembers which was
  // used. SaveLangOptions writes ordinals back only when they came from the settings.
  if (shipped.GetCount() > 0) {
    setOrdinals(O, shipped.GetTextStr());
    O.OrdinalsFromSettings = 0;
  } else {
    setOrdinals(O, DecodeLineBreaks(storedOrdinals));
    O.OrdinalsFromSettings = 1;
  }
  O.RunDecisions.Clear();
  O.RunDecisions.SetSorted(true);
}

void AssignLangOptions(TAutocorrectLangOptions& Dest, const TAutocorrectLangOptions& Source) {
  // The copy brings the source's generation along, which may be lower than the one Dest had.
  // Taking the larger of both plus one gives a number Dest has not shown before: with Dest at 5
  // and Source at 2 the result is 6. TakeReplacementPairs compares generations for equality, so a
  // repeated number would hide the new pairs from the spelling checker.
  const std::uint32_t generation = Dest.PairsGeneration;
  Dest = Source;
  RebuildPairIndex(Dest);
  Dest.PairsGeneration = std::max(generation, Source.PairsGeneration) + 1;
}

void SaveLangOptions(const TAutocorrectLangOptions& O, TSettingsStorage& S) {
  const std::string root = S.Prefix;
  S.OpenSection(sectionOf(O.Lang));
  // The mask keeps the value within 0 to 0x7FFFFFFF, the range LoadLangOptions reads it with.
  S.WriteInteger("Flags", static_cast<std::int32_t>(O.Flags & 0x7FFFFFFF));
  S.WriteBool("AllowQuotes", O.AllowQuotes);
  S.WriteInteger("Quotes", O.Quotes);
  auto tableText = [](const TCharClass& Table) {
    std::string v;
    for (std::int32_t i = 0; i < 256; ++i)
      if (Table[static_cast<std::size_t>(i)])
        if (const std::uint8_t c = SpaceIndexToChar(i)) v += static_cast<char>(c);
    return v;
  };
  S.WriteString("SepL", tableText(O.SepL));
  S.WriteString("SepR", tableText(O.SepR));
  S.WriteBool("TwoSentSpcs", O.TwoSentSpcs);
  S.WriteBool("NonbrSpcs", O.NonbrSpcs);
  S.Prefix = std::string(SettingsPrefix) + sectionOf(O.Lang) + "\\";
  const std::string lang = std::to_string(O.Lang);
  SaveAdjustedWordList(O.CapSentEx, "CapSentEx_" + lang, "CapSentEx", false, S);
  SaveAdjustedWordList(O.OtherEx, "OtherEx_" + lang, "OtherEx", false, S);
  SaveAdjustedWordList(O.RplcTxt, ReplacementResourceName(O.Lang), "RplcTxt", true, S);
  // The entries are joined with line breaks between them, not after the last, and then encoded to
  // fit one setting; loading decodes and splits them again.
  if (O.OrdinalsFromSettings) {
    std::string joined;
    for (std::int32_t i = 0; i < O.Ordinals.GetCount(); ++i) {
      if (i) joined += "\r\n";
      joined += O.Ordinals.Get(i);
    }
    S.WriteLongString("Ordinals", EncodeLineBreaks(joined));
  }
  S.Prefix = root;
}

// ---- pairs ----------------------------------------------------------------------------------

std::string PairKey(const std::string& Line) {
  const std::size_t tab = Line.find('\t');
  return tab == std::string::npos ? Line : Line.substr(0, tab);
}

// Must run after every change to RplcTxt, since the ranges hold list indices that any insertion,
// removal or new order makes stale. It does not sort; the list has to be in its final order
// already.
void RebuildPairIndex(TAutocorrectLangOptions& O) {
  TCompareLocaleScope scope(O.Lang);
  O.PairFirst.fill(noPair);
  O.PairLast.fill(noPair);
  O.MaxKeyLength = 0;
  // Walking from the end, the first line met for a letter is its last index, and PairFirst is
  // overwritten until it holds the lowest. Letters are folded to lower case, so keys starting with
  // T and t share one range. MaxKeyLength counts bytes.
  for (std::int32_t n = O.RplcTxt.GetCount(); n-- > 0;) {
    const std::string& line = O.RplcTxt.Ref(n);
    if (line.empty()) continue;
    const std::uint8_t b = LowerChar8(static_cast<std::uint8_t>(line[0]));
    if (O.PairLast[b] == noPair) O.PairLast[b] = n;
    O.PairFirst[b] = n;
    O.MaxKeyLength = std::max(O.MaxKeyLength, static_cast<std::int32_t>(PairKey(line).size()));
  }
  O.PairIndexValid = 1;
  // The folded index is only marked invalid here and built again by the next PairCandidates call,
  // so several edits in a row cost no repeated hashing and sorting.
  O.FoldedIndexValid = 0;
  O.PairsByFoldedKey.clear();
  ++O.PairsGeneration;
}

namespace {

// Bytes that a case mapping or an accent's removal can turn into each other
// share one representative (the smallest of them), so that two keys equal
// but for case or for the accents of capitals fold alike.
void makeKeyFold(TAutocorrectLangOptions& O) {
  // KeyFold serves as a union-find forest: each byte starts as its own root, join links two
  // groups, and root follows the links upwards. Linking the larger root to the smaller keeps the
  // smallest byte of a group as its representative.
  std::array<std::uint8_t, 256>& parent = O.KeyFold;
  for (int c = 0; c < 256; ++c) parent[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
  auto root = [&](std::uint8_t c) {
    while (parent[c] != c) c = parent[c];
    return c;
  };
  auto join = [&](std::uint8_t a, std::uint8_t b) {
    a = root(a);
    b = root(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  };
  for (int i = 0; i < 256; ++i) {
    const auto c = static_cast<std::uint8_t>(i);
    join(c, UpperChar8(c));
    join(c, LowerChar8(c));
    // This joins accented letters to their base letter, and through it to the other case. The
    // bytes 0x41, 0x61, 0xC0 and 0xE0 (A and a, without and with grave accent) all end at 0x41.
    join(c, withoutAccent(c));
  }
  // Flattens the forest, so that foldedHash needs one table lookup per byte and no walk to the
  // root.
  for (int c = 0; c < 256; ++c) parent[static_cast<std::size_t>(c)] = root(static_cast<std::uint8_t>(c));
}

// A 32-bit FNV-1a hash over folded bytes; the multiplication wraps by design. Keys that fold alike
// get equal hashes, but equal hashes don't prove equal keys.
std::uint32_t foldedHash(const TAutocorrectLangOptions& O, std::string_view Key) {
  std::uint32_t h = 2166136261u;
  for (const char c : Key) h = (h ^ O.KeyFold[static_cast<std::uint8_t>(c)]) * 16777619u;
  return h;
}

void makeFoldedIndex(TAutocorrectLangOptions& O) {
  // The fold table is made from case mappings, so the language's locale is set first. The table
  // stays in O, and later lookups hash with it instead of mapping case again.
  TCompareLocaleScope scope(O.Lang);
  makeKeyFold(O);
  O.PairsByFoldedKey.clear();
  O.PairsByFoldedKey.reserve(static_cast<std::size_t>(O.RplcTxt.GetCount()));
  for (std::int32_t n = 0; n < O.RplcTxt.GetCount(); ++n) {
    const std::string& line = O.RplcTxt.Ref(n);
    // Without a tab, find returns the largest size value and the minimum picks the whole line, the
    // same key that PairKey gives. The view avoids a copy for each pair.
    const std::string_view key(line.data(), std::min(line.size(), line.find('\t')));
    O.PairsByFoldedKey.emplace_back(foldedHash(O, key), n);
  }
  // Sorts by hash and then by list index. Lines with equal hashes therefore stand together and
  // come out in the order of the list.
  std::sort(O.PairsByFoldedKey.begin(), O.PairsByFoldedKey.end());
  O.FoldedIndexValid = 1;
}

}  // namespace

// Gives the indices of pairs that may match Typed, found by hash and then by key length in bytes.
// Both tests let wrong keys through, such as one differing only in accents or a hash collision, so
// the caller has to compare the keys itself. The first call after a change builds the index, which
// is why O is not const.
void PairCandidates(TAutocorrectLangOptions& O, std::string_view Typed, std::vector<std::int32_t>& Indices) {
  Indices.clear();
  if (!O.FoldedIndexValid) makeFoldedIndex(O);
  const std::uint32_t h = foldedHash(O, Typed);
  // Index 0 is the smallest second member a stored entry can have, so the search lands on the
  // first entry of this hash, if there is one.
  auto it = std::lower_bound(O.PairsByFoldedKey.begin(), O.PairsByFoldedKey.end(), std::make_pair(h, std::int32_t{0}));
  for (; it != O.PairsByFoldedKey.end() && it->first == h; ++it) {
    const std::string& line = O.RplcTxt.Ref(it->second);
    if (std::min(line.size(), line.find('\t')) == Typed.size()) Indices.push_back(it->second);
  }
}

std::int32_t FindPair(const TAutocorrectLangOptions& O, const std::string& Key) {
  TCompareLocaleScope scope(O.Lang);
  // Whole lines are what the list sorts, and in them a tab follows the key. Adding the tab to both
  // sides compares keys the way they are ordered; a key that is the beginning of a longer one then
  // falls on the proper side.
  const std::string probe = Key + "\t";
  std::int32_t lo = 0, hi = O.RplcTxt.GetCount() - 1;
  while (lo <= hi) {
    const std::int32_t m = (lo + hi) / 2;
    const int c = LocaleCompareText(PairKey(O.RplcTxt.Ref(m)) + "\t", probe);
    if (c < 0) {
      lo = m + 1;
    } else if (c > 0) {
      hi = m - 1;
    } else {
      // The locale's comparison can call keys equal whose bytes differ. A direct neighbour with
      // exactly the wanted bytes is preferred; otherwise the pair the search hit is returned, so
      // the key found may be spelt differently from Key.
      if (m > 0 && PairKey(O.RplcTxt.Ref(m - 1)) == Key) return m - 1;
      if (m + 1 < O.RplcTxt.GetCount() && PairKey(O.RplcTxt.Ref(m + 1)) == Key) return m + 1;
      return m;
    }
  }
  return -1;
}

void GetPair(const TAutocorrectLangOptions& O, std::int32_t Index, TReplaceTextPair& Pair) {
  const std::string& line = O.RplcTxt.Ref(Index);
  // The first tab ends the key and any later ones belong to the value. A line without a tab gives
  // an empty stored value. Index must lie within the list.
  const std::size_t tab = line.find('\t');
  Pair.Key = PairKey(line);
  Pair.StoredValue = tab == std::string::npos ? std::string() : line.substr(tab + 1);
  Pair.Replacement = DecodeReplacementValue(Pair.StoredValue, AutocorrectCodePage(O.Lang));
}

void SetPair(TAutocorrectLangOptions& O, const std::string& Key, const std::u16string& Replacement) {
  TCompareLocaleScope scope(O.Lang);
  const std::string line = Key + "\t" + EncodeReplacementValue(Replacement);
  const std::int32_t found = FindPair(O, Key);
  if (found < 0) {
    O.RplcTxt.Add(line);
  } else {
    // The new line may belong in another place, because Key can be spelt differently from the key
    // it replaces. Sorting is off during the exchange, and switching it on again restores the
    // order that FindPair relies on.
    O.RplcTxt.SetSorted(false);
    O.RplcTxt.Put(found, line);
    O.RplcTxt.SetSorted(true);
  }
  RebuildPairIndex(O);
}

void ReplacementPairsChanged(TAutocorrectLangOptions& O) { RebuildPairIndex(O); }

bool CanAddPair(const TAutocorrectLangOptions& O, const std::string& Key) {
  // A key that FindPair treats as equal to an existing one can't be added, even if its bytes
  // differ; it goes through replacement instead.
  return !Key.empty() && FindPair(O, Key) < 0;
}

bool CanReplacePair(const TAutocorrectLangOptions& O, const std::string& Key, const std::u16string& With) {
  const std::int32_t i = Key.empty() ? -1 : FindPair(O, Key);
  if (i < 0) return false;
  // Compares the complete stored line, so a new spelling of the key alone is already a change
  // worth replacing, while an identical pair is not.
  return O.RplcTxt.Ref(i) != Key + "\t" + EncodeReplacementValue(With);
}

// Returns false, with the options untouched, when the file can't be opened. A file that opens
// replaces the whole list, even if it holds no usable pair.
bool LoadPairsFromFile(TAutocorrectLangOptions& O, const std::string& FileName) {
  std::FILE* f = std::fopen(FileName.c_str(), "rb");
  if (!f) return false;
  std::string data;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.append(buffer, n);
  std::fclose(f);
  LoadPairsFromText(O, std::move(data));
  return true;
}

void LoadPairsFromText(TAutocorrectLangOptions& O, std::string data) {
  if (data.rfind("\xEF\xBB\xBF", 0) == 0) data.erase(0, 3);
  const std::uint32_t cp = AutocorrectCodePage(O.Lang);
  TCompareLocaleScope scope(O.Lang);
  O.RplcTxt.Clear();
  // Sorting stays off while lines are added and happens once at the end, before RebuildPairIndex
  // records the positions.
  O.RplcTxt.SetSorted(false);
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find_first_of("\r\n", start);
    if (end == std::string::npos) end = data.size();
    const std::string line = data.substr(start, end - start);
    start = end + 1;
    // Accepts CR, LF and CR LF as line ends; the LF of a CR LF pair is skipped here so that it
    // doesn't start a line of its own.
    if (end < data.size() && data[end] == '\r' && start < data.size() && data[start] == '\n') ++start;
    const std::size_t tab = line.find('\t');
    // Lines without a tab, blank ones included, and lines with an empty key are dropped. A line
    // with nothing after its tab is kept, as a pair with an empty replacement.
    if (tab == std::string::npos || tab == 0) continue;
    // Keys are kept in the language's ANSI code page, like the text they are compared with, while
    // the replacement keeps its full Unicode form in the encoded value.
    const std::string key = WideToAnsi(Utf8ToWide(line.substr(0, tab)), cp);
    O.RplcTxt.Add(key + "\t" + EncodeReplacementValue(Utf8ToWide(line.substr(tab + 1))));
  }
  O.RplcTxt.SetSorted(true);
  RebuildPairIndex(O);
}

std::string PairsFileText(const TAutocorrectLangOptions& O) {
  std::string text;
  TReplaceTextPair p;
  // The counterpart of LoadPairsFromText: key, tab and decoded replacement in UTF-8, with CR LF
  // between pairs, none after the last, and no byte order mark.
  const std::uint32_t cp = AutocorrectCodePage(O.Lang);
  for (std::int32_t i = 0; i < O.RplcTxt.GetCount(); ++i) {
    GetPair(O, i, p);
    if (i) text += "\r\n";
    text += WideToUtf8(AnsiToWide(p.Key, cp)) + "\t" + WideToUtf8(p.Replacement);
  }
  return text;
}

void RestoreDefaultPairs(TAutocorrectLangOptions& O) { LoadReplacements(O, "", ""); }

bool IsValidCapSentException(const std::string& Text) {
  if (Text.size() < 2) return false;
  const char last = Text.back();
  if (last != '.' && last != '!' && last != '?') return false;
  // Checks everything but the final sign. Hyphens and periods may stand inside, as in z.B., while
  // any other separator makes the exception invalid, since it would no longer be one word.
  for (std::size_t i = 0; i + 1 < Text.size(); ++i) {
    const std::uint8_t c = static_cast<std::uint8_t>(Text[i]);
    if (c != '-' && c != '.' && IsAutocorrectSeparator(c)) return false;
  }
  return true;
}

// ---- the smart spacing rules dialog ----

void SpaceRulesTexts(const TAutocorrectLangOptions& O, std::string& Before, std::string& After) {
  Before.clear();
  After.clear();
  auto add = [](std::string& s, std::uint8_t c) {
    if (!s.empty()) s += ' ';
    s += static_cast<char>(c);
  };
  for (std::int32_t i = 0; i < 256; ++i) {
    const std::uint8_t c = SpaceIndexToChar(i);
    // The dashes count by their table entries (special characters 14 and 15).
    if (!c || !IsAutocorrectSeparator(static_cast<std::uint8_t>(i))) continue;
    // A sign is listed in Before when its SepR entry is 0 and in After when its SepL entry is 0,
    // so the texts name the signs for which the table entry is off. One sign can appear in both.
    if (!O.SepR[static_cast<std::size_t>(i)]) add(Before, c);
    if (!O.SepL[static_cast<std::size_t>(i)]) add(After, c);
  }
}

void ApplySpaceRulesTexts(TAutocorrectLangOptions& O, const std::string& Before, const std::string& After) {
  for (std::int32_t c = 33; c < 256; ++c) {
    // Reverses SpaceRulesTexts: a sign found in a text clears its entry, one left out sets it. The
    // loop starts at 33, so the spaces between the signs have no effect. The dashes 150 and 151
    // are written to entries 15 and 14, and characters that aren't separators are cleared in both
    // tables.
    const std::size_t index = static_cast<std::size_t>(CharToSpaceIndex(static_cast<std::uint8_t>(c)));
    if (IsAutocorrectSeparator(static_cast<std::uint8_t>(index))) {
      O.SepR[index] = Before.find(static_cast<char>(c)) == std::string::npos ? 1 : 0;
      O.SepL[index] = After.find(static_cast<char>(c)) == std::string::npos ? 1 : 0;
    } else {
      O.SepR[index] = O.SepL[index] = 0;
    }
  }
}

// ---- ordinals -------------------------------------------------------------------------------

bool SplitNumberSuffix(const std::string& Text, bool AllowRoman, std::string& Number, bool& IsRoman,
                       std::string& Suffix) {
  Number.clear();
  Suffix.clear();
  IsRoman = false;
  if (Text.empty()) return false;
  auto roman = [](char c) { return std::string_view("CDILMVX").find(c) != std::string_view::npos; };
  std::size_t n = 0;
  // Roman digits count in capitals only, and a text that starts with one is never tried as Arabic.
  // XIVth gives the number 14 and the suffix th; 3rd gives 3 and rd.
  if (AllowRoman && roman(Text[0])) {
    while (n < Text.size() && roman(Text[n])) ++n;
    // An invalid Roman numeral leaves Number empty, which makes the function return false even
    // though IsRoman is set.
    const std::int32_t value = RomanToIntDef(Text.substr(0, n), -1);
    if (value > 0) Number = std::to_string(value);
    IsRoman = true;
  } else {
    while (n < Text.size() && Text[n] >= '0' && Text[n] <= '9') ++n;
    Number = Text.substr(0, n);
  }
  Suffix = Text.substr(n);
  return !Number.empty() && !Suffix.empty();
}

namespace {

std::size_t numberLength(const std::string& Entry) {
  std::size_t n = 0;
  while (n < Entry.size() && Entry[n] >= '0' && Entry[n] <= '9') ++n;
  return n;
}

}  // namespace

void SortOrdinals(TAutocorrectLangOptions& O) {
  if (O.OrdinalsSorted) return;
  std::vector<std::string> items;
  for (std::int32_t i = 0; i < O.Ordinals.GetCount(); ++i) items.push_back(O.Ordinals.Get(i));
  // Entries with more digits come first, so FindOrdinalEnding meets the most specific number
  // before a shorter one that is also the end of the same number.
  std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
    const std::size_t la = numberLength(a), lb = numberLength(b);
    if (la != lb) return la > lb;
    return LocaleCompareText(a, b) > 0;
  });
  O.Ordinals.Clear();
  for (const auto& s : items) O.Ordinals.Add(s);
  O.OrdinalsSorted = 1;
}

std::int32_t FindOrdinalEnding(TAutocorrectLangOptions& O, const std::string& Word) {
  if (O.Ordinals.GetCount() == 0) return 0;
  SortOrdinals(O);
  std::string number, suffix;
  bool roman = false;
  const bool allowRoman = O.Lang == englishPrimary || O.Lang == frenchPrimary;
  if (!SplitNumberSuffix(Word, allowRoman, number, roman, suffix)) return 0;
  // Capital letters such as C, D or V also begin ordinary words, so Roman ordinals are held to a
  // lower-case suffix and a value up to 30. VAT fails on its capital suffix, Cat on its value of
  // 100. The conversion sees only numbers made from a Roman value, so a long run of digits never
  // reaches it.
  if (roman) {
    for (const char c : suffix)
      if (IsUpperChar8(static_cast<std::uint8_t>(c))) return 0;
    if (std::stoi(number) > 30) return 0;
  }
  std::size_t best = 0;
  for (std::int32_t i = 0; i < O.Ordinals.GetCount(); ++i) {
    std::string en, es;
    bool er = false;
    if (!SplitNumberSuffix(O.Ordinals.Ref(i), true, en, er, es)) continue;
    // An entry applies when its number is the end of the word's number: an entry 1st covers 21st
    // and 101st.
    if (number.size() < en.size() || number.compare(number.size() - en.size(), en.size(), en) != 0) continue;
    // Once an entry with a longer number has applied without a matching suffix, shorter ones no
    // longer count. With entries 11th and 1st, the word 11st meets 11th first, sets best to 2 and
    // stops at 1st with no result, while 21st goes past 11th and matches 1st.
    if (en.size() < best) break;
    // French also requires the suffix in exactly the case of the entry; elsewhere the locale's
    // comparison decides.
    const bool match = LocaleCompareText(suffix, es) == 0 && (O.Lang != frenchPrimary || suffix == es);
    if (match) {
      // The result is the length of the ending in bytes, and 0 means no ordinal. A word listed in
      // OtherEx ends the search with 0 rather than trying further entries.
      if (!IsListedException(O.OtherEx, Word, O.Lang)) return static_cast<std::int32_t>(suffix.size());
      return 0;
    }
    best = en.size();
  }
  return 0;
}

// ---- quotes ---------------------------------------------------------------------------------

bool IsOpeningQuoteChar(const TAutocorrectLangOptions& O, std::uint8_t C) {
  // The role of a quote depends on the style: 0x93 opens in styles 0, 1 and 3 but closes in style
  // 2, and the guillemets swap sides in style 3. IsClosingQuoteChar is the exact complement for
  // these characters, and both must agree with the table in StyleQuotes.
  return C == 0x84 || (C == 0x93 && O.Quotes != 2) || C == (O.Quotes == 3 ? 0xBB : 0xAB);
}

bool IsClosingQuoteChar(const TAutocorrectLangOptions& O, std::uint8_t C) {
  return C == 0x94 || (C == 0x93 && O.Quotes == 2) || C == (O.Quotes == 3 ? 0xAB : 0xBB);
}

bool IsOpeningBracketOrQuote(const TAutocorrectLangOptions& O, std::uint8_t C) {
  return IsOpeningQuoteChar(O, C) || C == '(' || C == '[' || C == '{';
}

bool IsClosingBracketOrQuote(const TAutocorrectLangOptions& O, std::uint8_t C) {
  return IsClosingQuoteChar(O, C) || C == ')' || C == ']' || C == '}';
}

void StyleQuotes(std::uint8_t Style, std::uint8_t& Open, std::uint8_t& Close) {
  static const std::uint8_t table[4][2] = {{0x93, 0x94}, {0xAB, 0xBB}, {0x84, 0x93}, {0xBB, 0xAB}};
  Open = table[Style & 3][0];
  Close = table[Style & 3][1];
}

// ---- ligatures ------------------------------------------------------------------------------

std::string MakeLigatures(const TAutocorrectLangOptions& O, const std::string& Text) {
  // The switch 0x1000 holds back French alone; for another language the caller decides whether
  // ligatures are wanted.
  if (O.Lang == frenchPrimary && !(O.Flags & frenchLigaturesOn)) return Text;
  auto fold = [](std::uint8_t c) { return static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  auto convert = [&](std::string w) {
    if (O.Lang == frenchPrimary) {
      TCompareLocaleScope scope(frenchPrimary);
      std::int32_t index = 0;
      if (frenchLigatureExceptions().Find(w, index)) return w;
      const std::string lower = LowerCase8(w);
      if (lower == "loess" || lower == "loessique") return w;
    }
    // Runs from the end so that shortening the word leaves the positions still to be visited in
    // place. After a replacement i points at the ligature, and the loop's own step moves on to the
    // letter before it. The case of the first letter picks the capital or small ligature.
    for (std::size_t i = w.size(); i-- > 1;) {
      const std::uint8_t e = fold(static_cast<std::uint8_t>(w[i]));
      if (e != 'e') continue;
      const std::uint8_t before = static_cast<std::uint8_t>(w[i - 1]);
      if (fold(before) == 'a') {
        w.replace(i - 1, 2, 1, static_cast<char>(before == 'A' ? 0xC6 : 0xE6));
        --i;
      } else if (fold(before) == 'o') {
        // An oe before a doubled l, f, t, s, n or m stays as two letters: moelle is kept, whereas
        // in coeur the next letters u and r differ and the ligature is written. The pair ae has no
        // such test.
        if (i + 2 < w.size()) {
          const std::uint8_t a = fold(static_cast<std::uint8_t>(w[i + 1])), b = fold(static_cast<std::uint8_t>(w[i + 2]));
          if (a == b && std::string_view("lftsnm").find(static_cast<char>(a)) != std::string_view::npos) continue;
        }
        w.replace(i - 1, 2, 1, static_cast<char>(before == 'O' ? 0x8C : 0x9C));
        --i;
      }
    }
    return w;
  };
  std::string result, run;
  for (const char c : Text) {
    // Control characters are copied as they are and divide the text into runs, so the exception
    // lookup sees a run without them. Spaces do not divide it.
    if (static_cast<std::uint8_t>(c) < 32) {
      result += convert(run);
      run.clear();
      result += c;
    } else {
      run += c;
    }
  }
  return result + convert(run);
}

bool SplitLigatures(const TAutocorrectLangOptions&, std::string& Word) {
  const std::string before = Word;
  // Goes backwards because each replacement makes the word one byte longer; the positions before
  // it stay valid.
  for (std::size_t i = Word.size(); i-- > 0;) {
    const std::uint8_t c = static_cast<std::uint8_t>(Word[i]);
    const char* pair = c == 0x8C ? "OE" : c == 0x9C ? "oe" : c == 0xC6 ? "AE" : c == 0xE6 ? "ae" : nullptr;
    if (!pair) continue;
    std::string replacement = pair;
    // A capital ligature that starts an otherwise lower-case word.
    if (i == 0 && (c == 0x8C || c == 0xC6) && IsAllLower(std::string_view(Word).substr(1))) replacement[1] += 32;
    // By now a leading capital has become Oe or Ae when the rest of the word is lower case, and OE
    // or AE otherwise, so a word in capitals keeps them throughout.
    Word.replace(i, 1, replacement);
  }
  return Word != before;
}

// ---- list comparisons -----------------------------------------------------------------------

bool EqualIgnoringCase(const std::string& A, const std::string& B, std::int32_t Lang) {
  TCompareLocaleScope scope(Lang & 0x3FF);
  if (UpperCase8(A) == UpperCase8(B)) return true;
  if ((Lang & 0x3FF) != frenchPrimary || A.size() != B.size()) return false;
  // Before the manager exists, unaccented capitals are not accepted and the plain comparison above
  // has decided.
  const TAutocorrectLangOptions* o = GetAutocorrectManager() ? &GetAutocorrectManager()->GetLangOptions(Lang) : nullptr;
  if (!o || !(o->Flags & frenchUnaccentedUpper)) return false;
  std::string b = B;
  // The order of arguments matters: where A has a capital, B loses its accent at that position.
  // With A as ETE and B as the French word for summer in lower case, both accents fall away and
  // the two match. Lower-case letters in A still need the accents of B.
  for (std::size_t i = 0; i < A.size(); ++i)
    if (IsUpperChar8(static_cast<std::uint8_t>(A[i]))) b[i] = static_cast<char>(withoutAccent(static_cast<std::uint8_t>(b[i])));
  return UpperCase8(A) == UpperCase8(b);
}

bool CaseCompatible(const std::string& Typed, const std::string& Model, std::int32_t Lang) {
  if (Typed.size() != Model.size()) return false;
  if (Typed == Model) return true;
  if (!EqualIgnoringCase(Typed, Model, Lang)) return false;
  TCompareLocaleScope scope(Lang & 0x3FF);
  // A model in lower case accepts any capitals in the typed word. A capitalised model needs a
  // capitalised part or all capitals, so Paris accepts PARIS but not paris. Any other model has
  // been settled by the exact comparison above.
  if (IsAllLower(Model)) return true;
  return HasCapitalisedPart(Model) && (HasCapitalisedPart(Typed) || IsAllUpper(Typed));
}

bool IsListedException(const TStringList& List, const std::string& Text, std::int32_t Lang) {
  if (Text.empty() || List.GetCount() == 0) return false;
  TCompareLocaleScope scope(Lang & 0x3FF);
  // IndexOf relies on the order the list was sorted in, hence the locale. It may find an entry in
  // another case, which CaseCompatible then accepts or refuses.
  const std::int32_t i = List.IndexOf(Text);
  return i >= 0 && CaseCompatible(Text, List.Ref(i), Lang);
}

bool EndsListedException(const TStringList& List, const std::string& Text, std::int32_t Lang) {
  if (Text.empty()) return false;
  for (std::int32_t i = 0; i < List.GetCount(); ++i) {
    const std::string& item = List.Ref(i);
    // Tests whether Text is the end of some entry, so g. matches e.g.; the sorted order is no help
    // for endings and the list is read through. Entries shorter than Text can't match.
    if (item.size() < Text.size()) continue;
    if (CaseCompatible(Text, item.substr(item.size() - Text.size()), Lang)) return true;
  }
  return false;
}

// ---- the manager ----------------------------------------------------------------------------

TAutocorrectManager::~TAutocorrectManager() {
  // The popup is kept as an opaque object, so it is released through the callback set with it, and
  // only when both are present.
  if (Popup && FreePopup) FreePopup(Popup);
}

TAutocorrectLangOptions& TAutocorrectManager::GetLangOptions(std::int32_t Lang) {
  const std::int32_t primary = Lang & 0x3FF;
  // Regional variants share the entry of their primary language. Entries are held by pointer, so a
  // reference handed out stays valid when the vector grows, until the manager is deleted.
  for (auto it = Languages.rbegin(); it != Languages.rend(); ++it)
    if ((*it)->Lang == primary) return **it;
  auto o = std::make_unique<TAutocorrectLangOptions>();
  LoadLangOptions(*o, primary);
  Languages.push_back(std::move(o));
  // Sentence counts made before now knew no capitalisation exceptions of the language.
  WordRulesChanged();
  return *Languages.back();
}

void TAutocorrectManager::Save(TSettingsStorage& Storage) {
  // Writing a settings file of its own: every language the store read holds is carried over.
  if ((OptionsHolder().Flags & 2) || IsSwitchPresent(switchShutDown)) {
    TSettingsStorage& read = OptionsHolder().GetStorage();
    // When target and source are the same store, the sections are already there. Otherwise
    // GetLangOptions adds each stored language to Languages, and the loop below writes it out with
    // the others.
    if (&read != &Storage)
      for (std::int32_t lang = 0; lang <= 146; ++lang)
        if (read.SectionExists(sectionOf(lang))) GetLangOptions(lang);
  }
  for (const auto& o : Languages) SaveLangOptions(*o, Storage);
}

// Must be matched by EndDocumentRun, which enables the forms again and forgets the decisions made
// during the run, in every loaded language.
void TAutocorrectManager::BeginDocumentRun() {
  if (AutocorrectRunHooks().DisableForms) AutocorrectRunHooks().DisableForms();
  PopupShown = 0;
}

void TAutocorrectManager::EndDocumentRun() {
  for (const auto& o : Languages) o->RunDecisions.Clear();
  if (AutocorrectRunHooks().EnableForms) AutocorrectRunHooks().EnableForms();
}

TAutocorrectManager* GetAutocorrectManager() { return managerSlot(); }

void CreateAutocorrectManager() {
  // Repeated calls keep the existing manager and its options.
  if (!managerSlot()) managerSlot() = new TAutocorrectManager();
}

void FreeAutocorrectManager() {
  // Ends the life of all options handed out by reference. A later AutocorrectLangOptions call
  // creates a new manager and loads the settings again.
  delete managerSlot();
  managerSlot() = nullptr;
}

TAutocorrectLangOptions& AutocorrectLangOptions(std::int32_t Lang) {
  CreateAutocorrectManager();
  return GetAutocorrectManager()->GetLangOptions(Lang);
}

TAutocorrectRunHooks& AutocorrectRunHooks() {
  static TAutocorrectRunHooks hooks;
  return hooks;
}

namespace {

// The generations of the pairs the spelling checker took last, by language.
std::uint32_t takenPairs[1024];

}  // namespace

// Connects the options to code that can't call them directly. The hooks that use
// GetAutocorrectManager give nothing until a manager exists; those that use AutocorrectLangOptions
// create it and load the language on demand.
void InstallAutocorrectOptions() {
  auto& proofing = ProofingHooks();
  proofing.LangOptions = [](std::int32_t Lang) -> const TAutocorrectLangOptions* {
    return GetAutocorrectManager() ? &GetAutocorrectManager()->GetLangOptions(Lang) : nullptr;
  };
  proofing.IsOpeningQuoteChar = [](std::uint8_t C, std::int32_t Lang) {
    return IsOpeningQuoteChar(ProofingLangOptions(Lang), C);
  };
  proofing.AcceptsUnaccentedUppercase = [](std::int32_t Lang) {
    return (Lang & 0x3FF) == frenchPrimary && GetAutocorrectManager() &&
           (GetAutocorrectManager()->GetLangOptions(Lang).Flags & frenchUnaccentedUpper) != 0;
  };
  auto& spell = SpellcheckHooks();
  spell.AutocorrectExceptions = [](std::int32_t Lang, TStrings& CapSentEx, TStrings& OtherEx) {
    const TAutocorrectLangOptions& o = AutocorrectLangOptions(Lang);
    CapSentEx.Assign(o.CapSentEx);
    OtherEx.Assign(o.OtherEx);
  };
  spell.TakeReplacementPairs = [](std::int32_t Lang, std::vector<std::pair<std::string, std::u16string>>& Pairs) {
    const TAutocorrectLangOptions& o = AutocorrectLangOptions(Lang);
    std::uint32_t& taken = takenPairs[o.Lang & 0x3FF];
    // Returns false and leaves Pairs alone when the checker already took this generation.
    // Otherwise the generation is noted first and the complete list handed over, not just the
    // changes.
    if (taken == o.PairsGeneration) return false;
    taken = o.PairsGeneration;
    Pairs.clear();
    TReplaceTextPair p;
    for (std::int32_t i = 0; i < o.RplcTxt.GetCount(); ++i) {
      GetPair(o, i, p);
      Pairs.emplace_back(p.Key, p.Replacement);
    }
    return true;
  };
  spell.RestoreLigatures = [](std::string& Word, std::int32_t Lang) {
    Word = MakeLigatures(AutocorrectLangOptions(Lang), Word);
  };
  spell.TypographicQuotes = [](std::int32_t Lang, std::uint8_t& Open, std::uint8_t& Close) {
    const TAutocorrectLangOptions& o = AutocorrectLangOptions(Lang);
    // False leaves Open and Close as the caller set them.
    if (!o.AllowQuotes) return false;
    StyleQuotes(o.Quotes, Open, Close);
    return true;
  };
  // Pairs from spelling: the pop-up's AutoCorrect items always, the
  // Spellcheck dialog's Change All when the option asks for it. The word
  // comes in the checker's code page and is stored in AutoCorrect's.
  static constexpr auto addPair = [](std::int32_t Lang, const std::string& Word, const std::u16string& Replacement) {
    // An empty word would make a pair without a key, and an empty replacement would delete the
    // word, so neither is stored.
    if (Word.empty() || Replacement.empty()) return;
    TSpellchecker* checker = GetSpellcheckManager().GetChecker(Lang, false);
    // Without a checker for the language, the word is read as text in AutoCorrect's code page.
    // SetPair replaces an existing pair of the same key.
    const std::u16string wide = checker ? checker->ToWide(Word) : AnsiToWide(Word, AutocorrectCodePage(Lang));
    SetPair(AutocorrectLangOptions(Lang), WideToAnsi(wide, AutocorrectCodePage(Lang)), Replacement);
  };
  spell.AddAutocorrectPair = addPair;
  spell.AddChangeAllPair = [](std::int32_t Lang, const std::string& Word, const std::u16string& Replacement) {
    if (Options.Autocorrect.Flags & acfChangeAllAddsPair) addPair(Lang, Word, Replacement);
  };
  TextAccessServices().IsCapSentException = [](const std::string& Word, std::int32_t Lang) {
    const TAutocorrectLangOptions& o = AutocorrectLangOptions(Lang);
    // Plain membership in the list, without the case check that IsListedException adds. The locale
    // must be the one the list was sorted under.
    TCompareLocaleScope scope(o.Lang);
    return o.CapSentEx.IndexOf(Word) >= 0;
  };
  OptionsHooks().SaveAutocorrectManager = [](TSettingsStorage& S) {
    // Without a manager no options were loaded, so there is nothing to write and the stored
    // settings stay as they are.
    if (GetAutocorrectManager()) GetAutocorrectManager()->Save(S);
  };
}
