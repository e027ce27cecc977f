// Print paths, manual two-sided passes and booklet imposition.
#include "printing/PrintPlan.h"

#include <algorithm>

namespace {

// Rounds up, so 5 over 2 gives 3. The sum is taken in 64 bits so that a large A cannot overflow,
// and a divisor of zero or less gives 0.
std::int32_t divCeil(std::int32_t A, std::int32_t B) {
  return B > 0 ? static_cast<std::int32_t>((static_cast<std::int64_t>(A) + B - 1) / B) : 0;
}

constexpr std::int32_t NoSide = -1;  // the blank back of the last sheet

// The sides (0-based; fronts even, backs odd) of one pass of manual two-sided
// printing over Sides sides, in printing order. The blank back that an odd
// number of sides leaves belongs to the pass of the backs: first when that
// pass runs last to first, last when it runs first to last.
std::vector<std::int32_t> passSides(std::int32_t Sides, std::uint8_t TrayFlags, int Pass) {
  const std::uint8_t tray = TrayFlags & 3;
  // Tray values 0 and 1 print the fronts in pass 0, 2 and 3 the backs. The second pass always runs
  // last to first. For 5 sides, tray 0 gives 4 2 0, then blank 3 1; tray 2 gives 1 3 blank, then 4
  // 2 0.
  const bool fronts = tray < 2 ? Pass == 0 : Pass == 1;
  const bool ascending = Pass == 0 && (tray == 1 || tray == 2);
  std::vector<std::int32_t> sides;
  for (std::int32_t s = fronts ? 0 : 1; s < Sides; s += 2) sides.push_back(s);
  if (!ascending) std::reverse(sides.begin(), sides.end());
  if (!fronts && Sides % 2 == 1) {
    if (ascending) sides.push_back(NoSide);
    else sides.insert(sides.begin(), NoSide);
  }
  return sides;
}

// Turns one request into a flat list of steps; Build picks one method, which appends to P in
// printing order. R is only a reference, so the request must outlive the planner, and a second
// Build would append to the first one's steps.
class TPlanner {
 public:
  explicit TPlanner(const TPlanRequest& R) : R(R) {}
  TPrintPlan Build();

