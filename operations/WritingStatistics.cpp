#include "operations/WritingStatistics.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <string>
#include <unordered_map>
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

// The retrieval. Equal words and phrases are found without spelling the
// phrases out: every distinct word and separator gets a class (texts that
// compare equal and have the same length share one), and a phrase is the
// node reached from its first word's class through the (separator, word)
// classes that follow, one level a word. A node that only one run of words
// reaches has only such extensions too, and phrases met once are dropped, so
// their runs are followed no further. Each word keeps only the deepest node
// its run reached: the nodes of its phrases are that node's ancestors. Only
// the items that stay are spelled out and sorted.
class TRetrieval {
 public:
  explicit TRetrieval(TDoc& D)
      : Doc(D), Services(WritingStatisticsServices()), Keys(static_cast<LCID>(CompareLocale), WordFrequencyKeyFlags) {}

  void Run();

 private:
  struct TNode {
    std::int32_t Chains = 0;  // runs of words that spell it, entries or not
    std::int32_t Count = 0;   // entries: the size of its group
    std::int32_t HeadPar = -1, HeadEntry = -1;  // its first entry in list order (from the last paragraph and entry)
    std::int32_t Members = 0;  // where its entries start in Members, by position
    std::int32_t Parent = -1;  // the node one word shorter; -1: a word
    std::uint8_t Depth = 0;    // words after the first
    bool Phrase = false;       // a separator with a space inside
    bool Dropped = false;
    bool Listed = false;
  };
  struct TParClasses {
    std::vector<std::int32_t> Words, Separators;  // a class per token
    std::vector<std::int32_t> Deepest;            // per token: the deepest node its run reached
  };
  struct TChain {
    std::int32_t Par, Start, Node, Last;
  };
  struct TChildKey {
    std::int32_t Parent, Separator, Word;
    bool operator==(const TChildKey&) const = default;
  };
  struct TChildHash {
    std::size_t operator()(const TChildKey& k) const {
      std::uint64_t h = static_cast<std::uint32_t>(k.Parent);
      h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.Separator);
      h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.Word);
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  // One entry of a group: its paragraph, first word and offsets.
  struct TMember {
    std::int32_t Par, First, Start, End;
  };

  TDoc& Doc;
  TWritingStatisticsServices& Services;
  const TCollationKeys Keys;  // the items' order
  std::vector<TParClasses> Classes;  // by paragraph
  std::unordered_map<std::u16string, std::int32_t> ClassOfText;
  std::unordered_map<std::string, std::int32_t> ClassOfKey;
  std::vector<bool> ClassHasSpace;
  std::vector<std::int32_t> WordNode;  // by class
  std::vector<TNode> Nodes;           // words first, then phrases level by level
  std::vector<TMember> Members;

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
  TParWordLists& lists(std::int32_t par) { return *Doc.GetPar(par)->GetWordLists(); }
  // The text of a node's head, its last entry by position.
  std::u16string headText(const TNode& n) {
    const TMember& head = Members[static_cast<std::size_t>(n.Members + n.Count - 1)];
    return lists(head.Par).SpanText(head.First, head.First + n.Depth);
  }
  std::int32_t classOf(const std::u16string& text);
  void classify(std::int32_t last);
  void followPhrases(std::int32_t last);
  // Calls Take(entry, node, last word) for the entries of word T of
  // paragraph P that have a node: its word, then its phrases by length.
  template <class F>
  void forEachEntry(std::int32_t p, std::int32_t t, F Take);
  void gatherGroups(std::int32_t last);
  bool subsumed(const TNode& node);
  bool build();
};

std::int32_t TRetrieval::classOf(const std::u16string& text) {
  const auto known = ClassOfText.find(text);
  if (known != ClassOfText.end()) return known->second;
  std::string key = Keys.Key(text);
  key += '\0';
  key += std::to_string(text.size());
  const auto fresh = static_cast<std::int32_t>(ClassHasSpace.size());
  const auto [it, added] = ClassOfKey.emplace(std::move(key), fresh);
  if (added) ClassHasSpace.push_back(text.find(u' ') != std::u16string::npos);
  ClassOfText.emplace(text, it->second);
  return it->second;
}

