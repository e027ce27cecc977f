// Text-carrying messages between ANSI callers and wide procedures, and
// between wide callers and procedures set with the A calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/TextMessages.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

// A wide window that keeps one text, one line and a list of items.
std::u16string wideText;
// Text and item data are kept apart, so a test can tell whether an added value arrived as a
// converted string or as the untouched number.
std::vector<std::u16string> items;
std::vector<LPARAM> itemData;

// Reads and writes text parameters as UTF-16 alone, so whatever an ANSI caller sends or gets back
// must have been converted on the way. The results land in the globals above, which the tests
// inspect directly.
LRESULT WideStore(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_SETTEXT:
    // A null pointer stores empty text. EM_REPLACESEL replaces the whole text here, since the
    // store keeps no selection.
    case EM_REPLACESEL: wideText = L ? reinterpret_cast<const WCHAR*>(L) : u""; return TRUE;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(wideText.size());
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<WCHAR*>(L);
      // W counts the terminator, so at most W - 1 units are copied and out[n] stays inside the
      // buffer.
      std::size_t n = std::min<std::size_t>(wideText.size(), W - 1);
      std::copy(wideText.begin(), wideText.begin() + static_cast<std::ptrdiff_t>(n), out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case EM_GETLINE: {
      auto* out = reinterpret_cast<WCHAR*>(L);
      WORD size = 0;
      // The capacity arrives in the buffer's own first WORD and must be read before the text is
      // copied over it. No terminator is written, so the returned count is the caller's sole
      // measure of the line.
      std::memcpy(&size, out, 2);
      std::size_t n = std::min<std::size_t>(wideText.size(), size);
      std::copy(wideText.begin(), wideText.begin() + static_cast<std::ptrdiff_t>(n), out);
      return static_cast<LRESULT>(n);
    }
    case LB_ADDSTRING:
      // With owner drawing and no LBS_HASSTRINGS, L is a plain number; reading it as a pointer
      // would fault.
      if ((GetWindowLongW(Wnd, GWL_STYLE) & LBS_OWNERDRAWFIXED) && !(GetWindowLongW(Wnd, GWL_STYLE) & LBS_HASSTRINGS))
        itemData.push_back(L);
      else
        items.push_back(reinterpret_cast<const WCHAR*>(L));
      return static_cast<LRESULT>(items.size() - 1);
    case LB_GETTEXTLEN: return W < items.size() ? static_cast<LRESULT>(items[W].size()) : LB_ERR;
    case LB_GETTEXT: {
      if (W >= items.size()) return LB_ERR;
      auto* out = reinterpret_cast<WCHAR*>(L);
      std::copy(items[W].begin(), items[W].end(), out);
      out[items[W].size()] = 0;
      return static_cast<LRESULT>(items[W].size());
    }
    default: return DefWindowProcW(Wnd, Msg, W, L);
  }
}

// What an ANSI procedure received.
std::string ansiSeen;
// Works in single bytes and answers with a fixed text whatever was set before, so what a wide
// caller reads back can only have come from these bytes.
LRESULT AnsiProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_SETTEXT: ansiSeen = reinterpret_cast<const char*>(L); return TRUE;
    // Matches the four bytes of the text that WM_GETTEXT gives.
    case WM_GETTEXTLENGTH: return 4;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(L);
      std::snprintf(out, W, "%s", "Caf\xE9");
      return static_cast<LRESULT>(std::strlen(out));
    }
    default: return DefWindowProcA(Wnd, Msg, W, L);
  }
}

class TextMessages : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A window class stays registered for the life of the process, while SetUp runs before each
    // test, so registration happens once and just the stored contents are cleared.
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = WideStore;
      wc.lpszClassName = u"WideStore";
      RegisterClassW(&wc);
      registered = true;
    }
    wideText.clear();
    items.clear();
    itemData.clear();
  }
};

