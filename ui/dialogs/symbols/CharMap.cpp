// The character map grid.
#include "ui/dialogs/symbols/CharMap.h"

#include <algorithm>
#include <cstdio>

#include "core/graphics/Graphics.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/texts/UITexts.h"
#include "core/ui/Scaling.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "platform/fonts/SymbolMaps.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"

namespace {

// The id of the grid's only timer. It runs while the grid has the focus, and WM_TIMER messages
// with another id go on to the base class.
constexpr UINT_PTR autoScrollTimer = 1;
// The colours of a selection in a map that is not the active one.
constexpr TColor clInactiveCaptionColor = static_cast<TColor>(0x80000003);
constexpr TColor clInactiveCaptionTextColor = static_cast<TColor>(0x80000013);
// In milliseconds. AutoScrollStep moves the selection at most one row per tick, so a drag held at
// the edge scrolls up to ten rows a second.
constexpr UINT autoScrollInterval = 100;

// The font's characters the grid shows: 32 to 65535 without the C1 range
// and the soft hyphen.
std::vector<std::uint16_t> fontChars(const std::string& Font, bool& HasMap) {
  std::vector<std::uint16_t> out;
  HasMap = false;
  TFontManager* fonts = GetFontManager();
  if (!fonts) return out;
  // A font the manager does not know yet is looked up or added first, so that its characters can
  // be asked for by number.
  const std::int32_t number = fonts->IndexOfFont(Font) >= 0 ? fonts->IndexOfFont(Font)
                                                            : fonts->FindOrAddFont(Font, DEFAULT_CHARSET, false);
  // The gap runs through 160, so the no-break space is left out along with the C1 codes. The upper
  // limit keeps the cast to 16 bits lossless.
  for (std::uint32_t code : fonts->GetCharCodes(number))
    if (code >= 32 && code <= 0xFFFF && !(code >= 128 && code <= 160) && code != 173)
      out.push_back(static_cast<std::uint16_t>(code));
  if (const TRegFont* reg = fonts->GetFont(number)) HasMap = reg->HasMap;
  return out;
}

}  // namespace

// Code 0x41 of a symbol font gives U+F041. Codes outside 0x20-0xFF, and all codes of other fonts,
// pass unchanged as one UTF-16 unit, so Code has to fit in 16 bits.
std::u16string CharMapGlyph(const std::string& Font, std::int32_t Code) {
  // The codes 0x20-0xFF of the symbol fonts are reached through their
  // private-use form, which the font layer draws through the font's symbol map.
  if (Code >= 0x20 && Code <= 0xFF && fonts::SymbolMapOf(Font)) return std::u16string(1, static_cast<char16_t>(0xF000 + Code));
  return std::u16string(1, static_cast<char16_t>(Code));
}

// The divisor is 72 points per inch times two half points: 32 half points at 96 pixels per inch
// give 32 * 96 / 144, rounded to -21. The negative sign asks for a character height instead of a
// cell height.
std::int32_t GlyphFontHeight(std::int32_t HalfPoints, std::int32_t PixelsPerInch) {
  return -MulDiv(HalfPoints, PixelsPerInch > 0 ? PixelsPerInch : ScreenPixelsPerInch(), 144);
}

std::string FormatCharCode(std::int32_t Code) {
  char text[16];
  std::snprintf(text, sizeof text, (Options.Internal.Flags & HexCharCodesFlag) ? "%x" : "%d", Code);
  return text;
}

// Relies on the order of Chars: a block is compared only with the one before it, so unsorted
// characters can list the same block twice.
std::vector<TSubsetItem> SubsetItemsOf(const std::vector<std::uint16_t>& Chars) {
  std::vector<TSubsetItem> items;
  bool specials = false;
  std::int32_t last = -1;
  for (std::uint16_t c : Chars) {
    const std::int32_t block = FindUnicodeBlock(c);
    // last stays as it is here, so a character without a block does not split the run around it
    // into two items.
    if (block == FormatUnset) {
      specials = true;
      continue;
    }
    if (block == last) continue;
    last = block;
    items.push_back({std::string(UnicodeBlocks[static_cast<std::size_t>(block)].Name), block});
  }
  if (specials) items.push_back({"Specials", FormatUnset});
  return items;
}

const TClassInfo& TCharMapGrid::StaticClass() {
  static const TClassInfo info{"TCharMapGrid", &TCustomControl::StaticClass(),
                               [](TComponent* Owner) -> TComponent* { return new TCharMapGrid(Owner); },
                               {PublishedProperty("TabOrder"), PublishedProperty("Visible")}};
  return info;
}

