// The location preview under the fake clock (rest, show, leave or click,
// special symbols switched and switched back) and the instances of the
// selected text: what is remembered, the search in slices, selecting them.
#include <gtest/gtest.h>

#include <string>

#include "core/text/CharClasses.h"
#include "EditTestSupport.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Selection.h"
#include "operations/LocationPreview.h"
#include "platform/system/SystemTime.h"

using namespace edittest;

namespace {

bool symbols = false;
std::int32_t toggles = 0;
bool highlight = true;

class LocationPreviewTest : public ::testing::Test {
 protected:
  TDoc doc{false};
  void SetUp() override {
    StartFakeClock(1700000000000, 100000);
    symbols = false;
    toggles = 0;
    highlight = true;
    TPreviewServices& s = PreviewServices();
    s.SymbolsShown = [](TDoc&) { return symbols; };
    s.ToggleSymbols = [](TDoc&) {
      symbols = !symbols;
      ++toggles;
    };
    s.HighlightInstances = [] { return highlight; };
    // The find panel's matcher: every occurrence of the text in the paragraph.
    s.FindInstancesStep = [](TDoc& d, const std::u16string& text, std::int32_t par) {
      const std::string_view chars = d.GetPar(par)->CharText().View();
      const std::string word(text.begin(), text.end());
      for (std::size_t at = chars.find(word); at != std::string_view::npos; at = chars.find(word, at + 1)) {
        const auto o = static_cast<std::int32_t>(at);
        TCompoundFragment one;
        one.SetFragment(par, o, par, o + static_cast<std::int32_t>(word.size()));
        d.OccurrenceSelection->AddFragments(one);
      }
    };
    Fill(doc, {"alpha beta gamma beta", "second beta line", "third"});
  }
  void TearDown() override {
    PreviewServices() = TPreviewServices{};
    StopFakeClock();
  }
  void select(std::int32_t p1, std::int32_t o1, std::int32_t p2, std::int32_t o2) {
    doc.Selection->SetFragment(p1, o1, p2, o2);
    doc.Caret = TTextPos{p2, o2, 0, 0};
  }
  TFragment fragment(std::int32_t p1, std::int32_t o1, std::int32_t p2, std::int32_t o2) {
    return TFragment{TTextPos{p1, o1, 0, 0}, TTextPos{p2, o2, 0, 0}};
  }
  // Rests long enough and runs the step the idle handler would run.
  void restAndStep() {
    EXPECT_FALSE(LocationPreviewDue(doc));
    AdvanceFakeClock(PreviewRestMs + 1);
    ASSERT_TRUE(LocationPreviewDue(doc));
    StepLocationPreview(doc);
  }
};

}  // namespace

TEST_F(LocationPreviewTest, LeavingReturnsToThePlaceOfTheFirstPreview) {
  doc.Caret = TTextPos{2, 3, 0, 0};
  const TFragment first = fragment(0, 0, 0, 5), second = fragment(1, 7, 1, 11);
  BeginLocationPreview(doc, nullptr, &first, false);
  EXPECT_EQ(LocationPreviewState(doc), 1);
  BeginLocationPreview(doc, nullptr, &second, false);  // another item before the first was shown
  restAndStep();
  EXPECT_EQ(LocationPreviewState(doc), 2);
  ASSERT_EQ(doc.Selection->GetCount(), 1);
  EXPECT_TRUE(FragmentsEqual(*doc.Selection->GetItem(0), second));
  EXPECT_EQ(doc.Caret.Par, 1);
  // Further steps count on while the target stays.
  restAndStep();
  EXPECT_EQ(LocationPreviewState(doc), 3);
  EndLocationPreview(doc);
  EXPECT_EQ(LocationPreviewState(doc), 0);
  EXPECT_EQ(doc.Caret.Par, 2);
  EXPECT_EQ(doc.Caret.Offset, 3);
  EXPECT_FALSE(HasSelection(doc));
}

