// The frequency report: its rebuild from the document's index, the grouping
// of inflected forms, the sort, the occurrences and the unwanted marks.
#include "proofing/OverusedReport.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "core/settings/Options.h"
#include "core/utils/Locale.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/Statistics.h"
#include "document/model/WordLists.h"
#include "operations/WritingStatistics.h"
#include "platform/nls/Nls.h"
#include "proofing/OverusedHooks.h"
#include "proofing/OverusedWords.h"
#include "proofing/WordHelpers.h"

namespace {

// Turns the document's word index into a sorted list of words and phrases with their counts, and
// lets the caller step through, select, mark and copy them. Refresh drives it: when the index, its
// stamps or the relevant options have changed, the list is rebuilt, inflected forms are merged if
// asked for, and the result is sorted. An item's object is not a pointer but the index of its
// first record in Records; that record carries the count and the flags for the whole run behind
// it. The sort keys stay parallel to the items, so whatever reorders or deletes one must do the
// same to the other. Marking a word unwanted changes the language list, the indexes of open
// documents and the report's own copy of the record.
constexpr std::uint8_t bitAlphabetical = 4, bitUnwantedFirst = 8, bitGroup = 16, bitNumerals = 32, bitPhrases = 64;
constexpr std::uint8_t keyBits = bitUnwantedFirst | bitGroup | bitNumerals | bitPhrases;

// The object slot of a string list carries a plain number here: a record index, an item index or a
// group's line number. It must never be dereferenced or freed as an object.
TStringObject recordTag(std::size_t Index) { return reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(Index)); }
std::size_t tagRecord(TStringObject Tag) { return static_cast<std::size_t>(reinterpret_cast<std::intptr_t>(Tag)); }

std::uint32_t codePageOf(std::int32_t Lang) {
  const std::uint32_t cp = GetLocaleCodePage(static_cast<LCID>(Lang));
  return cp ? cp : 1252;
}

// Size is in bytes, so the division gives whole records and drops an incomplete tail. The result
// is a copy: later changes to the index do not reach it.
std::vector<TOverusedOccurrence> documentRecords(const TWordFrequencies& W) {
  std::vector<TOverusedOccurrence> out(static_cast<std::size_t>(W.Occurrences.Size) / sizeof(TOverusedOccurrence));
  if (!out.empty()) std::memcpy(out.data(), W.Occurrences.Data, out.size() * sizeof(TOverusedOccurrence));
  return out;
}

// Undoes the joining done by the grouping's label. A label without a separator comes back as one
// part, so ungrouped items need no special case.
void splitLabel(const std::string& Label, std::vector<std::string>& Parts) {
  Parts.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = Label.find(GroupSeparator, start);
    Parts.push_back(Label.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + std::strlen(GroupSeparator);
  }
}

