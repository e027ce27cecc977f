#include "operations/WritingStatistics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/containers/StringList.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Units.h"
#include "core/utils/DateTime.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/WordLists.h"
#include "platform/nls/Nls.h"

namespace {

constexpr std::int32_t pauseMilliseconds = 30000;
constexpr std::int32_t invalidStamp = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t languageEnglish = 9;
constexpr std::int32_t progressSteps = 410;

std::int32_t tickCount() {
  auto* f = WritingStatisticsServices().TickCount;
  return f ? f() : GetPositiveTickCount();
}

std::int32_t lastNoteParagraph(const TDoc& doc) {
  return doc.StoryParCounts[StoryMain] + doc.StoryParCounts[StoryFootnotes] + doc.StoryParCounts[StoryEndnotes] - 1;
}

// One occurrence record.
struct TOccurrence {
  std::int32_t Par, Start, End, Flags, Count;
};
static_assert(sizeof(TOccurrence) == 20);

int compareItems(const std::u16string& a, const std::u16string& b) {
  return CompareStringW(static_cast<LCID>(CompareLocale), NORM_IGNORECASE | SORT_STRINGSORT, a, b) - 2;
}

std::u16string lowered(std::u16string s) {
  for (char16_t& c : s)
    if (c < 128) c = static_cast<char16_t>(std::tolower(static_cast<int>(c)));
  return s;
}

bool isFunctionWord(const std::u16string& word) {
  static const char16_t* const words[] = {u"a", u"and", u"or", u"that", u"the", u"to"};
  const std::u16string w = lowered(word);
  return std::any_of(std::begin(words), std::end(words), [&](const char16_t* f) { return w == f; });
}

std::vector<std::u16string> splitWords(const std::u16string& phrase) {
  std::vector<std::u16string> out;
  std::u16string word;
  for (char16_t c : phrase) {
    if (c == u' ') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

// An English phrase beginning or ending with "a", "and", "or", "that", "the"
// or "to" ("to" followed by two words or more does not count at the start).
bool hasFunctionWordAtAnEnd(const std::u16string& phrase) {
  const std::vector<std::u16string> words = splitWords(phrase);
  if (words.size() < 2) return false;
  const bool toInfinitive = lowered(words.front()) == u"to" && words.size() >= 3;
  return (!toInfinitive && isFunctionWord(words.front())) || isFunctionWord(words.back());
}

class TRetrieval {
 public:
  explicit TRetrieval(TDoc& D) : Doc(D), Services(WritingStatisticsServices()) {}

  void Run();

 private:
  struct TItem {
    std::u16string Text;
    std::int32_t Par, Record;
    std::int32_t Group = -1;  // byte position of its group, -1: joined another item's group
    bool Dropped = false;
  };

  TDoc& Doc;
  TWritingStatisticsServices& Services;
  std::vector<TItem> Items;
  TMemory Occurrences;

  TOccurrence* group(std::int32_t position) {
    return reinterpret_cast<TOccurrence*>(Occurrences.Data + position);
  }
  void progress(std::int32_t position) {
    if (Services.Progress) Services.Progress(position);
  }
  // The cancel test: with Esc pressed the retrieval ends without a list.
  bool cancelled() {
    if (Services.ProcessMessages) Services.ProcessMessages();
    if (!Services.Cancelled || !Services.Cancelled()) return false;
    if (Services.EndProgress) Services.EndProgress();
    Doc.WordList.reset();
    return true;
  }
  // The group of the first item equal to Text that is still listed; -1 when none.
  std::int32_t groupOf(const std::u16string& text) {
    auto it = std::lower_bound(Items.begin(), Items.end(), text,
                               [](const TItem& item, const std::u16string& t) { return compareItems(item.Text, t) < 0; });
    for (; it != Items.end() && it->Text.size() == text.size() && compareItems(it->Text, text) == 0; ++it)
      if (it->Group >= 0) return it->Dropped ? -1 : it->Group;
    return -1;
  }
  bool subsumed(const TItem& item);
  bool build();
};

bool TRetrieval::subsumed(const TItem& item) {
  const TOccurrence* mine = group(item.Group);
  const std::int32_t count = mine->Count;
  const TPar* par = Doc.GetPar(mine->Par);
  if (!par->WordLists) return false;
  const TParWordLists& lists = *par->WordLists;
  // The entry of the first occurrence in its paragraph's list.
  std::int32_t entry = -1;
  for (std::int32_t e = 0; e < lists.RecordCount() && entry < 0; ++e)
    if (lists.Record(e).Position == mine->Start && lists.Record(e).Position + lists.Record(e).Length == mine->End)
      entry = e;
  if (entry < 0) return false;
  auto covers = [&](std::int32_t e) {
    const TWordRecord& r = lists.Record(e);
    if (r.Position != mine->Start) return false;                     // another start word
    if (r.Position + r.Length <= mine->End) return false;            // not longer: passed over
    const std::int32_t other = groupOf(lists.Words.GetString(e));
    if (other < 0 || group(other)->Count < count) return false;
    const TOccurrence* longer = group(other);
    for (std::int32_t k = 0; k < count; ++k)
      if (longer[k].Start > mine[k].Start && longer[k].End < mine[k].End) return false;
    return true;
  };
  for (std::int32_t e = entry - 1; e >= 0 && lists.Record(e).Position == mine->Start; --e)
    if (covers(e)) return true;
  for (std::int32_t e = entry + 1; e < lists.RecordCount() && lists.Record(e).Position == mine->Start; ++e)
    if (covers(e)) return true;
  return false;
}

bool TRetrieval::build() {
  const std::int32_t last = lastNoteParagraph(Doc);
  // Pass 1: every paragraph's word list, from the last.
  std::size_t total = 0;
  std::int32_t done = 0;
  for (std::int32_t p = last; p >= 0; --p) {
    TPar* par = Doc.GetPar(p);
    par->CollectWords(p);
    total += static_cast<std::size_t>(par->WordLists->RecordCount());
    if (++done % 50 == 0) {
      if (cancelled()) return false;
      progress(MulDiv(done, 100, std::max(1, last)));
    }
  }
  // Every entry of every paragraph, from the last, sorted.
  Items.reserve(total);
  for (std::int32_t p = last; p >= 0; --p) {
    const TParWordLists& lists = *Doc.GetPar(p)->WordLists;
    for (std::int32_t e = lists.RecordCount() - 1; e >= 0; --e) Items.push_back({lists.Words.GetString(e), p, e});
  }
  if (cancelled()) return false;
  std::stable_sort(Items.begin(), Items.end(), [](const TItem& a, const TItem& b) { return compareItems(a.Text, b.Text) < 0; });
  progress(300);
  // Groups of equal items, each sorted by position.
  Occurrences.SetSize(0);
  for (std::size_t i = 0; i < Items.size();) {
    TItem& head = Items[i];
    if (head.Text.empty()) {
      ++i;
      continue;
    }
    head.Group = Occurrences.Size;
    std::size_t j = i;
    for (; j < Items.size() && (j == i || (Items[j].Text.size() == head.Text.size() && compareItems(Items[j].Text, head.Text) == 0)); ++j) {
      const TWordRecord& r = Doc.GetPar(Items[j].Par)->WordLists->Record(Items[j].Record);
      const bool phrase = Items[j].Text.find(u' ') != std::u16string::npos;
      const TOccurrence o{Items[j].Par, r.Position, r.Position + r.Length,
                          static_cast<std::int32_t>(r.Flags | (phrase ? wfPhrase : 0)), 0};
      Occurrences.Append(&o, sizeof o);
    }
    TOccurrence* first = group(head.Group);
    const auto n = static_cast<std::int32_t>(j - i);
    std::sort(first, first + n, [](const TOccurrence& a, const TOccurrence& b) {
      return a.Par != b.Par ? a.Par < b.Par : a.Start < b.Start;
    });
    for (std::int32_t k = 0; k < n; ++k) first[k].Count = 0;
    first->Count = n;
    i = j;
  }
  if (cancelled()) return false;
  Doc.WordListLanguage = GetMainLanguage(Doc);
  const bool english = (Doc.WordListLanguage & 0x3FF) == languageEnglish;
  // Filtering, from the last item.
  const auto count = static_cast<std::int32_t>(Items.size());
  for (std::int32_t i = count - 1; i >= 0; --i) {
    TItem& item = Items[static_cast<std::size_t>(i)];
    if (item.Group < 0) continue;
    TOccurrence* first = group(item.Group);
    if (Services.IsListedWord && Services.IsListedWord(Doc.WordListLanguage, item.Text)) {
      first->Flags |= static_cast<std::int32_t>(wfListed);
      continue;
    }
    if (!(first->Flags & wfPhrase)) continue;  // single words stay
    if (first->Count == 1 || (english && hasFunctionWordAtAnEnd(item.Text))) {
      item.Dropped = true;
      continue;
    }
    if (i % 50 == 0) {
      if (cancelled()) return false;
      progress(300 + MulDiv(count - i, 100, count));
    }
    if (subsumed(item)) item.Dropped = true;
  }
  auto list = std::make_unique<TWordFrequencies>();
  for (const TItem& item : Items) {
    if (item.Group < 0 || item.Dropped) continue;
    list->Items.push_back(item.Text);
    list->Groups.push_back(item.Group);
  }
  list->Occurrences.Assign(Occurrences);
  Doc.WordList = std::move(list);
  return true;
}

void TRetrieval::Run() {
  Doc.WordListStamp[0] = invalidStamp;
  if (Services.BeginProgress)
    Services.BeginProgress("Retrieving word frequencies... Press Esc to cancel.", progressSteps);
  if (!build()) return;
  Doc.WordListStamp[0] = Doc.GetLastOperationSerial();
  Doc.WordListStamp[1] = Doc.GetNextRedoSerial();
  progress(progressSteps);
  if (Services.EndProgress) Services.EndProgress();
}

}  // namespace

TWritingStatisticsServices& WritingStatisticsServices() {
  static TWritingStatisticsServices services;
  return services;
}

void AccumulateEditingTime(TDoc& Doc) {
  const std::int32_t now = tickCount();
  if (Doc.LastEditTick == 0 || now - Doc.LastEditTick > pauseMilliseconds) {
    Doc.EditingTime += 1000;
  } else {
    Doc.EditingTime += now - Doc.LastEditTick;
  }
  Doc.LastEditTick = now;
}

void StoreWritingData(TDoc& Doc) {
  auto& services = WritingStatisticsServices();
  std::vector<TWritingDataEntry>* list = services.WritingData ? services.WritingData() : nullptr;
  if (!list) return;
  auto it = std::find_if(list->begin(), list->end(), [&](const TWritingDataEntry& e) { return e.FileName == Doc.FileName; });
  if (it == list->end()) {
    list->push_back(TWritingDataEntry{});
    it = list->end() - 1;
    it->FileName = Doc.FileName;
  }
  it->WritingTime = static_cast<std::int32_t>(std::nearbyint(Doc.EditingTime * 0.001));
  it->Value2 = Doc.Keystrokes;
  it->LastUpdate = services.Today ? services.Today() : DateToDayCount(Now());
}

std::int32_t GetMainLanguage(TDoc& Doc) {
  std::vector<std::pair<std::int32_t, std::int32_t>> counts;  // language, paragraphs; in the order met from the end
  Doc.PushFlag(mfRawCharFormat);
  for (std::int32_t p = lastNoteParagraph(Doc); p >= 0; --p) {
    const std::int32_t language = GetLanguageAt(Doc, p, 0);
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == language; });
    if (it == counts.end()) {
      counts.emplace_back(language, 1);
    } else {
      ++it->second;
    }
  }
  Doc.PopFlag();
  if (counts.empty()) return Doc.DocCharFormat.Language;
  // The language met last (nearest the start) is the first candidate; only a larger count replaces it.
  auto best = counts.rbegin();
  for (auto it = counts.rbegin(); it != counts.rend(); ++it)
    if (it->second > best->second) best = it;
  return best->first;
}

void RetrieveWordFrequencies(TDoc& Doc) {
  if (Doc.WordList && Doc.WordListStamp[0] == Doc.GetLastOperationSerial() &&
      Doc.WordListStamp[1] == Doc.GetNextRedoSerial())
    return;
  TRetrieval(Doc).Run();
}
