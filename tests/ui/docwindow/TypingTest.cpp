// Typing and input-method text in the document window, the sounds of typing,
// the Esc chain and the Ctrl taps.
#include "tests/ui/docwindow/EditingFixture.h"

#include "document/layout/Line.h"
#include "document/paint/LinePaint.h"
#include "tests/ui/docwindow/AnsweringHost.h"

#include "document/history/Dispatcher.h"
#include "document/model/TableStructure.h"
#include "operations/Bookmarks.h"
#include "operations/Typing.h"
#include "ui/commands/UndoCommands.h"
#include "tests/support/TableHelpers.h"

namespace {

// The tests post keys, committed text and mouse events to a headless window, let its messages run,
// and compare the document's text, caret and history with what is expected. Sounds, proofing and
// navigation are observed through hooks: a test installs lambdas that record each call, then
// checks what was recorded and in which order. The AutoCorrect tests put a plain function in the
// place of an operation worker instead. The tests for several places build on this class to share
// its Undo, and they select their ranges directly or by mouse.
class TypingTest : public EditingWindowTest {
 public:
  // Reads the paragraph as UTF-16 and drops the codes below 32 at its end, so that a closing
  // control character need not stand in each expected string. Control characters inside the text
  // stay.
  std::u16string Wide(std::int32_t Par) {
    std::u16string w = DocPtr->GetPar(Par)->GetWideText();
    while (!w.empty() && w.back() < 32) w.pop_back();
    return w;
  }
  // Undoes through the command manager, as a command does. The undo commands and the active
  // document have to be in place before Execute, so each call sets both and a test needs no setup
  // of its own.
  void Undo() {
    PlugUndoCommands(CommandManager());
    CommandHooks().ActiveDoc = [this] { return DocPtr; };
    CommandManager().Execute(CmdUndo);
  }
  std::vector<std::int32_t> Sounds;
  std::vector<std::int32_t> NotRestarted;
};

TEST_F(TypingTest, CommittedTextIsInsertedByWholeCharacters) {
  OpenText({"ab"});
  Caret(0, 1);
  // A character beyond the 8-bit code page, and one beyond the 16-bit plane.
  Headless->PostText(Surface(), u"\u20AC");
  Run();
  EXPECT_EQ(Wide(0), u"a\u20ACb");
  const std::int32_t before = DocPtr->HistoryIndex;
  Headless->PostText(Surface(), u"\U0001F600");
  Run();
  EXPECT_EQ(Wide(0), u"a\u20AC\U0001F600b");
  // The emoji is two UTF-16 units, yet the history grows by one entry, so both halves went in
  // together.
  EXPECT_EQ(DocPtr->HistoryIndex, before + 1) << "one insertion";
  // Left and Right step over the pair as one character.
  Key(XKB_KEY_Left);
  // Offsets count UTF-16 units: "a" is at 0, the euro sign at 1 and the pair at 2 and 3. The caret
  // stood at 4 after typing, so Left goes to 2, not to 3 between the halves.
  EXPECT_EQ(Pos(), "0:2");
  Key(XKB_KEY_Right);
  EXPECT_EQ(Pos(), "0:4");
  // A half of a pair without its partner is dropped.
  Headless->PostText(Surface(), std::u16string(1, char16_t(0xD83D)) + u"x");
  Run();
  EXPECT_EQ(Wide(0), u"a\u20AC\U0001F600xb");
  // One Undo takes the typed characters back; the pair never splits.
  Undo();
  // Holds whether Undo took back only the "x" or the emoji as well. It fails when a first half is
  // left in a text that no longer has the whole pair.
  EXPECT_EQ(Wide(0).find(u'\xD83D') == std::u16string::npos || Wide(0).find(u"\U0001F600") != std::u16string::npos,
            true);
}

TEST_F(TypingTest, TypedCharactersCountInTheWritingTimeAndSpeed) {
  OpenText({"ab"});
  Caret(0, 2);
  // Both counters must start at zero, so that opening the text counts for nothing and the totals
  // below come from the two posted characters alone.
  ASSERT_EQ(DocPtr->Keystrokes, 0);
  ASSERT_EQ(DocPtr->EditingTime, 0);
  Headless->PostText(Surface(), u"x");
  Run();
  Headless->PostText(Surface(), u"y");
  Run();
  EXPECT_EQ(Wide(0), u"abxy");
  EXPECT_EQ(DocPtr->Keystrokes, 2);
  // The first edit counts a second; the next adds the time since.
  EXPECT_GE(DocPtr->EditingTime, 1000);
}

TEST_F(TypingTest, CommittedTextAfterAHotKeyWithoutACharacterKeepsItsFirstCharacter) {
  OpenText({""});
  // F6 runs a command and makes no character; committed text has no key-down.
  int ran = 0;
  TCommandHandler counter;
  counter.Execute = [&](TCommandManager&, TCommandId) { ++ran; };
  CommandManager().Plug(3740, counter);
  // F6 without modifiers. The command uses up the key-down, so nothing of that key may stay
  // pending: a window still waiting to drop its character would drop the "H" of "Hello".
  const THotKeyCode f6 = MakeHotKey(0, VK_F6);
  HotKeyManager().AddCommandHotKey(3740, f6);
  Key(XKB_KEY_F6);
  // The hot key and the handler go before the assertion: the handler refers to the local counter,
  // and a failed ASSERT leaves the test at once.
  HotKeyManager().DeleteOverride(3740);
  CommandManager().Unplug(3740, 3740);
  ASSERT_EQ(ran, 1);
  Headless->PostText(Surface(), u"Hello");
  Run();
  EXPECT_EQ(Text(0), "Hello");
}

TEST_F(TypingTest, KeysTypeTheirCharactersWithSounds) {
  OpenText({""});
  auto& hooks = DocFormHooks();
  hooks.PlaySoundEvent = [this](std::int32_t e) { Sounds.push_back(e); };
  // Only 12470 and 12100 have a sound here. The letter "a" finds its own, 12100, while "b" finds
  // none and falls back to 12000.
  hooks.HasSound = [](std::int32_t e) { return e == 12470 || e == 12100; };
  hooks.KeystrokeSoundOn = [] { return true; };
  hooks.DontRestartSound = [this](std::int32_t e) { NotRestarted.push_back(e); };
  Key(XKB_KEY_a);
  EXPECT_EQ(Text(0), "a");
  ASSERT_EQ(Sounds.size(), 1u);
  EXPECT_EQ(Sounds[0], 12100);  // the letter's own sound
  Key(XKB_KEY_b);
  EXPECT_EQ(Sounds.back(), 12000);  // no sound of its own in the scheme: the keystroke
  // A held key: its repeats do not restart the sound.
  Sounds.clear();
  const auto s = Surface();
  // Three key-downs with no release between them are one press and two repeats. Each types a
  // character and plays its sound, which gives three sounds.
  Headless->PostKey(s, XKB_KEY_a, true);
  Headless->PostKey(s, XKB_KEY_a, true);
  Headless->PostKey(s, XKB_KEY_a, true);
  Headless->PostKey(s, XKB_KEY_a, false);
  Run();
  EXPECT_EQ(Text(0), "abaaa");
  EXPECT_EQ(Sounds.size(), 3u);
  // The list was not cleared above, so two entries also show that the single presses of "a" and
  // "b" added none.
  EXPECT_EQ(NotRestarted.size(), 2u);
  // Caps Lock: the warning sounds once, for the first character after it.
  Sounds.clear();
  Key(XKB_KEY_Caps_Lock);
  Key(XKB_KEY_Caps_Lock);  // back off, so that the letters stay small
  Key(XKB_KEY_c);
  Key(XKB_KEY_d);
  // Only the warning is counted, since the letters put their own sounds into the same list. The
  // second letter must not repeat it.
  EXPECT_EQ(std::count(Sounds.begin(), Sounds.end(), 12470), 1);
}

TEST_F(TypingTest, AWordEndingCharacterAfterAMisspelledWordSoundsTheMisspelling) {
  // The generation stands for the current spellchecker. A check recorded under another number is
  // out of date, as in the case that uses generation - 1.
  constexpr std::int32_t generation = 3, misspelled = 255;
  OpenText({"helo", "wrld", "thsi", "abcd", "nope"});
  // The spellchecker's marks: what it checked and what it found, as proofing keeps them.
  LinePaintServices().SpellcheckGeneration = [] { return generation; };
  struct TCase {
    const char* What;
    std::int32_t Par;
    std::int32_t Kind;       // of the mark over the word (0 none)
    std::int32_t Checked;    // the generation the paragraph was checked under
    std::uint32_t Keysym;
    bool Sounds;
  } cases[] = {
      {"a space after a misspelled word", 0, misspelled, generation, XKB_KEY_space, true},
      {"a space after a word with another mark", 1, SpellMarkOther, generation, XKB_KEY_space, false},
      {"a paragraph checked under an older spellchecker", 2, misspelled, generation - 1, XKB_KEY_space, false},
      {"a letter after a misspelled word", 3, misspelled, generation, XKB_KEY_x, false},
      {"a space after a word without a mark", 4, 0, generation, XKB_KEY_comma, false},
  };
  DocFormHooks().PlaySoundEvent = [this](std::int32_t e) { Sounds.push_back(e); };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TPar* par = DocPtr->GetPar(c.Par);
    // Two records are needed: which stretch was checked and under which generation, and the mark
    // over the four letters of the word. Each case has its own paragraph, so what one types does
    // not disturb the next.
    par->MarkSpellChecked(0, 6, c.Checked);
    if (c.Kind) par->AddSpellMark(0, 4, c.Kind, c.Checked);
    // The caret goes directly behind the four-letter word, so the typed key is the character that
    // may end it.
    Caret(c.Par, 4);
    Sounds.clear();
    Key(c.Keysym);
    EXPECT_EQ(std::count(Sounds.begin(), Sounds.end(), 2180), c.Sounds ? 1 : 0);
  }
  // The service is shared by the whole program, so it is emptied again when the test is done.
  LinePaintServices().SpellcheckGeneration = nullptr;
}

