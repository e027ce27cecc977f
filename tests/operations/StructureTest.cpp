/*
 * Runs single history steps on small documents and checks that undo and redo give back the text,
 * the lists of fields and sections, and the settings. A typical test builds paragraphs with Fill,
 * writes marks straight into a paragraph's content where it needs them, runs a step through record
 * or RunAsOperation, and then undoes it. A field or section placed by hand takes three things kept
 * in agreement: the content record, the object's id in doc.Refs and its entry in the document's
 * list. The last test goes through PerformOperation and the registered paragraph workers instead
 * of a step of its own.
 */
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "document/history/InsDel.h"
#include "document/history/StructSteps.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/Paragraphs.h"

using namespace edittest;

namespace {

// Sets the operation workers and document services back after each test, because both live outside
// the document and would carry over to the next.
class Structure : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
  }
};

template <typename T>
void record(TDoc& doc, T* step) {
  // The step runs by its own Redo before the operation takes it, so adding it records work already
  // done; UndoStep can then take it back.
  RunAsOperation(doc, [&] {
    step->Redo();
    doc.AddSubOperation(step);
  });
}

std::vector<std::string> texts(TDoc& doc) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < doc.GetParCount(); ++i) out.push_back(Text(doc, i));
  return out;
}

// Makes the paragraph end with a break of a new section.
TSection* addSectionBreak(TDoc& doc, std::int32_t par) {
  auto* section = new TSection(&doc);
  const std::int32_t id = doc.Refs.Add(section);
  TPar* p = doc.GetPar(par);
  p->NormalizeContent();
  const std::int32_t last = p->OffsetToStreamPos(p->GetLength() - 1);
  // The end mark's record is overwritten in place with the same size, so nothing around it moves.
  // Its code and value now name the new section, and the character text has to carry the matching
  // mark.
  TContentRecord r = ReadContentRecord(p->Content.Data, last);
  r.Code = ccSectionBreak;
  r.SetValue(id);
  std::memcpy(p->Content.Data + last, &r, sizeof r);
  p->EditCharText().Data[p->GetLength() - 1] = ctSectionBreak;
  p->Flags &= static_cast<std::uint16_t>(~ParNormalized);
  // Goes in ahead of the last section, which belongs to the text after all breaks. The breaks
  // therefore have to be added from the top of the document down for the list to follow the text.
  doc.Sections->InsertItem(doc.Sections->Count - 1, section);
  doc.SetFlag(mfSectionBoundsStale, true);
  return section;
}

}  // namespace

TEST_F(Structure, SortingRecordsSwapsOnceAndReplaysThem) {
  TDoc doc(false);
  Fill(doc, {"pear", "apple", "fig", "apple pie", "banana"});
  // The paragraphs from 0 to 4, both included, in rising order; a last argument of 1 further down
  // sorts them in falling order.
  record(doc, new TSortParsOperation(&doc, 0, 4, 0));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"apple", "apple pie", "banana", "fig", "pear"}));
  for (std::int32_t i = 0; i < doc.GetParCount(); ++i) EXPECT_EQ(doc.GetPar(i)->Index, i);
  doc.UndoStep(true);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"pear", "apple", "fig", "apple pie", "banana"}));
  doc.RedoStep();
  EXPECT_EQ(texts(doc)[0], "apple");
  record(doc, new TSortParsOperation(&doc, 0, 4, 1));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"pear", "fig", "banana", "apple pie", "apple"}));
}

TEST_F(Structure, SortingSortedParagraphsReportsNothing) {
  TDoc doc(false);
  Fill(doc, {"a", "b", "c"});
  auto* step = new TSortParsOperation(&doc, 0, 2, 0);
  doc.SetFlag(mfOutlineChanged, false);
  RunAsOperation(doc, [&] {
    step->Redo();
    doc.AddSubOperation(step);
  });
  EXPECT_FALSE(step->Changed());
  EXPECT_FALSE(doc.Flag(mfOutlineChanged));
}

