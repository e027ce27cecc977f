// The classic look of buttons, check boxes, radio buttons, group boxes,
// statics, list boxes, scroll bars and combo boxes in their states, against
// reviewed golden images (see GoldenImages.h for the tolerance).
#include "platform/controls/Buttons.h"
#include "platform/controls/ListBoxes.h"
#include "platform/gdi/Gdi.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

// Draws each standard control in one state per table row and compares its pixels with a stored
// image. A row supplies the window class, styles, text and size; the loop creates the control in a
// fresh top window, sets the font, lets Prepare bring it into its state by messages, then settles
// focus and enabling before the pixels are read. The second test handles the dropped-down combo
// box by itself, because its list is a window with pixels of its own.
struct TControlShot {
  const char* Name;
  const char16_t* Class;
  DWORD Style;
  DWORD ExStyle;
  const char16_t* Text;
  int Width, Height;
  bool Focus, Disabled;
  // May be null. It runs once the font is set and before focus and disabling are applied; the
  // lambdas in the table capture nothing, so they convert to this plain pointer.
  void (*Prepare)(HWND Control);
};

void Items(HWND List) {
  for (const char16_t* s : {u"Apple", u"Banana", u"Cherry \u0416", u"Damson", u"Elder"})
    SendMessageW(List, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  // Without LBS_SORT the strings stay in the order added, so index 2 is the one with the Cyrillic
  // letter, which then appears in the selected row.
  SendMessageW(List, LB_SETCURSEL, 2, 0);
}
void ComboItems(HWND Combo) {
  for (const char16_t* s : {u"Arial", u"Courier", u"Times"})
    SendMessageW(Combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(Combo, CB_SETCURSEL, 1, 0);
}

}  // namespace

TEST_F(WindowTest, StandardControlsLookGolden) {
  const TControlShot shots[] = {
      {"button-normal.png", u"BUTTON", BS_PUSHBUTTON, 0, u"&Apply", 75, 25, false, false, nullptr},
      {"button-default.png", u"BUTTON", BS_DEFPUSHBUTTON, 0, u"OK", 75, 25, false, false, nullptr},
      {"button-focused.png", u"BUTTON", BS_DEFPUSHBUTTON, 0, u"OK", 75, 25, true, false, nullptr},
      {"button-pressed.png", u"BUTTON", BS_PUSHBUTTON, 0, u"&Apply", 75, 25, true, false,
       [](HWND b) { SendMessageW(b, BM_SETSTATE, TRUE, 0); }},
      {"button-disabled.png", u"BUTTON", BS_PUSHBUTTON, 0, u"&Apply", 75, 25, false, true, nullptr},
      {"check-unchecked.png", u"BUTTON", BS_AUTOCHECKBOX, 0, u"&Wrap lines", 110, 17, false, false, nullptr},
      {"check-checked.png", u"BUTTON", BS_AUTOCHECKBOX, 0, u"&Wrap lines", 110, 17, true, false,
       [](HWND b) { SendMessageW(b, BM_SETCHECK, BST_CHECKED, 0); }},
      {"check-grayed.png", u"BUTTON", BS_AUTO3STATE, 0, u"&Wrap lines", 110, 17, false, false,
       [](HWND b) { SendMessageW(b, BM_SETCHECK, BST_INDETERMINATE, 0); }},
      {"check-disabled.png", u"BUTTON", BS_AUTOCHECKBOX, 0, u"&Wrap lines", 110, 17, false, true,
       [](HWND b) { SendMessageW(b, BM_SETCHECK, BST_CHECKED, 0); }},
      {"radio-unchecked.png", u"BUTTON", BS_AUTORADIOBUTTON, 0, u"&Left", 90, 17, false, false, nullptr},
      {"radio-checked.png", u"BUTTON", BS_AUTORADIOBUTTON, 0, u"&Left", 90, 17, true, false,
       [](HWND b) { SendMessageW(b, BM_SETCHECK, BST_CHECKED, 0); }},
      {"groupbox.png", u"BUTTON", BS_GROUPBOX, 0, u"Alignment", 150, 60, false, false, nullptr},
      {"static-text.png", u"STATIC", SS_LEFT, 0, u"&Find what:", 90, 17, false, false, nullptr},
      {"static-disabled.png", u"STATIC", SS_LEFT, 0, u"&Find what:", 90, 17, false, true, nullptr},
      {"listbox-normal.png", u"LISTBOX", LBS_NOTIFY | WS_VSCROLL, WS_EX_CLIENTEDGE, nullptr, 120, 60, false, false,
       Items},
      {"listbox-focused.png", u"LISTBOX", LBS_NOTIFY | WS_VSCROLL, WS_EX_CLIENTEDGE, nullptr, 120, 60, true, false,
       Items},
      {"listbox-disabled.png", u"LISTBOX", LBS_NOTIFY | WS_VSCROLL, WS_EX_CLIENTEDGE, nullptr, 120, 60, false, true,
       Items},
      {"scrollbar-horizontal.png", u"SCROLLBAR", SBS_HORZ, 0, nullptr, 120, 16, false, false,
       [](HWND b) {
         // Range 0 to 100 with a page of 20 at position 30; the page shortens the travel, so the
         // last position would be 100 - 20 + 1 = 81.
         SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 20, 30, 0};
         SetScrollInfo(b, SB_CTL, &si, TRUE);
       }},
      {"combo-normal.png", u"COMBOBOX", CBS_DROPDOWNLIST, WS_EX_CLIENTEDGE, nullptr, 120, 120, false, false,
       ComboItems},
      {"combo-focused.png", u"COMBOBOX", CBS_DROPDOWNLIST, WS_EX_CLIENTEDGE, nullptr, 120, 120, true, false,
       ComboItems},
      {"combo-disabled.png", u"COMBOBOX", CBS_DROPDOWNLIST, WS_EX_CLIENTEDGE, nullptr, 120, 120, false, true,
       ComboItems},
  };
  for (const TControlShot& k : shots) {
    SCOPED_TRACE(k.Name);
    HWND top = Make("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 140);
    HWND other = Make("other", WS_CHILD | WS_VISIBLE, 0, 130, 10, 10, top);
    HWND control = CreateWindowExW(k.ExStyle, k.Class, k.Text, WS_CHILD | WS_VISIBLE | k.Style, 10, 10, k.Width,
                                   k.Height, top, nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    if (k.Prepare) k.Prepare(control);
    // No row asks for both focus and disabling, so a control about to be disabled has already left
    // the focus with the other window.
    SetFocus(k.Focus ? control : other);
    if (k.Disabled) EnableWindow(control, FALSE);
    Pump();
    // The margin makes a 75 x 25 button a 79 x 29 image. The copy belongs to the caller and is
    // destroyed below.
    cairo_surface_t* image = golden::Crop(top, control);
    // A fatal failure inside Expect returns only from Expect, so the image is still destroyed and
    // the remaining shots still run. For 79 x 29 = 2291 pixels, 2291 / 200 lets 11 differ.
    golden::Expect(image, k.Name);
    cairo_surface_destroy(image);
    DestroyWindow(top);
  }
}

TEST_F(WindowTest, DroppedDownComboBoxLooksGolden) {
  HWND top = Make("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 140);
  HWND combo = CreateWindowExW(WS_EX_CLIENTEDGE, u"COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10,
                               10, 120, 120, top, nullptr, nullptr, nullptr);
  SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  ComboItems(combo);
  SetFocus(combo);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  Pump();
  // The open list holds the mouse capture, which is how the test gets its handle; null here means
  // that it did not open.
  HWND list = GetCapture();
  ASSERT_NE(list, nullptr);
  cairo_surface_t* field = golden::Crop(top, combo);
  golden::Expect(field, "combo-dropped-field.png");
  cairo_surface_destroy(field);
  RECT r;
  GetWindowRect(list, &r);
  cairo_surface_t* pixels = GetWindowPixels(list);
  ASSERT_NE(pixels, nullptr);
  // Expect reads four bytes a pixel through cairo's image surface calls, hence this RGB24 copy.
  // The copy is destroyed below; the surface from GetWindowPixels is not.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.right - r.left, r.bottom - r.top);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_surface(cr, pixels, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  golden::Expect(image, "combo-dropped-list.png");
  cairo_surface_destroy(image);
  DestroyWindow(top);
}
