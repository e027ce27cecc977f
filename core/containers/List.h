#pragma once
// TList: the program's list of untyped items (object references, memory
// blocks or plain integers). Up to four items live inside the object; released
// lists wait in a global pool of spare lists for reuse. Items are
// pointer-sized; integers are stored through PutInt/GetInt.
#include <cstdint>

#include "core/containers/Object.h"

class TList;
using TListItem = void*;
// Answers negative, zero or positive for the items at I and J.
using TListCompare = int (*)(void* Context, TList* List, std::int32_t I, std::int32_t J);

class TList : public TObject {
 public:
  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  ~TList() override;

  std::int32_t Count = 0;
  std::int32_t Capacity = 0;
  TListItem Slots[4] = {nullptr, nullptr, nullptr, nullptr};
  // Slots while Capacity <= 4, a heap array of Capacity items above 4.
  TListItem* Items = Slots;

  void Resize(std::int32_t NewCount);
  void SetCapacity(std::int32_t NewCapacity);

  TListItem GetItem(std::int32_t Index) const { return Items[Index]; }
  void PutItem(std::int32_t Index, TListItem Item) { Items[Index] = Item; }
  std::intptr_t GetInt(std::int32_t Index) const { return reinterpret_cast<std::intptr_t>(Items[Index]); }
  void PutInt(std::int32_t Index, std::intptr_t Value) { Items[Index] = reinterpret_cast<TListItem>(Value); }
  template <typename T>
  T* Get(std::int32_t Index) const { return static_cast<T*>(Items[Index]); }
  TListItem FirstItem() const { return Items[0]; }
  TListItem LastItem() const { return Items[Count - 1]; }

  void Add(TListItem Item) {
    if (Count < Capacity) {
      Items[Count++] = Item;
    } else {
      Resize(Count + 1);
      Items[Count - 1] = Item;
    }
  }
  void AddInt(std::intptr_t Value) { Add(reinterpret_cast<TListItem>(Value)); }
  void InsertItem(std::int32_t Index, TListItem Item);
  void OpenGap(std::int32_t Index, std::int32_t N);
  void DeleteAt(std::int32_t Index);
  void DeleteRange(std::int32_t Index, std::int32_t N);
  void RemoveItem(TListItem Item);
  void MoveItem(std::int32_t From, std::int32_t To);
  void SwapItems(std::int32_t I, std::int32_t J);
  // Searched from the last item to the first: the last occurrence; -1 when absent.
  std::int32_t IndexOfItem(TListItem Item) const;
  bool ContainsItem(TListItem Item) const { return IndexOfItem(Item) != -1; }
  // Binary search in a list sorted ascending by the items' signed values.
  std::int32_t FindSortedValue(std::intptr_t Value) const;
  void Clear();
  void CopyFrom(const TList& Other);
  void AppendList(const TList& Other);
  // Items from an array of 32-bit values, SizeInBytes / 4 of them.
  void LoadFromArray(const std::int32_t* Array, std::int32_t SizeInBytes);
  void Pack();
  void SortWith(TListCompare Compare, void* Context);
  void SortDefault();
  static int CompareItemValues(void* Context, TList* List, std::int32_t I, std::int32_t J);

  // Freeing operations: items are TObject (destroyed through their virtual
  // destructor) or memory blocks from std::malloc.
  void FreeItemAt(std::int32_t Index);
  void FreeEachItem();
  void FreeAllItems() { FreeEachItem(); }
  void FreeRange(std::int32_t Index, std::int32_t N);
  void FreeBlockAt(std::int32_t Index);
  void FreeBlocks();
  static void FreeWithEachItem(TList* List);
  static void FreeWithItems(TList* List);
  static void FreeWithBlocks(TList* List);

  // Puts the list into the spare-list pool instead of destroying it. A released
  // list must no longer be used by its former owner.
  void Release();

};

// An empty list from the pool of spare lists, or a new one.
TList* AcquireList();
// Number of lists waiting in the pool (for tests and benchmarks).
std::int32_t SpareListCount();
// The pool's slot count (32768 at start-up, doubled when full).
std::int32_t SpareListSlots();
