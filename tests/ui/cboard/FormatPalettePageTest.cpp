// The Format Palette page on the Control Board: its rows, moving and
// deleting items, the items' hot keys and the Format Brush drop-down, and
// how an item is laid out and framed.
#include <filesystem>
#include <fstream>
#include <string>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/ui/Scaling.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "files/DocDump.h"
#include "files/DocFormats.h"
#include "platform/nls/CodePages.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/cboard/BoardFixture.h"
#include "tests/ui/cboard/BoardGolden.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/commands/HotKeyEditor.h"
#include "ui/commands/HotKeys.h"
#include "ui/dialogs/format/FntFormat.h"
#include "ui/dialogs/format/FormatDialogs.h"
#include "ui/dialogs/format/FormatPalManager.h"
#include "ui/dialogs/format/FormatPalette.h"
#include "ui/dialogs/format/ParFormat.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/panels/ControlBrd.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

// Runs the program with a one-paragraph document and the Format Palette page in front, then
// changes the palette through the page, through commands or directly, and checks rows, document
// and drawing. The palette from GetFormatPalette is one shared object that the page, the hot keys
// and the Format Brush menu work from, so the fixture frees it on both sides of a test. Changes
// reach the rows and buttons when the interface update runs, which is why Run stands between an
// action and its checks. The fixture further down repeats the set-up at other text heights and
// compares pictures.
class FormatPalettePageTest : public TBoardTest {
 protected:
  // The page entry is filled before the board is installed and the program started, and the
  // document is open before the page is shown. A failed ASSERT in here ends SetUp and keeps the
  // test body from running, but TearDown still runs, so TearDown must not count on Page being set.
  void SetUp() override {
    TBoardTest::SetUp();
    // As the program's panel set-up does.
    TBoardPageEntry& palette = ControlBoardPages()[FormatPaletteBoardPage];
    palette.Make = MakeFormatPalettePage;
    // The cast has no run-time check; it relies on the page passed in being the one that Make of
    // the same entry built.
    palette.Refresh = [](TControl& Page) { RefreshFormatPalettePage(static_cast<TFormatPalManager&>(Page)); };
    InstallControlBoard();
    ASSERT_TRUE(Start({"-dss"}));
    InstallFormatDialogs();
    InstallFormatPalettePage();
    // Drops whatever palette is there, so that a test starts from the 22 built-in items with
    // Customised off.
    FreeFormatPalette();
    Options.View.ControlBoard = 1;
    Options.View.DisabledControlBoardPages = 0;
    GetMainForm()->SetBounds(0, 0, 1000, 700);
    const auto file = testsupport::TempDir("palette-page") / "doc.rtf";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before OpenDocument reads it. Its single word "Text" is four characters long, which is why
    // the tests select offsets 0 to 4.
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi Text\\par}\n";
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
    Run();
    GetControlBoard()->ShowPage(FormatPaletteBoardPage);
    Run();
    Page = FormatPalettePage();
    ASSERT_NE(Page, nullptr);
  }
  void TearDown() override {
    // The table of pages is not part of the fixture, so the entry is emptied by hand; otherwise
    // the page's callbacks would stay in it after the test.
    ControlBoardPages()[FormatPaletteBoardPage] = TBoardPageEntry{};
    TBoardTest::TearDown();
    FreeFormatPalette();
  }
  // An index without an item gives "(none)", so a wrong row shows up as a readable mismatch
  // instead of a null access.
  static std::string Name(std::int32_t I) {
    const TStyle* s = GetFormatPalette().Item(I);
    return s ? s->Name : "(none)";
  }
  // Looked up by SetUp once the page is shown; the fixture does not free it.
  TFormatPalManager* Page = nullptr;
};

}  // namespace

