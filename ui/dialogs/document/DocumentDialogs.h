#pragma once
// Fills the command runners of the document dialogs: page settings and
// the note options.
void InstallDocumentDialogs();
