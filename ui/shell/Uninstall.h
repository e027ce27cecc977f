#pragma once
// Removing an installed copy of the program ("-ui"): the files and folders
// its install log names, the program's data beside it, the document types it
// registered and its settings. The user's documents folder stays.
#include <string>
#include <vector>

// Removes what "Install.log" in InstallFolder names, from its last line to
// its first: "File Copy: <path>" deletes a file (a link itself, never what it
// points to), "Made Dir: <path>" removes a folder when it is empty. Only paths
// whose real folder lies in the installation folder are touched, and
// "Shortcut: <path>" entries (a launcher link or desktop entry) that still
// start a program in it; the others are returned in Skipped. False, with nothing touched, when the log cannot
// be read. The log itself is deleted last.
bool RemoveInstalledFiles(const std::string& InstallFolder, std::vector<std::string>* Skipped = nullptr);

// The whole uninstallation with its questions and notes.
void UninstallProgram();

// Fills the shell's "ui" hook.
void InstallUninstaller();
