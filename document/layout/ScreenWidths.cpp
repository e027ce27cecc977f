// The zoomed character widths of a laid-out line: a counted block with the
// measure's key, left edge and paint stamp at its head.
#include "document/layout/ScreenWidths.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

constexpr std::size_t headWords = 5;  // room, key, left, stamp, count

// A block of no measure yet; the pointer kept is to the count.
std::int32_t* newBlock(std::size_t Room) {
  auto* raw = static_cast<std::int32_t*>(std::malloc((Room + headWords) * sizeof(std::int32_t)));
  if (!raw) throw std::bad_alloc();
  raw[0] = static_cast<std::int32_t>(Room);
  raw[1] = StaleLayoutKey;
  raw[2] = 0;
  raw[3] = 0;
  raw[4] = 0;
  return raw + headWords - 1;
}

std::int32_t* startOf(std::int32_t* Block) { return Block - (headWords - 1); }

void freeBlock(std::int32_t* Block) {
  if (Block) std::free(startOf(Block));
}

std::size_t roomOf(const std::int32_t* Block) {
  return Block ? static_cast<std::size_t>(Block[-static_cast<std::ptrdiff_t>(headWords - 1)]) : 0;
}

}  // namespace

TScreenWidths::TScreenWidths(const TScreenWidths& Other) {
  if (!Other.block_) return;
  block_ = newBlock(Other.size());
  std::copy(startOf(Other.block_) + 1, Other.block_ + 1, startOf(block_) + 1);
  std::copy(Other.begin(), Other.end(), block_ + 1);
}

TScreenWidths& TScreenWidths::operator=(const TScreenWidths& Other) {
  if (this != &Other) {
    TScreenWidths copy(Other);
    *this = std::move(copy);
  }
  return *this;
}

TScreenWidths& TScreenWidths::operator=(TScreenWidths&& Other) noexcept {
  if (this != &Other) {
    freeBlock(block_);
    block_ = Other.block_;
    Other.block_ = nullptr;
  }
  return *this;
}

TScreenWidths::~TScreenWidths() { freeBlock(block_); }

void TScreenWidths::set(std::ptrdiff_t At, std::int32_t V, std::int32_t None) {
  if (!block_) {
    if (V == None) return;
    block_ = newBlock(0);
  }
  block_[At] = V;
}

void TScreenWidths::assign(std::size_t N, std::int32_t V) {
  if (!block_ || roomOf(block_) < N) {
    std::int32_t* block = newBlock(N);
    if (block_) {
      // The measure's head goes along.
      std::copy(startOf(block_) + 1, block_, startOf(block) + 1);
      freeBlock(block_);
    }
    block_ = block;
  }
  block_[0] = static_cast<std::int32_t>(N);
  std::fill(block_ + 1, block_ + 1 + N, V);
}

void TScreenWidths::clear() {
  freeBlock(block_);
  block_ = nullptr;
}

void TScreenWidths::Forget() {
  if (!block_) return;
  block_[0] = 0;
  block_[keyAt] = StaleLayoutKey;
  block_[leftAt] = 0;
  block_[stampAt] = 0;
}
