// Backups of documents before they are overwritten (see Backups.h).
#include "files/Backups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "platform/files/Files.h"

namespace fs = std::filesystem;

namespace {

// Copies the on-disk version of a document into a backup folder before it is overwritten, and
// keeps that folder within its limits. A backup's identity lives in its file name: a stamp of the
// file's write time is put before the extension, and parsing it back yields the document name, so
// no separate index is needed. Listing, trimming and deleting all start from that parse, so files
// without a stamp are left alone. CreateBackup first applies the interval, the count limit and the
// size limit, then picks a free name and copies.
constexpr std::int32_t minDiffMinutes[] = {1, 2, 5, 10, 15, 20, 30, 45, 60, 120, 180, 240, 300, 360, 540, 720, 1440};
// The last entry, 0, stands for no limit: CreateBackup skips trimming for it and TrimBackups
// returns at once.
constexpr std::int32_t maxFilesKept[] = {1, 2, 3, 4, 6, 10, 20, 30, 50, 0};
constexpr std::uint16_t lsCreateBackups = 0x0010;
constexpr std::uint16_t lsBackupSubfolders = 0x0020;
constexpr std::uint8_t sizeLimitQuestion = 5;

const char* const sizeLimitMessage =
    "Your backup folder has reached its size limit. You can either delete some of the older backups, or increase "
    "the size of the current backup folder.\r\rClick \"Yes\" if you want Quillora to automatically remove part of the "
    "older backups.\r\rClick \"No\" if you want to extend the backup folder size limit.\r\rClick \"Cancel\" if you "
    "want to review the Backup options, or remove backup files manually.";
const char* const nameTooLongMessage =
    "Quillora cannot back up\r\"%s\"\rbecause this filename is too long.\r\rPlease either disable the \"Create "
    "backup files\" option of Quillora (launch \"Tools | Options...\", \"Load/Save\", \"Backup Files...\"), or save "
    "this document with a shorter filename (use \"File | Save As...\").";
// The three placeholders take the backup path, the document name and the backup path again, in
// that order.
const char* const backupFailedMessage =
    "Error creating backup file (%s) for document \"%s\". Please, check whether file \"%s\" is not locked by another "
    "application and there is enough free space on the destination drive.";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether S at Pos holds " DD-DD-DD DDDD"; the length matched, or 0.
std::size_t matchStamp(const std::string& s, std::size_t pos) {
  // A 9 stands for one digit, other characters for themselves. This must stay in step with the
  // format string in FormatBackupStamp, or existing backups are no longer recognised.
  static const char pattern[] = " 99-99-99 9999";
  const std::size_t n = sizeof(pattern) - 1;
  if (pos + n > s.size()) return 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char p = pattern[i], c = s[pos + i];
    if (p == '9' ? !isDigit(c) : c != p) return 0;
  }
  std::size_t end = pos + n;
  // An optional " (N)" of a second backup made within the same minute.
  if (end + 4 <= s.size() && s[end] == ' ' && s[end + 1] == '(' && isDigit(s[end + 2])) {
    // For " 24-03-05 0907 (2)" the stamp takes 14 characters and the suffix 4, so 18 is returned.
    // Without the closing bracket the result stays 14, and StripBackupStamp then rejects the name
    // because the match does not reach the end.
    std::size_t k = end + 2;
    while (k < s.size() && isDigit(s[k])) ++k;
    if (k < s.size() && s[k] == ')') end = k + 1;
  }
  return end - pos;
}

// A file that cannot be opened counts as different, which makes CreateBackup go on to the next
// number. Files of unequal length differ too, since both ends are given to the comparison.
bool sameContent(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// Works depth first: children go before their parent is tested, so a chain of empty folders
// disappears in one call. The root stays even when empty, and symbolic links are not followed.
void removeEmptySubfolders(const fs::path& folder, bool isRoot) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_directory(ec) && !e.is_symlink(ec)) removeEmptySubfolders(e.path(), false);
  if (!isRoot && fs::is_empty(folder, ec)) fs::remove(folder, ec);
}

std::int64_t totalSize(const std::vector<TBackupFile>& files) {
  std::int64_t sum = 0;
  for (const TBackupFile& f : files) sum += f.SizeOnDisk;
  return sum;
}

