// The tool, settings and proofing commands on a loaded document: their
// enabled answers and reasons, the mouse tools, Spellcheck-As-You-Type with
// word completion, the thesaurus, word completion's length limit, factory
// settings and the favourites.
#include <set>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "document/model/Formats.h"
#include "operations/FormattingSteps.h"
#include "operations/TableRows.h"
#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/commands/ClipIndexCommands.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/FontCommands.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/commands/ParamCommands.h"
#include "ui/commands/ToolCommands.h"

using namespace cmdtest;

namespace {

class TToolCommandsTest : public TCommandTest {
 protected:
  void SetUp() override {
    TCommandTest::SetUp();
    savedToolHooks = ToolCommandHooks();
    savedSpellFlags = Options.Spellcheck.Flags2;
    savedEditFlags = Options.Edit.Flags;
    savedBrush = BrushCharFormat();
    PlugToolCommands(Commands());
    // Commands read the current tool here and set it through SetMouseTool below, so both must use
    // the same field. Otherwise a second press of a tool could not see that the first one switched
    // it on. Every other state is answered with 0.
    CommandHooks().State = [this](TShellState What) { return What == TShellState::MouseTool ? tool : 0; };
    ToolCommandHooks().SetMouseTool = [this](std::int32_t Tool) { tool = Tool; };
  }
  void TearDown() override {
    ToolCommandHooks() = savedToolHooks;
    Options.Spellcheck.Flags2 = savedSpellFlags;
    Options.Edit.Flags = savedEditFlags;
    BrushCharFormat() = savedBrush;
    Commands().Unplug(CmdApplyHighlight, CmdApplyHighlight);
    Commands().Unplug(CmdApplyFontColor, CmdApplyFontColor);
    Commands().Unplug(200600, 200600);
    TCommandTest::TearDown();
  }

  // Stands in for the colour commands: records the id and the undo name set for it.
  void RecordColourCommands() {
    TCommandHandler h;
    h.Execute = [this](TCommandManager& M, TCommandId Id) {
      colourRuns.push_back(Id);
      // The override is read while the command runs, because it is back at NoUndoNameOverride once
      // the calling tool command has finished.
      colourUndoNames.push_back(M.GetTargetDoc()->UndoNameOverride);
    };
    Commands().Plug(CmdApplyHighlight, h);
    Commands().Plug(CmdApplyFontColor, h);
  }

  // Collapses the selection and places the caret.
  void CaretTo(std::int32_t Par, std::int32_t Offset) {
    Caret(Par, Offset);
    MoveCaretTo(*doc, Par, Offset, PlaceCaretCollapse, 0);
  }

  // The mouse tool as the commands see it; tests also set it directly to start from a given tool.
  std::int32_t tool = MouseToolNormal;
  std::vector<TCommandId> colourRuns;
  std::vector<std::uint8_t> colourUndoNames;

 private:
  TToolCommandHooks savedToolHooks;
  std::uint16_t savedSpellFlags = 0;
  std::int32_t savedEditFlags = 0;
  TCharFormat savedBrush{};
};

}  // namespace

