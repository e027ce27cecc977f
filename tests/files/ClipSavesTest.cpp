// Adding to the clip library with scripted save and picture dialogs: the
// proposed names and folders, the refusals that bring the dialog back, the
// files written and what the document keeps.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "files/ClipSaves.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "files/SelectionSaves.h"
#include "files/rtf/RtfPictureConversions.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The dialogs' answers in turn (a name, and a format or a filter index); a
// dialog with no answer left is cancelled. Every request is recorded.
struct TAnswer {
  // A full path, as a dialog would return it. Proposals are checked separately, through the
  // recorded requests.
  std::string Name;
  // A document format such as dfRtf for the save dialog. For the picture dialog it is a filter
  // index, which is the picture kind plus one.
  std::int32_t Choice;
};
// These variables are shared by the dialog functions and the tests and outlive a single test, so
// SetUp empties the lists and sets the library again.
std::deque<TAnswer> answers;
std::vector<TSaveDialogRequest> saveRequests;
std::vector<TPictureDialogRequest> pictureRequests;
std::vector<std::string> openDocuments;
std::vector<std::int32_t> sounds;
std::string library;

// The request is recorded before the answer is written into it, so saveRequests holds what the
// program proposed and not what was chosen. False means cancelled, which also ends a series of
// refusals.
bool saveDialog(TDoc&, TSaveDialogRequest& Request) {
  saveRequests.push_back(Request);
  if (answers.empty()) return false;
  Request.FileName = answers.front().Name;
  Request.Format = answers.front().Choice;
  answers.pop_front();
  return true;
}

// Works as saveDialog does and takes its answers from the same queue, so a test must list them in
// the order in which the dialogs will open.
bool pictureDialog(TPictureDialogRequest& Request) {
  pictureRequests.push_back(Request);
  if (answers.empty()) return false;
  Request.FileName = answers.front().Name;
  Request.FilterIndex = answers.front().Choice;
  answers.pop_front();
  return true;
}

// A 1 x 1 PNG picture.
const char* const pngHex =
    "89504e470d0a1a0a0000000d4948445200000001000000010804000000b51c0c020000000b4944415478da636460000000060002"
    "3081d02f0000000049454e44ae426082";

class ClipSaves : public ::testing::Test {
 protected:
  testsupport::TRecordingHost host;
  TMessageBoxHost* previous = nullptr;
  fs::path dir;
  TClipLibraryOptions savedClipLib;
  std::int32_t savedPictureFilter = 1;
  std::uint16_t savedLoadSaveFlags = 0;