 private:
  const TPlanRequest& R;
  TPrintPlan P;
  void add(TPlanStep Step, std::int32_t Value = 0, std::int32_t Sheets = 0) { P.Items.push_back({Step, Value, Sheets}); }
  void cells(std::int32_t From, std::int32_t To) {
    for (std::int32_t i = From; i < To; ++i) add(TPlanStep::Cell, i);
  }
  void plain(bool JobPerCopy);
  void manualOnePerSide();
  void manualSeveral();
  void booklets();
};

// JobPerCopy matters only for collated output, where every copy after the first gets its own job.
// Uncollated output repeats each page in place within a single job.
void TPlanner::plain(bool JobPerCopy) {
  const std::int32_t n = R.PageCount;
  add(TPlanStep::StartJob);
  if (R.Collated) {
    for (std::int32_t c = 0; c < R.Copies; ++c) {
      if (c > 0 && JobPerCopy) {
        add(TPlanStep::FinishJob);
        add(TPlanStep::StartJob);
      }
      cells(0, n);
    }
  } else {
    for (std::int32_t i = 0; i < n; ++i)
      for (std::int32_t c = 0; c < R.Copies; ++c) add(TPlanStep::Cell, i);
  }
  add(TPlanStep::FinishJob);
}

void TPlanner::manualOnePerSide() {
  const std::int32_t n = R.PageCount;
  // A single page has no back, so it needs neither a prompt nor a second pass.
  if (n == 1) {
    add(TPlanStep::StartJob);
    for (std::int32_t c = 0; c < R.Copies; ++c) add(TPlanStep::Cell, 0);
    add(TPlanStep::FinishJob);
    return;
  }
  // The prompt counts sheets from TypedCopies, while the loops below repeat the sides Copies
  // times. 5 pages and 2 typed copies announce 6 sheets.
  const std::int32_t sheets = divCeil(n, 2) * R.TypedCopies;
  for (int pass = 0; pass < 2; ++pass) {
    add(TPlanStep::Prompt, pass, sheets);
    add(TPlanStep::StartJob);
    const std::vector<std::int32_t> sides = passSides(n, R.TrayFlags, pass);
    auto side = [&](std::int32_t S) {
      if (S == NoSide) add(TPlanStep::BlankSide);
      else add(TPlanStep::Cell, S);
    };
    // Both passes must repeat sides by the same scheme, or backs would land on the wrong fronts.
    // The blank side is repeated like any other for that reason.
    if (R.Collated) {
      for (std::int32_t c = 0; c < R.Copies; ++c)
        for (std::int32_t s : sides) side(s);
    } else {
      for (std::int32_t s : sides)
        for (std::int32_t c = 0; c < R.Copies; ++c) side(s);
    }
    add(TPlanStep::FinishJob);
  }
}

// Works on whole sides of pps cells and repeats the full pass for each copy; R.Collated is not
// consulted here.
void TPlanner::manualSeveral() {
  const std::int32_t n = R.PageCount, pps = R.PagesPerSheet;
  if (n <= pps) {
    add(TPlanStep::StartJob);
    for (std::int32_t c = 0; c < R.Copies; ++c) cells(0, n);
    add(TPlanStep::FinishJob);
    return;
  }
  const std::int32_t sheets = divCeil(n, 2 * pps) * R.TypedCopies;
  for (int pass = 0; pass < 2; ++pass) {
    add(TPlanStep::Prompt, pass, sheets);
    add(TPlanStep::StartJob);
    const std::vector<std::int32_t> sides = passSides(divCeil(n, pps), R.TrayFlags, pass);
    for (std::int32_t c = 0; c < R.Copies; ++c)
      for (std::int32_t s : sides) {
        if (s == NoSide) add(TPlanStep::BlankSide);
        else cells(s * pps, s * pps + pps);
      }
    add(TPlanStep::FinishJob);
  }
}

void TPlanner::booklets() {
  // A spread takes two neighbouring columns, so an odd column count is refused: the plan returns
  // with the flag set and no steps.
  if (R.Columns % 2 == 1) {
    P.RefusedLandscapeBooklet = true;
    return;
  }
  const std::int32_t pps = R.PagesPerSheet;
  const std::vector<std::int32_t> e = ImposeBooklets(R.PageCount, R.BookletSize, pps, R.Columns);
  P.CellCount = static_cast<std::int32_t>(e.size());
  const std::int32_t sides = P.CellCount / pps;
  auto side = [&](std::int32_t Q) {
    for (std::int32_t k = 0; k < pps; ++k) add(TPlanStep::Cell, e[static_cast<std::size_t>(Q * pps + k)]);
  };
  // One job can hold all the copies, because the imposition is padded to whole sheets: the number
  // of sides is even and each copy begins on an even side.
  if (R.Duplex == 1) {
    add(TPlanStep::StartJob);
    for (std::int32_t c = 0; c < R.Copies; ++c)
      for (std::int32_t q = 0; q < sides; ++q) {
        if (q % 2 == 0) add(TPlanStep::CutLines);
        side(q);
      }
    add(TPlanStep::FinishJob);
    return;
  }
  // The lone page goes into the second cell, the place imposition gives page 0 on the outermost
  // spread, and no prompt is needed.
  if (R.PageCount == 1) {
    add(TPlanStep::StartJob);
    for (std::int32_t c = 0; c < R.Copies; ++c) {
      add(TPlanStep::SkipCell);
      add(TPlanStep::Cell, 0);
    }
    add(TPlanStep::FinishJob);
    return;
  }
  const std::int32_t sheets = P.CellCount / (2 * pps) * R.TypedCopies;
  for (int pass = 0; pass < 2; ++pass) {
    add(TPlanStep::Prompt, pass, sheets);
    add(TPlanStep::StartJob);
    // The even number of sides means passSides never returns NoSide here, which side() could not
    // handle as an index.
    const std::vector<std::int32_t> order = passSides(sides, R.TrayFlags, pass);
    for (std::int32_t c = 0; c < R.Copies; ++c)
      for (std::int32_t q : order) {
        if (pass == 1) add(TPlanStep::CutLines);
        side(q);
      }
    add(TPlanStep::FinishJob);
  }
}

TPrintPlan TPlanner::Build() {
  P.Path = ChoosePrintPath(R.Duplex, R.TwoSided, R.Booklets, R.PagesPerSheet);
  P.CellCount = R.PageCount;
  // An empty request still reports its path, but has no steps.
  if (R.PageCount <= 0) return P;
  switch (P.Path) {
    case TPrintPath::Plain: plain(false); break;
    case TPrintPath::DuplexCopies: plain(true); break;
    case TPrintPath::ManualOnePerSide: manualOnePerSide(); break;
    case TPrintPath::ManualSeveral: manualSeveral(); break;
    case TPrintPath::Booklets: booklets(); break;
  }
  return P;
}

}  // namespace

