#pragma once
// ISO 8601 date-time texts, version numbers and paper-size names. (The day
// number for ages in days, DateToDayCount, lives with the other date-time
// routines of the utilities.)
#include <cstdint>
#include <string>

// A moment as days since 1899-12-30 00:00; the fraction is the time of day.
using TDateTime = double;

// The calendar parts of a moment and back (proleptic Gregorian calendar).
// EncodeDateTimeValue returns false for a date or time that does not exist.
struct TDateTimeParts {
  std::int32_t Year = 1899, Month = 12, Day = 30;
  std::int32_t Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
bool EncodeDateTimeValue(const TDateTimeParts& Parts, TDateTime& DateTime);
TDateTimeParts DecodeDateTimeValue(TDateTime DateTime);

// "YYYY-MM-DDThh:mm:ssZ", the value written as it is (no time-zone change).
void FormatISODateTime(std::string& S, TDateTime DateTime);
// Reads "YYYY-MM-DDThh:mm:ss[.fff]Z" (the "-", ":" and "Z" are optional);
// false for a text without "T", with the wrong number of digits, or a date or
// time that does not exist.
bool ParseISODateTime(const std::string& S, TDateTime& DateTime);

// The dot-separated parts of a version text weighted 10000000, 100000, 1000
// and 1 for every further part, summed ("3.2.14" is 30214000); a part that is
// not a number counts 0.
std::int32_t VersionToInt(const std::string& S);

// The name of page format Index with every "^" removed; for Landscape the two
// marked dimensions change places ("A4 sheet, 297 x 210 mm"). Empty for an
// index outside the table.
void GetPaperSizeName(std::int32_t Index, bool Landscape, std::string& Name);
