#pragma once
// The shell's questions and notices, over the program's message box. Kept
// apart so that the window code need not see the message box's own names.
#include <string>

void ShellShowError(const std::string& Text);
void ShellShowInformation(const std::string& Text);
// A confirmation with Yes and No; true for Yes.
bool ShellAskConfirmation(const std::string& Text);
// An error with Yes and No; true for Yes.
bool ShellAskErrorYesNo(const std::string& Text);
// A confirmation that the user may switch off (optional message Index); true for Yes.
bool ShellAskOptional(const std::string& Text, int Index);
// A notice the main window shows on its next idle pass.
void ShellQueueInformation(const std::string& Text);

// The main window's message queue: messages queued by work that must not stop
// for a dialog wait there, and the idle pass shows them one at a time.
void InstallQueuedMessages();