  void SetUp() override {
    host.CancelWhenOffered = true;  // unanswered messages: Cancel where offered, else OK
    // The previous host is kept for TearDown, because this one is a member of the fixture and goes
    // away with it.
    previous = SetMessageBoxHost(&host);
    ClearOptionalMessageStates();
    // Starts from empty services, so that only the replacements set below are in place.
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
    FileServices().RunSaveDialog = saveDialog;
    FileServices().RunSavePictureDialog = pictureDialog;
    FileServices().PlaySoundEvent = [](std::int32_t Event) { sounds.push_back(Event); };
    FileServices().ClipLibraryFolder = [] { return library; };
    // Compares with SameFile and not by the text of the two paths.
    DocServices().IsDocumentOpen = [](const std::string& Name) {
      for (const std::string& d : openDocuments)
        if (SameFile(d, Name)) return true;
      return false;
    };
    answers.clear();
    saveRequests.clear();
    pictureRequests.clear();
    openDocuments.clear();
    sounds.clear();
    // The folder is named after the running test, which keeps the files of different tests apart.
    dir = testsupport::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    library = (dir / "Clip Library").string();
    // The options are global; the saved copies let TearDown undo what the tests and the clip
    // commands change in them.
    savedClipLib = Options.ClipLib;
    Options.ClipLib.AddTextClip_RecentFolder.clear();
    Options.ClipLib.AddGraphicClip_RecentFolder = "Images";
    Options.ClipLib.RecentClip.clear();
    savedPictureFilter = Options.Internal.SavePictDlgFilter;
    savedLoadSaveFlags = Options.LoadSave.Flags;
    Options.LoadSave.Flags = 0;  // no backups, no properties
  }
  void TearDown() override {
    // Removed here because the lambda reads this file's list of open documents, which has no
    // meaning for other tests.
    DocServices().IsDocumentOpen = nullptr;
    FileServices() = TFileServices{};
    Options.ClipLib = savedClipLib;
    Options.Internal.SavePictDlgFilter = savedPictureFilter;
    Options.LoadSave.Flags = savedLoadSaveFlags;
    SetMessageBoxHost(previous);
  }
  std::string write(const std::string& Name, const std::string& Bytes) {
    const fs::path p = dir / Name;
    // Makes missing folders on the way, so a name such as "Clip Library/Clip 1.rtf" also creates
    // the library.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << Bytes;
    return p.string();
  }
  void open(TDoc& Doc, const std::string& Rtf) {
    const std::string file = write("source.rtf", Rtf);
    Doc.EnsureFinalMark = 1;
    TDocOpeningOptions o;
    o.FileName = file;
    // A failed assertion leaves only this method, not the test that called it; the test then goes
    // on with a document that has no name.
    ASSERT_TRUE(LoadDocument(Doc, o));
    // Gives the document the state of one opened from a file. The tests later check that saving a
    // clip has not changed the name or the untitled flag.
    Doc.FileName = file;
    Doc.Format = o.Format;
    Doc.Untitled = 0;
  }
  static void select(TDoc& Doc, std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar,
                     std::int32_t EndOffset) {
    // Leaves exactly one selected range. Offsets count from the start of the paragraph and the end
    // is not included: 0 to 5 in "Plain words" selects "Plain".
    Doc.Selection->SetCount(1);
    *Doc.Selection->GetItem(0) = TFragment{{StartPar, StartOffset, 0, 0}, {EndPar, EndOffset, 0, 0}};
  }
  std::string inLibrary(const std::string& Name) const { return library + "/" + Name; }
  // The text of a saved clip's paragraphs, joined by "|".
  static std::string clipText(const std::string& File) {
    // Loads the clip as a document again, so the tests compare its text and not the exact bytes of
    // the RTF.
    TDoc clip(true);
    TDocOpeningOptions o;
    o.FileName = File;
    if (!LoadDocument(clip, o)) return "(unreadable)";
    std::string out;
    for (std::int32_t i = 0; i < clip.GetParCount(); ++i) {
      std::string text(clip.GetPar(i)->CharText().View());
      while (!text.empty() && static_cast<unsigned char>(text.back()) < ' ') text.pop_back();
      // The separator goes before each paragraph except the first; the control characters that end
      // a paragraph have been cut off above.
      out += (i ? "|" : "") + text;
    }
    return out;
  }
};

}  // namespace

TEST_F(ClipSaves, ClipNamesComeFromTheSelectionsFirstSentence) {
  // In the length case, each group of ten letters and its space takes 11 characters. Four groups
  // make 44, so six letters of the fifth fill the 50.
  struct TCase {
    const char* Rtf;
    TFragment Selection;
    const char* Name;
  } cases[] = {
      // The sentence ends the name; '!' goes with the other word separators.
      {"{\\rtf1 Hello world! And more.\\par}", {{0, 0}, {0, 25}}, "Hello world"},
      // A selection ending inside the sentence ends the name.
      {"{\\rtf1 Hello world! And more.\\par}", {{0, 0}, {0, 8}}, "Hello wo"},
      // A selection starting inside a sentence runs to its end.
      {"{\\rtf1 Hello world! And more.\\par}", {{0, 6}, {0, 25}}, "world"},
      // Over several paragraphs: the first paragraph's text only.
      {"{\\rtf1 First line\\par Second\\par}", {{0, 0}, {1, 3}}, "First line"},
      // Cut to 50 characters before trailing separators would count.
      {"{\\rtf1 aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee ffff\\par}", {{0, 0}, {0, 64}},
       "aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeee"},
      // Characters a file name cannot hold go; nothing but separators gives no name.
      {"{\\rtf1 a/b: c\\par}", {{0, 0}, {0, 6}}, "a b  c"},
      {"{\\rtf1 ... !!\\par}", {{0, 0}, {0, 6}}, ""},
      {"{\\rtf1 caf\\'e9 cr\\'e8me\\par}", {{0, 0}, {0, 10}}, "caf\xC3\xA9 cr\xC3\xA8me"},
  };
  for (const TCase& c : cases) {
    // A new document for each case, so no selection or text is carried over from the one before.
    TDoc doc(true);
    open(doc, c.Rtf);
    select(doc, c.Selection.StartPos.Par, c.Selection.StartPos.Offset, c.Selection.EndPos.Par,
           c.Selection.EndPos.Offset);
    EXPECT_EQ(ClipNameFromSelection(doc), c.Name) << c.Rtf;
  }
}