TEST_F(LocationPreviewTest, ClickingKeepsTheTargetOrOnlyItsStart) {
  for (const bool collapse : {false, true}) {
    SCOPED_TRACE(collapse);
    doc.Selection->Clear();
    doc.Caret = TTextPos{2, 0, 0, 0};
    const TFragment target = fragment(1, 7, 1, 11);
    BeginLocationPreview(doc, nullptr, &target, false);
    restAndStep();
    KeepPreviewLocation(doc, collapse);
    EXPECT_EQ(LocationPreviewState(doc), 0);
    EXPECT_EQ(doc.Caret.Par, 1);
    if (collapse) {
      EXPECT_FALSE(HasSelection(doc));
      EXPECT_EQ(doc.Caret.Offset, 7);
    } else {
      EXPECT_TRUE(FragmentsEqual(*doc.Selection->GetItem(0), target));
    }
  }
}

TEST_F(LocationPreviewTest, SpecialSymbolsComeBackAsTheyWere) {
  const TFragment target = fragment(0, 0, 0, 5);
  // Asked for and hidden before: shown, then hidden again.
  BeginLocationPreview(doc, nullptr, &target, true);
  restAndStep();
  EXPECT_TRUE(symbols);
  EndLocationPreview(doc);
  EXPECT_FALSE(symbols);
  // Shown before: they stay on.
  symbols = true;
  toggles = 0;
  BeginLocationPreview(doc, nullptr, &target, true);
  restAndStep();
  EndLocationPreview(doc);
  EXPECT_TRUE(symbols);
  EXPECT_EQ(toggles, 0);
}

TEST_F(LocationPreviewTest, WholeWordsInOneParagraphAreRememberedAndTheirInstancesFound) {
  struct Case {
    const char* Name;
    TFragment Selection;
    bool Remembered;
  } cases[] = {
      {"a word", fragment(0, 6, 0, 10), true},
      {"part of a word", fragment(0, 6, 0, 9), false},
      {"two words across a paragraph end", fragment(0, 17, 1, 6), false},
      {"nothing selected", fragment(0, 2, 0, 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    select(c.Selection.StartPos.Par, c.Selection.StartPos.Offset, c.Selection.EndPos.Par, c.Selection.EndPos.Offset);
    RememberOccurrenceText(doc);
    EXPECT_EQ(!RememberedOccurrenceText(doc).empty(), c.Remembered);
    EXPECT_EQ(doc.OccurrenceState >= 0, c.Remembered);
  }
  // The option off remembers nothing.
  highlight = false;
  select(0, 6, 0, 10);
  RememberOccurrenceText(doc);
  EXPECT_EQ(doc.OccurrenceState, -1);
  highlight = true;
  // A word beside an apostrophe is a whole word; the apostrophe is a word
  // character again afterwards.
  TDoc quoted(false);
  Fill(quoted, {"the cat's toy"});
  quoted.Selection->SetFragment(0, 4, 0, 7);
  RememberOccurrenceText(quoted);
  EXPECT_EQ(quoted.OccurrenceState, 0);
  EXPECT_FALSE(InClass(WordSeparators, '\''));
  // A word longer than 1024 characters is not searched for.
  TDoc long1(false);
  Fill(long1, {std::string(1025, 'x')});
  long1.Selection->SetFragment(0, 0, 0, 1025);
  RememberOccurrenceText(long1);
  EXPECT_EQ(long1.OccurrenceState, -1);

  // The search runs in slices after a rest, then the instances can be selected.
  select(0, 6, 0, 10);
  RememberOccurrenceText(doc);
  EXPECT_EQ(RememberedOccurrenceText(doc), u"beta");
  ASSERT_EQ(doc.OccurrenceState, 0);
  AdvanceFakeClock(101);
  OccurrenceSearchStep(doc);
  EXPECT_EQ(doc.OccurrenceState, -2);
  EXPECT_EQ(doc.OccurrenceSelection->GetCount(), 3);
  EXPECT_TRUE(CanSwapOccurrenceSelection(doc));
  // Painting a line: the other instances stand in as the selection, then the selection comes back.
  SwapOccurrenceSelection(doc);
  EXPECT_EQ(doc.Selection->GetCount(), 2);
  SwapOccurrenceSelection(doc);
  ASSERT_EQ(doc.Selection->GetCount(), 1);
  EXPECT_TRUE(FragmentsEqual(*doc.Selection->GetItem(0), fragment(0, 6, 0, 10)));
  SelectRememberedOccurrences(doc);
  EXPECT_EQ(doc.Selection->GetCount(), 3);
  EXPECT_EQ(doc.OccurrenceState, -1);
}
