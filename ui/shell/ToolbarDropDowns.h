#pragma once
// The arithmetic of the toolbar drop-downs, apart from any window: what the
// zoom and font-size boxes read from typed text, how a long menu is split
// into columns, and the items of the keyboard-layout menu.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a typed number came to.
enum class TNumberCheck : std::uint8_t { Ok, Empty, Invalid, OutOfRange };
struct TTypedNumber {
  TNumberCheck Check = TNumberCheck::Invalid;
  std::int32_t Value = 0;
};

constexpr std::int32_t MinToolbarZoom = 10, MaxToolbarZoom = 500;
constexpr std::int32_t MinToolbarHalfPoints = 2, MaxToolbarHalfPoints = 2000;

// The zoom box's text: trailing blanks and "%" signs dropped, then a whole
// number of percent in 10 .. 500.
TTypedNumber ReadZoomText(std::string_view Text);
// The font-size box's text in half points (2 .. 2000): one decimal in tenths
// of a point after the locale's separator (else "," else "."), further
// decimals cut, rounded to the nearest half point. A text without any digit
// is Empty.
TTypedNumber ReadFontSizeText(std::string_view Text, std::string_view LocaleSeparator);

// A menu of Count items of ItemHeight pixels (already scaled) arranged in
// columns when Space pixels (scaled margin included) fit fewer rows: at most
// 12 rows; FirstOfColumn lists the indices that start a new column.
struct TMenuColumns {
  std::int32_t Columns = 1;
  std::int32_t Rows = 0;
  std::vector<std::int32_t> FirstOfColumn;
};
TMenuColumns ComputeMenuColumns(std::int32_t Count, std::int32_t Space, std::int32_t Margin,
                                std::int32_t ItemHeight);

// One item of the keyboard-layout menu: "%s >>> %s" with the source and the
// target layout's names, Tag = target + 256 x source.
struct TLayoutPairItem {
  std::string Caption;
  std::int32_t Tag = 0;
  std::int32_t Source = 0, Target = 0;
  bool SeparatorBefore = false;
  bool Default = false;
  bool StartsColumn = false;
};
// Every ordered pair of different layouts, grouped by source; empty below two
// layouts. The default pair turns the active layout into the one before it.
std::vector<TLayoutPairItem> LayoutPairItems(const std::vector<std::string>& Names, std::int32_t Active);

// A quick-table file as the cache of its previews knows it.
struct TQuickTableFile {
  std::string Path;
  std::int64_t Modified = 0;  // full modification time, nanoseconds
  std::uint64_t Size = 0;
  bool operator==(const TQuickTableFile&) const = default;
};
// The quick-table files under Folder ("*.rtf", "*.doc", "*.docx", with
// subfolders), sorted by path.
std::vector<TQuickTableFile> ListQuickTableFiles(const std::string& Folder);
