/*
 * Runs formatting changes against small in-memory documents and checks the result, usually through
 * Undo and Redo as well. Most tests send a change through PerformOperation, which finds its worker
 * in a global table, so the fixture has to fill that table first. Tests of single undo steps build
 * the operation by hand in a fixed order: BeginOperation, prepare the step, call its Redo to make
 * the change, AddSubOperation, EndOperation, CommitOperation. After that UndoStep and RedoStep
 * replay the steps. Arguments travel as untyped pointers whose number and order depend on the
 * operation kind.
 */
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "core/text/FontManager.h"
#include "document/history/FormatSteps.h"
#include "document/model/AutoList.h"
#include "document/model/DocServices.h"
#include "document/model/Styles.h"
#include "files/SaveDriver.h"
#include "operations/Formatting.h"

using namespace edittest;

namespace {

// Registers the editing and formatting workers before each test and empties the process-wide
// tables afterwards, so that one test's workers and callbacks do not reach the next.
class Formatting : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
  }
  void TearDown() override {
    // Clears the slot of every operation kind, whether or not SetUp filled it.
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    // The style worker is set through its own function, so the loop above does not reach it.
    SetApplyStyleWorker(nullptr);
    DocServices() = TDocServices{};
  }
};

// Appends a style to the list and returns it, so that a test can still set its formats. basedOn is
// an index into the same list, with -1 for a style without a base. The new style's index is the
// list's Count() - 1.
TStyle* addStyle(TStyleList& list, const std::string& name, std::int32_t basedOn) {
  auto* s = new TStyle(&list);
  s->Name = s->DisplayName = name;
  s->BasedOn = basedOn;
  list.Add(s);
  return s;
}

// Changes one character field over r through the dispatcher. Starting from UnsetCharFormat means
// that only this field is asked to change. The selection slot is null, so the range slot decides
// what is formatted, and flags stay 0.
void applyChar(TDoc& doc, const TFragment& r, int field, std::int32_t value) {
  TCharFormat f = UnsetCharFormat;
  f.Field(field) = value;
  std::uint8_t flags = 0;
  // The argument list takes pointers to non-const data, and r is const.
  TFragment copy = r;
  doc.PerformOperation(okCharFormat, {nullptr, &copy, &f, &flags});
}

}  // namespace

TEST_F(Formatting, BoldInsideItalicUndoesToTheSameStream) {
  TDoc doc(false);
  Fill(doc, {"one two three", "four"});
  // Italic runs over the paragraph break, from the start of the first paragraph to offset 2 of
  // "four".
  applyChar(doc, Range(0, 0, 1, 2), cfItalic, 1);
  const auto italic = Snapshot(doc);
  // Offsets 4 to 7 are the word "two", with the end exclusive. The checks below therefore look at
  // 3 and 7, just outside, and at 4 and 6, the first and last letters inside.
  applyChar(doc, Range(0, 4, 0, 7), cfBold, 1);
  EXPECT_EQ(CharField(doc, 0, 3, cfBold), 0);
  EXPECT_EQ(CharField(doc, 0, 4, cfBold), 1);
  EXPECT_EQ(CharField(doc, 0, 6, cfBold), 1);
  EXPECT_EQ(CharField(doc, 0, 7, cfBold), 0);
  // The text after the bold word must still be italic, although the bold has cut the italic
  // stretch in two.
  EXPECT_EQ(CharField(doc, 0, 7, cfItalic), 1);
  const auto bold = Snapshot(doc);
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), italic);
  doc.RedoStep();
  EXPECT_EQ(Snapshot(doc), bold);
  // Across the bold word and beyond: the bold record inside is saved and comes back.
  applyChar(doc, Range(0, 2, 1, 1), cfBold, 0);
  EXPECT_EQ(CharField(doc, 0, 5, cfBold), 0);
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), bold);
  // The first of these two undoes the bold on "two", the second the italic, which leaves offset 1
  // plain.
  doc.UndoStep(true);
  doc.UndoStep(true);
  EXPECT_EQ(CharField(doc, 0, 1, cfItalic), 0);
}

