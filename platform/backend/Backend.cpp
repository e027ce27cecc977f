/*
 * Holds the process's one back end, chosen on first use, and supplies the base class's keyboard
 * layout list and plain document icon. CurrentBackend makes the object when none is set, and
 * SetBackend replaces it. One non-recursive mutex guards both the object and the display factory,
 * so a factory or a back end's destructor that runs under it must not call these locking functions
 * again.
 */
#include "platform/backend/Backend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/system/QuilloraError.h"

namespace {
std::mutex backendLock;
std::unique_ptr<TBackend> backend;
TBackendFactory displayFactory = nullptr;

std::unique_ptr<TBackend> MakeBackend() {
  const char* chosen = std::getenv("QUILLORA_BACKEND");
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool haveDisplay = (display && *display) || (wayland && *wayland);
  // Tested before the display, so headless works without one; "gtk" and an unset or empty variable
  // both go on to need a display and a registered factory.
  if (chosen && std::strcmp(chosen, "headless") == 0) return std::make_unique<THeadlessBackend>();
  if (chosen && *chosen && std::strcmp(chosen, "gtk") != 0)
    throw EQuilloraError(std::string("Unknown display back end \"") + chosen + "\" (use \"gtk\" or \"headless\").");
  if (!haveDisplay)
    throw EQuilloraError("No display: DISPLAY is not set. Start the program on a desktop session.");
  if (!displayFactory) throw EQuilloraError("This program was built without its display back end.");
  return displayFactory();
}
}  // namespace

TBackend& CurrentBackend() {
  std::lock_guard guard(backendLock);
  // If MakeBackend throws, the pointer stays empty and the next call tries again. The returned
  // reference is used after the lock is released and dangles once SetBackend replaces the object.
  if (!backend) backend = MakeBackend();
  return *backend;
}

void SetBackend(std::unique_ptr<TBackend> Backend) {
  std::lock_guard guard(backendLock);
  backend = std::move(Backend);
}

void RegisterDisplayBackend(TBackendFactory Factory) {
  std::lock_guard guard(backendLock);
  displayFactory = Factory;
}

bool HasBackend() {
  std::lock_guard guard(backendLock);
  return backend != nullptr;
}

std::vector<std::string> TBackend::KeyboardLayoutNames() {
  std::vector<std::string> names;
  const char* env = std::getenv("XKB_DEFAULT_LAYOUT");
  std::string list = env && *env ? env : "us";
  std::size_t pos = 0;
  // "de,,ru" gives de and ru; the last name moves pos to size + 1, which ends the loop.
  while (pos <= list.size()) {
    std::size_t end = list.find(',', pos);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(pos, end - pos);
    if (!name.empty()) names.push_back(name);
    pos = end + 1;
  }
  if (names.empty()) names.push_back("us");
  return names;
}

TIconImage TBackend::FileTypeIcon(const std::string&, int Size, bool) { return PlainDocumentIcon(Size); }

TIconImage TBackend::PlainDocumentIcon(int Size) {
  // A white sheet with a grey edge, its top right corner folded over.
  TIconImage icon;
  const int n = std::clamp(Size, 8, 256);
  icon.Width = icon.Height = n;
  icon.Pixels.assign(static_cast<std::size_t>(n) * n, 0);
  const int left = n / 8, right = n - 1 - n / 8, top = 0, bottom = n - 1;
  const int fold = n / 4;
  constexpr std::uint32_t edge = 0xFF808080u, sheet = 0xFFFFFFFFu, flap = 0xFFD8D8D8u;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      // With n = 32, right is 27 and fold 8: row 0 is cut after x = 19, row 8 not at all, and zero
      // marks the diagonal edge.
      const int intoCorner = (x - (right - fold)) - (y - top);  // > 0: cut off by the fold
      if (intoCorner > 0) continue;
      std::uint32_t c = sheet;
      if (x == left || x == right || y == top || y == bottom || intoCorner == 0) c = edge;
      else if (x >= right - fold && y <= top + fold) c = (x == right - fold || y == top + fold) ? edge : flap;
      icon.Pixels[static_cast<std::size_t>(y) * n + x] = c;
    }
  return icon;
}
