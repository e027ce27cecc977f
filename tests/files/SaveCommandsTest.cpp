// The save commands with a scripted save dialog: names and formats chosen,
// the format-loss question, backups, and failed saves that change nothing.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "core/utils/DateTime.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "files/Backups.h"
#include "files/FileServices.h"
#include "files/FormatLoss.h"
#include "files/LoadDriver.h"
#include "files/SaveCommands.h"
#include "files/rtf/RtfPictureConversions.h"
#include "files/SaveDriver.h"
#include "files/SelectionSaves.h"
#include "document/model/CompoundFragment.h"
#include "document/model/DocObjects.h"
#include "codecs/images/PictureClasses.h"
#include "platform/files/Files.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The save dialog's answers: a name and a format each, or a cancel when none is left.
struct TDialogAnswer {
  std::string Name;
  std::int32_t Format;
};
// Answers are taken from the front in the order a test queued them. The three containers are
// shared by the whole program, so SetUp empties them before each test.
std::deque<TDialogAnswer> dialogAnswers;
std::vector<TSaveDialogRequest> dialogRequests;
std::vector<std::string> documentsOpen;

// Stands in for the save dialog. The request is copied before the answer is written into it, so
// dialogRequests shows what the command proposed and not what was chosen. With no answer queued it
// returns false, which is a cancel; a test that wants a cancelled dialog simply queues nothing, or
// one answer fewer than the dialogs it expects.
bool scriptedDialog(TDoc&, TSaveDialogRequest& Request) {
  dialogRequests.push_back(Request);
  if (dialogAnswers.empty()) return false;
  Request.FileName = dialogAnswers.front().Name;
  Request.Format = dialogAnswers.front().Format;
  dialogAnswers.pop_front();
  return true;
}

// Runs the save commands against global state that SetUp replaces: the message box host, the file
// services, the open-document query, the load and save options and the backup folder. TearDown
// puts back the host and the options saved beforehand, while the file services are built afresh by
// each SetUp. Derived fixtures must call this SetUp before they use dir.
class SaveCommands : public ::testing::Test {
 protected:
  testsupport::TRecordingHost host{mrNo};
  TMessageBoxHost* previous = nullptr;
  fs::path dir;
  TLoadSaveOptions savedLoadSave;
  std::string savedBackupFolder;

  void SetUp() override {
    host.CancelWhenOffered = true;  // unanswered messages: Cancel where offered, else No
    previous = SetMessageBoxHost(&host);
    ClearOptionalMessageStates();
    // The whole structure is reset first, because the assignment would wipe the quiet flag and the
    // dialog hook set after it.
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
    FileServices().RunSaveDialog = scriptedDialog;
    // Answers from documentsOpen, so a test decides which files count as open. Names are compared
    // with SameFile and not as plain text.
    DocServices().IsDocumentOpen = [](const std::string& Name) {
      for (const std::string& d : documentsOpen)
        if (SameFile(d, Name)) return true;
      return false;
    };
    dialogAnswers.clear();
    dialogRequests.clear();
    documentsOpen.clear();
    dir = testsupport::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Copied before the flags are cleared, so that TearDown restores the options as they were
    // before the test.
    savedLoadSave = Options.LoadSave;
    Options.LoadSave.Flags = 0;  // no backups, no documents folder, no properties
    savedBackupFolder = OptionsHolder().BackupFolder;
    // Points into the test's own folder. It is only named here; the Backups fixture creates it.
    OptionsHolder().BackupFolder = (dir / "backups").string();
  }
  void TearDown() override {
    // The hook is global. A test that leaves early on a failed ASSERT never reaches its own reset,
    // so clearing it here keeps the next test's writes working.
    SaveWriteHook = nullptr;
    DocServices().IsDocumentOpen = nullptr;
    Options.LoadSave = savedLoadSave;
    OptionsHolder().BackupFolder = savedBackupFolder;
    SetMessageBoxHost(previous);
  }
  // Replaces the file if it exists, with the bytes exactly as given. The stream is a temporary
  // that closes at the end of its statement, so the file is complete on return. A subfolder in the
  // name must exist already.
  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  // A document opened from a file (RTF or text by content).
  static void open(TDoc& doc, const std::string& file) {
    doc.EnsureFinalMark = 1;
    TDocOpeningOptions o;
    // No format is given, so the one the load settles on is read back from the options below. A
    // failed ASSERT_TRUE leaves this helper but not the calling test, which would then go on with
    // the name and format not set.
    o.FileName = file;
    ASSERT_TRUE(LoadDocument(doc, o));
    doc.FileName = file;
    doc.Format = o.Format;
    doc.Untitled = 0;
  }
  // Joins the paragraphs with a bar after each. The paragraph's closing mark is part of its text,
  // so the two paragraphs One and Two give "One\x02|Two\x02|".
  static std::string text(TDoc& doc) {
    std::string out;
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i) out += std::string(doc.GetPar(i)->CharText().View()) + "|";
    return out;
  }
  // No file of the save is left behind in the folder (the temporary one).
  std::vector<std::string> leftovers() const {
    // Looks at the folder itself and not into subfolders, and matches ".saving" anywhere in the
    // file name.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".saving") != std::string::npos) out.push_back(e.path().string());
    return out;
  }
};

// The two paragraphs differ in alignment, which is what makes plain text lose something.
// Paragraphs that are alike lose nothing, as the table in ListsWhatPlainTextLoses shows.
constexpr const char* twoAlignments = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Left\\par\\qc Centred\\par}";
constexpr const char* plainRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 One\\par Two\\par}";

