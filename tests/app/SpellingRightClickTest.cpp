// A right click on a misspelt word with the program's own spellchecker: the
// spelling pop-up opens wherever on the word the click lands, its first
// letter included.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/ProgramHooks.h"
#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "files/DocFormats.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "proofing/SpellcheckManager.h"
#include "tests/proofing/SpellcheckTestSupport.h"
#include "tests/ui/shell/WindowedShellFixture.h"
#include "ui/docwindow/DocContextMenu.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/SpellingPopup.h"
#include "ui/framework/forms/App.h"
#include "document/layout/DocLayout.h"
#include "platform/system/SystemTime.h"
#include "platform/window/WindowExtras.h"
#include "ui/commands/ToolCommands.h"
#include "core/ui/MessageBox.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

// Runs while the menu loop owned by the pop-up list waits for input.
std::function<void()> gWhileMenuWaits;
// Holds the procedure the pop-up list window had before the spy took its place. The spy passes
// every message on to it, and the test that installs the spy puts it back at the end.
WNDPROC gListProc = nullptr;
// WM_ENTERIDLE reaches a menu's owner when the menu loop has no more input, so the hook runs
// inside that loop, at a time when the test body itself is still held in Run. The message is then
// forwarded like any other.
LRESULT spyOnPopupList(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_ENTERIDLE && gWhileMenuWaits) gWhileMenuWaits();
  return CallWindowProcW(gListProc, Wnd, Msg, W, L);
}

class SpellingRightClickTest : public WindowedShellTest {
 protected:
  void SetUp() override {
    WindowedShellTest::SetUp();
    InstallProgram();
    savedFlags = Options.Spellcheck.Flags2;
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the spellchecker's globals are
    // released while the dictionary folder still exists.
    FreeSpellcheckGlobals();
    Options.Spellcheck.Flags2 = savedFlags;
    ShellTest::TearDown();
  }
  // Writes the dictionary, the options and the document first and only then starts the program, so
  // all three are in place when it opens the file. Returns null if the window does not start,
  // hence the callers' ASSERT_NE.
  TDoc* Open(const std::string& Text) {
    // These four words are the whole dictionary: "betaa" and "betta" are misspelt, and "beta" is
    // the near word the tests look for.
    TSpellcheckFolder::Lexicon(folder.User, "en.zlx", {"alpha", "beta", "gamma", "delta"});
    // The language number is the one the document's text carries as \lang1033, which ties that
    // text to this dictionary.
    folder.Definition("en.asc", "Language=1033", {"en.zlx"});
    // Checked as you type, misspellings underlined.
    Options.Spellcheck.Flags2 = static_cast<std::uint16_t>(savedFlags | SpellAsYouTypeFlag | SpellUnderlineFlag);
    const std::string file = (std::filesystem::path(HomeDir) / "words.rtf").string();
    // Text goes into the RTF as it stands, so it may hold control words such as \ldblquote, and a
    // literal brace or backslash in it would have to be escaped.
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\deflang1033{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}"
                                             "\\pard\\plain\\f0\\fs24\\lang1033 "
                                          << Text << "\\par}";
    if (!StartWindowed()) return nullptr;
    return OpenInWindow(file, RECT{0, 0, 700, 400});
  }
  // A right click at P (a second after the one before); the menu it opens is closed with Escape.
  void RightClick(POINT P) {
    Headless->AdvanceClock(1000);
    const auto s = Surface();
    // The click and the Escape are all queued before Run. The pop-up waits in a loop of its own
    // inside Run, so an Escape posted afterwards would come too late to close it.
    Headless->PostMouse(s, P.x, P.y, TPointerButton::Right, true, 0);
    Headless->PostMouse(s, P.x, P.y, TPointerButton::Right, false, 0);
    Headless->PostKey(s, XKB_KEY_Escape, true, 0);
    Headless->PostKey(s, XKB_KEY_Escape, false, 0);
    Run();
  }
  // Frees the items from the front until none is left, which relies on a freed item leaving its
  // menu's list. The menus outlive a click, and old items would otherwise pass for the result of
  // the next one. A null menu is accepted.
  static void Forget(TPopupMenu* Menu) {
    while (Menu && Menu->Items->GetCount() > 0) Menu->Items->GetItem(0)->Free();
  }
  // The captions of the spelling pop-up shown last.
  static std::string SpellingCaptions() {
    // Each caption is followed by a bar, so items "beta" and "delta" give "beta|delta|". A missing
    // or emptied menu gives an empty string, which the tests read as no spelling pop-up.
    std::string out;
    if (TPopupMenu* m = SpellingPopupMenu())
      for (int i = 0; i < m->Items->GetCount(); ++i) out += m->Items->GetItem(i)->Caption + "|";
    return out;
  }
  TSpellcheckFolder folder;
  std::uint16_t savedFlags = 0;
};

}  // namespace