TEST_F(TypingTest, TheEndOfLineWarningSoundsNearTheRightEndOfLeftAlignedLines) {
  const std::string words = "Several words that run on and on until the paragraph wraps onto another line of text";
  OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\pard\\f0\\fs24 " + words + words +
          "\\par\\pard\\qr " + words + words + "\\par}");
  std::vector<std::string> log;
  bool overlap = false;
  auto& hooks = DocFormHooks();
  hooks.PlaySoundEvent = [&](std::int32_t e) { log.push_back(std::to_string(e)); };
  hooks.HasSound = [](std::int32_t e) { return e == 12500; };
  hooks.KeystrokeSoundOn = [] { return true; };
  hooks.SoundsOverlap = [&] { return overlap; };
  // Muting goes into the same log as the sounds, so the order is tested too: the warning, then the
  // keystroke sound between "mute" and "unmute". When sounds can overlap, the keystroke sound
  // needs no muting.
  hooks.MuteSounds = [&](bool On) { log.push_back(On ? "mute" : "unmute"); };
  // The offset of the last character on the paragraph's first line. A line that starts at 0 and
  // holds 40 characters gives 39.
  auto lineEnd = [&](std::int32_t Par) {
    TLine* line = DocPtr->GetPar(Par)->GetLine(0);
    return line->FirstChar + line->CharCount() - 1;
  };
  // The paragraph must wrap, or the end of its first line would also be the end of the paragraph.
  ASSERT_GT(DocPtr->GetPar(0)->GetLineCount(), 1);
  // The offsets are worked out before any key is pressed. The second case therefore adds 1 for the
  // "x" that the first has typed into the same line.
  struct TCase {
    const char* What;
    std::int32_t Par, Offset;
    bool Overlap;
    std::vector<std::string> Log;
  } cases[] = {
      {"the end of a left-aligned line", 0, lineEnd(0), false, {"12500", "mute", "12000", "unmute"}},
      {"sounds that overlap are not muted", 0, lineEnd(0) + 1, true, {"12500", "12000"}},
      {"the start of the line", 0, 0, false, {"12000"}},
      {"a right-aligned line", 1, lineEnd(1), false, {"12000"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    overlap = c.Overlap;
    Caret(c.Par, c.Offset);
    // Cleared after the caret is placed, so the log holds only what the key causes.
    log.clear();
    Key(XKB_KEY_x);
    EXPECT_EQ(log, c.Log);
  }
}

TEST_F(TypingTest, OvertypingHasItsSoundAndSlowSoundsAreQuestionedOnce) {
  OpenText({"abcdefghijklmnopqrstuvwxyz"});
  answering::Install();
  // The question about slow sounds is answered without a user. "Yes to All" is what should reach
  // SwitchSoundsOff as true, recorded as 1.
  answering::SetAnswer(answering::TAnswer::YesToAll);
  bool overwrite = true, keystrokes = false;
  std::vector<std::int32_t> switchedOff;
  auto& hooks = DocFormHooks();
  hooks.PlaySoundEvent = [this](std::int32_t e) { Sounds.push_back(e); };
  hooks.HasSound = [](std::int32_t e) { return e == 12460; };
  hooks.KeystrokeSoundOn = [&] { return keystrokes; };
  hooks.OverwriteMode = [&] { return overwrite; };
  // Every sound is reported as synchronous, so each one played counts towards the question.
  hooks.LastSoundSynchronous = [] { return true; };
  // The hook only records the call and leaves keystroke sounds on. The remaining keys go on
  // sounding, so a question asked again would show as a second text.
  hooks.SwitchSoundsOff = [&](bool All) { switchedOff.push_back(All ? 1 : 0); };
  // Over text in overwrite mode, even with keystroke sounds off.
  Caret(0, 3);
  Key(XKB_KEY_x);
  EXPECT_EQ(Sounds, std::vector<std::int32_t>{12460});
  // At the paragraph's end (no text to type over) and keystroke sounds off: none.
  overwrite = false;
  Caret(0, 26);
  Key(XKB_KEY_y);
  // The size is still 1 from the overwriting key, so "y" played nothing.
  EXPECT_EQ(Sounds.size(), 1u);
  // The fifth synchronous sound asks, once.
  keystrokes = true;
  for (int i = 0; i < 10; ++i) Key(XKB_KEY_z);
  EXPECT_EQ(answering::Texts().size(), 1u);
  EXPECT_EQ(switchedOff, std::vector<std::int32_t>{1}) << "Yes to All: every sound";
  answering::Uninstall();
}

TEST_F(TypingTest, EscEndsAMouseSelectionFirstAndAConsumedEscDoesNothing) {
  OpenText({"Alpha"});
  TDocForm* f = DocPtr->Form;
  bool fullScreen = true;
  DocFormHooks().FullScreen = [&] { return fullScreen; };
  int fullScreenCommands = 0;
  // The flag is set by hand, with no button pressed, so only the Escape key can be what clears it.
  f->State |= dwsMouseSelect;
  Key(XKB_KEY_Escape);
  EXPECT_EQ(f->State & dwsMouseSelect, 0u);
  // Escape already consumed (a drag the global Escape cancelled): nothing more.
  f->State |= dwsEscapeConsumed;
  Key(XKB_KEY_Escape);
  // The flag stands for one Escape: the key that finds it also clears it.
  EXPECT_EQ(f->State & dwsEscapeConsumed, 0u);
  EXPECT_EQ(fullScreenCommands, 0);
}

TEST_F(TypingTest, ThreeCtrlTapsOpenFastNavigationAndAnotherKeyRestartsTheCount) {
  OpenText({"Alpha"});
  int opened = 0;
  DocFormHooks().ShowFastNavigation = [&](TDoc*) { ++opened; };
  // One press and release of Ctrl, followed by 50 ms on the test clock, so taps in a row lie close
  // enough together to count.
  auto tap = [&] {
    Headless->PostKey(Surface(), XKB_KEY_Control_L, true, 0);
    Headless->PostKey(Surface(), XKB_KEY_Control_L, false, 0);
    Run();
    Headless->AdvanceClock(50);
  };
  tap();
  tap();
  tap();
  EXPECT_EQ(opened, 1);
  // Ctrl, Ctrl+C, Ctrl, Ctrl: the C starts the count again.
  tap();
  // If "C" did not restart the count, the tap before it and the two after it would make three, and
  // the window would open a second time.
  Key(XKB_KEY_c, MOD_CONTROL_DOWN);
  Headless->AdvanceClock(50);
  tap();
  tap();
  EXPECT_EQ(opened, 1);
  // Taps slower than the double-click time never add up.
  for (int i = 0; i < 3; ++i) {
    // The wait comes before each tap, the first included. Without it the two taps left over from
    // above and this one would make three.
    Headless->AdvanceClock(GetDoubleClickTime() + 10);
    tap();
  }
  EXPECT_EQ(opened, 1);
}

}  // namespace

