// Removing an installed copy of the program (see Uninstall.h).
#include "ui/shell/Uninstall.h"

#include <filesystem>
#include <fstream>

#include "core/Exceptions.h"
#include "core/shell/URL.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "platform/files/Files.h"
#include "platform/registry/Registry.h"
#include "ui/shell/FileAssociations.h"
#include "ui/shell/InstallTo.h"
#include "ui/shell/Instance.h"
#include "ui/shell/ShellFeatures.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* OtherInstancesMessage =
    "There are running instances of Quillora Word Processor on your computer.\rPlease close them first.";
constexpr const char* ConfirmQuestion =
    "Are you sure that you want to completely remove Quillora Word Processor from your computer?";
constexpr const char* NoLogMessage = "Cannot open install log file (\"%s\").\rUnable to uninstall.";
constexpr const char* CompleteMessage =
    "Uninstallation complete.\rYou might need to remove the following folder manually:\r\r%s";

bool hasDotDot(const fs::path& P) {
  for (const fs::path& part : P)
    if (part == "..") return true;
  return false;
}

bool within(const fs::path& Path, const fs::path& Root) {
  const fs::path rel = Path.lexically_relative(Root);
  return !rel.empty() && !hasDotDot(rel) && !rel.is_absolute() && rel != ".";
}

// Path with its folder's links resolved (the last part is left as it is, so
// that a link is itself what is removed); empty when the folder is gone.
fs::path realParent(const fs::path& Path) {
  std::error_code ec;
  const fs::path parent = fs::canonical(Path.parent_path(), ec);
  if (ec) return {};
  return parent / Path.filename();
}

// A launcher (a link) or desktop entry at Path starts a program inside Root.
bool startsInstalledProgram(const fs::path& Path, const fs::path& Root) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(Path, ec);
  std::string target;
  if (fs::is_symlink(st)) {
    target = fs::read_symlink(Path, ec).string();
    if (ec) return false;
  } else if (fs::is_regular_file(st) && Path.extension() == ".desktop") {
    ResolveShortcut(Path.string(), target);
  } else {
    return false;
  }
  const fs::path t(target);
  if (!t.is_absolute() || hasDotDot(t)) return false;
  const fs::path real = realParent(t);
  return !real.empty() && within(real, Root);
}

}  // namespace

bool RemoveInstalledFiles(const std::string& InstallFolder, std::vector<std::string>* Skipped) {
  std::error_code ec;
  const fs::path root = fs::canonical(InstallFolder, ec);
  if (ec) return false;
  const fs::path logFile = root / "Install.log";
  std::string text;
  if (!ReadWholeFile(logFile.string(), text, nullptr, 16 << 20)) return false;
  const std::vector<TInstallLogEntry> entries = ParseInstallLog(text);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const TInstallLogEntry& entry = *it;
    if (entry.Kind == TInstallLogEntry::Other) continue;
    const fs::path path(entry.Path);
    if (entry.Kind == TInstallLogEntry::Shortcut) {
      // A launcher or desktop entry lies elsewhere; it goes only while it
      // still starts a program of this installation.
      if (path.is_absolute() && !hasDotDot(path) && startsInstalledProgram(path, root)) fs::remove(path, ec);
      else if (Skipped && fs::exists(fs::symlink_status(path, ec))) Skipped->push_back(path.string());
      continue;
    }
    const fs::path real = path.is_absolute() && !hasDotDot(path) ? realParent(path) : fs::path();
    if (real.empty() || !within(real, root) || real == logFile) {
      // A path outside the installation is left alone; one that is gone
      // already is passed over silently.
      if (Skipped && fs::exists(fs::symlink_status(path, ec))) Skipped->push_back(path.string());
      continue;
    }
    const fs::file_status st = fs::symlink_status(real, ec);
    if (entry.Kind == TInstallLogEntry::File) {
      if (fs::is_regular_file(st) || fs::is_symlink(st)) fs::remove(real, ec);
    } else if (fs::is_directory(st)) {
      fs::remove(real, ec);  // only an empty folder goes
    }
  }
  fs::remove(logFile, ec);
  return true;
}

void UninstallProgram() {
  if (FindOtherInstance(0)) {
    ShowMessageBox(OtherInstancesMessage, mkInformation, mbOKOnly);
    return;
  }
  if (ShowMessageBox(ConfirmQuestion, mkConfirmation, mbYesNo) != mrYes) return;
  std::string folder = GetProgramInstallFolder();
  const std::string log = (fs::path(folder) / "Install.log").string();
  std::string docs;
  GetProgramFolder(4, docs);
  std::string data;
  GetProgramFolder(0, data);
  if (!RemoveInstalledFiles(folder)) {
    ShowMessageBox(FormatMessage(NoLogMessage, log), mkError, mbOKOnly);
    return;
  }
  // The program's data goes only where it lies beside the installation: the
  // folder it falls back to is in the user's documents.
  std::error_code ec;
  const fs::path realData = fs::weakly_canonical(data, ec), realDocs = fs::weakly_canonical(docs, ec);
  const fs::path install = fs::weakly_canonical(folder, ec);
  const bool besideProgram = within(realData, install) || within(realData, install.parent_path() / "share");
  if (besideProgram && !within(realDocs, realData) && !within(realData, realDocs) && realData != realDocs)
    DeleteFolderTree(data);
  UnassociateAll();
  UnregisterDocumentTypes();
  RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Quillora Word Processor");
  fs::remove(install, ec);  // the installation folder when nothing is left in it
  ShowMessageBox(FormatMessage(CompleteMessage, docs), mkInformation, mbOKOnly);
}

void InstallUninstaller() { ShellFeatureHooks().Uninstall = UninstallProgram; }
