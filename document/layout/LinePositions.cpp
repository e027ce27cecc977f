// The character positions of a laid-out line: growth while building, the
// narrow and packed forms of a finished line.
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

// The packed form: int32 smallest step, int32 value of every 32nd entry,
// then one byte per entry, the step from the entry before less the smallest
// step (unused at the entries whose value is kept whole).
constexpr std::size_t packedSpan = 32;

std::size_t packedBlocks(std::size_t N) { return (N + packedSpan - 1) / packedSpan; }
std::size_t packedBytes(std::size_t N) { return 4 + 4 * packedBlocks(N) + N; }

}  // namespace

TLinePositions::TLinePositions(const TLinePositions& Other) { *this = Other; }

TLinePositions::TLinePositions(TLinePositions&& Other) noexcept
    : data_(Other.data_), count_(Other.count_), room_(Other.room_), form_(Other.form_) {
  Other.data_ = nullptr;
  Other.count_ = 0;
  Other.room_ = 0;
  Other.form_ = fmWide;
}

TLinePositions& TLinePositions::operator=(const TLinePositions& Other) {
  if (this == &Other) return *this;
  release();
  if (Other.count_ == 0) return *this;
  const std::size_t bytes = Other.form_ == fmPacked ? packedBytes(Other.count_)
                                                    : static_cast<std::size_t>(Other.count_) * (Other.form_ == fmNarrow ? 2 : 4);
  data_ = allocate(bytes);
  std::memcpy(data_, Other.data_, bytes);
  count_ = Other.count_;
  room_ = Other.count_;
  form_ = Other.form_;
  return *this;
}

TLinePositions& TLinePositions::operator=(TLinePositions&& Other) noexcept {
  if (this == &Other) return *this;
  release();
  data_ = Other.data_;
  count_ = Other.count_;
  room_ = Other.room_;
  form_ = Other.form_;
  Other.data_ = nullptr;
  Other.count_ = 0;
  Other.room_ = 0;
  Other.form_ = fmWide;
  return *this;
}

TLinePositions::~TLinePositions() { release(); }

std::size_t TLinePositions::RoomBytes() const {
  switch (form_) {
    case fmWide: return static_cast<std::size_t>(room_) * 4;
    case fmNarrow: return static_cast<std::size_t>(room_) * 2;
    default: return packedBytes(count_);
  }
}

std::int32_t TLinePositions::GetPacked(std::size_t I) const {
  const auto* whole = static_cast<const std::int32_t*>(data_);
  const auto* steps = reinterpret_cast<const std::uint8_t*>(whole + 1 + packedBlocks(count_));
  const std::size_t first = I / packedSpan * packedSpan;
  // Unsigned sums wrap exactly as the int32 values they rebuild.
  std::uint32_t v = static_cast<std::uint32_t>(whole[1 + I / packedSpan]) +
                    static_cast<std::uint32_t>(I - first) * static_cast<std::uint32_t>(whole[0]);
  for (std::size_t j = first + 1; j <= I; ++j) v += steps[j];
  return static_cast<std::int32_t>(v);
}

void TLinePositions::release() {
  if (form_ == fmWide)
    giveBack(data_, room_);
  else
    std::free(data_);
  data_ = nullptr;
  count_ = 0;
  room_ = 0;
  form_ = fmWide;
}

// Writes the first Keep entries of a narrow or packed array as int32.
static void decode(const TLinePositions& From, std::int32_t* To, std::size_t Keep) {
  for (std::size_t i = 0; i < Keep; ++i) To[i] = From.Get(i);
}

void TLinePositions::Widen() {
  if (form_ == fmWide) return;
  auto* wide = static_cast<std::int32_t*>(allocate(static_cast<std::size_t>(count_) * 4));
  decode(*this, wide, count_);
  std::free(data_);
  data_ = wide;
  room_ = count_;
  form_ = fmWide;
}

void TLinePositions::resize(std::size_t N) {
  if (N > room_ || form_ != fmWide) {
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
    if (form_ != fmWide)
      decode(*this, wide, keep);
    else if (keep > 0)
      std::memcpy(wide, data_, keep * 4);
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
  if (N > count_ || form_ != fmWide) resize(std::max<std::size_t>(N, count_));
  const auto* wide = static_cast<const std::int32_t*>(data_);
  // One pass: whether every value fits in 16 bits (eight at a time so that
  // the compiler keeps them in vector registers) and the span of the steps
  // between neighbours that the packed form stores as bytes.
  std::uint32_t outside = 0;
  std::size_t i = 0;
  for (; i + 8 <= N; i += 8)
    for (std::size_t k = 0; k < 8; ++k)
      outside |= (static_cast<std::uint32_t>(wide[i + k]) + 32768u) & 0xFFFF0000u;
  for (; i < N; ++i) outside |= (static_cast<std::uint32_t>(wide[i]) + 32768u) & 0xFFFF0000u;
  std::int64_t least = INT64_MAX, most = INT64_MIN;
  for (std::size_t j = 1; j < N; ++j) {
    if (j % packedSpan == 0) continue;
    const std::int64_t step = static_cast<std::int64_t>(wide[j]) - wide[j - 1];
    least = std::min(least, step);
    most = std::max(most, step);
  }
  if (least == INT64_MAX) least = most = 0;
  const std::size_t plainBytes = N * (outside ? 4 : 2);
  void* exact;
  std::uint32_t form;
  if (most - least <= 255 && least >= INT32_MIN && least <= INT32_MAX && packedBytes(N) < plainBytes) {
    const std::size_t blocks = packedBlocks(N);
    exact = allocate(packedBytes(N));
    auto* whole = static_cast<std::int32_t*>(exact);
    auto* steps = reinterpret_cast<std::uint8_t*>(whole + 1 + blocks);
    whole[0] = static_cast<std::int32_t>(least);
    for (std::size_t b = 0; b < blocks; ++b) whole[1 + b] = wide[b * packedSpan];
    for (std::size_t j = 0; j < N; ++j)
      steps[j] = j % packedSpan == 0 ? 0 : static_cast<std::uint8_t>(static_cast<std::int64_t>(wide[j]) - wide[j - 1] - least);
    form = fmPacked;
  } else if (!outside) {
    auto* narrow = static_cast<std::int16_t*>(allocate(N * 2));
    for (std::size_t j = 0; j < N; ++j) narrow[j] = static_cast<std::int16_t>(wide[j]);
    exact = narrow;
    form = fmNarrow;
  } else {
    exact = allocate(N * 4);
    std::memcpy(exact, wide, N * 4);
    form = fmWide;
  }
  release();
  data_ = exact;
  count_ = static_cast<std::uint32_t>(N);
  room_ = static_cast<std::uint32_t>(N);
  form_ = form;
}
