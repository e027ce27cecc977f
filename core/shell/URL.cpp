/*
 * Splits and joins addresses, tells addresses from file names, and opens hyperlinks through the
 * host or the desktop shell. OpenHyperlink trims its text and lets LooksLikeURL choose the way:
 * addresses go to the shell, other targets are first offered to the host. Web pages and pages in
 * the trusted folder open at once, while other non-mail targets handed to the shell need a Yes
 * from the user. CombineURL builds on ParseURL, which it runs on both the relative and the base
 * address. The current host and the trusted folder are shared by the whole module and should be
 * set before the first link is opened; until then a default host serves and no page is trusted.
 */
#include "core/shell/URL.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "platform/nls/CodePages.h"
#include "platform/shell/Shell.h"
#include "platform/window/Dialogs.h"

// Matched together with the colon that follows, so "http" does not claim an "https:" address.
// Entries must be lower case, as ParseURL hands them out in this spelling and compares with
// "file".
const std::array<std::string_view, 11> URLSchemes = {"ftp",  "http", "https",  "gopher", "mailto",  "news",
                                                     "nntp", "telnet", "wais", "file",   "prospero"};

// Must stay sorted and in lower case: endsInKnownDomain looks the lowered ending up with a binary
// search.
const std::array<std::string_view, 11> URLTopLevelDomains = {"au", "com", "de", "edu", "fr", "gov",
                                                             "net", "nz", "org", "tv", "uk"};

// Lower case with the dot, the form extensionOf returns; an entry written otherwise would not
// match.
const std::array<std::string_view, 7> DocumentExtensions = {".rtf", ".doc", ".docx", ".odt", ".cod", ".wri", ".txt"};

const std::array<std::string_view, 12> PictureExtensions = {".bmp", ".emf",  ".wmf", ".jpg", ".jpeg", ".gif",
                                                            ".png", ".tif", ".tiff", ".pcd", ".pcx",  ".tga"};

namespace {

THyperlinkHost defaultHost;
// Not owned: a host must outlive its time here, or be replaced through SetHyperlinkHost before it
// goes.
THyperlinkHost* currentHost = nullptr;

THyperlinkHost& host() { return currentHost ? *currentHost : defaultHost; }

// Empty means that isTrustedPage accepts nothing.
std::string trustedPagesFolder;

std::string lower(std::string s) {
  // The cast matters: tolower is undefined for negative values, which bytes above 127 can be as
  // plain char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool startsWithNoCase(const std::string& s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// Blanks and control characters at both ends go.
std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Skips the inserted text, so one call may leave new matches behind: "////" with "///"
    // replaced by "//" becomes "///". ParseURL therefore repeats the call until none is left.
    pos += to.size();
  }
}

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Removes the segment that ends at Pos (exclusive) back to, not including, the
// previous "/".
void removeSegmentBefore(std::string& path, std::size_t pos) {
  std::size_t start = pos;
  while (start > 0 && path[start - 1] != '/') --start;
  path.erase(start, pos - start);
}

// Resolves dot segments by text alone, without looking at the disk. The order counts: "." segments
// go first so that each "/../" then stands right behind the real segment it cancels.
void normalisePath(std::string& path, bool hasHost) {
  // a. "./" segments.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t pos = path.find("./"); pos != std::string::npos; pos = path.find("./", pos + 1)) {
      // Only a dot that begins a segment counts; this leaves "../" and a name such as "a./" alone.
      if (pos == 0 || path[pos - 1] == '/') {
        path.erase(pos, 2);
        changed = true;
        break;
      }
    }
  }
  // b. A lone "." and a final "/.".
  if (path == ".") {
    path.clear();
  } else if (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0) {
    // Removes the dot but keeps the slash, as "a/." names the folder "a/".
    path.pop_back();
  }
  // c. "/../" takes the segment before it along.
  for (std::size_t pos; (pos = path.find("/../")) != std::string::npos;) {
    // For "a/b/../c" the match at 3 is erased, giving "a/bc"; removing back from 3 to the slash
    // then leaves "a/c".
    path.erase(pos, 4);
    removeSegmentBefore(path, pos);
    if (path.empty() && hasHost) path = "/";
  }
  // d. A final "/..".
  if (path.size() > 2 && path.compare(path.size() - 3, 3, "/..") == 0) {
    std::size_t pos = path.size() - 3;
    path.erase(pos, 3);
    removeSegmentBefore(path, pos);
    if (path.empty() && hasHost) path = "/";
  }
  // e. Leading "../" pieces.
  while (path.compare(0, 3, "../") == 0) path.erase(0, 3);
}