TEST_F(FormatPalettePageTest, ListsTheBuiltInItemsAndMovesTheHighlightedOne) {
  ASSERT_EQ(Page->List->Items->GetCount(), 22);
  EXPECT_EQ(Page->Highlighted(), 0);
  EXPECT_FALSE(Page->UpButton->Enabled) << "row 0 cannot move up";
  // Called directly, past the disabled button: MoveItem itself has to refuse a move off the end,
  // and a refused move must not mark the palette as customised.
  Page->MoveItem(-1);
  EXPECT_EQ(Name(0), "No formatting");
  EXPECT_FALSE(GetFormatPalette().Customised);
  // The item changes places with its neighbour and the highlight travels with it: rows "No
  // formatting", "Bold" become "Bold", "No formatting", and the highlighted row goes from 0 to 1.
  Page->MoveItem(1);
  Run();
  EXPECT_EQ(Name(0), "Bold");
  EXPECT_EQ(Name(1), "No formatting");
  EXPECT_EQ(Page->Highlighted(), 1);
  EXPECT_TRUE(GetFormatPalette().Customised);
  EXPECT_TRUE(Page->UpButton->Enabled);
  // The last row cannot move down.
  Page->List->WriteItemIndex(21);
  Run();
  EXPECT_FALSE(Page->DownButton->Enabled);
  Page->MoveItem(1);
  EXPECT_EQ(Name(21), "Engraved");
}

TEST_F(FormatPalettePageTest, DeletingTheLastRowHighlightsTheNewLastAndNoKeepsIt) {
  Page->List->WriteItemIndex(21);
  ASSERT_TRUE(CommandManager().IsEnabled(15820)) << CommandManager().GetDisabledReasonText();
  // The answer is put in place before Execute, because the command asks its question while it
  // runs.
  Host.Answers = {mrNo};
  CommandManager().Execute(15820);
  Run();
  EXPECT_EQ(GetFormatPalette().Count(), 22);
  Host.Answers = {mrYes};
  CommandManager().Execute(15820);
  Run();
  EXPECT_EQ(GetFormatPalette().Count(), 21);
  EXPECT_EQ(Page->List->Items->GetCount(), 21);
  // Row 21 has gone with its item, so the highlight falls back to the new last row, 21 - 1 = 20.
  EXPECT_EQ(Page->Highlighted(), 20);
  // Adding names the new item by the first free number and highlights it.
  CommandManager().Execute(15800);
  Run();
  EXPECT_EQ(Name(21), "Format 1");
  EXPECT_EQ(Page->Highlighted(), 21);
  // Restoring the default palette asks first.
  Host.Answers = {mrYes};
  CommandManager().Execute(15825);
  Run();
  // Deleting one item and adding one had already brought the count back to 22, so it is the
  // cleared Customised flag below that proves the restore.
  EXPECT_EQ(GetFormatPalette().Count(), 22);
  EXPECT_FALSE(GetFormatPalette().Customised);
}

TEST_F(FormatPalettePageTest, CopyInTheFormatDialogsRepaintsTheItems) {
  // Whether the page's refresher leaves the list waiting to be painted.
  auto refreshPaints = [&] {
    RefreshFormatPalettePage(*Page);
    RECT r{};
    // With FALSE the call neither erases nor validates, it just tells whether an update region is
    // pending. It has to follow the refresh at once, since handling messages would paint the list
    // and empty the region.
    return GetUpdateRect(Page->List->Handle, &r, FALSE) != 0;
  };
  // Paints what the set-up left pending; without it the first check would see that region and not
  // the refresher's own work.
  Run();
  EXPECT_FALSE(refreshPaints()) << "nothing changed";
  auto* font = CreateForm<TFontFormatForm>(nullptr);
  font->Setup(DefaultCharFormat, 0);
  font->CopyBtn->Click();
  font->Free();
  EXPECT_TRUE(refreshPaints()) << "the items equal to the copied formats are marked anew";
  // Clears the region left by the font copy, so that the next check can pass through the paragraph
  // copy alone.
  Run();
  auto* paragraph = CreateForm<TParFormatForm>(nullptr);
  TPageParams page{};
  InitPageParams(page);
  paragraph->Setup(DefaultParFormat, page, 0);
  paragraph->CopyBtn->Click();
  paragraph->Free();
  EXPECT_TRUE(refreshPaints());
}

