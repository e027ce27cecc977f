#pragma once
// The process's resident memory as the kernel reports it, for the load
// benchmarks' peak-memory counters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// A value of /proc/self/status in bytes ("VmRSS:" now, "VmHWM:" the peak
// since the last ResetPeakMemory); 0 when it cannot be read.
inline std::int64_t ProcessStatusValue(const char* Key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  std::int64_t kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, Key, std::strlen(Key)) == 0) kb = std::atoll(line + std::strlen(Key));
  std::fclose(f);
  return kb * 1024;
}

// Starts a new peak ("VmHWM:") from the present resident size.
inline void ResetPeakMemory() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

}  // namespace bench
