#pragma once
// File services in place of the system's: UTF-8 paths throughout, share modes
// as advisory locks between processes, atomic saving, a private temporary
// folder, the user's special folders, drive types and free space, and the
// desktop's trash.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/system/Errors.h"

// ---- opening with share modes ------------------------------------------------
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// Opens a file as the system's CreateFile does and returns its descriptor, or -1
// with Error set. What a share mode denies is held as an open-file-description
// lock (F_OFD_SETLK), so a second opener, in this process or another, whose
// access or share mode conflicts fails with ERROR_SHARING_VIOLATION ("file in
// use"). The locks end with the descriptor (close it with CloseSharedFile).
int OpenSharedFile(const std::string& Path, DWORD Access, DWORD ShareMode, DWORD Disposition, DWORD* Error);
void CloseSharedFile(int Fd);

// ---- whole files ----------------------------------------------------------------
// Reads a whole file (at most MaxSize bytes: larger files fail with
// ERROR_NOT_ENOUGH_MEMORY). False with Error set on failure.
bool ReadWholeFile(const std::string& Path, std::string& Data, DWORD* Error = nullptr,
                   std::uint64_t MaxSize = std::uint64_t(1) << 31);

// Replaces a file without ever leaving it half written: the data goes to a new
// temporary file in the same folder, is flushed to the disk, and the temporary
// file is renamed over the old one. On any failure the old file is untouched,
// the temporary file is removed and false is returned with Error set (and
// Message a readable reason). A replaced file keeps its permissions; a new one
// gets Mode (0600 for settings). A link is followed: its target is replaced.
bool WriteFileAtomically(const std::string& Path, std::string_view Data, DWORD* Error = nullptr,
                         std::string* Message = nullptr, unsigned Mode = 0644);

// Creates a folder and its missing parents with Mode. True when it exists afterwards.
bool CreateFolderPath(const std::string& Path, unsigned Mode = 0755);

// ---- temporary files -------------------------------------------------------------
// The user's private temporary folder, with a trailing "/": $XDG_CACHE_HOME/
// quillora/temp (~/.cache when unset), created with mode 0700 and refused when
// it is a symbolic link or belongs to another user; /tmp/quillora-<uid> (made
// the same way) when that fails. Empty when no private folder can be made.
std::string GetPrivateTempFolder();

// Creates a new, empty file Folder + Prefix + <unique> + Suffix atomically
// (mkstemps; never a name that exists) with mode 0600; returns its path, or ""
// on failure. The descriptor is closed unless Fd is given.
std::string CreateUniqueFile(const std::string& Folder, const std::string& Prefix, const std::string& Suffix,
                             int* Fd = nullptr);
// Creates a new folder Folder + Prefix + <unique> (mkdtemp, mode 0700); "" on failure.
std::string CreateUniqueFolder(const std::string& Folder, const std::string& Prefix);

// ---- special folders --------------------------------------------------------------
constexpr int CSIDL_PERSONAL = 0x0005;           // documents
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_FONTS = 0x0014;
constexpr int CSIDL_TEMPLATES = 0x0015;
constexpr int CSIDL_APPDATA = 0x001A;            // $XDG_CONFIG_HOME
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;      // $XDG_DATA_HOME
constexpr int CSIDL_COMMON_APPDATA = 0x0023;     // the first of $XDG_DATA_DIRS
constexpr int CSIDL_PROFILE = 0x0028;            // $HOME
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// The folder of an identifier from the XDG base and user directories (user-dirs.dirs
// for documents, desktop and templates), without a trailing "/"; created when
// the identifier carries CSIDL_FLAG_CREATE. "" for an unknown identifier.
std::string GetSpecialFolderPath(int Csidl);
// The user's download folder (XDG_DOWNLOAD_DIR of user-dirs.dirs, else
// ~/Downloads), created when missing; no trailing "/".
std::string GetDownloadFolderPath();

// ---- drives ------------------------------------------------------------------------
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

struct TMountEntry {
  std::string Device;      // "/dev/sdb1"
  std::string MountPoint;  // "/media/user/STICK"
  std::string FsType;      // "vfat"
};

// The entries of a mount table in the format of /proc/self/mounts (octal escapes decoded).
std::vector<TMountEntry> ParseMountTable(std::string_view Text);
// The entry whose mount point is the longest prefix of an absolute path.
const TMountEntry* FindMountOf(const std::vector<TMountEntry>& Mounts, const std::string& Path);

// The "drive" of a path is the file system it lies on. The type comes from the
// file system (network, optical, memory) and, for a block device, from
// SysBlock (normally /sys/block): a disk with removable media is
// DRIVE_REMOVABLE, other disks DRIVE_FIXED.
UINT DriveTypeOfMount(const TMountEntry& Mount, const std::string& SysBlock = "/sys/block");
// True when the file system's disk hangs on a USB or FireWire bus (so a
// "fixed" disk that can still be carried away).
bool IsMountOnExternalBus(const TMountEntry& Mount, const std::string& SysBlock = "/sys/block");
// The mount point of the path's file system ("" when unknown) and its type, from
// /proc/self/mounts; DRIVE_NO_ROOT_DIR for a path that does not exist.
std::string GetMountPointOf(const std::string& Path);
UINT GetDriveTypeOf(const std::string& Path);

// Free and total bytes and the block size of the path's file system.
bool GetDiskFreeSpaceOf(const std::string& Path, std::uint64_t& FreeBytes, std::uint64_t& TotalBytes,
                        std::uint32_t& ClusterSize);

// ---- file addresses ----------------------------------------------------------------------
// A local path as a "file://" address (bytes other than letters, digits and
// "/-_.~" percent-encoded), and the path of a "file:///..." or
// "file://localhost/..." address ("" for another scheme or machine, or a
// path holding a NUL).
std::string FileUriOfPath(const std::string& Path);
std::string PathOfFileUri(const std::string& Uri);

// ---- trash -----------------------------------------------------------------------------
// Moves a file or folder to the desktop's trash ($XDG_DATA_HOME/Trash, with its
// .trashinfo record), so that the file manager can restore it. False with
// Error set when it cannot (another file system, no permission): nothing is
// deleted then.
bool MoveToTrash(const std::string& Path, DWORD* Error = nullptr);

// ---- environment --------------------------------------------------------------------------
// $XDG_CONFIG_HOME (or ~/.config), $XDG_DATA_HOME (or ~/.local/share),
// $XDG_CACHE_HOME (or ~/.cache), without a trailing "/".
std::string XdgConfigHome();
std::string XdgDataHome();
std::string XdgCacheHome();
std::string HomeFolder();
