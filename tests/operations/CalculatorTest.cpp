// The expression calculator: values and clipboard texts, error messages and
// the parts they select, detection around the caret and the command.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "core/ui/MessageBox.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "operations/Calculator.h"
#include "tests/support/RecordingHost.h"

using edittest::Fill;

namespace {

TEST(Calculator, ResultsAsTheyGoToTheClipboard) {
  // The cases fix the rules of reading and writing. A percentage after plus or minus is a share of
  // the left side (200+10% adds 20), after times or divide it is a hundredth (200*10% is 20), and
  // alone it keeps its number. A missing left side of a division counts as 1, so "/4" gives 0.25.
  // A comma is a decimal sign, and a number next to a bracket multiplies. Ten digits are still
  // written out, while eleven go to the exponent form.
  struct {
    std::u16string Expression;
    std::u16string Result;
  } cases[] = {
      {u"2(3+4)", u"14"},
      {u"(1+2)(3+4)", u"21"},
      {u"1e-3*1000", u"1"},
      {u"2.5E+2", u"250"},
      {u"/4", u"0.25"},
      {u"200+10%", u"220"},
      {u"200-10%", u"180"},
      {u"10%", u"10"},
      {u"200*10%", u"20"},
      {u"200/10%", u"2000"},
      {u"-3+5", u"2"},
      {u"6:4", u"1.5"},
      {u"3\u00B74", u"12"},
      {u"12.50+1", u"13.50"},
      {u"12.5+1", u"13.5"},
      {u"3,5*2", u"7"},
      {u"1/3", u"0.333333"},
      {u"5 usd", u"USD5"},
      {u"10 euros + 5", u"15 \u20AC"},
      {u"10 EUR", u"10 EUR"},
      {u"$3*2", u"$6"},
      {u"3 dollars", u"$3"},
      {u"\u00A32+2", u"\u00A34"},
      {u"7\u00A5", u"7\u00A5"},
      {u"4 \u20AC", u"4 \u20AC"},
      {u"1e10", u"1.00000E+010"},
      {u"12345678900", u"1.23457E+010"},
      {u"-1e200", u"-1.00000E+200"},
      {u"9999999999", u"9999999999"},
      {u"1-1", u"0"},
      {u"-0*1", u"0"},
  };
  for (const auto& c : cases) {
    TCalcContext context;
    // The context carries more than errors: 12.50+1 and 12.5+1 have the same value but are written
    // as 13.50 and 13.5, and the currency is not in the value either. Formatting therefore needs
    // the very context that the evaluation filled.
    long double value = 0;
    ASSERT_TRUE(EvaluateExpressionText(c.Expression, value, context)) << std::string(c.Expression.begin(), c.Expression.end()) << ": " << context.Error;
    EXPECT_EQ(FormatCalculationResult(value, context), c.Result)
        << std::string(c.Expression.begin(), c.Expression.end());
  }
}

TEST(Calculator, ErrorsSayWhatAndWhere) {
  // Offset and Length give the part to select. A length of 0 is only a place: for a division by
  // zero it lies just after the divisor, so "1/(2-2)" gives 7 and "1/0 + 1" gives 3. The message
  // quotes at most 64 characters of a bad number, yet the length still covers all 70. Percent
  // signs count towards the nesting limit just as brackets do.
  struct {
    std::u16string Expression;
    std::string Error;
    std::int32_t Offset, Length;  // length -1: the whole text
  } cases[] = {
      {u"1/(2-2)", "division by zero", 7, 0},
      {u"1/0 + 1", "division by zero", 3, 0},
      {u"/0", "division by zero", 2, 0},
      {u"3+", "expression expected", 2, 0},
      {u"", "expression expected", 0, 0},
      {u"   ", "expression expected", 3, 0},
      {u"(3+4", "closing bracket \")\" expected", 4, 0},
      {u"3x", "invalid number \"x\"", 1, 1},
      {u"1 + abc + 2", "invalid number \"abc\"", 4, 3},
      {u"1..2", "invalid number \"1..2\"", 0, 4},
      {u"0x10", "invalid number \"x10\"", 1, 3},
      {u"inf", "invalid number \"inf\"", 0, 3},
      {u"usd", "expression expected", 3, 0},
      {u"1e4000*1e4000", "overflow", 0, -1},
      {u"1e99999", "overflow", 0, -1},
      {u"1 + " + std::u16string(70, u'y'), "invalid number \"" + std::string(64, 'y') + "...\"", 4, 70},
      {std::u16string(201, u'(') + u"1" + std::u16string(201, u')'), "expression too deeply nested", 0, -1},
      {std::u16string(5000, u'%'), "expression too deeply nested", 0, -1},
  };
  for (const auto& c : cases) {
    TCalcContext context;
    long double value = 0;
    // Cut to 20 characters so that the cases with hundreds of brackets keep the failure report
    // readable; the minimum keeps the end iterator inside shorter and empty texts.
    const std::string name(c.Expression.begin(), c.Expression.begin() + std::min<std::size_t>(20, c.Expression.size()));
    EXPECT_FALSE(EvaluateExpressionText(c.Expression, value, context)) << name;
    EXPECT_EQ(context.Error, c.Error) << name;
    EXPECT_EQ(context.ErrorOffset, c.Offset) << name;
    EXPECT_EQ(context.ErrorLength, c.Length) << name;
  }
  // Two hundred levels of brackets are fine.
  TCalcContext context;
  long double value = 0;
  EXPECT_TRUE(EvaluateExpressionText(std::u16string(200, u'(') + u"1" + std::u16string(200, u')'), value, context))
      << context.Error;
}

TEST(Calculator, RandomBytesNeverCrash) {
  // The fixed seed gives the same 20000 texts on every run, so a failure can be repeated. They are
  // 0 to 23 characters long.
  std::mt19937 rng(125);
  const std::u16string alphabet = u"0123456789+-*/:%()., eE$\u20ACusdxa";
  for (int i = 0; i < 20000; ++i) {
    std::u16string text;
    const int n = static_cast<int>(rng() % 24);
    for (int k = 0; k < n; ++k) text += alphabet[rng() % alphabet.size()];
    TCalcContext context;
    long double value = 0;
    if (!EvaluateExpressionText(text, value, context)) {
      EXPECT_FALSE(context.Error.empty());
      EXPECT_GE(context.ErrorOffset, 0);
      // A length of -1 stands for the whole text and must not shorten the range, so it counts as 0
      // here.
      EXPECT_LE(context.ErrorOffset + std::max(0, context.ErrorLength), static_cast<std::int32_t>(text.size()));
    }
  }
}

// The command in a document: the selected parts are added; results go
// through the hook; an error selects its part and the clipboard stays.
class CalculateCommand : public ::testing::Test {
 protected:
  testsupport::TRecordingHost host;
  TMessageBoxHost* previous = nullptr;
  TDocServices savedServices;
  // Static because the hooks set below capture nothing and can reach only static members. These
  // values outlive a test, so SetUp clears the results and the question number.
  static inline std::vector<std::u16string> results;
  static inline int asked = -1;
  static inline bool answer = false;