TEST_F(TToolCommandsTest, EnabledAnswersAndReasons) {
  // Paragraph 0 is marked as English (1033) and paragraph 1 as German (1031). The language cases
  // rely on this: a selection from 0,0 to 1,3 covers both languages, while a caret in one
  // paragraph meets just one.
  Open("{\\lang1033 English words}\\par {\\lang1031 deutsche W\\'f6rter}");
  Options.Spellcheck.Flags2 &= ~SpellAsYouTypeFlag;
  struct TCase {
    const char* Name;
    TCommandId Id;
    std::function<void()> Setup;
    bool Enabled;
    std::uint8_t Reason;
  };
  // The order of the rows matters. The loop does not reset the as-you-type flag or the hyphenation
  // worker, so the row that expects the flag off stands before the one that sets it, and the row
  // that removes the worker comes near the end.
  const std::vector<TCase> cases = {
      {"word count", 600, [] {}, true, 0},
      {"underline without as-you-type", 828, [] {}, false, ReasonSpellAsYouTypeOff},
      {"underline with as-you-type", 828, [] { Options.Spellcheck.Flags2 |= SpellAsYouTypeFlag; }, true, 0},
      {"next misspelling in print preview", 845, [this] { doc->PrintPreview = 1; }, false, 26},
      {"word completion add, nothing selected", 864, [] {}, false, 7},
      {"word completion add, two languages", 864, [this] { Select(0, 0, 1, 3); }, false, 80},
      {"thesaurus on German", 880, [this] { CaretTo(1, 2); }, false, 30},
      {"thesaurus on English without the library", 880, [this] { CaretTo(0, 2); }, false, 31},
      {"thesaurus with the library", 880,
       [this] {
         // The caret is the same as in the row before, which is refused with reason 31. Filling
         // the runner is the one difference, so it alone turns the answer to enabled. The lambda's
         // result plays no part, as the command is not run.
         CaretTo(0, 2);
         CommandRunners().ShowThesaurus = [](const std::string&, std::string&, bool) { return false; };
       },
       true, 0},
      {"pick format while the brush is on", 706, [this] { tool = MouseToolFormatBrush; }, false, ReasonFormatBrushOn},
      {"favourites of an untitled document", 1260, [this] { doc->Untitled = 1; }, false, 77},
      {"favourites of the Didora Vozo", 1260, [this] { doc->SetFlag(mfClipboardHistory, true); }, false, 19},
      {"menu caption line", 810, [] {}, false, 79},
      {"automatic hyphenation without its operation", 875, [] { SetOperationWorker(okHyphenation, nullptr); }, false,
       NotAvailableReason},
      {"settings without the dialog", 640, [] {}, false, NotAvailableReason},
  };
  for (const TCase& c : cases) {
    // Each row starts from the same caret, document flags, tool and empty runners, so a runner or
    // flag set by one row cannot decide the answer of the next. Setup therefore has to come after
    // these resets.
    CaretTo(0, 0);
    doc->PrintPreview = 0;
    doc->Untitled = 0;
    doc->SetFlag(mfClipboardHistory, false);
    tool = MouseToolNormal;
    CommandRunners() = TCommandRunners{};
    c.Setup();
    EXPECT_EQ(Enabled(c.Id), c.Enabled) << c.Name;
    // Reason() takes no id, so it is read straight after the Enabled call it belongs to. It is
    // compared for refused commands only.
    if (!c.Enabled) {
      EXPECT_EQ(Reason(), c.Reason) << c.Name;
    }
  }

  // Without a document the document commands say so; the settings do not need one.
  Close();
  // The dialog runner is filled because 640 is also refused without it, as the last row of the
  // table shows. With the runner in place, the missing document is the one thing left that could
  // disable the command.
  CommandRunners().ShowOptionsDialog = [](std::int32_t) {};
  EXPECT_FALSE(Enabled(600));
  EXPECT_EQ(Reason(), ReasonNoDocument);
  EXPECT_TRUE(Enabled(640));
}

TEST_F(TToolCommandsTest, AFilledRunnerRuns) {
  Open("text");
  EXPECT_FALSE(Enabled(640));
  EXPECT_EQ(Reason(), NotAvailableReason);
  std::vector<std::int32_t> pages;
  CommandRunners().ShowOptionsDialog = [&](std::int32_t Page) { pages.push_back(Page); };
  Run(640);
  Run(831);
  // Both commands go through the same runner and differ in the page they pass: 640 hands over -1
  // and 831 hands over 5.
  EXPECT_EQ(pages, (std::vector<std::int32_t>{-1, 5}));
}

TEST_F(TToolCommandsTest, TheFormatBrushHoldsAFontFormatThatPasteFontFormatTakes) {
  PlugFontCommands(Commands());
  // The copied mark outlives a single test, so it is cleared here to make the first check of 12040
  // meaningful, and again at the end for the tests that follow.
  SetFontFormatCopied(false);
  Open("{\\b bold} plain");
  EXPECT_FALSE(Enabled(12040));
  CaretTo(0, 2);
  Run(702);
  // The second press switches the brush off again. The format picked by the first press must
  // survive that, since 12040 is expected to be enabled afterwards.
  Run(702);
  EXPECT_TRUE(Enabled(12040));
  // In "bold plain" the offsets 5 to 10 cover "plain", which starts out without bold. Offset 7
  // lies inside it, so a Bold of 1 there can only come from the pasted format.
  Select(0, 5, 0, 10);
  RunUndoable(12040);
  TCharFormat f;
  doc->GetRawCharFormatAt(0, 7, f);
  EXPECT_EQ(f.Bold, 1);
  // The font commands were plugged by this test alone and the fixture's TearDown does not remove
  // them.
  Commands().Unplug(12000, 14999);
  SetFontFormatCopied(false);
}

