// Copy lists, worker, install log and shortcuts of a copy made of the
// running program (see InstallTo.h).
#include "ui/shell/InstallTo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/Exceptions.h"
#include "core/shell/URL.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/ui/ModalResult.h"
#include "core/utils/Utils.h"
#include "ui/shell/Help.h"

namespace fs = std::filesystem;

namespace {

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes above 127 would give where char is signed.
std::string lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// An empty folder stays empty, so that it does not turn into the root "/".
std::string withSlash(std::string Folder) {
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}

// Every file below Folder and every empty folder (with a trailing "/"), as
// paths relative to Folder, subfolders first; links are not followed.
void listTree(const fs::path& Folder, const std::string& Prefix, std::vector<std::string>& Out) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  // A folder that cannot be opened gives no entries here, and is then listed like an empty one.
  // The iteration order is unspecified, so the entries are sorted to make the lists repeatable.
  for (const auto& e : fs::directory_iterator(Folder, ec)) entries.push_back(e);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  bool any = false;
  // is_directory follows links, so the separate link test is what keeps a link to a folder, and a
  // possible cycle, out of the recursion.
  for (const auto& e : entries)
    if (e.is_directory(ec) && !e.is_symlink(ec)) {
      listTree(e.path(), Prefix + e.path().filename().string() + "/", Out);
      any = true;
    }
  for (const auto& e : entries)
    if (e.is_regular_file(ec) && !e.is_symlink(ec)) {
      Out.push_back(Prefix + e.path().filename().string());
      any = true;
    }
  // A folder holding nothing but links also counts as empty. The top folder has an empty Prefix
  // and is not listed, as there is no relative name to give it.
  if (!any && !Prefix.empty()) Out.push_back(Prefix);
}

// The tree From + Sub copied to To + Sub (Sub empty or ending in "/"; an
// empty Sub itself is made when it holds nothing).
void addTree(TInstallCopyLists& Lists, const std::string& From, const std::string& To, const std::string& Sub = "") {
  std::vector<std::string> names;
  // The names come back with Sub in front, so the same name serves both sides: with Sub "Help/",
  // the file "a.htm" is listed as "Help/a.htm" and appended to From and to To.
  listTree(fs::path(From + Sub), Sub, names);
  for (const std::string& n : names) Lists.Add(From + n, To + n);
}

}  // namespace

bool IsExcludedLooseFile(const std::string& Name) {
  // Names are compared in lower case, so "License.TXT" and "Notes.TMP" are excluded as well; the
  // names in the next test must therefore be written in lower case.
  const std::string n = lower(Name);
  if (n == InstalledProgramName || n == "quillora.ini" || n == "hyphenation.dat" || n == "license.txt") return true;
  // The size test comes first because size() - 4 would wrap around for a name shorter than four
  // characters.
  return n.size() >= 4 && n.compare(n.size() - 4, 4, ".tmp") == 0;
}

TInstallCopyLists BuildPortableToComputerLists(const std::string& Program, const std::string& DataFolder,
                                               const std::string& DocumentsFolder, const std::string& Dest) {
  TInstallCopyLists lists;
  const std::string data = withSlash(DataFolder), docs = withSlash(DocumentsFolder), dest = withSlash(Dest);
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::directory_iterator(data, ec)) entries.push_back(e);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  // The help pages come with the program and go beside it; the other
  // folders hold the user's documents, templates and dictionaries.
  for (const auto& e : entries)
    if (e.is_directory(ec) && !e.is_symlink(ec)) {
      const std::string name = e.path().filename().string();
      // The folder's own name is passed as Sub and so is kept at the destination: "Templates" in
      // the data folder becomes "Templates/" below docs.
      addTree(lists, data, name == HelpFolderName ? dest + InstalledDataFolderName + "/" : docs, name + "/");
    }
  for (const auto& e : entries) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file(ec) && !e.is_symlink(ec) && !IsExcludedLooseFile(name)) lists.Add(data + name, docs + name);
  }
  lists.Add(Program, dest + InstalledProgramName);
  // The loose-file loop leaves this file out, so it is listed here by hand. If it is not there,
  // the worker skips the entry.
  lists.Add(data + "Hyphenation.dat", dest + InstalledDataFolderName + "/Hyphenation.dat");
  return lists;
}

