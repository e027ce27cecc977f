#pragma once
// Fills the command runners of the document dialogs: page settings, the
// note options, date and time, and the document properties.
void InstallDocumentDialogs();