void RegisterCharMapGrid() { RegisterComponentClass(TCharMapGrid::StaticClass()); }

TCharMapGrid::TCharMapGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  CellWidth = ScaleUI(30);
  CellHeight = ScaleUI(32);
  TabStop = true;
  ScrollBar = new TScrollBar(this);
  ScrollBar->WriteKind(sbVertical);
  // scrollTo sets TopRow before it writes the bar again. Should that write raise OnChange once
  // more, the position already equals TopRow and the loop ends here.
  ScrollBar->OnChange = [this](TObject*) {
    if (ScrollBar->ReadPosition() == TopRow) return;
    scrollTo(ScrollBar->ReadPosition());
  };
  SetSize();
}

TCharMapGrid::~TCharMapGrid() = default;

// The bar gets its parent only after loading. SetSize then runs again, so width and height follow
// from the cells and rows whatever they were before; only Left and Top are kept.
void TCharMapGrid::AfterLoad() {
  TCustomControl::AfterLoad();
  ScrollBar->SetParent(this);
  SetSize();
}

// Rounds up to whole rows but answers at least VisibleRows: 33 characters fill 3 rows, yet with 5
// visible rows the result is 5. TotalRows() - VisibleRows is therefore the greatest TopRow and not
// negative.
std::int32_t TCharMapGrid::TotalRows() const {
  const auto n = static_cast<std::int32_t>(Chars.size());
  return std::max(VisibleRows, (n + Columns - 1) / Columns);
}

// The extra pixel in the height closes the frame of the last row, as neighbouring cells share
// their frame lines. The bar stands 2 pixels right of the cells, with one pixel left beyond it.
void TCharMapGrid::SetSize() {
  const std::int32_t bar = ScaleUI(16);
  SetBounds(Left, Top, Columns * CellWidth + bar + 3, VisibleRows * CellHeight + 1);
  ScrollBar->SetBounds(Columns * CellWidth + 2, 0, bar, VisibleRows * CellHeight + 1);
}

// The bar counts top rows, not characters: 20 rows with 5 visible give the range 0 to 15 and a
// page of 4, which keeps one row of the old page in view.
void TCharMapGrid::UpdateScrollRange() {
  const std::int32_t total = TotalRows();
  const bool fits = total <= VisibleRows;
  ScrollBar->WriteLargeChange(static_cast<std::int16_t>(std::max(1, VisibleRows - 1)));
  ScrollBar->SetParams(std::min(TopRow, std::max(0, total - VisibleRows)), 0, std::max(0, total - VisibleRows));
  ScrollBar->WriteEnabled(!fits);
}

std::string TCharMapGrid::FontOf(std::int32_t Index) const {
  if (Index >= 0 && Index < static_cast<std::int32_t>(CharFonts.size())) return CharFonts[static_cast<std::size_t>(Index)];
  return FontName;
}

// CharFonts must be empty or as long as Chars. When it is empty Font is ignored, and among
// duplicates the first one is found.
std::int32_t TCharMapGrid::IndexOf(std::int32_t Code, const std::string& Font) const {
  for (std::size_t i = 0; i < Chars.size(); ++i)
    if (Chars[i] == Code && (CharFonts.empty() || CharFonts[i] == Font)) return static_cast<std::int32_t>(i);
  return -1;
}

void TCharMapGrid::fillSubsets() {
  if (!MainMap || !Owner.SubsetItems) return;
  TStrings* items = Owner.SubsetItems();
  if (!items) return;
  items->BeginUpdate();
  items->Clear();
  // The object slot of each item carries the block number itself cast to a pointer, so it must not
  // be dereferenced or freed.
  for (const TSubsetItem& item : SubsetItemsOf(Chars))
    items->AddObject(item.Name, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(item.Block)));
  items->EndUpdate();
}

// The subsets are filled before the selection is made again, because SelectChar asks the owner to
// select an item among them.
void TCharMapGrid::UpdateFonts() {
  const std::int32_t previous = SelCode;
  const std::string previousFont = SelFont;
  if (UseAllowed) {
    Chars = Allowed;
    bool map = false;
    // Called only to learn whether the font has a map; the allowed list is shown as given, without
    // the filter of fontChars.
    fontChars(FontName, map);
    HasCharMap = map;
  } else {
    Chars = fontChars(FontName, HasCharMap);
  }
  CharFonts.clear();
  TopRow = std::min(TopRow, std::max(0, TotalRows() - VisibleRows));
  UpdateScrollRange();
  fillSubsets();
  // Without this reset SelectChar could take the old code for an unchanged selection and return
  // early, leaving SelIndex at its place in the old list.
  SelCode = -1;  // the selection is made again for the new list
  SelIndex = -1;
  SelectChar(previous, previousFont.empty() ? FontName : previousFont, -1, false);
  Invalidate();
}

