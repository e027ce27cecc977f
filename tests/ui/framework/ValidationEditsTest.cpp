// Number edits: writing and reading values, ranges, reporting bad input,
// stepping, and the dialog-form manager's skip list.
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"
#include "tests/support/RecordingHost.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/widgets/DlgFormManager.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {

// Exercises number edits on a 400 by 300 form, with message boxes caught by a recording host. A
// test either writes a value, which the edit formats as text, or types a text, which the edit
// reads back into its value; checks then compare value, text, validity and change events. Values
// are integers scaled by the number of decimal places, two unless a test sets others, so 50 stands
// for 0.5. The later tests add a form manager, which validates edits together and passes a change
// in one on to the others.
class ValidationEditsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Previous = SetMessageBoxHost(&Host);
    Form = MakeForm(400, 300);
  }
  void TearDown() override {
    // The host is a member of the fixture, so the global pointer to it has to go back before the
    // fixture is destroyed.
    SetMessageBoxHost(Previous);
    FrameworkTest::TearDown();
  }
  template <class T = TValidationEdit>
  T* MakeEdit(TWinControl* Parent = nullptr) {
    auto* edit = new T(Form);
    edit->SetParent(Parent ? Parent : Form);
    // The top follows the form's component count: a count of 2 gives 70, and 22 high in steps of
    // 30 leaves 8 pixels between neighbours.
    edit->SetBounds(10, 10 + 30 * static_cast<int>(Form->ComponentCount()), 70, 22);
    return edit;
  }
  // Types a whole new text, as the user would.
  void Type(TEdit* Edit, const std::string& Text) {
    // Setting the window's text bypasses WriteValue, so the edit has to parse the text itself, and
    // no range check stops it from arriving.
    SetWindowTextA(Edit->GetHandle(), Text.c_str());
    Pump();
  }
  testsupport::TRecordingHost Host;
  TMessageBoxHost* Previous = nullptr;
  TForm* Form = nullptr;
};

TEST_F(ValidationEditsTest, WritesValuesWithDecimalPlacesAndUnit) {
  TValidationEdit* edit = MakeEdit();
  // WriteValue ignores a value outside Min to Max, so Min must lie below zero for the -7 row.
  edit->Min = -100000;
  edit->Max = 100000;
  edit->WriteTailString(" MB");
  EXPECT_EQ(edit->TrimmedTail, "MB");
  struct TCase {
    std::int32_t Digits, Value;
    const char* Text;
  };
  // The value is divided by ten to the power of Digits and trailing zeros are dropped: 1250 with 2
  // digits is 12.50, shown as 12.5, and 100 loses its separator too.
  const TCase cases[] = {
      {2, 1250, "12.5 MB"}, {2, 5, "0.05 MB"}, {2, 100, "1 MB"},   {2, -7, "-0.07 MB"},
      {0, 37, "37 MB"},     {1, 0, "0 MB"},    {3, 1005, "1.005 MB"},
  };
  for (const TCase& c : cases) {
    edit->WriteNrOfDigitsAfterSeparator(c.Digits);
    edit->WriteValue(c.Value);
    EXPECT_EQ(edit->GetText(), c.Text) << c.Value;
  }
}

TEST_F(ValidationEditsTest, ReadsTypedText) {
  TValidationEdit* edit = MakeEdit();
  edit->Min = -1000000;
  edit->Max = 1000000;
  int changes = 0;
  edit->OnValueChanged = [&](TObject*) { ++changes; };
  struct TCase {
    const char* Tail;
    const char* Text;
    bool Valid;
    std::int32_t Value;
  };
  // The rows share one edit, so their order matters: a row without a number expects the value of
  // the row before it. The unit may be left out when typing, as "250" reads like "250 MB".
  const TCase cases[] = {
      {"", ",5", true, 50},         {"", "12.345", true, 1234},  // the third decimal is cut
      {"", "7", true, 700},         {"", "-.5", true, -50},
      {"", "letters", false, -50},  // no number: the value stays
      {" MB", "250 MB", true, 25000}, {" MB", "250", true, 25000},
      {"", "1.2.3", false, 25000},
  };
  for (const TCase& c : cases) {
    edit->WriteTailString(c.Tail);
    Type(edit, c.Text);
    EXPECT_EQ(edit->IsValid(), c.Valid) << c.Text;
    EXPECT_EQ(edit->Value, c.Value) << c.Text;
    EXPECT_FALSE(edit->Empty);
  }
  // Eight rows give eight events, although two hold no number and "250" leaves the value at 25000:
  // the event follows typing, not a different value.
  EXPECT_EQ(changes, 8);
}

