/*
 * Keeps lists of 8-bit and UTF-16 strings, with an object beside a string where the list stores
 * one, and compares, searches and sorts them by locale. The current comparison locale is a global
 * that is saved on a stack and restored from it. The general list is written in terms of count,
 * get, insert and delete, and nested updates signal their start and end once. The two array-backed
 * lists keep a vector as long as their capacity and count the used slots separately. The prefix
 * search at the end serves both kinds of list through one template.
 */
#include "core/containers/StringList.h"

#include <cstring>
#include <utility>

#include "core/containers/List.h"
#include "core/containers/Memory.h"
#include "platform/nls/Nls.h"

// ---- comparison locale -----------------------------------------------------

std::int32_t CompareLocale = 1024;

namespace {
// The stack is made at the first call and is not deleted, so it can still be used while static
// objects are being destroyed.
TList& LocaleStack() {
  static TList* stack = new TList();
  return *stack;
}

// Turns the comparison results 1, 2 and 3 into -1, 0 and 1. A result of 0, which reports failure,
// stays 0 and so reads as equal.
int Sign(int cstr) { return cstr == 0 ? 0 : cstr - 2; }

std::string_view Prefix(std::string_view s, size_t n) { return s.substr(0, std::min(n, s.size())); }
std::u16string_view Prefix(std::u16string_view s, size_t n) { return s.substr(0, std::min(n, s.size())); }
}  // namespace

// Saves the current locale before replacing it, so pushes nest and must be paired with pops. A
// Lang of 0, like any value up to 1024 not caught by the first test, selects 1024; 0x476 has 0x76
// in its low ten bits and selects 1033.
void PushCompareLocale(std::int32_t Lang) {
  LocaleStack().AddInt(CompareLocale);
  if ((Lang & 0x3FF) == 0x76)
    CompareLocale = 1033;
  else
    CompareLocale = Lang > 1024 ? Lang : 1024;
}

void PopCompareLocale() {
  TList& stack = LocaleStack();
  // A pop without a push leaves the locale as it is.
  if (stack.Count == 0) return;
  CompareLocale = static_cast<std::int32_t>(stack.GetInt(stack.Count - 1));
  stack.DeleteAt(stack.Count - 1);
}

std::int32_t CompareLocaleDepth() { return LocaleStack().Count; }

int LocaleCompareStr(std::string_view A, std::string_view B) {
  return Sign(CompareStringA(static_cast<LCID>(CompareLocale), SORT_STRINGSORT, A, B));
}
int LocaleCompareText(std::string_view A, std::string_view B) {
  return Sign(CompareStringA(static_cast<LCID>(CompareLocale), SORT_STRINGSORT | NORM_IGNORECASE, A, B));
}
int LocaleCompareStrW(std::u16string_view A, std::u16string_view B) {
  return Sign(CompareStringW(static_cast<LCID>(CompareLocale), SORT_STRINGSORT, A, B));
}
int LocaleCompareTextW(std::u16string_view A, std::u16string_view B) {
  return Sign(CompareStringW(static_cast<LCID>(CompareLocale), SORT_STRINGSORT | NORM_IGNORECASE, A, B));
}

// Returns the number of slots to add, not the new capacity. Starting from 0 the capacity runs 4,
// 8, 12, 28, 44, 60, 76, 95.
std::int32_t StringListGrowth(std::int32_t Capacity) {
  if (Capacity > 64) return Capacity / 4;
  if (Capacity > 8) return 16;
  return 4;
}

// ---- TStrings ----------------------------------------------------------------

void TStrings::Assign(const TStrings& Source) {
  // Clear would empty the source too if a list were assigned to itself.
  if (&Source == this) return;
  BeginUpdate();
  Clear();
  AddStrings(Source);
  EndUpdate();
}

// The general list stores no objects: this gives null for any index, and PutObject below ignores
// what it is handed.
TStringObject TStrings::GetObject(std::int32_t) const { return nullptr; }

std::string TStrings::GetTextStr() const {
  std::string out;
  const std::int32_t n = GetCount();
  for (std::int32_t i = 0; i < n; ++i) {
    // The break stands between items, so the text does not end with one after the last item.
    if (i > 0) out += "\r\n";
    out += Get(i);
  }
  return out;
}

void TStrings::Put(std::int32_t Index, const std::string& S) {
  if (Get(Index) == S) return;
  // The object is fetched first because Delete removes it together with the string. The new string
  // goes in at the same index, whatever its order.
  TStringObject obj = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, obj);
}

void TStrings::PutObject(std::int32_t, TStringObject) {}
void TStrings::SetCapacity(std::int32_t) {}
void TStrings::SetUpdateState(bool) {}

