#pragma once
// The clipboard. Data are HGLOBAL blocks per format, rendered at once when
// set. While this program owns the clipboard, every format stays in the
// process; other applications see the formats that have a MIME type:
//   CF_UNICODETEXT (and CF_TEXT)  <->  text/plain;charset=utf-8 (lines end
//                                      with CR LF inside, LF outside)
//   "Rich Text Format"            <->  text/rtf
//   "HTML Format"                 <->  text/html (the CF_HTML header is added
//                                      and removed at the boundary)
//   CF_DIB                        <->  image/png (24- and 32-bit pictures)
//   CF_HDROP                      <->  text/uri-list
//   "FileGroupDescriptor" and      <-   text/x-moz-url or text/uri-list
//   "FileContents"                     holding a web address: one described
//                                      internet shortcut, as a dragged link
//   "x-kde-passwordManagerHint"   <->  the same (a password manager's
//                                      mark of secret content)
//   other registered formats      <->  application/x-quillora-<name>
// Data from other applications are checked (sizes, offsets) before use.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/GlobalMemory.h"
#include "platform/window/WinUser.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_LOCALE = 16;

BOOL OpenClipboard(HWND NewOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT Format, HANDLE Mem);
HANDLE GetClipboardData(UINT Format);
BOOL IsClipboardFormatAvailable(UINT Format);
UINT EnumClipboardFormats(UINT Format);
int CountClipboardFormats();
UINT RegisterClipboardFormatW(const WCHAR* Name);
UINT RegisterClipboardFormatA(const char* Name);
int GetClipboardFormatNameW(UINT Format, WCHAR* Buffer, int MaxCount);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
DWORD GetClipboardSequenceNumber();
HWND SetClipboardViewer(HWND NewViewer);
BOOL ChangeClipboardChain(HWND Remove, HWND Next);
HWND GetClipboardViewer();
BOOL AddClipboardFormatListener(HWND Wnd);
BOOL RemoveClipboardFormatListener(HWND Wnd);

// The CF_HTML wrapping of an HTML fragment (UTF-8) and its unwrapping;
// unwrapping returns false when the header's offsets are not sound.
std::string WrapCfHtml(const std::string& Html);
bool UnwrapCfHtml(const std::string& CfHtml, std::string& Html);
// The MIME type of a clipboard format ("" when it has none) and back.
std::string ClipboardFormatMime(UINT Format);
UINT ClipboardFormatFromMime(const std::string& Mime);
// The formats that data offered under MIME types give, and the data of one
// format from them (converted as from another application's clipboard; Fetch
// reads one MIME type). Shared with drops from other applications.
std::vector<UINT> FormatsFromMimes(const std::vector<std::string>& Mimes);
HGLOBAL DataFromMime(UINT Format, const std::vector<std::string>& Offered,
                     const std::function<std::optional<std::string>(const std::string&)>& Fetch);
// The bytes another application gets of one format's data under the
// format's MIME type; nullopt when it has none or cannot be converted.
// Shared with drags to other applications.
std::optional<std::string> MimeBytesFromData(UINT Format, HGLOBAL Data);
// An address that may become a link a click opens: http, https, ftp or
// mailto, without spaces, quotes or control characters.
bool IsLinkableWebAddress(const std::string& Url);
// Looks whether another application took the clipboard (the message loop
// calls it); sends the change notifications.
void ClipboardPoll();
