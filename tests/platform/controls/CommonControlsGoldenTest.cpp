// The classic look of the tab strip (two rows, one scrolled row), the track bar, the progress
// bar and the up-down arrows, against reviewed golden images (see
// GoldenImages.h for the tolerance).
#include "platform/controls/CommonControls.h"
#include "platform/gdi/Gdi.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

// Renders eight set-ups of the common controls and compares each with a stored image. A table row
// gives the window class, style, size, focus and an optional function that fills the control; the
// test builds a fresh top window for each row, prepares the control, pumps the painting through,
// crops the control's picture and hands it to golden::Expect under the row's name.
struct TShot {
  const char* Name;
  const char16_t* Class;
  DWORD Style;
  int Width, Height;
  bool Focus;
  void (*Prepare)(HWND Control);
};

// Five tabs are too wide for 190 pixels, so TCS_MULTILINE wraps them. Without that style the same
// tabs stay in one row that has to scroll.
void TwoRows(HWND Tabs) {
  int i = 0;
  for (const char16_t* t : {u"&General", u"Editing", u"Spelling", u"Printing", u"Saving"}) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<WCHAR*>(t);
    SendMessageW(Tabs, TCM_INSERTITEMW, static_cast<WPARAM>(i++), reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(Tabs, TCM_SETCURSEL, 1, 0);
}

// Selecting tab 3 after tab 1 makes the single row scroll to bring it into view.
void ScrolledRow(HWND Tabs) {
  TwoRows(Tabs);
  SendMessageW(Tabs, TCM_SETCURSEL, 3, 0);
}

// The range goes first, since a position is held within the range in force; only the second
// message asks for a repaint.
void Track(HWND Bar) {
  SendMessageW(Bar, TBM_SETRANGEMAX, FALSE, 10);
  SendMessageW(Bar, TBM_SETPOS, TRUE, 3);
}

// The marked range 2 to 7 travels as low and high word, and needs TBS_ENABLESELRANGE in the style.
void TrackSelection(HWND Bar) {
  Track(Bar);
  SendMessageW(Bar, TBM_SETSEL, TRUE, MAKELONG(2, 7));
}

void Progress(HWND Bar) {
  SendMessageW(Bar, PBM_SETRANGE32, 0, 100);
  SendMessageW(Bar, PBM_SETPOS, 45, 0);
}

}  // namespace

TEST_F(WindowTest, CommonControlsLookGolden) {
  const TShot shots[] = {
      {"tabs-two-rows.png", u"SysTabControl32", TCS_MULTILINE, 190, 90, false, TwoRows},
      {"tabs-focused.png", u"SysTabControl32", TCS_MULTILINE, 190, 90, true, TwoRows},
      {"tabs-scrolled-row.png", u"SysTabControl32", 0, 190, 90, false, ScrolledRow},
      {"trackbar-horizontal.png", u"msctls_trackbar32", TBS_AUTOTICKS, 150, 45, false, Track},
      {"trackbar-selection.png", u"msctls_trackbar32", TBS_AUTOTICKS | TBS_ENABLESELRANGE, 150, 45, false,
       TrackSelection},
      {"trackbar-vertical.png", u"msctls_trackbar32", TBS_AUTOTICKS | TBS_VERT, 45, 110, true, Track},
      {"progress.png", u"msctls_progress32", 0, 150, 16, false, Progress},
      {"updown.png", u"msctls_updown32", 0, 16, 24, false, nullptr},
  };
  for (const TShot& k : shots) {
    SCOPED_TRACE(k.Name);
    HWND top = Make("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 220, 160);
    // Takes the focus in the shots that show the control without it.
    HWND other = Make("other", WS_CHILD | WS_VISIBLE, 0, 150, 10, 10, top);
    HWND control = CreateWindowExW(0, k.Class, nullptr, WS_CHILD | WS_VISIBLE | k.Style, 10, 10, k.Width, k.Height, top,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    if (k.Prepare) k.Prepare(control);
    SetFocus(k.Focus ? control : other);
    Pump();
    // Comes after Pump, so that the painting is done; the test owns the surface and destroys it
    // after the comparison.
    cairo_surface_t* image = golden::Crop(top, control);
    golden::Expect(image, k.Name);
    cairo_surface_destroy(image);
    DestroyWindow(top);
  }
}
