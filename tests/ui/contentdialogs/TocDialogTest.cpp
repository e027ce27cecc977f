// The table of contents dialog: the templates it offers, the look taken from
// a template's TOC styles, the controls that depend on each other, the
// levels check, the preview, and the choices the commands keep program-wide.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/Folders.h"
#include "document/layout/Layout.h"
#include "operations/FieldResults.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/dialogs/ContentDialogs.h"
#include "ui/dialogs/insert/TOC.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/ScrollingWinControl.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/Templates.h"

using namespace dlgtest;

namespace {

// A template whose TOC styles carry the given tab definitions ("" none).
std::string tocTemplate(const std::vector<std::string>& TocTabs) {
  // The TOC styles are numbered from 19, so the first entry of TocTabs becomes style 19 named "toc
  // 1" and the second style 20 named "toc 2". An empty entry still makes a style, just one without
  // a tab stop.
  std::string rtf = "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}";
  for (std::size_t i = 0; i < TocTabs.size(); ++i)
    rtf += "{\\s" + std::to_string(19 + i) + TocTabs[i] + "\\sbasedon0 toc " + std::to_string(i + 1) + ";}";
  rtf += "}\\pard x\\par}";
  return rtf;
}

// Gives each test its own home folder, so that the templates offered are those it wrote itself,
// and keeps the program-wide table of contents choices from leaking between tests.
class TocDialog : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    // The counter lasts across tests and numbers the folders, toc-dialog-home-1, then 2 and so on,
    // so a template written by one test is not found by the next.
    static int run = 0;
    home = testsupport::TempDir("toc-dialog-home-" + std::to_string(++run)).string();
    // The three variables have to be set before the program folders are reset and the templates
    // folder is made, or those folders could be worked out from the user's real home.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ResetProgramFolders();
    EnsureTemplatesFolder();
    savedToc = Options.Internal.TOC;
    RegisterFieldResultWorkers();
    PlugNavigationCommands(Commands());
    InstallContentDialogs();
  }
  void TearDown() override {
    Options.Internal.TOC = savedToc;
    TDialogTest::TearDown();
  }
  void Template(const std::string& Name, const std::string& Rtf) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a dialog reads it. The folder and Name are joined as they are, which needs the folder
    // to end in a separator.
    std::ofstream(GetTemplatesFolder() + Name, std::ios::binary) << Rtf;
  }
  // Inside this method Options is the argument and hides the program-wide settings of the same
  // name. The caller frees the form.
  TTOCForm* Dialog(const TGenerateTOC_Options& Options = TGenerateTOC_Options{}) {
    auto* form = CreateForm<TTOCForm>(nullptr);
    form->Setup(Options);
    return form;
  }
  std::vector<std::string> Formats(TTOCForm& Form) {
    std::vector<std::string> items;
    for (std::int32_t i = 0; i < Form.FormatCmbBx->Items->GetCount(); ++i) items.push_back(Form.FormatCmbBx->Items->Get(i));
    return items;
  }
  // Selects by text, since the position depends on the templates present, then calls the change
  // handler by hand. A name that is not listed leaves the selection alone, but the handler still
  // runs.
  void Choose(TTOCForm& Form, const std::string& Name) {
    const auto items = Formats(Form);
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i] == Name) Form.FormatCmbBx->SetItemIndex(static_cast<std::int32_t>(i));
    Form.ControlChange(Form.FormatCmbBx);
  }

  std::string home;

 private:
  TGenerateTOCDlgOptions savedToc;
};

}  // namespace

TEST_F(TocDialog, OnlyTemplatesWithATocStyleAreOffered) {
  Template("Dots.rtf", tocTemplate({"\\tqr\\tldot\\tx8000", "\\tqr\\tldot\\tx8000"}));
  // This one has a stylesheet but no TOC style, so it must be missing from the list.
  Template("Plainer.rtf", "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}}\\pard x\\par}");
  auto* form = Dialog();
  const auto items = Formats(*form);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0], "This document");
  EXPECT_NE(std::find(items.begin(), items.end(), "Dots.rtf"), items.end());
  EXPECT_EQ(std::find(items.begin(), items.end(), "Plainer.rtf"), items.end());
  form->Free();
}

