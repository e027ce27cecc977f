#pragma once
// Fills the command runners of the dialogs that bring content in: the
// hyperlink dialog, Paste Special and the table of contents.
void InstallContentDialogs();
