// The position array of a line: growing while built, narrowed when fitted,
// widened again by a write that needs it, with every value kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "document/layout/LinePositions.h"

namespace {

std::vector<std::int32_t> values(const TLinePositions& P) { return {P.begin(), P.end()}; }

// N positions from Start, each step the next of Steps in turn.
std::vector<std::int32_t> walk(std::int32_t Start, std::size_t N, const std::vector<std::int32_t>& Steps) {
  std::vector<std::int32_t> v{Start};
  for (std::size_t i = 1; i < N; ++i) v.push_back(v.back() + Steps[i % Steps.size()]);
  return v;
}

TEST(LinePositions, FittingKeepsEveryValueInTheNarrowestType) {
  struct TCase {
    const char* Name;
    std::vector<std::int32_t> Values;
    std::size_t Bytes;  // of the fitted block
  };
  const TCase cases[] = {
      {"16-bit values", {0, 64, 128, 32767}, 8},
      {"negative indent", {-32768, -100, 0, 50}, 8},
      {"one above 16 bits", {0, 64, 32768}, 12},
      {"one below 16 bits", {-32769, 0}, 8},
      {"equal values, packed", std::vector<std::int32_t>(21, 7), 4 + 4 + 21},
      // Packed: the smallest step, the whole value of entries 0, 32 and 64, a byte each.
      {"text steps of 40-295", walk(1200, 70, {40, 295, 100, 41}), 4 + 12 + 70},
      {"steps backwards, spanning 255", walk(900, 40, {-20, -255, 0}), 4 + 8 + 40},
      {"near the int32 ends", walk(INT32_MAX - 2000, 40, {-100, 50}), 4 + 8 + 40},
      {"near INT32_MIN", walk(INT32_MIN + 1000, 40, {-30, -10}), 4 + 8 + 40},
      {"steps spanning 256", walk(0, 40, {0, 256}), 80},
      {"steps spanning 256 past 16 bits", walk(40000, 40, {0, 256}), 160},
      {"a line too short to pack", walk(0, 8, {50}), 16},
  };
  for (const TCase& c : cases) {
    TLinePositions p;
    p.resize(std::max<std::size_t>(64, c.Values.size()));  // room as the builder takes it
    for (std::size_t i = 0; i < c.Values.size(); ++i) p[i] = c.Values[i];
    p.Fit(c.Values.size());
    EXPECT_EQ(values(p), c.Values) << c.Name;
    EXPECT_EQ(p.RoomBytes(), c.Bytes) << c.Name;
    const TLinePositions copy = p;
    EXPECT_EQ(values(copy), c.Values) << c.Name;
  }
}

TEST(LinePositions, AWriteThatDoesNotFitWidensANarrowArray) {
  TLinePositions p;
  p.resize(3);
  p[0] = 10, p[1] = 20, p[2] = 30;
  p.Fit(3);
  ASSERT_EQ(p.RoomBytes(), 6u);
  p[1] -= 40000;  // a label shifted far left
  p[2] = p[2] + 70000;
  EXPECT_EQ(values(p), (std::vector<std::int32_t>{10, -39980, 70030}));
  EXPECT_EQ(p.RoomBytes(), 12u);
  // A write to a packed array widens it too.
  TLinePositions packed;
  const std::vector<std::int32_t> text = walk(100, 50, {60, 80});
  packed.resize(64);
  for (std::size_t i = 0; i < text.size(); ++i) packed[i] = text[i];
  packed.Fit(text.size());
  ASSERT_LT(packed.RoomBytes(), 100u);
  std::vector<std::int32_t> shifted = text;
  for (std::size_t i = 0; i < text.size(); ++i) packed[i] += i == 33 ? 1000 : 5, shifted[i] += i == 33 ? 1000 : 5;
  EXPECT_EQ(values(packed), shifted);
  EXPECT_EQ(packed.RoomBytes(), 200u);
  // Building again from a fitted array keeps the present entries.
  p.resize(5);
  EXPECT_EQ(values(p), (std::vector<std::int32_t>{10, -39980, 70030, 0, 0}));
}

TEST(LinePositions, CopiesAndMovesOwnTheirBlocks) {
  TLinePositions a;
  a.resize(2);
  a[0] = 5, a[1] = 9;
  a.Fit(2);
  TLinePositions b = a;
  b[0] = 6;
  TLinePositions c = std::move(a);
  EXPECT_EQ(values(b), (std::vector<std::int32_t>{6, 9}));
  EXPECT_EQ(values(c), (std::vector<std::int32_t>{5, 9}));
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): a moved-from array is empty
  c.Fit(0);
  EXPECT_TRUE(c.empty());
}

}  // namespace
