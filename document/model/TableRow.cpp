// The values of a table row record, kept whole or fitted to the cells the
// row uses, and the per-cell layout state made on demand.
#include "document/model/TableRow.h"

#include <algorithm>
#include <cstring>

#include "document/model/TableGeometry.h"

static_assert(TTableRowValues::headerSize == trHeaderSize && TTableRowValues::cellSize == trCellSize);
static_assert(TTableRowValues::backStart == trBorders);

const TTableRowValues::TArray TTableRowValues::Zeros{};
const TTableCellLayout TTableCellLayouts::none{};

TTableRowValues::TTableRowValues() : data_(new std::int32_t[TableRowValueCount]()) {}

TTableRowValues::TTableRowValues(const TTableRowValues& Other)
    : data_(new std::int32_t[Other.Kept()]), front_(Other.front_), back_(Other.back_) {
  std::memcpy(data_.get(), Other.data_.get(), Other.Kept() * sizeof(std::int32_t));
}

TTableRowValues::TTableRowValues(TTableRowValues&& Other) noexcept : TTableRowValues() { *this = std::move(Other); }

TTableRowValues& TTableRowValues::operator=(const TTableRowValues& Other) {
  if (this != &Other) {
    if (Kept() != Other.Kept()) data_.reset(new std::int32_t[Other.Kept()]);
    front_ = Other.front_;
    back_ = Other.back_;
    std::memcpy(data_.get(), Other.data_.get(), Other.Kept() * sizeof(std::int32_t));
  }
  return *this;
}

TTableRowValues& TTableRowValues::operator=(TTableRowValues&& Other) noexcept {
  // The moved-from record stays a valid one: it takes this one's values.
  std::swap(data_, Other.data_);
  std::swap(front_, Other.front_);
  std::swap(back_, Other.back_);
  return *this;
}

TTableRowValues& TTableRowValues::operator=(const TArray& Values) {
  if (!data_ || front_ != backStart) data_.reset(new std::int32_t[TableRowValueCount]);
  front_ = back_ = backStart;
  std::memcpy(data_.get(), Values.data(), sizeof Values);
  return *this;
}

TTableRowValues::operator TArray() const {
  TArray a{};
  std::memcpy(a.data(), data_.get(), front_ * sizeof(std::int32_t));
  std::memcpy(a.data() + backStart, data_.get() + back_, backSize * sizeof(std::int32_t));
  return a;
}

bool operator==(const TTableRowValues& A, const TTableRowValues& B) {
  return std::equal(A.begin(), A.end(), B.begin());
}

bool operator==(const TTableRowValues& A, const TTableRowValues::TArray& B) {
  return std::equal(A.begin(), A.end(), B.begin());
}

void TTableRowValues::Fit() {
  // The cells of the row's count and up to the last one holding a value, and one more.
  std::size_t cells = static_cast<std::size_t>(std::clamp<std::int32_t>(data_[trCellCount], 0, MaxRowCells));
  for (std::size_t c = (front_ - headerSize) / cellSize; c > cells; --c) {
    const std::int32_t* cell = data_.get() + headerSize + (c - 1) * cellSize;
    if (std::any_of(cell, cell + cellSize, [](std::int32_t v) { return v != 0; })) {
      cells = c;
      break;
    }
  }
  const std::size_t front = std::min(backStart, headerSize + (cells + 1) * cellSize);
  if (front >= front_) return;
  std::unique_ptr<std::int32_t[]> fitted(new std::int32_t[front + 1 + backSize]);
  std::memcpy(fitted.get(), data_.get(), front * sizeof(std::int32_t));
  fitted[front] = 0;
  std::memcpy(fitted.get() + front + 1, data_.get() + back_, backSize * sizeof(std::int32_t));
  data_ = std::move(fitted);
  front_ = front;
  back_ = front + 1;
}

void TTableRowValues::makeWhole() {
  std::unique_ptr<std::int32_t[]> whole(new std::int32_t[TableRowValueCount]());
  std::memcpy(whole.get(), data_.get(), front_ * sizeof(std::int32_t));
  std::memcpy(whole.get() + backStart, data_.get() + back_, backSize * sizeof(std::int32_t));
  data_ = std::move(whole);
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
