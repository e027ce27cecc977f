// Page settings, paragraph and character formatting, tabs and the return to
// the paragraph style, each undone and redone to the same document.
#include <gtest/gtest.h>

#include "FormatTestSupport.h"
#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "document/model/TextAccess.h"
#include "document/model/DocServices.h"
#include "document/model/TableRow.h"
#include "operations/Formatting.h"
#include "operations/PageSettings.h"
#include "operations/SpellcheckServices.h"

using namespace edittest;
using formattest::State;
using formattest::UndoesAndRedoes;

namespace {

// Registers the editing and formatting workers that PerformOperation needs, and keeps the user's
// edit flags, which some tests change. Both are global, so the teardown has to undo them for the
// tests that follow.
class BasicFormatting : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    savedEditFlags = Options.Edit.Flags;
  }
  void TearDown() override {
    Options.Edit.Flags = savedEditFlags;
    // Every operation kind is cleared, not just those registered above, so that no worker is left
    // for a later test.
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    SetApplyStyleWorker(nullptr);
    DocServices() = TDocServices{};
  }
  std::int32_t savedEditFlags = 0;
};

// A change record in which nothing is set. The eight measures need the FormatUnset mark, because
// zero would be a valid margin; the other fields stay zero.
TPageParams unsetPage() {
  TPageParams p;
  std::memset(&p, 0, sizeof p);
  for (std::int32_t* v : {&p.PageWidth, &p.PageHeight, &p.LeftMargin, &p.RightMargin, &p.TopMargin, &p.BottomMargin,
                          &p.HeaderDistance, &p.FooterDistance})
    *v = FormatUnset;
  return p;
}

}  // namespace

// One margin or distance is clamped against the page; no field at all
// switches the orientation; a whole record is validated.
TEST_F(BasicFormatting, PageSettingsClampAndSwitchOrientation) {
  struct Case {
    const char* Name;
    void (*Set)(TPageParams&);
    void (*Check)(const TPageParams&);
  };
  // The page is 12240 wide and 15840 high, and at least 180 must stay free between opposite
  // margins. A top margin of 20000 is therefore cut to 15840 - 1440 - 180 = 14220, and a left
  // margin of 12000 to 12240 - 1800 - 180 = 10260. Header and footer distances have a different
  // limit, 40 percent of the height, which is 6336.
  const Case cases[] = {
      {"top margin beyond the page", [](TPageParams& p) { p.TopMargin = 20000; },
       [](const TPageParams& p) { EXPECT_EQ(p.TopMargin, 15840 - 1440 - 180); }},
      {"left margin beyond the page", [](TPageParams& p) { p.LeftMargin = 12000; },
       [](const TPageParams& p) {
         EXPECT_EQ(p.LeftMargin, 12240 - 1800 - 180);
         EXPECT_EQ(p.RightMargin, 1800);
       }},
      {"right margin fits", [](TPageParams& p) { p.RightMargin = 1000; },
       [](const TPageParams& p) { EXPECT_EQ(p.RightMargin, 1000); }},
      {"bottom margin beyond the page", [](TPageParams& p) { p.BottomMargin = 16000; },
       [](const TPageParams& p) { EXPECT_EQ(p.BottomMargin, 15840 - 1440 - 180); }},
      {"header distance above 40 percent", [](TPageParams& p) { p.HeaderDistance = 9000; },
       [](const TPageParams& p) { EXPECT_EQ(p.HeaderDistance, 15840 * 40 / 100); }},
      {"footer distance", [](TPageParams& p) { p.FooterDistance = 500; },
       [](const TPageParams& p) { EXPECT_EQ(p.FooterDistance, 500); }},
      {"nothing set: landscape", [](TPageParams&) {},
       [](const TPageParams& p) {
         EXPECT_EQ(p.Landscape, 1);
         // Width and height trade places along with the flag.
         EXPECT_EQ(p.PageWidth, 15840);
         EXPECT_EQ(p.PageHeight, 12240);
       }},
      {"whole record, validated",
       [](TPageParams& p) {
         p.PageWidth = 10000;
         p.PageHeight = 14000;
         p.LeftMargin = 9000;
         p.RightMargin = 900;
         p.TopMargin = 700;
         p.BottomMargin = 800;
         p.MirrorMargins = 1;
       },
       [](const TPageParams& p) {
         EXPECT_EQ(p.PageWidth, 10000);
         EXPECT_EQ(p.LeftMargin, 9000);
         // The left margin of 9000 is kept and the right one gives way: 900 would leave only 100
         // between them, so it shrinks to 820.
         EXPECT_EQ(p.RightMargin, 10000 - 9000 - 180);
         EXPECT_EQ(p.TopMargin, 700);
         EXPECT_EQ(p.HeaderDistance, 720);  // unset: kept
         EXPECT_EQ(p.MirrorMargins, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    Fill(doc, {"one", "two"});
    // This refers to the section's own record, so Check sees what the operation left in the
    // document, not the change that was asked for.
    TPageParams& pp = doc.Sections->Get<TSection>(0)->PageParams;
    pp.LeftMargin = pp.RightMargin = 1800;
    pp.TopMargin = pp.BottomMargin = 1440;
    pp.HeaderDistance = pp.FooterDistance = 720;
    TPageParams change = unsetPage();
    c.Set(change);
    TApplyToRecord target{atWholeDocument, Range(0, 0, 1, 3)};
    EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okPageParams, {&change, &target}); }));
    c.Check(pp);
    EXPECT_EQ(doc.GetOperation(0)->UndoName, unPageSettings);
  }
}

