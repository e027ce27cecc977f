// The frozen screen of a print job: the flag and the copy from the main
// window's snapshot that the document windows and rulers paint instead.
#include "ui/docwindow/PrintFreeze.h"

#include <algorithm>

#include "core/graphics/Bitmap.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

TPrintFreezeHooks& PrintFreezeHooks() {
  static TPrintFreezeHooks hooks;
  return hooks;
}

bool ScreenFrozenByPrinting() {
  const TPrintFreezeHooks& h = PrintFreezeHooks();
  return h.Frozen && h.Frozen();
}

bool PaintFromPrintSnapshot(HWND Window, HDC DC, int Width, int Height) {
  if (!ScreenFrozenByPrinting()) return false;
  TPrintFreezeHooks& h = PrintFreezeHooks();
  TBitmap* snapshot = h.MainWindowSnapshot ? h.MainWindowSnapshot() : nullptr;
  HWND main = App && App->MainForm ? App->MainForm->Handle : nullptr;
  // Without a picture the window shows what it showed: the layout is the printer's now.
  if (!snapshot || snapshot->GetEmpty() || !main || !Window || !DC) return true;
  POINT here{0, 0}, origin{0, 0};
  ClientToScreen(Window, &here);
  ClientToScreen(main, &origin);
  const int sx = here.x - origin.x, sy = here.y - origin.y;
  // Only the part of the window that the picture covers.
  const int left = std::max(0, -sx), top = std::max(0, -sy);
  const int right = std::min(Width, snapshot->GetWidth() - sx);
  const int bottom = std::min(Height, snapshot->GetHeight() - sy);
  if (right > left && bottom > top)
    BitBlt(DC, left, top, right - left, bottom - top, snapshot->GetCanvas()->DeviceContext(), sx + left, sy + top,
           SRCCOPY);
  return true;
}
