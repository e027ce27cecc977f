// The clip, index and locked-selection commands: clips in a scratch library
// folder (deleted to a scratch trash, renamed, opened, copied through a
// hidden document), the index and its entries, and locked fragments.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "document/model/Field.h"
#include "platform/files/Files.h"
#include "platform/shell/Shell.h"
#include "tests/ui/commands/FieldCommandTestSupport.h"
#include "operations/EditingServices.h"
#include "ui/commands/ClipIndexCommands.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/NavigationCommands.h"
#include "tests/support/TableHelpers.h"

using namespace cmdtest;
namespace fs = std::filesystem;

namespace {

// Gives each test a scratch folder, a clip page played by the member "selected", and a trash
// inside that folder. SetUp saves the global state it changes and TearDown puts it back.
class TClipIndexCommandsTest : public TFieldCommandTest {
 protected:
  void SetUp() override {
    TFieldCommandTest::SetUp();
    PlugNavigationCommands(Commands());
    PlugClipIndexCommands(Commands());
    // The process id keeps test processes running side by side out of each other's folders. The
    // folder is emptied first in case an earlier process had the same id.
    folder = fs::temp_directory_path() / ("quillora-clips-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "library");
    // Copied into a string at once, since the pointer from getenv may not outlive the setenv that
    // follows. An unset variable and an empty one both become "", and TearDown then unsets it. The
    // new value sends deleted clips to a trash under the scratch folder.
    savedDataHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    savedFileHooks = FileCommandHooks();
    savedFlags = Options.Internal.Flags;
    // "selected" plays the library page's selection: this runner reads it and SelectClip writes
    // it, so a test can see which clip a command moved to.
    CommandRunners().SelectedClip = [this] { return selected; };
    CommandRunners().ClipPageHasClips = [] { return true; };
    CommandRunners().SelectClip = [this](const std::string& File) { selected = File; };
    // Lists the direct entries of the library folder. A directory iterator has no fixed order, so
    // the names are sorted; which clip is the neighbour of a deleted one depends on that.
    CommandRunners().ClipFolderFiles = [this] {
      std::vector<std::string> files;
      for (const auto& e : fs::directory_iterator(folder / "library")) files.push_back(e.path().string());
      std::sort(files.begin(), files.end());
      return files;
    };
  }
  // Undoes SetUp in the global state before the base class takes down its own part, which
  // therefore comes last.
  void TearDown() override {
    if (savedDataHome.empty()) {
      ::unsetenv("XDG_DATA_HOME");
    } else {
      ::setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
    }
    FileCommandHooks() = savedFileHooks;
    Options.Internal.Flags = savedFlags;
    // The handler plugged by RecordCopies holds a pointer to this fixture, so it must not outlive
    // the test. The call is made for tests that never plugged one as well.
    Commands().Unplug(cmCopy, cmCopy);
    // A spawner set by a test refers to that test's local variables, which are gone by now.
    SetShellSpawner(nullptr);
    fs::remove_all(folder);
    TFieldCommandTest::TearDown();
  }
  // Writes a clip into the scratch library, replacing one of the same name, and returns its full
  // path. Name may include a subfolder, but that folder must already exist, because the stream
  // does not create it.
  std::string Clip(const std::string& Name, const std::string& Text = "{\\rtf1 clip}") {
    const fs::path p = folder / "library" / Name;
    std::ofstream(p, std::ios::binary) << Text;
    return p.string();
  }
  // A stand-in for the copy command: records the plain-only flag and the text it copies.
  void RecordCopies() {
    TEditCommand copy;
    // Notes the state at the moment of the copy, as the flag may be taken back once the command
    // ends. A document other than the fixture's counts as hidden, and a null one gives an empty
    // text.
    copy.Execute = [this](TCommandManager& M, TDoc* Doc, TCommandId) {
      copies.push_back(TCopy{M.HasFlag(cmfCopyPlainOnly), Doc != doc.get(),
                             Doc ? std::string(Doc->GetPar(0)->CharText().View()) : std::string()});
    };
    PlugEditCommand(Commands(), cmCopy, copy);
  }

  // One call of the copy command: whether the plain-only flag was up, whether the document was
  // other than the fixture's, and the text of its first paragraph.
  struct TCopy {
    bool PlainOnly;
    bool Hidden;
    std::string Text;
  };
  // Root of the scratch files: clips are in "library", and the data home with its trash is in
  // "data".
  fs::path folder;
  std::string selected;
  std::vector<TCopy> copies;

 private:
  std::string savedDataHome;
  TFileCommandHooks savedFileHooks;
  std::int32_t savedFlags = 0;
};

// Locks (mode 0) the fragments, unlocks (1) the listed ones, or (2) releases all.
}  // namespace

TEST_F(TClipIndexCommandsTest, EnabledAnswersAndReasons) {
  // Paragraph 0 has an index entry in front of its text and paragraph 1 holds the index itself, so
  // the caret's place decides whether there is an index to modify.
  Open("{\\field{\\*\\fldinst XE \"alpha\"}{\\fldrslt }}alpha beta\\par {\\field{\\*\\fldinst INDEX}{\\fldrslt "
       "alpha, 1}}\\par end");
  std::int32_t entries = 0;
  std::vector<TFragment> listed;
  CommandRunners().SelectedIndexEntryCount = [&] { return entries; };
  CommandRunners().RunIndexPageCommand = [](TCommandId) {};
  CommandRunners().SelectedLockedFragments = [&] { return listed; };
  struct TCase {
    const char* Name;
    TCommandId Id;
    std::function<void()> Setup;
    bool Enabled;
    std::uint8_t Reason;
  };
  // The cases run in this order on one document. "entries" is not reset between them, so the 1 set
  // by "one listed" still holds for the later cases.
  const std::vector<TCase> cases = {
      {"insert without a clip", 5200, [] {}, false, 76},
      {"insert a clip", 5200, [&] { selected = Clip("a.rtf"); }, true, 0},
      {"delete without the page", 5205, [] { CommandRunners().ClipPageHasClips = [] { return false; }; }, false, 76},
      {"edit an entry, two listed", 5305, [&] { entries = 2; }, false, 96},
      {"edit an entry, one listed", 5305, [&] { entries = 1; }, true, 0},
      {"sort entries", 5315, [] {}, true, 0},
      {"modify an index away from one", 5331, [] {}, false, 98},
      {"update the index", 5331, [this] { CaretTo(1, 3); }, true, 0},
      {"include without locked fragments", 5351, [this] { Select(0, 0, 0, 3); }, false, 99},
      {"lock without a selection", 5350, [] {}, false, ReasonNothingSelected},
      {"lock a selection", 5350, [this] { Select(0, 0, 0, 3); }, true, 0},
  };
  for (const TCase& c : cases) {
    // Puts back what a Setup may have changed: caret in the text of paragraph 0, no clip chosen,
    // and a page that has clips. Without this the case that takes the page's clips away would
    // spoil the ones after it.
    CaretTo(0, 6);
    selected.clear();
    CommandRunners().ClipPageHasClips = [] { return true; };
    c.Setup();
    EXPECT_EQ(Enabled(c.Id), c.Enabled) << c.Name;
    // The reason is compared only for a refused command; the 0 in the enabled cases is never
    // looked at.
    if (!c.Enabled) {
      EXPECT_EQ(Reason(), c.Reason) << c.Name;
    }
  }
  // The clip commands of the library page and its options need no document.
  Close();
  selected = Clip("b.rtf");
  EXPECT_TRUE(Enabled(5213));
  EXPECT_TRUE(Enabled(5215));
  // The same clip is still selected, so the refusal comes from the missing document and not from a
  // missing clip.
  EXPECT_FALSE(Enabled(5200));
  EXPECT_EQ(Reason(), ReasonNoDocument);

  // Without index entries.
  Open("plain");
  EXPECT_FALSE(Enabled(5310));
  EXPECT_EQ(Reason(), 95);
}

TEST_F(TClipIndexCommandsTest, LockedFragments) {
  Open("one two three four");
  Select(0, 4, 0, 7);
  // Locks "two", offsets 4 to 7. Command 5350 works as a switch: with a selection and no locks it
  // locks, and at the end of the test it releases.
  RunUndoableIndexed(5350);
  EXPECT_EQ(Commands().GetCheckState(5350), csChecked);

  // Including what is locked already is refused; a wider selection may be added.
  Select(0, 4, 0, 7);
  EXPECT_FALSE(Enabled(5351));
  EXPECT_EQ(Reason(), 101);
  // Offsets 0 to 13 cover "one two three", which takes in the locked word and unlocked text around
  // it, so there is something left to add.
  Select(0, 0, 0, 13);
  EXPECT_TRUE(Enabled(5351));

  // The page's fragments: none listed, then one reselected.
  std::vector<TFragment> listed;
  // The runner reads "listed" by reference, so adding to the vector later changes what the page
  // answers without plugging it again.
  CommandRunners().SelectedLockedFragments = [&] { return listed; };
  EXPECT_FALSE(Enabled(5355));
  EXPECT_EQ(Reason(), 100);
  listed.push_back(TFragment{{0, 4, 0, 0}, {0, 7, 0, 0}});
  // The caret is moved away with no selection, so the range seen afterwards can only come from the
  // command.
  CaretTo(0, 0);
  Run(5355);
  EXPECT_EQ(Selected(), "0:4-0:7");

  // A second lock, then the listed one excluded: the other stays.
  Select(0, 8, 0, 13);
  // Adds "three", offsets 8 to 13, while the page still lists "two" as its chosen fragment.
  RunUndoableIndexed(5351);
  // The list of locked ranges is read only after the field index has been updated, and this is
  // repeated after each change.
  doc->UpdateFieldIndex();
  ASSERT_EQ(doc->LockedRanges->Count, 2);
  RunUndoableIndexed(5352);
  doc->UpdateFieldIndex();
  ASSERT_EQ(doc->LockedRanges->Count, 1);
  // Offset 8 is the start of "three", so the lock removed was the listed one and not just one of
  // the two.
  EXPECT_EQ(doc->LockedRanges->Get<TField>(0)->Range.StartPos.Offset, 8);

  // Pressed again every lock is released.
  Run(5350);
  EXPECT_EQ(Commands().GetCheckState(5350), csUnchecked);
}

TEST_F(TClipIndexCommandsTest, DeletingAClipMovesItToTheTrashAndSelectsANeighbour) {
  Clip("a.rtf");
  const std::string b = Clip("b.rtf"), c = Clip("c.rtf");
  host.Answer = mrYes;
  selected = c;
  Run(5205);
  EXPECT_FALSE(fs::exists(c));
  // The trash path follows from the data home that SetUp pointed into the scratch folder.
  EXPECT_TRUE(fs::exists(folder / "data" / "Trash" / "files" / "c.rtf"));
  EXPECT_EQ(selected, b) << "the last clip's neighbour is the one before it";
  // The question names the clip without its extension: "c" for c.rtf.
  EXPECT_NE(host.Shown.front().find("delete the \"c\" clip"), std::string::npos);

  // A clip another open holds stays, with the selection.
  DWORD error = 0;
  // A share mode of 0 lets no one else open the file. It is held open across the command and
  // closed right after, so the delete meets the lock.
  const int fd = OpenSharedFile(b, GENERIC_READ, 0, OPEN_EXISTING, &error);
  ASSERT_GE(fd, 0);
  Run(5205);
  CloseSharedFile(fd);
  EXPECT_TRUE(fs::exists(b));
  EXPECT_EQ(selected, b);
  EXPECT_NE(host.Shown.back().find("It is locked by Quillora or by another application."), std::string::npos);

  // Answering No deletes nothing.
  host.Answer = mrNo;
  // The file is no longer held open, so only the answer No keeps it in place this time.
  Run(5205);
  EXPECT_TRUE(fs::exists(b));
}

TEST_F(TClipIndexCommandsTest, RenamingNeverReplacesAFile) {
  // The two files differ in content, so reading b back shows whether it was overwritten.
  const std::string a = Clip("a.rtf", "A"), b = Clip("b.rtf", "B");
  EXPECT_FALSE(RenameWithoutReplacing(a, b));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(b, text));
  EXPECT_EQ(text, "B");
  EXPECT_TRUE(fs::exists(a));