// Empty fields are kept: "a,,b" gives three forms, and an empty line gives one empty form, which
// is why the caller tests for an empty line first.
void splitCommas(const std::string& Line, std::vector<std::string>& Forms) {
  Forms.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = Line.find(',', start);
    Forms.push_back(Line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

// The line of Word's group in Index, "" when it is in none.
std::string groupLine(const std::string& Word, const TStringList& Index, const TStringList& Lines) {
  std::int32_t at = 0;
  if (!Index.Find(Word, at)) return {};
  const auto line = static_cast<std::int32_t>(tagRecord(Index.GetObject(at)));
  return line < Lines.Count ? Lines.Ref(line) : std::string();
}

// The grouping of inflected forms: items of the report that are forms of
// one word become one item.
class TGrouping {
 public:
  // First changes meaning during the run: it indexes Source until Rewritten is set, then Out.
  // Anyone reading it has to check Rewritten first, as appendRecords does.
  struct TItem {
    std::string Label;
    std::size_t First = 0;  // in Source, or in Out once rewritten
    std::size_t Entry = 0;  // in the document's index
    bool Phrase = false, Consumed = false, Rewritten = false;
    bool Relabelled = false;  // the label is a group's, not the entry's text
  };
  TGrouping(std::vector<TItem>& Items, const std::vector<TOverusedOccurrence>& Source, std::vector<TOverusedOccurrence>& Out,
            const TOverusedWords_LangData& Data, std::int32_t Lang)
      : items_(Items), source_(Source), out_(Out), data_(Data), lang_(Lang) {}

  // Works from the last item to the first, in two passes: the first registers the forms of all
  // words, the second needs that complete register to find related items. The item reached first
  // keeps the merged group, and the others are marked Consumed and skipped from then on.
  void Run() {
    // Every form of every word, tagged with its item; each word's forms are
    // kept for the search of its related items.
    forms_.Lang = Data().InflectedIndex.Lang;
    // The lookup in collectRelatedItems uses Find and then walks forward over equal entries, so
    // equal forms of different items must stand next to each other.
    forms_.SetSorted(true);
    itemForms_.assign(items_.size(), {});
    for (std::size_t i = items_.size(); i-- > 0;) {
      if (items_[i].Phrase) continue;
      TItemForms& f = itemForms_[i];
      collectForms(items_[i].Label, recordTag(i), f.Forms, &f.CustomEnd, &f.GeneratedStart);
      for (std::int32_t k = 0; k < f.Forms.Count; ++k) forms_.AddObject(f.Forms.Ref(k), f.Forms.GetObject(k));
    }
    out_.clear();
    out_.reserve(source_.size());
    for (std::size_t i = items_.size(); i-- > 0;) {
      TItem& item = items_[i];
      if (item.Consumed) continue;
      const std::size_t runStart = out_.size();
      if (item.Phrase) {
        appendRecords(item, nullptr);
        item.First = runStart;
        item.Rewritten = true;
        continue;
      }
      // The item itself is always member 0; the loop that marks members as consumed starts at 1 to
      // spare it.
      members_.assign(1, i);
      visited_.Clear();
      collectRelatedItems(i);
      std::int32_t unwanted = 0;
      std::size_t appended = 0;
      for (std::size_t m = members_.size(); m-- > 0;)
        if (!items_[members_[m]].Consumed) {
          appendRecords(items_[members_[m]], &unwanted);
          ++appended;
        }
      // One item's records are in document order already.
      if (appended > 1)
        std::stable_sort(out_.begin() + static_cast<std::ptrdiff_t>(runStart), out_.end(),
                         [](const TOverusedOccurrence& a, const TOverusedOccurrence& b) {
                           return a.Par != b.Par ? a.Par < b.Par : a.Start < b.Start;
                         });
      // The label must be computed while the members still have their own labels, because it
      // compares the forms with them; only then is this item's label replaced.
      if (members_.size() > 1) {
        item.Label = label(item.Label);
        item.Relabelled = true;
        for (std::size_t m = 1; m < members_.size(); ++m) items_[members_[m]].Consumed = true;
      }
      item.First = runStart;
      item.Rewritten = true;
      // The sort may have brought another member's record to the front, so the joint flag and
      // total are written again on whichever record is now first. Runs of 3 and 2 records become
      // one run whose first record says 5. An empty run has no record to write to.
      if (runStart < out_.size()) {
        out_[runStart].Flags |= unwanted;
        out_[runStart].Count = static_cast<std::int32_t>(out_.size() - runStart);
      }
    }
  }

 private:
  std::vector<TItem>& items_;
  const std::vector<TOverusedOccurrence>& source_;
  std::vector<TOverusedOccurrence>& out_;
  const TOverusedWords_LangData& data_;
  std::int32_t lang_;
  // Two boundaries divide Forms: custom forms lie below CustomEnd, built-in ones between the two,
  // generated ones from GeneratedStart on. The three kinds are followed differently in
  // collectRelatedItems.
  struct TItemForms {
    TStringList Forms;
    std::int32_t CustomEnd = 0, GeneratedStart = 0;
  };
  TStringList forms_;
  std::vector<TItemForms> itemForms_;  // by item; empty for phrases
  TStringList visited_;
  std::vector<std::size_t> members_;

  const TOverusedWords_LangData& Data() const { return data_; }

  // The forms of a word: its custom group, its built-in group or, when that
  // has none, the forms GetWordForms makes. CustomEnd and GeneratedStart
  // receive where the custom forms end and the generated ones start.
  void collectForms(const std::string& Word, TStringObject Tag, TStringList& List, std::int32_t* CustomEnd,
                    std::int32_t* GeneratedStart) const {
    CollectWordGroup(data_, Word, Tag, List, data_.CustomInflectedIndex, data_.CustomInflected);
    if (CustomEnd) *CustomEnd = List.Count;
    const std::int32_t before = List.Count;
    CollectWordGroup(data_, Word, Tag, List, data_.InflectedIndex, data_.InflectedLines);
    // With 2 custom and 3 built-in forms the boundaries are 2 and 5, and nothing is generated.
    // With 2 custom forms and no built-in ones both are 2, and what GetWordForms adds counts as
    // generated. The boundary must be taken before that call.
    if (GeneratedStart) *GeneratedStart = List.Count == before ? before : List.Count;
    if (List.Count == before) GetWordForms(Word, lang_, Tag, List);
  }

  // Copies an item's whole run to the end of Out and, when Unwanted is given, adds the listed flag
  // of its first record. A run already in Out is copied again, and the old one stays behind with
  // no live item pointing to it once its owner is consumed.
  void appendRecords(const TItem& Item, std::int32_t* Unwanted) {
    const std::vector<TOverusedOccurrence>& from = Item.Rewritten ? out_ : source_;
    if (Item.First >= from.size()) return;
    // A stored count below 1 still stands for one record, and the end is clipped to the vector, so
    // a wrong count cannot run past it.
    const std::size_t n = static_cast<std::size_t>(std::max(1, from[Item.First].Count));
    if (Unwanted) *Unwanted |= from[Item.First].Flags & static_cast<std::int32_t>(wfListed);
    const auto first = from.begin() + static_cast<std::ptrdiff_t>(Item.First);
    const auto last = from.begin() + static_cast<std::ptrdiff_t>(std::min(from.size(), Item.First + n));
    if (&from != &out_) {
      out_.insert(out_.end(), first, last);
      return;
    }
    // Out may grow while it is read: copy first.
    std::vector<TOverusedOccurrence> copy(first, last);
    out_.insert(out_.end(), copy.begin(), copy.end());
  }

  // Adds to members_ the items sharing a form with this one. Custom forms are followed further, to
  // the relatives of the item found, while built-in and generated ones link one step only. The
  // recursion ends because visited_ and members_ are shared by all its levels.
  void collectRelatedItems(std::size_t Item) {
    // The forms kept for the word, unless the item was already grouped (its
    // label may now be the group's).
    const TItemForms& own = itemForms_[Item];
    TStringList regrouped;
    std::int32_t customEnd = own.CustomEnd, generatedStart = own.GeneratedStart;
    if (items_[Item].Rewritten) collectForms(items_[Item].Label, nullptr, regrouped, &customEnd, &generatedStart);
    const TStringList& forms = items_[Item].Rewritten ? regrouped : own.Forms;
    const TCaseClass caseClass = GetCaseClass(items_[Item].Label, lang_);
    for (std::int32_t f = forms.Count - 1; f >= 0; --f) {
      const std::string& form = forms.Ref(f);
      if (visited_.IndexOf(form) >= 0) continue;
      visited_.Add(form);
      // Find's answer is not needed: if the form is missing, the SameWord test fails at once and
      // the loop does nothing.
      std::int32_t at = 0;
      forms_.Find(form, at);
      for (std::int32_t e = at; e < forms_.Count && data_.SameWord(forms_.Ref(e), form); ++e) {
        const std::size_t other = tagRecord(forms_.GetObject(e));
        if (items_[other].Consumed || std::find(members_.begin(), members_.end(), other) != members_.end()) continue;
        // A generated form is only a guess from the spelling, so it joins items of the same case
        // class only; custom and built-in groups are taken at their word.
        if (f >= generatedStart && GetCaseClass(items_[other].Label, lang_) != caseClass) continue;
        members_.push_back(other);
        if (f < customEnd) collectRelatedItems(other);
      }
    }
  }

  bool isMemberWord(const std::string& Form) const {
    for (std::size_t m : members_)
      if (data_.SameWord(items_[m].Label, Form)) return true;
    return false;
  }

  // Orders the members' words by the built-in group's line, then the custom one's, then the words
  // found in neither, which are sorted here. Forms that are not members are left out, and a word
  // is written once even if both lines have it.
  std::string label(const std::string& Word) const {
    std::string lines = groupLine(Word, data_.InflectedIndex, data_.InflectedLines);
    const std::string custom = groupLine(Word, data_.CustomInflectedIndex, data_.CustomInflected);
    if (!custom.empty()) lines += (lines.empty() ? "" : ",") + custom;
    std::vector<std::string> forms;
    if (!lines.empty()) splitCommas(lines, forms);
    std::vector<std::string> others;
    for (std::size_t m : members_) {
      const std::string& w = items_[m].Label;
      bool among = false;
      for (const std::string& f : forms) among = among || data_.SameWord(f, w);
      if (!among) others.push_back(w);
    }
    // Words starting with the shortest word's first letter come first, shorter ones ahead. For
    // "went", "gone" and "go" the shortest is "go", so the order becomes go, gone, went.
    if (others.size() >= 2) {
      // The base letter: the first character of the shortest word.
      std::size_t shortest = 0;
      for (std::size_t k = 1; k < others.size(); ++k)
        if (others[k].size() < others[shortest].size()) shortest = k;
      const char base = others[shortest].empty() ? 0 : others[shortest][0];
      TCompareLocaleScope scope(data_.InflectedIndex.Lang);
      auto before = [&](const std::string& a, const std::string& b) {
        const bool ab = !a.empty() && a[0] == base, bb = !b.empty() && b[0] == base;
        if (ab != bb) return ab;
        if (!a.empty() && !b.empty() && a[0] == b[0] && a.size() != b.size()) return a.size() < b.size();
        return LocaleCompareText(a, b) < 0;
      };
      // The number of passes is fixed, so this ends whatever before answers. Mixing length with
      // locale order can yield a circular ranking, which std::sort does not allow.
      for (std::size_t pass = 0; pass + 1 < others.size(); ++pass)
        for (std::size_t k = 0; k + 1 < others.size() - pass; ++k)
          if (before(others[k + 1], others[k])) std::swap(others[k], others[k + 1]);
    }
    forms.insert(forms.end(), others.begin(), others.end());
    std::string out;
    std::vector<std::string> kept;
    for (const std::string& f : forms) {
      if (!isMemberWord(f)) continue;
      bool again = false;
      for (const std::string& k : kept) again = again || data_.SameWord(k, f);
      if (again) continue;
      kept.push_back(f);
      // The 257th word is counted but not written, so a label holds at most 256 of these entries.
      // The records of the words left out still belong to the group.
      if (kept.size() > 256) break;
      if (!out.empty()) out += GroupSeparator;
      out += f;
    }
    return out;
  }
};

}  // namespace

// A zero serial means that no build has succeeded. The index must match the document's undo and
// redo position, and the report must match that index. The alphabetical bit is not compared, since
// it needs only a new sort, not a rebuild.
bool TOverusedReport::IsCurrent(const TDoc& Doc) const {
  return key_.Serial != 0 && key_.Serial == Doc.Serial && Doc.WordList &&
         Doc.WordListStamp[0] == Doc.GetLastOperationSerial() && Doc.WordListStamp[1] == Doc.GetNextRedoSerial() &&
         key_.Stamps[0] == Doc.WordListStamp[0] && key_.Stamps[1] == Doc.WordListStamp[1] &&
         key_.Bits == (Options.OverusedWords.Flags & keyBits);
}

// SortOnly reorders what is already there without checking whether it is current. An aborted
// rebuild leaves an empty list and is not sorted.
TOverusedReport::TRefresh TOverusedReport::Refresh(TDoc& Doc, bool SortOnly) {
  if (!SortOnly && IsCurrent(Doc)) return rfCurrent;
  if (!SortOnly) {
    rebuild(Doc);
    if (Aborted) return rfAborted;
  }
  sort();
  return SortOnly ? rfSorted : rfBuilt;
}

void TOverusedReport::rebuild(TDoc& Doc) {
  TOverusedWordsHooks& h = OverusedWordsHooks();
  const std::uint8_t flags = Options.OverusedWords.Flags;
  PaginateIfNeeded(Doc);
  Building = true;
  if (h.BeginLongOperation) h.BeginLongOperation();
  RetrieveWordFrequencies(Doc);
  if (h.EndLongOperation) h.EndLongOperation();
  // The items hold indexes into Records, so both are emptied together, along with the keys; a
  // cancelled build then leaves nothing that points to old records.
  Items.Clear();
  Records.clear();
  sortKeys_.clear();
  sortCollation_.reset();
  const bool cancelled = h.TakeCancelRequest && h.TakeCancelRequest();
  if (cancelled || !Doc.WordList) {
    Building = false;
    Aborted = true;
    // Clearing the key makes IsCurrent fail, so the next Refresh tries again instead of accepting
    // the empty list.
    key_ = TKey{};
    return;
  }
  Aborted = false;
  Language = Doc.WordListLanguage;
  Data = &GetOverusedWordsData(Language);
  const TWordFrequencies& w = *Doc.WordList;
  const std::vector<TOverusedOccurrence> source = documentRecords(w);
  const std::uint32_t cp = codePageOf(Language);
  std::vector<TGrouping::TItem> items;
  for (std::size_t i = 0; i < w.Items.size(); ++i) {
    // Groups holds byte offsets into the occurrences, not record numbers; the division turns them
    // into indexes of source.
    const std::size_t first = static_cast<std::size_t>(w.Groups[i]) / sizeof(TOverusedOccurrence);
    if (first >= source.size()) continue;
    const std::int32_t f = source[first].Flags;
    // Numbers and phrases are dropped before the grouping, so when switched off they take no part
    // in it. Without grouping their records still stay in Records, which keeps every First valid.
    if (!(flags & bitNumerals) && (f & wrNumber)) continue;
    if (!(flags & bitPhrases) && (f & static_cast<std::int32_t>(wfPhrase))) continue;
    TGrouping::TItem item;
    WideToAnsiCP(w.Items[i], cp, item.Label);
    item.First = first;
    item.Entry = i;
    item.Phrase = (f & static_cast<std::int32_t>(wfPhrase)) != 0;
    items.push_back(std::move(item));
  }
  if (flags & bitGroup) {
    TGrouping(items, source, Records, *Data, Language).Run();
    if (h.EndProgress) h.EndProgress();
  } else {
    Records = source;
  }
  // Must be set before collation() is called, as that reads it.
  Items.Lang = Data->InflectedIndex.Lang;
  // The collation keys: an item whose label is its entry's text, as it
  // comes back from the code page, keeps the entry's key when the index was
  // sorted under the same collation.
  const TCollationKeys keys = collation();
  const bool indexKeys = w.Keys.size() == w.Items.size() && TCollationKeys(static_cast<LCID>(w.KeyLocale), WordFrequencyKeyFlags).SameAs(keys);
  std::u16string wide;
  // Whether the code page keeps ASCII as it is, both ways.
  const bool asciiKept = [&] {
    std::string ascii, back;
    for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
    AnsiToWideCP(ascii, cp, wide);
    WideToAnsiCP(std::u16string(ascii.begin(), ascii.end()), cp, back);
    return wide == std::u16string(ascii.begin(), ascii.end()) && back == ascii;
  }();
  Items.SetCapacity(static_cast<std::int32_t>(items.size()));
  sortKeys_.reserve(items.size());
  for (const TGrouping::TItem& item : items) {
    if (item.Consumed) continue;
    Items.AddObject(item.Label, recordTag(item.First));
    if (indexKeys && !item.Relabelled) {
      const std::u16string& text = w.Items[item.Entry];
      // When the code page leaves ASCII alone, a pure ASCII text is known to survive the
      // conversion, which saves converting most plain words back. Other texts are converted and
      // compared.
      bool same = asciiKept && std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
      if (!same) {
        AnsiToWideCP(item.Label, cp, wide);
        same = wide == text;
      }
      if (same) {
        sortKeys_.push_back(w.Keys[item.Entry]);
        continue;
      }
    }
    // A group's label, or a text the code page could not hold, differs from the index entry, so
    // its key is made from the label, just as sort would make it.
    AnsiToWideCP(item.Label, cp, wide);
    sortKeys_.push_back(keys.Key(wide));
  }
  sortCollation_ = keys;
  Building = false;
  // The key is written only after a complete build. It takes the flags read at the start, the ones
  // the list was really built with, even if the options have changed meanwhile.
  key_.Serial = Doc.Serial;
  key_.Stamps[0] = Doc.WordListStamp[0];
  key_.Stamps[1] = Doc.WordListStamp[1];
  key_.Bits = flags & keyBits;
}

// Without a language of its own the list falls back on CompareLocale, which may change between
// calls; that is why sort compares the collation again before it reuses keys.
TCollationKeys TOverusedReport::collation() const {
  return TCollationKeys(static_cast<LCID>(Items.Lang ? Items.Lang : CompareLocale), WordFrequencyKeyFlags);
}

void TOverusedReport::sort() {
  const std::uint8_t flags = Options.OverusedWords.Flags;
  const auto n = static_cast<std::size_t>(Items.Count);
  // Collation keys made once: comparing them is the locale's comparison
  // (string sort, case ignored) without asking the locale at every step.
  const TCollationKeys keys = collation();
  if (sortKeys_.size() != n || !sortCollation_ || !sortCollation_->SameAs(keys)) {
    const std::uint32_t cp = codePageOf(Language);
    sortKeys_.clear();
    sortKeys_.reserve(n);
    std::u16string w;
    for (std::int32_t i = 0; i < Items.Count; ++i) {
      AnsiToWideCP(Items.Ref(i), cp, w);
      sortKeys_.push_back(keys.Key(w));
    }
    sortCollation_ = keys;
  }
  // An item's count is read from the first record of its run. The list is sorted through an array
  // of positions, so items and keys can be moved in the same order afterwards.
  std::vector<std::int32_t> counts(n);
  for (std::size_t i = 0; i < n; ++i) counts[i] = Records[tagRecord(Items.GetObject(static_cast<std::int32_t>(i)))].Count;
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  if (flags & bitAlphabetical)
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return sortKeys_[a] < sortKeys_[b]; });
  else
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (counts[a] != counts[b]) return counts[a] > counts[b];
      return sortKeys_[a] < sortKeys_[b];
    });
  // The partition is stable, so each half keeps the order just made: with counts 9, 5 and a listed
  // word at 2, the listed word comes first, then 9, then 5.
  if (flags & bitUnwantedFirst)
    std::stable_partition(order.begin(), order.end(), [&](std::uint32_t a) {
      return (Records[tagRecord(Items.GetObject(static_cast<std::int32_t>(a)))].Flags & static_cast<std::int32_t>(wfListed)) != 0;
    });
  TStringList sorted;
  sorted.Lang = Items.Lang;
  sorted.SetCapacity(static_cast<std::int32_t>(n));
  std::vector<std::string> sortedKeys;
  sortedKeys.reserve(n);
  for (const std::uint32_t i : order) {
    sorted.AddObject(Items.Ref(static_cast<std::int32_t>(i)), Items.GetObject(static_cast<std::int32_t>(i)));
    // Each position occurs once in order, so its key can be moved out instead of copied.
    sortedKeys.push_back(std::move(sortKeys_[i]));
  }
  Items.Clear();
  Items.SetCapacity(static_cast<std::int32_t>(n));
  for (std::int32_t i = 0; i < sorted.Count; ++i) Items.AddObject(sorted.Ref(i), sorted.GetObject(i));
  sortKeys_ = std::move(sortedKeys);
}

