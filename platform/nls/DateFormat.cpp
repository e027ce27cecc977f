/*
 * Turns a date or time into text by walking a picture string such as "d MMMM yyyy" and replacing
 * each run of equal letters with a field of the SYSTEMTIME or a name from the locale's data. The
 * date and time entry points check their input, choose the caller's or the locale's picture and
 * share one formatter, told by a bit mask which letters count. The result then goes through one
 * copy routine that gives the Win32 size and failure answers.
 */
#include <cstring>
#include <string>

#include "platform/nls/LocaleData.h"
#include "platform/nls/Nls.h"
#include "platform/system/SystemTime.h"

namespace {

enum : unsigned { kDate = 1, kTime = 2 };

// Pads on the left and never cuts: 5 with two digits is "05", while 2024 with two would stay
// "2024".
std::u16string Num(int v, int digits) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), '0');
  return std::u16string(s.begin(), s.end());
}

// True when the picture holds a day number (d or dd), which asks for the
// genitive month names in languages that have them.
bool HasDayNumber(std::u16string_view p) {
  bool quoted = false;
  for (size_t i = 0; i < p.size();) {
    if (p[i] == u'\'') {
      // A doubled quote flips this twice and so leaves the state as it was.
      quoted = !quoted;
      ++i;
      continue;
    }
    if (!quoted && p[i] == u'd') {
      size_t n = 1;
      while (i + n < p.size() && p[i + n] == u'd') ++n;
      if (n <= 2) return true;
      // The whole run is skipped, or the tail of "dddd" would later be taken for a day number.
      i += n;
      continue;
    }
    ++i;
  }
  return false;
}

std::u16string Format(const nls::LocaleData& d, const SYSTEMTIME& t, std::u16string_view p, unsigned kinds,
                      DWORD flags) {
  std::u16string out;
  const bool genitive = HasDayNumber(p);
  for (size_t i = 0; i < p.size();) {
    const char16_t c = p[i];
    if (c == u'\'') {
      // Quoted text; '' inside or outside quotes is one quote.
      size_t j = i + 1;
      if (j < p.size() && p[j] == u'\'') {
        out += u'\'';
        i += 2;
        continue;
      }
      while (j < p.size()) {
        if (p[j] == u'\'') {
          if (j + 1 < p.size() && p[j + 1] == u'\'') {
            out += u'\'';
            j += 2;
            continue;
          }
          break;
        }
        out += p[j++];
      }
      // An unclosed quote takes the rest of the picture; j is then the size, and i one past it
      // ends the loop.
      i = j + 1;
      continue;
    }
    size_t n = 1;
    while (i + n < p.size() && p[i + n] == c) ++n;
    const int count = static_cast<int>(n);
    bool handled = true;
    if (kinds & kDate) {
      switch (c) {
        case u'd':
          if (count == 1) out += Num(t.wDay, 1);
          else if (count == 2) out += Num(t.wDay, 2);
          else if (count == 3) out += d.abbrevDays[t.wDayOfWeek % 7];
          else out += d.days[t.wDayOfWeek % 7];
          break;
        case u'M': {
          // Months 1 to 12 become indexes 0 to 11: 1 gives 12 % 12 = 0, and 12 gives 23 % 12 = 11.
          const size_t m = static_cast<size_t>((t.wMonth + 11) % 12);
          if (count == 1) out += Num(t.wMonth, 1);
          else if (count == 2) out += Num(t.wMonth, 2);
          else if (count == 3) out += genitive ? d.abbrevMonthsGenitive[m] : d.abbrevMonths[m];
          else out += genitive ? d.monthsGenitive[m] : d.months[m];
          break;
        }
        // For 2005, "y" gives 5, "yy" gives 05 and three or more letters give 2005.
        case u'y':
          if (count == 1) out += Num(t.wYear % 100, 1);
          else if (count == 2) out += Num(t.wYear % 100, 2);
          else out += Num(t.wYear, 4);
          break;
        case u'g':
          out += d.era;
          break;
        default:
          handled = false;
      }
    } else {
      handled = false;
    }
    // Time letters are tried only on a run the date switch did not take. M and m differ by case,
    // so a combined picture can hold both.
    if (!handled && (kinds & kTime)) {
      handled = true;
      const int hour24 = t.wHour;
      int hour12 = hour24 % 12;
      // Midnight and noon both leave 0 here and are shown as 12.
      if (hour12 == 0) hour12 = 12;
      const bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
      switch (c) {
        case u'h':
          out += Num(force24 ? hour24 : hour12, count >= 2 ? 2 : 1);
          break;
        case u'H':
          out += Num(hour24, count >= 2 ? 2 : 1);
          break;
        case u'm':
          out += Num(t.wMinute, count >= 2 ? 2 : 1);
          break;
        case u's':
          out += Num(t.wSecond, count >= 2 ? 2 : 1);
          break;
        case u't': {
          // The run still counts as handled, so the marker letters vanish instead of being copied
          // as text.
          if (flags & TIME_NOTIMEMARKER) break;
          const std::u16string& marker = hour24 < 12 ? d.am : d.pm;
          out += count == 1 ? marker.substr(0, 1) : marker;
          break;
        }
        default:
          handled = false;
      }
    }
    // Separators, and letters of a kind not asked for, pass through unchanged.
    if (!handled) out.append(p.substr(i, n));
    i += n;
  }
  return out;
}

