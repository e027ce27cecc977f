// Loading and decoding the word-list resources; the user's differences.
#include "proofing/WordListResources.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/settings/Settings.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "formats/resources/ResourceData.h"

namespace {

// The coded text against its model (a byte of 14..31 repeats that many
// characters less 13, the whole model at most).
std::string expand(const std::string& Coded, const std::string& Model) {
  // An empty half stays empty, whatever the model holds.
  if (Coded.empty()) return Coded;
  const auto c = static_cast<std::uint8_t>(Coded[0]);
  // Any other first byte is literal text, so an item whose real text begins with a byte of 14..31
  // could not be stored as it is.
  if (c < 14 || c > 31) return Coded;
  // The byte 16 takes three characters: "ommend" after it, with the model "recieve", gives
  // "recommend". A model shorter than the count is taken whole.
  const std::size_t n = std::min<std::size_t>(c - 13u, Model.size());
  return Model.substr(0, n) + Coded.substr(1);
}

// Drops the sublanguage and puts the default one in its place; a lookup that yields 0 falls back
// to 1252.
std::uint32_t codePageOfLanguage(std::int32_t Lang) {
  const UINT cp = GetLocaleCodePage(static_cast<LCID>((Lang & 0x3FF) | 0x400));
  return cp ? cp : 1252;
}

// The number after the last underscore, cut to its primary language: "RplcTxt_9" gives 9, and a
// suffix of 1033 gives 9 as well. A name without an underscore, or with anything but digits after
// it, gives 0.
std::int32_t languageOfResource(const std::string& Name) {
  const auto underscore = Name.rfind('_');
  if (underscore == std::string::npos) return 0;
  std::int32_t lang = 0;
  for (std::size_t i = underscore + 1; i < Name.size(); ++i) {
    // Testing the size before the multiplication keeps a long run of digits from overflowing.
    if (Name[i] < '0' || Name[i] > '9' || lang > 0xFFFF) return 0;
    lang = lang * 10 + (Name[i] - '0');
  }
  return lang & 0x3FF;
}

void loadShipped(TStrings& List, const std::string& ResourceName) {
  LoadTxtResource(List, ResourceName);
  ExpandPrefixedPairs(List);
}

void encodeAll(TStrings& List, bool EncodeValues, std::uint32_t CodePage) {
  if (!EncodeValues) return;
  // Empty items stay empty: they are dropped afterwards.
  for (std::int32_t i = 0; i < List.GetCount(); ++i)
    if (!List.Get(i).empty()) List.Put(i, EncodeReplacementLine(List.Get(i), CodePage));
}

// Encoding comes before sorting, because later searches compare the encoded text. The case rule is
// also set first, so that the order and the searches agree. Empty items sort to the front, which
// is why deleting from index 0 removes them all.
void fillFromStored(TStringList& List, const std::string& Stored, bool EncodeValues, bool CaseSensitive,
                    std::uint32_t CodePage) {
  List.SetTextStr(DecodeLineBreaks(Stored));
  encodeAll(List, EncodeValues, CodePage);
  List.CaseSensitive = CaseSensitive;
  List.SetSorted(true);
  while (List.Count > 0 && List.Ref(0).empty()) List.Delete(0);
}

// The break goes between items only, so an empty list gives an empty string.
std::string joinLines(const TStrings& List) {
  std::string s;
  for (std::int32_t i = 0; i < List.GetCount(); ++i) {
    if (i) s += "\r\n";
    s += List.Get(i);
  }
  return EncodeLineBreaks(s);
}

}  // namespace

void LoadTxtResource(TStrings& List, const std::string& Name) {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData(Name, "TXT", data, size);
  std::string_view text;
  if (data) {
    text = std::string_view(static_cast<const char*>(data), size);
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  }
  List.SetTextStr(text);
}