TEST_F(ValidationEditsTest, OtherNumberStylesReadTheirOwnWay) {
  TValidationEdit* edit = MakeEdit();
  edit->Max = 1000;
  struct TCase {
    std::int32_t Style;
    const char* Text;
    const char* Number;  // empty: no number
  };
  // Letters count by repetition, not as base 26: "AA" is 26 + 1 and "zz" is 26 + 26, so the mixed
  // "ab" is no number. Note symbols may not be mixed either, while Roman numerals are read in
  // either case whatever the style.
  const TCase cases[] = {
      {nsUpperLetters, "C", "3"},       {nsUpperLetters, "AA", "27"},    {nsLowerLetters, "ab", ""},
      {nsLowerLetters, "zz", "52"},     {nsNoteSymbols, "\x87\x87", "7"}, {nsNoteSymbols, "*", "1"},
      {nsNoteSymbols, "*\x86", ""},     {nsUpperRomanNumber, "xiv", "14"}, {nsLowerRomanNumber, "MMX", "2010"},
      {nsUpperRomanNumber, "ABC", ""},  {nsUpperLetters, "", ""},
  };
  for (const TCase& c : cases) {
    edit->NumberStyle = c.Style;
    EXPECT_EQ(edit->ReadNumberText(c.Text), c.Number) << c.Style << " " << c.Text;
  }
  // Note symbols are written by the edit itself; one more of each for every
  // further four numbers.
  edit->NumberStyle = nsNoteSymbols;
  // Four symbols take turns: 7 is 4 + 3, so the third stands twice, while 4 still ends the first
  // round and its symbol stands once.
  EXPECT_EQ(edit->FormatValue(7), "\x87\x87");
  EXPECT_EQ(edit->FormatValue(4), "\xA7");
}

TEST_F(ValidationEditsTest, RangeIsCheckedOnWritingAndReported) {
  TValidationEdit* edit = MakeEdit();
  edit->Min = 100;
  edit->Max = 100000;
  edit->WriteTailString(" MB");
  edit->WriteValue(500);
  int changes = 0;
  edit->OnValueChanged = [&](TObject*) { ++changes; };
  edit->WriteValue(50);  // out of range: nothing
  EXPECT_EQ(edit->Value, 500);
  EXPECT_EQ(edit->GetText(), "5 MB");
  EXPECT_EQ(changes, 0);
  edit->WriteValue(500);  // the same value: nothing
  EXPECT_EQ(changes, 0);
  edit->WriteValue(600);
  EXPECT_EQ(changes, 1);

  Type(edit, "2000 MB");
  EXPECT_FALSE(edit->IsValid());
  EXPECT_EQ(edit->Value, 200000);  // read back regardless of the range
  edit->ReportInvalid();
  // The limits are written with the edit's own decimals and unit, so Min 100 appears as 1 MB.
  EXPECT_EQ(Host.Shown, std::vector<std::string>{"The number must be between 1 MB and 1000 MB."});
  edit->CheckRange = false;
  EXPECT_TRUE(edit->IsValid());
}

TEST_F(ValidationEditsTest, EmptyClearsAndRestoresTheText) {
  TValidationEdit* edit = MakeEdit();
  edit->WriteValue(50);
  int changes = 0;
  edit->OnValueChanged = [&](TObject*) { ++changes; };
  // Only the text is cleared; the value of 50 is kept, which is how WriteEmpty(false) can bring
  // back 0.5.
  edit->WriteEmpty(true);
  EXPECT_EQ(edit->GetText(), "");
  EXPECT_TRUE(edit->Empty);
  edit->WriteEmpty(false);
  EXPECT_EQ(edit->GetText(), "0.5");
  EXPECT_EQ(changes, 0);  // neither counts as typing
}

