// The character positions of a laid-out line: growth while building, the
// narrow and packed forms of a finished line.
#include "document/layout/LinePositions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The wide block of the last line finished (or given up), kept for the next
// line built: lines are built one after another, so building takes no block
// of its own but this one, and a finished line only its exact one.
struct TSpareBlock {
  void* Block = nullptr;
  std::uint32_t Room = 0;  // int32 entries
  ~TSpareBlock() { std::free(Block); }
};
thread_local TSpareBlock spare;

// Keeps a wide block as the spare when it is larger than the spare; frees the other.
void giveBack(void* Block, std::uint32_t Room) {
  if (!Block) return;
  if (Room > spare.Room) {
    std::free(spare.Block);
    spare.Block = Block;
    spare.Room = Room;
  } else {
    std::free(Block);
  }
}

// The packed form: int32 smallest step, int32 value of every 32nd entry,
// then one byte per entry, the step from the entry before less the smallest
// step (unused at the entries whose value is kept whole).
constexpr std::size_t packedSpan = 32;

std::size_t packedBlocks(std::size_t N) { return (N + packedSpan - 1) / packedSpan; }
std::size_t packedBytes(std::size_t N) { return 4 + 4 * packedBlocks(N) + N; }

}  // namespace

void* TLinePositions::NewBlock(std::size_t Bytes, std::size_t Room, std::uint32_t Form) {
  static_assert(sizeof(THead) == 8, "the entries follow an 8-byte head");
  auto* h = static_cast<THead*>(std::malloc(sizeof(THead) + Bytes));
  if (!h) throw std::bad_alloc();
  h->Count = 0;
  h->Room = static_cast<std::uint32_t>(Room);
  h->Form = Form;
  return h;
}

TLinePositions::TLinePositions(const TLinePositions& Other) { *this = Other; }

TLinePositions& TLinePositions::operator=(const TLinePositions& Other) {
  if (this == &Other) return *this;
  release();
  const std::size_t n = Other.size();
  if (n == 0) return *this;
  const std::uint32_t form = Other.head()->Form;
  const std::size_t bytes = form == fmPacked ? packedBytes(n) : n * (form == fmNarrow ? 2 : 4);
  block_ = NewBlock(bytes, n, form);
  std::memcpy(entries(), Other.entries(), bytes);
  head()->Count = static_cast<std::uint32_t>(n);
  return *this;
}

TLinePositions& TLinePositions::operator=(TLinePositions&& Other) noexcept {
  if (this == &Other) return *this;
  release();
  block_ = Other.block_;
  Other.block_ = nullptr;
  return *this;
}

TLinePositions::~TLinePositions() { release(); }

std::size_t TLinePositions::RoomBytes() const {
  if (!block_) return 0;
  switch (head()->Form) {
    case fmWide: return static_cast<std::size_t>(head()->Room) * 4;
    case fmNarrow: return static_cast<std::size_t>(head()->Room) * 2;
    default: return packedBytes(head()->Count);
  }
}

std::int32_t TLinePositions::GetPacked(std::size_t I) const {
  const auto* whole = static_cast<const std::int32_t*>(entries());
  const auto* steps = reinterpret_cast<const std::uint8_t*>(whole + 1 + packedBlocks(head()->Count));
  const std::size_t first = I / packedSpan * packedSpan;
  // Unsigned sums wrap exactly as the int32 values they rebuild.
  std::uint32_t v = static_cast<std::uint32_t>(whole[1 + I / packedSpan]) +
                    static_cast<std::uint32_t>(I - first) * static_cast<std::uint32_t>(whole[0]);
  for (std::size_t j = first + 1; j <= I; ++j) v += steps[j];
  return static_cast<std::int32_t>(v);
}

void TLinePositions::release() {
  if (!block_) return;
  if (head()->Form == fmWide)
    giveBack(block_, head()->Room);
  else
    std::free(block_);
  block_ = nullptr;
}

// Writes the first Keep entries of a narrow or packed array as int32.
static void decode(const TLinePositions& From, std::int32_t* To, std::size_t Keep) {
  for (std::size_t i = 0; i < Keep; ++i) To[i] = From.Get(i);
}

void TLinePositions::Widen() {
  if (!block_ || head()->Form == fmWide) return;
  const std::size_t n = head()->Count;
  void* wide = NewBlock(n * 4, n, fmWide);
  decode(*this, reinterpret_cast<std::int32_t*>(static_cast<THead*>(wide) + 1), n);
  std::free(block_);
  block_ = wide;
  head()->Count = static_cast<std::uint32_t>(n);
}

