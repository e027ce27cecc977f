/*
 * Tells which keys and mouse buttons are down by asking two plugged-in functions, one for the
 * message queue's view and one for the present moment.
 */
#include "core/ui/Keys.h"

namespace {
TKeyStateFunction keyState;
TKeyStateFunction asyncKeyState;

constexpr int vkLButton = 0x01;
constexpr int vkRButton = 0x02;
constexpr int vkShift = 0x10;
constexpr int vkControl = 0x11;
}  // namespace

void SetKeyStateFunctions(TKeyStateFunction KeyState, TKeyStateFunction AsyncKeyState) {
  keyState = std::move(KeyState);
  asyncKeyState = std::move(AsyncKeyState);
}

// Down is the sign bit; a toggled key that is up gives 1, hence false.
bool IsKeyDown(int VirtualKey) { return keyState && keyState(VirtualKey) < 0; }

std::uint8_t GetAsyncShiftState() {
  if (!asyncKeyState) return 0;
  std::uint8_t s = 0;
  if (asyncKeyState(vkShift) < 0) s |= ssShift;
  if (asyncKeyState(vkControl) < 0) s |= ssCtrl;
  if (asyncKeyState(vkLButton) < 0) s |= ssLeft;
  if (asyncKeyState(vkRButton) < 0) s |= ssRight;
  return s;
}
