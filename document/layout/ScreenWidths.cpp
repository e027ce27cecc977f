// The zoomed character widths of a laid-out line: a counted block.
#include "document/layout/ScreenWidths.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

// A block is [room][count][entries...]; the pointer kept is to the count.
std::int32_t* newBlock(std::size_t Room) {
  auto* raw = static_cast<std::int32_t*>(std::malloc((Room + 2) * sizeof(std::int32_t)));
  if (!raw) throw std::bad_alloc();
  raw[0] = static_cast<std::int32_t>(Room);
  raw[1] = 0;
  return raw + 1;
}

void freeBlock(std::int32_t* Block) {
  if (Block) std::free(Block - 1);
}

std::size_t roomOf(const std::int32_t* Block) { return Block ? static_cast<std::size_t>(Block[-1]) : 0; }

}  // namespace

TScreenWidths::TScreenWidths(const TScreenWidths& Other) {
  if (Other.empty()) return;
  block_ = newBlock(Other.size());
  block_[0] = static_cast<std::int32_t>(Other.size());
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

void TScreenWidths::assign(std::size_t N, std::int32_t V) {
  if (N == 0) {
    if (block_) block_[0] = 0;
    return;
  }
  if (roomOf(block_) < N) {
    freeBlock(block_);
    block_ = nullptr;
    block_ = newBlock(N);
  }
  block_[0] = static_cast<std::int32_t>(N);
  std::fill(block_ + 1, block_ + 1 + N, V);
}

void TScreenWidths::clear() {
  freeBlock(block_);
  block_ = nullptr;
}
