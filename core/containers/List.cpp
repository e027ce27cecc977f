/*
 * Manages a growable array of pointer-sized items that sits in the object's own slots up to
 * capacity 4 and in a malloc block above that. Insertion and deletion change the length through
 * Resize, which leaves the choice of storage to SetCapacity, so a pointer into Items may be stale
 * afterwards. A list does not own what its items point to: the owner picks the Free method that
 * matches how they were allocated. Released lists are stacked in one process-wide pool that takes
 * no lock, and AcquireList hands out the latest one first.
 */
#include "core/containers/List.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

TListItem* AllocItems(std::int32_t n) {
  auto* p = static_cast<TListItem*>(std::malloc(sizeof(TListItem) * static_cast<size_t>(n)));
  if (!p) throw std::bad_alloc();
  return p;
}

// A stack of released lists: count is the number waiting, while lists->Count is the number of
// slots available for them.
struct SparePool {
  TList* lists = nullptr;
  std::int32_t count = 0;
  SparePool() {
    lists = new TList();
    lists->Resize(32768);
  }
};

SparePool& Pool() {
  // Lives for the whole run; lists in it are never freed.
  static SparePool* pool = new SparePool();
  return *pool;
}

}  // namespace

// Capacity tells a heap array from Slots, which must not be freed. The items are left alone, so an
// owner frees them first.
TList::~TList() {
  if (Capacity > 4) std::free(Items);
}

void TList::Resize(std::int32_t NewCount) {
  if (NewCount == Count) return;
  Count = NewCount;
  if (Capacity < NewCount) {
    SetCapacity(NewCount);
  } else if (Capacity > NewCount) {
    // Above 32 slots the array shrinks once a quarter is unused: capacity 64 stays at count 49 and
    // becomes 48 at count 48.
    if (Capacity > 32 && NewCount <= Capacity - Capacity / 4) SetCapacity(NewCount);
  }
}

void TList::SetCapacity(std::int32_t New) {
  const std::int32_t Old = Capacity;
  if (New == Old) return;
  if (New == 0) {
    if (Old > 4) std::free(Items);
    Items = Slots;
    Capacity = 0;
    return;
  }
  if (New <= 4) {
    // Heap items must reach Slots before their block is freed; with Old at 4 or less they are
    // there already.
    if (Old > 4) {
      TListItem* heap = Items;
      std::memcpy(Slots, heap, sizeof(TListItem) * static_cast<size_t>(New));
      std::free(heap);
    }
    Items = Slots;
    Capacity = New;
    return;
  }
  if (Old <= 4) {
    TListItem* heap = AllocItems(New);
    if (Old > 0) std::memcpy(heap, Slots, sizeof(TListItem) * static_cast<size_t>(Old));
    Items = heap;
    Capacity = New;
    return;
  }
  std::int32_t target = New;
  if (New >= Old) {
    // Adding items one by one gives heap capacities 5, 9, 25, 41, 57, 73, 91. A request beyond the
    // step gets exactly New, and so does shrinking.
    std::int32_t step = Old >= 64 ? Old / 4 : Old >= 8 ? 16 : 4;
    if (Old + step >= New) target = Old + step;
  }
  auto* heap = static_cast<TListItem*>(std::realloc(Items, sizeof(TListItem) * static_cast<size_t>(target)));
  if (!heap) throw std::bad_alloc();
  Items = heap;
  Capacity = target;
}

void TList::InsertItem(std::int32_t Index, TListItem Item) {
  Resize(Count + 1);
  // Count already includes the new item, so Count - 1 - Index old items move up. Index may equal
  // the old count, which appends.
  std::memmove(Items + Index + 1, Items + Index, sizeof(TListItem) * static_cast<size_t>(Count - 1 - Index));
  Items[Index] = Item;
}

// The N opened slots are not cleared; the caller must fill them before they are read or freed.
void TList::OpenGap(std::int32_t Index, std::int32_t N) {
  if (N <= 0) return;
  const std::int32_t old = Count;
  Resize(Count + N);
  std::memmove(Items + Index + N, Items + Index, sizeof(TListItem) * static_cast<size_t>(old - Index));
}

void TList::DeleteAt(std::int32_t Index) {
  // The tail moves down before Resize, which may shrink the array and cut it off.
  std::memmove(Items + Index, Items + Index + 1, sizeof(TListItem) * static_cast<size_t>(Count - Index - 1));
  Resize(Count - 1);
}

void TList::DeleteRange(std::int32_t Index, std::int32_t N) {
  if (N <= 0) return;
  std::memmove(Items + Index, Items + Index + N, sizeof(TListItem) * static_cast<size_t>(Count - Index - N));
  Resize(Count - N);
}

void TList::RemoveItem(TListItem Item) {
  std::int32_t i = IndexOfItem(Item);
  if (i >= 0) DeleteAt(i);
}

// To is the item's final index, counted after the removal: moving 0 to 2 in a b c d gives b c a d.
void TList::MoveItem(std::int32_t From, std::int32_t To) {
  if (From == To) return;
  TListItem item = Items[From];
  DeleteAt(From);
  InsertItem(To, item);
}

void TList::SwapItems(std::int32_t I, std::int32_t J) {
  TListItem t = Items[I];
  Items[I] = Items[J];
  Items[J] = t;
}

std::int32_t TList::IndexOfItem(TListItem Item) const {
  for (std::int32_t i = Count - 1; i >= 0; --i)
    if (Items[i] == Item) return i;
  return -1;
}

