// A window of a few child windows on the GTK back end under Xvfb: it shows
// what the same code paints headless, takes synthetic input from xdotool,
// and exchanges text and RTF with xclip through the clipboard; text dragged
// from another application lands on a drop target.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/window/Clipboard.h"
#include "platform/window/DragDrop.h"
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

  // ...and another X client's clipboard read by us. (xclip serves the
  // clipboard from a process of its own, which takes it a moment after the
  // command has returned: the text is read once another reader gets it.)
  const auto offered = [](const std::string& Type) {
    return "timeout 5 xclip -selection clipboard -o -t " + Type + " 2>/dev/null";
  };
  Shell("printf '{\\\\rtf1 from xclip}' | xclip -selection clipboard -t text/rtf -i >/dev/null 2>&1");
  ASSERT_TRUE(PumpUntil([&] { return GetClipboardOwner() == nullptr; }));
  ASSERT_TRUE(OpenClipboard(d.Top));
  HANDLE h = GetClipboardData(rtf);
  ASSERT_TRUE(h);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "{\\rtf1 from xclip}");
  GlobalUnlock(h);
  CloseClipboard();
  Shell("printf 'plain \\303\\251' | xclip -selection clipboard -i >/dev/null 2>&1");
  ASSERT_TRUE(PumpUntil([&] { return Shell(offered("UTF8_STRING")) == "plain \xC3\xA9"; }));
  ASSERT_TRUE(OpenClipboard(d.Top));
  h = GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(h);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(h))), u"plain \u00E9");
  GlobalUnlock(h);
  CloseClipboard();
  // Text offered only as COMPOUND_TEXT, as older X programs offer it, is text too.
  Shell("printf 'compound' | xclip -selection clipboard -t COMPOUND_TEXT -i >/dev/null 2>&1");
  ASSERT_TRUE(PumpUntil([&] { return Shell(offered("COMPOUND_TEXT")) == "compound"; }));
  ASSERT_TRUE(OpenClipboard(d.Top));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  h = GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(h);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(h))), u"compound");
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

// ---- drag and drop between two applications -----------------------------------
//
// Both ends are this program: the test starts itself again as the other
// application (GtkBackend.DragSourceApplication with QUILLORA_DRAG_SOURCE
// set), which drags text out of its window; xdotool moves the pointer from
// that window to this process's window, whose drop target takes the text.

