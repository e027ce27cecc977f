#pragma once
// The document's heading list: one item per heading paragraph of the main
// text, in document order, as the document map of the side pane shows it.
// Each document keeps its own list (GetDocMapItems), so that it remembers its
// collapsed branches, selection, current item and scroll position; the map's
// builder (ui/panels/DocMapUnit) replaces the list when the headings changed
// and carries that state over. Plain data: the map reads and writes the
// fields directly.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TPar;

// A rectangle in the map's content coordinates.
struct TDocMapRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TDocMapItem {
  // The heading's text with its list label, at most 128 UTF-16 units.
  std::u16string Text;
  std::int32_t ParIndex = 0;
  TPar* Par = nullptr;
  // The paragraph's content bytes when the list was built: a heading whose
  // content is unchanged keeps its collapsed and selected state.
  std::string ContentCopy;
  std::int32_t Level = 0;  // 0-8
  std::uint8_t Collapsed = 0;
  std::uint8_t Selected = 0;
  // Kept by the map: the text's rectangle of the last layout (visible items
  // only), the paragraphs a move-drag carries and the level a level-drag or
  // a promotion would give.
  TDocMapRect TextRect;
  std::int32_t BlockStart = 0;
  std::int32_t BlockCount = 0;
  std::int32_t NewLevel = 0;
};

class TDocMapItems {
 public:
  std::vector<TDocMapItem> Items;
  // The current item (-1 none), the horizontal scroll position in pixels and
  // the first row shown.
  std::int32_t Current = -1;
  std::int32_t HScroll = 0;
  std::int32_t TopRow = 0;

  std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }
  TDocMapItem& operator[](std::int32_t I) { return Items[static_cast<std::size_t>(I)]; }
  const TDocMapItem& operator[](std::int32_t I) const { return Items[static_cast<std::size_t>(I)]; }

  // The item of paragraph ParIndex: the last item at or before it whose
  // level is not above MaxLevel; -1 when none qualifies.
  std::int32_t FindCurrentItem(std::int32_t ParIndex, std::int32_t MaxLevel) const;
  // The last item of paragraph Par, -1 when none.
  std::int32_t IndexOfPar(const TPar* Par) const;
  std::int32_t SelectedCount() const;
};

// Clears the selected byte of every item.
void ClearDocMapItemMarks(TDocMapItems& Items);

// The heading list of a document (nil until first built), replaced as a
// whole (the old list is freed), and forgotten when the document closes.
TDocMapItems* GetDocMapItems(const TDoc& Doc);
void SetDocMapItems(const TDoc& Doc, std::unique_ptr<TDocMapItems> Items);
void ForgetDocMapItems(const TDoc& Doc);
