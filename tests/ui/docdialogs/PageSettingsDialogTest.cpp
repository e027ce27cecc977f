// The Page Settings dialog over loaded documents: paper matching and the
// "custom" item, orientation, the margin checks with and without a printer,
// the page clipboard, the "Apply to" choices, the question about continuous
// sections, and command 260 applying the result as one undo step.
#include <string>

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/Dates.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Layout.h"
#include "document/layout/ViewServices.h"
#include "document/model/ApplyToChoices.h"
#include "document/model/Section.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "operations/PageSettings.h"
#include "operations/SectionOperations.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/FileCommands.h"
#include "ui/dialogs/document/DocumentDialogs.h"
#include "ui/dialogs/document/PageFrmt.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/widgets/ValidationEdits.h"

using namespace dlgtest;

namespace {

// A page of Width x Height twips with one-inch margins.
std::string PageRtf(std::int32_t Width, std::int32_t Height, const std::string& Extra = "") {
  // Extra goes in ahead of the text, as page properties must. The space before "Text" ends the
  // last control word and does not become part of the paragraph.
  return "\\paperw" + std::to_string(Width) + "\\paperh" + std::to_string(Height) +
         "\\margl1440\\margr1440\\margt1440\\margb1440" + Extra + " Text\\par";
}

// Three sections joined by continuous breaks, then one after a page break.
const char* const ContinuousRun =
    "\\sectd One\\par\\sect\\sectd\\sbknone Two\\par\\sect\\sectd\\sbknone Three\\par\\sect\\sectd Four\\par";

// The dialog depends on much state outside itself: the measurement unit, the printer hook, the
// page clipboard, the last tab and the command flags. SetUp brings all of it to a known start, and
// each test then changes what it is about. Form reads the page at the caret, so the document must
// be open and the caret placed before it is called.
class PageSettingsDialog : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    RegisterPageSettingsWorker();
    RegisterSectionWorkers();
    PlugFileCommands(Commands());
    // The whole record is copied before the unit is changed, so TearDown can put everything back
    // at once.
    savedGeneral = Options.General;
    Options.General.Measurements = muPoint;  // 20 twips a point: values read exactly
    savedPrinter = ViewServices().PrinterMinMargins;
    // Without this hook the dialog has no printer minimums to compare with. The one test that
    // needs them installs its own.
    ViewServices().PrinterMinMargins = nullptr;
    // The clipboard outlives a form, so a copy made in an earlier test would leave Paste enabled
    // in this one.
    PageSettingsClipboard() = TPageSettingsClipboard{};
    PageSettingsTabIndex() = 0;
    ClearOptionalMessageStates();
    CommandManagerFlags &= ~(cmfSingleSection | cmfSkipSequence);
  }
  void TearDown() override {
    // Cleared here as well as in SetUp, because a failed ASSERT leaves a test early with its flags
    // still set.
    CommandManagerFlags &= ~(cmfSingleSection | cmfSkipSequence);
    ViewServices().PrinterMinMargins = savedPrinter;
    Options.General = savedGeneral;
    TDialogTest::TearDown();
  }
  // A form on the caret's page of the open document, to be freed by the caller.
  TPageFormatForm* Form() {
    auto* form = CreateForm<TPageFormatForm>(nullptr);
    // Zeroed first and then filled from the caret's page, so the form starts with what the
    // document holds there.
    TPageParams params{};
    doc->GetCaretPageParams(params);
    form->Setup(*doc, params);
    return form;
  }
  // Types a length in points.
  static void Type(TUpDownEdit* Edit, std::int32_t Points) { Edit->SetText(std::to_string(Points)); }
  static std::string Paper(TPageFormatForm& F) {
    // An index below 0 means that no paper is selected. It is returned as "-", which makes a
    // failed comparison readable and avoids asking the list for item -1.
    const std::int32_t i = F.PredefPageInfoCmbBx->GetItemIndex();
    return i < 0 ? "-" : F.PredefPageInfoCmbBx->Items->Get(i);
  }
  static std::string PaperName(std::int32_t Index) {
    std::string name;
    GetPaperSizeName(Index, false, name);
    return name;
  }
  // Clicks OK outside a modal loop; true when the dialog would close.
  static bool ClickOK(TPageFormatForm& F) {
    // Reset before the click, so that a result left by an earlier click on the same form cannot
    // pass for a new one.
    F.ModalResult = 0;
    F.Buttons->ButtonsByKind[dbOK]->Click();
    return F.ModalResult == 1;
  }
  void CaretTo(std::int32_t Par) {
    Caret(Par, 0);
    MoveCaretTo(*doc, Par, 0, PlaceCaretCollapse, 0);
  }
  static void ChooseApplyTo(TPageFormatForm& F, std::uint8_t Code) {
    for (std::int32_t i = 0; i < F.ApplyToCmbBx->Items->GetCount(); ++i)
      if (ApplyToChoiceCode(*F.ApplyToCmbBx->Items, i) == Code) F.ApplyToCmbBx->SetItemIndex(i);
    // If the code is not offered, no item is set and this check fails. The ASSERT leaves just this
    // helper; the calling test goes on.
    ASSERT_EQ(F.ApplyTo(), Code);
  }

 private:
  TGeneralOptions savedGeneral;
  bool (*savedPrinter)(const TPageParams&, RECT&) = nullptr;
};

}  // namespace

