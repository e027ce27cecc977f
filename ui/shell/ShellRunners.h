#pragma once
// The entries of the command runners and of the engine's records that the
// main window, the document bar and the dispatcher answer: choosing one
// document file, the focus back to the document, a window arranged again
// after a zoom, the document bar redrawn, commands run for section editing,
// the tool windows put away while a header or footer is edited; and what
// the options ask of the running program (favourite fonts, the clipboard
// history, the toolbars' lists after the Options dialog).
void InstallShellRunners();