TEST_F(TocDialog, AStoredTemplateThatIsGoneIsCleared) {
  TGenerateTOC_Options options;
  // No such file was written. The dialog must fall back to item 0, "This document", and not keep a
  // name it cannot load.
  options.Template = "Missing.rtf";
  auto* form = Dialog(options);
  EXPECT_TRUE(form->Record.Template.empty());
  EXPECT_EQ(form->FormatCmbBx->GetItemIndex(), 0);
  form->Free();
}

TEST_F(TocDialog, ATemplatesTocStylesGiveAlignmentAndLeader) {
  Template("Dots.rtf", tocTemplate({"\\tqr\\tldot\\tx8000", "\\tqr\\tldot\\tx8000"}));
  Template("Mixed.rtf", tocTemplate({"\\tqr\\tldot\\tx8000", "\\tqr\\tlhyph\\tx8000"}));
  Template("Partly.rtf", tocTemplate({"\\tqr\\tlul\\tx8000", ""}));
  // The template's styles are weighed together. Two right-aligned stops with dots give item 1;
  // dots and hyphens still align but leave no leader selected; in the last row the style without a
  // stop prevents alignment, while the leader of the other one is still shown.
  const struct {
    const char* Name;
    std::uint8_t RightAlign;
    std::int32_t LeaderItem;  // -1: no selection
  } cases[] = {
      {"Dots.rtf", 1, 1},    // "......."
      {"Mixed.rtf", 1, -1},  // leaders differ
      {"Partly.rtf", 0, 3},  // one style without a stop: no right alignment
  };
  for (const auto& c : cases) {
    TGenerateTOC_Options options;
    // Alignment and leader start at 0, so a 1 in the record afterwards must have come from the
    // template.
    options.PageNum = 1;
    options.RightAlign = 0;
    options.TabLeader = 0;
    auto* form = Dialog(options);
    Choose(*form, c.Name);
    EXPECT_EQ(form->Record.Template, c.Name);
    EXPECT_EQ(form->Record.RightAlign, c.RightAlign) << c.Name;
    EXPECT_EQ(form->RightAlignChkBx->ReadChecked(), c.RightAlign != 0) << c.Name;
    EXPECT_EQ(form->LeaderCmbBx->GetItemIndex(), c.LeaderItem) << c.Name;
    // An empty selection in the combo box is stored as a value of its own, which keeps "leaders
    // differ" apart from any real leader.
    if (c.LeaderItem < 0) { EXPECT_EQ(form->Record.TabLeader, MixedTocLeader); }
    Choose(*form, "This document");
    EXPECT_TRUE(form->Record.Template.empty());
    form->Free();
  }
}

TEST_F(TocDialog, ControlsThatDependOnEachOther) {
  TGenerateTOC_Options options;
  options.PageNum = 1;
  options.RightAlign = 1;
  options.TabLeader = 1;
  options.ShowTitle = 0;
  auto* form = Dialog(options);
  // The controls form a chain: page numbers enable right alignment, and right alignment enables
  // the leader. The title edit hangs on its own check box and starts disabled because ShowTitle is
  // 0.
  EXPECT_TRUE(form->RightAlignChkBx->ReadEnabled());
  EXPECT_TRUE(form->LeaderCmbBx->ReadEnabled());
  EXPECT_FALSE(form->TitleEdt->ReadEnabled());
  form->PageNumChkBx->WriteChecked(false);
  form->ControlChange(form->PageNumChkBx);
  EXPECT_FALSE(form->RightAlignChkBx->ReadEnabled());
  EXPECT_FALSE(form->LeaderCmbBx->ReadEnabled());
  form->PageNumChkBx->WriteChecked(true);
  form->ControlChange(form->PageNumChkBx);
  // Page numbers are back on, so clearing right alignment must disable the leader alone; the check
  // box itself stays usable.
  form->RightAlignChkBx->WriteChecked(false);
  form->ControlChange(form->RightAlignChkBx);
  EXPECT_TRUE(form->RightAlignChkBx->ReadEnabled());
  EXPECT_FALSE(form->LeaderCmbBx->ReadEnabled());
  form->ShowTitleChkBx->WriteChecked(true);
  form->ControlChange(form->ShowTitleChkBx);
  EXPECT_TRUE(form->TitleEdt->ReadEnabled());
  form->Free();
}