TEST_F(Structure, SortingCellsKeepsTheCellEnds) {
  TDoc doc(false);
  Fill(doc, {"zeta", "alpha", "end"});
  // The first two paragraphs end with cell marks.
  for (std::int32_t par = 0; par < 2; ++par) {
    TPar* p = doc.GetPar(par);
    const std::int32_t at = p->OffsetToStreamPos(p->GetLength() - 1);
    TContentRecord r = ReadContentRecord(p->Content.Data, at);
    r.Code = ccCellEnd;
    r.SetValue(0);
    std::memcpy(p->Content.Data + at, &r, sizeof r);
    p->EditCharText().Data[p->GetLength() - 1] = ctCellEnd;
  }
  record(doc, new TSortParsOperation(&doc, 0, 1, 0));
  EXPECT_EQ(texts(doc)[0], "alpha");
  // The texts changed places but the marks still stand last: at index 5 after "alpha" and at 4
  // after "zeta".
  EXPECT_EQ(doc.GetPar(0)->CharText().Data[5], ctCellEnd);
  EXPECT_EQ(doc.GetPar(1)->CharText().Data[4], ctCellEnd);
}

TEST_F(Structure, MovingParagraphsAndBack) {
  TDoc doc(false);
  Fill(doc, {"0", "1", "2", "3", "4"});
  auto* move = new TMoveParsOperation(&doc);
  move->From = 0;
  move->Count = 2;
  // To is counted before the paragraphs leave: taking 0 and 1 to before paragraph 4 gives 2, 3, 0,
  // 1, 4.
  move->To = 4;
  record(doc, move);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"2", "3", "0", "1", "4"}));
  doc.UndoStep(true);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  doc.RedoStep();
  EXPECT_EQ(texts(doc)[2], "0");
  for (std::int32_t i = 0; i < doc.GetParCount(); ++i) EXPECT_EQ(doc.GetPar(i)->Index, i);
  // Moving between stories changes the story counts.
  auto* toNotes = new TMoveParsOperation(&doc);
  toNotes->From = 4;
  toNotes->Count = 1;
  // One past the last paragraph, so the text keeps its order and only the counts change, from 5
  // and 0 to 4 and 1.
  toNotes->To = 5;
  toNotes->StoryChange = 1;
  toNotes->FromStory = StoryMain;
  toNotes->ToStory = StoryFootnotes;
  record(doc, toNotes);
  EXPECT_EQ(doc.StoryParCounts[StoryMain], 4);
  EXPECT_EQ(doc.StoryParCounts[StoryFootnotes], 1);
  doc.UndoStep(true);
  EXPECT_EQ(doc.StoryParCounts[StoryMain], 5);
}

