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

// Start-up: the document windows become the dispatcher's (the engine's window
// services, the dispatcher's window hooks, the windows' questions to the main
// window) and the passes learn the main window, the dispatcher and the
// application state. Called once, after InstallShellHooks and before any
// document is made.
void InstallDocumentWindows();
// The timers' questions: the long operation, timed backups, the Didora
// Vozo's emptiness (InstallDocumentWindows calls it).
void InstallTimerHooks();
// The update pass's list kind, band docking, edge lines and docking order
// (InstallDocumentWindows calls it).
void InstallUpdatePassHooks();
// What the engine reads of the options and the shell's state
// (InstallDocumentWindows calls it).
void InstallEngineStateHooks();
// The deferred steps the main window and the dispatcher answer: the Didora
// Vozo shown again, the mouse hover, the Down key of the spelling pop-up,
// the open pop-up menu, the selected documents, the project toolbar, the
// main window's alignment (InstallDocumentWindows calls it).
void InstallDeferredStepHooks();
// Shows the hourglass at once; the next idle pass lets the window under the
// mouse set its own cursor again.
void SetWaitCursor();
