// The floating tool windows put aside and brought back (see ToolWindows.h).
#include "ui/shell/ToolWindows.h"

#include <algorithm>
#include <map>

#include "ui/framework/forms/Form.h"

namespace {

std::map<std::string, std::function<TForm*()>>& registry() {
  static std::map<std::string, std::function<TForm*()>> windows;
  return windows;
}

}  // namespace

void RegisterFloatingToolWindow(const std::string& Name, std::function<TForm*()> Get) {
  if (Get) registry()[Name] = std::move(Get);
  else registry().erase(Name);
}

THiddenToolWindows HideFloatingToolWindows(const std::vector<std::string>& Names) {
  THiddenToolWindows hidden;
  for (const auto& [name, get] : registry()) {
    if (!Names.empty() && std::find(Names.begin(), Names.end(), name) == Names.end()) continue;
    TForm* form = get ? get() : nullptr;
    if (!form || !form->Visible) continue;
    form->Hide();
    hidden.Windows.emplace_back(name, form);
  }
  return hidden;
}

void ShowFloatingToolWindows(THiddenToolWindows& Hidden) {
  for (const auto& [name, form] : Hidden.Windows) {
    const auto it = registry().find(name);
    // Only the very window that was hidden: one freed meanwhile is gone,
    // and one shown again by its own command stays as it is.
    if (it == registry().end() || !it->second || it->second() != form || form->Visible) continue;
    form->WriteVisible(true);
  }
  Hidden.Windows.clear();
}
