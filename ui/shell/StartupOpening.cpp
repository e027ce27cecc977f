// The dispatcher's start-up opening: safe copies left by a run that did not
// end are offered back, the documents of the previous exit reopen, the file
// arguments open (or print), and the first empty document is made.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "files/DocFormats.h"
#include "platform/files/Files.h"
#include "ui/shell/CommandLine.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/DocProject.h"
#include "ui/shell/ShellFeatures.h"
#include "ui/shell/ShellMessages.h"
#include "ui/shell/StartupOpening.h"
#include "ui/shell/Templates.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

namespace fs = std::filesystem;

namespace {
constexpr int soundSafeCopiesFound = 2070, soundSafeCopiesRestored = 2075;
constexpr int safeCopiesQuestion = 4;
constexpr std::uint8_t generalNewDocumentAtStart = 0x01;
constexpr std::uint16_t lsReloadDocuments = 0x0040;
// View: the Didora Vozo's window was shown at the last exit.
constexpr std::uint16_t viewClippyBankShown = 0x0010;

void playSound(int Event) { GetMessageBoxHost().PlaySoundEvent(Event); }

// A document the reload list and projects name: one with a file of its own.
bool hasOwnFile(const TDoc& Doc) {
  if (Doc.Untitled || Doc.IsClippyBank || Doc.IsHidden() || Doc.FileName.empty()) return false;
  std::error_code ec;
  return !Doc.FromSafeCopy || fs::exists(Doc.FileName, ec);
}
}  // namespace

bool IsFileLockedOrMissing(const std::string& FileName) {
  DWORD err = 0;
  const int fd = OpenSharedFile(FileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, &err);
  if (fd < 0) return true;
  CloseSharedFile(fd);
  return false;
}

bool TDocDispatcher::FindSafeCopies() {
  FoundSafeCopies.clear();
  const std::string folder = GetTempFolder();
  if (folder.empty()) return false;
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Only our own regular files: no links, folders or hidden entries.
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    if (name.empty() || name[0] == '.' || p.extension() != ".qad") continue;
    std::error_code se;
    if (!it->is_regular_file(se) || it->is_symlink(se)) continue;
    names.push_back(p.string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // A copy that a running instance holds is its own.
    if (IsFileLockedOrMissing(name)) continue;
    std::error_code se;
    if (fs::file_size(name, se) == 0 && !se) {
      fs::remove(name, se);
      continue;
    }
    FoundSafeCopies.push_back(name);
  }
  return !FoundSafeCopies.empty();
}

TDoc* TDocDispatcher::NewDefaultDocument() {
  NewDocument(nullptr, -1, false);
  return Count() > 0 ? Get(Count() - 1) : nullptr;
}

void TDocDispatcher::ReopenPreviousDocuments() {
  StateFlags |= dsReopening;
  std::string list = Options.LoadSave.DocsToReload;
  Options.LoadSave.DocsToReload.clear();
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    const std::string piece = list.substr(at, end - at);
    at = end + 1;
    if (piece.empty()) continue;
    OpenFile(NormalizeFileName(DecodeFolderPath(piece)));
  }
  const std::string activate = Options.LoadSave.ReloadDoc_ToActivate;
  if (!activate.empty()) {
    if (TDoc* doc = FindDocument(DecodeFolderPath(activate), true)) ActivateDocument(doc);
    else Options.LoadSave.ReloadDoc_ToActivate.clear();
  }
  if (DocServices().ClearStatusMessage) DocServices().ClearStatusMessage();
  StateFlags &= static_cast<std::uint16_t>(~dsReopening);
}

