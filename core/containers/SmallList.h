#pragma once
// TSmallList: a list of pointers kept inside its owner, for objects that come
// by the hundred thousand and each hold a short list (a paragraph's lines, a
// box's children and lines). It takes 16 bytes in place and holds its items
// in one of two forms:
//   a run:   items that stand at one distance from one another in memory
//            (Step; 0 for a single item), as objects carved one after another
//            from a block do: only the first item is held, the others are
//            worked out from it, and no block is needed;
//   a block: any items, in a block of their own.
// A list starts as a run and turns into a block at the first item that does
// not continue it. Not an object of its own, so an owner with nothing in it
// costs no allocation.
#include <cstddef>
#include <cstdint>

class TSmallList {
  union {
    void* first_ = nullptr;  // the run's first item
    void** block_;           // the items from a capacity of 2 on
  };

 public:
  TSmallList() = default;
  ~TSmallList() { freeBlock(); }
  TSmallList(const TSmallList&) = delete;
  TSmallList& operator=(const TSmallList&) = delete;
  // Takes Other's items; Other is empty after.
  TSmallList(TSmallList&& Other) noexcept { take(Other); }
  TSmallList& operator=(TSmallList&& Other) noexcept {
    if (this != &Other) {
      freeBlock();
      take(Other);
    }
    return *this;
  }

  // The number of items; lowering it drops items from the end (a block
  // stays; the items of a run past it are those the run continues with).
  std::int32_t Count = 0;

  void* GetItem(std::int32_t Index) const {
    return capacity_ > 0 ? block_[Index] : runItem(Index);
  }
  template <typename T>
  T* Get(std::int32_t Index) const { return static_cast<T*>(GetItem(Index)); }
  void PutItem(std::int32_t Index, void* Item);
  void* LastItem() const { return GetItem(Count - 1); }

  void Add(void* Item) {
    if (capacity_ > Count)
      block_[Count++] = Item;
    else if (capacity_ <= 0 && continuesRun(Item))
      ++Count;
    else
      addSlow(Item);
  }
  void InsertItem(std::int32_t Index, void* Item);
  void DeleteAt(std::int32_t Index);
  // Searched from the last item to the first; -1 when absent.
  std::int32_t IndexOfItem(const void* Item) const;
  // Gives back the room beyond Count.
  void Fit();
  // The items the list holds without growing: its block's room, or, for a
  // run, its items (at least 1).
  std::int32_t Capacity() const { return capacity_ > 0 ? capacity_ : Count > 1 ? Count : 1; }
  // The list holds its items as a run, without a block.
  bool IsRun() const { return capacity_ <= 0; }

 private:
  // A block's room (2 or more), or, for a run, minus its step in bytes.
  std::int32_t capacity_ = 0;

  std::ptrdiff_t step() const { return -static_cast<std::ptrdiff_t>(capacity_); }
  void* runItem(std::int32_t Index) const {
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(first_) +
                                   static_cast<std::uintptr_t>(static_cast<std::ptrdiff_t>(Index) * step()));
  }
  // Item is the next item of a run of two or more (a run of one takes its
  // step from its second item, in addSlow).
  bool continuesRun(const void* Item) const { return Count >= 2 && Item == runItem(Count); }
  void addSlow(void* Item);
  // Turns a run into a block of room for Capacity items (at least 2).
  void toBlock(std::int32_t Capacity);
  void grow(std::int32_t AtLeast);
  void freeBlock();
  void take(TSmallList& Other) {
    Count = Other.Count;
    capacity_ = Other.capacity_;
    if (capacity_ > 0)
      block_ = Other.block_;
    else
      first_ = Other.first_;
    Other.Count = 0;
    Other.capacity_ = 0;
    Other.first_ = nullptr;
  }
};