// Copies Source to Target through a temporary file beside Target: an old
// backup of that name is replaced only by a complete copy.
bool copyFileSafely(const std::string& source, const std::string& target) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !WriteFileAtomically(target, data)) return false;
  // The backup keeps the time of the version it holds, which its stamp names.
  struct stat st {};
  // CreateBackup measures the interval between backups from the write time of the newest one, so
  // the time of copying would give wrong intervals. Failing to set the time does not fail the
  // copy.
  if (::stat(source.c_str(), &st) == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  return true;
}

}  // namespace

// 5 March 2024, 09:07:30 gives " 24-03-05 0907". The leading space belongs to the stamp. Seconds
// are dropped, so two versions written in the same minute get equal stamps, which CreateBackup
// resolves with a number.
std::string FormatBackupStamp(TDateTime Time) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDateTime(Time, y, mo, d, h, mi, s, ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, " %02d-%02d-%02d %02d%02d", y % 100, mo, d, h, mi);
  return buf;
}

std::string MakeBackupFileName(const std::string& DocumentName, TDateTime Time) {
  const std::string name = ExtractFileName(DocumentName);
  const std::string ext = ExtractFileExt(name);
  return name.substr(0, name.size() - ext.size()) + FormatBackupStamp(Time) + ext;
}

// Returns false and leaves DocumentName untouched when there is no stamp. Only the last stamp is
// removed: "Log 24-01-01 0800 24-03-05 0907" becomes "Log 24-01-01 0800".
bool StripBackupStamp(const std::string& BackupName, std::string& DocumentName) {
  const std::string ext = ExtractFileExt(BackupName);
  const std::string stem = BackupName.substr(0, BackupName.size() - ext.size());
  // The stamp is the last one in the stem and ends it.
  for (std::size_t pos = stem.size(); pos-- > 0;) {
    if (stem[pos] != ' ') continue;
    const std::size_t n = matchStamp(stem, pos);
    if (n != 0 && pos + n == stem.size()) {
      DocumentName = stem.substr(0, pos) + ext;
      return true;
    }
  }
  return false;
}

// Index is a position in the table, not a number of minutes: 3 gives 5 minutes. Values outside the
// table take the nearest end, so -1 gives 1 and 99 gives 1440.
std::int32_t BackupMinDiffMinutes(std::int32_t Index) {
  return minDiffMinutes[std::clamp(Index, 0, static_cast<std::int32_t>(std::size(minDiffMinutes)) - 1)];
}

// Index 5 keeps 10 files. An index beyond the table lands on the final 0 and so means no limit.
std::int32_t BackupMaxFiles(std::int32_t Index) {
  return maxFilesKept[std::clamp(Index, 0, static_cast<std::int32_t>(std::size(maxFilesKept)) - 1)];
}

std::vector<TBackupFile> ListBackups(const std::string& Folder) {
  std::vector<TBackupFile> out;
  std::error_code ec;
  fs::recursive_directory_iterator it(Folder, fs::directory_options::skip_permission_denied, ec), end;
  // An error while walking ends the listing with what was found so far. Errors on a single entry
  // go to ec2, so they skip that entry without stopping the loop.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    std::error_code ec2;
    // The link test is needed because is_regular_file follows links and would accept a link to a
    // file.
    if (e.is_symlink(ec2) || !e.is_regular_file(ec2)) continue;
    TBackupFile f;
    if (!StripBackupStamp(e.path().filename().string(), f.DocumentName)) continue;
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    f.Path = e.path().string();
    f.WriteTime = GetFileWriteTime(f.Path);
    // st_blocks counts units of 512 bytes, so this is the space allocated on disk, which can
    // differ from the file's length.
    f.SizeOnDisk = static_cast<std::int64_t>(st.st_blocks) * 512;
    out.push_back(std::move(f));
  }
  // By name: a document's backups come together, oldest first.
  std::sort(out.begin(), out.end(), [](const TBackupFile& a, const TBackupFile& b) {
    // Names are compared before paths so that backups in different subfolders still sort together;
    // the path decides between equal names.
    const std::string na = ExtractFileName(a.Path), nb = ExtractFileName(b.Path);
    return na != nb ? na < nb : a.Path < b.Path;
  });
  return out;
}

