// The insertion commands: dates and times as text or as fields, page-number
// fields, horizontal lines, files and fields through their dialogs, and the
// commands whose dialog is not there yet.
#include "ui/commands/InsertionCommands.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/utils/DateTimeFormats.h"
#include "document/history/Operation.h"
#include "document/model/Field.h"
#include "core/text/ProofingHooks.h"
#include "tests/ui/commands/EditCommandTestSupport.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/UndoCommands.h"

using namespace cmdtest;

namespace {

// What the field-insertion operation was given.
struct TFieldCall {
  std::uint8_t Type = 0;
  std::u16string Instruction;
  std::int32_t Language = 0;
  // Copied from the document's flag while the operation runs. The command has cleared the flag
  // again by the time it returns, so this record is the only place where a test can see it set.
  bool DocumentLanguage = false;
};
// Kept at file level because recordField is a free function and can't reach the fixture. SetUp
// empties it, and tests that run several cases clear it in between so that index 0 is the call
// just made.
std::vector<TFieldCall> fieldCalls;

// Stands in for the field insertion: types the instruction's first letter so
// that the operation changes the document.
void recordField(TDoc& d, TOperationArgs& a) {
  // Argument 0 is the field type, argument 1 a pointer to the instruction. The string is copied
  // because the record is read after the operation has ended.
  fieldCalls.push_back({a.Byte(0), *static_cast<const std::u16string*>(a.Arg(1)), d.NewTextLanguage,
                        d.Flag(mfDocumentLanguage)});
  TMemory text;
  text.AppendByte('F');
  InsertPlainText(d, text, d.Caret, 0);
}

// Plugs the insertion and undo commands and puts recordField in place of the field operation, so
// tests see what a command hands over without a real field being built. The worker, the options
// and the open-dialog hook are shared by the whole program: SetUp saves them, TearDown puts them
// back, and a test may change them freely in between.
class TInsertionCommandsTest : public TEditCommandTest {
 protected:
  void SetUp() override {
    TEditCommandTest::SetUp();
    PlugInsertionCommands(Commands());
    PlugUndoCommands(Commands());
    // Must be read before the next line replaces it, or TearDown would put the recorder back
    // instead of the real worker.
    savedWorker = GetOperationWorker(okInsertFieldOfType);
    SetOperationWorker(okInsertFieldOfType, recordField);
    fieldCalls.clear();
    savedAsFields = Options.DateTime.UpdDtTm;
    savedCase = Options.DateTime.CaseFormat;
    savedInternal = Options.Internal.Flags;
    savedOpen = FileCommandHooks().RunOpenDialog;
  }
  void TearDown() override {
    SetOperationWorker(okInsertFieldOfType, savedWorker);
    Options.DateTime.UpdDtTm = savedAsFields;
    Options.DateTime.CaseFormat = savedCase;
    Options.Internal.Flags = savedInternal;
    FileCommandHooks().RunOpenDialog = savedOpen;
    TEditCommandTest::TearDown();
  }

 private:
  TOperationWorker savedWorker = nullptr;
  std::uint8_t savedAsFields = 0, savedCase = 0;
  std::int32_t savedInternal = 0;
  std::function<bool(TOpenChoice&)> savedOpen;
};

}  // namespace

