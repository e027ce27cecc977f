// The expression evaluator, result formatting, detection around the caret
// and the calculate-expression command.
#include "operations/Calculator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"
#include "platform/window/Clipboard.h"
#include "platform/window/GlobalMemory.h"

// The order matters twice. number() erases the words in this order, so longer forms come first:
// taking "dollar" out of "dollars" would leave an "s" that is no number. FormatCalculationResult
// refers to the entries by index, so a moved or inserted word needs its index lists changed too.
const char16_t* const CalcCurrencyWords[CalcCurrencyCount] = {
    u"dollars", u"dollar", u"euros", u"euro", u"usd", u"eur", u"$", u"\u20AC", u"\u00A3", u"\u00A5"};

namespace {

// Limits how many brackets may be open at once; MaxFrames limits the nested eval calls in the same
// way. Both stop long or deeply nested input from exhausting the stack.
constexpr std::int32_t MaxBrackets = 200;
constexpr std::int32_t MaxFrames = 1000;
constexpr char16_t MiddleDot = 0x00B7;

// Carries nothing itself: fail() puts the message and place into the context before throwing, and
// EvaluateExpression catches it.
struct ECalcError {};

// A negative Length leaves the context's error place untouched, so a caller that preset it to -1
// can tell that the error concerns the whole text. Length 0 marks a spot between characters.
[[noreturn]] void fail(TCalcContext& C, std::string Message, std::int32_t Offset = 0, std::int32_t Length = -1) {
  C.Error = std::move(Message);
  if (Length >= 0) {
    C.ErrorOffset = Offset;
    C.ErrorLength = Length;
  }
  throw ECalcError{};
}

bool isDigit(char16_t C) { return C >= u'0' && C <= u'9'; }
// Latin letters with accents and other scripts below 0x2000 count, but not the multiplication and
// division signs 0xD7 and 0xF7. Currency signs are no letters, so "5 €" is not split by product()
// and reaches number() whole.
bool isLetter(char16_t C) {
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= 0xC0 && C < 0x2000 && C != 0xD7 && C != 0xF7);
}
bool isMulOp(char16_t C) { return C == u'*' || C == MiddleDot || C == u'/' || C == u':'; }
bool isExponentLetter(char16_t C) { return C == u'e' || C == u'E'; }

// Maps one unit to one unit, so the text keeps its length. Covers ASCII and the Latin-1 capitals.
char16_t lowerChar(char16_t C) {
  if (C >= u'A' && C <= u'Z') return static_cast<char16_t>(C - u'A' + u'a');
  if (C >= 0xC0 && C <= 0xDE && C != 0xD7) return static_cast<char16_t>(C + 0x20);
  return C;
}

std::string utf8(std::u16string_view S) {
  std::string out;
  WideToUtf8(S, out);
  return out;
}

void checkFinite(TCalcContext& C, long double V) {
  if (std::isinf(V)) fail(C, "overflow");
  if (std::isnan(V)) fail(C, "unknown error");
}

