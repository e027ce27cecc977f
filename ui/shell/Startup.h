#pragma once
// The program's start-up body and shutdown: the installers of the engine's
// services, the singletons in their order, the main window, the message loop,
// and the ordered shutdown that saves the settings. app/Main.cpp is a thin
// main over RunProgram; tests run the same steps one by one.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// The singletons of modules built on the shell, made and freed through hooks
// in the order start-up fixes. Empty members are skipped.
struct TStartupHooks {
  std::function<void()> CreateSoundManager, CreateClipboardManager, CreateClipThumbnails, CreateAutoCorrect,
      CreateToolbarManager, CreateFindWindow;
  std::function<void()> FreeFindWindow, FreeClipThumbnails, FreeClipboardManager, FreeToolbarManager,
      FreeAutoCorrect, FreeSpellcheckGlobals, FreeSoundManager;
  // After the settings were saved: the Format Palette's data and the List Gallery.
  std::function<void()> FreeFormatPalette, FreeListGallery;
  // Plays a sound event by number (200 start, 220 exit).
  std::function<void(int Event)> PlaySoundEvent;
  // Hands the file arguments to a running instance; true when it took them
  // (this process then ends quietly).
  std::function<bool()> HandOffToOtherInstance;
  // Offers safe copies, reopens the previous documents and opens the file
  // arguments; without it the file arguments are opened and, unless "n",
  // an empty document is made.
  std::function<void()> RestoreSafeCopiesAndOpenStartupFiles;
  // Scales the pixel constants of the panels (which lie above the shell) to
  // the screen, with the shell's own (RescaleLayoutConstants).
  std::function<void()> ScalePanelConstants;
};
TStartupHooks& StartupHooks();

// The steps start-up went through, in order (a test reads them).
std::vector<std::string>& StartupLog();

// Every installer of the engine and the command system that start-up calls
// before any window exists (also the headless tests' set-up).
void InstallEngineServices();
// The framework's placing of tool windows and list-style numbers in
// validation edits (InstallEngineServices calls it).
void InstallFrameworkFills();
// The hooks of the engine and the command system that the main window and
// the document dispatcher answer.
void InstallShellHooks();
// The command families' hooks into the main window and the dispatcher.
void InstallCommandShellHooks();
// Previews, activation, Alt-code fonts, colour hot keys and the bars' part
// that the document windows and the command families ask of the shell.
void InstallWindowShellHooks();
// The main window's and the document windows' side of the view and window
// commands (InstallShellHooks calls it last).
void InstallViewWindowHooks();

// Fills the load and save drivers' services (FileServices) that the shell
// answers: the options they read and the linked-picture question. Called once
// the settings are loaded, and again whenever the options change.
void FillFileServices();

// The shared engine objects (off-screen surface, caret bitmap, managers).
void CreateSharedObjects();
void FreeSharedObjects();

// Start-up from the command line up to the shown main window. False when
// the program ends quietly (a stand-alone action, a hand-off).
bool StartProgram(const std::vector<std::string>& Args);
// The message loop until the main window closed.
void RunMessageLoop();
// The ordered shutdown: settings, singletons, shared objects.
void ShutdownProgram();

// No display to show the program on (the reason in what()).
class ENoDisplay : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole program: back end, start-up, loop, shutdown, after-exit actions.
// Returns the process's exit status.
int RunProgram(const std::vector<std::string>& Args);
