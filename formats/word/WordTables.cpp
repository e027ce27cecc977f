// Table rows in the Word 97 writer: the modifiers that follow the property
// list of a row's end mark (cell boundaries, borders, merges, heights,
// alignment, backgrounds and paddings).
#include <algorithm>

#include "core/text/Units.h"
#include "document/model/Doc.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"
#include "formats/word/WordWriterState.h"

namespace {


// Auto is index 0. Other colours get the nearest palette entry, which may be an approximation;
// BuildRowModifiers then adds the exact border colours in modifiers of their own.
std::int32_t icoOf(std::int32_t Color) { return Color == AutoColor ? 0 : NearestHighlightColorIndex(Color, FormatUnset); }

bool isPaletteColor(std::int32_t Color) {
  if (Color == AutoColor || Color == 0) return true;
  for (int i = 1; i <= 16; ++i)
    if (HighlightPalette[i] == Color) return true;
  return false;
}

// Packs a border into 32 bits: width in the lowest byte, type in the next, colour index in the
// third. The width goes from twentieths to eighths of a point and is capped at 255: width 15,
// style 1 and auto colour give 6 + 256 = 262. Style 255 yields all ones; no width with style 0
// yields 0.
std::uint32_t brcOf(std::int32_t Width, std::int32_t Style, std::int32_t Color) {
  if (Style == 255) return 0xFFFFFFFF;
  if (Width == 0 && Style == 0) return 0;
  // Styles 26 and 27 are written here as types 14 and 15; their own numbers follow under 0xD662.
  const std::int32_t type = Style == 26 ? 14 : Style == 27 ? 15 : Style;
  return static_cast<std::uint32_t>(std::clamp(Width * 8 / 20, 0, 255)) | static_cast<std::uint32_t>(type & 0xFF) << 8 |
         static_cast<std::uint32_t>(icoOf(Color) & 0xFF) << 16;
}

}  // namespace

// Returns Row itself when nothing has to be cut, otherwise PartRow, a single buffer that the next
// cut row overwrites, so the result must be used before the next call.
const TTableRow& TWordWriter::WrittenRow(const TTableRow& Row, std::int32_t Par) {
  if (Story != wwMain) return Row;
  TFragment rr;
  GetRowRange(Doc, Par, rr);
  TFragment table;
  GetTableRange(Doc, Par, table);
  const bool wholeTable =
      CompareTextPos(Range.StartPos, table.StartPos) <= 0 && CompareTextPos(table.EndPos, Range.EndPos) <= 0;
  const std::int32_t count = GetTableRowCellCount(Row);
  std::int32_t first = 0, last = count - 1;
  // Starting in the row's first paragraph keeps cell 0, and ending in its row-end paragraph keeps
  // the last cell, which is why these tests are strict on that side.
  if (Range.StartPos.Par > rr.StartPos.Par && Range.StartPos.Par <= rr.EndPos.Par)
    first = GetCellNumber(Doc, Range.StartPos.Par);
  if (Range.EndPos.Par >= rr.StartPos.Par && Range.EndPos.Par < rr.EndPos.Par)
    last = GetCellNumber(Doc, Range.EndPos.Par);
  // The inner max keeps the bounds of clamp in order for a row without cells. Using first as the
  // lower bound for last leaves at least one cell.
  first = std::clamp(first, 0, std::max(0, count - 1));
  last = std::clamp(last, first, std::max(0, count - 1));
  const bool dropWidth = !wholeTable && Row.Values[trWidthUnit] == 2 && Row.Values[trPreferredWidth] > 0;
  if ((first == 0 && last == count - 1 && !dropWidth) || count == 0) return Row;
  if (!PartRow) PartRow = std::make_unique<TTableRow>();
  TTableRow& part = *PartRow;
  part.Values = Row.Values;
  // Zero fails the test for a positive width in BuildRowModifiers, which then leaves out 0xF614.
  if (dropWidth) part.Values[trPreferredWidth] = 0;
  // The first written cell starts at the row's left edge.
  const std::int32_t left = Row.Values[trLeft];
  // With the left edge at -100 and cell ends at 900, 1900 and 2900, starting at cell 1 gives a
  // shift of 1000: the ends become 900 and 1900 and the left edge stays.
  const std::int32_t shift = first > 0 ? GetTableCellRight(Row, first - 1) - left : 0;
  for (std::int32_t i = first; i <= last; ++i)
    for (int item = 0; item < trCellSize; ++item)
      TableCellValue(part, i - first, item) = TableCellValue(Row, i, item);
  // The unset marker must stay as it is; subtracting would turn it into an ordinary position.
  for (std::int32_t i = 0; i <= last - first; ++i)
    if (TableCellValue(part, i, tcRight) != BoundaryUnset) TableCellValue(part, i, tcRight) -= shift;
  part.Values[trCellCount] = last - first + 1;
  return part;
}

