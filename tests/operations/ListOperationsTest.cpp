// The list operations: applying lists (levels from indentation, typed labels
// removed), removing them, new lists, labels turned into text, label sizes,
// new definitions, continuable lists; each undone and redone exactly.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "FormatTestSupport.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/DocObjects.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "operations/Formatting.h"
#include "operations/ListNumbering.h"
#include "operations/ListOperations.h"
#include "operations/TableCreation.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TableHelpers.h"

using edittest::Fill;
using edittest::Text;
using formattest::UndoesAndRedoes;

namespace {

// Each test gets a fresh, empty document. SetUp registers the editing, formatting and list workers
// before any test calls PerformOperation with their codes; table creation isn't among them, so a
// test that needs it registers it itself.
class ListOperations : public ::testing::Test {
 protected:
  TDoc doc{false};

  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterListWorkers();
  }

  // A decimal list: level L shows "n." with the numbers of levels 0..L,
  // indented by 360 twips a level.
  TAutoList* addList(bool Bullets = false) { return addListTo(doc, Bullets); }
  // Static and given its document, so that tests which build their own TDoc can use it too.
  static TAutoList* addListTo(TDoc& doc, bool Bullets) {
    auto* list = new TAutoList();
    for (int l = 0; l < ListLevelCount; ++l) {
      TListLevel& level = list->LevelDefs[static_cast<std::size_t>(l)];
      level.NumberStyle = Bullets ? nsFirstBullet : nsDecimal;
      // The first character is a placeholder whose code is the level, not a digit: level 0 holds
      // character 0, then a dot. The count constructor is needed because a literal starting with
      // character 0 would be taken as an empty string. Only the level's own number is in the text,
      // so the first item of level 1 shows "1." and not "1.1.".
      level.LevelText = Bullets ? u"\x2022" : std::u16string(1, static_cast<char16_t>(l)) + u".";
      level.LevelParFormat.LeftIndent = 360 * (l + 1);
      level.LevelParFormat.FirstIndent = -360;
    }
    list->Doc = &doc;
    doc.Lists->Add(list);
    // The list must be in Refs before a paragraph can name it, since paragraph formats hold the id
    // that IdOf returns rather than a pointer.
    doc.Refs.Add(list);
    return list;
  }
  // Selects from the start of From up to, but not including, the paragraph mark of To; GetLength
  // counts that mark, hence the minus one.
  void select(std::int32_t From, std::int32_t To) {
    SetSelection(doc, From, 0, To, doc.GetPar(To)->GetLength() - 1, 0);
  }
  // Writes only the list id (0 for no list) and the level, outside the undo history. Indents stay
  // as they were and no label is made, so tests that look at labels call RenumberLists afterwards.
  void setList(std::int32_t Par, const TAutoList* List, std::int32_t Level) {
    TParFormat& pf = doc.GetPar(Par)->EditParFormat();
    pf.List = List ? doc.Refs.IdOf(List) : 0;
    pf.ListLevel = Level;
  }
  // A paragraph without a label gives an empty string, so comparing with u"" checks that no label
  // shows.
  std::u16string label(std::int32_t Par) {
    TPar* l = doc.GetPar(Par)->LabelPar;
    return l ? l->GetWideText() : std::u16string();
  }
};

TEST_F(ListOperations, ApplyingTakesLevelsFromIndentsAndRemovesTypedLabels) {
  Fill(doc, {"1.\tFirst", "a) Second"});
  // 720 is the left indent of level 1, 360 * (1 + 1), so this paragraph should land on level 1
  // while the unindented one gets level 0.
  doc.GetPar(1)->EditParFormat().LeftIndent = 720;
  TAutoList* list = addList();
  select(0, 1);
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okApplyList, {list}); }));
  EXPECT_EQ(Text(doc, 0), "First");
  EXPECT_EQ(Text(doc, 1), "Second");
  EXPECT_EQ(doc.GetPar(0)->ParFormat().ListLevel, 0);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().ListLevel, 1);
  EXPECT_EQ(doc.GetPar(0)->GetList(), list);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().LeftIndent, 720);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().FirstIndent, -360);
  EXPECT_EQ(label(0), u"1.\t");
  // Level 1 counts for itself, so its first item is "1." although the typed label was "a)".
  EXPECT_EQ(label(1), u"1.\t");
}