// A step told to take a field out where one of its marks is not: it changes
// nothing and says so, so that the text keeps no mark of a delisted field and
// no undo puts back a mark that never left.
TEST_F(Structure, RemovingAFieldWhoseMarkIsElsewhereChangesNothing) {
  // The field's real marks stand at offsets 2 and 4 of paragraph 0; each case is wrong in just one
  // of the two places.
  struct TCase {
    const char* name;
    std::int32_t startPar, startOffset, endPar, endOffset;
  } cases[] = {
      {"end one character early", 0, 2, 0, 3},
      {"start one character late", 0, 3, 0, 4},
      {"end in a paragraph past the last", 0, 2, 5, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc doc(false);
    Fill(doc, {"abcdef"});
    auto* mark = new TField(FieldKindBookmark);
    const std::int32_t markId = doc.Refs.Add(mark);
    TPar* p = doc.GetPar(0);
    p->NormalizeContent();
    // The later mark goes in first, so it does not shift the stream position of offset 2.
    InsertContentRecord(p->Content, p->OffsetToStreamPos(4), ccFieldEnd, markId);
    InsertContentRecord(p->Content, p->OffsetToStreamPos(2), ccFieldStart, markId);
    p->Flags &= static_cast<std::uint16_t>(~ParNormalized);
    doc.Fields->Add(mark);
    const auto before = Snapshot(doc);
    EXPECT_THROW(RunAsOperation(doc, unOperation, [&] {
                   auto* step = new TInsDelFieldOperation(&doc, 1, mark);
                   step->StartPar = c.startPar;
                   step->StartOffset = c.startOffset;
                   step->EndPar = c.endPar;
                   step->EndOffset = c.endOffset;
                   RunStep(doc, step);
                 }),
                 EQuilloraError);
    // The exception has to leave three things alone: the text, the field's place in the list and
    // the history.
    EXPECT_EQ(Snapshot(doc), before);
    EXPECT_TRUE(doc.Fields->ContainsItem(mark));
    EXPECT_FALSE(doc.CanUndo());
  }
}

// A step that took a field out frees it when the step goes, unless another
// step has put the field back in the text meanwhile: then the text keeps it.
TEST_F(Structure, AFieldPutBackByAnotherStepOutlivesTheStepThatTookItOut) {
  TDoc doc(false);
  Fill(doc, {"abcdef"});
  auto* mark = new TField(FieldKindBookmark);
  const std::int32_t markId = doc.Refs.Add(mark);
  auto place = [&](TInsDelFieldOperation& step) {
    step.StartPar = step.EndPar = 0;
    step.StartOffset = 2;
    step.EndOffset = 4;
  };
  // The second argument is 0 to put the field in and 1 to take it out. This step and the third
  // stand on the stack outside any operation; the middle one is on the heap so that it can be
  // freed at a chosen moment.
  TInsDelFieldOperation first(&doc, 0, mark);
  place(first);
  first.Redo();  // the marks go in
  auto* out = new TInsDelFieldOperation(&doc, 1, mark);
  place(*out);
  out->Redo();  // and out again
  ASSERT_FALSE(doc.Fields->ContainsItem(mark));
  TInsDelFieldOperation again(&doc, 0, mark);
  place(again);
  again.Redo();  // back in by another step
  ASSERT_TRUE(doc.Fields->ContainsItem(mark));
  // This step once took the field out, but the field is listed again, so freeing the step must
  // leave it alone; mark would dangle otherwise.
  delete out;
  EXPECT_EQ(doc.Refs.Get(markId), mark);
  EXPECT_TRUE(doc.Fields->ContainsItem(mark));
}

TEST_F(Structure, RemovingABookmarkPutsItsMarksBackInPlace) {
  TDoc doc(false);
  Fill(doc, {"abcdef"});
  auto* outer = new TField(FieldKindBookmark);
  auto* mark = new TField(FieldKindBookmark);
  const std::int32_t outerId = doc.Refs.Add(outer), markId = doc.Refs.Add(mark);
  // Two marks at offset 2: the outer end, then the bookmark's start; its end at 4.
  TPar* p = doc.GetPar(0);
  p->NormalizeContent();
  InsertContentRecord(p->Content, p->OffsetToStreamPos(4), ccFieldEnd, markId);
  // Each of the three marks inserted at offset 2 lands behind those already there, which gives the
  // outer start, the outer end and then the bookmark's start.
  InsertContentRecord(p->Content, p->OffsetToStreamPos(2), ccFieldStart, outerId);
  InsertContentRecord(p->Content, p->OffsetToStreamPos(2), ccFieldEnd, outerId);
  InsertContentRecord(p->Content, p->OffsetToStreamPos(2), ccFieldStart, markId);
  p->Flags &= static_cast<std::uint16_t>(~ParNormalized);
  doc.Fields->Add(outer);
  doc.Fields->Add(mark);
  const auto before = Snapshot(doc);
  auto* step = new TInsDelFieldOperation(&doc, 1, mark);
  step->StartPar = step->EndPar = 0;
  step->StartOffset = 2;
  step->EndOffset = 4;
  record(doc, step);
  // The outer start and end stand before the bookmark's start at offset 2, and no other mark
  // stands before its end at 4. An offset alone cannot tell apart places among marks that share
  // it, so the counts are needed to restore the order.
  EXPECT_EQ(step->StartMarksBefore, 2);
  EXPECT_EQ(step->EndMarksBefore, 0);
  EXPECT_FALSE(doc.Fields->ContainsItem(mark));
  // Shows that the snapshot sees the marks, without which the comparison after undo would prove
  // nothing.
  EXPECT_NE(Snapshot(doc), before);
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), before);
  EXPECT_TRUE(doc.Fields->ContainsItem(mark));
}

