// Stepping character fields, paragraph indents, spacing and list levels;
// the default language; shrinking the page count.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "FormatTestSupport.h"
#include "core/text/FontManager.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "files/LoadDriver.h"
#include "operations/TableRows.h"
#include "core/settings/Options.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "operations/Formatting.h"
#include "operations/DocumentSettings.h"
#include "operations/FormattingSteps.h"
#include "tests/support/TableHelpers.h"

using namespace edittest;
using formattest::UndoesAndRedoes;

namespace {

class FormattingSteps : public ::testing::Test {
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

}  // namespace

TEST_F(FormattingSteps, SteppedValuesAreClamped) {
  struct Case {
    const char* Name;
    int Field;
    std::int32_t Value, Step, Want;
  };
  const Case cases[] = {
      {"1.5 pt less a point", cfSize, 3, -2, 2},
      {"no smaller listed size", cfSize, 3, -2000, 3},
      {"next listed size", cfSize, 24, 2000, 28},
      {"previous listed size", cfSize, 25, -2000, 24},
      {"largest size", cfSize, 2000, 2, 2000},
      {"150 percent", cfSize, 24, 2150, 36},
      {"spacing rounded to even first", cfSpacing, 3, 2, 6},
      {"negative spacing rounded away from zero", cfSpacing, -3, 2, -2},
      {"spacing limit", cfSpacing, 19999, 2, 20000},
      {"raised position limit", cfRaise, 999, 5, 1000},
      {"lowered position", cfRaise, 0, -1, -1},
  };
  const auto saved = Options.General.FontSizes;
  Options.General.FontSizes = {16, 18, 20, 22, 24, 28, 32, 36};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SteppedCharValue(c.Field, c.Value, c.Step), c.Want);
  }
  Options.General.FontSizes = saved;
}

// A selection of 10 pt and 12 pt text grown by a point gives 11 pt and 13 pt.
TEST_F(FormattingSteps, MixedSizesStepEachStretch) {
  TDoc doc(false);
  Fill(doc, {"small large", "next"});
  TCharFormat f = UnsetCharFormat;
  f.Size = 20;
  TFragment a = Range(0, 0, 0, 6);
  std::uint8_t flags = 0;
  doc.PerformOperation(okCharFormat, {nullptr, &a, &f, &flags});
  f.Size = 24;
  TFragment b = Range(0, 6, 1, 4);
  doc.PerformOperation(okCharFormat, {nullptr, &b, &f, &flags});
  doc.Selection->SetFragment(0, 0, 1, 2);
  UpdateCurrentFormat(doc);
  ASSERT_EQ(doc.CurrentCharFormat.Size, FormatUnset);
  std::int32_t field = cfSize, step = 2;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okCharFormatStep, {&field, &step}); }));
  EXPECT_EQ(CharField(doc, 0, 0, cfSize), 22);
  EXPECT_EQ(CharField(doc, 0, 7, cfSize), 26);
  EXPECT_EQ(CharField(doc, 1, 1, cfSize), 26);
  EXPECT_EQ(CharField(doc, 1, 2, cfSize), 24);  // after the selection
  // One size over the selection: one change.
  doc.Selection->SetFragment(0, 6, 0, 11);
  UpdateCurrentFormat(doc);
  step = -2000;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okCharFormatStep, {&field, &step}); }));
  EXPECT_LT(CharField(doc, 0, 7, cfSize), 26);
}

