#pragma once
// Where the program keeps its data, and folder-tree operations.
//
// Folders are UTF-8 paths joined with "/"; every folder that GetProgramFolder
// gives ends with "/".
//
// Program folder kinds:
//   0  program data beside the installed program (<prefix>/share/Quillora/
//      when the program lies in <prefix>/bin, else Quillora/ in the
//      program's folder), else the documents folder's Quillora/ when that
//      cannot be made
//   1  folder 0 + "Hidden/"   (per-machine private files of the installer)
//   2  folder 0 + "Public/"   (files the installer offers to every user)
//   3  the user's data folder ($XDG_DATA_HOME, else ~/.local/share) +
//      "Quillora/", else the documents folder's Quillora/
//   4  the user's documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs, else
//      the home folder) + "Quillora/": the program's documents
//   5  folder 4 + "Spellcheck/"
// In a portable installation kinds 0, 3 and 4 are the portable data folder,
// beside the program, so nothing is left on the host.
#include <cstdint>
#include <string>
#include <vector>

constexpr int ProgramFolderKindCount = 6;

// The program folder Kind, computed once per kind and created when missing;
// an unknown kind gives an empty text.
void GetProgramFolder(int Kind, std::string& Folder);

// The portable installation: the start-up code sets it when the program runs
// from a removable drive, with the data folder beside the program. Clears the
// cached folders.
void SetPortableInstallation(bool Portable, const std::string& DataFolder);
bool IsPortableInstallation();
const std::string& GetPortableDataFolder();
// At start-up: a program whose folder lies on a removable drive (OnRemovable)
// runs as a portable installation with the "Quillora" folder beside it as its
// data folder, as a copy installed there is laid out. True when it does.
bool DetectPortableInstallation(bool (*OnRemovable)(const std::string& Path));
// Forgets the cached folders (after the XDG folders changed).
void ResetProgramFolders();
// The folder of the installed program (where the program file lies; set by
// start-up code and tests, else taken from /proc/self/exe). Clears the cached
// folders.
std::string GetProgramInstallFolder();
void SetProgramInstallFolder(const std::string& Folder);

// The folder of a shell folder identifier (CSIDL_PERSONAL, CSIDL_APPDATA...,
// platform/files/Files.h), created when missing, without a trailing "/";
// empty when the identifier is unknown or the folder cannot be made.
void GetShellFolderPath(int Csidl, std::string& Path);
// Moves a file or folder to the desktop's trash, from where the file
// manager can restore it; false when it cannot (another file system, no
// permission), and the file is then left where it is: nothing is ever
// deleted for good.
bool DeleteToRecycleBin(const std::string& Path);

// Appends the path delimiter to a non-empty path that does not end with one.
void AddTrailingBackslash(std::string& Path);

bool FolderExists(const std::string& Path);
// Creates the folder and every missing parent; false when it cannot.
bool ForceFolders(const std::string& Path);
// True when the folder holds nothing or cannot be read.
bool IsFolderEmpty(const std::string& Path);
// The names of a path's parts, outermost first ("/a/b/" gives "a", "b").
void SplitFolderPath(const std::string& Path, std::vector<std::string>& List);
// The allocation block size of the file system that holds Path (the
// cluster size); 4096 when it cannot be read.
std::int64_t GetClusterSize(const std::string& Path);
// Sum of the sizes of all files below Folder, each rounded up to whole
// allocation blocks of its file system.
std::int64_t GetFolderDiskSize(const std::string& Folder);
// Every subfolder is searched first (recursively), then the files of the
// folder that match Mask ("*" and "?" wildcards) are added as full paths. With
// AddEmptyFolders a subfolder (never Folder itself) in which neither
// subfolders nor matching files were found is added with a trailing "/".
void FindFilesRecursive(const std::string& Folder, const std::string& Mask, std::vector<std::string>& List,
                        bool AddEmptyFolders);
// Removes every direct subfolder that is empty.
void RemoveEmptySubfolders(const std::string& Folder);
// Deletes every file and subfolder, then the folder; failures are ignored.
void DeleteFolderTree(const std::string& Folder);
// Every entry below Folder as a full path, each subfolder before its contents.
void ListFolderTree(const std::string& Folder, std::vector<std::string>& List);
// Copies (or moves) what lies below Source to Dest. Only entries that existed
// when the copy began are handled, so a destination inside the source is never
// copied into itself. An existing destination file is replaced only with
// Overwrite. With Move a source file is deleted only when it was copied, and a
// source subfolder is removed when it is empty afterwards. Returns false when
// anything failed.
bool CopyFolderTree(const std::string& Source, const std::string& Dest, bool Overwrite, bool Move);
