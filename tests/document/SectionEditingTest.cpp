// Section settings as one operation, header and footer editing, page numbers.
#include <gtest/gtest.h>

#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/history/StructSteps.h"
#include "document/model/DocServices.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "tests/document/layout/PageDocFixture.h"

namespace {

// A document with a view but no window, so that operations are kept.
struct TShownPageDoc : TPageDoc {
  TShownPageDoc() {
    doc.SetFlag(mfHidden, false);
    doc.SetFlag(mfNoView, false);
  }
  ~TShownPageDoc() {
    doc.SetFlag(mfHidden, true);
    doc.SetFlag(mfNoView, true);
  }
};

struct TWorkers : ::testing::Test {
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    SectionServices() = TSectionServices{};
    DocServices() = TDocServices{};
  }
};

// What the fake workers were asked.
std::vector<TFragment> ranges;
std::vector<std::pair<std::int32_t, std::uint8_t>> breaks;

// A step that changes the section format of the sections a range touches.
void formatSectionsWorker(TDoc& Doc, TOperationArgs& Args) {
  const auto* format = static_cast<const TSectFormat*>(Args.Arg(0));
  const auto* range = static_cast<const TFragment*>(Args.Arg(1));
  ranges.push_back(*range);
  auto* step = new TFormatSectOperation(&Doc, *format, *range);
  step->Redo();
  Doc.AddSubOperation(step);
}

void pageWorker(TDoc&, TOperationArgs& Args) {
  ranges.push_back(static_cast<const TApplyToRecord*>(Args.Arg(1))->Range);
}

void breakWorker(TDoc&, TOperationArgs& Args) {
  breaks.emplace_back(Args.Int(0), Args.Byte(1));
}

void failingWorker(TDoc& Doc, TOperationArgs& Args) {
  formatSectionsWorker(Doc, Args);
  throw EQuilloraError("no");
}

}  // namespace

TEST(SectionRanges, ExpandingToWholeSections) {
  TPageDoc d;
  d.Section(0)->SectFormat.BreakKind = bkContinuous;
  d.AddText("a");
  d.AddSectionEnd("b", d.Section(0));
  TSection* s1 = d.AddSection(bkNewPage);
  d.AddText("c");
  d.AddSectionEnd("d", s1);
  d.AddSection(bkNewPage);
  d.AddText("e");
  d.Ready();
  TFragment in, out;
  // In the second section: its page section starts with the first.
  MakeFragment(2, 0, 2, 1, in);
  ExpandToSections(d.doc, in, out);
  EXPECT_EQ(out.StartPos.Par, 0);
  EXPECT_EQ(out.EndPos.Par, 3);
  EXPECT_EQ(out.EndPos.Offset, d.doc.GetPar(3)->GetLength());
  // In the first: it runs on through the section after its continuous break.
  MakeFragment(0, 0, 0, 1, in);
  ExpandToSections(d.doc, in, out);
  EXPECT_EQ(out.EndPos.Par, 3);
  // In the last.
  MakeFragment(4, 0, 4, 1, in);
  ExpandToSections(d.doc, in, out);
  EXPECT_EQ(out.StartPos.Par, 4);
  EXPECT_EQ(out.EndPos.Par, 4);
}

TEST_F(TWorkers, SectionSettingsAreOneOperation) {
  TShownPageDoc d;
  d.Section(0)->SectFormat.BreakKind = bkContinuous;
  d.AddText("a");
  d.AddSectionEnd("b", d.Section(0));
  TSection* s1 = d.AddSection(bkNewPage);
  d.AddText("c");
  d.PaginateAll();
  ranges.clear();
  breaks.clear();
  SetOperationWorker(okFormatSections, formatSectionsWorker);
  SetOperationWorker(okPageParams, pageWorker);
  SetOperationWorker(okSectionBreak, breakWorker);
  TSectionSettings settings;
  settings.Sect.ColumnCount = 2;
  // Columns for the whole document: one range, one undo step.
  EXPECT_TRUE(d.doc.ApplySectionSettings(atWholeDocument, nullptr, settings, sskColumns));
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].StartPos.Par, 0);
  EXPECT_EQ(ranges[0].EndPos.Par, 2);
  EXPECT_EQ(s1->SectFormat.ColumnCount, 2);
  EXPECT_EQ(d.doc.GetOperation(d.doc.HistoryIndex)->UndoName, unFormatSections);
  d.doc.UndoStep(true);
  EXPECT_EQ(s1->SectFormat.ColumnCount, 1);
  // Page settings for the caret's section: the continuous break before it starts a page.
  ranges.clear();
  d.doc.Caret = TTextPos{2, 0, 0, 0};
  EXPECT_FALSE(d.doc.ApplySectionSettings(atThisSection, nullptr, settings, sskPage));  // nothing recorded
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].StartPos.Par, 2);
  ASSERT_EQ(breaks.size(), 1u);
  EXPECT_EQ(breaks[0].first, 1);
  EXPECT_EQ(breaks[0].second, bkNewPage);
  // A failing worker leaves nothing behind.
  SetOperationWorker(okFormatSections, failingWorker);
  const std::int32_t history = d.doc.HistoryIndex;
  EXPECT_THROW(d.doc.ApplySectionSettings(atWholeDocument, nullptr, settings, sskColumns), EQuilloraError);
  EXPECT_EQ(s1->SectFormat.ColumnCount, 1);
  EXPECT_EQ(d.doc.HistoryIndex, history);
  EXPECT_EQ(TDoc::BusyLevel(), 0);
  EXPECT_EQ(d.doc.CurrentOperation, nullptr);
  // Without the note settings service nothing is applied.
  EXPECT_THROW(d.doc.ApplySectionSettings(atWholeDocument, nullptr, settings, sskNotes), EOperationUnavailable);
}

