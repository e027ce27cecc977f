#pragma once
// Fills the command runners of the dialogs that bring content in: the
// hyperlink dialog, Paste Special, the table of contents, the index entry
// and index dialogs, and the apply-document-template dialog.
void InstallContentDialogs();
