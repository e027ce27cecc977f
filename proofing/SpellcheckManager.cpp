// The spellcheck manager's state that checkers share.
#include "proofing/SpellcheckManager.h"

#include "core/settings/Options.h"
#include "core/ui/Folders.h"

TSpellcheckManager::TSpellcheckManager() {
  SharedLexicons.CaseSensitive = true;
  SharedLexicons.OrdinalCompare = true;
  SharedLexicons.SetSorted(true);
}

std::uint16_t TSpellcheckManager::SpellcheckFlags() const {
  return static_cast<std::uint16_t>(Options.Spellcheck.Flags2 | soCaseMatching);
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

}  // namespace

const TSpellcheckFolders& SpellcheckFolders() {
  if (!foldersSet) {
    TSpellcheckFolders f;
    GetProgramFolder(5, f.User);
    GetProgramFolder(0, f.Shipped);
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
}

TSpellcheckHooks& SpellcheckHooks() {
  static TSpellcheckHooks hooks;
  return hooks;
}
