#pragma once
// The registry: a tree of keys holding named, typed values, with the calls and
// error codes of the system's registry interface. HKEY_CURRENT_USER lives in
// the file "registry" under $XDG_CONFIG_HOME/quillora/, read on first use and
// written back atomically (temporary file, fsync, rename) after changes when
// its last open key is closed, when a key is flushed, and at exit. The other roots live in memory.
// HKEY_LOCAL_MACHINE "Software\Microsoft\Windows NT\CurrentVersion\Fonts"
// answers from the font configuration: one REG_SZ value per installed
// TrueType, OpenType or collection file, named after its faces as the system
// names them ("DejaVu Sans Bold (TrueType)", faces of a collection joined with
// " & ") and holding the file's full path; it is read again whenever the key
// is opened.
// Key and value names compare without regard to case, as the system's do.
// Every call is safe from any thread.
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"
#include "platform/system/Errors.h"

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000u});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001u});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002u});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t{0x80000003u});

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;  // kept in memory only
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_BADKEY = 1010;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_KEY_DELETED = 1018;

// Sub-key paths use "\" between names; empty names (a leading, doubled or
// trailing "\") are skipped. A null or empty path opens the key itself again.
// The A forms take names and REG_SZ / REG_EXPAND_SZ / REG_MULTI_SZ data in the
// ANSI code page and convert them, as the system does; the data is kept as
// UTF-16. Sizes are in bytes, name counts in characters, as the system has them.
LSTATUS RegCreateKeyExW(HKEY Key, const WCHAR* SubKey, DWORD Reserved, WCHAR* Class, DWORD Options, REGSAM Access,
                        void* Security, HKEY* Result, DWORD* Disposition);
LSTATUS RegCreateKeyExA(HKEY Key, const char* SubKey, DWORD Reserved, char* Class, DWORD Options, REGSAM Access,
                        void* Security, HKEY* Result, DWORD* Disposition);
LSTATUS RegOpenKeyExW(HKEY Key, const WCHAR* SubKey, DWORD Options, REGSAM Access, HKEY* Result);
LSTATUS RegOpenKeyExA(HKEY Key, const char* SubKey, DWORD Options, REGSAM Access, HKEY* Result);
LSTATUS RegCloseKey(HKEY Key);
LSTATUS RegFlushKey(HKEY Key);

// Data null: only the type and size; Size too small: ERROR_MORE_DATA with the
// size needed. A missing value: ERROR_FILE_NOT_FOUND.
LSTATUS RegQueryValueExW(HKEY Key, const WCHAR* Name, DWORD* Reserved, DWORD* Type, BYTE* Data, DWORD* Size);
LSTATUS RegQueryValueExA(HKEY Key, const char* Name, DWORD* Reserved, DWORD* Type, BYTE* Data, DWORD* Size);
LSTATUS RegSetValueExW(HKEY Key, const WCHAR* Name, DWORD Reserved, DWORD Type, const BYTE* Data, DWORD Size);
LSTATUS RegSetValueExA(HKEY Key, const char* Name, DWORD Reserved, DWORD Type, const BYTE* Data, DWORD Size);
LSTATUS RegDeleteValueW(HKEY Key, const WCHAR* Name);
LSTATUS RegDeleteValueA(HKEY Key, const char* Name);
// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED otherwise).
LSTATUS RegDeleteKeyW(HKEY Key, const WCHAR* SubKey);
LSTATUS RegDeleteKeyA(HKEY Key, const char* SubKey);
// Deletes a key with everything below it.
LSTATUS RegDeleteTreeW(HKEY Key, const WCHAR* SubKey);

// Enumeration in creation order; ERROR_NO_MORE_ITEMS after the last.
// Name sizes are in characters and exclude the NUL on return.
LSTATUS RegEnumKeyExW(HKEY Key, DWORD Index, WCHAR* Name, DWORD* NameLen, DWORD* Reserved, WCHAR* Class,
                      DWORD* ClassLen, void* LastWriteTime);
LSTATUS RegEnumKeyExA(HKEY Key, DWORD Index, char* Name, DWORD* NameLen, DWORD* Reserved, char* Class,
                      DWORD* ClassLen, void* LastWriteTime);
LSTATUS RegEnumValueW(HKEY Key, DWORD Index, WCHAR* Name, DWORD* NameLen, DWORD* Reserved, DWORD* Type, BYTE* Data,
                      DWORD* Size);
LSTATUS RegEnumValueA(HKEY Key, DWORD Index, char* Name, DWORD* NameLen, DWORD* Reserved, DWORD* Type, BYTE* Data,
                      DWORD* Size);
LSTATUS RegQueryInfoKeyW(HKEY Key, WCHAR* Class, DWORD* ClassLen, DWORD* Reserved, DWORD* SubKeys,
                         DWORD* MaxSubKeyLen, DWORD* MaxClassLen, DWORD* Values, DWORD* MaxValueNameLen,
                         DWORD* MaxValueLen, DWORD* SecurityDescriptor, void* LastWriteTime);

// ---- the user hive's file --------------------------------------------------------
// The file of HKEY_CURRENT_USER.
std::string RegUserHiveFileName();
// Writes pending changes of HKEY_CURRENT_USER now; the error of the write
// (ERROR_SUCCESS when nothing was pending). A failed write keeps the old file
// and the changes stay pending.
LSTATUS RegSaveUserHive();
// Writes pending changes, then forgets the user hive and every open handle to
// it: the next call reads the file again, as the next run of the program does.
void RegUnloadUserHive();