// A decimal number: sign, digits with one optional separator (at least one
// digit), optional exponent.
bool parseNumber(std::string_view S, long double& Value) {
  std::size_t i = 0;
  // The sign is handled here because from_chars does not accept a leading "+"; the conversion
  // below starts after it.
  const bool negative = i < S.size() && (S[i] == '-' || S[i] == '+') && S[i] == '-';
  if (i < S.size() && (S[i] == '-' || S[i] == '+')) ++i;
  const std::size_t start = i;
  // Counts digits on both sides of the point, so "5." and ".5" pass and "." alone fails.
  std::size_t digits = 0;
  while (i < S.size() && S[i] >= '0' && S[i] <= '9') ++i, ++digits;
  if (i < S.size() && S[i] == '.') {
    ++i;
    while (i < S.size() && S[i] >= '0' && S[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
    ++i;
    if (i < S.size() && (S[i] == '-' || S[i] == '+')) ++i;
    std::size_t expDigits = 0;
    while (i < S.size() && S[i] >= '0' && S[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != S.size()) return false;
  long double v = 0;
  // The scan above has already checked the form, which also keeps out "inf" and "nan", words
  // from_chars would accept.
  const auto r = std::from_chars(S.data() + start, S.data() + S.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large overflows; too small is zero.
    const std::string_view rest = S.substr(start);
    // from_chars reports both extremes with the same error, so the exponent's sign decides:
    // 1e-9999 becomes 0, while 1e9999 becomes infinity, which checkFinite then reports as an
    // overflow.
    const std::size_t e = rest.find_first_of("eE");
    if (e != std::string_view::npos && e + 1 < rest.size() && rest[e + 1] == '-') {
      v = 0;
    } else {
      v = HUGE_VALL;
    }
  } else if (r.ec != std::errc() || r.ptr != S.data() + S.size()) {
    return false;
  }
  Value = negative ? -v : v;
  return true;
}

// Evaluates by splitting text rather than by reading tokens. A span is cut at its weakest
// operators first, and each piece goes back through eval until a bracket, a percentage or a number
// is left. Offset travels along with each piece, so errors point into the text first passed in.
class TEvaluator {
 public:
  explicit TEvaluator(TCalcContext& AContext) : C(AContext) {}
  // Empty reports that a span held nothing but currency words. Percent reports a trailing "%"
  // whose value has not been divided yet, since its meaning depends on the operator before it.
  long double eval(std::u16string_view Span, std::int32_t Offset, bool& Empty, bool& Percent);

 private:
  TCalcContext& C;

  // sum and product leave Handled false when they find no operator of their own; their return
  // value then means nothing and eval tries the next form.
  long double sum(std::u16string_view T, std::int32_t Offset, bool& Empty, bool& Handled);
  long double product(std::u16string_view T, std::int32_t Offset, bool& Empty, bool& Handled);
  long double number(std::u16string_view T, std::int32_t Offset, bool& Empty);
};

long double TEvaluator::eval(std::u16string_view Span, std::int32_t Offset, bool& Empty, bool& Percent) {
  Empty = false;
  Percent = false;
  // An error thrown further down skips the decrements of Frames and Brackets, so
  // EvaluateExpressionText sets both to zero before it starts.
  if (++C.Frames > MaxFrames) fail(C, "expression too deeply nested");
  std::size_t l = 0, r = Span.size();
  while (l < r && Span[l] == u' ') ++l;
  while (r > l && Span[r - 1] == u' ') --r;
  if (l == r) fail(C, "expression expected", Offset + static_cast<std::int32_t>(Span.size()), 0);
  const std::u16string_view t = Span.substr(l, r - l);
  const std::int32_t off = Offset + static_cast<std::int32_t>(l);
  bool handled = false;
  // Sums are tried before products so that the weaker operators split first: "2+3*4" becomes 2 and
  // "3*4", giving 14.
  long double v = sum(t, off, Empty, handled);
  if (!handled) v = product(t, off, Empty, handled);
  if (!handled) {
    // The value stays undivided here: "50%" gives 50 with Percent set, and sum or product applies
    // it.
    if (t.back() == u'%') {
      bool innerPercent = false;
      v = eval(t.substr(0, t.size() - 1), off, Empty, innerPercent);
      Percent = true;
    } else if (t.front() == u'(') {
      // Texts such as "(1)(2)" also begin and end with brackets, but product has already split
      // them. The size test catches a lone "(".
      if (t.size() < 2 || t.back() != u')')
        fail(C, "closing bracket \")\" expected", off + static_cast<std::int32_t>(t.size()), 0);
      if (++C.Brackets > MaxBrackets) fail(C, "expression too deeply nested");
      bool innerPercent = false;
      v = eval(t.substr(1, t.size() - 2), off + 1, Empty, innerPercent);
      --C.Brackets;
    } else {
      v = number(t, off, Empty);
    }
  }
  --C.Frames;
  return v;
}

// Collects the "+" and "-" outside brackets, then evaluates the terms from left to right, adding
// each to a running total.
long double TEvaluator::sum(std::u16string_view T, std::int32_t Offset, bool& Empty, bool& Handled) {
  const std::size_t n = T.size();
  std::int32_t depth = 0;
  bool seen = false;
  char16_t sign = 0;
  std::size_t firstStart = 0;
  std::vector<std::size_t> ops;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = T[i];
    if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      --depth;
    } else if (c == u'+' || c == u'-') {
      // A sign before anything else belongs to the first term, not to an operator. It makes the
      // text a sum even without further operators, so "-2*3" is evaluated as the negated product
      // 2*3.
      if (!seen) {
        sign = c;
        firstStart = i + 1;
      } else if (depth == 0) {
        // In "2e-3" the "-" follows a digit and an "e" and comes before a digit, so it belongs to
        // the exponent. The length test keeps T[i + 1] within the text.
        const bool exponent = i >= 2 && isExponentLetter(T[i - 1]) && isDigit(T[i - 2]) && n - i >= 2 &&
                              isDigit(T[i + 1]);
        if (!exponent) ops.push_back(i);
      }
    }
    if (c != u' ') seen = true;
  }
  if (!sign && ops.empty()) return 0;
  Handled = true;
  bool empty = false, percent = false;
  const std::size_t firstEnd = ops.empty() ? n : ops[0];
  long double v = eval(T.substr(firstStart, firstEnd - firstStart), Offset + static_cast<std::int32_t>(firstStart),
                       empty, percent);
  if (sign == u'-') v = -v;
  bool allEmpty = empty;
  for (std::size_t k = 0; k < ops.size(); ++k) {
    const std::size_t from = ops[k] + 1, to = k + 1 < ops.size() ? ops[k + 1] : n;
    long double term = eval(T.substr(from, to - from), Offset + static_cast<std::int32_t>(from), empty, percent);
    allEmpty = allEmpty && empty;
    // A percentage is taken of the total so far: in "200+10%" the term becomes 200*10/100 = 20 and
    // the result 220; a further "-10%" takes off 22 and leaves 198.
    if (percent) term = v * term / 100;
    v = T[ops[k]] == u'+' ? v + term : v - term;
    checkFinite(C, v);
  }
  Empty = allEmpty;
  return v;
}

// Splits at multiplication and division signs outside brackets, and also where two factors stand
// side by side without a sign. Factors are applied strictly from left to right, so "8/2(4)" is 4
// times 4, which is 16.
long double TEvaluator::product(std::u16string_view T, std::int32_t Offset, bool& Empty, bool& Handled) {
  struct TSplit {
    std::size_t Pos;  // where the operator stands (or the next factor starts)
    char16_t Op;      // 0: juxtaposition
  };
  const std::size_t n = T.size();
  std::int32_t depth = 0;
  char16_t last = 0, leading = 0;
  std::size_t leadingEnd = 0;
  std::vector<TSplit> splits;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = T[i];
    if (c == u' ') continue;
    if (depth == 0) {
      // The character directly before, space included, whereas last skips spaces; together they
      // show whether a gap separates two factors.
      const char16_t before = i > 0 ? T[i - 1] : 0;
      if (isMulOp(c)) {
        // An operator with nothing before it is allowed: "/4" means 1/4 and "*4" means 4.
        if (!last) {
          leading = c;
          leadingEnd = i + 1;
        } else {
          splits.push_back({i, c});
        }
      } else if (last) {
        // Keeps "2e5" together as one number, while the "e" in "5eur" is followed by "u" and
        // starts a new factor.
        const bool exponentStart =
            isExponentLetter(c) && n - i >= 2 && (T[i + 1] == u'+' || T[i + 1] == u'-' || isDigit(T[i + 1]));
        // Side by side means a bracket after a digit or bracket, a letter or digit after a closing
        // bracket, a letter after a digit, or a gap after a letter. "5 dollars" thus becomes the
        // factors "5" and "dollars". A digit directly after a letter does not split, so "eur5"
        // goes to number() whole.
        const bool juxtaposed = (c == u'(' && (last == u')' || isDigit(last))) ||
                                (last == u')' && (isLetter(c) || isDigit(c))) ||
                                (isDigit(last) && isLetter(c) && !exponentStart) ||
                                (isDigit(last) && before == u' ' && isLetter(c)) ||
                                (isLetter(last) && before == u' ' && (isLetter(c) || isDigit(c)));
        if (juxtaposed) splits.push_back({i, 0});
      }
    }
    // The depth changes after the tests above, so an opening bracket at the outer level is itself
    // seen at depth 0 and can start a factor.
    if (c == u'(') ++depth;
    if (c == u')') --depth;
    last = c;
  }
  if (!leading && splits.empty()) return 0;
  Handled = true;
  bool empty = false, percent = false, allEmpty = true;
  // A factor: empty counts as 1, a percentage as its hundredth part.
  auto factor = [&](std::size_t From, std::size_t To) {
    // "dollars" in "5 dollars" is empty and leaves the 5 unchanged; "10%" in "200*10%" gives 0.1
    // and the result 20.
    long double f = eval(T.substr(From, To - From), Offset + static_cast<std::int32_t>(From), empty, percent);
    allEmpty = allEmpty && empty;
    if (empty) return 1.0L;
    return percent ? f / 100 : f;
  };
  // A sign is stepped over, but a factor standing side by side starts at the split itself, and its
  // first character must be kept.
  auto nextStart = [&](const TSplit& S) { return S.Op ? S.Pos + 1 : S.Pos; };
  const std::size_t firstEnd = splits.empty() ? n : splits[0].Pos;
  long double v = factor(leadingEnd, firstEnd);
  if (leading == u'/' || leading == u':') {
    if (v == 0) fail(C, "division by zero", Offset + static_cast<std::int32_t>(firstEnd), 0);
    v = 1 / v;
  }
  for (std::size_t k = 0; k < splits.size(); ++k) {
    // A factor runs up to the next split, or to the end of the text after the last one.
    const std::size_t from = nextStart(splits[k]), to = k + 1 < splits.size() ? splits[k + 1].Pos : n;
    const long double f = factor(from, to);
    const char16_t op = splits[k].Op;
    if (op == u'/' || op == u':') {
      if (f == 0) {
        // The error spot goes right behind the divisor, not behind the spaces after it: in "8/0
        // *2" it is offset 3, not 4.
        std::size_t end = to;
        while (end > from && T[end - 1] == u' ') --end;
        fail(C, "division by zero", Offset + static_cast<std::int32_t>(end), 0);
      }
      v /= f;
    } else {
      v *= f;
    }
    checkFinite(C, v);
  }
  Empty = allEmpty;
  return v;
}

// Works on a lowercase copy, removes the currency words and parses what is left. The context keeps
// the currencies found and whether a number had two decimals, for FormatCalculationResult.
long double TEvaluator::number(std::u16string_view T, std::int32_t Offset, bool& Empty) {
  std::u16string text(T);
  for (char16_t& c : text) c = lowerChar(c);
  for (int w = 0; w < CalcCurrencyCount; ++w) {
    const std::u16string_view word = CalcCurrencyWords[w];
    // Each word is removed wherever it stands, before or after the number, and noted by its index
    // in the table.
    for (std::size_t at = text.find(word); at != std::u16string::npos; at = text.find(word)) {
      text.erase(at, word.size());
      C.Currencies.push_back(w);
    }
  }
  std::size_t l = 0, r = text.size();
  while (l < r && text[l] == u' ') ++l;
  while (r > l && text[r - 1] == u' ') --r;
  // Nothing but currency: the caller learns this from Empty, and the 0 is not meant as a value.
  if (l == r) {
    Empty = true;
    return 0;
  }
  std::string ascii;
  bool plain = true;
  for (std::size_t i = l; i < r; ++i) {
    const char16_t c = text[i];
    // The cast below keeps the low byte, so a character such as 0x0131 would pass as the digit "1"
    // without this flag.
    if (c >= 0x80) plain = false;
    // A comma is a decimal separator here, not a thousands separator: "1,5" is 1.5 and "1,000" is
    // 1.
    ascii += c == u',' ? '.' : static_cast<char>(c);
  }
  long double v = 0;
  if (!plain || !parseNumber(ascii, v)) {
    // The message shows at most 64 characters, but the error place covers the whole piece.
    std::u16string shown(T.substr(0, 64));
    if (T.size() > 64) shown += u"...";
    fail(C, "invalid number \"" + utf8(shown) + "\"", Offset, static_cast<std::int32_t>(T.size()));
  }
  checkFinite(C, v);
  // A point third from the end means two decimals: "$12,50" has become "12.50" here, and the
  // result keeps two decimals too.
  if (ascii.size() > 3 && ascii[ascii.size() - 3] == '.') C.TwoDecimals = true;
  return v;
}

// The user's separator as one ANSI byte, with a point when the locale gives none.
char decimalSeparator() {
  const std::string s = WideToAnsi(GetLocaleString(GetUserDefaultLCID(), LOCALE_SDECIMAL));
  return s.empty() ? '.' : s[0];
}

bool anyOf(const TCalcContext& C, std::initializer_list<std::int32_t> Words) {
  for (std::int32_t w : C.Currencies)
    if (std::find(Words.begin(), Words.end(), w) != Words.end()) return true;
  return false;
}

void putOnPlatformClipboard(const std::u16string& Text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  // Room for the terminating zero is included, at two bytes per character. Once SetClipboardData
  // succeeds, the block belongs to the system and must not be freed here.
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, (Text.size() + 1) * 2);
  if (text) {
    std::memcpy(GlobalLock(text), Text.c_str(), (Text.size() + 1) * 2);
    GlobalUnlock(text);
    SetClipboardData(CF_UNICODETEXT, text);
  }
  HGLOBAL mark = GlobalAlloc(GMEM_MOVEABLE, 1);
  if (mark) {
    *static_cast<std::uint8_t*>(GlobalLock(mark)) = 0;
    GlobalUnlock(mark);
    SetClipboardData(RegisterClipboardFormatA("Non-whole Words"), mark);
  }
  CloseClipboard();
}