TEST_F(FormatPalettePageTest, AHintWaitsForThePendingInterfaceUpdate) {
  Options.Internal.Flags |= 0x400;  // "Popup descriptions"
  GetFormatPalette().DeleteItem(0);  // "No formatting" goes
  MarkFormatPaletteChanged();
  // No Run has been made since the deletion, so the list still shows 22 rows for 21 items. That
  // gap is what the hint request has to close.
  ASSERT_TRUE(GetMainForm()->UIDirty);
  THintInfo info;
  info.HintControl = Page->List;
  info.CursorPos = POINT{10, 2};
  // The row under the pointer can be named correctly only after the pending update, so the handler
  // is expected to carry it out first. A result of 0 means the hint may be shown, and its text is
  // then that of the item now in row 0.
  const LRESULT refused = Page->List->PerformMessage(cmHintShow, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_FALSE(GetMainForm()->UIDirty);
  EXPECT_EQ(Page->List->Items->GetCount(), 21) << "the rows were rebuilt first";
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(info.HintStr, Utf8ToWide(Page->RowHint(0)));
  Options.Internal.Flags &= ~0x400;
}

TEST_F(FormatPalettePageTest, ApplyingAnItemFormatsTheSelectionAndLeavesTheFlagClear) {
  TDoc* doc = GetActiveDoc();
  SetSelection(*doc, 0, 0, 0, 4, 0);
  Page->List->WriteItemIndex(1);  // "Bold"
  Run();
  const std::string before = DumpDocument(*doc, true);
  CommandManager().Execute(15835);
  Run();
  TCharFormat f;
  GetCharFormatAt(*doc, {0, 2, 0, 0}, f);
  EXPECT_EQ(f.Bold, 1);
  EXPECT_FALSE(CommandManager().HasFlag(cmfApplyingPaletteItem));
  // One undo step takes the item back.
  const std::string after = DumpDocument(*doc, true);
  // Guards the undo check below, which would pass without proof if the item had changed nothing.
  EXPECT_NE(after, before);
  doc->UndoStep(true);
  EXPECT_EQ(DumpDocument(*doc, true), before);
  doc->RedoStep();
  EXPECT_EQ(DumpDocument(*doc, true), after);
}

TEST_F(FormatPalettePageTest, AnItemsHotKeyAppliesItWithASelectionAndLoadsTheBrushWithout) {
  TFormatPalette& palette = GetFormatPalette();
  const THotKeyCode key = MakeHotKey(hkCtrl | hkShift | hkAlt, 'Q');
  // A negative number means that no command owns the key; a taken key could run that command
  // instead of the palette item.
  ASSERT_LT(HotKeyManager().CommandOfHotKey(key), 0) << "the key must be free";
  // Setting the field is all it takes: the hooks below find the key with no registration step in
  // between, and 0 in the field stands for no key.
  palette.Item(1)->HotKey = static_cast<std::int32_t>(key);  // "Bold"
  // What the hot-key dialogs see of it.
  EXPECT_TRUE(HotKeyHooks().IsPaletteHotKey(key));
  EXPECT_EQ(HotKeyEditorHooks().PaletteItemOfHotKey(key), "Bold");
  const auto listed = HotKeyDialogHooks().PaletteItems();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].first, "Bold");

  TDoc* doc = GetActiveDoc();
  SetSelection(*doc, 0, 0, 0, 4, 0);
  Run();
  EXPECT_TRUE(HotKeyManager().ExecuteHotKey(key));
  Run();
  TCharFormat f;
  GetCharFormatAt(*doc, {0, 2, 0, 0}, f);
  EXPECT_EQ(f.Bold, 1);
  // With text selected the item is applied directly, so the mouse tool must not have changed to
  // the brush.
  EXPECT_NE(CommandHooks().State(TShellState::MouseTool), MouseToolFormatBrush);

  // Without a selection the key switches the brush on with the item in it.
  SetSelection(*doc, 0, 1, 0, 1, 0);
  Run();
  EXPECT_TRUE(HotKeyManager().ExecuteHotKey(key));
  Run();
  EXPECT_EQ(CommandHooks().State(TShellState::MouseTool), MouseToolFormatBrush);
  EXPECT_TRUE(palette.IsInFormatBrush(1));
  CommandManager().Execute(700);
  Run();

  // The Hot Keys dialog takes the key away; Cancel puts it back.
  const auto saved = HotKeyEditorHooks().SavePaletteHotKeys();
  HotKeyEditorHooks().RemovePaletteHotKey(key);
  EXPECT_EQ(palette.Item(1)->HotKey, 0);
  EXPECT_FALSE(HotKeyHooks().IsPaletteHotKey(key));
  HotKeyEditorHooks().RestorePaletteHotKeys(saved);
  EXPECT_EQ(palette.Item(1)->HotKey, static_cast<std::int32_t>(key));
}

