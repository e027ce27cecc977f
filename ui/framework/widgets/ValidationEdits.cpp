// Number edits: writing and reading values, range checks and stepping.
#include "ui/framework/widgets/ValidationEdits.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/forms/Form.h"

namespace {

// Reads an optional sign and digits as a 32-bit integer.
bool wholeNumber(const std::string& Text, std::int32_t& Result) {
  // Only one optional sign followed by digits passes, so an empty text, a lone "-" and inner
  // blanks all give false.
  if (Text.empty()) return false;
  std::size_t i = (Text[0] == '-' || Text[0] == '+') ? 1 : 0;
  if (i == Text.size()) return false;
  for (std::size_t j = i; j < Text.size(); ++j)
    if (Text[j] < '0' || Text[j] > '9') return false;
  // from_chars accepts a leading "-" but not a "+", so a plus sign is stepped over first.
  const char* first = Text.data() + (Text[0] == '+' ? 1 : 0);
  auto [end, error] = std::from_chars(first, Text.data() + Text.size(), Result);
  // A number too big for 32 bits, as "3000000000", makes from_chars report an error, so the text
  // is refused and does not wrap round.
  return error == std::errc() && end == Text.data() + Text.size();
}

// A non-empty text of one character from Alphabet repeated n times reads as
// its position (1-based) + (n - 1) * the alphabet's length.
std::string repeatedSymbol(const std::string& Text, const std::string& Alphabet, bool IgnoreCase) {
  if (Text.empty()) return {};
  auto norm = [&](char c) { return IgnoreCase ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c; };
  const std::size_t position = Alphabet.find(norm(Text[0]));
  if (position == std::string::npos) return {};
  for (char c : Text)
    if (c != Text[0]) return {};
  // In the 26 letters "CC" stands at position 3 and its second letter adds 26, giving 29.
  // FormatValue writes note symbols by the inverse of this rule, so the two must change together.
  return std::to_string(static_cast<std::int64_t>(position) + 1 +
                        (static_cast<std::int64_t>(Text.size()) - 1) * static_cast<std::int64_t>(Alphabet.size()));
}

}  // namespace

// ---- TValidationEdit -------------------------------------------------------------

const TClassInfo& TValidationEdit::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TValidationEdit", &TEdit::StaticClass(),
                 [](TComponent* Owner) -> TComponent* { return new TValidationEdit(Owner); }, {}};
    // Value is set through WriteValue, which drops a number outside the current Min and Max.
    // Limits wider than the defaults therefore have to be in place before it.
    i.Properties = {
        BoolProperty<TValidationEdit>("Empty", &TValidationEdit::ReadEmpty, &TValidationEdit::WriteEmpty),
        IntProperty<TValidationEdit, std::int32_t>("Max", &TValidationEdit::ReadMax, &TValidationEdit::WriteMax),
        IntProperty<TValidationEdit, std::int32_t>("Min", &TValidationEdit::ReadMin, &TValidationEdit::WriteMin),
        IntProperty<TValidationEdit, std::int32_t>("NrOfDigitsAfterSeparator",
                                                   &TValidationEdit::ReadNrOfDigitsAfterSeparator,
                                                   &TValidationEdit::WriteNrOfDigitsAfterSeparator),
        StringProperty<TValidationEdit>("TailString", &TValidationEdit::ReadTailString,
                                        &TValidationEdit::WriteTailString),
        IntProperty<TValidationEdit, std::int32_t>("Value", &TValidationEdit::ReadValue,
                                                   &TValidationEdit::WriteValue),
        EventProperty<TValidationEdit, TNotifyEvent>("OnValueChanged", &TValidationEdit::OnValueChanged),
    };
    return i;
  }();
  return info;
}

TValidationEdit::TValidationEdit(TComponent* AOwner) : TEdit(AOwner) { SetBounds(Left, Top, 70, Height); }