  void SetUp() override {
    previous = SetMessageBoxHost(&host);
    // The whole set of services is copied, so TearDown can put everything back whatever a test has
    // replaced.
    savedServices = DocServices();
    results.clear();
    asked = -1;
    CalculatorHooks().PutResult = [](const std::u16string& Text) { results.push_back(Text); };
    DocServices().AskOptionalMessage = [](std::int32_t Number, const std::string&) {
      asked = Number;
      return answer;
    };
  }
  void TearDown() override {
    SetMessageBoxHost(previous);
    DocServices() = savedServices;
    CalculatorHooks().PutResult = nullptr;
  }
  // Returns a copy of the first fragment; there must be one.
  static TFragment selected(TDoc& doc) { return *doc.Selection->GetItem(0); }
};

TEST_F(CalculateCommand, SelectedPartsAreAdded) {
  TDoc doc(false);
  Fill(doc, {"Total 12.50", "7.25 more", "3 usd"});
  // The selection runs from "12.50" over the paragraph end to "7.25", and the two parts are added:
  // 12.50 + 7.25 = 19.75.
  SetSelection(doc, 0, 6, 1, 4, 0);
  CalculateExpression(doc);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], u"19.75");
  EXPECT_EQ(host.Sounds, std::vector<int>{2660});
  // Two fragments, one with a currency.
  SetSelection(doc, 2, 0, 2, 5, 0);
  TFragment first;
  first.StartPos = TTextPos{0, 6, 0, 0};
  first.EndPos = TTextPos{0, 11, 0, 0};
  // Put in front of the fragment already selected, so the parts stand in document order. The sum
  // takes its currency from "3 usd" and its two decimals from "12.50".
  doc.Selection->Insert(0, first);
  CalculateExpression(doc);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1], u"USD15.50");
}

TEST_F(CalculateCommand, AnErrorSelectsItsPartAndPutsNothing) {
  TDoc doc(false);
  Fill(doc, {"x 1/(2-2) y"});
  // Selects "1/(2-2)". The error offset 7 counts from the start of the selection, so the caret
  // lands at 2 + 7 = 9.
  SetSelection(doc, 0, 2, 0, 9, 0);
  CalculateExpression(doc);
  EXPECT_TRUE(results.empty());
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0], "Calculation error: division by zero.");
  // The caret goes just after the divisor.
  EXPECT_FALSE(HasSelection(doc));
  EXPECT_EQ(doc.Caret.Offset, 9);
  // A number that is no number is selected whole.
  SetSelection(doc, 0, 0, 0, 9, 0);
  CalculateExpression(doc);
  EXPECT_EQ(host.Shown.back(), "Calculation error: invalid number \"x\".");
  EXPECT_EQ(selected(doc).StartPos.Offset, 0);
  EXPECT_EQ(selected(doc).EndPos.Offset, 1);
}

TEST_F(CalculateCommand, WithoutASelectionItOffersToDetect) {
  TDoc doc(false);
  Fill(doc, {"It costs 12 + 30 / 2 dollars in all."});
  // The caret stands before "30", in the middle of the expression, so detection has to reach out
  // both ways to find 9 to 28.
  doc.Caret = TTextPos{0, 14, 0, 0};
  answer = false;
  CalculateExpression(doc);
  EXPECT_EQ(asked, 34);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0],
            "The \"calculate expression\" operation can only be applied to a selection of text.\rMake a selection "
            "and try again.");
  answer = true;
  // With a yes, this call only selects what it found; the next one calculates it. Division goes
  // first, 12 + 30 / 2 = 27, and "dollars" is part of the selection, hence "$27".
  CalculateExpression(doc);
  EXPECT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(selected(doc).StartPos.Offset, 9);
  EXPECT_EQ(selected(doc).EndPos.Offset, 28);
  CalculateExpression(doc);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], u"$27");
  // Nothing to find.
  Fill(doc, {"no numbers here"});
  doc.Caret = TTextPos{0, 3, 0, 0};
  // The answer is still yes, so the search runs and its failure brings a message other than the
  // one for a refusal.
  CalculateExpression(doc);
  EXPECT_EQ(host.Shown.back(),
            "Quillora could not detect any calculable expression in this document.\rPlease, select the desired "
            "expression manually and try again.");
}

}  // namespace
