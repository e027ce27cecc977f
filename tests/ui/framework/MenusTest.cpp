// Menus: short-cut texts, items and their system menus, shared identifiers,
// access keys, measuring and drawing, dispatching and pop-up placement.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/ui/Scaling.h"
#include "platform/controls/ListBoxes.h"
#include "platform/gdi/Gdi.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/menu/MenuLoop.h"
#include "tests/platform/controls/GoldenImages.h"
#include "ui/framework/controls/ImageList.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/widgets/Menus.h"

namespace {

TEST(ShortCutText, NamesKeysAndModifiers) {
  struct TCase {
    TShortCut ShortCut;
    const char* Text;
  };
  const TCase cases[] = {
      {ShortCut(VK_F5, 1 | 4), "Ctrl+Shift+F5"},
      {ShortCut(VK_NUMPAD0 + 7, 2), "Alt+7 (NumPad)"},
      {12, "5 (NumPad)"},
      {ShortCut('A', 1 | 2 | 4), "Ctrl+Shift+Alt+A"},
      {ShortCut(VK_BACK, 4), "Ctrl+BkSp"},
      {VK_DELETE, "Del"},
      {VK_NEXT, "PgDn"},
      {VK_MULTIPLY, "* (NumPad)"},
      {ShortCut(VK_F24, 0), "F24"},
      {0xFF, ""},  // no scan code: no text, no modifiers either
      {ShortCut(0xFF, 4), ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(ShortCutToText(c.ShortCut), c.Text) << c.ShortCut;
  EXPECT_EQ(ShortCut(0x100, 4), 0);
}

class MenusTest : public FrameworkTest {
 protected:
  // A pop-up menu with items of the given captions, owned by the test.
  TPopupMenu* MakePopup(const std::vector<std::string>& Captions) {
    auto* menu = new TPopupMenu(nullptr);
    Menus.push_back(menu);
    for (const std::string& c : Captions) {
      auto* item = new TMenuItem(menu);
      item->Caption = c;
      menu->Items->Add(item);
    }
    return menu;
  }
  void TearDown() override {
    for (TPopupMenu* m : Menus) m->Free();
    FrameworkTest::TearDown();
  }
  std::vector<TPopupMenu*> Menus;
};

TEST_F(MenusTest, SystemMenuFollowsTheItems) {
  TPopupMenu* menu = MakePopup({"&Open", "-", "&Save", "Hidden", "&Recent"});
  TMenuItem* save = menu->Items->GetItem(2);
  TMenuItem* recent = menu->Items->GetItem(4);
  save->WriteEnabled(false);
  save->WriteChecked(true);
  save->WriteDefault(true);
  save->WriteBreak(mbBarBreak);
  menu->Items->GetItem(3)->WriteVisible(false);
  auto* sub = new TMenuItem(menu);
  sub->Caption = "One";
  recent->Add(sub);

  HMENU h = menu->GetHandle();
  ASSERT_EQ(GetMenuItemCount(h), 4);  // the hidden item is left out
  struct TCase {
    int Position;
    UINT Type;
    UINT State;
  };
  const TCase cases[] = {
      {0, MFT_OWNERDRAW, 0},
      {1, MFT_OWNERDRAW | MFT_SEPARATOR, 0},
      {2, MFT_OWNERDRAW | MFT_MENUBARBREAK, MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT},
      {3, MFT_OWNERDRAW, 0},
  };
  for (const TCase& c : cases) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
    ASSERT_TRUE(GetMenuItemInfoW(h, static_cast<UINT>(c.Position), TRUE, &info));
    EXPECT_EQ(info.fType, c.Type) << c.Position;
    EXPECT_EQ(info.fState & (MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT), c.State) << c.Position;
  }
  EXPECT_EQ(GetSubMenu(h, 3), recent->Handle);
  EXPECT_EQ(GetMenuItemCount(recent->Handle), 1);
  EXPECT_EQ(GetMenuItemID(recent->Handle, 0), sub->Command);

  // Changes after the handle exists reach the system menu.
  save->WriteEnabled(true);
  save->WriteChecked(false);
  EXPECT_EQ(GetMenuState(h, save->Command, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), 0u);
  menu->Items->GetItem(3)->WriteVisible(true);
  EXPECT_EQ(GetMenuItemCount(h), 5);
  menu->Items->Delete(0);
  EXPECT_EQ(GetMenuItemCount(h), 4);
  EXPECT_EQ(menu->FindItem(reinterpret_cast<UINT_PTR>(recent->Handle), true), recent);
  EXPECT_EQ(menu->FindItem(sub->Command, false), sub);
}

TEST_F(MenusTest, DefaultItemIsAloneAmongItsSiblings) {
  TPopupMenu* menu = MakePopup({"A", "B", "C"});
  menu->Items->GetItem(0)->WriteDefault(true);
  menu->Items->GetItem(2)->WriteDefault(true);
  EXPECT_FALSE(menu->Items->GetItem(0)->Default);
  EXPECT_TRUE(menu->Items->GetItem(2)->Default);
  menu->GetHandle();
  EXPECT_EQ(GetMenuDefaultItem(menu->Items->Handle, TRUE, 0), 2u);
}

TEST_F(MenusTest, IdentifiersAreSharedAndReused) {
  TPopupMenu* first = MakePopup({"One"});
  TPopupMenu* second = MakePopup({"Two"});
  const std::uint16_t a = first->Items->GetItem(0)->Command;
  const std::uint16_t b = second->Items->GetItem(0)->Command;
  EXPECT_NE(a, b);
  TMenuItem* gone = second->Items->GetItem(0);
  gone->Free();
  EXPECT_EQ(second->Items->GetCount(), 0);  // a freed item leaves its parent
  auto* next = new TMenuItem(second);
  EXPECT_EQ(next->Command, b);  // the freed identifier is the next one given
  next->Free();
}

// A context menu's slot: each new pop-up frees the one before; the
// framework's clean-up frees the last and clears the slot, so a slot that
// outlives a start-up of the framework never holds a freed pop-up.
TEST_F(MenusTest, ASlotHoldsOnePopupUntilTheNextOrTheFrameworkGoes) {
  static TPopupMenu* slot = nullptr;
  TPopupMenu* first = NewSlotPopup(slot);
  EXPECT_EQ(slot, first);
  EXPECT_EQ(PopupList().Menus.size(), 1u);
  TPopupMenu* second = NewSlotPopup(slot);
  EXPECT_EQ(slot, second);
  EXPECT_EQ(PopupList().Menus, std::vector<TPopupMenu*>{second});
  DoneControlsModule();
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(PopupList().Menus.empty());
  EXPECT_EQ(PopupList().Window, nullptr);  // the list's window and its thunk went with it
  InitControlsModule();
  EXPECT_NE(NewSlotPopup(slot), nullptr);
  FreeSlotPopups();
  EXPECT_EQ(slot, nullptr);
}

TEST_F(MenusTest, ClicksReachTheItemsByCommandAndByHandle) {
  TPopupMenu* menu = MakePopup({"&Open", "&More"});
  std::vector<std::string> log;
  TMenuItem* open = menu->Items->GetItem(0);
  TMenuItem* more = menu->Items->GetItem(1);
  open->OnClick = [&](TObject*) { log.push_back("open"); };
  more->OnClick = [&](TObject*) { log.push_back("more opens"); };
  menu->OnPopup = [&](TObject*) { log.push_back("popup"); };
  auto* inner = new TMenuItem(menu);
  inner->Caption = "Inner";
  more->Add(inner);
  menu->GetHandle();

  // The pop-up list's window takes the menu loop's messages.
  HWND list = PopupList().Window;
  ASSERT_NE(list, nullptr);
  SendMessageW(list, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(more->Handle), 0);
  SendMessageW(list, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu->Items->Handle), 0);
  SendMessageW(list, WM_COMMAND, open->Command, 0);
  open->WriteEnabled(false);
  SendMessageW(list, WM_COMMAND, open->Command, 0);  // a disabled item does not click
  EXPECT_EQ(log, (std::vector<std::string>{"more opens", "popup", "open"}));
  EXPECT_FALSE(menu->DispatchCommand(60000));
}

TEST_F(MenusTest, MenuCharAnswersByAccessKeyThenFirstLetter) {
  TPopupMenu* menu = MakePopup({"&Open", "&Print", "&Paste", "Cl&ose", "Save", "-", "&Undo", "Select &All"});
  menu->Items->GetItem(6)->WriteEnabled(false);  // &Undo
  menu->Items->GetItem(4)->WriteEnabled(false);  // Save
  HMENU h = menu->GetHandle();
  auto ask = [&](char16_t Ch) { return SendMessageW(PopupList().Window, WM_MENUCHAR, Ch, reinterpret_cast<LPARAM>(h)); };
  struct TCase {
    char16_t Char;
    int Action;
    int Position;
  };
  // "o" is the access key of &Open and of Cl&ose: select the first.
  LRESULT r = ask(u'o');
  EXPECT_EQ(HIWORD(r), MNC_SELECT);
  EXPECT_EQ(LOWORD(r), 0);
  r = ask(u'p');  // &Print and &Paste
  EXPECT_EQ(HIWORD(r), MNC_SELECT);
  EXPECT_EQ(LOWORD(r), 1);
  // With &Print selected by the menu loop, the next match is &Paste; after
  // the last match the first comes again.
  SendMessageW(PopupList().Window, WM_MENUSELECT, MAKEWPARAM(menu->Items->GetItem(1)->Command, MF_HILITE),
               reinterpret_cast<LPARAM>(h));
  r = ask(u'P');
  EXPECT_EQ(HIWORD(r), MNC_SELECT);
  EXPECT_EQ(LOWORD(r), 2);
  SendMessageW(PopupList().Window, WM_MENUSELECT, MAKEWPARAM(menu->Items->GetItem(2)->Command, MF_HILITE),
               reinterpret_cast<LPARAM>(h));
  r = ask(u'p');
  EXPECT_EQ(LOWORD(r), 1);
  SendMessageW(PopupList().Window, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  const TCase single[] = {
      {u'a', MNC_EXECUTE, 7},
      {u'u', MNC_IGNORE, 0},
      {u's', MNC_CLOSE, 0},
      {u'C', MNC_EXECUTE, 3},
      {u'x', MNC_IGNORE, 0},
  };
  for (const TCase& c : single) {
    r = ask(c.Char);
    EXPECT_EQ(HIWORD(r), c.Action) << static_cast<char>(c.Char);
    EXPECT_EQ(LOWORD(r), c.Position) << static_cast<char>(c.Char);
  }
}

TEST_F(MenusTest, MeasuringFollowsTheItemsKind) {
  TPopupMenu* menu = MakePopup({"-", "Save", "Save\tCtrl+S"});
  HDC dc = GetDC(PopupList().Window);
  TCanvas canvas;
  canvas.SetHandle(dc);
  canvas.Font->AdoptHandle(CreateMenuFont());
  std::int32_t w = 0, h = 0;
  MeasureMenuItem(menu->Items->GetItem(0), &canvas, w, h, false);
  EXPECT_EQ(w, -2);
  EXPECT_EQ(h, ScaleUI(8));
  std::int32_t plainW = 0, tabW = 0;
  MeasureMenuItem(menu->Items->GetItem(1), &canvas, plainW, h, false);
  EXPECT_EQ(h, GetSystemMetrics(SM_CYMENU) + 1);
  MeasureMenuItem(menu->Items->GetItem(2), &canvas, tabW, h, false);
  const std::int32_t shortcut = canvas.TextWidthW(u"Ctrl+S");
  EXPECT_EQ(tabW, plainW + shortcut + 15);
  // A bar item without a glyph is its text and a little space.
  std::int32_t barW = 0;
  MeasureMenuItem(menu->Items->GetItem(1), &canvas, barW, h, true);
  EXPECT_EQ(barW, -7 + canvas.TextWidthW(u"Save") + ScaleUI(7));
  EXPECT_EQ(h, GetSystemMetrics(SM_CYMENU));
  menu->Items->GetItem(1)->OnMeasureItem = [](TObject*, TCanvas*, std::int32_t& H, std::int32_t& W) {
    H = 40;
    W = 90;
  };
  MeasureMenuItem(menu->Items->GetItem(1), &canvas, w, h, false);
  EXPECT_EQ(w, 90);
  EXPECT_EQ(h, 40);
  canvas.SetHandle(nullptr);
  ReleaseDC(PopupList().Window, dc);
}

// Draws an item into a fresh 200 x 22 bitmap, in the classic colours (dark
// text on a light face).
class TItemPicture {
 public:
  TItemPicture(TMenuItem* Item, UINT State) {
    Dc = CreateCompatibleDC(nullptr);
    Bitmap = CreateCompatibleBitmap(ScreenDC(), Width, Height);
    Old = SelectObject(Dc, Bitmap);
    TCanvas canvas;
    canvas.SetHandle(Dc);
    canvas.Font->AdoptHandle(CreateMenuFont());
    Item->DrawItem(&canvas, RECT{0, 0, Width, Height}, State, false);
    canvas.SetHandle(nullptr);
  }
  ~TItemPicture() {
    SelectObject(Dc, Old);
    DeleteObject(Bitmap);
    DeleteDC(Dc);
  }
  // Columns in [From, To) that hold ink: a pixel much darker than the
  // light classic menu background.
  std::vector<int> Columns(int From = 0, int To = Width) const {
    std::vector<int> xs;
    for (int x = From; x < To; ++x)
      for (int y = 0; y < Height; ++y)
        if (const COLORREF c = GetPixel(Dc, x, y); GetRValue(c) + GetGValue(c) + GetBValue(c) < 300) {
          xs.push_back(x);
          break;
        }
    return xs;
  }
  static constexpr int Width = 200, Height = 22;
  HDC Dc;
  HBITMAP Bitmap;
  HGDIOBJ Old;
};

TEST_F(MenusTest, TabSplitCaptionEndsTwentyPixelsFromTheRight) {
  TPopupMenu* menu = MakePopup({"Save\tCtrl+S"});
  TItemPicture picture(menu->Items->GetItem(0), 0);
  const std::vector<int> xs = picture.Columns();
  ASSERT_FALSE(xs.empty());
  EXPECT_LT(xs.back(), TItemPicture::Width - 20);
  EXPECT_GE(xs.back(), TItemPicture::Width - 23);
  // Nothing between the two parts but space.
  const std::vector<int> middle = picture.Columns(80, 140);
  EXPECT_TRUE(middle.empty());
  // "Save" starts after the glyph column.
  EXPECT_GT(xs.front(), ScaleUI(2) + GetSystemMetrics(SM_CYMENU) - 2);
  EXPECT_LT(xs.front(), ScaleUI(2) + GetSystemMetrics(SM_CYMENU) + 8);
}

TEST_F(MenusTest, CheckedItemWithoutImageShowsACheckMark) {
  TPopupMenu* menu = MakePopup({"Ruler"});
  TMenuItem* item = menu->Items->GetItem(0);
  const int column = ScaleUI(2) + GetSystemMetrics(SM_CYMENU);
  {
    TItemPicture plain(item, 0);
    EXPECT_TRUE(plain.Columns(0, column).empty());
  }
  item->WriteChecked(true);
  TItemPicture checked(item, 0);
  EXPECT_FALSE(checked.Columns(0, column).empty());
  // A selected item is drawn in the highlight colours.
  TItemPicture selected(item, ODS_SELECTED);
  EXPECT_EQ(GetPixel(selected.Dc, TItemPicture::Width - 2, 1), ToolbarAppearance().HighlightFrame);
}

TEST_F(MenusTest, PopupKeepsInsideTheWorkAreaAndOpensAboveItsDropControl) {
  TPopupMenu* menu = MakePopup({"A"});
  const SIZE size{120, 200};
  // The headless monitor is 1280 x 1024 with a work area down to 984.
  POINT p = menu->PopupPosition(1250, 100, size);
  EXPECT_EQ(p.x, 1280 - 120);
  EXPECT_EQ(p.y, 100);
  TForm* form = MakeForm(300, 100);
  form->SetBounds(100, 900, form->Width, form->Height);
  auto* button = new TTestPanel(form);
  button->SetParent(form);
  button->SetBounds(10, 10, 80, 24);
  menu->DropControl = button;
  const std::int32_t top = button->ClientToScreenPoint(POINT{0, 0}).y;
  p = menu->PopupPosition(110, top + 24, size);
  EXPECT_EQ(p.y, top - 200);
  // Room below: it drops down as asked.
  form->SetBounds(100, 100, form->Width, form->Height);
  const std::int32_t high = button->ClientToScreenPoint(POINT{0, 0}).y;
  p = menu->PopupPosition(110, high + 24, size);
  EXPECT_EQ(p.y, high + 24);
  menu->DropControl = nullptr;
}

TEST_F(MenusTest, BarIsRedrawnOnlyWhenItsSignatureChanges) {
  TForm* form = MakeForm();
  auto* bar = new TMainMenu(form);
  auto* file = new TMenuItem(form);
  file->Caption = "&File";
  bar->Items->Add(file);
  auto* edit = new TMenuItem(form);
  edit->Caption = "&Edit";
  bar->Items->Add(edit);
  form->WriteMenu(bar);
  EXPECT_EQ(GetMenu(form->Handle), bar->Items->Handle);
  EXPECT_EQ(bar->BarSignature, "&File;&Edit;");
  edit->WriteEnabled(false);
  EXPECT_EQ(bar->BarSignature, "&File;&Edit#;");
  edit->WriteEnabled(true);
  edit->WriteCaption("E&dit");
  EXPECT_EQ(bar->BarSignature, "&File;E&dit;");
  // The bar's items are drawn and measured by the program.
  MEASUREITEMSTRUCT m{};
  m.CtlType = ODT_MENU;
  m.itemID = file->Command;
  EXPECT_TRUE(SendMessageW(form->Handle, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&m)));
  EXPECT_GT(m.itemWidth, 0u);
}

// Steps run while a menu loop owned by the pop-up list waits for input.
std::deque<std::function<void()>> gIdleSteps;
WNDPROC gListProc = nullptr;
LRESULT spyOnPopupList(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_ENTERIDLE && !gIdleSteps.empty()) {
    auto step = std::move(gIdleSteps.front());
    gIdleSteps.pop_front();
    step();
  }
  return CallWindowProcW(gListProc, Wnd, Msg, W, L);
}

