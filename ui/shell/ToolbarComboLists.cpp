// The contents of the toolbar combo boxes.
#include "ui/shell/ToolbarComboLists.h"

#include <algorithm>

// Builds the toolbar boxes' item lists and texts from plain arguments, touching no window or
// document. Each item pairs a text with a number, and callers identify an item by that number, so
// the numbers matter as much as the wording. The refill check works on the same pairs and compares
// a filled list with the current style names.
std::vector<TComboItem> ZoomListItems(TZoomView View) {
  std::vector<TComboItem> items;
  for (std::int32_t p : {500, 250, 200, 150, 100, 75, 50, 25, 10}) items.emplace_back(ZoomText(p), p);
  if (View == TZoomView::PrintLayout) {
    // Modes start at 65536, far above the largest percentage, 500, so the two kinds of object
    // cannot collide.
    items.emplace_back("Page Width", 1 << 16);
    items.emplace_back("Text Width", 2 << 16);
    items.emplace_back("Whole Pages", 3 << 16);
    items.emplace_back("Two Pages", 4 << 16);
  } else if (View == TZoomView::Draft) {
    items.emplace_back("Text Width", 2 << 16);
  }
  return items;
}

std::string ZoomText(std::int32_t Percent) { return std::to_string(Percent) + "%"; }

std::vector<TComboItem> OutlineLevelItems() {
  std::vector<TComboItem> items{{"Body text", 9}};
  for (std::int32_t level = 1; level <= 9; ++level) items.emplace_back("Level " + std::to_string(level), level - 1);
  return items;
}

std::string FontSizeText(std::int32_t HalfPoints) {
  std::string text = std::to_string(HalfPoints / 2);
  if (HalfPoints % 2 != 0) text += ".5";
  return text;
}

bool StyleListNeedsRefill(const std::vector<TComboItem>& Items, const std::vector<std::string>& StyleNames) {
  if (Items.size() != StyleNames.size()) return true;
  // Every style needs an item of its exact name carrying its index: look the
  // pairs up by index, then name.
  std::vector<const TComboItem*> byObject;
  byObject.reserve(Items.size());
  for (const TComboItem& item : Items) byObject.push_back(&item);
  auto less = [](const TComboItem* A, const TComboItem* B) {
    return A->second != B->second ? A->second < B->second : A->first < B->first;
  };
  std::sort(byObject.begin(), byObject.end(), less);
  // With equal sizes, finding each (name, index) pair proves the list matches. Renaming style 0
  // from "Title" to "Heading" keeps the count, but ("Heading", 0) is not found and the result is
  // true.
  for (std::size_t i = StyleNames.size(); i-- > 0;) {
    const TComboItem wanted{StyleNames[i], static_cast<std::int32_t>(i)};
    if (!std::binary_search(byObject.begin(), byObject.end(), &wanted, less)) return true;
  }
  return false;
}