// Works front to back, since each line's model is the line before in its decoded form. Key and
// value carry separate counts: one pair may share three characters of its key and none of its
// value.
void ExpandPrefixedPairs(TStrings& List) {
  const std::int32_t n = List.GetCount();
  if (n <= 1) return;
  std::string modelKey, modelValue;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string line = List.Get(i);
    const auto tab = line.find('\t');
    std::string key = line.substr(0, tab);
    // A line without a tab leaves an empty value model, so the next line's value can borrow
    // nothing from earlier pairs.
    std::string value = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    if (i > 0) {
      key = expand(key, modelKey);
      value = expand(value, modelValue);
      // The tab is written back only where the line had one, which keeps a pair with an empty
      // value distinct from a plain item.
      List.Put(i, tab == std::string::npos ? key : key + '\t' + value);
    }
    modelKey = key;
    modelValue = value;
  }
}

// The model is the last decoded item and outlives the line. With bytes 17, 17 and 15 as counts,
// "walk,<17>ed,<17>ing" becomes "walk,walked,walking", and a next line "<15>nt" becomes "want".
void ExpandPrefixedForms(TStrings& List) {
  std::string previous;
  for (std::int32_t i = 0; i < List.GetCount(); ++i) {
    const std::string line = List.Get(i);
    std::string out;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
      const auto comma = line.find(',', start);
      const std::string item =
          expand(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start), previous);
      if (!first) out += ',';
      out += item;
      previous = item;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    List.Put(i, out);
  }
}

std::string EncodeReplacementLine(const std::string& Line, std::uint32_t CodePage) {
  auto encode = [&](std::string_view Value) {
    std::u16string wide;
    AnsiToWideCP(Value, CodePage, wide);
    return std::string(EncodedValueMark) + WideToHexText(wide);
  };
  const auto tab = Line.find('\t');
  if (tab != std::string::npos) {
    const std::string_view value = std::string_view(Line).substr(tab + 1);
    // Already encoded values pass through, so a list that mixes stored and plain lines can be
    // encoded again without change.
    if (value.substr(0, EncodedValueMark.size()) == EncodedValueMark) return Line;
    return Line.substr(0, tab + 1) + encode(value);
  }
  // Without a tab, a line that is nothing but the mark counts as plain text and is encoded.
  if (Line.size() > EncodedValueMark.size() && Line.compare(0, EncodedValueMark.size(), EncodedValueMark) == 0)
    return Line;
  return encode(Line);
}

std::u16string DecodeReplacementValue(std::string_view Value, std::uint32_t CodePage) {
  std::u16string out;
  if (Value.substr(0, EncodedValueMark.size()) != EncodedValueMark) {
    AnsiToWideCP(Value, CodePage, out);
    return out;
  }
  Value.remove_prefix(EncodedValueMark.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // Takes whole units only: one to three digits left at the end are ignored.
  for (std::size_t i = 0; i + 4 <= Value.size(); i += 4) {
    int d[4];
    for (int k = 0; k < 4; ++k) d[k] = hex(Value[i + static_cast<std::size_t>(k)]);
    if (d[0] < 0 || d[1] < 0 || d[2] < 0 || d[3] < 0) break;
    // The first two digits are the low byte: "AC20" gives 0xAC | 0x20 << 8, which is 0x20AC.
    out += static_cast<char16_t>((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8);
  }
  return out;
}

std::unique_ptr<TStringList> LoadAdjustedWordList(const std::string& Additions, const std::string& ResourceName,
                                                  const std::string& Removals, bool EncodeValues, bool CaseSensitive,
                                                  std::int32_t Lang) {
  // A language of 0 is read from the resource name's suffix.
  if (!Lang) Lang = languageOfResource(ResourceName);
  const std::uint32_t codePage = codePageOfLanguage(Lang);
  auto result = std::make_unique<TStringList>();
  result->Lang = (Lang & 0x3FF) + 0x400;
  // Set up before the first sort, because the sorting, the searches and the direct comparisons
  // below must all follow the same locale.
  TCompareLocaleScope scope(result->Lang);
  fillFromStored(*result, Additions, EncodeValues, CaseSensitive, codePage);
  TStringList shipped;
  loadShipped(shipped, ResourceName);
  TStringList removals;
  removals.Lang = result->Lang;
  fillFromStored(removals, Removals, EncodeValues, CaseSensitive, codePage);
  // The shipped items that are neither removed nor there yet; the list is
  // sorted once at the end.
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(result->Count + shipped.Count));
  // Copied out because the result list is cleared and refilled below.
  for (std::int32_t i = 0; i < result->Count; ++i) items.push_back(result->Ref(i));
  std::vector<std::string> fresh;
  fresh.reserve(static_cast<std::size_t>(shipped.Count));
  std::int32_t at = 0;
  for (std::int32_t i = 0; i < shipped.Count; ++i) {
    // Encoded first, so that it is compared in the same form as the additions and removals.
    std::string item = EncodeValues ? EncodeReplacementLine(shipped.Ref(i), codePage) : shipped.Ref(i);
    // An addition displaces a shipped item that compares equal, so without case sensitivity the
    // user's spelling replaces the shipped one.
    if (removals.Find(item, at) || result->Find(item, at)) continue;
    fresh.push_back(std::move(item));
  }
  // The shipped lists come in order: sorted only when they are not. Of
  // items that compare equal, the one shipped last wins.
  auto less = [&](const std::string& a, const std::string& b) { return LocaleCompare(a, b, CaseSensitive) < 0; };
  // The sort has to be stable: the next loop relies on equal items still standing in shipped
  // order.
  if (!std::is_sorted(fresh.begin(), fresh.end(), less)) std::stable_sort(fresh.begin(), fresh.end(), less);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    // Skips an item when its right-hand neighbour is equal, so of a run only the last is kept.
    if (i + 1 < fresh.size() && LocaleCompare(fresh[i], fresh[i + 1], CaseSensitive) == 0) continue;
    if (kept != i) fresh[kept] = std::move(fresh[i]);
    ++kept;
  }
  fresh.resize(kept);
  for (auto& f : fresh) items.push_back(std::move(f));
  // Sorting is off while items are placed by index; turning it on again merges the additions with
  // the shipped items.
  result->SetSorted(false);
  result->Clear();
  result->SetCount(static_cast<std::int32_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) result->Put(static_cast<std::int32_t>(i), items[i]);
  result->SetSorted(true);
  return result;
}

