#pragma once
// TSmallList: a list of pointers kept inside its owner, for objects that come
// by the hundred thousand and each hold a short list (a paragraph's lines, a
// box's children and lines). It takes 16 bytes in place: the first item lives
// inside, two or more in a block of their own. Not an object of its own, so
// an owner with nothing in it costs no allocation.
#include <cstdint>

class TSmallList {
  union {
    void* one_ = nullptr;  // the item while the capacity is 1
    void** block_;         // the items from a capacity of 2 on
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

  // The number of items; lowering it drops items from the end (their block stays).
  std::int32_t Count = 0;

  void* GetItem(std::int32_t Index) const { return items()[Index]; }
  template <typename T>
  T* Get(std::int32_t Index) const { return static_cast<T*>(items()[Index]); }
  void PutItem(std::int32_t Index, void* Item) { items()[Index] = Item; }
  void* LastItem() const { return items()[Count - 1]; }

  void Add(void* Item) {
    if (Count == capacity_) grow(Count + 1);
    items()[Count++] = Item;
  }
  void InsertItem(std::int32_t Index, void* Item);
  void DeleteAt(std::int32_t Index);
  // Searched from the last item to the first; -1 when absent.
  std::int32_t IndexOfItem(const void* Item) const;
  // Gives back the room beyond Count.
  void Fit();
  std::int32_t Capacity() const { return capacity_; }

 private:
  std::int32_t capacity_ = 1;

  void** items() { return capacity_ > 1 ? block_ : &one_; }
  void* const* items() const { return capacity_ > 1 ? block_ : &one_; }
  void grow(std::int32_t AtLeast);
  void freeBlock();
  void take(TSmallList& Other) {
    Count = Other.Count;
    capacity_ = Other.capacity_;
    if (capacity_ > 1)
      block_ = Other.block_;
    else
      one_ = Other.one_;
    Other.Count = 0;
    Other.capacity_ = 1;
    Other.one_ = nullptr;
  }
};
