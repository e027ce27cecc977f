// The Insert Symbol window over a loaded document with the pinned fonts:
// opening from the command and on a symbol, favourites, codes in
// hexadecimal, a code the font lacks, insertion, and the exported names.
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/InsertionCommands.h"
#include "ui/commands/TypingCommands.h"
#include "ui/dialogs/ViewInsertDialogs.h"
#include "ui/dialogs/symbols/CharMap.h"
#include "ui/dialogs/symbols/InsertSymbolFrm.h"
#include "ui/dialogs/symbols/LargePreview.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/TabControls.h"

using namespace dlgtest;

namespace {

// Drives the Insert Symbol window through its command, its button handlers and the modal chooser,
// and checks what reaches the document, the options and the clip library. SetUp stores a known
// font and code, empties the favourites and opens a three-letter document; Window() then runs
// command 3580 and hands out the window. Tests that prepare favourites or hot keys do so before
// calling Window(), so that the opened window finds them. Options and favourites are shared with
// other tests, so TearDown puts the saved copies back.
class InsertSymbol : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedInternal = Options.Internal;
    savedFavorites = HotKeyManager().FavoriteSymbols;
    // The tests compare whole favourites lists, so they must start from an empty one; the copy
    // taken above keeps the former entries.
    HotKeyManager().FavoriteSymbols.clear();
    // Codes start in decimal: 0x41 shows as "65", and the numbers typed by the tests are read as
    // decimal until one switches to hexadecimal.
    Options.Internal.Flags &= ~HexCharCodesFlag;
    Options.Internal.InsertSymbol = {"DejaVu Sans", 0x41};
    PlugInsertionCommands(Commands());
    InstallViewAndInsertDialogs();
    Open("one");
  }
  void TearDown() override {
    Options.Internal = savedInternal;
    HotKeyManager().FavoriteSymbols = savedFavorites;
    TDialogTest::TearDown();
  }
  // Runs the command on each call, so the window is shown and turned to the symbol now in the
  // options. It throws because it returns a reference, and the ASSERT macros work only in
  // functions that return void.
  TInsertSymbolForm& Window() {
    Run(3580);
    TInsertSymbolForm* w = InsertSymbolWindow();
    if (!w) throw std::runtime_error("no window");
    return *w;
  }

 private:
  TInternalOptions savedInternal;
  std::vector<std::string> savedFavorites;
};

}  // namespace

TEST_F(InsertSymbol, TheCommandOpensTheWindowOnTheSavedSymbolAndOnAClickedOne) {
  ASSERT_TRUE(Enabled(3580));
  TInsertSymbolForm& w = Window();
  EXPECT_TRUE(w.Visible);
  EXPECT_EQ(w.CharMap->FontName, "DejaVu Sans");
  EXPECT_EQ(w.CharMap->SelCode, 0x41);
  EXPECT_EQ(w.CodeEdt->GetText(), "65");
  EXPECT_EQ(w.FontCmbBx->Items->Get(w.FontCmbBx->GetItemIndex()), "DejaVu Sans");
  EXPECT_TRUE(w.SubsetCmbBx->Visible);
  // A double click on a symbol field leaves its font and code in the
  // options and runs the command: the open window turns to it.
  Options.Internal.InsertSymbol = {"DejaVu Serif", 0x2122};
  Run(3580);
  // The address is compared to show that the second run reuses the open window instead of making
  // another.
  EXPECT_EQ(&w, InsertSymbolWindow());
  EXPECT_EQ(w.CharMap->FontName, "DejaVu Serif");
  EXPECT_EQ(w.CharMap->SelCode, 0x2122);
  // Closing hides it; it keeps its state for the next showing.
  w.CloseBtnClick(nullptr);
  EXPECT_FALSE(w.Visible);
  Run(3580);
  EXPECT_TRUE(w.Visible);
  EXPECT_EQ(w.CharMap->SelCode, 0x2122);
}

