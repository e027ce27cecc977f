#pragma once
// Backups: before a document's file is overwritten, a copy of it goes into
// the backup folder under the document's name with a stamp of the file's
// last-write time ("report 26-03-14 0930.rtf"). Old backups of a document are
// pruned to the number the options keep, and the folder to its size limit.
// Only files that carry the stamp are ever counted, pruned or deleted; links
// are never followed, and other files in the folder are left alone.
#include <cstdint>
#include <string>
#include <vector>

#include "core/utils/DateTime.h"

class TDoc;

// " YY-MM-DD HHMM" of a time.
std::string FormatBackupStamp(TDateTime Time);
// The document's file name (without folder) with the stamp before its extension.
std::string MakeBackupFileName(const std::string& DocumentName, TDateTime Time);
// The document name of a backup's name; false when the name carries no stamp.
// A backup made the same minute as another one of different content carries
// " (N)" after the stamp.
bool StripBackupStamp(const std::string& BackupName, std::string& DocumentName);

// The minutes of "Backup_MinDiff" and the backups kept by "Backup_MaxFiles"
// (0 for no limit) of an option index; out-of-range indexes are clamped.
std::int32_t BackupMinDiffMinutes(std::int32_t Index);
std::int32_t BackupMaxFiles(std::int32_t Index);

// The stamped backups below Folder (links not followed), by name.
struct TBackupFile {
  std::string Path;
  std::string DocumentName;
  TDateTime WriteTime = 0;
  std::int64_t SizeOnDisk = 0;
};
std::vector<TBackupFile> ListBackups(const std::string& Folder);

// The backup folder's own operations (the backup settings dialog). Each acts
// only on stamped files, never follows a link, removes the sub-folders it left
// empty and never the folder itself; each returns the number of files deleted.
// Documents are compared by their stamp-stripped names, ignoring case.
//
// Keeps the Keep newest backups of each document (Keep 0: all).
std::int32_t TrimBackups(const std::string& Folder, std::int32_t Keep);
// Deletes every backup of the named documents (empty: of every document).
std::int32_t DeleteBackups(const std::string& Folder, const std::vector<std::string>& DocumentNames);
// The backed-up documents' names, sorted, one per document.
std::vector<std::string> BackedUpDocuments(const std::string& Folder);

// Backs up File as a backup of DocumentName (a full path: its file name names
// the backup) when the options ask for backups or the document forces one.
// True when the save may go on.
bool CreateBackup(TDoc& Doc, const std::string& DocumentName, const std::string& File);
