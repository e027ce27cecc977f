#pragma once
// Dialogs of the desktop that the program shows as they are.
#include <string>

#include "platform/sound/Sound.h"
#include "platform/window/WinUser.h"

// The desktop's folder chooser, modal over Owner's top-level window (which is
// disabled meanwhile; Owner may be null), showing Title and starting in
// Initial. True with Folder set to the chosen folder's full path; false when
// the user cancels, with Folder unchanged.
bool ChooseFolderDialog(HWND Owner, const std::u16string& Title, const std::string& Initial, std::string& Folder);

// MessageBox flags and answers.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// The icons (MB_ICONQUESTION is the sound layer's message-beep type).
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// The plain notice of last resort: Text under Caption with an OK button, shown
// by the desktop (not drawn by the program), modal over Owner's top-level
// window. Only MB_OK is offered; the answer is always IDOK.
int MessageBoxW(HWND Owner, const WCHAR* Text, const WCHAR* Caption, UINT Type);
