// The drive box and folder list of the installation dialog (see DriveControls.h).
#include "ui/dialogs/update/DriveControls.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/containers/StringList.h"
#include "core/graphics/Bitmap.h"
#include "core/ui/Scaling.h"
#include "formats/resources/ResourceData.h"

namespace fs = std::filesystem;

namespace {

// Read to the end through iterators, since files under /proc report no useful size. If it can't be
// opened the text is empty, and so is the drive list.
std::string readMounts() {
  std::ifstream in("/proc/self/mounts", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// File systems that hold no user's folders (the system's own views, memory).
bool isPseudo(const TMountEntry& M) {
  static const char* const types[] = {"proc",     "sysfs",      "devtmpfs", "devpts",   "tmpfs",    "cgroup",
                                      "cgroup2",  "securityfs", "pstore",   "debugfs",  "tracefs",  "mqueue",
                                      "hugetlbfs", "configfs",  "fusectl",  "bpf",      "autofs",   "binfmt_misc",
                                      "efivarfs", "ramfs",      "squashfs", "overlay",  "nsfs",     "rpc_pipefs"};
  return std::find_if(std::begin(types), std::end(types), [&](const char* t) { return M.FsType == t; }) !=
         std::end(types);
}

// The character after the prefix must be "/": "/media/stick2" does not lie in "/media/stick",
// because a "2" follows the twelve matching characters. "/" is handled apart, as the general test
// would look for a second slash right after it.
bool isPathIn(const std::string& Path, const std::string& MountPoint) {
  if (MountPoint == "/") return !Path.empty() && Path.front() == '/';
  return Path == MountPoint || (Path.size() > MountPoint.size() && Path.compare(0, MountPoint.size(), MountPoint) == 0 &&
                                Path[MountPoint.size()] == '/');
}

// "/srv/data" gives "/srv", and "/srv" gives "/". A path without a slash also gives "/", so
// climbing repeatedly always ends there.
std::string parentOf(const std::string& Path) {
  const std::size_t slash = Path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return Path.substr(0, slash);
}

std::string lastName(const std::string& Path) {
  const std::size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// One row: the shared glyph at Indent, the text 4 pixels after it (Gap
// pixels for the drive rows), both centred vertically.
void drawRow(TCanvas* C, const RECT& Rect, int Glyph, std::int32_t Indent, std::int32_t Gap, const std::string& Text) {
  if (!C) return;
  C->FillRect(Rect);
  TBitmap bitmap;
  DrawSharedGlyph(Glyph, bitmap, static_cast<TColor>(GetSysColor(COLOR_WINDOW)));
  const std::int32_t height = Rect.bottom - Rect.top;
  C->Draw(Rect.left + Indent, Rect.top + (height - bitmap.GetHeight()) / 2, &bitmap);
  // A clear brush keeps the text from painting its own background; it is set back to solid
  // afterwards so that the next row's FillRect fills.
  C->Brush->WriteStyle(bsClear);
  // An empty text is measured as a space, to get the height of a line.
  const std::int32_t textHeight = C->MeasureTextHeight(Text.empty() ? std::string(" ") : Text);
  C->TextOut(Rect.left + Indent + bitmap.GetWidth() + Gap, Rect.top + (height - textHeight) / 2, Text);
  C->Brush->WriteStyle(bsSolid);
}

}  // namespace

TDriveSource& DriveSource() {
  // One source shared by all callers. Replacing its functions through the returned reference takes
  // effect at the next ListDrives call.
  static TDriveSource source{readMounts, [](const TMountEntry& M) { return DriveTypeOfMount(M); }};
  return source;
}

// Reads the table afresh on each call. Without a MountTable function the list is empty; without a
// DriveType function each mount counts as fixed.
std::vector<TDriveInfo> ListDrives(int Filter) {
  const TDriveSource& s = DriveSource();
  std::vector<TDriveInfo> drives;
  for (const TMountEntry& m : ParseMountTable(s.MountTable ? s.MountTable() : std::string())) {
    if (isPseudo(m) || m.MountPoint.empty() || m.MountPoint.front() != '/') continue;
    const UINT type = s.DriveType ? s.DriveType(m) : DRIVE_FIXED;
    if (type == DRIVE_CDROM || type == DRIVE_RAMDISK || type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) continue;
    const bool removable = type == DRIVE_REMOVABLE;
    // Anything not removable counts as fixed here, so network shares pass Filter 1. Values other
    // than 1 and 2 filter nothing.
    if ((Filter == 1 && removable) || (Filter == 2 && !removable)) continue;
    // A mount point that occurs twice gets one row, from the first entry that was accepted.
    if (std::any_of(drives.begin(), drives.end(), [&](const TDriveInfo& d) { return d.MountPoint == m.MountPoint; }))
      continue;
    drives.push_back({m.MountPoint, type == DRIVE_REMOTE ? m.Device : std::string(), removable});
  }
  std::sort(drives.begin(), drives.end(),
            [](const TDriveInfo& a, const TDriveInfo& b) { return a.MountPoint < b.MountPoint; });
  return drives;
}

// With "/" and "/srv" listed, "/srv/data" gives "/srv" and "/etc" gives "/". A relative path
// matches no absolute mount point and gives an empty string.
std::string DriveOfPath(const std::vector<TDriveInfo>& Drives, const std::string& Path) {
  std::string best;
  for (const TDriveInfo& d : Drives)
    if (isPathIn(Path, d.MountPoint) && d.MountPoint.size() >= best.size()) best = d.MountPoint;
  return best;
}

// ---- drive box -----------------------------------------------------------------------------

const TClassInfo& TDriveComboBox::StaticClass() {
  static const TClassInfo info{"TDriveComboBox", &TComboBox::StaticClass(),
                               [](TComponent* Owner) -> TComponent* { return new TDriveComboBox(Owner); }, {}};
  return info;
}

TDriveComboBox::TDriveComboBox(TComponent* AOwner) : TComboBox(AOwner) {
  Style = csOwnerDrawFixed;
  // The box uses its own OnChange to follow the user's choice; assigning another handler cuts the
  // link to DriveChanged.
  OnChange = [this](TObject*) { DriveChanged(); };
}

void TDriveComboBox::DrawItem(std::int32_t Index, RECT Rect, TOwnerDrawState) {
  // Both lists are checked because BuildList replaces Drives before Items, so their lengths can
  // differ for a while. An index of -1 just clears the area.
  if (Index < 0 || Index >= static_cast<std::int32_t>(Drives.size()) || Index >= Items->GetCount()) {
    if (Canvas) Canvas->FillRect(Rect);
    return;
  }
  drawRow(Canvas.get(), Rect, Drives[static_cast<std::size_t>(Index)].Removable ? 3 : 2, ScaleUI(2), ScaleUI(6),
          Items->Get(Index));
}

void TDriveComboBox::BuildList() {
  Drives = ListDrives(DriveFilter);
  DriveMask.clear();
  // DriveMask ignores DriveFilter, so it can hold more mount points than there are rows.
  for (const TDriveInfo& d : ListDrives(0)) DriveMask.push_back(d.MountPoint);
  Items->BeginUpdate();
  Items->Clear();
  for (const TDriveInfo& d : Drives) Items->Add(d.Name.empty() ? d.MountPoint : d.MountPoint + "  " + d.Name);
  Items->EndUpdate();
  // Finds the current drive again by its mount point, since row numbers may have shifted. If it is
  // gone no row is selected, but Drive keeps its value.
  std::int32_t at = -1;
  for (std::size_t i = 0; i < Drives.size(); ++i)
    if (Drives[i].MountPoint == Drive) at = static_cast<std::int32_t>(i);
  SetItemIndex(at);
}

void TDriveComboBox::SetDrive(const std::string& MountPoint) {
  // The same drive is skipped only while a row is selected; with none selected, the row and the
  // folder list are set again.
  if (GetItemIndex() >= 0 && MountPoint == Drive) return;
  Drive = MountPoint;
  std::int32_t at = -1;
  for (std::size_t i = 0; i < Drives.size(); ++i)
    if (Drives[i].MountPoint == MountPoint) at = static_cast<std::int32_t>(i);
  SetItemIndex(at);
  if (DirList) DirList->SetDrive(MountPoint);
}

void TDriveComboBox::SetDirList(TDirectoryListBox* List) {
  // The two controls point at each other, so the old list's pointer is cleared before the new one
  // is set. A null List just unlinks.
  if (DirList) DirList->DriveCombo = nullptr;
  DirList = List;
  if (DirList) DirList->DriveCombo = this;
}

void TDriveComboBox::DriveChanged() {
  const std::int32_t at = GetItemIndex();
  if (at >= 0 && at < static_cast<std::int32_t>(Drives.size())) SetDrive(Drives[static_cast<std::size_t>(at)].MountPoint);
}

// ---- folder list ---------------------------------------------------------------------------

const TClassInfo& TDirectoryListBox::StaticClass() {
  static const TClassInfo info{"TDirectoryListBox", &TListBox::StaticClass(),
                               [](TComponent* Owner) -> TComponent* { return new TDirectoryListBox(Owner); }, {}};
  return info;
}

TDirectoryListBox::TDirectoryListBox(TComponent* AOwner) : TListBox(AOwner) {
  ItemHeight = 18;
  Style = lbOwnerDrawFixed;
  OnClick = [this](TObject*) { RowChosen(ReadItemIndex()); };
  // The chain is indented by depth, the subfolders one step below the current folder.
  OnDrawItem = [this](TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState) {
    if (Index < 0 || Index >= Items->GetCount()) return;
    // With ChainLength 3 the chain rows have depths 0, 1 and 2 and each subfolder has depth 3;
    // unscaled, that puts the glyphs at 3, 15, 27 and 39.
    const std::int32_t depth = Index < ChainLength ? Index : ChainLength;
    drawRow(Canvas.get(), Rect, 0, ScaleUI(12) * depth + 3, 4, Items->Get(Index));
  };
}

void TDirectoryListBox::changed() {
  // Silent while SetDirectory is moving the drive box, so that one change of folder is reported
  // once, when it is complete.
  if (!inChange_ && OnChange) OnChange(this);
}

// Picks the folder to open on the drive: the preferred one first, then the counterpart of the
// current folder, then the mount point.
void TDirectoryListBox::SetDrive(const std::string& MountPoint) {
  if (MountPoint == Drive && !Directory.empty()) return;
  Drive = MountPoint;
  std::error_code ec;
  if (!PreferredFolder.empty() && isPathIn(PreferredFolder, MountPoint) && fs::is_directory(PreferredFolder, ec)) {
    // Its "Quillora" folder when an earlier installation made one.
    const std::string own = PreferredFolder + "/Quillora";
    Directory = fs::is_directory(own, ec) ? own : PreferredFolder;
  } else {
    // The same folder on the new drive when it holds it.
    std::string rel;
    if (!Directory.empty() && DriveCombo) {
      const std::string old = DriveOfPath(DriveCombo->Drives, Directory);
      // The part below the old drive: "/srv/data/a" on "/srv" gives "data/a". For "/" only one
      // character is cut, as the mount point is itself the slash.
      if (!old.empty() && Directory.size() > old.size()) rel = Directory.substr(old == "/" ? 1 : old.size() + 1);
    }
    const std::string same = MountPoint == "/" ? "/" + rel : MountPoint + (rel.empty() ? "" : "/" + rel);
    // An empty rel means that the old drive's top folder was shown or no old drive was found; the
    // new drive's top is taken then.
    Directory = !rel.empty() && fs::is_directory(same, ec) ? same : MountPoint;
  }
  BuildList();
  changed();
}

void TDirectoryListBox::SetDirectory(const std::string& Path) {
  // The copy is needed: RowChosen passes a reference into Paths, which BuildList clears further
  // on.
  std::string path = Path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == Directory) return;
  // The nearest folder that exists, never above the drive's mount point.
  std::string drive = DriveCombo ? DriveOfPath(DriveCombo->Drives, path) : Drive;
  // Covers a path on none of the listed drives, such as a relative one; the climb below can then
  // end at the current drive.
  if (drive.empty()) drive = Drive;
  std::error_code ec;
  while (path != drive && path != "/" && !fs::is_directory(path, ec)) path = parentOf(path);
  if (drive != Drive) {
    // The drive box follows without sending the change back here.
    inChange_ = true;
    // The box calls this list's SetDrive, which chooses a Directory of its own; the wanted path
    // must therefore be assigned after this.
    if (DriveCombo) DriveCombo->SetDrive(drive);
    else Drive = drive;
    inChange_ = false;
    // Set here as well, because the box returns early when it already shows that drive and then
    // doesn't pass it on.
    Drive = drive;
  }
  Directory = path;
  BuildList();
  changed();
}

void TDirectoryListBox::BuildList() {
  Paths.clear();
  std::vector<std::string> chain;
  // Climbs from the current folder to the drive, and the reversal below puts the drive first:
  // "/srv/data" on "/srv" gives "/srv", "/srv/data". The test for "/" ends the loop even when
  // Directory does not lie under Drive.
  for (std::string p = Directory; !p.empty();) {
    chain.push_back(p);
    if (p == Drive || p == "/") break;
    p = parentOf(p);
  }
  std::reverse(chain.begin(), chain.end());
  ChainLength = static_cast<std::int32_t>(chain.size());
  std::vector<std::string> subfolders;
  std::error_code ec;
  // A folder that can't be opened yields no subfolder rows. Links to folders are followed and
  // listed too.
  for (const auto& e : fs::directory_iterator(Directory, ec))
    if (e.is_directory(ec)) subfolders.push_back(e.path().filename().string());
  std::sort(subfolders.begin(), subfolders.end(),
            [](const std::string& a, const std::string& b) { return LocaleCompareStr(a, b) < 0; });
  Items->BeginUpdate();
  Items->Clear();
  // Paths and Items are filled in step, so a row's number is also its index in Paths. Row 0 shows
  // the whole mount point, for which lastName would give nothing in the case of "/".
  for (std::size_t i = 0; i < chain.size(); ++i) {
    Paths.push_back(chain[i]);
    Items->Add(i == 0 ? chain[i] : lastName(chain[i]));
  }
  // Left empty for the root, so its subfolders become "/etc" and not "//etc".
  const std::string base = Directory == "/" ? std::string() : Directory;
  for (const std::string& s : subfolders) {
    Paths.push_back(base + "/" + s);
    Items->Add(s);
  }
  Items->EndUpdate();
  // Selects the last chain row, the current folder; an empty chain gives -1, no row.
  WriteItemIndex(ChainLength - 1);
}

void TDirectoryListBox::RowChosen(std::int32_t Index) {
  if (Index >= 0 && Index < static_cast<std::int32_t>(Paths.size())) SetDirectory(Paths[static_cast<std::size_t>(Index)]);
}

void RegisterDriveControls() {
  RegisterComponentClass(TDriveComboBox::StaticClass());
  RegisterComponentClass(TDirectoryListBox::StaticClass());
}