TEST_F(FormattingSteps, ParagraphSteps) {
  struct Case {
    const char* Name;
    std::uint8_t Mode;
    std::int32_t Step;
    std::int32_t First, Left, Before, After;       // stored
    std::int32_t WantFirst, WantLeft, WantBefore, WantAfter;
  };
  const Case cases[] = {
      {"less left indent stops at the outdent", spfLeftIndent, -360, -360, 360, 0, 0, -360, 360, 0, 0},
      {"less left indent", spfLeftIndent, -360, 0, 200, 0, 0, 0, 0, 0, 0},
      {"more left indent", spfLeftIndent, 360, -360, 720, 0, 0, -360, 1080, 0, 0},
      {"left indent at most the text width", spfLeftIndent, 360, 0, 8600, 0, 0, 0, 8640, 0, 0},
      {"first line outdent keeps the first line", spfFirstLineOutdent, 360, 0, 720, 0, 0, -360, 1080, 0, 0},
      {"automatic spacing before, less", spfLessSpaceBefore, 0, 0, 0, -20, 0, 0, 0, 0, 0},
      {"automatic spacing before, more", spfMoreSpaceBefore, 0, 0, 0, -20, 0, 0, 0, 340, 0},
      {"spacing before less 60, at least 0", spfLessSpaceBefore, 0, 0, 0, 30, 0, 0, 0, 0, 0},
      {"spacing after more 60", spfMoreSpaceAfter, 0, 0, 0, 0, 100, 0, 0, 0, 160},
      {"spacing after at most 40 percent of the page", spfMoreSpaceAfter, 0, 0, 0, 0, 6300, 0, 0, 0, 6336},
      {"automatic spacing after, less", spfLessSpaceAfter, 0, 0, 0, 0, -20, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    Fill(doc, {"one", "two"});
    for (std::int32_t p : {0, 1}) {
      TParFormat& f = doc.GetPar(p)->EditParFormat();
      f.FirstIndent = c.First;
      f.LeftIndent = c.Left;
      f.SpaceBefore = c.Before;
      f.SpaceAfter = c.After;
    }
    TFragment r = Range(0, 1, 1, 1);
    std::uint8_t mode = c.Mode;
    std::int32_t step = c.Step;
    UndoesAndRedoes(doc, [&] { doc.PerformOperation(okParFormatStep, {nullptr, &r, &mode, &step}); });
    for (std::int32_t p : {0, 1}) {
      const TParFormat& f = doc.GetPar(p)->ParFormat();
      EXPECT_EQ(f.FirstIndent, c.WantFirst);
      EXPECT_EQ(f.LeftIndent, c.WantLeft);
      EXPECT_EQ(f.SpaceBefore, c.WantBefore);
      EXPECT_EQ(f.SpaceAfter, c.WantAfter);
    }
  }
}

// Promoting at the first level or demoting at the last leaves the run alone;
// otherwise the level moves and takes the level's indents.
TEST_F(FormattingSteps, ListLevels) {
  struct Case {
    const char* Name;
    std::uint8_t Mode;
    std::int32_t Level, WantLevel;
    bool Recorded;
  };
  const Case cases[] = {
      {"demote", spfDemote, 0, 1, true},
      {"promote", spfPromote, 3, 2, true},
      {"promote at the first level", spfPromote, 0, 0, false},
      {"demote at the last level", spfDemote, 8, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    Fill(doc, {"item", "item"});
    auto* list = new TAutoList();
    doc.Lists->Add(list);
    const std::int32_t id = doc.Refs.Add(list);
    for (std::int32_t i = 0; i < ListLevelCount; ++i) {
      list->LevelDefs[static_cast<std::size_t>(i)].LevelParFormat.FirstIndent = -360;
      list->LevelDefs[static_cast<std::size_t>(i)].LevelParFormat.LeftIndent = 720 * (i + 1);
    }
    for (std::int32_t p : {0, 1}) {
      doc.GetPar(p)->EditParFormat().List = id;
      doc.GetPar(p)->EditParFormat().ListLevel = c.Level;
    }
    TFragment r = Range(0, 0, 1, 1);
    std::uint8_t mode = c.Mode;
    std::int32_t step = 0;
    EXPECT_EQ(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okParFormatStep, {nullptr, &r, &mode, &step}); }),
              c.Recorded);
    EXPECT_EQ(doc.GetPar(1)->ParFormat().ListLevel, c.WantLevel);
    if (c.Recorded) {
      EXPECT_EQ(doc.GetPar(1)->ParFormat().LeftIndent, 720 * (c.WantLevel + 1));
      EXPECT_EQ(doc.GetOperation(0)->UndoName, unLists);
    }
  }
}

TEST_F(FormattingSteps, DefaultLanguageChangesOnlyWhenDifferent) {
  TDoc doc(false);
  Fill(doc, {"a"});
  std::int32_t language = doc.DocCharFormat.Language;
  doc.PerformOperation(okDefaultLanguage, {&language});
  EXPECT_EQ(doc.History->Count, 0);
  language = 1036;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okDefaultLanguage, {&language}); }));
  EXPECT_EQ(doc.DocCharFormat.Language, 1036);
  EXPECT_EQ(doc.GetOperation(0)->UndoName, unDefaultLanguage);
}

