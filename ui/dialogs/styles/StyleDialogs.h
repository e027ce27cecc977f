#pragma once
// Fills the command runners of the style dialogs: the style list editor, the
// New/Edit Style dialog, deleting a style and importing styles (the Styles
// page of the Control Board shares these three), and "Apply Document
// Template".
void InstallStyleDialogs();
