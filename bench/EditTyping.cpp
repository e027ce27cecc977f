// Typing into the "EDIT" control: 10,000 characters, one WM_CHAR each,
// into a multi-line edit that already holds 100,000 characters (2,000
// lines), each followed by painting what changed, as a memo in a dialog
// types. Every 60th character is Enter. The caret starts in the middle of
// the text.
//
// Reported: time per key (the benchmark's time, aim under 0.5 ms), and the
// processor time per key of the first and of the last 1,000 keys, which
// must stay alike as the text grows.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowExtras.h"

namespace {

double threadNanos() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr int keyCount = 10000;
constexpr int blockSize = 1000;

LRESULT plainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

void BM_TypeIntoLargeMemo(benchmark::State& state) {
  SetBackend(std::make_unique<THeadlessBackend>());
  WNDCLASSW wc{};
  wc.lpfnWndProc = plainProc;
  wc.lpszClassName = u"BenchTop";
  RegisterClassW(&wc);
  HWND top = CreateWindowExW(0, u"BenchTop", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                             nullptr, nullptr);
  HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, 10,
                              10, 600, 400, top, nullptr, nullptr, nullptr);
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  SendMessageW(edit, EM_LIMITTEXT, 0, 0);
  std::u16string text;
  const std::u16string line = u"The quick brown fox jumps over the lazy dog 0123";  // 48 + CR LF
  while (text.size() < 100000) text += line + u"\r\n";
  SetWindowTextW(edit, text.c_str());
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, text.size() / 2, text.size() / 2);
  PumpPendingMessages();

  const char16_t* words = u"the quick brown fox jumps over the lazy dog ";
  int typed = 0;
  double firstBlock = 0, lastBlock = 0;
  double blockStart = threadNanos();
  for (auto _ : state) {
    WPARAM c = (typed % 60 == 59) ? u'\r' : words[typed % 44];
    SendMessageW(edit, WM_CHAR, c, 1);
    UpdateWindow(edit);
    ++typed;
    if (typed % blockSize == 0) {
      const double now = threadNanos();
      const double ns = (now - blockStart) / blockSize;
      if (typed == blockSize) firstBlock = ns;
      lastBlock = ns;
      blockStart = now;
    }
  }
  state.counters["first_1k_us_per_key"] = firstBlock / 1000.0;
  state.counters["last_1k_us_per_key"] = lastBlock / 1000.0;
  state.counters["text_length"] = static_cast<double>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
  DestroyWindow(top);
}

}  // namespace

BENCHMARK(BM_TypeIntoLargeMemo)->Iterations(keyCount)->Unit(benchmark::kMicrosecond);
