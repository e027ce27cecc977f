#include "core/containers/SmallList.h"

#include <cstdlib>
#include <cstring>
#include <new>

void TSmallList::grow(std::int32_t AtLeast) {
  std::int32_t capacity = capacity_ < 4 ? 4 : capacity_ < 64 ? capacity_ * 2 : capacity_ + capacity_ / 2;
  if (capacity < AtLeast) capacity = AtLeast;
  if (capacity_ > 1) {
    void* moved = std::realloc(block_, sizeof(void*) * static_cast<std::size_t>(capacity));
    if (!moved) throw std::bad_alloc();
    block_ = static_cast<void**>(moved);
  } else {
    auto* block = static_cast<void**>(std::malloc(sizeof(void*) * static_cast<std::size_t>(capacity)));
    if (!block) throw std::bad_alloc();
    if (Count > 0) block[0] = one_;
    block_ = block;
  }
  capacity_ = capacity;
}

void TSmallList::freeBlock() {
  if (capacity_ > 1) std::free(block_);
  capacity_ = 1;
  one_ = nullptr;
}

void TSmallList::InsertItem(std::int32_t Index, void* Item) {
  if (Count == capacity_) grow(Count + 1);
  void** p = items();
  std::memmove(p + Index + 1, p + Index, sizeof(void*) * static_cast<std::size_t>(Count - Index));
  p[Index] = Item;
  ++Count;
}

void TSmallList::DeleteAt(std::int32_t Index) {
  void** p = items();
  std::memmove(p + Index, p + Index + 1, sizeof(void*) * static_cast<std::size_t>(Count - Index - 1));
  --Count;
}

std::int32_t TSmallList::IndexOfItem(const void* Item) const {
  void* const* p = items();
  for (std::int32_t i = Count - 1; i >= 0; --i)
    if (p[i] == Item) return i;
  return -1;
}

void TSmallList::Fit() {
  if (capacity_ <= 1 || Count == capacity_) return;
  if (Count <= 1) {
    void* first = Count == 1 ? block_[0] : nullptr;
    std::free(block_);
    capacity_ = 1;
    one_ = first;
    return;
  }
  // Shrinking keeps the block where it is; should it fail, the block stays as it was.
  if (void* fitted = std::realloc(block_, sizeof(void*) * static_cast<std::size_t>(Count))) {
    block_ = static_cast<void**>(fitted);
    capacity_ = Count;
  }
}