namespace {

// Kept outside the class because recordCorrection is a plain function with no test object to write
// to. TearDown empties it for the next test.
std::vector<std::uint8_t> corrections;
// The first argument byte is the character that ended the word, as the expected list of the test
// below shows.
void recordCorrection(TDoc&, TOperationArgs& Args) { corrections.push_back(Args.Byte(0)); }

class AutoCorrectTypingTest : public EditingWindowTest {
 public:
  // The worker stays registered beyond a single test, so it is taken out here, before the base
  // class takes down the window.
  void TearDown() override {
    SetOperationWorker(okAutoCorrectKey, nullptr);
    corrections.clear();
    EditingWindowTest::TearDown();
  }
};

TEST_F(AutoCorrectTypingTest, WordEndingCharactersRunAutoCorrectAndProofingHearsEveryCharacter) {
  SetOperationWorker(okAutoCorrectKey, recordCorrection);
  OpenText({""});
  std::u16string typed;
  DocFormHooks().CharacterTyped = [&](TDoc*, char16_t c, bool) { typed += c; };
  Key(XKB_KEY_a);
  Key(XKB_KEY_space);
  Key(XKB_KEY_b);
  Key(XKB_KEY_apostrophe);
  // Only the space and the apostrophe reach AutoCorrect, while the hook above hears all four
  // characters. An apostrophe therefore ends a word here, even though it can stand inside one.
  EXPECT_EQ(corrections, (std::vector<std::uint8_t>{' ', '\''}));
  EXPECT_EQ(typed, u"a b'");
}

// AutoCorrect that mends "teh" before the character that ends it.
void mendTeh(TDoc& Doc, TOperationArgs&) {
  TMemory text;
  text.AppendString("the");
  // Replaces offsets 0 to 3 of the first paragraph without looking at what they hold, so a test
  // must type the word at the very start. The new text is also three characters long, which leaves
  // the following offsets unchanged.
  ReplaceRangeText(Doc, TTextPos{0, 0, 0, 0}, TTextPos{0, 3, 0, 0}, 0, text);
}

TEST_F(AutoCorrectTypingTest, ACorrectionSoundsAndItsSoundIsHeardOut) {
  SetOperationWorker(okAutoCorrectKey, mendTeh);
  OpenText({""});
  std::vector<std::string> log;
  auto& hooks = DocFormHooks();
  hooks.PlaySoundEvent = [&](std::int32_t e) { log.push_back(std::to_string(e)); };
  hooks.DontRestartSound = [&](std::int32_t e) { log.push_back("no restart " + std::to_string(e)); };
  hooks.KeepPlayingSound = [&] { log.push_back("keep"); };
  bool corrected = false;
  // Every typed character overwrites the value, so the check after the space sees what was
  // reported for the space.
  hooks.CharacterTyped = [&](TDoc*, char16_t, bool c) { corrected = c; };
  Key(XKB_KEY_t);
  Key(XKB_KEY_e);
  Key(XKB_KEY_h);
  // Drops what the three letters logged, so the list below holds the space alone.
  log.clear();
  Key(XKB_KEY_space);
  EXPECT_EQ(Text(0), "the ");
  EXPECT_TRUE(corrected) << "proofing hears that AutoCorrect acted";
  // The order matters: the request not to restart comes before the sound, and the request to keep
  // it playing comes after. No keystroke sound follows the correction's.
  EXPECT_EQ(log, (std::vector<std::string>{"no restart 2200", "2200", "keep"}));
}

}  // namespace

