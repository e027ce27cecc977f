// The pop-up string browser (see BrowseStringList.h).
#include "ui/dialogs/strings/BrowseStringList.h"

#include <algorithm>

#include "core/containers/StringList.h"
#include "core/graphics/Bitmap.h"
#include "core/ui/Scaling.h"
#include "document/model/Doc.h"
#include "codecs/images/PictureClasses.h"
#include "formats/resources/ResourceData.h"
#include "operations/Hyperlinks.h"
#include "platform/nls/CodePages.h"
#include "platform/sound/Sound.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandHooks.h"
#include "ui/framework/forms/App.h"

namespace {

// The glyph strip's cells.
constexpr std::int32_t GlyphSize = 16;
// Text stands this far into its row; a text wider than the row less twice
// this is cut.
constexpr std::int32_t TextIndent = 17;
// The frame round the list.
constexpr std::int32_t Border = 3;
// The auto-repeat step of a held button, as the main window's fast timer.
constexpr UINT_PTR RepeatTimer = 1;
// The timer runs for as long as the browser is up. RepeatTick starts scrolling at the second tick,
// so a held button begins to repeat 100 to 200 milliseconds after the press.
constexpr UINT RepeatInterval = 100;

// What the last pop-up showed, for the next one.
struct TRemembered {
  // False until a browser that had strings is destroyed. The strings are stored beside the row
  // numbers so that Setup can tell whether the same text is still at that row.
  bool Valid = false;
  std::int32_t TopRow = 0;
  std::string TopString;
  std::int32_t Selection = 0;
  std::string SelectionString;
};
TRemembered& remembered() {
  static TRemembered r;
  return r;
}

// Returns a reference, so that callers can assign to the one shared pointer through it.
TBrowseStrListForm*& current() {
  static TBrowseStrListForm* form = nullptr;
  return form;
}

// Right and bottom edges are outside, so a point on the border of two adjoining buttons belongs to
// one of them.
bool inside(const RECT& R, std::int32_t X, std::int32_t Y) {
  return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom;
}

// The prefix length is counted in bytes, and the comparison follows the locale and not plain byte
// values. An empty prefix fits any string, which is the state before the user has typed.
bool beginsWithNoCase(const std::string& S, const std::string& Prefix) {
  if (Prefix.empty()) return true;
  if (S.size() < Prefix.size()) return false;
  return LocaleCompareText(std::string_view(S).substr(0, Prefix.size()), Prefix) == 0;
}

TColor sysColor(int Index) { return static_cast<TColor>(GetSysColor(Index)); }

}  // namespace

