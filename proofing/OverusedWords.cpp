// The language data of the overused-words tools: the per-language objects,
// the stored custom data, the group lists with their cache files and the
// group tests.
#include "proofing/OverusedWords.h"

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/Folders.h"
#include "core/utils/Locale.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"
#include "platform/nls/Nls.h"
#include "operations/WritingStatistics.h"
#include "proofing/WordHelpers.h"
#include "proofing/WordListResources.h"

namespace {

// Stored custom data and cache files come from outside: neither inflates to
// more than this.
constexpr std::size_t MaxInflatedSize = 16u << 20;

// Each line is "word1,word2" without a space, the exact text IsIgnoredPair builds for its lookup.
// The list serves language 9 only, as first content and as the measure in HoldsOnlyDefaults.
const char* const EnglishIgnoredPairs = "a,a\r\na,an\r\nan,an\r\nas,as\r\nof,of\r\nthe,the\r\nto,to\r\n";

// The list holds pointers, so an object keeps its address while the list grows and a reference
// from GetOverusedWordsData stays good until FreeOverusedWordsData.
std::vector<std::unique_ptr<TOverusedWords_LangData>>& dataList() {
  static std::vector<std::unique_ptr<TOverusedWords_LangData>> list;
  return list;
}
// Set by any call of GetOverusedWordsData. Three of the word helper hooks test it so that they
// answer "nothing" instead of loading a language themselves.
bool dataLoaded = false;
bool customDataParsed = false;

TStringObject lineTag(std::int32_t Line) { return reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(Line)); }
std::int32_t tagLine(TStringObject Tag) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Tag)); }

// The comparison locale of a primary language (its default sublanguage).
std::int32_t compareLocale(std::int32_t Primary) { return Primary == 0 ? 0 : (Primary | 0x400); }