// With EncodeValues, Current must already hold encoded values: only the shipped side is encoded
// here. For example, shipped a, b, c against current b, c, d stores d as added and a as removed.
void SaveAdjustedWordList(const TStrings& Current, const std::string& ResourceName, const std::string& Name,
                          bool EncodeValues, TSettingsStorage& Storage) {
  const std::int32_t lang = Current.Lang ? Current.Lang : (languageOfResource(ResourceName) | 0x400);
  TCompareLocaleScope scope(lang);
  TStringList shipped;
  shipped.Lang = lang;
  loadShipped(shipped, ResourceName);
  encodeAll(shipped, EncodeValues, codePageOfLanguage(lang));
  // The shipped list takes over the case rule of Current before it is sorted, so both are matched
  // alike.
  shipped.CaseSensitive = Current.CaseSensitive;
  shipped.SetSorted(true);
  // Additions: the current items the shipped list lacks, in their order;
  // removals: the shipped items the current list lacks.
  TStringList added, removed;
  std::vector<bool> kept(static_cast<std::size_t>(shipped.Count), false);
  std::int32_t at = 0;
  for (std::int32_t i = 0; i < Current.GetCount(); ++i) {
    const std::string item = Current.Get(i);
    if (!shipped.Find(item, at)) {
      added.Add(item);
      continue;
    }
    // Marks the whole run of equal shipped items from the found index on. An unmarked duplicate
    // would be stored as a removal, and at the next load that removal would also drop the item the
    // user kept.
    for (std::int32_t k = at; k < shipped.Count && LocaleCompare(shipped.Ref(k), item, shipped.CaseSensitive) == 0; ++k)
      kept[static_cast<std::size_t>(k)] = true;
  }
  for (std::int32_t k = 0; k < shipped.Count; ++k)
    if (!kept[static_cast<std::size_t>(k)]) removed.Add(shipped.Ref(k));
  Storage.WriteLongString(Name, joinLines(added));
  // These two strings are in the form LoadAdjustedWordList takes as Additions and Removals.
  // Writing empty ones too replaces differences that no longer hold.
  Storage.WriteLongString(Name + "_Rmv", joinLines(removed));
}