TEST_F(FormattingSteps, ShrinkingTextAtOnePointFails) {
  static std::string shown;
  shown.clear();
  DocServices().ShowInformation = [](const std::string& text) { shown = text; };
  TDoc doc(false);
  Fill(doc, {"tiny", "text"});
  TCharFormat f = UnsetCharFormat;
  f.Size = 2;
  TFragment all = Range(0, 0, 1, 5);
  std::uint8_t flags = 0;
  doc.PerformOperation(okCharFormat, {nullptr, &all, &f, &flags});
  const std::int32_t count = doc.History->Count;
  doc.Selection->SetFragment(0, 0, 1, 5);
  UpdateCurrentFormat(doc);
  EXPECT_EQ(doc.CurrentCharFormat.Size, 2);  // uniform from the paragraph's first record on
  doc.PerformOperation(okShrinkPageCount, {});
  EXPECT_EQ(doc.History->Count, count);
  EXPECT_EQ(shown, "Cannot shrink page count.");
}

// The brush gives the picked formats to the selection, or the picked style
// (by its shown name) to the selected paragraphs; an unknown style does nothing.
TEST_F(FormattingSteps, FormatBrush) {
  struct Case {
    const char* Name;
    std::string Style;
    bool Recorded;
  };
  const Case cases[] = {{"picked formats", "", true}, {"picked style", "Centred", true}, {"unknown style", "Gone", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    Fill(doc, {"one two", "three"});
    auto* centred = new TStyle(doc.Styles);
    centred->Name = centred->DisplayName = "Centred";
    centred->BasedOn = 0;
    centred->ParFormat.Alignment = 1;
    doc.Styles->Add(centred);
    doc.Styles->RenumberStyles();
    TParFormat picked = DefaultParFormat;
    picked.SpaceBefore = 240;
    SetParFormatClipboard(picked, c.Style);
    BrushCharFormat() = UnsetCharFormat;
    BrushCharFormat().Bold = 1;
    doc.Selection->SetFragment(0, 4, 0, 7);
    EXPECT_EQ(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okFormatBrush, {}); }), c.Recorded);
    if (c.Style.empty()) {
      EXPECT_EQ(CharField(doc, 0, 5, cfBold), 1);
      EXPECT_EQ(CharField(doc, 0, 1, cfBold), 0);
      EXPECT_EQ(doc.GetPar(0)->ParFormat().SpaceBefore, 240);
    } else if (c.Recorded) {
      EXPECT_EQ(doc.GetPar(0)->ParFormat().Alignment, 1);
      EXPECT_EQ(doc.GetPar(1)->ParFormat().Alignment, 0);
    }
    BrushCharFormat() = UnsetCharFormat;
    ParFormatClipboard.Valid = 0;
    ParFormatClipboard.StyleName.clear();
  }
}

// With only a caret, the brush's font format goes where a font format given
// without a selection goes: to the word around the caret when formats
// without a selection apply to it, else to the text typed next; the picked
// paragraph format goes to the caret's paragraph either way.
TEST_F(FormattingSteps, FormatBrushWithoutASelection) {
  const auto savedEditFlags = Options.Edit.Flags;
  for (bool toWord : {true, false}) {
    SCOPED_TRACE(toWord ? "to the word" : "pending");
    Options.Edit.Flags = toWord ? (savedEditFlags | EditFormatWithoutSelection)
                                : (savedEditFlags & ~EditFormatWithoutSelection);
    TDoc doc(false);
    Fill(doc, {"one two three", "four"});
    TParFormat picked = DefaultParFormat;
    picked.SpaceBefore = 240;
    SetParFormatClipboard(picked, "");
    BrushCharFormat() = UnsetCharFormat;
    BrushCharFormat().Bold = 1;
    doc.Caret = TTextPos{0, 5, 0, 0};
    EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okFormatBrush, {}); }));
    EXPECT_EQ(doc.GetPar(0)->ParFormat().SpaceBefore, 240);
    EXPECT_EQ(doc.GetPar(1)->ParFormat().SpaceBefore, 0);
    EXPECT_EQ(CharField(doc, 0, 4, cfBold), toWord ? 1 : 0);
    EXPECT_EQ(CharField(doc, 0, 6, cfBold), toWord ? 1 : 0);
    EXPECT_EQ(CharField(doc, 0, 3, cfBold), 0);
    EXPECT_EQ(CharField(doc, 0, 7, cfBold), 0);
    if (!toWord) { EXPECT_EQ(doc.TypingFormat.Bold, 1); }
    BrushCharFormat() = UnsetCharFormat;
    ParFormatClipboard.Valid = 0;
  }
  Options.Edit.Flags = savedEditFlags;
}