TEST_F(Formatting, FormatWithoutSelectionSetsTheTypingFormat) {
  TDoc doc(false);
  Fill(doc, {"abc"});
  TCharFormat f = UnsetCharFormat;
  f.Bold = 1;
  std::uint8_t flags = 0;
  // With neither a selection nor a range, the format goes into TypingFormat for text typed later.
  // No text changes, so no undo entry is made.
  doc.PerformOperation(okCharFormat, {nullptr, nullptr, &f, &flags});
  EXPECT_EQ(doc.TypingFormat.Bold, 1);
  EXPECT_EQ(doc.History->Count, 0);
}

// Paragraph and character formatting of a selection leave the selection and
// the caret where they were; character formatting with flag bit 0 drops the
// selection but keeps the caret.
TEST_F(Formatting, FormattingKeepsTheSelectionAndTheCaret) {
  struct Case {
    const char* Name;
    std::uint8_t Kind;
    std::uint8_t Flags;
    bool SelectionKept;
  };
  const Case cases[] = {
      {"paragraph format", okParFormat, 0, true},
      {"character format", okCharFormat, 0, true},
      {"character format, no selection afterwards", okCharFormat, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    Fill(doc, {"one two", "three four"});
    // From "two" in the first paragraph to offset 3 of the second. The caret is put at the end of
    // the selection, so a caret moved to the start would show.
    doc.Selection->SetFragment(0, 4, 1, 3);
    doc.Caret = TTextPos{1, 3, 0, 0};
    TParFormat par = UnsetParFormat;
    par.Alignment = 2;
    TCharFormat chr = UnsetCharFormat;
    chr.Bold = 1;
    // A local copy, because the case table is const and the worker gets a pointer to non-const
    // data.
    std::uint8_t flags = c.Flags;
    // The paragraph kind takes three arguments and the character kind four, the last being the
    // flags.
    if (c.Kind == okParFormat)
      doc.PerformOperation(okParFormat, {doc.Selection, nullptr, &par});
    else
      doc.PerformOperation(okCharFormat, {doc.Selection, nullptr, &chr, &flags});
    // One entry proves that the formatting really ran. Otherwise an untouched selection would
    // prove nothing.
    ASSERT_EQ(doc.History->Count, 1);
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 3);
    TFragment expected;
    MakeFragment(0, 4, 1, 3, expected);
    if (c.SelectionKept) {
      ASSERT_EQ(doc.Selection->GetCount(), 1);
      EXPECT_EQ(CompareTextPos(doc.Selection->GetItem(0)->StartPos, expected.StartPos), 0);
      EXPECT_EQ(CompareTextPos(doc.Selection->GetItem(0)->EndPos, expected.EndPos), 0);
    } else {
      EXPECT_TRUE(doc.Selection->IsEmpty());
    }
  }
}

