#pragma once
// Fills the hooks through which the command manager, the main window and the
// update pass reach the toolbars (called once by the engine's installers).
void InstallToolbars();