TEST_F(ValidationEditsTest, ManagerReportsTheFirstBadEditOnItsPage) {
  auto* pages = new TPageControl(Form);
  pages->SetParent(Form);
  pages->SetBounds(0, 0, 380, 250);
  auto* first = new TTabSheet(Form);
  first->SetPageControl(pages);
  auto* second = new TTabSheet(Form);
  second->SetPageControl(pages);
  // The bad edit starts on the hidden page, so the later check on ActivePage shows that validation
  // brought its page to the front.
  pages->WriteActivePage(first);
  Pump();
  auto* manager = new TDlgFormManager(Form);
  TValidationEdit* good = MakeEdit(first);
  TValidationEdit* bad = MakeEdit(second);
  TValidationEdit* empty = MakeEdit(first);
  for (TValidationEdit* e : {good, bad, empty}) manager->AddEdit(e);
  good->WriteValue(50);
  empty->WriteEmpty(true);
  bad->WriteValue(10);
  EXPECT_TRUE(manager->ValidateEdits());
  Type(bad, "");  // clearing the text is not "empty": it is no number
  EXPECT_FALSE(bad->Empty);
  EXPECT_FALSE(manager->ValidateEdits());
  EXPECT_EQ(pages->ActivePage, second);
  EXPECT_EQ(Host.Shown, std::vector<std::string>{"The specified number is invalid."});
  manager->CollectInvalidEdits();
  EXPECT_FALSE(manager->IsEditValid(bad));
  EXPECT_TRUE(manager->IsEditValid(good));
  // An empty edit passes validation but has no value, so code reading a record asks EditHasValue
  // before it uses Value.
  EXPECT_FALSE(manager->EditHasValue(empty));
  // With SkipCollect set, collecting no longer lists bad edits, so the same unreadable text now
  // counts as valid.
  manager->SkipCollect = true;
  manager->CollectInvalidEdits();
  EXPECT_TRUE(manager->IsEditValid(bad));
}

// A change is read into the record and every other control is refilled,
// except the one being edited and edits holding bad input.
TEST_F(ValidationEditsTest, ManagerRefillsAllButTheChangingAndInvalidEdits) {
  auto* manager = new TDlgFormManager(Form);
  TValidationEdit* width = MakeEdit();
  TValidationEdit* height = MakeEdit();
  TValidationEdit* area = MakeEdit();
  for (TValidationEdit* e : {width, height, area}) {
    e->Max = 1000000;
    manager->AddEdit(e);
    e->OnValueChanged = [manager](TObject* Sender) { manager->ControlChanged(Sender); };
  }
  struct {
    std::int32_t Width = 1000, Height = 2000;
  } record;
  std::vector<std::vector<TControl*>> skipped;
  manager->OnGetDataFromControls = [&](TObject*) {
    // Collecting comes first, because the answers of EditHasValue and IsEditValid below, and in
    // the refill, depend on the list it builds.
    manager->CollectInvalidEdits();
    if (manager->EditHasValue(width)) record.Width = width->Value;
    if (manager->EditHasValue(height)) record.Height = height->Value;
  };
  manager->OnSetDataToControls = [&](TObject*) {
    // A copy is kept because the manager's own list is empty again once the change has been
    // handled.
    skipped.push_back(manager->SkipList);
    // WriteValue raises OnValueChanged, which leads back to ControlChanged; turning Active off
    // keeps the refill from being handled as a new change. It must be on again afterwards, or
    // later typing would go unnoticed.
    manager->Active = false;
    if (manager->IsEditValid(width)) width->WriteValue(record.Width);
    if (manager->IsEditValid(height)) height->WriteValue(record.Height);
    // Both factors are in hundredths, so one factor of 100 is taken out: 3000 * 2000 / 100 =
    // 60000, shown as 600.
    if (manager->IsEditValid(area)) area->WriteValue(record.Width * record.Height / 100);
    manager->Active = true;
  };
  manager->OnSetDataToControls(manager);
  // The first fill was called by hand; its entry is dropped so that only refills caused by typing
  // are compared.
  skipped.clear();
  Type(width, "30");
  EXPECT_EQ(record.Width, 3000);
  EXPECT_EQ(area->GetText(), "600");
  EXPECT_EQ(width->GetText(), "30");  // not rewritten while being typed in
  EXPECT_EQ(skipped, (std::vector<std::vector<TControl*>>{{width}}));
  EXPECT_TRUE(manager->SkipList.empty());
  EXPECT_EQ(manager->ChangingControl, nullptr);
  // Bad input in one edit is left alone while another changes.
  Type(height, "x");
  skipped.clear();
  Type(width, "10");
  EXPECT_EQ(height->GetText(), "x");
  // The edit with bad input is listed before the changing one, since it is collected while the
  // data is read.
  EXPECT_EQ(skipped, (std::vector<std::vector<TControl*>>{{height, width}}));
  // The record still holds the last good height, 20, so the area is 10 * 20.
  EXPECT_EQ(area->GetText(), "200");
}

