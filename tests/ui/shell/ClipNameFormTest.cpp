// The clip-name pop-up in the running program: typed asterisks and a name
// open it at the caret, Enter inserts the highlighted clip in place of the
// typed text as one undo step, two asterisks list folders that Enter opens,
// Escape takes the typed text away, and what offers nothing keeps it closed.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/TextAccess.h"
#include "files/DocFormats.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/ClipLibrary.h"
#include "ui/shell/ClipNameForm.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace fs = std::filesystem;

namespace {

// Drives the pop-up mainly by posting key events to the headless backend, so a test covers the way
// from keystroke to document text. The fixture writes a small clip library to a temporary folder,
// points the options at it and opens a nearly empty RTF document. Its helpers then type, drain the
// messages and read back either the pop-up's list or the first paragraph. Options.ClipLib outlives
// a single test, so SetUp saves it before changing it and TearDown puts it back.
constexpr TCommandId cmdUndo = 3840;

class ClipNameFormTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Start({"-dss", "-n"}));
    GetMainForm()->SetBounds(0, 0, 900, 700);
    Library = testsupport::TempDir("clipnameform") / "Clip Library";
    // Files left by an earlier run would show up in the lists, which the tests compare entry by
    // entry.
    fs::remove_all(Library);
    write(Library / "Letters" / "Greeting.rtf", "{\\rtf1\\ansi Hello\\par}");
    write(Library / "Letters" / "Grand.rtf", "{\\rtf1\\ansi Grand\\par}");
    write(Library / "Images" / "Grey.png", "not read here");
    // Drops a library loaded earlier, so that the next use reads the folder set below.
    FreeClipLibrary();
    Saved = Options.ClipLib;
    Options.ClipLib.Folder = Library.string();
    Options.ClipLib.Flags |= 0x4;
    const auto file = testsupport::TempDir("clipnameform-doc") / "Letter.rtf";
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\pard\\f0 \\par}\n";
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
    Doc = GetActiveDoc();
    ASSERT_NE(Doc, nullptr);
    run();
  }
  // The pop-up and the library go first, while the options they were used with still stand and the
  // program is still up.
  void TearDown() override {
    FreeClipNamePopup();
    FreeClipLibrary();
    Options.ClipLib = Saved;
    ShellTest::TearDown();
  }
  static void write(const fs::path& File, const std::string& Text) {
    fs::create_directories(File.parent_path());
    std::ofstream(File, std::ios::binary) << Text;
  }
  // Handles messages until none is left, so that what a test checks next reflects the input
  // already posted.
  void run() {
    while (App->ProcessMessage()) {
    }
    Pump();
  }
  // Puts the focus on the document window before each key. Down, End, Return and Escape therefore
  // reach the pop-up by way of the document, and a test about focus must not use this helper
  // between moving the focus and checking it.
  void key(std::uint32_t Keysym, std::uint32_t Mods = 0) {
    App->Active = true;
    SetFocus(Doc->Form->Handle);
    const auto s = SurfaceOfWindow(GetMainForm()->Handle);
    HeadlessBackend()->PostKey(s, Keysym, true, Mods);
    HeadlessBackend()->PostKey(s, Keysym, false, Mods);
    run();
  }
  // Types lower-case letters and asterisks.
  void type(const std::string& Text) {
    // A space works too: ' ' - 'a' is -65, which wraps as unsigned, and adding it to XKB_KEY_a
    // (97) gives 32, the keysym of the space.
    for (char ch : Text)
      key(ch == '*' ? XKB_KEY_asterisk : XKB_KEY_a + static_cast<std::uint32_t>(ch - 'a'), 0);
  }
  // Reads the first paragraph only, from its start to its last caret offset.
  std::string text() {
    std::string t;
    GetFragmentText8(*Doc, TFragment{TTextPos{0, 0, 0}, TTextPos{0, Doc->GetPar(0)->GetLastCaretOffset(), 0}}, t);
    return t;
  }
  // A closed pop-up gives an empty list, which is how the tests expect "nothing offered".
  std::vector<std::string> shownNames() {
    std::vector<std::string> names;
    if (!ClipNamePopupShown()) return names;
    TListBox* list = ClipNamePopupForm()->LstBx;
    for (std::int32_t i = 0; i < list->Items->GetCount(); ++i) names.push_back(list->Items->Get(i));
    return names;
  }
  TClipLibraryOptions Saved;
  fs::path Library;
  TDoc* Doc = nullptr;
};

}  // namespace

