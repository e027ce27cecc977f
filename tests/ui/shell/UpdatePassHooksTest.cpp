// What the update pass reads and moves in the started program: the list
// toolbars that follow the caret, the toolbars' edge lines per band side,
// and the docking order of band, document bar and Control Board.
#include <filesystem>
#include <fstream>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "files/DocFormats.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/Toolbars.h"
#include "ui/shell/passes/PassHooks.h"

namespace fs = std::filesystem;

namespace {

// Keeps the view options a test changes.
struct TViewGuard {
  TViewOptions Saved = Options.View;
  ~TViewGuard() { Options.View = Saved; }
};

constexpr std::uint32_t bit(int I) { return 1u << I; }

}  // namespace

TEST_F(ShellTest, TheListToolbarsFollowTheCaretsList) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  const fs::path file = testsupport::TempDir("updatepass") / "lists.rtf";
  std::ofstream(file, std::ios::binary)
      << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}"
         "{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}\\fi-360\\li720}"
         "\\listid10}{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
         "\\fi-360\\li720}\\listid20}}"
         "{\\*\\listoverridetable{\\listoverride\\listid20\\ls1}{\\listoverride\\listid10\\ls2}}\n"
         "\\pard\\ls2\\f0 Bulleted\\par\n\\pard\\ls1\\f0 Numbered\\par\n\\pard\\f0 Plain\\par}\n";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  TDoc* doc = GetActiveDoc();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_TRUE(doc && band);
  struct TCase {
    const char* What;
    std::int32_t Par;
    bool Bullets, Numbers;
  } cases[] = {
      {"a bulleted item", 0, true, false},
      {"a numbered item", 1, false, true},
      {"a plain paragraph", 2, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    doc->Selection->Clear();
    doc->Caret = TTextPos{c.Par, 1};
    UpdateCurrentFormat(*doc);
    GetMainForm()->UpdateUI();
    EXPECT_EQ((band->VisibleSet & bit(16)) != 0, c.Bullets);
    EXPECT_EQ((band->VisibleSet & bit(17)) != 0, c.Numbers);
    EXPECT_EQ(band->Toolbars[16]->Visible, c.Bullets);
  }
  // A selection from the bulleted item into the numbered one is of no one list.
  SetSelection(*doc, 0, 1, 1, 2, 0);
  UpdateCurrentFormat(*doc);
  GetMainForm()->UpdateUI();
  EXPECT_FALSE(band->VisibleSet & (bit(16) | bit(17)));
}

TEST_F(ShellTest, TheToolbarsEdgeLinesFollowTheBandsSide) {
  TViewGuard guard;
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  struct TCase {
    const char* What;
    std::uint8_t Align, Toolbars;
    std::uint8_t Lines, HelpLines;
  } cases[] = {
      {"top band", 0, 1, 3, 3},
      {"top band hiding itself", 0, 2, 11, 11},
      {"left band", 1, 1, 14, 6},
      {"right band", 2, 1, 13, 5},
  };
  Options.View.DocBarAlign = 2;  // no document bar inside the band
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Options.View.ToolbarAlign = c.Align;
    Options.View.Toolbars = c.Toolbars;
    PassState().BandForcedShow = true;  // shown, whatever the mouse does
    GetMainForm()->UpdateUI();
    ASSERT_TRUE(band->Visible);
    EXPECT_EQ(band->Toolbars[0]->EdgeLines, c.Lines);
    EXPECT_EQ(band->Toolbars[HelpToolbar]->EdgeLines, c.HelpLines);
    // The auto-hiding band floats over the documents.
    EXPECT_EQ(band->ReadAlign(), c.Toolbars == 2 ? alNone : (c.Align == 1 ? alLeft : c.Align == 2 ? alRight : alTop));
  }
}

TEST_F(ShellTest, DockingKeepsTheBandOutermostThenTheDocumentBarThenTheControlBoard) {
  TViewGuard guard;
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  TMainForm* main = GetMainForm();
  Options.View.Toolbars = 1;
  Options.View.ToolbarAlign = 1;
  Options.View.DocBar = 1;
  Options.View.DocBarAlign = 3;
  Options.View.Flags &= ~0x100;
  Options.View.ControlBoardAlign = 3;
  main->UpdateUI();
  // The Control Board's stand-in, made last and placed at the outer edge, as
  // a board shown again after the bars were docked.
  auto* board = new TPanel(main);
  board->SetBounds(0, 0, 120, 200);
  board->Align = alLeft;
  board->SetParent(main);
  board->SetBounds(-1, 0, 120, 200);
  main->ControlBoard = board;
  main->UpdateUI();
  TCommandBarBand* band = GetCommandBarBand();
  TDocBar* bar = GetDocBar();
  ASSERT_TRUE(band && bar && band->Visible && bar->Visible && board->Visible);
  EXPECT_EQ(band->Left, 0);
  EXPECT_EQ(bar->Left, band->Left + band->Width);
  EXPECT_EQ(board->Left, bar->Left + bar->Width);
  EXPECT_EQ(board->Width, 120);
  main->ControlBoard = nullptr;
  board->Free();
}
