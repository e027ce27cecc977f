#pragma once
// Locale data gathered from ICU once per locale identifier (internal to nls).
#include <array>
#include <string>

#include "platform/WinTypes.h"

namespace nls {

struct LocaleData {
  LCID id = 0;
  std::string icu;  // ICU locale name
  std::u16string decimal, thousand, list, currency, dateSep, timeSep;
  std::u16string shortDate, longDate, timeFormat, shortTime, yearMonth;  // system pictures
  std::u16string am, pm;
  std::array<std::u16string, 12> months, monthsGenitive, abbrevMonths, abbrevMonthsGenitive;
  std::array<std::u16string, 7> days, abbrevDays;  // 0 Sunday
  std::u16string era;
  int measure = 0;         // 0 metric, 1 US
  int firstDayOfWeek = 6;  // 0 Monday .. 6 Sunday
};

// Null for a locale the table does not know.
const LocaleData* GetLocaleData(LCID Locale);

}  // namespace nls
