// The desktop's own dialogs that the program shows as they are.
#include "platform/window/Dialogs.h"

#include "platform/backend/Backend.h"
#include "platform/window/WindowManager.h"

// Shows the desktop's folder chooser and notice through the back end, with the owner's top-level
// window disabled during the call. That window is enabled again only if it was enabled before, so
// one already disabled by an outer dialog stays disabled. An unknown owner gives surface 0 and
// disables nothing.
bool ChooseFolderDialog(HWND Owner, const std::u16string& Title, const std::string& Initial, std::string& Folder) {
  TSurfaceId surface = 0;
  HWND top = nullptr;
  if (TWnd* w = Find(Owner)) {
    TWnd* t = TopLevelOf(w);
    surface = t->Surface;
    top = t->Handle;
  }
  const bool disable = top && IsWindowEnabled(top);
  if (disable) EnableWindow(top, FALSE);
  std::optional<std::string> chosen = CurrentBackend().ChooseFolder(surface, Title, Initial);
  if (disable) EnableWindow(top, TRUE);
  if (!chosen || chosen->empty()) return false;
  Folder = *chosen;
  return true;
}

int MessageBoxW(HWND Owner, const WCHAR* Text, const WCHAR* Caption, UINT) {
  TSurfaceId surface = 0;
  HWND top = nullptr;
  if (TWnd* w = Find(Owner)) {
    TWnd* t = TopLevelOf(w);
    surface = t->Surface;
    top = t->Handle;
  }
  auto read = [](const WCHAR* P) {
    std::u16string s;
    if (P)
      while (*P) s.push_back(*P++);
    return s;
  };
  const bool disable = top && IsWindowEnabled(top);
  if (disable) EnableWindow(top, FALSE);
  // A null Caption becomes "Error" and a null Text an empty string; the flags argument is not
  // looked at.
  CurrentBackend().ShowNotice(surface, Caption ? read(Caption) : u"Error", read(Text));
  if (disable) EnableWindow(top, TRUE);
  return IDOK;
}