TEST_F(PageSettingsDialog, PaperSizeWithinTwentyTwipsAndTheCustomItem) {
  const std::int32_t letter = FindPaperSize(12240, 15840);
  // If the size were not found, the comparisons below would merely match "custom" with "custom".
  ASSERT_NE(letter, CustomPaperSize);
  struct Case {
    std::int32_t Width, Height;
    const char* Extra;
    std::int32_t Paper;
    bool Landscape;
  };
  // The second size is 10 twips off in both directions and still counts as the same paper. The
  // last is 240 and 840 twips off and becomes custom.
  const Case cases[] = {
      {12240, 15840, "", letter, false},
      {12250, 15830, "", letter, false},
      // Either orientation matches; the radio buttons follow the record only.
      {15840, 12240, "", letter, false},
      {15840, 12240, "\\landscape", letter, true},
      {12000, 15000, "", CustomPaperSize, false},
  };
  for (const Case& c : cases) {
    Open(PageRtf(c.Width, c.Height, c.Extra));
    TPageFormatForm* form = Form();
    EXPECT_EQ(Paper(*form), PaperName(c.Paper)) << c.Width << "x" << c.Height;
    // There are 35 named sizes. The item "custom" is a 36th that is present only while the page
    // fits none of them.
    EXPECT_EQ(form->PredefPageInfoCmbBx->Items->GetCount(), c.Paper == CustomPaperSize ? 36 : 35);
    EXPECT_EQ(form->LandscapeRadBtn->ReadChecked(), c.Landscape);
    EXPECT_EQ(form->LandscapeImg->ReadVisible(), c.Landscape);
    form->Free();
  }
  // Typing a width that no size has adds "custom"; choosing a size drops it.
  Open(PageRtf(12240, 15840));
  TPageFormatForm* form = Form();
  // 600 points are 12000 twips, 240 short of the 12240 the page had, which is beyond the tolerance
  // of twenty.
  Type(form->PageWidthUpDnEdt, 600);
  EXPECT_EQ(form->Params.PageWidth, 12000);
  EXPECT_EQ(Paper(*form), "custom");
  EXPECT_EQ(form->PredefPageInfoCmbBx->Items->GetCount(), 36);
  // The number from FindPaperSize serves as the row, so the list must keep the order of the paper
  // table.
  form->PredefPageInfoCmbBx->SetItemIndex(letter);
  form->PredefPageInfoCmbBxChange(form->PredefPageInfoCmbBx);
  EXPECT_EQ(form->Params.PageWidth, 12240);
  // The handler writes the size back into the edit boxes too: 12240 twips divided by 20 are 612
  // points.
  EXPECT_EQ(form->PageWidthUpDnEdt->GetText(), "612 pt");
  EXPECT_EQ(form->PredefPageInfoCmbBx->Items->GetCount(), 35);
  form->Free();
}

