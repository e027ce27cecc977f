// Applying styles over direct formatting, links and note marks; installing
// style sheets; redefining a style from the selection.
#include <gtest/gtest.h>

#include "FormatTestSupport.h"
#include "document/history/FormatSteps.h"
#include "document/model/DocServices.h"
#include "operations/Formatting.h"

using namespace edittest;
using formattest::State;
using formattest::UndoesAndRedoes;

namespace {

class StyleOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    SetApplyStyleWorker(nullptr);
    DocServices() = TDocServices{};
  }
};

TStyle* addStyle(TDoc& doc, const std::string& name, std::int32_t builtIn = -1) {
  auto* s = new TStyle(doc.Styles);
  s->Name = s->DisplayName = name;
  s->BasedOn = 0;
  s->BuiltInId = builtIn;
  doc.Styles->Add(s);
  doc.Styles->RenumberStyles();
  return s;
}

// Puts formatted content into paragraph Par at Offset without recording it.
void put(TDoc& doc, std::int32_t par, std::int32_t offset, const TMemory& content) {
  TDoc::BeginBusy(&doc);
  doc.BeginOperation(nullptr);
  InsertContentAt(doc, content, TTextPos{par, offset, 0, 0}, 0);
  doc.EndOperation();
  TDoc::EndBusy();
  doc.PostActions[0].Reset();
}

void applyByIndex(TDoc& doc, std::int32_t style, std::int32_t par) {
  doc.Selection->SetFragment(par, 0, par, 1);
  std::uint8_t byIndex = 1;
  doc.PerformOperation(okApplyStyle, {&style, &byIndex});
}

}  // namespace

// A bold word survives a style that leaves bold alone; a style that sets
// bold makes the whole paragraph bold. A differently formatted space where a
// stretch starts does not make a field vary.
TEST_F(StyleOperations, DirectFormattingTheStyleDoesNotSetSurvives) {
  struct Case {
    const char* Name;
    int Field;             // formatted in the middle of the paragraph
    bool SpaceOnly;        // only a space is formatted
    std::int32_t StyleSets;  // the style's value for the field, or unset
    std::int32_t WantMiddle, WantStart;
  };
  const std::int32_t u = FormatUnset;
  const Case cases[] = {
      {"bold word, style without bold", cfBold, false, u, 1, 0},
      {"bold word, bold style", cfBold, false, 1, 1, 1},
      {"bold word, style sets not bold", cfBold, false, 0, 0, 0},
      {"italic space only", cfItalic, true, u, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    Fill(doc, {"Title  end", "next"});
    TMemory m;
    AppendContentRecord(m, static_cast<std::uint8_t>(c.Field), 1);
    m.AppendString(c.SpaceOnly ? " " : "word");
    AppendContentRecord(m, static_cast<std::uint8_t>(c.Field), 0);
    put(doc, 0, 6, m);
    TStyle* heading = addStyle(doc, "heading 1", 1);
    heading->CharFormat.Size = 32;
    heading->CharFormat.Field(c.Field) = c.StyleSets;
    heading->ParFormat.OutlineLevel = 0;
    const std::int32_t index = doc.Styles->Count() - 1;
    EXPECT_TRUE(UndoesAndRedoes(doc, [&] { applyByIndex(doc, index, 0); }));
    EXPECT_EQ(CharField(doc, 0, 6, c.Field), c.WantMiddle);
    EXPECT_EQ(CharField(doc, 0, 1, c.Field), c.WantStart);
    EXPECT_EQ(CharField(doc, 0, 1, cfSize), 32);
    EXPECT_EQ(CharField(doc, 0, 6, cfSize), 32);
    EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, index);
    EXPECT_EQ(doc.GetPar(0)->ParFormat().OutlineLevel, 0);
    EXPECT_EQ(doc.GetPar(1)->ParFormat().StyleIndex, 0);
    EXPECT_EQ(doc.GetOperation(0)->UndoName, unApplyStyle);
  }
}

