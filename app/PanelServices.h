#pragma once
// Fills the hooks of the panels (the find window) that the main window answers.
void InstallPanelServices();