// Checks that the undo step stores only real differences, that a repeated change leaves no history
// entry, and that a list field raises the stale-numbering flag.
TEST_F(Formatting, ParagraphFormatRecordsOnlyWhatChanges) {
  TDoc doc(false);
  Fill(doc, {"a", "b", "c"});
  TParFormat f = UnsetParFormat;
  f.Alignment = 1;
  f.LeftIndent = DefaultParFormat.LeftIndent;  // unchanged: not recorded
  // Touches paragraphs 0 and 1. The range ends in the second, so "c" must keep its default
  // alignment.
  TFragment r = Range(0, 0, 1, 1);
  doc.PerformOperation(okParFormat, {nullptr, &r, &f});
  ASSERT_EQ(doc.History->Count, 1);
  auto* step = static_cast<TFormatParsOperation*>(doc.GetOperation(0)->Steps->Get<TSubOperation>(0));
  // Two paragraphs at 8 + 8 bytes each make 32. A LeftIndent entry recorded as well would make the
  // size differ.
  EXPECT_EQ(step->Changes.Size, 2 * (8 + 8));
  EXPECT_EQ(doc.GetPar(0)->ParFormat().Alignment, 1);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().Alignment, 1);
  EXPECT_EQ(doc.GetPar(2)->ParFormat().Alignment, DefaultParFormat.Alignment);
  // Applying it again changes nothing and records nothing.
  doc.PerformOperation(okParFormat, {nullptr, &r, &f});
  EXPECT_EQ(doc.History->Count, 1);
  doc.UndoStep(true);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().Alignment, DefaultParFormat.Alignment);
  // A list field marks list numbering stale.
  doc.SetFlag(mfListNumberingStale, false);
  // Resets the format so that the alignment from before is not applied a second time.
  f = UnsetParFormat;
  f.ListLevel = 2;
  doc.PerformOperation(okParFormat, {nullptr, &r, &f});
  EXPECT_TRUE(doc.Flag(mfListNumberingStale));
}

// A loaded document holds each of its paragraph formats once; indenting one
// paragraph changes that paragraph alone, Undo gives it its old format back,
// and the document saved and read again holds the same formats, shared alike.
TEST_F(Formatting, ParagraphsLoadedWithEqualFormatsShareOneRecordThatAChangeLeavesAlone) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}"
      "\\pard\\li720 one\\par\\pard\\qc two\\par\\pard\\li720 three\\par"
      "\\pard\\qc four\\par\\pard\\li720 five\\par\\pard six\\par}";
  TDoc doc(false);
  ASSERT_TRUE(LoadRtfText(doc, rtf));
  ASSERT_GE(doc.GetParCount(), 6);
  // Returns the address of the record, not its contents, so the comparisons below test sharing and
  // not mere equality.
  auto record = [](TDoc& d, std::int32_t p) { return &d.GetPar(p)->ParFormat(); };
  // Paragraphs 0, 2 and 4 are indented by 720, 1 and 3 are centred, and 5 is plain: three groups,
  // whose addresses must match within a group and differ from group 0 to the others.
  auto expectShared = [&](TDoc& d) {
    EXPECT_EQ(record(d, 0), record(d, 2));
    EXPECT_EQ(record(d, 0), record(d, 4));
    EXPECT_EQ(record(d, 1), record(d, 3));
    EXPECT_NE(record(d, 0), record(d, 1));
    EXPECT_NE(record(d, 0), record(d, 5));
  };
  expectShared(doc);
  EXPECT_EQ(doc.GetPar(2)->ParFormat().LeftIndent, 720);
  EXPECT_EQ(doc.GetPar(3)->ParFormat().Alignment, 1);

  TParFormat f = UnsetParFormat;
  f.LeftIndent = 1440;
  TFragment r = Range(2, 0, 2, 1);
  doc.PerformOperation(okParFormat, {nullptr, &r, &f});
  EXPECT_EQ(doc.GetPar(2)->ParFormat().LeftIndent, 1440);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().LeftIndent, 720);
  EXPECT_EQ(doc.GetPar(4)->ParFormat().LeftIndent, 720);
  // Paragraph 2 has left the group for a record of its own, while 0 and 4 still share theirs.
  EXPECT_EQ(record(doc, 0), record(doc, 4));
  EXPECT_NE(record(doc, 0), record(doc, 2));
  doc.UndoStep(true);
  for (std::int32_t p : {0, 2, 4}) EXPECT_EQ(doc.GetPar(p)->ParFormat().LeftIndent, 720) << p;
  // After Undo only equal contents are required here, not the same record.
  EXPECT_TRUE(ParFormatsEqual(doc.GetPar(2)->ParFormat(), doc.GetPar(0)->ParFormat()));

  TMemory saved;
  TDocSavingOptions so;
  so.ToMemory = 1;
  so.Target = &saved;
  so.Format = dfRtf;
  const std::int32_t last = doc.GetStoryLastPar(StoryMain);
  // Covers the main story from its first position to the end of its last paragraph.
  so.Range = TFragment{{0, 0, 0, 0}, {last, doc.GetPar(last)->GetLength(), 0, 0}};
  ASSERT_EQ(SaveDocument(doc, so), 0);
  TDoc again(false);
  ASSERT_TRUE(LoadRtfText(again, std::string(saved.View())));
  ASSERT_EQ(again.GetParCount(), doc.GetParCount());
  // Two documents hold separate records, so across them the formats are compared by value.
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p)
    EXPECT_TRUE(ParFormatsEqual(again.GetPar(p)->ParFormat(), doc.GetPar(p)->ParFormat())) << p;
  expectShared(again);
}

