/*
 * Holds a short list of pointers either as a run, worked out from a first item and a step, or as a
 * malloc block. The sign of capacity_ tells the two apart: positive is a block's room, zero or
 * negative is minus the run's step. Adding, replacing, inserting or deleting keeps the run where
 * the result is still one and otherwise copies it into a block first. Fit is the way back from a
 * block to a run.
 */
#include "core/containers/SmallList.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Room goes 4, 8, 16, 32, 64, then by half: 96, 144. AtLeast wins when it is larger.
std::int32_t grownCapacity(std::int32_t Capacity, std::int32_t AtLeast) {
  std::int32_t capacity = Capacity < 4 ? 4 : Capacity < 64 ? Capacity * 2 : Capacity + Capacity / 2;
  return capacity < AtLeast ? AtLeast : capacity;
}

}  // namespace

void TSmallList::addSlow(void* Item) {
  if (capacity_ <= 0) {
    // A list emptied by lowering Count may still carry its old step, so the step is cleared with
    // the first item.
    if (Count == 0) {
      first_ = Item;
      capacity_ = 0;
      Count = 1;
      return;
    }
    if (Count == 1) {
      // The second item sets the run's step when it stands after the first.
      const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(first_), b = reinterpret_cast<std::uintptr_t>(Item);
      // Items at 0x1000 and 0x1040 give capacity_ -64, so 0x1080 continues the run. A repeated or
      // lower address goes to a block, which keeps a step of 0 for single items.
      if (b > a && b - a <= static_cast<std::uintptr_t>(INT32_MAX)) {
        capacity_ = -static_cast<std::int32_t>(b - a);
        Count = 2;
        return;
      }
    }
    toBlock(grownCapacity(Count, Count + 1));
  } else {
    grow(Count + 1);
  }
  block_[Count++] = Item;
}

void TSmallList::toBlock(std::int32_t Capacity) {
  const std::int32_t capacity = Capacity < 2 ? 2 : Capacity;
  auto* block = static_cast<void**>(std::malloc(sizeof(void*) * static_cast<std::size_t>(capacity)));
  if (!block) throw std::bad_alloc();
  // first_ shares its storage with block_ and capacity_ holds the step, so both are overwritten
  // after the last runItem call.
  for (std::int32_t i = 0; i < Count; ++i) block[i] = runItem(i);
  block_ = block;
  capacity_ = capacity;
}

void TSmallList::grow(std::int32_t AtLeast) {
  const std::int32_t capacity = grownCapacity(capacity_, AtLeast);
  void* moved = std::realloc(block_, sizeof(void*) * static_cast<std::size_t>(capacity));
  // A failed realloc leaves the old block valid, and block_ and capacity_ still describe it.
  if (!moved) throw std::bad_alloc();
  block_ = static_cast<void**>(moved);
  capacity_ = capacity;
}

void TSmallList::freeBlock() {
  if (capacity_ > 0) std::free(block_);
  capacity_ = 0;
  first_ = nullptr;
}

void TSmallList::PutItem(std::int32_t Index, void* Item) {
  if (capacity_ <= 0) {
    if (Item == runItem(Index)) return;
    if (Count == 1 && Index == 0) {
      first_ = Item;
      return;
    }
    toBlock(Count);
  }
  block_[Index] = Item;
}

void TSmallList::InsertItem(std::int32_t Index, void* Item) {
  if (Index == Count) {
    Add(Item);
    return;
  }
  if (capacity_ <= 0)
    toBlock(grownCapacity(Count, Count + 1));
  else if (Count == capacity_)
    grow(Count + 1);
  void** p = block_;
  std::memmove(p + Index + 1, p + Index, sizeof(void*) * static_cast<std::size_t>(Count - Index));
  p[Index] = Item;
  ++Count;
}

void TSmallList::DeleteAt(std::int32_t Index) {
  if (capacity_ <= 0) {
    // The ends of a run leave a run.
    if (Index == 0) first_ = runItem(1);
    // With the step unchanged, dropping the first of 100, 108, 116 leaves first_ at 108 and Count
    // at 2.
    if (Index == 0 || Index == Count - 1) {
      --Count;
      return;
    }
    toBlock(Count);
  }
  void** p = block_;
  std::memmove(p + Index, p + Index + 1, sizeof(void*) * static_cast<std::size_t>(Count - Index - 1));
  --Count;
}

std::int32_t TSmallList::IndexOfItem(const void* Item) const {
  if (capacity_ <= 0) {
    if (Count == 0) return -1;
    const std::ptrdiff_t d =
        static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(Item) - reinterpret_cast<std::uintptr_t>(first_));
    // A step of 0 is answered here, before it could be a divisor below. With step 64, a distance
    // of 128 is index 2, while 100 leaves a remainder and is absent.
    if (step() == 0) return d == 0 ? 0 : -1;
    if (d < 0 || d % step() != 0 || d / step() >= Count) return -1;
    return static_cast<std::int32_t>(d / step());
  }
  void* const* p = block_;
  for (std::int32_t i = Count - 1; i >= 0; --i)
    if (p[i] == Item) return i;
  return -1;
}

void TSmallList::Fit() {
  if (capacity_ <= 0) return;
  // Items that stand at one step from one another need no block.
  bool run = Count <= 1;
  std::uintptr_t step = 0;
  if (Count >= 2) {
    const auto a = reinterpret_cast<std::uintptr_t>(block_[0]), b = reinterpret_cast<std::uintptr_t>(block_[1]);
    step = b - a;
    run = b > a && step <= static_cast<std::uintptr_t>(INT32_MAX);
    for (std::int32_t i = 2; run && i < Count; ++i)
      run = reinterpret_cast<std::uintptr_t>(block_[i]) == a + step * static_cast<std::uintptr_t>(i);
  }
  if (run) {
    // Read before the free, since first_ will overlay block_. With one item or none the step stays
    // 0.
    void* first = Count > 0 ? block_[0] : nullptr;
    std::free(block_);
    first_ = first;
    capacity_ = -static_cast<std::int32_t>(step);
    return;
  }
  if (Count == capacity_) return;
  // Shrinking keeps the block where it is; should it fail, the block stays as it was.
  if (void* fitted = std::realloc(block_, sizeof(void*) * static_cast<std::size_t>(Count))) {
    block_ = static_cast<void**>(fitted);
    capacity_ = Count;
  }
}