  std::string caption;
  // Answers as a user typing a new name would. The dialog is offered the name without its
  // extension, and its result is whatever the command's own check says of the new name.
  CommandRunners().ShowStrEditDialog = [&](std::string& Name, const std::string& Caption, std::int32_t,
                                           const std::function<bool(std::string&)>& Check) {
    caption = Caption;
    EXPECT_EQ(Name, "a");
    Name = "renamed";
    return Check(Name);
  };
  selected = a;
  Run(5212);
  EXPECT_EQ(caption, "Rename Clip");
  // Only "renamed" was typed, so the command has added the .rtf itself, and the selection has
  // moved on to the new path.
  EXPECT_EQ(selected, (folder / "library" / "renamed.rtf").string());
  EXPECT_TRUE(fs::exists(selected));
  EXPECT_FALSE(fs::exists(a));
}

TEST_F(TClipIndexCommandsTest, EditingOpensDocumentsAndPicturesButRunsNothingElse) {
  std::vector<std::vector<std::string>> spawned;
  // Records the command line and starts nothing; the 0 reports success.
  SetShellSpawner([&](const std::vector<std::string>& Argv, const std::string&) {
    spawned.push_back(Argv);
    return 0;
  });
  std::vector<std::string> opened;
  // Replaces the program's way of opening a document for this test only; TearDown restores the
  // saved hooks.
  FileCommandHooks().OpenDocument = [&](const std::string& File, std::int32_t, bool) {
    opened.push_back(File);
    return true;
  };
  const std::string script = Clip("run.sh", "#!/bin/sh\n"), picture = Clip("p.png", "png"), document = Clip("d.rtf");
  ::chmod(script.c_str(), 0755);
  // The script has been made executable, so the refusal cannot be due to a missing permission.
  selected = script;
  Run(5210);
  EXPECT_TRUE(spawned.empty());
  EXPECT_TRUE(opened.empty());
  EXPECT_NE(host.Shown.back().find("does not open other files"), std::string::npos);
  selected = picture;
  Run(5210);
  ASSERT_EQ(spawned.size(), 1u);
  // The picture goes to an outside program, with its path as the last argument.
  EXPECT_EQ(spawned[0].back(), picture);
  selected = document;
  Run(5210);
  EXPECT_EQ(opened, (std::vector<std::string>{document}));
}