// The width goes from 720 to 360 to 1440. Two Undos must walk back through both values to 720, and
// one Redo must stop at 360 and not jump to 1440.
TEST_F(Formatting, DefaultTabChangedTwiceUndoesToTheFirstWidth) {
  TDoc doc(false);
  Fill(doc, {"a", "b"});
  TFormatTabsRecord rec;
  rec.DefaultTab = 360;
  doc.PerformOperation(okTabs, {&rec});
  rec.DefaultTab = 1440;
  doc.PerformOperation(okTabs, {&rec});
  EXPECT_EQ(doc.DefaultTabWidth, 1440);
  doc.UndoStep(true);
  doc.UndoStep(true);
  EXPECT_EQ(doc.DefaultTabWidth, 720);
  doc.RedoStep();
  EXPECT_EQ(doc.DefaultTabWidth, 360);
}

TEST_F(Formatting, TabTableGoesThroughAnInnerOperationReplayedAfterwards) {
  TDoc doc(false);
  Fill(doc, {"a", "b", "c"});
  // The selection covers paragraphs 1 and 2, so paragraph 0 must keep the default tab table.
  TCompoundFragment* sel = AllocCompoundFragment();
  sel->SetFragment(1, 0, 2, 1);
  TFormatTabsRecord rec;
  rec.DefaultTab = 720;
  rec.TabTable = 4;
  rec.Fragments = sel;
  doc.PerformOperation(okTabs, {&rec});
  // Released before any Undo or Redo, so the replays below run without the test's own hold on the
  // fragment.
  ReleaseCompoundFragment(sel);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().TabTable, DefaultParFormat.TabTable);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().TabTable, 4);
  EXPECT_EQ(doc.GetPar(2)->ParFormat().TabTable, 4);
  // Several rounds, because a step that exchanges old and new values could pass once and drift on
  // a later replay.
  for (int i = 0; i < 3; ++i) {
    doc.UndoStep(true);
    EXPECT_EQ(doc.GetPar(1)->ParFormat().TabTable, DefaultParFormat.TabTable);
    doc.RedoStep();
    EXPECT_EQ(doc.GetPar(2)->ParFormat().TabTable, 4);
  }
}

TEST_F(Formatting, DocumentPropertiesExchangeKeepsTheSavingFields) {
  TDoc doc(false);
  doc.Props.Title = u"Old";
  doc.Props.LastModifiedBy = u"Saver";
  doc.Props.FileSize = 10;
  TDocProps props = doc.Props;
  props.Title = u"New";
  props.LastModifiedBy = u"Ignored";
  auto* op = new TOperation(&doc, unDocProps);
  doc.BeginOperation(op);
  auto* step = new TChangeDocPropsOperation(&doc);
  // The step carries the complete set of properties, including a LastModifiedBy that Redo must not
  // copy into the document.
  step->Props = props;
  step->Redo();
  doc.AddSubOperation(step);
  doc.EndOperation();
  doc.CommitOperation(op);
  EXPECT_EQ(doc.Props.Title, u"New");
  EXPECT_EQ(doc.Props.LastModifiedBy, u"Saver");
  doc.Props.FileSize = 99;  // saved meanwhile
  doc.UndoStep(true);
  EXPECT_EQ(doc.Props.Title, u"Old");
  // Undo restores the title but leaves the size written since: 99 stays and the old 10 does not
  // return.
  EXPECT_EQ(doc.Props.FileSize, 99);
}