// Links keep their colour and underline, note marks their raised position.
TEST_F(StyleOperations, LinksAndNoteMarksKeepTheirFormatting) {
  TDoc doc(false);
  Fill(doc, {"first", "see  and ", "after"});
  auto* link = new TField(FieldKindCode);
  link->FieldType = ftHyperlink;
  auto* note = new TField(FieldKindNoteMark);
  const std::int32_t linkId = doc.Refs.Add(link), noteId = doc.Refs.Add(note);
  TMemory m;
  AppendContentRecord(m, ccFieldStart, linkId);
  AppendContentRecord(m, cfColor, 0xFF0000);
  AppendContentRecord(m, cfUnderline, 1);
  m.AppendString("here");
  AppendContentRecord(m, cfColor, AutoColor);
  AppendContentRecord(m, cfUnderline, 0);
  AppendContentRecord(m, ccFieldEnd, linkId);
  put(doc, 1, 4, m);
  TMemory n;
  AppendContentRecord(n, ccFieldStart, noteId);
  AppendContentRecord(n, cfScript, 1);
  n.AppendString("1");
  AppendContentRecord(n, cfScript, 0);
  AppendContentRecord(n, ccFieldEnd, noteId);
  put(doc, 1, doc.GetPar(1)->GetLength() - 1, n);
  TStyle* plain = addStyle(doc, "Plain");
  plain->CharFormat.Color = 0x00FF00;
  plain->CharFormat.Underline = 0;
  plain->CharFormat.Script = 0;
  const std::int32_t index = doc.Styles->Count() - 1;
  doc.Selection->SetFragment(0, 2, 2, 1);
  std::int32_t style = index;
  std::uint8_t byIndex = 1;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okApplyStyle, {&style, &byIndex}); }));
  const std::string text = Text(doc, 1);
  const auto here = static_cast<std::int32_t>(text.find("here"));
  const auto one = static_cast<std::int32_t>(text.find('1'));
  EXPECT_EQ(CharField(doc, 1, here + 1, cfColor), 0xFF0000);
  EXPECT_EQ(CharField(doc, 1, here + 1, cfUnderline), 1);
  EXPECT_EQ(CharField(doc, 1, 0, cfColor), 0x00FF00);
  EXPECT_EQ(CharField(doc, 1, one, cfScript), 1);
  EXPECT_EQ(CharField(doc, 1, one, cfColor), 0x00FF00);
  EXPECT_EQ(CharField(doc, 2, 0, cfColor), 0x00FF00);
}

// By name only: the style index changes and nothing else.
TEST_F(StyleOperations, StyleIndexOnly) {
  TDoc doc(false);
  Fill(doc, {"a"});
  TStyle* s = addStyle(doc, "Centred");
  s->ParFormat.Alignment = 1;
  s->CharFormat.Bold = 1;
  std::int32_t style = doc.Styles->Count() - 1;
  std::uint8_t byIndex = 0;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okApplyStyle, {&style, &byIndex}); }));
  EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, style);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().Alignment, 0);
  EXPECT_EQ(CharField(doc, 0, 0, cfBold), 0);
}

// The document's style sheet with a "Quote" style added (indented 720
// twips) as the new sheet of Info, which names that style.
static void NewSheetWithQuoteStyle(TDoc& doc, TFormatStyleListInfo& Info) {
  Info.NewStyles = new TStyleList(&doc);
  Info.NewStyles->Refs = &doc.Refs;
  Info.NewStyles->Assign(*doc.Styles);
  auto* quote = new TStyle(Info.NewStyles);
  quote->Name = quote->DisplayName = "Quote";
  quote->BasedOn = 0;
  quote->ParFormat.LeftIndent = 720;
  Info.NewStyles->Add(quote);
  Info.NewStyles->RenumberStyles();
  Info.StyleIndex = Info.NewStyles->Count() - 1;
}

// A new sheet with a style to apply afterwards; list definitions a dialog
// changed in place are recorded as well.
TEST_F(StyleOperations, NewStyleSheetAndChangedListsAreOneOperation) {
  TDoc doc(false);
  Fill(doc, {"a", "b"});
  auto* list = new TAutoList();
  doc.Lists->Add(list);
  doc.Refs.Add(list);
  auto* info = new TFormatStyleListInfo();
  auto* old = new TAutoList();
  old->AssignLevels(*list);
  info->Lists->Add(old);
  list->LevelDefs[0].NumberStyle = nsUpperRoman;  // the dialog's change
  NewSheetWithQuoteStyle(doc, *info);
  const std::int32_t styleCount = doc.Styles->Count();
  doc.Selection->SetFragment(1, 0, 1, 1);
  // Undoing gives back the list as it was before the dialog.
  list->LevelDefs[0].NumberStyle = nsDecimal;
  const std::string before = State(doc);
  list->LevelDefs[0].NumberStyle = nsUpperRoman;
  doc.PerformOperation(okFormatStyles, {static_cast<void*>(info)});
  ASSERT_EQ(doc.History->Count, 1);
  EXPECT_EQ(doc.GetOperation(0)->UndoName, unFormatDocumentStyles);
  EXPECT_EQ(doc.Styles->Count(), styleCount + 1);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().LeftIndent, 720);
  EXPECT_EQ(list->LevelDefs[0].NumberStyle, nsUpperRoman);
  const std::string after = State(doc);
  doc.UndoStep(true);
  EXPECT_EQ(State(doc), before);
  EXPECT_EQ(list->LevelDefs[0].NumberStyle, nsDecimal);
  doc.RedoStep();
  EXPECT_EQ(State(doc), after);
}

// Outside any operation nothing is recorded: the step that installs the sheet
// is freed with its record as soon as it has run, and the style the record
// names is still applied.
TEST_F(StyleOperations, NewStyleSheetOutsideAnOperationAppliesItsStyle) {
  TDoc doc(false);
  Fill(doc, {"a", "b"});
  auto* info = new TFormatStyleListInfo();
  NewSheetWithQuoteStyle(doc, *info);
  const std::int32_t index = info->StyleIndex;
  TFragment second;
  MakeFragment(1, 0, 1, 1, second);
  ASSERT_EQ(doc.CurrentOperation, nullptr);
  FormatDocumentStyles(doc, nullptr, &second, info);
  ASSERT_NE(doc.Styles->GetStyle(index), nullptr);
  EXPECT_EQ(doc.Styles->GetStyle(index)->Name, "Quote");
  EXPECT_EQ(doc.GetPar(1)->ParFormat().StyleIndex, index);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().LeftIndent, 720);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().LeftIndent, 0);
  EXPECT_EQ(doc.History->Count, 0);
}