TEST_F(SaveCommands, SaveInPlaceWritesTheFileAndClearsModified) {
  const std::string file = write("a.rtf", plainRtf);
  std::string before;
  {
    // The inner scope destroys the first document before the file is opened again, so the second
    // one can only show what reached the disk.
    TDoc doc(true);
    open(doc, file);
    doc.SetModified(true);
    EXPECT_EQ(SaveCommand(doc), srSaved);
    EXPECT_FALSE(doc.Modified);
    // open() marked the document as titled, so the save goes straight to its file without a
    // dialog.
    EXPECT_TRUE(dialogRequests.empty());
    before = text(doc);
  }
  TDoc again(true);
  open(again, file);
  EXPECT_EQ(text(again), before);
  EXPECT_EQ(text(again), "One\x02|Two\x02|");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SaveCommands, UntitledDocumentsGoThroughTheDialog) {
  TDoc doc(true);
  open(doc, write("src.rtf", plainRtf));
  // Loaded from a real file for its content, then turned into an untitled document whose proposed
  // name does not exist on disk.
  doc.Untitled = 1;
  doc.FileName = (dir / "Doc1.rtf").string();
  // Cancelled: nothing is written and the document keeps its name.
  EXPECT_EQ(SaveCommand(doc), srNotSaved);
  ASSERT_EQ(dialogRequests.size(), 1u);
  EXPECT_EQ(dialogRequests[0].Title, "Save Document As");
  EXPECT_EQ(dialogRequests[0].Format, dfRtf);
  EXPECT_EQ(doc.FileName, (dir / "Doc1.rtf").string());
  EXPECT_FALSE(fs::exists(dir / "Doc1.rtf"));
  // Confirmed: the document takes the chosen name.
  const std::string chosen = (dir / "100% done.rtf").string();
  // The percent sign and the space must come through unchanged, both in the document's name and on
  // disk.
  dialogAnswers.push_back({chosen, dfRtf});
  EXPECT_EQ(SaveCommand(doc), srSaved);
  EXPECT_EQ(doc.FileName, chosen);
  EXPECT_FALSE(doc.Untitled);
  EXPECT_TRUE(fs::exists(chosen));
}

TEST_F(SaveCommands, SaveAsRefusesTheNameOfAnotherOpenDocument) {
  TDoc doc(true);
  open(doc, write("mine.rtf", plainRtf));
  const std::string other = write("other.rtf", "{\\rtf1 other\\par}");
  // The document's own name is in the list too. The first answer names the other open file and is
  // refused, the dialog comes again, and the second answer is accepted, which makes two requests.
  documentsOpen = {other, doc.FileName};
  dialogAnswers = {{other, dfRtf}, {(dir / "new.rtf").string(), dfRtf}};
  EXPECT_EQ(SaveAs(doc, doc.FileName, true), srSaved);
  EXPECT_TRUE(host.Showed("You cannot overwrite open documents"));
  EXPECT_EQ(dialogRequests.size(), 2u);
  EXPECT_EQ(testsupport::ReadFile(other), "{\\rtf1 other\\par}");
  EXPECT_EQ(doc.FileName, (dir / "new.rtf").string());
}

TEST_F(SaveCommands, PlainTextAsksTheLossQuestionAndNoChoosesAgain) {
  TDoc doc(true);
  open(doc, write("styled.rtf", twoAlignments));
  FileServices().ProgressFlag = true;
  // The loss question answered No: the dialog comes again with the default
  // format's filter; then cancelled.
  dialogAnswers = {{(dir / "styled.txt").string(), dfText}};
  host.Answers = {mrNo};
  EXPECT_EQ(SaveAs(doc, doc.FileName, true), srNotSaved);
  EXPECT_TRUE(host.Showed("* Paragraph formatting."));
  ASSERT_EQ(dialogRequests.size(), 2u);
  EXPECT_EQ(dialogRequests[1].Format, dfRtf);
  // The proposed extension follows the format, so the name is back to .rtf after .txt was chosen.
  EXPECT_EQ(dialogRequests[1].FileName, (dir / "styled.rtf").string());
  EXPECT_FALSE(fs::exists(dir / "styled.txt"));
  EXPECT_FALSE(doc.LossWarningDone);  // the cancel lets it ask again
  // Yes saves as plain text; the question is not asked a second time.
  host.Shown.clear();
  dialogAnswers = {{(dir / "styled.txt").string(), dfText}};
  host.Answers = {mrYes};
  EXPECT_EQ(SaveAs(doc, doc.FileName, true), srSaved);
  EXPECT_EQ(doc.Format, dfText);
  // The paragraphs are separated by CR LF, and none follows the last one.
  EXPECT_EQ(testsupport::ReadFile(dir / "styled.txt"), "Left\r\nCentred");
  EXPECT_EQ(SaveCommand(doc), srSaved);
  // Shown was cleared before the Yes, so the single entry is the loss question of that Save As;
  // the later SaveCommand added no message.
  EXPECT_TRUE(host.Shown.size() == 1u);
}

TEST_F(SaveCommands, ReadOnlyFormatsAreRefusedAndSavedInTheDefaultFormat) {
  TDoc doc(true);
  open(doc, write("was.odt.rtf", plainRtf));
  // Just the name and format are changed: the content came from RTF and no was.odt exists. The
  // refusal therefore rests on the format the document claims.
  doc.FileName = (dir / "was.odt").string();
  doc.Format = dfOdt;
  dialogAnswers = {{(dir / "was.rtf").string(), dfRtf}};
  EXPECT_EQ(SaveCommand(doc), srSaved);
  EXPECT_TRUE(host.Showed("does not support saving documents in the"));
  ASSERT_EQ(dialogRequests.size(), 1u);
  EXPECT_EQ(dialogRequests[0].FileName, (dir / "was.rtf").string());
  EXPECT_EQ(doc.Format, dfRtf);
  EXPECT_EQ(doc.FileName, (dir / "was.rtf").string());
}

