#pragma once
// What a laid-out line keeps of its measure for the screen
// (TLine::ScreenWidths): the zoomed width of each character, one int32 a
// character, with the zoom pair they were measured at, the line's left edge
// at that zoom and the change count of the line's last paint. Most lines of
// a long document are never shown, so a line without a measure costs one
// pointer: the rest lives at the head of the block.
#include <cstddef>
#include <cstdint>

// The zoom pair of a line not measured for the screen.
constexpr std::int32_t StaleLayoutKey = static_cast<std::int32_t>(0x80000000u);

class TScreenWidths {
 public:
  TScreenWidths() = default;
  TScreenWidths(const TScreenWidths& Other);
  TScreenWidths(TScreenWidths&& Other) noexcept : block_(Other.block_) { Other.block_ = nullptr; }
  TScreenWidths& operator=(const TScreenWidths& Other);
  TScreenWidths& operator=(TScreenWidths&& Other) noexcept;
  ~TScreenWidths();

  std::size_t size() const { return block_ ? static_cast<std::size_t>(block_[0]) : 0; }
  bool empty() const { return size() == 0; }
  std::int32_t* data() { return block_ ? block_ + 1 : nullptr; }
  const std::int32_t* data() const { return block_ ? block_ + 1 : nullptr; }
  std::int32_t& operator[](std::size_t I) { return block_[I + 1]; }
  std::int32_t operator[](std::size_t I) const { return block_[I + 1]; }
  const std::int32_t* begin() const { return data(); }
  const std::int32_t* end() const { return data() + size(); }

  // (horizontal zoom << 16) | vertical zoom of the measure; StaleLayoutKey
  // when there is none.
  std::int32_t Key() const { return block_ ? block_[keyAt] : StaleLayoutKey; }
  void SetKey(std::int32_t V) { set(keyAt, V, StaleLayoutKey); }
  // The line's screen left edge in layout pixels at the measured zoom (0 without a measure).
  std::int32_t Left() const { return block_ ? block_[leftAt] : 0; }
  void SetLeft(std::int32_t V) { set(leftAt, V, 0); }
  // The painter's change count when it last painted the line (0 without a measure).
  std::int32_t PaintStamp() const { return block_ ? block_[stampAt] : 0; }
  void SetPaintStamp(std::int32_t V) { set(stampAt, V, 0); }

  // N entries, each V; the block is kept when it already has room for them.
  void assign(std::size_t N, std::int32_t V);
  // Gives the block back (and with it the key, the left edge and the stamp).
  void clear();
  // No measure: the key stale, the left edge and the stamp 0; the block is kept for the next one.
  void Forget();

 private:
  // The block: [room][key][left][stamp][count][entries...]; block_ points at the count.
  static constexpr std::ptrdiff_t keyAt = -3, leftAt = -2, stampAt = -1;
  void set(std::ptrdiff_t At, std::int32_t V, std::int32_t None);
  std::int32_t* block_ = nullptr;
};
