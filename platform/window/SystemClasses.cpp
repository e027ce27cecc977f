#include <mutex>

#include "platform/window/WindowManager.h"

void RegisterListBoxClass();
void RegisterScrollBarClass();

void EnsureSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMdiClientClass();
    RegisterListBoxClass();
    RegisterScrollBarClass();
  });
}