TEST_F(ListOperations, TypedBulletsAndLongLabels) {
  // A typed label goes only when it is a short marker followed by white space. "*Item" has no gap,
  // and plain words such as "word another" must survive whole. Just one label is taken: "- 2
  // items" keeps its 2.
  struct {
    const char* Text;
    const char* After;
  } cases[] = {
      {"* Item", "Item"},
      {"*Item", "*Item"},
      {"- 2 items", "2 items"},
      {">  x", ">  x"},
      {"iv) Fourth", "Fourth"},
      {"(12) Twelve", "Twelve"},
      {"Thirteenchars Word", "Thirteenchars Word"},
      {"word another", "word another"},
  };
  for (const auto& c : cases) {
    // Hides the fixture's document, so that no case sees the lists or text of the one before.
    TDoc doc(false);
    Fill(doc, {c.Text});
    TAutoList* list = addListTo(doc, true);
    doc.Caret = TTextPos{0, 3, 0, 0};
    doc.PerformOperation(okApplyList, {list});
    EXPECT_EQ(Text(doc, 0), c.After) << c.Text;
    EXPECT_EQ(doc.GetPar(0)->GetList(), list) << c.Text;
    // The caret keeps its place in the text, never before the paragraph start.
    const auto removed = static_cast<std::int32_t>(std::string(c.Text).size() - Text(doc, 0).size());
    // "* Item" loses 2 characters, so the caret moves from 3 to 1; "(12) Twelve" loses 5, and 3 -
    // 5 is held at 0.
    EXPECT_EQ(doc.Caret.Offset, std::max(0, 3 - removed)) << c.Text;
  }
}

TEST_F(ListOperations, RemovingAMiddleRunTakesTheIndentsAbove) {
  Fill(doc, {"above", "one", "two", "below"});
  doc.GetPar(0)->EditParFormat().LeftIndent = 100;
  // The neighbours differ on purpose: a result of 100 shows that the indent came from above, 200
  // would mean from below.
  doc.GetPar(3)->EditParFormat().LeftIndent = 200;
  TAutoList* list = addList();
  setList(1, list, 0);
  setList(2, list, 0);
  doc.GetPar(1)->EditParFormat().LeftIndent = doc.GetPar(2)->EditParFormat().LeftIndent = 360;
  RenumberLists(doc);
  select(1, 2);
  // The operation is in force again when UndoesAndRedoes returns, so the checks that follow look
  // at its result.
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okRemoveList, {}); }));
  for (std::int32_t p : {1, 2}) {
    EXPECT_EQ(doc.GetPar(p)->GetList(), nullptr);
    EXPECT_EQ(doc.GetPar(p)->ParFormat().LeftIndent, 100);
    EXPECT_EQ(label(p), u"");
  }
  // With a listed paragraph above, the one below gives the indents.
  setList(0, list, 0);
  setList(1, list, 0);
  select(1, 1);
  doc.PerformOperation(okRemoveList, {});
  EXPECT_EQ(doc.GetPar(1)->ParFormat().LeftIndent, 100);
}

TEST_F(ListOperations, DeletingAListEverywhereAndFromItsStyles) {
  Fill(doc, {"a", "b", "c"});
  TAutoList* list = addList();
  for (std::int32_t p = 0; p < 3; ++p) setList(p, list, 0);
  RenumberLists(doc);
  doc.Caret = TTextPos{2, 1, 0, 0};
  // The list is passed as the argument, so all three paragraphs lose it although nothing but a
  // caret stands in the last one.
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okDeleteList, {list}); }));
  for (std::int32_t p = 0; p < 3; ++p) EXPECT_EQ(doc.GetPar(p)->GetList(), nullptr);
  // Deleting also moves the caret, here from paragraph 2 to the first one.
  EXPECT_EQ(doc.Caret.Par, 0);
  EXPECT_FALSE(IsListUsedByStyle(doc, *list));
}