TInstallCopyLists BuildToRemovableLists(const std::string& Program, const std::string& DataFolder,
                                        const std::string& DocumentsFolder, const std::string& SettingsFile,
                                        const std::string& Dest) {
  TInstallCopyLists lists;
  const std::string data = withSlash(DataFolder), dest = withSlash(Dest);
  const std::string destData = dest + InstalledDataFolderName + "/";
  lists.Add(Program, dest + InstalledProgramName);
  // The whole data folder: besides the hyphenation module and the licence it
  // holds the spellcheckers the program ships.
  addTree(lists, data, destData);
  // Both trees go into the same folder and the worker copies in list order, so where a relative
  // name occurs in both, the file from the documents folder replaces the one from the data folder.
  addTree(lists, withSlash(DocumentsFolder), destData);
  // Must stay last: it then replaces a "Quillora.ini" that came along with either tree.
  lists.Add(SettingsFile, destData + "Quillora.ini");
  return lists;
}

namespace {

constexpr std::string_view fileTag = "File Copy: ", folderTag = "Made Dir: ", shortcutTag = "Shortcut: ";

}  // namespace

std::vector<TInstallLogEntry> ParseInstallLog(std::string_view Text) {
  std::vector<TInstallLogEntry> entries;
  std::size_t start = 0;
  while (start < Text.size()) {
    std::size_t end = Text.find('\n', start);
    // A last line without a line feed runs to the end of the text; start then moves past the end
    // and the loop stops.
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    TInstallLogEntry e;
    // substr cuts to what is there, so a line shorter than a tag simply does not match. "Made Dir:
    // /opt/q" gives Folder with the path "/opt/q"; a line matching no tag keeps the kind Other.
    for (auto [tag, kind] : {std::pair{fileTag, TInstallLogEntry::File}, std::pair{folderTag, TInstallLogEntry::Folder},
                             std::pair{shortcutTag, TInstallLogEntry::Shortcut}})
      if (line.substr(0, tag.size()) == tag) {
        e.Kind = kind;
        e.Path = std::string(line.substr(tag.size()));
      }
    if (e.Kind == TInstallLogEntry::Other) e.Path = std::string(line);
    entries.push_back(std::move(e));
  }
  return entries;
}

// The reverse of ParseInstallLog: a parsed entry gives back its line without the line end.
// AddToInstallLog relies on this to keep and compare old lines.
std::string InstallLogLine(const TInstallLogEntry& Entry) {
  switch (Entry.Kind) {
    case TInstallLogEntry::File: return std::string(fileTag) + Entry.Path;
    case TInstallLogEntry::Folder: return std::string(folderTag) + Entry.Path;
    case TInstallLogEntry::Shortcut: return std::string(shortcutTag) + Entry.Path;
    default: return Entry.Path;
  }
}