void TStrings::SetTextStr(std::string_view Text) {
  BeginUpdate();
  Clear();
  size_t i = 0;
  while (i < Text.size()) {
    // CR, LF and CR LF each end one item. "a\r\n\r\nb" gives a, an empty string and b, while
    // "a\r\n" gives a alone, since the loop stops at the end of the text.
    size_t start = i;
    while (i < Text.size() && Text[i] != '\r' && Text[i] != '\n') ++i;
    Add(std::string(Text.substr(start, i - start)));
    if (i < Text.size() && Text[i] == '\r') ++i;
    if (i < Text.size() && Text[i] == '\n') ++i;
  }
  EndUpdate();
}

std::int32_t TStrings::Add(const std::string& S) {
  const std::int32_t i = GetCount();
  Insert(i, S);
  return i;
}

std::int32_t TStrings::AddObject(const std::string& S, TStringObject Obj) {
  // The index must come from Add, because a sorted list may place the string elsewhere than at the
  // end.
  const std::int32_t i = Add(S);
  PutObject(i, Obj);
  return i;
}

void TStrings::AddStrings(const TStrings& Other) {
  BeginUpdate();
  // The count is taken once, so adding a list to itself doubles it and ends.
  const std::int32_t n = Other.GetCount();
  for (std::int32_t i = 0; i < n; ++i) AddObject(Other.Get(i), Other.GetObject(i));
  EndUpdate();
}

void TStrings::Exchange(std::int32_t I, std::int32_t J) {
  BeginUpdate();
  std::string s = Get(I);
  TStringObject o = GetObject(I);
  Put(I, Get(J));
  PutObject(I, GetObject(J));
  Put(J, s);
  PutObject(J, o);
  EndUpdate();
}

int TStrings::CompareStrings(const std::string& A, const std::string& B) const {
  return LocaleCompare(A, B, CaseSensitive);
}

