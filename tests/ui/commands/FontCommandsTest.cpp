// The font and language commands on a loaded document: switches with their
// exclusions, underline kinds, raised and lowered text, the toolbar colours,
// steps, the Format Brush, copying font formats, languages and the enabled
// answers with their reasons.
#include <functional>
#include <set>

#include "core/text/Languages.h"
#include "document/history/Operation.h"
#include "operations/FormattingSteps.h"
#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/FontCommands.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/FormatCommandSupport.h"
#include "tests/support/TableHelpers.h"

using namespace cmdtest;

namespace {

// Runs font and language commands by id on small RTF bodies and reads the resulting character
// formats back. A typical test opens a body, selects text, runs a command and checks one field at
// chosen offsets through At. Some command state lives outside the document, namely the Format
// Brush and the mark that a font format was copied, so the fixture clears both first and puts the
// brush back afterwards. Dialogs and toolbar colours are replaced by handlers in CommandRunners,
// and a command without its handler is expected to be unavailable.
class TFontCommandsTest : public TCommandTest {
 protected:
  void SetUp() override {
    TCommandTest::SetUp();
    PlugFontCommands(Commands());
    // A mark left by an earlier test would enable 12040 and break the tests that expect it to be
    // refused at first.
    SetFontFormatCopied(false);
    savedBrush = BrushCharFormat();
    BrushCharFormat() = UnsetCharFormat;
  }
  void TearDown() override {
    // The range covers the ids of the font commands that the tests here run, from 12000 up to
    // 13000.
    Commands().Unplug(12000, 14999);
    BrushCharFormat() = savedBrush;
    TCommandTest::TearDown();
  }

  TCharFormat At(std::int32_t Par, std::int32_t Offset) const {
    TCharFormat f;
    GetCharFormatInPar(*doc, Par, Offset, f);
    return f;
  }
  // The Format Brush becomes the mouse tool holding Format.
  void UseBrush(const TCharFormat& Format) {
    // Only the mouse tool is answered with the brush; any other state asked for gives 0.
    CommandHooks().State = [](TShellState S) { return S == TShellState::MouseTool ? MouseToolFormatBrush : 0; };
    BrushCharFormat() = Format;
  }

