// Section formats and breaks, joining sections, document properties, note
// separators and note settings, each undone and redone to the same document.
#include <gtest/gtest.h>

#include "FormatTestSupport.h"
#include "document/history/FormatSteps.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "files/LoadDriver.h"
#include "operations/Formatting.h"
#include "operations/SectionOperations.h"

using namespace edittest;
using formattest::SplitIntoTwoSections;
using formattest::UndoesAndRedoes;

namespace {

class SectionOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    SetApplyStyleWorker(nullptr);
    DocServices() = TDocServices{};
    SectionServices() = TSectionServices{};
  }
};

TSection* section(TDoc& doc, std::int32_t i) { return doc.Sections->Get<TSection>(i); }

void loadSectionRtf(TDoc& doc, const std::string& body) {
  const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n" + body + "\n}\n";
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  doc.ClearUndoHistory();
}

// The text of the header or footer areas, in story order.
std::string headerTexts(TDoc& doc) {
  std::string out;
  for (std::int32_t p = doc.GetStoryFirstPar(StoryHeadersFooters); p >= 0 && p <= doc.GetStoryLastPar(StoryHeadersFooters);
       ++p)
    out += Text(doc, p) + "/";
  return out;
}

}  // namespace

TEST_F(SectionOperations, SectionFormatKeepsWhatItLeavesUnset) {
  struct Case {
    const char* Name;
    std::uint8_t Break;
    std::int32_t Columns;
    std::uint8_t WantBreak0, WantBreak1;
    std::int32_t WantColumns;
  };
  const Case cases[] = {
      {"break kind 255 keeps the breaks", 255, 2, bkEvenPage, bkNewPage, 2},
      {"a break kind for every section", bkContinuous, FormatUnset, bkContinuous, bkContinuous, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    Fill(doc, {"a", "b", "c", "d"});
    SplitIntoTwoSections(doc, 1);
    section(doc, 0)->SectFormat.BreakKind = bkEvenPage;
    TSectFormat f;
    f.BreakKind = c.Break;
    f.ColumnCount = c.Columns;
    TFragment r = Range(0, 0, 3, 1);
    EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okFormatSections, {&f, &r}); }));
    EXPECT_EQ(section(doc, 0)->SectFormat.BreakKind, c.WantBreak0);
    EXPECT_EQ(section(doc, 1)->SectFormat.BreakKind, c.WantBreak1);
    EXPECT_EQ(section(doc, 1)->SectFormat.ColumnCount, c.WantColumns);
    EXPECT_EQ(doc.GetOperation(0)->UndoName, unFormatSections);
  }
}

TEST_F(SectionOperations, BreakKindChangesOnlyWhenDifferent) {
  TDoc doc(false);
  Fill(doc, {"a", "b", "c"});
  SplitIntoTwoSections(doc, 1);
  std::int32_t par = 1;
  std::uint8_t kind = section(doc, 0)->SectFormat.BreakKind;
  doc.PerformOperation(okSectionBreak, {&par, &kind});
  EXPECT_EQ(doc.History->Count, 0);
  kind = bkOddPage;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okSectionBreak, {&par, &kind}); }));
  EXPECT_EQ(section(doc, 0)->SectFormat.BreakKind, bkOddPage);
  // A paragraph without a break changes nothing.
  par = 2;
  doc.PerformOperation(okSectionBreak, {&par, &kind});
  EXPECT_EQ(doc.History->Count, 1);
}

// The section after a break takes the settings of the one before it: one
// section less, as many paragraphs, the text kept.
TEST_F(SectionOperations, JoiningSectionsRemovesTheBreak) {
  TDoc doc(false);
  Fill(doc, {"one", "two", "three", "four"});
  SplitIntoTwoSections(doc, 1);
  section(doc, 0)->PageParams.LeftMargin = 2000;
  section(doc, 0)->SectFormat.ColumnCount = 3;
  TSection* target = section(doc, 1);
  TSection* source = section(doc, 0);
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okMergeSections, {target, source}); }));
  EXPECT_EQ(doc.Sections->Count, 1);
  EXPECT_EQ(doc.GetParCount(), 4);
  EXPECT_EQ(Text(doc, 1), "two");
  EXPECT_EQ(Text(doc, 2), "three");
  EXPECT_EQ(doc.GetPar(1)->GetSectionBreak(), nullptr);
  EXPECT_EQ(section(doc, 0)->PageParams.LeftMargin, 2000);
  EXPECT_EQ(section(doc, 0)->SectFormat.ColumnCount, 3);
}

