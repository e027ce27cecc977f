// The help pages (see Help.h).
#include "ui/shell/Help.h"

#include <cctype>
#include <memory>

#include "core/shell/URL.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "formats/resources/ResourceData.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HelpCommands.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/controls/FrameworkHooks.h"

const char* const HelpNotAvailableMessage = "The help pages are not available in this version.";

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

// Opens a context's page; false when help has no site to open it on.
bool showContext(std::int32_t Context) {
  if (HelpBaseAddress().empty()) return false;
  GetHelpManager().ShowContext(Context);
  return true;
}

void showContextOrSay(std::int32_t Context) {
  if (!showContext(Context)) ShowInformation(HelpNotAvailableMessage);
}

}  // namespace

THelpManager::THelpManager() {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("HELPINDEX", "HELPINDEX", data, size);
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
  const std::uint32_t passed = static_cast<std::uint32_t>(now - LastOpened) & 0x7FFFFFFFu;
  if (OpenedOnce && passed < static_cast<std::uint32_t>(HelpRepeatInterval)) return;
  const std::string base = HelpBaseAddress();
  if (base.empty()) return;
  OpenHyperlink(base + Page);
  if (FrameworkHooks().PlaySoundEvent) FrameworkHooks().PlaySoundEvent(HelpPageSound);
  LastOpened = GetPositiveTickCount();
  OpenedOnce = true;
}

THelpManager& GetHelpManager() {
  auto& m = instance();
  if (!m) m = std::make_unique<THelpManager>();
  return *m;
}

void FreeHelpManager() { instance().reset(); }

std::string HelpBaseAddress() {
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

void InstallHelp() {
  FrameworkHooks().ShowHelpContext = showContext;
  HotKeyHooks().ShowHelpContext = showContextOrSay;
  CommandRunners().ShowHelpContext = showContextOrSay;
  CommandRunners().ShowHelpContents = [] {
    if (HelpBaseAddress().empty()) ShowInformation(HelpNotAvailableMessage);
    else GetHelpManager().ShowContents();
  };
}