// The paragraph's text without its mark, one unit per character position.
std::u16string parText(TDoc& Doc, std::int32_t Par) {
  std::u16string text = Doc.GetPar(Par)->GetWideText();
  if (!text.empty()) text.pop_back();
  return text;
}

void selectAndShow(TDoc& Doc, std::int32_t Par, std::int32_t From, std::int32_t To) {
  SetSelection(Doc, Par, From, Par, To, 0);
  // The caret goes to the end of the selection; scrolling needs a form, so a document without one
  // is just selected.
  Doc.Caret = TTextPos{Par, To, 0, 0};
  if (Doc.Form) ScrollCaretIntoView(Doc, 0);
}

}  // namespace

bool EvaluateExpression(std::u16string_view Span, std::int32_t Offset, long double& Value, bool& Empty,
                        bool& Percent, TCalcContext& Context) {
  // No exception leaves this function. For an ECalcError the context already holds the message;
  // any other exception gets a general one. Value is not set on failure.
  try {
    Value = TEvaluator(Context).eval(Span, Offset, Empty, Percent);
    return true;
  } catch (const ECalcError&) {
    return false;
  } catch (...) {
    Context.Error = "unknown error";
    return false;
  }
}

bool EvaluateExpressionText(std::u16string_view Text, long double& Value, TCalcContext& Context) {
  bool empty = false, percent = false;
  // Only the nesting counters start afresh. Currencies and TwoDecimals stay, so a caller that
  // passes one context to several evaluations collects them from all of its texts.
  Context.Brackets = Context.Frames = 0;
  if (!EvaluateExpression(Text, 0, Value, empty, percent, Context)) return false;
  // A text of currency words alone, such as "euro", has no value and is reported as an error at
  // its end.
  if (empty) {
    Context.Error = "expression expected";
    Context.ErrorOffset = static_cast<std::int32_t>(Text.size());
    Context.ErrorLength = 0;
    return false;
  }
  return true;
}

