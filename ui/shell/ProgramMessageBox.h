#pragma once
// The program's messages: the message dialog's host with what the main
// window adds after every message (the interface marked dirty, an operation
// in progress told that a message was shown), and the application's plain
// message box shown through the same dialog with its icon and buttons.
#include <string>

class TMessageBoxHost;

// The program's host, and installing it (the start-up does, unless a host
// was set before it, as tests do).
TMessageBoxHost& ProgramMessageBoxHost();
void InstallProgramMessageBox();
// The application's message box goes through the message dialog of the host
// in place (installed with the shell's hooks).
void InstallSystemMessageBox();
// The application's message box (TApp::MessageBox) through the program's
// message dialog: Flags choose the kind, the buttons and the default button;
// the answer is the system's (IDOK, IDYES...).
int ShowSystemMessageBox(const std::string& Text, const std::string& Caption, unsigned Flags);
