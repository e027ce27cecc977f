// The update check's logic (see UpdateCheck.h).
#include "ui/shell/UpdateCheck.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/Exceptions.h"
#include "core/settings/Settings.h"
#include "core/ui/Folders.h"
#include "core/utils/Utils.h"
#include "formats/resources/ResourceData.h"
#include "platform/files/Files.h"
#include "platform/net/HttpsRequest.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"
#include "ui/commands/CommandRunners.h"
#include "ui/shell/HttpDownload.h"
#include "ui/shell/ShellFeatures.h"
#include "ui/shell/sound/Sounds.h"

namespace fs = std::filesystem;

namespace {

// Works out whether a newer version exists, where its package is fetched from and saved, and
// brings a user's files up to date after an installation. The server address comes from an
// override held in one static string or from the resource table, and the host, the availability
// test and relative package paths derive from it. Information read from the ini file becomes a
// list of sections, which is then compared with the program's own version number. The migration is
// separate: it compares two stamps, copies the logged public files, and copies the hidden folder
// last, because that ends the need for another run.
std::string& serverOverride() {
  static std::string address;
  return address;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Gives 0 to 15, or -1 for any other character, which lets the caller reject a header with one
// sign test per digit.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A header is "*" and 16 hex digits, 17 characters in all, giving the 8 bytes of a double in
// memory order. For i = 0 the digits are Line[1] and Line[2], for i = 7 Line[15] and Line[16];
// "3F" becomes 3 * 16 + 15 = 63. Stamp is written only on success.
bool decodeStampHeader(std::string_view Line, TDateTime& Stamp) {
  if (Line.size() != 17 || Line[0] != '*') return false;
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) {
    const int hi = hexDigit(Line[1 + 2 * i]), lo = hexDigit(Line[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  double value;
  std::memcpy(&value, bytes, sizeof value);
  // NaN is the one value unequal to itself. It must not get through, because every ordering test
  // against it is false and the section could never count as newer.
  if (!(value == value)) return false;  // NaN
  Stamp = value;
  return true;
}

// The real path of an existing folder, "" when it has none.
std::string realFolder(const std::string& Folder) {
  std::error_code ec;
  const fs::path p = fs::canonical(Folder, ec);
  return ec ? std::string() : p.string();
}

// Compares whole path parts, so a file called "a..b" passes while "a/../b" does not.
bool hasParentFolderPart(const fs::path& P) {
  for (const fs::path& part : P)
    if (part == "..") return true;
  return false;
}

// The part of File's real path below Root (a real path), empty when File is no
// regular file there, is reached through a link or climbs with "..".
fs::path insideFolder(const std::string& File, const std::string& Root) {
  const fs::path p(File);
  // An empty Root means that realFolder found no public folder, so nothing can lie inside it.
  if (!p.is_absolute() || hasParentFolderPart(p) || Root.empty()) return {};
  std::error_code ec;
  // symlink_status looks at the entry itself; status would follow a link and report its target as
  // a regular file.
  const fs::file_status own = fs::symlink_status(p, ec);
  if (ec || !fs::is_regular_file(own)) return {};
  const fs::path real = fs::canonical(p, ec);
  if (ec) return {};
  // The path as written must be the real one (up to the root's own links):
  // a link on the way could lead anywhere.
  const fs::path relative = real.lexically_relative(Root);
  // With the root "/pub", "/pub/a/b.txt" gives "a/b.txt" and is accepted, while "/other/x" gives
  // "../other/x" and is refused for its "..". An empty result means that no relative path exists
  // between the two.
  if (relative.empty() || hasParentFolderPart(relative) || relative.is_absolute()) return {};
  return relative;
}

}  // namespace

const char* const LatestVersionMessage =
    "You are using the latest version of Quillora.\r\rPlease try checking at a later date.";
const char* const BetaVersionQuestion =
    "You are using the latest public version of Quillora.\r\rBut a new beta version of Quillora - %s - is "
    "available for download from our site.\r\rWould you like to visit the Betatesting page of the Quillora site "
    "for information on this new beta version?";
const char* const UpdateSavedMessage =
    "The Quillora update has been saved as\r\"%s\".\r\rClose Quillora, then open that file to install the update.";
const char* const UpdateIncompleteMessage = "The Quillora update could not be downloaded completely.";

std::int64_t VersionNumber(std::string_view Version) {
  static constexpr std::int64_t weights[] = {10000000, 100000, 1000};
  std::int64_t total = 0;
  std::size_t index = 0;
  while (true) {
    const std::size_t dot = Version.find('.');
    const std::string_view part = Version.substr(0, dot);
    std::int64_t n = 0;
    // At most 9 digits keep a part below 1000000000, so even with the largest weight the product
    // stays under 10^16 and fits easily in 64 bits.
    bool number = !part.empty() && part.size() <= 9;
    for (char c : part) {
      if (c < '0' || c > '9') {
        number = false;
        break;
      }
      n = n * 10 + (c - '0');
    }
    if (!number) n = 0;
    total += n * (index < 3 ? weights[index] : 1);
    ++index;
    if (dot == std::string_view::npos) break;
    Version.remove_prefix(dot + 1);
  }
  return total;
}

std::string UpdateServerAddress() {
  std::string address = serverOverride();
  if (address.empty()) {
    const void* data = nullptr;
    std::size_t size = 0;
    GetResourceData("WEBADDRESSES", "WEBADDRESSES", data, size);
    if (data) LookupIndexedString(data, size, 101210, address);
  }
  // The test covers the override as well as the table's entry: an address with another scheme
  // gives "", and UpdateCheckAvailable then reports false.
  return startsWithNoCase(address, "https://") ? address : std::string();
}

void SetUpdateServerAddress(const std::string& Address) { serverOverride() = Address; }

std::string UpdateServerHost() {
  std::string host, path;
  const std::string address = UpdateServerAddress();
  if (address.empty() || !SplitDownloadAddress(address, host, path)) return {};
  return host;
}

bool UpdateCheckAvailable() { return !UpdateServerHost().empty(); }

TUpdateInformation ReadUpdateInformation(const std::string& FileName) {
  TUpdateInformation info;
  TIniFile ini(FileName, 0);
  ini.OpenSection("General");
  // Without "Update_Count" the count is 0 and no section is read, though the URL and beta entries
  // still are.
  const std::int32_t count = ini.ReadInteger("Update_Count", 0, 2147483647, 0);
  info.UpdateUrl = ini.ReadString("Update_URL", "");
  info.BetaVersion = ini.ReadString("Beta_Version", "");
  info.BetaUrl = ini.ReadString("Beta_URL", "");
  // A file holds no more sections than the reader takes; a missing one names
  // no version.
  const std::int32_t last = std::min<std::int32_t>(count, static_cast<std::int32_t>(TIniFile::MaxSections));
  for (std::int32_t i = 1; i <= last; ++i) {
    const std::string name = "Update_" + std::to_string(i);
    if (!ini.SectionExists(name)) continue;
    ini.OpenSection(name);
    TUpdateSection s;
    // A section without a version gets the program's own, so it cannot by itself be taken for a
    // newer one.
    s.Version = ini.ReadString("Version", ProgramVersionText);
    const std::string date = ini.ReadString("Release_Date", "");
    try {
      std::size_t used = 0;
      const long long n = std::stoll(date, &used);
      // The date counts only when the whole text was used and the number fits 32 bits: "20240315"
      // is kept, "2024-03-15" stops after "2024" and gives 0. Empty or far too large text makes
      // stoll throw, which also ends in 0.
      s.ReleaseDate = used == date.size() && n >= 0 && n <= 2147483647 ? static_cast<std::int32_t>(n) : 0;
    } catch (...) {
      s.ReleaseDate = 0;
    }
    s.Details = ini.ReadString("Details", "");
    info.Sections.push_back(std::move(s));
  }
  return info;
}

namespace {

// Splits the number by division: 20240315 / 10000 is 2024, 20240315 / 100 % 100 is 3 and 20240315
// % 100 is 15.
std::string shortDate(std::int32_t YyyyMmDd) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(YyyyMmDd / 10000);
  t.wMonth = static_cast<WORD>(YyyyMmDd / 100 % 100);
  t.wDay = static_cast<WORD>(YyyyMmDd % 100);
  TDateTimeParts parts;
  parts.Year = t.wYear;
  parts.Month = t.wMonth;
  parts.Day = t.wDay;
  TDateTime check;
  // A date that does not exist is shown as it was written.
  if (!EncodeDateTimeValue(parts, check)) return std::to_string(YyyyMmDd);
  WCHAR buffer[100];
  const int n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, buffer, 100);
  // The returned length includes the closing null, so 1 is an empty text and 0 a failure; both
  // fall back to the plain digits. The null is left out of the conversion below.
  if (n <= 1) return std::to_string(YyyyMmDd);
  return WideToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n - 1)));
}

}  // namespace

