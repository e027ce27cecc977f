/*
 * Converts between TDateTime values, calendar parts and ISO 8601 text, turns version texts into
 * integers and gives the display name of a paper size. Encoding goes through daysFromCivil to a
 * signed day number plus a time fraction, and decoding returns through civilFromDays. Parsing ends
 * in EncodeDateTimeValue, which decides whether the date and time exist, while formatting starts
 * from DecodeDateTimeValue.
 */
#include "core/ui/Dates.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/texts/UITexts.h"

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Years are counted from March, so the leap day is the last day of its year, and January and
  // February belong to the year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // The factor 153 / 5 spreads the 31 and 30 day months: April is month 1 after March, and (153 +
  // 2) / 5 gives the 31 days before it.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, std::int32_t& y, std::int32_t& m, std::int32_t& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing by 365: the last day of an era, 146096,
  // becomes 145999 and gives year 399, not 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<std::int32_t>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<std::int32_t>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<std::int32_t>(yoe + era * 400 + (m <= 2));
}

// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t dateTimeEpoch = -25569;

bool isLeap(std::int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::int32_t daysInMonth(std::int32_t y, std::int32_t m) {
  static const std::int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

std::string twoDigits(std::int32_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }

bool allDigits(const std::string& s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool EncodeDateTimeValue(const TDateTimeParts& p, TDateTime& DateTime) {
  // The month test must come before daysInMonth, which indexes its table unchecked. On a false
  // return DateTime keeps its old value.
  if (p.Year < 1 || p.Year > 9999 || p.Month < 1 || p.Month > 12 || p.Day < 1 ||
      p.Day > daysInMonth(p.Year, p.Month)) {
    return false;
  }
  if (p.Hour < 0 || p.Hour > 23 || p.Minute < 0 || p.Minute > 59 || p.Second < 0 || p.Second > 59 ||
      p.Millisecond < 0 || p.Millisecond > 999) {
    return false;
  }
  std::int64_t days = daysFromCivil(p.Year, p.Month, p.Day) - dateTimeEpoch;
  double time = (((p.Hour * 60.0 + p.Minute) * 60.0 + p.Second) * 1000.0 + p.Millisecond) / 86400000.0;
  // Before the epoch the fraction still counts forward from midnight.
  DateTime = days >= 0 ? days + time : days - time;
  return true;
}

TDateTimeParts DecodeDateTimeValue(TDateTime DateTime) {
  TDateTimeParts p;
  // The sign belongs to the day only: -1.75 is day -1 plus 0.75, so 1899-12-29 18:00, and both
  // -0.25 and 0.25 give 1899-12-30 06:00.
  double whole = std::trunc(DateTime);
  std::int64_t ms = std::llround(std::fabs(DateTime - whole) * 86400000.0);
  std::int64_t days = static_cast<std::int64_t>(whole);
  // Rounding can fill a whole day: 2.999999999999 gives 86400000 ms, which becomes day 3 at 00:00
  // and not hour 24.
  if (ms >= 86400000) {
    ms -= 86400000;
    days += DateTime >= 0 ? 1 : -1;
  }
  civilFromDays(days + dateTimeEpoch, p.Year, p.Month, p.Day);
  p.Hour = static_cast<std::int32_t>(ms / 3600000);
  p.Minute = static_cast<std::int32_t>(ms / 60000 % 60);
  p.Second = static_cast<std::int32_t>(ms / 1000 % 60);
  p.Millisecond = static_cast<std::int32_t>(ms % 1000);
  return p;
}

void FormatISODateTime(std::string& S, TDateTime DateTime) {
  TDateTimeParts p = DecodeDateTimeValue(DateTime);
  S = std::to_string(p.Year) + "-" + twoDigits(p.Month) + "-" + twoDigits(p.Day) + "T" + twoDigits(p.Hour) + ":" +
      twoDigits(p.Minute) + ":" + twoDigits(p.Second) + "Z";
}

bool ParseISODateTime(const std::string& S, TDateTime& DateTime) {
  std::string s;
  for (char c : S) {
    // Dropped wherever they stand, so "2024-01-31T10:15:00Z" and "20240131T101500" end up as the
    // same digits.
    if (c != ':' && c != '-') s += c;
  }
  if (!s.empty() && s.back() == 'Z') s.pop_back();
  std::size_t t = s.find('T');
  if (t == std::string::npos) return false;
  std::string date = s.substr(0, t);
  std::string time = s.substr(t + 1);
  if (std::size_t dot = time.find('.'); dot != std::string::npos) time.erase(dot);
  // The fixed lengths and the digit test guarantee that the stoi calls below cannot throw.
  if (date.size() != 8 || time.size() != 6 || !allDigits(date) || !allDigits(time)) return false;
  TDateTimeParts p;
  p.Year = std::stoi(date.substr(0, 4));
  p.Month = std::stoi(date.substr(4, 2));
  p.Day = std::stoi(date.substr(6, 2));
  p.Hour = std::stoi(time.substr(0, 2));
  p.Minute = std::stoi(time.substr(2, 2));
  p.Second = std::stoi(time.substr(4, 2));
  return EncodeDateTimeValue(p, DateTime);
}

std::int32_t VersionToInt(const std::string& S) {
  static const std::int64_t weights[3] = {10000000, 100000, 1000};
  std::int64_t sum = 0;
  std::size_t start = 0;
  for (int index = 0;; ++index) {
    std::size_t dot = S.find('.', start);
    std::string part = S.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    std::int32_t value = 0;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The whole part must be a number that fits: "14b", an empty part and an overflowing one count
    // 0.
    if (ec != std::errc() || ptr != part.data() + part.size()) value = 0;
    // Summed in 64 bits, so "215" can reach 2150000000 and then be held at the largest 32-bit
    // value.
    sum += value * (index < 3 ? weights[index] : 1);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

void GetPaperSizeName(std::int32_t Index, bool Landscape, std::string& Name) {
  Name.clear();
  if (Index < 0 || Index >= static_cast<std::int32_t>(PageFormats.size())) return;
  std::string s(PageFormats[static_cast<std::size_t>(Index)].Name);
  if (Landscape) {
    std::size_t a1 = s.find('^');
    std::size_t a2 = a1 == std::string::npos ? a1 : s.find('^', a1 + 1);
    std::size_t b1 = a2 == std::string::npos ? a2 : s.find('^', a2 + 1);
    std::size_t b2 = b1 == std::string::npos ? b1 : s.find('^', b1 + 1);
    if (b2 != std::string::npos) {
      std::string first = s.substr(a1 + 1, a2 - a1 - 1);
      std::string second = s.substr(b1 + 1, b2 - b1 - 1);
      // "^210^ x ^297^" is rebuilt from "^", "297", "^ x ^", "210" and "^". A name with fewer than
      // four marks stays as it is.
      s = s.substr(0, a1 + 1) + second + s.substr(a2, b1 - a2 + 1) + first + s.substr(b2);
    }
  }
  for (char c : s) {
    if (c != '^') Name += c;
  }
}
