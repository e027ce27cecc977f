// The date and time picture legend (see DateTimeLegend.h).
#include "core/texts/DateTimeLegend.h"

// The date elements come first and the time elements start at index 11 ("h"). FirstTimeLegendRow
// repeats that position, so adding or removing a date row means changing the constant as well.
// Case carries meaning: M is the month and m the minutes, H the 24-hour clock and h the 12-hour
// one.
const std::array<std::string_view, 21> DateTimeLegendRows = {
    "d\tDay of the month with no leading zero for single-digit days\r\t(e.g. \"5\", or \"25\").",
    "dd\tDay of the month with a leading zero for single-digit days\r\t(e.g. \"05\", or \"25\").",
    "ddd\tAbbreviated name of the day of the week\r\t(e.g. \"Mon\", or \"Sat\").",
    "dddd\tFull name of the day of the week\r\t(e.g. \"Monday\", or \"Saturday\").",
    "M\tMonth with no leading zero for single-digit months\r\t(e.g. \"3\", or \"11\").",
    "MM\tMonth with a leading zero for single-digit months\r\t(e.g. \"03\", or \"11\").",
    "MMM\tAbbreviated name of the month\r\t(e.g. \"Mar\", or \"Nov\").",
    "MMMM\tFull name of the month\r\t(e.g. \"March\", or \"November\").",
    "y\tYear as its last two digits, with no leading zero for years\r\tending in 0-9 (e.g. \"7\", or \"26\").",
    "yy\tYear as its last two digits, with a leading zero for years\r\tending in 0-9 (e.g. \"07\", or \"26\").",
    "yyyy\tYear as all four digits\r\t(e.g. \"2007\", or \"2026\").",
    "h\tHours with no leading zero for single-digit hours;\r\t12-hour clock (e.g. \"2\", or \"11\").",
    "hh\tHours with a leading zero for single-digit hours;\r\t12-hour clock (e.g. \"02\", or \"11\").",
    "H\tHours with no leading zero for single-digit hours;\r\t24-hour clock (e.g. \"2\", or \"23\").",
    "HH\tHours with a leading zero for single-digit hours;\r\t24-hour clock (e.g. \"02\", or \"23\").",
    "m\tMinutes with no leading zero for single-digit minutes\r\t(e.g. \"5\", or \"45\").",
    "mm\tMinutes with a leading zero for single-digit minutes\r\t(e.g. \"05\", or \"45\").",
    "s\tSeconds with no leading zero for single-digit seconds\r\t(e.g. \"5\", or \"45\").",
    "ss\tSeconds with a leading zero for single-digit seconds\r\t(e.g. \"05\", or \"45\").",
    "t\tOne-character time marker\r\t(e.g. \"A\", or \"P\").",
    "tt\tMulticharacter time marker\r\t(e.g. \"AM\", or \"PM\").",
};

const std::array<std::string_view, 2> DateTimeLegendNotes = {
    "Note that the elements must be in uppercase or lowercase as shown.",
    "Characters that are enclosed in single quotation marks will appear in the same location and unchanged in the "
    "final date/time string."};

// A time picture gets the last ten rows and the two notes, a full one all 21 rows and the notes.
std::string DateTimeLegendText(bool TimeOnly) {
  std::string text;
  // The empty line goes in before a paragraph, and not before the first, so the text neither
  // starts nor ends with one.
  auto paragraph = [&text](std::string_view P) {
    if (!text.empty()) text += "\n";
    // A row's inner carriage return becomes a line feed, and the tab after it stays, so the
    // continuation lines up under the explanation and not under the element.
    for (const char c : P) text += c == '\r' ? '\n' : c;
    text += "\n";
  };
  for (std::size_t i = TimeOnly ? FirstTimeLegendRow : 0; i < DateTimeLegendRows.size(); ++i)
    paragraph(DateTimeLegendRows[i]);
  for (const std::string_view note : DateTimeLegendNotes) paragraph(note);
  return text;
}