// Item is not checked here or in the two queries below; it has to be from 0 to Items.Count - 1.
std::int32_t TOverusedReport::Count(std::int32_t Item) const { return Records[tagRecord(Items.GetObject(Item))].Count; }

bool TOverusedReport::IsUnwanted(std::int32_t Item) const {
  return (Records[tagRecord(Items.GetObject(Item))].Flags & static_cast<std::int32_t>(wfListed)) != 0;
}

bool TOverusedReport::IsPhrase(std::int32_t Item) const {
  return (Records[tagRecord(Items.GetObject(Item))].Flags & static_cast<std::int32_t>(wfPhrase)) != 0;
}

// Relies on the run being in document order: forwards the first record past the caret is taken,
// backwards the last one before it. The comparison is strict and the caret ends at the start of
// the chosen word, so a repeated call moves on.
void TOverusedReport::GoToOccurrence(TDoc& Doc, std::int32_t Item, bool Next) {
  if (Item < 0 || Item >= Items.Count) return;
  if (Doc.EditedHeaderFooter && OverusedWordsHooks().LeaveHeaderFooter) OverusedWordsHooks().LeaveHeaderFooter(Doc);
  const std::size_t first = tagRecord(Items.GetObject(Item));
  const std::size_t n = static_cast<std::size_t>(Records[first].Count);
  const TOverusedOccurrence* chosen = nullptr;
  for (std::size_t k = first; k < first + n && k < Records.size(); ++k) {
    const TOverusedOccurrence& r = Records[k];
    const int c = CompareTextPos(TTextPos{r.Par, r.Start, 0, 0}, Doc.Caret);
    if (Next && c > 0) {
      chosen = &r;
      break;
    }
    if (!Next && c < 0) chosen = &r;
  }
  // Wraps round at either end. With occurrences at 10, 50 and 90 of one paragraph, going forward
  // from 90 gives 10 and going back from 10 gives 90.
  if (!chosen) chosen = &Records[Next ? first : std::min(Records.size(), first + n) - 1];
  SetSelection(Doc, chosen->Par, chosen->Start, chosen->Par, chosen->End, 0);
  MoveCaretTo(Doc, chosen->Par, chosen->Start, 0, LastLineHint);
  ScrollCaretIntoView(Doc, ScrollHalfWay);
}