// With UpdDtTm at 1 the command inserts a field whose instruction is the picture of the default
// format of the caret's language. The second half runs the date command with a case option, which
// adds a switch at the end of the instruction.
TEST_F(TInsertionCommandsTest, TheCurrentTimeIsAFieldOfType32WhenDatesAreFields) {
  Options.DateTime.UpdDtTm = 1;
  Options.DateTime.CaseFormat = 0;
  Open("{\\lang1033 text}");
  PutCaret(0, 2);
  RunUndoable(CmdInsertTime);
  ASSERT_EQ(fieldCalls.size(), 1u);
  EXPECT_EQ(fieldCalls[0].Type, ftTime);
  // The expected picture comes from the language's own table, so the test holds whatever the
  // default time format is.
  TLangDateTimeFormatInfo* info = Options.DateTime.GetLangInfo(1033);
  const std::string picture = info->Picture(info->DefTimeFmt);
  EXPECT_EQ(fieldCalls[0].Instruction, DateFieldInstruction(picture, 0));
  // A search from position 0 backwards can match only at the very start, so this is a prefix test.
  EXPECT_EQ(fieldCalls[0].Instruction.rfind(u"\\@ \"", 0), 0u);
  EXPECT_EQ(fieldCalls[0].Language, 1033);
  EXPECT_TRUE(fieldCalls[0].DocumentLanguage);
  // The flag was on inside the operation, as recorded above, and must not stay on for later edits.
  EXPECT_FALSE(doc->Flag(mfDocumentLanguage));
  EXPECT_EQ(host.Sounds.front(), SoundInsertDateTime);

  fieldCalls.clear();
  Options.DateTime.CaseFormat = 4;
  Run(CmdInsertDate);
  ASSERT_EQ(fieldCalls.size(), 1u);
  EXPECT_EQ(fieldCalls[0].Type, ftDate);
  const std::u16string& instruction = fieldCalls[0].Instruction;
  // The switch is eight characters long with its leading blank, hence the last eight. Case option
  // 4 gives each word a capital, as the DateCase test shows.
  EXPECT_EQ(instruction.substr(instruction.size() - 8), u" \\* Caps");
}

// The time differs from run to run, so only its surroundings are checked: "ab" must have grown
// between its two letters.
TEST_F(TInsertionCommandsTest, WithoutFieldsTheTimeIsTypedAsText) {
  Options.DateTime.UpdDtTm = 0;
  Open("{\\lang1033 ab}");
  PutCaret(0, 1);
  RunUndoable(CmdInsertTime);
  EXPECT_TRUE(fieldCalls.empty());
  EXPECT_GT(Text(0).size(), 2u);
  EXPECT_EQ(Text(0).front(), 'a');
  EXPECT_EQ(Text(0).back(), 'b');
}

// A typed date keeps its language for the next date dialog, takes nonbreaking
// spaces when the language's AutoCorrect options ask for them, and a French
// one goes through AutoCorrect with the caret left at its end.
TEST_F(TInsertionCommandsTest, TypedDatesKeepTheirLanguageAndGoThroughAutoCorrect) {
  Options.DateTime.UpdDtTm = 0;
  Open("{\\lang1033 ab}");
  PutCaret(0, 1);
  std::int32_t asked = 0;
  // The hook below captures nothing, so it reaches the local variable through this static pointer.
  // It is set again on each run because `asked` is a new variable each time.
  static std::int32_t* askedLanguage = nullptr;
  askedLanguage = &asked;
  // A copy, not a reference, since the next statement changes the hooks themselves.
  const TProofingHooks savedHooks = ProofingHooks();
  ProofingHooks().LangOptions = [](std::int32_t Language) {
    *askedLanguage = Language;
    // Static because the hook returns its address, which must stay valid after the call.
    static TAutocorrectLangOptions o;
    o.NonbrSpcs = true;
    return static_cast<const TAutocorrectLangOptions*>(&o);
  };
  // A format with a blank in it.
  TLangDateTimeFormatInfo* info = Options.DateTime.GetLangInfo(1033);
  // Looks for the first picture with a blank. The bound stops at the last format command, and the
  // assertion after the loop catches the case where even that one has none.
  std::int32_t spaced = 0;
  while (spaced < CmdDateFormatLast - CmdDateFormatFirst && info->Picture(spaced).find(' ') == std::string::npos) ++spaced;
  ASSERT_NE(info->Picture(spaced).find(' '), std::string::npos);
  // The format commands have consecutive ids in the order of the pictures, so picture 3, for
  // example, belongs to CmdDateFormatFirst + 3.
  Run(CmdDateFormatFirst + spaced);
  ProofingHooks() = savedHooks;
  EXPECT_EQ(asked, 1033);
  EXPECT_EQ(doc->DateTimeLanguage, 1033);
  const std::string typed = Text(0);
  // The text "ab" has no blank of its own, so one found here could only come from the date.
  EXPECT_EQ(typed.find(' '), std::string::npos) << typed;
  EXPECT_NE(typed.find(static_cast<char>(scNonBreakingSpace)), std::string::npos) << typed;

  // The dialog opens on the language of the last date, not the caret's.
  std::int32_t offered = 0;
  // Returning false cancels the dialog: only the language it was offered matters here.
  CommandRunners().ShowDateTimeDialog = [&](std::int32_t& language) {
    offered = language;
    return false;
  };
  // Differs from the 1033 of the text at the caret, so the offered value tells which of the two
  // was used.
  doc->DateTimeLanguage = 1031;
  Run(CmdInsertDateTime);
  EXPECT_EQ(offered, 1031);

  static std::vector<TFragment> corrected;
  corrected.clear();
  const TOperationWorker savedAutoCorrect = GetOperationWorker(okAutoCorrectRange);
  // Stands in for AutoCorrect: puts a letter in front and the caret at the start.
  SetOperationWorker(okAutoCorrectRange, [](TDoc& d, TOperationArgs& a) {
    corrected.push_back(*static_cast<const TFragment*>(a.Arg(0)));
    TMemory text;
    text.AppendByte('A');
    InsertPlainText(d, text, corrected.back().StartPos, 0);
    // Moves the caret away on purpose, so that the check after the command passes only if the
    // command itself brings it back to the end of the date.
    d.Caret = TTextPos{0, 0, 0, 0};
  });
  // 1033 is the counter-case: its date must not reach the AutoCorrect operation at all, while 1036
  // must reach it once.
  for (const std::int32_t language : {1033, 1036}) {
    corrected.clear();
    Open("{\\lang" + std::to_string(language) + " ab}");
    PutCaret(0, 1);
    Run(CmdInsertDate);
    if (language == 1033) {
      EXPECT_TRUE(corrected.empty());
      continue;
    }
    ASSERT_EQ(corrected.size(), 1u);
    // The date was typed at offset 1, after the "a", so the range to correct begins there.
    EXPECT_EQ(corrected[0].StartPos.Offset, 1);
    // The paragraph is now "a", the added "A", the date and "b". The end of the date is just
    // before the "b": in a text of 12 characters, offset 11. The added letter counts, so a caret
    // position remembered from before the correction would be one too small.
    EXPECT_EQ(doc->Caret.Offset, Text(0).size() - 1) << Text(0);
    EXPECT_EQ(Text(0).back(), 'b');
  }
  SetOperationWorker(okAutoCorrectRange, savedAutoCorrect);
}

