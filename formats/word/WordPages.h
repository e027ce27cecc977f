#pragma once
// The property pages of a Word 97 file as the writer builds them: 512-byte
// pages that map runs of text (by file offset) to character properties
// (CHPX) or paragraph properties (PAPX), and the little-endian output helper
// the writer's other parts use.
//
// A page holds the run boundaries from its start and the property lists from
// its end downwards; identical lists on one page are stored once. The page is
// finished when the next run and its list no longer fit.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Appends little-endian values to a byte string.
struct TWordOut {
  std::string& S;
  void U8(std::uint32_t V) { S += static_cast<char>(V); }
  void U16(std::uint32_t V) {
    U8(V & 0xFF);
    U8(V >> 8 & 0xFF);
  }
  void U32(std::uint32_t V) {
    U16(V & 0xFFFF);
    U16(V >> 16);
  }
  void Bytes(std::string_view B) { S += B; }
  void Zeros(std::size_t N) { S.append(N, '\0'); }
  void PadTo(std::size_t Boundary) { S.resize((S.size() + Boundary - 1) / Boundary * Boundary, '\0'); }
  std::uint32_t Pos() const { return static_cast<std::uint32_t>(S.size()); }
};

void PutWordU16(std::string& S, std::size_t At, std::uint32_t V);
void PutWordU32(std::string& S, std::size_t At, std::uint32_t V);

using TWordPage = std::array<std::uint8_t, 512>;

class TWordPageBuilder {
 public:
  // Paragraph pages carry 13-byte BX entries and PAPXs (a zero byte, a word
  // count and the bytes); character pages one offset byte and CHPXs (a
  // length byte and the modifiers).
  explicit TWordPageBuilder(bool Paragraph);
  // The run from Start to End (file offsets) with its property list: the
  // CHPX modifiers, or the PAPX's style number and modifiers. Runs follow
  // each other without gaps.
  void AddRun(std::uint32_t Start, std::uint32_t End, std::string_view Props);
  // Finishes the page still open.
  void Finish();

  struct TFinished {
    TWordPage Bytes;
    std::uint32_t FirstFc, LastFc;
  };
  const std::deque<TFinished>& Pages() const { return pages; }

 private:
  struct TRun {
    std::uint32_t End;
    std::uint8_t Offset;  // position / 2, 0 for an empty list
  };
  void startPage(std::uint32_t Fc);
  // The room a new list takes below FreeEnd (with the alignment byte), and
  // where it starts.
  std::uint32_t placeOf(std::size_t Size) const;

  bool paragraph;
  std::deque<TFinished> pages;  // grows without moving the pages it has
  TWordPage page{};
  bool open = false;
  std::uint32_t firstFc = 0;
  std::vector<TRun> runs;
  std::int32_t freeEnd = 0;  // lists lie from here up
  std::int32_t freeBytes = 0;
  std::vector<std::pair<std::string, std::uint8_t>> placed;  // lists on the page and their offsets
};
