// History steps on laid-out documents: objects, table rows, moves, the tab
// cache, field texts of an edited header, and the pages the steps report.
#include <gtest/gtest.h>

#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/history/InsDel.h"
#include "document/history/Operation.h"
#include "document/history/StructSteps.h"
#include "document/model/Field.h"
#include "document/model/Tabs.h"
#include "codecs/images/PictureClasses.h"
#include "tests/document/layout/PageDocFixture.h"

namespace {

// Finds the first picture or object in a paragraph, or returns null. Content mixes text runs with
// fixed-size records that begin with a zero byte; the record holds an id, which the document's
// reference table turns into the object.
TDocObject* ObjectOf(TDoc& Doc, std::int32_t Par) {
  const TMemory& c = Doc.GetPar(Par)->Content;
  // The bound guarantees that a whole record can be read at pos. A shorter tail cannot hold an
  // object, so stopping there misses nothing.
  for (std::int32_t pos = 0; pos + ContentRecordSize <= c.Size;) {
    if (c.Data[pos] != 0) {
      // Text has to be skipped as a run: stepping through it by the record size could land in the
      // middle of the next record.
      pos = ContentRunEnd(c, pos);
      continue;
    }
    const TContentRecord r = ReadContentRecord(c.Data, pos);
    if (r.Code == ccPicture || r.Code == ccObject) return Doc.Refs.GetAs<TDocObject>(r.GetValue());
    pos += ContentRecordSize;
  }
  return nullptr;
}

}  // namespace

TEST(HistorySteps, ObjectFormatsExchangeAndRulesGetTheirPictureAgain) {
  RegisterCodecPictureFormats();
  TPageDoc d;
  const std::int32_t par = d.AddObject(1440, 200, false, 100);
  d.PaginateAll();
  TDocObject* rule = ObjectOf(d.doc, par);
  ASSERT_NE(rule, nullptr);
  TDocObjFormatParams wider;
  // Starts from a full copy, so the step differs from the object in width and fill color only.
  wider.Assign(*rule->Params);
  wider.Width = 2000;
  wider.SetProp(spFillColor, 0x0000FF);
  TFormatObjOperation step(&d.doc, rule, wider, par);
  step.Redo();
  EXPECT_EQ(rule->Params->Width, 2000);
  // Redo swaps the two sets of parameters. The step now holds the old width of 1440, which the
  // next Undo swaps back, so the calls must alternate.
  EXPECT_EQ(step.Params->Width, 1440);
  EXPECT_EQ(rule->Image->ImageKind, ikPng);  // the rule's picture is made again
  EXPECT_FALSE(rule->Image->ReadData().empty());
  step.Undo();
  EXPECT_EQ(rule->Params->Width, 1440);
  EXPECT_EQ(rule->Params->GetProp(spFillColor), 0xFFFFFF);
}