TEST(FormatLoss, ListsWhatPlainTextLoses) {
  struct TCase {
    const char* Rtf;
    TDocFormat Format;
    // The exact list expected, with a line break before each entry, or an empty string when
    // nothing is lost. In the second case \qc still holds for the second paragraph, so both are
    // centred and plain text loses nothing.
    const char* Lost;
  } cases[] = {
      {plainRtf, dfText, ""},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\qc One\\par Two\\par}", dfText, ""},
      {twoAlignments, dfText, "\r\n* Paragraph formatting."},
      {twoAlignments, dfRtf, ""},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 One {\\b bold}\\par}", dfText, "\r\n* Font formatting."},
  };
  for (const TCase& c : cases) {
    TDoc doc(true);
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Data = c.Rtf;
    // The string_view counts up to the terminating zero and leaves it out, so the loader sees the
    // RTF alone.
    o.Size = static_cast<std::int32_t>(std::string_view(c.Rtf).size());
    o.Format = dfRtf;
    doc.EnsureFinalMark = 1;
    ASSERT_TRUE(LoadDocument(doc, o)) << c.Rtf;
    EXPECT_EQ(ListLostFormatting(doc, nullptr, c.Format), c.Lost) << c.Rtf;
  }
  // Text files are UTF-8: characters are lost only where UTF-8 cannot hold
  // them (half of a surrogate pair), and the question names them.
  const std::pair<const char*, const char*> unicode[] = {
      {"{\\rtf1\\ansi A\\u9731?\\u-10179?\\u-8704?\\par}", ""},
      {"{\\rtf1\\ansi A\\u-10240?B\\par}", "\r\n* Characters that cannot be written as text: U+D800."},
  };
  // RTF writes code units above 32767 as negative numbers, so 65536 is added to read them: -10179
  // is D83D and -8704 is DE00, together the pair for U+1F600, which UTF-8 can hold. -10240 is
  // D800, a lone half, and is reported. The question mark after each is the fallback character
  // that a Unicode reader skips.
  for (const auto& [rtf, lost] : unicode) {
    TDoc doc(true);
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Data = rtf;
    o.Size = static_cast<std::int32_t>(std::string_view(rtf).size());
    o.Format = dfRtf;
    ASSERT_TRUE(LoadDocument(doc, o));
    EXPECT_EQ(ListLostFormatting(doc, nullptr, dfText), lost) << rtf;
  }
}

// ---- failed saves ----------------------------------------------------------------------

// What a failed save must leave: the file's bytes and the document's state.
struct TSnapshot {
  std::string Bytes, Name;
  TDocFormat Format;
  bool Modified;
  std::int32_t History;
};
// Reads the file under the document's current name, so the document must already have one on disk.
TSnapshot snapshot(TDoc& doc) {
  return {testsupport::ReadFile(doc.FileName), doc.FileName, doc.Format, doc.Modified != 0, doc.History->Count};
}
void expectUnchanged(TDoc& doc, const TSnapshot& s) {
  // Reads the name from the snapshot and not from the document, so the original file is still
  // checked if the document's name has changed.
  EXPECT_EQ(testsupport::ReadFile(s.Name), s.Bytes);
  EXPECT_EQ(doc.FileName, s.Name);
  EXPECT_EQ(doc.Format, s.Format);
  EXPECT_EQ(doc.Modified != 0, s.Modified);
  EXPECT_EQ(doc.History->Count, s.History);
}

TEST_F(SaveCommands, AWriteErrorChangesNothing) {
  const std::string file = write("keep.rtf", plainRtf);
  TDoc doc(true);
  open(doc, file);
  doc.SetModified(true);
  const TSnapshot before = snapshot(doc);
  // Answering false makes the write fail, whatever the position and size passed in.
  SaveWriteHook = [](std::int64_t, std::int32_t) { return false; };
  EXPECT_EQ(SaveCommand(doc), srNotSaved);
  EXPECT_TRUE(host.Showed("Error writing file"));
  expectUnchanged(doc, before);
  // Save As onto another name: neither file nor name changes.
  dialogAnswers = {{(dir / "elsewhere.txt").string(), dfText}};
  // The result differs from the failed save in place: srNotCreated here, srNotSaved there. This
  // text loses nothing as plain text, so no loss question comes before the write.
  EXPECT_EQ(SaveAs(doc, doc.FileName, true), srNotCreated);
  expectUnchanged(doc, before);
  EXPECT_FALSE(fs::exists(dir / "elsewhere.txt"));
  EXPECT_TRUE(leftovers().empty());
}

// Names in the order in which StoreWritingData was called, which the test compares as a whole.
std::vector<std::string> storedWritingData;