// The class of every word and separator, and the node of every word.
void TRetrieval::classify(std::int32_t last) {
  Classes.assign(static_cast<std::size_t>(last + 1), {});
  for (std::int32_t p = 0; p <= last; ++p) {
    const TParWordLists& l = lists(p);
    TParClasses& c = Classes[static_cast<std::size_t>(p)];
    c.Words.reserve(l.Tokens.size());
    c.Separators.reserve(l.Tokens.size());
    for (const TWordToken& t : l.Tokens) {
      c.Words.push_back(classOf(t.Text));
      c.Separators.push_back(classOf(t.SeparatorAfter));
    }
  }
  WordNode.assign(ClassHasSpace.size(), -1);
  for (std::int32_t p = 0; p <= last; ++p) {
    TParClasses& c = Classes[static_cast<std::size_t>(p)];
    c.Deepest.resize(c.Words.size());
    for (std::size_t t = 0; t < c.Words.size(); ++t) {
      std::int32_t& node = WordNode[static_cast<std::size_t>(c.Words[t])];
      if (node < 0) {
        node = static_cast<std::int32_t>(Nodes.size());
        Nodes.emplace_back();
      }
      ++Nodes[static_cast<std::size_t>(node)].Chains;
      c.Deepest[t] = node;
    }
  }
}

// Every phrase's node, level by level.
void TRetrieval::followPhrases(std::int32_t last) {
  // A phrase met once may be listed.
  const bool keepAll = Services.IsListedWord != nullptr && (!Services.AnyListedPhrase || Services.AnyListedPhrase());
  std::vector<TChain> live;
  for (std::int32_t p = 0; p <= last; ++p) {
    const TParWordLists& l = lists(p);
    const TParClasses& c = Classes[static_cast<std::size_t>(p)];
    const auto tokens = static_cast<std::int32_t>(l.Tokens.size());
    for (std::int32_t t = 0; t < tokens; ++t) {
      const TWordToken& token = l.Tokens[static_cast<std::size_t>(t)];
      if (token.Phrases == 0) continue;
      // The phrases that start at this word follow one another, shortest first.
      std::int32_t lastWord = t + 1;
      for (std::int32_t k = token.Phrases; ; ++lastWord)
        if (l.Tokens[static_cast<std::size_t>(lastWord)].EndsPhrases && --k == 0) break;
      live.push_back({p, t, c.Deepest[static_cast<std::size_t>(t)], lastWord});
    }
  }
  // A level's children in an open-addressed table: one slot a chain at most,
  // no allocation per child.
  struct TSlot {
    TChildKey Key;
    std::int32_t Node;
  };
  std::vector<TSlot> children;
  for (std::int32_t level = 1; !live.empty(); ++level) {
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * live.size()) ++bits;
    children.assign(std::size_t{1} << bits, TSlot{{0, 0, 0}, -1});
    const std::size_t mask = children.size() - 1;
    std::size_t kept = 0;
    for (TChain chain : live) {
      const TNode& node = Nodes[static_cast<std::size_t>(chain.Node)];
      if (node.Chains < 2 && node.Phrase && !keepAll) continue;
      const std::int32_t b = chain.Start + level;
      TParClasses& c = Classes[static_cast<std::size_t>(chain.Par)];
      const TChildKey key{chain.Node, c.Separators[static_cast<std::size_t>(b - 1)], c.Words[static_cast<std::size_t>(b)]};
      std::size_t at = (TChildHash{}(key) * 0x9E3779B97F4A7C15ull) >> (64 - bits);
      while (children[at].Node >= 0 && !(children[at].Key == key)) at = (at + 1) & mask;
      if (children[at].Node < 0) {
        TNode child;
        child.Phrase = node.Phrase || ClassHasSpace[static_cast<std::size_t>(key.Separator)];
        child.Parent = chain.Node;
        child.Depth = static_cast<std::uint8_t>(level);
        children[at] = {key, static_cast<std::int32_t>(Nodes.size())};
        Nodes.push_back(child);
      }
      chain.Node = children[at].Node;
      ++Nodes[static_cast<std::size_t>(chain.Node)].Chains;
      c.Deepest[static_cast<std::size_t>(chain.Start)] = chain.Node;
      if (b < chain.Last) live[kept++] = chain;
    }
    live.resize(kept);
  }
}

