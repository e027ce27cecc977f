#pragma once
// The shell's global state flags and its private window messages.
#include <cstdint>

#include "platform/window/WinUser.h"

// Set from the start of the program until the main window handles
// WM_STARTUPDONE.
extern bool StartingUp;
// Set while the main window's exception handler closes the document an
// exception left in an unknown state.
extern bool HandlingException;
// The program's drive is going away: the main window closes without asking,
// and once it is gone nothing is written to it.
extern bool DriveRemovalClose;
extern bool DriveRemoved;

// Another instance of the program speaks to the main window (codes 0-6).
constexpr UINT WM_APPINSTANCE = 2024;
// Posted by the start-up body when start-up is over.
constexpr UINT WM_STARTUPDONE = 2044;

// The application title and the main window's caption.
inline constexpr const char* ApplicationTitle = "Quillora Word Processor";
