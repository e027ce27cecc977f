// Opening a pop-up menu of 40 owner-drawn items, each with a 16 x 16 glyph
// from a strip and a caption with a shortcut, as the program's menus are.
//
// Reported: time from the call until the menu has painted and waits for
// the user (aim under 10 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/controls/ListBoxes.h"
#include "platform/gdi/Gdi.h"
#include "platform/menu/MenuLoop.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowExtras.h"

namespace {

// Times a modal menu from inside its own loop. The benchmark stamps the start and calls
// TrackPopupMenuEx, which does not return while the menu is up; the owner window's procedure
// meanwhile answers the measure and draw messages. When the menu goes idle, the procedure stamps
// the end and closes the menu, which lets the call return. The glyph strip and both time stamps
// are globals because the window procedure and the benchmark share them.
constexpr int itemCount = 40;
HDC glyphs = nullptr;  // a strip of 40 glyphs
std::chrono::steady_clock::time_point started, waiting;

LRESULT ownerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      mis->itemWidth = 180;
      mis->itemHeight = 22;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      const bool selected = dis->itemState & ODS_SELECTED;
      FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
      // The item data is the index given to AppendMenuW, and it also picks the glyph: item 5
      // copies the 16 pixels starting at x = 80 of the strip.
      const int index = static_cast<int>(dis->itemData);
      BitBlt(dis->hDC, dis->rcItem.left + 3, dis->rcItem.top + 3, 16, 16, glyphs, index * 16, 0, SRCCOPY);
      std::u16string caption = u"Command " + std::u16string(1, static_cast<char16_t>(u'A' + index % 26));
      // Works on a copy, since the item's own rectangle belongs to the message. The glyph ends 19
      // pixels in, so text starting at 26 leaves a gap of 7.
      RECT text = dis->rcItem;
      text.left += 26;
      text.right -= 20;
      SetBkMode(dis->hDC, TRANSPARENT);
      SetTextColor(dis->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
      DrawTextW(dis->hDC, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_VCENTER);
      DrawTextW(dis->hDC, u"Ctrl+Shift+F5", -1, &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
      return TRUE;
    }
    case WM_ENTERIDLE:
      // Painted and waiting for the user.
      waiting = std::chrono::steady_clock::now();
      // Without this the modal loop would go on waiting for input that no one gives, and the first
      // round would not end.
      EndMenu();
      return 0;
    default: return DefWindowProcW(w, m, wp, lp);
  }
}

void BM_OwnerDrawnPopupFirstPaint(benchmark::State& state) {
  SetBackend(std::make_unique<THeadlessBackend>());
  WNDCLASSW wc{};
  wc.lpfnWndProc = ownerProc;
  wc.lpszClassName = u"BenchMenuOwner";
  RegisterClassW(&wc);
  HWND top = CreateWindowExW(0, u"BenchMenuOwner", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                             nullptr, nullptr, nullptr);
  glyphs = CreateCompatibleDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(GetDC(nullptr), 16 * itemCount, 16);
  SelectObject(glyphs, strip);
  for (int i = 0; i < itemCount; ++i) {
    // Leaves a two-pixel border inside each 16-pixel cell: for i = 3 the square spans 50 to 62
    // within 48 to 64.
    RECT cell{i * 16 + 2, 2, i * 16 + 14, 14};
    // The largest index, 39, gives 234, so neither colour part leaves the range of a byte.
    HBRUSH b = CreateSolidBrush(RGB(static_cast<BYTE>(i * 6), 80, static_cast<BYTE>(255 - i * 6)));
    FillRect(glyphs, &cell, b);
    DeleteObject(b);
  }
  HMENU menu = CreatePopupMenu();
  // An owner-drawn item has no caption, so the last argument carries the index, which comes back
  // as itemData in the draw message.
  for (int i = 0; i < itemCount; ++i) AppendMenuW(menu, MF_OWNERDRAW, static_cast<UINT_PTR>(100 + i), reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(i)));
  double totalMs = 0;
  int rounds = 0;
  for (auto _ : state) {
    started = std::chrono::steady_clock::now();
    TrackPopupMenuEx(menu, TPM_RETURNCMD, 200, 100, top, nullptr);
    const double ms = std::chrono::duration<double, std::milli>(waiting - started).count();
    // The library expects seconds here. The time ends at the idle message, so closing the menu is
    // not counted.
    state.SetIterationTime(ms / 1000.0);
    totalMs += ms;
    ++rounds;
  }
  state.counters["first_paint_ms"] = totalMs / std::max(1, rounds);
  DestroyMenu(menu);
  // The strip is still selected into this context, and a bitmap cannot be deleted while selected,
  // so the context goes first.
  DeleteDC(glyphs);
  DeleteObject(strip);
  DestroyWindow(top);
}

}  // namespace

// Manual time makes the library use the value set in each round instead of its own clock around
// the loop body.
BENCHMARK(BM_OwnerDrawnPopupFirstPaint)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
