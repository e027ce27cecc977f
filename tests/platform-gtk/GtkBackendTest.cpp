// A window of a few child windows on the GTK back end under Xvfb: it shows
// what the same code paints headless, takes synthetic input from xdotool,
// and exchanges text and RTF with xclip through the clipboard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/Clipboard.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowDC.h"
#include "platform/window/WindowExtras.h"

namespace {

std::vector<MSG> seen;

LRESULT DemoProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN || m == WM_CHAR || m == WM_KEYDOWN) seen.push_back(MSG{h, m, w, l, 0, {}});
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT all;
    GetClientRect(h, &all);
    auto color = static_cast<COLORREF>(GetWindowLongPtrW(h, GWLP_USERDATA));
    LayerFillRect(dc, &all, MinimalSolidBrush(color));
    RECT mark{4, 4, 12, 12};
    LayerFillRect(dc, &mark, MinimalSolidBrush(0x000000));
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

struct TDemo {
  HWND Top, Left, Right, Input;
};

TDemo BuildDemo() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DemoProc;
    wc.lpszClassName = u"GtkDemo";
    RegisterClassExW(&wc);
    registered = true;
  }
  TDemo d{};
  d.Top = CreateWindowExW(0, u"GtkDemo", u"Quillora GTK test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 240,
                          160, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(d.Top, GWLP_USERDATA, 0xC0C0C0);
  d.Left = CreateWindowExW(0, u"GtkDemo", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 60, d.Top, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(d.Left, GWLP_USERDATA, 0x0000FF);
  d.Right = CreateWindowExW(0, u"GtkDemo", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CAPTION, 120, 10, 100, 80,
                            d.Top, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(d.Right, GWLP_USERDATA, 0xFF0000);
  d.Input = CreateWindowExW(WS_EX_CLIENTEDGE, u"GtkDemo", u"", WS_CHILD | WS_VISIBLE, 10, 100, 200, 40, d.Top,
                            nullptr, nullptr, nullptr);
  SetWindowLongPtrW(d.Input, GWLP_USERDATA, 0xFFFFFF);
  ShowWindow(d.Top, SW_SHOW);
  SetFocus(d.Input);
  return d;
}

// Runs the loop until Done holds or the time is up (the X server answers
// in its own time).
bool PumpUntil(const std::function<bool()>& Done, int Ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < end) {
    PumpPendingMessages();
    if (Done()) return true;
    CurrentBackend().WaitForEvents(20);
  }
  PumpPendingMessages();
  return Done();
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Runs a command in another thread while this one keeps answering the X
// server (the clipboard is served from the loop).
std::string RunWhilePumping(const std::string& command) {
  auto result = std::async(std::launch::async, [command] { return Shell(command); });
  PumpUntil([&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 10000);
  return result.get();
}

std::uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
}

}  // namespace

TEST(GtkBackend, ShowsInputAndClipboard) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  TDemo d = BuildDemo();
  ASSERT_TRUE(d.Top);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == d.Top && !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));

  // What the display shows is what was painted (the X server shows it in
  // its own time).
  auto shot = (std::filesystem::temp_directory_path() / "quillora-gtk-shot.png").string();
  cairo_surface_t* screen = nullptr;
  cairo_surface_t* painted = GetWindowPixels(d.Top);
  const POINT probes[] = {{5, 5}, {15, 15}, {50, 50}, {125, 25}, {170, 60}, {120, 10}, {20, 120}, {230, 150}};
  PumpUntil([&] {
    if (!SaveSurfaceScreenshot(SurfaceOfWindow(d.Top), shot)) return false;
    if (screen) cairo_surface_destroy(screen);
    screen = cairo_image_surface_create_from_png(shot.c_str());
    if (cairo_surface_status(screen) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(screen) != 240) return false;
    for (POINT p : probes)
      if (PixelAt(screen, p.x, p.y) != PixelAt(painted, p.x, p.y)) return false;
    return true;
  });
  std::printf("screenshot: %s\n", shot.c_str());
  ASSERT_EQ(cairo_surface_status(screen), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(screen), 240);
  for (POINT p : probes) EXPECT_EQ(PixelAt(screen, p.x, p.y), PixelAt(painted, p.x, p.y)) << p.x << "," << p.y;

  // Synthetic input through the X server.
  seen.clear();
  Shell("xdotool search --name 'Quillora GTK test' windowfocus --sync");
  Shell("xdotool mousemove --sync 90 160 click 1");  // screen (90,160) = top (50,120) = input (38,18)
  ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen[0].hwnd, d.Input);
  EXPECT_EQ(seen[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), 38);
  EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), 18);
  seen.clear();
  Shell("xdotool key a shift+b Return");
  std::u16string typed;
  PumpUntil([&] {
    typed.clear();
    for (const MSG& m : seen)
      if (m.message == WM_CHAR && m.hwnd == d.Input) typed.push_back(static_cast<char16_t>(m.wParam));
    return typed.size() >= 3;
  });
  EXPECT_EQ(typed, u"aB\r");

  // Our clipboard read by another X client...
  UINT rtf = RegisterClipboardFormatW(u"Rich Text Format");
  auto block = [](const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
  };
  ASSERT_TRUE(OpenClipboard(d.Top));
  EmptyClipboard();
  const char16_t text[] = u"Quillora \u00E9t\u00E9";
  SetClipboardData(CF_UNICODETEXT, block(std::string(reinterpret_cast<const char*>(text), sizeof text)));
  SetClipboardData(rtf, block(std::string("{\\rtf1 Quillora}", 17)));
  CloseClipboard();
  EXPECT_EQ(RunWhilePumping("xclip -selection clipboard -o -t UTF8_STRING"), "Quillora \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(RunWhilePumping("xclip -selection clipboard -o -t text/rtf"), "{\\rtf1 Quillora}");

  // ...and another X client's clipboard read by us.
  Shell("printf '{\\\\rtf1 from xclip}' | xclip -selection clipboard -t text/rtf -i >/dev/null 2>&1");
  ASSERT_TRUE(PumpUntil([&] { return GetClipboardOwner() == nullptr; }));
  ASSERT_TRUE(OpenClipboard(d.Top));
  HANDLE h = GetClipboardData(rtf);
  ASSERT_TRUE(h);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "{\\rtf1 from xclip}");
  GlobalUnlock(h);
  CloseClipboard();
  Shell("printf 'plain \\303\\251' | xclip -selection clipboard -i >/dev/null 2>&1");
  PumpUntil([] { return false; }, 300);
  ASSERT_TRUE(OpenClipboard(d.Top));
  h = GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(h);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(h))), u"plain \u00E9");
  GlobalUnlock(h);
  CloseClipboard();
  DestroyWindow(d.Top);
  PumpPendingMessages();

  // The same code on the headless back end paints the same pixels.
  SetBackend(std::make_unique<THeadlessBackend>());
  TDemo h2 = BuildDemo();
  PumpPendingMessages();
  cairo_surface_t* headless = GetWindowPixels(h2.Top);
  for (POINT p : probes) EXPECT_EQ(PixelAt(screen, p.x, p.y), PixelAt(headless, p.x, p.y)) << p.x << "," << p.y;
  cairo_surface_destroy(screen);
  DestroyWindow(h2.Top);
}