// Go to last edit: where the last operation done left the caret; after
// undoing everything, where the first one started.
TEST_F(FormattingSteps, GoToLastEdit) {
  TDoc doc(false);
  Fill(doc, {"one two", "three four", "five"});
  GoToLastEdit(doc);  // an empty history only places the caret again
  EXPECT_EQ(doc.Caret.Par, 0);
  doc.Caret = TTextPos{1, 2, 0, 0};
  doc.Selection->SetFragment(1, 0, 1, 5);
  TCharFormat bold = UnsetCharFormat;
  bold.Bold = 1;
  std::uint8_t flags = 0;
  doc.PerformOperation(okCharFormat, {doc.Selection, nullptr, &bold, &flags});
  doc.Selection->Clear();
  doc.Caret = TTextPos{2, 0, 0, 0};
  doc.PerformOperation(okCharFormat, {nullptr, nullptr, &bold, &flags});  // the typing format only
  ASSERT_EQ(doc.History->Count, 1);
  doc.Caret = TTextPos{0, 0, 0, 0};
  GoToLastEdit(doc);
  EXPECT_EQ(doc.Caret.Par, 1);
  EXPECT_EQ(doc.Caret.Offset, 2);
  doc.UndoStep(true);
  doc.Caret = TTextPos{2, 0, 0, 0};
  GoToLastEdit(doc);
  EXPECT_EQ(doc.Caret.Par, 1);
  // A return point the dispatcher holds comes first; the history is not looked at.
  static int returns = 0;
  DocServices().GoToReturnPoint = [] { return ++returns == 1; };
  doc.Caret = TTextPos{2, 0, 0, 0};
  GoToLastEdit(doc);
  EXPECT_EQ(doc.Caret.Par, 2);
  GoToLastEdit(doc);  // none held any more
  EXPECT_EQ(doc.Caret.Par, 1);
  EXPECT_EQ(returns, 2);
}

// The gallery's nine-level lists that demoted one-level lists take their
// levels from: the first all-numbered one and the all-bullet one.
TEST_F(FormattingSteps, GalleryListsByKind) {
  std::unique_ptr<TAutoList> numbered(LoadGalleryList(false));
  ASSERT_NE(numbered, nullptr);
  EXPECT_EQ(numbered->SingleLevel, 0);
  const std::int32_t styles[] = {nsDecimal, nsLowerLetter, nsLowerRoman};
  const struct {
    const char16_t* Before;
    const char16_t* After;
  } texts[] = {{u"", u")"}, {u"(", u")"}, {u"", u"."}};
  for (std::int32_t l = 0; l < ListLevelCount; ++l) {
    SCOPED_TRACE(l);
    const TListLevel& level = numbered->LevelDefs[static_cast<std::size_t>(l)];
    EXPECT_EQ(level.NumberStyle, styles[l % 3]);
    const std::u16string want = texts[l / 3].Before + std::u16string(1, static_cast<char16_t>(l)) + texts[l / 3].After;
    EXPECT_EQ(level.LevelText, want);
  }
  std::unique_ptr<TAutoList> bullets(LoadGalleryList(true));
  ASSERT_NE(bullets, nullptr);
  const struct {
    const char* Font;
    char16_t Code;
  } marks[] = {{"Wingdings", 0x76}, {"Wingdings", 0xD8}, {"Wingdings", 0xA7}, {"Symbol", 0xB7}, {"Symbol", 0xA8},
               {"Wingdings", 0xD8}, {"Wingdings", 0xA7}, {"Symbol", 0xB7},  {"Symbol", 0xA8}};
  for (std::int32_t l = 0; l < ListLevelCount; ++l) {
    SCOPED_TRACE(l);
    const TListLevel& level = bullets->LevelDefs[static_cast<std::size_t>(l)];
    EXPECT_TRUE(bullets->IsBulletLevel(l));
    ASSERT_EQ(level.LevelText.size(), 1u);
    EXPECT_EQ(level.LevelText[0] & 0xFF, marks[l].Code);
    const TRegFont* font = GetFontManager()->GetFont(level.LabelCharFormat.Font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Name, marks[l].Font);
  }
}

