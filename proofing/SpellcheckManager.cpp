// The spellcheck manager's state that checkers share.
#include "proofing/SpellcheckManager.h"

#include <algorithm>
#include <filesystem>

#include "core/settings/Options.h"
#include "core/settings/Settings.h"
#include "core/ui/Folders.h"
#include "proofing/Spellchecker.h"

// Keeps the program's one spellcheck manager and the folders that language definitions are read
// from. The folders are worked out on first use unless SetSpellcheckFolders has filled them
// before, and a generation count shows a reader that they were set again. Listing the definitions
// builds on these folders, with the user's files taking precedence over shipped ones of the same
// name.
TSpellcheckManager::TSpellcheckManager() {
  SharedLexicons.CaseSensitive = true;
  SharedLexicons.OrdinalCompare = true;
  SharedLexicons.SetSorted(true);
}

std::uint16_t TSpellcheckManager::SpellcheckFlags() const {
  // Suspended bits are taken out last, so even the forced case matching can be held off. Options
  // 0x41 with 0x40 suspended become 0x61, then 0x21.
  return static_cast<std::uint16_t>((Options.Spellcheck.Flags2 | soCaseMatching) & ~SuspendedFlags);
}

TSpellcheckManager& GetSpellcheckManager() {
  static TSpellcheckManager manager;
  return manager;
}

namespace {

TSpellcheckFolders& folders() {
  static TSpellcheckFolders f;
  return f;
}

bool foldersSet = false;
int foldersGeneration = 0;

std::vector<std::string> definitionsIn(const std::string& Folder) {
  std::vector<std::string> out;
  std::error_code ec;
  if (Folder.empty()) return out;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, ec)) {
    const std::filesystem::path& p = entry.path();
    if (p.extension() == ".asc" && entry.is_regular_file(ec)) out.push_back(p.filename().string());
  }
  // ListSpellcheckDefinitions looks names up with binary_search, which needs this order.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

const TSpellcheckFolders& SpellcheckFolders() {
  if (!foldersSet) {
    TSpellcheckFolders f;
    GetProgramFolder(5, f.User);
    GetProgramFolder(0, f.Shipped);
    // An empty folder stays empty, so that definitionsIn skips it instead of reading a relative
    // "Spellcheck/".
    if (!f.Shipped.empty()) f.Shipped += "Spellcheck/";
    f.Engine = {"/usr/share/hunspell/", "/usr/share/myspell/"};
    folders() = f;
    foldersSet = true;
  }
  return folders();
}

void SetSpellcheckFolders(const TSpellcheckFolders& Folders) {
  folders() = Folders;
  foldersSet = true;
  ++foldersGeneration;
}

std::vector<std::string> ListSpellcheckDefinitions() {
  const TSpellcheckFolders& f = SpellcheckFolders();
  std::vector<std::string> out;
  const std::vector<std::string> user = definitionsIn(f.User);
  for (const std::string& name : user) out.push_back(f.User + name);
  if (f.Shipped != f.User)
    for (const std::string& name : definitionsIn(f.Shipped))
      if (!std::binary_search(user.begin(), user.end(), name)) out.push_back(f.Shipped + name);
  return out;
}

int SpellcheckFoldersGeneration() {
  SpellcheckFolders();
  return foldersGeneration;
}

TSpellcheckHooks& SpellcheckHooks() {
  static TSpellcheckHooks hooks;
  return hooks;
}