// Both sections with headers of their own: the joined section shows the
// source's header, and no header text is lost or moved.
TEST_F(SectionOperations, JoiningSectionsKeepsTheirHeaderTexts) {
  TDoc doc(false);
  loadSectionRtf(doc, "\\pard one{\\header\\pard Head A\\par}\\par\\sect\\sectd{\\header\\pard Head B\\par}\\pard two\\par");
  doc.UpdateSectionBounds();
  ASSERT_EQ(doc.Sections->Count, 2);
  const auto links = section(doc, 0)->HeadersFooters;
  const std::string texts = headerTexts(doc);
  TSection* target = section(doc, 1);
  TSection* source = section(doc, 0);
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okMergeSections, {target, source}); }));
  doc.UpdateSectionBounds();
  ASSERT_EQ(doc.Sections->Count, 1);
  EXPECT_EQ(section(doc, 0)->HeadersFooters, links);
  EXPECT_EQ(headerTexts(doc), texts);
}

TEST_F(SectionOperations, PropertiesSeparatorsAndHeaderLinks) {
  TDoc doc(false);
  Fill(doc, {"a"});
  TDocProps props = doc.Props;
  props.Title = u"Report";
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okDocProps, {&props}); }));
  EXPECT_EQ(doc.Props.Title, u"Report");
  EXPECT_EQ(doc.GetOperation(0)->UndoName, unDocProps);
  std::uint8_t separators = doc.NoteSeparator;
  doc.PerformOperation(okNoteSeparator, {&separators});
  EXPECT_EQ(doc.History->Count, 1);
  separators = 1;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okNoteSeparator, {&separators}); }));
  EXPECT_EQ(doc.NoteSeparator, 1);
  EXPECT_EQ(doc.GetOperation(1)->UndoName, unFormatSections);
  // Header links change inside an operation of the caller's.
  auto* header = new TField(FieldKindHeaderFooter);
  doc.Refs.Add(header);
  doc.OwnedFields->Add(header);  // not in the text: the document keeps it
  std::array<TField*, HeaderFooterCount> links{};
  links[hfOddHeader] = header;
  auto* op = new TOperation(&doc, unHeaderFooter);
  doc.BeginOperation(op);
  SetSectionHeaders(doc, section(doc, 0), links);
  doc.EndOperation();
  doc.CommitOperation(op);
  EXPECT_EQ(section(doc, 0)->HeadersFooters[hfOddHeader], header);
  doc.UndoStep(true);
  EXPECT_EQ(section(doc, 0)->HeadersFooters[hfOddHeader], nullptr);
  doc.RedoStep();
  EXPECT_EQ(section(doc, 0)->HeadersFooters[hfOddHeader], header);
}