// A one-level bulleted list whose item is demoted becomes the gallery's
// bulleted list below its own first level, indented 360 twips a level.
TEST_F(FormattingSteps, DemotingAOneLevelListTakesTheGallerysLevels) {
  TDoc doc(false);
  Fill(doc, {"item", "item"});
  auto* list = new TAutoList();
  list->SingleLevel = 1;
  TListLevel& own = list->LevelDefs[0];
  own.NumberStyle = nsFirstBullet;
  own.LevelText = u"-";
  doc.Lists->Add(list);
  const std::int32_t id = doc.Refs.Add(list);
  for (std::int32_t p : {0, 1}) {
    TParFormat& f = doc.GetPar(p)->EditParFormat();
    f.List = id;
    f.ListLevel = 0;
    f.FirstIndent = -360;
    f.LeftIndent = 720;
  }
  TFragment r = Range(1, 0, 1, 1);
  std::uint8_t mode = spfDemote;
  std::int32_t step = 0;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okParFormatStep, {nullptr, &r, &mode, &step}); }));
  EXPECT_EQ(list->SingleLevel, 0);
  EXPECT_EQ(list->LevelDefs[0].LevelText, u"-");
  for (std::int32_t l = 1; l < ListLevelCount; ++l) {
    SCOPED_TRACE(l);
    EXPECT_TRUE(list->IsBulletLevel(l));
    EXPECT_EQ(list->LevelDefs[static_cast<std::size_t>(l)].LevelParFormat.FirstIndent, -360);
    EXPECT_EQ(list->LevelDefs[static_cast<std::size_t>(l)].LevelParFormat.LeftIndent, 720 + 360 * l);
  }
  EXPECT_EQ(doc.GetPar(1)->ParFormat().ListLevel, 1);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().LeftIndent, 1080);
  doc.UndoStep(true);
  EXPECT_EQ(list->SingleLevel, 1);
}

// Picked cell formats on a selected table: each selected cell takes the
// picked cell of its place (the last picked one beyond them), each row the
// last picked row; the row settings come along only when rows or a whole
// table were picked.
TEST_F(FormattingSteps, FormatBrushOnTableCells) {
  RegisterTableRowWorkers();
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}" +
      testsupport::RtfTableRows({{"a", "b", "c"}, {"d", "e", "f"}}, 1500) + "\\pard end\\par}";
  for (std::uint8_t kind : {0, 2}) {
    SCOPED_TRACE(int(kind));
    TDoc doc(false);
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    o.Data = rtf.data();
    o.Size = static_cast<std::int32_t>(rtf.size());
    ASSERT_TRUE(LoadDocument(doc, o));
    doc.ClearUndoHistory();
    // One picked row of two cells: a shaded one and one aligned to the bottom.
    TRowData picked = GetTableRow(doc, 0)->Values;
    picked[trCellCount] = 2;
    picked[trAlignment] = 1;
    const auto cell = [](int c, int v) { return static_cast<std::size_t>(trHeaderSize + c * trCellSize + v); };
    picked[cell(0, tcBackground)] = 5;
    picked[cell(1, tcVertAlign)] = 2;
    SetParFormatClipboard(UnsetParFormat, "");
    ParFormatClipboard.CellFormats->Append(picked.data(), sizeof picked);
    ParFormatClipboard.TableKind = kind;
    BrushCharFormat() = UnsetCharFormat;
    TFragment table;
    GetTableRange(doc, 0, table);
    doc.Selection->SetFragment(0, 0, table.EndPos.Par, table.EndPos.Offset);
    doc.Caret = table.EndPos;
    UpdateCurrentFormat(doc);
    EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okFormatBrush, {}); }));
    for (std::int32_t r = 0; r < 2; ++r) {
      const std::int32_t par = r * 4;  // three cells and the row end a row
      const TRowData& v = GetTableRow(doc, par)->Values;
      EXPECT_EQ(v[cell(0, tcBackground)], 5);
      EXPECT_EQ(v[cell(1, tcVertAlign)], 2);
      EXPECT_EQ(v[cell(2, tcVertAlign)], 2);  // the last picked cell again
      EXPECT_EQ(v[cell(2, tcBackground)], picked[cell(1, tcBackground)]);
      EXPECT_EQ(v[trAlignment], kind == 2 ? 1 : 0);
    }
  }
  ParFormatClipboard.CellFormats->Clear();
}

