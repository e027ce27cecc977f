#pragma once
// The installers of the main window's document bar (its creation, the room
// it takes, its update and idle steps) and of the floating browse-object
// toolbar (its runners and update step); called once by the engine's installers.
void InstallDocBar();
void InstallFloatingToolbar();