TEST_F(ListOperations, LabelsBecomeText) {
  Fill(doc, {"a", "b"});
  TAutoList* list = addList();
  setList(0, list, 0);
  setList(1, list, 0);
  RenumberLists(doc);
  doc.Caret = TTextPos{1, 1, 0, 0};
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okManualList, {list}); }));
  auto wide = [&](std::int32_t p) {
    std::u16string w = doc.GetPar(p)->GetWideText();
    // Drops the paragraph mark that ends the text; the label's tab stays and is part of what is
    // compared.
    w.pop_back();
    return w;
  };
  EXPECT_EQ(wide(0), u"1.\ta");
  EXPECT_EQ(wide(1), u"2.\tb");
  EXPECT_EQ(doc.GetPar(1)->GetList(), nullptr);
  // The caret was after "b" at offset 1; the three characters of "2.\t" now stand before it, which
  // makes 4.
  EXPECT_EQ(doc.Caret.Offset, 4);
  EXPECT_EQ(label(0), u"");
}

// A picture bullet becomes a picture of the paragraph's own, at the label's
// scale; undo takes that picture out of the document again.
TEST_F(ListOperations, PictureBulletsBecomePicturesThatUndoRemoves) {
  Fill(doc, {"a"});
  TAutoList* list = addList();
  auto* bullet = new TDocPicture(&doc);
  bullet->Params->Width = bullet->Params->Height = 480;
  // The level refers to its picture by what AttachObject returns, and the picture becomes the
  // document's first object, at index 0.
  list->LevelDefs[0].PictureBullet = AttachObject(doc, bullet);
  setList(0, list, 0);
  RenumberLists(doc);
  // Numbering works out the scale and keeps it with the label. It has to be read now, because the
  // operation takes the label away.
  const std::int32_t scale = doc.GetPar(0)->LabelPar->ListState().LabelPictureScale;
  // At 100 the later check of ScaleX could pass without the scale having been carried over.
  ASSERT_NE(scale, 100);
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okManualList, {list}); }));
  // The bullet stays with the list and the paragraph gets a second object, so there are two, with
  // the copy at index 1.
  ASSERT_EQ(doc.Objects->Count, 2);
  const auto* copy = doc.Objects->Get<TDocObject>(1);
  EXPECT_EQ(copy->Params->ScaleX, scale);
  std::int32_t shown = 0;
  // Walks the content records of the paragraph; the value of a picture record is the reference id
  // of its object, which has to be that of the copy and not of the bullet.
  for (TContentCursor k(doc.GetPar(0)->Content); !k.AtEnd(); k.Next())
    if (k.AtRecord() && k.Code() == ccPicture) shown = k.Value();
  EXPECT_EQ(shown, doc.Refs.IdOf(copy));
  doc.UndoStep(true);
  EXPECT_EQ(doc.Objects->Count, 1);
  // A new operation drops the undone one, and the copy with it.
  edittest::Type(doc, 'x');
  EXPECT_EQ(doc.Objects->Count, 1);
}

TEST_F(ListOperations, StartingANewListFromAnother) {
  Fill(doc, {"a", "b", "c"});
  TAutoList* list = addList();
  for (std::int32_t p = 0; p < 3; ++p) setList(p, list, 0);
  RenumberLists(doc);
  select(2, 2);
  const std::int32_t lists = doc.Lists->Count;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okApplyListTemplate, {list}); }));
  EXPECT_EQ(doc.Lists->Count, lists + 1);
  // New lists go to the end, so the count from before the operation is the index of the added one.
  TAutoList* added = doc.Lists->Get<TAutoList>(lists);
  EXPECT_EQ(doc.GetPar(2)->GetList(), added);
  EXPECT_EQ(label(1), u"2.\t");
  // Only the selected paragraph moves to the new list, where counting starts again; the one before
  // it keeps "2." in the old list.
  EXPECT_EQ(label(2), u"1.\t");
}