// Each successful save records the writing data under the name saved to; a
// failed one records nothing, and neither does a quiet Save As.
TEST_F(SaveCommands, SuccessfulSavesRecordTheWritingData) {
  storedWritingData.clear();
  FileServices().StoreWritingData = [](TDoc& Doc) { storedWritingData.push_back(Doc.FileName); };
  const std::string file = write("data.rtf", plainRtf);
  TDoc doc(true);
  open(doc, file);
  SaveWriteHook = [](std::int64_t, std::int32_t) { return false; };
  EXPECT_EQ(SaveCommand(doc), srNotSaved);
  EXPECT_TRUE(storedWritingData.empty());
  // The hook would fail the next save as well if it stayed set.
  SaveWriteHook = nullptr;
  EXPECT_EQ(SaveCommand(doc), srSaved);
  const std::string other = (dir / "other.rtf").string();
  dialogAnswers = {{other, dfRtf}};
  EXPECT_EQ(SaveAs(doc, doc.FileName, true), srSaved);  // quiet
  FileServices().Quiet = false;
  const std::string third = (dir / "third.rtf").string();
  dialogAnswers = {{third, dfRtf}};
  EXPECT_EQ(SaveAs(doc, doc.FileName, true), srSaved);
  // The save in place is recorded although Quiet was on, the quiet Save As to other.rtf is
  // missing, and the Save As after Quiet was turned off is there.
  EXPECT_EQ(storedWritingData, (std::vector<std::string>{file, third}));
}

// Runs Body in a child process and answers its exit code (-1 when it died).
template <class Fn>
int inChild(Fn&& Body) {
  // Limits, user ids and mounts changed by Body end with the child and never touch the test
  // program. Body reports by its exit code because failed expectations in the child are not
  // counted in the parent. _exit skips exit handlers and static destructors, and does not flush
  // output buffers copied from the parent a second time.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(Body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code, and -1 cannot be confused with one, since exit
  // codes run from 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SaveCommands, AFileSizeLimitChangesNothing) {
  // A long document whose RTF is well above the limit the child sets.
  std::string rtf = "{\\rtf1\\ansi ";
  // Each line takes 26 to 29 bytes, so 2000 of them make about 57 KB, far beyond the 4096 bytes
  // the child may write.
  for (int i = 0; i < 2000; ++i) rtf += "Line of text number " + std::to_string(i) + "\\par ";
  rtf += "}";
  const std::string file = write("big.rtf", rtf);
  const std::string original = testsupport::ReadFile(file);
  const int code = inChild([&] {
    TDoc doc(true);
    open(doc, file);
    doc.SetModified(true);
    ::signal(SIGXFSZ, SIG_IGN);
    // Set after the document is loaded, just before the save. Writing past the limit raises
    // SIGXFSZ, which ends the process by default; since it is ignored, the write returns an error
    // that the save has to handle.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::int32_t r = SaveCommand(doc);
    // Exit code 0 stands for all three conditions at once: the save failed, the document is still
    // modified and it keeps its name.
    return r == srNotSaved && doc.Modified && doc.FileName == file ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testsupport::ReadFile(file), original);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SaveCommands, AFullFileSystemChangesNothing) {
  // A small tmpfs of its own, in a mount namespace of the child, filled up
  // but for a little; the document saved over its file is larger than that.
  char pattern[] = "/tmp/quillora-full-XXXXXX";
  // mkdtemp replaces the X characters in the array itself, so the folder's path is read from
  // pattern afterwards.
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  std::string rtf = "{\\rtf1\\ansi ";
  // About 115 KB in all. That would fit into an empty file system of 256 KB, which is why the
  // child fills it up before saving.
  for (int i = 0; i < 4000; ++i) rtf += "Line of text number " + std::to_string(i) + "\\par ";
  rtf += "}";
  const std::string source = write("large.rtf", rtf);
  // Differs from the codes 1, 3, 4 and 5 used for failures below, so a machine that forbids the
  // mount skips the test and does not fail it.
  constexpr int cannotMount = 77;
  const int code = inChild([&] {
    const bool root = ::geteuid() == 0;
    // Making a mount namespace needs privileges. Root has them; another user gets them by making a
    // user namespace in the same call.
    if (::unshare(CLONE_NEWNS | (root ? 0 : CLONE_NEWUSER)) != 0) return cannotMount;
    // Makes the mounts private all the way down, so that the tmpfs mounted next does not spread to
    // the namespace of the parent.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return cannotMount;
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0) return cannotMount;
    const std::string file = (folder / "letter.rtf").string();
    // Written before the filler takes the remaining space, so the small original is complete.
    std::ofstream(file, std::ios::binary) << plainRtf;
    {
      // Filled up to the last byte.
      std::ofstream filler(folder / "filler", std::ios::binary);
      // The flush in each round passes the block on to the file system at once. When there is no
      // room left, the stream goes into a failed state and the next write ends the loop.
      const std::string block(4096, 'x');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    }
    TDoc doc(true);
    doc.EnsureFinalMark = 1;
    TDocOpeningOptions o;
    o.FileName = source;
    if (!LoadDocument(doc, o)) return 3;
    // The text was read from outside the small file system. Giving the document the small file's
    // name makes SaveCommand write the long text over it, where there is no room.
    doc.FileName = file;
    doc.Format = dfRtf;
    doc.SetModified(true);
    const std::int32_t r = SaveCommand(doc);
    if (r != srNotSaved || !doc.Modified || doc.FileName != file) return 1;
    if (testsupport::ReadFile(file) != plainRtf) return 4;
    // Beside the original and the filler nothing may remain, so a temporary file left by the
    // failed save shows up here.
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename() != "letter.rtf" && e.path().filename() != "filler") return 5;
    return 0;
  });
  // The mount existed in the child's namespace alone, so the parent removes an ordinary folder.
  // This comes before the skip so that a skipped test leaves nothing behind either.
  fs::remove_all(folder);
  if (code == cannotMount) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(code, 0);
}