TEST_F(TocDialog, LevelsOutsideOneToNineKeepTheDialogOpen) {
  Open("\\pard x\\par");
  // The limits 1 and 9 and the nearest numbers beyond them.
  const struct {
    const char* Text;
    bool Closes;
  } cases[] = {{"0", false}, {"10", false}, {"1", true}, {"9", true}};
  for (const auto& c : cases) {
    host.Shown.clear();
    TGenerateTOC_Options options;
    bool closed = true;
    TModalDriver driver([&](TForm& Form) {
      auto& toc = dynamic_cast<TTOCForm&>(Form);
      toc.LevelUpDnEdt->SetText(c.Text);
      ClickRow(Form, dbOK);
      // Read right after the click: mrOk means the levels were accepted, and anything else that
      // the dialog is still open.
      closed = Form.ModalResult == mrOk;
      // A refused value leaves the modal dialog running, and without this cancel ShowTocDialog
      // would not return.
      if (!closed) ClickRow(Form, dbCancel);
    });
    const bool ok = ShowTocDialog(options);
    EXPECT_EQ(closed, c.Closes) << c.Text;
    EXPECT_EQ(ok, c.Closes) << c.Text;
    if (ok) { EXPECT_EQ(options.Levels, std::atoi(c.Text)); }
  }
}

TEST_F(TocDialog, APreviewIsPainted) {
  auto* form = Dialog();
  form->PreviewImg->Invalidate();
  // Painting the sample with its table must not fail; the picture is the
  // scroll box's width and twice its height.
  EXPECT_EQ(form->PreviewImg->Height, 2 * (form->ScrlBx->GetClientRect().bottom - form->ScrlBx->GetClientRect().top));
  // The paint handler is called directly, as this test never shows the form.
  form->PaintPreview(form->PreviewImg);
  form->Free();
}

TEST_F(TocDialog, AModifyKeepsTheNextTablesChoicesButTheTemplate) {
  Template("Dots.rtf", tocTemplate({"\\tqr\\tldot\\tx8000"}));
  // The first paragraph is a table of contents over heading levels 1 to 2, which is where the 2
  // expected in the dialog comes from.
  Open("{\\field{\\*\\fldinst TOC \\\\o \"1-2\"}{\\fldrslt old contents}}\\par\\pard\\s1 Head\\par");
  // Chosen to differ from both the table's own 2 and the 4 typed below, so that either value
  // slipping into the program-wide choices would show.
  Options.Internal.TOC.Levels = 5;
  Options.Internal.TOC.ShowTitle = 1;
  Options.Internal.TOC.Template.clear();
  Caret(0, 2);
  MoveCaretTo(*doc, 0, 2, PlaceCaretCollapse, 0);
  ASSERT_TRUE(Enabled(4601));
  TModalDriver driver([this](TForm& Form) {
    auto& toc = dynamic_cast<TTOCForm&>(Form);
    EXPECT_EQ(toc.Record.Levels, 2);  // the table's own
    toc.LevelUpDnEdt->SetText("4");
    // The handler is called before the template is chosen, so the typed 4 is taken into account as
    // a change of its own.
    toc.ControlChange(toc.LevelUpDnEdt);
    Choose(toc, "Dots.rtf");
    ClickRow(Form, dbOK);
  });
  Run(4601);
  // Modifying a table leaves the stored levels and title choice at what a next new table would
  // use. Just the template is carried over.
  EXPECT_EQ(Options.Internal.TOC.Levels, 5);
  EXPECT_EQ(Options.Internal.TOC.ShowTitle, 1);
  EXPECT_EQ(Options.Internal.TOC.Template, "Dots.rtf");
}

TEST_F(TocDialog, LooksAsReviewedWithItsPreview) {
  auto* form = Dialog();
  // Shown without a modal loop, and with default options, so the picture does not depend on
  // choices made elsewhere.
  form->Show();
  ExpectLooks(*form, "toc-dialog.png");
  form->Free();
}