TEST_F(BasicFormatting, PageChangeModeFollowsTheFirstSetField) {
  struct Case {
    std::int32_t TPageParams::*Field;
    std::int32_t Mode;
  };
  const Case cases[] = {{&TPageParams::LeftMargin, 0},   {&TPageParams::RightMargin, 1},
                        {&TPageParams::TopMargin, 2},    {&TPageParams::BottomMargin, 3},
                        {&TPageParams::HeaderDistance, 4}, {&TPageParams::FooterDistance, 5}};
  for (const Case& c : cases) {
    TPageParams p = unsetPage();
    p.*c.Field = 100;
    p.FooterDistance = 100;  // a later field does not change the mode
    EXPECT_EQ(PageChangeMode(p), c.Mode);
  }
  TPageParams p = unsetPage();
  // Mode 6 means that no field is set, the case that switches the orientation in the test above.
  // Two set fields still give the mode of the first, as in the loop, but all four margins together
  // give 7.
  EXPECT_EQ(PageChangeMode(p), 6);
  p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = 100;
  EXPECT_EQ(PageChangeMode(p), 7);
}

// Setting one indent keeps the other edge where the user sees it.
TEST_F(BasicFormatting, IndentPairMovesOnlyTheGivenEdge) {
  struct Case {
    const char* Name;
    std::int32_t First, Left;        // stored
    std::int32_t SetFirst, SetLeft;  // given (FormatUnset: not given)
    std::int32_t WantFirst, WantLeft;
  };
  const std::int32_t u = FormatUnset;
  // The first line starts at Left + First, and the edge the user sees is the leftmost one. With
  // -360 and 720 that edge is at 360. Setting it to 1440 stores 1440 + 360 = 1800, and removing
  // the outdent stores 360, so the edge does not move. A positive first indent does not shift the
  // leftmost edge, so there the left indent is stored as given.
  const Case cases[] = {
      {"left of an outdented paragraph", -360, 720, u, 1440, -360, 1800},
      {"left of an indented first line", 360, 720, u, 1440, 360, 1440},
      {"outdent removed", -360, 720, 0, u, 0, 360},
      {"outdent widened", -360, 720, -720, u, -720, 1080},
      {"first-line indent", 0, 720, 360, u, 360, 720},
      {"outdent from a plain paragraph", 0, 720, -360, u, -360, 1080},
      {"both given", -360, 720, -100, 500, -100, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    Fill(doc, {"text"});
    // The starting indents are written straight into the paragraph, outside the undo history, so
    // only the operation below is undone and redone.
    doc.GetPar(0)->EditParFormat().FirstIndent = c.First;
    doc.GetPar(0)->EditParFormat().LeftIndent = c.Left;
    TParFormat f = UnsetParFormat;
    f.FirstIndent = c.SetFirst;
    f.LeftIndent = c.SetLeft;
    TFragment r = Range(0, 0, 0, 1);
    UndoesAndRedoes(doc, [&] { doc.PerformOperation(okParFormat, {nullptr, &r, &f}); });
    EXPECT_EQ(doc.GetPar(0)->ParFormat().FirstIndent, c.WantFirst);
    EXPECT_EQ(doc.GetPar(0)->ParFormat().LeftIndent, c.WantLeft);
  }
}

// A row-end paragraph takes the default format (still in its table) unless
// row ends are to be formatted like other paragraphs.
TEST_F(BasicFormatting, RowEndParagraphKeepsTheDefaultFormat) {
  for (bool likeOthers : {false, true}) {
    SCOPED_TRACE(likeOthers ? "formatted like others" : "default format");
    TDoc doc(false);
    Fill(doc, {"cell", "", "after"});
    auto* row = new TTableRow;
    const std::int32_t rowId = doc.Refs.Add(row);
    doc.TableRows->Add(row);
    // Fill makes plain paragraphs only, so the table row is built by hand: one paragraph ends with
    // a cell end record, and the next consists of the row end record that carries the row's id.
    TPar* cell = doc.GetPar(0);
    cell->Content.Clear();
    cell->Content.AppendString("cell");
    AppendContentRecord(cell->Content, ccCellEnd, 0);
    // The content was changed directly, so the character text has to be built again to match it.
    cell->RebuildCharText();
    cell->EditParFormat().InTable = 1;
    TPar* rowEnd = doc.GetPar(1);
    rowEnd->Content.Clear();
    AppendContentRecord(rowEnd->Content, ccRowEnd, rowId);
    rowEnd->RebuildCharText();
    rowEnd->EditParFormat().InTable = 1;
    // This differs both from the default and from the alignment applied below, so either outcome
    // shows as a change.
    rowEnd->EditParFormat().Alignment = 2;
    doc.SetFlag(mfRowEndsFormatted, likeOthers);
    TParFormat f = UnsetParFormat;
    f.Alignment = 1;
    f.SpaceBefore = 120;
    TFragment r = Range(0, 0, 2, 2);
    EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okParFormat, {nullptr, &r, &f}); }));
    EXPECT_EQ(doc.GetPar(0)->ParFormat().Alignment, 1);
    EXPECT_EQ(doc.GetPar(2)->ParFormat().SpaceBefore, 120);
    TParFormat want = DefaultParFormat;
    want.InTable = 1;
    if (likeOthers) {
      want.Alignment = 1;
      want.SpaceBefore = 120;
    }
    // The whole record is compared, so a stray change to any other field fails as well.
    EXPECT_EQ(std::memcmp(&rowEnd->ParFormat(), &want, sizeof want), 0);
  }
}

