/*
 * Supplies the time of day and a tick count, either from the real clocks or from a fake clock
 * whose state is guarded by one mutex. The current date and time start as milliseconds since 1970
 * from NowUnixMs, and Split breaks them into calendar fields. Real ticks come from the monotonic
 * clock instead, so setting the wall clock does not move them. The fake clock stands still between
 * calls to AdvanceFakeClock.
 */
#include "platform/system/SystemTime.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

namespace {

std::mutex clockMutex;
bool fakeRunning = false;
std::int64_t fakeUnixMs = 0;
std::uint64_t fakeTicks = 0;

void FromTm(const std::tm& tm, int ms, SYSTEMTIME* t) {
  t->wYear = static_cast<WORD>(tm.tm_year + 1900);
  t->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  t->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  t->wDay = static_cast<WORD>(tm.tm_mday);
  t->wHour = static_cast<WORD>(tm.tm_hour);
  t->wMinute = static_cast<WORD>(tm.tm_min);
  t->wSecond = static_cast<WORD>(tm.tm_sec);
  t->wMilliseconds = static_cast<WORD>(ms);
}

// Reads the flag and the time under one lock, so GetLocalTime chooses the zone that belongs to the
// time it received.
std::int64_t NowUnixMs(bool* fake) {
  std::lock_guard<std::mutex> lock(clockMutex);
  if (fake) *fake = fakeRunning;
  if (fakeRunning) return fakeUnixMs;
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void Split(std::int64_t ms, bool local, SYSTEMTIME* t) {
  std::int64_t secs = ms / 1000;
  int rest = static_cast<int>(ms % 1000);
  // Division truncates towards zero, so times before 1970 borrow a second: -1 ms splits into 0 s
  // and -1 ms, which becomes -1 s and 999 ms.
  if (rest < 0) {
    rest += 1000;
    --secs;
  }
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (local)
    localtime_r(&tt, &tm);
  else
    gmtime_r(&tt, &tm);
  FromTm(tm, rest, t);
}

}  // namespace

std::uint64_t SystemTickCount64() {
  {
    std::lock_guard<std::mutex> lock(clockMutex);
    if (fakeRunning) return fakeTicks;
  }
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

DWORD SystemTickCount() { return static_cast<DWORD>(SystemTickCount64() & 0xFFFFFFFFu); }

void GetSystemTime(SYSTEMTIME* t) {
  if (!t) return;
  Split(NowUnixMs(nullptr), false, t);
}

void GetLocalTime(SYSTEMTIME* t) {
  if (!t) return;
  bool fake = false;
  std::int64_t ms = NowUnixMs(&fake);
  Split(ms, !fake, t);
}

std::int64_t CurrentUnixTime() {
  std::int64_t ms = NowUnixMs(nullptr);
  // Rounds down, in step with Split: -1 gives -1000 / 1000 = -1, and -1000 gives -1999 / 1000 =
  // -1.
  return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

bool UnixTimeToLocalSystemTime(std::int64_t seconds, SYSTEMTIME& t) {
  bool fake = IsFakeClockRunning();
  Split(seconds * 1000, !fake, &t);
  return true;
}

WORD DayOfWeekOf(int y, int m, int d) {
  // Sakamoto's method.
  static const int offs[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count towards the year before, which puts the leap day at its end. For
  // 2024-02-29, y is 2023 and the sum 2023 + 505 - 20 + 5 + 3 + 29 = 2545 leaves 4, a Thursday.
  if (m < 3) y -= 1;
  return static_cast<WORD>((y + y / 4 - y / 100 + y / 400 + offs[(m - 1) % 12] + d) % 7);
}

bool IsValidSystemDate(const SYSTEMTIME& t) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes days below.
  if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1) return false;
  int y = t.wYear;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int max = days[t.wMonth - 1] + (t.wMonth == 2 && leap ? 1 : 0);
  return t.wDay <= max && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

void StartFakeClock(std::int64_t unixMs, std::uint64_t ticks) {
  std::lock_guard<std::mutex> lock(clockMutex);
  fakeRunning = true;
  fakeUnixMs = unixMs;
  fakeTicks = ticks;
}

void AdvanceFakeClock(std::uint64_t ms) {
  std::lock_guard<std::mutex> lock(clockMutex);
  fakeUnixMs += static_cast<std::int64_t>(ms);
  fakeTicks += ms;
}

void StopFakeClock() {
  std::lock_guard<std::mutex> lock(clockMutex);
  fakeRunning = false;
}

bool IsFakeClockRunning() {
  std::lock_guard<std::mutex> lock(clockMutex);
  return fakeRunning;
}