// The order of the tests matters: booklets win over Duplex, so booklets() tests Duplex itself, and
// Duplex 1 wins over the manual passes. Booklets without TwoSided has no effect.
TPrintPath ChoosePrintPath(std::uint8_t Duplex, bool TwoSided, bool Booklets, std::int32_t PagesPerSheet) {
  if (TwoSided && Booklets) return TPrintPath::Booklets;
  if (Duplex == 1) return TPrintPath::DuplexCopies;
  if (TwoSided) return PagesPerSheet > 1 ? TPrintPath::ManualSeveral : TPrintPath::ManualOnePerSide;
  return TPrintPath::Plain;
}

TPrintPlan BuildPrintPlan(const TPlanRequest& Request) { return TPlanner(Request).Build(); }

// K is the 0-based booklet. Every booklet but the last is full; the last is rounded up to a
// multiple of 4, as a folded sheet carries four pages. With N 21 and size 16 the counts are 16, 8,
// then 0 past the end.
std::int32_t GetBookletPageCount(std::int32_t K, std::int32_t N, std::int32_t BookletSize) {
  if (BookletSize <= 0) return 0;
  const std::int64_t base = static_cast<std::int64_t>(BookletSize) * K;
  const std::int64_t rest = N - base;
  if (rest > BookletSize) return BookletSize;
  return static_cast<std::int32_t>(std::max<std::int64_t>(0, (rest + 3) / 4 * 4));
}

// Returns the page for each cell, side by side. Rounding up a booklet can yield numbers of N or
// more, which are kept as they are; BlankCell marks only the padding added after the last booklet.
std::vector<std::int32_t> ImposeBooklets(std::int32_t N, std::int32_t BookletSize, std::int32_t PagesPerSheet,
                                         std::int32_t Columns) {
  std::vector<std::int32_t> a;
  if (N <= 0 || BookletSize <= 0 || PagesPerSheet < 2) return a;
  // 1. The spreads of every booklet, outermost first, front and back in turn.
  const std::int32_t booklets = divCeil(N, BookletSize);
  std::int64_t total = 0;
  for (std::int32_t k = 0; k < booklets; ++k) {
    const std::int32_t s = GetBookletPageCount(k, N, BookletSize);
    const std::int64_t base = static_cast<std::int64_t>(BookletSize) * k;
    total += s;
    for (std::int32_t i = 0; i < s / 2; ++i) {
      const auto outer = static_cast<std::int32_t>(base + s - 1 - i), inner = static_cast<std::int32_t>(base + i);
      // Even spreads are fronts with the outer page on the left, odd ones backs with it on the
      // right. For 8 pages the pairs are 7 0, 1 6, 5 2, 3 4.
      a.push_back(i % 2 == 0 ? outer : inner);
      a.push_back(i % 2 == 0 ? inner : outer);
    }
  }
  // 2.
  while (a.size() % static_cast<std::size_t>(2 * PagesPerSheet) != 0) a.push_back(BlankCell);
  // 3. Several spreads a side: the stack is cut into as many piles; backs
  // mirror the spreads within their row.
  const std::int32_t spreads = PagesPerSheet / 2;
  // t is the length of one pile in entries of a, rounded up to 4 because a sheet uses two entries
  // on each face. 12 entries in 2 piles give 6, then 8.
  std::int64_t t = (total + spreads - 1) / spreads;
  t = std::max<std::int64_t>(t, 4);
  t = (t + 3) / 4 * 4;
  const std::int32_t h = std::max(1, Columns / 2);
  const std::int32_t sides = static_cast<std::int32_t>(a.size()) / PagesPerSheet;
  std::vector<std::int32_t> e;
  e.reserve(a.size());
  auto at = [&](std::int64_t I) { return I < static_cast<std::int64_t>(a.size()) ? a[static_cast<std::size_t>(I)] : BlankCell; };
  for (std::int32_t q = 0; q < sides; ++q)
    for (std::int32_t i = 0; i < spreads; ++i) {
      // On backs the spread's position is reversed within its row of h, so it lies behind its own
      // front when the sheet is turned. With h 2, positions 0 1 2 3 become 1 0 3 2.
      const std::int32_t m = q % 2 == 0 ? i : i - i % h + (h - 1 - i % h);
      // Each side advances two entries down its pile, and pile m begins at m * t. With 8 pages, 4
      // a side and 4 columns, the front is 7 0 5 2 and the back 3 4 1 6.
      const std::int64_t start = 2 * static_cast<std::int64_t>(q) + m * t;
      e.push_back(at(start));
      e.push_back(at(start + 1));
    }
  return e;
}