std::int32_t TWordWriter::TableWidthIndent(std::int32_t Par, const TTableRow& Row) const {
  // A row's indent: its left edge and its first cell's own left padding, or
  // the row's default one.
  auto indent = [](const TTableRow& R) {
    // The cell's own padding goes before the row's. A left edge of -108 with a padding of 108
    // gives an indent of 0.
    const std::int32_t own = GetTableRowCellCount(R) > 0 ? TableCellValue(R, 0, tcPadLeft) : FormatUnset;
    return R.Values[trLeft] + (own != FormatUnset ? own : R.Values[trPadLeft]);
  };
  const TTableRow* original = GetTableRow(Doc, Par);
  if (!original) return indent(Row);
  // The rows are written shifted as this one is.
  const std::int32_t shift = Row.Values[trLeft] - original->Values[trLeft];
  TFragment range;
  const TList& rows = GetCachedTableRows(Doc, Par, range);
  std::int32_t smallest = indent(Row);
  for (std::int32_t i = 0; i < rows.Count; ++i)
    if (const auto* r = rows.Get<TTableRow>(i)) smallest = std::min(smallest, indent(*r) + shift);
  return smallest;
}

void TWordWriter::BuildRowModifiers(const TTableRow& Row, std::int32_t WidthIndent, std::string& Out) const {
  TWordOut o{Out};
  const auto& v = Row.Values;
  const std::int32_t n = std::clamp(GetTableRowCellCount(Row), 0, MaxRowCells);
  auto cell = [&](std::int32_t i, int item) { return TableCellValue(Row, i, item); };
  auto border = [&](std::int32_t i, int side, int item) { return cell(i, tcBorders + side * BorderRecordSize + item); };
  o.U16(0x2417);  // the row's end
  o.U8(1);
  o.U16(0x9602);
  o.U16(static_cast<std::uint32_t>(v[trPadLeft]));
  // Boundaries and cell descriptions; the file keeps borders top, left,
  // bottom, right (ours are left, top, right, bottom).
  o.U16(0xD608);
  // The length counts the bytes after it, and one more.
  o.U16(static_cast<std::uint32_t>(22 * n + 4));
  o.U8(static_cast<std::uint32_t>(n));
  o.U16(static_cast<std::uint32_t>(v[trLeft]));
  for (std::int32_t i = 0; i < n; ++i) o.U16(static_cast<std::uint32_t>(cell(i, tcRight)));
  static constexpr int fileSides[4] = {1, 0, 3, 2};
  bool specialStyles = false, otherColors = false, backgrounds = false;
  std::int32_t lastBackground = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t merge = cell(i, tcMerge);
    const std::uint32_t flags = static_cast<std::uint32_t>(std::clamp(cell(i, tcVertAlign), 0, 2)) * 128 +
                                (merge == cmMergedFirst ? 64 : 0) + (merge == cmMergedContinue ? 32 : 0) +
                                (cell(i, tcRelativeWidth) == 1 ? 16384 : 0);
    o.U16(flags);
    o.U16(0);
    for (const int side : fileSides) {
      const std::int32_t style = border(i, side, brStyle);
      o.U32(brcOf(border(i, side, brWidth), style, border(i, side, brColor)));
      // A packed border cannot carry styles 26 and 27 or the exact value of a colour outside the
      // palette. One such border in the row is enough to have the whole list of styles or colours
      // follow later.
      specialStyles = specialStyles || style == 26 || style == 27;
      otherColors = otherColors || !isPaletteColor(border(i, side, brColor));
    }
    // The background lists stop at the last shaded cell. With cells 0 and 2 of five shaded they
    // have three entries, cell 1 among them as unshaded.
    if (cell(i, tcBackground) != AutoColor && cell(i, tcBackground) != FormatUnset) lastBackground = i;
  }
  backgrounds = lastBackground >= 0;
  o.U16(0x9407);
  o.U16(static_cast<std::uint32_t>(v[trHeight]));
  if (v[trWidthUnit] == 2 && v[trPreferredWidth] > 0) {
    o.U16(0xF614);
    o.U8(2);
    o.U16(static_cast<std::uint32_t>(v[trPreferredWidth]));
  }
  if (v[trKeepTogether] == 1) {
    o.U16(0x3403);
    o.U8(1);
  }
  if (v[trHeaderRow] == 1) {
    o.U16(0x3404);
    o.U8(1);
  }
  o.U16(0x5400);
  o.U16(static_cast<std::uint32_t>(v[trAlignment]));
  o.U16(0x548A);
  o.U8(static_cast<std::uint32_t>(v[trAlignment]));
  if (backgrounds) {
    o.U16(0xD609);
    o.U8(static_cast<std::uint32_t>(2 * (lastBackground + 1)));
    for (std::int32_t i = 0; i <= lastBackground; ++i) {
      const std::int32_t bg = cell(i, tcBackground);
      // The palette index of the background sits above the low five bits: index 7 gives 224. It is
      // the nearest colour; 0xD612 and 0xD670 below carry the exact one.
      o.U16(static_cast<std::uint32_t>(bg == AutoColor || bg == FormatUnset ? 0 : NearestHighlightColorIndex(bg, 0xFFFFFF)) * 32);
    }
  }
  if (v[trBackground] != AutoColor && v[trBackground] != FormatUnset) {
    o.U16(0xD660);
    o.U8(10);
    o.U32(static_cast<std::uint32_t>(AutoColor));
    o.U32(static_cast<std::uint32_t>(v[trBackground]));
    o.U16(0);
  }
  // Paddings of single cells; sides 1 top, 2 left, 4 bottom, 8 right.
  static constexpr std::pair<int, int> paddings[4] = {{tcPadTop, 1}, {tcPadLeft, 2}, {tcPadBottom, 4}, {tcPadRight, 8}};
  for (std::int32_t i = 0; i < n; ++i)
    for (const auto& [item, side] : paddings) {
      const std::int32_t value = cell(i, item);
      if (value == FormatUnset) continue;
      // Six bytes follow: the cells from i up to but not including i + 1, the side, the unit and
      // the value. A left padding of 100 in cell 2 is written as 6, 2, 3, 2, 3, 100.
      o.U16(0xD632);
      o.U8(6);
      o.U8(static_cast<std::uint32_t>(i));
      o.U8(static_cast<std::uint32_t>(i + 1));
      o.U8(static_cast<std::uint32_t>(side));
      o.U8(3);
      o.U16(static_cast<std::uint32_t>(value));
    }
  // The row's default paddings (the left one also as the gap above).
  static constexpr std::pair<int, int> defaults[4] = {{trPadTop, 1}, {trPadLeft, 2}, {trPadBottom, 4}, {trPadRight, 8}};
  // One side that is not zero writes all four, zeros included; four zeros write nothing.
  const bool anyDefault = v[trPadTop] || v[trPadLeft] || v[trPadBottom] || v[trPadRight];
  for (const auto& [item, side] : defaults) {
    if (!anyDefault) break;
    o.U16(0xD634);
    o.U8(6);
    o.U8(0);
    o.U8(1);
    o.U8(static_cast<std::uint32_t>(side));
    o.U8(3);
    o.U16(static_cast<std::uint32_t>(v[item]));
  }
  o.U16(0xF661);  // the table's indent, in twips
  o.U8(3);
  o.U16(static_cast<std::uint32_t>(WidthIndent));
  // Styles go cell by cell, four bytes each in the file's order of sides, so 26 and 27 appear
  // under their own numbers.
  if (specialStyles) {
    o.U16(0xD662);
    o.U8(static_cast<std::uint32_t>(4 * n));
    for (std::int32_t i = 0; i < n; ++i)
      for (const int side : fileSides) o.U8(static_cast<std::uint32_t>(border(i, side, brStyle)));
  }
  // Colours go side by side instead: one modifier per side with a colour for each cell. k picks
  // the code and the side together, so codes and fileSides must keep the same order. An unset
  // colour is written as auto.
  if (otherColors) {
    static constexpr std::uint16_t codes[4] = {0xD61A, 0xD61B, 0xD61C, 0xD61D};
    for (int k = 0; k < 4; ++k) {
      o.U16(codes[k]);
      o.U8(static_cast<std::uint32_t>(4 * n));
      for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t c = border(i, fileSides[k], brColor);
        o.U32(static_cast<std::uint32_t>(c == FormatUnset ? AutoColor : c));
      }
    }
  }
  if (backgrounds) {
    for (const std::uint16_t code : {std::uint16_t(0xD612), std::uint16_t(0xD670)}) {
      o.U16(code);
      o.U8(static_cast<std::uint32_t>(10 * (lastBackground + 1)));
      for (std::int32_t i = 0; i <= lastBackground; ++i) {
        const std::int32_t bg = cell(i, tcBackground);
        o.U32(static_cast<std::uint32_t>(AutoColor));
        o.U32(static_cast<std::uint32_t>(bg == FormatUnset ? AutoColor : bg));
        o.U16(0);
      }
    }
  }
}