TEST_F(TClipIndexCommandsTest, CopyingAClipGoesThroughAHiddenDocument) {
  Open("active");
  // Plugged in place of the real copy command, so the test sees what would be copied.
  RecordCopies();
  selected = Clip("plain.txt", "plain words");
  Run(5213);
  selected = Clip("rich.rtf", "{\\rtf1 {\\b rich} words}");
  Run(5213);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_TRUE(copies[0].PlainOnly) << "a plain-text clip copies no rich format";
  EXPECT_TRUE(copies[0].Hidden);
  // "plain words" is 11 characters long; whatever follows it in the paragraph, such as its mark,
  // is left out of the comparison.
  EXPECT_EQ(copies[0].Text.substr(0, 11), "plain words");
  EXPECT_FALSE(copies[1].PlainOnly);
  // The plain-only flag was up for the first copy, so it must be down again once the commands are
  // done, and the target must be the fixture's document and not the hidden one.
  EXPECT_FALSE(Commands().HasFlag(cmfCopyPlainOnly));
  EXPECT_EQ(Commands().GetTargetDoc(), doc.get());

  // A clip that cannot be read is a quiet abort: nothing copied, the target back.
  selected = (folder / "library" / "missing.rtf").string();
  Run(5213);
  EXPECT_EQ(copies.size(), 2u);
  EXPECT_EQ(Commands().GetTargetDoc(), doc.get());
}