// Puts two steps into one operation on the same list: a new label format for one level, then a
// whole new definition. Undo has to take them back in reverse order, or the level's old Bold would
// be overwritten.
TEST_F(Formatting, ListLevelAndListDefinitionSteps) {
  TDoc doc(false);
  auto* list = new TAutoList();
  doc.Lists->Add(list);
  doc.Refs.Add(list);
  // An explicit 0 differs from FormatUnset, the value in a new list, so the check after Undo can
  // tell the old definition from the new one.
  list->LevelDefs[2].LabelCharFormat.Bold = 0;
  auto* op = new TOperation(&doc, unLists);
  doc.BeginOperation(op);
  auto* level = new TFormatListLevelOperation(&doc);
  level->List = list;
  level->Level = 2;
  // Starts from the current label format, so that Bold is the one field that differs.
  level->LabelFormat = list->LevelDefs[2].LabelCharFormat;
  level->LabelFormat.Bold = 1;
  level->Redo();
  doc.AddSubOperation(level);
  auto* other = new TAutoList();
  other->SingleLevel = 1;
  other->LevelDefs[0].NumberStyle = nsUpperRoman;
  auto* def = new TFormatAutoListOperation(&doc, list, other);
  def->Redo();
  doc.AddSubOperation(def);
  doc.EndOperation();
  doc.CommitOperation(op);
  EXPECT_EQ(list->SingleLevel, 1);
  EXPECT_EQ(list->LevelDefs[0].NumberStyle, nsUpperRoman);
  EXPECT_EQ(list->LevelDefs[2].LabelCharFormat.Bold, FormatUnset);  // the new definition's level
  doc.UndoStep(true);
  EXPECT_EQ(list->SingleLevel, 0);
  EXPECT_EQ(list->LevelDefs[0].NumberStyle, nsDecimal);
  // Bold went from 0 to 1 by the level step and to unset by the definition step. Undo passes back
  // through 1 and ends at 0.
  EXPECT_EQ(list->LevelDefs[2].LabelCharFormat.Bold, 0);
  doc.RedoStep();
  EXPECT_EQ(list->LevelDefs[0].NumberStyle, nsUpperRoman);
}

// Calls the steps directly, without an operation around them. The null step reports its page as
// the first changed one when undone. The overtype step switches the mode off in both directions,
// so its Undo does not switch it back on.
TEST_F(Formatting, MarkerSteps) {
  TDoc doc(false);
  TNullOperation null(&doc);
  null.Page = 3;
  null.Undo();
  EXPECT_EQ(doc.PostActions[0].FirstChangedPage, 3);
  doc.SetFlag(mfMultiOvertype, true);
  TDeactivate_OvertypeMulSelection_Operation off(&doc);
  off.Redo();
  EXPECT_FALSE(doc.Flag(mfMultiOvertype));
  doc.SetFlag(mfMultiOvertype, true);
  off.Undo();
  EXPECT_FALSE(doc.Flag(mfMultiOvertype));
}

