// The character map grid on the headless back end: empty lists, the nearest
// cell of a click, rows and the scroll bar, scrolling a far selection into
// view, the subset items, codes in hexadecimal, and the pointer a press
// confines.
#include <string>
#include <vector>

#include "core/graphics/Graphics.h"
#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "platform/window/WinUser.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/dialogs/symbols/CharMap.h"
#include "ui/dialogs/symbols/LargePreview.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"

using namespace dlgtest;

namespace {

std::vector<std::uint16_t> codesFrom(std::uint16_t First, std::int32_t Count) {
  std::vector<std::uint16_t> codes;
  for (std::int32_t i = 0; i < Count; ++i) codes.push_back(static_cast<std::uint16_t>(First + i));
  return codes;
}

class CharMap : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedFlags = Options.Internal.Flags;
    Options.Internal.Flags &= ~HexCharCodesFlag;
    Window = new TForm(nullptr);
    Window->SetBounds(0, 0, 700, 400);
    Grid = new TCharMapGrid(Window);
    Grid->SetParent(Window);
    Grid->AfterLoad();
    Grid->Owner.ShowCode = [this](const std::string& Text) { Code = Text; };
    Grid->Owner.EditCode = [] { return -1; };
    Window->Show();
  }
  void TearDown() override {
    Window->Free();
    Options.Internal.Flags = savedFlags;
    TDialogTest::TearDown();
  }
  void Load(const std::vector<std::uint16_t>& Codes) {
    Grid->Allowed = Codes;
    Grid->UseAllowed = true;
    Grid->UpdateFonts();
  }
  // The client point in the middle of the cell at (Column, Row) of the view.
  POINT Cell(std::int32_t Column, std::int32_t Row) const {
    return POINT{Column * Grid->CellWidth + Grid->CellWidth / 2, Row * Grid->CellHeight + Grid->CellHeight / 2};
  }

  TForm* Window = nullptr;
  TCharMapGrid* Grid = nullptr;
  std::string Code = "unset";

 private:
  std::int32_t savedFlags = 0;
};

}  // namespace

TEST_F(CharMap, AnEmptyListSelectsNothingAndIgnoresKeys) {
  Load({});
  EXPECT_EQ(Grid->SelCode, -1);
  EXPECT_EQ(Grid->SelIndex, -1);
  EXPECT_EQ(Grid->HitTest(5, 5, true), -1);
  for (WORD key : {WORD(VK_RIGHT), WORD(VK_DOWN), WORD(VK_END), WORD(VK_NEXT)}) {
    WORD k = key;
    Grid->KeyDown(k, {});
    EXPECT_EQ(Grid->SelIndex, -1);
  }
  Grid->SelectChar(65, "", -1, false);
  EXPECT_EQ(Grid->SelCode, -1);
}

TEST_F(CharMap, AClickBelowAPartRowTakesTheNearestCharacter) {
  Load(codesFrom(0x41, 20));  // a full row and four characters
  struct TCase {
    std::int32_t Column, Row, Index;
  } cases[] = {{2, 1, 18}, {2, 3, 18}, {10, 1, 10}, {3, 2, 19}, {4, 2, 4}, {15, 4, 15}, {0, 0, 0}};
  for (const TCase& c : cases) {
    const POINT p = Cell(c.Column, c.Row);
    EXPECT_EQ(Grid->HitTest(p.x, p.y, true), c.Index) << c.Column << "," << c.Row;
  }
  const POINT below = Cell(2, 3);
  EXPECT_EQ(Grid->HitTest(below.x, below.y, false), -1);  // hints name no cell there
}

TEST_F(CharMap, RowsScrollBarAndFarSelections) {
  Load(codesFrom(0x41, 17));
  EXPECT_EQ(Grid->TotalRows(), 5);
  EXPECT_FALSE(Grid->ScrollBar->Enabled);

  Load(codesFrom(0x100, 200));  // 13 rows
  EXPECT_EQ(Grid->TotalRows(), 13);
  EXPECT_TRUE(Grid->ScrollBar->Enabled);
  Grid->SelectChar(0x100 + 150, "", -1, false);  // row 9: the last visible row
  EXPECT_EQ(Grid->TopRow, 5);
  EXPECT_EQ(Grid->ScrollBar->ReadPosition(), 5);
  Grid->SelectChar(0x100 + 20, "", -1, false);  // row 1: the top row
  EXPECT_EQ(Grid->TopRow, 1);
  // Page Down moves a page and keeps the page's last character in view.
  WORD key = VK_NEXT;
  Grid->KeyDown(key, {});
  EXPECT_EQ(Grid->SelIndex, 5 * 16);
  // A code the list lacks selects the first character.
  Grid->SelectChar(0x41, "", -1, false);
  EXPECT_EQ(Grid->SelIndex, 0);
  EXPECT_EQ(Grid->TopRow, 0);
}