TEST_F(SaveCommands, AReadOnlyFolderChangesNothing) {
  // A folder every user may enter but nobody (except root) may write to; as
  // root the save runs as an unprivileged user.
  char pattern[] = "/tmp/quillora-ro-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  ::chmod(folder.c_str(), 0755);
  const std::string file = (folder / "locked.rtf").string();
  std::ofstream(file, std::ios::binary) << plainRtf;
  ::chmod(file.c_str(), 0666);
  ::chmod(folder.c_str(), 0555);
  const int code = inChild([&] {
    // The group is changed first, because after setuid the process may no longer change it. Root
    // has to give up its rights, since folder permissions do not stop it.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
    TDoc doc(true);
    open(doc, file);
    doc.SetModified(true);
    const std::int32_t r = SaveCommand(doc);
    // The file itself is writable for everyone (0666), so it is the folder's mode 0555 that makes
    // the save fail.
    return r == srNotSaved && doc.Modified ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testsupport::ReadFile(file), plainRtf);
  ::chmod(folder.c_str(), 0755);
  // The folder is writable again by now, which an ordinary user needs for the removal below. The
  // list must hold just the original file, so no temporary one was left.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"locked.rtf"});
  fs::remove_all(folder);
}

TEST_F(SaveCommands, AFileThatCannotBeCreatedMayBeTriedAgain) {
  // The folder is missing until the user, asked, makes it (Retry), or gives up.
  for (const bool retry : {false, true}) {
    testsupport::TRecordingHost asking(retry ? mrRetry : mrCancel);
    const fs::path folder = dir / (retry ? "made" : "never");
    // Runs while the message is up, before its answer counts. With Retry the folder then exists at
    // the second attempt, which succeeds, so one message is shown in both rounds.
    asking.OnAsk = [&] {
      if (retry) fs::create_directories(folder);
    };
    SetMessageBoxHost(&asking);
    TDoc doc(true);
    open(doc, write("src.rtf", plainRtf));
    const std::string target = (folder / "out.rtf").string();
    EXPECT_EQ(WriteToFile(doc, target, 0), retry ? srSaved : srNotCreated) << retry;
    ASSERT_EQ(asking.Shown.size(), 1u) << retry;
    EXPECT_EQ(asking.Shown[0], "Cannot create file \"" + target + "\".");
    EXPECT_EQ(fs::exists(target), retry);
    EXPECT_EQ(doc.FileName, (dir / "src.rtf").string()) << "the document keeps its name";
    // The host asking lives for one round only, so the fixture's host takes over again before it
    // is destroyed.
    SetMessageBoxHost(&host);
  }
}

TEST_F(SaveCommands, ASafeCopyIsHeldOpenAndWrittenOnlyWhenItLacksChanges) {
  const std::string file = write("kept.rtf", plainRtf);
  TDoc doc(true);
  open(doc, file);
  // An unmodified document needs no copy.
  WriteSafeCopy(doc);
  EXPECT_FALSE(doc.HasSafeCopy);
  doc.SetModified(true);
  WriteSafeCopy(doc);
  ASSERT_TRUE(doc.HasSafeCopy);
  const std::string copy = doc.SafeCopyName;
  EXPECT_EQ(fs::path(copy).extension(), ".qad");
  // The copy carries the path of the document's own file in an RTF group, which ties the copy to
  // its original.
  EXPECT_NE(testsupport::ReadFile(copy).find("{\\*\\autosavedorigname " + file + "}"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(file), plainRtf) << "the document's file is not touched";
  EXPECT_TRUE(doc.Modified);
  // Held open: nobody else may take it for a copy left behind.
  DWORD err = 0;
  // Sharing is refused because the document still holds the copy open; a result below zero is the
  // failed open.
  EXPECT_LT(OpenSharedFile(copy, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, &err), 0);
  // Nothing changed since: nothing is written.
  static int writes;
  // Static, so the hook can count without capturing anything. It is set to zero here because a
  // static keeps its value when the test is repeated in one run.
  writes = 0;
  // Counts the write and answers true, so a write that did happen would go through and be seen in
  // the count.
  SaveWriteHook = [](std::int64_t, std::int32_t) { return ++writes, true; };
  WriteSafeCopy(doc);
  EXPECT_EQ(writes, 0);
  SaveWriteHook = nullptr;
  // A real save removes the copy and lets go of it.
  EXPECT_EQ(SaveCommand(doc), srSaved);
  EXPECT_FALSE(doc.HasSafeCopy);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(doc.SafeCopyHandle, 0);
}

// ---- backups ---------------------------------------------------------------------------

TEST(BackupNames, StampAndStripAreInverse) {
  // The stamp starts with a space and has two digits for each part: 2026, March 4, 9:05 gives "
  // 26-03-04 0905". It goes between the name and the extension, and the folder is dropped.
  const TDateTime t = EncodeDateTime(2026, 3, 4, 9, 5);
  EXPECT_EQ(FormatBackupStamp(t), " 26-03-04 0905");
  EXPECT_EQ(MakeBackupFileName("/docs/report.rtf", t), "report 26-03-04 0905.rtf");
  struct TCase {
    const char* Name;
    bool Stamped;
    const char* Document;
  } cases[] = {
      {"report 26-03-04 0905.rtf", true, "report.rtf"},
      {"report 26-03-04 0905 (2).rtf", true, "report.rtf"},
      {"a 26-03-04 0905 b 26-03-04 0906.txt", true, "a 26-03-04 0905 b.txt"},
      {"noext 26-03-04 0905", true, "noext"},
      {"report.rtf", false, ""},
      {"report 26-3-04 0905.rtf", false, ""},
      {"report 26-03-04 0905x.rtf", false, ""},
  };
  // Only the last stamp is removed, together with a number such as " (2)" after it. A month of one
  // digit or a letter right after the time makes the name an ordinary one.
  for (const TCase& c : cases) {
    std::string doc;
    EXPECT_EQ(StripBackupStamp(c.Name, doc), c.Stamped) << c.Name;
    if (c.Stamped) { EXPECT_EQ(doc, c.Document) << c.Name; }
  }
}

// Adds an existing, empty backup folder and turns backups on. The base SetUp must run first, since
// it sets dir and clears the flags.
class Backups : public SaveCommands {
 protected:
  fs::path backups;
  void SetUp() override {
    SaveCommands::SetUp();
    backups = dir / "backups";
    fs::create_directories(backups);
    // The base fixture cleared the flags, which means no backups; this one bit turns them on.
    Options.LoadSave.Flags = 0x0010;
  }
  // A file with a last-write time Minutes after a fixed moment.
  static void setTime(const fs::path& p, int minutes) {
    // The base is thirty days before the call, so the times lie well in the past. Two calls in one
    // test differ by their minutes plus the moment that passed between them; negative minutes are
    // earlier.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    fs::last_write_time(p, base + std::chrono::minutes(minutes));
  }
  // Includes subfolders. is_regular_file follows links, so a link to a file is counted as well.
  // Sorting makes positions in the list predictable.
  std::vector<std::string> backupNames() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(backups))
      if (e.is_regular_file()) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Backups, AreMadeOnlyWhenTheLastOneIsOldEnough) {
  Options.LoadSave.Backup_MinDiff = 2;  // 5 minutes
  Options.LoadSave.Backup_MaxFiles = 9;
  const std::string file = write("doc.rtf", "v1");
  TDoc doc(true);
  setTime(file, 0);
  ASSERT_TRUE(CreateBackup(doc, file, file));
  ASSERT_EQ(backupNames().size(), 1u);
  // The content is written before the time is set, because writing renews the last-write time.
  write("doc.rtf", "v2");
  setTime(file, 3);  // three minutes later: none
  // True means that the save may go on, not that a backup was made: here it returns true and the
  // count stays at one.
  ASSERT_TRUE(CreateBackup(doc, file, file));
  EXPECT_EQ(backupNames().size(), 1u);
  setTime(file, 6);
  ASSERT_TRUE(CreateBackup(doc, file, file));
  EXPECT_EQ(backupNames().size(), 2u);
}

TEST_F(Backups, KeepTheirNumberAndLeaveForeignFilesAndLinksAlone) {
  Options.LoadSave.Backup_MinDiff = 0;
  Options.LoadSave.Backup_MaxFiles = 1;  // two kept
  const std::string file = write("doc.rtf", "current");
  std::ofstream(backups / "doc 26-01-01 1000.rtf") << "oldest";
  std::ofstream(backups / "doc 26-01-02 1000.rtf") << "older";
  std::ofstream(backups / "notes.txt") << "mine";
  const fs::path outside = dir / "outside 26-01-01 0900.rtf";
  std::ofstream(outside) << "outside";
  // The link's name looks like an old backup of doc.rtf. The cleanup must remove neither the link
  // nor the file it points to.
  fs::create_symlink(outside, backups / "doc 26-01-01 0900.rtf");
  // The two old backups lie ten and five hours before the current file. With two kept, the new
  // backup and the one at -300 stay and the one at -600 goes.
  setTime(backups / "doc 26-01-01 1000.rtf", -600);
  setTime(backups / "doc 26-01-02 1000.rtf", -300);
  setTime(file, 0);
  TDoc doc(true);
  ASSERT_TRUE(CreateBackup(doc, file, file));
  const std::vector<std::string> names = backupNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "doc 26-01-01 1000.rtf"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "doc 26-01-02 1000.rtf"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "notes.txt"), 1);
  EXPECT_TRUE(fs::is_symlink(backups / "doc 26-01-01 0900.rtf"));
  EXPECT_EQ(testsupport::ReadFile(outside), "outside");
  EXPECT_EQ(names.size(), 4u);  // the new backup, the newer old one, notes.txt and the link
}