std::int32_t TStrings::IndexOf(const std::string& S) const {
  TCompareLocaleScope scope(Lang);
  const std::int32_t n = GetCount();
  for (std::int32_t i = 0; i < n; ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

void TStrings::LoadFromFile(const std::string& FileName) {
  TMemory data;
  // Reading into a buffer first means that a file error is thrown before the list has changed.
  data.LoadFromFile(FileName);
  LoadFromString(data.View());
}

void TStrings::LoadFromString(std::string_view Data) {
  BeginUpdate();
  SetTextStr(Data);
  EndUpdate();
}

void TStrings::Move(std::int32_t From, std::int32_t To) {
  if (From == To) return;
  std::string s = Get(From);
  TStringObject o = GetObject(From);
  // To is the index the item has afterwards. Moving 1 to 3 in a, b, c, d first leaves a, c, d and
  // then gives a, c, d, b.
  Delete(From);
  InsertObject(To, s, o);
}

void TStrings::SaveToFile(const std::string& FileName) const {
  TMemory data;
  data.AppendString(GetTextStr());
  data.SaveToFile(FileName);
}

void TStrings::ReadStringsProperty(const std::vector<std::string>& Stored) {
  BeginUpdate();
  Clear();
  for (const auto& s : Stored) Add(s);
  EndUpdate();
}

void TStrings::BeginUpdate() {
  // Only the outermost pair reports a change of state: the start before the counter leaves 0, the
  // end once it is back at 0. Each BeginUpdate needs its EndUpdate.
  if (UpdateCount == 0) SetUpdateState(true);
  ++UpdateCount;
}

void TStrings::EndUpdate() {
  --UpdateCount;
  if (UpdateCount == 0) SetUpdateState(false);
}

std::int32_t TStrings::IndexOfObject(TStringObject Obj) const {
  const std::int32_t n = GetCount();
  for (std::int32_t i = 0; i < n; ++i)
    if (GetObject(i) == Obj) return i;
  return -1;
}

void TStrings::InsertObject(std::int32_t Index, const std::string& S, TStringObject Obj) {
  Insert(Index, S);
  PutObject(Index, Obj);
}

// ---- TStringList -------------------------------------------------------------

void TStringList::SetCapacity(std::int32_t N) {
  // The request is raised to Count so that no item is lost. Items.size() equals Capacity
  // afterwards, which lets the other methods index any slot below Capacity.
  if (N < Count) N = Count;
  Items.resize(static_cast<size_t>(N));
  Items.shrink_to_fit();
  Capacity = N;
}

void TStringList::Grow() {
  // Growing keeps the vector's own spare room: no copy to an exact size each time.
  Capacity += StringListGrowth(Capacity);
  Items.resize(static_cast<size_t>(Capacity));
}

std::int32_t TStringList::Add(const std::string& S) {
  std::int32_t index = Count;
  // Find sets index to the insertion point even when it reports no match. A duplicate is accepted
  // and goes in front of its equals.
  if (Sorted) Find(S, index);
  Insert(index, S);
  return index;
}

void TStringList::Clear() {
  Count = 0;
  Items.clear();
  Items.shrink_to_fit();
  Capacity = 0;
}

void TStringList::Delete(std::int32_t Index) {
  auto it = Items.begin() + Index;
  std::move(it + 1, Items.begin() + Count, it);
  --Count;
  // The last item has been moved down, so its old slot is blanked; otherwise a stale object
  // pointer could reappear when SetCount raises the count.
  Items[static_cast<size_t>(Count)] = TStringItem{};
}

void TStringList::Exchange(std::int32_t I, std::int32_t J) {
  // String and object travel together. The order is not checked, which is what Sort needs while it
  // moves items about.
  std::swap(Items[static_cast<size_t>(I)], Items[static_cast<size_t>(J)]);
}

std::int32_t TStringList::IndexOf(const std::string& S) const {
  if (!Sorted) return TStrings::IndexOf(S);
  std::int32_t index = 0;
  return Find(S, index) ? index : -1;
}

void TStringList::Insert(std::int32_t Index, const std::string& S) {
  // There must be a free slot at Count before the tail moves up by one. Index is taken as given,
  // so in a sorted list it has to be the one Find supplies.
  if (Count == Capacity) Grow();
  std::move_backward(Items.begin() + Index, Items.begin() + Count, Items.begin() + Count + 1);
  Items[static_cast<size_t>(Index)] = TStringItem{S, nullptr};
  ++Count;
}

// Binary search for the first item not less than S. A match does not stop it but continues to the
// left, so Index is the first of several equals. In a, b, b, d, looking for b gives 1 and true;
// looking for c gives 3 and false, the place where c belongs.
bool TStringList::Find(const std::string& S, std::int32_t& Index) const {
  TCompareLocaleScope scope(OrdinalCompare ? 0 : Lang);
  bool found = false;
  std::int32_t lo = 0, hi = Count - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const std::string& item = Items[static_cast<size_t>(mid)].String;
    // The ordinal comparison goes by bytes and ends at the first zero byte.
    const int c = OrdinalCompare ? std::strcmp(item.c_str(), S.c_str()) : CompareStrings(item, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  Index = lo;
  return found;
}

void TStringList::Sort() {
  if (Sorted || Count < 2) return;
  TCompareLocaleScope scope(Lang);
  // Items already in strictly rising order are where the sort would put them.
  bool inOrder = true;
  for (std::int32_t i = 1; i < Count && inOrder; ++i)
    inOrder = CompareStrings(Items[static_cast<size_t>(i - 1)].String, Items[static_cast<size_t>(i)].String) < 0;
  if (inOrder) return;
  // Quicksort with the middle item as pivot, left part by recursion, right part by loop.
  struct Sorter {
    TStringList* list;
    void Run(std::int32_t l, std::int32_t r) {
      while (l < r) {
        std::int32_t i = l, j = r;
        // The pivot is a copy, because the exchanges below may move the item it came from. Both
        // scans stop at items equal to it, which keeps i and j within the range.
        const std::string pivot = list->Items[static_cast<size_t>((l + r) / 2)].String;
        while (i <= j) {
          while (list->CompareStrings(list->Items[static_cast<size_t>(i)].String, pivot) < 0) ++i;
          while (list->CompareStrings(list->Items[static_cast<size_t>(j)].String, pivot) > 0) --j;
          if (i <= j) {
            if (i != j) list->Exchange(i, j);
            ++i;
            --j;
          }
        }
        // Now l..j holds nothing above the pivot and i..r nothing below it. With c, a, b the pivot
        // is a; the first pass gives a, c, b, and the loop goes on with l = 1 to order the other
        // two.
        if (l < j) Run(l, j);
        l = i;
      }
    }
  };
  Sorter{this}.Run(0, Count - 1);
}

void TStringList::SetSorted(bool Value) {
  if (Value == Sorted) return;
  // Sort returns at once when Sorted is set, so it has to run before the flag changes. Turning the
  // flag off leaves the items in their order.
  if (Value) Sort();
  Sorted = Value;
}

void TStringList::SetCount(std::int32_t N) {
  if (N > Capacity) SetCapacity(N);
  // Slots past the new count are blanked, so raising the count later shows empty strings and null
  // objects.
  for (std::int32_t i = N; i < Count; ++i) Items[static_cast<size_t>(i)] = TStringItem{};
  Count = N;
}

void TStringList::RemoveString(const std::string& S) {
  const std::int32_t i = IndexOf(S);
  if (i >= 0) Delete(i);
}

// ---- TWideStringList ---------------------------------------------------------

void TWideStringList::SetCapacity(std::int32_t N) {
  if (N < Count) N = Count;
  Items.resize(static_cast<size_t>(N));
  Items.shrink_to_fit();
  Capacity = N;
}

void TWideStringList::Grow() {
  Capacity += StringListGrowth(Capacity);
  Items.resize(static_cast<size_t>(Capacity));
}

std::int32_t TWideStringList::Add(const std::u16string& S) {
  if (Count == Capacity) Grow();
  Items[static_cast<size_t>(Count)] = TWideStringItem{S, nullptr};
  // Returns the new count, not the index: the first item added gives 1. AddObject returns the same
  // number and therefore reaches its item at Count - 1.
  return ++Count;
}

std::int32_t TWideStringList::AddObject(const std::u16string& S, void* Obj) {
  const std::int32_t n = Add(S);
  Items[static_cast<size_t>(Count - 1)].Object = Obj;
  return n;
}

void TWideStringList::Insert(std::int32_t Index, const std::u16string& S) {
  if (Count == Capacity) Grow();
  std::move_backward(Items.begin() + Index, Items.begin() + Count, Items.begin() + Count + 1);
  Items[static_cast<size_t>(Index)] = TWideStringItem{S, nullptr};
  ++Count;
}

void TWideStringList::Delete(std::int32_t Index) {
  auto it = Items.begin() + Index;
  std::move(it + 1, Items.begin() + Count, it);
  --Count;
  Items[static_cast<size_t>(Count)] = TWideStringItem{};
}

void TWideStringList::Move(std::int32_t From, std::int32_t To) {
  if (From == To) return;
  TWideStringItem item = std::move(Items[static_cast<size_t>(From)]);
  Delete(From);
  // Insert sets a null object, so the saved one is put back afterwards. As in TStrings::Move, To
  // is the final index.
  Insert(To, item.String);
  Items[static_cast<size_t>(To)].Object = item.Object;
}

void TWideStringList::Exchange(std::int32_t I, std::int32_t J) {
  std::swap(Items[static_cast<size_t>(I)], Items[static_cast<size_t>(J)]);
}

void TWideStringList::SetText(std::u16string_view Text) {
  // The storage is released before Text is read, so Text must not point into this list's own
  // strings.
  Clear();
  size_t i = 0;
  while (i < Text.size()) {
    size_t start = i;
    while (i < Text.size() && Text[i] != u'\r' && Text[i] != u'\n') ++i;
    Add(std::u16string(Text.substr(start, i - start)));
    if (i < Text.size() && Text[i] == u'\r') ++i;
    if (i < Text.size() && Text[i] == u'\n') ++i;
  }
}

void TWideStringList::Clear() {
  Items.clear();
  Items.shrink_to_fit();
  Count = 0;
  Capacity = 0;
}

// Goes through the items in order and returns the first equal one, so the list need not be sorted.
std::int32_t TWideStringList::IndexOf(std::u16string_view S) const {
  const DWORD flags = SORT_STRINGSORT | (CaseSensitive ? 0 : NORM_IGNORECASE);
  for (std::int32_t i = 0; i < Count; ++i)
    if (CompareStringW(static_cast<LCID>(Locale), flags, Items[static_cast<size_t>(i)].String, S) == CSTR_EQUAL)
      return i;
  return -1;
}

int TWideStringList::CompareItems(std::u16string_view A, std::u16string_view B) const {
  const DWORD flags = SORT_STRINGSORT | (CaseSensitive ? 0 : NORM_IGNORECASE);
  // A list without a locale of its own follows the current comparison locale.
  const LCID locale = static_cast<LCID>(Locale != 0 ? Locale : CompareLocale);
  return Sign(CompareStringW(locale, flags, A, B));
}

void TWideStringList::Sort() {
  if (Count < 2) return;
  struct Sorter {
    TWideStringList* list;
    void Run(std::int32_t l, std::int32_t r) {
      while (l < r) {
        std::int32_t i = l, j = r;
        // Copied for the same reason as in TStringList::Sort. Equal items may change places, since
        // exchanges reach across the range.
        const std::u16string pivot = list->Items[static_cast<size_t>((l + r) / 2)].String;
        while (i <= j) {
          while (list->CompareItems(list->Items[static_cast<size_t>(i)].String, pivot) < 0) ++i;
          while (list->CompareItems(list->Items[static_cast<size_t>(j)].String, pivot) > 0) --j;
          if (i <= j) {
            if (i != j) list->Exchange(i, j);
            ++i;
            --j;
          }
        }
        if (l < j) Run(l, j);
        l = i;
      }
    }
  };
  Sorter{this}.Run(0, Count - 1);
}

// ---- prefix search -------------------------------------------------------------

namespace {

// The shape of a list the prefix search needs, for 8-bit and UTF-16 lists alike.
template <typename Str, typename View>
struct PrefixOps {
  bool caseSensitive;
  int (*compareCase)(View, View);
  int (*compareNoCase)(View, View);
  int Compare(View a, View b) const { return caseSensitive ? compareCase(a, b) : compareNoCase(a, b); }
  // With case, the leading characters must match exactly; without it, the locale comparison
  // decides over as many characters as the text has.
  bool Begins(View item, View text) const {
    if (item.size() < text.size()) return false;
    if (caseSensitive) return item.substr(0, text.size()) == text;
    return compareNoCase(item.substr(0, text.size()), text) == 0;
  }
};

// An unsorted list gives the first item that begins with the text, or -1. A sorted one gives the
// nearest: in apple, banana, cherry the text "bz" lands on cherry, which does not fit, so it is
// cut to "b" and banana is returned. The text is taken by value because it is shortened here.
template <typename Str, typename View, typename GetFn>
std::int32_t BestPrefix(std::int32_t count, GetFn get, Str text, bool sorted, const PrefixOps<Str, View>& ops) {
  if (text.empty()) return -1;
  if (!sorted) {
    for (std::int32_t i = 0; i < count; ++i)
      if (ops.Begins(get(i), text)) return i;
    return -1;
  }
  for (;;) {
    // a. Lower bound of the text.
    std::int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
      std::int32_t mid = lo + (hi - lo) / 2;
      if (ops.Compare(get(mid), text) < 0)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    std::int32_t index = lo;
    if (index < count) {
      View item = get(index);
      if (item.size() >= text.size() && !ops.Begins(item, text)) {
        // Locale order and the prefix test can disagree, so an item that begins with the text may
        // stand elsewhere. If the scan finds none, index stays at the lower bound.
        for (std::int32_t i = 0; i < count; ++i)
          if (ops.Begins(get(i), text)) {
            index = i;
            break;
          }
      }
    }
    // b. An item that agrees with the text over the shorter length.
    if (index >= 0 && index < count) {
      View item = get(index);
      // Comparing over the shorter length also accepts an item shorter than the text when the text
      // begins with it.
      size_t m = std::min(item.size(), text.size());
      if (ops.Compare(Prefix(item, m), Prefix(View(text), m)) == 0) return index;
    }
    // c. Shorten the text and try again.
    if (text.empty()) return index;
    // Reached too when the text sorts after all items and index equals count. In a list with items
    // the search ends at item 0 at the latest, once the text is empty.
    text.pop_back();
  }
}

}  // namespace

std::int32_t FindBestPrefixMatch(const TStrings& Strings, const std::string& Text, bool Sorted) {
  // Sorted is the caller's word: the items must really be in order under this locale and case
  // setting, or the binary search goes astray.
  TCompareLocaleScope scope(Sorted ? Strings.Lang : 0);
  PrefixOps<std::string, std::string_view> ops{Strings.CaseSensitive, &LocaleCompareStr, &LocaleCompareText};
  std::vector<std::string> cache;  // Get returns by value; keep the strings alive for the views
  cache.reserve(static_cast<size_t>(Strings.GetCount()));
  for (std::int32_t i = 0; i < Strings.GetCount(); ++i) cache.push_back(Strings.Get(i));
  auto get = [&](std::int32_t i) { return std::string_view(cache[static_cast<size_t>(i)]); };
  return BestPrefix<std::string, std::string_view>(static_cast<std::int32_t>(cache.size()), get, Text, Sorted, ops);
}

std::int32_t FindBestPrefixMatchW(const TWideStringList& List, const std::u16string& Text, bool Sorted) {
  TCompareLocaleScope scope(Sorted ? List.Locale : 0);
  PrefixOps<std::u16string, std::u16string_view> ops{List.CaseSensitive, &LocaleCompareStrW, &LocaleCompareTextW};
  auto get = [&](std::int32_t i) { return std::u16string_view(List.GetString(i)); };
  return BestPrefix<std::u16string, std::u16string_view>(List.Count, get, Text, Sorted, ops);
}