TEST_F(ListOperations, LabelSizesStepBetweenLimits) {
  Fill(doc, {"ten", "twelve"});
  for (std::int32_t p : {0, 1}) {
    TPar* par = doc.GetPar(p);
    par->Content.Clear();
    // Sizes are in half points: 20 is ten points and 24 is twelve. The size record must come
    // before the text it applies to, and the paragraph mark must come last. Since the content is
    // written directly, RebuildCharText has to follow to bring the text in line with it.
    AppendContentRecord(par->Content, cfSize, p ? 24 : 20);
    par->Content.AppendString(p ? "twelve" : "ten");
    AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
    par->RebuildCharText();
  }
  TAutoList* list = addList();
  setList(0, list, 0);
  setList(1, list, 0);
  RenumberLists(doc);
  select(0, 1);
  EXPECT_TRUE(StepListLabelSize(doc, true, false));
  EXPECT_EQ(list->LevelDefs[0].LabelCharFormat.Size, FormatUnset);  // only asked
  // The operation takes the address of this flag: 1 makes the labels larger, 0 smaller.
  std::uint8_t grow = 1;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okListLevel, {&grow}); }));
  // The level had no label size of its own, so the step starts from the text, sized 20 and 24, and
  // the result is stored in the level definition as 28, fourteen points.
  EXPECT_EQ(list->LevelDefs[0].LabelCharFormat.Size, 28);
  // Shrinking from the smallest size changes nothing and leaves no step.
  list->LevelDefs[0].LabelCharFormat.Size = 8;
  grow = 0;
  const std::int32_t history = doc.History->Count;
  doc.PerformOperation(okListLevel, {&grow});
  // An operation that changes nothing must not add a history entry, or the user would meet an undo
  // step without effect.
  EXPECT_EQ(doc.History->Count, history);
  EXPECT_EQ(list->LevelDefs[0].LabelCharFormat.Size, 8);
  list->LevelDefs[0].LabelCharFormat.Size = 140;
  grow = 1;
  doc.PerformOperation(okListLevel, {&grow});
  EXPECT_EQ(list->LevelDefs[0].LabelCharFormat.Size, 144);
}

TEST_F(ListOperations, ANewDefinitionMovesTheIndents) {
  Fill(doc, {"a", "b"});
  TAutoList* list = addList();
  setList(0, list, 0);
  setList(1, list, 1);
  auto* definition = new TAutoList();
  // Starts as a copy of the list's levels, so that the two changes below, both to level 1, are the
  // only differences.
  definition->AssignLevels(*list);
  definition->LevelDefs[1].LevelParFormat.LeftIndent = 1000;
  definition->LevelDefs[1].NumberStyle = nsUpperRoman;
  RenumberLists(doc);
  // The new definition comes first and the list it replaces second.
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okReplaceList, {definition, list}); }));
  EXPECT_EQ(doc.GetPar(1)->ParFormat().LeftIndent, 1000);
  // Level 0 has the same indent in both definitions, so its paragraph isn't touched: it keeps the
  // default indent that it had, not the 360 of the level.
  EXPECT_EQ(doc.GetPar(0)->ParFormat().LeftIndent, DefaultParFormat.LeftIndent);
  EXPECT_EQ(label(1), u"I.\t");
}

TEST_F(ListOperations, ContinuableListsAreNearby) {
  std::vector<std::string> pars(14, "x");
  Fill(doc, pars);
  TAutoList* one = addList();
  setList(0, one, 0);
  TAutoList* pasted = addList();
  struct {
    std::int32_t At;
    bool Joins;
  } oneItem[] = {{10, true}, {11, false}, {1, true}};
  for (const auto& c : oneItem) {
    TCompoundFragment f;
    f.SetFragment(c.At, 0, c.At, 1);
    EXPECT_EQ(FindContinuableList(doc, pasted, &f), c.Joins ? one : nullptr) << c.At;
  }
  // Several consecutive items: only directly next to them.
  setList(1, one, 0);
  setList(2, one, 0);
  // The items now fill paragraphs 0 to 2. Paragraph 3 touches them and joins; 4 doesn't, though it
  // would be near enough to a single item.
  for (const auto& [at, joins] : std::vector<std::pair<std::int32_t, bool>>{{3, true}, {4, false}}) {
    TCompoundFragment f;
    f.SetFragment(at, 0, at, 1);
    EXPECT_EQ(FindContinuableList(doc, pasted, &f), joins ? one : nullptr) << at;
  }
  // Another definition never joins; a list a style uses neither.
  pasted->LevelDefs[0].NumberStyle = nsUpperRoman;
  TCompoundFragment f;
  f.SetFragment(3, 0, 3, 1);
  // Paragraph 3 joined a moment ago, so the changed number style alone makes the difference.
  EXPECT_EQ(FindContinuableList(doc, pasted, &f), nullptr);
}

