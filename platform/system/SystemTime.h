#pragma once
// Time of day and the tick count. Tests run on a fake clock that they set and
// advance; the program runs on the real clock.
#include <cstdint>

#include "platform/WinTypes.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1-12
  WORD wDayOfWeek;  // 0 Sunday - 6 Saturday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// Milliseconds since the system started (the fake clock's ticks while it
// runs); the 32-bit form wraps after 49.7 days like the system's tick count.
DWORD SystemTickCount();
std::uint64_t SystemTickCount64();

// The current date and time, as UTC and in the local time zone.
void GetSystemTime(SYSTEMTIME* Time);
void GetLocalTime(SYSTEMTIME* Time);

// Seconds since 1970-01-01 UTC and back, in the local time zone.
std::int64_t CurrentUnixTime();
bool UnixTimeToLocalSystemTime(std::int64_t Seconds, SYSTEMTIME& Time);

// The day of the week of a date (0 Sunday); false for an impossible date.
bool IsValidSystemDate(const SYSTEMTIME& Time);
WORD DayOfWeekOf(int Year, int Month, int Day);

// ---- fake clock --------------------------------------------------------------
// While the fake clock runs, the tick count and the date and time come from it;
// its local time zone is UTC.
void StartFakeClock(std::int64_t UnixMilliseconds, std::uint64_t Ticks = 0);
void AdvanceFakeClock(std::uint64_t Milliseconds);
void StopFakeClock();
bool IsFakeClockRunning();