TEST_F(BasicFormatting, ExclusivePairsKeepTheStrongerEffect) {
  struct Case {
    const char* Name;
    std::vector<std::pair<int, std::int32_t>> Given;
    std::vector<std::pair<int, std::int32_t>> Want;
  };
  // In Want, this value says that the field stays unset and the text keeps what it has, whereas 0
  // switches the effect off. Setting strike alone therefore clears double strike, but switching
  // strike off leaves double strike untouched.
  const std::int32_t u = FormatUnset;
  const Case cases[] = {
      {"strike and double strike", {{cfStrike, 1}, {cfDoubleStrike, 1}}, {{cfStrike, 0}, {cfDoubleStrike, 1}}},
      {"strike alone", {{cfStrike, 1}}, {{cfStrike, 1}, {cfDoubleStrike, 0}}},
      {"small and all capitals", {{cfSmallCaps, 1}, {cfAllCaps, 1}}, {{cfSmallCaps, 0}, {cfAllCaps, 1}}},
      {"small capitals alone", {{cfSmallCaps, 1}}, {{cfSmallCaps, 1}, {cfAllCaps, 0}}},
      {"emboss and engrave", {{cfEmboss, 1}, {cfEngrave, 1}}, {{cfEmboss, 0}, {cfEngrave, 1}, {cfShadow, 0}}},
      {"shadow", {{cfShadow, 1}}, {{cfShadow, 1}, {cfEmboss, 0}, {cfEngrave, 0}, {cfOutline, u}}},
      {"emboss over shadow", {{cfShadow, 1}, {cfEmboss, 1}}, {{cfShadow, 0}, {cfOutline, 0}, {cfEmboss, 1}}},
      {"switched off", {{cfStrike, 0}}, {{cfStrike, 0}, {cfDoubleStrike, u}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TCharFormat f = UnsetCharFormat;
    for (auto [field, value] : c.Given) f.Field(field) = value;
    ApplyCharFormatExclusions(f);
    for (auto [field, value] : c.Want) EXPECT_EQ(f.Field(field), value) << field;
  }
  // Through the worker: the text ends up double struck only.
  TDoc doc(false);
  Fill(doc, {"struck"});
  TCharFormat f = UnsetCharFormat;
  // Both effects are asked for in one change; the exclusion has to settle the conflict before the
  // text is formatted.
  f.Strike = f.DoubleStrike = 1;
  TFragment r = Range(0, 0, 0, 6);
  std::uint8_t flags = 0;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okCharFormat, {nullptr, &r, &f, &flags}); }));
  EXPECT_EQ(CharField(doc, 0, 2, cfDoubleStrike), 1);
  EXPECT_EQ(CharField(doc, 0, 2, cfStrike), 0);
}