TEST_F(ListOperations, PastedListsJoinTheirNeighbours) {
  Fill(doc, {"a", "b", "c", "d"});
  TAutoList* one = addList();
  TAutoList* pasted = addList();
  setList(0, one, 0);
  setList(1, one, 0);
  setList(2, pasted, 0);
  // ListsExtra holds the pasted lists still to be joined; JoinPastedLists goes through it and
  // leaves it empty.
  doc.ListsExtra->Add(pasted);
  // The join changes paragraphs directly instead of going through PerformOperation, so it is
  // wrapped in an operation here.
  doc.BeginOperation(nullptr);
  JoinPastedLists(doc);
  doc.EndOperation();
  EXPECT_EQ(doc.GetPar(2)->GetList(), one);
  EXPECT_EQ(doc.ListsExtra->Count, 0);
}

TEST_F(ListOperations, QueriesOfListParagraphs) {
  Fill(doc, {"a", "b", "c"});
  TAutoList* list = addList();
  setList(0, list, 0);
  setList(2, list, 1);
  TCompoundFragment* pars = GetListParagraphs(doc, *list, 0);
  // Paragraph 2 counts although it is on level 1, while paragraph 1, which has no list, is passed
  // over. The caller must release the fragment.
  ASSERT_EQ(pars->GetCount(), 2);
  EXPECT_EQ(pars->GetItem(1)->StartPos.Par, 2);
  ReleaseCompoundFragment(pars);
  select(0, 1);
  // The last argument picks the level, and 0x80000000 stands for all of them. Paragraphs 0 and 1
  // cover the only item of level 0, but not the level 1 item in paragraph 2.
  EXPECT_FALSE(IsWholeListSelected(doc, *list, static_cast<std::int32_t>(0x80000000u)));
  EXPECT_TRUE(IsWholeListSelected(doc, *list, 0));
  select(0, 2);
  EXPECT_TRUE(IsWholeListSelected(doc, *list, static_cast<std::int32_t>(0x80000000u)));
  EXPECT_TRUE(SameListAsPar(doc, 0, 2));
  EXPECT_FALSE(SameListAsPar(doc, 1, 0));
  // A paragraph number past the end of the document gives false.
  EXPECT_FALSE(SameListAsPar(doc, 0, 9));
  TParFormat parFormats[9];
  TCharFormat charFormats[9];
  doc.GetPar(0)->EditParFormat().LeftIndent = 720;
  // Fills one entry per level from the paragraphs themselves: level 0 reports the 720 set just
  // above, not the 360 of its definition. The list id is left unset, and so is a level without
  // paragraphs, such as 5.
  GetListLevelFormats(doc, *list, parFormats, charFormats);
  EXPECT_EQ(parFormats[0].LeftIndent, 720);
  EXPECT_EQ(parFormats[0].List, FormatUnset);
  EXPECT_EQ(parFormats[5].LeftIndent, FormatUnset);
}

