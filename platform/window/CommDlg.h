#pragma once
// The file open and save dialogs. GetOpenFileNameW and GetSaveFileNameW show
// the desktop's file chooser (through the back end) modal over the owner and
// run a message loop meanwhile. A window of the layer stands for the dialog
// so that the caller's hook works as it would with a dialog of its own: the
// frame (a hidden top-level window whose position and size are the
// chooser's) holds a child, the hook dialog, whose procedure calls the hook.
// The frame answers CDM_GETFILEPATH, CDM_GETFOLDERPATH and CDM_GETSPEC;
// moving or sizing it moves or sizes the chooser.
//
// Names are UTF-16 in the calls and UTF-8 on the disk; "/" separates folders.
// Names are never cut: a buffer too small for the answer fails with
// FNERR_BUFFERTOOSMALL (unless the caller's area, TFileDialogArea, takes the
// answer whole).
#include <cairo.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinUser.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

// Notifications to the hook (WM_NOTIFY, OFNOTIFYW).
constexpr UINT CDN_FIRST = static_cast<UINT>(-601);
constexpr UINT CDN_INITDONE = static_cast<UINT>(-601);
constexpr UINT CDN_SELCHANGE = static_cast<UINT>(-602);
constexpr UINT CDN_FOLDERCHANGE = static_cast<UINT>(-603);
constexpr UINT CDN_TYPECHANGE = static_cast<UINT>(-607);

// Requests to the dialog frame. WParam is the buffer's size in characters,
// LParam the buffer; the answer is the length with its terminating zero. A
// buffer too small is left alone and the answer is the size it would need.
constexpr UINT CDM_FIRST = WM_USER + 100;
constexpr UINT CDM_GETSPEC = CDM_FIRST;
constexpr UINT CDM_GETFILEPATH = CDM_FIRST + 1;
constexpr UINT CDM_GETFOLDERPATH = CDM_FIRST + 2;

// CommDlgExtendedError.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// Dialog items of the file dialog frame.
constexpr int FileDialogTemplateItem = 1119;  // stc32: where a template's area goes
constexpr int FileDialogListHostItem = 1121;  // lst2: the file list's host

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// The caller's own part of the dialog, in place of a dialog template: a
// preview painted on request, a list of strings and a check box below the
// chooser, and the whole answer without a length limit.
struct TFileDialogArea {
  // Preview: Paint draws the preview of Path into Pixels (ARGB32 of Width x
  // Height, cleared to white) and answers false when there is none.
  int PreviewWidth = 0;
  int PreviewHeight = 0;
  std::function<bool(const std::string& Path, cairo_surface_t* Pixels)> PaintPreview;
  // A labelled list of strings; ComboIndex is read back after the dialog.
  std::u16string ComboLabel;
  std::vector<std::u16string> ComboItems;
  int ComboIndex = -1;
  std::function<void(int Index)> OnComboChange;
  // A check box; Checked is read back after the dialog.
  std::u16string CheckLabel;
  bool Checked = false;
  std::function<void(bool Checked)> OnCheckChange;
  // Above the preview, a list of ways to preview (PreviewChoice is read
  // back); below it, a button. Each only when given.
  std::vector<std::u16string> PreviewChoices;
  int PreviewChoice = -1;
  std::function<void(int Index)> OnPreviewChoice;
  std::u16string PreviewButtonLabel;
  std::function<void()> OnPreviewButton;
  // Given, a vertical scroll bar beside the preview: the user moved it to
  // Position (its range comes from FileDialogSetPreviewScroll).
  std::function<void(int Position)> OnPreviewScroll;
  // Set by the dialog on OK: what lpstrFile would hold, zero-separated, with
  // no length limit (lpstrFile is then left alone).
  bool TakeFiles = false;
  std::u16string Files;
};

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const WCHAR* lpstrFilter;  // pairs of caption and patterns, each zero-ended, a second zero at the end
  WCHAR* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  WCHAR* lpstrFile;    // in: the first name (or a folder); out: the choice
  DWORD nMaxFile;
  WCHAR* lpstrFileTitle;
  DWORD nMaxFileTitle;
  const WCHAR* lpstrInitialDir;
  const WCHAR* lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  const WCHAR* lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  const WCHAR* lpTemplateName;
  // Beyond the short form: the caller's area (may be null).
  TFileDialogArea* lpArea;
};
// The short form ends before lpArea.
constexpr DWORD OPENFILENAME_SIZE_SHORTW = static_cast<DWORD>(offsetof(OPENFILENAMEW, lpArea));

struct OFNOTIFYW {
  NMHDR hdr;
  OPENFILENAMEW* lpOFN;
  WCHAR* pszFile;
};

BOOL GetOpenFileNameW(OPENFILENAMEW* Ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* Ofn);
DWORD CommDlgExtendedError();

// While a file dialog is open (Dialog: its frame or its hook dialog): shows
// another folder, or puts Name into the name field. False without a dialog.
BOOL FileDialogSetFolder(HWND Dialog, const std::u16string& Folder);
BOOL FileDialogSetFileName(HWND Dialog, const std::u16string& Name);
// Replaces the strings of the area's list and selects Index (-1: none).
BOOL FileDialogSetCombo(HWND Dialog, const std::vector<std::u16string>& Items, int Index);
// Paints the preview again for the file it shows.
BOOL FileDialogRefreshPreview(HWND Dialog);
// While Held, a window the program shows over the dialog takes the input.
BOOL FileDialogHold(HWND Dialog, bool Held);
// The preview's scroll bar: positions 0..Max - Page with Page shown.
BOOL FileDialogSetPreviewScroll(HWND Dialog, int Max, int Page, int Position);
