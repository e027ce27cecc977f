// The spellchecker download offer: the languages the spellcheck manager
// queued (a document used them and no checker serves them) are offered one
// by one; an accepted one is fetched from the program's download site with
// the status bar showing the progress.
#include "app/SpellcheckerDownloads.h"

#include "core/text/Languages.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "core/Exceptions.h"
#include "document/history/Operation.h"
#include "platform/files/Files.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/SpellcheckSession.h"
#include "ui/shell/HttpDownload.h"
#include "ui/shell/UpdateCheck.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

constexpr std::uint8_t OptMsgSpellcheckerDownload = 49;
constexpr const char* DownloadingText = "Downloading spellchecker for language \"%s\" ...";
constexpr const char* SavedText =
    "The spellchecker for language %s has been saved as\r\"%s\".\r\rClose Quillora, then open that file to "
    "install it.";

std::string& siteOverride() {
  static std::string site;
  return site;
}

// The download site's host (with its port): the update server's.
std::string downloadHost() {
  std::string host, path;
  if (!siteOverride().empty()) return SplitDownloadAddress(siteOverride(), host, path) ? host : std::string();
  return UpdateServerHost();
}

std::string languageName(std::int32_t Lang) {
  if (TLangManager* m = GetLangManager()) return m->GetLanguageName(Lang);
  return SystemLanguageName(Lang);
}

// Downloads the spellchecker of a language into the download folder; the
// saved file's name, or "" when the download failed (its own messages told
// the user why).
std::string download(const std::string& Host, const char* Code, const std::string& Name) {
  const std::string file = std::string("quillora_spellcheck_") + Code + ".exe";
  const std::string target = UpdatePackageTarget(file, GetDownloadFolderPath());
  if (target.empty()) return {};
  THistoryProgress& progress = HistoryProgress();
  if (progress.BeginProgress) progress.BeginProgress(FormatMessage(DownloadingText, Name), 100);
  std::int32_t flags = 0;
  const bool ok = HttpDownload(Host, "download/spellcheck/" + file, target, flags, doStatusBar,
                               &StatusBarDownloadProgress(), DownloadCapDefault);
  if (progress.EndProgress) progress.EndProgress();
  return ok ? target : std::string();
}

}  // namespace

bool OfferSpellcheckerDownloads() {
  static bool offering = false;
  if (offering || !PendingProgramPath.empty()) return false;
  TSpellcheckManager& manager = GetSpellcheckManager();
  if (manager.OfferedLanguages >= manager.MissingLanguages.size()) return false;
  const std::string host = downloadHost();
  if (host.empty()) return false;  // no site to download from: nothing is offered
  offering = true;
  while (manager.OfferedLanguages < manager.MissingLanguages.size()) {
    const std::int32_t lang = manager.MissingLanguages[manager.OfferedLanguages++];
    const char* code = SpellcheckerDownloadCode(lang);
    if (!code) continue;
    const std::string name = languageName(lang);
    const std::string question(OptionalMessages[OptMsgSpellcheckerDownload].Text);
    if (ShowOptionalMessage(FormatMessage(question, name), mkConfirmation, OptMsgSpellcheckerDownload) != mrYes)
      continue;
    const std::string saved = download(host, code, name);
    if (!saved.empty()) ShowMessageBox(FormatMessage(SavedText, name, saved), mkInformation, mbOKOnly);
  }
  offering = false;
  return false;
}

void SetSpellcheckerDownloadSite(const std::string& Address) { siteOverride() = Address; }

void InstallSpellcheckerDownloads() {
  PassHooks().OfferSpellcheckerDownloads = OfferSpellcheckerDownloads;
  SpellcheckSessionHooks().OfferDownloads = OfferSpellcheckerDownloads;
}