// Style-controlled lists: the message, with the offer of the style's list
// dialog only once the dialog exists; the style-controlled paragraph stays.
TEST_F(ListOperations, StyleControlledListsAreLeftToTheirStyle) {
  // Records each message and answers No, so the test can read the text without a real message box.
  testsupport::TRecordingHost host{mrNo};
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  Fill(doc, {"a"});
  TAutoList* list = addList();
  auto* style = new TStyle(doc.Styles);
  style->Name = style->DisplayName = "Steps";
  style->ParFormat.List = doc.Refs.IdOf(list);
  doc.Styles->Add(style);
  doc.Styles->RenumberStyles();
  doc.GetPar(0)->EditParFormat().StyleIndex = doc.Styles->Count() - 1;
  setList(0, list, 0);
  EXPECT_TRUE(IsListUsedByStyle(doc, *list));
  doc.Caret = TTextPos{0, 0, 0, 0};
  // The caret was set directly, so the current format is brought up to date before the check that
  // depends on it.
  UpdateCurrentFormat(doc);
  EXPECT_FALSE(CheckStyleListFormat(doc));
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("select the associated \"Steps\" style"), std::string::npos);
  EXPECT_EQ(host.Shown[0].find("right now?"), std::string::npos);
  ListDialogHooks().ShowListDialog = [](TDoc&, const std::string&, std::int32_t, TAutoList*&, std::int32_t&, TStyle*,
                                        std::int32_t) {
    return false;
  };
  EXPECT_FALSE(CheckStyleListFormat(doc));
  EXPECT_NE(host.Shown.back().find("right now?"), std::string::npos);
  ListDialogHooks().ShowListDialog = nullptr;
  // Removing list formatting leaves the style's paragraph as it is.
  doc.PerformOperation(okRemoveList, {});
  EXPECT_EQ(doc.GetPar(0)->GetList(), list);
  // The recording host is a local object, so the earlier host must be back before it goes out of
  // scope.
  SetMessageBoxHost(previous);
}

// A document of twelve paragraphs, some empty, then a 2 x 2 table, with
// three lists (numbers, picture bullets, one level only), a list style and
// random list items in the text and the cells; nothing to undo.
std::vector<TAutoList*> randomListDocument(TDoc& d, std::mt19937& rng) {
  std::vector<std::string> pars;
  // About one paragraph in four is empty.
  for (int i = 0; i < 12; ++i) pars.push_back(rng() % 4 ? "item " + std::to_string(i) : "");
  // Paragraph 12, which stays empty, is where the table goes.
  pars.push_back("");
  Fill(d, pars);
  testsupport::InsertTableAt(d, 12, 2, 2);
  std::vector<TAutoList*> lists;
  for (int k = 0; k < 3; ++k) {
    auto* list = new TAutoList();
    for (int l = 0; l < ListLevelCount; ++l) {
      TListLevel& level = list->LevelDefs[static_cast<std::size_t>(l)];
      level.NumberStyle = k == 1 ? nsFirstBullet : nsDecimal;
      level.LevelText = k == 1 ? u"\x2022" : std::u16string(1, static_cast<char16_t>(l)) + u".";
      level.LevelParFormat.LeftIndent = 360 * (l + 1);
      level.LevelParFormat.FirstIndent = -360;
    }
    list->Doc = &d;
    d.Lists->Add(list);
    d.Refs.Add(list);
    lists.push_back(list);
  }
  auto* bullet = new TDocPicture(&d);
  bullet->Params->Width = bullet->Params->Height = 240;
  lists[1]->LevelDefs[0].PictureBullet = AttachObject(d, bullet);
  lists[2]->SingleLevel = 1;
  auto* style = new TStyle(d.Styles);
  style->Name = style->DisplayName = "Steps";
  // The style puts its paragraphs on level 1 of the first list, so the random operations also meet
  // paragraphs whose list belongs to a style.
  style->ParFormat.List = d.Refs.IdOf(lists[0]);
  style->ParFormat.ListLevel = 1;
  d.Styles->Add(style);
  d.Styles->RenumberStyles();
  const std::int32_t styleIndex = d.Styles->Count() - 1;
  for (std::int32_t p = 0; p < d.GetParCount(); ++p) {
    TParFormat& pf = d.GetPar(p)->EditParFormat();
    // Three of the six outcomes give a random list at level 0 to 2, one gives the style, and two
    // leave the paragraph plain.
    switch (rng() % 6) {
      case 0: case 1: case 2:
        pf.List = d.Refs.IdOf(lists[rng() % 3]);
        pf.ListLevel = static_cast<std::int32_t>(rng() % 3);
        break;
      case 3:
        pf.StyleIndex = styleIndex;
        // The list and level are copied into the paragraph's own format along with the style
        // index, so that both agree.
        pf.List = style->ParFormat.List;
        pf.ListLevel = style->ParFormat.ListLevel;
        break;
      default: break;
    }
  }
  // Must come after the whole set-up: UndoAll then goes back to this document and not to the one
  // before the table was inserted.
  d.ClearUndoHistory();
  RenumberLists(d);
  return lists;
}

