#pragma once
// Fills the command runners of the document dialogs: page settings, the
// note options, date and time, the document
// properties and the language chooser, and the status bar's writing-target
// dialog.
void InstallDocumentDialogs();