// Works out sizes alone and touches no window. For a screen of 1920 by 1080, rows of 22 and text
// 200 wide, the limit is 810: 36 rows need 36 * 22 + 6 = 798 and fit, while 37 need 820 and bring
// in the scroll buttons.
TStringBrowserLayout LayoutStringBrowser(std::int32_t Count, std::int32_t RowHeight, std::int32_t TextWidth,
                                         std::int32_t ScreenWidth, std::int32_t ScreenHeight) {
  TStringBrowserLayout L;
  RowHeight = std::max(1, RowHeight);
  const std::int32_t w = std::min(ScreenWidth * 2 / 3, TextWidth);
  const std::int32_t limit = ScreenHeight * 3 / 4;
  // The 40 is made up of a 3 pixel frame and a 17 pixel text indent, each on both sides. ListRect
  // is therefore w + 34 wide, and paintRow has exactly w left for the text.
  L.Width = w + 40;
  // Multiplied in 64 bits, because a very long list could overflow 32.
  if (static_cast<std::int64_t>(Count) * RowHeight + 6 > limit) {
    L.Scrolling = true;
    // At least one row between the two button rows.
    const std::int32_t lines = std::max(3, (limit - 6) / RowHeight);
    // Two of the lines go to the button rows. In the example above, 804 / 22 gives 36 lines, of
    // which 34 show strings.
    L.VisibleRows = lines - 2;
    L.Height = lines * RowHeight + 6;
    const std::int32_t top = Border, bottom = L.Height - RowHeight - Border;
    L.ButtonRects[bbFirstPage] = {Border, top, Border + RowHeight, top + RowHeight};
    L.ButtonRects[bbPageUp] = {Border + RowHeight, top, Border + 2 * RowHeight, top + RowHeight};
    // The line button takes the width left over by the two square ones and ends at w + 37, the
    // right edge of the list. The bottom row mirrors this with the wide button on the left: for w
    // = 200 and rows of 22 it ends at 193, and the squares at 215 and 237.
    L.ButtonRects[bbLineUp] = {Border + 2 * RowHeight, top, w + 37, top + RowHeight};
    L.ButtonRects[bbLineDown] = {Border, bottom, Border + w - 2 * RowHeight + 34, bottom + RowHeight};
    L.ButtonRects[bbPageDown] = {L.ButtonRects[bbLineDown].right, bottom, L.ButtonRects[bbLineDown].right + RowHeight,
                                 bottom + RowHeight};
    L.ButtonRects[bbLastPage] = {L.ButtonRects[bbPageDown].right, bottom, L.ButtonRects[bbPageDown].right + RowHeight,
                                 bottom + RowHeight};
    L.ListRect = {Border, RowHeight + Border, Border + w + 34, RowHeight + Border + L.VisibleRows * RowHeight};
  } else {
    L.VisibleRows = Count;
    L.Height = Count * RowHeight + 6;
    L.ListRect = {Border, Border, Border + w + 34, Border + Count * RowHeight};
  }
  return L;
}

// Gives the new top row and changes nothing itself. A page step keeps one row in view: with 10
// rows from 20 to 29, page down makes 29 the top row and page up makes it 11. An unknown button
// returns the row unchanged.
std::int32_t ScrollByButton(std::int32_t Button, std::int32_t TopRow, std::int32_t VisibleRows, std::int32_t Count) {
  const std::int32_t last = std::max(0, Count - VisibleRows);
  switch (Button) {
    case bbFirstPage: return 0;
    case bbPageUp: return std::max(0, TopRow - VisibleRows + 1);
    case bbLineUp: return std::max(0, TopRow - 1);
    case bbLineDown: return std::min(last, TopRow + 1);
    case bbPageDown: return std::min(last, TopRow + VisibleRows - 1);
    case bbLastPage: return last;
    default: return TopRow;
  }
}

// Moves the window left if it would pass the right edge. The test against 0 comes second, so a
// very wide window keeps its left side visible.
POINT PlaceStringBrowser(POINT At, SIZE Form, const RECT& WorkArea) {
  POINT p = At;
  if (p.x + Form.cx > WorkArea.right) p.x = WorkArea.right - Form.cx;
  if (p.x < 0) p.x = 0;
  if (p.y + Form.cy > WorkArea.bottom) {
    // Opens upwards from the point if there is room: for a point at 900, a height of 300 and a
    // work area ending at 1040, the top becomes 600. Otherwise the window sits on the lower edge
    // of the work area.
    if (At.y - Form.cy >= WorkArea.top) p.y = At.y - Form.cy;
    else p.y = WorkArea.bottom - Form.cy;
  }
  return p;
}

// ---- TBrowseStrListForm ----------------------------------------------------------

const TClassInfo& TBrowseStrListForm::StaticClass() {
  static const TClassInfo info{"TBrowseStrListForm", &TPopupStayOnTopForm::StaticClass(), nullptr, {}};
  return info;
}

TBrowseStrListForm::TBrowseStrListForm(TComponent* AOwner) : TPopupStayOnTopForm(AOwner) {
  BorderStyle = bsNone;
  BorderIcons = 0;
  FormStyle = fsStayOnTop;
}

// Stores the place for the next browser. A form that was never given strings leaves the older
// place alone.
TBrowseStrListForm::~TBrowseStrListForm() {
  TRemembered& r = remembered();
  if (!Strings.empty()) {
    r.Valid = true;
    r.TopRow = TopRow;
    r.TopString = Strings[static_cast<std::size_t>(TopRow)];
    r.Selection = Selection;
    r.SelectionString = Strings[static_cast<std::size_t>(Selection)];
  }
  // A newer browser may have taken the slot by now, because a released form is destroyed later;
  // its pointer must not be wiped.
  if (current() == this) current() = nullptr;
}