TEST_F(TWorkers, EditingHeadersAndFootersMakesThemAndGoesBack) {
  TShownPageDoc d;
  d.AddLines(15);
  d.PaginateAll();
  ASSERT_EQ(d.PageCount(), 2);
  d.doc.Caret = TTextPos{0, 25, 0, 0};
  TSection* s = d.Section(0);
  d.doc.ToggleHeaderFooterEditing(nullptr, 0, TTextPos{NoIndex, 0, 0, 0});
  // Six headers and footers, one undo step.
  for (int slot = 0; slot < HeaderFooterCount; ++slot) EXPECT_NE(s->HeadersFooters[static_cast<std::size_t>(slot)], nullptr);
  EXPECT_EQ(d.doc.StoryParCounts[StoryHeadersFooters], 6);
  ASSERT_GE(d.doc.HistoryIndex, 0);
  EXPECT_EQ(d.doc.GetOperation(d.doc.HistoryIndex)->UndoName, unHeaderFooter);
  // The caret's page's header is edited, the caret in it.
  auto* edited = dynamic_cast<TField*>(d.doc.EditedHeaderFooter);
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited, d.Page(0)->HeaderField);
  EXPECT_EQ(d.doc.EditedPage, 0);
  EXPECT_EQ(d.doc.Caret.Par, edited->Range.StartPos.Par);
  EXPECT_EQ(d.doc.GetStoryOfPar(d.doc.Caret.Par), StoryHeadersFooters);
  EXPECT_EQ(d.doc.FlagStackDepth, 0);
  // The page of the edited header is gone: editing ends.
  d.doc.EditedPage = 7;
  d.doc.RefreshEditedHeaderFooter();
  EXPECT_EQ(d.doc.EditedHeaderFooter, nullptr);
  // Editing again needs no new headers; the area's page fields are computed for its page.
  static std::int32_t pageNumber = 0;
  SetOperationWorker(okUpdateFields, [](TDoc& Doc, TOperationArgs&) { pageNumber = Doc.FieldPageNumber; });
  d.doc.EditHeaderFooter(d.Page(1)->FooterField, 1);
  EXPECT_EQ(d.doc.EditedHeaderFooter, d.Page(1)->FooterField);
  EXPECT_EQ(pageNumber, 2);
  // Leaving puts the caret back.
  d.doc.HeaderFooterCaret = TTextPos{0, 25, 0, 0};
  d.doc.ToggleHeaderFooterEditing(nullptr, 0, TTextPos{NoIndex, 0, 0, 0});
  EXPECT_EQ(d.doc.EditedHeaderFooter, nullptr);
  EXPECT_EQ(d.doc.Caret.Par, 0);
  EXPECT_EQ(d.doc.Caret.Offset, 25);
  // Undoing the operation takes the headers away again.
  d.doc.UndoStep(true);
  EXPECT_EQ(s->HeadersFooters[hfOddHeader], nullptr);
  EXPECT_EQ(d.doc.StoryParCounts[StoryHeadersFooters], 0);
}

TEST_F(TWorkers, PageNumbersStopAtHeadersWithText) {
  TShownPageDoc d;
  d.AddLines(3);
  d.PaginateAll();
  static TPageNumberOptions chosen;
  chosen = TPageNumberOptions{};
  chosen.Position = 0;
  chosen.Alignment = pnaInside;
  chosen.ShowOnFirstPage = false;
  SectionServices().PageNumbersDialog = [](TDoc&, TPageNumberOptions& O) {
    O = chosen;
    return true;
  };
  static std::vector<std::pair<TField*, std::int32_t>> numbered;
  numbered.clear();
  SectionServices().InsertPageNumberField = [](TDoc&, TField& Area, std::int32_t Alignment) {
    numbered.emplace_back(&Area, Alignment);
  };
  d.doc.InsertPageNumbers();
  TSection* s = d.Section(0);
  // Headers made, facing pages and a title page set, the two header slots numbered in mirrored order.
  EXPECT_NE(s->HeadersFooters[hfOddHeader], nullptr);
  EXPECT_EQ(s->PageParams.FacingPages, 1);
  EXPECT_EQ(s->PageParams.TitlePage, 1);
  ASSERT_EQ(numbered.size(), 2u);
  for (const auto& [area, alignment] : numbered)
    EXPECT_EQ(alignment, area == s->HeadersFooters[hfOddHeader] ? pnaLeft : pnaRight);
  EXPECT_EQ(d.doc.GetOperation(d.doc.HistoryIndex)->UndoName, unPageNumbers);
  // A header holding text stops the command with a message.
  TField* header = s->HeadersFooters[hfEvenHeader];
  TPar* p = d.doc.GetPar(header->Range.StartPos.Par);
  p->Content.SetSize(0);
  AppendContentRecord(p->Content, ccFieldStart, d.doc.Refs.IdOf(header));
  p->Content.AppendString("Title");
  AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
  AppendContentRecord(p->Content, ccFieldEnd, d.doc.Refs.IdOf(header));
  p->RebuildCharText();
  EXPECT_TRUE(HeaderFooterHasText(d.doc, *header));
  numbered.clear();
  MessagesSuppressed = true;
  d.doc.InsertPageNumbers();
  MessagesSuppressed = false;
  EXPECT_TRUE(numbered.empty());
}
