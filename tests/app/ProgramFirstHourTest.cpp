// What a new user does in the first hour, through the program's own install
// sequence and its real dialogs: page numbers from Insert > Page Numbers,
// headings from the style box and a table of contents made of them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ProgramHooks.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "files/DocFormats.h"
#include "files/SaveCommands.h"
#include "platform/window/WinUser.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"
#include "document/history/Dispatcher.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/Form.h"
#include "ui/framework/forms/FormBases.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

namespace fs = std::filesystem;

// Acts on the next modal dialog once its loop runs.
class TNextDialog {
 public:
  explicit TNextDialog(std::function<void(TForm&)> AStep) : step_(std::move(AStep)) {
    window_ = new TForm(nullptr);
    window_->WindowProc = [this, old = window_->WindowProc](TMessage& M) {
      if (M.Msg == WM_TIMER && App->ActiveForm && App->ActiveForm != window_) {
        KillTimer(window_->Handle, 1);
        step_(*App->ActiveForm);
        return;
      }
      old(M);
    };
    SetTimer(window_->GetHandle(), 1, 10, nullptr);
  }
  ~TNextDialog() { window_->Free(); }
  TNextDialog(const TNextDialog&) = delete;
  TNextDialog& operator=(const TNextDialog&) = delete;

 private:
  std::function<void(TForm&)> step_;
  TForm* window_ = nullptr;
};

void pressOk(TForm& Form) {
  auto* dialog = dynamic_cast<TStdDlgForm*>(&Form);
  ASSERT_TRUE(dialog && dialog->Buttons && dialog->Buttons->ButtonsByKind[dbOK]) << "no OK button";
  dialog->Buttons->ButtonsByKind[dbOK]->Click();
}

std::string readAll(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text of a paragraph, its marks left out.
std::string parText(TDoc& Doc, std::int32_t Par) {
  std::string out;
  const TPar* p = Doc.GetPar(Par);
  for (std::int32_t i = 0; i < p->GetLength(); ++i) {
    const std::uint8_t c = p->CharText().Data[i];
    if (c >= 32) out += static_cast<char>(c);
  }
  return out;
}

// The page-number fields inside a header or footer.
std::int32_t pageFieldsIn(TDoc& Doc, const TField& Area) {
  Doc.UpdateFieldIndex();
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    const TField* f = Doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindCode && f->FieldType == ftPage && CompareTextPos(f->Range.StartPos, Area.Range.StartPos) >= 0 &&
        CompareTextPos(f->Range.EndPos, Area.Range.EndPos) <= 0)
      ++count;
  }
  return count;
}

class FirstHour : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InstallProgram();
  }
  TDoc* Open(const std::string& File) {
    if (!GetDocDispatcher()->OpenDocument(File, dfDetect, 0)) return nullptr;
    return GetDocDispatcher()->FindDocument(File, true);
  }
};