// Nothing is trimmed or skipped: "a,,b" gives an empty middle form, and an empty line gives one
// empty form, so Forms never comes back empty.
void splitForms(const std::string& Line, std::vector<std::string>& Forms) {
  Forms.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = Line.find(',', start);
    Forms.push_back(Line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

std::string joinLines(const TStringList& List) {
  std::string s;
  for (std::int32_t i = 0; i < List.Count; ++i) {
    if (i) s += "\r\n";
    s += List.Ref(i);
  }
  return s;
}

// Lowest byte first whatever the machine's own order: 258 is stored as 2, 1, 0, 0. TReader::Int32
// is the counterpart.
void putInt32(std::vector<std::uint8_t>& Out, std::int32_t V) {
  const auto u = static_cast<std::uint32_t>(V);
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// Reads from a byte block without ever reading past its end.
struct TReader {
  // Only a reference, so the block must outlive the reader. Pos never passes Data.size(), which
  // keeps the subtractions below from wrapping around.
  const std::vector<std::uint8_t>& Data;
  std::size_t Pos = 0;
  bool Int32(std::int32_t& V) {
    if (Data.size() - Pos < 4) return false;
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(Data[Pos + i]) << (8 * i);
    Pos += 4;
    V = static_cast<std::int32_t>(u);
    return true;
  }
  bool Text(std::size_t Len, std::string& S) {
    // The length is compared with what is left, not added to Pos, since a huge Len could overflow
    // the sum. On failure neither Pos nor S changes.
    if (Data.size() - Pos < Len) return false;
    S.assign(reinterpret_cast<const char*>(Data.data() + Pos), Len);
    Pos += Len;
    return true;
  }
  bool Byte(std::uint8_t& B) {
    if (Pos >= Data.size()) return false;
    B = Data[Pos++];
    return true;
  }
};

bool inflate(const std::vector<std::uint8_t>& Packed, std::vector<std::uint8_t>& Out) {
  return DecompressBlock(Packed, Out, MaxInflatedSize);
}

// Language 9 compares as 0x409. The locale has to be set before a list is sorted, because its
// order and its later searches must follow the same rules.
void prepareList(TStringList& List, std::int32_t Lang) { List.Lang = compareLocale(Lang); }

}  // namespace

// ---- the language object ---------------------------------------------------------

TOverusedWords_LangData::TOverusedWords_LangData(std::int32_t Lang) : Language(Lang) {
  for (TStringList* l : {&InflectedLines, &InflectedIndex, &HomophoneIndex, &CustomInflected, &CustomHomophones,
                         &CustomInflectedIndex, &CustomHomophoneIndex, &IgnoredPairs, &UnwantedWords, &FormsTestCache})
    prepareList(*l, Lang);
  // Keys differing only in case are separate entries here, unlike in the word lists. The list is
  // sorted from the start because it is filled and searched by turns.
  FormsTestCache.CaseSensitive = true;
  FormsTestCache.SetSorted(true);
}

bool TOverusedWords_LangData::SameWord(const std::string& A, const std::string& B) const {
  TCompareLocaleScope scope(compareLocale(Language));
  return LocaleCompareText(A, B) == 0;
}

std::string TOverusedWords_LangData::WordKey(const std::string& Word) const {
  TCompareLocaleScope scope(compareLocale(Language));
  // CompareLocale is read only after the scope has set it, so the code page for the conversion and
  // the collation rules both belong to this language.
  const auto locale = static_cast<LCID>(CompareLocale);
  return CollationSortKey(locale, SORT_STRINGSORT | NORM_IGNORECASE, AnsiToWide(Word, LcidAnsiCodePage(locale)));
}

bool TOverusedWords_LangData::IsIgnoredPair(const std::string& A, const std::string& B) const {
  std::int32_t at = 0;
  // A pair is stored in one order only, so both are tried: "an,a" is found through the stored
  // "a,an".
  return IgnoredPairs.Find(A + "," + B, at) || IgnoredPairs.Find(B + "," + A, at);
}

bool TOverusedWords_LangData::HoldsOnlyDefaults() const {
  if (CustomInflected.Count || CustomHomophones.Count || UnwantedWords.Count) return false;
  TStringList defaults;
  prepareList(defaults, Language);
  // The defaults go through the same locale and sort as IgnoredPairs, so the two can be compared
  // place by place. The comparison is exact: a pair changed only in case counts as the user's. An
  // English user who removed all seven pairs has a count of 0 against 7, so the emptied list is
  // still saved.
  defaults.SetTextStr(DefaultIgnoredPairs);
  defaults.SetSorted(true);
  if (defaults.Count != IgnoredPairs.Count) return false;
  for (std::int32_t i = 0; i < defaults.Count; ++i)
    if (defaults.Ref(i) != IgnoredPairs.Ref(i)) return false;
  return true;
}

void TOverusedWords_LangData::IndexUserGroups() {
  std::vector<std::string> forms;
  CustomInflectedIndex.Clear();
  // Sorted while it is being filled, because every line is looked up among the forms of the lines
  // before it.
  CustomInflectedIndex.SetSorted(true);
  std::int32_t i = 0;
  while (i < CustomInflected.Count) {
    splitForms(CustomInflected.Ref(i), forms);
    std::int32_t into = -1;
    for (const std::string& f : forms) {
      std::int32_t at = 0;
      if (CustomInflectedIndex.Find(f, at)) {
        into = tagLine(CustomInflectedIndex.GetObject(at));
        break;
      }
    }
    if (into >= 0) {
      CustomInflected.Put(into, CustomInflected.Ref(into) + "," + CustomInflected.Ref(i));
      CustomInflected.Delete(i);
      for (const std::string& f : forms) CustomInflectedIndex.AddObject(f, lineTag(into));
      continue;  // the next line has moved into this place
    }
    for (const std::string& f : forms) CustomInflectedIndex.AddObject(f, lineTag(i));
    ++i;
  }
  CustomHomophoneIndex.Clear();
  // Homophone lines are not merged: a word may belong to several groups, and InSameWordGroup looks
  // at all of them. No lookup happens while filling, so one sort at the end is enough.
  CustomHomophoneIndex.SetSorted(false);
  for (std::int32_t l = 0; l < CustomHomophones.Count; ++l) {
    splitForms(CustomHomophones.Ref(l), forms);
    for (const std::string& f : forms) CustomHomophoneIndex.AddObject(f, lineTag(l));
  }
  CustomHomophoneIndex.SetSorted(true);
}

void TOverusedWords_LangData::LoadBuiltInData() {
  const std::string id = std::to_string(Language);
  // For language 9 this reads "INFLECTEDFORMS_9" with the cache file "infl9.tmp". The user's lists
  // must be in place before this method runs, as its last step indexes them.
  std::unique_ptr<TStringList> lines = LoadWordForms(InflectedIndex, "INFLECTEDFORMS_" + id, "infl" + id + ".tmp");
  InflectedLines.Assign(*lines);
  // The returned lines are dropped at once; the index with its line numbers is all that
  // InSameWordGroup needs. The empty name means no cache file.
  LoadWordForms(HomophoneIndex, "HOMOPHONES_" + id, "");
  IndexUserGroups();
}

// ---- the objects of the run --------------------------------------------------------

namespace {

TOverusedWords_LangData& appendNew(std::int32_t Lang, bool WithDefaults) {
  auto data = std::make_unique<TOverusedWords_LangData>(Lang);
  if (Lang == 9) {
    // Set even without WithDefaults, since HoldsOnlyDefaults needs the shipped pairs for
    // comparison whatever IgnoredPairs holds.
    data->DefaultIgnoredPairs = EnglishIgnoredPairs;
    if (WithDefaults) data->IgnoredPairs.SetTextStr(EnglishIgnoredPairs);
  }
  data->IgnoredPairs.SetSorted(true);
  data->UnwantedWords.SetSorted(true);
  data->LoadBuiltInData();
  dataList().push_back(std::move(data));
  return *dataList().back();
}

}  // namespace

std::vector<TLangCustomRecord> ReadLangCustomRecords(const std::vector<std::uint8_t>& Raw) {
  std::vector<TLangCustomRecord> records;
  TReader r{Raw};
  for (;;) {
    TLangCustomRecord record;
    bool complete = r.Int32(record.Lang);
    for (std::string& t : record.Texts) {
      // After the first failure the && chain reads nothing more. A negative length is refused
      // before the cast, which would turn it into a huge size. At the end of the data the language
      // number cannot be read, which ends the loop.
      std::int32_t len = 0;
      complete = complete && r.Int32(len) && len >= 0 && r.Text(static_cast<std::size_t>(len), t);
    }
    if (!complete) break;
    records.push_back(std::move(record));
  }
  return records;
}

// The lengths are written even for empty texts, so the smallest record, a language with four empty
// texts, takes 20 bytes.
void WriteLangCustomRecord(std::vector<std::uint8_t>& Out, const TLangCustomRecord& Record) {
  putInt32(Out, Record.Lang);
  for (const std::string& text : Record.Texts) {
    putInt32(Out, static_cast<std::int32_t>(text.size()));
    Out.insert(Out.end(), text.begin(), text.end());
  }
}

void ApplyLangCustomRecord(TOverusedWords_LangData& Data, const TLangCustomRecord& Record) {
  // The custom lines stay in their stored order, as the indexes refer to them by position. The two
  // lists below are only searched by text and are sorted again once filled.
  Data.CustomInflected.SetTextStr(Record.Texts[0]);
  Data.CustomHomophones.SetTextStr(Record.Texts[1]);
  Data.IgnoredPairs.SetSorted(false);
  Data.IgnoredPairs.SetTextStr(Record.Texts[2]);
  Data.IgnoredPairs.SetSorted(true);
  Data.UnwantedWords.SetSorted(false);
  Data.UnwantedWords.SetTextStr(Record.Texts[3]);
  Data.UnwantedWords.SetSorted(true);
}

void ParseLangCustomData(const std::vector<std::uint8_t>& Raw) {
  for (const TLangCustomRecord& record : ReadLangCustomRecords(Raw)) {
    auto data = std::make_unique<TOverusedWords_LangData>(PrimaryLanguage(record.Lang));
    // The record is applied before LoadBuiltInData, which indexes the custom lines it finds and
    // would otherwise leave the custom indexes empty.
    ApplyLangCustomRecord(*data, record);
    if (data->Language == 9) data->DefaultIgnoredPairs = EnglishIgnoredPairs;
    data->LoadBuiltInData();
    dataList().push_back(std::move(data));
  }
}

TOverusedWords_LangData& GetOverusedWordsData(std::int32_t Lang) {
  dataLoaded = true;
  Lang = PrimaryLanguage(Lang);
  if (!customDataParsed) {
    // Set before the parse, so the stored data is tried once only, even when it does not inflate.
    customDataParsed = true;
    TOverusedWordsOptions& o = Options.OverusedWords;
    if (!o.LangCustomData.empty()) {
      std::vector<std::uint8_t> raw;
      if (inflate(o.LangCustomData, raw)) ParseLangCustomData(raw);
    }
    o.LangCustomData.clear();
    // From now on the settings writer stores what this module packs.
    o.Unpacked = true;
  }
  auto& list = dataList();
  // Searched from the end: if the stored data had two records for one language, the later one is
  // used.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->Language == Lang) return **it;
  return appendNew(Lang, true);
}

bool OverusedWordsDataLoaded() { return dataLoaded; }

void FreeOverusedWordsData() {
  // Every reference and forms cache pointer handed out before is invalid after this. The next
  // request parses whatever Options.OverusedWords.LangCustomData holds by then.
  dataList().clear();
  dataLoaded = false;
  customDataParsed = false;
}

std::vector<std::uint8_t> PackLangCustomData() {
  std::vector<std::uint8_t> out;
  for (const auto& d : dataList()) {
    // A language left out here is simply made anew with its defaults in the next run. The others
    // are written whole, ignored pairs included.
    if (d->HoldsOnlyDefaults()) continue;
    TLangCustomRecord record;
    record.Lang = d->Language;
    record.Texts[0] = joinLines(d->CustomInflected);
    record.Texts[1] = joinLines(d->CustomHomophones);
    record.Texts[2] = joinLines(d->IgnoredPairs);
    record.Texts[3] = joinLines(d->UnwantedWords);
    WriteLangCustomRecord(out, record);
  }
  return out;
}

// ---- group tests ----------------------------------------------------------------------

bool CollectWordGroup(const TOverusedWords_LangData& Data, const std::string& Word, TStringObject Tag,
                      TStrings& Dest, const TStringList& Index, const TStringList& Lines) {
  (void)Data;
  std::int32_t at = 0;
  // Only the entry found counts, even if other lines hold the word too. When false is returned,
  // Dest is untouched; otherwise the forms are added to what it already holds.
  if (!Index.Find(Word, at)) return false;
  const std::int32_t line = tagLine(Index.GetObject(at));
  if (line < 0 || line >= Lines.Count) return false;
  std::vector<std::string> forms;
  splitForms(Lines.Ref(line), forms);
  for (const std::string& f : forms) Dest.AddObject(f, Tag);
  return true;
}

bool InSameWordGroup(const TOverusedWords_LangData& Data, const std::string& Word1, const std::string& Word2,
                     const TStringList& Index) {
  std::int32_t at = 0;
  if (!Index.Find(Word1, at)) return false;
  std::vector<std::int32_t> lines;
  for (std::int32_t i = at; i < Index.Count && Data.SameWord(Index.Ref(i), Word1); ++i)
    lines.push_back(tagLine(Index.GetObject(i)));
  for (std::int32_t i = at - 1; i >= 0 && Data.SameWord(Index.Ref(i), Word1); --i)
    lines.push_back(tagLine(Index.GetObject(i)));
  if (!Index.Find(Word2, at)) return false;
  auto holds = [&](std::int32_t i) {
    const std::int32_t line = tagLine(Index.GetObject(i));
    for (std::int32_t l : lines)
      if (l == line) return true;
    return false;
  };
  for (std::int32_t i = at; i < Index.Count && Data.SameWord(Index.Ref(i), Word2); ++i)
    if (holds(i)) return true;
  for (std::int32_t i = at - 1; i >= 0 && Data.SameWord(Index.Ref(i), Word2); --i)
    if (holds(i)) return true;
  return false;
}

// ---- group lists and their cache files ---------------------------------------------------

bool ReadWordFormsCache(const std::vector<std::uint8_t>& Data, TStringList& Lines, TStringList& Index) {
  TReader r{Data};
  auto fail = [&] {
    Lines.Clear();
    Index.Clear();
    return false;
  };
  std::int32_t reserved = 0, n = 0, m = 0;
  // The layout is a number that is read but not used, the line count, the lines with two-byte
  // lengths, the entry count, then for each entry a one-byte length, the form and its four-byte
  // line number.
  if (!r.Int32(reserved) || !r.Int32(n) || n < 0) return fail();
  // Every line takes at least two bytes: a count beyond that lies.
  if (static_cast<std::size_t>(n) > (Data.size() - r.Pos) / 2) return fail();
  Lines.Clear();
  Lines.SetCapacity(n);
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint8_t lo = 0, hi = 0;
    std::string line;
    // The low byte comes first: 44 and 1 give 44 + 256 = 300 characters.
    if (!r.Byte(lo) || !r.Byte(hi) || !r.Text(static_cast<std::size_t>(lo | (hi << 8)), line)) return fail();
    Lines.Add(line);
  }
  // An entry takes at least five bytes, one for the length and four for the line number. Checking
  // the count first keeps a damaged file from causing a huge SetCapacity.
  if (!r.Int32(m) || m < 0 || static_cast<std::size_t>(m) > (Data.size() - r.Pos) / 5) return fail();
  Index.Clear();
  // Sorting is off so that entries are appended in file order; the flag set at the end then
  // declares that order sorted without sorting again.
  Index.SetSorted(false);
  Index.SetCapacity(m);
  for (std::int32_t i = 0; i < m; ++i) {
    std::uint8_t len = 0;
    std::string form;
    std::int32_t line = 0;
    // Line numbers are held to 0 to n - 1, so each entry accepted here names an existing line of
    // Lines.
    if (!r.Byte(len) || !r.Text(len, form) || !r.Int32(line) || line < 0 || line >= n) return fail();
    Index.AddObject(form, lineTag(line));
  }
  // Stored in their sorted order.
  Index.Sorted = true;
  return true;
}

std::vector<std::uint8_t> WriteWordFormsCache(const TStringList& Lines, const TStringList& Index) {
  std::vector<std::uint8_t> out;
  putInt32(out, 0);
  putInt32(out, Lines.Count);
  for (std::int32_t i = 0; i < Lines.Count; ++i) {
    const std::string& l = Lines.Ref(i);
    // A length that does not fit its field, two bytes for a line and one for a form, gives an
    // empty result, and LoadWordForms then writes no cache.
    if (l.size() > 65535) return {};
    out.push_back(static_cast<std::uint8_t>(l.size()));
    out.push_back(static_cast<std::uint8_t>(l.size() >> 8));
    out.insert(out.end(), l.begin(), l.end());
  }
  putInt32(out, Index.Count);
  for (std::int32_t i = 0; i < Index.Count; ++i) {
    const std::string& f = Index.Ref(i);
    if (f.size() > 255) return {};
    out.push_back(static_cast<std::uint8_t>(f.size()));
    out.insert(out.end(), f.begin(), f.end());
    putInt32(out, tagLine(Index.GetObject(i)));
  }
  return out;
}

// Index must come in empty, because its count decides below whether the resource is read. Its Lang
// must be set already, as the lines take it over and the sort depends on it.
std::unique_ptr<TStringList> LoadWordForms(TStringList& Index, const std::string& ResourceName,
                                           const std::string& CacheFileName) {
  auto lines = std::make_unique<TStringList>();
  lines->Lang = Index.Lang;
  std::string path;
  bool cacheUsable = false;
  if (!CacheFileName.empty()) {
    GetProgramFolder(3, path);
    path += CacheFileName;
    std::ifstream f(path, std::ios::binary);
    if (f) {
      std::vector<std::uint8_t> packed((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      std::vector<std::uint8_t> raw;
      if (packed.size() <= MaxInflatedSize && inflate(packed, raw) && raw.size() > 4)
        cacheUsable = ReadWordFormsCache(raw, *lines, Index);
    }
  }
  // Reached with no cache, with one that failed and was cleared, and with one that held no
  // entries.
  if (Index.Count == 0) {
    lines->Clear();
    LoadTxtResource(*lines, ResourceName);
    // The expansion must come before the indexing, which takes the forms from the finished lines
    // and records their positions.
    ExpandPrefixedForms(*lines);
    Index.SetSorted(false);
    std::vector<std::string> forms;
    for (std::int32_t i = 0; i < lines->Count; ++i) {
      splitForms(lines->Ref(i), forms);
      for (const std::string& f : forms) Index.AddObject(f, lineTag(i));
    }
    Index.SetSorted(true);
  }
  if (!CacheFileName.empty() && Index.Count > 0 && !cacheUsable) {
    const std::vector<std::uint8_t> raw = WriteWordFormsCache(*lines, Index);
    if (!raw.empty()) {
      // compressBound gives the largest size the result can have, so the buffer suffices.
      // compress2 then sets size to the bytes really used, and the buffer is cut to that.
      uLongf size = compressBound(static_cast<uLong>(raw.size()));
      std::vector<std::uint8_t> packed(size);
      if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) == Z_OK) {
        packed.resize(size);
        // Written aside and moved into place, so that a reader never meets half a
        // file; the name aside is this process's own, as two running copies may
        // write the cache at once.
        const std::string temp = path + "." + std::to_string(::getpid()) + ".new";
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
        out.close();
        std::error_code ec;
        // The stream is tested after close, so a failed final flush counts too; the old cache file
        // then stays as it was. Errors of the move or removal are ignored, since the groups are
        // already in memory.
        if (out) std::filesystem::rename(temp, path, ec);
        else std::filesystem::remove(temp, ec);
      }
    }
  }
  return lines;
}

// ---- installation ------------------------------------------------------------------------

namespace {

bool collectGroupHook(bool Custom, const std::string& Word, std::int32_t Lang, TStrings& List) {
  if (!dataLoaded) return false;
  const TOverusedWords_LangData& d = GetOverusedWordsData(Lang);
  return Custom ? CollectWordGroup(d, Word, nullptr, List, d.CustomInflectedIndex, d.CustomInflected)
                : CollectWordGroup(d, Word, nullptr, List, d.InflectedIndex, d.InflectedLines);
}

// Returns the line of the entry found, or -1 for an unknown word or while no data is loaded. 0 is
// a valid line.
std::int32_t groupLineHook(bool Custom, const std::string& Word, std::int32_t Lang) {
  if (!dataLoaded) return -1;
  const TOverusedWords_LangData& d = GetOverusedWordsData(Lang);
  const TStringList& index = Custom ? d.CustomInflectedIndex : d.InflectedIndex;
  std::int32_t at = 0;
  return index.Find(Word, at) ? tagLine(index.GetObject(at)) : -1;
}

TStringList* formsTestCacheHook(std::int32_t Lang) {
  if (!dataLoaded) return nullptr;
  return &GetOverusedWordsData(Lang).FormsTestCache;
}

bool isListedWordHook(std::int32_t Language, const std::u16string& Word) {
  // Unlike the hooks above, this one does not test dataLoaded, so it can be what loads a language
  // and parses the stored custom data.
  const TOverusedWords_LangData& d = GetOverusedWordsData(Language);
  if (d.UnwantedWords.Count == 0) return false;
  // The unwanted words are 8-bit text, so the word is converted to the language's code page before
  // the search. A result of 0 gives no usable page, and 1252 is used instead.
  UINT cp = GetLocaleCodePage(static_cast<LCID>(Language));
  if (cp == 0) cp = 1252;
  std::string word;
  WideToAnsiCP(Word, cp, word);
  std::int32_t at = 0;
  return d.UnwantedWords.Find(word, at);
}

bool anyListedPhraseHook() {
  // Looks only at languages already loaded and loads none; a space inside an entry is what makes
  // it a phrase.
  for (const auto& d : dataList())
    for (std::int32_t i = 0; i < d->UnwantedWords.Count; ++i)
      if (d->UnwantedWords.Ref(i).find(' ') != std::string::npos) return true;
  return false;
}

}  // namespace

void InstallOverusedWordsData() {
  TWordHelperServices& w = WordHelperServices();
  w.CollectWordGroup = collectGroupHook;
  w.GroupLine = groupLineHook;
  w.FormsTestCache = formsTestCacheHook;
  WritingStatisticsServices().IsListedWord = isListedWordHook;
  WritingStatisticsServices().AnyListedPhrase = anyListedPhraseHook;
  // The packing runs when the hook is called, so it takes the lists as they are at that moment.
  OptionsHooks().PackLangCustomData = [] { return PackLangCustomData(); };
}
