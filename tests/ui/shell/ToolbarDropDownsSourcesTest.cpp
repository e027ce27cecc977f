// What the shell gives the toolbar drop-downs: the quick-table gallery's
// pictures (the painted part of the first page, fading out at the bottom),
// and the picture and file histories inserting into the target document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/containers/List.h"
#include "core/graphics/Bitmap.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/DocFormats.h"
#include "tests/support/TableHelpers.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/ToolbarDropDownsSources.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/ToolbarManager.h"
#include "ui/framework/widgets/Menus.h"

namespace fs = std::filesystem;

namespace {

std::uint32_t At(const TRaster& R, int X, int Y) {
  const std::uint8_t* p = R.Row(Y) + 4 * X;
  return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

}  // namespace

// A white page 20 x 80 with a black bar at x 8-11, y 10-70: the preview
// copies from 5 rows above the bar into row 6, turns the paper into the
// background and fades the lowest 40 of its 60 rows.
TEST(QuickTablePreview, ThePaintedPartMovesUpOnTheBackgroundAndFadesAtTheBottom) {
  std::vector<std::uint32_t> page(20 * 80, 0xFFFFFF);
  for (int y = 10; y <= 70; ++y)
    for (int x = 8; x <= 11; ++x) page[static_cast<std::size_t>(y) * 20 + x] = 0x000000;
  const TColor grey = 0xC0C0C0;
  const TRaster r = ComposeQuickTablePreview(page.data(), 20, 80, grey, 30, 60);
  ASSERT_EQ(r.Width, 30);
  ASSERT_EQ(r.Height, 60);
  struct {
    int X, Y;
    std::uint32_t Colour;
    const char* What;
  } const cases[] = {
      {8, 10, 0xC0C0C0, "above the bar's first row"},
      {8, 11, 0x000000, "the bar's first row, 5 rows of margin below row 6"},
      {2, 15, 0xC0C0C0, "paper becomes background"},
      {8, 19, 0x000000, "above the fading rows"},
      {8, 20, 0x050505, "first fading row keeps 39/40"},
      {8, 59, 0xC0C0C0, "last row is background"},
      {25, 30, 0xC0C0C0, "right of the painted part"},
  };
  for (const auto& c : cases) EXPECT_EQ(At(r, c.X, c.Y), c.Colour) << c.What;
  // A blank page gives the background alone.
  std::vector<std::uint32_t> blank(20 * 20, 0xFFFFFF);
  const TRaster empty = ComposeQuickTablePreview(blank.data(), 20, 20, grey, 10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(At(empty, x, y), 0xC0C0C0u);
}

TEST_F(ShellTest, TheDropDownsRenderQuickTablesAndInsertFromTheHistories) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  TToolbarDropDownSources& s = ToolbarDropDownSources();
  ASSERT_TRUE(s.RenderQuickTable && s.InsertPicture && s.InsertFile && s.FocusDocument);
  const fs::path dir = testsupport::TempDir("dropdown-sources");
  const fs::path table = dir / "Grid.rtf";
  std::ofstream(table, std::ios::binary)
      << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}"
      << testsupport::RtfTableRows({{"\\f0\\fs24 Name", "Price"}}, 2000, "", testsupport::RtfBoxedCell) << "}\n";
  TBitmap preview;
  preview.SetSize(250, 100);
  ASSERT_TRUE(s.RenderQuickTable(table.string(), preview));
  ASSERT_EQ(preview.GetWidth(), 250);
  ASSERT_EQ(preview.GetHeight(), 100);
  // The table's dark lines and text are in the upper part of the preview.
  TBitmapCanvas* c = preview.GetCanvas();
  int dark = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 250; ++x) dark += (ResolveColorToRGB(c->ReadPixel(x, y)) & 0xFF) < 0x60;
  EXPECT_GT(dark, 50) << "the table is drawn";
  TBitmap missing;
  missing.SetSize(250, 100);
  EXPECT_FALSE(s.RenderQuickTable((dir / "gone.rtf").string(), missing));

  // The history menus insert into the target document.
  const fs::path target = dir / "target.rtf";
  std::ofstream(target, std::ios::binary) << "{\\rtf1\\ansi Target\\par}\n";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(target.string(), dfDetect, 0));
  Pump();
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  const fs::path text = dir / "insert.rtf";
  std::ofstream(text, std::ios::binary) << "{\\rtf1\\ansi Inserted words\\par}\n";
  s.InsertFile(text.string());
  std::u16string all;
  for (std::int32_t i = 0; i < doc->GetParCount(); ++i) all += doc->GetPar(i)->GetWideText();
  EXPECT_NE(all.find(u"Inserted words"), std::u16string::npos);
  const std::int32_t objects = doc->Objects ? doc->Objects->Count : 0;
  s.InsertPicture((testsupport::SourceDir() / "tests/fixtures/fuzz/png/rgb16.png").string());
  EXPECT_EQ(doc->Objects ? doc->Objects->Count : 0, objects + 1) << "one picture more";
}

// The columns drop-down shows each preset as a thumbnail of the caret's page.
TEST_F(ShellTest, ColumnPresetsShowPageThumbnails) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  const fs::path file = testsupport::TempDir("column-presets") / "letter.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\paperw12240\\paperh15840 Text\\par}\n";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  Pump();
  TToolbarManager* manager = GetToolbarManager();
  ASSERT_NE(manager, nullptr);
  TPopupMenu* menu = manager->MenuFor(15600);
  ASSERT_NE(menu, nullptr);
  auto* owner = new TComponent(nullptr);
  auto* button = new TCommandBarButton(owner);
  button->Tag = 15600;
  menu->PopupComponent = button;
  manager->DropDownPopup(menu);
  ASSERT_EQ(menu->Items->GetCount(), 8);
  TMenuItem* left = menu->Items->GetItem(3);
  ASSERT_EQ(left->Caption, "Left");
  ASSERT_TRUE(left->OnMeasureItem && left->OnDrawItem);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(200, 200);
  TCanvas& c = *bitmap.GetCanvas();
  std::int32_t height = 0, width = 0;
  left->OnMeasureItem(left, &c, height, width);
  // A letter page is taller than wide: 72 high, 55 wide, under it the caption's band.
  EXPECT_EQ(height, 72 + 30);
  EXPECT_GE(width, 55);
  c.Brush->WriteColor(0x00FF00);
  c.FillRect(RECT{0, 0, 200, 200});
  left->OnDrawItem(left, &c, RECT{0, 0, width, height}, false);
  // The page is drawn above the band and nothing outside the item.
  std::int32_t colours = 0;
  TColor last = -1;
  for (int y = 4; y < height - 30; ++y)
    for (int x = 4; x < width - 4; ++x) {
      const TColor p = ResolveColorToRGB(c.ReadPixel(x, y));
      if (p != last) ++colours, last = p;
    }
  EXPECT_GT(colours, 10) << "a page with its columns";
  EXPECT_EQ(ResolveColorToRGB(c.ReadPixel(width + 5, 10)), 0x00FF00);
  owner->Free();
}
