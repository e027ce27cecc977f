#pragma once
// The started program's message loop as tests and benchmarks drive it:
// the messages waiting are handled, and where the interface is to follow
// what changed, it is updated and what the update queued is handled too.
#include "platform/window/WindowExtras.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/MainForm.h"

namespace testsupport {

// Handles the messages waiting in the queue, also those other threads sent.
inline void HandleWaitingMessages() {
  while (App->ProcessMessage()) {
  }
  PumpPendingMessages();
}

// Handles the messages waiting, updates the interface (menus, toolbars,
// panels) as an idle loop does, and handles what the update queued.
inline void HandleMessagesAndUpdate() {
  HandleWaitingMessages();
  GetMainForm()->UpdateUI();
  HandleWaitingMessages();
}

}  // namespace testsupport