void TCharMapGrid::SetFavorites(const std::vector<std::uint16_t>& Codes, const std::vector<std::string>& Fonts) {
  Chars = Codes;
  CharFonts = Fonts;
  // Evens out the two lists, since IndexOf reads both at the same index: missing fonts become
  // empty names and surplus ones are dropped.
  CharFonts.resize(Chars.size());
  TopRow = std::min(TopRow, std::max(0, TotalRows() - VisibleRows));
  UpdateScrollRange();
  Invalidate();
}

// In client coordinates, one pixel larger than the cell pitch so that neighbours share a frame
// line. With TopRow 2 and cells of 30 by 32, index 37 is column 5 of the first visible row: left
// 150, top 0, right 181, bottom 33.
RECT TCharMapGrid::cellRect(std::int32_t Index) const {
  const std::int32_t col = Index % Columns, row = Index / Columns - TopRow;
  return RECT{col * CellWidth, row * CellHeight, (col + 1) * CellWidth + 1, (row + 1) * CellHeight + 1};
}

void TCharMapGrid::SelectChar(std::int32_t Code, const std::string& Font, std::int32_t Hint, bool ShowMagnifier) {
  std::string font = CharFonts.empty() ? FontName : Font;
  // 1. A code the list lacks gives way to the first character.
  if (!Chars.empty() && IndexOf(Code, font) < 0) {
    Code = Chars[0];
    font = FontOf(0);
  }
  // With an empty list the code becomes -1, which further down also turns the magnifier off and
  // clears SelIndex.
  if (Chars.empty()) Code = -1;
  // 2.
  if (Code == SelCode && font == SelFont && ShowMagnifier == Magnifier && Hint < 0) return;
  // Taken before the old selection is overwritten. A call that only switches the magnifier or
  // brings a hint goes on with changed false: it scrolls and repaints but leaves the code edit and
  // subset box alone.
  const bool changed = Code != SelCode || font != SelFont;
  SelCode = Code;
  SelFont = font;
  Magnifier = ShowMagnifier && Code >= 0;
  // 3.
  SelIndex = Code >= 0 ? IndexOf(Code, font) : -1;
  // 4. The hint's row, then the selection's row, come into view.
  const std::int32_t oldTop = TopRow;
  std::int32_t top = TopRow;
  // Scrolls no further than needed: with 5 visible rows and top 0, row 7 gives top 3. A row
  // already in view changes nothing.
  auto keepVisible = [&](std::int32_t Row) {
    if (Row >= top + VisibleRows) top = Row - VisibleRows + 1;
    if (Row < top) top = Row;
  };
  // The hint goes first so that the selection has the last word when both rows do not fit.
  if (Hint >= 0) keepVisible(Hint / Columns);
  if (SelIndex >= 0) keepVisible(SelIndex / Columns);
  TopRow = std::clamp(top, 0, std::max(0, TotalRows() - VisibleRows));
  // The handler is taken off during the write because it leads to scrollTo, which would hide the
  // magnifier this call may be about to show.
  if (TopRow != ScrollBar->ReadPosition()) {
    const TNotifyEvent change = ScrollBar->OnChange;
    ScrollBar->OnChange = nullptr;
    ScrollBar->WritePosition(TopRow);
    ScrollBar->OnChange = change;
  }
  // 5.
  if (changed) {
    if (Owner.ShowCode) Owner.ShowCode(Code >= 0 ? FormatCharCode(Code) : std::string());
    if (MainMap && Code >= 0 && Owner.SelectSubset) Owner.SelectSubset(FindUnicodeBlock(static_cast<std::uint32_t>(Code)));
  }
  // 6.
  if (Owner.Refresh) Owner.Refresh();
  (void)oldTop;
  // The magnifier is placed last, as its rectangle depends on the new SelIndex and TopRow.
  Invalidate();
  PlaceMagnifier();
}