// Recolours the black and white strip for the current system colours and stores it twice, one
// above the other: the upper half for active buttons, the lower for inactive ones. Paint picks the
// half by ButtonEnabled.
void TBrowseStrListForm::loadGlyphs() {
  TPNGImage strip;
  try {
    LoadPngResource("NAVBTNS", strip);
  } catch (...) {
    return;  // buttons without glyphs still work
  }
  const std::int32_t w = strip.GetWidth(), h = strip.GetHeight();
  auto glyphs = std::make_unique<TBitmap>();
  glyphs->SetPixelFormat(pf24bit);
  glyphs->SetSize(w, 2 * h);
  const TColor background = sysColor(COLOR_WINDOW);
  const TColor text = sysColor(COLOR_WINDOWTEXT);
  const TColor disabled = sysColor(COLOR_GRAYTEXT);
  TCanvas* from = strip.GetCanvas();
  TCanvas* to = glyphs->GetCanvas();
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const bool white = (from->ReadPixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
      to->WritePixel(x, y, white ? background : text);
      to->WritePixel(x, y + h, white ? background : disabled);
    }
  Glyphs = std::move(glyphs);
}

// Prepares everything before the window shows. The order matters: the layout needs the measured
// text, the remembered rows need the layout's row count, and the position needs the final size.
void TBrowseStrListForm::Setup(std::vector<std::string> Items, POINT At) {
  Strings = std::move(Items);
  loadGlyphs();
  TCanvas* c = Canvas.get();
  c->Font->Assign(Font.get());
  std::int32_t tallest = 0, widest = 0;
  for (const std::string& s : Strings) {
    // An empty string is measured as a space, so that a list of empty strings still gets a usable
    // row height.
    const SIZE size = c->MeasureText(s.empty() ? std::string(" ") : s);
    tallest = std::max<std::int32_t>(tallest, size.cy);
    widest = std::max<std::int32_t>(widest, size.cx);
  }
  // Leaves 3 pixels above the text and 3 below; paintRow, placeCaret and the caret's height count
  // on these numbers.
  RowHeight = tallest + 6;
  Layout = LayoutStringBrowser(Count(), RowHeight, widest, GetSystemMetrics(SM_CXSCREEN),
                               GetSystemMetrics(SM_CYSCREEN));
  // The last place, while the strings there are the same.
  const TRemembered& r = remembered();
  TopRow = 0;
  // The old top row is used if a full page still follows it and its string is the same. With 100
  // strings and 34 visible rows, 66 is the last row that qualifies.
  if (r.Valid && r.TopRow >= 0 && r.TopRow + Layout.VisibleRows <= Count() &&
      Strings[static_cast<std::size_t>(r.TopRow)] == r.TopString)
    TopRow = r.TopRow;
  Selection = TopRow;
  if (r.Valid && r.Selection >= 0 && r.Selection < Count() &&
      Strings[static_cast<std::size_t>(r.Selection)] == r.SelectionString)
    Selection = r.Selection;
  // Scrolls if the remembered selection lies outside the page that starts at TopRow.
  select(Selection);

  // Starts as the whole screen, which remains in force if the call below fails.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  POINT p{};
  if (At.x == CenterOverMainWindow) {
    RECT main = work;
    if (App && App->MainForm && App->MainForm->Handle) GetWindowRect(App->MainForm->Handle, &main);
    p.x = main.left + ((main.right - main.left) - Layout.Width) / 2;
    p.y = main.top + ((main.bottom - main.top) - Layout.Height) / 2;
  } else {
    p = PlaceStringBrowser(At, SIZE{Layout.Width, Layout.Height}, work);
  }
  SetBounds(p.x, p.y, Layout.Width, Layout.Height);
}