TEST_F(FormatPalettePageTest, TheBrushDropDownListsTheItemsByNegativeIndex) {
  auto* menu = new TPopupMenu(nullptr);
  FillFormatBrushMenu(menu->Items);
  ASSERT_EQ(menu->Items->GetCount(), 22);
  // The tag is -(index + 1), so item 0 gets -1 and item 21 gets -22, and no item ends up with the
  // tag 0.
  EXPECT_EQ(menu->Items->GetItem(0)->Tag, -1);
  EXPECT_EQ(menu->Items->GetItem(21)->Tag, -22);
  EXPECT_EQ(menu->Items->GetItem(1)->Caption, "Bold");
  // A click with a selection applies the item.
  TDoc* doc = GetActiveDoc();
  SetSelection(*doc, 0, 0, 0, 4, 0);
  Run();
  menu->Items->GetItem(1)->Click();
  Run();
  TCharFormat f;
  GetCharFormatAt(*doc, {0, 2, 0, 0}, f);
  EXPECT_EQ(f.Bold, 1);
  menu->Free();
}

TEST_F(FormatPalettePageTest, ItemsAreLaidOutInTheirFormattingWithinLimits) {
  TFormatPalette& palette = GetFormatPalette();
  const std::int32_t row = palette.AddItem();
  TStyle* item = palette.Item(row);
  // Without a surface DrawItem draws nothing and just reports the width through w, so the empty
  // rectangle does not matter.
  auto width = [&] {
    std::int32_t w = 0;
    palette.DrawItem(row, nullptr, w, 1, false, false, false, RECT{});
    return w;
  };
  item->CharFormat.Size = 28;  // 14 pt
  const std::int32_t at14 = width();
  item->CharFormat.Size = 144;  // 72 pt is held to 14
  EXPECT_EQ(width(), at14);
  // Sizes count half points, so 20 is 10 pt. The narrower result shows that the width does follow
  // the size below the limit, and that the equality above comes from the limit.
  item->CharFormat.Size = 20;
  EXPECT_LT(width(), at14);
  // A symbol face shows the name in Arial.
  TFontManager* fonts = GetFontManager();
  const std::int32_t symbol = fonts->IndexOfFont("Symbol");
  // Charset 2 is the symbol character set. Where no such font is installed the comparison is left
  // out, as the name would not need another face.
  if (symbol >= 0 && fonts->GetFont(symbol)->Charset == 2) {
    item->CharFormat.Font = fonts->ArialFont;
    const std::int32_t arial = width();
    item->CharFormat.Font = symbol;
    EXPECT_EQ(width(), arial);
  }
  // The frames: the brush's item red at the edge, a selected one blue inside.
  TServiceBitmap surface;
  // The dimensions are set before AllocateBits, which has to know how much to allocate.
  surface.Width = 200;
  surface.Height = 28;
  surface.AllocateBits();
  std::int32_t w = 0;
  const RECT r{0, 0, 200, 28};
  palette.DrawItem(row, &surface, w, 1, false, true, false, r);
  EXPECT_EQ(surface.GetPixel(0, 10), static_cast<std::int32_t>(RGB(255, 0, 0)));
  EXPECT_EQ(surface.GetPixel(2, 10), static_cast<std::int32_t>(RGB(255, 0, 0)));
  // Wipes the red frame of the first drawing; its leftover pixels would otherwise be read by the
  // checks that follow.
  surface.FillRect(r, 0xFFFFFF);
  palette.DrawItem(row, &surface, w, 1, false, false, true, r);
  EXPECT_EQ(surface.GetPixel(1, 10), static_cast<std::int32_t>(RGB(0, 0, 255)));
  EXPECT_NE(surface.GetPixel(0, 10), static_cast<std::int32_t>(RGB(255, 0, 0)));
}

