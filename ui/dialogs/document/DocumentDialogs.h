#pragma once
// Fills the command runners of the document dialogs: page settings.
void InstallDocumentDialogs();