TEST_F(PageSettingsDialog, LandscapeSwapsOnlyAPageOfTheOtherShape) {
  struct Case {
    std::int32_t Width, Height;
    std::int32_t NewWidth, NewHeight;
  };
  // The upright page has its sides exchanged. The second is already wider than high, and
  // exchanging its sides would make it upright again, so it must stay as it is.
  const Case cases[] = {{12240, 15840, 15840, 12240}, {15840, 12240, 15840, 12240}};
  for (const Case& c : cases) {
    Open(PageRtf(c.Width, c.Height));
    TPageFormatForm* form = Form();
    form->LandscapeRadBtn->WriteChecked(true);
    form->OrientRadBtnsClick(form->LandscapeRadBtn);
    EXPECT_EQ(form->Params.Landscape, 1);
    EXPECT_EQ(form->Params.PageWidth, c.NewWidth) << c.Width << "x" << c.Height;
    EXPECT_EQ(form->Params.PageHeight, c.NewHeight);
    EXPECT_TRUE(form->LandscapeImg->ReadVisible());
    EXPECT_FALSE(form->PortraitImg->ReadVisible());
    // A named size keeps its orientation when chosen again.
    form->PredefPageInfoCmbBxChange(form->PredefPageInfoCmbBx);
    // The paper is looked up as 12240 by 15840, so taking those numbers over as they are would
    // turn the page upright while Landscape is set.
    EXPECT_GT(form->Params.PageWidth, form->Params.PageHeight);
    form->Free();
  }
}

TEST_F(PageSettingsDialog, MarginsMustLeaveRoomOnThePage) {
  Open(PageRtf(12240, 15840));
  struct Case {
    std::int32_t Left, Right, Top, Bottom;  // points
    const char* Message;                    // nullptr: OK closes
  };
  // The margins and 180 twips for the text must fit on the page. 300 and 303 points are 12060
  // twips, which with 180 make exactly 12240 and pass; 300 and 305 make 12280 and are refused. In
  // height, 400 and 383 points give 15660 and 180, exactly 15840.
  const Case cases[] = {
      {300, 305, 72, 72, "The left/right margins are too large for the page width."},  // 12240 < 12280
      {300, 303, 72, 72, nullptr},                                                      // 12240 = 12240
      {72, 72, 400, 387, "The top/bottom margins are too large for the page height."},  // 15840 < 15920
      {72, 72, 400, 383, nullptr},
  };
  for (const Case& c : cases) {
    // A new form for each case, so that margins typed in one do not carry over to the next.
    TPageFormatForm* form = Form();
    Type(form->LeftMarginUpDnEdt, c.Left);
    Type(form->RightMarginUpDnEdt, c.Right);
    Type(form->TopMarginUpDnEdt, c.Top);
    Type(form->BottomMarginUpDnEdt, c.Bottom);
    host.Shown.clear();
    EXPECT_EQ(ClickOK(*form), c.Message == nullptr) << c.Left << " " << c.Right << " " << c.Top << " " << c.Bottom;
    if (c.Message) EXPECT_EQ(host.Shown, std::vector<std::string>{c.Message});
    else EXPECT_TRUE(host.Shown.empty());
    form->Free();
  }
}

TEST_F(PageSettingsDialog, PrinterMinimumsAskBeforeClosing) {
  Open(PageRtf(12240, 15840));
  // The rectangle is in the order left, top, right, bottom: 360 twips or 18 points at the sides,
  // 400 twips or 20 points above and below. The lambda captures nothing, which lets it be stored
  // in a plain function pointer.
  ViewServices().PrinterMinMargins = [](const TPageParams&, RECT& M) {
    M = RECT{360, 400, 360, 400};
    return true;
  };
  // Yes raises the margins below the printer's and stays; the header
  // distance of 0 counts for nothing while no page has a header.
  {
    TPageFormatForm* form = Form();
    // 10 points are 200 twips, below the printer's 360. The other margins are 1440 and already
    // large enough.
    Type(form->LeftMarginUpDnEdt, 10);
    Type(form->HeadMargUpDnEdt, 0);
    // Another page is brought to the front, so that the return to the first page, where the
    // margins are, can be seen.
    form->PageCtrl->WriteActivePage(form->PageCtrl->GetPage(2));
    host.Answer = mrYes;
    host.Shown.clear();
    EXPECT_FALSE(ClickOK(*form));
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0], std::string(OptionalMessages[23].Text));
    EXPECT_EQ(form->PageCtrl->ReadActivePage(), form->PageCtrl->GetPage(0));
    EXPECT_EQ(form->Params.LeftMargin, 360);
    EXPECT_EQ(form->LeftMarginUpDnEdt->GetText(), "18 pt");
    EXPECT_EQ(form->Params.HeaderDistance, 0);
    // The raised values now pass without a question.
    host.Shown.clear();
    // A second click on the same form shows that the raised margin was really stored: checked
    // again, it gives no reason to ask.
    EXPECT_TRUE(ClickOK(*form));
    EXPECT_TRUE(host.Shown.empty());
    form->Free();
  }
  // No keeps the values and closes; Cancel keeps them and stays.
  for (const TModalResult answer : {mrNo, mrCancel}) {
    TPageFormatForm* form = Form();
    Type(form->LeftMarginUpDnEdt, 10);
    host.Answer = answer;
    EXPECT_EQ(ClickOK(*form), answer == mrNo);
    // Both answers leave the typed 10 points, 200 twips, as they are. The difference is just in
    // whether the dialog closes.
    EXPECT_EQ(form->Params.LeftMargin, 200);
    form->Free();
  }
  // A header distance of 0 with no header anywhere asks nothing.
  {
    TPageFormatForm* form = Form();
    Type(form->HeadMargUpDnEdt, 0);
    Type(form->FootMargUpDnEdt, 0);
    host.Shown.clear();
    EXPECT_TRUE(ClickOK(*form));
    EXPECT_TRUE(host.Shown.empty());
    form->Free();
  }
}