void TDocDispatcher::RestoreSafeCopiesAndOpenStartupFiles() {
  StateFlags |= dsStartupOpening;
  NewDocumentAtStartup = (Options.General.Flags & generalNewDocumentAtStart) && !IsSwitchPresent(swDontCreateNewDoc);
  const TCommandLine& line = StartupCommandLine();
  const bool print = line.StartupMode == smPrint;
  // 1. The built-in templates.
  if (!IsSwitchPresent(swDontSaveSettings)) WriteBuiltInTemplates();
  // 2. Safe copies (listed by the start-up body, or now).
  if (FoundSafeCopies.empty() && !IsSwitchPresent(swPrintTo)) FindSafeCopies();
  if (!FoundSafeCopies.empty()) {
    playSound(soundSafeCopiesFound);
    if (DocServices().UpdateUI) DocServices().UpdateUI();
    const std::vector<std::string> copies = std::move(FoundSafeCopies);
    FoundSafeCopies.clear();
    if (ShellAskOptional(FormatMessage("Quillora has found Safe Copies (%d). Restore documents?",
                                       static_cast<std::int32_t>(copies.size())),
                         safeCopiesQuestion)) {
      bool all = true;
      for (const std::string& copy : copies) all = OpenDocument(copy, dfDetect, odRestoredSafeCopy) && all;
      if (all) playSound(soundSafeCopiesRestored);
    } else {
      for (const std::string& copy : copies) {
        std::error_code ec;
        fs::remove(copy, ec);
      }
    }
  }
  // 3. The documents of the previous exit.
  if (!print) ReopenPreviousDocuments();
  // 4. The file arguments, to open or to print.
  bool printReported = false;
  for (const std::string& f : line.StartupFiles) {
    // A file that is open already (reopened above) counts as opened.
    if (!OpenFile(f) && !FindDocument(f, true)) break;
    if (TDoc* doc = GetActiveDoc()) DocumentToActivate = doc->FileName;
    if (!print) continue;
    // Files to print are printed and closed; without printing they stay open.
    TDoc* doc = GetActiveDoc();
    if (doc && ShellFeatureHooks().PrintDocument) {
      ShellFeatureHooks().PrintDocument(*doc, line.PrintToPrinter);
      CloseDocument(doc, true);
    } else if (!printReported) {
      ReportFeatureUnavailable("Printing");
      printReported = true;
    }
  }
  // 5. The folder the user last worked in is the current folder again.
  if (!Options.Internal.InitDir.empty()) {
    std::error_code ec;
    if (fs::is_directory(Options.Internal.InitDir, ec)) fs::current_path(Options.Internal.InitDir, ec);
  }
  UpdateDocumentCaptions();
  // 6. The first empty document.
  if (Count() == 0 && !print && NewDocumentAtStartup) NewDefaultDocument();
  StateFlags &= static_cast<std::uint16_t>(~dsStartupOpening);
  // 7. The Didora Vozo's window, shown at the last exit, comes back on the
  // first idle pass.
#ifdef QUILLORA_HAVE_SHELL_PASSES
  if (Options.View.Flags & viewClippyBankShown) PassState().ShowClippyBankWindow = true;
#endif
  if (!DocumentToActivate.empty())
    if (TDoc* doc = FindDocument(DocumentToActivate, true)) ActivateDocument(doc);
}

bool TDocDispatcher::GetDocsToReload(std::string& List, std::string& ToActivate) const {
  // A run started to print keeps what the previous run said.
  if (StartupCommandLine().StartupMode == smPrint) return false;
  List.clear();
  ToActivate.clear();
  if (!(Options.LoadSave.Flags & lsReloadDocuments)) return true;
  // A current project with documents open comes back whole: its name alone
  // reopens it and its documents.
  const bool anyOpen =
      std::any_of(Docs.begin(), Docs.end(), [](const auto& d) { return !d->IsClippyBank && !d->IsHidden(); });
  if (Project && !Project->FileName.empty() && anyOpen) List = EncodeFolderPath(Project->FileName);
  else
    for (const auto& d : Docs)
      if (hasOwnFile(*d)) List += ";" + EncodeFolderPath(d->FileName);
  const TDoc* active = GetActiveDoc();
  if (active && IndexOf(active) >= 0 && hasOwnFile(*active)) ToActivate = EncodeFolderPath(active->FileName);
  return true;
}
