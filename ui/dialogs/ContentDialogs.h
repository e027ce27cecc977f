#pragma once
// Fills the command runners of the dialogs that bring content in: the
// hyperlink dialog and Paste Special.
void InstallContentDialogs();