// Option 0 leaves the text alone, 1 raises all letters, 2 lowers them, 3 raises the first letter
// of the text, and 4 raises the first of each word and lowers the rest, so "MARCH" becomes
// "March". An empty text stays empty.
TEST(DateCase, TheCaseOptionsOfDateTexts) {
  struct TCase {
    std::uint8_t Case;
    const char16_t* In;
    const char16_t* Out;
  };
  const TCase cases[] = {
      {0, u"monday, 3 MARCH", u"monday, 3 MARCH"}, {1, u"monday, 3 march", u"MONDAY, 3 MARCH"},
      {2, u"Monday, 3 MARCH", u"monday, 3 march"}, {3, u"monday, 3 march", u"Monday, 3 march"},
      {4, u"monday, 3 MARCH", u"Monday, 3 March"}, {4, u"", u""},
  };
  for (const TCase& c : cases) {
    // ApplyDateCase changes its argument in place, so each case works on a copy.
    std::u16string text = c.In;
    ApplyDateCase(text, c.Case);
    EXPECT_EQ(text, c.Out) << static_cast<int>(c.Case);
  }
}

// Both calls are left in fieldCalls, so their order tells which command made which.
TEST_F(TInsertionCommandsTest, PageNumberFieldsHaveEmptyInstructions) {
  Open("text");
  Run(CmdInsertPageNumber);
  Run(CmdInsertPageCount);
  ASSERT_EQ(fieldCalls.size(), 2u);
  EXPECT_EQ(fieldCalls[0].Type, ftPage);
  EXPECT_EQ(fieldCalls[1].Type, ftNumPages);
  EXPECT_TRUE(fieldCalls[0].Instruction.empty());
}