TEST_F(Formatting, DeletedStylesMapToSameNameElseBasedOnElseFirst) {
  TDoc doc(false);
  Fill(doc, {"a", "b", "c", "d"});
  // Emptied so that the styles added next get exactly the indexes 0 to 3 noted beside them.
  doc.Styles->Clear();
  addStyle(*doc.Styles, "Normal", -1);   // 0
  addStyle(*doc.Styles, "Quote", 0);     // 1: deleted, no namesake: its base, Normal
  addStyle(*doc.Styles, "Note", 3);      // 2: deleted, namesake in the new sheet
  addStyle(*doc.Styles, "Aside", 0);     // 3: deleted, no namesake, base deleted too: Normal
  const std::int32_t styles[] = {1, 2, 3, 0};
  // Written straight into the paragraphs, outside the history, so the style-sheet change is the
  // only thing to undo.
  for (std::int32_t i = 0; i < 4; ++i) doc.GetPar(i)->EditParFormat().StyleIndex = styles[i];
  TStyleList* oldSheet = doc.Styles;

  auto* info = new TFormatStyleListInfo();
  info->NewStyles = new TStyleList(&doc);
  info->NewStyles->Refs = &doc.Refs;
  addStyle(*info->NewStyles, "Normal", -1);
  addStyle(*info->NewStyles, "Note", 0);
  // These are indexes into the old sheet, not the new one.
  info->DeletedStyles->AddInt(1);
  info->DeletedStyles->AddInt(2);
  info->DeletedStyles->AddInt(3);
  TStyleList* newSheet = info->NewStyles;
  // The dispatcher names the operation after a new style sheet.
  TOperationArgs args;
  void* items[] = {info};
  args.Items = items;
  args.Count = 1;
  EXPECT_EQ(UndoNameOfKind(okFormatStyles, args), unFormatDocumentStyles);

  auto* op = new TOperation(&doc, unFormatDocumentStyles);
  doc.BeginOperation(op);
  auto* step = new TFormatStyleListOperation(&doc, info);
  step->Redo();
  doc.AddSubOperation(step);
  doc.EndOperation();
  doc.CommitOperation(op);
  // The document takes over the very sheet object it was given, so pointers are compared here and
  // after Undo and Redo.
  EXPECT_EQ(doc.Styles, newSheet);
  // Quote (1) falls to its base Normal, Note (2) finds its namesake at the new index 1, Aside (3)
  // ends at Normal because its base Note is deleted too, and Normal stays 0.
  EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, 0);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().StyleIndex, 1);
  EXPECT_EQ(doc.GetPar(2)->ParFormat().StyleIndex, 0);
  EXPECT_EQ(doc.GetPar(3)->ParFormat().StyleIndex, 0);
  doc.UndoStep(true);
  EXPECT_EQ(doc.Styles, oldSheet);
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(doc.GetPar(i)->ParFormat().StyleIndex, styles[i]) << i;
  doc.RedoStep();
  EXPECT_EQ(doc.Styles, newSheet);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().StyleIndex, 1);
}

// A style-sheet record that only names a style to apply is freed by the
// worker once used; the operation is still named after what it did.
TEST_F(Formatting, StyleSheetRecordWithoutNewSheetIsNamedApplyStyle) {
  TDoc doc(false);
  Fill(doc, {"title", "body"});
  addStyle(*doc.Styles, "Big", 0)->ParFormat.Alignment = 1;
  auto* info = new TFormatStyleListInfo();
  info->StyleIndex = doc.Styles->Count() - 1;
  // One letter is selected, yet the alignment is a paragraph format and so applies to the whole
  // title.
  doc.Selection->SetFragment(0, 1, 0, 2);
  doc.PerformOperation(okFormatStyles, {static_cast<void*>(info)});
  ASSERT_TRUE(doc.CanUndo());
  EXPECT_EQ(doc.GetOperation(0)->UndoName, unApplyStyle);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().Alignment, 1);
}

