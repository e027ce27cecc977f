// Document types and the desktop (see FileAssociations.h).
#include "ui/shell/FileAssociations.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings/Settings.h"
#include "core/ui/Folders.h"
#include "platform/files/Files.h"
#include "platform/shell/Shell.h"
#include "ui/commands/ToolCommands.h"
#include "ui/shell/AfterExit.h"
#include "ui/shell/ShellFeatures.h"

namespace fs = std::filesystem;

namespace {

// Root of all settings used here: each key opened is this one or its subkey "FileAssoc\<ext>",
// with the extension's dot dropped (".doc" is kept under "FileAssoc\doc"). "FileAssoc" is thus
// both a value of this key, the list, and the name of a subkey.
constexpr const char* InternalKey = "\\Software\\Quillora Word Processor\\Internal";

// An empty Mime means that the type is looked up when needed and that the package does not declare
// it. The code tests its first character, so the pointer must not be null.
struct TOwnType {
  const char* Extension;
  const char* Mime;
  const char* Description;
};
// The program's own types. ".rtf" keeps the type the MIME database gives it.
const TOwnType ownTypes[] = {
    {".rtf", "", "Quillora Document"},
    {".cod", "application/x-quillora-encrypted", "Quillora Encrypted Document"},
    {".qdpr", "application/x-quillora-project", "Quillora Document Project"},
};

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 are where char is signed.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Trailing null characters are cut, so that the text compares equal to ordinary strings. Exists
// tells a missing value from an empty one, a difference that "Quillora_Save" depends on.
std::string readValue(TRegistry& Reg, const std::string& Name, bool* Exists = nullptr) {
  std::string data;
  const bool there = Reg.ReadData(Name, data);
  if (Exists) *Exists = there;
  while (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

// The output loses its line end, so that the answer of "xdg-mime query" can be compared with a
// stored entry name. A caller that passes no Status ignores a failure.
std::string run(const std::vector<std::string>& Argv, int* Status = nullptr) {
  std::string out;
  const int status = RunProgramWithOutput(Argv, out);
  if (Status) *Status = status;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string dataHome() { return XdgDataHome(); }

// The folders whose "mime/globs2" name the types of extensions.
std::vector<std::string> mimeFolders() {
  // The user's own folder stands first because MimeTypeOfExtension stops at the first folder that
  // gives an answer.
  std::vector<std::string> folders{dataHome() + "/mime"};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  // An unset and an empty variable both take the default. Relative entries are dropped in the
  // loop: "share:/opt/share" adds just "/opt/share/mime".
  std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  std::stringstream in(list);
  for (std::string d; std::getline(in, d, ':');)
    if (!d.empty() && d[0] == '/') folders.push_back(d + "/mime");
  return folders;
}

// Extensions of the list that are associated, in order.
std::vector<std::string> splitList(const std::string& List) {
  // Splitting at white space gives no empty item for the blank at the end: ".rtf .doc " yields two
  // items.
  std::vector<std::string> items;
  std::stringstream in(List);
  for (std::string item; in >> item;) items.push_back(item);
  return items;
}

// An empty list removes the value instead of leaving an empty one behind.
void writeList(TRegistry& Reg, const std::string& List) {
  if (List.empty()) Reg.DeleteValue("FileAssoc");
  else Reg.WriteString("FileAssoc", List);
}

// Types the program's package must declare: its own and the
// application/x-extension-* ones it made up for associated extensions.
std::vector<std::pair<std::string, std::string>> packageTypes() {
  // Types found in the MIME database are declared there already. So an associated extension is
  // added only when its stored type equals the made-up name, as "application/x-extension-xyz" does
  // for ".xyz".
  std::vector<std::pair<std::string, std::string>> types;  // type, glob
  for (const TOwnType& t : ownTypes)
    if (*t.Mime) types.emplace_back(t.Mime, std::string("*") + t.Extension);
  for (const std::string& ext : splitList(AssociatedExtensionList())) {
    const std::string made = "application/x-extension-" + ext.substr(1);
    TRegistry reg;
    if (reg.OpenKey(std::string(InternalKey) + "\\FileAssoc\\" + ext.substr(1), false) &&
        readValue(reg, "Quillora_Mime") == made)
      types.emplace_back(made, "*" + ext);
  }
  return types;
}

// The apostrophe stays as it is, which is enough because the attributes built here stand in double
// quotes.
std::string xmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// A desktop entry's Exec value quotes the program (its reserved characters escaped).
std::string execQuoted(const std::string& Program) {
  // A plain path stands as it is (some tools read the first word literally).
  if (!Program.empty() && std::all_of(Program.begin(), Program.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
      }))
    return Program;
  // Reached by an empty path and by one with a character outside the plain set, such as a blank:
  // /opt/My App/q becomes "/opt/My App/q" with the quotes.
  std::string out = "\"";
  for (char c : Program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // A single percent sign would start a field code such as %F, so it is doubled: "a%b" becomes
    // "a%%b".
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// Writes Text into Path unless it holds it already; Changed tells which.
bool writeFile(const fs::path& Path, const std::string& Text, bool* Changed = nullptr) {
  std::error_code ec;
  // Set before the comparison, so Changed is also true when writing fails; look at the result
  // first, as RegisterDocumentTypes does.
  if (Changed) *Changed = true;
  {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream old;
    // Equal text ends the call without touching the file, which lets the caller skip refreshing a
    // desktop database. An existing empty file fails the stream test and is written anew.
    if (in && (old << in.rdbuf()) && old.str() == Text) {
      if (Changed) *Changed = false;
      return true;
    }
  }
  fs::create_directories(Path.parent_path(), ec);
  // The new text goes to a sibling in the same folder, so the rename stays within one file system
  // and replaces the old file in one step.
  const fs::path temp = Path.string() + ".new";
  {
    // The inner block closes this stream, and so writes out its buffer, before the rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!(out << Text)) return false;
  }
  fs::rename(temp, Path, ec);
  return !ec;
}

// Compares exactly, so Extension must be in the normalized form (lower case, with its dot). The
// result is empty for an extension that is not the program's own.
std::string ownTypeOf(const std::string& Extension) {
  for (const TOwnType& t : ownTypes)
    if (Extension == t.Extension) return *t.Mime ? t.Mime : MimeTypeOfExtension(Extension);
  return {};
}

// Holds the last program path that was given. AssociateExtension registers with an empty path, and
// the desktop entry then keeps naming this program.
std::string& programFile() {
  static std::string program;
  return program;
}

// Removes the program's own line for Type from the user's mimeapps.list
// (the type then has no default of the user's).
void dropUserDefault(const std::string& Type) {
  const fs::path file = fs::path(XdgConfigHome()) / "mimeapps.list";
  std::ifstream in(file);
  if (!in) return;
  std::string text, line;
  bool changed = false;
  while (std::getline(in, line)) {
    // Only a line that names this program alone matches, with or without the closing semicolon.
    // "text/x=quillora.desktop;" goes, while "text/x=quillora.desktop;other.desktop;" stays.
    if (line == Type + "=" + DesktopEntryName || line == Type + "=" + DesktopEntryName + ";") {
      changed = true;
      continue;
    }
    text += line + "\n";
  }
  // Closed before writeFile reads the same file again and replaces it.
  in.close();
  if (changed) writeFile(file, text);
}

}  // namespace

// Lowers the case, adds a missing dot and then checks the rest, so "DOC" gives ".doc", while ""
// and "." give "". Blanks, slashes and further dots are refused ("tar.gz" gives ""), which lets
// the result serve as an item of the blank-separated list, as part of a settings key and as a
// glob.
std::string NormalizeExtension(const std::string& Extension) {
  std::string e = lower(Extension);
  if (!e.empty() && e[0] != '.') e.insert(0, ".");
  if (e.size() < 2) return {};
  for (std::size_t i = 1; i < e.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(e[i]);
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '+')) return {};
  }
  return e;
}

// Reads each folder's globs2 in turn and keeps the heaviest glob that is exactly "*" plus the
// extension, ignoring case.
std::string MimeTypeOfExtension(const std::string& Extension) {
  const std::string ext = NormalizeExtension(Extension);
  if (ext.empty()) return {};
  const std::string glob = "*" + ext;
  std::string best;
  int bestWeight = -1;
  for (const std::string& folder : mimeFolders()) {
    std::ifstream in(folder + "/globs2");
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      // A line reads weight:type:glob, possibly with more fields. "50:application/pdf:*.pdf" gives
      // weight 50, the type between the colons and the glob after them; a further field is cut
      // from the glob below.
      const std::size_t a = line.find(':'), b = line.find(':', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      std::string pattern = line.substr(b + 1);
      pattern = pattern.substr(0, pattern.find(':'));
      if (lower(pattern) != glob) continue;
      const int weight = std::atoi(line.substr(0, a).c_str());
      const std::string type = line.substr(a + 1, b - a - 1);
      // The program's made-up types do not count as the database's answer.
      if (type.rfind("application/x-extension-", 0) == 0) continue;
      // The strict comparison keeps the first of two equal weights, and the start at -1 lets a
      // weight of 0 count.
      if (weight > bestWeight) {
        bestWeight = weight;
        best = type;
      }
    }
    // The first folder with a match decides, even if a later one has a heavier glob.
    if (!best.empty()) break;
  }
  return best.empty() ? "application/x-extension-" + ext.substr(1) : best;
}

std::string AssociatedExtensionList() {
  TRegistry reg;
  if (!reg.OpenKey(InternalKey, false)) return {};
  return readValue(reg, "FileAssoc");
}

// Builds both files from the settings as they are now, so a newly associated extension needs
// another call before its type is declared and listed. An empty Program keeps the path given
// earlier.
bool RegisterDocumentTypes(const std::string& Program) {
  if (!Program.empty()) programFile() = Program;
  const auto types = packageTypes();
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const auto& [type, glob] : types) {
    std::string comment = "Document";
    for (const TOwnType& t : ownTypes)
      if (type == t.Mime) comment = t.Description;
    xml += "  <mime-type type=\"" + xmlText(type) + "\">\n    <comment>" + xmlText(comment) +
           "</comment>\n    <glob pattern=\"" + xmlText(glob) + "\"/>\n  </mime-type>\n";
  }
  xml += "</mime-info>\n";
  const fs::path mime = fs::path(dataHome()) / "mime";
  bool changed = false;
  if (!writeFile(mime / "packages" / MimePackageName, xml, &changed)) return false;
  // Rebuilding the database renews the globs2 that ownTypeOf reads below for ".rtf", so it comes
  // before the list of types is made.
  if (changed) run({"update-mime-database", mime.string()});

  std::string mimeTypes;
  for (const TOwnType& t : ownTypes) mimeTypes += ownTypeOf(t.Extension) + ";";
  for (const std::string& ext : splitList(AssociatedExtensionList())) {
    TRegistry reg;
    if (reg.OpenKey(std::string(InternalKey) + "\\FileAssoc\\" + ext.substr(1), false)) {
      const std::string type = readValue(reg, "Quillora_Mime");
      // Two extensions can share one MIME type, so a type that is already listed is skipped.
      if (!type.empty() && mimeTypes.find(type + ";") == std::string::npos) mimeTypes += type + ";";
    }
  }
  const std::string program = programFile().empty() ? OwnProgramFile() : programFile();
  // %F stands for a list of files, so several chosen documents can go to one start of the program.
  const std::string entry = "[Desktop Entry]\nType=Application\nName=Quillora Word Processor\nComment=Quillora Document\n"
                            "Exec=" + execQuoted(program) + " %F\nTerminal=false\nCategories=Office;WordProcessor;\n"
                            "MimeType=" + mimeTypes + "\n";
  const fs::path apps = fs::path(dataHome()) / "applications";
  if (!writeFile(apps / DesktopEntryName, entry, &changed)) return false;
  if (changed) run({"update-desktop-database", apps.string()});
  return true;
}

// Errors are ignored and both databases are refreshed even if nothing was there to delete. The
// settings and the user's defaults are not touched; giving those back is the work of
// UnassociateAll.
void UnregisterDocumentTypes() {
  std::error_code ec;
  fs::remove(fs::path(dataHome()) / "mime" / "packages" / MimePackageName, ec);
  run({"update-mime-database", (fs::path(dataHome()) / "mime").string()});
  fs::remove(fs::path(dataHome()) / "applications" / DesktopEntryName, ec);
  run({"update-desktop-database", (fs::path(dataHome()) / "applications").string()});
}

// Records the extension, its previous default and its type first, then registers and takes the
// default. The result is that of the last xdg-mime call; when this fails, the settings written
// before it remain.
bool AssociateExtension(const std::string& Extension) {
  const std::string ext = NormalizeExtension(Extension);
  if (ext.empty()) return false;
  std::string type = ownTypeOf(ext);
  if (type.empty()) type = MimeTypeOfExtension(ext);
  TRegistry reg;
  if (!reg.OpenKey(InternalKey, true)) return false;
  // Listed once: only a whole item counts (".doc" is not ".docx").
  const std::string list = readValue(reg, "FileAssoc");
  const std::vector<std::string> items = splitList(list);
  if (std::find(items.begin(), items.end(), ext) == items.end()) writeList(reg, list + ext + " ");
  TRegistry key;
  if (!key.OpenKey(std::string(InternalKey) + "\\FileAssoc\\" + ext.substr(1), true)) return false;
  bool saved = false;
  readValue(key, "Quillora_Save", &saved);
  // Saved only the first time. Associating again would otherwise store the program's own entry as
  // the previous default. An empty answer is stored too, meaning that there was none, hence the
  // test for existence.
  if (!saved) key.WriteString("Quillora_Save", run({"xdg-mime", "query", "default", type}));
  key.WriteString("Quillora_Last", DesktopEntryName);
  key.WriteString("Quillora_Mime", type);
  // Both keys are flushed before RegisterDocumentTypes reads the list and the type through its own
  // TRegistry objects.
  key.Flush();
  reg.Flush();
  // The entry lists the type, and a made-up type is declared, before it gets a default.
  RegisterDocumentTypes(std::string());
  int status = 0;
  run({"xdg-mime", "default", DesktopEntryName, type}, &status);
  if (ext == ".rtf") {
    // New documents from the desktop's Templates folder start from the normal template.
    std::string docs;
    GetProgramFolder(4, docs);
    const fs::path normal = fs::path(docs) / "Templates" / "Normal.rtf";
    const fs::path target = fs::path(GetSpecialFolderPath(CSIDL_TEMPLATES | CSIDL_FLAG_CREATE)) / "Normal.rtf";
    // symlink_status does not follow links, so even a link whose target is gone counts as an
    // existing Normal.rtf and is left alone. A failed copy does not change the result.
    std::error_code ec;
    if (fs::is_regular_file(normal, ec) && !fs::exists(fs::symlink_status(target, ec)))
      fs::copy_file(normal, target, ec);
  }
  return status == 0;
}

// Settles the default first, while the stored values can still be read, then deletes these values
// and takes the extension off the list.
void UnassociateExtension(const std::string& Extension) {
  if (Extension.size() <= 1) return;
  const std::string ext = NormalizeExtension(Extension);
  if (ext.empty()) return;
  {
    TRegistry key;
    if (key.OpenKey(std::string(InternalKey) + "\\FileAssoc\\" + ext.substr(1), false)) {
      bool hasSave = false;
      const std::string save = readValue(key, "Quillora_Save", &hasSave);
      const std::string last = readValue(key, "Quillora_Last");
      const std::string type = readValue(key, "Quillora_Mime");
      if (hasSave && !type.empty()) {
        // Only while nobody took the type over since.
        if (run({"xdg-mime", "query", "default", type}) == last) {
          // An empty saved value means that there was no default before. As xdg-mime can set a
          // default but not clear one, the program's line is then cut from the user's
          // mimeapps.list.
          if (!save.empty()) run({"xdg-mime", "default", save, type});
          else dropUserDefault(type);
        }
      }
      // With these gone, a later association saves whatever default is in force then.
      key.DeleteValue("Quillora_Save");
      key.DeleteValue("Quillora_Last");
      key.DeleteValue("Quillora_Mime");
      key.Flush();
    }
  }
  TRegistry reg;
  if (!reg.OpenKey(InternalKey, false)) return;
  std::vector<std::string> items = splitList(readValue(reg, "FileAssoc"));
  const auto it = std::find(items.begin(), items.end(), ext);
  if (it != items.end()) items.erase(it);
  std::string rest;
  for (const std::string& item : items) rest += item + " ";
  writeList(reg, rest);
  reg.Flush();
}

void UnassociateAll() {
  // Works on a copy, since each step rewrites the stored list. Suppose ".doc" and ".dot" share a
  // type: ".doc" saved the foreign entry and ".dot", coming later, saved quillora.desktop. Going
  // backwards, ".dot" sets quillora.desktop again and ".doc" then restores the foreign entry.
  const std::vector<std::string> items = splitList(AssociatedExtensionList());
  for (auto it = items.rbegin(); it != items.rend(); ++it) UnassociateExtension(*it);
  TRegistry reg;
  if (reg.OpenKey(InternalKey, false)) {
    // Also clears items that NormalizeExtension refuses, which UnassociateExtension leaves on the
    // list.
    reg.DeleteValue("FileAssoc");
    reg.Flush();
  }
}

// "rtf_doc" gives two items and empty parts are skipped. As "_" separates, an extension that
// contains one cannot be passed this way, although NormalizeExtension accepts it. Failures of
// single extensions are not reported.
void AssociateFileTypes(const std::string& List, const std::string& Program) {
  if (!Program.empty()) programFile() = Program;
  RegisterDocumentTypes(Program);
  std::vector<std::string> items;
  std::stringstream in(List);
  for (std::string item; std::getline(in, item, '_');)
    if (!item.empty()) items.push_back(item);
  if (items.empty()) items = {"rtf", "cod", "qdpr"};
  for (const std::string& item : items) AssociateExtension(item);
}

void InstallFileAssociations() {
  ShellFeatureHooks().AssociateFileTypes = [](const std::string& Extensions) {
    AssociateFileTypes(Extensions, OwnProgramFile());
  };
  // A copy on a removable drive leaves the desktop's associations alone.
  ToolCommandHooks().OnRemovableDrive = [] { return IsPortableInstallation(); };
}