namespace {

std::string lowerName(const std::string& Name) {
  std::string out = Name;
  // The cast to unsigned char is required: tolower is undefined for negative values other than
  // EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Each document's backups (by lower-case name), oldest first.
std::map<std::string, std::vector<TBackupFile>> backupGroups(const std::string& Folder) {
  std::map<std::string, std::vector<TBackupFile>> groups;
  // std::move here is just a cast; the contents move inside push_back, after the key has been read
  // from DocumentName.
  for (TBackupFile& f : ListBackups(Folder)) groups[lowerName(f.DocumentName)].push_back(std::move(f));
  return groups;
}

}  // namespace

std::int32_t TrimBackups(const std::string& Folder, std::int32_t Keep) {
  if (Keep <= 0) return 0;
  std::int32_t deleted = 0;
  for (auto& [name, group] : backupGroups(Folder)) {
    // The names sort by their stamps; the oldest go first.
    for (std::size_t i = 0; i + static_cast<std::size_t>(Keep) < group.size(); ++i) {
      std::error_code ec;
      if (fs::remove(group[i].Path, ec)) ++deleted;
    }
  }
  removeEmptySubfolders(Folder, true);
  return deleted;
}

// An empty DocumentNames selects every document. Names must come without a path, because they are
// matched, ignoring case, against names taken from the backup files.
std::int32_t DeleteBackups(const std::string& Folder, const std::vector<std::string>& DocumentNames) {
  std::vector<std::string> wanted;
  for (const std::string& n : DocumentNames) wanted.push_back(lowerName(n));
  std::int32_t deleted = 0;
  for (auto& [name, group] : backupGroups(Folder)) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
    for (const TBackupFile& f : group) {
      std::error_code ec;
      if (fs::remove(f.Path, ec)) ++deleted;
    }
  }
  removeEmptySubfolders(Folder, true);
  return deleted;
}

std::vector<std::string> BackedUpDocuments(const std::string& Folder) {
  std::vector<std::string> names;
  // The map key is lower case, so the spelling shown comes from the group's first file. A group is
  // created by adding a file to it, so front() has an element.
  for (auto& [name, group] : backupGroups(Folder)) names.push_back(group.front().DocumentName);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return lowerName(a) < lowerName(b);
  });
  return names;
}