TUpdateFindings EvaluateUpdateInformation(const TUpdateInformation& Info) {
  TUpdateFindings f;
  const std::int64_t own = VersionNumber(ProgramVersionText);
  for (const TUpdateSection& s : Info.Sections) {
    // Once true, this stays true, so every section after the first newer one is included whatever
    // its own version. The order in the file therefore matters: Latest is the version listed last,
    // not the highest one.
    f.Newer = f.Newer || VersionNumber(s.Version) > own;
    if (!f.Newer) continue;
    const std::string entry = FormatMessage("Version %s (released on %s)", s.Version, shortDate(s.ReleaseDate)) +
                              "\r\n-------\r\n" + DecodeLineBreaks(s.Details) + "\r\n\r\n";
    // Each entry goes in front, so sections listed as 3.3 and then 3.4 are shown with 3.4 first.
    f.Details = entry + f.Details;
    f.Latest = s.Version;
  }
  // A beta is offered only when there is no newer public version, so the two findings are never
  // both true.
  f.BetaNewer = !f.Newer && VersionNumber(Info.BetaVersion) > own;
  return f;
}

bool IsUpdateCheckDue(bool MonthlyFlag, std::int32_t LastCheck, std::int32_t Today) {
  if (!MonthlyFlag) return false;
  // A last check in the future, as after the clock was set back, counts as today, so 30 days run
  // from now at the earliest. With LastCheck 45000 the check is not due on day 45029 (29 days) and
  // is due on 45030.
  const std::int32_t last = std::min(LastCheck, Today);
  // Widened before subtracting, since a very low LastCheck could overflow 32 bits.
  return static_cast<std::int64_t>(Today) - last >= 30;
}

