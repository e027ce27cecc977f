#pragma once
// TEditWrap: where a word-wrapping edit breaks its lines. For every line of
// the text (up to its break) it keeps the offsets at which further shown
// lines begin, and the number of shown lines before it, so that a change
// re-wraps only the text lines it touched.
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/EditBuffer.h"

class TEditWrap {
 public:
  // Widths of a text: Offsets gets the x of every unit boundary (size =
  // length + 1), in pixels from the start of the text.
  using TMeasure = std::function<void(const std::u16string& Text, std::vector<int>& Offsets)>;

  // Wraps every line of Text to Width pixels.
  void Rebuild(const TEditBuffer& Text, int Width, const TMeasure& Measure);
  // Text lines First..OldLast became First..NewLast: re-wraps those.
  void Replace(const TEditBuffer& Text, int First, int OldLast, int NewLast, int Width, const TMeasure& Measure);
  // Where a line of Text breaks, as offsets from its start (none when it fits).
  static std::vector<int> Breaks(const std::u16string& Line, int Width, const TMeasure& Measure);

  // Shown lines.
  int Count() const { return First.empty() ? 1 : First.back(); }
  int Start(const TEditBuffer& Text, int Shown) const;
  int End(const TEditBuffer& Text, int Shown) const;
  int LineOf(const TEditBuffer& Text, int Pos) const;

 private:
  // The text line of a shown line, and which of its shown lines it is.
  void Locate(int Shown, int& TextLine, int& Part) const;
  void Recount(int From);
  std::vector<std::vector<int>> LineBreaks;  // per text line
  std::vector<int> First;                    // shown lines before each text line; one more entry: the total
};
