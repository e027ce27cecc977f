#pragma once
// Start-up of the command system: the start-up body calls this once, before
// the main window exists. It plugs in the executors built so far and fills
// the hooks that the framework and the options holder call.
void InstallCommandSystem();
