#pragma once
// The installers of the main window's smaller bars and windows, called once
// by the engine's installers: the document bar (its creation, the room it
// takes, its update and idle steps), the floating browse-object toolbar (its
// runners and update step) and the list previews (the idle pass's tracking).
void InstallDocBar();
void InstallFloatingToolbar();
void InstallListPreviews();