TEST_F(PageSettingsDialog, PasteOnlyAfterCopyAndItCarriesEveryField) {
  Open(PageRtf(12240, 15840));
  TPageFormatForm* first = Form();
  // SetUp emptied the page clipboard, so there is nothing to paste yet.
  EXPECT_FALSE(first->PasteBtn->ReadEnabled());
  first->LandscapeRadBtn->WriteChecked(true);
  first->OrientRadBtnsClick(first->LandscapeRadBtn);
  first->DifferFirstPageChkBx->WriteChecked(true);
  first->ControlChange(first->DifferFirstPageChkBx);
  Type(first->TopMarginUpDnEdt, 100);
  first->CopyBtnClick(nullptr);
  EXPECT_TRUE(first->PasteBtn->ReadEnabled());
  first->Free();

  TPageFormatForm* second = Form();
  EXPECT_TRUE(second->PasteBtn->ReadEnabled());
  // Copying did not touch the document, so the second form starts upright. The values found after
  // the paste can therefore come only from the clipboard.
  EXPECT_EQ(second->Params.Landscape, 0);
  second->PasteBtnClick(nullptr);
  EXPECT_EQ(second->Params.Landscape, 1);
  // The width is that of the turned page, since the landscape button had exchanged the sides
  // before the copy.
  EXPECT_EQ(second->Params.PageWidth, 15840);
  EXPECT_EQ(second->Params.TitlePage, 1);
  EXPECT_EQ(second->Params.TopMargin, 2000);
  // The controls are checked as well as the record, because a paste has to fill both.
  EXPECT_TRUE(second->LandscapeRadBtn->ReadChecked());
  EXPECT_TRUE(second->DifferFirstPageChkBx->ReadChecked());
  EXPECT_EQ(second->TopMarginUpDnEdt->GetText(), "100 pt");
  second->Free();
}

TEST_F(PageSettingsDialog, ApplyToChoices) {
  // A selection proposes "Selected text"; the dialog starts on the whole document.
  Open(std::string(ContinuousRun));
  // Selects the first two characters of "One", so that selected text has to be among the choices.
  Select(0, 0, 0, 2);
  TPageFormatForm* form = Form();
  EXPECT_TRUE(OffersApplyToChoice(*form->ApplyToCmbBx->Items, atSelectedText));
  EXPECT_EQ(form->ApplyTo(), atWholeDocument);
  form->Free();
  // The Sections page's single section: only "This section", fixed.
  CommandManagerFlags |= cmfSingleSection;
  form = Form();
  ASSERT_EQ(form->ApplyToCmbBx->Items->GetCount(), 1);
  EXPECT_EQ(form->ApplyTo(), atThisSection);
  EXPECT_FALSE(form->ApplyToCmbBx->ReadEnabled());
  form->Free();
}

