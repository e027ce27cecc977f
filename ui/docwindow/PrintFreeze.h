#pragma once
// The screen as a print job leaves it. While a job lays the document out at
// printer resolution and prints it, the document windows and their rulers
// must not read that layout: they copy their area from a picture of the main
// window's client area taken before the job began. The printing module sits
// above the windows and fills this record; unfilled, nothing is frozen.
#include <functional>

#include "platform/window/WinUser.h"

class TBitmap;

struct TPrintFreezeHooks {
  // A print job has frozen the screen.
  std::function<bool()> Frozen;
  // The picture of the main window's client area taken before the job (nil: none).
  std::function<TBitmap*()> MainWindowSnapshot;
};
TPrintFreezeHooks& PrintFreezeHooks();

bool ScreenFrozenByPrinting();

// While the screen is frozen: copies the client area of Window (Width x
// Height) from the snapshot into DC, each pixel from where the window lies
// in the main window's client area, and answers true. A part that the
// snapshot does not cover is left as it is. Not frozen: false, nothing drawn.
bool PaintFromPrintSnapshot(HWND Window, HDC DC, int Width, int Height);