std::string extensionOf(const std::string& target) {
  std::size_t slash = target.find_last_of("/\\");
  std::size_t dot = target.rfind('.');
  // A dot before the last slash belongs to a folder name, so "/a.b/c" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return lower(target.substr(dot));
}

template <std::size_t N>
bool inList(const std::array<std::string_view, N>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// A word written with a capital first letter followed by lower-case letters.
bool isCapitalisedWord(const std::string& w) {
  if (w.size() < 2 || !std::isupper(static_cast<unsigned char>(w[0]))) return false;
  return std::all_of(w.begin() + 1, w.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; });
}

bool endsInKnownDomain(const std::string& s) {
  // The last of these separators must be a dot: "example.com:80" ends in a port and
  // "example.com/page" in no known domain, so both need another sign of being an address.
  std::size_t last = s.find_last_of(".\\:");
  if (last == std::string::npos || s[last] != '.') return false;
  std::string tld = s.substr(last + 1);
  if (tld.empty()) return false;
  std::string piece;
  for (std::size_t i = 0; i <= tld.size(); ++i) {
    if (i == tld.size() || tld[i] == ' ' || tld[i] == '\'' || tld[i] == '-') {
      // A capitalised ending looks like the start of a new sentence after a missing blank:
      // "Example.Com" is refused, "example.com" and "EXAMPLE.COM" pass.
      if (isCapitalisedWord(piece)) return false;
      piece.clear();
    } else {
      piece += tld[i];
    }
  }
  std::string l = lower(tld);
  return std::binary_search(URLTopLevelDomains.begin(), URLTopLevelDomains.end(), std::string_view(l));
}

// The security question before anything but a web page or an e-mail address
// is handed to the shell. True when the user answers Yes.
bool confirmOpening(const std::string& target) {
  // Set right before the message is shown, so that No is the default answer.
  MessageRequest.DefaultButton = mbNo;
  return ShowOptionalMessage(FormatMessage(std::string(OptionalMessages[OptMsgOpenFile].Text), target),
                             mkConfirmation, OptMsgOpenFile) == mrYes;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A file: address of an existing file inside the trusted pages folder.
bool isTrustedPage(const std::string& url) {
  if (trustedPagesFolder.empty() || !startsWithNoCase(url, "file://")) return false;
  std::string encoded = url.substr(7);
  // Cut before decoding, so that an encoded %23 or %3F stays part of the file name.
  encoded = encoded.substr(0, encoded.find_first_of("#?"));
  if (encoded.empty() || encoded[0] != '/') return false;  // a host name
  std::string path;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // A % without two hex digits behind it is kept as an ordinary character.
    if (encoded[i] == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 && hexValue(encoded[i + 2]) >= 0) {
      path += static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
      i += 2;
    } else {
      path += encoded[i];
    }
  }
  // A zero byte would end the path early in the system calls, and another file than the one named
  // would be tested.
  if (path.find('\0') != std::string::npos) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  // canonical resolves ".." and symbolic links, so the comparison below sees where the file really
  // lies. It fails for a file that does not exist.
  const fs::path file = fs::canonical(fs::path(path), ec);
  if (ec || !fs::is_regular_file(file, ec)) return false;
  // Resolved as well, since a link within the folder's own path would otherwise keep its pages
  // from matching.
  const fs::path folder = fs::canonical(fs::path(trustedPagesFolder), ec);
  if (ec) return false;
  // The added slash keeps the folder /help from matching /helpers/a.htm.
  const std::string f = file.string(), d = folder.string() + "/";
  return f.size() > d.size() && f.compare(0, d.size(), d) == 0;
}

std::intptr_t shellOpen(const std::string& target) {
  return ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, 1);
}

}  // namespace

// Expects the lower-case form with the dot that extensionOf gives.
bool THyperlinkHost::IsPictureExtension(const std::string& Ext) { return inList(PictureExtensions, Ext); }

void SetTrustedPagesFolder(const std::string& Folder) { trustedPagesFolder = Folder; }

// Returns the previous pointer so that a caller can put it back; null selects the default host.
THyperlinkHost* SetHyperlinkHost(THyperlinkHost* Host) {
  THyperlinkHost* old = currentHost;
  currentHost = Host;
  return old;
}