TEST_F(TToolCommandsTest, TheFormatBrushPicksTheCellsOfAWholeCellSelection) {
  Open("\\trowd\\clcbpat2\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\cell\\row\\pard end");
  Select(0, 0, 1, 1);  // both cells
  Run(702);
  ASSERT_EQ(tool, MouseToolFormatBrush);
  ASSERT_TRUE(ParFormatClipboard.CellFormats);
  // One table row is selected, so the clipboard holds the bytes of exactly one TRowData.
  EXPECT_EQ(ParFormatClipboard.CellFormats->Size, static_cast<std::int32_t>(sizeof(TRowData)));
  // This press puts the brush down. Without it, the next 702 would switch the brush off instead of
  // picking from the new selection.
  Run(702);
  // Text inside a cell picks no cells.
  Select(0, 0, 0, 1);
  Run(702);
  // The earlier cell formats must be emptied and not left over, or a later use of the brush could
  // still apply them. The object itself stays, which is why its size can be read.
  EXPECT_EQ(ParFormatClipboard.CellFormats->Size, 0);
  Run(702);
}

TEST_F(TToolCommandsTest, MouseToolsSwitchAndColourToolsApplyAtOnce) {
  Open("{\\b bold} plain");
  RecordColourCommands();

  // The Format Brush picks the format at the caret; pressed again it is off.
  CaretTo(0, 2);
  Run(702);
  EXPECT_EQ(tool, MouseToolFormatBrush);
  EXPECT_EQ(BrushCharFormat().Bold, 1);
  Run(702);
  EXPECT_EQ(tool, MouseToolNormal);

  // Without a selection the highlighter stays the tool.
  Run(704);
  EXPECT_EQ(tool, MouseToolHighlight);
  EXPECT_TRUE(colourRuns.empty());
  Run(700);
  EXPECT_EQ(tool, MouseToolNormal);

  // With a selection the colour is applied at once and the pointer stays normal.
  Select(0, 5, 0, 10);
  // Both colour tools run on the same selection, so the recorded lists show one entry for each
  // press, in the order pressed. Each run carries its own undo name, and the override must be
  // cleared afterwards so that it does not name a later step.
  Run(704);
  Run(705);
  EXPECT_EQ(tool, MouseToolNormal);
  EXPECT_EQ(colourRuns, (std::vector<TCommandId>{CmdApplyHighlight, CmdApplyFontColor}));
  EXPECT_EQ(colourUndoNames, (std::vector<std::uint8_t>{unHighlight, unFontColor}));
  EXPECT_EQ(doc->UndoNameOverride, NoUndoNameOverride);

  // A selecting command applies the active colour tool to the new selection.
  colourRuns.clear();
  // The tool is set directly because running 705 with a selection would colour at once and leave
  // the normal pointer. The selection of "plain" made above still stands and is what the call
  // works on.
  tool = MouseToolFontColor;
  ApplyMouseToolToSelection(Commands());
  EXPECT_EQ(colourRuns, (std::vector<TCommandId>{CmdApplyFontColor}));
}

TEST_F(TToolCommandsTest, HighlightWithTheBrushHeldRemovesTheCapturedHighlight) {
  Open("{\\highlight3 marked} text");
  CaretTo(0, 2);
  Run(702);
  ASSERT_EQ(tool, MouseToolFormatBrush);
  // Makes sure a highlight was really picked up; otherwise the last check would hold even if 704
  // had done nothing.
  ASSERT_NE(BrushCharFormat().Highlight, FormatUnset);
  Run(704);
  EXPECT_EQ(tool, MouseToolFormatBrush);
  EXPECT_EQ(BrushCharFormat().Highlight, FormatUnset);
}

