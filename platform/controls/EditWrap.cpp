// Word wrapping of the edit: greedy, at the last blank that fits; blanks at
// a break stay at the end of the line before it (past the edge); a word
// wider than the line is cut where it stops fitting, never inside a
// surrogate pair.
#include "platform/controls/EditWrap.h"

#include <algorithm>

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Each pass of the loop takes one shown line: k runs to the first unit that no longer fits, then a
// break is chosen at or before it. With every unit 10 wide, "ab cd ef" at Width 40 stops at k = 4,
// inside "cd", and goes back to the blank, so it breaks at 3 and then at 6, giving {3, 6}.
std::vector<int> TEditWrap::Breaks(const std::u16string& Line, int Width, const TMeasure& Measure) {
  std::vector<int> breaks;
  const int n = static_cast<int>(Line.size());
  if (n == 0) return breaks;
  std::vector<int> x;
  Measure(Line, x);
  // A width of zero or less, as in an edit not yet laid out, counts as one pixel.
  Width = std::max(1, Width);
  int from = 0;
  while (from < n) {
    // The units from `from` that fit: up to k (exclusive).
    int k = from;
    while (k < n && x[static_cast<std::size_t>(k) + 1] - x[static_cast<std::size_t>(from)] <= Width) ++k;
    if (k >= n) break;
    int at = -1;
    if (isBlank(Line[static_cast<std::size_t>(k)])) {
      at = k;  // the blanks that do not fit hang past the edge
    } else {
      // j is the offset just after a blank, so the word that did not fit moves whole to the next
      // shown line.
      for (int j = k; j > from; --j)
        if (isBlank(Line[static_cast<std::size_t>(j) - 1])) {
          at = j;
          break;
        }
    }
    if (at >= 0) {
      while (at < n && isBlank(Line[static_cast<std::size_t>(at)])) ++at;
    } else {
      // At least one unit is taken even when none fits; otherwise `from` would stand still and the
      // loop would never end.
      at = std::max(k, from + 1);
      if (at < n && isLowSurrogate(Line[static_cast<std::size_t>(at)]) && at - 1 > from) --at;
    }
    // Blanks that reach the end of the text line hang there and do not start an empty shown line.
    if (at >= n) break;
    breaks.push_back(at);
    from = at;
  }
  return breaks;
}

void TEditWrap::Rebuild(const TEditBuffer& Text, int Width, const TMeasure& Measure) {
  LineBreaks.assign(static_cast<std::size_t>(Text.LineCount()), {});
  for (int line = 0; line < Text.LineCount(); ++line) {
    const int start = Text.LineStart(line);
    LineBreaks[static_cast<std::size_t>(line)] = Breaks(Text.Range(start, Text.LineEnd(line) - start), Width, Measure);
  }
  First.assign(LineBreaks.size() + 1, 0);
  Recount(0);
}

void TEditWrap::Replace(const TEditBuffer& Text, int FirstLine, int OldLast, int NewLast, int Width,
                        const TMeasure& Measure) {
  if (LineBreaks.empty() || FirstLine < 0 || OldLast >= static_cast<int>(LineBreaks.size())) {
    Rebuild(Text, Width, Measure);
    return;
  }
  // The new lines are wrapped before the old entries go, and both steps use the line numbers of
  // the changed Text.
  std::vector<std::vector<int>> fresh;
  for (int line = FirstLine; line <= NewLast; ++line) {
    const int start = Text.LineStart(line);
    fresh.push_back(Breaks(Text.Range(start, Text.LineEnd(line) - start), Width, Measure));
  }
  LineBreaks.erase(LineBreaks.begin() + FirstLine, LineBreaks.begin() + OldLast + 1);
  LineBreaks.insert(LineBreaks.begin() + FirstLine, std::make_move_iterator(fresh.begin()),
                    std::make_move_iterator(fresh.end()));
  First.resize(LineBreaks.size() + 1);
  // Lines before FirstLine kept their breaks, so First[FirstLine] still holds and the counting can
  // go on from there.
  Recount(FirstLine);
}

// Needs First[From] to be right already. Lines with 0, 2 and 1 breaks give First = {0, 1, 4, 6}.
void TEditWrap::Recount(int From) {
  for (std::size_t i = static_cast<std::size_t>(From); i < LineBreaks.size(); ++i)
    First[i + 1] = First[i] + 1 + static_cast<int>(LineBreaks[i].size());
}

// Needs at least one wrapped line, which Start and End check first. With First = {0, 1, 4, 6},
// Shown 3 gives TextLine 1 and Part 2.
void TEditWrap::Locate(int Shown, int& TextLine, int& Part) const {
  Shown = std::clamp(Shown, 0, Count() - 1);
  // The last text line whose first shown line is at or before Shown.
  auto it = std::upper_bound(First.begin(), First.end() - 1, Shown);
  TextLine = static_cast<int>(it - First.begin()) - 1;
  Part = Shown - First[static_cast<std::size_t>(TextLine)];
}

int TEditWrap::Start(const TEditBuffer& Text, int Shown) const {
  if (LineBreaks.empty()) return 0;
  int line = 0, part = 0;
  Locate(Shown, line, part);
  const int start = Text.LineStart(line);
  return part == 0 ? start : start + LineBreaks[static_cast<std::size_t>(line)][static_cast<std::size_t>(part) - 1];
}

// Within a text line the end of one part is the start of the next, hanging blanks included.
int TEditWrap::End(const TEditBuffer& Text, int Shown) const {
  if (LineBreaks.empty()) return Text.Length();
  int line = 0, part = 0;
  Locate(Shown, line, part);
  const std::vector<int>& b = LineBreaks[static_cast<std::size_t>(line)];
  return part < static_cast<int>(b.size()) ? Text.LineStart(line) + b[static_cast<std::size_t>(part)] : Text.LineEnd(line);
}

// A position exactly at a break belongs to the shown line that begins there, since upper_bound
// passes over equal offsets.
int TEditWrap::LineOf(const TEditBuffer& Text, int Pos) const {
  if (LineBreaks.empty()) return 0;
  const int line = std::min(Text.LineOf(Pos), static_cast<int>(LineBreaks.size()) - 1);
  const std::vector<int>& b = LineBreaks[static_cast<std::size_t>(line)];
  const int part = static_cast<int>(std::upper_bound(b.begin(), b.end(), Pos - Text.LineStart(line)) - b.begin());
  return First[static_cast<std::size_t>(line)] + part;
}