// Without a selection: inside a word the word is formatted; at its edge, or
// with the option off, the format waits for typing; an empty paragraph's
// mark takes it; a language change reaches a word from its edge too.
TEST_F(BasicFormatting, FormatWithoutSelectionTargetsTheWordAtTheCaret) {
  struct Case {
    const char* Name;
    bool Option;
    bool WordFlag;
    int Field;
    std::int32_t Par, Offset;
    bool Recorded;
    std::int32_t FormattedFrom, FormattedTo;  // offsets in the caret's paragraph
  };
  // In "one two three" the word "two" covers offsets 4 to 6, so a caret at 5 is inside it and one
  // at 7 is at its end. FormattedTo is exclusive: 4 and 7 mean exactly those three letters. In the
  // empty paragraph, 0 and 1 mean the paragraph mark.
  const Case cases[] = {
      {"inside a word", true, false, cfBold, 0, 5, true, 4, 7},
      {"at a word's end", true, false, cfBold, 0, 7, false, 0, 0},
      {"option off", false, false, cfBold, 0, 5, false, 0, 0},
      {"empty paragraph", true, false, cfBold, 1, 0, true, 0, 1},
      {"language from the word's edge", true, true, cfLanguage, 0, 7, true, 4, 7},
      {"bold from the word's edge with the word flag", true, true, cfBold, 0, 7, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The option's bit is set or cleared explicitly, so the result does not depend on the settings
    // the test started with.
    Options.Edit.Flags = c.Option ? (savedEditFlags | EditFormatWithoutSelection)
                                  : (savedEditFlags & ~EditFormatWithoutSelection);
    TDoc doc(false);
    Fill(doc, {"one two three", ""});
    // With this flag a language change takes the word from its edge too; the last case shows that
    // bold still does not.
    doc.SetFlag(mfFormatWordAtCaret, c.WordFlag);
    doc.Caret = TTextPos{c.Par, c.Offset, 0, 0};
    TCharFormat f = UnsetCharFormat;
    const std::int32_t value = c.Field == cfLanguage ? 1036 : 1;
    f.Field(c.Field) = value;
    std::uint8_t flags = 0;
    // The result also tells whether anything was recorded for undo, which separates formatting the
    // text from merely keeping the format for typing.
    const bool recorded =
        UndoesAndRedoes(doc, [&] { doc.PerformOperation(okCharFormat, {doc.Selection, nullptr, &f, &flags}); });
    EXPECT_EQ(recorded, c.Recorded);
    if (recorded) {
      EXPECT_EQ(CharField(doc, c.Par, c.FormattedFrom, c.Field), value);
      EXPECT_EQ(CharField(doc, c.Par, c.FormattedTo - 1, c.Field), value);
      // The characters just outside the word are checked too, so formatting that spreads too far
      // is caught. A range that starts at 0 has nothing before it.
      if (c.FormattedFrom > 0) {
        EXPECT_NE(CharField(doc, c.Par, c.FormattedFrom - 1, c.Field), value);
      }
      if (c.Par == 0) {
        EXPECT_NE(CharField(doc, c.Par, c.FormattedTo, c.Field), value);
      }
    } else {
      // Nothing in the text changed; the format waits in both of these records for the next typed
      // character.
      EXPECT_EQ(doc.CurrentCharFormat.Field(c.Field), value);
      EXPECT_EQ(doc.TypingFormat.Field(c.Field), value);
    }
  }
}

// The word at the caret is formatted whole, up to the paragraph's mark when
// it ends there.
TEST_F(BasicFormatting, FormatWithoutSelectionTakesAWordThatEndsAtTheMark) {
  struct Case {
    const char* Text;
    std::int32_t Offset, From, To;
  };
  // The first two words end right at the paragraph mark, at offsets 5 and 9. The third ends at a
  // blank and serves as the comparison.
  const Case cases[] = {{"plain", 2, 0, 5}, {"one plain", 6, 4, 9}, {"plain one", 2, 0, 5}};
  Options.Edit.Flags = savedEditFlags | EditFormatWithoutSelection;
  for (const bool links : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + (links ? " with links recognised" : ""));
    // The plus sign turns the lambda into a plain function pointer, which can share a conditional
    // expression with nullptr.
    TextAccessServices().LinkRecognition = links ? +[] { return true; } : nullptr;
    TDoc doc(false);
    Fill(doc, {c.Text, "next"});
    MoveCaretTo(doc, 0, c.Offset, PlaceCaretCollapse, 0);
    TCharFormat f = UnsetCharFormat;
    f.Bold = 1;
    std::uint8_t flags = 0;
    EXPECT_TRUE(
        UndoesAndRedoes(doc, [&] { doc.PerformOperation(okCharFormat, {doc.Selection, nullptr, &f, &flags}); }));
    const std::int32_t length = static_cast<std::int32_t>(std::strlen(c.Text));
    // Each letter is checked both ways: bold inside the word and not bold outside it.
    for (std::int32_t i = 0; i < length; ++i)
      EXPECT_EQ(CharField(doc, 0, i, cfBold) == 1, i >= c.From && i < c.To) << "offset " << i;
  }
  // The teardown does not reset this service, so it has to be done here.
  TextAccessServices().LinkRecognition = nullptr;
}