TEST_F(Backups, TwoDocumentsOfOneNameWithinAMinuteKeepBothBackups) {
  Options.LoadSave.Backup_MaxFiles = 9;
  fs::create_directories(dir / "x");
  fs::create_directories(dir / "y");
  const std::string a = write("x/same.rtf", "from x"), b = write("y/same.rtf", "from y");
  setTime(a, 0);
  setTime(b, 0);
  TDoc doc(true);
  doc.BackupForced = 1;
  ASSERT_TRUE(CreateBackup(doc, a, a));
  ASSERT_TRUE(CreateBackup(doc, b, b));
  ASSERT_TRUE(CreateBackup(doc, b, b));  // the same content again: no third
  const std::vector<std::string> names = backupNames();
  ASSERT_EQ(names.size(), 2u);
  // In sorted order the numbered name comes first, because the space before "(2)" sorts before the
  // dot of the extension.
  EXPECT_NE(names[0].find(" (2).rtf"), std::string::npos);
}

TEST_F(Backups, NoToTheSizeLimitRaisesItUntilItCovers) {
  Options.LoadSave.Backup_MaxFiles = 9;
  Options.LoadSave.Backup_MaxAmount = 4;
  // Six megabytes fill a limit of 6 exactly, so the five bytes of doc.rtf need one step more and
  // the limit ends at 7.
  const std::string big(6 * 1048576, 'x');
  std::ofstream(backups / "old 26-01-01 1000.rtf") << big;
  const std::string file = write("doc.rtf", "small");
  TDoc doc(true);
  host.Answers = {mrNo};
  ASSERT_TRUE(CreateBackup(doc, file, file));
  EXPECT_TRUE(host.Showed("size limit"));
  // 4 -> 5 -> 6 -> 7 (the file's size must fit as well).
  EXPECT_EQ(Options.LoadSave.Backup_MaxAmount, 7);
  // Yes deletes the oldest backups; Cancel stops the save.
  Options.LoadSave.Backup_MaxAmount = 4;
  doc.BackupForced = 1;
  host.Answers = {mrCancel};
  // False tells the caller to stop. The limit was put back to 4 beforehand so that the question
  // comes up again.
  EXPECT_FALSE(CreateBackup(doc, file, file));
  host.Answers = {mrYes};
  doc.BackupForced = 1;
  ASSERT_TRUE(CreateBackup(doc, file, file));
  EXPECT_FALSE(fs::exists(backups / "old 26-01-01 1000.rtf"));
}