void TCharMapGrid::PlaceMagnifier() {
  if (!Owner.PlaceMagnifier) return;
  if (!Magnifier || SelIndex < 0 || !Handle) {
    Owner.PlaceMagnifier(nullptr);
    return;
  }
  RECT cell = cellRect(SelIndex);
  POINT origin{cell.left, cell.top};
  ClientToScreen(Handle, &origin);
  // The cell grown by a third on each side: 30 by 32 becomes 50 by 52 around the same centre. The
  // owner gets a pointer to this local, valid only during the call.
  const RECT screen{origin.x - CellWidth / 3, origin.y - CellHeight / 3, origin.x + CellWidth + CellWidth / 3,
                    origin.y + CellHeight + CellHeight / 3};
  Owner.PlaceMagnifier(&screen);
}

// Clamps the index, so callers may pass one step beyond either end and stay on the first or last
// character.
void TCharMapGrid::selectIndex(std::int32_t Index, std::int32_t Hint, bool ShowMagnifier) {
  if (Chars.empty()) return;
  Index = std::clamp(Index, 0, static_cast<std::int32_t>(Chars.size()) - 1);
  SelectChar(Chars[static_cast<std::size_t>(Index)], FontOf(Index), Hint, ShowMagnifier);
}

// Points outside the cells count as the nearest edge cell, so a caller that must tell them apart,
// as HintAt does, has to test the bounds first.
std::int32_t TCharMapGrid::HitTest(std::int32_t X, std::int32_t Y, bool Nearest) const {
  const auto count = static_cast<std::int32_t>(Chars.size());
  X = std::clamp(X, 0, Columns * CellWidth - 1);
  Y = std::clamp(Y, 0, VisibleRows * CellHeight - 1);
  const std::int32_t col = std::min(X / CellWidth, Columns - 1), row = Y / CellHeight + TopRow;
  const std::int32_t index = col + Columns * row;
  if (index < count) return index;
  if (!Nearest || count == 0) return -1;
  // Searches the visible cells for the smallest sum of column and row steps; ties keep the earlier
  // cell. With 20 characters and TopRow 0, a point in column 9 of row 1 is one step from index 9
  // but six from index 19, so 9 is taken.
  std::int32_t best = -1, bestDistance = 0;
  for (std::int32_t r = TopRow; r < TopRow + VisibleRows; ++r)
    for (std::int32_t c = 0; c < Columns; ++c) {
      const std::int32_t i = c + Columns * r;
      if (i >= count) break;
      const std::int32_t distance = std::abs(c - col) + std::abs(r - row);
      if (best < 0 || distance < bestDistance) best = i, bestDistance = distance;
    }
  return best;
}

std::string TCharMapGrid::HintAt(std::int32_t X, std::int32_t Y) const {
  if (CharFonts.empty() || X < 0 || Y < 0 || X >= Columns * CellWidth || Y >= VisibleRows * CellHeight) return {};
  const std::int32_t i = HitTest(X, Y, false);
  if (i < 0) return {};
  return FontOf(i) + " (" + FormatCharCode(Chars[static_cast<std::size_t>(i)]) + ")";
}

// Moves the view and leaves the selection, which may go out of sight; that is why the magnifier is
// hidden.
void TCharMapGrid::scrollTo(std::int32_t Row) {
  TopRow = std::clamp(Row, 0, std::max(0, TotalRows() - VisibleRows));
  UpdateScrollRange();
  Magnifier = false;
  PlaceMagnifier();
  Invalidate();
}

void TCharMapGrid::KeyDown(WORD& Key, TShiftState Shift) {
  if (Chars.empty()) return;
  const auto count = static_cast<std::int32_t>(Chars.size());
  // With nothing selected the keys start from the first character.
  const std::int32_t at = std::max(SelIndex, 0);
  const std::int32_t page = std::max(1, VisibleRows - 1);
  switch (Key) {
    case VK_LEFT: selectIndex(at - 1, -1, true); break;
    case VK_RIGHT: selectIndex(at + 1, -1, true); break;
    case VK_UP:
      if (at >= Columns) selectIndex(at - Columns, -1, true);
      break;
    case VK_DOWN:
      // Moves only if there is a row below, and a shorter last row gives its last character: with
      // 20 characters, Down from index 10 goes to 19 instead of 26.
      if (at / Columns < (count - 1) / Columns) selectIndex(std::min(at + Columns, count - 1), -1, true);
      break;
    case VK_HOME: selectIndex(0, -1, true); break;
    case VK_END: selectIndex(count - 1, -1, true); break;
    // Counted from the top visible row, not from the selection, which lands in the first column.
    case VK_PRIOR: selectIndex(std::max(0, TopRow - page) * Columns, -1, true); break;
    case VK_NEXT:
      // Uses the real row count, because TotalRows is padded up to VisibleRows.
      if (TopRow + VisibleRows < (count + Columns - 1) / Columns) {
        const std::int32_t row = std::min(std::max(0, TotalRows() - VisibleRows), TopRow + page);
        // The hint is the last cell of the new page, so a whole page scrolls. With 160 characters,
        // 5 visible rows and TopRow 0, row is 4 and the hint 143 in row 8, which brings TopRow to
        // 4; the selection at 64 alone would not have scrolled at all.
        selectIndex(row * Columns, std::min(count - 1, (row + VisibleRows) * Columns - 1), true);
      }
      break;
    default: TCustomControl::KeyDown(Key, Shift); return;
  }
  // Marks the key as handled, even where the selection could not move; keys passed to the base
  // class return before this.
  Key = 0;
}

void TCharMapGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // Taking the focus also starts the timer that scrolls the grid during the drag.
  if (CanFocus()) SetFocus();
  LastPressTime = GetTickCount();
  const std::int32_t index = HitTest(X, Y, true);
  if (index >= 0) selectIndex(index, -1, true);
  if (!Handle) return;
  // The pointer stays in the grid, hidden, until the button is released.
  // Escape gives the mouse back.
  CaptureMouseWithEscape(this);
  Captured = true;
  POINT corner{0, 0};
  ClientToScreen(Handle, &corner);
  // One pixel above and below the cells: there the pointer scrolls the grid.
  const RECT grid{corner.x, corner.y - 1, corner.x + Columns * CellWidth, corner.y + VisibleRows * CellHeight + 1};
  // The lower and right edges of a clip rectangle are exclusive: with 5 rows of 32 the pointer's y
  // runs from -1 to 160 while the cells cover 0 to 159. AutoScrollStep tests for just these two
  // outer lines.
  ClipCursor(&grid);
  // Windows counts these calls, so this one must be matched by exactly one ShowCursor(TRUE), which
  // releasePointer makes under the Captured flag.
  ShowCursor(FALSE);
}

void TCharMapGrid::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!Captured) return;
  const std::int32_t index = HitTest(X, Y, true);
  if (index >= 0 && index != SelIndex) selectIndex(index, -1, true);
}

void TCharMapGrid::releasePointer() {
  if (!Captured) return;
  // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED, which calls this method again;
  // the nested call must find nothing to do, or the cursor would be counted up twice.
  Captured = false;
  ClipCursor(nullptr);
  ShowCursor(TRUE);
  if (Handle && GetCapture() == Handle) ReleaseCapture();
}

// The release of any button ends the drag. The magnifier stays until a scroll, a double click or
// the loss of focus hides it.
void TCharMapGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  releasePointer();
}

void TCharMapGrid::DblClick() {
  // Done before the handler runs, so that whatever it opens does not start with a hidden pointer
  // held in the grid.
  releasePointer();
  // The same character again, only to hide the magnifier.
  if (SelIndex >= 0) SelectChar(SelCode, SelFont, -1, false);
  if (OnDblClick) OnDblClick(this);
}

void TCharMapGrid::AutoScrollStep() {
  if (!Captured || Chars.empty() || !Handle) return;
  // Asks for the pointer directly, since one resting at the edge of the clip rectangle sends no
  // mouse moves.
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(Handle, &p);
  const auto count = static_cast<std::int32_t>(Chars.size());
  const std::int32_t at = std::max(SelIndex, 0);
  if (p.y < 0 && TopRow > 0) selectIndex(std::max(0, at - Columns), -1, true);
  else if (p.y >= VisibleRows * CellHeight && TopRow + VisibleRows < TotalRows())
    selectIndex(std::min(count - 1, at + Columns), -1, true);
}