TEST_F(PageSettingsDialog, ContinuousSectionsQuestion) {
  // Paragraphs: One, break, Two, break, Three, break, Four.
  Open(std::string(ContinuousRun));
  // The caret stands in "Two", the middle section of the run, so a widened range has to grow in
  // both directions.
  CaretTo(2);
  struct Case {
    std::uint8_t Target;
    TModalResult Answer;
    bool Closes, Widened;
  };
  // Yes widens the change to the whole run, No keeps it to the one section, and Cancel leaves the
  // dialog open. For the whole document nothing is asked, so the answer given there goes unused
  // and no range is set.
  const Case cases[] = {
      {atThisSection, mrYes, true, true},
      {atThisSection, mrNo, true, false},
      {atThisSection, mrCancel, false, false},
      {atWholeDocument, mrYes, true, false},
  };
  for (const Case& c : cases) {
    TPageFormatForm* form = Form();
    ChooseApplyTo(*form, c.Target);
    host.Answer = c.Answer;
    host.Shown.clear();
    EXPECT_EQ(ClickOK(*form), c.Closes) << int(c.Target) << " " << int(c.Answer);
    EXPECT_EQ(form->HasRange(), c.Widened);
    if (c.Target == atThisSection) {
      ASSERT_EQ(host.Shown.size(), 1u);
      // One, Two and Three are counted. Four begins after a page break and is not part of the run.
      EXPECT_NE(host.Shown[0].find("(3 sections will be affected)"), std::string::npos) << host.Shown[0];
    } else {
      EXPECT_TRUE(host.Shown.empty());
    }
    if (c.Widened) {
      // From the first paragraph of the run to the end of its last section.
      EXPECT_EQ(form->Range.StartPos.Par, 0);
      // Paragraph 5 is the section break after "Three", which still belongs to that section;
      // "Four" is paragraph 6.
      EXPECT_EQ(form->Range.EndPos.Par, 5);
    }
    form->Free();
  }
  // The last section stands alone: nothing to ask.
  CaretTo(6);
  TPageFormatForm* form = Form();
  ChooseApplyTo(*form, atThisSection);
  host.Shown.clear();
  EXPECT_TRUE(ClickOK(*form));
  EXPECT_TRUE(host.Shown.empty());
  form->Free();
  // The Sections page's skip-sequence flag asks nothing either.
  CaretTo(2);
  // The caret is back in the run, where the question came up before, so its absence now is due to
  // the flags. The target needs no choosing, as "This section" is the only one offered.
  CommandManagerFlags |= cmfSingleSection | cmfSkipSequence;
  form = Form();
  host.Shown.clear();
  EXPECT_TRUE(ClickOK(*form));
  EXPECT_TRUE(host.Shown.empty());
  EXPECT_FALSE(form->HasRange());
  form->Free();
}

TEST_F(PageSettingsDialog, CommandAppliesLandscapeToThisSectionAsOneUndoStep) {
  InstallDocumentDialogs();
  Open("\\sectd One\\par\\sect\\sectd Two\\par");
  // Paragraph 2 is "Two": the section break between the two texts counts as paragraph 1.
  CaretTo(2);
  ASSERT_TRUE(Enabled(CmdPageSettings));
  TModalDriver driver([](TForm& F) {
    auto& form = dynamic_cast<TPageFormatForm&>(F);
    form.LandscapeRadBtn->WriteChecked(true);
    form.OrientRadBtnsClick(form.LandscapeRadBtn);
    for (std::int32_t i = 0; i < form.ApplyToCmbBx->Items->GetCount(); ++i)
      if (ApplyToChoiceCode(*form.ApplyToCmbBx->Items, i) == atThisSection) form.ApplyToCmbBx->SetItemIndex(i);
    ClickRow(F, dbOK);
  });
  // SetUp put the index to 0. The 1 set here is expected back after the dialog has opened and
  // closed.
  PageSettingsTabIndex() = 1;
  // Writes the sections in one line, each as width, height and L or P. It reads the document anew
  // on each call, so the same lambda serves before the command, after it, after undo and after
  // redo.
  auto shape = [this] {
    std::string out;
    for (std::int32_t i = 0; i < doc->Sections->Count; ++i) {
      const TPageParams& p = doc->Sections->Get<TSection>(i)->PageParams;
      out += (i ? " " : "") + std::to_string(p.PageWidth) + "x" + std::to_string(p.PageHeight) +
             (p.Landscape ? "L" : "P");
    }
    return out;
  };
  // Makes sure that both sections start upright and of equal size; otherwise a change in the
  // second alone could not be told.
  ASSERT_EQ(shape(), "12240x15840P 12240x15840P");
  Run(CmdPageSettings);
  EXPECT_EQ(shape(), "12240x15840P 15840x12240L");
  doc->UndoStep(true);
  EXPECT_EQ(shape(), "12240x15840P 12240x15840P");
  doc->RedoStep();
  EXPECT_EQ(shape(), "12240x15840P 15840x12240L");
  // The tab open at closing opens next time.
  EXPECT_EQ(PageSettingsTabIndex(), 1);
}