TEST_F(TToolCommandsTest, SpellcheckAsYouTypeAndWordCompletion) {
  Open("text");
  Options.Spellcheck.Flags2 |= SpellAsYouTypeFlag;
  // Starts with word completion on and with no mark that it went off together with the spellcheck,
  // so the mark seen later must come from the command. The messages are counted too, hence the
  // cleared optional message states.
  Options.Edit.Flags = (Options.Edit.Flags | PowerTypeOnFlag) & ~PowerTypeOffWithSpellFlag;
  ClearOptionalMessageStates();

  // Declining the question leaves both settings.
  host.Answer = mrNo;
  Run(825);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("Do you still want to disable"), std::string::npos);
  EXPECT_EQ(Commands().GetCheckState(825), csChecked);
  EXPECT_TRUE(Options.Edit.Flags & PowerTypeOnFlag);

  // Yes switches both off and remembers why word completion went.
  host.Answer = mrYes;
  Run(825);
  EXPECT_EQ(Commands().GetCheckState(825), csUnchecked);
  EXPECT_FALSE(Options.Edit.Flags & PowerTypeOnFlag);
  EXPECT_TRUE(Options.Edit.Flags & PowerTypeOffWithSpellFlag);

  // Switched on again, word completion is offered back.
  host.Shown.clear();
  // The answer is still Yes, so accepting the offer turns word completion on and clears the mark
  // that led to the offer.
  Run(825);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("also enable"), std::string::npos);
  EXPECT_TRUE(Options.Edit.Flags & PowerTypeOnFlag);
  EXPECT_FALSE(Options.Edit.Flags & PowerTypeOffWithSpellFlag);

  // Not offered when word completion was off for another reason.
  Options.Edit.Flags &= ~(PowerTypeOnFlag | PowerTypeOffWithSpellFlag);
  // This run switches the spellcheck off and the next one switches it on. The messages are cleared
  // in between, so only those of switching on are judged. With the mark gone, no offer may appear.
  Run(825);
  host.Shown.clear();
  Run(825);
  EXPECT_TRUE(host.Shown.empty());
}

TEST_F(TToolCommandsTest, AddToWordCompletionLimitsTheLength) {
  // The first word fills offsets 0 to 64 with 64 letters, one more than allowed. After the space
  // at 64, the second word runs from 65 to 128 with 63 letters, exactly the limit, so the two
  // selections test both sides of it.
  Open(std::string("{\\lang1033 ") + std::string(64, 'a') + " " + std::string(63, 'b') + "}");
  std::vector<std::u16string> added;
  CommandRunners().HasChecker = [](std::int32_t) { return true; };
  CommandRunners().AddToPowerType = [&](std::int32_t, const std::u16string& Text) { added.push_back(Text); };
  Select(0, 0, 0, 64);
  Run(864);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("The maximum allowed is 63 characters."), std::string::npos);
  EXPECT_TRUE(added.empty());
  Select(0, 65, 0, 128);
  Run(864);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].size(), 63u);

  // Without a checker for the language the user is told so.
  host.Shown.clear();
  CommandRunners().HasChecker = [](std::int32_t) { return false; };
  // The 63 letter word is still selected and was accepted a moment ago, so the message can only
  // come from the missing checker.
  Run(864);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("you do not have a spellchecker"), std::string::npos);
}

TEST_F(TToolCommandsTest, ThesaurusReplacesTheWordInItsCase) {
  Open("{\\lang1033 The QUICK fox\\par jumps}");
  std::vector<std::pair<std::string, bool>> calls;
  std::string answer = "swift";
  CommandRunners().ShowThesaurus = [&](const std::string& Word, std::string& Result, bool MayReplace) {
    calls.emplace_back(Word, MayReplace);
    Result = answer;
    return true;
  };
  Select(0, 4, 0, 9);
  const std::string after = RunUndoable(880);
  // The runner answered "swift" in small letters; the command gave it the capitals of the replaced
  // "QUICK".
  EXPECT_EQ(Text(0), "The SWIFT fox");
  EXPECT_EQ(calls.back(), (std::pair<std::string, bool>{"QUICK", true}));

  // A selection over two paragraphs is looked up without a word and changes nothing.
  const std::string before = Dump();
  // The runner still returns true with an answer, so the unchanged dump shows that the command
  // itself discards a result when it has told the dialog that nothing may be replaced.
  Select(0, 10, 1, 3);
  Run(880);
  EXPECT_EQ(calls.back(), (std::pair<std::string, bool>{"", false}));
  EXPECT_EQ(Dump(), before);

  // Without a selection the word at the caret; a capital stays a capital.
  CaretTo(0, 1);
  // The blanks around the answer must be trimmed, and the capital of "The" carried over, so "  a
  // " goes in as "A".
  answer = "  a  ";
  Run(880);
  EXPECT_EQ(calls.back().first, "The");
  EXPECT_EQ(Text(0), "A SWIFT fox");
}

