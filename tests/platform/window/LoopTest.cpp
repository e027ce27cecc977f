#include <gtest/gtest.h>

#include <thread>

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
