#pragma once
// Dialogs of the desktop that the program shows as they are.
#include <string>

#include "platform/window/WinUser.h"

// The desktop's folder chooser, modal over Owner's top-level window (which is
// disabled meanwhile; Owner may be null), showing Title and starting in
// Initial. True with Folder set to the chosen folder's full path; false when
// the user cancels, with Folder unchanged.
bool ChooseFolderDialog(HWND Owner, const std::u16string& Title, const std::string& Initial, std::string& Folder);
