/*
 * Answers get and set requests for two settings held in process-wide atomics, so threads can call
 * it without a lock. Other actions return FALSE.
 */
#include "platform/system/SystemParameters.h"

#include <atomic>

namespace {
std::atomic<int> animation{1};
std::atomic<BOOL> snapToDefault{FALSE};
}  // namespace

BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* param, UINT) {
  switch (action) {
    case SPI_GETANIMATION:
    case SPI_SETANIMATION: {
      auto* info = static_cast<ANIMATIONINFO*>(param);
      // For reading as well as setting, cbSize and uiParam must both equal the structure's size.
      if (!info || info->cbSize != sizeof(ANIMATIONINFO) || uiParam != sizeof(ANIMATIONINFO)) return FALSE;
      if (action == SPI_GETANIMATION)
        info->iMinAnimate = animation.load();
      else
        animation.store(info->iMinAnimate ? 1 : 0);
      return TRUE;
    }
    case SPI_GETSNAPTODEFBUTTON:
      if (!param) return FALSE;
      *static_cast<BOOL*>(param) = snapToDefault.load();
      return TRUE;
    case SPI_SETSNAPTODEFBUTTON:
      // The new value is uiParam itself; param is ignored.
      snapToDefault.store(uiParam ? TRUE : FALSE);
      return TRUE;
    default:
      return FALSE;
  }
}
