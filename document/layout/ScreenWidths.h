#pragma once
// The zoomed widths of a laid-out line's characters (TLine::ScreenWidths),
// one int32 a character, made when the line is first measured for the
// screen. Most lines of a long document are never shown, so an empty array
// costs one pointer: the count lives at the head of the block.
#include <cstddef>
#include <cstdint>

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

  // N entries, each V; the block is kept when it already has room for them.
  void assign(std::size_t N, std::int32_t V);
  // Gives the block back.
  void clear();

 private:
  // block_[0]: the count; block_[-1] (before it, at the block's start): the room.
  std::int32_t* block_ = nullptr;
};
