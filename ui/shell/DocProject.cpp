// Document projects: the project file, its entries and their relocation.
#include "ui/shell/DocProject.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "platform/files/Files.h"
#include "ui/commands/FileCommands.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace fs = std::filesystem;

namespace {

// Only an explicit Retry gives true; whatever else the box returns counts as Cancel.
bool retryOrCancel(const char* Message, const std::string& Name) {
  return ShowMessageBox(FormatMessage(Message, Name), mkError, MsgButton(mbRetry) | MsgButton(mbCancel)) == mrRetry;
}

bool hasOwnFile(const TDoc& Doc) {
  if (Doc.Untitled || Doc.IsClippyBank || Doc.IsHidden() || Doc.FileName.empty()) return false;
  std::error_code ec;
  // A document restored from a safe copy counts only while its file is on disk. For other
  // documents the disk is not asked.
  return !Doc.FromSafeCopy || fs::exists(Doc.FileName, ec);
}

// The components of an absolute path ("/a/b" -> "a", "b").
std::vector<std::string> components(const std::string& Path) {
  std::vector<std::string> out;
  for (const auto& part : fs::path(Path).lexically_normal().relative_path()) {
    const std::string s = part.string();
    // A trailing slash yields an empty last part, which would make a mount point look one folder
    // deeper than it is.
    if (!s.empty()) out.push_back(s);
  }
  return out;
}

}  // namespace

bool TDocProject::ReadFile(const std::string& Name, std::string& Text) {
  int fd = -1;
  while ((fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC)) < 0)
    if (!retryOrCancel("Cannot open file \"%s\".", Name)) return false;
  // Each retry starts again from offset 0 with an empty text, so a read that failed halfway leaves
  // no partial or doubled content. An interrupted read is simply repeated, and a read of 0 bytes
  // is the normal end.
  for (;;) {
    Text.clear();
    bool ok = ::lseek(fd, 0, SEEK_SET) == 0;
    char buffer[65536];
    while (ok) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      Text.append(buffer, static_cast<std::size_t>(n));
    }
    if (ok) break;
    if (!retryOrCancel("Error reading file \"%s\".", Name)) {
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  // The name is taken only after a complete read, so a failed one leaves the project's name as it
  // was.
  FileName = Name;
  return true;
}

bool TDocProject::WriteFile(const std::vector<TDoc*>& Docs, const TDoc* Active) {
  const std::string text = BuildProjectText(Docs, Active);
  std::string present;
  // A file that is missing or cannot be read is not an error here; the list is then written anew.
  if (ReadWholeFile(FileName, present) && present == text) return true;
  // The list goes to a new file beside the old one, which it replaces only
  // once it was written whole.
  for (;;) {
    if (WriteFileAtomically(FileName, text)) return true;
    const TModalResult r = ShowMessageBox(FormatMessage("Error writing file \"%s\".", FileName), mkError,
                                          MsgButton(mbRetry) | MsgButton(mbCancel) | MsgButton(mbIgnore));
    // Ignore reports success so that the caller carries on without the list having been saved,
    // while Cancel makes OpenProject stop before it closes anything.
    if (r == mrIgnore) return true;
    if (r != mrRetry) return false;
  }
}

std::string BuildProjectText(const std::vector<TDoc*>& Docs, const TDoc* Active) {
  std::string text;
  for (const TDoc* d : Docs) {
    if (!d || !hasOwnFile(*d)) continue;
    if (!text.empty()) text += "\r\n";
    if (d == Active) text += "*";
    text += EncodeFolderPath(d->FileName);
  }
  return text;
}

bool IsProjectText(const std::string& Text) {
  for (const char ch : Text) {
    // Without the cast, bytes from 128 up would be negative where char is signed, and names with
    // accented letters would fail the test. A tab is refused; an empty text passes.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 && c != 13 && c != 10) return false;
  }
  return true;
}

