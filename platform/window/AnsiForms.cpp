// The A forms of the window calls: conversions through the ANSI code page
// around the W forms. Integer atoms (MAKEINTATOM) pass through unchanged.
#include <cstring>
#include <string>

#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"

namespace {

// A name argument: an integer atom as it is, a string converted.
struct TName {
  // Ptr is null, the atom itself, or a pointer into this object's own Wide. A converted name is
  // therefore valid only while the TName lives, and a copied TName would still point into the
  // original's buffer.
  explicit TName(const char* s) {
    if (!s) {
      Ptr = nullptr;
    } else if (IS_INTRESOURCE(s)) {
      Ptr = reinterpret_cast<const WCHAR*>(s);
    } else {
      Wide = AnsiToWide(s);
      Ptr = Wide.c_str();
    }
  }
  std::u16string Wide;
  const WCHAR* Ptr;
};

}  // namespace

void MarkClassAnsi(const WCHAR* Name);
void MarkWindowAnsi(HWND Wnd, bool Ansi);

// Both names are kept in locals so that their buffers last through RegisterClassW and the marking
// after it. The class is marked as ANSI only once registration has succeeded.
ATOM RegisterClassA(const WNDCLASSA* Class) {
  if (!Class) return 0;
  TName name(Class->lpszClassName), menu(Class->lpszMenuName);
  WNDCLASSW w{Class->style,         Class->lpfnWndProc, Class->cbClsExtra,    Class->cbWndExtra,
              Class->hInstance,     Class->hIcon,       Class->hCursor,       Class->hbrBackground,
              menu.Ptr,             name.Ptr};
  ATOM atom = RegisterClassW(&w);
  if (atom) MarkClassAnsi(name.Ptr);
  return atom;
}

BOOL UnregisterClassA(const char* ClassName, HINSTANCE Instance) {
  TName name(ClassName);
  return UnregisterClassW(name.Ptr, Instance);
}

BOOL GetClassInfoA(HINSTANCE Instance, const char* ClassName, WNDCLASSA* Class) {
  TName name(ClassName);
  WNDCLASSW w{};
  // On failure the caller's structure is left untouched. On success its menu name is null,
  // whatever the class was registered with.
  if (!Class || !GetClassInfoW(Instance, name.Ptr, &w)) return FALSE;
  // The names stay those the caller passed (the W names live in the class).
  *Class = WNDCLASSA{w.style,   w.lpfnWndProc, w.cbClsExtra,    w.cbWndExtra, w.hInstance,
                     w.hIcon,   w.hCursor,     w.hbrBackground, nullptr,      ClassName};
  return TRUE;
}

BOOL SetWindowTextA(HWND Wnd, const char* Text) {
  // Null text is treated as an empty string, so SetWindowTextW always receives a valid pointer.
  std::u16string w = Text ? AnsiToWide(Text) : std::u16string();
  return SetWindowTextW(Wnd, w.c_str());
}

int GetWindowTextA(HWND Wnd, char* Buffer, int MaxCount) {
  if (!Buffer || MaxCount <= 0) return 0;
  std::string a = WideToAnsi(GetWindowTextString(Wnd));
  // Reserves one byte for the terminating zero: with MaxCount 5, an eight-byte text is cut to 4
  // bytes, and 4 is returned.
  std::size_t n = std::min<std::size_t>(a.size(), static_cast<std::size_t>(MaxCount - 1));
  std::memcpy(Buffer, a.data(), n);
  Buffer[n] = 0;
  return static_cast<int>(n);
}

LONG GetWindowLongA(HWND Wnd, int Index) { return GetWindowLongW(Wnd, Index); }
LONG SetWindowLongA(HWND Wnd, int Index, LONG Value) {
  LONG old = SetWindowLongW(Wnd, Index, Value);
  // Replacing the window procedure through an A call also marks the window as ANSI; other indexes
  // leave the mark alone.
  if (Index == GWLP_WNDPROC) MarkWindowAnsi(Wnd, true);
  return old;
}

LONG_PTR SetWindowLongPtrA(HWND Wnd, int Index, LONG_PTR Value) {
  LONG_PTR old = SetWindowLongPtrW(Wnd, Index, Value);
  // A zero result leaves the window's mark as it was, even for the window procedure.
  if (Index == GWLP_WNDPROC && old) MarkWindowAnsi(Wnd, true);
  return old;
}

LONG_PTR GetWindowLongPtrA(HWND Wnd, int Index) { return GetWindowLongPtrW(Wnd, Index); }

BOOL SetPropA(HWND Wnd, const char* Name, HANDLE Data) {
  // The converted name lasts until this function returns, which covers the W call. The other
  // name-taking calls below rely on the same lifetime.
  TName name(Name);
  return SetPropW(Wnd, name.Ptr, Data);
}

HANDLE GetPropA(HWND Wnd, const char* Name) {
  TName name(Name);
  return GetPropW(Wnd, name.Ptr);
}

HANDLE RemovePropA(HWND Wnd, const char* Name) {
  TName name(Name);
  return RemovePropW(Wnd, name.Ptr);
}

ATOM GlobalFindAtomA(const char* Name) {
  TName name(Name);
  return GlobalFindAtomW(name.Ptr);
}

// The name is registered in its wide form, so the W call with the same text yields the same
// message number.
UINT RegisterWindowMessageA(const char* Name) {
  TName name(Name);
  return RegisterWindowMessageW(name.Ptr);
}
