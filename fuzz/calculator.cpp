// fuzz-deps: quillora_operations
// Evaluates arbitrary bytes (read as UTF-16, and as Latin-1) as a calculator
// expression and formats whatever value comes out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "operations/Calculator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string wide(size / 2, u'\0');
  for (std::size_t i = 0; i + 1 < size; i += 2) wide[i / 2] = static_cast<char16_t>(data[i] | data[i + 1] << 8);
  const std::u16string latin(data, data + size);
  for (const std::u16string* text : {static_cast<const std::u16string*>(&wide), &latin}) {
    TCalcContext context;
    long double value = 0;
    if (EvaluateExpressionText(*text, value, context)) FormatCalculationResult(value, context);
  }
  return 0;
}