// Builds a selection of several fragments, one per occurrence. The UI is left alone during the
// loop and brought up to date once at the end, so a frequent word does not cause an update for
// each occurrence.
void TOverusedReport::SelectAll(TDoc& Doc, std::int32_t Item) {
  if (Item < 0 || Item >= Items.Count) return;
  if (Doc.EditedHeaderFooter && OverusedWordsHooks().LeaveHeaderFooter) OverusedWordsHooks().LeaveHeaderFooter(Doc);
  const std::size_t first = tagRecord(Items.GetObject(Item));
  const std::size_t n = std::min(Records.size() - first, static_cast<std::size_t>(Records[first].Count));
  for (std::size_t k = 0; k < n; ++k) {
    const TOverusedOccurrence& r = Records[first + k];
    // From the second occurrence on, the selection made so far is remembered before the next is
    // added with ssAddFragment; the first call replaces the old selection.
    if (k) RememberSelection(Doc);
    SetSelection(Doc, r.Par, r.Start, r.Par, r.End, ssNoUIUpdate | ssKeepFormat | (k ? ssAddFragment : 0));
  }
  Doc.PushFlag(mfPaintingSuspended);
  MoveCaretTo(Doc, Records[first].Par, Records[first].Start, 0, 0);
  ScrollCaretIntoView(Doc, n == 1 ? ScrollHalfWay : ScrollNearTop);
  Doc.PopFlag();
  UpdateCurrentFormat(Doc);
  if (OverusedWordsHooks().InvalidateUI) OverusedWordsHooks().InvalidateUI();
  RepaintDocument(Doc);
  CaretToSelectionStart(Doc);
}

