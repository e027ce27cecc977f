/*
 * Exercises the file layer against real files in temporary folders: atomic writes, whole-file
 * reads, share modes, temporary names, drive types, special folders and the trash. Failures are
 * provoked for real, for instance by a lowered file-size limit or a conflicting second open, and
 * then checked through the Win32 error code handed back. Drive detection runs mostly on a mount
 * table given as text and a made-up sysfs tree, so those results do not depend on the machine.
 * Tests that write into the user's configuration or data folders remove what they wrote, because
 * later lookups would otherwise see it.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Files.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, since ofstream does not. The unnamed stream is closed at the
// end of its statement, so the data is on hand when the function returns.
void WriteText(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

// Runs Body with a file-size limit, so that writes beyond Limit bytes fail.
template <typename Body>
void WithFileSizeLimit(rlim_t limit, Body body) {
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  // Passing the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
  // write fail with an error instead. It is therefore ignored before the limit drops and restored
  // after the limit is lifted.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Just the soft limit is lowered. The hard limit stays, because an unprivileged process could
  // not raise it again afterwards.
  small.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &small);
  // Body must return normally, since the restoring calls below run after it.
  body();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
}

}  // namespace

TEST(AtomicWrite, ReplacesOrLeavesTheOldFile) {
  const fs::path dir = testsupport::TempDir("atomic");
  const std::string path = (dir / "a.txt").string();
  // Starts as a nonzero value, so the ERROR_SUCCESS check proves that the call wrote it.
  DWORD error = 1;
  ASSERT_TRUE(WriteFileAtomically(path, "first", &error, nullptr, 0600));
  EXPECT_EQ(error, ERROR_SUCCESS);
  EXPECT_EQ(testsupport::ReadFile(path), "first");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteFileAtomically(path, "second"));  // the default mode does not widen the old one
  EXPECT_EQ(testsupport::ReadFile(path), "second");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A write that fails half-way (the disk "fills") keeps the old content and no stray file.
  std::string message;
  // 100000 bytes against a limit of 4096 makes the write fail after part of the data could already
  // have been written.
  WithFileSizeLimit(4096, [&] {
    EXPECT_FALSE(WriteFileAtomically(path, std::string(100000, 'x'), &error, &message));
  });
  EXPECT_EQ(error, ERROR_DISK_FULL);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(testsupport::ReadFile(path), "second");
  // One entry, a.txt itself, shows that the failed write left no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // A link stays a link; the file it points to gets the data.
  fs::create_symlink(dir / "a.txt", dir / "link.txt");
  ASSERT_TRUE(WriteFileAtomically((dir / "link.txt").string(), "through the link"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(testsupport::ReadFile(path), "through the link");
  fs::remove(dir / "link.txt");
  // A folder that does not exist.
  EXPECT_FALSE(WriteFileAtomically((dir / "missing" / "b").string(), "x", &error));
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST(ReadWholeFile, LimitsAndErrors) {
  const fs::path dir = testsupport::TempDir("readwhole");
  WriteText(dir / "f", std::string(1000, 'a'));
  std::string data;
  DWORD error = 0;
  EXPECT_TRUE(ReadWholeFile((dir / "f").string(), data, &error));
  EXPECT_EQ(data.size(), 1000u);
  // A limit of 999 is one byte below the file's 1000, so the read is refused instead of cut short.
  EXPECT_FALSE(ReadWholeFile((dir / "f").string(), data, &error, 999));
  EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(ReadWholeFile((dir / "nope").string(), data, &error));
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(ReadWholeFile(dir.string(), data, &error));
}

// An open succeeds when the first open's share mode allows the second's access and the second's
// share mode allows the first's access. Both opens come from this process, so conflicts must be
// seen between two opens, not just between processes.
TEST(ShareModes, ConflictsAreSharingViolations) {
  const fs::path dir = testsupport::TempDir("share");
  const std::string path = (dir / "doc.rtf").string();
  WriteText(path, "data");
  struct Case {
    DWORD access1, share1, access2, share2;
    bool secondOpens;
  };
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  // The check runs both ways. In the fifth row the first open shares everything, yet the second
  // fails because it denies writing while the first already has write access.
  const Case cases[] = {
      {R, SR | SW, R, SR | SW, true},
      {R, SR, R, SR, true},          // both deny writing, neither writes
      {R, SR, R | W, SR | SW, false},  // the first denies writing
      {R | W, SR, R, SR | SW, true},   // denying writing does not stop a reader
      {R | W, SR | SW, R, SR, false},  // a reader that denies writing to a writer
      {R | W, SR | SW, R | W, SR | SW, true},
      {R, 0, R, SR | SW, false},      // exclusive
      {W, SR, R, SR | SW, true},
      {W, SR, W, SR | SW, false},
      {W, SR | SW, R, SR, false},
  };
  for (const auto& c : cases) {
    DWORD error = 0;
    int a = OpenSharedFile(path, c.access1, c.share1, OPEN_EXISTING, &error);
    ASSERT_GE(a, 0);
    int b = OpenSharedFile(path, c.access2, c.share2, OPEN_EXISTING, &error);
    EXPECT_EQ(b >= 0, c.secondOpens) << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
    if (b < 0) {
      EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
    }
    // In the refused cases b is negative here, so CloseSharedFile is also called with a failed
    // result.
    CloseSharedFile(b);
    CloseSharedFile(a);
  }
  // Closing releases the locks.
  int a = OpenSharedFile(path, R, 0, OPEN_EXISTING, nullptr);
  CloseSharedFile(a);
  // Share mode 0 excludes other opens, so this one succeeds only if closing a gave up its claim.
  int b = OpenSharedFile(path, R | W, 0, OPEN_EXISTING, nullptr);
  EXPECT_GE(b, 0);
  CloseSharedFile(b);
  DWORD error = 0;
  EXPECT_LT(OpenSharedFile(path, R, SR, CREATE_NEW, &error), 0);
  EXPECT_EQ(error, ERROR_FILE_EXISTS);
  // CREATE_ALWAYS opens the existing file and empties it, hence the size of 0 below, whereas
  // CREATE_NEW refused it above.
  int c = OpenSharedFile(path, R | W, SR, CREATE_ALWAYS, &error);
  ASSERT_GE(c, 0);
  CloseSharedFile(c);
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(TempFiles, PrivateFolderAndUniqueNames) {
  const std::string folder = GetPrivateTempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask drops the file-type bits and leaves the permissions: access for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string a = CreateUniqueFile(folder, "~Qul", ".tmp");
  // Same prefix and suffix as before, so the name in between has to differ.
  std::string b = CreateUniqueFile(folder, "~Qul", ".tmp");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(fs::exists(a));
  EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
  std::string d = CreateUniqueFolder(folder, "~Qul");
  EXPECT_TRUE(fs::is_directory(d));
  fs::remove(a);
  fs::remove(b);
  fs::remove(d);
}

TEST(Drives, MountTableAndDeviceTypes) {
  const std::string table =
      "/dev/nvme0n1p2 / ext4 rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "/dev/sdb1 /media/u/MY\\040STICK vfat rw 0 0\n"
      "/dev/sdc1 /media/u/disk ext4 rw 0 0\n"
      "/dev/sr0 /media/u/cd iso9660 ro 0 0\n"
      "server:/x /net/x nfs4 rw 0 0\n"
      "garbage\n";
  auto mounts = ParseMountTable(table);
  // Seven lines give six mounts, as "garbage" lacks the fields of an entry. The checks below index
  // into this list, so a wrong count ends the test here.
  ASSERT_EQ(mounts.size(), 6u);
  // The table writes a space as the octal escape \040, which the parser must decode.
  EXPECT_EQ(mounts[2].MountPoint, "/media/u/MY STICK");
  EXPECT_EQ(FindMountOf(mounts, "/media/u/MY STICK/a.rtf")->Device, "/dev/sdb1");
  // A mount point matches whole path components: "MY STICK" is a textual prefix of "MY STICKER"
  // but not its parent, so the root mount is found.
  EXPECT_EQ(FindMountOf(mounts, "/media/u/MY STICKER")->MountPoint, "/");
  EXPECT_EQ(FindMountOf(mounts, "/tmp")->FsType, "tmpfs");

  // A sysfs tree: sdb has removable media, sdc is a fixed disk on USB, the system disk is not.
  const fs::path sys = testsupport::TempDir("sysblock");
  const fs::path devices = sys / "devices";
  // sdc reports removable 0 but sits below a usb2 folder, so it is a fixed drive on an external
  // bus. sdb is the reverse: removable 1 on an ATA path.
  WriteText(devices / "pci0/usb2/2-1/host6/block/sdc/removable", "0\n");
  fs::create_directories(devices / "pci0/usb2/2-1/host6/block/sdc/sdc1");
  WriteText(devices / "pci0/ata1/block/sdb/removable", "1\n");
  fs::create_directories(devices / "pci0/ata1/block/sdb/sdb1");
  WriteText(devices / "pci0/nvme/block/nvme0n1/removable", "0\n");
  fs::create_directories(devices / "pci0/nvme/block/nvme0n1/nvme0n1p2");
  fs::create_directory(sys / "block");
  // As in the real sysfs, the block entries are links into the device tree; the bus shows up only
  // in the path they resolve to.
  fs::create_directory_symlink(devices / "pci0/usb2/2-1/host6/block/sdc", sys / "block/sdc");
  fs::create_directory_symlink(devices / "pci0/ata1/block/sdb", sys / "block/sdb");
  fs::create_directory_symlink(devices / "pci0/nvme/block/nvme0n1", sys / "block/nvme0n1");
  const std::string sb = (sys / "block").string();
  // Both arrays follow the order of the mount table, so a new line there needs an entry in each.
  const UINT expected[] = {DRIVE_FIXED, DRIVE_RAMDISK, DRIVE_REMOVABLE, DRIVE_FIXED, DRIVE_CDROM, DRIVE_REMOTE};
  const bool external[] = {false, false, false, true, false, false};
  for (size_t i = 0; i < mounts.size(); ++i) {
    EXPECT_EQ(DriveTypeOfMount(mounts[i], sb), expected[i]) << i;
    EXPECT_EQ(IsMountOnExternalBus(mounts[i], sb), external[i]) << i;
  }

  EXPECT_EQ(GetDriveTypeOf("/no/such/path"), DRIVE_NO_ROOT_DIR);
  EXPECT_NE(GetDriveTypeOf("/"), DRIVE_NO_ROOT_DIR);
  std::uint64_t freeBytes = 0, total = 0;
  std::uint32_t cluster = 0;
  // The real root file system is queried here, so the checks ask for nonzero values instead of
  // exact ones.
  ASSERT_TRUE(GetDiskFreeSpaceOf("/", freeBytes, total, cluster));
  EXPECT_GT(total, 0u);
  EXPECT_GT(cluster, 0u);
}

TEST(SpecialFolders, FollowXdg) {
  const std::string config = XdgConfigHome();
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), config);
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA), XdgDataHome());
  // Covers a comment line, a path with $HOME to expand and an absolute path. Templates is not
  // listed, so its lookup falls back to a folder under the home folder.
  WriteText(fs::path(config) / "user-dirs.dirs",
            "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_DESKTOP_DIR=\"/abs/Desk\"\n");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_PERSONAL), HomeFolder() + "/Papers");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY), "/abs/Desk");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_TEMPLATES), HomeFolder() + "/Templates");
  fs::remove(fs::path(config) / "user-dirs.dirs");
  // With the file gone the documents folder becomes the home folder itself, which also shows that
  // the earlier answer was not kept.
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_PERSONAL), HomeFolder());
  EXPECT_EQ(GetSpecialFolderPath(0x77), "");
}

TEST(Trash, MovesWithInfoRecord) {
  const fs::path dir = testsupport::TempDir("trash");
  WriteText(dir / "old letter.rtf", "x");
  WriteText(dir / "sub/old letter.rtf", "y");
  DWORD error = 0;
  ASSERT_TRUE(MoveToTrash((dir / "old letter.rtf").string(), &error));
  ASSERT_TRUE(MoveToTrash((dir / "sub/old letter.rtf").string(), &error));
  EXPECT_FALSE(fs::exists(dir / "old letter.rtf"));
  const fs::path trash = fs::path(XdgDataHome()) / "Trash";
  // Both files have the same name, so the second gets ".1" after its full name rather than
  // replacing the first.
  EXPECT_EQ(testsupport::ReadFile(trash / "files/old letter.rtf.1"), "y");
  std::string info = testsupport::ReadFile(trash / "info/old letter.rtf.trashinfo");
  EXPECT_NE(info.find("[Trash Info]\nPath="), std::string::npos);
  // The path is percent-encoded in the record, a space becoming %20. Just its end is compared,
  // since the temporary folder in front varies.
  EXPECT_NE(info.find("old%20letter.rtf\nDeletionDate="), std::string::npos);
  EXPECT_FALSE(MoveToTrash((dir / "gone").string(), &error));
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  // Leftovers would take the plain name on the next run and shift the expected ".1".
  fs::remove_all(trash);
}
