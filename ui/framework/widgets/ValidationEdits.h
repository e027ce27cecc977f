#pragma once
// Edits that hold a number: TValidationEdit keeps an integer Value shown
// with a fixed number of decimal places (Value is the number times 10 to
// that power) and a unit text, reads back what is typed, and reports bad
// input; TUpDownEdit adds an up-down button and arrow-key stepping.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/framework/controls/Edits.h"

class TUpDown;

// Number styles of a validation edit.
constexpr std::int32_t nsDecimalNumber = 0, nsUpperRomanNumber = 1, nsLowerRomanNumber = 2,
                       nsUpperLetters = 3, nsLowerLetters = 4, nsNoteSymbols = 9,
                       nsLeadingZeroNumber = 22;

// A dialog's own reader of an edit's text: true when it gave the value.
using TParseTextEvent = std::function<bool(const std::string& Text, std::int32_t& Value)>;

class TValidationEdit : public TEdit {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TValidationEdit(TComponent* AOwner);

  bool Empty = false;
  std::int32_t Max = 100;
  std::int32_t Min = 0;
  std::int32_t NrOfDigitsAfterSeparator = 2;
  std::string TailString;   // the unit after the number, as " MB"
  std::string TrimmedTail;  // TailString without its leading blanks
  TNotifyEvent OnValueChanged;
  bool TrackTextChanges = true;
  std::int32_t Value = 0;
  bool CheckRange = true;
  TParseTextEvent OnParseText;
  std::int32_t NumberStyle = nsDecimalNumber;

  void WriteValue(std::int32_t V);
  std::int32_t ReadValue() const { return Value; }
  void WriteEmpty(bool B);
  bool ReadEmpty() const { return Empty; }
  void WriteNrOfDigitsAfterSeparator(std::int32_t N);
  std::int32_t ReadNrOfDigitsAfterSeparator() const { return NrOfDigitsAfterSeparator; }
  void WriteTailString(const std::string& S);
  std::string ReadTailString() const { return TailString; }
  std::int32_t ReadMin() const { return Min; }
  void WriteMin(std::int32_t V) { Min = V; }
  std::int32_t ReadMax() const { return Max; }
  void WriteMax(std::int32_t V) { Max = V; }

  // A value as the edit writes it (number style, decimal places, unit).
  std::string FormatValue(std::int32_t V) const;
  // The text read as the text of a whole number in units of Value; empty
  // when it is no number.
  std::string ReadNumberText(const std::string& Text) const;
  // The text reads as a whole number (within Min and Max while CheckRange).
  bool IsValid();
  // Shows the edit (bringing its tab sheet to the front), focuses it and
  // says what is wrong with its text.
  void ReportInvalid();

  void AfterLoad() override;
  void Change() override;

 protected:
  ~TValidationEdit() override = default;
  // Writes the text without reading it back as typing.
  void WriteTextQuietly(const std::string& Text);

 private:
  bool ReadsAs(const std::string& Text, std::int32_t& Result) const;
};

class TUpDownEdit : public TValidationEdit {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TUpDownEdit(TComponent* AOwner);

  TUpDown* UpDown = nullptr;  // owned by the edit's owner
  std::int32_t Increment = 10;
  TNotifyEvent OnStep;

  // Puts the up-down beside the edit, on its parent, in its state.
  void AttachUpDown();
  // Moves the value by S to the next multiple of |S| in S's direction,
  // kept within Min and Max.
  void Step(std::int32_t S);

  std::int32_t ReadIncrement() const { return Increment; }
  void WriteIncrement(std::int32_t V) { Increment = V; }

  void AfterLoad() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;

 protected:
  ~TUpDownEdit() override = default;
  void Dispatch(TMessage& Message) override;
  void BeforeDestruction() override;
  void ComponentNotify(TComponent* Component, TComponentOperation Operation) override;
};

// Registers the validation edits for form definitions.
void RegisterValidationEditClasses();
