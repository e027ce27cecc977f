// Filling a sorted list box: 10,000 items added one by one in an order that
// is not sorted (so each goes through the user's collation to its place),
// then the list painted, as a dialog fills a list of names.
//
// Reported: time per whole fill with painting (aim under 100 ms), and the
// parts of it spent adding and painting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/controls/ListBoxes.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowExtras.h"

namespace {

constexpr int itemCount = 10000;

LRESULT plainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// Names like "Item 4711 Quillo": a scrambled order, mixed case.
std::vector<std::u16string> names() {
  std::vector<std::u16string> out;
  out.reserve(itemCount);
  unsigned x = 12345;
  const char16_t* words[] = {u"apple", u"Banana", u"cherry", u"Damson", u"elder", u"Fig", u"grape", u"Hazel"};
  for (int i = 0; i < itemCount; ++i) {
    x = x * 1103515245u + 12345u;
    std::u16string s = words[(x >> 16) % 8];
    s += u" ";
    for (char c : std::to_string((x >> 8) % 100000)) s += static_cast<char16_t>(c);
    out.push_back(s);
  }
  return out;
}

void BM_FillSortedListBox(benchmark::State& state) {
  SetBackend(std::make_unique<THeadlessBackend>());
  WNDCLASSW wc{};
  wc.lpfnWndProc = plainProc;
  wc.lpszClassName = u"BenchTop";
  RegisterClassW(&wc);
  HWND top = CreateWindowExW(0, u"BenchTop", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                             nullptr, nullptr);
  const std::vector<std::u16string> items = names();
  double fillMs = 0, paintMs = 0;
  int rounds = 0;
  for (auto _ : state) {
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, u"LISTBOX", nullptr,
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, 10, 10, 300, 400, top,
                                nullptr, nullptr, nullptr);
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    const auto begin = std::chrono::steady_clock::now();
    for (const std::u16string& s : items) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    const auto added = std::chrono::steady_clock::now();
    UpdateWindow(top);
    PumpPendingMessages();
    const auto painted = std::chrono::steady_clock::now();
    fillMs += std::chrono::duration<double, std::milli>(added - begin).count();
    paintMs += std::chrono::duration<double, std::milli>(painted - added).count();
    ++rounds;
    state.PauseTiming();
    DestroyWindow(list);
    PumpPendingMessages();
    state.ResumeTiming();
  }
  state.counters["items"] = itemCount;
  state.counters["add_ms"] = fillMs / std::max(1, rounds);
  state.counters["paint_ms"] = paintMs / std::max(1, rounds);
  DestroyWindow(top);
}

}  // namespace

BENCHMARK(BM_FillSortedListBox)->Iterations(5)->Unit(benchmark::kMillisecond);