  TCharFormat savedBrush{};
};

// One switch or kind command on a selection of "abcd" formatted by Body.
struct TSwitchCase {
  const char* Body;
  TCommandId Id;
  // The field to read, as a cf index that TCharFormat::Field takes, which lets one loop check
  // bold, underline or script alike.
  int Field;
  std::int32_t Expected;
  int OtherField;  // -1 none
  std::int32_t OtherExpected;
};

TEST_F(TFontCommandsTest, SwitchesAndKindsOnTheSelection) {
  const TSwitchCase cases[] = {
      {"{\\b ab}cd", 12120, cfBold, 1, -1, 0},                 // partly bold: all bold
      {"\\b abcd", 12120, cfBold, 0, -1, 0},                   // bold: plain again
      {"\\i abcd", 12140, cfItalic, 0, -1, 0},
      {"\\ul abcd", 12162, cfUnderline, 3, -1, 0},             // single to double underline
      {"\\uldb abcd", 12162, cfUnderline, 0, -1, 0},           // double underline removed
      {"{\\ul ab}cd", 12166, cfUnderline, 11, -1, 0},          // mixed: the wave
      {"\\caps abcd", 12210, cfSmallCaps, 1, cfAllCaps, 0},   // small caps switch all caps off
      {"\\scaps abcd", 12215, cfAllCaps, 1, cfSmallCaps, 0},
      {"\\striked1 abcd", 12170, cfStrike, 1, cfDoubleStrike, 0},
      {"\\strike abcd", 12171, cfDoubleStrike, 1, cfStrike, 0},
      {"\\sub abcd", 12180, cfScript, 1, -1, 0},               // subscript to superscript
      {"\\super abcd", 12180, cfScript, 0, -1, 0},
      {"\\super abcd", 12200, cfScript, 2, -1, 0},
  };
  for (const TSwitchCase& c : cases) {
    SCOPED_TRACE(std::string(c.Body) + " / " + std::to_string(c.Id));
    Open(c.Body);
    Select(0, 0, 0, 4);
    RunUndoable(c.Id);
    // Offsets 0 and 3 lie on either side of the format change in bodies such as "{\b ab}cd", so a
    // command that changed just one of the two runs would fail.
    for (std::int32_t offset : {0, 3}) {
      EXPECT_EQ(At(0, offset).Field(c.Field), c.Expected);
      if (c.OtherField >= 0) { EXPECT_EQ(At(0, offset).Field(c.OtherField), c.OtherExpected); }
    }
  }
}

TEST_F(TFontCommandsTest, BoldTwiceGivesPlainTextBackAndPlaysItsSound) {
  Open("{\\b ab}cd");
  Select(0, 0, 0, 4);
  // The first run meets mixed text and makes all of it bold. The second meets text that is bold
  // throughout and clears it, including the "ab" that was bold at the start.
  Run(12120);
  Run(12120);
  EXPECT_EQ(At(0, 0).Bold, 0);
  EXPECT_EQ(At(0, 3).Bold, 0);
  Run(12140);
  Run(12163);
  // One sound for each command in the order they ran: 4200 for the two bold runs, 4220 for italic
  // and 4240 for the underline.
  EXPECT_EQ(host.Sounds, (std::vector<int>{4200, 4200, 4220, 4240}));
}

TEST_F(TFontCommandsTest, TheBrushCyclesItsFieldsAndLeavesTheDocumentAlone) {
  Open("abcd");
  Select(0, 0, 0, 4);
  const std::string before = Dump();
  // On the brush a switch has three states: unset becomes on, on becomes off, and off becomes
  // unset. Bold starts at 0 and so ends unset, Italic goes from 1 to 0, and SmallCaps goes from
  // unset to 1, which also sets AllCaps to 0.
  TCharFormat brush = UnsetCharFormat;
  brush.Bold = 0;
  brush.Underline = 0;
  brush.Script = 1;
  brush.Italic = 1;
  UseBrush(brush);
  // Text is selected all the while, so the unchanged dump shows that an active brush takes the
  // commands away from the selection.
  for (TCommandId id : {12120, 12163, 12180, 12140, 12210}) Run(id);
  EXPECT_EQ(Dump(), before);
  const TCharFormat& b = BrushCharFormat();
  EXPECT_EQ(b.Bold, FormatUnset);       // off: left alone
  EXPECT_EQ(b.Underline, FormatUnset);  // off: left alone
  EXPECT_EQ(b.Script, 0);               // raised: normal
  EXPECT_EQ(b.Italic, 0);               // on: off
  EXPECT_EQ(b.SmallCaps, 1);            // left alone: on
  EXPECT_EQ(b.AllCaps, 0);
  // The commands that do not work on the brush say so.
  for (TCommandId id : {12020, 12040, 12220, 12320}) {
    // No font format has been copied either, so for 12040 the brush reason has to win over
    // ReasonNoFontFormatCopied.
    EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(Reason(), ReasonFormatBrushOn) << id;
  }
}

TEST_F(TFontCommandsTest, ToolbarColoursSwitchOffOnTextAlreadyInThem) {
  // The red part is the lowest byte of a colour, so red is 0x0000FF and yellow, red with green, is
  // 0x00FFFF.
  const std::int32_t yellow = 0x00FFFF, red = 0x0000FF;
  // Tool 704 asks for the highlighter's colour; any other tool gets the font colour.
  CommandRunners().LastToolbarColor = [&](TCommandId Tool) { return Tool == 704 ? yellow : red; };
  Open("abcd");
  // The highlighter leaves no selection behind; the font colour does.
  for (const std::int32_t expected : {yellow, AutoColor}) {
    // The highlighter drops the selection, so it is made anew for each pass. The first pass paints
    // yellow, and the second finds yellow there already and sets the highlight back to AutoColor.
    Select(0, 0, 0, 4);
    RunUndoable(12500);
    EXPECT_EQ(At(0, 1).Highlight, expected);
    EXPECT_FALSE(HasSelection(*doc));
  }
  Select(0, 0, 0, 4);
  RunUndoable(12520);
  EXPECT_EQ(At(0, 1).Color, red);
  EXPECT_TRUE(HasSelection(*doc));
  // No new selection is needed, since the font colour kept the one from before. That is what lets
  // a second run act as a switch.
  RunUndoable(12520);
  EXPECT_EQ(At(0, 1).Color, AutoColor);
  // Without the handler there is no colour to apply and 12500 becomes unavailable. Clearing it
  // also drops the references to the local colours.
  CommandRunners().LastToolbarColor = nullptr;
  EXPECT_FALSE(Enabled(12500));
  EXPECT_EQ(Reason(), NotAvailableReason);
}

TEST_F(TFontCommandsTest, StepsAndResetChangeTheSelection) {
  struct TStep {
    const char* Body;
    TCommandId Id;
    int Field;
    std::int32_t Expected;
  };
  // Sizes are in half points, so 24 is 12 pt. 12240 and 12220 move by one point, to 26 and 22,
  // while 12280 and 12260 go to the nearest predefined size, 28 (14 pt) and 22 (11 pt). Spacing
  // moves by 2 from 20 and the raise by 1 from 0. The last case is the reset, which takes the bold
  // away.
  const TStep steps[] = {
      {"\\fs24 abcd", 12240, cfSize, 26},  {"\\fs24 abcd", 12220, cfSize, 22},
      {"\\fs24 abcd", 12280, cfSize, 28},  {"\\fs24 abcd", 12260, cfSize, 22},
      {"\\expndtw20 abcd", 12360, cfSpacing, 22}, {"\\expndtw20 abcd", 12340, cfSpacing, 18},
      {"abcd", 12380, cfRaise, 1},         {"abcd", 12400, cfRaise, -1},
      {"\\b\\fs30 abcd", 12320, cfBold, 0},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(std::string(s.Body) + " / " + std::to_string(s.Id));
    Open(s.Body);
    Select(0, 0, 0, 4);
    RunUndoable(s.Id);
    EXPECT_EQ(At(0, 2).Field(s.Field), s.Expected);
  }
}

TEST_F(TFontCommandsTest, ProportionalScalingRunsOnlyForAPercentageOtherThan100) {
  std::int32_t answer = 150;
  CommandRunners().ScaleFontDialog = [&](std::int32_t& P) {
    // The handler plays the user: it writes the percentage back through P and, by returning false
    // for 100, says that there is nothing to do.
    P = answer;
    return P != 100;
  };
  Open("\\fs20 abcd");
  Select(0, 0, 0, 4);
  RunUndoable(12300);
  // 20 half points at 150 percent are 30.
  EXPECT_EQ(At(0, 0).Size, 30);
  answer = 100;
  const std::string before = Dump();
  Run(12300);
  EXPECT_EQ(Dump(), before);
}

TEST_F(TFontCommandsTest, FontDialogAppliesOnlyWhatChangedAndCancelChangesNothing) {
  bool ok = true;
  // The start value -1 is passed by neither argument, so the 0 and 9000 checked below prove that
  // the handler was called.
  std::int32_t options = -1, help = -1;
  CommandRunners().FontFormatDialog = [&](TCharFormat& F, std::int32_t Options, std::int32_t Help) {
    options = Options;
    help = Help;
    // The language has its own command, so the font dialog is handed a format with that field
    // unset.
    EXPECT_EQ(F.Language, FormatUnset);
    // Italic is the sole field the handler touches. Bold arrives mixed, and writing it back for
    // the whole selection would make "ab" and "cd" alike.
    F.Italic = 1;
    return ok;
  };
  Open("{\\b ab}cd");
  Select(0, 0, 0, 4);
  RunUndoable(12000);
  EXPECT_EQ(At(0, 3).Italic, 1);
  EXPECT_EQ(At(0, 3).Bold, 0);  // the mixed bold stays as it was
  EXPECT_EQ(At(0, 0).Bold, 1);
  EXPECT_EQ(options, 0);
  EXPECT_EQ(help, 9000);
  ok = false;
  Select(0, 0, 0, 2);
  const std::string before = Dump();
  Run(12000);
  EXPECT_EQ(Dump(), before);
}

TEST_F(TFontCommandsTest, CopiedFontFormatPastesOntoOtherText) {
  Open("{\\b\\i ab}cd");
  EXPECT_FALSE(Enabled(12040));
  EXPECT_EQ(Reason(), ReasonNoFontFormatCopied);
  // Copying works from a bare caret: offset 1 lies inside the bold italic "ab", and that format is
  // taken.
  Caret(0, 1);
  Run(12020);
  EXPECT_TRUE(FontFormatWasCopied());
  // The target "cd" was plain, so bold and italic there can come only from the copied format.
  Select(0, 2, 0, 4);
  RunUndoable(12040);
  EXPECT_EQ(At(0, 3).Bold, 1);
  EXPECT_EQ(At(0, 3).Italic, 1);
}

TEST_F(TFontCommandsTest, LanguageChangesOnlyTheLanguageUnderItsOwnUndoName) {
  CommandRunners().ChooseLanguage = [](std::int32_t& L, std::int32_t Options, const std::string& Caption,
                                       std::int32_t Help) {
    EXPECT_EQ(Options, 1);
    EXPECT_EQ(Caption, "Language");
    EXPECT_EQ(Help, 16000);
    L = 1031;
    return true;
  };
  // The bold in half of the text is there to show that a language change does not even out other
  // fields.
  Open("\\lang1033 {\\b ab}cd");
  Select(0, 0, 0, 4);
  RunUndoable(12440);
  EXPECT_EQ(At(0, 0).Language, 1031);
  EXPECT_EQ(At(0, 3).Language, 1031);
  EXPECT_EQ(At(0, 3).Bold, 0);
  // The newest operation sits at Count - 1, and it must carry the language name and not that of a
  // general font change.
  EXPECT_EQ(doc->GetOperation(doc->History->Count - 1)->UndoName, unChangeLanguage);
  // The override is kept in the document, so one left set after the command could still be there
  // for later operations.
  EXPECT_EQ(doc->UndoNameOverride, NoUndoNameOverride);
}

TEST_F(TFontCommandsTest, ClearLanguageHistoryRunsWithoutADocument) {
  // One entry goes in first, so that a count of 0 at the end means the history was really cleared.
  GetLangManager()->AddToHistory(1031);
  Close();
  EXPECT_TRUE(Enabled(12600));
  Run(12600);
  EXPECT_EQ(GetLangManager()->History.Count, 0);
}

TEST_F(TFontCommandsTest, EnabledAnswersAndReasons) {
  Close();
  for (TCommandId id : {12120, 12000, 12310}) {
    EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(Reason(), ReasonNoDocument) << id;
  }
  // The body gives three paragraphs: 0 is the cell with "a", 1 is the row-end mark and 2 is
  // "after".
  Open(testsupport::RtfTableRows({{"a"}}, 2000) + "\\pard after");
  doc->CurrentParFormat.InTable = 1;
  SetSelection(*doc, 1, 0, 1, 1, ssKeepFormat);  // the row-end mark alone
  EXPECT_FALSE(Enabled(12120));
  EXPECT_EQ(Reason(), ReasonRowEndsOnly);
  // The history of languages does not depend on the selection, so this command stays available
  // even on a row end.
  EXPECT_TRUE(Enabled(12600));
  Caret(2, 0);
  struct TCase {
    TCommandId Id;
    bool Enabled;
    std::uint8_t Reason;
  };
  // No dialog handler is set in this test. 12000, 12300 and 12440, which ran with one in the tests
  // above, must therefore answer NotAvailableReason.
  const TCase cases[] = {
      {12120, true, 0},   {12162, true, 0},    {12150, true, 0},  {13000, true, 0},
      {12000, false, NotAvailableReason},     {12060, false, NotAvailableReason},
      {12300, false, NotAvailableReason},     {12440, false, NotAvailableReason},
      {12445, false, NotAvailableReason},     {12001, false, NotAvailableReason},
      {12040, false, ReasonNoFontFormatCopied}, {12310, true, 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Enabled(c.Id), c.Enabled) << c.Id;
    // The reason is compared just for refused commands; the 0 in the enabled rows is a filler.
    if (!c.Enabled) { EXPECT_EQ(Reason(), c.Reason) << c.Id; }
  }
  // 12310 was enabled in the loop above, so the view mode alone turns it off here.
  doc->ViewMode = vmDraft;
  EXPECT_FALSE(Enabled(12310));
  EXPECT_EQ(Reason(), 3);
}

}  // namespace