TEST_F(Formatting, ApplyingAStyleByIndexTakesItsFormats) {
  TDoc doc(false);
  Fill(doc, {"title", "body"});
  TStyle* heading = addStyle(*doc.Styles, "Big", 0);
  heading->ParFormat.Alignment = 1;
  heading->CharFormat.Bold = 1;
  const std::int32_t index = doc.Styles->Count() - 1;
  // Passed by address, so it is a variable, which also lets the test put in a bad index at the
  // end.
  std::int32_t style = index;
  std::uint8_t byIndex = 1;
  doc.Selection->SetFragment(0, 1, 0, 2);
  doc.PerformOperation(okApplyStyle, {&style, &byIndex});
  EXPECT_EQ(doc.GetOperation(0)->UndoName, unApplyStyle);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, index);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().Alignment, 1);
  // Offset 0 lies outside the selected letter: the style's character format covers the whole
  // paragraph.
  EXPECT_EQ(CharField(doc, 0, 0, cfBold), 1);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().StyleIndex, DefaultParFormat.StyleIndex);
  doc.UndoStep(true);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().Alignment, DefaultParFormat.Alignment);
  EXPECT_EQ(CharField(doc, 0, 0, cfBold), 0);
  // No style has this index, so the worker must throw and not apply anything by guess.
  style = 99;
  EXPECT_THROW(doc.PerformOperation(okApplyStyle, {&style, &byIndex}), EQuilloraError);
}

// A new font applied to Latin text mixed with Greek, Cyrillic and
// Central-European runs changes the face of each run and keeps its character
// set, so that no letter changes: in the document, after Undo and Redo, and
// in the document saved and read again. The range may start inside a run.
TEST_F(Formatting, ANewFontKeepsTheCharacterSetOfEachRun) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}{\\f1\\fswiss\\fcharset161 DejaVu Sans;}"
      "{\\f2\\fswiss\\fcharset204 DejaVu Sans;}{\\f3\\fswiss\\fcharset238 DejaVu Sans;}}"
      "\\pard Latin {\\f1 \\'e1\\'e2\\'e3} mix {\\f2 \\'e6\\'f3\\'ea} {\\f3 \\'b3\\'f3d\\'9f}\\par}";
  const std::u16string text = u"Latin \u03b1\u03b2\u03b3 mix \u0436\u0443\u043a \u0142\u00f3d\u017a";
  const std::int32_t serif = GetFontManager()->FindOrAddFont("DejaVu Serif", 0, false);
  ASSERT_GE(serif, 0);
  // Reads the paragraph as Unicode without its last unit, the paragraph end, so it can be compared
  // with the expected text.
  auto wide = [](TDoc& d) {
    std::u16string w = d.GetPar(0)->GetWideText();
    if (!w.empty()) w.pop_back();
    return w;
  };
  struct Case {
    const char* Name;
    std::int32_t From, To;
  };
  // The text is 22 letters and spaces, and 23 takes in the paragraph end. Greek sits at 6 to 9 and
  // Cyrillic at 14 to 17, so 7 and 15 start inside a run, which then has to be split.
  for (const Case& c : {Case{"whole paragraph", 0, 23}, Case{"the Greek run", 6, 9},
                        Case{"from inside the Greek run", 7, 23}, Case{"inside the Cyrillic run", 15, 16}}) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    ASSERT_TRUE(LoadRtfText(doc, rtf));
    ASSERT_EQ(wide(doc), text);
    applyChar(doc, Range(0, c.From, 0, c.To), cfFont, serif);
    EXPECT_EQ(wide(doc), text);
    TCharFormat at;
    doc.GetRawCharFormatAt(0, c.From, at);
    // Compares faces and not font numbers: a Greek run keeps its character set, so its font may be
    // another entry than serif.
    EXPECT_TRUE(SameFontFace(at.Font, serif));
    doc.UndoStep(true);
    EXPECT_EQ(wide(doc), text);
    doc.RedoStep();
    EXPECT_EQ(wide(doc), text);

    TMemory saved;
    TDocSavingOptions so;
    so.ToMemory = 1;
    so.Target = &saved;
    so.Format = dfRtf;
    so.Range = TFragment{{0, 0, 0, 0}, {0, doc.GetPar(0)->GetLength(), 0, 0}};
    ASSERT_EQ(SaveDocument(doc, so), 0);
    TDoc again(false);
    ASSERT_TRUE(LoadRtfText(again, std::string(saved.View())));
    EXPECT_EQ(wide(again), text);
  }
}
