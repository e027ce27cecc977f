// What the started program gives the framework and the engine: a floating
// tool window's first place, numbers of the list styles and note symbols in
// validation edits, and the calculator's result put on the clipboard by the
// clipboard manager.
#include <cstring>

#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "operations/Calculator.h"
#include "platform/window/Clipboard.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/framework/forms/FormBases.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/clipboard/ClipboardManager.h"

// Each test starts the program first, because the values under test come from its parts: the
// status bar's height, the list and note numbering, the clipboard manager. The results are then
// read through the framework's own controls or the clipboard. This one takes the status bar's
// height as one line and expects the tool window to stand BottomLines such lines above the main
// window's lower edge; with a height of 20, three lines make 60 pixels.
TEST_F(ShellTest, AFloatingToolWindowFirstShowsCentredAboveTheMainWindowsBottom) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  TMainForm* main = GetMainForm();
  ASSERT_TRUE(main && GetStatusBar());
  const std::int32_t line = GetStatusBar()->Height;
  ASSERT_GT(line, 0);
  RECT r{};
  GetWindowRect(main->Handle, &r);
  for (std::uint8_t lines : {1, 3}) {
    SCOPED_TRACE(static_cast<int>(lines));
    auto* tool = new TFloatingNonModalForm(main);
    tool->SetBounds(0, 0, 240, 120);
    tool->BottomLines = lines;
    tool->ShowFloating();
    // Half the width left over goes to each side: a main window 1280 wide at 0 puts the 240 wide
    // tool at 520.
    EXPECT_EQ(tool->Left, r.left + (r.right - r.left - 240) / 2);
    EXPECT_EQ(tool->Top + tool->Height, r.bottom - lines * line);
    tool->Free();
  }
}

TEST_F(ShellTest, ValidationEditsWriteTheListStylesAsTheListEngineDoes) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  ASSERT_NE(GetActiveDoc(), nullptr);
  auto* edit = new TValidationEdit(GetMainForm());
  struct TCase {
    // Letters start again doubled after z, so 28 = 26 + 2 gives "bb". The leading zero fills up to
    // two digits only: 7 becomes "07", 12 stays.
    std::int32_t Style, Value;
    const char* Text;
  } cases[] = {
      {nsUpperRomanNumber, 4, "IV"}, {nsLowerRomanNumber, 4, "iv"}, {nsUpperLetters, 4, "D"},
      {nsLowerLetters, 28, "bb"},    {nsLeadingZeroNumber, 7, "07"}, {nsLeadingZeroNumber, 12, "12"},
  };
  // The values are whole numbers, so no decimals may be written after them.
  edit->NrOfDigitsAfterSeparator = 0;
  for (const TCase& c : cases) {
    edit->NumberStyle = c.Style;
    EXPECT_EQ(edit->FormatValue(c.Value), c.Text) << c.Style << " " << c.Value;
  }
  edit->Free();
}

TEST_F(ShellTest, ValidationEditsWriteAndReadTheNoteSymbolsTheNotesShow) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  auto* edit = new TValidationEdit(GetMainForm());
  edit->NumberStyle = nsNoteSymbols;
  // The second set has just two symbols, so 3 and 6 go beyond its end.
  for (const char* symbols : {DefaultNoteSymbols, "#+"}) {
    Options.Internal.NoteSymbols = symbols;
    for (std::int32_t n : {1, 3, 6}) {
      std::string note;
      // The expected text comes from the notes' own formatting instead of a literal, so the edit
      // must agree with it, and must also read that text back as the same number.
      FormatNoteNumber(n, 9, note);
      EXPECT_EQ(edit->FormatValue(n), note) << symbols << " " << n;
      EXPECT_EQ(edit->ReadNumberText(note), std::to_string(n)) << symbols << " " << n;
    }
  }
  // Options are shared by the whole program, so the default set is put back.
  Options.Internal.NoteSymbols = DefaultNoteSymbols;
  edit->Free();
}

TEST_F(ShellTest, TheCalculatorsResultGoesToTheClipboardAsAPartOfAWord) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  TMemory text;
  text.AppendString("12.50+1");
  std::uint16_t flags = 0;
  doc->PerformOperation(okInputText, {&text, &flags});
  // Selects all 7 characters of "12.50+1", which the calculator takes as its expression.
  SetSelection(*doc, 0, 0, 0, 7, 0);
  CalculateExpression(*doc);
  TClipboardManager* m = GetClipboardManager();
  ASSERT_NE(m, nullptr);
  // The clipboard must be open to read its data. Opening it does not change the owner, which stays
  // the window that last emptied it.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardOwner(), m->Window()) << "the manager put it there";
  EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatA("Non-whole Words")));
  HGLOBAL h = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(h, nullptr);
  // Copied while the memory is locked, since the handle belongs to the clipboard and the pointer
  // must not be used after unlocking.
  const std::u16string result(static_cast<const char16_t*>(GlobalLock(h)));
  GlobalUnlock(h);
  CloseClipboard();
  // The sum keeps the two decimals of 12.50.
  EXPECT_EQ(result, u"13.50");
}