// A grouped item is split, so each of its words is listed separately. The order is not renewed
// here; with unwanted words first, the item moves only at the next sort.
void TOverusedReport::SetUnwanted(std::int32_t Item, bool Unwanted) {
  if (!Data || Item < 0 || Item >= Items.Count) return;
  std::vector<std::string> parts;
  splitLabel(Items.Ref(Item), parts);
  for (std::size_t p = parts.size(); p-- > 0;) {
    std::int32_t at = 0;
    const bool listed = Data->UnwantedWords.Find(parts[p], at);
    if (!Unwanted && listed) Data->UnwantedWords.Delete(at);
    if (Unwanted && !listed) Data->UnwantedWords.Add(parts[p]);
    MarkUnwantedInAllDocs(parts[p], Language, Unwanted);
  }
  // Records is a copy of the index's data, so the marking done in the documents does not reach it
  // and the flag is set here too.
  TOverusedOccurrence& r = Records[tagRecord(Items.GetObject(Item))];
  if (Unwanted) r.Flags |= static_cast<std::int32_t>(wfListed);
  else r.Flags &= ~static_cast<std::int32_t>(wfListed);
  // A phrase found once leaves the report when it is no longer listed, the same rule
  // MarkUnwantedInAllDocs applies to the indexes. Later items move up by one, so the caller's item
  // numbers change.
  if (!Unwanted && (r.Flags & static_cast<std::int32_t>(wfPhrase)) && r.Count == 1) {
    Items.Delete(Item);
    if (static_cast<std::size_t>(Item) < sortKeys_.size())
      sortKeys_.erase(sortKeys_.begin() + static_cast<std::ptrdiff_t>(Item));
  }
}

