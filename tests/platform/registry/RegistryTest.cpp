/*
 * Exercises the registry calls on a user hive kept in a file, and on the machine key that lists
 * the installed fonts. The fixture points the hive at a test folder and unloads it around each
 * test. Within a test, changes live in memory until the last open key closes or RegFlushKey runs;
 * unloading the hive and opening a key again then shows what the file really holds. The tests on
 * failure and damage write or block that file directly and check what survives.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/resource.h>

#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Returns 0 when the value can't be read, so a caller that must tell this from a stored 0 passes
// status.
DWORD QueryDword(HKEY k, const char* name, LSTATUS* status = nullptr) {
  DWORD v = 0, type = 0, size = sizeof v;
  LSTATUS s = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
  if (status) *status = s;
  return v;
}

std::string QueryString(HKEY k, const char* name) {
  char buf[256];
  DWORD type = 0, size = sizeof buf;
  if (RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS) return "<none>";
  return std::string(buf, size);
}

// Stores the terminator with the text, hence size() + 1. A failed ASSERT leaves this helper but
// not the test that called it.
void SetString(HKEY k, const char* name, const std::string& value) {
  ASSERT_EQ(RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
}

void SetDword(HKEY k, const char* name, DWORD v) {
  ASSERT_EQ(RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v), ERROR_SUCCESS);
}

// Each test process keeps its hive in a folder of its own, so that tests
// running side by side never share the file.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // A hive already loaded would still belong to the former folder, so it is dropped before the
    // variable changes.
    RegUnloadUserHive();
    setenv("XDG_CONFIG_HOME", testsupport::TempDir("config").c_str(), 1);
  }
  void TearDown() override { RegUnloadUserHive(); }
};

}  // namespace

// Follows one key through creation, both string forms, size queries, overwriting, deletion and the
// rights of a second handle.
TEST_F(Registry, KeysAndValues) {
  // A key left from before would make the creation below report an existing key.
  RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Test\\Keys");
  HKEY k = nullptr;
  DWORD disposition = 0;
  // The backslashes at both ends are ignored: the second creation below names the same key without
  // them and finds it.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "\\Software\\Test\\Keys\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  SetDword(k, "Count", 7);
  SetString(k, "Name", "caf\xE9");
  EXPECT_EQ(QueryDword(k, "count"), 7u);  // names ignore case
  EXPECT_EQ(QueryString(k, "NAME"), std::string("caf\xE9", 4) + '\0');
  // The W form sees the same string as UTF-16.
  WCHAR w[16];
  DWORD type = 0, size = sizeof w;
  ASSERT_EQ(RegQueryValueExW(k, u"Name", nullptr, &type, reinterpret_cast<BYTE*>(w), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // Sizes are in bytes, also in the W form: four characters and the terminator make 5 units, so 10
  // bytes.
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(std::u16string(w), u"caf\u00E9");
  // Size queries and a buffer that is too small.
  size = 0;
  EXPECT_EQ(RegQueryValueExA(k, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 5u);
  char small[2];
  size = 2;
  // The call fails but still reports the full size, 5, so a caller can allocate and try again.
  EXPECT_EQ(RegQueryValueExA(k, "Name", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  LSTATUS status = 0;
  QueryDword(k, "Missing", &status);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
  // Overwriting keeps one value; deleting removes it.
  SetDword(k, "COUNT", 8);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Name and one Count: writing "COUNT" replaced the value instead of adding a third.
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(RegDeleteValueA(k, "count"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(k, "count"), ERROR_FILE_NOT_FOUND);

  HKEY again = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\TEST\\keys", 0, nullptr, 0, KEY_READ, nullptr, &again,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // A read-only handle cannot write.
  DWORD one = 1;
  EXPECT_EQ(RegSetValueExA(again, "X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
  RegCloseKey(again);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Test\\Nope", 0, KEY_READ, &again), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
  // A closed handle is recognised and refused, not closed twice.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, EnumerationAndDeletion) {
  RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Test\\Enum");
  HKEY root = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test\\Enum", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root,
                            nullptr),
            ERROR_SUCCESS);
  // "C\\Deep" creates the missing parent C on the way. The list further down expects the order of
  // creation, B, A, C, not the alphabet.
  for (const char* name : {"B", "A", "C\\Deep"}) {
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
  }
  SetDword(root, "v1", 1);
  SetString(root, "v2", "two");
  std::vector<std::string> keys;
  char name[64];
  for (DWORD i = 0;; ++i) {
    // Room including the terminator on the way in, length without it on the way out; it must be
    // reset for each key.
    DWORD len = sizeof name;
    LSTATUS s = RegEnumKeyExA(root, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (s == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(s, ERROR_SUCCESS);
    keys.emplace_back(name, len);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "A", "C"}));
  DWORD len = sizeof name, type = 0;
  BYTE data[16];
  DWORD size = sizeof data;
  ASSERT_EQ(RegEnumValueA(root, 1, name, &len, nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(name, len), "v2");
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 4u);
  len = sizeof name;
  EXPECT_EQ(RegEnumValueA(root, 2, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  // A key with sub-keys is not deleted by the plain call.
  EXPECT_EQ(RegDeleteKeyA(root, "C"), ERROR_ACCESS_DENIED);
  HKEY deep = nullptr;
  // Opened before the tree goes, so that a handle to a deleted key is left to try.
  ASSERT_EQ(RegOpenKeyExA(root, "c\\deep", 0, KEY_ALL_ACCESS, &deep), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(root, u"C"), ERROR_SUCCESS);
  // A handle to a deleted key answers so.
  EXPECT_EQ(RegSetValueExA(deep, "x", 0, REG_BINARY, data, 1), ERROR_KEY_DELETED);
  // The handle outlives its key and still has to be closed.
  RegCloseKey(deep);
  EXPECT_EQ(RegDeleteKeyA(root, "A"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(root, "A"), ERROR_FILE_NOT_FOUND);
  // Starts at a wrong count, so a call that wrote nothing would be noticed.
  DWORD subKeys = 9;
  RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  // B is left: C went with its tree and A by the plain call.
  EXPECT_EQ(subKeys, 1u);
  RegCloseKey(root);
}

TEST_F(Registry, UserHivePersistsAcrossRuns) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test\\Persist", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  SetDword(k, "Int", 0xDEADBEEF);
  // Quotes, backslashes, brackets and line ends have a meaning in the hive's text format, so the
  // name and the text survive only if they are escaped on writing and restored on reading.
  SetString(k, "Text \"quoted\" \\ [x]", "line1\r\nline2\t\x01 \xE9");
  const BYTE bin[] = {0, 1, 2, 0xFF};
  ASSERT_EQ(RegSetValueExA(k, "Bin", 0, REG_BINARY, bin, 4), ERROR_SUCCESS);
  // A string that is not well formed UTF-16 and has no terminator keeps its bytes.
  const char16_t odd[] = {0xD800, u'a'};
  ASSERT_EQ(RegSetValueExW(k, u"Odd", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd), 4), ERROR_SUCCESS);
  // Six characters and the terminator at two bytes each make 14.
  ASSERT_EQ(RegSetValueExW(k, u"\u0416\U0001F600", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(u"%HOME%"), 14),
            ERROR_SUCCESS);
  // A second open key of the same hive, held to show that closing k alone does not write the file.
  HKEY other = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &other), ERROR_SUCCESS);
  RegCloseKey(k);  // another key of the hive is still open: nothing written yet
  EXPECT_FALSE(fs::exists(RegUserHiveFileName()));
  RegCloseKey(other);  // the last one: the file is written
  EXPECT_TRUE(fs::exists(RegUserHiveFileName()));
  // Other users get no access to the file: the mode is exactly read and write for the owner.
  EXPECT_EQ(fs::status(RegUserHiveFileName()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Drops the copy in memory; without this the checks below would pass without reading the file.
  RegUnloadUserHive();
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\test\\persist", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(k, "Int"), 0xDEADBEEFu);
  EXPECT_EQ(QueryString(k, "Text \"quoted\" \\ [x]"), std::string("line1\r\nline2\t\x01 \xE9") + '\0');
  BYTE got[8];
  DWORD type = 0, size = sizeof got;
  ASSERT_EQ(RegQueryValueExA(k, "Bin", nullptr, &type, got, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::memcmp(got, bin, 4), 0);
  size = sizeof got;
  ASSERT_EQ(RegQueryValueExW(k, u"Odd", nullptr, &type, got, &size), ERROR_SUCCESS);
  // Still 4 bytes: no terminator was added on the way through the file.
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::memcmp(got, odd, 4), 0);
  WCHAR w[16];
  size = sizeof w;
  ASSERT_EQ(RegQueryValueExW(k, u"\u0416\U0001F600", nullptr, &type, reinterpret_cast<BYTE*>(w), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_EQ(std::u16string(w), u"%HOME%");
  RegCloseKey(k);
}

// Makes the write fail through a limit on file size, then lifts the limit and flushes again.
TEST_F(Registry, FailedWriteKeepsTheOldFile) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test\\Fail", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  SetString(k, "Small", "old");
  // Writes the file while k stays open, which gives the known good state to compare with.
  ASSERT_EQ(RegFlushKey(k), ERROR_SUCCESS);
  const std::string before = testsupport::ReadFile(RegUserHiveFileName());
  const std::string big(200000, 'x');
  SetString(k, "Big", big);
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  // The default action of SIGXFSZ ends the process; ignored, it lets the write fail with an error
  // that RegFlushKey can report.
  auto handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Room for the old content and 1000 bytes, far below the 200000 of the new value. The hard limit
  // stays, so the soft one can be raised again.
  small.rlim_cur = before.size() + 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_EQ(RegFlushKey(k), ERROR_CANTWRITE);
  // The limit holds for the whole process, so it is lifted before anything else writes a file.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(testsupport::ReadFile(RegUserHiveFileName()), before);
  // The change is still pending and reaches the file on the next flush.
  EXPECT_EQ(RegFlushKey(k), ERROR_SUCCESS);
  RegCloseKey(k);
  RegUnloadUserHive();
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Test\\Fail", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(k, "Small"), std::string("old") + '\0');
  char buf[8];
  DWORD size = sizeof buf, type = 0;
  // Eight bytes are enough here, since the reported size alone shows that the long value arrived.
  EXPECT_EQ(RegQueryValueExA(k, "Big", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, big.size() + 1);
  RegCloseKey(k);
}

// Takes three files in turn: one with some bad lines, one in a foreign format, and a folder where
// the file should be.
TEST_F(Registry, DamagedFileIsKeptAndReadAsFarAsPossible) {
  RegUnloadUserHive();
  const std::string file = RegUserHiveFileName();
  // The hive has not been saved yet, so its folder may not exist.
  fs::create_directories(fs::path(file).parent_path());
  // The bad lines stand between Good and Str, so reading Str shows that loading goes on after each
  // of them. "zz" and "0g" are not hexadecimal, one name lacks its closing quote and one line has
  // no form at all.
  std::ofstream(file, std::ios::binary) << "Quillora registry 1\n"
                                           "[Software\\Damaged]\n"
                                           "\"Good\"=d:0000002a\n"
                                           "\"Bad\"=d:zz\n"
                                           "\"Hex\"=x3:0g\n"
                                           "\"Unterminated=s:\"x\n"
                                           "orphan line\n"
                                           "\"Str\"=s:\"ok\"\n";
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Damaged", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(k, "Good"), 42u);
  EXPECT_EQ(QueryString(k, "Str"), std::string("ok") + '\0');
  LSTATUS status = 0;
  QueryDword(k, "Bad", &status);
  // The bad line yields no value at all, not a value of 0.
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
  EXPECT_TRUE(fs::exists(file + ".damaged"));
  // Removed so that the copy checked next can come only from the second file.
  fs::remove(file + ".damaged");

  // A file that is not ours is set aside and the hive starts empty.
  RegUnloadUserHive();
  std::ofstream(file, std::ios::binary) << "something else\n";
  // Opening a key is what loads the file, so the copy set aside exists after this call.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Damaged", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(testsupport::ReadFile(file + ".damaged"), "something else\n");
  fs::remove(file + ".damaged");
  RegUnloadUserHive();
  fs::remove(file);

  // A file that cannot be read (here: a folder in its place) is never replaced.
  fs::create_directory(file);
  // The key can still be created and used in memory; the flush is what fails.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(k), ERROR_CANTWRITE);
  RegCloseKey(k);
  EXPECT_TRUE(fs::is_directory(file));
  RegUnloadUserHive();
  // Removing a folder this way works only while it is empty, so a file written into it would make
  // the call throw.
  fs::remove(file);
}

// Needs no fixture, as it reads the machine key and leaves the user hive alone.
TEST(RegistryFonts, MachineFontsKeyListsTheInstalledFontFiles) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ,
                          &key),
            ERROR_SUCCESS);
  std::map<std::u16string, std::u16string> values;
  for (DWORD i = 0;; ++i) {
    WCHAR name[512];
    // The name's length counts characters, while the data's size counts bytes.
    DWORD nameLen = 512, type = 0, size = 0;
    BYTE data[4096];
    size = sizeof data;
    LSTATUS s = RegEnumValueW(key, i, name, &nameLen, nullptr, &type, data, &size);
    if (s == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(s, ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // Both the name and the data are taken up to their terminator.
    values[name] = reinterpret_cast<const char16_t*>(data);
  }
  RegCloseKey(key);
  // The test runs see the fonts of the project's font configuration only.
  ASSERT_TRUE(values.count(u"Liberation Sans (TrueType)"));
  ASSERT_TRUE(values.count(u"Liberation Serif Bold Italic (TrueType)"));
  ASSERT_TRUE(values.count(u"DejaVu Sans Bold (TrueType)"));
  std::u16string sans = values[u"Liberation Sans (TrueType)"];
  EXPECT_EQ(sans.substr(sans.rfind(u'/') + 1), u"LiberationSans-Regular.ttf");
  for (const auto& [name, file] : values) {
    EXPECT_EQ(file[0], u'/') << std::string(name.begin(), name.end());
    EXPECT_TRUE(std::filesystem::exists(std::string(file.begin(), file.end())));
    // Windows faces standing for their twins are not files of their own.
    EXPECT_EQ(name.find(u"Arial"), std::u16string::npos);
  }
  // Reading it once by name, as the font lists do.
  DWORD type = 0, size = 0;
  // Another spelling of the same path, and of the value's name below: neither depends on case.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\fonts", 0, KEY_READ,
                          &key),
            ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"liberation sans (truetype)", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  // The size query counts bytes: each UTF-16 unit is two, and the terminator is included.
  EXPECT_EQ(size, (sans.size() + 1) * 2);
  RegCloseKey(key);
}