TEST_F(TToolCommandsTest, FactorySettingsRestartOnlyWhenTheWindowClosed) {
  Open("text");
  bool closes = false;
  // One argument list for each restart that was queued. Three runs follow, but the first is
  // refused by the window, so two lists are expected.
  std::vector<std::vector<std::string>> queued;
  std::string ini;
  CommandRunners().RunFactorySettingsDialog = [] { return true; };
  ToolCommandHooks().CloseMainWindow = [&] { return closes; };
  ToolCommandHooks().RunAfterExit = [&](const std::vector<std::string>& Args) { queued.push_back(Args); };
  ToolCommandHooks().SettingsIniFile = [&] { return ini; };

  Run(647);  // a modified document refused to close
  EXPECT_TRUE(queued.empty());
  closes = true;
  Run(647);
  ini = "/home/u/My \"Data\"/Quillora.ini";
  Run(647);
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0], (std::vector<std::string>{"-dls"}));
  // The settings file travels as an argument of its own after "-sfn", with its blank and quotation
  // marks unchanged; nothing is escaped or split at this point.
  EXPECT_EQ(queued[1], (std::vector<std::string>{"-dls", "-ssi", "-sfn", ini}));
}

TEST_F(TToolCommandsTest, AddToFavoritesWithAProject) {
  Open("text");
  doc->FileName = "/docs/letter.rtf";
  doc->Untitled = 0;
  std::vector<std::pair<std::string, std::string>> added;
  TCommandHandler h;
  // Stands in for the command that does the adding. 1260 passes it the file as Text and the chosen
  // folder as Folder, so the recorded pairs show what would be stored and where.
  h.ExecuteWithParam = [&](TCommandManager&, TCommandId, const TCommandParam* P) {
    added.emplace_back(P->Text, P->Folder);
  };
  Commands().Plug(200600, h);

  // No project: the document goes into the favourites folder itself.
  Run(1260);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0], (std::pair<std::string, std::string>{"/docs/letter.rtf", ""}));

  // With a project: Yes takes the project; several folders ask where.
  ToolCommandHooks().CurrentProjectFile = [] { return std::string("/docs/work.qdpr"); };
  CommandRunners().GetFavoritesList = [] { return std::vector<std::string>{"", "Work", "Home"}; };
  std::vector<std::string> offered;
  CommandRunners().ShowAddToFavoritesDialog = [&](const std::vector<std::string>& Folders, std::string& Folder) {
    offered = Folders;
    Folder = "Work";
    return true;
  };
  host.Answer = mrYes;
  Run(1260);
  // The question names the project without its path and extension: "/docs/work.qdpr" is shown as
  // "work".
  EXPECT_NE(host.Shown.back().find("\"work\""), std::string::npos);
  // The runner returned Work before Home, so the command sorts the folders before offering them.
  EXPECT_EQ(offered, (std::vector<std::string>{"", "Home", "Work"}));
  EXPECT_EQ(added.back(), (std::pair<std::string, std::string>{"/docs/work.qdpr", "Work"}));

  // No, for a document without a file, says why and adds nothing.
  doc->Untitled = 1;
  host.Answer = mrNo;
  Run(1260);
  // The count stays at the two entries added before: No chooses the document, and an untitled one
  // has no file to add.
  EXPECT_EQ(added.size(), 2u);
  EXPECT_NE(host.Shown.back().find("cannot be added to Favorites"), std::string::npos);
}

