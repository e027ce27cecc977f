#pragma once
// TTableRow: the definition of one table row, kept in the document's
// TableRows and referred to by the row-end records (code 27) of the content
// stream. It is a fixed record of 2324 signed 32-bit values that the history
// compares and exchanges value by value; what each value means belongs to
// table layout and editing.
//
// The record reads and writes as an array of 2324 values, but a row whose
// cells are few keeps only what they use once it is fitted (Values.Fit(), as
// a load does when it ends): the header, its cells and one more, and the
// row's borders at the end. Reading a value that is not kept gives 0.
//
// Fitting also looks the values up among those of every fitted row alive and
// holds them once for all rows that are equal (most rows of a table are). A
// shared block is never written: the first write into the record (the
// non-const operator[], an assignment) gives the row a fitted block of its
// own, and writing a value that is not kept then makes it whole. Values
// written by reference stay in place until a value that is not kept is
// written (once at most); reading through a const record never moves
// anything, and the readers of layout read so.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "document/model/RefTable.h"
#include "document/model/TextPos.h"

constexpr int TableRowValueCount = 2324;
constexpr int TableRowMaxCells = 64;

// What layout keeps of one cell between formatting runs: the border widths
// that take part in drawing (effective), the widths shared with the
// neighbouring cells at each edge, and the effective widths in pixels.
// Sides: 0 left, 1 top, 2 right, 3 bottom.
struct TTableCellLayout {
  std::int32_t Effective[4] = {0, 0, 0, 0};
  std::int32_t Shared[4] = {0, 0, 0, 0};
  std::int32_t Pixel[4] = {0, 0, 0, 0};
};

class TTableRowValues {
 public:
  using TArray = std::array<std::int32_t, TableRowValueCount>;

  // Reads the values in order.
  class TIterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::int32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::int32_t*;
    using reference = const std::int32_t&;

    TIterator() = default;
    TIterator(const TTableRowValues* Owner, std::ptrdiff_t Index) : owner_(Owner), index_(Index) {}
    const std::int32_t& operator*() const { return (*owner_)[static_cast<std::size_t>(index_)]; }
    const std::int32_t& operator[](std::ptrdiff_t N) const { return (*owner_)[static_cast<std::size_t>(index_ + N)]; }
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
    const TTableRowValues* owner_ = nullptr;
    std::ptrdiff_t index_ = 0;
  };
  using iterator = TIterator;
  using const_iterator = TIterator;
  using value_type = std::int32_t;

  // All zero, whole.
  TTableRowValues();
  TTableRowValues(const TTableRowValues& Other);
  TTableRowValues(TTableRowValues&& Other) noexcept;
  TTableRowValues& operator=(const TTableRowValues& Other);
  TTableRowValues& operator=(TTableRowValues&& Other) noexcept;
  TTableRowValues(const TArray& Values) { *this = Values; }
  TTableRowValues& operator=(const TArray& Values);
  ~TTableRowValues() { release(); }

  static constexpr std::size_t size() { return TableRowValueCount; }
  const std::int32_t& operator[](std::size_t I) const {
    if (I < front_) return data_[I];
    if (I >= backStart) return data_[back_ + (I - backStart)];
    // A fitted record keeps a 0 after its last cell, so that the end of that
    // cell is an address in the same block as its values.
    return I == front_ ? data_[front_] : Zeros[I];
  }
  std::int32_t& operator[](std::size_t I) {
    if (shared_) unshare();
    if (I >= front_ && I < backStart) makeWhole();
    return I < front_ ? data_[I] : data_[back_ + (I - backStart)];
  }
  // Writes V at I. A value that is already V leaves the block as it is; a
  // row that shares its block moves to the block of its new values, shared
  // with the rows equal to it then (values read by reference do not stay).
  void Set(std::size_t I, std::int32_t V);
  TIterator begin() const { return {this, 0}; }
  TIterator end() const { return {this, TableRowValueCount}; }
  operator TArray() const;
  friend bool operator==(const TTableRowValues& A, const TTableRowValues& B);
  friend bool operator==(const TTableRowValues& A, const TArray& B);

  // Keeps only the header, the cells that hold a value (as far as the last
  // one), one cell more and the row's borders, in the block of the rows
  // equal to this one.
  void Fit();
  // The values kept (TableRowValueCount when whole).
  std::size_t Kept() const { return back_ + backSize; }
  // True while the values are held in a block shared with equal rows.
  bool Shared() const { return shared_ != nullptr; }
  // True when A and B hold their values in the same block.
  static bool SameBlock(const TTableRowValues& A, const TTableRowValues& B) { return A.data_ == B.data_; }
  // How many distinct blocks the rows alive share (for tests and measuring).
  static std::size_t SharedBlockCount();

  // The places the fitted form is built on (TableGeometry.h gives their meaning).
  static constexpr std::size_t headerSize = 20, cellSize = 36;
  static constexpr std::size_t backStart = headerSize + 63 * cellSize, backSize = TableRowValueCount - backStart;

 private:
  struct TSharedBlock;
  struct TSharedBlocks;
  static TSharedBlocks& sharedBlocks();
  static const TArray Zeros;
  void makeWhole();
  // Gives the row its own copy of the shared block (the block itself when no
  // other row holds it).
  void unshare();
  // Lets go of the values: frees an own block, or leaves a shared one.
  void release() noexcept;
  // Holds the values (own and fitted) in the block of the equal rows.
  void share();

  // The first front_ values, a 0 when fitted, then the last backSize values
  // from back_ on. Own, or the values of shared_.
  std::int32_t* data_ = nullptr;
  TSharedBlock* shared_ = nullptr;
  std::size_t front_ = backStart;
  std::size_t back_ = backStart;
};