std::u16string FormatCalculationResult(long double Sum, const TCalcContext& Context) {
  if (Sum == 0) Sum = 0;  // no negative zero
  const char sep = decimalSeparator();
  char buffer[128];
  std::string text;
  // Below ten thousand million the result is printed with up to six decimals, from there on with
  // an exponent.
  if (std::fabs(Sum) < 1e10L) {
    std::snprintf(buffer, sizeof buffer, "%.6Lf", Sum);
    text = buffer;
    // The C library may print a point or a comma depending on its locale; either is replaced by
    // the user's separator.
    const std::size_t dot = text.find_first_of(".,");
    if (dot != std::string::npos) {
      text[dot] = sep;
      // Limits how many zeros may go: 12.5 is printed as "12.500000" and becomes "12.50" with
      // TwoDecimals, otherwise "12.5". A whole number without TwoDecimals loses all six and then
      // the separator.
      std::size_t removable = Context.TwoDecimals ? 4 : 6;
      while (removable > 0 && text.back() == '0') {
        text.pop_back();
        --removable;
      }
      if (text.back() == sep) text.pop_back();
    }
    // A tiny negative such as -0.0000001 is not zero but prints as "-0.000000", which the trimming
    // has turned into "-0".
    if (text == "-0") text = "0";
  } else {
    std::snprintf(buffer, sizeof buffer, "%.5LE", Sum);
    text = buffer;
    const std::size_t e = text.find('E');
    std::string mantissa = text.substr(0, e), exponent = text.substr(e + 1);
    const char expSign = exponent[0] == '-' ? '-' : '+';
    // The exponent is brought to at least three digits: 12345678901 prints as "1.23457E+10" and
    // becomes "1.23457E+010".
    std::string digits = exponent.substr(exponent[0] == '-' || exponent[0] == '+' ? 1 : 0);
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    for (char& c : mantissa)
      if (c == '.' || c == ',') c = sep;
    text = mantissa + "E" + expSign + digits;
  }
  std::u16string out(text.begin(), text.end());
  if (sep != '.' && static_cast<unsigned char>(sep) >= 0x80) {
    std::u16string wideSep;
    AnsiToWideCP(std::string(1, sep), 1252, wideSep);
    for (char16_t& c : out)
      if (c == static_cast<unsigned char>(sep)) c = wideSep.empty() ? u'.' : wideSep[0];
  }
  // The numbers are indexes into CalcCurrencyWords. With several currencies the first matching
  // line wins and no amount is converted: "5 dollars + 3 euros" gives "$8".
  if (anyOf(Context, {0, 1, 6})) return u"$" + out;
  if (anyOf(Context, {4})) return u"USD" + out;
  if (anyOf(Context, {5})) return out + u" EUR";
  if (anyOf(Context, {2, 3, 7})) return out + u" \u20AC";
  if (anyOf(Context, {8})) return u"\u00A3" + out;
  if (anyOf(Context, {9})) return out + u"\u00A5";
  return out;
}