void TCharMapGrid::Paint() {
  TCanvas& canvas = *Canvas;
  const std::int32_t width = Columns * CellWidth + 1, height = VisibleRows * CellHeight + 1;
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(clWindow);
  canvas.FillRect(RECT{0, 0, width, height});
  const bool active = Owner.IsActive ? Owner.IsActive() : true;
  // The selection has the full highlight only while the code edit still holds its code; another
  // code there turns it to the inactive colours.
  const std::int32_t edited = Owner.EditCode ? Owner.EditCode() : SelCode;
  // Favourites, each in its own font, at the active document's layout
  // resolution; the main map at the screen's.
  const TDoc* doc = CharFonts.empty() ? nullptr : GetActiveDoc();
  canvas.Font->WriteHeight(GlyphFontHeight(32, doc ? doc->LayoutPpi : 0));
  for (std::int32_t row = 0; row < VisibleRows; ++row)
    for (std::int32_t col = 0; col < Columns; ++col) {
      // May lie beyond the list: such cells are still cleared and framed, just without a
      // character.
      const std::int32_t index = (TopRow + row) * Columns + col;
      const RECT cell{col * CellWidth, row * CellHeight, (col + 1) * CellWidth + 1, (row + 1) * CellHeight + 1};
      const bool selected = index == SelIndex && SelIndex >= 0;
      TColor back = clWindow, text = clWindowText;
      if (selected) {
        const bool highlight = active && edited == SelCode;
        back = highlight ? clHighlight : clInactiveCaptionColor;
        text = highlight ? clHighlightText : clInactiveCaptionTextColor;
      }
      canvas.Brush->WriteColor(back);
      canvas.FillRect(cell);
      canvas.Brush->WriteColor(clBlack);
      canvas.FrameRect(cell);
      if (index < static_cast<std::int32_t>(Chars.size())) {
        canvas.Font->WriteName(FontOf(index));
        canvas.Font->WriteColor(text);
        const std::u16string ch = CharMapGlyph(FontOf(index), Chars[static_cast<std::size_t>(index)]);
        // Measured only after the cell's font is set, since favourites can change font from cell
        // to cell.
        const std::int32_t w = canvas.TextWidthW(ch), a = canvas.LineHeight();
        // Keeps the text from painting its background box over the frame; the solid style comes
        // back for the next cell's fill.
        canvas.Brush->WriteStyle(bsClear);
        canvas.TextOutW(cell.left + (CellWidth - w - 1) / 2, cell.top + (CellHeight - a - 1) / 2, ch);
        canvas.Brush->WriteStyle(bsSolid);
      }
      // Left out during a drag and under the magnifier, which already mark the cell.
      if (selected && IsFocused() && !Magnifier && !Captured)
        canvas.DrawFocusRect(RECT{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2});
    }
}

void TCharMapGrid::Dispatch(TMessage& M) {
  switch (M.Msg) {
    // Without this a dialog would take the arrow keys to move between its controls, and KeyDown
    // would not see them.
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS; return;
    case cmHintShow:
      // The favourites tell each cell's font and code.
      if (auto* info = reinterpret_cast<THintInfo*>(M.LParam)) {
        const std::string hint = HintAt(info->CursorPos.x, info->CursorPos.y);
        info->HintStr = Utf8ToWide(hint);
        // A result other than 0 suppresses the hint, which happens where there is no favourite
        // under the pointer.
        M.Result = hint.empty() ? 1 : 0;
      }
      return;
    case WM_SETFOCUS:
      TCustomControl::Dispatch(M);
      // Runs as long as the focus stays; ticks outside a drag do nothing, because AutoScrollStep
      // returns unless the mouse is captured.
      if (Handle) SetTimer(Handle, autoScrollTimer, autoScrollInterval, nullptr);
      // Comes before the code is shown and the repaint, as Paint asks the owner which grid is
      // active.
      if (Owner.Activate) Owner.Activate();
      if (Owner.ShowCode) Owner.ShowCode(SelCode >= 0 ? FormatCharCode(SelCode) : std::string());
      if (Owner.Refresh) Owner.Refresh();
      Invalidate();
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(M);
      if (Handle) KillTimer(Handle, autoScrollTimer);
      Magnifier = false;
      PlaceMagnifier();
      Invalidate();
      return;
    case WM_TIMER:
      if (M.WParam == autoScrollTimer) {
        AutoScrollStep();
        return;
      }
      break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // Escape or another window took the mouse: the pointer is freed.
      TCustomControl::Dispatch(M);
      releasePointer();
      return;
    case WM_MOUSEWHEEL: {
      const std::int32_t notches = GET_WHEEL_DELTA_WPARAM(M.WParam) / 120;
      const std::int32_t page = std::max(1, VisibleRows - 1), lines = 3;
      // A notch scrolls 3 rows, or a page with Shift or when a page is no longer than that. With 5
      // visible rows, one notch up from TopRow 10 goes to 7, with Shift to 6.
      const bool byPage = (GetKeyState(VK_SHIFT) < 0) || lines >= page;
      scrollTo(TopRow - notches * (byPage ? page : lines));
      return;
    }
    default: break;
  }
  TCustomControl::Dispatch(M);
}
