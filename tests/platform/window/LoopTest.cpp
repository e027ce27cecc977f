#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/nls/CodePages.h"
#include "platform/system/Errors.h"
#include "tests/platform/window/WindowFixture.h"

TEST_F(WindowTest, TimersFireInOrderOnTheFakeClock) {
  HWND w = Make("w", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 10, 10);
  Pump();
  SetTimer(w, 1, 100, nullptr);
  SetTimer(w, 2, 250, nullptr);
  static std::vector<std::pair<UINT_PTR, DWORD>> fired;
  fired.clear();
  gBehaviour[w].Extra = [](HWND, UINT m, WPARAM id, LPARAM, bool&) -> LRESULT {
    if (m == WM_TIMER) fired.push_back({id, GetTickCount()});
    return 0;
  };
  DWORD start = GetTickCount();
  Backend().AdvanceClock(99);
  Pump();
  EXPECT_TRUE(fired.empty());
  // GetMessage waits by moving the fake clock to the next due timer.
  MSG m;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    DispatchMessageW(&m);
  }
  ASSERT_EQ(fired.size(), 4u);
  EXPECT_EQ(fired[0], (std::pair<UINT_PTR, DWORD>{1, start + 100}));
  EXPECT_EQ(fired[1], (std::pair<UINT_PTR, DWORD>{1, start + 200}));
  EXPECT_EQ(fired[2], (std::pair<UINT_PTR, DWORD>{2, start + 250}));
  EXPECT_EQ(fired[3], (std::pair<UINT_PTR, DWORD>{1, start + 300}));
  // A late loop gets one WM_TIMER per timer, not a backlog.
  fired.clear();
  Backend().AdvanceClock(1000);
  Pump();
  EXPECT_EQ(fired.size(), 2u);
  KillTimer(w, 1);
  KillTimer(w, 2);
  fired.clear();
  Backend().AdvanceClock(1000);
  Pump();
  EXPECT_TRUE(fired.empty());
  // Callback timers without a window get their own ids.
  static int calls = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  EXPECT_NE(id, 0u);
  Backend().AdvanceClock(10);  // shorter intervals are raised to the minimum
  Pump();
  EXPECT_EQ(calls, 1);
  KillTimer(nullptr, id);
}

