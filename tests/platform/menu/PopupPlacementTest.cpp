/*
 * Checks PlacePopup row by row: each row gives an anchor point, alignment flags and perhaps a
 * rectangle to keep clear, and names the top-left corner expected for a 200 x 300 popup.
 */
#include "platform/menu/PopupPlacement.h"

#include <gtest/gtest.h>

TEST(PopupPlacementTest, StaysOnTheWorkAreaAndOffTheExcludedRectangle) {
  // A work area not at the origin (a second monitor), 1000 x 700.
  const RECT work{1920, 40, 2920, 740};
  const SIZE size{200, 300};
  // Dropped at y 624 the popup would end at 924, below the area's 740, so its bottom goes to the
  // button's top: 600 - 300 = 300.
  const RECT button{2500, 600, 2580, 624};  // a drop button near the bottom
  // Opened at x 2500 the popup would cover the item, so it moves to the item's right edge, 2560.
  const RECT item{2480, 200, 2560, 500};    // an item whose sub-menu opens
  struct Row {
    const char* Name;
    POINT Point;
    UINT Flags;
    const RECT* Exclude;
    POINT Expected;
  } rows[] = {
      {"fits as asked", {2000, 100}, 0, nullptr, {2000, 100}},
      {"right aligned", {2400, 100}, TPM_RIGHTALIGN, nullptr, {2200, 100}},
      {"centred both ways", {2400, 400}, TPM_CENTERALIGN | TPM_VCENTERALIGN, nullptr, {2300, 250}},
      {"past the right edge: flips left of the point", {2850, 100}, 0, nullptr, {2650, 100}},
      {"past the bottom: flips above the point", {2000, 600}, 0, nullptr, {2000, 300}},
      {"left of the area: pushed in", {1800, 100}, 0, nullptr, {1920, 100}},
      {"bottom aligned above the top: pushed down", {2000, 100}, TPM_BOTTOMALIGN, nullptr, {2000, 40}},
      {"dropped from a button near the bottom opens above it", {2500, 624}, TPM_VERTICAL, &button, {2500, 300}},
      {"a sub-menu goes beside its item", {2500, 250}, TPM_HORIZONTAL, &item, {2560, 250}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    POINT p = PlacePopup(size, row.Point, row.Flags, row.Exclude, work);
    EXPECT_EQ(p.x, row.Expected.x);
    EXPECT_EQ(p.y, row.Expected.y);
  }
}
