#pragma once
// The main window's background work: the idle pass, the interface update
// pass and the timers. The main window calls these; they live in this folder.
#include <cstdint>

class TMainForm;

// One idle step of the application.
void MainWindowIdle(TMainForm& Form);
// Brings menus, toolbars, rulers, status bar and document bar up to date.
void MainWindowUpdateUI(TMainForm& Form);
// A timer of the main window fired.
void MainWindowTimer(TMainForm& Form, std::uintptr_t TimerId);
