#pragma once
// The update check's logic: the update server, the information file it
// serves, comparing versions, when the monthly check is due, fetching the
// update package, and the migration of the files an installer left for the
// users (the update log and the install stamps). The dialog that shows all of
// it is ui/dialogs/update.
//
// Nothing downloaded is ever run: the package is saved in the user's download
// folder and the user is told where it is.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui/Dates.h"

// The program's own version.
inline constexpr const char* ProgramVersionText = "3.2.14.0";

// The dot-separated parts of a version weighted 10000000, 100000, 1000 and 1
// (further parts weigh 1), in 64 bits so that no version wraps round; a part
// that is not a number counts 0.
std::int64_t VersionNumber(std::string_view Version);

// The update server: the https address of the "WEBADDRESSES" entry 101210
// ("" when there is none: no update check is offered).
std::string UpdateServerAddress();
// Tests put a local server here ("" goes back to the table's entry).
void SetUpdateServerAddress(const std::string& Address);
// The server's host (with its port) for the download service; "" when none.
std::string UpdateServerHost();
bool UpdateCheckAvailable();

// The name of the information file on the update server.
inline constexpr const char* UpdateInformationPath = "update_quillora_en.txt";

struct TUpdateSection {
  std::string Version;
  std::int32_t ReleaseDate = 0;  // yyyymmdd
  std::string Details;           // "||" stands for a line break
};
struct TUpdateInformation {
  std::string UpdateUrl, BetaVersion, BetaUrl;
  std::vector<TUpdateSection> Sections;
};
// Reads the information file (an ini file).
TUpdateInformation ReadUpdateInformation(const std::string& FileName);

// What the information says to this version.
struct TUpdateFindings {
  bool Newer = false;
  std::string Latest;   // the version of the last section from the first newer one on
  std::string Details;  // the entries from the first newer section on, the last first
  bool BetaNewer = false;
};
TUpdateFindings EvaluateUpdateInformation(const TUpdateInformation& Info);

// The monthly check is due: the flag is on and 30 days or more passed since
// LastCheck (a day number; one after Today counts as Today).
bool IsUpdateCheckDue(bool MonthlyFlag, std::int32_t LastCheck, std::int32_t Today);

// Messages of the check.
extern const char* const LatestVersionMessage;
extern const char* const BetaVersionQuestion;
extern const char* const UpdateSavedMessage;
extern const char* const UpdateIncompleteMessage;

// Where the update package goes: the user's download folder, under the
// package's own name (the last part of Update_URL), with " (n)" before the
// extension when the name is taken. "" when the address names no file.
std::string UpdatePackageTarget(const std::string& UpdateUrl, const std::string& Folder);
// Splits Update_URL (a path on the update server, or an https address) into a
// host and a path; false when it is neither.
bool UpdatePackageAddress(const std::string& UpdateUrl, std::string& Host, std::string& Path);

// ---- the migration after an update ---------------------------------------------------------------
// The stamp of a folder: the first 8 bytes of its "install_stamp" file as a
// date-time value; 0 without the file.
TDateTime ReadInstallStamp(const std::string& Folder);

struct TUpdateLogSection {
  TDateTime Stamp = 0;
  std::vector<std::string> Files;  // as written: a trailing " !" marks copy-when-missing
};
// The sections of an "Update.log" text; lines before the first header and
// malformed headers (with their lines) are skipped.
std::vector<TUpdateLogSection> ParseUpdateLog(std::string_view Text);

// The folders the migration works on (GetProgramFolder kinds 1-4 in the program).
struct TMigrationFolders {
  std::string LogFolder;    // kind 0: holds "Update.log"
  std::string Hidden;       // kind 1
  std::string Public;       // kind 2
  std::string UserData;     // kind 3
  std::string UserDocs;     // kind 4
};
// Copies what a later installation left for the user, once: the logged files
// of the public folder into the user's documents folder, then the hidden
// folder over the user's data folder (which brings the user's stamp up to
// date). Only regular files whose real paths lie in the public folder are
// copied; "..", other places and links are refused.
void MigrateAfterUpdate(const TMigrationFolders& Folders);
// The same on the program's folders, with sounds held back meanwhile.
void ApplyPendingUpdate();

// Fills the shell's update hook and the command runner's availability test.
void InstallUpdateCheck();
