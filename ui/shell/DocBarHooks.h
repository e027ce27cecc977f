#pragma once
// Connects the document bar to the main window (its creation and the room it
// takes) and to the update and idle passes (called once by the engine's installers).
void InstallDocBar();
