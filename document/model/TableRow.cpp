// The values of a table row record, kept whole or fitted to the cells the
// row uses, and the per-cell layout state made on demand.
#include "document/model/TableRow.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "document/model/TableGeometry.h"

static_assert(TTableRowValues::headerSize == trHeaderSize && TTableRowValues::cellSize == trCellSize);
static_assert(TTableRowValues::backStart == trBorders);

const TTableRowValues::TArray TTableRowValues::Zeros{};
const TTableCellLayout TTableCellLayouts::none{};

// A block of values held for all equal rows. The rows count themselves in
// and out; the last one to let go frees it. The blocks alive are found by a
// hash of their values. Rows may be loaded and freed on more than one thread,
// so the table and the counts are kept under one lock.
struct TTableRowValues::TSharedBlock {
  std::size_t Rows = 0;
  std::size_t Hash = 0;
  std::size_t Front = 0;
  std::size_t Back = 0;
  std::int32_t* Values = nullptr;  // Back + backSize values
};

struct TTableRowValues::TSharedBlocks {
  std::mutex Lock;
  std::unordered_multimap<std::size_t, TSharedBlock*> Blocks;

  // Takes Block out of the table (under Lock).
  void Forget(const TSharedBlock* Block) {
    auto [at, end] = Blocks.equal_range(Block->Hash);
    for (; at != end; ++at)
      if (at->second == Block) {
        Blocks.erase(at);
        return;
      }
  }
};

// Made once and never destroyed: rows of static objects may be freed after
// the end of main.
TTableRowValues::TSharedBlocks& TTableRowValues::sharedBlocks() {
  static TSharedBlocks* blocks = new TSharedBlocks;
  return *blocks;
}

namespace {

std::size_t hashValues(const std::int32_t* Values, std::size_t Count, std::size_t Front) {
  // Two lanes of multiply and shift, 64 bits at a time each.
  constexpr std::uint64_t k0 = 0x9E3779B97F4A7C15ull, k1 = 0xC2B2AE3D27D4EB4Full;
  std::uint64_t h0 = k1 ^ Front, h1 = k0;
  std::size_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    std::uint64_t a, b;
    std::memcpy(&a, Values + i, sizeof a);
    std::memcpy(&b, Values + i + 2, sizeof b);
    h0 = (h0 ^ a) * k0;
    h0 ^= h0 >> 29;
    h1 = (h1 ^ b) * k1;
    h1 ^= h1 >> 29;
  }
  for (; i < Count; ++i) h0 = (h0 ^ static_cast<std::uint32_t>(Values[i])) * k0;
  return static_cast<std::size_t>(h0 ^ (h1 * k0 + (h1 >> 31)));
}

}  // namespace

TTableRowValues::TTableRowValues() : data_(new std::int32_t[TableRowValueCount]()) {}

TTableRowValues::TTableRowValues(const TTableRowValues& Other) : front_(Other.front_), back_(Other.back_) {
  if (Other.shared_) {
    const std::lock_guard<std::mutex> lock(sharedBlocks().Lock);
    ++Other.shared_->Rows;
    shared_ = Other.shared_;
    data_ = Other.data_;
    return;
  }
  data_ = new std::int32_t[Other.Kept()];
  std::memcpy(data_, Other.data_, Other.Kept() * sizeof(std::int32_t));
}

TTableRowValues::TTableRowValues(TTableRowValues&& Other) noexcept : TTableRowValues() { *this = std::move(Other); }

TTableRowValues& TTableRowValues::operator=(const TTableRowValues& Other) {
  if (this == &Other || (shared_ && shared_ == Other.shared_)) return *this;
  if (Other.shared_ || shared_ || Kept() != Other.Kept()) {
    TTableRowValues copy(Other);
    return *this = std::move(copy);
  }
  front_ = Other.front_;
  back_ = Other.back_;
  std::memcpy(data_, Other.data_, Other.Kept() * sizeof(std::int32_t));
  return *this;
}

TTableRowValues& TTableRowValues::operator=(TTableRowValues&& Other) noexcept {
  // The moved-from record stays a valid one: it takes this one's values.
  std::swap(data_, Other.data_);
  std::swap(shared_, Other.shared_);
  std::swap(front_, Other.front_);
  std::swap(back_, Other.back_);
  return *this;
}

TTableRowValues& TTableRowValues::operator=(const TArray& Values) {
  if (!data_ || shared_ || front_ != backStart) {
    release();
    data_ = new std::int32_t[TableRowValueCount];
  }
  front_ = back_ = backStart;
  std::memcpy(data_, Values.data(), sizeof Values);
  return *this;
}

TTableRowValues::operator TArray() const {
  TArray a{};
  std::memcpy(a.data(), data_, front_ * sizeof(std::int32_t));
  std::memcpy(a.data() + backStart, data_ + back_, backSize * sizeof(std::int32_t));
  return a;
}