TEST_F(ClipSaves, ATextClipIsProposedInTheLastFolderAndWrittenThere) {
  TDoc doc(true);
  open(doc, "{\\rtf1 Hello world! More text.\\par Second\\par}");
  // Twelve characters, "Hello world!" with its mark. The proposed name drops the "!", but the clip
  // itself must keep it.
  select(doc, 0, 0, 0, 12);
  const std::string file = doc.FileName;
  // The remembered folder has to exist to be proposed; the second half of the test shows what
  // happens when it does not.
  fs::create_directories(inLibrary("Letters"));
  Options.ClipLib.AddTextClip_RecentFolder = "Letters";
  answers = {{inLibrary("Letters/Hello world.rtf"), dfRtf}};
  AddToClipLibrary(doc);

  // The library and its two folders are made; the dialog proposes the name.
  EXPECT_TRUE(fs::is_directory(inLibrary("Images")));
  EXPECT_TRUE(fs::is_directory(inLibrary("Tables")));
  ASSERT_EQ(saveRequests.size(), 1u);
  EXPECT_EQ(saveRequests[0].Title, "Add To Clip Library");
  EXPECT_EQ(saveRequests[0].FileName, inLibrary("Letters/Hello world.rtf"));
  EXPECT_EQ(clipText(inLibrary("Letters/Hello world.rtf")), "Hello world!");
  EXPECT_EQ(Options.ClipLib.RecentClip, inLibrary("Letters/Hello world.rtf"));
  // Kept relative to the library, not as a full path.
  EXPECT_EQ(Options.ClipLib.AddTextClip_RecentFolder, "Letters");
  // One clip gives exactly one sound event.
  EXPECT_EQ(sounds, std::vector<std::int32_t>{2060});
  // The document is as it was.
  EXPECT_EQ(doc.FileName, file);
  EXPECT_FALSE(doc.Modified);
  EXPECT_FALSE(doc.Untitled);

  // A folder that went away is forgotten; a clip saved deeper is remembered relative.
  fs::remove_all(inLibrary("Letters"));
  fs::create_directories(inLibrary("A/B"));
  answers = {{inLibrary("A/B/x.rtf"), dfRtf}};
  AddToClipLibrary(doc);
  // With "Letters" gone, the proposal falls back to the library folder itself.
  EXPECT_EQ(saveRequests.back().FileName, inLibrary("Hello world.rtf"));
  // The whole path below the library is remembered, not just the last folder.
  EXPECT_EQ(Options.ClipLib.AddTextClip_RecentFolder, "A/B");
  EXPECT_TRUE(fs::exists(inLibrary("A/B/x.rtf")));
}

TEST_F(ClipSaves, ATextWithoutANameIsNumberedInItsFolder) {
  TDoc doc(true);
  open(doc, "{\\rtf1 ... ?\\par}");
  // The five selected characters are all separators, so no name can be made from them and a number
  // is used instead.
  select(doc, 0, 0, 0, 5);
  // Takes the first number, so the proposal must move on to "Clip 2".
  write("Clip Library/Clip 1.rtf", "");
  AddToClipLibrary(doc);  // cancelled
  ASSERT_EQ(saveRequests.size(), 1u);
  EXPECT_EQ(saveRequests[0].FileName, inLibrary("Clip 2.rtf"));
  // A cancelled dialog leaves no trace: no recent clip and no sound.
  EXPECT_TRUE(Options.ClipLib.RecentClip.empty());
  EXPECT_TRUE(sounds.empty());
}