TEST_F(WindowTest, NestedModalLoops) {
  HWND w = Make("w", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 10, 10);
  Pump();
  static std::vector<std::string> trace;
  trace.clear();
  gBehaviour[w].Extra = [](HWND h, UINT m, WPARAM wp, LPARAM, bool& handled) -> LRESULT {
    if (m == WM_USER + 1) {
      // A modal loop: runs until WM_USER + 2 arrives, timers keep firing.
      trace.push_back("enter");
      SetTimer(h, 9, 50, nullptr);
      PostMessageW(h, WM_USER + 3, 0, 0);
      MSG msg;
      bool done = false;
      while (!done && GetMessageW(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_USER + 2) done = true;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (!done) {
        trace.push_back("quit seen");
        PostQuitMessage(static_cast<int>(msg.wParam));  // hand WM_QUIT on to the outer loop
      }
      trace.push_back("leave");
      handled = true;
    } else if (m == WM_USER + 3) {
      trace.push_back("inner message");
    } else if (m == WM_TIMER && wp == 9) {
      trace.push_back("timer");
      KillTimer(h, 9);
      PostMessageW(h, WM_USER + 2, 0, 0);
    }
    return 0;
  };
  PostMessageW(w, WM_USER + 1, 0, 0);
  PostMessageW(w, WM_USER + 4, 0, 0);
  Pump();
  EXPECT_EQ(trace, (std::vector<std::string>{"enter", "inner message", "timer", "leave"}));
  EXPECT_EQ(Messages("w", {WM_USER + 4}).size(), 1u);

  // WM_QUIT inside the nested loop ends it and reaches the outer loop.
  trace.clear();
  gBehaviour[w].Extra = [](HWND, UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
    if (m == WM_USER + 1) {
      PostQuitMessage(7);
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
      trace.push_back("inner ended");
      PostQuitMessage(static_cast<int>(msg.wParam));
      handled = true;
    }
    return 0;
  };
  PostMessageW(w, WM_USER + 1, 0, 0);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(trace, (std::vector<std::string>{"inner ended"}));
}

TEST_F(WindowTest, MessagesFromOtherThreads) {
  HWND w = Make("w", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 10, 10);
  Pump();
  static DWORD handlerThread = 0;
  gBehaviour[w].Extra = [](HWND, UINT m, WPARAM wp, LPARAM, bool& handled) -> LRESULT {
    if (m == WM_USER + 10) {
      handlerThread = GetCurrentThreadId();
      handled = true;
      return static_cast<LRESULT>(wp * 2);
    }
    return 0;
  };
  LRESULT answer = 0;
  std::thread worker([&] {
    answer = SendMessageW(w, WM_USER + 10, 21, 0);  // waits for the UI thread
    PostMessageW(w, WM_USER + 11, 0, 0);
    PostMessageW(w, WM_QUIT, 0, 0);
  });
  MSG m;
  bool sawPost = false;
  while (GetMessageW(&m, nullptr, 0, 0)) {
    if (m.message == WM_USER + 11) sawPost = true;
    DispatchMessageW(&m);
  }
  worker.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(handlerThread, GetCurrentThreadId());
  EXPECT_TRUE(sawPost);
  // Sending to a destroyed window answers 0 at once.
  DestroyWindow(w);
  std::thread late([&] { answer = SendMessageW(w, WM_USER + 10, 1, 0); });
  late.join();
  EXPECT_EQ(answer, 0);
}

TEST_F(WindowTest, RetrievalOrderAndFilters) {
  HWND w = Make("w", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 10, 10);
  HWND c = Make("c", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, w);
  Pump();
  SetTimer(w, 1, 10, nullptr);
  Backend().AdvanceClock(10);
  InvalidateRect(w, nullptr, FALSE);
  Backend().PostMouse(SurfaceOf(w), 8, 8);
  PostMessageW(c, WM_USER, 0, 0);
  // Posted first, then input, then paint (the window, then its child), then
  // timers.
  std::vector<UINT> order;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_MOUSEMOVE, WM_PAINT, WM_PAINT, WM_TIMER}));
  // A window filter includes the window's children; a range filter holds.
  PostMessageW(c, WM_USER + 1, 0, 0);
  PostMessageW(nullptr, WM_USER + 2, 0, 0);
  EXPECT_TRUE(PeekMessageW(&m, w, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, c);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER + 5, WM_USER + 9, PM_REMOVE));
  EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  KillTimer(w, 1);
}

TEST_F(WindowTest, SendMessageTimeoutToAnotherThread) {
  HWND w = Make("w", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 10, 10);
  Pump();
  static int handled;
  handled = 0;
  gBehaviour[w].Extra = [](HWND, UINT m, WPARAM wp, LPARAM, bool& done) -> LRESULT {
    if (m != WM_USER + 20) return 0;
    ++handled;
    done = true;
    return static_cast<LRESULT>(wp + 1);
  };
  // This thread does not look at its queue: the time runs out, and the
  // message never reaches the window afterwards.
  DWORD_PTR result = 99;
  LRESULT ok = 1;
  DWORD error = 0;
  std::thread impatient([&] {
    ok = SendMessageTimeoutW(w, WM_USER + 20, 1, 0, SMTO_NORMAL, 50, &result);
    error = GetLastError();
  });
  impatient.join();
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(error, ERROR_TIMEOUT);
  EXPECT_EQ(result, 99u);
  Pump();
  EXPECT_EQ(handled, 0);

  // A thread that answers in time gives the result (with and without
  // SMTO_BLOCK).
  for (UINT flags : {SMTO_NORMAL, SMTO_BLOCK}) {
    std::thread patient([&] {
      ok = SendMessageTimeoutW(w, WM_USER + 20, 41, 0, flags, 10000, &result);
      PostMessageW(w, WM_QUIT, 0, 0);
    });
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
    patient.join();
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(result, 42u);
  }
  EXPECT_EQ(handled, 2);

  // On the window's own thread the procedure is called directly; a dead
  // window fails at once.
  EXPECT_EQ(SendMessageTimeoutW(w, WM_USER + 20, 6, 0, SMTO_ABORTIFHUNG, 1, &result), 1);
  EXPECT_EQ(result, 7u);
  DestroyWindow(w);
  EXPECT_EQ(SendMessageTimeoutW(w, WM_USER + 20, 6, 0, SMTO_NORMAL, 1000, &result), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTest, SetWindowPosFromAnotherThread) {
  HWND w = Make("w", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 80);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, w);
  Pump();
  static DWORD changedOn;
  changedOn = 0;
  gBehaviour[child].Extra = [](HWND, UINT m, WPARAM, LPARAM, bool&) -> LRESULT {
    if (m == WM_WINDOWPOSCHANGED) changedOn = GetCurrentThreadId();
    return 0;
  };
  // Waited for: the window moves on its own thread.
  BOOL moved = FALSE;
  std::thread mover([&] {
    moved = SetWindowPos(child, nullptr, 30, 40, 25, 15, SWP_NOZORDER | SWP_NOACTIVATE);
    PostMessageW(w, WM_QUIT, 0, 0);
  });
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  mover.join();
  EXPECT_TRUE(moved);
  EXPECT_EQ(changedOn, GetCurrentThreadId());
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ(r, (RECT{30, 40, 55, 55}));

  // Queued: the call returns at once and the move happens when the
  // window's thread next looks at its queue.
  std::thread async([&] { moved = SetWindowPos(child, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_ASYNCWINDOWPOS); });
  async.join();
  EXPECT_TRUE(moved);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 30);
  Pump();
  GetWindowRect(child, &r);
  EXPECT_EQ(r, (RECT{5, 6, 30, 21}));
}

