#pragma once
// Fills the command runners of the formatting dialogs (font, paragraph, tabs,
// the one-line name prompt) at start-up.
void InstallFormatDialogs();
