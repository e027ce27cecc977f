#pragma once
// Small routines the whole program shares: system queries, string helpers,
// folders, files and paths, a file search that matches extensions exactly,
// temporary files, removable drives, the command line and portable paths.
//
// Paths are UTF-8 with "/" between names; a folder returned with "a trailing
// separator" ends in "/".
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/DateTime.h"
#include "platform/WinTypes.h"
#include "platform/files/Files.h"

// ---- system queries ----------------------------------------------------------
void SetWindowAnimation(bool Enable);
void DisableWindowAnimation();
void RestoreWindowAnimation();
bool GetWindowAnimation();
struct HWND__;
// Shows a window with the show command, with window animation off meanwhile.
void ShowWindowNoAnimation(HWND__* Window, int Command);
bool GetSnapToDefaultButton();
// The tick count with its top bit cleared.
std::int32_t GetPositiveTickCount();
// The version of the common controls the layer provides: major << 16 | minor.
std::uint32_t GetCommCtlVersion();
void RecordUserActivity();
bool IsIdleFor(std::int32_t Milliseconds);

// ---- strings -------------------------------------------------------------------
std::int32_t IndexOfByte(const void* Buffer, std::uint8_t B, std::int32_t Len);
std::int32_t IndexOfWideChar(const char16_t* Buffer, char16_t C, std::int32_t Len);
std::int32_t CountPrintableBytes(const void* Buffer, std::int32_t Len);
// "%.0n" with a blank as the thousands separator: 1234567 -> "1 234 567".
std::string FormatWithThousands(std::int64_t Value);
std::string ReplaceChar(const std::string& S, char Old, char New);
std::string DecodeLineBreaks(const std::string& S);  // "||" -> CR LF
std::string EncodeLineBreaks(const std::string& S);  // CR LF -> "||"
// Replaces each of "ÀÁÂÈÉÊÌÍÎÒÓÔÙÚÛ" by "AAAEEEIIIOOOUUU"; the 8-bit form works
// on code page 1252 text.
void StripAccents(const char* Source, char* Dest, std::int32_t N);
void StripAccents(const char16_t* Source, char16_t* Dest, std::int32_t N);
// Upper case under the language (a locale identifier); French with the
// AutoCorrect option "accept unaccented uppercase words" also strips accents.
std::u16string UpperForCompare(std::u16string_view Source, std::int32_t Lang);
std::string UpperForCompare(std::string_view Source, std::int32_t Lang);
bool TextsEqualForLanguage(std::int32_t Lang, std::u16string_view A, std::u16string_view B);
bool TextsEqualForLanguage(std::int32_t Lang, std::string_view A, std::string_view B);
// Each UTF-16 unit as four upper-case hex digits, low byte first ("A" -> "4100").
std::string WideToHexText(std::u16string_view W);
std::u16string HexTextToWide(std::string_view S);
// 0x80000000 for an empty text, a non-hex character or a value reaching the sign bit.
std::int32_t ParseHex(std::string_view S);
std::string IntToLetters(std::int32_t N);
std::string IntToRoman(std::int32_t N);
std::int32_t RomanToIntDef(std::string_view S, std::int32_t Default);
std::string LocalizeDecimalSeparators(const std::string& S);
std::string EscapeAmpersands(const std::string& S);
// Equal under the comparison locale without regard to case (string sort).
bool TextsEqual(std::string_view A, std::string_view B);

// ---- folders, files and paths --------------------------------------------------------
std::string GetCurrentFolder();
void PushCurrentFolder();
void PopCurrentFolder();
bool IsExistingFile(const std::string& Path);
bool IsExistingFolder(const std::string& Path);
bool FilesEqual(const std::string& A, const std::string& B);
std::string RemoveFileExt(const std::string& Name);
std::string ExtractFileExt(const std::string& Name);   // with its dot; "" when none
std::string ExtractFileName(const std::string& Path);
std::string ExtractFilePath(const std::string& Path);  // with the trailing "/"
// Shortens a path to fit MaxWidth as measured by TextWidth (the canvas's text
// width); ShowFullPaths is the option that keeps a file's folders.
std::string MinimizePathToWidth(const std::string& Path, const std::function<int(const std::string&)>& TextWidth,
                                int MaxWidth, bool ShowFullPaths);
