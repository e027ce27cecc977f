#pragma once
// Date-time values as the program keeps them: days since 30 December 1899,
// the fraction of a day being the time.
#include <cstdint>

#include "platform/system/SystemTime.h"

using TDateTime = double;

// Days between 1 January of year 1 and 30 December 1899.
constexpr std::int64_t DateDelta = 693594;

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0, int Msec = 0);
void DecodeDateTime(TDateTime T, int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second, int& Msec);
TDateTime SystemTimeToDateTime(const SYSTEMTIME& Time);
SYSTEMTIME DateTimeToSystemTime(TDateTime T);
// The local date and time now (the fake clock's in tests).
TDateTime Now();

// A day number that grows by one from each day to the next, across month and
// year ends: days since 1 January of year 1, that day being 1.
std::int32_t DateToDayCount(int Year, int Month, int Day);
std::int32_t DateToDayCount(TDateTime T);
