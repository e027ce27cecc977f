// Page-dependent results with the field-update worker installed: headers and
// footers show each page's number and the final page count while pages are
// laid out and painted, outside the undo history and without changing the
// text; the pagination pass after growth; the refresh before printing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "tests/support/TestSupport.h"
#include "core/graphics/ServiceBitmap.h"
#include "document/layout/Layout.h"
#include "document/layout/PageSummary.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/paint/DocPaint.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/FieldResults.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"

using namespace edittest;

namespace {

class PageFieldResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    InstallFieldWorkers();
    RegisterFieldResultWorkers();
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
  }
};

const char* const footerDoc =
    "{\\footer \\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}"
    "\\par}"
    "\\pard One\\par\\pard\\page Two\\par\\pard\\page Three\\par";

std::vector<std::string> footers(TDoc& doc) {
  std::vector<std::string> out;
  for (const TPageSummary& p : SummarizePages(doc)) out.push_back(p.Footer);
  return out;
}

// The main text and the notes as the dump shows them.
std::string mainText(TDoc& doc) {
  const std::string all = DumpDocument(doc);
  return all.substr(0, all.find("story=headers-footers"));
}

}  // namespace

TEST_F(PageFieldResultsTest, FootersShowEachPageWhileLaidOutAndPainted) {
  TDoc doc(false);
  LoadRtfBody(doc, footerDoc);
  const std::string text = mainText(doc);
  EXPECT_EQ(footers(doc), (std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
  CreateServiceBitmaps();
  TServiceBitmap surface;
  for (std::int32_t page = 2; page >= 0; --page) EXPECT_TRUE(RenderPage(doc, page, 100, surface)) << page;
  // Painting left no undo step, and the pages and the text as they were.
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_EQ(doc.Pages->Count, 3);
  EXPECT_EQ(mainText(doc), text);
  EXPECT_EQ(footers(doc), (std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
}

TEST_F(PageFieldResultsTest, APageCountFooterFollowsGrowthAfterThePass) {
  TDoc doc(false);
  LoadRtfBody(doc, footerDoc);
  PaginateIfNeeded(doc);
  doc.SetFlag(mfChangedInOperation, false);
  // A page break typed in "One".
  doc.Caret = TTextPos{0, 2, 0, 0};
  TMemory pageBreak;
  pageBreak.AppendByte(12);
  std::uint16_t flags = 0;
  doc.PerformOperation(okInputText, {&pageBreak, &flags});
  PaginateIfNeeded(doc);
  ASSERT_EQ(doc.Pages->Count, 4);
  ASSERT_TRUE(doc.Flag(mfChangedInOperation));
  UpdatePageDependentFields(doc);
  EXPECT_EQ(doc.FieldPageCount, 4);
  EXPECT_FALSE(doc.Flag(mfChangedInOperation));
  EXPECT_TRUE(doc.Flag(mfLayoutComplete));
  EXPECT_EQ(footers(doc), (std::vector<std::string>{"Page 1 of 4", "Page 2 of 4", "Page 3 of 4", "Page 4 of 4"}));
}

TEST_F(PageFieldResultsTest, RefreshingUpdatesTheBodysFieldsAsOneStep) {
  TDoc doc(false);
  LoadRtfBody(doc,
          "\\pard Pages: {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}}, here {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}}"
          "\\par\\pard\\page end\\par");
  const std::string before = DumpDocument(doc);
  RefreshFields(doc, nullptr, nullptr);
  EXPECT_EQ(Text(doc, 0), "Pages: 2, here 1");
  ASSERT_TRUE(doc.CanUndo());
  const std::string after = DumpDocument(doc);
  doc.UndoStep(true);
  EXPECT_EQ(DumpDocument(doc), before);
  doc.RedoStep();
  EXPECT_EQ(DumpDocument(doc), after);
  // A document without fields is left alone.
  TDoc plain(false);
  LoadRtfBody(plain, "\\pard text\\par");
  RefreshFields(plain, nullptr, nullptr);
  EXPECT_FALSE(plain.CanUndo());
}

namespace {

const char* const headingStyles = "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}}";

std::vector<std::string> headers(TDoc& doc) {
  std::vector<std::string> out;
  for (const TPageSummary& p : SummarizePages(doc)) out.push_back(p.Header);
  return out;
}

void updateAll(TDoc& doc) {
  TFragment range;
  GetMainAndNotesRange(doc, range);
  TFieldTypeSet all;
  all.set();
  doc.PerformOperation(okUpdateFields, {nullptr, &range, &all});
}

}  // namespace

TEST_F(PageFieldResultsTest, StyleReferencesInTheTextTakeTheNearestParagraphOfTheStyle) {
  TDoc doc(false);
  LoadRtfBody(doc, std::string(headingStyles) +
                   "\\pard {\\field{\\*\\fldinst STYLEREF \"heading 1\"}{\\fldrslt x}}\\par"
                   "\\pard\\s1 Alpha\\par"
                   "\\pard\\s0 {\\field{\\*\\fldinst STYLEREF \"heading 1\"}{\\fldrslt x}}\\par"
                   "\\pard\\s1 Beta\\par"
                   "\\pard\\s0 {\\field{\\*\\fldinst STYLEREF \"Heading 1\" \\\\* Upper}{\\fldrslt x}}\\par"
                   "\\pard {\\field{\\*\\fldinst STYLEREF \"Nothing\"}{\\fldrslt x}}\\par"
                   "\\pard {\\field{\\*\\fldinst STYLEREF \"heading 2\"}{\\fldrslt x}}\\par"
                   "\\pard {\\field{\\*\\fldinst STYLEREF \"heading 1\" \\\\n}{\\fldrslt x}}\\par");
  const std::string before = DumpDocument(doc);
  updateAll(doc);
  EXPECT_EQ(Text(doc, 0), "Alpha");  // none before: the first one after
  EXPECT_EQ(Text(doc, 2), "Alpha");
  EXPECT_EQ(Text(doc, 4), "BETA");
  EXPECT_EQ(Text(doc, 5), "No paragraph with style \"Nothing\" could be found!");
  EXPECT_EQ(Text(doc, 6), "No paragraph with style \"heading 2\" could be found!");
  // \n: the nearest heading has no number.
  EXPECT_EQ(Text(doc, 7), "The closest paragraph with style \"heading 1\" does not include numbering!");
  doc.UndoStep(true);
  EXPECT_EQ(DumpDocument(doc), before);
}

TEST_F(PageFieldResultsTest, StyleReferencesInAHeaderFollowThePageTheyAreLaidOutFor) {
  TDoc doc(false);
  LoadRtfBody(doc, std::string(headingStyles) +
                   "{\\header \\pard On {\\field{\\*\\fldinst STYLEREF \"heading 1\"}{\\fldrslt x}}\\par}"
                   "\\pard intro\\par"
                   "\\pard\\pagebb\\s1 Beta\\par\\pard\\s0 text\\par"
                   "\\pard\\pagebb more\\par"
                   "\\pard\\pagebb\\s1 Delta\\par\\pard\\s0 end\\par");
  // Page 1 has none: the first after it; page 3 the last before it.
  EXPECT_EQ(headers(doc), (std::vector<std::string>{"On Beta", "On Beta", "On Beta", "On Delta"}));
}

TEST_F(PageFieldResultsTest, PageReferencesByPositionSayAboveBelowOrThePage) {
  TDoc doc(false);
  LoadRtfBody(doc,
          "{\\header \\pard {\\field{\\*\\fldinst PAGEREF far \\\\p}{\\fldrslt x}}\\par}"
          "\\pard {\\field{\\*\\fldinst PAGEREF mark \\\\p}{\\fldrslt x}}\\par"
          "\\pard {\\*\\bkmkstart mark}Here{\\*\\bkmkend mark} and {\\field{\\*\\fldinst PAGEREF mark \\\\p}{\\fldrslt x}}"
          "\\par"
          "\\pard {\\field{\\*\\fldinst PAGEREF mark \\\\p}{\\fldrslt x}}\\par"
          "\\pard {\\field{\\*\\fldinst PAGEREF far \\\\p}{\\fldrslt x}}\\par"
          "\\pard\\page two\\par\\pard\\page {\\*\\bkmkstart far}Far{\\*\\bkmkend far}\\par");
  updateAll(doc);
  EXPECT_EQ(Text(doc, 0), "below");
  EXPECT_EQ(Text(doc, 1), "Here and above");  // on the same line, after the bookmark
  EXPECT_EQ(Text(doc, 2), "above");
  EXPECT_EQ(Text(doc, 3), "on page 3");
  EXPECT_EQ(headers(doc), (std::vector<std::string>{"3", "3", "3"}));  // a header shows the number
}

TEST_F(PageFieldResultsTest, AHeaderFieldHoldingOtherMarksIsLeftAlone) {
  TDoc doc(false);
  // The first PAGE field's result holds an AUTHOR field.
  LoadRtfBody(doc,
          "{\\info{\\author Ann}}"
          "{\\header \\pard {\\field{\\*\\fldinst PAGE}{\\fldrslt 9{\\field{\\*\\fldinst AUTHOR}{\\fldrslt x}}}} "
          "{\\field{\\*\\fldinst PAGE}{\\fldrslt 9}}\\par}"
          "\\pard One\\par\\pard\\page Two\\par");
  EXPECT_EQ(headers(doc), (std::vector<std::string>{"9Ann 1", "9Ann 2"}));
}

TEST_F(PageFieldResultsTest, AnUpdateLaysThePagesOutFirstEvenInADraftView) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard One\\par\\pard\\page Two {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}}\\par"
               "\\pard\\page Three\\par");
  ClearPages(doc);
  doc.SwitchViewMode(vmDraft);
  updateAll(doc);
  EXPECT_EQ(Text(doc, 1), "\bTwo 2");  // after its page break
  EXPECT_EQ(doc.ViewMode, vmDraft);  // switched back
}

// A note reference with \f takes the look of the note's reference mark, even
// when its text is already right; without \f it keeps its own look. A style
// reference speaks the language of the paragraph it copies.
TEST_F(PageFieldResultsTest, ReferencesTakeTheLookAndLanguageOfWhatTheyShow) {
  TDoc doc(false);
  LoadRtfBody(doc, std::string(headingStyles) +
                   "\\pard\\s1\\lang1036 Chapitre\\par"
                   "\\pard\\s0\\lang1033 Text{\\*\\bkmkstart n}{\\super\\chftn}{\\*\\bkmkend n}"
                   "{\\footnote \\pard {\\super\\chftn} note\\par}\\par"
                   "\\pard {\\field{\\*\\fldinst NOTEREF n \\\\f}{\\fldrslt 1}} "
                   "{\\field{\\*\\fldinst NOTEREF n}{\\fldrslt 1}} "
                   "{\\field{\\*\\fldinst STYLEREF \"heading 1\"}{\\fldrslt x}}\\par");
  const std::string before = DumpDocument(doc);
  auto formatAt = [&](std::int32_t par, std::int32_t offset) {
    TCharFormat f;
    doc.GetRawCharFormatAt(par, offset, f);
    return f;
  };
  ASSERT_EQ(formatAt(1, 4).Script, 1) << "the reference mark is superscript";
  updateAll(doc);
  EXPECT_EQ(Text(doc, 2), "1 1 Chapitre");
  EXPECT_EQ(formatAt(2, 0).Script, 1);  // the same text, now superscript
  EXPECT_EQ(formatAt(2, 2).Script, 0);
  EXPECT_EQ(formatAt(2, 4).Language, 1036);
  EXPECT_EQ(formatAt(2, 3).Language, 1033);
  doc.UndoStep(true);
  // The paragraphs as they were (fields starting together may be listed in another order).
  auto paragraphs = [](const std::string& dump) { return dump.substr(0, dump.find("\nfields ")); };
  EXPECT_EQ(paragraphs(DumpDocument(doc)), paragraphs(before));
}

// A page reference to a bookmark whose line is not on a page yet shows "?"
// and asks for the pagination pass; it never shows another page's number.
TEST_F(PageFieldResultsTest, APageReferenceWithoutItsPageShowsAQuestionMark) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard {\\field{\\*\\fldinst PAGEREF far}{\\fldrslt x}}\\par"
               "\\pard\\page two\\par\\pard\\page {\\*\\bkmkstart far}Far{\\*\\bkmkend far}\\par");
  updateAll(doc);
  EXPECT_EQ(Text(doc, 0), "3");
  doc.UpdateFieldIndex();
  TField* ref = doc.Fields->Get<TField>(0);
  ASSERT_EQ(ref->FieldType, ftPageRef);
  // Only the first page laid out again.
  PaginateRange(doc, 0, 0);
  ASSERT_LT(doc.Pages->Count, 3);
  doc.SetFlag(mfChangedInOperation, false);
  EXPECT_EQ(ComputeFieldResult(doc, *ref), u"?");
  // The bookmark's paragraph keeps its lines from the earlier layout, on no page.
  ASSERT_GT(doc.GetPar(2)->GetLineCount(), 0);
  EXPECT_TRUE(doc.Flag(mfChangedInOperation));
}

