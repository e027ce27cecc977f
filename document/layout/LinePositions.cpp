// The character positions of a laid-out line: growth while building, the
// narrow form of a finished line.
#include "document/layout/LinePositions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

void* allocate(std::size_t Bytes) {
  void* p = std::malloc(std::max<std::size_t>(Bytes, 1));
  if (!p) throw std::bad_alloc();
  return p;
}

// The wide block of the last line finished (or given up), kept for the next
// line built: lines are built one after another, so building takes no block
// of its own but this one, and a finished line only its exact one.
struct TSpareBlock {
  void* Data = nullptr;
  std::uint32_t Room = 0;  // int32 entries
  ~TSpareBlock() { std::free(Data); }
};
thread_local TSpareBlock spare;

// Keeps a wide block as the spare when it is larger than the spare; frees the other.
void giveBack(void* Data, std::uint32_t Room) {
  if (!Data) return;
  if (Room > spare.Room) {
    std::free(spare.Data);
    spare.Data = Data;
    spare.Room = Room;
  } else {
    std::free(Data);
  }
}

}  // namespace

TLinePositions::TLinePositions(const TLinePositions& Other) { *this = Other; }

TLinePositions::TLinePositions(TLinePositions&& Other) noexcept
    : data_(Other.data_), count_(Other.count_), room_(Other.room_), narrow_(Other.narrow_) {
  Other.data_ = nullptr;
  Other.count_ = 0;
  Other.room_ = 0;
  Other.narrow_ = 0;
}

TLinePositions& TLinePositions::operator=(const TLinePositions& Other) {
  if (this == &Other) return *this;
  release();
  if (Other.count_ == 0) return *this;
  const std::size_t bytes = static_cast<std::size_t>(Other.count_) * (Other.narrow_ ? 2 : 4);
  data_ = allocate(bytes);
  std::memcpy(data_, Other.data_, bytes);
  count_ = Other.count_;
  room_ = Other.count_;
  narrow_ = Other.narrow_;
  return *this;
}

TLinePositions& TLinePositions::operator=(TLinePositions&& Other) noexcept {
  if (this == &Other) return *this;
  release();
  data_ = Other.data_;
  count_ = Other.count_;
  room_ = Other.room_;
  narrow_ = Other.narrow_;
  Other.data_ = nullptr;
  Other.count_ = 0;
  Other.room_ = 0;
  Other.narrow_ = 0;
  return *this;
}

TLinePositions::~TLinePositions() { release(); }

void TLinePositions::release() {
  if (narrow_)
    std::free(data_);
  else
    giveBack(data_, room_);
  data_ = nullptr;
  count_ = 0;
  room_ = 0;
  narrow_ = 0;
}

void TLinePositions::Widen() {
  if (!narrow_) return;
  auto* wide = static_cast<std::int32_t*>(allocate(static_cast<std::size_t>(room_) * 4));
  const auto* from = static_cast<const std::int16_t*>(data_);
  for (std::uint32_t i = 0; i < count_; ++i) wide[i] = from[i];
  std::free(data_);
  data_ = wide;
  narrow_ = 0;
}

void TLinePositions::resize(std::size_t N) {
  if (N > room_ || narrow_) {
    const std::size_t room = std::max<std::size_t>(N, static_cast<std::size_t>(room_) * 2);
    void* block;
    std::size_t blockRoom = room;
    if (spare.Data && spare.Room >= room) {
      block = spare.Data;
      blockRoom = spare.Room;
      spare.Data = nullptr;
      spare.Room = 0;
    } else {
      block = allocate(room * 4);
    }
    auto* wide = static_cast<std::int32_t*>(block);
    const std::size_t keep = std::min<std::size_t>(count_, N);
    if (narrow_) {
      const auto* from = static_cast<const std::int16_t*>(data_);
      for (std::size_t i = 0; i < keep; ++i) wide[i] = from[i];
    } else if (keep > 0) {
      std::memcpy(wide, data_, keep * 4);
    }
    release();
    data_ = block;
    room_ = static_cast<std::uint32_t>(blockRoom);
    count_ = static_cast<std::uint32_t>(keep);
  }
  if (N > count_)
    std::memset(static_cast<std::int32_t*>(data_) + count_, 0, (N - count_) * 4);
  count_ = static_cast<std::uint32_t>(N);
}

void TLinePositions::Fit(std::size_t N) {
  if (N == 0) {
    release();
    return;
  }
  if (N > count_ || narrow_) resize(std::max<std::size_t>(N, count_));
  const auto* wide = static_cast<const std::int32_t*>(data_);
  // One pass: the entries narrowed and any that does not fit noted, eight
  // at a time so that the compiler keeps them in vector registers.
  auto* narrow = static_cast<std::int16_t*>(allocate(N * 2));
  std::uint32_t outside = 0;
  std::size_t i = 0;
  for (; i + 8 <= N; i += 8)
    for (std::size_t k = 0; k < 8; ++k) {
      const std::int32_t v = wide[i + k];
      outside |= (static_cast<std::uint32_t>(v) + 32768u) & 0xFFFF0000u;
      narrow[i + k] = static_cast<std::int16_t>(v);
    }
  for (; i < N; ++i) {
    const std::int32_t v = wide[i];
    outside |= (static_cast<std::uint32_t>(v) + 32768u) & 0xFFFF0000u;
    narrow[i] = static_cast<std::int16_t>(v);
  }
  void* exact = narrow;
  if (outside) {
    std::free(narrow);
    exact = allocate(N * 4);
    std::memcpy(exact, wide, N * 4);
  }
  release();
  data_ = exact;
  count_ = static_cast<std::uint32_t>(N);
  room_ = static_cast<std::uint32_t>(N);
  narrow_ = outside ? 0 : 1;
}
