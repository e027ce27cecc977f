// The spellcheckers' file backup and the removal of a spellchecker (see
// SpellcheckBackup.h).
#include "proofing/SpellcheckBackup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Exceptions.h"
#include "core/ui/Folders.h"
#include "core/utils/Utils.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"

namespace fs = std::filesystem;

struct TSpellcheckBackup {
  std::string Folder;  // with a trailing "/"
  // (file, its copy in Folder); an empty copy: the file did not exist.
  std::vector<std::pair<std::string, std::string>> Pairs;

  ~TSpellcheckBackup() {
    std::error_code ec;
    if (!Folder.empty()) fs::remove_all(Folder, ec);
  }
  bool Holds(const std::string& Path) const {
    return std::any_of(Pairs.begin(), Pairs.end(), [&](const auto& p) { return p.first == Path; });
  }
  // False when the file exists and could not be copied.
  bool Add(const std::string& Path) {
    if (Path.empty() || Holds(Path)) return true;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(Path, ec);
    if (!fs::exists(st)) {
      Pairs.emplace_back(Path, std::string());
      return true;
    }
    if (!fs::is_regular_file(fs::status(Path, ec))) return false;
    const std::string copy = Folder + std::to_string(Pairs.size());
    if (!fs::copy_file(Path, copy, fs::copy_options::overwrite_existing, ec) || ec) return false;
    Pairs.emplace_back(Path, copy);
    return true;
  }
};

namespace {

TSpellcheckBackupHandle& active() {
  static TSpellcheckBackupHandle backup;
  return backup;
}

// The real folder of the user's Spellcheck folder, or empty.
fs::path userFolder() {
  std::error_code ec;
  const std::string& user = SpellcheckFolders().User;
  if (user.empty()) return {};
  fs::path p = fs::weakly_canonical(fs::path(user), ec);
  if (ec) return {};
  return p;
}

// Path names a file directly in the user's Spellcheck folder (the file
// itself may be a link: it is that link that counts).
bool inUserFolder(const std::string& Path) {
  const fs::path user = userFolder();
  if (user.empty() || Path.empty()) return false;
  std::error_code ec;
  const fs::path p(Path);
  if (!p.has_filename()) return false;
  const fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
  return !ec && parent == user;
}

// Path lies in the shipped Spellcheck folder (or below it). The program never
// writes there: a changed shipped definition goes to the user's folder.
bool inShippedFolder(const std::string& Path) {
  const std::string& shipped = SpellcheckFolders().Shipped;
  if (shipped.empty() || Path.empty()) return false;
  std::error_code ec1, ec2;
  const fs::path root = fs::weakly_canonical(fs::path(shipped), ec1);
  const fs::path parent = fs::weakly_canonical(fs::path(Path).parent_path(), ec2);
  if (ec1 || ec2) return false;
  const auto [r, p] = std::mismatch(root.begin(), root.end(), parent.begin(), parent.end());
  return r == root.end();
}

void freeCheckers(TSpellcheckManager& Manager) {
  for (auto& c : Manager.Checkers) c->WaitForPowerTypeCache();
  Manager.ForcedChecker = nullptr;
  Manager.WordAtCaret.Checker = nullptr;
  Manager.Checkers.clear();
}

bool samePath(const std::string& A, const std::string& B) {
  if (A == B) return true;
  std::error_code ec1, ec2;
  const fs::path a = fs::weakly_canonical(A, ec1), b = fs::weakly_canonical(B, ec2);
  return !ec1 && !ec2 && a == b;
}

bool listedByOther(const TSpellcheckManager& Manager, const TSpellchecker* Self, const std::string& Path,
                   bool Editable) {
  for (const auto& c : Manager.Checkers) {
    if (c.get() == Self) continue;
    const TStringList& list = Editable ? c->EditableLexicons : c->FixedLexicons;
    for (std::int32_t i = 0; i < list.Count; ++i)
      if (samePath(list.Ref(i), Path)) return true;
  }
  return false;
}

}  // namespace

bool SpellcheckBackupActive() { return active() != nullptr; }