// An empty bookmark just before a note reference: with the bookmark's end
// gone, normalising would move the note's start ahead of the bookmark's
// start. Both marks leave and come back in one normal form, so undo puts
// them back in their order, the bookmark's end after its start.
TEST_F(Structure, AnEmptyBookmarkBeforeANoteComesBackInItsPlace) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard two{\\*\\bkmkstart m}{\\*\\bkmkend m}"
      "{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Note.}} end\\par}";
  TDoc doc(false);
  ASSERT_TRUE(edittest::LoadRtfText(doc, rtf));
  TField* bookmark = nullptr;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i)
    if (doc.Fields->Get<TField>(i)->Kind == FieldKindBookmark) bookmark = doc.Fields->Get<TField>(i);
  ASSERT_TRUE(bookmark);
  const std::string before = DumpDocument(doc, ddEditState);
  RunAsOperation(doc, [&] { doc.RemoveField(bookmark); });
  const std::string after = DumpDocument(doc, ddEditState);
  ASSERT_EQ(after.find("kind=1 type=0 instruction=\"m\""), std::string::npos);
  doc.UndoStep(true);
  EXPECT_EQ(DumpDocument(doc, ddEditState), before);
  doc.RedoStep();
  EXPECT_EQ(DumpDocument(doc, ddEditState), after);
}

TEST_F(Structure, DeletingAcrossASectionBreakPutsTheSectionBackInOrder) {
  TDoc doc(false);
  Fill(doc, {"one", "two", "three", "four"});
  // With breaks ending paragraphs 0 and 2, the three sections cover paragraph 0, paragraphs 1 to 2
  // and paragraph 3.
  TSection* first = addSectionBreak(doc, 0);
  TSection* second = addSectionBreak(doc, 2);
  TSection* last = doc.Sections->Get<TSection>(2);
  ASSERT_EQ(doc.GetSectionOfPar(1), second);
  EXPECT_EQ(doc.GetSectionOfPar(0), first);
  EXPECT_EQ(doc.GetSectionOfPar(3), last);
  const auto before = Snapshot(doc);
  // From offset 1 of "three" to offset 1 of "four": the range takes in the break that ends
  // paragraph 2, so its section leaves the list.
  RunAsOperation(doc, [&] { DeleteRange(doc, TFragment{{2, 1, 0, 0}, {3, 1, 0, 0}}, 0); });
  EXPECT_EQ(doc.Sections->Count, 2);
  EXPECT_FALSE(doc.Sections->ContainsItem(second));
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), before);
  ASSERT_EQ(doc.Sections->Count, 3);
  // The objects themselves are compared, so undo has to put back the same section in its old place
  // and not a copy.
  EXPECT_EQ(doc.Sections->Get<TSection>(0), first);
  EXPECT_EQ(doc.Sections->Get<TSection>(1), second);
  EXPECT_EQ(doc.GetSectionOfPar(1), second);
  EXPECT_EQ(second->FirstPar, 1);
  EXPECT_EQ(second->LastPar, 2);
}

