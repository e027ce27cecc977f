#pragma once
// The character positions of a laid-out line (TLine::Positions): int32
// layout units, read and written by index like an array. While a line is
// built the array grows as characters are placed; once the line is finished
// Fit cuts it to its entries in the smallest of three forms (a line of a
// page of text holds about a hundred of them):
//   packed: when the steps between neighbours span at most 255 units, one
//           byte a step above the smallest step, with the full value of
//           every 32nd entry (about 0.6 of the int16 form);
//   int16:  when every value fits in 16 bits;
//   int32:  else.
// A later write to a fitted array widens it to int32 again, so callers never
// see the difference. The count, room and form head the array's block.
#include <cstddef>
#include <cstdint>
#include <iterator>

class TLinePositions {
 public:
  // A writable entry: reads as int32, takes int32 writes.
  class TRef {
   public:
    TRef(TLinePositions& Owner, std::size_t Index) : owner_(Owner), index_(Index) {}
    operator std::int32_t() const { return owner_.Get(index_); }
    TRef& operator=(std::int32_t V) {
      owner_.Set(index_, V);
      return *this;
    }
    TRef& operator=(const TRef& Other) { return *this = static_cast<std::int32_t>(Other); }
    TRef& operator+=(std::int32_t V) { return *this = static_cast<std::int32_t>(*this) + V; }
    TRef& operator-=(std::int32_t V) { return *this = static_cast<std::int32_t>(*this) - V; }

   private:
    TLinePositions& owner_;
    std::size_t index_;
  };

  // Reads the entries in order (values, not references).
  class TIterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::int32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::int32_t;

    TIterator() = default;
    TIterator(const TLinePositions* Owner, std::ptrdiff_t Index) : owner_(Owner), index_(Index) {}
    std::int32_t operator*() const { return owner_->Get(static_cast<std::size_t>(index_)); }
    std::int32_t operator[](std::ptrdiff_t N) const { return owner_->Get(static_cast<std::size_t>(index_ + N)); }
    TIterator& operator++() { return ++index_, *this; }
    TIterator operator++(int) { return {owner_, index_++}; }
    TIterator& operator--() { return --index_, *this; }
    TIterator operator--(int) { return {owner_, index_--}; }
    TIterator& operator+=(std::ptrdiff_t N) { return index_ += N, *this; }
    TIterator& operator-=(std::ptrdiff_t N) { return index_ -= N, *this; }
    friend TIterator operator+(TIterator I, std::ptrdiff_t N) { return I += N; }
    friend TIterator operator+(std::ptrdiff_t N, TIterator I) { return I += N; }
    friend TIterator operator-(TIterator I, std::ptrdiff_t N) { return I -= N; }
    friend std::ptrdiff_t operator-(const TIterator& A, const TIterator& B) { return A.index_ - B.index_; }
    friend bool operator==(const TIterator& A, const TIterator& B) { return A.index_ == B.index_; }
    friend auto operator<=>(const TIterator& A, const TIterator& B) { return A.index_ <=> B.index_; }

   private:
    const TLinePositions* owner_ = nullptr;
    std::ptrdiff_t index_ = 0;
  };

  TLinePositions() = default;
  TLinePositions(const TLinePositions& Other);
  TLinePositions(TLinePositions&& Other) noexcept : block_(Other.block_) { Other.block_ = nullptr; }
  TLinePositions& operator=(const TLinePositions& Other);
  TLinePositions& operator=(TLinePositions&& Other) noexcept;
  ~TLinePositions();

  std::size_t size() const { return block_ ? head()->Count : 0; }
  bool empty() const { return size() == 0; }
  std::int32_t operator[](std::size_t I) const { return Get(I); }
  TRef operator[](std::size_t I) { return TRef(*this, I); }
  TIterator begin() const { return {this, 0}; }
  TIterator end() const { return {this, static_cast<std::ptrdiff_t>(size())}; }

  std::int32_t Get(std::size_t I) const {
    switch (head()->Form) {
      case fmWide: return static_cast<const std::int32_t*>(entries())[I];
      case fmNarrow: return static_cast<const std::int16_t*>(entries())[I];
      default: return GetPacked(I);
    }
  }
  void Set(std::size_t I, std::int32_t V) {
    const std::uint32_t form = head()->Form;
    if (form == fmNarrow && V >= INT16_MIN && V <= INT16_MAX) {
      static_cast<std::int16_t*>(entries())[I] = static_cast<std::int16_t>(V);
      return;
    }
    if (form != fmWide) Widen();
    static_cast<std::int32_t*>(entries())[I] = V;
  }

  // N entries as int32, the present ones kept and new ones 0; the room grows
  // in steps that double so that placing characters one by one stays cheap.
  void resize(std::size_t N);
  // Cuts the array to its first N entries, held in the smallest form that
  // holds every one of them (nothing to do for an array fitted before).
  void Fit(std::size_t N);
  // Bytes of the array's entries in their block, the block's 8-byte head
  // left out (for tests and measurements).
  std::size_t RoomBytes() const;

 private:
  enum : std::uint32_t { fmWide = 0, fmNarrow = 1, fmPacked = 2 };
  // The head of the block: the count, the room (entries the block holds) and
  // the form; the entries follow it. An empty array has no block, so that
  // the array costs a line one pointer.
  struct THead {
    std::uint32_t Count;
    std::uint32_t Room : 30;
    std::uint32_t Form : 2;
  };
  // A block for Bytes of entries: its head holds Room and Form and a count of 0.
  static void* NewBlock(std::size_t Bytes, std::size_t Room, std::uint32_t Form);
  THead* head() const { return static_cast<THead*>(block_); }
  void* entries() const { return static_cast<THead*>(block_) + 1; }
  std::int32_t GetPacked(std::size_t I) const;
  void Widen();
  void release();

  void* block_ = nullptr;
};