// A favourite is identified by font and code together: adding the same pair twice leaves one
// entry, while 0x41 in a second font makes another.
TEST_F(InsertSymbol, FavouritesAreOnePerCodeAndFont) {
  TInsertSymbolForm& w = Window();
  EXPECT_FALSE(w.DelFavBtn->Enabled);
  w.AddToFavBtnClick(nullptr);
  w.AddToFavBtnClick(nullptr);  // the same character of the same font
  ASSERT_EQ(w.FavCharMap->Chars.size(), 1u);
  w.SelectSymbol("DejaVu Serif", 0x41);
  w.AddToFavBtnClick(nullptr);  // the same code in another font
  ASSERT_EQ(w.FavCharMap->Chars.size(), 2u);
  // The shared list follows each addition at once, as font, tab and decimal code, so 0x41 is
  // stored as 65.
  EXPECT_EQ(HotKeyManager().FavoriteSymbols,
            (std::vector<std::string>{"DejaVu Sans\t65", "DejaVu Serif\t65"}));
  EXPECT_TRUE(w.DelFavBtn->Enabled);
  // Nothing is selected between the two clicks, so the first deletion has to leave the remaining
  // favourite selected for the second one.
  w.DelFavBtnClick(nullptr);
  w.DelFavBtnClick(nullptr);
  EXPECT_TRUE(w.FavCharMap->Chars.empty());
  EXPECT_EQ(w.FavCharMap->SelIndex, -1);
  EXPECT_FALSE(w.DelFavBtn->Enabled);
  // With no favourites left the main map becomes the active one again.
  EXPECT_EQ(w.ActiveMap, w.CharMap);
}

// Of seven lines two survive. The others fail one by one: 55357 is 0xD83D, half of a surrogate
// pair; the third line has no font; 31 is a control character; the fifth has a third field; "x" is
// no number.
TEST_F(InsertSymbol, TheFavouritesReaderKeepsOnlyWholeLinesOfUsableCodes) {
  HotKeyManager().FavoriteSymbols = {"DejaVu Sans\t8482", "DejaVu Sans\t55357", "\t65",     "DejaVu Sans\t31",
                                     "DejaVu Sans\t65\t1", "DejaVu Sans\tx",     "Arial\t169"};
  TInsertSymbolForm& w = Window();
  // Chars and CharFonts run in parallel, so a dropped line must be missing from both or the fonts
  // would shift against their codes.
  EXPECT_EQ(w.FavCharMap->Chars, (std::vector<std::uint16_t>{8482, 169}));
  EXPECT_EQ(w.FavCharMap->CharFonts, (std::vector<std::string>{"DejaVu Sans", "Arial"}));
}

TEST_F(InsertSymbol, HexadecimalRewritesTheCode) {
  TInsertSymbolForm& w = Window();
  w.SelectSymbol("DejaVu Sans", 8482);
  EXPECT_EQ(w.CodeEdt->GetText(), "8482");
  // Only the notation changes: 8482 is 0x2122, and the selected character stays. The choice is
  // also written to the options flag.
  w.HexRadBtn->WriteChecked(true);
  EXPECT_EQ(w.CodeEdt->GetText(), "2122");
  EXPECT_NE(Options.Internal.Flags & HexCharCodesFlag, 0);
  // Typing a code selects it.
  w.CodeEdt->SetText("a9");
  EXPECT_EQ(w.CharMap->SelCode, 169);
  // Back in decimal, the code typed as hexadecimal a9 reads 10 * 16 + 9 = 169.
  w.DecRadBtn->WriteChecked(true);
  EXPECT_EQ(w.CodeEdt->GetText(), "169");
}

