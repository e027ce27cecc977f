#pragma once
// The drive box and the folder list with which the installation dialog
// chooses where to copy the program. A "drive" here is a mounted file system
// (its mount point stands where a drive letter would): the real ones of the
// mount table (disks, network shares), optical discs and the system's
// pseudo file systems left out, each removable or fixed.
//
// The folder list shows the chain of folders from the drive's mount point
// down to the current folder, then that folder's subfolders, each row a
// folder glyph indented by its depth; choosing a row makes it the current
// folder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"

// One listed drive.
struct TDriveInfo {
  std::string MountPoint;  // "/media/user/STICK", "/"
  std::string Name;        // a network share's source; empty otherwise
  bool Removable = false;
};

// Where the drives come from; tests script them.
struct TDriveSource {
  // The mount table's text (/proc/self/mounts).
  std::function<std::string()> MountTable;
  // The drive type of a mount (DRIVE_REMOVABLE, DRIVE_FIXED, DRIVE_REMOTE...).
  std::function<UINT(const TMountEntry&)> DriveType;
};
TDriveSource& DriveSource();
// The drives of the mount table in mount-point order: optical discs,
// memory and pseudo file systems left out; Filter 0 all, 1 fixed only,
// 2 removable only.
std::vector<TDriveInfo> ListDrives(int Filter);
// The drive (mount point) a path lies on among Drives: the longest mount
// point that is a prefix of it; empty when none.
std::string DriveOfPath(const std::vector<TDriveInfo>& Drives, const std::string& Path);

class TDirectoryListBox;

class TDriveComboBox : public TComboBox {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDriveComboBox(TComponent* AOwner);
  std::uint8_t DriveFilter = 0;
  std::string Drive;                    // the current drive's mount point
  std::vector<std::string> DriveMask;   // the mount points listed when the list was built
  std::vector<TDriveInfo> Drives;       // the rows
  TDirectoryListBox* DirList = nullptr;

  void BuildList();
  void SetDrive(const std::string& MountPoint);
  void SetDirList(TDirectoryListBox* List);
  // The user picked a row.
  void DriveChanged();
  // A row: the drive's glyph (removable or fixed) and its text.
  void DrawItem(std::int32_t Index, RECT Rect, TOwnerDrawState State) override;
};

class TDirectoryListBox : public TListBox {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDirectoryListBox(TComponent* AOwner);
  std::string Drive;      // mount point
  std::string Directory;  // without a trailing "/" (but "/" itself)
  TDriveComboBox* DriveCombo = nullptr;
  std::vector<std::string> Paths;  // the rows' folders
  std::int32_t ChainLength = 0;    // rows 0..ChainLength-1 are the chain
  // The folder a new drive opens in when it holds it (the program files
  // folder, or its "Quillora" folder when there is one); otherwise the same
  // folder as before on the new drive when it exists, else the drive's root.
  std::string PreferredFolder;
  TNotifyEvent OnChange;

  void SetDrive(const std::string& MountPoint);
  void SetDirectory(const std::string& Path);
  void BuildList();
  // The user clicked row Index.
  void RowChosen(std::int32_t Index);

 private:
  bool inChange_ = false;
  void changed();
};

void RegisterDriveControls();