namespace {

// Every command of the paragraph, list, style, font and language tables has
// a name, the commands of a category an extended hint, and the default keys
// show in their names. The find-criteria commands have no name of their own.
TEST(FormatCommandTexts, EveryCommandIsNamedAndTheCategoriesHinted) {
  TCommandManager commands;
  THotKeyManager keys{commands};
  TCommandTexts texts{commands, keys};
  // This list is kept by hand, so a new font or paragraph command is not covered until its id is
  // added.
  std::vector<TCommandId> ids = {9000, 9020, 9040, 9060, 9100, 9120, 9140, 9160, 9170, 9180, 9200, 9220, 9235, 9240,
                                 9243, 9246, 9250, 9251, 9255, 9256, 9260, 9280, 9300, 9310, 9315, 9350, 9351, 9380,
                                 9381, 9532, 9535, 9536, 9600, 9601, 9609, 9610, 9615, 9620, 9625, 12000, 12020,
                                 12040, 12060, 12080, 12120, 12140, 12170, 12171, 12180, 12200, 12210, 12215, 12220,
                                 12240, 12260, 12280, 12285, 12300, 12310, 12320, 12340, 12360, 12380, 12400, 12440,
                                 12445, 12500, 12520, 12600};
  // Each number starts a block of ids: ten from 12160 (12160 to 12169), six from 9330, five from
  // 9270, four from 9080 and three from the others. 9532 appears twice, here and in the list
  // above, which merely checks it again.
  for (TCommandId first : {9080, 9270, 9320, 9330, 9340, 9370, 9530, 9560, 12160})
    for (TCommandId id = first; id < first + (first == 12160 ? 10 : first == 9330 ? 6 : first == 9080 ? 4 : first == 9270 ? 5 : 3); ++id)
      ids.push_back(id);
  std::set<TCommandId> categorised;
  for (const TCommandCategory& c : CommandCategories) categorised.insert(c.Ids.begin(), c.Ids.end());
  for (TCommandId id : ids) {
    EXPECT_NE(texts.Name(id), "") << id;
    if (categorised.count(id)) { EXPECT_NE(texts.ExtHint(id), "") << id; }
  }
  // The find-criteria ids must give an empty name. A text added for one of them would fail here.
  for (TCommandId id : {9001, 9002, 9301, 9302, 12001, 12002, 12441, 12442}) EXPECT_EQ(texts.Name(id), "") << id;
  // A two-stroke key is shown with a comma between its strokes.
  EXPECT_EQ(texts.GetCommandName(12170, true, false, false), "Strikeout (Ctrl+K, S)");
  EXPECT_EQ(texts.GetCommandName(9081, true, false, false), "Centered align (Ctrl+E)");
  EXPECT_EQ(texts.GetCommandName(12280, true, false, false), "Grow font size to the nearest predefined (Ctrl+Shift+.)");
}

}  // namespace