// Tries the spans around the caret within a window of the paragraph and selects the longest one
// that evaluates.
bool DetectExpression(TDoc& Doc) {
  const std::int32_t par = Doc.Caret.Par;
  if (par < 0 || par >= Doc.GetParCount()) return false;
  const std::u16string text = parText(Doc, par);
  const auto n = static_cast<std::int32_t>(text.size());
  const std::int32_t caret = std::clamp(Doc.Caret.Offset, 0, n);
  // The window is 32 characters to each side; a side cut short by the paragraph gives its
  // remainder to the other. With the caret at 10 in a paragraph of 200, it takes 10 before and 54
  // after.
  std::int32_t before = std::min(32, caret), after = std::min(32, n - caret);
  if (before < 32) after = std::min(n - caret, 64 - before);
  if (after < 32) before = std::min(caret, 64 - after);
  const std::int32_t first = caret - before, last = caret + after;
  std::int32_t bestFrom = 0, bestTo = 0;
  for (std::int32_t s = first; s <= caret; ++s) {
    for (std::int32_t e = std::max(caret, s + 1); e <= last; ++e) {
      // A fresh context for each trial, so nothing a failed span left behind reaches the next.
      TCalcContext context;
      long double value = 0;
      const std::u16string_view span(text.data() + s, static_cast<std::size_t>(e - s));
      if (!EvaluateExpressionText(span, value, context)) continue;
      std::int32_t from = s, to = e;
      // A leading division sign evaluates as a reciprocal, so "/ 4" would count as an expression;
      // it is taken off together with the spaces.
      while (from < to && (text[static_cast<std::size_t>(from)] == u' ' || text[static_cast<std::size_t>(from)] == u'/' ||
                           text[static_cast<std::size_t>(from)] == u':'))
        ++from;
      while (to > from && text[static_cast<std::size_t>(to - 1)] == u' ') --to;
      // Only a longer span replaces the best one, so among equals the earliest start stays.
      if (to - from > bestTo - bestFrom) {
        bestFrom = from;
        bestTo = to;
      }
    }
  }
  if (bestTo == bestFrom) return false;
  selectAndShow(Doc, par, bestFrom, bestTo);
  return true;
}