// The line gets a paragraph of its own. In "abcd", offset 2 needs breaks on both sides, offset 0
// none in front and offset 4 none behind. The paragraph that follows makes sure that offset 4 is
// the end of a paragraph and not of the document.
TEST_F(TInsertionCommandsTest, AHorizontalLineGetsTheParagraphBreaksItsPlaceNeeds) {
  struct TCase {
    std::int32_t Offset;
    bool Before, After;
  };
  const TCase cases[] = {{2, true, true}, {0, false, true}, {4, true, false}};
  for (const TCase& c : cases) {
    Open("abcd\\par next");
    PutCaret(0, c.Offset);
    const std::string rtf = HorizontalLineRtf(*doc, "P");
    // The second argument lands right after \picprop. A backslash before a carriage return is
    // another RTF spelling of \par; there is one such break in front but two behind.
    EXPECT_EQ(rtf, std::string("{\\rtf1\\ansi") + (c.Before ? "\\\r" : "") + "{\\pict{\\*\\picprop" + "P}}" +
                       (c.After ? "\\\r\\\r" : "") + "}")
        << c.Offset;
  }
  // Without its dialog the line goes in at once.
  Options.Internal.Flags |= 0x08;
  Open("abcd");
  PutCaret(0, 2);
  Run(CmdInsertHorizontalLine);
  // One break in front and two behind make three, so the single paragraph becomes four: "ab", the
  // picture, an empty one and "cd".
  ASSERT_EQ(Pars(), 4);
  EXPECT_EQ(Text(0), "ab");
  EXPECT_EQ(Text(3), "cd");
  EXPECT_NE(Dump().find("picture rule"), std::string::npos);
  EXPECT_EQ(doc->GetOperation(doc->HistoryIndex)->UndoName, unHorizontalLine);
  // The override names the step only while the command runs. If it stayed set, later steps could
  // take the name too.
  EXPECT_EQ(doc->UndoNameOverride, NoUndoNameOverride);
}

// With a plain caret both chosen files go in. With two selected ranges only the first does.
TEST_F(TInsertionCommandsTest, InsertFileTakesOnlyTheFirstFileIntoSeveralRanges) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quillora-insert-file-test";
  std::filesystem::create_directories(dir);
  const std::string one = (dir / "one.txt").string(), two = (dir / "two.txt").string();
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // command reads the file.
  std::ofstream(one) << "ONE";
  std::ofstream(two) << "TWO";
  FileCommandHooks().RunOpenDialog = [&](TOpenChoice& c) {
    c.Files = {one, two};
    c.Format = 7;
    return true;
  };
  Open("a b c");
  PutCaret(0, 1);
  RunUndoable(CmdInsertFile);
  EXPECT_NE(Text(0).find("ONE"), std::string::npos) << Text(0);
  EXPECT_NE(Text(0).find("TWO"), std::string::npos) << Text(0);

  Open("a b c");
  SelectRange(0, 0, 0, 1);
  // Keeps the first range, the "a", so that the next call adds the "c" at 4 to 5 to it instead of
  // replacing it.
  RememberSelection(*doc);
  SetSelection(*doc, 0, 4, 0, 5, ssAddFragment);
  ASSERT_EQ(doc->Selection->GetCount(), 2);
  Run(CmdInsertFile);
  EXPECT_NE(Text(0).find("ONE"), std::string::npos) << Text(0);
  EXPECT_EQ(Text(0).find("TWO"), std::string::npos) << Text(0);
  std::filesystem::remove_all(dir);
}

// The command is disabled until a dialog runner is set. An accepted dialog leads to a named undo
// step, and a cancelled one leaves the document as it was.
TEST_F(TInsertionCommandsTest, InsertFieldRunsTheFieldDialogAndNamesItsUndoSteps) {
  Open("{\\lang1036 texte}");
  EXPECT_FALSE(Enabled(CmdInsertField));
  EXPECT_EQ(Reason(), NotAvailableReason);
  CommandRunners().ShowFieldDialog = [](TDoc&, std::uint8_t& type, std::vector<std::u16string>& texts) {
    // For a new field the dialog starts from type 255 and one empty text, and it answers by
    // writing through the two references.
    EXPECT_EQ(type, 255);
    EXPECT_EQ(texts, std::vector<std::u16string>(1));
    type = ftDate;
    texts[0] = u"\\@ \"d MMMM yyyy\"";
    return true;
  };
  ASSERT_TRUE(Enabled(CmdInsertField));
  PutCaret(0, 1);
  RunUndoable(CmdInsertField);
  ASSERT_FALSE(fieldCalls.empty());
  EXPECT_EQ(fieldCalls[0].Type, ftDate);
  EXPECT_EQ(fieldCalls[0].Language, 1036);
  EXPECT_EQ(doc->GetOperation(doc->HistoryIndex)->UndoName, unInsertField);

  CommandRunners().ShowFieldDialog = [](TDoc&, std::uint8_t&, std::vector<std::u16string>&) { return false; };
  const std::string before = Dump();
  Run(CmdInsertField);
  EXPECT_EQ(Dump(), before);
}