// Removes the minutes and seconds (with the separator before them) a flag drops.
std::u16string StripTimeParts(std::u16string_view p, DWORD flags) {
  if (!(flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))) return std::u16string(p);
  std::u16string out;
  for (size_t i = 0; i < p.size();) {
    char16_t c = p[i];
    if ((c == u's' || (c == u'm' && (flags & TIME_NOMINUTESORSECONDS)))) {
      // Drops the separator already copied, back to the last time letter or space: "h:mm:ss tt"
      // without seconds becomes "h:mm tt", and without minutes as well "h tt".
      while (!out.empty() && !(out.back() == u'h' || out.back() == u'H' || out.back() == u'm' || out.back() == u's' ||
                               out.back() == u' '))
        out.pop_back();
      while (i < p.size() && p[i] == c) ++i;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// The size counts the closing NUL. A length of 0 only asks for it; a null or short buffer gives 0
// and nothing is written.
int Put(const std::u16string& s, WCHAR* out, int len) {
  const int need = static_cast<int>(s.size()) + 1;
  if (len == 0) return need;
  if (!out || len < need) return 0;
  std::memcpy(out, s.data(), s.size() * sizeof(WCHAR));
  out[s.size()] = 0;
  return need;
}

SYSTEMTIME Now() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return t;
}

}  // namespace

std::u16string FormatDateTimePicture(LCID locale, const SYSTEMTIME& time, std::u16string_view picture) {
  const nls::LocaleData* d = nls::GetLocaleData(locale);
  if (!d) d = nls::GetLocaleData(1033);
  SYSTEMTIME t = time;
  // The weekday is worked out from the date, so the caller's wDayOfWeek has no effect.
  t.wDayOfWeek = DayOfWeekOf(t.wYear, t.wMonth, t.wDay);
  return Format(*d, t, picture, kDate | kTime, 0);
}

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, const WCHAR* format, WCHAR* out, int len) {
  if (len < 0) return 0;
  const nls::LocaleData* d = nls::GetLocaleData(locale);
  if (!d) return 0;
  // A picture of the caller's own and a flag that picks a locale picture exclude each other.
  if (format && (flags & (DATE_SHORTDATE | DATE_LONGDATE))) return 0;
  SYSTEMTIME t = time ? *time : Now();
  if (!IsValidSystemDate(t)) return 0;
  t.wDayOfWeek = DayOfWeekOf(t.wYear, t.wMonth, t.wDay);
  // Without a picture or DATE_LONGDATE the short date is used, even when no flag is set.
  std::u16string picture = format ? std::u16string(format) : (flags & DATE_LONGDATE) ? d->longDate : d->shortDate;
  return Put(Format(*d, t, picture, kDate, flags), out, len);
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, const WCHAR* format, WCHAR* out, int len) {
  if (len < 0) return 0;
  const nls::LocaleData* d = nls::GetLocaleData(locale);
  if (!d) return 0;
  SYSTEMTIME t = time ? *time : Now();
  // Only the clock fields are checked, since a time picture never reads the date fields.
  if (t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59) return 0;
  std::u16string picture = StripTimeParts(format ? std::u16string_view(format) : std::u16string_view(d->timeFormat), flags);
  return Put(Format(*d, t, picture, kTime, flags), out, len);
}