TEST_F(PageSettingsDialog, SuppressEndnotesGoesToTheSectionsOfTheTargetInTheSameUndoStep) {
  InstallDocumentDialogs();
  // Sections of pars 0-1, 2-3 and 4 (a section break is a paragraph of its own).
  struct Case {
    std::int32_t CaretPar, CaretOffset, CaretSection;
    std::uint8_t ApplyTo;
    int Box;  // -1: left alone
    const char* Before;
    const char* After;
  };
  // Before and After have one digit for each section. In the fourth case the caret is inside
  // "One", so that section is split: its first part keeps 0 and the new part, Two and Three get 1,
  // giving "0111". In the last case the caret is already at the start of a section, so nothing is
  // split and three digits remain.
  const Case cases[] = {
      {2, 0, 1, atThisSection, 0, "010", "000"},
      {0, 0, 0, atWholeDocument, 1, "010", "111"},
      {0, 0, 0, atWholeDocument, -1, "010", "010"},     // the sections keep their own
      {0, 1, 0, atThisPointForward, 1, "010", "0111"},  // split at the caret
      {4, 0, 2, atThisPointForward, 1, "010", "011"},
  };
  for (const Case& c : cases) {
    Open("\\sectd One\\par\\sect\\sectd Two\\par\\sect\\sectd Three\\par");
    // Written straight into the sections, before the dump is taken, so that it belongs to the
    // starting state and not to the step undone later.
    for (std::int32_t i = 0; i < doc->Sections->Count; ++i)
      doc->Sections->Get<TSection>(i)->NoEndnotesHere = i == 1 ? 1 : 0;
    Caret(c.CaretPar, c.CaretOffset);
    MoveCaretTo(*doc, c.CaretPar, c.CaretOffset, PlaceCaretCollapse, 0);
    auto switches = [this] {
      std::string out;
      for (std::int32_t i = 0; i < doc->Sections->Count; ++i)
        out += static_cast<char>('0' + doc->Sections->Get<TSection>(i)->NoEndnotesHere);
      return out;
    };
    ASSERT_EQ(switches(), c.Before);
    const std::string before = Dump();
    TModalDriver driver([&](TForm& F) {
      auto& form = dynamic_cast<TPageFormatForm&>(F);
      EXPECT_TRUE(form.SuppressEndnotesChkBx->ReadEnabled());
      // The box opens with the value of the caret's section. In the first case this is section 1
      // of "010", so it is checked; in the others it is clear.
      EXPECT_EQ(form.SuppressEndnotesChkBx->ReadChecked(), c.Before[c.CaretSection] == '1');
      // A box left alone must not be written to the sections. Otherwise the third case would
      // spread the 0 of the caret's section over the document and lose the 1 in the middle.
      if (c.Box >= 0) form.SuppressEndnotesChkBx->WriteChecked(c.Box == 1);
      // A page change as well, so that both go into one step.
      Type(form.LeftMarginUpDnEdt, 80);
      for (std::int32_t i = 0; i < form.ApplyToCmbBx->Items->GetCount(); ++i)
        if (ApplyToChoiceCode(*form.ApplyToCmbBx->Items, i) == c.ApplyTo) form.ApplyToCmbBx->SetItemIndex(i);
      ClickRow(F, dbOK);
    });
    Run(CmdPageSettings);
    EXPECT_EQ(switches(), c.After) << c.After;
    doc->UndoStep(true);
    EXPECT_EQ(switches(), c.Before) << c.After;
    // The dump also covers what the digits do not show, such as the changed margin.
    EXPECT_EQ(Dump(), before) << "one undo step takes back " << c.After;
  }
}

TEST_F(PageSettingsDialog, EachTabLooksAsReviewed) {
  Open("one\\par two");
  TPageFormatForm* form = Form();
  form->Show();
  for (std::int32_t i = 0; i < form->PageCtrl->PageCount(); ++i) {
    // Each page has to be brought to the front before its picture is compared. The pictures are
    // numbered from 1, so page 0 belongs to page-settings-tab-1.png.
    form->PageCtrl->WriteActivePage(form->PageCtrl->GetPage(i));
    ExpectLooks(*form, "page-settings-tab-" + std::to_string(i + 1) + ".png");
  }
  form->Free();
}