// Characters of two bytes in the ANSI code page reach an ANSI procedure as
// two WM_CHAR messages, and two sent with the A forms reach a Unicode one as
// one. The code page follows the locale, which the process fixes at start:
// the test runs itself again in a Japanese locale (code page 932).
TEST(AnsiCharacters, DoubleByteCharactersInTheAnsiCodePage) {
  if (!std::getenv("QUILLORA_DBCS_CHILD")) {
    std::string filter = "--gtest_filter=AnsiCharacters.DoubleByteCharactersInTheAnsiCodePage";
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("QUILLORA_DBCS_CHILD", "1", 1);
      // The test environment (inherited as it is) would set the locale again.
      unsetenv("QUILLORA_TEST_ENVIRONMENT");
      setenv("LC_ALL", "ja_JP.UTF-8", 1);
      execl(exe.c_str(), exe.c_str(), filter.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return;
  }
  ASSERT_EQ(GetACP(), 932u);
  SetBackend(std::make_unique<THeadlessBackend>());
  static std::vector<WPARAM> ansiChars, wideChars;
  WNDCLASSA ca{};
  ca.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_CHAR) ansiChars.push_back(w);
    return DefWindowProcA(h, m, w, l);
  };
  ca.lpszClassName = "AnsiChars";
  ASSERT_NE(RegisterClassA(&ca), 0);
  WNDCLASSW cw{};
  cw.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_CHAR) wideChars.push_back(w);
    return DefWindowProcW(h, m, w, l);
  };
  cw.lpszClassName = u"WideChars";
  ASSERT_NE(RegisterClassW(&cw), 0);
  HWND a = CreateWindowExA(0, "AnsiChars", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND u = CreateWindowExW(0, u"WideChars", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(a && u);
  // Hiragana A is 0x82 0xA0; half-width katakana A is the single byte 0xB1.
  for (char16_t c : {u'\u3042', u'\uFF71', u'x'}) PostMessageW(a, WM_CHAR, c, 1);
  PumpPendingMessages();
  EXPECT_EQ(ansiChars, (std::vector<WPARAM>{0x82, 0xA0, 0xB1, 'x'}));
  SendMessageA(u, WM_CHAR, 0x82, 1);
  EXPECT_TRUE(wideChars.empty());  // the lead byte waits for its trail
  SendMessageA(u, WM_CHAR, 0xA0, 1);
  PostMessageA(u, WM_CHAR, 0xB1, 1);
  PumpPendingMessages();
  EXPECT_EQ(wideChars, (std::vector<WPARAM>{0x3042, 0xFF71}));
  DestroyWindow(a);
  DestroyWindow(u);
}