// Note settings through the section settings' service: a change is
// recorded, the same settings again are not; a new reference format
// reaches the note references.
TEST_F(SectionOperations, NoteSettingsAndReferenceFormats) {
  TDoc doc(false);
  Fill(doc, {"text", "more"});
  auto* ref = new TField(FieldKindNoteReference);
  auto* note = new TField(FieldKindNoteText);
  ref->NoteText = note;
  note->Reference = ref;
  const std::int32_t refId = doc.Refs.Add(ref);
  doc.Refs.Add(note);
  doc.OwnedFields->Add(note);  // its text is not in the document: the document keeps it
  {
    TMemory m;
    AppendContentRecord(m, ccFieldStart, refId);
    m.AppendString("1");
    AppendContentRecord(m, ccFieldEnd, refId);
    TDoc::BeginBusy(&doc);
    doc.BeginOperation(nullptr);
    InsertContentAt(doc, m, TTextPos{0, 4, 0, 0}, 0);
    doc.EndOperation();
    TDoc::EndBusy();
    doc.PostActions[0].Reset();
  }
  ASSERT_NE(SectionServices().FormatNoteSettings, nullptr);

  TSectionSettings settings;
  settings.Footnotes = section(doc, 0)->FootnoteSettings;
  settings.Endnotes = section(doc, 0)->EndnoteSettings;
  TFragment r = Range(0, 0, 1, 1);
  auto run = [&](const TCharFormat& footRef) {
    auto* op = new TOperation(&doc, unFormatSections);
    doc.BeginOperation(op);
    FormatNotes(doc, settings.Footnotes, settings.Endnotes, footRef, doc.EndnoteRefFormat, r);
    doc.EndOperation();
    if (op->IsEmpty()) {
      delete op;
    } else {
      doc.CommitOperation(op);
    }
  };
  run(doc.FootnoteRefFormat);
  EXPECT_EQ(doc.History->Count, 0);
  settings.Footnotes.NumberingStyle = nnUpperRoman;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { run(doc.FootnoteRefFormat); }));
  EXPECT_EQ(section(doc, 0)->FootnoteSettings.NumberingStyle, nnUpperRoman);
  TCharFormat raised = UnsetCharFormat;
  raised.Script = 1;
  raised.Bold = 1;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { run(raised); }));
  TCharFormat at;
  doc.GetRawCharFormatAt(0, 4, at);
  EXPECT_EQ(at.Bold, 1);
  doc.GetRawCharFormatAt(0, 2, at);
  EXPECT_EQ(at.Bold, 0);
  EXPECT_TRUE(CharFormatsEqual(doc.FootnoteRefFormat, raised));
}

// "Same as Previous" in the second section: on, its own header goes (text
// and link) and the first section's shows; off again, it gets a copy of
// that header of its own.
TEST_F(SectionOperations, SameAsPreviousOnAndOff) {
  TDoc doc(false);
  loadSectionRtf(doc, "\\pard one{\\header\\pard Head A\\par}\\par\\sect\\sectd{\\header\\pard Head B\\par}\\pard two\\par");
  doc.UpdateSectionBounds();
  ASSERT_EQ(doc.Sections->Count, 2);
  TField* a = section(doc, 0)->HeadersFooters[hfOddHeader];
  TField* b = section(doc, 1)->HeadersFooters[hfOddHeader];
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  PaginateRange(doc, 0, 0x7FFFFFFF);
  doc.EditedPage = doc.Pages->Count - 1;
  ASSERT_EQ(doc.GetSectionOfPage(doc.EditedPage), section(doc, 1));
  doc.EditedHeaderFooter = b;

  // Editing goes on in the header shown (an undo ends it: that one is no longer shown).
  TObject* editing = nullptr;
  auto toggle = [&] {
    doc.PerformOperation(okSameAsPrevious, {nullptr});
    editing = doc.EditedHeaderFooter;
  };
  EXPECT_TRUE(UndoesAndRedoes(doc, toggle));
  EXPECT_EQ(section(doc, 1)->HeadersFooters[hfOddHeader], nullptr);
  EXPECT_EQ(editing, a);
  EXPECT_EQ(headerTexts(doc).find("Head B"), std::string::npos) << headerTexts(doc);
  EXPECT_EQ(doc.GetOperation(doc.HistoryIndex)->UndoName, unSameAsPrevious);

  doc.EditedHeaderFooter = a;
  EXPECT_TRUE(UndoesAndRedoes(doc, toggle));
  TField* copy = section(doc, 1)->HeadersFooters[hfOddHeader];
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, a);
  EXPECT_EQ(editing, copy);
  EXPECT_EQ(section(doc, 0)->HeadersFooters[hfOddHeader], a);
  EXPECT_EQ(Text(doc, copy->Range.StartPos.Par), "Head A");
  EXPECT_EQ(Text(doc, a->Range.StartPos.Par), "Head A");
}