void ParseURL(const std::string& URL, TURLComponents& Components) {
  std::string s = URL;
  while (s.find("///") != std::string::npos) replaceAll(s, "///", "//");
  Components = TURLComponents{};
  s = trim(s);

  // A single character before a colon is taken as a drive letter, ahead of the scheme table.
  if (s.size() > 1 && s[1] == ':') {
    Components.Scheme = s.substr(0, 1);
    s.erase(0, 2);
  } else {
    for (std::string_view scheme : URLSchemes) {
      if (s.size() > scheme.size() && s[scheme.size()] == ':' && startsWithNoCase(s, scheme)) {
        Components.Scheme = std::string(scheme);
        s.erase(0, scheme.size() + 1);
        if (scheme == "file") {
          Components.IsFile = true;
          std::replace(s.begin(), s.end(), '\\', '/');
        }
        break;
      }
    }
  }
  auto cutAfter = [&s](char mark, std::string& part) {
    std::size_t pos = s.find(mark);
    if (pos == std::string::npos) return;
    part = s.substr(pos + 1);
    s.erase(pos);
  };
  // The order of the cuts decides who owns a mark: a "?" after "#" stays in the fragment, a ";"
  // after "?" in the query. The host comes later, so a "//" inside a query is not taken for one.
  cutAfter('#', Components.Fragment);
  cutAfter('?', Components.Query);
  cutAfter(';', Components.Params);
  if (std::size_t pos = s.find("//"); pos != std::string::npos) {
    std::size_t end = s.find('/', pos + 2);
    if (end == std::string::npos) end = s.size();
    Components.Host = s.substr(pos + 2, end - pos - 2);
    s.erase(pos, end - pos);
  }
  if (!s.empty() && s[0] == '/') {
    // The slash is remembered in AbsolutePath rather than in Path; CombineURL writes it back.
    s.erase(0, 1);
    Components.AbsolutePath = true;
  }
  Components.Path = s;
}

void CombineURL(const std::string& Base, const std::string& Relative, TURLComponents& Components,
                std::string& Result) {
  std::string base = trim(Base);
  std::string rel = trim(Relative);
  // Parsed before the early returns, so in those cases Components describes Relative alone.
  ParseURL(rel, Components);
  if (base.empty()) {
    Result = rel;
    return;
  }
  if (rel.empty()) {
    Result = base;
    return;
  }
  if (!Components.Scheme.empty()) {
    Result = rel;
    return;
  }
  TURLComponents b;
  ParseURL(base, b);
  TURLComponents& c = Components;
  c.Scheme = b.Scheme;
  // A relative address with its own host takes only the scheme from the base.
  if (c.Host.empty()) {
    c.Host = b.Host;
    if (!c.AbsolutePath) {
      if (!c.Path.empty()) {
        std::size_t slash = b.Path.rfind('/');
        std::string prefix = slash == std::string::npos ? std::string() : b.Path.substr(0, slash + 1);
        c.Path = prefix + c.Path;
        normalisePath(c.Path, !c.Host.empty());
      } else {
        // Without a path the address refers to the base page itself: "#top" keeps its path, params
        // and query, "?q" replaces the query, and own params drop the base query.
        c.Path = b.Path;
        if (c.Params.empty()) {
          c.Params = b.Params;
          if (c.Query.empty()) c.Query = b.Query;
        }
      }
    }
  }
  Result.clear();
  if (!c.Scheme.empty()) Result += c.Scheme + ":";
  if (!c.Host.empty()) Result += "//" + c.Host;
  // normalisePath may return a lone "/" for the root; the branch below would double it.
  if (c.Path == "/") {
    Result += "/";
  } else if (!c.Path.empty()) {
    Result += "/" + c.Path;
  }
  if (!c.Params.empty()) Result += ";" + c.Params;
  if (!c.Query.empty()) Result += "?" + c.Query;
  if (!c.Fragment.empty()) Result += "#" + c.Fragment;
}

bool HasURLScheme(const std::string& S) {
  for (std::string_view scheme : URLSchemes) {
    if (S.size() > scheme.size() && S[scheme.size()] == ':' && startsWithNoCase(S, scheme)) return true;
  }
  // "www" counts without a colon, so AddHttpPrefix leaves such a text unchanged and OpenHyperlink
  // adds the scheme itself.
  return startsWithNoCase(S, "www");
}

bool LooksLikeURL(const std::string& S) {
  if (S.empty()) return false;
  bool dotted = false;
  for (std::size_t i = 0; i + 1 < S.size() && !dotted; ++i) {
    if (S[i] != '.') continue;
    if (isDigit(S[i + 1])) dotted = true;
    if (S.size() >= 3 && i + 2 < S.size() && isLetter(S[i + 1]) && isLetter(S[i + 2])) dotted = true;
  }
  if (!dotted) return false;
  return HasURLScheme(S) || S.find('@') != std::string::npos || endsInKnownDomain(S);
}

