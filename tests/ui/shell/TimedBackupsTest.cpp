// Timed backups of the started program on the fake clock: a modified
// document is backed up once its interval has passed (its file on disk
// first), not again until it changes, never as an empty Didora Vozo, and a
// failed write waits for the next interval.
#include <filesystem>
#include <fstream>

#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "files/Backups.h"
#include "files/DocFormats.h"
#include "platform/system/SystemTime.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/clipboard/ClipboardServices.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/passes/Passes.h"
#include "ui/shell/passes/Timers.h"

namespace fs = std::filesystem;

namespace {

void typeText(TDoc& Doc, const char* Text) {
  TMemory text;
  text.AppendString(Text);
  std::uint16_t flags = 0;
  Doc.PerformOperation(okInputText, {&text, &flags});
}

struct TBackupOptions {
  TLoadSaveOptions Saved = Options.LoadSave;
  std::string SavedFolder = OptionsHolder().BackupFolder;
  ~TBackupOptions() {
    Options.LoadSave = Saved;
    OptionsHolder().BackupFolder = SavedFolder;
  }
};

}  // namespace

TEST_F(ShellTest, TimedBackupsFollowTheIntervalAndTheChanges) {
  TBackupOptions guard;
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  const fs::path dir = testsupport::TempDir("timedbackups");
  const fs::path folder = dir / "backups";
  OptionsHolder().BackupFolder = folder.string();
  Options.LoadSave.Flags |= 0x10;
  Options.LoadSave.Backup_MinDiff = 2;  // 5 minutes
  const fs::path file = dir / "notes.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi Notes on disk\\par}";
  StartFakeClock(1700000000000, 1000000);
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  TDoc* doc = GetActiveDoc();
  TMainForm* main = GetMainForm();
  ASSERT_TRUE(doc && main);
  auto count = [&] { return ListBackups(folder.string() + "/").size(); };
  auto tick = [&](std::uint64_t Ms) {
    AdvanceFakeClock(Ms);
    MainWindowTimer(*main, HousekeepingTimer);
  };

  tick(100);  // the document is seen
  typeText(*doc, "Edited ");
  ASSERT_TRUE(doc->Modified);
  tick(5 * 60000 - 1000);
  EXPECT_EQ(count(), 0u) << "the interval has not passed";
  tick(2000);
  // The file on disk first, then the document as it is now.
  ASSERT_EQ(count(), 2u);
  bool edited = false, onDisk = false;
  for (const TBackupFile& f : ListBackups(folder.string() + "/")) {
    std::ifstream in(f.Path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    edited = edited || text.find("Edited Notes") != std::string::npos;
    onDisk = onDisk || text.find("Notes on disk") != std::string::npos;
  }
  EXPECT_TRUE(edited);
  EXPECT_TRUE(onDisk);

  // Unchanged since: nothing more, however long.
  tick(60 * 60000);
  EXPECT_EQ(count(), 2u);
  // Changed again: one more after the interval (the file on disk is older
  // than its backup).
  typeText(*doc, "Again ");
  tick(5 * 60000 + 1000);
  EXPECT_EQ(count(), 3u);

  // A write that fails waits for the next interval.
  const fs::path blocked = dir / "blocked";
  std::ofstream(blocked) << "a file where the folder would be";
  OptionsHolder().BackupFolder = (blocked / "backups").string();
  typeText(*doc, "Third ");
  Host.Shown.clear();
  tick(5 * 60000 + 1000);
  EXPECT_EQ(Host.Shown.size(), 1u) << "the folder cannot be made, said once";
  OptionsHolder().BackupFolder = folder.string();
  tick(60000);
  EXPECT_EQ(count(), 3u) << "no retry before the interval";
  tick(5 * 60000);
  EXPECT_EQ(count(), 4u);

  // The Didora Vozo, shown and modified but empty, gets none.
  TDoc* bank = ClippyBankDocument(true);
  ASSERT_NE(bank, nullptr);
  CommandManager().Execute(6400);
  Pump();
  ASSERT_GE(GetDocDispatcher()->IndexOf(bank), 0);
  bank->SetModified(true);
  ASSERT_TRUE(PassHooks().IsEmptyClippyBank && PassHooks().IsEmptyClippyBank(bank));
  tick(100);
  tick(60 * 60000);
  EXPECT_EQ(count(), 4u);
  typeText(*bank, "Collected");
  EXPECT_FALSE(PassHooks().IsEmptyClippyBank(bank));
  StopFakeClock();
}