bool TBrowseStrListForm::ButtonEnabled(std::int32_t Button) const {
  if (!Layout.Scrolling) return false;
  // Relies on the order of the button constants: those up to bbLineUp scroll up, those after it
  // scroll down.
  return Button <= bbLineUp ? TopRow > 0 : TopRow + Layout.VisibleRows < Count();
}

// Gives the string's index, not the row's place on the screen, and -1 outside the list or below
// its last string.
std::int32_t TBrowseStrListForm::rowAt(std::int32_t X, std::int32_t Y) const {
  if (!inside(Layout.ListRect, X, Y)) return -1;
  const std::int32_t row = TopRow + (Y - Layout.ListRect.top) / std::max(1, RowHeight);
  return row < Count() ? row : -1;
}

std::int32_t TBrowseStrListForm::buttonAt(std::int32_t X, std::int32_t Y) const {
  if (!Layout.Scrolling) return bbNone;
  for (std::int32_t b = 0; b < 6; ++b)
    if (inside(Layout.ButtonRects[static_cast<std::size_t>(b)], X, Y)) return b;
  return bbNone;
}

// Keeps TopRow between 0 and the last full page. The caret is not part of the painted picture, so
// it has to be moved separately.
void TBrowseStrListForm::scrollTo(std::int32_t Top) {
  Top = std::clamp(Top, 0, std::max(0, Count() - Layout.VisibleRows));
  if (Top == TopRow) return;
  TopRow = Top;
  Invalidate();
  placeCaret();
}

void TBrowseStrListForm::select(std::int32_t Row) {
  if (Count() == 0) return;
  Row = std::clamp(Row, 0, Count() - 1);
  // Compared before the assignment; scrollTo repaints by itself, but a move within the visible
  // page needs the Invalidate below. When the row lies beyond the page, it becomes the last
  // visible one: with 10 rows from 0, selecting 12 scrolls to 3.
  const bool changed = Row != Selection;
  Selection = Row;
  // Just enough scrolling to show it.
  if (Selection < TopRow) scrollTo(Selection);
  else if (Selection >= TopRow + Layout.VisibleRows) scrollTo(Selection - Layout.VisibleRows + 1);
  if (changed) Invalidate();
  placeCaret();
}

void TBrowseStrListForm::pressButton(std::int32_t Button) {
  scrollTo(ScrollByButton(Button, TopRow, Layout.VisibleRows, Count()));
}

void TBrowseStrListForm::MouseDown(std::int32_t X, std::int32_t Y) {
  if (Released) return;
  const std::int32_t row = rowAt(X, Y);
  if (row >= 0) {
    select(row);
    return;
  }
  const std::int32_t button = buttonAt(X, Y);
  if (button != bbNone) {
    PressedButton = button;
    RepeatCount = 0;
    // With the mouse captured, the release reaches this window even if the pointer has left it, so
    // PressedButton is reset.
    if (Handle) SetCapture(Handle);
  }
}

void TBrowseStrListForm::MouseMove(std::int32_t X, std::int32_t Y) {
  // The selection follows the pointer without a button held down, but not while a scroll button is
  // pressed.
  if (Released || PressedButton != bbNone) return;
  const std::int32_t row = rowAt(X, Y);
  if (row >= 0 && row != Selection) select(row);
}

void TBrowseStrListForm::MouseUp(std::int32_t X, std::int32_t Y) {
  if (Released) return;
  if (PressedButton == bbNone) {
    if (rowAt(X, Y) >= 0) Choose();
    return;
  }
  const std::int32_t button = PressedButton;
  const bool repeatingKind = button == bbLineUp || button == bbLineDown;
  // A line button that has already repeated does not scroll once more on release; a shorter click
  // scrolls here by one row. The other four act on release however long they were held. Releasing
  // outside the button does nothing.
  if (inside(Layout.ButtonRects[static_cast<std::size_t>(button)], X, Y) && (!repeatingKind || RepeatCount < 2))
    pressButton(button);
  if (Handle) ReleaseCapture();
  PressedButton = bbNone;
  RepeatCount = 0;
}