std::vector<std::string> BeginSpellcheckBackup() {
  std::vector<std::string> failed;
  if (active()) return failed;
  TSpellcheckManager& manager = GetSpellcheckManager();
  manager.EnsureDefinitions();
  TSpellcheckBackupHandle backup(new TSpellcheckBackup);
  backup->Folder = MakeTempFolder();
  if (!backup->Folder.empty() && backup->Folder.back() != '/') backup->Folder += '/';
  // Changes still in memory reach the files first, so that the copies are whole.
  for (auto it = manager.Checkers.rbegin(); it != manager.Checkers.rend(); ++it) {
    TSpellchecker& c = **it;
    if (!c.DefinitionLoaded) c.LoadDefinition();
    if (!c.DefinitionLoaded) continue;
    c.WaitForPowerTypeCache();
    c.UnloadLexicons();
    if (c.DefinitionModified) {
      try {
        c.SaveDefinition();
      } catch (const std::exception&) {
        failed.push_back(c.DefinitionPath);
      }
    }
  }
  const std::string& user = SpellcheckFolders().User;
  // Shipped files are not copied: nothing changes them, and putting them
  // back would write into the installation (unless the user's folder is that
  // folder, as in a portable installation).
  auto add = [&](const std::string& Path) {
    if (inShippedFolder(Path) && !inUserFolder(Path)) return;
    if (!backup->Add(Path)) failed.push_back(Path);
  };
  for (const auto& checker : manager.Checkers) {
    const TSpellchecker& c = *checker;
    if (!c.DefinitionLoaded) continue;
    add(c.DefinitionPath);
    // A shipped definition that changes is written into the user's folder:
    // that copy does not exist yet, and a restore removes it again.
    if (!inUserFolder(c.DefinitionPath) && !user.empty()) {
      add(user + ExtractFileName(c.DefinitionPath));
      add(RemoveFileExt(user + ExtractFileName(c.DefinitionPath)) + ".cache");
    }
    for (std::int32_t i = 0; i < c.FixedLexicons.Count; ++i) {
      if (c.UsesEngine) add(RemoveFileExt(c.FixedLexicons.Ref(i)) + ".aff");
      add(c.FixedLexicons.Ref(i));
    }
    for (std::int32_t i = 0; i < c.EditableLexicons.Count; ++i) add(c.EditableLexicons.Ref(i));
    add(c.CachePath);
  }
  active() = std::move(backup);
  return failed;
}

std::vector<std::string> RestoreSpellcheckBackup() {
  std::vector<std::string> failed;
  if (!active()) return failed;
  TSpellcheckManager& manager = GetSpellcheckManager();
  // The checkers write what they changed as they go; the copies then win.
  freeCheckers(manager);
  for (const auto& [path, copy] : active()->Pairs) {
    std::error_code ec;
    if (copy.empty()) {
      fs::remove(path, ec);
    } else {
      fs::create_directories(fs::path(path).parent_path(), ec);
      ec.clear();
      fs::copy_file(copy, path, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) failed.push_back(path);
  }
  manager.LoadDefinitions();
  return failed;
}

void EndSpellcheckBackup() {
  if (!active()) return;
  active().reset();
  GetSpellcheckManager().ResetSpellcheck();
}

bool NoteSpellcheckFile(const std::string& Path) { return active() && active()->Add(Path); }

void TSpellcheckBackupDeleter::operator()(TSpellcheckBackup* Backup) const { delete Backup; }

TSpellcheckBackupHandle PutAsideSpellcheckBackup() { return std::move(active()); }

void TakeBackSpellcheckBackup(TSpellcheckBackupHandle Backup) { active() = std::move(Backup); }

std::vector<std::string> UninstallSpellchecker(std::size_t Index) {
  std::vector<std::string> failed;
  TSpellcheckManager& manager = GetSpellcheckManager();
  if (Index >= manager.Checkers.size()) return failed;
  TSpellchecker* c = manager.Checkers[Index].get();
  // Lexicons are released first: a changed user dictionary is written as it
  // goes, and must not come back after its file was deleted.
  c->WaitForPowerTypeCache();
  c->UnloadLexicons();
  auto remove = [&](const std::string& Path) {
    if (!inUserFolder(Path)) return;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(Path, ec))) return;
    // A file the backup could not keep is left: a Cancel could not bring it back.
    if (!NoteSpellcheckFile(Path) && SpellcheckBackupActive()) {
      failed.push_back(Path);
      return;
    }
    if (!fs::remove(Path, ec) || ec) failed.push_back(Path);
  };
  const std::string definition = c->DefinitionPath;
  remove(definition);
  for (std::int32_t i = c->FixedLexicons.Count - 1; i >= 0; --i) {
    const std::string lexicon = c->FixedLexicons.Ref(i);
    if (listedByOther(manager, c, lexicon, false)) continue;
    if (c->UsesEngine) remove(RemoveFileExt(lexicon) + ".aff");
    remove(lexicon);
  }
  for (std::int32_t i = 0; i < c->EditableLexicons.Count; ++i) {
    const std::string lexicon = c->EditableLexicons.Ref(i);
    if (!listedByOther(manager, c, lexicon, true)) remove(lexicon);
  }
  remove(c->CachePath);
  // A definition the program ships stays where it is; one of language 0 of
  // the same name in the user's folder hides it from now on.
  const TSpellcheckFolders& folders = SpellcheckFolders();
  const std::string name = ExtractFileName(definition);
  if (!folders.Shipped.empty() && !folders.User.empty() && IsExistingFile(folders.Shipped + name) &&
      folders.Shipped != folders.User) {
    const std::string mask = folders.User + name;
    if (!NoteSpellcheckFile(mask) && SpellcheckBackupActive()) failed.push_back(mask);
    try {
      ForceFolders(folders.User);
      SaveTextToFile(mask, "[General]\r\nLanguage=0\r\n");
    } catch (const std::exception&) {
      failed.push_back(mask);
    }
  }
  c->DefinitionModified = false;
  if (manager.ForcedChecker == c) manager.ForcedChecker = nullptr;
  if (manager.WordAtCaret.Checker == c) manager.WordAtCaret.Checker = nullptr;
  manager.Checkers.erase(manager.Checkers.begin() + static_cast<std::ptrdiff_t>(Index));
  return failed;
}