TEST_F(TextMessages, AnsiCallerOfAWideWindow) {
  HWND w = CreateWindowExW(0, u"WideStore", u"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Caf\xE9"));
  EXPECT_EQ(wideText, u"Café");
  wideText = u"\u0416uk";  // a character outside the code page becomes "?"
  EXPECT_EQ(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0), 3);
  char buf[8] = {};
  EXPECT_EQ(SendMessageA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 3);
  EXPECT_STREQ(buf, "?uk");
  // Room for two bytes means one character and the terminator, so "?uk" comes back as "?".
  EXPECT_EQ(SendMessageA(w, WM_GETTEXT, 2, reinterpret_cast<LPARAM>(buf)), 1) << "cut at the buffer";
  EXPECT_STREQ(buf, "?");

  // EM_GETLINE: the size in the first WORD, no terminator added.
  wideText = u"Line\u00E9";
  char line[16];
  // The filler shows how far the call writes: with a size of 3, "Lin" covers the size WORD and one
  // more byte, and the fourth byte must still be 'x'.
  std::memset(line, 'x', sizeof line);
  WORD size = 3;
  std::memcpy(line, &size, 2);
  EXPECT_EQ(SendMessageA(w, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 3);
  EXPECT_EQ(std::string(line, 4), "Linx");
  SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("\xE0"));
  EXPECT_EQ(wideText, u"à");

  // List strings: text when the list holds strings, item data otherwise.
  EXPECT_EQ(SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("na\xEFve")), 0);
  EXPECT_EQ(items.at(0), u"naïve");
  EXPECT_EQ(SendMessageA(w, LB_GETTEXTLEN, 0, 0), 5);
  // Index 9 lies past the single item, and the error must reach the ANSI caller unchanged.
  EXPECT_EQ(SendMessageA(w, LB_GETTEXTLEN, 9, 0), LB_ERR);
  char item[8] = {};
  EXPECT_EQ(SendMessageA(w, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(item)), 5);
  EXPECT_STREQ(item, "na\xEFve");
  // The window was created without LBS_HASSTRINGS, so from here on the added value is item data
  // and 0x1234 must pass through without being read as a string.
  SetWindowLongW(w, GWL_STYLE, static_cast<LONG>(GetWindowLongW(w, GWL_STYLE) | LBS_OWNERDRAWFIXED));
  SendMessageA(w, LB_ADDSTRING, 0, 0x1234);
  EXPECT_EQ(itemData, std::vector<LPARAM>{0x1234});
  DestroyWindow(w);
}

TEST_F(TextMessages, CallWindowProcAConvertsForWideProcedures) {
  HWND w = CreateWindowExW(0, u"WideStore", u"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // Not marked: passed as it is (the procedure would misread the bytes).
  EXPECT_FALSE(IsWideProc(WideStore));
  // Neither registering the class with RegisterClassW nor creating a window of it sets this mark,
  // as the check above shows; it has to be made before CallWindowProcA will convert.
  MarkProcWide(WideStore);
  CallWindowProcA(WideStore, w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("\xC0la"));
  EXPECT_EQ(wideText, u"Àla");
  char buf[8] = {};
  EXPECT_EQ(CallWindowProcA(WideStore, w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 3);
  EXPECT_STREQ(buf, "\xC0la");
  DestroyWindow(w);
}

TEST_F(TextMessages, WideCallerOfAnAnsiProcedure) {
  HWND w = CreateWindowExW(0, u"WideStore", u"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // Setting the procedure through the A call is what makes the window count as ANSI, so wide
  // messages are now converted to bytes before they reach it.
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AnsiProc));
  SendMessageW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Ré\u0416"));
  EXPECT_EQ(ansiSeen, "R\xE9?");
  WCHAR buf[8] = {};
  // The size counts wide characters, and the result is the converted length without the
  // terminator.
  EXPECT_EQ(SendMessageW(w, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_EQ(std::u16string(buf), u"Café");
  EXPECT_EQ(GetWindowTextString(w), u"Café");
  DestroyWindow(w);
}

}  // namespace
