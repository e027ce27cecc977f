#pragma once
// Fills the command runners of the zoom, font scaling, columns, page-number,
// picture, horizontal-line and symbol dialogs.
void InstallViewAndInsertDialogs();