bool UpdatePackageAddress(const std::string& UpdateUrl, std::string& Host, std::string& Path) {
  if (startsWithNoCase(UpdateUrl, "https://") || startsWithNoCase(UpdateUrl, "http://"))
    return SplitDownloadAddress(UpdateUrl, Host, Path);
  // A full address with any other scheme is refused here, as it would otherwise be taken for a
  // path on the update server.
  if (UpdateUrl.find("://") != std::string::npos) return false;
  Host = UpdateServerHost();
  // What is left is a path on the update server, handed on without leading slashes:
  // "/files/setup.exe" becomes "files/setup.exe".
  Path = UpdateUrl;
  while (!Path.empty() && Path.front() == '/') Path.erase(0, 1);
  return !Host.empty() && !Path.empty();
}

std::string UpdatePackageTarget(const std::string& UpdateUrl, const std::string& Folder) {
  std::string name = UpdateUrl.substr(0, UpdateUrl.find_first_of("?#"));
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // The name comes from outside: it names a file in the folder and nothing else.
  if (name.empty() || name == "." || name == ".." || name[0] == '.') return {};
  for (unsigned char c : name)
    if (c < ' ' || c == 0x7F || c == ':') return {};
  const fs::path base = fs::path(Folder) / name;
  std::error_code ec;
  // symlink_status also finds a link whose target is gone, so such a name counts as taken and the
  // download is not written through it.
  if (!fs::exists(fs::symlink_status(base, ec))) return base.string();
  const std::string stem = base.stem().string(), ext = base.extension().string();
  // Tries "setup (1).exe", "setup (2).exe" and so on up to 9999, then gives up with "", the same
  // answer as for an unusable name.
  for (int n = 1; n < 10000; ++n) {
    const fs::path candidate = fs::path(Folder) / (stem + " (" + std::to_string(n) + ")" + ext);
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate.string();
  }
  return {};
}

// ---- the migration -------------------------------------------------------------------------------

TDateTime ReadInstallStamp(const std::string& Folder) {
  std::ifstream in(fs::path(Folder) / "install_stamp", std::ios::binary);
  unsigned char bytes[8];
  // A missing file and one shorter than 8 bytes both give 0, which makes a user without a stamp
  // older than any installation with a positive one.
  if (!in.read(reinterpret_cast<char*>(bytes), 8)) return 0;
  double value;
  std::memcpy(&value, bytes, sizeof value);
  return value == value ? value : 0;
}

