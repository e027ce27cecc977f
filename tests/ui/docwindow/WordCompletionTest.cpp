// The keys of the word-completion pop-up in the document window, with a
// pop-up of the test's own in place of the one proofing shows.
#include "tests/ui/docwindow/EditingFixture.h"

#include "core/settings/Options.h"
#include "document/history/Dispatcher.h"
#include "ui/commands/UndoCommands.h"
#include "ui/docwindow/WordCompletion.h"

namespace {

std::vector<std::string> completedWords;
// Writes down the character and the offset that AutoCorrect is given, in the form " @6". The
// second argument is read as a text position, so this worker fits only an operation that passes
// one there.
void recordCompletion(TDoc&, TOperationArgs& Args) {
  const TTextPos* at = static_cast<const TTextPos*>(Args.Arg(1));
  completedWords.push_back(std::string(1, static_cast<char>(Args.Byte(0))) + "@" + std::to_string(at->Offset));
}

// The pop-up is played by the test itself: its hooks read and change the fields below, so a test
// sets Shown, Highlighted and WordStart, presses a key and looks at what changed. The document
// window does the rest: it moves the highlight, replaces the typed word, counts keystrokes and
// plays the sound. The hooks are global and refer to the test object, so TearDown must empty them.
class WordCompletionTest : public EditingWindowTest {
 public:
  void SetUp() override {
    EditingWindowTest::SetUp();
    TWordCompletion& w = WordCompletion();
    w.Shown = [this](TDoc&) { return Shown; };
    w.ListState = [this](std::int32_t& Index, std::int32_t& Count, std::int32_t& PerPage) {
      Index = Highlighted;
      Count = static_cast<std::int32_t>(Suggestions.size());
      PerPage = 2;
    };
    w.Highlight = [this](std::int32_t Index) { Highlighted = Index; };
    // Hands over the highlighted suggestion and where the typed word begins. The start is not
    // searched for: WordStart must be set to fit the text before Enter is pressed.
    w.Take = [this](TDoc& Doc, TWordCompletionPick& Pick) {
      Pick.Text = Suggestions[static_cast<std::size_t>(Highlighted)];
      Pick.WordStart = TTextPos{Doc.Caret.Par, WordStart, 0, 0};
      return true;
    };
    w.CollectWord = [this](TDoc&, const TFragment& Word) {
      Collected = std::to_string(Word.StartPos.Offset) + "-" + std::to_string(Word.EndPos.Offset);
    };
    w.Hide = [this] {
      Shown = false;
      ++Hidden;
    };
    DocFormHooks().PlaySoundEvent = [this](std::int32_t e) { Sounds.push_back(e); };
    // Clears Shown without adding to Hidden, so Hidden counts only the calls of the pop-up's own
    // Hide.
    DocFormHooks().HideTransientPopups = [this] { Shown = false; };
  }
  void TearDown() override {
    WordCompletion() = TWordCompletion{};
    SetOperationWorker(okAutoCorrectKey, nullptr);
    completedWords.clear();
    Options.Autocorrect.Flags = SavedAutocorrect;
    EditingWindowTest::TearDown();
  }
  std::u16string Wide(std::int32_t Par) {
    std::u16string w = DocPtr->GetPar(Par)->GetWideText();
    while (!w.empty() && w.back() < 32) w.pop_back();
    return w;
  }

