// Shortcuts as desktop entry files (and symbolic links read as shortcuts).
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/shell/URL.h"
#include "core/utils/Utils.h"
#include "platform/files/Files.h"

namespace {

// ReadDesktopEntry refuses a file above this size rather than parsing a part of it.
constexpr std::size_t maxShortcutBytes = 64 * 1024;
constexpr std::size_t maxTargetLength = 2048;  // as the system's shortcuts

// Values of a desktop entry escape backslash and control characters.
std::string EscapeValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// Works in one pass, so an escaped backslash followed by n gives a backslash and an n, not a line
// feed. An unknown escape loses its backslash; a lone backslash at the very end is kept.
std::string UnescapeValue(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (s[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: out += s[i];
    }
  }
  return out;
}

// An argument of an "Exec" line: quoted when it holds a reserved character;
// "%" is doubled (field codes start with it).
std::string QuoteExecArgument(const std::string& a) {
  // An empty argument counts as not plain and is written as two quotes; without them it would
  // vanish from the line.
  bool plain = !a.empty() && a.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos;
  std::string out = plain ? "" : "\"";
  for (char c : a) {
    // Doubled inside quotes and outside: /opt/a b/50% is written as "/opt/a b/50%%".
    if (c == '%') out += "%%";
    else if (!plain && (c == '"' || c == '`' || c == '$' || c == '\\')) out += std::string("\\") + c;
    else out += c;
  }
  if (!plain) out += '"';
  return out;
}

// The first argument of an "Exec" line (after the value's own escapes).
std::string FirstExecArgument(const std::string& exec) {
  std::string out;
  std::size_t i = 0;
  while (i < exec.size() && exec[i] == ' ') ++i;
  if (i < exec.size() && exec[i] == '"') {
    for (++i; i < exec.size() && exec[i] != '"'; ++i) {
      // Inside quotes a backslash hands over the next character as it is, so an escaped quote does
      // not end the argument.
      if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
      out += exec[i];
    }
  } else {
    for (; i < exec.size() && exec[i] != ' '; ++i) out += exec[i];
  }
  std::string unpercent;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (out[k] == '%' && k + 1 < out.size() && out[k + 1] == '%') ++k;
    unpercent += out[k];
  }
  return unpercent;
}

// A command line split as the system splits one: blanks separate, double
// quotes group, a backslash before a quote makes it literal.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::string cur;
  bool inQuotes = false, any = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // Must come before the plain quote test, or the escaped quote would open or close a group. A
    // backslash before anything else is an ordinary character.
    if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
      cur += '"';
      ++i;
      any = true;
    } else if (c == '"') {
      inQuotes = !inQuotes;
      // Marks an argument as present even when it is empty: a "" b gives three arguments, the
      // second one empty.
      any = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (any) args.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) args.push_back(cur);
  return args;
}

// The keys of the "[Desktop Entry]" group; false when there is none.
bool ReadDesktopEntry(const std::string& file, std::map<std::string, std::string>& keys) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // One byte more than the limit is asked for, so a file of exactly 65536 bytes passes and a
  // longer one shows itself by filling the extra byte.
  std::string data(maxShortcutBytes + 1, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<std::size_t>(in.gcount()));
  if (data.size() > maxShortcutBytes) return false;
  bool inGroup = false, found = false;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // A later group switches inGroup off again, while found remembers that the right one was
      // seen.
      inGroup = line == "[Desktop Entry]";
      found = found || inGroup;
      continue;
    }
    if (!inGroup) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    // emplace leaves an existing key alone, so the first value of a repeated key counts.
    keys.emplace(key, UnescapeValue(value));
  }
  return found;
}

}  // namespace

void ResolveShortcut(const std::string& LinkFile, std::string& Target) {
  // Set first, so a return without a better answer leaves the link file itself as the target.
  Target = LinkFile;
  namespace fs = std::filesystem;
  std::error_code ec;
  // Tested before the file is read, since opening a symbolic link would read the file it points
  // to. Only one level is followed.
  if (fs::is_symlink(LinkFile, ec)) {
    fs::path to = fs::read_symlink(LinkFile, ec);
    if (ec) return;
    // A relative link counts from the link's folder, not the working directory: /home/u/l pointing
    // to ../d/x gives /home/d/x.
    if (to.is_relative()) to = fs::path(LinkFile).parent_path() / to;
    std::string t = to.lexically_normal().string();
    if (!t.empty() && t.size() <= maxTargetLength) Target = t;
    return;
  }
  std::map<std::string, std::string> keys;
  if (!ReadDesktopEntry(LinkFile, keys)) return;
  auto arguments = keys.find("X-Quillora-Arguments");
  // Stored arguments starting with % win over Type, URL and Exec. They are cut to the length
  // limit, where the other targets are refused when too long.
  if (arguments != keys.end() && !arguments->second.empty() && arguments->second[0] == '%') {
    Target = DecodeFolderPath(arguments->second.substr(0, maxTargetLength));
    return;
  }
  std::string type = keys.count("Type") ? keys["Type"] : "";
  std::string t;
  if (type == "Link" && keys.count("URL")) {
    const std::string& url = keys["URL"];
    t = url.compare(0, 7, "file://") == 0 ? PathOfFileUri(url) : url;  // another machine's file: none
  } else if (type == "Application" && keys.count("Exec")) {
    t = FirstExecArgument(keys["Exec"]);
  }
  if (!t.empty() && t.size() <= maxTargetLength) Target = t;
}

bool CreateShortcut(const std::string& LinkFile, const std::string& Target, const std::string& Arguments,
                    const std::string& WorkDir, const std::string& Description) {
  if (LinkFile.empty() || Target.empty()) return false;
  std::string name = std::filesystem::path(LinkFile).stem().string();
  struct stat st {};
  // Folders can carry the execute right too; the regular-file test keeps them from being written
  // as applications.
  bool program = ::stat(Target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(Target.c_str(), X_OK) == 0;
  std::string text = "[Desktop Entry]\n";
  text += program ? "Type=Application\n" : "Type=Link\n";
  text += "Name=" + EscapeValue(name) + "\n";
  if (program) {
    // Two layers: argument quoting first, then the value escapes over the whole line. One
    // backslash in the path becomes four in the file; ReadDesktopEntry undoes the outer layer and
    // FirstExecArgument the inner one.
    std::string exec = QuoteExecArgument(Target);
    for (const auto& a : SplitCommandLine(Arguments)) exec += " " + QuoteExecArgument(a);
    text += "Exec=" + EscapeValue(exec) + "\n";
  } else if (Target.find("://") != std::string::npos) {
    text += "URL=" + EscapeValue(Target) + "\n";
  } else {
    std::error_code ec;
    // A relative path would depend on the reader's working directory. If it cannot be made
    // absolute, the target is used as given.
    std::string absolute = std::filesystem::absolute(Target, ec).lexically_normal().string();
    text += "URL=" + FileUriOfPath(ec ? Target : absolute) + "\n";
  }
  if (!WorkDir.empty()) text += "Path=" + EscapeValue(WorkDir) + "\n";
  if (!Description.empty()) text += "Comment=" + EscapeValue(Description) + "\n";
  // Written for links too, which have no Exec line to hold the arguments.
  if (!Arguments.empty()) text += "X-Quillora-Arguments=" + EscapeValue(Arguments) + "\n";
  return WriteFileAtomically(LinkFile, text);
}