TEST_F(Structure, SectionBreakKindAndPageNumbers) {
  TDoc doc(false);
  Fill(doc, {"one", "two", "three"});
  TSection* s = addSectionBreak(doc, 1);
  s->SectFormat.BreakKind = bkContinuous;
  auto* brk = new TChangeSectBreakOperation(&doc);
  brk->Par = 1;
  brk->Kind = bkNewPage;
  record(doc, brk);
  EXPECT_EQ(s->SectFormat.BreakKind, bkNewPage);
  doc.UndoStep(true);
  EXPECT_EQ(s->SectFormat.BreakKind, bkContinuous);
  TPageNumberValues v;
  v.Format = pnUpperRoman;
  v.Start = 5;
  // Paragraph 2 lies after the break, so the numbering goes to the last section; the one ending at
  // paragraph 1 keeps its start of -1.
  record(doc, new TFormatPageNumberOperation(&doc, v, TFragment{{2, 0, 0, 0}, {2, 0, 0, 0}}));
  TSection* lastSection = doc.Sections->Get<TSection>(1);
  EXPECT_EQ(lastSection->PageNumberFormat, pnUpperRoman);
  EXPECT_EQ(lastSection->PageNumberStart, 5);
  EXPECT_EQ(s->PageNumberStart, -1);
  doc.UndoStep(true);
  EXPECT_EQ(lastSection->PageNumberFormat, pnDecimal);
}

TEST_F(Structure, OneMarginOnlyAndOrientation) {
  TDoc doc(false);
  Fill(doc, {"text"});
  TSection* s = doc.Sections->Get<TSection>(0);
  const TPageParams original = s->PageParams;
  auto* margin = new TChangePageParamsOperation(&doc);
  margin->Mode = 0;
  TPageParams p = original;
  p.LeftMargin = 720;
  p.RightMargin = 99;  // not part of a left-margin change
  // The step gets a whole TPageParams as raw bytes, and Mode decides what is made of it.
  margin->Params.Append(&p, sizeof p);
  record(doc, margin);
  EXPECT_EQ(s->PageParams.LeftMargin, 720);
  EXPECT_EQ(s->PageParams.RightMargin, original.RightMargin);
  doc.UndoStep(true);
  EXPECT_EQ(std::memcmp(&s->PageParams, &original, sizeof original), 0);

  auto* landscape = new TChangePageParamsOperation(&doc);
  // Mode 6 turns the page: width and height change places and Landscape becomes 1, though the
  // parameters given are the original ones.
  landscape->Mode = 6;
  landscape->Params.Append(&original, sizeof original);
  record(doc, landscape);
  EXPECT_EQ(s->PageParams.PageWidth, original.PageHeight);
  EXPECT_EQ(s->PageParams.PageHeight, original.PageWidth);
  EXPECT_EQ(s->PageParams.Landscape, 1);
  doc.UndoStep(true);
  EXPECT_EQ(std::memcmp(&s->PageParams, &original, sizeof original), 0);
  doc.RedoStep();
  EXPECT_EQ(s->PageParams.Landscape, 1);
}

TEST_F(Structure, DocumentSettingExchanges) {
  TDoc doc(false);
  Fill(doc, {"text"});
  auto* lang = new TChangeDefLangOperation(&doc);
  lang->Language = 1036;
  record(doc, lang);
  EXPECT_EQ(doc.DocCharFormat.Language, 1036);
  auto* hyph = new TChangeHyphOptionsOperation(&doc);
  hyph->Hyphenation.Auto = 1;
  hyph->Hyphenation.Zone = 180;
  record(doc, hyph);
  EXPECT_EQ(doc.Hyphenation.Zone, 180);
  auto* sep = new TNoteSeparatorOperation(&doc);
  sep->Value = 0;
  record(doc, sep);
  EXPECT_EQ(doc.NoteSeparator, 0);
  doc.UndoAll();
  EXPECT_EQ(doc.DocCharFormat.Language, DefaultCharFormat.Language);
  EXPECT_EQ(doc.Hyphenation.Zone, 360);
  EXPECT_EQ(doc.NoteSeparator, 3);
}

