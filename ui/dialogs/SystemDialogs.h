#pragma once
// The small dialogs of system integration that the commands reach through
// their runners: the About box (101220), the pop-up string browser of a
// document's bookmarks (4538) and the Sounds dialog (641).

// Fills the command runners and lets a command hide the string browser.
void InstallSystemDialogs();