std::string GetProjectRelocatedName(const std::string& Entry, const std::string& MountPoint) {
  const std::vector<std::string> mount = components(MountPoint);
  const std::vector<std::string> entry = components(Entry);
  // The entry must lie deeper than the mount point, or no file name would be left to append.
  // Relative entries are returned untouched.
  if (mount.empty() || entry.size() <= mount.size() || !fs::path(Entry).is_absolute()) return Entry;
  fs::path moved = fs::path(MountPoint).lexically_normal();
  // Folders are replaced by number, not by matching names: "/home/u/docs/x.rtf" moved to
  // "/mnt/usb" loses its first two parts and becomes "/mnt/usb/docs/x.rtf".
  for (std::size_t i = mount.size(); i < entry.size(); ++i) moved /= entry[i];
  return moved.string();
}

std::string MountPointOf(const std::string& Path) {
  std::error_code ec;
  // Links are resolved first, so that climbing by parent_path follows the real folders. A path
  // that does not exist yet is answered for its nearest existing ancestor.
  fs::path p = fs::weakly_canonical(fs::absolute(Path, ec), ec);
  struct stat st {};
  while (::stat(p.c_str(), &st) != 0 && p.has_parent_path() && p != p.parent_path()) p = p.parent_path();
  const dev_t device = st.st_dev;
  // The topmost folder on the same device.
  while (p.has_parent_path() && p != p.parent_path()) {
    struct stat up {};
    // A change of device number marks the border: if "/media/u/USB" and "/media/u" differ, the
    // climb stops at "/media/u/USB".
    if (::stat(p.parent_path().c_str(), &up) != 0 || up.st_dev != device) break;
    p = p.parent_path();
  }
  return p.string();
}

std::vector<TProjectEntry> ReadProjectEntries(const std::string& Text, const std::string& ProjectFile,
                                              const std::string& MountPoint,
                                              const std::function<bool(const std::string&)>& Exists) {
  std::vector<TProjectEntry> entries;
  const std::string folder = fs::path(ProjectFile).parent_path().string();
  std::size_t at = 0, lines = 0;
  // The "<=" lets a last line without a line feed through, and "at" moves past the end after it,
  // which ends the loop. Blank lines are skipped but still count towards the limit.
  while (at <= Text.size() && lines < MaxProjectLines) {
    std::size_t end = Text.find('\n', at);
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(at, end - at);
    at = end + 1;
    ++lines;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    TProjectEntry e;
    if (line[0] == '*') {
      e.Activate = true;
      line.erase(0, 1);
    }
    std::string name = DecodeFolderPath(line);
    // Drops a line that holds nothing but the "*".
    if (name.empty()) continue;
    if (name.find('/') == std::string::npos) name = (fs::path(folder) / name).string();
    e.FileName = name;
    entries.push_back(std::move(e));
  }
  // Relocation: some entry is missing and all are there on the project's disk.
  std::size_t missing = 0, relocatable = 0;
  for (const TProjectEntry& e : entries) {
    // An entry already on the project's disk may relocate to itself and so counts in both checks.
    // With three entries, one missing and two relocatable, nothing moves; with all three
    // relocatable, all move. Asking for a missing entry also leaves an empty list alone.
    if (!Exists(e.FileName)) ++missing;
    if (Exists(GetProjectRelocatedName(e.FileName, MountPoint))) ++relocatable;
  }
  if (missing > 0 && relocatable == entries.size())
    for (TProjectEntry& e : entries) e.FileName = GetProjectRelocatedName(e.FileName, MountPoint);
  return entries;
}

std::string ProjectDisplayName(const std::string& FileName) { return fs::path(FileName).stem().string(); }

// ---- the dispatcher's projects ------------------------------------------------------------