// What layout keeps of a row's cells, made for a cell when it is first asked
// for, in blocks that never move.
class TTableCellLayouts {
 public:
  TTableCellLayouts() = default;
  TTableCellLayouts(const TTableCellLayouts& Other) { *this = Other; }
  TTableCellLayouts(TTableCellLayouts&&) noexcept = default;
  TTableCellLayouts& operator=(const TTableCellLayouts& Other);
  TTableCellLayouts& operator=(TTableCellLayouts&&) noexcept = default;

  TTableCellLayout& operator[](std::size_t Cell) {
    const std::size_t b = Cell / blockCells;
    if (b >= blocks_.size() || !blocks_[b]) makeBlock(b);
    return (*blocks_[b])[Cell % blockCells];
  }
  // A cell never asked for reads as all zero.
  const TTableCellLayout& operator[](std::size_t Cell) const {
    const std::size_t b = Cell / blockCells;
    if (b >= blocks_.size() || !blocks_[b]) return none;
    return (*blocks_[b])[Cell % blockCells];
  }

 private:
  // Most rows have four cells or fewer: one block of 192 bytes.
  static constexpr std::size_t blockCells = 4;
  using TBlock = std::array<TTableCellLayout, blockCells>;
  static const TTableCellLayout none;
  void makeBlock(std::size_t Block);
  std::vector<std::unique_ptr<TBlock>> blocks_;
};

class TTableRow : public TDocRefObject {
 public:
  TTableRowValues Values;
  std::uint8_t LayoutStale = 0;  // the row needs preparing for layout again

  // Kept by layout, never part of the row's data.
  TTableRow* PrevRow = nullptr;
  TTableRow* NextRow = nullptr;
  std::int32_t PreparedWidth = static_cast<std::int32_t>(0x80000000u);
  std::int32_t RowIndex = -1;  // 0-based number in its table; -1 until laid out
  TFragment Range{};           // the row's paragraphs
  TTableCellLayouts CellLayout;
};

inline TTableCellLayout& GetCellLayout(TTableRow& Row, std::int32_t Cell) {
  return Row.CellLayout[static_cast<std::size_t>(Cell < 0 ? 0 : (Cell >= TableRowMaxCells ? TableRowMaxCells - 1 : Cell))];
}
