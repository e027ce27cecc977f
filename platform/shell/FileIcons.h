#pragma once
// The desktop's small and large icons for a file's type (SHGetFileInfoW):
// the type comes from the desktop's MIME database and the picture from its
// icon theme, through the display back end. The document windows' captions
// and the document bar show these icons.
#include "platform/WinTypes.h"
#include "platform/window/WinUser.h"

constexpr UINT SHGFI_LARGEICON = 0x000000000;
constexpr UINT SHGFI_SMALLICON = 0x000000001;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000000010;
constexpr UINT SHGFI_ICON = 0x000000100;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

struct SHFILEINFOW {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  WCHAR szDisplayName[260];
  WCHAR szTypeName[80];
};

// With SHGFI_ICON: Info->hIcon becomes a new icon (DestroyIcon frees it) of
// the system's small icon size with SHGFI_SMALLICON, else of the large one,
// for the type of the file named Path. With SHGFI_USEFILEATTRIBUTES the name
// alone decides and no file is read; else the first bytes of a regular file
// at Path are read too when it exists. No file is ever made. Other flags
// are not supported. Non-zero on success, 0 when Path or Info is missing.
ULONG_PTR SHGetFileInfoW(const WCHAR* Path, DWORD FileAttributes, SHFILEINFOW* Info, UINT InfoSize, UINT Flags);