// Among duplicates this returns whichever one the halving meets, not necessarily the first.
std::int32_t TList::FindSortedValue(std::intptr_t Value) const {
  std::int32_t lo = 0, hi = Count - 1;
  while (lo <= hi) {
    std::int32_t mid = lo + (hi - lo) / 2;
    std::intptr_t v = GetInt(mid);
    if (v == Value) return mid;
    if (v < Value)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

void TList::Clear() {
  Count = 0;
  SetCapacity(0);
}

// Copies the references only, so afterwards just one of the two lists may free the items.
void TList::CopyFrom(const TList& Other) {
  Resize(Other.Count);
  if (Other.Count > 0) std::memmove(Items, Other.Items, sizeof(TListItem) * static_cast<size_t>(Other.Count));
}

void TList::AppendList(const TList& Other) {
  if (Other.Count == 0) return;
  // Both counts are taken before Resize and Other.Items is read after it, so a list can be
  // appended to itself.
  const std::int32_t old = Count, n = Other.Count;
  Resize(Count + n);
  std::memmove(Items + old, Other.Items, sizeof(TListItem) * static_cast<size_t>(n));
}

void TList::LoadFromArray(const std::int32_t* Array, std::int32_t SizeInBytes) {
  const std::int32_t n = SizeInBytes / 4;
  Resize(n);
  // Values are widened with their sign: -1 reads back as -1 through GetInt.
  for (std::int32_t i = 0; i < n; ++i) PutInt(i, Array[i]);
}

// Going backwards, a deletion shifts only items already checked. A stored integer 0 is a null item
// and goes too.
void TList::Pack() {
  for (std::int32_t i = Count - 1; i >= 0; --i)
    if (!Items[i]) DeleteAt(i);
}

namespace {
// Equal items may change order. The pivot is followed by index because compare takes positions,
// and compare must be consistent, since the inner scans have no bounds test. Recursing into the
// smaller part only keeps the depth near log2 of the count.
void QuickSort(TList* list, TListCompare compare, void* context, std::int32_t lo, std::int32_t hi) {
  while (lo < hi) {
    if (hi - lo == 1) {
      if (compare(context, list, lo, hi) > 0) list->SwapItems(lo, hi);
      return;
    }
    std::int32_t pivot = lo + (hi - lo) / 2;
    std::int32_t i = lo, j = hi;
    while (i <= j) {
      while (compare(context, list, i, pivot) < 0) ++i;
      while (compare(context, list, j, pivot) > 0) --j;
      if (i <= j) {
        if (i != j) {
          list->SwapItems(i, j);
          // Follow the pivot when it moved.
          if (pivot == i)
            pivot = j;
          else if (pivot == j)
            pivot = i;
        }
        ++i;
        --j;
      }
    }
    // Smaller part first, then the larger one.
    if (j - lo < hi - i) {
      QuickSort(list, compare, context, lo, j);
      lo = i;
    } else {
      QuickSort(list, compare, context, i, hi);
      hi = j;
    }
  }
}
}  // namespace

void TList::SortWith(TListCompare Compare, void* Context) {
  if (Count > 1) QuickSort(this, Compare, Context, 0, Count - 1);
}

int TList::CompareItemValues(void*, TList* List, std::int32_t I, std::int32_t J) {
  std::intptr_t a = List->GetInt(I), b = List->GetInt(J);
  return a < b ? -1 : a > b ? 1 : 0;
}

void TList::SortDefault() { SortWith(&TList::CompareItemValues, nullptr); }

void TList::FreeItemAt(std::int32_t Index) {
  delete static_cast<TObject*>(Items[Index]);
  DeleteAt(Index);
}

// The dangling pointers stay listed until Resize(0), so item destructors must not use this list.
void TList::FreeEachItem() {
  for (std::int32_t i = Count - 1; i >= 0; --i) delete static_cast<TObject*>(Items[i]);
  Resize(0);
}

void TList::FreeRange(std::int32_t Index, std::int32_t N) {
  if (N <= 0) return;
  for (std::int32_t i = Index; i < Index + N; ++i) delete static_cast<TObject*>(Items[i]);
  DeleteRange(Index, N);
}

void TList::FreeBlockAt(std::int32_t Index) {
  std::free(Items[Index]);
  DeleteAt(Index);
}

// Runs no destructors, so the items must be malloc blocks, not objects made with new.
void TList::FreeBlocks() {
  for (std::int32_t i = Count - 1; i >= 0; --i) std::free(Items[i]);
  Resize(0);
}

// Deletes the list as well, so it must come from new; null is ignored.
void TList::FreeWithEachItem(TList* List) {
  if (!List) return;
  List->FreeEachItem();
  delete List;
}

void TList::FreeWithItems(TList* List) {
  if (!List) return;
  List->FreeAllItems();
  delete List;
}

void TList::FreeWithBlocks(TList* List) {
  if (!List) return;
  List->FreeBlocks();
  delete List;
}

// Items are not freed here, and the list must be a heap object because the pool keeps its address.
// Arrays above 8 slots are dropped to keep waiting lists small.
void TList::Release() {
  SparePool& pool = Pool();
  if (Capacity > 8) Clear();
  if (pool.count == pool.lists->Count) pool.lists->Resize(pool.lists->Count * 2);
  pool.lists->PutItem(pool.count++, this);
}

TList* AcquireList() {
  SparePool& pool = Pool();
  if (pool.count == 0) return new TList();
  TList* list = pool.lists->Get<TList>(--pool.count);
  // Release can leave the old count in a small list, so it is reset here; old item values remain
  // in the slots.
  list->Count = 0;
  return list;
}

std::int32_t SpareListCount() { return Pool().count; }
std::int32_t SpareListSlots() { return Pool().lists->Count; }