bool operator==(const TTableRowValues& A, const TTableRowValues& B) {
  if (A.data_ == B.data_) return true;
  return std::equal(A.begin(), A.end(), B.begin());
}

bool operator==(const TTableRowValues& A, const TTableRowValues::TArray& B) {
  return std::equal(A.begin(), A.end(), B.begin());
}

void TTableRowValues::Fit() {
  if (shared_) return;
  // The cells of the row's count and up to the last one holding a value, and one more.
  std::size_t cells = static_cast<std::size_t>(std::clamp<std::int32_t>(data_[trCellCount], 0, MaxRowCells));
  for (std::size_t c = (front_ - headerSize) / cellSize; c > cells; --c) {
    const std::int32_t* cell = data_ + headerSize + (c - 1) * cellSize;
    if (std::any_of(cell, cell + cellSize, [](std::int32_t v) { return v != 0; })) {
      cells = c;
      break;
    }
  }
  const std::size_t front = std::min(backStart, headerSize + (cells + 1) * cellSize);
  if (front < front_) {
    auto* fitted = new std::int32_t[front + 1 + backSize];
    std::memcpy(fitted, data_, front * sizeof(std::int32_t));
    fitted[front] = 0;
    std::memcpy(fitted + front + 1, data_ + back_, backSize * sizeof(std::int32_t));
    delete[] data_;
    data_ = fitted;
    front_ = front;
    back_ = front + 1;
  }
  share();
}

void TTableRowValues::Set(std::size_t I, std::int32_t V) {
  const TTableRowValues& self = *this;
  if (self[I] == V) return;
  if (!shared_ || (I >= front_ && I < backStart)) {
    (*this)[I] = V;
    return;
  }
  unshare();
  data_[I < front_ ? I : back_ + (I - backStart)] = V;
  share();
}

void TTableRowValues::unshare() {
  if (!shared_) return;
  TSharedBlocks& blocks = sharedBlocks();
  const std::lock_guard<std::mutex> lock(blocks.Lock);
  if (shared_->Rows > 1) {
    --shared_->Rows;
    data_ = new std::int32_t[Kept()];
    std::memcpy(data_, shared_->Values, Kept() * sizeof(std::int32_t));
  } else {
    blocks.Forget(shared_);
    delete shared_;
  }
  shared_ = nullptr;
}

void TTableRowValues::share() {
  const std::size_t kept = Kept();
  const std::size_t hash = hashValues(data_, kept, front_);
  TSharedBlocks& blocks = sharedBlocks();
  const std::lock_guard<std::mutex> lock(blocks.Lock);
  auto [at, end] = blocks.Blocks.equal_range(hash);
  for (; at != end; ++at) {
    TSharedBlock* block = at->second;
    if (block->Front == front_ && block->Back == back_ &&
        std::memcmp(block->Values, data_, kept * sizeof(std::int32_t)) == 0) {
      ++block->Rows;
      delete[] data_;
      data_ = block->Values;
      shared_ = block;
      return;
    }
  }
  auto* block = new TSharedBlock{1, hash, front_, back_, data_};
  blocks.Blocks.emplace(hash, block);
  shared_ = block;
}

void TTableRowValues::release() noexcept {
  if (!shared_) {
    delete[] data_;
  } else {
    TSharedBlocks& blocks = sharedBlocks();
    const std::lock_guard<std::mutex> lock(blocks.Lock);
    if (--shared_->Rows == 0) {
      blocks.Forget(shared_);
      delete[] shared_->Values;
      delete shared_;
    }
  }
  data_ = nullptr;
  shared_ = nullptr;
}

std::size_t TTableRowValues::SharedBlockCount() {
  TSharedBlocks& blocks = sharedBlocks();
  const std::lock_guard<std::mutex> lock(blocks.Lock);
  return blocks.Blocks.size();
}

void TTableRowValues::makeWhole() {
  auto* whole = new std::int32_t[TableRowValueCount]();
  std::memcpy(whole, data_, front_ * sizeof(std::int32_t));
  std::memcpy(whole + backStart, data_ + back_, backSize * sizeof(std::int32_t));
  delete[] data_;
  data_ = whole;
  front_ = back_ = backStart;
}

TTableCellLayouts& TTableCellLayouts::operator=(const TTableCellLayouts& Other) {
  if (this == &Other) return *this;
  blocks_.clear();
  blocks_.resize(Other.blocks_.size());
  for (std::size_t b = 0; b < blocks_.size(); ++b)
    if (Other.blocks_[b]) blocks_[b] = std::make_unique<TBlock>(*Other.blocks_[b]);
  return *this;
}

void TTableCellLayouts::makeBlock(std::size_t Block) {
  if (Block >= blocks_.size()) blocks_.resize(Block + 1);
  blocks_[Block] = std::make_unique<TBlock>();
}