TEST_F(Structure, FieldPropertiesAndInstruction) {
  TDoc doc(false);
  auto* f = new TField(FieldKindCode);
  // The field is owned by the document but has no marks in the text, as these steps touch just its
  // properties.
  doc.OwnedFields->Add(f);
  f->FieldType = ftPage;
  f->Instruction = u"PAGE";
  auto* edit = new TEditFieldOperation(&doc);
  edit->Field = f;
  edit->Instruction = u"PAGE \\* roman";
  record(doc, edit);
  auto* props = new TChangeFieldPropsOperation(&doc);
  props->Field = f;
  props->FieldType = ftNumPages;
  props->Instruction = u"NUMPAGES";
  record(doc, props);
  EXPECT_EQ(f->FieldType, ftNumPages);
  doc.UndoStep(true);
  EXPECT_EQ(f->Instruction, u"PAGE \\* roman");
  doc.UndoStep(true);
  EXPECT_EQ(f->Instruction, u"PAGE");
  EXPECT_EQ(f->FieldType, ftPage);
}

TEST_F(Structure, TableRowChangesStoreOnlyTheDifferences) {
  TDoc doc(false);
  Fill(doc, {"cell"});
  TTableRow a, b, newA, newB;
  a.Values[3] = 100;
  newA = a;
  newA.Values[3] = 200;
  newA.Values[2000] = 7;
  newB = b;
  TList rows, newRows;
  rows.Add(&a);
  rows.Add(&b);
  newRows.Add(&newA);
  newRows.Add(&newB);
  auto* step = new TFormatRowsOperation(&doc, rows, newRows, 0);
  // Row a differs at indexes 3 and 2000, which takes two pairs of 8 bytes, and 8 more go to the
  // row itself, 24 in all. Row b equals its new version and adds nothing.
  EXPECT_EQ(step->Diffs.Size, 2 * 8 + 8);  // two pairs, then k and the row
  record(doc, step);
  EXPECT_EQ(a.Values[3], 200);
  EXPECT_EQ(a.Values[2000], 7);
  EXPECT_EQ(a.LayoutStale, 1);
  doc.UndoStep(true);
  EXPECT_EQ(a.Values[3], 100);
  EXPECT_EQ(a.Values[2000], 0);
  doc.RedoStep();
  EXPECT_EQ(a.Values[3], 200);
}

TEST_F(Structure, SortingOffersToSelectDuplicates) {
  RegisterParagraphWorkers();
  // Static, since the lambda below captures nothing; it is set to 0 apart from its declaration
  // because it outlives a run of the test.
  static int asked;
  asked = 0;
  DocServices().AskOptionalMessage = [](std::int32_t number, const std::string&) {
    ++asked;
    // Yes to message 43 alone, so another question would be counted but refused.
    return number == 43;
  };
  TDoc doc(false);
  Fill(doc, {"b", "a", "b", "c", "a", "end"});
  std::int32_t first = 0, last = 4;
  std::uint8_t order = 0;
  doc.PerformOperation(okSortPars, {&first, &last, &order});
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"a", "a", "b", "b", "c", "end"}));
  EXPECT_EQ(asked, 1);
  // In "a", "a", "b", "b", "c" the second of each equal pair is selected, at paragraphs 1 and 3;
  // the first ones stay outside the selection.
  ASSERT_EQ(doc.Selection->GetCount(), 2);
  EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Par, 1);
  EXPECT_EQ(doc.Selection->GetItem(1)->StartPos.Par, 3);
  EXPECT_EQ(doc.GetOperation(0)->UndoName, unSortParagraphs);
  // Sorting again moves nothing: nothing recorded, nothing asked.
  doc.PerformOperation(okSortPars, {&first, &last, &order});
  EXPECT_EQ(doc.History->Count, 1);
  EXPECT_EQ(asked, 1);
}