// True means a backup was made or none was needed; false means it failed or the user cancelled.
// BackupForced overrides both the switched-off option and the minimum interval.
bool CreateBackup(TDoc& Doc, const std::string& DocumentName, const std::string& File) {
  TLoadSaveOptions& o = Options.LoadSave;
  if (!(o.Flags & lsCreateBackups) && !Doc.BackupForced) return true;
  struct stat source {};
  if (::stat(File.c_str(), &source) != 0) return true;  // nothing to back up
  const TDateTime fileTime = GetFileWriteTime(File);

  std::string folder;
  GetBackupFolder(folder);
  if (!IsExistingFolder(folder) && !CreateFolderPath(folder)) {
    ShowMessageBox(FormatMessage("Cannot create folder \"%s\".", folder), mkError, mbOKOnly);
    return false;
  }
  const std::string ownName = ExtractFileName(DocumentName);

  // Groups of equal document names, each oldest first.
  std::map<std::string, std::vector<TBackupFile>> groups;
  // Unlike backupGroups, the key keeps its case, so "Report.doc" and "report.doc" are counted
  // separately here.
  for (TBackupFile& f : ListBackups(folder)) groups[f.DocumentName].push_back(std::move(f));
  for (auto& [name, group] : groups) {
    std::sort(group.begin(), group.end(),
              [](const TBackupFile& a, const TBackupFile& b) { return a.WriteTime < b.WriteTime; });
    const bool own = name == ownName;
    if (own && !Doc.BackupForced && !group.empty()) {
      // TDateTime counts days, hence 1440 minutes per unit. A difference of 0.0125 is 18 minutes,
      // so with a 20 minute interval no new backup is made.
      const double minutes = (fileTime - group.back().WriteTime) * 1440.0;
      if (minutes < BackupMinDiffMinutes(o.Backup_MinDiff)) return true;
    }
    const std::int32_t keep = BackupMaxFiles(o.Backup_MaxFiles);
    if (keep == 0) continue;
    // The document's own group leaves room for the coming backup: with keep 3 it is cut to 2,
    // other groups to 3.
    const std::size_t limit = static_cast<std::size_t>(own ? keep - 1 : keep);
    while (group.size() > limit) {
      std::error_code ec;
      fs::remove(group.front().Path, ec);
      // The entry leaves the list even if the file could not be removed; otherwise the loop would
      // not end.
      group.erase(group.begin());
    }
  }

  // The size limit, over the stamped files only.
  std::vector<TBackupFile> all;
  for (auto& [name, group] : groups) all.insert(all.end(), group.begin(), group.end());
  const std::int64_t fileSize = static_cast<std::int64_t>(source.st_size);
  // The new file's size is taken off in advance: a limit of 100 MB and a 30 MB file leave 70 MB
  // for existing backups. It is a lambda because the No branch raises Backup_MaxAmount while
  // looping.
  auto limitBytes = [&] { return static_cast<std::int64_t>(o.Backup_MaxAmount) * 1048576 - fileSize; };
  if (totalSize(all) > limitBytes()) {
    const TModalResult r = ShowOptionalMessage(sizeLimitMessage, mkConfirmation, sizeLimitQuestion);
    if (r == mrYes) {
      std::sort(all.begin(), all.end(),
                [](const TBackupFile& a, const TBackupFile& b) { return a.WriteTime < b.WriteTime; });
      // The oldest backups go first, whichever document they belong to. The empty test ends the
      // loop when the new file alone exceeds the limit, where limitBytes is negative.
      while (!all.empty() && totalSize(all) > limitBytes()) {
        std::error_code ec;
        fs::remove(all.front().Path, ec);
        all.erase(all.begin());
      }
    } else if (r == mrNo) {
      // Grows the limit by a fifth per step, 100 to 120. The +1 matters below 5, where integer
      // division gives no growth: 4 * 120 / 100 is still 4.
      while (totalSize(all) > limitBytes())
        o.Backup_MaxAmount = std::max(o.Backup_MaxAmount + 1, o.Backup_MaxAmount * 120 / 100);
    } else {
      if (FileServices().ShowBackupOptions) FileServices().ShowBackupOptions();
      return false;
    }
  }

  // Must come before the document's subfolder is created, which would be empty at this point and
  // be removed again.
  removeEmptySubfolders(folder, true);
  std::string targetFolder = folder;
  // Backup_MaxFiles is the table index, so this excludes index 0, where a single backup is kept.
  if ((o.Flags & lsBackupSubfolders) && o.Backup_MaxFiles > 0) {
    targetFolder += ownName + "/";
    if (!IsExistingFolder(targetFolder)) CreateFolderPath(targetFolder);
  }
  std::string target = targetFolder + MakeBackupFileName(ownName, fileTime);
  // A backup of other content made within the same minute (another document
  // of that name, or a forced backup) is kept: the new one takes a number.
  for (int n = 2; IsExistingFile(target) && !sameContent(target, File); ++n) {
    // The name is rebuilt from the plain stamp each time, so numbers replace one another instead
    // of piling up. The suffix has the form matchStamp accepts.
    const std::string base = MakeBackupFileName(ownName, fileTime);
    const std::string ext = ExtractFileExt(base);
    target = targetFolder + base.substr(0, base.size() - ext.size()) + " (" + std::to_string(n) + ")" + ext;
  }
  Doc.BackupSerial = Doc.GetLastOperationSerial();
  Doc.LastBackupTime = Now();

  // The file system's limits stand for the old 256 characters.
  const long nameMax = ::pathconf(targetFolder.c_str(), _PC_NAME_MAX);
  const long pathMax = ::pathconf(targetFolder.c_str(), _PC_PATH_MAX);
  // pathconf gives -1 for no limit or an error, hence the tests above 0. The path limit includes
  // the terminating null and the name limit does not, which is why one uses >= and the other >.
  if ((nameMax > 0 && static_cast<long>(ExtractFileName(target).size()) > nameMax) ||
      (pathMax > 0 && static_cast<long>(target.size()) >= pathMax)) {
    ShowMessageBox(FormatMessage(nameTooLongMessage, DocumentName), mkInformation, mbOKOnly);
    return false;
  }
  if (IsExistingFile(target)) return true;  // the same content is backed up already
  // Repeats the copy as long as the user answers Retry.
  while (!copyFileSafely(File, target)) {
    if (ShowMessageBox(FormatMessage(backupFailedMessage, target, DocumentName, target), mkError,
                       MsgButton(mbRetry) | MsgButton(mbCancel)) != mrRetry)
      return false;
  }
  return true;
}