TEST_F(Backups, ASaveBacksUpTheOldVersion) {
  Options.LoadSave.Backup_MaxFiles = 9;
  const std::string file = write("kept.rtf", plainRtf);
  TDoc doc(true);
  open(doc, file);
  doc.SetModified(true);
  EXPECT_EQ(SaveCommand(doc), srSaved);
  const std::vector<std::string> names = backupNames();
  ASSERT_EQ(names.size(), 1u);
  // Equal byte for byte to the original, so the backup is the file as it was before the save and
  // not the document written again.
  EXPECT_EQ(testsupport::ReadFile(backups / names[0]), plainRtf);
}

TEST_F(Backups, SaveToBackupsFilesTheTextAsItIsNowWhateverTheOptions) {
  Options.LoadSave.Flags = 0;  // backups off
  Options.LoadSave.Backup_MaxFiles = 9;
  const std::string file = write("kept.rtf", plainRtf);
  TDoc doc(true);
  open(doc, file);
  doc.SetModified(true);
  // The file changes on disk: the backup holds the document's text, not the file's.
  write("kept.rtf", "{\\rtf1 On disk\\par}");
  ASSERT_TRUE(SaveToBackups(doc));
  std::vector<std::string> names = backupNames();
  ASSERT_EQ(names.size(), 1u);
  std::string stripped;
  ASSERT_TRUE(StripBackupStamp(names[0], stripped));
  EXPECT_EQ(stripped, "kept.rtf");
  // "One" occurs in the document's text but not in "On disk", so finding it proves where the
  // backup came from.
  EXPECT_NE(testsupport::ReadFile(backups / names[0]).find("One"), std::string::npos);
  // The document and its file are as they were.
  EXPECT_EQ(testsupport::ReadFile(file), "{\\rtf1 On disk\\par}");
  EXPECT_EQ(doc.FileName, file);
  EXPECT_TRUE(doc.Modified);
  EXPECT_FALSE(doc.BackupForced);

  // A document of a format that is not written is backed up as RTF.
  fs::remove_all(backups);
  fs::create_directories(backups);
  doc.FileName = (dir / "report.odt").string();
  doc.Format = dfOdt;
  ASSERT_TRUE(SaveToBackups(doc));
  names = backupNames();
  ASSERT_EQ(names.size(), 1u);
  ASSERT_TRUE(StripBackupStamp(names[0], stripped));
  EXPECT_EQ(stripped, "report.rtf");
  EXPECT_EQ(testsupport::ReadFile(backups / names[0]).substr(0, 5), "{\\rtf");
  EXPECT_EQ(doc.Format, dfOdt);
}

}  // namespace

// ---- selections and picture names ------------------------------------------------------

TEST(PictureNames, TemplatesTakeTheNumberAndExtensionLiterally) {
  // The first %s takes the number, filled with zeros to the given digits, and the second takes the
  // extension. A number with more digits than asked for, such as 12345 at three, is not cut.
  EXPECT_EQ(ExpandPictureTemplate("Picture%s.%s", 7, 3, "png"), "Picture007.png");
  EXPECT_EQ(ExpandPictureTemplate("Pic%s.%s", 12345, 3, "bmp"), "Pic12345.bmp");
  // Nothing else is a placeholder: "%" and "%d" stay as they are.
  EXPECT_EQ(ExpandPictureTemplate("100% %d x%s.%s", 1, 1, "jpg"), "100% %d x1.jpg");
  EXPECT_EQ(ExpandPictureTemplate("plain", 1, 1, "jpg"), "plain");
}

TEST(PictureNames, AChosenNameSetsTheNumberingThatFollows) {
  struct TCase {
    const char* Chosen;
    bool Asked, OneObject;
    const char* Template;
    std::int32_t Index, Digits;
  } cases[] = {
      {"/p/Holiday07.png", true, false, "Holiday%s.%s", 8, 2},
      {"/p/Holiday07.png", false, false, "Holiday%s.%s", 8, 2},
      {"/p/Holiday.png", true, true, "Picture%s.%s", 6, 3},      // one picture asked: the default template
      {"/p/Holiday.png", true, false, "Holiday%s.%s", 2, 3},     // several asked: from 1 again
      {"/p/Holiday.png", false, false, "Holiday%s.%s", 6, 3},    // not asked: the number goes on
      {"/p/99999999999.png", true, false, "Picture%s.%s", 2, 3}, // too large to be a number
      {"/p/Pic2147483647.png", true, false, "Pic%s.%s", 1, 10},  // the largest comes back to 1
      {"/p/100% 5.png", true, false, "100% %s.%s", 6, 1},
  };
  for (const TCase& c : cases) {
    TPictureNaming n;
    // Starting at 5 tells the outcomes apart: numbering that goes on gives 6, and numbering that
    // starts again from the chosen file gives 2.
    n.Index = 5;
    LearnPictureName(n, c.Chosen, c.Asked, c.OneObject);
    EXPECT_EQ(n.Template, c.Template) << c.Chosen;
    EXPECT_EQ(n.Index, c.Index) << c.Chosen;
    EXPECT_EQ(n.Digits, c.Digits) << c.Chosen;
  }
}