TEST_F(ValidationEditsTest, UpDownEditSteps) {
  auto* edit = MakeEdit<TUpDownEdit>();
  edit->AttachUpDown();
  edit->WriteNrOfDigitsAfterSeparator(0);
  edit->Max = 100;
  int steps = 0;
  edit->OnStep = [&](TObject*) { ++steps; };
  struct TCase {
    std::int32_t From, By, To;
  };
  // A step goes to the next multiple of the increment instead of adding it: 37 goes up to 40, not
  // 47, and down to 30. At 0 a step down changes nothing.
  const TCase cases[] = {
      {37, 10, 40}, {37, -10, 30}, {40, 10, 50}, {95, 10, 100}, {5, -10, 0}, {0, -10, 0},
  };
  for (const TCase& c : cases) {
    edit->WriteValue(c.From);
    edit->Step(c.By);
    EXPECT_EQ(edit->Value, c.To) << c.From << " by " << c.By;
  }
  // All six calls count, including the one from 0 that left the value alone.
  EXPECT_EQ(steps, 6);
  // Keys: Page Up and Down by one whole unit, the arrows by the increment.
  edit->WriteNrOfDigitsAfterSeparator(1);
  edit->Max = 1000;
  edit->WriteValue(120);
  // KeyDown takes the key by reference and sets it to 0 once it has used it, hence a variable that
  // is filled anew for each key.
  WORD key = VK_PRIOR;
  edit->KeyDown(key, 0);
  // With one decimal place a whole unit is 10, so 12 becomes 13, stored as 130.
  EXPECT_EQ(edit->Value, 130);
  EXPECT_EQ(key, 0);
  key = VK_DOWN;
  edit->KeyDown(key, 0);
  EXPECT_EQ(edit->Value, 120);
  EXPECT_EQ(edit->GetText(), "12");
  // A leading "+" stays.
  Type(edit, "+12");
  edit->Step(10);
  EXPECT_EQ(edit->GetText(), "+13");
  EXPECT_EQ(edit->Value, 130);
  // The up-down sits beside the edit and follows its state.
  ASSERT_NE(edit->UpDown, nullptr);
  EXPECT_EQ(edit->UpDown->Left, edit->Left + edit->Width + 1);
  EXPECT_EQ(edit->UpDown->Top, edit->Top);
  EXPECT_EQ(edit->UpDown->Height, edit->Height);
  edit->WriteEnabled(false);
  EXPECT_FALSE(edit->UpDown->Enabled);
  edit->Hide();
  EXPECT_FALSE(edit->UpDown->Visible);
  // Its arrows step the value.
  edit->WriteEnabled(true);
  edit->UpDown->OnButtonClick(edit->UpDown, btNext);
  EXPECT_EQ(edit->Value, 140);
}

}  // namespace