namespace {

struct TTextData : IDataObject {
  ULONG Refs = 1;
  std::u16string Text;
  HRESULT QueryInterface(REFIID, void** Object) override {
    *Object = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override { return --Refs; }
  HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
    std::size_t bytes = (Text.size() + 1) * 2;
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(m->hGlobal), Text.c_str(), bytes);
    GlobalUnlock(m->hGlobal);
    m->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* f) override {
    return f->cfFormat == CF_UNICODETEXT && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

struct TButtonSource : IDropSource {
  HRESULT QueryInterface(REFIID, void** Object) override {
    *Object = this;
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

struct TTextTarget : IDropTarget {
  std::vector<std::string> Calls;
  std::u16string Dropped;
  HRESULT QueryInterface(REFIID, void** Object) override {
    *Object = this;
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* e) override {
    Calls.push_back("enter");
    *e = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* e) override {
    *e = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override {
    Calls.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* e) override {
    Calls.push_back("drop");
    FORMATETC f{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (data->GetData(&f, &m) == S_OK) {
      Dropped = static_cast<const char16_t*>(GlobalLock(m.hGlobal));
      GlobalUnlock(m.hGlobal);
      ReleaseStgMedium(&m);
    }
    *e = DROPEFFECT_COPY;
    return S_OK;
  }
};

POINT dragStart{};
bool dragDone = false;

LRESULT SourceProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN) {
    dragStart = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    SetCapture(h);
    return 0;
  }
  if (m == WM_MOUSEMOVE && (w & MK_LBUTTON) && GetCapture() == h && !dragDone &&
      std::abs(GET_X_LPARAM(l) - dragStart.x) + std::abs(GET_Y_LPARAM(l) - dragStart.y) > 4) {
    dragDone = true;
    TTextData data;
    data.Text = u"dragged between applications \u00E9";
    TButtonSource source;
    DWORD effect = 0;
    HRESULT hr = DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    std::printf("drag result %s effect %u\n", hr == DRAGDROP_S_DROP ? "drop" : "cancel", static_cast<unsigned>(effect));
    std::fflush(stdout);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

HWND MakeWindow(const char16_t* Class, WNDPROC Proc, const char16_t* Title, int X) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hbrBackground = SysColorBrushValue(COLOR_WINDOW);
  wc.lpszClassName = Class;
  RegisterClassExW(&wc);
  HWND h = CreateWindowExW(0, Class, Title, WS_OVERLAPPEDWINDOW, X, 40, 200, 150, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(h, SW_SHOW);
  return h;
}

}  // namespace

// The other application of the test below (does nothing on its own).
TEST(GtkBackend, DragSourceApplication) {
  if (!std::getenv("QUILLORA_DRAG_SOURCE")) return;
  SetBackend(MakeGtkBackend());
  HWND w = MakeWindow(u"DragSource", SourceProc, u"Quillora drag source", 40);
  ASSERT_TRUE(w);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  MSG m;
  while (std::chrono::steady_clock::now() < end) {
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) break;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    } else {
      CurrentBackend().WaitForEvents(50);
    }
  }
  DestroyWindow(w);
  PumpPendingMessages();
}

TEST(GtkBackend, DragsBetweenApplications) {
  SetBackend(MakeGtkBackend());
  HWND target = MakeWindow(u"DropTarget", DefWindowProcW, u"Quillora drop target", 400);
  ASSERT_TRUE(target);
  TTextTarget dropTarget;
  ASSERT_EQ(RegisterDragDrop(target, &dropTarget), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(target) && !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
  // A cursor of the program's own shows (made once, then reused).
  TCursorImage plus;
  ASSERT_TRUE(ParseCursorPixmap("\"3 3 2 1 1 1\", \"  c None\", \". c #000000\", \" . \", \"...\", \" . \"", plus));
  plus.Id = 1;
  CurrentBackend().SetCursorImage(SurfaceOfWindow(target), plus);
  CurrentBackend().SetCursorImage(SurfaceOfWindow(target), plus);

  // The other application, its window left of ours.
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  auto other = std::async(std::launch::async, [exe] {
    return Shell("QUILLORA_DRAG_SOURCE=1 '" + exe + "' --gtest_filter=GtkBackend.DragSourceApplication 2>&1");
  });
  RunWhilePumping("xdotool search --sync --onlyvisible --name 'Quillora drag source' >/dev/null");
  // Press in its window (screen 100,100), move in steps over ours
  // (400..600 wide), release there. (The steps are spaced as a hand moves:
  // each position goes between the two applications and back before the
  // next counts.)
  RunWhilePumping(
      "xdotool mousemove --sync 100 100 mousedown 1 sleep 0.2 mousemove --sync 110 105 sleep 0.2 "
      "mousemove --sync 180 105 sleep 0.2 mousemove --sync 300 105 sleep 0.3 mousemove --sync 440 100 sleep 0.3 "
      "mousemove --sync 460 110 sleep 0.3 mousemove --sync 470 112 sleep 0.3 mouseup 1");
  ASSERT_TRUE(PumpUntil([&] { return !dropTarget.Dropped.empty(); }, 10000));
  EXPECT_EQ(dropTarget.Dropped, u"dragged between applications \u00E9");
  ASSERT_GE(dropTarget.Calls.size(), 2u);
  EXPECT_EQ(dropTarget.Calls.front(), "enter");
  EXPECT_EQ(dropTarget.Calls.back(), "drop");
  // The other application heard that its text was copied.
  PumpUntil([&] { return other.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 15000);
  ASSERT_EQ(other.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
  std::string report = other.get();
  EXPECT_NE(report.find("drag result drop effect 1"), std::string::npos) << report;
  RevokeDragDrop(target);
  DestroyWindow(target);
  PumpPendingMessages();
}

// The desktop's dialogs: a list confirmed from the keyboard, a folder chooser
// confirmed on the (empty) folder it opened on, and one cancelled.
TEST(GtkBackend, ListAndFolderChoosers) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  // A key can reach a dialog before it takes input and be lost, and the
  // dialog's modal loop would then wait for ever; so the keys (which give the
  // same result when typed twice) are typed again while the dialog shows.
  auto keys = [](const std::string& title, const std::string& k) {
    return std::async(std::launch::async, [=] {
      const std::string find = "xdotool search --onlyvisible --name '" + title + "' | head -n 1";
      // (Nothing outside the dialog tells when its list takes keys: a short
      // rest after the focus; then the keys go again only while it stays.)
      return Shell("timeout 30 xdotool search --sync --onlyvisible --name '" + title + "' >/dev/null; " +
                   "for try in 1 2 3 4 5 6 7 8; do w=$(" + find + "); [ -n \"$w\" ] || exit 0; " +
                   "xdotool windowfocus --sync $w sleep 0.5 key --delay 150 " + k + "; " +
                   "for wait in $(seq 30); do [ -n \"$(" + find + ")\" ] || exit 0; sleep 0.1; done; done");
    });
  };
  // Waits for the key sender while answering the X server, so that a closed
  // dialog really leaves the screen and the sender stops.
  auto finish = [](std::future<std::string>& f) {
    PumpUntil([&] { return f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 60000);
    f.get();
  };
  auto typing = keys("Pick one", "End Up Return");
  const std::optional<int> picked = CurrentBackend().ChooseFromList(0, u"Pick one", {u"a", u"b", u"c"}, 0);
  finish(typing);
  EXPECT_EQ(picked, 1);

  char tmpl[] = "/tmp/quillora-folder-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::string folder = tmpl;
  typing = keys("Pick a folder", "alt+s");
  const std::optional<std::string> chosen = CurrentBackend().ChooseFolder(0, u"Pick a folder", folder);
  finish(typing);
  EXPECT_EQ(chosen, folder);

  typing = keys("Pick another", "Escape");
  EXPECT_EQ(CurrentBackend().ChooseFolder(0, u"Pick another", folder), std::nullopt);
  finish(typing);
  std::filesystem::remove(folder);
}

// On an X server the installed keyboard layouts are the server's, and the
// active one follows the group the server types keys in.
TEST(GtkBackend, KeyboardLayoutsOfTheServer) {
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  SetKeyboardLayouts("");  // no list of the program's own
  auto names = [] {
    std::vector<std::string> out;
    HKL list[8] = {};
    const int n = GetKeyboardLayoutList(8, list);
    for (int i = 0; i < n; ++i) out.push_back(KeyboardLayoutXkbName(list[i]).Layout);
    return out;
  };
  // Xvfb starts with the US layout alone.
  EXPECT_EQ(names(), std::vector<std::string>{"us"});
  if (Shell("command -v setxkbmap").empty()) GTEST_SKIP() << "setxkbmap is not installed";

  Shell("setxkbmap -layout us,ru");
  EXPECT_TRUE(PumpUntil([&] { return names().size() == 2; }));
  EXPECT_EQ(names(), (std::vector<std::string>{"us", "ru"}));
  HKL list[2] = {};
  ASSERT_EQ(GetKeyboardLayoutList(2, list), 2);
  EXPECT_EQ(GetKeyboardLayout(0), list[0]);

  // A key typed in the Russian group makes the Russian layout active; one
  // typed in the US group the US layout again.
  TDemo d = BuildDemo();
  Shell("xdotool search --name 'Quillora GTK test' windowfocus --sync");
  Shell("xdotool key Cyrillic_ef");
  EXPECT_TRUE(PumpUntil([&] { return GetKeyboardLayout(0) == list[1]; }));
  Shell("xdotool key a");
  EXPECT_TRUE(PumpUntil([&] { return GetKeyboardLayout(0) == list[0]; }));
  DestroyWindow(d.Top);

  Shell("setxkbmap -layout us");
  EXPECT_TRUE(PumpUntil([&] { return names().size() == 1; }));
  EXPECT_EQ(names(), std::vector<std::string>{"us"});
}

// File-type icons come from the desktop's MIME database and icon theme: a
// type the theme knows gets its own picture, by name alone or by content.
TEST(GtkBackend, FileTypeIconsFromTheIconTheme) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  const TIconImage plain = TBackend::PlainDocumentIcon(16);
  const TIconImage rtf = CurrentBackend().FileTypeIcon("/nowhere/letter.rtf", 16, true);
  const TIconImage png = CurrentBackend().FileTypeIcon("/nowhere/photo.png", 16, true);
  for (const TIconImage* icon : {&rtf, &png}) {
    EXPECT_EQ(icon->Width, 16);
    EXPECT_EQ(icon->Height, 16);
    EXPECT_NE(icon->Pixels, plain.Pixels);
  }
  EXPECT_NE(rtf.Pixels, png.Pixels);
  // A file without an extension is known by its first bytes.
  char tmpl[] = "/tmp/quillora-icon-XXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  const char png_signature[] = "\x89PNG\r\n\x1a\n";
  ASSERT_EQ(write(fd, png_signature, 8), 8);
  close(fd);
  EXPECT_EQ(CurrentBackend().FileTypeIcon(tmpl, 16, false).Pixels, png.Pixels);
  std::filesystem::remove(tmpl);
}

// The program draws with cairo alone: starting the GTK back end opens no
// OpenGL library (GDK would otherwise load the desktop's GL driver just to
// choose visuals), and the environment programs started from it inherit is
// left as it was.
TEST(GtkBackend, StartsWithoutTheGraphicsDriver) {
  ASSERT_EQ(std::getenv("GDK_GL"), nullptr);
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  ASSERT_NE(maps, nullptr);
  char line[4096];
  std::vector<std::string> graphics;
  while (std::fgets(line, sizeof line, maps))
    if (std::strstr(line, "/libGL") || std::strstr(line, "/libEGL") || std::strstr(line, "_dri.so"))
      graphics.emplace_back(line);
  std::fclose(maps);
  EXPECT_TRUE(graphics.empty()) << graphics.front();
  EXPECT_EQ(std::getenv("GDK_GL"), nullptr);
}