void TBrowseStrListForm::RepeatTick(std::int32_t X, std::int32_t Y) {
  if (Released || PressedButton == bbNone) return;
  // With the pointer off the button the repeat pauses; the count stays and goes on when the
  // pointer returns.
  if (!inside(Layout.ButtonRects[static_cast<std::size_t>(PressedButton)], X, Y)) return;
  ++RepeatCount;
  if (RepeatCount >= 2) pressButton(PressedButton);
}

// Returns true for the keys it handles, and Dispatch then keeps them from the base class. Page
// keys overlap by one row like the page buttons: with 10 visible rows, selection 20 moves to 29 or
// 11.
bool TBrowseStrListForm::KeyDown(WORD Key) {
  if (Released) return false;
  const std::int32_t page = Layout.VisibleRows;
  switch (Key) {
    case VK_RETURN: Choose(); return true;
    case VK_ESCAPE: Release(); return true;
    case VK_PRIOR: select(std::max(0, Selection - page + 1)); return true;
    case VK_NEXT: select(std::min(Count() - 1, Selection + page - 1)); return true;
    case VK_END: select(Count() - 1); return true;
    case VK_HOME: select(0); return true;
    case VK_UP: select(std::max(0, Selection - 1)); return true;
    case VK_DOWN: select(std::min(Count() - 1, Selection + 1)); return true;
    default: return false;
  }
}

void TBrowseStrListForm::TypeChar(char Ch) {
  // Enter and Escape also arrive here as control characters and are dropped. The cast keeps bytes
  // from 0x80 up from counting as negative and being dropped with them.
  if (Released || static_cast<unsigned char>(Ch) < ' ' || Ch == 0x7F) return;
  Typed += Ch;
  TStringList list;
  for (const std::string& s : Strings) list.Add(s);
  const std::int32_t match = FindBestPrefixMatch(list, Typed, false);
  // The best match need not begin with the whole typed text, so that is tested as well. On failure
  // the typed text is thrown away with a beep, and the next character starts a new search.
  if (match < 0 || !beginsWithNoCase(Strings[static_cast<std::size_t>(match)], Typed)) {
    Typed.clear();
    MessageBeep(0xFFFFFFFF);
    placeCaret();
    return;
  }
  // A selection that still fits the longer text stays, even if the search found another row; the
  // caret alone moves on.
  if (!beginsWithNoCase(Strings[static_cast<std::size_t>(Selection)], Typed)) select(match);
  else placeCaret();
}

// Selection and handler are copied before Release. The handler runs last, when the browser is
// already hidden and ignores further input.
void TBrowseStrListForm::Choose() {
  if (Released) return;
  const std::int32_t chosen = Selection;
  auto choose = OnChoose;
  Release();
  if (choose && chosen >= 0 && chosen < Count()) choose(chosen);
}

// Can be called repeatedly; the first call does the work. From then on Released makes the mouse
// and key methods return at once, which covers messages that arrive before the form is destroyed.
void TBrowseStrListForm::Release() {
  if (Released) return;
  Released = true;
  if (Handle) {
    KillTimer(Handle, RepeatTimer);
    if (GetCapture() == Handle) ReleaseCapture();
    ShowWindow(Handle, SW_HIDE);
  }
  PostRelease();
}

// Puts the caret behind the typed part of the selected string. Without focus the window has no
// caret to move.
void TBrowseStrListForm::placeCaret() {
  if (!Focused || !Handle || Count() == 0) return;
  const std::string& s = Strings[static_cast<std::size_t>(Selection)];
  // After a move to a string that does not begin with the typed text, that text is void and the
  // next character starts afresh.
  if (!beginsWithNoCase(s, Typed)) Typed.clear();
  Canvas->Font->Assign(Font.get());
  const std::int32_t x = Layout.ListRect.left + TextIndent + (Typed.empty() ? 0 : Canvas->MeasureTextWidth(s.substr(0, Typed.size())));
  const std::int32_t y = (Selection - TopRow) * RowHeight + Layout.ListRect.top + 3;
  SetCaretPos(x, y);
}

