#pragma once
// Keyboard and mouse state tests.
#include <cstdint>
#include <functional>

// The key-state sources: the state of a virtual key as the message queue saw
// it and as it is now (negative while the key is down). The windowing layer
// plugs its GetKeyState and GetAsyncKeyState in; without them no key is down.
using TKeyStateFunction = std::function<std::int16_t(int VirtualKey)>;
void SetKeyStateFunctions(TKeyStateFunction KeyState, TKeyStateFunction AsyncKeyState);

// The key is down according to the message queue.
bool IsKeyDown(int VirtualKey);

// Shift-state bits.
constexpr std::uint8_t ssShift = 0x01;
constexpr std::uint8_t ssAlt = 0x02;  // never set by GetAsyncShiftState
constexpr std::uint8_t ssCtrl = 0x04;
constexpr std::uint8_t ssLeft = 0x08;
constexpr std::uint8_t ssRight = 0x10;
// Shift, Ctrl and the left and right mouse buttons as they are now.
std::uint8_t GetAsyncShiftState();