// Every id of the tool, navigation, clip, index and locked-selection
// families is served, named (the menu placeholders aside), has an extended
// hint when a category lists it, and shows its default key in its name.
TEST(CommandFamilyRegistration, EveryIdIsServedNamedAndHinted) {
  // Uses managers of its own, so only the three families plugged here can serve an id; anything
  // another test left in the shared manager does not count.
  TCommandManager commands;
  THotKeyManager keys{commands};
  TCommandTexts texts{commands, keys};
  PlugToolCommands(commands);
  PlugNavigationCommands(commands);
  PlugClipIndexCommands(commands);
  std::vector<TCommandId> ids = {600, 620, 640, 641, 642, 643, 644, 645, 646, 647, 650, 660, 800, 810, 811, 813,
                                 814, 816, 817, 819, 822, 825, 828, 831, 840, 845, 850, 860, 863, 864, 870, 875,
                                 880, 890, 1200, 1245, 1250, 1260, 1270, 4225, 4226, 4227, 4500, 4510, 4511,
                                 4530, 4531, 4532, 4533, 4534, 4535, 4536, 4537, 4538, 4540, 4541, 4545, 4546,
                                 4547, 4548, 4550, 4555, 4560, 4561, 4565, 4600, 4601, 4620, 4630, 4640, 4645,
                                 4650, 4655, 4900, 4910, 4915, 4920, 4925, 4930, 5000, 5050, 5051, 5052, 5057,
                                 5058, 5059, 5062, 5063, 5064, 5065, 5066, 5067, 5068, 5069, 5070, 5074, 5075,
                                 5076, 5080, 5081, 5085, 5086, 5200, 5205, 5210, 5212, 5213, 5215, 5250, 5260,
                                 5295, 5300, 5301, 5303, 5305, 5310, 5315, 5316, 5320, 5330, 5331, 5332, 5333,
                                 5334, 5335, 5350, 5351, 5352, 5353, 5354, 5355};
  for (TCommandId id = 700; id <= 706; ++id) ids.push_back(id);
  for (TCommandId id = 4230; id <= 4242; ++id) ids.push_back(id);
  // Menu placeholders and the quick-tables item carry no name of their own.
  const std::set<TCommandId> unnamed = {700, 1250, 5260};
  std::set<TCommandId> categorised;
  for (const auto& c : CommandCategories) categorised.insert(c.Ids.begin(), c.Ids.end());
  for (TCommandId id : ids) {
    EXPECT_TRUE(commands.IsPlugged(id)) << id;
    if (!unnamed.count(id)) { EXPECT_NE(texts.GetCommandName(id, false, false, true), "") << id; }
    // Extended hints are demanded just for ids that appear in a command category; the others may
    // lack one.
    if (categorised.count(id)) { EXPECT_NE(texts.ExtHint(id), "") << id; }
    const std::vector<THotKeyCode> defaults = keys.GetDefaultHotKeys(id);
    if (!defaults.empty()) {
      // The third check asks for the name with its key, unlike the one above. Only the first
      // default key is looked for, so further defaults of a command need not show.
      EXPECT_NE(texts.GetCommandName(id, true, false, true).find(THotKeyManager::HotKeyToText(defaults.front())),
                std::string::npos)
          << id;
    }
  }
}

TEST_F(TToolCommandsTest, SpellingPopupItemsActOnTheExaminedWord) {
  Open("the the end");
  TExaminedWord examined;
  examined.Par = 0;
  // In "the the end" the four characters from offset 3 are the blank and the second "the". Taking
  // the blank along is what leaves "the end", with a single blank, after the deletion.
  examined.Offset = 3;
  examined.Length = 4;
  examined.Word = u"the";
  examined.DoubledWord = u" the";
  examined.Doubled = true;
  examined.Language = 1033;
  examined.Misspelt = true;
  bool hasDictionary = false;
  std::vector<std::u16string> added;
  auto& r = CommandRunners();
  r.ExaminedWord = [&](TDoc&, TExaminedWord& W) {
    W = examined;
    return true;
  };
  // Both runners share one function, which copies the record above on each call, so every command
  // in this test sees the same word.
  r.CheckWordAtCaret = r.ExaminedWord;
  r.IsOnMisspelledWord = [](TDoc&) { return true; };
  r.HasCustomDictionary = [&](std::int32_t) { return hasDictionary; };
  // The assignment is intended: creating the dictionary sets the flag and reports success, and
  // from then on HasCustomDictionary answers true.
  r.CreateCustomDictionary = [&](std::int32_t) { return hasDictionary = true; };
  r.AddWordToDictionary = [&](std::int32_t, const std::u16string& W) { added.push_back(W); };

  // Without a dictionary the user is asked first; No adds nothing.
  host.Answer = mrNo;
  Run(816);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("No custom dictionary is currently available"), std::string::npos);
  EXPECT_TRUE(added.empty());
  host.Answer = mrYes;
  // Yes creates the dictionary and the same run goes on to add the word, so the user does not have
  // to repeat the command.
  Run(816);
  EXPECT_EQ(added, (std::vector<std::u16string>{u" the"})) << "the doubled word is what is added";

  // The doubled word is deleted in one undoable step.
  RunUndoable(840);
  EXPECT_EQ(Text(0), "the end");
}