TEST_F(ClipNameFormTest, WhatIsTypedDecidesWhatIsOffered) {
  struct Case {
    const char* Typed;
    std::vector<std::string> Names;
  } cases[] = {
      {"*gr", {}},                           // two letters: no search
      {"*gre", {"Grey", "Greeting"}},        // every folder's clips (sorted by path)
      {"****gre", {}},                       // four asterisks offer nothing
      {"**let", {"Letters"}},                // folders
      {"*zzz", {}},                          // nothing matches
  };
  for (const Case& c : cases) {
    type(c.Typed);
    EXPECT_EQ(shownNames(), c.Names) << c.Typed;
    key(XKB_KEY_Escape);
    EXPECT_FALSE(ClipNamePopupShown()) << c.Typed;
    // The cases share one document. A new paragraph keeps text left by one case, such as "*gr",
    // from running into the next.
    key(XKB_KEY_Return);
  }
}

TEST_F(ClipNameFormTest, EnterInsertsTheHighlightedClipInPlaceOfTheNameAsOneUndoStep) {
  type("x *gre");
  ASSERT_EQ(shownNames(), (std::vector<std::string>{"Grey", "Greeting"}));
  EXPECT_TRUE(ClipNamePopupForm()->ThumbnailMode) << "a picture among the clips";
  // The pop-up stands below the caret's line.
  RECT caret{};
  GetWindowRect(Doc->Form->Handle, &caret);
  EXPECT_GT(ClipNamePopupForm()->Top, caret.top);
  // The first entry, "Grey", starts highlighted, so one step down reaches "Greeting".
  key(XKB_KEY_Down);
  EXPECT_EQ(ClipNamePopupForm()->Highlighted(), (Library / "Letters" / "Greeting.rtf").string());
  key(XKB_KEY_Return);
  EXPECT_FALSE(ClipNamePopupShown());
  EXPECT_EQ(text().substr(0, 7), "x Hello");
  CommandManager().Execute(cmdUndo);
  run();
  EXPECT_EQ(text().substr(0, 6), "x *gre") << "one undo takes the clip out and the name back";
}

TEST_F(ClipNameFormTest, TwoAsterisksOpenAFolderWhoseClipReplacesTheTypedName) {
  type("**let");
  ASSERT_EQ(shownNames(), std::vector<std::string>{"Letters"});
  EXPECT_EQ(ClipNamePopupForm()->MainLbl->GetText(), "Press Enter to open highlighted folder:");
  EXPECT_FALSE(ClipNamePopupForm()->PreviewBtn->Visible);
  // Enter on a folder keeps the pop-up open and refills the list with that folder's clips.
  key(XKB_KEY_Return);
  ASSERT_EQ(shownNames(), (std::vector<std::string>{"Grand", "Greeting"}));
  EXPECT_EQ(ClipNamePopupForm()->MainLbl->GetText(), "Press Enter to insert highlighted clip:");
  // End moves to the last entry, "Greeting"; without it Enter would insert "Grand".
  key(XKB_KEY_End);
  key(XKB_KEY_Return);
  EXPECT_EQ(text().substr(0, 5), "Hello");
  EXPECT_EQ(text().find('*'), std::string::npos);
}

TEST_F(ClipNameFormTest, EscapeDeletesTheTypedName) {
  type("ab *gre");
  ASSERT_TRUE(ClipNamePopupShown());
  key(XKB_KEY_Escape);
  EXPECT_FALSE(ClipNamePopupShown());
  // The space before the asterisk is not part of the typed name and stays.
  EXPECT_EQ(text().substr(0, 3), "ab ");
  EXPECT_EQ(text().find('*'), std::string::npos);
}

TEST_F(ClipNameFormTest, AClickOnTheListKeepsItAndItsEnterGivesTheKeyboardBack) {
  type("x *gre");
  ASSERT_TRUE(ClipNamePopupShown());
  // A click on the list takes the keyboard there: the pop-up stays.
  TListBox* list = ClipNamePopupForm()->LstBx;
  // Sets the focus directly, because key() would first hand it back to the document.
  SetFocus(list->Handle);
  run();
  ASSERT_TRUE(ClipNamePopupShown()) << "the document window lost the focus to the pop-up";
  list->WriteItemIndex(1);  // "Greeting"
  // Its double click (Enter) inserts that clip and the document has the keyboard again.
  ASSERT_TRUE(list->OnDblClick);
  list->OnDblClick(list);
  run();
  EXPECT_FALSE(ClipNamePopupShown());
  EXPECT_EQ(text().substr(0, 2), "x ");
  EXPECT_NE(text().find("Hello"), std::string::npos) << text();
  EXPECT_EQ(text().find('*'), std::string::npos) << text();
  // No key() has run since the list took the focus, so it is the insertion that returned it.
  EXPECT_EQ(GetFocus(), Doc->Form->Handle);

  // The focus going anywhere else hides it.
  type(" *gre");
  ASSERT_TRUE(ClipNamePopupShown());
  SetFocus(GetMainForm()->Handle);
  run();
  EXPECT_FALSE(ClipNamePopupShown());
}
