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
// see the difference.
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
  TLinePositions(TLinePositions&& Other) noexcept;
  TLinePositions& operator=(const TLinePositions& Other);
  TLinePositions& operator=(TLinePositions&& Other) noexcept;
  ~TLinePositions();

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::int32_t operator[](std::size_t I) const { return Get(I); }
  TRef operator[](std::size_t I) { return TRef(*this, I); }
  TIterator begin() const { return {this, 0}; }
  TIterator end() const { return {this, static_cast<std::ptrdiff_t>(count_)}; }

  std::int32_t Get(std::size_t I) const {
    switch (form_) {
      case fmWide: return static_cast<const std::int32_t*>(data_)[I];
      case fmNarrow: return static_cast<const std::int16_t*>(data_)[I];
      default: return GetPacked(I);
    }
  }
  void Set(std::size_t I, std::int32_t V) {
    if (form_ == fmNarrow && V >= INT16_MIN && V <= INT16_MAX) {
      static_cast<std::int16_t*>(data_)[I] = static_cast<std::int16_t>(V);
      return;
    }
    if (form_ != fmWide) Widen();
    static_cast<std::int32_t*>(data_)[I] = V;
  }

  // N entries as int32, the present ones kept and new ones 0; the room grows
  // in steps that double so that placing characters one by one stays cheap.
  void resize(std::size_t N);
  // Cuts the array to its first N entries, held in the smallest form that
  // holds every one of them.
  void Fit(std::size_t N);
  // Bytes of the array's block (for tests and measurements).
  std::size_t RoomBytes() const;

 private:
  enum : std::uint32_t { fmWide = 0, fmNarrow = 1, fmPacked = 2 };
  std::int32_t GetPacked(std::size_t I) const;
  void Widen();
  void release();

  void* data_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint32_t room_ : 30 = 0;  // entries the block holds
  std::uint32_t form_ : 2 = fmWide;
};