void AddHttpPrefix(const std::string& S, std::string& Result) { Result = HasURLScheme(S) ? S : "http://" + S; }

void OpenHyperlink(const std::string& Target) {
  std::string target = trim(Target);
  if (target.empty()) return;

  if (LooksLikeURL(target)) {
    bool webAddress = target.find('@') == std::string::npos || target.find("//") != std::string::npos;
    if (webAddress) {
      std::string url;
      AddHttpPrefix(target, url);
      // "www..." has no scheme of its own; the desktop's launcher needs one.
      if (!ShellTargetHasScheme(url)) url = "http://" + url;
      // Only web pages and the program's own help pages open without a
      // question; ftp, file, news and the rest may reach local programs and
      // files.
      if (!startsWithNoCase(url, "http:") && !startsWithNoCase(url, "https:") && !isTrustedPage(url) &&
          !confirmOpening(url))
        return;
      std::intptr_t rc = shellOpen(url);
      // ShellExecute reports failure with values up to 32. A file-not-found result is passed over
      // here without a message.
      if (rc <= 32 && rc != SE_ERR_FNF) {
        // The message says the address is on the clipboard only when it is.
        if (host().PutTextOnClipboard(url))
          ShowError(FormatMessage(
              "Error launching Web browser.\rYou might wish to visit this URL manually:\r\r%s\r\rQuillora has placed "
              "this URL onto the clipboard.",
              url));
        else
          ShowError(FormatMessage("Error launching Web browser.\rYou might wish to visit this URL manually:\r\r%s", url));
      }
    } else {
      std::string mail = startsWithNoCase(target, "mailto:") ? target : "MAILTO:" + target;
      if (shellOpen(mail) <= 32) ShowError("Error launching mail client.");
    }
    return;
  }

  // The host gets the first chance, so a document that is already open is not opened again or
  // asked about.
  if (host().ActivateOpenDocument(target)) return;
  std::string ext = extensionOf(target);
  if (host().OpenLinkedDocumentsInProgram() && (inList(DocumentExtensions, ext) || host().IsPictureExtension(ext))) {
    host().OpenDocumentInProgram(target);
    return;
  }
  // Whatever its extension, a file is opened by the desktop only on Yes.
  if (!confirmOpening(target)) return;
  // Unlike the web branch, file not found is reported here too.
  if (shellOpen(target) <= 32) {
    ShowError(FormatMessage("Unable to open \"%s\".\rHyperlink might be associated with an obsolete file.", target));
  }
}

bool IsShortcutFile(const std::string& FileName) {
  std::string ext = extensionOf(FileName);
  return ext == ".lnk";
}

void ReadInternetShortcutURL(const std::string& FileName, const std::string& Text, std::string& URL) {
  std::string data;
  if (!Text.empty()) {
    // Text replaces the file and is also the answer when it holds no "URL=" line; a file without
    // one gives an empty URL.
    URL = Text;
    data = Text;
  } else {
    URL.clear();
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return;
    // A shortcut is a few lines; a huge file is not one.
    constexpr std::size_t maxBytes = 1 << 20;
    data.resize(maxBytes);
    in.read(data.data(), static_cast<std::streamsize>(maxBytes));
    data.resize(static_cast<std::size_t>(in.gcount()));
  }
  std::size_t pos = 0;
  // pos may equal the size, where compare simply finds nothing; beyond it compare would throw.
  while (pos <= data.size()) {
    std::size_t end = data.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = data.size();
    // Tested at line starts only, so "BASEURL=" does not match. The first hit wins, and the
    // spelling must be upper case.
    if (data.compare(pos, 4, "URL=") == 0) {
      URL = data.substr(pos + 4, end - pos - 4);
      return;
    }
    pos = end + 1;
  }
}

bool BrowseForFolder(const std::string& Title, std::string& Folder) {
  std::string initial = Folder;
  const std::size_t slash = initial.rfind('/');
  // The dialog starts in the parent of the present folder: "/home/u/docs" gives "/home/u", and
  // "/docs" gives "/" instead of an empty path.
  if (slash == 0) initial = "/";
  else if (slash != std::string::npos) initial.resize(slash);
  return ChooseFolderDialog(GetMessageBoxHost().MainWindow(), AnsiToWide(Title), initial, Folder);
}
