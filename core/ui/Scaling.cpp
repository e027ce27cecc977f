#include "core/ui/Scaling.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<std::int32_t> interfaceTextHeight{DesignTextHeight};

// a * b / c rounded to nearest, halves away from zero; -1 when c is 0.
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  std::int64_t p = static_cast<std::int64_t>(a) * b;
  bool negative = (p < 0) != (c < 0);
  std::int64_t ap = std::llabs(p), ac = std::llabs(c);
  std::int64_t q = (ap + ac / 2) / ac;
  return static_cast<std::int32_t>(negative ? -q : q);
}
}  // namespace

std::int32_t GetInterfaceTextHeight() { return interfaceTextHeight.load(); }

void SetInterfaceTextHeight(std::int32_t Height) { interfaceTextHeight.store(Height > 0 ? Height : DesignTextHeight); }

std::int32_t ScaleUI(std::int32_t N) {
  std::int32_t h = interfaceTextHeight.load();
  return h < 14 ? N : mulDiv(N, h, DesignTextHeight);
}

std::int32_t GetCheckBoxHeight() { return ScaleUI(17); }