std::string TOverusedReport::ClipboardText() const {
  std::string out;
  for (std::int32_t i = 0; i < Items.Count; ++i) {
    if (i) out += "\r\n";
    out += Items.Ref(i) + "\t" + FormatCountWithSpaces(Count(i));
  }
  return out;
}

std::u16string TOverusedReport::ClipboardTextWide() const {
  std::u16string out;
  AnsiToWideCP(ClipboardText(), codePageOf(Language), out);
  return out;
}

// Languages are compared by their primary part, so a mark made in one variety of a language
// reaches documents in another. The text is converted with each document's own code page and must
// then match an entry exactly, case included.
void MarkUnwantedInAllDocs(const std::string& Text, std::int32_t Language, bool Unwanted) {
  auto docs = OverusedWordsHooks().OpenDocuments;
  if (!docs) return;
  for (TDoc* doc : docs()) {
    if (!doc || !doc->WordList || PrimaryLanguage(doc->WordListLanguage) != PrimaryLanguage(Language)) continue;
    TWordFrequencies& w = *doc->WordList;
    std::u16string wide;
    AnsiToWideCP(Text, codePageOf(doc->WordListLanguage), wide);
    for (std::size_t i = 0; i < w.Items.size(); ++i) {
      if (w.Items[i] != wide) continue;
      // The record is addressed as 32-bit integers, 3 being used as the flags and 4 as the count;
      // changing the field order of the record would break this silently.
      auto* rec = reinterpret_cast<std::int32_t*>(w.Occurrences.Data + w.Groups[i]);
      if (Unwanted) rec[3] |= static_cast<std::int32_t>(wfListed);
      else rec[3] &= ~static_cast<std::int32_t>(wfListed);
      if (!Unwanted && (rec[3] & static_cast<std::int32_t>(wfPhrase)) && rec[4] == 1) {
        // Items, Groups and Keys are parallel, so the entry goes from all of them. The loop is
        // left right after, so the shifted positions are not read.
        w.Items.erase(w.Items.begin() + static_cast<std::ptrdiff_t>(i));
        w.Groups.erase(w.Groups.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < w.Keys.size()) w.Keys.erase(w.Keys.begin() + static_cast<std::ptrdiff_t>(i));
      }
      break;
    }
  }
}

// Overwrites one stamp so that it no longer equals the document's last operation serial; IsCurrent
// then fails and the next Refresh rebuilds. The index itself is not freed.
void InvalidateFrequencyIndexes() {
  auto docs = OverusedWordsHooks().OpenDocuments;
  if (!docs) return;
  for (TDoc* doc : docs())
    if (doc) doc->WordListStamp[0] = static_cast<std::int32_t>(0x80000000u);
}
