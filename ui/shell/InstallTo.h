#pragma once
// Cloning the running copy in the other direction: an installed copy makes a
// portable one on a removable drive, a portable copy installs itself on the
// computer. This is the part without windows: the copy lists, the worker that
// copies them (with its status record, questions and pauses), the install
// log the uninstaller reads, the launcher and desktop entries of an
// installation, and the argument vector that hands the settings to the new
// copy.
//
// Layout of a copy: the program file "quillora" in the installation folder
// with its data folder "Quillora/" beside it (program folder kind 0; in a
// portable copy also kinds 3 and 4).
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>


inline constexpr const char* InstalledProgramName = "quillora";
inline constexpr const char* InstalledDataFolderName = "Quillora";
inline constexpr const char* InstallLogName = "Install.log";

// Two lists of equal length; a destination ending in "/" is a folder to make.
struct TInstallCopyLists {
  std::vector<std::string> Sources, Destinations;
  void Add(const std::string& Source, const std::string& Destination) {
    Sources.push_back(Source);
    Destinations.push_back(Destination);
  }
  std::size_t Count() const { return Sources.size(); }
};

// Files of the portable data folder that are not copied loose: the program,
// the settings file, the hyphenation module, the licence and ".tmp" files.
bool IsExcludedLooseFile(const std::string& Name);

// Portable copy to the computer: every subfolder of DataFolder as a tree to
// DocumentsFolder (empty folders included), every loose file but the
// excluded ones to DocumentsFolder, then Program and DataFolder's
// "Hyphenation.dat" to Dest. Folders end with "/".
TInstallCopyLists BuildPortableToComputerLists(const std::string& Program, const std::string& DataFolder,
                                               const std::string& DocumentsFolder, const std::string& Dest);
// Installed copy to a removable drive: Program into Dest, the whole
// DataFolder (hyphenation module, licence, shipped spellcheckers) and then
// the whole DocumentsFolder as trees into Dest's data folder, and
// SettingsFile (the settings written for the move) as its "Quillora.ini".
TInstallCopyLists BuildToRemovableLists(const std::string& Program, const std::string& DataFolder,
                                        const std::string& DocumentsFolder, const std::string& SettingsFile,
                                        const std::string& Dest);

// The install log, one entry a line: "File Copy: <path>" (a file the
// installation wrote), "Made Dir: <path>" (a folder it made) and
// "Shortcut: <path>" (a launcher or desktop entry outside the installation
// folder that starts the installed program). Other lines are kept as they
// are and mean nothing.
struct TInstallLogEntry {
  enum TKind : std::uint8_t { Other, File, Folder, Shortcut } Kind = Other;
  std::string Path;  // the line itself for Other
};
// Lines end with LF or CR LF; empty lines are dropped.
std::vector<TInstallLogEntry> ParseInstallLog(std::string_view Text);
std::string InstallLogLine(const TInstallLogEntry& Entry);
// Appends to Folder's "Install.log" the entries it does not hold yet; the
// lines already there stay. False when the log cannot be read or written.
bool AddToInstallLog(const std::string& Folder, const std::vector<TInstallLogEntry>& Entries);

// The worker's state, shared with the window that watches it.
enum TInstallState : std::uint8_t {
  isIdle = 0,
  isCopying = 1,
  isPaused = 2,
  isDone = 3,
  isAborted = 4,  // aborted or failed
  isAsking = 5,   // a question waits for the window
  isAnswered = 6,
};

struct TInstallThreadStatus {
  std::mutex Lock;
  std::condition_variable Changed;
  TInstallState State = isIdle;
  std::string Msg;  // the question
  std::uint8_t Kind = 0;
  std::uint32_t Buttons = 0;
  std::int32_t Result = 0;
  std::size_t Copied = 0;
};

// The status the window reads (under its lock).
TInstallState InstallState(TInstallThreadStatus& Status);
// The window pauses the worker (it stops before its next file; a status
// paused before the worker starts keeps it waiting before the first) and
// lets it go on or stops it.
void PauseInstall(TInstallThreadStatus& Status);
void ResumeInstall(TInstallThreadStatus& Status);
void AbortInstall(TInstallThreadStatus& Status);
// The window answers the worker's question (mrAbort, mrRetry, mrIgnore).
void AnswerInstallQuestion(TInstallThreadStatus& Status, std::int32_t Answer);

// Copies the lists on a thread of its own. A file that cannot be written asks
// "Error writing file "%s"." (Abort, Retry, Ignore) through Status; Abort
// ends with isAborted, Ignore goes on with the next entry. A source that does
// not exist is skipped.
class TInstallThread {
 public:
  TInstallThread(TInstallCopyLists Lists, TInstallThreadStatus& Status);
  ~TInstallThread();  // waits for the end (abort first to stop early)
  TInstallThread(const TInstallThread&) = delete;
  TInstallThread& operator=(const TInstallThread&) = delete;
  void Join();

 private:
  void run();
  bool copyOne(const std::string& Source, const std::string& Destination);
  TInstallCopyLists lists_;
  TInstallThreadStatus& status_;
  std::thread thread_;
};

// The argument vector that starts the new copy so that it takes the
// settings of SettingsFile into its own store and ends.
std::vector<std::string> SettingsHandOverArgs(const std::string& Program, const std::string& SettingsFile);

// After an installation on the computer: the launcher BinFolder +
// "quillora" (a link to the installed program) and the desktop entries of
// the menu (ApplicationsFolder) and of the desktop (DesktopFolder, skipped
// when empty or missing), each written with CreateShortcut. Returns the
// files written, for the install log.
std::vector<std::string> CreateInstallShortcuts(const std::string& Program, const std::string& BinFolder,
                                                const std::string& ApplicationsFolder,
                                                const std::string& DesktopFolder);