TEST_F(TClipIndexCommandsTest, IndexInADocumentThatHasOneAsksFirst) {
  Open("alpha\\par {\\field{\\*\\fldinst INDEX}{\\fldrslt alpha, 1}}\\par end");
  bool dialog = false;
  // Notes that the dialog was reached and then cancels it, so neither run inserts an index.
  CommandRunners().ShowIndexDialog = [&](TDoc&, std::u16string&, bool) {
    dialog = true;
    return false;
  };
  CaretTo(0, 2);
  host.Answer = mrCancel;
  Run(5295);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("already contains an index"), std::string::npos);
  EXPECT_FALSE(dialog);
  // Refusing the question must leave the caret at 0:2 with nothing selected, even though the index
  // is in another paragraph.
  EXPECT_EQ(CaretAt(), "0:2");
  EXPECT_FALSE(HasSelection(*doc));
  host.Answer = mrYes;
  Run(5295);
  EXPECT_TRUE(dialog);
}

TEST_F(TClipIndexCommandsTest, AutoMarkTakesTheFirstTwoColumnTable) {
  Open("alpha beta gamma\\par alpha again");
  // Its only table has three columns, so it must be turned down although its first column would
  // match the text.
  const std::string three = Clip("three.rtf", "{\\rtf1 " + testsupport::RtfTableRows({{"alpha", "A", "x"}}, 1000) + "}");
  const std::string two = Clip(
      "two.rtf",
      "{\\rtf1 " +
          testsupport::RtfTableRows({{"alpha", "Alpha entry"}, {"gamma", "Gamma"}, {"alpha", "repeated"}}, 1000) +
          "}");
  std::string chosen;
  // Returns whatever "chosen" holds at the time, so one runner serves both files.
  CommandRunners().ChooseDocumentFile = [&](std::string& File) {
    File = chosen;
    return true;
  };
  chosen = three;
  Run(5303);
  ASSERT_FALSE(host.Shown.empty());
  EXPECT_EQ(host.Shown.back(), "The \"three.rtf\" document doesn't contain a two-column table.");
  chosen = two;
  const std::string after = RunUndoableIndexed(5303);
  // "alpha" occurs in both paragraphs and "gamma" once, which makes 2 + 1 = 3. The second "alpha"
  // row adds nothing; if it counted, there would be 5.
  EXPECT_EQ(host.Shown.back(), "New entries added: 3");
  EXPECT_NE(after.find("fields 3"), std::string::npos);
}

