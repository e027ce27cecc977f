#pragma once
// Fills the command runners of the document dialogs: page settings, the
// note options, and date and time.
void InstallDocumentDialogs();
