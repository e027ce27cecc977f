#pragma once
// A private Spellcheck folder with small lexicons and definitions, and the
// proofing hook records kept across a test that installs them. (Messages are
// answered by testsupport::TInstalledHost.)
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/text/ProofingHooks.h"
#include "core/ui/MessageBox.h"
#include "document/model/WordLists.h"
#include "proofing/Lexicon.h"
#include "proofing/LexiconConverter.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "tests/support/RecordingHost.h"

// The build's program data: app/Quillora/Spellcheck/ beside the tests.
inline std::filesystem::path ShippedSpellcheckFolder() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().parent_path() / "app" / "Quillora" /
         "Spellcheck";
}

// The hook records that installing the proofing services fills, restored as
// they were when the test is done with them: a test that installs the
// program's hooks leaves no answer behind for the tests after it.
class TProofingHooksKept {
 public:
  TProofingHooksKept() = default;
  TProofingHooksKept(const TProofingHooksKept&) = delete;
  TProofingHooksKept& operator=(const TProofingHooksKept&) = delete;
  ~TProofingHooksKept() {
    ProofingHooks() = proofing_;
    SpellcheckHooks() = spellcheck_;
    WordListServices() = wordLists_;
  }

 private:
  TProofingHooks proofing_ = ProofingHooks();
  TSpellcheckHooks spellcheck_ = SpellcheckHooks();
  TWordListServices wordLists_ = WordListServices();
};

class TSpellcheckFolder {
 public:
  std::filesystem::path Root, User, Shipped;
  TSpellcheckFolder() {
    Root = std::filesystem::temp_directory_path() /
           ("spellcheck-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    User = Root / "user";
    Shipped = Root / "shipped";
    std::filesystem::create_directories(User);
    std::filesystem::create_directories(Shipped);
    SetSpellcheckFolders({User.string() + "/", Shipped.string() + "/", {"/usr/share/hunspell/"}});
  }
  ~TSpellcheckFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
  // A compressed lexicon of 8-bit words (sorted here) in a folder.
  static std::string Lexicon(const std::filesystem::path& Folder, const std::string& Name,
                             std::vector<std::string> Words, std::uint32_t Lcid = 1033) {
    SortLexiconEntries(Words, Lcid);
    bool extras = false;
    for (const auto& w : Words) extras = extras || w.find('\t') != std::string::npos;
    return Write(Folder, Name, WriteCompressedLexicon(Words, Lcid, extras));
  }
  static std::string Write(const std::filesystem::path& Folder, const std::string& Name, const std::string& Bytes) {
    const std::string path = (Folder / Name).string();
    std::ofstream(path, std::ios::binary) << Bytes;
    return path;
  }
  static std::string Read(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // A definition with fixed and editable lexicon names.
  std::string Definition(const std::string& Name, const std::string& General, const std::vector<std::string>& Fixed,
                         const std::vector<std::string>& Editable = {}, bool InShipped = false) {
    std::string text = "[General]\r\n" + General + "\r\n[Fixed Lexicons]\r\nCount=" + std::to_string(Fixed.size()) + "\r\n";
    for (std::size_t i = 0; i < Fixed.size(); ++i) text += "Lexicon" + std::to_string(i + 1) + "=" + Fixed[i] + "\r\n";
    text += "[Editable Lexicons]\r\nCount=" + std::to_string(Editable.size()) + "\r\n";
    for (std::size_t i = 0; i < Editable.size(); ++i)
      text += "Lexicon" + std::to_string(i + 1) + "=" + Editable[i] + "\r\n";
    return Write(InShipped ? Shipped : User, Name, text);
  }

 private:
  static inline int counter_ = 0;
};
