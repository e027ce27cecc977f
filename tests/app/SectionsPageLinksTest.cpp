// The Sections page's links with the program's own dialogs: each acts on the
// section it describes, the middle one of three here, and leaves the others
// and the section count alone; one undo step takes it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ProgramHooks.h"
#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/layout/Layout.h"
#include "files/DocFormats.h"
#include "platform/window/WinUser.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/dialogs/columns/Columns.h"
#include "ui/dialogs/document/Footnotes.h"
#include "ui/dialogs/document/PageFrmt.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/FormBases.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/Sections.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

namespace fs = std::filesystem;

// Runs Step on the next modal dialog once its loop is running.
class TNextDialogStep {
 public:
  // The driver must exist before the call that opens the dialog, because that call does not return
  // until the dialog closes. A hidden form owns a 10 ms timer, whose ticks the dialog's own
  // message loop delivers. The first tick that finds an active form other than Window runs Step
  // there, inside the modal loop.
  explicit TNextDialogStep(std::function<void(TForm&)> AStep) : Step(std::move(AStep)) {
    Window = new TForm(nullptr);
    // The init-capture takes the former handler before the assignment replaces it. Ticks that come
    // too early and all other messages still go to it.
    Window->WindowProc = [this, old = Window->WindowProc](TMessage& M) {
      if (M.Msg == WM_TIMER && App->ActiveForm && App->ActiveForm != Window) {
        // The timer stops before Step runs: Step may process messages itself, and another tick
        // would then run it a second time.
        KillTimer(Window->Handle, 1);
        Ran = true;
        Step(*App->ActiveForm);
        return;
      }
      old(M);
    };
    // With no callback given, each tick arrives as WM_TIMER at the window's handler, which is what
    // the replaced WindowProc waits for.
    SetTimer(Window->GetHandle(), 1, 10, nullptr);
  }
  ~TNextDialogStep() { Window->Free(); }
  // The handler captures this and the destructor frees Window, so a copy would free the form
  // twice.
  TNextDialogStep(const TNextDialogStep&) = delete;
  TNextDialogStep& operator=(const TNextDialogStep&) = delete;
  bool Ran = false;

 private:
  std::function<void(TForm&)> Step;
  TForm* Window = nullptr;
};

// The cast to a reference throws when the active form is not a standard dialog, so a wrong dialog
// cannot pass unnoticed.
void clickOK(TForm& Form) {
  auto& dialog = dynamic_cast<TStdDlgForm&>(Form);
  dialog.Buttons->ButtonsByKind[dbOK]->Click();
}

// What a link may change, section by section.
struct TSectionLook {
  std::int32_t Columns, PageWidth, LeftMargin, FootnoteStart, EndnoteStart;
  std::uint8_t NoEndnotes;
  // Compares all six values, so an untouched section is checked for every property here and not
  // just the one its link edits.
  bool operator==(const TSectionLook&) const = default;
};
// Copies plain values out of the section, so a look taken earlier stays comparable after the
// document changes or is undone.
TSectionLook lookOf(const TSection& S) {
  return {S.SectFormat.ColumnCount, S.PageParams.PageWidth,         S.PageParams.LeftMargin,
          S.FootnoteSettings.StartNumber, S.EndnoteSettings.StartNumber, S.NoEndnotesHere};
}

class SectionsPageLinksTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InstallProgram();
    ASSERT_TRUE(Start({"-dss"}));
    // Read before the next line overwrites it, so that TearDown can put it back.
    savedCategories = Options.Internal.SectMan_PropCategories;
    Options.Internal.SectMan_PropCategories = 255;
    Options.View.ControlBoard = 1;
    Options.View.DisabledControlBoardPages = 0;
    GetMainForm()->SetBounds(0, 0, 1000, 700);
  }
  void TearDown() override {
    Options.Internal.SectMan_PropCategories = savedCategories;
    ShellTest::TearDown();
  }
  TDoc* OpenThreeSections() {
    const fs::path file = testsupport::TempDir("board-sections") / "three.rtf";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is opened. Two \sect marks divide the text into three sections of one paragraph each.
    std::ofstream(file, std::ios::binary)
        << "{\\rtf1\\ansi\\pard\\plain One\\par\\sect\\sbkpage\\pard\\plain Two\\par\\sect\\sbkpage"
           "\\pard\\plain Three\\par}\n";
    // An EXPECT, since the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
    Settle();
    GetControlBoard()->ShowPage(3);
    Settle();
    return GetActiveDoc();
  }
  void Settle() {
    // As the idle pass does: the interface first, then what is painted.
    for (int i = 0; i < 2; ++i) {
      GetMainForm()->UpdateUI();
      // The empty body is intended: the loop runs until no message is left to process.
      while (App->ProcessMessage()) {
      }
      Pump();
    }
  }
  // Clicks the link Id of the page's description, as the mouse does.
  void Click(std::int32_t Id) {
    // Settled first so that the page describes the current caret position; the link is looked up
    // only after that.
    Settle();
    TSectionPanel* page = SectionPage();
    ASSERT_NE(page, nullptr);
    THyperBoxHLink* link = nullptr;
    for (const auto& l : page->Box->Links)
      if (l->Id == Id) link = l.get();
    ASSERT_NE(link, nullptr) << "no link " << Id << " on the page";
    // For a link with a dialog this returns only once the dialog has closed, so the caller needs
    // its driver in place beforehand.
    page->Box->OnLinkClick(link, POINT{}, false);
    Settle();
  }
  std::vector<TSectionLook> Looks(TDoc& Doc) {
    std::vector<TSectionLook> looks;
    for (std::int32_t i = 0; i < Doc.Sections->Count; ++i) looks.push_back(lookOf(*Doc.Sections->Get<TSection>(i)));
    return looks;
  }
  // Keeps 255 if SetUp stops at a failed start, and TearDown then writes that value.
  std::uint8_t savedCategories = 255;
};