void TBrowseStrListForm::paintRow(std::int32_t Row) {
  TCanvas* c = Canvas.get();
  const RECT& list = Layout.ListRect;
  const std::int32_t top = list.top + (Row - TopRow) * RowHeight;
  const RECT r{list.left, top, list.right, top + RowHeight};
  const bool selected = Row == Selection;
  c->Brush->WriteColor(sysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  c->FillRect(r);
  c->Font->WriteColor(sysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  std::string text = Strings[static_cast<std::size_t>(Row)];
  // The indent is kept free on both sides, which leaves the text width the layout was made for.
  const std::int32_t room = (r.right - r.left) - 2 * TextIndent;
  if (c->MeasureTextWidth(text) > room) {
    // Cut character by character (whole UTF-8 sequences) until it fits with "...".
    while (!text.empty() && c->MeasureTextWidth(text + "...") > room) {
      text.pop_back();
      while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
      // Removes the lead byte whose continuation bytes have just gone, so no broken sequence
      // stands before the dots. Of the three bytes E2 82 AC, the first pop takes AC, the inner
      // loop 82 and this line E2.
      if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    }
    text += "...";
  }
  c->Brush->WriteStyle(bsClear);
  c->TextOut(r.left + TextIndent, r.top + 3, text);
  // Back to solid, because the next row's FillRect uses the same brush.
  c->Brush->WriteStyle(bsSolid);
}

void TBrowseStrListForm::Paint() {
  TCanvas* c = Canvas.get();
  c->Font->Assign(Font.get());
  const std::int32_t w = Layout.Width, h = Layout.Height;
  // The frame: a raised edge and the button face inside it.
  c->Brush->WriteColor(sysColor(COLOR_BTNFACE));
  c->FillRect(RECT{0, 0, w, h});
  c->Pen->WriteColor(sysColor(COLOR_WINDOW));
  c->MoveTo(0, h - 1);
  c->LineTo(0, 0);
  c->LineTo(w - 1, 0);
  c->Pen->WriteColor(sysColor(COLOR_3DDKSHADOW));
  c->LineTo(w - 1, h - 1);
  // LineTo leaves out its end point, so the line runs to -1 to cover column 0. The inner line
  // below stops at 0 for the same reason, to spare the light left edge.
  c->LineTo(-1, h - 1);
  c->Pen->WriteColor(sysColor(COLOR_BTNSHADOW));
  c->MoveTo(w - 2, 1);
  c->LineTo(w - 2, h - 2);
  c->LineTo(0, h - 2);
  if (Layout.Scrolling) {
    for (std::int32_t b = 0; b < 6; ++b) {
      const RECT& r = Layout.ButtonRects[static_cast<std::size_t>(b)];
      c->Brush->WriteColor(sysColor(COLOR_WINDOW));
      c->FillRect(r);
      if (!Glyphs) continue;
      const std::int32_t size = ScaleUI(GlyphSize);
      const std::int32_t x = r.left + ((r.right - r.left) - size) / 2;
      const std::int32_t y = r.top + ((r.bottom - r.top) - size) / 2;
      // Inactive buttons take their glyph from the lower half of the picture that loadGlyphs made.
      const std::int32_t half = ButtonEnabled(b) ? 0 : GlyphSize;
      c->CopyRect(RECT{x, y, x + size, y + size}, Glyphs->GetCanvas(),
                  RECT{b * GlyphSize, half, (b + 1) * GlyphSize, half + GlyphSize});
    }
  }
  for (std::int32_t row = TopRow; row < std::min(Count(), TopRow + Layout.VisibleRows); ++row) paintRow(row);
}

void TBrowseStrListForm::Dispatch(TMessage& M) {
  // Read as signed numbers, because with the mouse captured the position can lie left of or above
  // the window.
  const auto x = [&] { return static_cast<std::int32_t>(GET_X_LPARAM(M.LParam)); };
  const auto y = [&] { return static_cast<std::int32_t>(GET_Y_LPARAM(M.LParam)); };
  switch (M.Msg) {
    // Paint fills the whole window, so erasing it first would just flicker.
    case WM_ERASEBKGND: M.Result = 1; return;
    case WM_LBUTTONDOWN:
    // The second press of a fast double click comes as its own message and has to count as a
    // press, or quick clicks on a scroll button would be lost.
    case WM_LBUTTONDBLCLK: MouseDown(x(), y()); return;
    case WM_MOUSEMOVE: MouseMove(x(), y()); return;
    case WM_LBUTTONUP: MouseUp(x(), y()); return;
    case WM_TIMER:
      if (M.WParam == RepeatTimer) {
        POINT p{};
        // A timer message carries no mouse position, so the pointer is asked for and converted to
        // client coordinates.
        GetCursorPos(&p);
        if (Handle) ScreenToClient(Handle, &p);
        RepeatTick(p.x, p.y);
        return;
      }
      break;
    // Asks for all keys, so that dialog handling does not take Enter, Escape and the arrows away.
    case WM_GETDLGCODE: M.Result = DLGC_WANTALLKEYS | DLGC_WANTCHARS; return;
    case WM_KEYDOWN:
      if (KeyDown(static_cast<WORD>(M.WParam))) {
        M.Result = 0;
        return;
      }
      break;
    case WM_CHAR:
      TypeChar(static_cast<char>(M.WParam));
      return;
    case WM_SETFOCUS:
      TPopupStayOnTopForm::Dispatch(M);
      // Set before placeCaret, which returns at once while Focused is false. A new caret is hidden
      // until ShowCaret, so it is placed first and then appears in the right spot.
      Focused = true;
      if (Handle) {
        CreateCaret(Handle, nullptr, 1, std::max(1, RowHeight - 6));
        placeCaret();
        ShowCaret(Handle);
      }
      return;
    case WM_KILLFOCUS:
      // The caret is shared by the windows of a thread, so it is given up with the focus.
      if (Focused) DestroyCaret();
      Focused = false;
      TPopupStayOnTopForm::Dispatch(M);
      return;
    default: break;
  }
  TPopupStayOnTopForm::Dispatch(M);
}

// ---- runners ---------------------------------------------------------------------

TBrowseStrListForm* ShowStringBrowser(const std::vector<std::string>& Strings, POINT At,
                                      std::function<void(std::int32_t Index)> OnChoose) {
  // An empty list opens nothing. This also keeps TopRow and Selection valid as indexes, which the
  // form uses without a test.
  if (Strings.empty()) return nullptr;
  if (TBrowseStrListForm* old = current()) old->Release();
  auto* form = new TBrowseStrListForm(nullptr);
  // Replaces the old form in the slot before that one is destroyed; its destructor sees this and
  // leaves the slot alone.
  current() = form;
  form->OnChoose = std::move(OnChoose);
  form->Setup(Strings, At);
  form->Show();
  if (form->Handle) {
    SetTimer(form->Handle, RepeatTimer, RepeatInterval, nullptr);
    // Comes after Show. Receiving the focus is what creates the caret.
    SetFocus(form->Handle);
  }
  return form;
}

// Null when no browser exists. A released form is still returned until it is destroyed or
// replaced.
TBrowseStrListForm* CurrentStringBrowser() { return current(); }

// A browser that is open at this moment stores its place again when it is destroyed.
void ForgetStringBrowserPlace() { remembered() = TRemembered{}; }

void ShowBookmarkBrowser(TDoc& Doc) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < Doc.SortedBookmarkNames.GetCount(); ++i) names.push_back(Doc.SortedBookmarkNames.Get(i));
  TDoc* doc = &Doc;
  // The call returns while the browser is still open, so the handler keeps its own copy of the
  // names. The index then refers to the list as it was shown, even if bookmarks change meanwhile.
  ShowStringBrowser(names, POINT{CenterOverMainWindow, 0}, [doc, names](std::int32_t Index) {
    GoToBookmark(*doc, Utf8ToWide(names[static_cast<std::size_t>(Index)]), true, nullptr);
  });
}