void TLinePositions::resize(std::size_t N) {
  const std::size_t count = size();
  const std::size_t room = block_ ? head()->Room : 0;
  if (!block_ || N > room || head()->Form != fmWide) {
    const std::size_t want = std::max<std::size_t>(N, room * 2);
    void* block;
    if (spare.Block && spare.Room >= want) {
      block = spare.Block;
      spare.Block = nullptr;
      spare.Room = 0;
    } else {
      block = NewBlock(std::max<std::size_t>(want, 1) * 4, std::max<std::size_t>(want, 1), fmWide);
    }
    auto* wide = reinterpret_cast<std::int32_t*>(static_cast<THead*>(block) + 1);
    const std::size_t keep = std::min(count, N);
    if (block_ && head()->Form != fmWide)
      decode(*this, wide, keep);
    else if (keep > 0)
      std::memcpy(wide, entries(), keep * 4);
    release();
    block_ = block;
    head()->Count = static_cast<std::uint32_t>(keep);
  }
  const std::size_t present = head()->Count;
  if (N > present) std::memset(static_cast<std::int32_t*>(entries()) + present, 0, (N - present) * 4);
  head()->Count = static_cast<std::uint32_t>(N);
}

void TLinePositions::Fit(std::size_t N) {
  if (N == 0) {
    release();
    return;
  }
  // Already fitted in one of the narrower forms.
  if (block_ && N == head()->Count && head()->Form != fmWide) return;
  if (!block_ || N > size() || head()->Form != fmWide) resize(std::max(N, size()));
  const auto* wide = static_cast<const std::int32_t*>(entries());
  // One pass: whether every value fits in 16 bits (eight at a time so that
  // the compiler keeps them in vector registers) and the span of the steps
  // between neighbours that the packed form stores as bytes.
  std::uint32_t outside = 0;
  std::size_t i = 0;
  for (; i + 8 <= N; i += 8)
    for (std::size_t k = 0; k < 8; ++k)
      outside |= (static_cast<std::uint32_t>(wide[i + k]) + 32768u) & 0xFFFF0000u;
  for (; i < N; ++i) outside |= (static_cast<std::uint32_t>(wide[i]) + 32768u) & 0xFFFF0000u;
  // The steps within each span of packedSpan entries (its first entry is held whole).
  std::int64_t least = INT64_MAX, most = INT64_MIN;
  for (std::size_t from = 1; from < N; from += packedSpan) {
    const std::size_t to = std::min(N, from + packedSpan - 1);
    for (std::size_t j = from; j < to; ++j) {
      const std::int64_t step = static_cast<std::int64_t>(wide[j]) - wide[j - 1];
      least = std::min(least, step);
      most = std::max(most, step);
    }
  }
  if (least == INT64_MAX) least = most = 0;
  const std::size_t plainBytes = N * (outside ? 4 : 2);
  void* exact;
  if (most - least <= 255 && least >= INT32_MIN && least <= INT32_MAX && packedBytes(N) < plainBytes) {
    const std::size_t blocks = packedBlocks(N);
    exact = NewBlock(packedBytes(N), N, fmPacked);
    auto* whole = reinterpret_cast<std::int32_t*>(static_cast<THead*>(exact) + 1);
    auto* steps = reinterpret_cast<std::uint8_t*>(whole + 1 + blocks);
    whole[0] = static_cast<std::int32_t>(least);
    for (std::size_t b = 0; b < blocks; ++b) whole[1 + b] = wide[b * packedSpan];
    for (std::size_t from = 0; from < N; from += packedSpan) {
      steps[from] = 0;
      const std::size_t to = std::min(N, from + packedSpan);
      for (std::size_t j = from + 1; j < to; ++j)
        steps[j] = static_cast<std::uint8_t>(static_cast<std::int64_t>(wide[j]) - wide[j - 1] - least);
    }
  } else if (!outside) {
    exact = NewBlock(N * 2, N, fmNarrow);
    auto* narrow = reinterpret_cast<std::int16_t*>(static_cast<THead*>(exact) + 1);
    for (std::size_t j = 0; j < N; ++j) narrow[j] = static_cast<std::int16_t>(wide[j]);
  } else {
    exact = NewBlock(N * 4, N, fmWide);
    std::memcpy(static_cast<THead*>(exact) + 1, wide, N * 4);
  }
  release();
  block_ = exact;
  head()->Count = static_cast<std::uint32_t>(N);
}