TEST_F(CharMap, SubsetsNameTheBlocksAndSpecials) {
  struct TCase {
    const char* Name;
    std::vector<std::uint16_t> Codes;
    std::vector<std::string> Items;
  };
  const TCase cases[] = {
      {"Latin only", {0x41, 0x42, 0xE9}, {"Basic Latin", "Latin-1"}},
      {"U+FFFD lies in no block", {0x41, 0xFFFD, 0x2122}, {"Basic Latin", "Letterlike Symbols", "Specials"}},
      {"a block met again", {0x41, 0x391, 0x42}, {"Basic Latin", "Greek and Coptic", "Basic Latin"}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> names;
    for (const TSubsetItem& item : SubsetItemsOf(c.Codes)) names.push_back(item.Name);
    EXPECT_EQ(names, c.Items) << c.Name;
  }
  EXPECT_EQ(SubsetItemsOf({0xFFFD}).back().Block, FormatUnset);
}

TEST_F(CharMap, CodesShowInDecimalOrHexadecimal) {
  Load({0x41, 169, 0x2122});
  Grid->SelectChar(169, "", -1, false);
  EXPECT_EQ(Code, "169");
  Options.Internal.Flags |= HexCharCodesFlag;
  EXPECT_EQ(FormatCharCode(169), "a9");
  Grid->SelectChar(0x2122, "", -1, false);
  EXPECT_EQ(Code, "2122");
}

TEST_F(CharMap, APressConfinesAndHidesThePointerUntilTheRelease) {
  Load(codesFrom(0x41, 40));
  const POINT p = Cell(3, 1);
  const int shownBefore = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  Grid->MouseDown(mbLeft, {}, p.x, p.y);
  EXPECT_EQ(Grid->SelIndex, 19);
  EXPECT_TRUE(Grid->Magnifier);
  EXPECT_EQ(GetCapture(), Grid->Handle);
  RECT clip{};
  GetClipCursor(&clip);
  POINT corner{0, 0};
  ClientToScreen(Grid->Handle, &corner);
  EXPECT_EQ(clip.left, corner.x);
  EXPECT_EQ(clip.right - clip.left, 16 * Grid->CellWidth);
  EXPECT_EQ(clip.bottom - clip.top, 5 * Grid->CellHeight + 2);  // and the rows beyond, where it scrolls
  EXPECT_EQ(ShowCursor(TRUE) - 1, shownBefore - 1);
  ShowCursor(FALSE);
  // Moving while captured follows the pointer.
  const POINT q = Cell(5, 2);
  Grid->MouseMove({}, q.x, q.y);
  EXPECT_EQ(Grid->SelIndex, 37);
  Grid->MouseUp(mbLeft, {}, q.x, q.y);
  EXPECT_NE(GetCapture(), Grid->Handle);
  GetClipCursor(&clip);
  EXPECT_NE(clip.right - clip.left, 16 * Grid->CellWidth);
  EXPECT_EQ(ShowCursor(TRUE) - 1, shownBefore);
  ShowCursor(FALSE);
}

TEST_F(CharMap, FavouritesHintTheirFontAndCode) {
  Grid->SetFavorites({0x2122, 0x41}, {"Arial", "Times New Roman"});
  EXPECT_EQ(Grid->IndexOf(0x41, "Times New Roman"), 1);
  EXPECT_EQ(Grid->IndexOf(0x41, "Arial"), -1);
  const POINT p = Cell(0, 0);
  EXPECT_EQ(Grid->HintAt(p.x, p.y), "Arial (8482)");
  const POINT empty = Cell(5, 0);
  EXPECT_EQ(Grid->HintAt(empty.x, empty.y), "");
}

// The rows of ink (pixels darker than mid-grey) inside a cell of the grid,
// which lies at the top left of its window.
std::int32_t InkRows(TCharMapGrid& Grid, std::int32_t Index) {
  Grid.Repaint();
  PumpPendingMessages();
  cairo_surface_t* pixels = GetWindowPixels(Grid.Parent->Handle);
  if (!pixels) return -1;
  cairo_surface_flush(pixels);
  const unsigned char* data = cairo_image_surface_get_data(pixels);
  const int stride = cairo_image_surface_get_stride(pixels);
  const std::int32_t col = Index % TCharMapGrid::Columns, row = Index / TCharMapGrid::Columns - Grid.TopRow;
  std::int32_t rows = 0;
  for (std::int32_t y = row * Grid.CellHeight + 2; y < (row + 1) * Grid.CellHeight - 1; ++y) {
    bool ink = false;
    for (std::int32_t x = col * Grid.CellWidth + 2; x < (col + 1) * Grid.CellWidth - 1 && !ink; ++x) {
      const auto* px = reinterpret_cast<const std::uint32_t*>(data + y * stride) + x;
      const std::uint32_t v = *px;
      ink = ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 3 * 128;
    }
    rows += ink ? 1 : 0;
  }
  return rows;
}

TEST_F(CharMap, EveryCharacterOfASymbolFontIsDrawn) {
  for (const char* font : {"Symbol", "Liberation Serif"}) {
    SCOPED_TRACE(font);
    Grid->FontName = font;
    Grid->UseAllowed = false;
    Grid->UpdateFonts();
    ASSERT_GT(Grid->Chars.size(), 80u);
    // The first five rows: every cell but the space shows its character.
    for (std::int32_t i = 1; i < 5 * TCharMapGrid::Columns; ++i)
      EXPECT_GT(InkRows(*Grid, i), 0) << "code " << Grid->Chars[static_cast<std::size_t>(i)];
  }
}

TEST_F(CharMap, FavouritesTellTheirFontAndCodeAndFollowTheDocumentsResolution) {
  Grid->MainMap = false;
  Grid->SetFavorites({0x41, 0x4D}, {"Symbol", "Liberation Serif"});
  // The hint the program asks the control for over a point.
  auto hintAt = [&](POINT P, std::u16string& Text) {
    THintInfo info;
    info.HintControl = Grid;
    info.CursorPos = P;
    const LRESULT refused = Grid->PerformMessage(cmHintShow, 0, reinterpret_cast<LPARAM>(&info));
    Text = info.HintStr;
    return refused == 0;
  };
  std::u16string text;
  ASSERT_TRUE(hintAt(Cell(0, 0), text));
  EXPECT_EQ(text, u"Symbol (65)");
  ASSERT_TRUE(hintAt(Cell(1, 0), text));
  EXPECT_EQ(text, u"Liberation Serif (77)");
  EXPECT_FALSE(hintAt(Cell(5, 0), text)) << "no hint beyond the favourites";
  // The magnifier over a favourite tells the same.
  auto* magnifier = new TSymbolLargePreviewForm(nullptr);
  Grid->SelectChar(0x4D, "Liberation Serif", -1, true);
  const RECT cell{0, 0, 40, 40};
  magnifier->Place(Grid, &cell);
  THintInfo info;
  info.HintControl = magnifier->View;
  EXPECT_EQ(magnifier->View->PerformMessage(cmHintShow, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.HintStr, u"Liberation Serif (77)");
  magnifier->Free();
  // The main map has no hints.
  Grid->MainMap = true;
  Load(codesFrom(0x41, 3));
  EXPECT_FALSE(hintAt(Cell(0, 0), text));

  // Favourites are drawn at the active document's layout resolution.
  // (The second cell: the first one is selected.)
  Grid->SetFavorites({0x41, 0x4D}, {"Liberation Serif", "Liberation Serif"});
  const std::int32_t atScreen = InkRows(*Grid, 1);
  Open("text");
  doc->LayoutPpi = ScreenPixelsPerInch() / 2;
  SetActiveDoc(doc.get());
  const std::int32_t atDocument = InkRows(*Grid, 1);
  SetActiveDoc(nullptr);
  EXPECT_GT(atScreen, 10);
  EXPECT_GT(atDocument, 3);
  EXPECT_LT(atDocument, atScreen - 5);
}