TEST_F(MenusTest, PopupWithGlyphsLooksGolden) {
  // Two cells of the toolbar glyph strip: a blue and a green square.
  TImageList& strip = ToolbarGlyphs();
  strip.Clear();
  for (COLORREF c : {RGB(40, 90, 200), RGB(40, 160, 60)}) {
    TBitmap cell;
    cell.SetSize(16, 16);
    HDC dc = cell.GetCanvas()->DeviceContext();
    HBRUSH b = CreateSolidBrush(c);
    RECT r{2, 2, 14, 14};
    FillRect(dc, &r, b);
    DeleteObject(b);
    strip.AddMasked(&cell, clWhite);
  }
  TPopupMenu* menu = MakePopup({"&Open...\tCtrl+O", "&Word Wrap", "&Bold\tCtrl+B", "&Save\tCtrl+S", "-", "&Properties"});
  menu->Items->GetItem(0)->ImageIndex = 0;
  menu->Items->GetItem(1)->WriteChecked(true);
  menu->Items->GetItem(2)->ImageIndex = 1;
  menu->Items->GetItem(2)->WriteChecked(true);
  menu->Items->GetItem(3)->WriteEnabled(false);
  menu->Items->GetItem(5)->WriteDefault(true);
  int popups = 0;
  menu->OnPopup = [&](TObject*) { ++popups; };

  gListProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(PopupList().Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&spyOnPopupList)));
  cairo_surface_t* shown = nullptr;
  gIdleSteps.push_back([&] {
    ASSERT_EQ(OpenMenuWindows().size(), 1u);
    cairo_surface_t* pixels = GetWindowPixels(OpenMenuWindows()[0]);
    const int w = cairo_image_surface_get_width(pixels), h = cairo_image_surface_get_height(pixels);
    shown = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(shown);
    cairo_set_source_surface(cr, pixels, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    EndMenu();
  });
  menu->Popup(300, 200);
  SetWindowLongPtrW(PopupList().Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gListProc));
  gIdleSteps.clear();
  EXPECT_GE(popups, 1);
  ASSERT_NE(shown, nullptr);
  golden::Expect(shown, "menu-popup-glyphs.png");
  cairo_surface_destroy(shown);
  strip.Clear();
}

}  // namespace