TEST_F(SpellingRightClickTest, EveryLetterOfAMisspeltWordOffersItsSuggestions) {
  // The space after \ldblquote only ends the control word, so the quotation mark is one character.
  // The offsets are then: "betaa" 0 to 4, "alpha" 6 to 10, "betta" 12 to 16, "gamma" 18 to 22, the
  // parenthesis 24 with its word from 25, the quotation mark 32 with its word from 33.
  TDoc* doc = Open("betaa alpha betta gamma (betta) \\ldblquote betta\\rdblquote");
  ASSERT_NE(doc, nullptr);
  // Offset counts characters in the paragraph, and Dx shifts the click sideways from that
  // character's place, so 12 with 1 and 12 with 5 hit the two halves of the same letter.
  struct TCase {
    const char* What;
    std::int32_t Offset;
    int Dx;
    bool Spelling;
  } cases[] = {
      {"left half of the first letter", 12, 1, true},
      {"right half of the first letter", 12, 5, true},
      {"in the middle", 14, 2, true},
      {"on the last letter", 16, 2, true},
      {"on a word spelt right", 7, 2, false},
      {"first letter of a word spelt right", 18, 1, false},
      {"first letter of the paragraph", 0, 1, true},
      {"first letter after a parenthesis", 25, 1, true},
      {"first letter after a quotation mark", 33, 1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Both menus are emptied before the click, so whatever they hold afterwards comes from this
    // case alone.
    Forget(SpellingPopupMenu());
    Forget(MergedPopup());
    RightClick(At(doc, 0, c.Offset, c.Dx));
    const std::string captions = SpellingCaptions();
    EXPECT_EQ(!captions.empty(), c.Spelling) << captions;
    if (c.Spelling) {
      EXPECT_NE(captions.find("beta"), std::string::npos) << captions;
    }
    // The two menus exclude each other: the ordinary context menu has items exactly in the cases
    // where the spelling pop-up has none.
    EXPECT_EQ(MergedPopup() && MergedPopup()->Items->GetCount() > 0, !c.Spelling);
  }
}

TEST_F(SpellingRightClickTest, AWordJustTypedOffersItsSuggestionsFromItsFirstLetter) {
  TDoc* doc = Open("alpha");
  ASSERT_NE(doc, nullptr);
  // Offset 5 is the end of "alpha". The six characters typed there bring the caret to 11, and
  // "betta" takes offsets 6 to 10.
  MoveCaretTo(*doc, 0, 5, 0, 0);
  const auto s = SurfaceOfWindow(GetMainForm()->Handle);
  for (char c : std::string(" betta")) {
    // The key symbols of ASCII letters equal their character codes, so a plain cast is enough for
    // them.
    Headless->PostKey(s, c == ' ' ? XKB_KEY_space : static_cast<std::uint32_t>(c), true, 0);
    Headless->PostKey(s, c == ' ' ? XKB_KEY_space : static_cast<std::uint32_t>(c), false, 0);
  }
  Run();
  // The caret still stands at the end of the word being typed.
  ASSERT_EQ(doc->Caret.Offset, 11);
  Forget(SpellingPopupMenu());
  RightClick(At(doc, 0, 6, 1));
  EXPECT_NE(SpellingCaptions().find("beta"), std::string::npos) << SpellingCaptions();
  // The right click has also moved the caret, from the end of the typed word to the place clicked,
  // its first letter.
  EXPECT_EQ(doc->Caret.Offset, 6);
}

TEST_F(SpellingRightClickTest, TheFirstSuggestionIsHighlightedOnceTheUserRests) {
  TDoc* doc = Open("alpha betta gamma");
  ASSERT_NE(doc, nullptr);
  const auto s = SurfaceOfWindow(GetMainForm()->Handle);
  // While the pop-up is open the clock moves on; after a while Enter is
  // pressed, which chooses the highlighted item (Escape closes the menu if
  // Enter did not).
  int waits = 0;
  // Each wait of the menu moves the fake clock by 40, so Enter comes after 12 * 40 = 480, and the
  // highlight must be there by then. The Escape at wait 30 keeps a menu that ignored Enter from
  // holding the test forever.
  gWhileMenuWaits = [&] {
    ++waits;
    AdvanceFakeClock(40);
    if (waits == 12) {
      Headless->PostKey(s, XKB_KEY_Return, true, 0);
      Headless->PostKey(s, XKB_KEY_Return, false, 0);
    } else if (waits == 30) {
      Headless->PostKey(s, XKB_KEY_Escape, true, 0);
      Headless->PostKey(s, XKB_KEY_Escape, false, 0);
    }
  };
  // The spy must be in place before the click, since the waiting it reports happens entirely
  // within Run.
  gListProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(PopupList().Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&spyOnPopupList)));
  StartFakeClock(1700000000000, 1000000);
  Headless->AdvanceClock(1000);
  const POINT p = At(doc, 0, 6, 2);
  Headless->PostMouse(s, p.x, p.y, TPointerButton::Right, true, 0);
  Headless->PostMouse(s, p.x, p.y, TPointerButton::Right, false, 0);
  Run();
  // The old procedure goes back first, so no later message reaches the spy. The hook refers to
  // locals of this test and must be cleared before they go out of scope.
  SetWindowLongPtrW(PopupList().Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gListProc));
  gWhileMenuWaits = nullptr;
  StopFakeClock();
  // Fewer waits would mean that the menu never opened or closed early, and that Enter was never
  // pressed.
  EXPECT_GE(waits, 12);
  std::string text;
  // Only printable ASCII is kept, so a paragraph mark or other control character does not disturb
  // the comparison.
  for (char16_t c : doc->GetPar(0)->GetWideText())
    if (c >= 32 && c < 128) text += static_cast<char>(c);
  EXPECT_EQ(text, "alpha beta gamma");
}
