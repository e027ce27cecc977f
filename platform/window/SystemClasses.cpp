/*
 * Registers the MDI client and control classes once, even when threads race.
 */
#include <mutex>

#include "platform/controls/ControlClasses.h"
#include "platform/window/WindowManager.h"

void EnsureSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMdiClientClass();
    RegisterControlClasses();
  });
}