// The absolute, resolved path when it exists; the path unchanged otherwise.
std::string ExpandToLongPath(const std::string& Path);
std::int64_t GetFileSizeByName(const std::string& Name);  // -1 when it cannot be opened
std::int64_t GetFileSizeOnDisk(const std::string& Name);  // rounded up to the block size
std::string FormatByteSize(std::int64_t Size);
std::string FormatFileSize(const std::string& Name);
std::string FormatFolderSize(const std::string& Folder);
std::string StripFileNameChars(const std::string& S);
// Last write (or creation) time with the 2-second resolution of a DOS
// date-time; now when the file does not exist.
TDateTime GetFileDateTime(const std::string& Name, bool LastWrite);
inline TDateTime GetFileWriteTime(const std::string& Name) { return GetFileDateTime(Name, true); }
inline TDateTime GetFileCreationTime(const std::string& Name) { return GetFileDateTime(Name, false); }
// Whole days (1 January of year 1 being day 1) x 86400 plus the seconds of the day.
std::int64_t DateTimeToSeconds(TDateTime T);
// Writes S to a new or replaced file (atomically); throws EFileError.
void SaveTextToFile(const std::string& Name, const std::string& S);
bool RewindFile(int Handle);
// GetDriveTypeOf(Path) is the platform's (platform/files/Files.h).
// On removable media or a disk on a USB or FireWire bus; cached per drive.
bool IsOnRemovableDrive(const std::string& Path);
// The "drive" of a path: the mount point of a medium under /media, /run/media
// or /mnt ("/media/user/STICK"), else "/".
std::string ExtractDrive(const std::string& Path);

// ---- file search -------------------------------------------------------------------------
constexpr std::int32_t faReadOnly = 0x01;
constexpr std::int32_t faHidden = 0x02;   // names starting with "."
constexpr std::int32_t faSysFile = 0x04;
constexpr std::int32_t faVolumeID = 0x08;
constexpr std::int32_t faDirectory = 0x10;
constexpr std::int32_t faArchive = 0x20;
constexpr std::int32_t faAnyFile = 0x3F;

struct TSearchRec {
  std::int32_t Size = 0;  // the low 32 bits of the file size
  std::int32_t Attr = 0;
  std::string Name;
  std::int32_t ExcludeAttr = 0;
  void* FindHandle = nullptr;
  std::string Folder, Mask;  // the system's find data
};

// Pattern: a folder and a mask with * and ? ("/docs/*.doc"); case is ignored.
// 0 or a system error code (ERROR_NO_MORE_FILES, ERROR_PATH_NOT_FOUND).
std::int32_t StartFileSearch(const std::string& Pattern, std::int32_t Attr, TSearchRec& Rec);
std::int32_t ContinueFileSearch(TSearchRec& Rec);
void EndFileSearch(TSearchRec& Rec);

// ---- temporary files ------------------------------------------------------------------------
// The temporary folder with a trailing "/", computed once: in a portable
// installation program folder 3 + "Temp", otherwise the user's private one
// (0700); the user's documents folder when neither can be made.
std::string GetTempFolder();
// The same, computed now (GetTempFolder keeps the first answer).
std::string ComputeTempFolder();
// Creates a new empty file "~Qul<unique><Ext>" in the temporary folder and
// returns its name; the name never existed before (created atomically) and the
// file is remembered for CleanTempFiles. Throws EFileError when no file can be made.
std::string MakeTempFileName(const std::string& Ext);
std::string MakeTempFileNameNoTilde(const std::string& Ext);
// Kinds: 0 "tmp", 1 "qad" (a safe copy), 2 "rtf", 3 "bmp".
std::string MakeTempFileNameOfKind(std::int32_t Kind);
std::string MakeTempFolder();
// Files that other code made in the temporary folder and wants removed at exit.
void RegisterTempFile(const std::string& Path);
// Deletes the files and folders this run made in the temporary folder (and
// only those), folders with their content.
void CleanTempFiles();
std::string MakeGuidText();

// ---- command line ---------------------------------------------------------------------------
struct TCommandLineSwitch {
  const char* Short;
  const char* Long;
};
extern const TCommandLineSwitch CommandLineSwitches[17];
// The program's arguments without the program itself (main() sets them).
void SetCommandLineArgs(const std::vector<std::string>& Args);
const std::vector<std::string>& GetCommandLineArgs();
// Switches start with "-" (a "/" begins a path). 0-16, or 255.
std::int32_t FindSwitchIndex(const std::string& Arg);
// 1-based position of the argument "-" + Name (case ignored); 0 when absent.
std::int32_t FindSwitchArg(const std::string& Name);
bool IsSwitchPresent(std::int32_t Index);
std::string GetSwitchValue(std::int32_t Index, const std::string& Default);

// ---- portable paths ----------------------------------------------------------------------------
// The documents folder and, in a portable installation, the portable drive
// (its mount point; "" when not portable). Start-up sets them.
void SetPortablePathContext(const std::string& DocumentsFolder, const std::string& PortableDrive);
// While set, EncodeFolderPath leaves paths on the portable drive as they
// are; the command system sets it for the commands that keep such paths.
void SetKeepPortablePaths(bool Keep);
std::string EncodeFolderPath(const std::string& Path);
std::string DecodeFolderPath(const std::string& Encoded);
void FixPortableDriveLetter(std::string& Path);
