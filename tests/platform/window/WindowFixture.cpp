/*
 * Gives each window test a new headless back end and a window class whose procedure logs the
 * messages it receives. Make creates the windows, the procedure appends to gLog under the window's
 * name and then applies the entry in gBehaviour, and Messages and Sequence filter that log for
 * comparison. The log, names and behaviours are globals because the window procedure has no access
 * to the fixture; SetUp empties them before each test.
 */
#include "tests/platform/window/WindowFixture.h"

std::map<HWND, TBehaviour> gBehaviour;
std::vector<TLogEntry> gLog;
std::map<HWND, std::string> gNames;

namespace {
// Messages arrive before CreateWindowExW returns the handle, so the procedure takes the name from
// here on the first one.
std::string pendingName;

LRESULT CALLBACK_Record(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (!pendingName.empty() && !gNames.count(Wnd)) gNames[Wnd] = pendingName;
  auto name = gNames.count(Wnd) ? gNames[Wnd] : std::string("?");
  gLog.push_back(TLogEntry{name, Msg, W, L});
  auto it = gBehaviour.find(Wnd);
  if (it != gBehaviour.end()) {
    if (it->second.Extra) {
      bool handled = false;
      LRESULT r = it->second.Extra(Wnd, Msg, W, L, handled);
      // Unless the hook sets handled, its result is dropped and normal processing goes on.
      if (handled) return r;
    }
    if (Msg == WM_PAINT && it->second.PaintColor != 0xFFFFFFFF) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Wnd, &ps);
      RECT all;
      GetClientRect(Wnd, &all);
      LayerFillRect(dc, &all, MinimalSolidBrush(it->second.PaintColor));
      EndPaint(Wnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(Wnd, Msg, W, L);
}
}  // namespace

namespace {
// The window manager's own device contexts, as they are before any test
// (controls put the graphics layer's in place when they are made).
const TWindowDCHooks initialDCHooks = WindowDCHooks();
}  // namespace

void WindowTest::SetUp() {
  SetWindowDCHooks(initialDCHooks);
  SetBackend(std::make_unique<THeadlessBackend>());
  Headless = HeadlessBackend();
  ASSERT_NE(Headless, nullptr);
  // The classes outlive a single test, and registering a name twice fails.
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CALLBACK_Record;
    wc.hbrBackground = SysColorBrushValue(COLOR_WINDOW);
    wc.lpszClassName = u"Rec";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = u"RecDbl";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    registered = true;
  }
  gLog.clear();
  gNames.clear();
  gBehaviour.clear();
}

void WindowTest::TearDown() {
  std::vector<HWND> tops;
  // Handles are collected first so that windows are not destroyed in the middle of the
  // enumeration. Destroying an owner takes its popups along, so a later handle may already be
  // dead; DestroyWindow then just returns FALSE.
  EnumWindows([](HWND h, LPARAM p) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&tops));
  for (HWND h : tops) DestroyWindow(h);
  ReleaseCapture();
  DestroyCaret();
  MSG m;
  // Leftover messages are discarded without dispatch, so they cannot reach the next test.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  gBehaviour.clear();
}

HWND WindowTest::Make(const std::string& Name, DWORD Style, int X, int Y, int W, int H, HWND Parent,
                      DWORD ExStyle, const WCHAR* Class, int Id) {
  pendingName = Name;
  HWND h = CreateWindowExW(ExStyle, Class, u"", Style, X, Y, W, H, Parent,
                           reinterpret_cast<HMENU>(static_cast<std::intptr_t>(Id)), nullptr, nullptr);
  pendingName.clear();
  return h;
}

std::vector<UINT> WindowTest::Messages(const std::string& Name, const std::vector<UINT>& Only) const {
  std::vector<UINT> out;
  for (const auto& e : gLog) {
    if (!Name.empty() && e.Window != Name) continue;
    if (!Only.empty() && std::find(Only.begin(), Only.end(), e.Msg) == Only.end()) continue;
    out.push_back(e.Msg);
  }
  return out;
}

// Entries read like "top:0001" for WM_CREATE, in the order logged across all windows.
std::vector<std::string> WindowTest::Sequence(const std::vector<UINT>& Only) const {
  std::vector<std::string> out;
  for (const auto& e : gLog) {
    if (!Only.empty() && std::find(Only.begin(), Only.end(), e.Msg) == Only.end()) continue;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s:%04X", e.Window.c_str(), e.Msg);
    out.push_back(buf);
  }
  return out;
}

void WindowTest::ClearLog() { gLog.clear(); }

std::uint32_t WindowTest::Pixel(HWND Top, int X, int Y) {
  cairo_surface_t* s = GetWindowPixels(Top);
  // Real pixels are masked to 24 bits, so this value cannot be mistaken for a colour.
  if (!s) return 0xFFFFFFFF;
  cairo_surface_flush(s);
  auto* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  // The stride is in bytes, so the row is found before the cast to 32-bit pixels.
  auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(Y) * stride);
  return row[X] & 0xFFFFFF;
}