template <class F>
void TRetrieval::forEachEntry(std::int32_t p, std::int32_t t, F Take) {
  const TParWordLists& l = lists(p);
  const TWordToken& token = l.Tokens[static_cast<std::size_t>(t)];
  std::int32_t deepest = Classes[static_cast<std::size_t>(p)].Deepest[static_cast<std::size_t>(t)];
  // The run's nodes from the word on: the deepest node's ancestors.
  std::int32_t path[64];
  const std::int32_t depth = Nodes[static_cast<std::size_t>(deepest)].Depth;
  for (std::int32_t d = depth; d >= 0; --d) {
    path[d] = deepest;
    deepest = Nodes[static_cast<std::size_t>(deepest)].Parent;
  }
  Take(token.WordEntry, path[0], t);
  // A node is an entry where a phrase may end.
  std::int32_t e = token.FirstPhrase;
  for (std::int32_t d = 1; d <= depth; ++d)
    if (l.Tokens[static_cast<std::size_t>(t + d)].EndsPhrases) Take(e++, path[d], t + d);
}

// Each node's group: its size, its head and its entries by position.
void TRetrieval::gatherGroups(std::int32_t last) {
  for (std::int32_t p = 0; p <= last; ++p) {
    const auto tokens = static_cast<std::int32_t>(Classes[static_cast<std::size_t>(p)].Words.size());
    for (std::int32_t t = 0; t < tokens; ++t)
      forEachEntry(p, t, [&](std::int32_t e, std::int32_t n, std::int32_t) {
        TNode& node = Nodes[static_cast<std::size_t>(n)];
        ++node.Count;
        // The head is the first entry met from the last paragraph and entry.
        if (p > node.HeadPar || (p == node.HeadPar && e > node.HeadEntry)) {
          node.HeadPar = p;
          node.HeadEntry = e;
        }
      });
  }
  std::int32_t at = 0;
  for (TNode& node : Nodes) {
    node.Members = at;
    at += node.Count;
  }
  Members.resize(static_cast<std::size_t>(at));
  std::vector<std::int32_t> fill(Nodes.size());
  for (std::size_t n = 0; n < Nodes.size(); ++n) fill[n] = Nodes[n].Members;
  // Paragraph by paragraph and word by word: the entries of a group (all of
  // one length) come in order of position.
  for (std::int32_t p = 0; p <= last; ++p) {
    const TParWordLists& l = lists(p);
    for (std::int32_t t = 0; t < static_cast<std::int32_t>(l.Tokens.size()); ++t) {
      const TWordToken& first = l.Tokens[static_cast<std::size_t>(t)];
      forEachEntry(p, t, [&](std::int32_t, std::int32_t n, std::int32_t lastWord) {
        Members[static_cast<std::size_t>(fill[static_cast<std::size_t>(n)]++)] = {
            p, t, first.Start, l.Tokens[static_cast<std::size_t>(lastWord)].End};
      });
    }
  }
}

// A phrase is subsumed by a longer phrase from the same first occurrence
// whose group is still listed, at least as large, and whose k-th occurrence
// never lies strictly inside this one's k-th.
bool TRetrieval::subsumed(const TNode& node) {
  if (node.Depth == 0) return false;
  const TMember first = Members[static_cast<std::size_t>(node.Members)];
  const std::int32_t count = node.Count;
  bool found = false;
  // The longer phrases from the same word.
  forEachEntry(first.Par, first.First, [&](std::int32_t, std::int32_t other, std::int32_t) {
    const TNode& longer = Nodes[static_cast<std::size_t>(other)];
    if (found || longer.Depth <= node.Depth) return;
    if (longer.Dropped || longer.Count < count) return;
    bool inside = false;
    for (std::int32_t k = 0; k < count && !inside; ++k) {
      const TMember& a = Members[static_cast<std::size_t>(longer.Members + k)];
      const TMember& b = Members[static_cast<std::size_t>(node.Members + k)];
      inside = a.Start > b.Start && a.End < b.End;
    }
    if (!inside) found = true;
  });
  return found;
}