void CalculateExpression(TDoc& Doc) {
  // Without a selection nothing is calculated in this call, even when detection finds an
  // expression; it is merely selected, and the command has to be run again.
  if (!HasSelection(Doc)) {
    const TDocServices& ds = DocServices();
    // Without the message service the answer counts as no.
    const bool detect =
        ds.AskOptionalMessage &&
        ds.AskOptionalMessage(34, "No calculable expression is currently selected in this document.\rWould you like "
                                  "Quillora to try to detect, then select such an expression in the document?");
    if (!detect) {
      ShowInformation(FormatMessage("The \"%s\" operation can only be applied to a selection of text.\rMake a "
                                    "selection and try again.",
                                    "calculate expression"));
    } else if (!DetectExpression(Doc)) {
      ShowInformation(
          "Quillora could not detect any calculable expression in this document.\rPlease, select the desired "
          "expression manually and try again.");
    }
    return;
  }
  // One context serves all fragments, so a currency or two-decimal number in any part shapes the
  // final result.
  TCalcContext context;
  long double total = 0;
  bool failed = false;
  // The fragments are read from a copy: an error selects its part.
  TCompoundFragment fragments;
  fragments.Assign(*Doc.Selection);
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    const TFragment fragment = *fragments.GetItem(f);
    // Each paragraph's part is an expression of its own and their values are added: lines "2*3"
    // and "4" give 10.
    for (std::int32_t p = fragment.StartPos.Par; p <= fragment.EndPos.Par && p < Doc.GetParCount(); ++p) {
      const std::u16string text = parText(Doc, p);
      const auto n = static_cast<std::int32_t>(text.size());
      const std::int32_t from = std::clamp(p == fragment.StartPos.Par ? fragment.StartPos.Offset : 0, 0, n);
      // Clamping against from keeps the part from having a negative length.
      const std::int32_t to = std::clamp(p == fragment.EndPos.Par ? fragment.EndPos.Offset : n, from, n);
      // Empty paragraphs are passed over; evaluating them would fail with "expression expected".
      if (to == from) continue;
      long double value = 0;
      const std::u16string_view part(text.data() + from, static_cast<std::size_t>(to - from));
      context.ErrorOffset = 0;
      // Stays -1 when an error names no place, and then the whole part is selected below.
      context.ErrorLength = -1;
      if (!EvaluateExpressionText(part, value, context)) {
        failed = true;
        // Error offsets count from the start of the part, so from turns them into paragraph
        // offsets.
        const std::int32_t start = from + context.ErrorOffset;
        const std::int32_t length = context.ErrorLength < 0 ? to - from : context.ErrorLength;
        selectAndShow(Doc, p, start, start + length);
        ShowError(FormatMessage("Calculation error: %s.", context.Error.c_str()));
        break;  // the rest of this fragment is skipped
      }
      total += value;
      // Every value is finite by itself, but their sum can still overflow.
      if (std::isinf(total)) {
        failed = true;
        selectAndShow(Doc, p, from, to);
        ShowError(FormatMessage("Calculation error: %s.", "overflow"));
        break;
      }
    }
  }
  // The other fragments were still evaluated after an error, but one failure is enough to give no
  // result.
  if (failed) return;
  const std::u16string result = FormatCalculationResult(total, context);
  // An installed hook takes the result instead of the platform clipboard.
  if (CalculatorHooks().PutResult) {
    CalculatorHooks().PutResult(result);
  } else {
    putOnPlatformClipboard(result);
  }
  GetMessageBoxHost().PlaySoundEvent(2660);
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

TCalculatorHooks& CalculatorHooks() {
  // Created on first use and shared by all callers, so a hook set through the returned reference
  // holds for later calculations.
  static TCalculatorHooks hooks;
  return hooks;
}
