// The desktop's recently-used list: entries are "bookmark" elements of an
// XBEL document; one is replaced or added, and the file is written atomically.
#include "platform/shell/RecentDocs.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/files/Files.h"
#include "platform/nls/CodePages.h"

namespace {

// This limit is handed to ReadWholeFile: 16 * 1,048,576 = 16,777,216 bytes. When that read fails,
// SHAddToRecentDocs returns before changing anything.
constexpr std::size_t MaxListBytes = 16u << 20;

// Each input character is looked at once and the result goes to a new string, so the "&" of an
// entity is not escaped again. Both quote characters are covered because the text ends up inside
// quoted attributes.
std::string escapeXml(const std::string& Text) {
  std::string out;
  for (char c : Text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// A "file://" URI: every byte outside the unreserved set and "/" is escaped.
std::string fileUri(const std::string& Path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // The byte must be unsigned: c >> 4 then stays within 0 to 15 as an index into hex, even from
  // 0x80 up. A space (0x20) becomes "%20", and the two UTF-8 bytes C3 A9 become "%C3%A9".
  for (unsigned char c : Path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

std::string mimeType(const std::string& Path) {
  // extension() keeps the dot and takes the last suffix only, so "/a/Report.DOCX" gives ".docx"
  // once lowered. A name such as "/a/.txt" has no extension here and falls through to the last
  // return.
  std::string ext = std::filesystem::path(Path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".rtf") return "application/rtf";
  if (ext == ".doc") return "application/msword";
  if (ext == ".docx") return "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
  if (ext == ".odt") return "application/vnd.oasis.opendocument.text";
  if (ext == ".txt") return "text/plain";
  if (ext == ".htm" || ext == ".html") return "text/html";
  return "application/octet-stream";
}

std::string nowStamp() {
  char buf[32];
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // The time is broken down as UTC, which the literal "Z" in the format promises.
  gmtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Removes the bookmark element whose href is Href; true when the text is
// still well formed as far as this edit is concerned.
bool removeBookmark(std::string& Xbel, const std::string& Href) {
  const std::string open = "<bookmark href=\"" + Href + "\"";
  for (std::size_t at = Xbel.find(open); at != std::string::npos; at = Xbel.find(open, at)) {
    const std::size_t end = Xbel.find("</bookmark>", at);
    if (end == std::string::npos) return false;
    // "</bookmark>" is 11 characters long. Its newline goes too, which together with the
    // indentation removed below takes out whole lines.
    std::size_t stop = end + 11;
    if (stop < Xbel.size() && Xbel[stop] == '\n') ++stop;
    // Back to the start of the line, so that no blank line is left.
    std::size_t start = at;
    while (start > 0 && (Xbel[start - 1] == ' ' || Xbel[start - 1] == '\t')) --start;
    Xbel.erase(start, stop - start);
  }
  return true;
}

}  // namespace

std::string RecentDocsFileName() { return XdgDataHome() + "/recently-used.xbel"; }

void SHAddToRecentDocs(UINT Flags, const void* Data) {
  if (!Data) return;
  std::string path;
  if (Flags == SHARD_PATHA) path = static_cast<const char*>(Data);
  else if (Flags == SHARD_PATHW) path = WideToUtf8(reinterpret_cast<const char16_t*>(Data));
  else return;
  if (path.empty() || path[0] != '/') return;
  const std::string file = RecentDocsFileName();
  std::string xbel;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    if (!ReadWholeFile(file, xbel, nullptr, MaxListBytes)) return;
    // The closing tag must be there, because the new entry is inserted at its position.
    if (xbel.find("<xbel") == std::string::npos || xbel.rfind("</xbel>") == std::string::npos) return;
  } else {
    xbel =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xbel version=\"1.0\"\n"
        "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
        "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
        ">\n</xbel>\n";
  }
  // The order matters: the path is percent-encoded first, then made fit for XML. The same string
  // serves for finding the old entry and writing the new one.
  const std::string href = escapeXml(fileUri(path));
  // On false the text in memory may be partly edited, but nothing has been written yet, so the
  // file stays as it was.
  if (!removeBookmark(xbel, href)) return;
  const std::string stamp = nowStamp();
  const std::string entry =
      "  <bookmark href=\"" + href + "\" added=\"" + stamp + "\" modified=\"" + stamp + "\" visited=\"" + stamp +
      "\">\n    <info>\n      <metadata owner=\"http://freedesktop.org\">\n        <mime:mime-type type=\"" +
      mimeType(path) +
      "\"/>\n        <bookmark:applications>\n          <bookmark:application name=\"Quillora\" exec=\"&apos;quillora "
      "%u&apos;\" modified=\"" +
      stamp + "\" count=\"1\"/>\n        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n";
  xbel.insert(xbel.rfind("</xbel>"), entry);
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  WriteFileAtomically(file, xbel, nullptr, nullptr, 0600);
}