std::vector<TUpdateLogSection> ParseUpdateLog(std::string_view Text) {
  std::vector<TUpdateLogSection> sections;
  bool inSection = false;
  while (!Text.empty()) {
    std::size_t end = Text.find('\n');
    std::string_view line = Text.substr(0, end);
    Text.remove_prefix(end == std::string_view::npos ? Text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line[0] == '*') {
      TDateTime stamp;
      // A malformed header also ends the section before it, so its lines are not added to the
      // wrong stamp; they are dropped until the next good header.
      inSection = decodeStampHeader(line, stamp);
      if (inSection) sections.push_back({stamp, {}});
      continue;
    }
    if (!inSection || line.empty()) continue;
    sections.back().Files.emplace_back(line);
  }
  return sections;
}

void MigrateAfterUpdate(const TMigrationFolders& Folders) {
  const TDateTime userStamp = ReadInstallStamp(Folders.UserData);
  const TDateTime commonStamp = ReadInstallStamp(Folders.Hidden);
  // Written as a negated "greater", so equal stamps end here, including two missing ones (0 and
  // 0). This is the usual case on a start with nothing to migrate.
  if (!(commonStamp > userStamp)) return;
  std::string log;
  const std::string publicRoot = realFolder(Folders.Public);
  // Without a public folder or a readable log only the logged files are left out; the hidden
  // folder is still copied at the end.
  if (!publicRoot.empty() && ReadWholeFile((fs::path(Folders.LogFolder) / "Update.log").string(), log, nullptr, 16 << 20)) {
    for (const TUpdateLogSection& section : ParseUpdateLog(log)) {
      // Only sections newer than the user's stamp apply: with a user stamp of 45000, a section of
      // 44990 is skipped and one of 45010 is copied.
      if (!(userStamp < section.Stamp)) continue;
      for (std::string file : section.Files) {
        const bool onlyWhenMissing = file.size() >= 2 && file.back() == '!';
        // Cuts off the two characters of the " !" mark, so "a.txt !" becomes "a.txt" before the
        // path is checked.
        if (onlyWhenMissing) file.resize(file.size() - 2);
        const fs::path relative = insideFolder(file, publicRoot);
        if (relative.empty()) continue;
        const fs::path target = fs::path(Folders.UserDocs) / relative;
        std::error_code ec;
        const fs::file_status there = fs::symlink_status(target, ec);
        if (fs::is_symlink(there)) continue;  // the user's own link stays as it is
        if (onlyWhenMissing && fs::exists(there)) continue;
        // A folder or other special entry of the same name is left alone; only a regular file may
        // be overwritten.
        if (fs::exists(there) && !fs::is_regular_file(there)) continue;
        fs::create_directories(target.parent_path(), ec);
        fs::copy_file(fs::path(publicRoot) / relative, target, fs::copy_options::overwrite_existing, ec);
      }
    }
  }
  // Must stay last: it brings the new stamp into the user's folder, and the comparison at the top
  // then ends the next run early. Copied first, an interrupted run would leave the logged files
  // uncopied for good.
  CopyFolderTree(Folders.Hidden, Folders.UserData, true, false);
}

void ApplyPendingUpdate() {
  // A copy on a removable drive has no installer behind it.
  if (IsPortableInstallation()) return;
  TMigrationFolders f;
  GetProgramFolder(0, f.LogFolder);
  GetProgramFolder(1, f.Hidden);
  GetProgramFolder(2, f.Public);
  GetProgramFolder(3, f.UserData);
  GetProgramFolder(4, f.UserDocs);
  // The manager may be null, in which case the migration runs without holding sounds back.
  TSoundManager* sounds = GetSoundManager();
  if (sounds) sounds->DisableSounds();
  MigrateAfterUpdate(f);
  if (sounds) sounds->EnableSounds();
}

void InstallUpdateCheck() {
  ShellFeatureHooks().ApplyPendingUpdate = ApplyPendingUpdate;
  // Both are needed: a configured https server and a platform that can make https requests.
  CommandRunners().UpdateCheckAvailable = [] { return UpdateCheckAvailable() && HttpsAvailable(); };
}