std::string TValidationEdit::FormatValue(std::int32_t V) const {
  std::string text;
  switch (NumberStyle) {
    case nsUpperRomanNumber:
    case nsLowerRomanNumber:
    case nsUpperLetters:
    case nsLowerLetters:
    case nsLeadingZeroNumber:
      // Without the hook, or when it returns false, the number falls through to the decimal form
      // below, unit included.
      if (const auto& format = FrameworkHooks().FormatListNumber; format && format(V, NumberStyle, text)) return text;
      break;
    case nsNoteSymbols: {
      // The symbols the document's notes use, one more of each for every
      // further round of them; without symbols, decimal.
      const std::string& symbols = Options.Internal.NoteSymbols;
      const auto n = static_cast<std::int32_t>(symbols.size());
      // With 4 symbols, 6 gives (6 - 1) / 4 + 1 = 2 copies of the symbol at index 1, which
      // repeatedSymbol reads back as 2 + 4 = 6. Zero and negative numbers have no symbol and are
      // written in decimal.
      if (V > 0 && n > 0)
        return std::string(static_cast<std::size_t>((V - 1) / n + 1), symbols[static_cast<std::size_t>((V - 1) % n)]);
      break;
    }
    default: break;
  }
  // Decimal: the last N digits after the locale's separator, trailing zeros
  // dropped.
  const std::int64_t v = V;
  // In 64 bits even the lowest 32-bit number can be negated. The sign goes back on at the end, so
  // the padding below works on digits only.
  std::string digits = std::to_string(v < 0 ? -v : v);
  const auto n = static_cast<std::size_t>(std::max(NrOfDigitsAfterSeparator, 0));
  // With N = 2, 5 is padded to "005" and split into "0" and "05", shown as 0.05 where the
  // separator is a point. 150 becomes 1.5, and 200 becomes 2 without a separator.
  if (n > 0) {
    while (digits.size() <= n) digits.insert(digits.begin(), '0');
    std::string fraction = digits.substr(digits.size() - n);
    digits.resize(digits.size() - n);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) digits += LocaleDecimalSeparator() + fraction;
  }
  if (v < 0) digits.insert(digits.begin(), '-');
  return digits + TailString;
}

// Turns typed text into the digits of a Value, undoing FormatValue. Stray characters between
// digits may pass through here; wholeNumber refuses them when ReadsAs converts the result.
std::string TValidationEdit::ReadNumberText(const std::string& Input) const {
  switch (NumberStyle) {
    case nsUpperRomanNumber:
    case nsLowerRomanNumber: {
      std::string upper = Input;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const std::int32_t n = upper.empty() ? 0 : RomanToIntDef(upper, 0);
      // Roman numbers start at 1, so the default 0 marks text that is not one, and the empty
      // result makes ReadsAs fail.
      return n > 0 ? std::to_string(n) : std::string();
    }
    case nsUpperLetters:
    case nsLowerLetters: return repeatedSymbol(Input, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true);
    case nsNoteSymbols:
      if (!Options.Internal.NoteSymbols.empty()) return repeatedSymbol(Input, Options.Internal.NoteSymbols, false);
      break;
    default: break;
  }
  std::string text = Input;
  // The unit is matched without its leading blanks, so both "5MB" and "5 MB" lose it; the loop
  // below removes the blank left behind.
  if (!TrimmedTail.empty())
    if (const std::size_t p = text.find(TrimmedTail); p != std::string::npos) text.erase(p, TrimmedTail.size());
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  if (OnParseText) {
    std::int32_t parsed = 0;
    // The reader's number is already in units of Value, so it skips the decimal scaling. When it
    // returns false, the normal rules below apply.
    if (OnParseText(text, parsed)) return std::to_string(parsed);
  }
  // Without this test an empty text or a lone "-" would be filled with zeros below and read as 0.
  if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
  const auto n = static_cast<std::size_t>(std::max(NrOfDigitsAfterSeparator, 0));
  if (n == 0) return text;
  std::string separator = LocaleDecimalSeparator();
  std::size_t p = text.find(separator);
  // The locale's separator has been tried first; comma and point follow, so a number typed with
  // either is still understood.
  for (const char* other : {",", "."}) {
    if (p != std::string::npos) break;
    separator = other;
    p = text.find(separator);
  }
  // A whole number gets all its decimal places as zeros: "12" with N = 2 becomes "1200".
  if (p == std::string::npos) return text + std::string(n, '0');
  if (p == 0 || (p == 1 && text[0] == '-')) {
    text.insert(p, "0");
    ++p;
  }
  // With N = 2, "1.5" is filled up to "1.50" and "1.239" is cut to "1.23". Dropping the separator
  // then leaves 150 and 123, the numbers in units of Value.
  const std::size_t after = p + separator.size();
  if (text.size() - after > n) text.resize(after + n);  // further digits are cut, not rounded
  while (text.size() - after < n) text += '0';
  text.erase(p, separator.size());
  return text;
}

bool TValidationEdit::ReadsAs(const std::string& Text, std::int32_t& Result) const {
  return wholeNumber(ReadNumberText(Text), Result);
}

