/*
 * Works out positions and colours for tables and the ruler, in twips and 0x00BBGGRR values. The
 * ruler and text colour functions ask the handlers in one shared services record for the user's
 * settings and fall back to defaults where none is installed; the comparisons depend on their
 * arguments alone. Spreading boundaries changes the row records in place, in a fixed order: unset
 * boundaries are filled in first, because the percentage scaling after it measures the table by
 * them. The widths applied are stored in each row, so a repeated call can skip finished rows.
 */
#include "document/model/TableGeometry.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <limits>

#include "core/containers/List.h"
#include "core/text/Units.h"

namespace {
constexpr std::int32_t autoColor = static_cast<std::int32_t>(0xFF000000u);
constexpr std::int32_t minSnapTolerance = 96;
constexpr std::int32_t rowTolerance = 3;

// Relative luminance of a 0x00BBGGRR colour, 0-255.
int luminance(std::int32_t c) {
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // The weights add up to 1000, so white gives 255. The top byte is ignored, so callers deal with
  // the automatic colour themselves.
  return (r * 299 + g * 587 + b * 114) / 1000;
}
}  // namespace

TTableGeometryServices& TableGeometryServices() {
  static TTableGeometryServices services;
  return services;
}

TRulerUnit GetRulerUnit(std::uint8_t Unit) {
  switch (Unit) {
    case muInch: return {1440, 8};
    case muPoint: return {240, 12};   // a number every 12 points
    case muPica: return {240, 1};     // one pica
    case muCentimetre: return {567, 4};
    default: return {567, 10};        // millimetres, numbered every centimetre
  }
}

std::int32_t SnapRulerPos(std::int32_t Pos, std::int32_t Current, const std::vector<std::int32_t>* Marks,
                          bool AltCheck) {
  auto& s = TableGeometryServices();
  if (AltCheck && s.IsAltDown && s.IsAltDown()) return Pos;
  const std::uint8_t unit = s.Measurements ? s.Measurements() : muCentimetre;
  const TRulerUnit u = GetRulerUnit(unit);
  // Snapping goes to half divisions: for inches 1440 / 8 * 0.5 = 90 twips, so a Pos of 100 goes to
  // grid position 90.
  const double step = static_cast<double>(u.StepTwips) / u.Divisions * 0.5;
  const auto grid = static_cast<std::int32_t>(std::lround(std::round(Pos / step) * step));
  std::int32_t result = Units100ToTwips(TwipsToUnits100(grid, unit), unit);
  std::int64_t tolerance = std::llabs(static_cast<std::int64_t>(Pos) - result);
  // With this minimum a mark can win over a closer grid line: in inches, Pos 100 lies 10 from the
  // grid but still goes to a mark at 150, since 50 is below 96.
  if (tolerance < minSnapTolerance) tolerance = minSnapTolerance;
  std::vector<std::int32_t> candidates;
  if (Marks) candidates = *Marks;
  candidates.push_back(Current);
  // Current is tested first, and a later candidate must be strictly nearer, so Current wins a tie.
  for (std::size_t i = candidates.size(); i > 0; --i) {
    const std::int32_t c = candidates[i - 1];
    if (c == BoundaryUnset) continue;
    const std::int64_t d = std::llabs(static_cast<std::int64_t>(Pos) - c);
    if (d < tolerance) {
      result = c;
      tolerance = d;
    }
  }
  return result;
}

std::int32_t DiffBeyondTolerance(std::int32_t A, std::int32_t B) {
  // The subtraction is done in 64 bits because values such as BoundaryUnset would overflow 32.
  const std::int64_t d = static_cast<std::int64_t>(A) - B;
  return d > rowTolerance || d < -rowTolerance ? static_cast<std::int32_t>(d) : 0;
}

bool IsNearlyEqual(std::int32_t A, std::int32_t B) { return std::llabs(static_cast<std::int64_t>(A) - B) < 4; }

std::int32_t SnapToNearlyEqual(std::int32_t Value, const std::vector<std::int32_t>& List) {
  // The last match in the list wins, not the nearest: 101 against {100, 103} gives 103.
  for (std::size_t i = List.size(); i > 0; --i)
    if (IsNearlyEqual(List[i - 1], Value)) return List[i - 1];
  return Value;
}