// "Same as Previous" in a section that links the same header story as the
// section before (as some files' readers give it): the link goes, the text
// the section before shows stays.
TEST_F(SectionOperations, SameAsPreviousOnASharedHeaderKeepsItsText) {
  TDoc doc(false);
  loadSectionRtf(doc, "\\pard one{\\header\\pard Head A\\par}\\par\\sect\\sectd\\pard two\\par");
  doc.UpdateSectionBounds();
  ASSERT_EQ(doc.Sections->Count, 2);
  TField* a = section(doc, 0)->HeadersFooters[hfOddHeader];
  ASSERT_NE(a, nullptr);
  section(doc, 1)->HeadersFooters[hfOddHeader] = a;
  PaginateRange(doc, 0, 0x7FFFFFFF);
  doc.EditedPage = doc.Pages->Count - 1;
  ASSERT_EQ(doc.GetSectionOfPage(doc.EditedPage), section(doc, 1));
  doc.EditedHeaderFooter = a;
  TObject* editing = nullptr;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] {
    doc.PerformOperation(okSameAsPrevious, {nullptr});
    editing = doc.EditedHeaderFooter;
  }));
  EXPECT_EQ(section(doc, 1)->HeadersFooters[hfOddHeader], nullptr);
  EXPECT_EQ(section(doc, 0)->HeadersFooters[hfOddHeader], a);
  EXPECT_EQ(Text(doc, a->Range.StartPos.Par), "Head A");
  EXPECT_EQ(editing, a);
}

// A footnote belongs to the section of its reference (every paragraph of it),
// an endnote too unless the endnotes are gathered at the end of the
// document; in the draft views notes stand for the end of the main text.
// The header being edited belongs to the section of the page it is edited
// on, and the caret's page parameters are that section's.
TEST_F(SectionOperations, NotesAndTheEditedHeaderBelongToTheirOwnSection) {
  TDoc doc(false);
  loadSectionRtf(doc,
                 "\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240{\\header\\pard Head A\\par}"
                 "\\pard one{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Note one\\par}}"
                 "{\\super\\chftn{\\footnote\\ftnalt\\pard{\\super\\chftn} End one\\par}}\\par"
                 "\\sect\\sectd\\pgwsxn12240\\pghsxn15840{\\header\\pard Head B\\par}"
                 "\\pard two{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Note two\\par\\pard more\\par}}\\par"
                 "\\sect\\sectd\\pgwsxn12240\\pghsxn15840\\pard three\\par");
  doc.UpdateSectionBounds();
  ASSERT_EQ(doc.Sections->Count, 3);
  auto parOf = [&](std::int32_t story, const std::string& text) {
    for (std::int32_t p = doc.GetStoryFirstPar(story); p >= 0 && p <= doc.GetStoryLastPar(story); ++p)
      if (Text(doc, p).find(text) != std::string::npos) return p;
    ADD_FAILURE() << "no paragraph " << text;
    return std::int32_t{0};
  };
  const std::int32_t noteOne = parOf(StoryFootnotes, "Note one"), noteTwo = parOf(StoryFootnotes, "Note two"),
                     more = parOf(StoryFootnotes, "more"), endOne = parOf(StoryEndnotes, "End one");
  EXPECT_EQ(doc.GetSectionOfPar(noteOne), section(doc, 0));
  EXPECT_EQ(doc.GetSectionOfPar(noteTwo), section(doc, 1));
  EXPECT_EQ(doc.GetSectionOfPar(more), section(doc, 1));
  section(doc, 2)->EndnoteSettings.Position = 3;
  EXPECT_EQ(doc.GetSectionOfPar(endOne), section(doc, 2));
  section(doc, 2)->EndnoteSettings.Position = 0;
  EXPECT_EQ(doc.GetSectionOfPar(endOne), section(doc, 0));
  doc.ViewMode = vmDraft;
  EXPECT_EQ(doc.GetSectionOfPar(noteOne), section(doc, 2));
  doc.ViewMode = vmPrintLayout;

  TField* a = section(doc, 0)->HeadersFooters[hfOddHeader];
  ASSERT_NE(a, nullptr);
  PaginateRange(doc, 0, 0x7FFFFFFF);
  doc.EditedPage = 0;
  ASSERT_EQ(doc.GetSectionOfPage(0), section(doc, 0));
  doc.EditedHeaderFooter = a;
  doc.Caret = TTextPos{a->Range.StartPos.Par, 1, 0, 0};
  EXPECT_EQ(doc.GetSectionOfPar(doc.Caret.Par), section(doc, 0));
  TPageParams params{};
  doc.GetCaretPageParams(params);
  EXPECT_EQ(params.PageWidth, 15840);
  EXPECT_EQ(params.Landscape, 1);
  doc.EditedHeaderFooter = nullptr;
}