// The dump taken before the insertion is the reference: a single undo step has to bring the
// document back to exactly that text.
TEST_F(InsertSymbol, InsertPutsTheCharacterInOneStep) {
  TInsertSymbolForm& w = Window();
  w.SelectSymbol("DejaVu Sans", 0x2122);
  Caret(0, 3);
  const std::string before = Dump();
  w.InsertBtnClick(nullptr);
  const std::string after = Dump();
  EXPECT_NE(after, before);
  EXPECT_EQ(doc->GetPar(0)->GetLength(), 4);  // "one" and the symbol
  doc->UndoStep(true);
  EXPECT_EQ(Dump(), before);
  // A code nobody can read is refused.
  w.CodeEdt->SetText("12x");
  w.InsertBtnClick(nullptr);
  // The list has collected messages since the start of the test, so a count of one also shows that
  // the successful insertion said nothing.
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0], "The specified number is invalid.");
}

TEST_F(InsertSymbol, ACodeTheFontLacksIsLookedForElsewhere) {
  TInsertSymbolForm& w = Window();
  w.SelectSymbol("Liberation Serif", 0x41);
  // A negative index means that the face has no such character. The rest of the test depends on
  // this, so it stops here if the font set changes.
  ASSERT_LT(w.CharMap->IndexOf(0x2600, "Liberation Serif"), 0) << "the pinned serif face has no sun";
  // 9728 is 0x2600 in decimal. Typing it does not move the map to another font; the search starts
  // with the click on Insert.
  w.CodeEdt->SetText("9728");
  // The host's prepared answer to the question whether to search the other fonts.
  host.Answer = mrYes;
  w.InsertBtnClick(nullptr);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0],
            "Sorry but the selected font has no character with code 9728.\rWould you like Quillora to search for a "
            "character with same code in your installed fonts?");
  // Which font is found depends on the installed ones, so the test requires only another font and
  // the same code.
  EXPECT_NE(w.CharMap->FontName, "Liberation Serif");
  EXPECT_EQ(w.CharMap->SelCode, 0x2600);
  // The chooser of one font only says so.
  w.SelectSymbol("Liberation Serif", 0x41);
  // In mode 2 the font is fixed, so the same missing code gives a plain message without the offer
  // to search, and the font stays.
  w.Mode = 2;
  host.Shown.clear();
  w.CodeEdt->SetText("9728");
  w.InsertBtnClick(nullptr);
  // Put back before the ASSERT below, which could leave the test early with the window still in
  // mode 2.
  w.Mode = 0;
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0], "Sorry but the selected font has no character with code 9728.");
  EXPECT_EQ(w.CharMap->FontName, "Liberation Serif");
}