void SpreadCellBoundaries(TList& Rows, std::int32_t Width, bool KeepIndents) {
  const std::int32_t count = Rows.Count;
  for (std::int32_t r = 0; r < count; ++r) {
    TTableRow& row = *Rows.Get<TTableRow>(r);
    const std::int32_t n = GetTableRowCellCount(row);
    bool unset = false;
    for (std::int32_t i = 0; i < n; ++i)
      if (GetTableCellRight(row, i) == BoundaryUnset) unset = true;
    if (!unset) continue;
    // One unset boundary makes the whole row even, replacing those already set. Width 9000 with
    // three cells and left edge 0 gives 3000, 6000 and 9000.
    for (std::int32_t i = 0; i < n; ++i)
      TableCellValue(row, i, tcRight) = GetTableRowLeft(row) + MulDiv(Width, i + 1, n);
    row.Values[trSpreadWidth] = Width;
    row.Values[trPercentWidth] = Width;
  }
  if (!KeepIndents && count > 0) {
    const TTableRow& lastRow = *Rows.Get<TTableRow>(count - 1);
    // The last row's percentage sets the target for the whole table; 5000 stands for the full
    // width, so 2500 of 9000 gives 4500.
    const std::int32_t percent = lastRow.Values[trPreferredWidth];
    if (percent > 0) {
      const std::int32_t target = MulDiv(Width, percent, 5000);
      std::int64_t b = std::numeric_limits<std::int64_t>::max(), c = 0;
      for (std::int32_t r = 0; r < count; ++r) b = std::min<std::int64_t>(b, GetTableRowLeft(*Rows.Get<TTableRow>(r)));
      // The extent is measured over all rows, from the leftmost edge, so that one factor keeps
      // columns aligned between rows.
      for (std::int32_t r = 0; r < count; ++r) {
        const TTableRow& row = *Rows.Get<TTableRow>(r);
        const std::int32_t n = GetTableRowCellCount(row);
        if (n > 0) c = std::max<std::int64_t>(c, static_cast<std::int64_t>(GetTableCellRight(row, n - 1)) - b);
      }
      if (c > 0) {
        auto scale = [&](std::int32_t& v) {
          const auto nv = static_cast<std::int32_t>(b + std::llround(static_cast<double>(v - b) * target / c));
          // Moves of up to 3 twips are dropped, so rounding does not shift boundaries that already
          // fit.
          if (std::llabs(static_cast<std::int64_t>(nv) - v) > rowTolerance) v = nv;
        };
        for (std::int32_t r = 0; r < count; ++r) {
          TTableRow& row = *Rows.Get<TTableRow>(r);
          const TTableRowValues& values = row.Values;
          // Rows without a preferred width keep their boundaries, and rows already at this target
          // are not scaled again.
          if (values[trPreferredWidth] <= 0 || values[trPercentWidth] == target) continue;
          scale(row.Values[trLeft]);
          for (std::int32_t i = 0; i < GetTableRowCellCount(row); ++i) scale(TableCellValue(row, i, tcRight));
          row.Values[trPercentWidth] = target;
        }
      }
    }
  }
  for (std::int32_t r = 0; r < count; ++r) {
    TTableRow& row = *Rows.Get<TTableRow>(r);
    // Set leaves an equal value alone and shares a changed shared record again, so fitted rows
    // stay compact.
    row.Values.Set(trSpreadWidth, Width);
    row.LayoutStale = 0;
  }
}

int CompareBorders(const TCellBorder& A, const TCellBorder& B, bool AFlag, bool BFlag) {
  const bool aUnset = A.Style == BoundaryUnset, bUnset = B.Style == BoundaryUnset;
  // A set border beats an unset one, even if its style is 255 (none).
  if (aUnset || bUnset) return aUnset && bUnset ? 0 : (bUnset ? 1 : -1);
  if (A.Style == B.Style) {
    if (A.Style == 255) return 0;
    if (A.Width != B.Width) return A.Width > B.Width ? 1 : -1;
    // At equal style and width, the flagged border gives way.
    if (AFlag != BFlag) return AFlag ? -1 : 1;
    if (A.Color == B.Color) return 0;
    // Automatic ranks below every real colour, so black (0) beats it; otherwise the larger number
    // wins.
    const std::int64_t ca = A.Color == autoColor ? -1 : A.Color;
    const std::int64_t cb = B.Color == autoColor ? -1 : B.Color;
    return ca > cb ? 1 : -1;
  }
  return A.Style == 1 ? 1 : -1;
}

std::int32_t ContrastTextColor(std::int32_t Color, std::int32_t Background) {
  auto& s = TableGeometryServices();
  if (Background == autoColor && s.CustomPageColor) Background = s.CustomPageColor();
  if (Background == autoColor) return Color;
  const int bg = luminance(Background);
  // Automatic text counts as black.
  const int fg = Color == autoColor ? 0 : luminance(Color);
  if (std::abs(fg - bg) >= 96) return Color;
  // Red text (76) on dark blue 0x800000 (14) differs by only 62, so it becomes white.
  return bg >= 128 ? 0x000000 : 0xFFFFFF;
}