TEST_F(ClipSaves, RefusedNamesBringTheDialogBack) {
  TDoc doc(true);
  open(doc, "{\\rtf1 Plain words\\par}");
  select(doc, 0, 0, 0, 5);
  fs::create_directories(library);
  // From here on this name hides the fixture's open method, so the document has to be loaded
  // before this line.
  const std::string open = inLibrary("Open.rtf");
  write("Clip Library/Open.rtf", "{\\rtf1 open}");
  openDocuments = {open};
  // The dialog returns after each of the four refusals, and the fifth answer is accepted.
  answers = {
      {(dir / "elsewhere.rtf").string(), dfRtf},            // outside the library
      {(dir / "Clip Library2" / "x.rtf").string(), dfRtf},  // a folder that only begins alike
      {inLibrary("../x.rtf"), dfRtf},                       // out again through ".."
      {open, dfRtf},                                        // an open document's name
      {inLibrary("Plain.rtf"), dfRtf},
  };
  // The folder really exists, so its refusal can only come from where it lies and not from a
  // missing folder.
  fs::create_directories(dir / "Clip Library2");
  AddToClipLibrary(doc);
  // One request for each answer: four refused and one accepted.
  EXPECT_EQ(saveRequests.size(), 5u);
  const std::string outside = "Clips must be saved to the \"" + library + "\" folder, or any of its subfolders.";
  ASSERT_EQ(host.Shown.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host.Shown[i], outside);
  EXPECT_NE(host.Shown[3].find("You cannot overwrite open documents"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "elsewhere.rtf"));
  // This is where "../x.rtf", taken from the library, would have ended up.
  EXPECT_FALSE(fs::exists(dir / "x.rtf"));
  // The open document's file must still have its old content after the refusal.
  EXPECT_EQ(testsupport::ReadFile(open), "{\\rtf1 open}");
  EXPECT_EQ(clipText(inLibrary("Plain.rtf")), "Plain");
}

TEST_F(ClipSaves, LosingFormattingOffersTheDefaultFormatInTheChosenFolder) {
  TDoc doc(true);
  open(doc, "{\\rtf1 {\\b Centred} text\\par}");
  // Twelve characters, "Centred text". The bold part is the formatting that plain text would lose.
  select(doc, 0, 0, 0, 12);
  fs::create_directories(inLibrary("Notes"));
  // Plain text answered No: the dialog again, in RTF, in the folder chosen.
  answers = {{inLibrary("Notes/Centred text.txt"), dfText}};
  host.Answers = {mrNo};
  AddToClipLibrary(doc);
  // The second dialog finds no answer left and is cancelled, so this round writes nothing.
  ASSERT_EQ(saveRequests.size(), 2u);
  EXPECT_TRUE(saveRequests[0].KeepFilter) << "the dialog starts on the filter it had";
  EXPECT_FALSE(saveRequests[1].KeepFilter);
  EXPECT_EQ(saveRequests[1].Format, dfRtf);
  // Keeps the chosen folder and name and changes only the extension to that of the new format.
  EXPECT_EQ(saveRequests[1].FileName, inLibrary("Notes/Centred text.rtf"));
  EXPECT_FALSE(fs::exists(inLibrary("Notes/Centred text.txt")));
  // The folder chosen is remembered even though no clip was saved in the end.
  EXPECT_EQ(Options.ClipLib.AddTextClip_RecentFolder, "Notes");
  // The answer No must not count as a warning already given, so the next save as plain text asks
  // again.
  EXPECT_FALSE(doc.LossWarningDone);

  // Yes writes plain text.
  answers = {{inLibrary("Notes/c.txt"), dfText}};
  host.Answers = {mrYes};
  AddToClipLibrary(doc);
  // Exactly the selected text, with no line break added.
  EXPECT_EQ(testsupport::ReadFile(inLibrary("Notes/c.txt")), "Centred text");
  EXPECT_EQ(Options.ClipLib.RecentClip, inLibrary("Notes/c.txt"));
}