// The names are built without opening the window. Codes are written in decimal and padded to five
// digits, so 0x2122 becomes 08482. Slashes, the tab and a leading dot turn into underscores, while
// a dot further on stays: "../Evil/Font" becomes "_._Evil_Font".
TEST_F(InsertSymbol, ExportedFileNamesStayInTheirFolder) {
  struct TCase {
    std::string Name, Expected;
  } cases[] = {
      {SymbolClipFileName("Arial", 0x2122), "Arial (#08482).rtf"},
      {SpecialClipFileName("1/4 Em Space"), "1_4 Em Space.rtf"},
      {SymbolClipFileName("../Evil/Font", 65), "_._Evil_Font (#00065).rtf"},
      {SymbolClipFileName(".hidden\tface", 169), "_hidden_face (#00169).rtf"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Name, c.Expected);
}

// These checks pin positions in the table of special characters, 0 to 21. Adding or moving an
// entry shifts them, and the export test also relies on row 7.
TEST_F(InsertSymbol, TheSpecialRowsFollowTheirTable) {
  TInsertSymbolForm& w = Window();
  ASSERT_EQ(w.SpecSymbLstBx->Items->GetCount(), 22);
  EXPECT_EQ(w.SpecSymbLstBx->Items->Get(7), "1/4 Em Space");
  EXPECT_EQ(SpecialSymbols[10].Command, 3006);
  EXPECT_EQ(SpecialSymbols[21].Shown, 0x93);
}

// Each case runs the modal chooser while the modeless window is open on another symbol, then
// checks that mode, font, code, favourites, height and button caption are as before.
TEST_F(InsertSymbol, TheChooserGivesTheWindowBackAsItWas) {
  TInsertSymbolForm& w = Window();
  w.SelectSymbol("DejaVu Serif", 0x2122);
  const std::int32_t height = w.Height;
  struct TCase {
    const char* Name;
    std::int32_t Mode;
    std::vector<std::uint16_t> Allowed;
    bool Ok;
    std::int32_t Result;
    const char* Font;
  };
  const TCase cases[] = {
      {"mode 1, OK", 1, {}, true, 0xA9, "DejaVu Sans"},
      {"mode 2 with a list, OK", 2, {0x2022, 0x25CF, 0xA7}, true, 0x25CF, "DejaVu Sans"},
      {"mode 1, Cancel", 1, {}, false, 0, "DejaVu Sans"},
  };
  for (const TCase& c : cases) {
    // favouritesShown starts as true although false is expected, so a chooser that never reached
    // the driver would fail the check.
    bool fontShown = true, favouritesShown = true;
    std::vector<std::uint16_t> shown;
    // The driver acts while the chooser is open. It copies what it sees into the locals above,
    // because the state has been put back by the time ChooseSymbol returns.
    TModalDriver driver([&](TForm& Form) {
      auto& chooser = dynamic_cast<TInsertSymbolForm&>(Form);
      fontShown = chooser.FontCmbBx->Visible;
      favouritesShown = chooser.FavCharMap->Visible;
      shown = chooser.CharMap->Chars;
      EXPECT_EQ(chooser.FindComponentAs<TButton>("InsertBtn")->GetText(), "OK") << c.Name;
      if (c.Ok) {
        // The code is typed in decimal, which works because SetUp switched hexadecimal off.
        chooser.CodeEdt->SetText(std::to_string(c.Result));
        chooser.InsertBtnClick(nullptr);
      } else {
        chooser.CloseBtnClick(nullptr);
      }
    });
    std::string font = "DejaVu Sans";
    // font goes in as the starting font and comes back as the chosen one. A case without a list
    // passes a null pointer, and Cancel returns 0.
    EXPECT_EQ(ChooseSymbol(font, 0xA9, c.Allowed.empty() ? nullptr : &c.Allowed, c.Mode), c.Result) << c.Name;
    EXPECT_EQ(font, c.Font) << c.Name;
    // Mode 2 keeps the caller's font and so hides the font box; mode 1 lets the user change it.
    EXPECT_EQ(fontShown, c.Mode != 2) << c.Name;
    EXPECT_FALSE(favouritesShown) << c.Name;
    if (!c.Allowed.empty()) {
      EXPECT_EQ(shown, c.Allowed) << c.Name;
    }
    // The modeless window is itself again.
    EXPECT_TRUE(w.Visible) << c.Name;
    EXPECT_EQ(w.Mode, 0);
    EXPECT_EQ(w.CharMap->FontName, "DejaVu Serif") << c.Name;
    EXPECT_EQ(w.CharMap->SelCode, 0x2122) << c.Name;
    EXPECT_TRUE(w.FavCharMap->Visible) << c.Name;
    EXPECT_EQ(w.Height, height) << c.Name;
    EXPECT_EQ(w.FindComponentAs<TButton>("InsertBtn")->GetText(), "Insert");
  }
}

TEST_F(InsertSymbol, TheMagnifierFollowsAPressAndAQuickClickOnItInserts) {
  TInsertSymbolForm& w = Window();
  w.SelectSymbol("DejaVu Sans", 0x41);
  TCharMapGrid& map = *w.CharMap;
  // A point five pixels inside the third column of the second row, away from the cell's edges.
  const std::int32_t x = 2 * map.CellWidth + 5, y = map.CellHeight + 5;
  map.MouseDown(mbLeft, {}, x, y);
  map.MouseUp(mbLeft, {}, x, y);
  ASSERT_TRUE(w.Magnifier->Visible);
  // The magnifier is placed in screen coordinates, so the cell's corner is converted before the
  // comparison.
  POINT cell{2 * map.CellWidth, map.CellHeight};
  ClientToScreen(map.Handle, &cell);
  // The magnifier sticks out by a third of a cell on either side: a cell 24 wide would give 8 + 24
  // + 8 = 40.
  EXPECT_EQ(w.Magnifier->Left, cell.x - map.CellWidth / 3);
  EXPECT_EQ(w.Magnifier->Width, map.CellWidth + 2 * (map.CellWidth / 3));
  EXPECT_EQ(w.Magnifier->Map, &map);
  // Read from the map, since the code under that cell depends on how many characters fit in a row.
  const std::int32_t code = map.SelCode;
  Caret(0, 3);
  // This press follows the one on the cell at once, so the two count as a double click, which
  // inserts the character.
  w.Magnifier->View->MouseDown(mbLeft, {}, w.Magnifier->Width / 2, w.Magnifier->Height / 2);
  EXPECT_EQ(doc->GetPar(0)->GetLength(), 4) << "the enlarged character went in";
  EXPECT_EQ(map.SelCode, code);
  EXPECT_FALSE(w.Magnifier->Visible);  // a double click puts the magnifier away
}

TEST_F(InsertSymbol, ExportWritesTheSymbolIntoTheClipLibrary) {
  const std::string library = ::testing::TempDir() + "insdlg-cliplib";
  // Removes what an earlier run may have left, so that the files found below were written by this
  // one.
  std::filesystem::remove_all(library);
  Options.ClipLib.Folder = library;
  PlugTypingCommands(Commands());
  std::vector<std::string> selected;
  // Stands in for the clip window and collects the path passed on after each export.
  CommandRunners().SelectClip = [&](const std::string& File) { selected.push_back(File); };
  TInsertSymbolForm& w = Window();
  w.SelectSymbol("DejaVu Sans", 0x2122);
  w.ExportBtnClick(w.FindComponent("ClipBtn"));
  const std::string symbol = library + "/Symbols/DejaVu Sans (#08482).rtf";
  EXPECT_TRUE(std::filesystem::exists(symbol));
  // A special row goes under its name, "/" made harmless.
  w.Pages->WriteActivePage(w.SpecSymbTabSheet);
  w.SpecSymbLstBx->WriteItemIndex(7);
  w.ExportBtnClick(w.FindComponent("ClipBtn"));
  const std::string special = library + "/Symbols/1_4 Em Space.rtf";
  EXPECT_TRUE(std::filesystem::exists(special));
  // Each export announces its file once, by full path and in order.
  EXPECT_EQ(selected, (std::vector<std::string>{symbol, special}));
  std::filesystem::remove_all(library);
}

TEST_F(InsertSymbol, TheHotKeyEditShowsTheSymbolsKey) {
  const std::vector<std::string> saved = HotKeyManager().SymbolHotKeys;
  const THotKeyCode key = 0x00020000 | 'Q';
  // An entry is font, code and key, separated by tabs, with both numbers in decimal.
  HotKeyManager().SymbolHotKeys = {"DejaVu Sans\t65\t" + std::to_string(key)};
  TInsertSymbolForm& w = Window();
  w.SelectSymbol("DejaVu Sans", 65);
  EXPECT_EQ(w.HotKeyEdt->GetText(), THotKeyManager::HotKeyToText(key));
  EXPECT_TRUE(w.HotKeyBtn->Enabled);
  w.SelectSymbol("DejaVu Sans", 66);
  EXPECT_EQ(w.HotKeyEdt->GetText(), "(None)");
  // A code the font lacks has no key to change.
  w.CodeEdt->SetText("55555");
  EXPECT_EQ(w.HotKeyEdt->GetText(), "");
  EXPECT_FALSE(w.HotKeyBtn->Enabled);
  // The fixture does not save this list, so the test restores it. The checks above are EXPECTs,
  // which carry on after a failure and so reach this line.
  HotKeyManager().SymbolHotKeys = saved;
}