TEST(HistorySteps, ObjectPicturesExchangeAndCountAgain) {
  TPageDoc d;
  const std::int32_t par = d.AddObject(1440, 1440, false);
  d.PaginateAll();
  TDocObject* o = ObjectOf(d.doc, par);
  const std::uint8_t before[] = {1, 2, 3}, after[] = {4, 5};
  o->Image->StoreData({}, before, sizeof before);
  auto image = std::make_unique<TDocObjectImage>(o);
  image->StoreData({}, after, sizeof after);
  // The step takes over the new image; after Redo it holds the old one for Undo.
  TChangeObjImageOperation step(&d.doc, o, std::move(image), par);
  step.Redo();
  EXPECT_EQ(o->Image->ReadData(), (std::vector<std::uint8_t>{4, 5}));
  // The image now in the object must point back to it, and the object itself stays the same one,
  // listed once and under its id.
  EXPECT_EQ(o->Image->Object, o);
  EXPECT_EQ(d.doc.Objects->Count, 1);
  EXPECT_NE(d.doc.Refs.IdOf(o), 0);  // the content record still finds it
  step.Undo();
  EXPECT_EQ(o->Image->ReadData(), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(ObjectOf(d.doc, par), o);
}

TEST(HistorySteps, RemovedObjectsAreMarkedAndFreedWithTheStep) {
  TPageDoc d;
  d.AddText("before");
  const std::int32_t par = d.AddObject(1440, 1440, false, 0, "x");
  d.Ready();
  TDocObject* o = ObjectOf(d.doc, par);
  EXPECT_EQ(o->Deleted, 0);
  // Allocated with new because the test deletes the step itself and then looks at what went with
  // it.
  auto* step = new TInsDelOperation(&d.doc, 1);
  step->StartPar = step->EndPar = par;
  step->StartOffset = 0;
  // The object takes up one offset, so the range 0 to 1 covers it and nothing after it.
  step->EndOffset = 1;
  step->Story = StoryMain;
  step->Redo();
  EXPECT_EQ(o->Deleted, 1);
  EXPECT_EQ(d.doc.Objects->Count, 1);  // held by the step, still listed
  step->Undo();
  EXPECT_EQ(o->Deleted, 0);
  step->Redo();
  delete step;  // the step held the object: it goes with it
  EXPECT_EQ(d.doc.Objects->Count, 0);
}

// A preferred width of 5000 stands for the full base, here 4000. Row a starts with 5000 at a right
// edge of 3000, which do not match. Undo therefore does not just restore the old 5000 but works it
// out from the restored edge: 3000 * 5000 / 4000 = 3750.
TEST(HistorySteps, UndoingRowFormatsBringsPercentWidthsInLine) {
  TPageDoc d;
  d.AddText("x");
  d.Ready();
  TTableRow a, b, newA, newB;
  for (TTableRow* r : {&a, &b}) {
    r->Values[trCellCount] = 1;
    r->Values[trLeft] = 0;
    TableCellValue(*r, 0, tcRight) = 3000;
    r->Values[trPreferredWidth] = 5000;
    r->Values[trPercentWidth] = 4000;
  }
  b.Values[trPreferredWidth] = 0;  // no percentage of its own
  newA = a;
  newB = b;
  TableCellValue(newA, 0, tcRight) = 4000;
  TableCellValue(newB, 0, tcRight) = 4000;
  TList rows, newRows;
  // The lists hold pointers, so the step changes a and b in place and the checks can read them
  // directly.
  rows.Add(&a);
  rows.Add(&b);
  newRows.Add(&newA);
  newRows.Add(&newB);
  TFormatRowsOperation step(&d.doc, rows, newRows, 0);
  step.Redo();
  EXPECT_EQ(a.Values[trPreferredWidth], 5000);  // 4000 of a base of 4000
  step.Undo();
  EXPECT_EQ(GetTableCellRight(a, 0), 3000);
  EXPECT_EQ(a.Values[trPreferredWidth], 3750);  // 3000 of 4000
  // Zero means that the row has no percentage, and the recalculation must not give it one.
  EXPECT_EQ(b.Values[trPreferredWidth], 0);
}

// A field is tied to its paragraph twice: by the id in its start and end records, which move with
// the content, and by the paragraph numbers in its range, which the step has to adjust.
TEST(HistorySteps, MovedParagraphsTakeTheirFieldsAlong) {
  TPageDoc d;
  d.AddText("one");
  d.AddText("two");
  const std::int32_t third = d.AddText("three");
  auto field = std::make_unique<TField>(FieldKindCode);
  const std::int32_t id = d.doc.Refs.Add(field.get());
  TPar* p = d.doc.GetPar(third);
  // This also removes the paragraph mark, so one is appended again at the end.
  p->Content.SetSize(0);
  AppendContentRecord(p->Content, ccFieldStart, id);
  p->Content.AppendString("three");
  AppendContentRecord(p->Content, ccFieldEnd, id);
  AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
  // The content was written directly, so the character text derived from it is rebuilt before
  // offsets are used.
  p->RebuildCharText();
  field->Range.StartPos = {third, 0, 0, 0};
  // Offsets count characters and skip the field records, so "three" runs from 0 to 5.
  field->Range.EndPos = {third, 5, 0, 0};
  d.doc.Fields->Add(field.get());
  d.Ready();
  TMoveParsOperation step(&d.doc);
  step.From = third;
  step.Count = 1;
  step.To = 0;
  step.FixFields = 1;
  step.Redo();
  EXPECT_EQ(field->Range.StartPos.Par, 0);
  EXPECT_EQ(field->Range.EndPos.Offset, 5);
  step.Undo();
  EXPECT_EQ(field->Range.StartPos.Par, third);
  // Flags pushed during the move must all have been popped again.
  EXPECT_EQ(d.doc.FlagStackDepth, 0);
  // The field is declared after the document and so is destroyed before it. The document's
  // pointers to it have to go first.
  d.doc.Fields->Clear();
  d.doc.Refs.Remove(id);
}

TEST(HistorySteps, PageAndTabStepsForgetTheCachedTabTable) {
  TPageDoc d;
  d.AddText("x");
  d.Ready();
  TTabManager* tabs = GetTabManager();
  tabs->BuildTabs(-1, 0, 720);
  // Without a filled cache the check after Undo would prove nothing.
  ASSERT_NE(tabs->CachedTable, NoCachedTable);
  TChangePageParamsOperation page(&d.doc);
  MakeFragment(0, 0, 0, 0, page.Range);
  page.Mode = 0;
  // The step keeps the page parameters as raw bytes, so exactly one whole TPageParams is appended
  // for Undo to read.
  page.Params.Append(&d.Section(0)->PageParams, static_cast<std::int32_t>(sizeof(TPageParams)));
  page.Undo();
  EXPECT_EQ(tabs->CachedTable, NoCachedTable);
  // Fills the cache again, since the page step has just emptied it and the tab step would
  // otherwise have nothing to forget.
  tabs->BuildTabs(-1, 0, 720);
  TFormatTabsOperation tab(&d.doc, 720, FormatUnset, *d.doc.Selection);
  tab.Undo();
  EXPECT_EQ(tabs->CachedTable, NoCachedTable);
}

TEST(HistorySteps, OperationsKeepTheTextsOfAnEditedHeadersAutomaticFields) {
  TPageDoc d;
  d.AddText("body");
  const std::int32_t hfPar = d.AddText("Page 7 of x", {}, StoryHeadersFooters);
  auto hf = std::make_unique<TField>(FieldKindHeaderFooter);
  auto page = std::make_unique<TField>(FieldKindCode);
  auto other = std::make_unique<TField>(FieldKindCode);
  page->FieldType = ftPage;
  other->FieldType = 1;
  const std::int32_t pageId = d.doc.Refs.Add(page.get()), otherId = d.doc.Refs.Add(other.get());
  TPar* p = d.doc.GetPar(hfPar);
  p->Content.SetSize(0);
  p->Content.AppendString("Page ");
  AppendContentRecord(p->Content, ccFieldStart, pageId);
  p->Content.AppendString("7");
  AppendContentRecord(p->Content, ccFieldEnd, pageId);
  p->Content.AppendString(" of ");
  AppendContentRecord(p->Content, ccFieldStart, otherId);
  p->Content.AppendString("x");
  AppendContentRecord(p->Content, ccFieldEnd, otherId);
  AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
  p->RebuildCharText();
  // Offsets again leave out the records: "Page " ends at 5, "7" at 6, " of " at 10 and "x" at 11.
  MakeFragment(hfPar, 5, hfPar, 6, page->Range);
  MakeFragment(hfPar, 10, hfPar, 11, other->Range);
  MakeFragment(hfPar, 0, hfPar, 11, hf->Range);
  d.Ready();
  // Must be set before the operation is created, because the constructor collects the field texts
  // of the edited area.
  d.doc.EditedHeaderFooter = hf.get();
  TOperation op(&d.doc, unOperation);
  ASSERT_NE(op.FieldTextsBefore, nullptr);
  ASSERT_EQ(op.FieldTextsBefore->Count, 1);  // only the page number is automatic
  EXPECT_EQ(op.FieldTextsBefore->GetString(0), u"7");
  EXPECT_EQ(op.FieldTextsBefore->GetObject(0), page.get());
  // Restoring hands each text back to the field code, last first.
  static std::vector<std::u16string> restored;
  FieldServices().SetFieldResultText = [](TDoc&, TField&, const std::u16string& Text) { restored.push_back(Text); };
  // Then the automatic fields of the area are updated, unrecorded, with flag 95 up.
  static bool restoring = false;
  static TFieldTypeSet types;
  // Stands in for the update worker and notes the state during the call: the flag is down again
  // once RestoreFieldTexts returns, so it cannot be checked afterwards. The third argument points
  // to the set of field types.
  SetOperationWorker(okUpdateFields, [](TDoc& Doc, TOperationArgs& Args) {
    restoring = Doc.Flag(mfRestoringFieldTexts) && Doc.CurrentOperation == nullptr;
    types = *static_cast<const TFieldTypeSet*>(Args.Arg(2));
  });
  op.RestoreFieldTexts(op.FieldTextsBefore, hf.get());
  EXPECT_EQ(restored, std::vector<std::u16string>{u"7"});
  EXPECT_TRUE(restoring);
  EXPECT_EQ(types, AutomaticFieldTypes());
  EXPECT_FALSE(d.doc.Flag(mfRestoringFieldTexts));
  // Worker and callback are global. Left in place, they would also answer in later tests, and the
  // next one relies on there being no worker.
  SetOperationWorker(okUpdateFields, nullptr);
  FieldServices().SetFieldResultText = nullptr;
  d.doc.EditedHeaderFooter = nullptr;
}

// Without the field-update worker, undo and redo in an edited header give its
// page number for the edited page, whatever page was laid out last.
TEST(HistorySteps, RestoredHeaderFieldsShowTheEditedPage) {
  TPageDoc d;
  d.AddText("body");
  const std::int32_t hfPar = d.AddText("Page 7 end", {}, StoryHeadersFooters);
  auto hf = std::make_unique<TField>(FieldKindHeaderFooter);
  auto page = std::make_unique<TField>(FieldKindCode);
  page->FieldType = ftPage;
  page->Instruction = u"PAGE";
  const std::int32_t pageId = d.doc.Refs.Add(page.get());
  TPar* p = d.doc.GetPar(hfPar);
  p->Content.SetSize(0);
  p->Content.AppendString("Page ");
  AppendContentRecord(p->Content, ccFieldStart, pageId);
  p->Content.AppendString("7");
  AppendContentRecord(p->Content, ccFieldEnd, pageId);
  p->Content.AppendString(" end");
  AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
  p->RebuildCharText();
  MakeFragment(hfPar, 5, hfPar, 6, page->Range);
  // "Page 7 end" has ten characters, which makes 10 the end of the area.
  MakeFragment(hfPar, 0, hfPar, 10, hf->Range);
  d.doc.Fields->Add(page.get());
  d.Ready();
  d.doc.EditedHeaderFooter = hf.get();
  // Pages count from zero, so 11 must show as "Page 12". The 3 plays the page laid out last: it
  // must not appear in the text and must still be there afterwards.
  d.doc.EditedPage = 11;
  d.doc.FieldPageNumber = 3;
  TOperation op(&d.doc, unOperation);
  op.RestoreFieldTexts(op.FieldTextsBefore, hf.get());
  std::string text(d.doc.GetPar(hfPar)->CharText().View());
  // Drops the paragraph mark that ends the character text.
  text.pop_back();
  EXPECT_EQ(text, "Page 12 end");
  EXPECT_EQ(d.doc.FieldPageNumber, 3);
  d.doc.EditedHeaderFooter = nullptr;
  d.doc.Fields->Clear();
  d.doc.Refs.Remove(pageId);
}

// The paragraphs have 8 + 1 + 3 + 10 = 22 lines, so three pages are filled in part or in full. The
// reported page is the one before the paragraph's, because a change can pull text back across the
// page break, and it never goes below 0.
TEST(HistorySteps, ChangedParagraphsReportThePageBeforeTheirs) {
  TPageDoc d;  // ten lines a page
  const std::int32_t first = d.AddLines(8);
  const std::int32_t kept = d.AddLines(1, {1});  // kept with the next
  const std::int32_t next = d.AddLines(3);       // pages 0 and 1
  const std::int32_t later = d.AddLines(10);     // pages 1 and 2
  d.PaginateAll();
  ASSERT_GE(d.PageCount(), 3);
  TPostActions& pa = d.doc.GetPostActions();
  // Reset before each call, so that every result comes from a single noted paragraph.
  pa.Reset();
  d.doc.NotePostActionPar(later);
  EXPECT_EQ(pa.FirstChangedPage, PageOfParagraph(d.doc, later) - 1);
  pa.Reset();
  d.doc.NotePostActionPar(first);
  EXPECT_EQ(pa.FirstChangedPage, 0);
  // A paragraph kept with the next one moves with it: the earlier page counts.
  pa.Reset();
  const std::int32_t keptPage = PageOfParagraph(d.doc, kept);
  d.doc.NotePostActionPar(next);
  EXPECT_EQ(pa.FirstChangedPage, keptPage > 0 ? keptPage - 1 : 0);
  pa.Reset();
}