// A language set without a selection goes to the word the spelling checker
// would check (here a stand-in manager keeps the compound "wel-knwn" whole,
// as it does when both parts are misspelt); any other format goes to the
// word by the ordinary separators, where the hyphen separates.
TEST_F(BasicFormatting, ALanguageWithoutSelectionTakesTheSpellcheckersWord) {
  Options.Edit.Flags = savedEditFlags | EditFormatWithoutSelection;
  const TSpellcheckServices saved = SpellcheckServices();
  SpellcheckServices().FindWordToCheck = [](TDoc&, const TTextPos& Pos, TTextSpan& Word, std::int32_t& Lang) {
    Word = TTextSpan{TTextPos{Pos.Par, 0, 0, 0}, 8};
    Lang = 1033;
  };
  struct Case {
    const char* Name;
    int Field;
    std::int32_t Value;
    std::int32_t From, To;
  };
  // The caret at offset 6 is inside "knwn". The language covers 0 to 7, the whole compound, but
  // bold only 4 to 7, because the hyphen ends the ordinary word.
  const Case cases[] = {
      {"language: the checker's word", cfLanguage, 1036, 0, 8},
      {"bold: the ordinary word", cfBold, 1, 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    Fill(doc, {"wel-knwn word"});
    doc.Caret = TTextPos{0, 6, 0, 0};
    TCharFormat f = UnsetCharFormat;
    f.Field(c.Field) = c.Value;
    std::uint8_t flags = 0;
    EXPECT_TRUE(
        UndoesAndRedoes(doc, [&] { doc.PerformOperation(okCharFormat, {doc.Selection, nullptr, &f, &flags}); }));
    for (std::int32_t i = 0; i < 13; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(CharField(doc, 0, i, c.Field) == c.Value, i >= c.From && i < c.To);
    }
  }
  // Restored by hand, as the fixture's teardown leaves the spelling services alone.
  SpellcheckServices() = saved;
}

// Resetting over paragraphs of two styles gives each its own style's
// formatting; the paragraph reset keeps table paragraphs in their table.
TEST_F(BasicFormatting, ResetToStyleUsesEachParagraphsStyle) {
  TDoc doc(false);
  Fill(doc, {"normal one", "quote one", "quote two", "normal two"});
  auto* quote = new TStyle(doc.Styles);
  quote->Name = quote->DisplayName = "Quote";
  quote->BasedOn = 0;
  quote->CharFormat.Italic = 1;
  quote->ParFormat.LeftIndent = 720;
  doc.Styles->Add(quote);
  // The new style was added at the end of the list, so its index is the count less one.
  const std::int32_t q = doc.Styles->Count() - 1;
  for (std::int32_t p : {1, 2}) {
    doc.GetPar(p)->EditParFormat().StyleIndex = q;
    // The alignment is set on the paragraph itself and is not part of the style, so the paragraph
    // reset has to take it away again.
    doc.GetPar(p)->EditParFormat().Alignment = 2;
  }
  doc.GetPar(2)->EditParFormat().InTable = 1;
  {
    // Bold over the whole text gives the reset something to remove and leaves bold letters outside
    // its range to compare with. It is also operation 0 in the history.
    TCharFormat bold = UnsetCharFormat;
    bold.Bold = 1;
    TFragment all = Range(0, 0, 3, 10);
    std::uint8_t flags = 0;
    doc.PerformOperation(okCharFormat, {nullptr, &all, &bold, &flags});
  }
  // With 1 the operation resets the character formatting, with 0 the paragraph formatting.
  std::uint8_t character = 1;
  // The range starts and ends inside paragraphs. The character reset stops exactly there: offset 1
  // of the first paragraph and offset 4 of the last stay bold.
  TFragment r = Range(0, 2, 3, 4);
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okResetFormat, {nullptr, &r, &character}); }));
  // Operations are numbered from the oldest, so this reset is 1 and the next one 2.
  EXPECT_EQ(doc.GetOperation(1)->UndoName, unFontFormat);
  EXPECT_EQ(CharField(doc, 0, 1, cfBold), 1);  // before the range
  EXPECT_EQ(CharField(doc, 0, 2, cfBold), 0);
  EXPECT_EQ(CharField(doc, 0, 2, cfItalic), 0);
  // The italics come from the Quote style: a reset goes back to the style's format, not to plain
  // text.
  EXPECT_EQ(CharField(doc, 1, 0, cfItalic), 1);
  EXPECT_EQ(CharField(doc, 2, 3, cfBold), 0);
  EXPECT_EQ(CharField(doc, 3, 3, cfBold), 0);
  EXPECT_EQ(CharField(doc, 3, 4, cfBold), 1);  // after the range
  character = 0;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okResetFormat, {nullptr, &r, &character}); }));
  EXPECT_EQ(doc.GetOperation(2)->UndoName, unFormatParagraph);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().Alignment, 0);
  // The indent comes from Quote while the alignment set on the paragraph is gone, and the
  // paragraph keeps its style.
  EXPECT_EQ(doc.GetPar(1)->ParFormat().LeftIndent, 720);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().StyleIndex, q);
  // Being in a table is a matter of structure, not of style; if the reset cleared it, the
  // paragraph would drop out of its table.
  EXPECT_EQ(doc.GetPar(2)->ParFormat().InTable, 1);
  // The last paragraph has the normal style and must not take over the indent of the Quote
  // paragraphs before it in the same range.
  EXPECT_EQ(doc.GetPar(3)->ParFormat().LeftIndent, 0);
}