// All cases share one document, so each depends on the undo that ends the case before it.
TEST_F(SectionsPageLinksTest, EachLinkOfTheMiddleSectionChangesOnlyThatSection) {
  TDoc* doc = OpenThreeSections();
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->Sections->Count, 3);
  const struct {
    std::int32_t Link;
    std::function<void(TForm&)> Dialog;  // none: a switch, no dialog
    // Gets the middle section's look from before and after the click; the outer sections are
    // compared for equality instead.
    std::function<bool(const TSectionLook& Before, const TSectionLook& After)> Changed;
  } cases[] = {
      {8,
       [](TForm& F) {
         auto& form = dynamic_cast<TColumnEditForm&>(F);
         EXPECT_EQ(form.ApplyToCmbBx->Items->GetCount(), 1);
         EXPECT_EQ(form.ApplyTo(), atThisSection);
         EXPECT_FALSE(form.ApplyToCmbBx->ReadEnabled());
         form.ColCountUpDnEdt->SetText("2");
         clickOK(F);
       },
       [](const TSectionLook& B, const TSectionLook& A) { return B.Columns == 1 && A.Columns == 2; }},
      {9,
       [](TForm& F) {
         auto& form = dynamic_cast<TPageFormatForm&>(F);
         EXPECT_EQ(form.PageCtrl->ReadActivePage()->ReadPageIndex(), 1) << "the paper format's tab";
         EXPECT_EQ(form.ApplyToCmbBx->Items->GetCount(), 1);
         EXPECT_EQ(form.ApplyTo(), atThisSection);
         form.PageWidthUpDnEdt->SetText("5");
         clickOK(F);
       },
       [](const TSectionLook& B, const TSectionLook& A) { return A.PageWidth != B.PageWidth; }},
      {10,
       [](TForm& F) {
         auto& form = dynamic_cast<TPageFormatForm&>(F);
         EXPECT_EQ(form.PageCtrl->ReadActivePage()->ReadPageIndex(), 0) << "the margins' tab";
         EXPECT_EQ(form.ApplyTo(), atThisSection);
         form.LeftMarginUpDnEdt->SetText("0.5");
         clickOK(F);
       },
       [](const TSectionLook& B, const TSectionLook& A) { return A.LeftMargin != B.LeftMargin; }},
      {12, nullptr, [](const TSectionLook& B, const TSectionLook& A) { return A.NoEndnotes != B.NoEndnotes; }},
      {42,
       [](TForm& F) {
         auto& form = dynamic_cast<TFootnoteFrm&>(F);
         EXPECT_TRUE(form.FootRadBtn->ReadChecked());
         EXPECT_FALSE(form.ApplyCmbBx->ReadVisible());
         form.StartAtUpDnEdt->SetText("5");
         // Goes through the form's own button handler with Apply as the sender, instead of
         // clickOK.
         form.BtnClick(form.ApplyBtn);
       },
       [](const TSectionLook& B, const TSectionLook& A) { return B.FootnoteStart == 1 && A.FootnoteStart == 5; }},
      {43,
       [](TForm& F) {
         auto& form = dynamic_cast<TFootnoteFrm&>(F);
         EXPECT_TRUE(form.EndRadBtn->ReadChecked());
         // A start number typed as a lower-case roman numeral: "iv" must be stored as 4.
         form.StartAtUpDnEdt->SetText("iv");
         form.BtnClick(form.ApplyBtn);
       },
       [](const TSectionLook& B, const TSectionLook& A) { return B.EndnoteStart == 1 && A.EndnoteStart == 4; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("link " + std::to_string(c.Link));
    // The caret in the second section: the page describes it.
    const std::int32_t at = doc->Sections->Get<TSection>(1)->FirstPar;
    MoveCaretTo(*doc, at, 0, 0, -1);
    SetSelection(*doc, at, 0, at, 0, 0);
    SectionLinkAction(*doc, 44 + 1);
    Settle();
    // Sections count from 0, so 1 is the middle one. Were another highlighted, the link would act
    // on that one and the comparisons below would mean nothing.
    ASSERT_EQ(HighlightedSectionOf(*doc), 1);
    const std::vector<TSectionLook> before = Looks(*doc);
    const std::int32_t steps = doc->HistoryIndex;
    {
      // The inner block frees the driver and its form before the results are read. A switch such
      // as link 12 has an empty Dialog and gets no driver.
      std::unique_ptr<TNextDialogStep> driver;
      if (c.Dialog) driver = std::make_unique<TNextDialogStep>(c.Dialog);
      Click(c.Link);
      if (driver) {
        EXPECT_TRUE(driver->Ran) << "the dialog did not open";
      }
    }
    // Masks just these two flags; others may be set without failing the test.
    EXPECT_EQ(CommandManagerFlags & (cmfSingleSection | cmfSkipSequence), 0u) << "the flags are given back";
    const std::vector<TSectionLook> after = Looks(*doc);
    ASSERT_EQ(after.size(), 3u) << "no section break was added";
    EXPECT_TRUE(after[0] == before[0]);
    EXPECT_TRUE(c.Changed(before[1], after[1]));
    EXPECT_TRUE(after[2] == before[2]);
    // Exactly one more step than before the click, which is why the single UndoStep below is
    // enough.
    EXPECT_EQ(doc->HistoryIndex, steps + 1) << "one undo step";
    EXPECT_EQ(HighlightedSectionOf(*doc), 1);
    doc->UndoStep(true);
    Settle();
    ASSERT_EQ(doc->Sections->Count, 3);
    // Compares all three sections with the start. For link 8 the middle one's columns go from 1 to
    // 2 and back to 1.
    EXPECT_TRUE(Looks(*doc) == before);
  }
}

}  // namespace