namespace {
// A snapshot in dispatcher order, which becomes the order of the lines in the project file. Loops
// over it are not upset when the dispatcher's own list changes.
std::vector<TDoc*> docsOf(const TDocDispatcher& D) {
  std::vector<TDoc*> out;
  for (std::int32_t i = 0; i < D.Count(); ++i) out.push_back(D.Get(i));
  return out;
}

bool mayClose(TDoc* Doc) {
  const auto& query = FileCommandHooks().QueryClose;
  // Without the hook nobody can be asked, so only an unmodified document agrees to close.
  return query ? query(Doc) : !Doc->Modified;
}

void projectChanged() {
  if (TMainForm* m = GetMainForm()) {
    m->UpdateMainCaption();
    m->InvalidateUI();
  }
}
}  // namespace

std::string MainWindowCaption(const std::string& Title) {
  const TDocDispatcher* d = GetDocDispatcher();
  if (!d || !d->Project) return Title;
  return FormatMessage("%s - [Project \"%s\"]", Title, ProjectDisplayName(d->Project->FileName));
}

// Having no project counts as success, so callers need not test for one.
bool TDocDispatcher::WriteProject() { return !Project || Project->WriteFile(docsOf(*this), GetActiveDoc()); }

void TDocDispatcher::SetProject(std::unique_ptr<TDocProject> NewProject) {
  Project = std::move(NewProject);
  projectChanged();
}

bool TDocDispatcher::OpenProject(const std::string& FileName) {
  // 1, 2.
  if (StateFlags & dsOpeningProject) return false;
  if ((StateFlags & dsStartupOpening) && (Project || Count() > 0)) return false;
  const std::string name = NormalizeFileName(FileName);
  if (Project && NormalizeFileName(Project->FileName) == name) return false;
  // 3. A file with control characters is no project: nothing is said.
  auto project = std::make_unique<TDocProject>();
  std::string text;
  // The new file is read and checked before anything is closed or replaced, so a failure up to
  // here leaves the current project and documents as they were.
  if (!project->ReadFile(name, text) || !IsProjectText(text)) return false;
  // 4. Every document but the Didora Vozo must agree to close.
  for (TDoc* d : docsOf(*this))
    if (!d->IsClippyBank && !mayClose(d)) return false;
  // 5. The current project is written first.
  if (Project) {
    // The list is built from the open documents, so it must be written before they are closed.
    // After that no project is current, and a WriteProject during the closing does nothing.
    if (!WriteProject()) return false;
    SetProject(nullptr);
  }
  // 6.
  for (std::int32_t i = Count() - 1; i >= 0; --i)
    if (!Get(i)->IsClippyBank) CloseDocument(Get(i), true);
  // 7.
  SetProject(std::move(project));
  // Makes a nested OpenProject return at once while the entries are being opened. The flag is
  // cleared on the throwing path too, or no project could be opened afterwards.
  StateFlags |= dsOpeningProject;
  std::string activate;
  try {
    const auto entries = ReadProjectEntries(text, name, MountPointOf(name), [](const std::string& F) {
      std::error_code ec;
      return fs::exists(F, ec);
    });
    for (const TProjectEntry& e : entries) {
      // If several entries carry the mark, the last one wins.
      if (e.Activate) activate = e.FileName;
      OpenFile(e.FileName);
    }
  } catch (...) {
    StateFlags &= static_cast<std::uint16_t>(~dsOpeningProject);
    throw;
  }
  StateFlags &= static_cast<std::uint16_t>(~dsOpeningProject);
  // 8.
  bool result = true;
  // During startup the document is not activated here, only its name is left in
  // DocumentToActivate. A startup that opened no document drops the project and returns false;
  // outside startup the result is true even then.
  if (!(StateFlags & dsStartupOpening)) {
    if (TDoc* doc = activate.empty() ? nullptr : FindDocument(activate, false)) ActivateDocument(doc);
  } else if (Count() > 0) {
    if (!activate.empty()) DocumentToActivate = activate;
  } else {
    Project.reset();
    result = false;
  }
  // 9.
  projectChanged();
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
  return result;
}
