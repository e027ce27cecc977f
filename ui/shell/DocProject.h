#pragma once
// Document projects: a small text file (".qdpr") that lists documents to be
// opened together, one full name a line (CR LF between lines, none after
// the last), the active one marked with a leading "*". Names are stored as
// EncodeFolderPath writes them; a name without a folder lies beside the
// project file. At most one project is current; the main window's caption
// shows it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDoc;

class TDocProject {
 public:
  explicit TDocProject(std::string Name = {}) : FileName(std::move(Name)) {}
  std::string FileName;

  // Reads the whole file; on success the project takes FileName as its
  // name. A failed open or read asks Retry or Cancel.
  bool ReadFile(const std::string& Name, std::string& Text);
  // Writes the open documents' list to the project's file. An unchanged
  // list writes nothing. A file that cannot be written asks Retry, Cancel
  // or Ignore (true without writing).
  bool WriteFile(const std::vector<TDoc*>& Docs, const TDoc* Active);
};

// The most lines a project file is read for.
constexpr std::size_t MaxProjectLines = 100;

// The project text of Docs: documents without a file of their own (new,
// the Didora Vozo, hidden, restored copies whose file is gone) are left out.
std::string BuildProjectText(const std::vector<TDoc*>& Docs, const TDoc* Active);
// A text with a byte below 32 other than CR and LF is no project.
bool IsProjectText(const std::string& Text);

// An entry of a project read: its full name and whether it is the one to activate.
struct TProjectEntry {
  std::string FileName;
  bool Activate = false;
};
// The entries of a project text (at most MaxProjectLines lines), decoded
// and made full beside ProjectFile. When some are missing and every one
// exists once moved to the project file's mount point, all are moved
// there: a project carried with its documents to another disk opens them
// from that disk. Exists answers whether a file is there.
std::vector<TProjectEntry> ReadProjectEntries(const std::string& Text, const std::string& ProjectFile,
                                              const std::string& MountPoint,
                                              const std::function<bool(const std::string&)>& Exists);
// Entry moved to MountPoint: its leading folders, as many as MountPoint
// has, give way to MountPoint ("/media/u/OLD/a.rtf" under "/media/u/NEW" is
// "/media/u/NEW/a.rtf"). The entry itself when MountPoint is the root.
std::string GetProjectRelocatedName(const std::string& Entry, const std::string& MountPoint);
// The mount point of the file system a path lies on.
std::string MountPointOf(const std::string& Path);
// The project's name as captions and questions show it (no folder, no extension).
std::string ProjectDisplayName(const std::string& FileName);
