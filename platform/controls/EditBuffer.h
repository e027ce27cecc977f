#pragma once
// The text of an edit control: UTF-16 units in a gap buffer, with an index
// of line starts that insertions and deletions keep up to date without
// rescanning the text. A line ends at "\n" (a "\r" before it belongs to the
// break, not to the line). Positions count UTF-16 units from 0.
#include <string>
#include <string_view>
#include <vector>

// Starts of lines. Like a partitioning with a pending step: the starts after
// StepLine still lack StepLength, which is added lazily as lookups reach
// them, so typing in a long text shifts nothing at once.
class TLineStarts {
 public:
  TLineStarts() { Starts.push_back(0); }
  int Count() const { return static_cast<int>(Starts.size()); }
  int Start(int Line) const { return Line > StepLine ? Starts[Line] + StepLength : Starts[Line]; }
  // The line holding Pos (the last line whose start is at or before it).
  int LineOf(int Pos) const;
  // The text after the start of Line grew (or shrank) by Delta.
  void Shift(int Line, int Delta);
  // A new line starting at Pos becomes line Line.
  void Insert(int Line, int Pos);
  void Remove(int Line);
  void Reset();

 private:
  void ApplyStepTo(int Line);
  std::vector<int> Starts;
  int StepLine = 0;
  int StepLength = 0;
};

class TEditBuffer {
 public:
  int Length() const { return static_cast<int>(Buffer.size()) - GapLength; }
  char16_t At(int Pos) const { return Pos < GapStart ? Buffer[Pos] : Buffer[Pos + GapLength]; }
  std::u16string Range(int Pos, int Count) const;
  std::u16string Text() const { return Range(0, Length()); }

  void Insert(int Pos, std::u16string_view Text);
  void Delete(int Pos, int Count);
  void SetText(std::u16string_view Text);

  int LineCount() const { return Lines.Count(); }
  int LineStart(int Line) const { return Lines.Start(Line); }
  // The end of a line's text, before its break.
  int LineEnd(int Line) const;
  int LineOf(int Pos) const { return Lines.LineOf(Pos); }

 private:
  void MoveGap(int Pos);
  void Reserve(int Extra);
  std::u16string Buffer;
  int GapStart = 0;
  int GapLength = 0;
  TLineStarts Lines;
};