TEST_F(FirstHour, PageNumbersGoIntoTheFootersOfEverySectionWithTheChosenAlignment) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const fs::path dir = testsupport::TempDir("first-hour-page-numbers");
  const fs::path file = dir / "pages.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi one\\page two\\sect{\\footer\\pard\\par}three\\par}";
  TDoc* doc = Open(file.string());
  ASSERT_NE(doc, nullptr);
  TCommandManager& m = CommandManager();
  ASSERT_TRUE(m.IsEnabled(15750)) << m.GetDisabledReasonText();
  // The second section has an empty footer of its own; the first has none.
  doc->UpdateSectionBounds();
  ASSERT_EQ(doc->Sections->Count, 2);
  ASSERT_NE(doc->Sections->Get<TSection>(1)->HeadersFooters[hfOddFooter], nullptr);
  // The dialog's first choices: footer, right, a number on the first page.
  {
    TNextDialog ok(pressOk);
    m.Execute(15750);
  }
  doc->UpdateSectionBounds();
  ASSERT_EQ(doc->Sections->Count, 2);
  doc->UpdateFieldIndex();
  for (std::int32_t i = 0; i < doc->Sections->Count; ++i) {
    TSection* s = doc->Sections->Get<TSection>(i);
    for (int slot : {hfEvenFooter, hfOddFooter, hfFirstFooter}) {
      TField* area = s->HeadersFooters[static_cast<std::size_t>(slot)];
      if (!area) continue;
      SCOPED_TRACE("section " + std::to_string(i) + " slot " + std::to_string(slot));
      const std::int32_t par = area->Range.StartPos.Par;
      EXPECT_EQ(pageFieldsIn(*doc, *area), 1);
      EXPECT_EQ(doc->GetPar(par)->ParFormat().Alignment, 2);
    }
    EXPECT_NE(s->HeadersFooters[hfOddFooter], nullptr) << "section " << i;
  }
  // The caret stands after the number of the footer being edited, which typing reaches.
  auto* edited = dynamic_cast<TField*>(doc->EditedHeaderFooter);
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(doc->GetStoryOfPar(doc->Caret.Par), StoryHeadersFooters);
  EXPECT_GE(doc->Caret.Par, edited->Range.StartPos.Par);
  EXPECT_LE(doc->Caret.Par, edited->Range.EndPos.Par);
  EXPECT_GT(doc->Caret.Offset, 0);
  EXPECT_EQ(doc->Caret.Offset, doc->GetPar(doc->Caret.Par)->GetLength() - 1);
  // Leaving header and footer editing puts the caret back into the body.
  m.Execute(7200);
  EXPECT_EQ(doc->EditedHeaderFooter, nullptr);
  EXPECT_EQ(doc->GetStoryOfPar(doc->Caret.Par), StoryMain);
  // Saved, the footers hold page fields; the body is untouched.
  ASSERT_EQ(SaveCommand(*doc), 0);
  const std::string rtf = readAll(file);
  const std::size_t footer = rtf.find("{\\footer");
  ASSERT_NE(footer, std::string::npos) << rtf;
  EXPECT_NE(rtf.find("PAGE", footer), std::string::npos) << rtf;
  EXPECT_EQ(parText(*doc, 0), "onetwo");
  // Once more replaces the numbers instead of adding a second one.
  {
    TNextDialog ok(pressOk);
    m.Execute(15750);
  }
  TField* odd = doc->Sections->Get<TSection>(0)->HeadersFooters[hfOddFooter];
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(pageFieldsIn(*doc, *odd), 1);
  EXPECT_EQ(doc->GetPar(odd->Range.StartPos.Par)->ParFormat().Alignment, 2);
}

}  // namespace

namespace {

// The paragraphs of the document in style Style, by their text.
std::vector<std::string> parsInStyle(TDoc& Doc, std::int32_t Style) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < Doc.GetParCount(); ++i)
    if (Doc.GetPar(i)->ParFormat().StyleIndex == Style) out.push_back(parText(Doc, i));
  return out;
}

void caretTo(TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  MoveCaretTo(Doc, Par, Offset, 0, -1);
  SetSelection(Doc, Par, Offset, Par, Offset, 0);
}

void applyStyleByName(const std::string& Name) {
  TCommandParam param;
  param.Text = Name;
  CommandManager().ExecuteWithParam(209050, &param);
}

