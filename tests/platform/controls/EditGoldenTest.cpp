// The classic look of the "EDIT" class in its states, against reviewed
// golden images (see GoldenImages.h for the tolerance).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

// Creates an edit for each table row in a new top window, applies focus, selection and disabling
// in that order, and compares the cropped pixels with the stored image of that name. A second
// child holds the focus when the row wants the edit unfocused. Destroying the top window ends both
// children, so no state passes to the next row.
TEST_F(WindowTest, EditLooksGolden) {
  struct Case {
    const char* Name;
    DWORD Style;
    const char16_t* Text;
    int Height;
    bool Focus;
    bool Disabled;
    // Equal values place only the caret, as 7, 7 does after "Focused"; 5, 13 covers the eight
    // letters of "selected".
    int SelStart, SelEnd;
  } cases[] = {
      {"edit-normal.png", ES_AUTOHSCROLL, u"Normal text", 24, false, false, 0, 0},
      {"edit-focused.png", ES_AUTOHSCROLL, u"Focused", 24, true, false, 7, 7},
      {"edit-disabled.png", ES_AUTOHSCROLL, u"Disabled", 24, false, true, 0, 0},
      {"edit-readonly.png", ES_AUTOHSCROLL | ES_READONLY, u"Read-only", 24, false, false, 0, 0},
      {"edit-selection.png", ES_AUTOHSCROLL, u"Some selected words", 24, true, false, 5, 13},
      {"edit-password.png", ES_AUTOHSCROLL | ES_PASSWORD, u"secret", 24, true, false, 6, 6},
      {"memo-scrolled.png", ES_MULTILINE | WS_VSCROLL, u"One\r\nTwo \u0416\r\nThree\r\nFour\r\nFive\r\nSix", 60, true,
       false, 24, 24},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    HWND top = Make("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
    HWND other = Make("other", WS_CHILD | WS_VISIBLE, 0, 90, 10, 10, top);
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", k.Text, WS_CHILD | WS_VISIBLE | k.Style, 10, 10, 150,
                                k.Height, top, nullptr, nullptr, nullptr);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    SetFocus(k.Focus ? edit : other);
    SendMessageW(edit, EM_SETSEL, k.SelStart, k.SelEnd);
    // Comes after SetFocus, since a disabled window cannot be given the focus; no row asks for
    // both.
    if (k.Disabled) EnableWindow(edit, FALSE);
    Pump();
    cairo_surface_t* image = golden::Crop(top, edit);
    golden::Expect(image, k.Name);
    cairo_surface_destroy(image);
    DestroyWindow(top);
  }
}

}  // namespace