TEST_F(SaveCommands, FirstFreeNumberedNameSkipsExistingFiles) {
  write("Clip 1.rtf", "");
  write("Clip 2.rtf", "");
  // Counting starts at 1; the first two names are taken, so the third is free. In the second
  // template just "%d" is replaced, and the percent sign followed by a space stays.
  EXPECT_EQ(FirstFreeNumberedName((dir / "Clip %d.rtf").string()), (dir / "Clip 3.rtf").string());
  EXPECT_EQ(FirstFreeNumberedName((dir / "50% %d.rtf").string()), (dir / "50% 1.rtf").string());
}

TEST_F(SaveCommands, SaveSelectionAsWritesThePartAndLeavesTheDocument) {
  const std::string file = write("whole.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First part.\\par Second part! More\\par}");
  TDoc doc(true);
  open(doc, file);
  // The braces set everything to zero, so the selection starts at offset 0 of the second
  // paragraph.
  TFragment second{};
  second.StartPos.Par = 1;
  second.EndPos.Par = 1;
  // The end offset is the first position not selected: the twelve characters fill offsets 0 to 11.
  second.EndPos.Offset = 12;  // "Second part!"
  doc.Selection->SetCount(1);
  *doc.Selection->GetItem(0) = second;
  // A title different from the one the selection gets, so a title left over in the document after
  // the save would be noticed.
  doc.Props.Title = u"Whole";
  // Text is proposed and RTF is chosen, so the test sees both the proposal and the choice that
  // replaces it.
  Options.Internal.SaveSelAs_DefDocFmt = dfText;
  const std::string part = (dir / "part.rtf").string();
  dialogAnswers = {{part, dfRtf}};
  SaveSelectionAs(doc);
  ASSERT_EQ(dialogRequests.size(), 1u);
  EXPECT_EQ(dialogRequests[0].Title, "Save Selection As");
  EXPECT_EQ(dialogRequests[0].Format, dfText);
  EXPECT_EQ(fs::path(dialogRequests[0].FileName).extension(), ".txt") << dialogRequests[0].FileName;
  EXPECT_EQ(Options.Internal.SaveSelAs_DefDocFmt, dfRtf) << "the format chosen is proposed next time";
  // The document is as it was.
  EXPECT_EQ(doc.FileName, file);
  EXPECT_FALSE(doc.Modified);
  EXPECT_EQ(doc.Props.Title, u"Whole");
  // The file holds the selection, titled by its sentence.
  TDoc written(true);
  open(written, part);
  EXPECT_EQ(text(written), "Second part!\x02|");
  // The title ends before the exclamation mark, although the saved text includes it.
  EXPECT_EQ(written.Props.Title, u"Second part");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SaveCommands, PictureFilesOfEveryKindFromAPngPicture) {
  // The program registers its picture formats at start-up; this test runs alone.
  EnsurePictureCodecs();
  // A 4 x 3 red PNG picture in a document.
  TPNGImage source;
  source.SetSize(4, 3);
  source.GetCanvas()->Brush->WriteColor(0x0000FF);
  // The right and bottom edges of a RECT are not filled, so 4 and 3 cover the whole picture.
  source.GetCanvas()->FillRect(RECT{0, 0, 4, 3});
  std::ostringstream encoded;
  source.SaveToStream(encoded);
  const std::string png = encoded.str();
  TDoc doc(true);
  auto* picture = new TDocPicture(&doc);
  picture->Params = std::make_unique<TDocObjFormatParams>();
  picture->Params->Width = 60;
  picture->Params->Height = 45;
  picture->Params->ScaleX = picture->Params->ScaleY = 100;
  picture->Image = std::make_unique<TDocObjectImage>(picture);
  picture->Image->ImageKind = ikPng;
  picture->Image->StoreData("", reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  AttachObject(doc, picture);
  struct TCase {
    std::int32_t Kind;
    std::string Start;  // the file's signature
    // Where the signature starts. It is the beginning of the file except for EMF, where two 4-byte
    // fields and two 16-byte rectangles come first: 8 + 32 = 40.
    std::size_t At;
  } cases[] = {{pkBmp, "BM", 0},         {pkEmf, " EMF", 40},        {pkWmf, "\xD7\xCD\xC6\x9A", 0},
               {pkJpeg, "\xFF\xD8", 0},  {pkGif, "GIF8", 0},         {pkPng, png.substr(0, 8), 0},
               {pkTiff, "II*", 0}};
  for (const TCase& c : cases) {
    const std::string file = (dir / ("picture." + std::string(PictureKindExtensions[c.Kind]))).string();
    ASSERT_TRUE(WritePictureFile(*picture->Image, file, c.Kind)) << c.Kind;
    const std::string bytes = testsupport::ReadFile(file);
    // There must be more than the signature, and the check also keeps substr from throwing on a
    // file that is too short.
    ASSERT_GT(bytes.size(), c.At + c.Start.size()) << c.Kind;
    EXPECT_EQ(bytes.substr(c.At, c.Start.size()), c.Start) << c.Kind;
  }
  // A PNG picture saved as PNG is its own bytes.
  EXPECT_EQ(testsupport::ReadFile((dir / "picture.png").string()), png);
  EXPECT_TRUE(leftovers().empty());
}