namespace {

// At the design text height and at a larger interface font: the rows, the
// check box and the move buttons follow the height the program found at
// start-up.
class FormatPalettePageAtTextHeight : public FormatPalettePageTest, public ::testing::WithParamInterface<std::int32_t> {
 protected:
  // Both heights are set before the base SetUp, because that starts the program and creates the
  // forms that are sized by them.
  void SetUp() override {
    FormTextHeight = GetParam();
    SetInterfaceTextHeight(GetParam());
    FormatPalettePageTest::SetUp();
  }
  void TearDown() override {
    FormatPalettePageTest::TearDown();
    // These are globals that outlive the fixture, so they go back to their defaults once the base
    // has shut the program down.
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
  }
  // The design height keeps the picture's first name.
  static std::string goldenName(const std::string& Stem) {
    // At height 16, "palette-selected" becomes "palette-selected-16.png"; at the design height it
    // is plain "palette-selected.png".
    return GetParam() == DesignTextHeight ? Stem + ".png" : Stem + "-" + std::to_string(GetParam()) + ".png";
  }
};

}  // namespace

TEST_P(FormatPalettePageAtTextHeight, TheRowsLookGolden) {
  // Row 1 highlighted with the brush off; then the brush on holding row 3.
  Page->List->WriteItemIndex(1);
  Run();
  Page->List->Repaint();
  Pump();
  boardgolden::ExpectTop(*Page->List, 200, goldenName("palette-selected"));
  // Under the list: the descriptions switch and both move buttons, enabled,
  // the switch clear of the buttons.
  EXPECT_LE(Page->Descriptions->Left + Page->Descriptions->Width, Page->UpButton->Left);
  {
    cairo_surface_t* page = golden::Crop(GetMainForm()->Handle, Page->Handle);
    const int w = cairo_image_surface_get_width(page);
    const int top = Page->List->Top + Page->List->Height + 2;  // the crop's margin is 2
    const int h = cairo_image_surface_get_height(page) - top;
    // A list reaching down to the page's lower edge would leave no strip to compare.
    ASSERT_GT(h, 0);
    cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(strip);
    // The negative offset shifts the page up, so that its row number top lands on row 0 of the
    // strip.
    cairo_set_source_surface(cr, page, 0, -top);
    cairo_paint(cr);
    cairo_destroy(cr);
    golden::Expect(strip, goldenName("palette-page-bottom"));
    // Both the strip and the crop belong to the test, so it releases them itself.
    cairo_surface_destroy(strip);
    cairo_surface_destroy(page);
  }
  LoadFormatBrushFromPaletteItem(3);
  Run();
  Page->List->Repaint();
  Pump();
  boardgolden::ExpectTop(*Page->List, 200, goldenName("palette-brush-marked"));
  CommandManager().Execute(700);
  Run();
}
INSTANTIATE_TEST_SUITE_P(TextHeights, FormatPalettePageAtTextHeight, ::testing::Values(DesignTextHeight, 16));