TEST_F(FirstHour, HeadingOneFromTheStyleBoxIsTheBuiltInHeadingAndTheContentsListsExactlyTheHeadings) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const fs::path dir = testsupport::TempDir("first-hour-contents");
  const fs::path file = dir / "headings.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi First\\par body one\\par Second\\par body two\\par Third\\par}";
  TDoc* doc = Open(file.string());
  ASSERT_NE(doc, nullptr);
  ASSERT_LT(doc->Styles->IndexOfBuiltIn(1), 0);
  const std::int32_t stylesBefore = doc->Styles->Count();
  Host.Shown.clear();
  for (std::int32_t par : {0, 2}) {
    caretTo(*doc, par, 1);
    applyStyleByName("heading 1");
  }
  // No question, no user style: the built-in heading, at outline level 1.
  EXPECT_TRUE(Host.Shown.empty()) << Host.Shown.front();
  const std::int32_t heading = doc->Styles->IndexOfBuiltIn(1);
  ASSERT_GE(heading, 0);
  EXPECT_EQ(doc->Styles->Count(), stylesBefore + 1);
  const TStyle* style = doc->Styles->GetStyle(heading);
  EXPECT_EQ(style->DisplayName, "Heading 1");
  EXPECT_EQ(style->ParFormat.OutlineLevel, 0);
  EXPECT_EQ(style->NextStyle, 0);
  EXPECT_EQ(parsInStyle(*doc, heading), (std::vector<std::string>{"First", "Second"}));
  // Insert > Table of Contents at the document's start, the dialog as it opens.
  caretTo(*doc, 0, 0);
  TCommandManager& m = CommandManager();
  ASSERT_TRUE(m.IsEnabled(4600)) << m.GetDisabledReasonText();
  {
    TNextDialog ok(pressOk);
    m.Execute(4600);
  }
  const std::int32_t toc1 = doc->Styles->IndexOfBuiltIn(19);
  ASSERT_GE(toc1, 0);
  auto entries = parsInStyle(*doc, toc1);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].rfind("First", 0), 0u) << entries[0];
  EXPECT_EQ(entries[1].rfind("Second", 0), 0u) << entries[1];
  // The headings are still the only paragraphs at an outline level.
  auto outlined = [&] {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < doc->GetParCount(); ++i) {
      const std::int32_t level = doc->GetPar(i)->ParFormat().OutlineLevel;
      if (level >= 0 && level < 9) out.push_back(parText(*doc, i));
    }
    return out;
  };
  EXPECT_EQ(outlined(), (std::vector<std::string>{"First", "Second"}));
  // A later heading joins the contents once it is updated with the caret in it.
  std::int32_t third = -1;
  for (std::int32_t i = 0; i < doc->GetParCount(); ++i)
    if (parText(*doc, i) == "Third") third = i;
  ASSERT_GE(third, 0);
  caretTo(*doc, third, 1);
  applyStyleByName("Heading 1");
  caretTo(*doc, 1, 1);
  ASSERT_TRUE(m.IsEnabled(4620)) << m.GetDisabledReasonText();
  m.Execute(4620);
  entries = parsInStyle(*doc, toc1);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].rfind("Third", 0), 0u) << entries[2];
  // The outline level box on the heading: level 3 brings "Heading 3" in and applies it.
  ASSERT_LT(doc->Styles->IndexOfBuiltIn(3), 0);
  third = -1;
  for (std::int32_t i = 0; i < doc->GetParCount(); ++i)
    if (parText(*doc, i) == "Third") third = i;
  ASSERT_GE(third, 0);
  caretTo(*doc, third, 1);
  TCommandParam level;
  level.Value = 2;
  m.ExecuteWithParam(209150, &level);
  const std::int32_t heading3 = doc->Styles->IndexOfBuiltIn(3);
  ASSERT_GE(heading3, 0);
  EXPECT_EQ(doc->GetPar(third)->ParFormat().StyleIndex, heading3);
  EXPECT_EQ(doc->GetPar(third)->ParFormat().OutlineLevel, 2);
}

}  // namespace

namespace {

// The right tab of the contents' entries (their page numbers), -1 when none.
std::int32_t entryTab(TDoc& Doc, std::int32_t Style) {
  for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) {
    const TParFormat& f = Doc.GetPar(i)->ParFormat();
    if (f.StyleIndex != Style) continue;
    const TTabTable* tabs = GetTabManager()->GetTable(f.TabTable);
    if (!tabs || tabs->Count() == 0) return -1;
    return TabStopPosition(tabs->GetStop(tabs->Count() - 1));
  }
  return -1;
}

TEST_F(FirstHour, AnUpdatedContentsTakesTheWidthOfALandscapePage) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const fs::path dir = testsupport::TempDir("first-hour-landscape");
  const fs::path file = dir / "landscape.rtf";
  std::ofstream(file, std::ios::binary)
      << "{\\rtf1\\ansi\\paperw12240\\paperh15840\\margl1800\\margr1800 One\\par body\\par}";
  TDoc* doc = Open(file.string());
  ASSERT_NE(doc, nullptr);
  caretTo(*doc, 0, 1);
  applyStyleByName("Heading 1");
  caretTo(*doc, 0, 0);
  TCommandManager& m = CommandManager();
  {
    TNextDialog ok(pressOk);
    m.Execute(4600);
  }
  const std::int32_t toc1 = doc->Styles->IndexOfBuiltIn(19);
  ASSERT_GE(toc1, 0);
  ASSERT_EQ(entryTab(*doc, toc1), 12240 - 2 * 1800);
  // Landscape, then the contents updated with the caret in it.
  TPageParams landscape;
  std::memset(&landscape, 0, sizeof landscape);
  for (std::int32_t* v : {&landscape.PageWidth, &landscape.PageHeight, &landscape.LeftMargin, &landscape.RightMargin,
                          &landscape.TopMargin, &landscape.BottomMargin, &landscape.HeaderDistance,
                          &landscape.FooterDistance})
    *v = FormatUnset;
  landscape.Landscape = 1;
  TApplyToRecord whole{atWholeDocument, TFragment{}};
  doc->PerformOperation(okPageParams, {&landscape, &whole});
  ASSERT_EQ(doc->Sections->Get<TSection>(0)->PageParams.PageWidth, 15840);
  caretTo(*doc, 1, 1);
  ASSERT_TRUE(m.IsEnabled(4620)) << m.GetDisabledReasonText();
  m.Execute(4620);
  EXPECT_EQ(entryTab(*doc, toc1), 15840 - 2 * 1800);
}

}  // namespace
