// The edit control's text and its line index.
#include "platform/controls/EditBuffer.h"

#include <algorithm>
#include <cstring>

// Finds the last line that starts at or before Pos; a Pos past the text gives the last line. mid
// is rounded up because lo = mid would otherwise repeat forever at lo = 0, hi = 1.
int TLineStarts::LineOf(int Pos) const {
  int lo = 0, hi = Count() - 1;
  while (lo < hi) {
    int mid = (lo + hi + 1) / 2;
    if (Start(mid) <= Pos) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// Starts after StepLine are stored without StepLength, a shift still owed to them. This pays it up
// to Line, which must not lie before StepLine while a shift is owed.
void TLineStarts::ApplyStepTo(int Line) {
  if (StepLength != 0)
    for (int i = StepLine + 1; i <= Line; ++i) Starts[i] += StepLength;
  StepLine = Line;
  if (StepLine >= Count() - 1) {
    StepLine = Count() - 1;
    StepLength = 0;
  }
}

// Moves the starts after Line by Delta, so repeated edits in one line just change StepLength. With
// StepLine 2 and StepLength 5, Shift(1, 3) takes 5 off start 2 and leaves StepLine 1 and
// StepLength 8.
void TLineStarts::Shift(int Line, int Delta) {
  if (StepLength == 0) {
    StepLine = Line;
  } else if (Line >= StepLine) {
    ApplyStepTo(Line);
  } else {
    // Take the step back to Line: the starts in between lose it again.
    for (int i = Line + 1; i <= StepLine; ++i) Starts[i] -= StepLength;
    StepLine = Line;
  }
  StepLength += Delta;
  if (StepLine >= Count() - 1) StepLength = 0;
}

void TLineStarts::Insert(int Line, int Pos) {
  if (StepLine < Line - 1) ApplyStepTo(Line - 1);
  if (Line <= StepLine) {
    Starts.insert(Starts.begin() + Line, Pos);
    ++StepLine;
  } else {
    // The new line falls in the part still owed the shift, so with StepLength 5 a start of 20 is
    // stored as 15.
    Starts.insert(Starts.begin() + Line, Pos - StepLength);
  }
}

void TLineStarts::Remove(int Line) {
  if (Line <= StepLine) --StepLine;
  Starts.erase(Starts.begin() + Line);
  if (StepLine >= Count() - 1) {
    ApplyStepTo(Count() - 1);
  }
}

void TLineStarts::Reset() {
  Starts.assign(1, 0);
  StepLine = 0;
  StepLength = 0;
}

std::u16string TEditBuffer::Range(int Pos, int Count) const {
  Pos = std::clamp(Pos, 0, Length());
  Count = std::clamp(Count, 0, Length() - Pos);
  std::u16string out;
  out.reserve(static_cast<std::size_t>(Count));
  int end = Pos + Count;
  if (Pos < GapStart) out.append(Buffer, static_cast<std::size_t>(Pos), static_cast<std::size_t>(std::min(end, GapStart) - Pos));
  if (end > GapStart) {
    // Text behind the gap lies GapLength further on: with GapStart 3 and GapLength 10, position 4
    // is read at 14.
    int from = std::max(Pos, GapStart);
    out.append(Buffer, static_cast<std::size_t>(from + GapLength), static_cast<std::size_t>(end - from));
  }
  return out;
}

void TEditBuffer::MoveGap(int Pos) {
  if (Pos == GapStart) return;
  char16_t* b = Buffer.data();
  if (Pos < GapStart) {
    std::memmove(b + Pos + GapLength, b + Pos, static_cast<std::size_t>(GapStart - Pos) * sizeof(char16_t));
  } else {
    std::memmove(b + GapStart, b + GapStart + GapLength, static_cast<std::size_t>(Pos - GapStart) * sizeof(char16_t));
  }
  GapStart = Pos;
}

void TEditBuffer::Reserve(int Extra) {
  if (GapLength >= Extra) return;
  const int length = Length();
  const int grow = std::max(Extra - GapLength, length / 2 + 64);
  // With the gap at the end, the characters added by resize simply extend it.
  MoveGap(length);
  Buffer.resize(Buffer.size() + static_cast<std::size_t>(grow));
  GapLength += grow;
}

void TEditBuffer::Insert(int Pos, std::u16string_view Text) {
  if (Text.empty()) return;
  Pos = std::clamp(Pos, 0, Length());
  const int n = static_cast<int>(Text.size());
  Reserve(n);
  MoveGap(Pos);
  std::memcpy(Buffer.data() + GapStart, Text.data(), Text.size() * sizeof(char16_t));
  GapStart += n;
  GapLength -= n;
  int line = Lines.LineOf(Pos);
  // The later lines move first, then the new ones are added: inserting "a\nb" at 5 adds a start at
  // 7.
  Lines.Shift(line, n);
  for (int k = 0; k < n; ++k)
    if (Text[static_cast<std::size_t>(k)] == u'\n') Lines.Insert(++line, Pos + k + 1);
}

void TEditBuffer::Delete(int Pos, int Count) {
  Pos = std::clamp(Pos, 0, Length());
  Count = std::clamp(Count, 0, Length() - Pos);
  if (Count == 0) return;
  const int first = Lines.LineOf(Pos), last = Lines.LineOf(Pos + Count);
  // Runs backwards so that the indexes still to be removed stay valid.
  for (int l = last; l > first; --l) Lines.Remove(l);
  Lines.Shift(first, -Count);
  MoveGap(Pos);
  // The deleted characters now follow the gap directly, so widening it swallows them.
  GapLength += Count;
}

void TEditBuffer::SetText(std::u16string_view Text) {
  Buffer.assign(Text.begin(), Text.end());
  GapStart = static_cast<int>(Buffer.size());
  GapLength = 0;
  Lines.Reset();
  int line = 0;
  for (std::size_t k = 0; k < Text.size(); ++k)
    if (Text[k] == u'\n') Lines.Insert(++line, static_cast<int>(k) + 1);
}

int TEditBuffer::LineEnd(int Line) const {
  if (Line + 1 >= LineCount()) return Length();
  int end = LineStart(Line + 1) - 1;  // the "\n"
  if (end > LineStart(Line) && At(end - 1) == u'\r') --end;
  return end;
}