// Random sequences of list operations on random documents: undoing
// everything gives the first dump, redoing everything the last, and the labels
// after each step are those of a numbering from scratch.
TEST_F(ListOperations, RandomSequencesUndoAndRedoExactly) {
  // InsertTableAt in randomListDocument needs these workers, which SetUp doesn't register.
  RegisterTableCreationWorkers();
  // Operations that meet the style's list may put up a message; this host answers No so that the
  // run never waits.
  testsupport::TRecordingHost quiet{mrNo};
  TMessageBoxHost* previous = SetMessageBoxHost(&quiet);
  // The fixed seed gives the same documents and steps on each run, so the round and step shown
  // with a failure lead back to it.
  std::mt19937 rng(52);
  for (int round = 0; round < 40; ++round) {
    TDoc d(false);
    auto labels = [&] {
      std::vector<std::u16string> out;
      for (std::int32_t p = 0; p < d.GetParCount(); ++p) {
        TPar* l = d.GetPar(p)->LabelPar;
        out.push_back(l ? l->GetWideText() : std::u16string());
      }
      return out;
    };
    std::vector<TAutoList*> lists = randomListDocument(d, rng);
    const std::string start = formattest::State(d);
    for (int step = 0; step < 8; ++step) {
      const auto a = static_cast<std::int32_t>(rng() % d.GetParCount());
      // The selection covers one to three paragraphs and is cut off at the last one of the
      // document.
      const std::int32_t b = std::min<std::int32_t>(d.GetParCount() - 1, a + static_cast<std::int32_t>(rng() % 3));
      // A selection can't run from the text into a cell or from one cell to another, so such a
      // step is skipped.
      if (d.GetStoryOfPar(b) != d.GetStoryOfPar(a)) continue;
      SetSelection(d, a, 0, b, d.GetPar(b)->GetLength() - 1, 0);
      TAutoList* list = lists[rng() % lists.size()];
      std::uint8_t grow = rng() % 2;
      switch (rng() % 7) {
        case 0: d.PerformOperation(okApplyList, {list}); break;
        case 1: d.PerformOperation(okRemoveList, {}); break;
        case 2: d.PerformOperation(okDeleteList, {list}); break;
        case 3: d.PerformOperation(okApplyListTemplate, {list}); break;
        case 4: d.PerformOperation(okManualList, {list}); break;
        case 5: d.PerformOperation(okListLevel, {&grow}); break;
        default: {
          auto* definition = new TAutoList();
          definition->AssignLevels(*list);
          definition->LevelDefs[0].NumberStyle = static_cast<std::int32_t>(rng() % 5);
          // Adds to the list's present value, so repeated replacements keep moving level 1: 720,
          // then 900, then 1080.
          definition->LevelDefs[1].LevelParFormat.LeftIndent += 180;
          d.PerformOperation(okReplaceList, {definition, list});
        }
      }
      // These are the labels the operation itself left. They must be copied before the loop below
      // releases the paragraphs that hold them.
      const std::vector<std::u16string> kept = labels();
      for (std::int32_t p = 0; p < d.GetParCount(); ++p) {
        TPar* par = d.GetPar(p);
        ReleasePar(par->LabelPar);
        // The pointer must be cleared after the release, so that RenumberLists makes a new label
        // instead of using the released one.
        par->LabelPar = nullptr;
      }
      RenumberLists(d);
      EXPECT_EQ(labels(), kept) << round << "/" << step;
    }
    // Taken after the last rebuilding of labels, which is harmless to the comparison as long as
    // the rebuilt labels equal the kept ones.
    const std::string end = formattest::State(d);
    d.UndoAll();
    EXPECT_EQ(formattest::State(d), start) << round;
    d.RedoAll();
    EXPECT_EQ(formattest::State(d), end) << round;
  }
  SetMessageBoxHost(previous);
}

}  // namespace