// A note's own mark in its text with no mark field around it (a plain
// footnote character in RTF) shows the number of its reference: the page
// paints as it does with the number written as text in the same place.
TEST_F(PageFieldResultsTest, ANotesOwnMarkWithoutAFieldPaintsItsNumber) {
  const std::string fixture = testsupport::ReadFile(testsupport::SourceDir() / "tests/fixtures/docx/features.rtf");
  const std::string ownMark = "\\footnote\\pard\\s0{\\super\\chftn}";
  const std::size_t at = fixture.find(ownMark);
  ASSERT_NE(at, std::string::npos);
  std::string written = fixture;
  written.replace(at, ownMark.size(), "\\footnote\\pard\\s0{\\super 1}");
  CreateServiceBitmaps();
  auto render = [](const std::string& rtf, TServiceBitmap& surface) {
    TDoc doc(false);
    ASSERT_TRUE(LoadRtfText(doc, rtf));
    PaginateIfNeeded(doc);
    ASSERT_TRUE(RenderPage(doc, 0, 100, surface));
  };
  TServiceBitmap mark, text;
  render(fixture, mark);
  render(written, text);
  ASSERT_EQ(mark.Width, text.Width);
  ASSERT_EQ(mark.Height, text.Height);
  std::int32_t differing = 0;
  for (std::int32_t i = 0; i < mark.Width * mark.Height; ++i) differing += mark.Bits[i] != text.Bits[i];
  EXPECT_EQ(differing, 0);
}
