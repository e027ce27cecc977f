#pragma once
// What the keystroke benchmarks share: handing every pending message to the
// program, and one key pressed and released on the headless back end, timed
// until its paint is done.
#include <chrono>
#include <cstdint>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

namespace keybench {

inline void RunPendingMessages() {
  while (App->ProcessMessage()) {
  }
  PumpPendingMessages();
}

// Milliseconds from the press of Keysym in Frame until the program is idle again.
inline double TimedKeyPress(THeadlessBackend& Backend, TForm& Frame, std::uint32_t Keysym) {
  const auto s = SurfaceOfWindow(Frame.Handle);
  const auto start = std::chrono::steady_clock::now();
  Backend.PostKey(s, Keysym, true);
  Backend.PostKey(s, Keysym, false);
  RunPendingMessages();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace keybench