TEST_F(StyleOperations, UpdateStyleFromTheSelection) {
  static std::string shown;
  shown.clear();
  DocServices().ShowInformation = [](const std::string& text) { shown = text; };
  TDoc doc(false);
  Fill(doc, {"heading", "body"});
  TStyle* heading = addStyle(doc, "heading 3", 3);
  const std::int32_t index = doc.Styles->Count() - 1;
  TStyle* derived = addStyle(doc, "Heading note");
  derived->BasedOn = index;
  const std::int32_t derivedIndex = doc.Styles->Count() - 1;
  doc.GetPar(0)->EditParFormat().StyleIndex = index;
  doc.GetPar(1)->EditParFormat().StyleIndex = derivedIndex;
  doc.GetPar(1)->EditParFormat().Alignment = 2;
  doc.CurrentParFormat = doc.GetPar(0)->ParFormat();
  doc.CurrentParFormat.Alignment = 1;
  doc.CurrentParFormat.OutlineLevel = 7;
  doc.CurrentCharFormat = DefaultCharFormat;
  doc.CurrentCharFormat.Bold = 1;
  std::int32_t style = -1;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okUpdateStyle, {&style}); }));
  heading = doc.Styles->GetStyle(index);
  EXPECT_EQ(doc.GetOperation(0)->UndoName, unUpdateStyle);
  EXPECT_EQ(heading->ParFormat.Alignment, 1);
  EXPECT_EQ(heading->ParFormat.OutlineLevel, 2);  // from the heading number
  EXPECT_EQ(heading->CharFormat.Bold, 1);
  EXPECT_EQ(heading->CharFormat.Language, FormatUnset);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().Alignment, 1);
  EXPECT_EQ(CharField(doc, 0, 0, cfBold), 1);
  EXPECT_EQ(CharField(doc, 1, 0, cfBold), 1);  // the derived style follows
  // Again: nothing changes, nothing is recorded.
  doc.PerformOperation(okUpdateStyle, {&style});
  EXPECT_EQ(doc.History->Count, 1);
  // Mixed styles: the message, and nothing recorded.
  doc.CurrentParFormat.StyleIndex = FormatUnset;
  doc.PerformOperation(okUpdateStyle, {&style});
  EXPECT_EQ(shown,
            "The \"update style\" operation can only be applied to a selection of paragraphs of the same style.");
  EXPECT_EQ(doc.History->Count, 1);
}

// A style updated from paragraphs whose list is shared with paragraphs of a
// style that controls no list takes a copy of the list; those paragraphs keep
// theirs, with its indents. Without such paragraphs new indents change the
// list itself.
TEST_F(StyleOperations, UpdatingAStyleCopiesASharedList) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "the style's own");
    TDoc doc(false);
    Fill(doc, {"one", "two", "other"});
    addStyle(doc, "Points");
    const std::int32_t points = doc.Styles->Count() - 1;
    auto* list = new TAutoList();
    list->SingleLevel = 1;
    list->LevelDefs[0].LevelParFormat.FirstIndent = -360;
    list->LevelDefs[0].LevelParFormat.LeftIndent = 360;
    doc.Lists->Add(list);
    const std::int32_t id = doc.Refs.Add(list);
    for (std::int32_t p = 0; p < 3; ++p) {
      TParFormat& f = doc.GetPar(p)->EditParFormat();
      f.StyleIndex = p < 2 || !shared ? points : 0;
      f.List = id;
      f.ListLevel = 0;
    }
    doc.CurrentParFormat = doc.GetPar(0)->ParFormat();
    doc.CurrentParFormat.FirstIndent = -360;
    doc.CurrentParFormat.LeftIndent = 720;
    doc.CurrentCharFormat = DefaultCharFormat;
    const std::int32_t lists = doc.Lists->Count;
    std::int32_t style = -1;
    EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okUpdateStyle, {&style}); }));
    const std::int32_t styleList = doc.Styles->GetStyle(points)->ParFormat.List;
    if (shared) {
      EXPECT_EQ(doc.Lists->Count, lists + 1);
      EXPECT_NE(styleList, id);
      const auto* copy = doc.Refs.GetAs<TAutoList>(styleList);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->LevelDefs[0].LevelParFormat.LeftIndent, 720);
      EXPECT_EQ(list->LevelDefs[0].LevelParFormat.LeftIndent, 360);
      EXPECT_EQ(doc.GetPar(2)->ParFormat().List, id);
    } else {
      EXPECT_EQ(doc.Lists->Count, lists);
      EXPECT_EQ(styleList, id);
      EXPECT_EQ(list->LevelDefs[0].LevelParFormat.LeftIndent, 720);
    }
    doc.UndoStep(true);
    EXPECT_EQ(doc.Lists->Count, lists);
  }
}
