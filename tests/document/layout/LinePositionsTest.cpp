// The position array of a line: growing while built, narrowed when fitted,
// widened again by a write that needs it, with every value kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "document/layout/LinePositions.h"

namespace {

std::vector<std::int32_t> values(const TLinePositions& P) { return {P.begin(), P.end()}; }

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
      {"more than a vector step", std::vector<std::int32_t>(21, 7), 42},
  };
  for (const TCase& c : cases) {
    TLinePositions p;
    p.resize(64);  // room as the builder takes it
    for (std::size_t i = 0; i < c.Values.size(); ++i) p[i] = c.Values[i];
    p.Fit(c.Values.size());
    EXPECT_EQ(values(p), c.Values) << c.Name;
    EXPECT_EQ(p.RoomBytes(), c.Bytes) << c.Name;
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