bool TRetrieval::build() {
  const std::int32_t last = lastNoteParagraph(Doc);
  // Pass 1: every paragraph's word list, from the last.
  std::int32_t done = 0;
  for (std::int32_t p = last; p >= 0; --p) {
    const TParTextScope textScope;  // paragraphs far from the view leave no text behind
    Doc.GetPar(p)->CollectWords(p);
    if (++done % 50 == 0) {
      if (cancelled()) return false;
      progress(MulDiv(done, 100, std::max(1, last)));
    }
  }
  if (cancelled()) return false;
  classify(last);
  followPhrases(last);
  gatherGroups(last);
  progress(300);
  if (cancelled()) return false;
  Doc.WordListLanguage = GetMainLanguage(Doc);
  const bool english = (Doc.WordListLanguage & 0x3FF) == languageEnglish;
  // Filtering, longer phrases first, so that a phrase's longer ones are
  // settled before it; the items that stay are spelled out once.
  struct TKept {
    std::string Key;
    std::u16string Text;
    std::int32_t Node;
  };
  std::vector<TKept> kept;
  // A phrase can be listed only while some listed entry is a phrase: else
  // the phrases (most of them met once) are not spelled out to be asked.
  const bool askPhrases = Services.IsListedWord && (!Services.AnyListedPhrase || Services.AnyListedPhrase());
  const auto count = static_cast<std::int32_t>(Nodes.size());
  std::int32_t tested = 0;
  for (std::int32_t i = count - 1; i >= 0; --i) {
    TNode& node = Nodes[static_cast<std::size_t>(i)];
    if (node.Count == 0) continue;
    std::u16string text;
    bool spelled = false;
    auto spell = [&]() -> const std::u16string& {
      if (!spelled) text = headText(node);
      spelled = true;
      return text;
    };
    auto keep = [&] {
      spell();
      std::string key = Keys.Key(text);
      kept.push_back({std::move(key), std::move(text), i});
    };
    if (Services.IsListedWord && (!node.Phrase || askPhrases) && Services.IsListedWord(Doc.WordListLanguage, spell())) {
      node.Listed = true;
      keep();
      continue;
    }
    if (!node.Phrase) {  // single words stay
      keep();
      continue;
    }
    if (node.Count == 1 || (english && hasFunctionWordAtAnEnd(spell()))) {
      node.Dropped = true;
      continue;
    }
    if (++tested % 50 == 0) {
      if (cancelled()) return false;
      progress(300 + MulDiv(count - i, 100, count));
    }
    if (subsumed(node)) {
      node.Dropped = true;
      continue;
    }
    keep();
  }
  // Sorted; equal ones in list order. The items stay where they are: their
  // numbers are sorted.
  std::vector<std::uint32_t> order(kept.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t i, std::uint32_t j) {
    const TKept& a = kept[i];
    const TKept& b = kept[j];
    if (const int c = a.Key.compare(b.Key); c != 0) return c < 0;
    const TNode& x = Nodes[static_cast<std::size_t>(a.Node)];
    const TNode& y = Nodes[static_cast<std::size_t>(b.Node)];
    return x.HeadPar != y.HeadPar ? x.HeadPar > y.HeadPar : x.HeadEntry > y.HeadEntry;
  });
  auto list = std::make_unique<TWordFrequencies>();
  list->Items.reserve(kept.size());
  list->Groups.reserve(kept.size());
  list->Keys.reserve(kept.size());
  list->KeyLocale = CompareLocale;
  // The records are sized once and written in place.
  std::int64_t records = 0;
  for (const TKept& k : kept) records += Nodes[static_cast<std::size_t>(k.Node)].Count;
  const std::int64_t bytes = records * static_cast<std::int64_t>(sizeof(TOccurrence));
  if (bytes > INT32_MAX) throw std::bad_alloc();
  list->Occurrences.SetSize(static_cast<std::int32_t>(bytes));
  std::int32_t at = 0;
  for (const std::uint32_t i : order) {
    TKept& k = kept[i];
    const TNode& node = Nodes[static_cast<std::size_t>(k.Node)];
    list->Items.push_back(std::move(k.Text));
    list->Groups.push_back(at);
    list->Keys.push_back(std::move(k.Key));
    for (std::int32_t m = 0; m < node.Count; ++m) {
      const TMember& member = Members[static_cast<std::size_t>(node.Members + m)];
      // Only a word alone keeps its number and date flags.
      std::int32_t flags = node.Depth == 0 ? lists(member.Par).Tokens[static_cast<std::size_t>(member.First)].Flags : 0;
      if (node.Phrase) flags |= static_cast<std::int32_t>(wfPhrase);
      if (m == 0 && node.Listed) flags |= static_cast<std::int32_t>(wfListed);
      const TOccurrence o{member.Par, member.Start, member.End, flags, m == 0 ? node.Count : 0};
      std::memcpy(list->Occurrences.Data + at, &o, sizeof o);
      at += static_cast<std::int32_t>(sizeof o);
    }
  }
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
