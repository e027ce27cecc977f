#pragma once
// The legend of the "Edit Date/Time Format" dialog: one row per picture
// element (the element, a tab, its meaning and two examples; a continuation
// line starts with "\r\t"), and the two closing notes.
#include <array>
#include <string>
#include <string_view>

extern const std::array<std::string_view, 21> DateTimeLegendRows;
// The first row of the time elements ("h"); the time-only legend starts there.
constexpr std::size_t FirstTimeLegendRow = 11;
extern const std::array<std::string_view, 2> DateTimeLegendNotes;

// The legend as the dialog shows it: the rows (all, or from "h" for a time
// picture) and the notes, separated by empty lines, lines ending in "\n".
std::string DateTimeLegendText(bool TimeOnly);
