#pragma once
// Fills the command runners of the dialogs that insert links and generated
// content: the hyperlink dialog and its followers.
void InstallInsertFieldDialogs();