bool AddToInstallLog(const std::string& Folder, const std::vector<TInstallLogEntry>& Entries) {
  const std::string log = withSlash(Folder) + InstallLogName;
  std::string text;
  if (IsExistingFile(log)) {
    std::ifstream in(log, std::ios::binary);
    // An existing log that cannot be opened ends the call here; going on with an empty text would
    // overwrite the old entries.
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> lines;
  for (const TInstallLogEntry& e : ParseInstallLog(text)) lines.push_back(InstallLogLine(e));
  for (const TInstallLogEntry& e : Entries) {
    const std::string line = InstallLogLine(e);
    // New lines join the list being searched, so an entry given twice in Entries is written once.
    // Duplicates already in the log are left alone.
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  std::string out;
  // The whole log is written anew, with LF ends even where it had CR LF.
  for (const std::string& l : lines) out += l + "\n";
  try {
    SaveTextToFile(log, out);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// ---- the worker ---------------------------------------------------------------------------

TInstallState InstallState(TInstallThreadStatus& Status) {
  std::lock_guard<std::mutex> lock(Status.Lock);
  return Status.State;
}

void PauseInstall(TInstallThreadStatus& Status) {
  std::lock_guard<std::mutex> lock(Status.Lock);
  // A pause has no effect while a question is open or just answered, nor after the end:
  // overwriting isAsking or isAnswered would lose the state that the worker's wait in copyOne
  // looks for.
  if (Status.State == isCopying || Status.State == isIdle) Status.State = isPaused;
}

void ResumeInstall(TInstallThreadStatus& Status) {
  {
    std::lock_guard<std::mutex> lock(Status.Lock);
    if (Status.State == isPaused) Status.State = isCopying;
  }
  // Notified after the lock is released, so that the woken worker can take it at once.
  Status.Changed.notify_all();
}

void AbortInstall(TInstallThreadStatus& Status) {
  {
    std::lock_guard<std::mutex> lock(Status.Lock);
    if (Status.State == isAsking) Status.Result = mrAbort;
    // A finished run stays isDone. The notification below wakes a worker that is paused or asking;
    // one in the middle of a file notices the abort only when that file is done or has failed.
    if (Status.State != isDone) Status.State = isAborted;
  }
  Status.Changed.notify_all();
}

void AnswerInstallQuestion(TInstallThreadStatus& Status, std::int32_t Answer) {
  {
    std::lock_guard<std::mutex> lock(Status.Lock);
    // Only an open question takes an answer; a second or late one is dropped and cannot disturb
    // the copying state.
    if (Status.State != isAsking) return;
    Status.Result = Answer;
    Status.State = isAnswered;
  }
  Status.Changed.notify_all();
}

TInstallThread::TInstallThread(TInstallCopyLists Lists, TInstallThreadStatus& Status)
    : lists_(std::move(Lists)), status_(Status) {
  {
    std::lock_guard<std::mutex> lock(status_.Lock);
    // A worker paused before it starts waits before its first file.
    if (status_.State != isPaused) status_.State = isCopying;
    status_.Copied = 0;
  }
  // Started last, when the lists and the status are ready. The status is held by reference and
  // must outlive the thread.
  thread_ = std::thread([this] { run(); });
}

// A worker that is paused or waiting for an answer does not end by itself, so destroying it in
// that state without an abort blocks here.
TInstallThread::~TInstallThread() { Join(); }

void TInstallThread::Join() {
  // The test allows an explicit Join followed by the one in the destructor.
  if (thread_.joinable()) thread_.join();
}

void TInstallThread::run() {
  for (std::size_t i = 0; i < lists_.Count(); ++i) {
    {
      std::unique_lock<std::mutex> lock(status_.Lock);
      // The wait gives up the lock, so the window can change State meanwhile. The condition is
      // checked before sleeping, so a resume or abort that came earlier is not missed.
      status_.Changed.wait(lock, [&] { return status_.State != isPaused; });
      if (status_.State == isAborted) return;
    }
    // Copying runs without the lock, so the window can read the status or ask for a pause during a
    // long file.
    if (!copyOne(lists_.Sources[i], lists_.Destinations[i])) {
      std::lock_guard<std::mutex> lock(status_.Lock);
      status_.State = isAborted;
      return;
    }
    std::lock_guard<std::mutex> lock(status_.Lock);
    // Skipped and ignored entries count too, so a run that reaches its end has Copied equal to
    // Count().
    ++status_.Copied;
  }
  {
    std::unique_lock<std::mutex> lock(status_.Lock);
    // A pause made during the last file holds back isDone until the resume, and an abort made by
    // then is kept.
    status_.Changed.wait(lock, [&] { return status_.State != isPaused; });
    if (status_.State != isAborted) status_.State = isDone;
  }
  status_.Changed.notify_all();
}

bool TInstallThread::copyOne(const std::string& Source, const std::string& Destination) {
  std::error_code ec;
  // For a folder entry the source is not looked at; missing parent folders are made along with it.
  if (!Destination.empty() && Destination.back() == '/') {
    fs::create_directories(Destination, ec);
    return true;
  }
  for (;;) {
    if (!fs::exists(Source, ec)) return true;
    ec.clear();
    // The lists name only empty folders, so the folder of a file has to be made here. Its error is
    // cleared because the copy below shows whether the place can be written.
    fs::create_directories(fs::path(Destination).parent_path(), ec);
    ec.clear();
    // Written beside the destination and renamed into place: a failed copy
    // leaves the file that was there.
    const std::string temp = Destination + ".part";
    bool ok = fs::copy_file(Source, temp, fs::copy_options::overwrite_existing, ec) && !ec;
    if (ok) {
      // The permissions are set under the temporary name, so the file appears at its destination
      // with them in place. An error here is cleared and does not fail the copy.
      fs::permissions(temp, fs::status(Source, ec).permissions(), ec);
      ec.clear();
      fs::rename(temp, Destination, ec);
      ok = !ec;
    }
    if (ok) return true;
    fs::remove(temp, ec);
    std::int32_t answer = mrAbort;
    {
      std::unique_lock<std::mutex> lock(status_.Lock);
      // An abort that came while the file was being copied ends the run without a question.
      if (status_.State == isAborted) return false;
      status_.Msg = FormatMessage("Error writing file \"%s\".", Destination);
      status_.Kind = mkError;
      status_.Buttons = MsgButton(mbAbort) | MsgButton(mbRetry) | MsgButton(mbIgnore);
      // Set under the same lock as the text and buttons, so a window that sees isAsking finds the
      // question complete.
      status_.State = isAsking;
      status_.Changed.notify_all();
      status_.Changed.wait(lock, [&] { return status_.State == isAnswered || status_.State == isAborted; });
      if (status_.State == isAborted) return false;
      answer = status_.Result;
      status_.State = isCopying;
    }
    if (answer == mrIgnore) return true;
    // Retry goes round the loop from the source test on; any answer other than Retry or Ignore
    // makes run() end with isAborted.
    if (answer != mrRetry) return false;
  }
}

std::vector<std::string> SettingsHandOverArgs(const std::string& Program, const std::string& SettingsFile) {
  // One element for each argument, so a path with spaces needs no quoting here.
  return {Program, "-lsi", "-sfn", SettingsFile, "-ssr", "-sd"};
}

std::vector<std::string> CreateInstallShortcuts(const std::string& Program, const std::string& BinFolder,
                                                const std::string& ApplicationsFolder,
                                                const std::string& DesktopFolder) {
  std::vector<std::string> written;
  const std::string workDir = fs::path(Program).parent_path().string();
  const char* description = "Compact, fast-loading, but still powerful and efficient word processor";
  if (!BinFolder.empty() && ForceFolders(BinFolder)) {
    const std::string launcher = withSlash(BinFolder) + InstalledProgramName;
    std::error_code ec;
    // Only a launcher of ours (a link) is replaced; a program of another
    // kind under that name stays.
    const fs::file_status st = fs::symlink_status(launcher, ec);
    // symlink_status looks at the link itself, so a launcher whose target is gone still counts as
    // a link and is replaced.
    if (!fs::exists(st) || fs::is_symlink(st)) {
      // create_symlink fails on a name that exists, so the old link goes first; remove deletes the
      // link and not its target.
      fs::remove(launcher, ec);
      fs::create_symlink(Program, launcher, ec);
      if (!ec) written.push_back(launcher);
    }
  }
  if (!ApplicationsFolder.empty() && ForceFolders(ApplicationsFolder)) {
    const std::string entry = withSlash(ApplicationsFolder) + "quillora-installed.desktop";
    if (CreateShortcut(entry, Program, "", workDir, description)) written.push_back(entry);
  }
  // Unlike the other two folders, the desktop is not created when it is missing.
  if (!DesktopFolder.empty() && FolderExists(DesktopFolder)) {
    const std::string entry = withSlash(DesktopFolder) + "Quillora Word Processor.desktop";
    if (CreateShortcut(entry, Program, "", workDir, description)) written.push_back(entry);
  }
  return written;
}
