#pragma once
// Fills the command runners of the table dialogs.
void InstallTableDialogs();