  bool Shown = false;
  std::int32_t Highlighted = 0;
  std::int32_t WordStart = 0;
  std::vector<std::u16string> Suggestions{u"helicopter", u"hello world", u"help", u"helmet", u"helium"};
  std::string Collected;
  std::int32_t Hidden = 0;
  std::vector<std::int32_t> Sounds;
  // Read when the test object is made, before the test body can change the flags, and put back by
  // TearDown.
  std::uint32_t SavedAutocorrect = Options.Autocorrect.Flags;
};

TEST_F(WordCompletionTest, TheListKeysMoveTheHighlightAndGoRoundItsEnds) {
  OpenText({"hel", "Next line"});
  Caret(0, 3);
  Shown = true;
  // Five suggestions, two to a page.
  struct TCase {
    const char* What;
    std::uint32_t Keysym;
    // Up and Down go round the ends, 4 to 0 and 0 to 4, while the page keys stop there. With two
    // items to a page, Page Down and Page Up move by one: 1 to 2 and 3 to 2.
    std::int32_t From, To;
  } cases[] = {
      {"Down", XKB_KEY_Down, 0, 1},
      {"Down at the last item", XKB_KEY_Down, 4, 0},
      {"Up", XKB_KEY_Up, 2, 1},
      {"Up at the first item", XKB_KEY_Up, 0, 4},
      {"Page Down", XKB_KEY_Page_Down, 1, 2},
      {"Page Down near the end", XKB_KEY_Page_Down, 4, 4},
      {"Page Up", XKB_KEY_Page_Up, 3, 2},
      {"Page Up near the start", XKB_KEY_Page_Up, 0, 0},
      {"Home", XKB_KEY_Home, 3, 0},
      {"End", XKB_KEY_End, 1, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Highlighted = c.From;
    Key(c.Keysym);
    EXPECT_EQ(Highlighted, c.To);
    EXPECT_EQ(Pos(), "0:3") << "the caret stays";
  }
  // With a modifier, or with the pop-up hidden, the keys move the caret.
  Highlighted = 0;
  Key(XKB_KEY_Down, MOD_SHIFT_DOWN);
  EXPECT_EQ(Highlighted, 0);
  // With Shift the key goes to the text and extends the selection, although the pop-up is still
  // shown.
  EXPECT_NE(Sel(), "");
  Shown = false;
  Caret(0, 3);
  Key(XKB_KEY_Down);
  EXPECT_EQ(DocPtr->Caret.Par, 1);
}

TEST_F(WordCompletionTest, EnterReplacesTheTypedWordByTheSuggestionInOneUndoStep) {
  OpenText({"Say hel"});
  Caret(0, 7);
  // The word begins behind "Say ", at offset 4. The eleven characters of "hello world" then end at
  // 15, where the caret is expected.
  WordStart = 4;
  Shown = true;
  Highlighted = 1;
  const std::int32_t keystrokes = DocPtr->Keystrokes;
  const std::int32_t pars = DocPtr->GetParCount();
  Key(XKB_KEY_Return);
  EXPECT_EQ(Wide(0), u"Say hello world");
  EXPECT_EQ(DocPtr->GetParCount(), pars) << "Enter splits no paragraph";
  EXPECT_EQ(Pos(), "0:15");
  EXPECT_EQ(Collected, "4-15") << "the completed word is collected";
  // What the user did not type counts as typed from the last word on: " world".
  EXPECT_EQ(DocPtr->Keystrokes, keystrokes + 6);
  EXPECT_EQ(Sounds, std::vector<std::int32_t>{2200});
  EXPECT_FALSE(Shown) << "the pop-up is hidden";
  PlugUndoCommands(CommandManager());
  CommandHooks().ActiveDoc = [this] { return DocPtr; };
  // A single Undo must take back both the removal of "hel" and the insertion of the suggestion.
  CommandManager().Execute(CmdUndo);
  EXPECT_EQ(Wide(0), u"Say hel");
}

TEST_F(WordCompletionTest, AutoCorrectLooksAtTheFirstWordTheSuggestionEnds) {
  SetOperationWorker(okAutoCorrectKey, recordCompletion);
  Options.Autocorrect.Flags |= 0x1;
  OpenText({"hel"});
  Caret(0, 3);
  Shown = true;
  Highlighted = 1;
  Key(XKB_KEY_Return);
  // "hello" fills offsets 0 to 4 and the space is at 5, so AutoCorrect is called with the position
  // behind the space, 6. The end of "world" makes no call, since nothing follows it.
  EXPECT_EQ(completedWords, std::vector<std::string>{" @6"});
  EXPECT_EQ(Pos(), "0:11") << "the caret is put back after the suggestion";
  // A one-word suggestion ends no word.
  Key(XKB_KEY_space);
  Key(XKB_KEY_h);
  Key(XKB_KEY_e);
  // The space typed after "world" ends a word itself, so what it recorded is dropped before the
  // second suggestion is taken.
  completedWords.clear();
  // "hello world " is 12 characters long, so the second word to complete begins at 12.
  WordStart = 12;
  Shown = true;
  Highlighted = 2;
  Key(XKB_KEY_Return);
  EXPECT_EQ(Wide(0), u"hello world help");
  EXPECT_TRUE(completedWords.empty());
}

TEST_F(WordCompletionTest, EscHidesThePopUpBeforeAnythingElse) {
  OpenText({"hel"});
  Caret(0, 3);
  Shown = true;
  std::int32_t toolEnded = 0;
  // The tool is reported active for both keys, so only the pop-up can keep the first Escape from
  // reaching command 700.
  DocFormHooks().MouseToolActive = [] { return true; };
  TCommandHandler recorder;
  recorder.Execute = [&](TCommandManager&, TCommandId) { ++toolEnded; };
  recorder.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(700, recorder);
  Key(XKB_KEY_Escape);
  EXPECT_EQ(Hidden, 1);
  EXPECT_EQ(toolEnded, 0) << "the mouse tool stays";
  Key(XKB_KEY_Escape);
  EXPECT_EQ(toolEnded, 1) << "the next Esc ends the tool";
  // The handler refers to the local counter, so it must be gone before the test returns.
  CommandManager().Unplug(700, 700);
}

}  // namespace
