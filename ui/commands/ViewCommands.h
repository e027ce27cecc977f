#pragma once
// The view commands (ids 6000-8999): view options, toolbars, scroll bars,
// rulers, status bar, document bar, Control Board pages, document map
// options, zoom presets, the Didora Vozo window, full screen, header and
// footer editing, the three views, white space and the spotlight. What they
// need of the main window and the document windows comes through
// ViewCommandHooks(); the Control Board, the document map and the dialogs
// through CommandRunners().
#include <cstdint>
#include <vector>

#include "platform/window/WinUser.h"

class TCommandManager;
class TDoc;

void PlugViewCommands(TCommandManager& Manager);

// The full-screen placement buffer: each document window's placement saved
// when full screen started. Serial tells the document from a later one that
// took the place of a closed one in memory.
struct TSavedPlacement {
  TDoc* Doc = nullptr;
  std::int32_t Serial = 0;
  WINDOWPLACEMENT Placement{};
};
std::vector<TSavedPlacement>& FullScreenPlacements();
