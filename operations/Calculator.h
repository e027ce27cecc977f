#pragma once
// The expression calculator: arithmetic written in a document (the selected
// parts added together, or an expression found around the caret) evaluated
// and put on the clipboard, formatted for the currency it mentions.
//
// The evaluator is a recursive descent over UTF-16 text on 80-bit extended
// values: sums and differences, products and quotients ("*", middle dot, "/",
// ":"), products by juxtaposition ("2(3+4)"), percentages ("200+10%"),
// brackets and currency words. Numbers take "," or "." as the decimal
// separator whatever the process locale. An error carries its message and the
// part of the text to select.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TDoc;

// Currency words in matching order (case ignored).
constexpr int CalcCurrencyCount = 10;
extern const char16_t* const CalcCurrencyWords[CalcCurrencyCount];

// One evaluation run.
struct TCalcContext {
  std::string Error;             // empty while no error
  std::int32_t ErrorOffset = 0;  // relative to the whole text
  std::int32_t ErrorLength = -1; // -1: the whole text
  std::vector<std::int32_t> Currencies;  // indices into CalcCurrencyWords, as met
  bool TwoDecimals = false;              // some number had exactly two decimals
  std::int32_t Brackets = 0;
  std::int32_t Frames = 0;
};

// Evaluates Span, which starts at Offset of the whole text. Empty: the span
// held no number (only currency words or spaces); Percent: it was a single
// number followed by "%". False on error (Context says which and where).
bool EvaluateExpression(std::u16string_view Span, std::int32_t Offset, long double& Value, bool& Empty,
                        bool& Percent, TCalcContext& Context);
// Evaluates a whole expression; a text without any number fails too.
bool EvaluateExpressionText(std::u16string_view Text, long double& Value, TCalcContext& Context);

// The result as it goes to the clipboard: fixed point below 1e10 (six
// decimals less trailing zeros, two kept after a two-decimal number),
// scientific notation from there, with the currency of the words met.
std::u16string FormatCalculationResult(long double Sum, const TCalcContext& Context);

// Finds the longest evaluable text around the caret in its paragraph and
// selects it; false when there is none.
bool DetectExpression(TDoc& Doc);
// The calculate-expression command.
void CalculateExpression(TDoc& Doc);

// Where the result goes: the clipboard manager takes this over; until then
// the platform clipboard receives the text and an empty "Non-whole Words" item.
struct TCalculatorHooks {
  void (*PutResult)(const std::u16string& Text) = nullptr;
};
TCalculatorHooks& CalculatorHooks();