// Picking up whole cells: one record per row met with the selected cells in
// order, and what the selection covers; picked from one table, the formats
// go onto another. A selection inside one cell picks no cells.
TEST_F(FormattingSteps, FormatBrushPicksWholeCells) {
  RegisterTableRowWorkers();
  const auto load = [](TDoc& doc, const std::string& cells) {
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red255\\green0\\blue0;}" +
                            cells + "\\pard end\\par}";
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    o.Data = rtf.data();
    o.Size = static_cast<std::int32_t>(rtf.size());
    ASSERT_TRUE(LoadDocument(doc, o));
    doc.ClearUndoHistory();
  };
  const auto cell = [](int c, int v) { return static_cast<std::size_t>(trHeaderSize + c * trCellSize + v); };
  const std::string row = "\\trowd\\trqc\\clcbpat1\\cellx1500\\clvertalb\\cellx3000\\cellx4500"
                          "\\pard\\intbl a\\cell b\\cell c\\cell\\row";
  TDoc source(false);
  load(source, row + row);
  const TRowData& sourceRow = GetTableRow(source, 0)->Values;
  ASSERT_NE(sourceRow[cell(1, tcVertAlign)], GetTableRow(source, 0)->Values[cell(2, tcVertAlign)]);

  // Cells b and c of the first row: one record, those two cells.
  source.Selection->SetFragment(1, 0, 2, 1);
  PickFormatBrushCells(source);
  ASSERT_EQ(ParFormatClipboard.CellFormats->Size, static_cast<std::int32_t>(sizeof(TRowData)));
  TRowData picked;
  std::memcpy(picked.data(), ParFormatClipboard.CellFormats->Data, sizeof picked);
  EXPECT_EQ(picked[trCellCount], 2);
  EXPECT_EQ(ParFormatClipboard.TableKind, tskCells);
  for (int v = 0; v < trCellSize; ++v) {
    EXPECT_EQ(picked[cell(0, v)], sourceRow[cell(1, v)]) << v;
    EXPECT_EQ(picked[cell(1, v)], sourceRow[cell(2, v)]) << v;
  }

  // A selection inside a cell picks none.
  source.Selection->SetFragment(1, 0, 1, 1);
  PickFormatBrushCells(source);
  EXPECT_EQ(ParFormatClipboard.CellFormats->Size, 0);

  // The whole table onto a plain table of the same shape.
  TFragment table;
  GetTableRange(source, 0, table);
  source.Selection->SetFragment(0, 0, table.EndPos.Par, table.EndPos.Offset);
  PickFormatBrushCells(source);
  EXPECT_EQ(ParFormatClipboard.TableKind, tskTable);
  EXPECT_EQ(ParFormatClipboard.CellFormats->Size, static_cast<std::int32_t>(2 * sizeof(TRowData)));
  SetParFormatClipboard(UnsetParFormat, "");  // keeps nothing of the table...
  EXPECT_EQ(ParFormatClipboard.CellFormats->Size, 0);
  PickFormatBrushCells(source);  // ...until picked again
  BrushCharFormat() = UnsetCharFormat;
  TDoc target(false);
  load(target, testsupport::RtfTableRows({{"d", "e", "f"}, {"d", "e", "f"}}, 1500));
  GetTableRange(target, 0, table);
  target.Selection->SetFragment(0, 0, table.EndPos.Par, table.EndPos.Offset);
  target.Caret = table.EndPos;
  UpdateCurrentFormat(target);
  EXPECT_TRUE(UndoesAndRedoes(target, [&] { target.PerformOperation(okFormatBrush, {}); }));
  for (std::int32_t par : {0, 4}) {
    const TRowData& v = GetTableRow(target, par)->Values;
    EXPECT_EQ(v[trAlignment], sourceRow[trAlignment]);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(v[cell(c, tcBackground)], sourceRow[cell(c, tcBackground)]) << c;
      EXPECT_EQ(v[cell(c, tcVertAlign)], sourceRow[cell(c, tcVertAlign)]) << c;
    }
  }
  ParFormatClipboard.CellFormats->Clear();
}