// Judges the text on show and not Value, because Change leaves Value at the last readable number
// when the text cannot be read.
bool TValidationEdit::IsValid() {
  std::int32_t v = 0;
  if (!ReadsAs(GetText(), v)) return false;
  return !CheckRange || (v >= Min && v <= Max);
}

void TValidationEdit::WriteTextQuietly(const std::string& Text) {
  // The former state is put back, not simply true: Step gets here with tracking already off and
  // needs it to stay off until it has finished.
  const bool tracking = TrackTextChanges;
  TrackTextChanges = false;
  try {
    SetText(Text);
  } catch (...) {
    TrackTextChanges = tracking;
    throw;
  }
  TrackTextChanges = tracking;
}

void TValidationEdit::WriteValue(std::int32_t V) {
  // A number out of range is refused silently: Value and the text stay as they are and no event is
  // raised.
  if (CheckRange && (V < Min || V > Max)) return;
  std::int32_t current = 0;
  // The text is compared as well as Value, because after unreadable typing Value may still equal V
  // while the edit shows something else, which must then be rewritten.
  if (!Empty && ReadsAs(GetText(), current) && current == V && Value == V) return;
  Value = V;
  Empty = false;
  WriteTextQuietly(FormatValue(V));
  // Change returns early during the quiet write, so the event has to be raised here.
  if (OnValueChanged) OnValueChanged(this);
}

void TValidationEdit::WriteEmpty(bool B) {
  // Value is kept while the edit is blank, so setting Empty to false shows the former number
  // again.
  Empty = B;
  WriteTextQuietly(B ? std::string() : FormatValue(Value));
}

void TValidationEdit::WriteNrOfDigitsAfterSeparator(std::int32_t N) {
  // Value is not rescaled: 250, shown as 2.5 with two places, becomes 25 with one.
  NrOfDigitsAfterSeparator = N;
  if (!Empty) WriteTextQuietly(FormatValue(Value));
}

void TValidationEdit::WriteTailString(const std::string& S) {
  TailString = S;
  // A unit made of blanks only finds no position, and the limit to S.size() turns that into an
  // empty TrimmedTail.
  TrimmedTail = S.substr(std::min(S.find_first_not_of(' '), S.size()));
  if (!Empty) WriteTextQuietly(FormatValue(Value));
}

void TValidationEdit::AfterLoad() {
  TEdit::AfterLoad();
  // Writes the text anew from the loaded properties, so it does not depend on the order in which
  // they were set.
  WriteTextQuietly(Empty ? std::string() : FormatValue(Value));
}

void TValidationEdit::Change() {
  TEdit::Change();
  if (!TrackTextChanges) return;
  std::int32_t read = 0;
  // Unreadable text leaves Value at its last number, yet OnValueChanged is still raised below. The
  // range is not checked while typing, so Value can lie outside Min and Max until IsValid is
  // asked.
  if (ReadsAs(GetText(), read)) {
    if (Empty || read != Value) Value = read;
  }
  Empty = false;
  if (OnValueChanged) OnValueChanged(this);
}

void TValidationEdit::ReportInvalid() {
  for (TWinControl* p = Parent; p && !dynamic_cast<TForm*>(p); p = p->Parent)
    if (auto* sheet = dynamic_cast<TTabSheet*>(p)) {
      // An edit on a hidden sheet cannot take the focus, so its sheet comes to the front before
      // CanFocus is asked. The search ends at the nearest sheet or at the form.
      if (sheet->PageControl) sheet->PageControl->WriteActivePage(sheet);
      break;
    }
  if (CanFocus()) SetFocus();
  std::int32_t v = 0;
  if (!ReadsAs(GetText(), v)) {
    ShowWarning("The specified number is invalid.");
  } else if (CheckRange && (v < Min || v > Max)) {
    // The limits go through FormatValue, so they appear with the same decimal places and unit as
    // the edit's own number.
    ShowWarning("The number must be between " + FormatValue(Min) + " and " + FormatValue(Max) + ".");
  }
}

// ---- TUpDownEdit -----------------------------------------------------------------

const TClassInfo& TUpDownEdit::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TUpDownEdit", &TValidationEdit::StaticClass(),
                 [](TComponent* Owner) -> TComponent* { return new TUpDownEdit(Owner); }, {}};
    i.Properties = {
        IntProperty<TUpDownEdit, std::int32_t>("Increment", &TUpDownEdit::ReadIncrement, &TUpDownEdit::WriteIncrement),
        EventProperty<TUpDownEdit, TNotifyEvent>("OnStep", &TUpDownEdit::OnStep),
    };
    return i;
  }();
  return info;
}

