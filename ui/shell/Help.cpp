// The help pages (see Help.h).
#include "ui/shell/Help.h"

#include <cctype>
#include <filesystem>
#include <memory>

#include "core/shell/URL.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "formats/resources/ResourceData.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HelpCommands.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/controls/FrameworkHooks.h"

// Turns a help context number into a page opened through OpenHyperlink. InstallHelp puts the entry
// points into the hooks of forms, hot keys and commands; a request first checks that
// HelpBaseAddress finds a site or a local folder, and shows a message if neither exists. Otherwise
// the single manager looks the context up in its index and ShowPage joins base and page name. The
// manager also remembers when it last opened a page, so that repeated requests are dropped.
const char* const HelpNotAvailableMessage =
    "The help pages are missing from this installation of Quillora. Install Quillora again to restore them.";
const char* const HelpStartPage = "index.htm";

namespace {

std::unique_ptr<THelpManager>& instance() {
  static std::unique_ptr<THelpManager> manager;
  return manager;
}

bool startsWithNoCase(const std::string& S, const std::string& Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (std::size_t i = 0; i < Prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(S[i])) != Prefix[i]) return false;
  return true;
}

// Opens a context's page, or says why help has none: either way help has
// answered the request.
bool showContext(std::int32_t Context) {
  if (HelpBaseAddress().empty()) ShowInformation(HelpNotAvailableMessage);
  else GetHelpManager().ShowContext(Context);
  return true;
}

// Bytes a file: address carries as they are; the rest are escaped.
std::string fileAddress(const std::string& Path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : Path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Escapes a byte as two hex digits, high half first: a space (0x20) becomes %20. A UTF-8
      // letter of two bytes gives two such groups.
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Drops the result of showContext for the hooks that return nothing.
void showContextOrSay(std::int32_t Context) { showContext(Context); }

}  // namespace

THelpManager::THelpManager() {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("HELPINDEX", "HELPINDEX", data, size);
  // Copies the table, so lookups use the manager's own bytes. Without the resource IndexData stays
  // empty and PageOf returns "".
  if (data) IndexData.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
}

std::string THelpManager::PageOf(std::int32_t Context) const {
  std::string page;
  if (!IndexData.empty()) LookupIndexedString(IndexData.data(), IndexData.size(), Context, page);
  return page;
}

void THelpManager::ShowContext(std::int32_t Context) {
  const std::string page = PageOf(Context);
  if (!page.empty()) ShowPage(page);
}

void THelpManager::ShowContents() { ShowPage(std::string()); }

void THelpManager::ShowPage(const std::string& Page) {
  const std::int32_t now = GetPositiveTickCount();
  // The mask keeps the difference right when a 31-bit tick count wraps: from 0x7FFFFFF0 to 100
  // gives 116 milliseconds, not a negative number.
  const std::uint32_t passed = static_cast<std::uint32_t>(now - LastOpened) & 0x7FFFFFFFu;
  if (OpenedOnce && passed < static_cast<std::uint32_t>(HelpRepeatInterval)) return;
  const std::string base = HelpBaseAddress();
  if (base.empty()) return;
  const bool local = startsWithNoCase(base, "file:");
  // A file: base ends in the folder, so the start page must be named; a web site gets its bare
  // base.
  OpenHyperlink(base + (Page.empty() && local ? std::string(HelpStartPage) : Page));
  if (FrameworkHooks().PlaySoundEvent) FrameworkHooks().PlaySoundEvent(HelpPageSound);
  // Read again after opening, so that the interval doesn't include the time OpenHyperlink took.
  LastOpened = GetPositiveTickCount();
  OpenedOnce = true;
}

THelpManager& GetHelpManager() {
  auto& m = instance();
  if (!m) m = std::make_unique<THelpManager>();
  return *m;
}

void FreeHelpManager() { instance().reset(); }

std::string HelpPagesFolder() {
  std::string folder;
  GetProgramFolder(0, folder);
  // Joined without a separator, so the program folder must end in one. An empty folder stays empty
  // instead of becoming "Help/".
  return folder.empty() ? folder : folder + HelpFolderName + "/";
}

namespace {

// The https site named for the Help Topics command, "" when none.
std::string helpSite() {
  const auto& table = WebAddresses();
  auto it = table.find(HelpBaseAddressCommand);
  if (it == table.end()) return {};
  const std::string& base = it->second;
  // Plain http (or any other scheme) could be changed on the way.
  if (!startsWithNoCase(base, "https://") || base.size() <= 8) return {};
  for (char c : base)
    if (static_cast<unsigned char>(c) <= ' ') return {};
  return base;
}

}  // namespace

std::string HelpBaseAddress() {
  std::string site = helpSite();
  if (!site.empty()) return site;
  const std::string folder = HelpPagesFolder();
  std::error_code ec;
  // The error code overload keeps a missing or unreadable folder from throwing; it counts as no
  // pages.
  if (folder.empty() || !std::filesystem::is_regular_file(folder + HelpStartPage, ec)) return {};
  return fileAddress(folder);
}

void InstallHelp() {
  SetTrustedPagesFolder(HelpPagesFolder());
  FrameworkHooks().ShowHelpContext = showContext;
  HotKeyHooks().ShowHelpContext = showContextOrSay;
  CommandRunners().ShowHelpContext = showContextOrSay;
  CommandRunners().ShowHelpContents = [] {
    if (HelpBaseAddress().empty()) ShowInformation(HelpNotAvailableMessage);
    else GetHelpManager().ShowContents();
  };
}