TEST_F(ClipSaves, OnePictureBecomesAPictureClipNumberedInItsFolder) {
  EnsurePictureCodecs();
  TDoc doc(true);
  open(doc, std::string("{\\rtf1 a{\\pict\\pngblip\\picw1\\pich1 ") + pngHex + "}b\\par}");
  // The picture takes up one character: "a" is at offset 0, the picture at 1 and "b" at 2. The
  // range 1 to 2 therefore holds the picture alone.
  select(doc, 0, 1, 0, 2);
  write("Clip Library/Images/Clip 1.png", "");
  Options.Internal.SavePictDlgFilter = pkPng + 1;
  // This folder does not exist. Picture clips then fall back to "Images", whereas text clips fall
  // back to the library itself.
  Options.ClipLib.AddGraphicClip_RecentFolder = "Gone";
  // The first name lies outside the library and is refused, so the second answer belongs to the
  // repeated dialog.
  answers = {{(dir / "out.png").string(), pkPng + 1}, {inLibrary("Images/Clip 2.png"), pkPng + 1}};
  AddToClipLibrary(doc);

  EXPECT_TRUE(saveRequests.empty());
  ASSERT_EQ(pictureRequests.size(), 2u);
  EXPECT_EQ(pictureRequests[0].Title, "Add To Clip Library");
  EXPECT_EQ(pictureRequests[0].FileName, inLibrary("Images/Clip 2.png"));
  EXPECT_EQ(pictureRequests[0].FilterIndex, pkPng + 1);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("Clips must be saved"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "out.png"));
  // A PNG file starts with one byte that is not text, followed by the letters "PNG", hence the
  // start at 1.
  EXPECT_EQ(testsupport::ReadFile(inLibrary("Images/Clip 2.png")).substr(1, 3), "PNG");
  EXPECT_EQ(Options.ClipLib.RecentClip, inLibrary("Images/Clip 2.png"));
  EXPECT_EQ(Options.ClipLib.AddGraphicClip_RecentFolder, "Images");
  EXPECT_TRUE(sounds.empty()) << "a picture clip plays no sound";
  EXPECT_FALSE(doc.Modified);

  // The kind chosen is the next proposal's, and the picture dialog keeps it.
  answers = {{inLibrary("Images/Clip 3.bmp"), pkBmp + 1}};
  AddToClipLibrary(doc);
  // A bitmap file starts with "BM", so the picture was converted and not just given another
  // extension.
  EXPECT_EQ(testsupport::ReadFile(inLibrary("Images/Clip 3.bmp")).substr(0, 2), "BM");
  EXPECT_EQ(Options.Internal.SavePictDlgFilter, pkBmp + 1);
  // No answer is left, so this call is cancelled and serves only to record the next proposal.
  AddToClipLibrary(doc);
  // Numbers are looked up with the extension, and the first free one is taken. "Clip 1.png" does
  // not block "Clip 1.bmp", and "Clip 3.bmp" does not push the number up.
  EXPECT_EQ(pictureRequests.back().FileName, inLibrary("Images/Clip 1.bmp"));

  // With text around it the picture goes as a text clip.
  select(doc, 0, 0, 0, 3);
  AddToClipLibrary(doc);
  // The first use of the save dialog in this test; until now only the picture dialog had opened.
  EXPECT_EQ(saveRequests.size(), 1u);
}

TEST_F(ClipSaves, LibraryMembershipComparesWholeFolderNames) {
  fs::create_directories(inLibrary("Sub"));
  fs::create_directories(dir / "Clip Library2");
  fs::create_directories(dir / "link");
  // Gives the library a second path, so that a comparison of the path texts alone would fail for
  // the file below it.
  fs::create_directory_symlink(library, dir / "link" / "lib");
  struct TCase {
    std::string File;
    bool Inside;
  } cases[] = {
      {inLibrary("a.rtf"), true},
      {inLibrary("Sub/a.rtf"), true},
      {(dir / "link" / "lib" / "a.rtf").string(), true},  // the same folder through a link
      {(dir / "Clip Library2" / "a.rtf").string(), false},
      {(dir / "clip library" / "a.rtf").string(), false},  // another folder on this file system
      {inLibrary("Sub/../../a.rtf"), false},
      {(dir / "a.rtf").string(), false},
  };
  // A folder named with a trailing "/", made yet or not.
  EXPECT_TRUE(IsFileInFolder(inLibrary("a.rtf"), library + "/"));
  // Neither the folder nor the file exists here, so membership cannot depend on finding them on
  // disk.
  EXPECT_TRUE(IsFileInFolder((dir / "new" / "a.rtf").string(), (dir / "new").string() + "/"));
  EXPECT_FALSE(IsFileInFolder((dir / "new").string(), (dir / "new").string() + "/")) << "the folder itself";
  for (const TCase& c : cases) {
    EXPECT_EQ(IsInClipLibrary(c.File), c.Inside) << c.File;
    // The subfolder is asked for only when the file is inside. A file directly in the library
    // gives an empty name, also when it is reached through the link.
    if (c.Inside) { EXPECT_EQ(ClipSubfolder(c.File), c.File.find("Sub") != std::string::npos ? "Sub" : "") << c.File; }
  }
}