TUpDownEdit::TUpDownEdit(TComponent* AOwner) : TValidationEdit(AOwner) {
  UpDown = new TUpDown(AOwner);
  // The button belongs to AOwner, so either control may be destroyed first. The notification lets
  // ComponentNotify clear the pointer when the button goes before the edit.
  UpDown->FreeNotification(this);
  // Increment is read at each click, so a later change to it takes effect without setting the
  // handler again.
  UpDown->OnButtonClick = [this](TObject*, TUDBtnType Button) { Step(Button == btNext ? Increment : -Increment); };
}

void TUpDownEdit::BeforeDestruction() {
  if (UpDown) {
    UpDown->RemoveFreeNotification(this);
    // The handler captures this edit, and the button may outlive it, so the handler is removed
    // before the edit goes.
    UpDown->OnButtonClick = nullptr;
    UpDown = nullptr;
  }
  TValidationEdit::BeforeDestruction();
}

void TUpDownEdit::ComponentNotify(TComponent* Component, TComponentOperation Operation) {
  TValidationEdit::ComponentNotify(Component, Operation);
  if (Operation == TComponentOperation::Remove && Component == UpDown) UpDown = nullptr;
}

void TUpDownEdit::AttachUpDown() {
  if (!UpDown) return;
  UpDown->SetParent(Parent);
  // The bounds are copied from the edit at this moment. Dispatch passes on only the enabled and
  // visible states, so a later move or resize needs another call.
  UpDown->SetBounds(Left + Width + 1, Top, UpDown->Width, Height);
  UpDown->WriteEnabled(Enabled);
  UpDown->WriteVisible(Visible);
}

void TUpDownEdit::AfterLoad() {
  TValidationEdit::AfterLoad();
  AttachUpDown();
}

void TUpDownEdit::Dispatch(TMessage& M) {
  TValidationEdit::Dispatch(M);
  if (!UpDown) return;
  if (M.Msg == cmEnabledChanged) UpDown->WriteEnabled(Enabled);
  else if (M.Msg == cmVisibleChanged) UpDown->WriteVisible(Visible);
}

void TUpDownEdit::KeyDown(WORD& Key, TShiftState Shift) {
  std::int32_t unit = 1;
  // One whole unit in terms of Value: with two decimal places this is 100, so Page Up and Page
  // Down move by 1.00 while the arrow keys move by Increment.
  for (std::int32_t i = 0; i < NrOfDigitsAfterSeparator; ++i) unit *= 10;
  switch (Key) {
    case VK_PRIOR: Step(unit); break;
    case VK_NEXT: Step(-unit); break;
    case VK_UP: Step(Increment); break;
    case VK_DOWN: Step(-Increment); break;
    default: TValidationEdit::KeyDown(Key, Shift); return;
  }
  // A zero key tells the caller that the key has been used up; other keys return earlier and keep
  // their value.
  Key = 0;
}

void TUpDownEdit::Step(std::int32_t S) {
  if (S == 0) return;
  // The next multiple of |S| in S's direction: 37 by 10 goes up to 40 and
  // down to 30.
  const std::int64_t step = S, value = Value;
  const std::int64_t size = step < 0 ? -step : step;
  const std::int64_t rest = value % size;
  std::int64_t next = value - rest;
  // The remainder has the sign of value, so value - rest lies on the side of zero. For -37 by 10
  // that is -30, already the step up; going down, the signs agree and -10 more gives -40. An exact
  // multiple moves a full step.
  if (rest == 0 || (rest > 0) == (step > 0)) next += step;
  // Only the limit in the direction of the step is applied: with Max = 95, stepping 90 up by 10
  // stops at 95. This holds even when CheckRange is off.
  next = step >= 0 ? std::min<std::int64_t>(next, Max) : std::max<std::int64_t>(next, Min);
  const bool plus = !GetText().empty() && GetText()[0] == '+';
  TrackTextChanges = false;
  try {
    WriteValue(static_cast<std::int32_t>(next));
    if (plus && (GetText().empty() || GetText()[0] != '+')) WriteTextQuietly("+" + GetText());
  } catch (...) {
    TrackTextChanges = true;
    throw;
  }
  TrackTextChanges = true;
  // Raised after every step other than 0, even when the limit left the number unchanged.
  if (OnStep) OnStep(this);
}

void RegisterValidationEditClasses() {
  for (const TClassInfo* info : {&TValidationEdit::StaticClass(), &TUpDownEdit::StaticClass()})
    RegisterComponentClass(*info);
}
