// Matching of the file chooser's type list and the default extension, shared
// by the back ends so that every chooser filters and names files alike.
#include "platform/backend/FileChooser.h"

#include <fnmatch.h>

#include <cstdio>

#include "platform/backend/Backend.h"
#include "platform/nls/CodePages.h"

std::vector<std::string> SplitFilterPatterns(const std::string& Patterns) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= Patterns.size()) {
    std::size_t end = Patterns.find(';', pos);
    if (end == std::string::npos) end = Patterns.size();
    std::string one = Patterns.substr(pos, end - pos);
    const auto first = one.find_first_not_of(' ');
    const auto last = one.find_last_not_of(' ');
    if (first != std::string::npos) out.push_back(one.substr(first, last - first + 1));
    pos = end + 1;
  }
  return out;
}

bool FileFilterMatches(const std::vector<std::string>& Patterns, const std::string& Name) {
  for (const std::string& p : Patterns) {
    // "*.*" names every file, those without an extension too.
    if (p == "*" || p == "*.*") return true;
    if (fnmatch(p.c_str(), Name.c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

std::string WithDefaultExtension(const std::string& Path, const std::string& DefaultExt) {
  if (DefaultExt.empty() || Path.empty() || Path.back() == '/') return Path;
  const std::size_t slash = Path.rfind('/');
  const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  // A leading dot makes a hidden name, not an extension.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) return Path;
  std::string ext = DefaultExt;
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  if (ext.empty()) return Path;
  // A name that ends in a dot asks for no extension.
  if (!name.empty() && name.back() == '.') return Path;
  return Path + "." + ext;
}

std::string SaveTypeExtension(const TFileChooserRequest& Request, int FilterIndex) {
  if (Request.DefaultExt.empty()) return {};
  if (FilterIndex >= 0 && FilterIndex < static_cast<int>(Request.Filters.size())) {
    const std::vector<std::string>& patterns = Request.Filters[static_cast<std::size_t>(FilterIndex)].Patterns;
    if (!patterns.empty() && patterns.front().size() > 2 && patterns.front().compare(0, 2, "*.") == 0) {
      const std::string ext = patterns.front().substr(2);
      if (ext.find_first_of("*?[.") == std::string::npos) return ext;
    }
  }
  return Request.DefaultExt;
}

void TBackend::ShowNotice(TSurfaceId, const std::u16string& Caption, const std::u16string& Text) {
  std::fprintf(stderr, "%s: %s\n", WideToUtf8(Caption).c_str(), WideToUtf8(Text).c_str());
}