TEST_F(TClipIndexCommandsTest, ANewIndexEntryIsTheSelectedText) {
  Open("alpha beta");
  std::u16string offered;
  // Keeps the instruction the dialog opens with. Offsets 6 to 10 are "beta", which must arrive in
  // quotes after XE.
  CommandRunners().ShowIndexEntryDialog = [&](TDoc&, std::u16string& Instruction, std::int32_t) {
    offered = Instruction;
    return 1;
  };
  Select(0, 6, 0, 10);
  RunUndoableIndexed(5300);
  EXPECT_EQ(offered, u"XE \"beta\"");
}

TEST_F(TClipIndexCommandsTest, AClipGoesInWithTheDispatchersClipBits) {
  const std::string savedLibrary = Options.ClipLib.Folder;
  const std::uint32_t savedEdit = Options.Edit.Flags;
  Options.ClipLib.Folder = (folder / "library").string();
  // The option is switched on first, so that its going off during a symbol and coming back
  // afterwards can be seen.
  Options.Edit.Flags |= 0x20;
  struct TCase {
    const char* Name;
    std::string File;
    bool Symbols;
  };
  // Clip() does not create folders, so the subfolders must exist before the table of cases is
  // built.
  fs::create_directories(folder / "library" / "symbols" / "arrows");
  fs::create_directories(folder / "library" / "Text");
  const std::vector<TCase> cases = {
      {"a clip at the top", Clip("top.rtf", "{\\rtf1 clip}"), false},
      {"a clip of another folder", Clip("Text/t.rtf", "{\\rtf1 clip}"), false},
      {"a symbol", Clip("symbols/s.rtf", "{\\rtf1 clip}"), true},
      {"a symbol deeper down", Clip("symbols/arrows/a.rtf", "{\\rtf1 clip}"), true},
  };
  // The name alone is not enough: this folder lies beside the library, so its files are not
  // symbols.
  const std::string outside = (folder / "Symbols" / "x.rtf").string();
  EXPECT_FALSE(IsInSymbolsFolder(outside)) << "a Symbols folder outside the library";
  EXPECT_FALSE(IsInSymbolsFolder((folder / "library" / "Symbols").string())) << "the folder itself";

  // Static, so the lambdas can use it without capturing anything.
  static std::uint16_t word = 0;
  static std::vector<std::pair<std::uint16_t, bool>> seen;  // the word and the smart-cut option at each change
  const TEditingServices savedServices = EditingServices();
  EditingServices().DispatcherFlags = [] { return word; };
  EditingServices().SetDispatcherFlags = [](std::uint16_t bits, bool on) {
    // Turning on adds the bits and turning off removes just those: 0 becomes 0x180 and then 0
    // again.
    word = static_cast<std::uint16_t>(on ? word | bits : word & ~bits);
    seen.emplace_back(word, (Options.Edit.Flags & 0x20) != 0);
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(IsInSymbolsFolder(c.File), c.Symbols) << c.Name;
    Open("here");
    CaretTo(0, 4);
    // Emptied after the document is open and the caret placed, so only changes made by the insert
    // are counted.
    seen.clear();
    selected = c.File;
    Run(5200);
    EXPECT_NE(Text(0).find("clip"), std::string::npos) << c.Name;
    // Exactly two changes are expected, the bits going on before the insert and off after it.
    ASSERT_EQ(seen.size(), 2u) << c.Name;
    // Each clip sets 0x80 and a symbol adds 0x100, so a symbol gives 0x180.
    const std::uint16_t during = static_cast<std::uint16_t>(0x80 | (c.Symbols ? 0x100 : 0));
    EXPECT_EQ(seen[0].first, during) << c.Name;
    EXPECT_EQ(seen[0].second, !c.Symbols) << c.Name << ": no smart spacing for a symbol";
    EXPECT_EQ(word, 0) << c.Name;
    EXPECT_NE(Options.Edit.Flags & 0x20, 0u) << c.Name << ": the option comes back";
  }
  // Services and options are global and outlive the test, so they are put back here; the fixture
  // does not restore these.
  EditingServices() = savedServices;
  Options.ClipLib.Folder = savedLibrary;
  Options.Edit.Flags = savedEdit;
}