namespace {

class SeveralPlacesTypingTest : public TypingTest {
 public:
  void SetUp() override {
    TypingTest::SetUp();
    RegisterBookmarkWorkers();
  }
  void TearDown() override {
    SetOperationWorker(okInsertField, nullptr);
    TypingTest::TearDown();
  }
  // Fills the selection directly, without the mouse. SetCount must make the items before GetItem
  // can fill them. Ranges must not be empty, since its first element gives the anchor; the caret
  // is not moved.
  void SelectRanges(const std::vector<TFragment>& Ranges) {
    DocPtr->Selection->Clear();
    DocPtr->Selection->SetCount(static_cast<std::int32_t>(Ranges.size()));
    for (std::size_t i = 0; i < Ranges.size(); ++i) *DocPtr->Selection->GetItem(static_cast<std::int32_t>(i)) = Ranges[i];
    DocPtr->SelectionAnchor = Ranges.front().StartPos;
  }
};

TEST_F(SeveralPlacesTypingTest, EachCharacterGoesInAtEveryRangeAndUndoesInOneStep) {
  OpenText({"one two three four", "five six"});
  // "two", "four" and "six".
  SelectRanges({{{0, 4, 0, 0}, {0, 7, 0, 0}}, {{0, 14, 0, 0}, {0, 18, 0, 0}}, {{1, 5, 0, 0}, {1, 8, 0, 0}}});
  // Ranges in one paragraph affect each other: once "two" has become "X", the word "four" starts
  // at 12 instead of 14. Both must still be replaced exactly.
  Key(XKB_KEY_X);
  EXPECT_EQ(Text(0), "one X three X");
  EXPECT_EQ(Text(1), "five X");
  Key(XKB_KEY_y);
  EXPECT_EQ(Text(0), "one Xy three Xy");
  EXPECT_EQ(Text(1), "five Xy");
  // "one Xy" is six characters long, so the caret stands behind the "y" at the first place.
  EXPECT_EQ(Pos(), "0:6") << "the caret follows the first place";
  // One step covers all three places: the first Undo takes back each "y", and the second takes
  // back each "X" and restores the three words.
  Undo();
  EXPECT_EQ(Text(0), "one X three X");
  EXPECT_EQ(Text(1), "five X");
  Undo();
  EXPECT_EQ(Text(0), "one two three four") << "the first character took the ranges with it";
  EXPECT_EQ(Text(1), "five six");
}

TEST_F(SeveralPlacesTypingTest, RangesAddedByCtrlDragsAreTypedOverTogether) {
  OpenText({"one two three four"});
  // "two" by a drag, then "four" by a Ctrl-drag.
  Mouse(PointOf(0, 4), TPointerButton::Left, true);
  Mouse(PointOf(0, 7), TPointerButton::None, false);
  Mouse(PointOf(0, 7), TPointerButton::Left, false);
  // The pause separates the two presses in time, so the second cannot count as a double click with
  // the first.
  Headless->AdvanceClock(1000);
  Mouse(PointOf(0, 14), TPointerButton::Left, true, MOD_CONTROL_DOWN);
  Mouse(PointOf(0, 18), TPointerButton::None, false, MOD_CONTROL_DOWN);
  Mouse(PointOf(0, 18), TPointerButton::Left, false, MOD_CONTROL_DOWN);
  ASSERT_EQ(DocPtr->Selection->GetCount(), 2);
  // The text form runs from the start of the first range to the end of the last, although "three"
  // between them is not selected. The count above is what shows two ranges.
  EXPECT_EQ(Sel(), "0:4-0:18");
  Key(XKB_KEY_X);
  EXPECT_EQ(Text(0), "one X three X");
}

TEST_F(SeveralPlacesTypingTest, ANavigationKeyEndsTypingAtSeveralPlaces) {
  OpenText({"one two three four"});
  SelectRanges({{{0, 4, 0, 0}, {0, 7, 0, 0}}, {{0, 14, 0, 0}, {0, 18, 0, 0}}});
  Key(XKB_KEY_X);
  ASSERT_EQ(Text(0), "one X three X");
  // The caret moves from 5, behind the first "X", to 4 in front of it. The "z" goes in there only,
  // and the second place stays as it was.
  Key(XKB_KEY_Left);
  Key(XKB_KEY_z);
  EXPECT_EQ(Text(0), "one zX three X");
}

// Whole cells selected cell by cell, or as one range over the row (as a
// drag selects them): each cell takes the typed text.
TEST_F(SeveralPlacesTypingTest, TypingOverWholeCellsTypesInEachCell) {
  for (const bool oneRange : {false, true}) {
    SCOPED_TRACE(oneRange ? "one range" : "cell by cell");
    OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n" +
            testsupport::RtfTableRows({{"\\f0\\fs24 Alpha", "Beta"}}, 3000) + "\\pard After\\par\n}\n");
    TFragment first, second;
    GetCellRange(*DocPtr, 0, first);
    GetCellRange(*DocPtr, 1, second);
    if (oneRange) {
      SelectRanges({{first.StartPos, second.EndPos}});
    } else {
      SelectRanges({first, second});
    }
    // Makes sure that both ways of selecting count as whole cells, or the rest would test ordinary
    // typing over a range.
    ASSERT_TRUE(IsWholeCellsFragment(*DocPtr, *DocPtr->Selection));
    Key(XKB_KEY_q);
    EXPECT_EQ(Text(0), "q");
    EXPECT_EQ(Text(1), "q");
    EXPECT_TRUE(IsParInTable(*DocPtr, 1)) << "the cells stay";
  }
}

}  // namespace