TEST_F(TInsertionCommandsTest, EnabledAnswersAndReasons) {
  struct TCase {
    TCommandId Id;
    bool Enabled;
    std::uint8_t Reason;
  };
  Open("text");
  const TCase cases[] = {
      {CmdInsertSymbol, false, NotAvailableReason},  {CmdInsertDateTime, false, NotAvailableReason},
      {CmdFind, false, NotAvailableReason},          {CmdFindNext, false, NotAvailableReason},
      {CmdInsertAddresses, false, NotAvailableReason}, {CmdSaveSelectionAs, false, ReasonNothingSelected},
      {CmdSavePicturesAs, false, 87},                {CmdCalculate, false, NotAvailableReason},
      {CmdAddressBooks, true, 0},                    {CmdInsertDate, true, 0},
  };
  // Reason() belongs to the latest Enabled() query, so it is read straight after it. For enabled
  // commands the reason in the table is not compared.
  for (const TCase& c : cases) {
    EXPECT_EQ(Enabled(c.Id), c.Enabled) << c.Id;
    if (!c.Enabled) { EXPECT_EQ(Reason(), c.Reason) << c.Id; }
  }
  // Stand-ins for the dialogs make them run.
  std::vector<std::int32_t> pages;
  CommandRunners().ShowFindReplace = [&](std::int32_t page) { pages.push_back(page); };
  // The -1 marks the symbols window in the same list, as no page has that number. The expected {1,
  // -1} thus checks page and order together.
  CommandRunners().ShowSymbolsWindow = [&] { pages.push_back(-1); };
  Run(CmdReplace);
  Run(CmdInsertSymbol);
  EXPECT_EQ(pages, (std::vector<std::int32_t>{1, -1}));
  // Without a document the address books stay available, while the symbol command now gives the
  // missing document as its reason, although its window is set.
  Close();
  EXPECT_TRUE(Enabled(CmdAddressBooks));
  EXPECT_FALSE(Enabled(CmdInsertSymbol));
  EXPECT_EQ(Reason(), ReasonNoDocument);
}

TEST_F(TInsertionCommandsTest, AddressesAreTypedWithBreaksBetweenThem) {
  CommandRunners().EnsureAddressBooks = [] { return true; };
  CommandRunners().ShowEditAddressBookDialog = [](std::vector<std::u16string>& a) {
    a = {u"Ann", u"Bob"};
    return true;
  };
  Open("x");
  PutCaret(0, 0);
  RunUndoable(CmdInsertAddresses);
  EXPECT_EQ(Text(0), "Ann");
  // Counted from the end, so the test does not depend on how many paragraphs the addresses take
  // up.
  EXPECT_EQ(Text(Pars() - 1), "x");
  EXPECT_NE(Dump().find("\"Bob\""), std::string::npos);
}

// A date takes the caret's language: over a selection, that of its first
// character, whether or not the selection mixes languages.
TEST_F(TInsertionCommandsTest, ADateTakesTheLanguageOfTheFirstSelectedCharacter) {
  struct TCase {
    const char* Name;
    std::int32_t Start, End;
    std::int32_t Language;
  };
  // Offsets 0 to 2 are in 1033, 2 to 4 in 1036 and 4 to 6 in 1031. The caret at 5 is inside "ef";
  // the range 2 to 6 covers two languages but begins with the "c", so 1036 wins.
  const TCase cases[] = {
      {"caret", 5, 5, 1031},
      {"selection in one language", 2, 4, 1036},
      {"selection of mixed languages", 2, 6, 1036},
  };
  // Dates must go in as fields here, because the language is read from the recorded field call.
  Options.DateTime.UpdDtTm = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fieldCalls.clear();
    Open("{\\lang1033 ab}{\\lang1036 cd}{\\lang1031 ef}");
    SelectRange(0, c.Start, 0, c.End);
    UpdateCurrentFormat(*doc);  // as moving the caret does
    Run(CmdInsertDate);
    ASSERT_EQ(fieldCalls.size(), 1u);
    EXPECT_EQ(fieldCalls[0].Language, c.Language);
  }
}