TEST_F(TClipIndexCommandsTest, AddingToTheLibrarySavesAsASelectionAndTablesGoToTheirFolder) {
  const std::string savedFolder = Options.ClipLib.AddTextClip_RecentFolder;
  struct TSeen {
    std::string Folder;
    bool Saving;
    std::uint8_t TableKind;
  };
  std::vector<TSeen> seen;
  CommandRunners().AddSelectionToClipLibrary = [&](TDoc&) {
    // Taken while the command is running, because the folder, the flag and the table kind may all
    // be different once it returns.
    seen.push_back({Options.ClipLib.AddTextClip_RecentFolder, Commands().HasFlag(cmfSavingSelection),
                    Commands().CopyTableKind});
    Options.ClipLib.AddTextClip_RecentFolder = "Learnt";  // the folder the clip went to
  };
  struct TCase {
    const char* Name;
    // Paragraph 0 is "first" and the cells "a" and "b" are paragraphs 1 and 2, so the first case
    // runs from the start of one cell past the letter of the other.
    TFragment Selection;
    bool Cells;
    std::string After;
  } cases[] = {
      // Whole cells: "Tables" for the command only, the user's folder after it.
      {"whole cells", {{1, 0}, {2, 2}}, true, "Mine"},
      // Text: the folder the clip was saved in is kept for the next one.
      {"text", {{0, 0}, {0, 5}}, false, "Learnt"},
  };
  for (const TCase& c : cases) {
    Open("first\\par " + testsupport::RtfTableRows({{"a", "b"}}, 1000) + "\\pard last");
    Select(c.Selection.StartPos.Par, c.Selection.StartPos.Offset, c.Selection.EndPos.Par, c.Selection.EndPos.Offset);
    // Set anew for each case, since the runner leaves "Learnt" in it.
    Options.ClipLib.AddTextClip_RecentFolder = "Mine";
    seen.clear();
    ASSERT_TRUE(Enabled(5250)) << c.Name;
    Run(5250);
    ASSERT_EQ(seen.size(), 1u) << c.Name;
    // For cells the runner sees "Tables", and its own "Learnt" is then dropped in favour of
    // "Mine". For text it sees "Mine", and "Learnt" is kept.
    EXPECT_EQ(seen[0].Folder, c.Cells ? "Tables" : "Mine") << c.Name;
    EXPECT_TRUE(seen[0].Saving) << c.Name;
    // 255 is the value for no table: whole cells must give another value during the command, and
    // 255 must be back after it.
    EXPECT_EQ(seen[0].TableKind != 255, c.Cells) << c.Name;
    EXPECT_EQ(Options.ClipLib.AddTextClip_RecentFolder, c.After) << c.Name;
    EXPECT_FALSE(Commands().HasFlag(cmfSavingSelection)) << c.Name;
    EXPECT_EQ(Commands().CopyTableKind, 255) << c.Name;
  }
  Options.ClipLib.AddTextClip_RecentFolder = savedFolder;
}
