#pragma once
// Dialogs of the desktop that the program shows as they are.
#include <string>

#include "platform/window/WinUser.h"

// The desktop's folder chooser, modal over Owner's top-level window (which is
// disabled meanwhile; Owner may be null), showing Title and starting in
// Initial. True with Folder set to the chosen folder's full path; false when
// the user cancels, with Folder unchanged.
bool ChooseFolderDialog(HWND Owner, const std::u16string& Title, const std::string& Initial, std::string& Folder);

// MessageBox flags and answers.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr int IDOK = 1;

// The plain notice of last resort: Text under Caption with an OK button, shown
// by the desktop (not drawn by the program), modal over Owner's top-level
// window. Only MB_OK is offered; the answer is always IDOK.
int MessageBoxW(HWND Owner, const WCHAR* Text, const WCHAR* Caption, UINT Type);
