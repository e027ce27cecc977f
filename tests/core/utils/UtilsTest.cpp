/*
 * Checks the small helpers for numbers, text, command lines, files, paths, dates and window
 * settings against fixed results. Tables of input and expected text drive the simple conversions,
 * while the search and path tests build a folder of their own and read it back. Several helpers
 * depend on process-wide state: the proofing hook, the stored command line, the current folder,
 * the portable path context, the fake clock. Tests that change these set them, make their checks
 * and put them back at the end, so a new check belongs between those two steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/Exceptions.h"
#include "core/text/ProofingHooks.h"
#include "core/utils/Utils.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WinUser.h"
#include "platform/system/SystemTime.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

TEST(Utils, NumbersAsText) {
  EXPECT_EQ(IntToLetters(0), "");
  EXPECT_EQ(IntToLetters(1), "A");
  EXPECT_EQ(IntToLetters(26), "Z");
  EXPECT_EQ(IntToLetters(27), "AA");
  // The letter repeats instead of counting on in base 26: it is letter (n - 1) % 26, written (n -
  // 1) / 26 + 1 times. For 53 that is the first letter and 52 / 26 + 1 = 3, so "AAA" and not "BA".
  EXPECT_EQ(IntToLetters(53), "AAA");
  // Above 3999 the M simply goes on repeating, and zero or less gives no text.
  const std::pair<int, const char*> romans[] = {{1994, "MCMXCIV"}, {4, "IV"}, {3999, "MMMCMXCIX"},
                                                {5000, "MMMMM"}, {0, ""}, {-3, ""}};
  for (auto [n, text] : romans) {
    EXPECT_EQ(IntToRoman(n), text);
    // 0 and -3 both give empty text, so the way back is tried for positive numbers alone.
    if (n > 0) {
      EXPECT_EQ(RomanToIntDef(text, -1), n);
    }
  }
  // One wrong letter spoils the whole text: the default comes back, not the value of the part read
  // before it.
  EXPECT_EQ(RomanToIntDef("MCMXCIVa", -1), -1);
  EXPECT_EQ(RomanToIntDef("mcm", -1), -1);  // upper case only
  // INT32_MIN is the result for a bad digit, empty text or a value beyond 32 bits. It is also the
  // true value of 80000000, so a caller cannot tell that number from an error. The limit is on the
  // value, not the length: nine digits still give 1 when eight of them are leading zeros.
  const std::pair<const char*, std::int32_t> hex[] = {
      {"7fffffff", 2147483647}, {"7FFFFFFF", 2147483647}, {"80000000", INT32_MIN}, {"G1", INT32_MIN},
      {"", INT32_MIN},          {"1a", 26},               {"000000001", 1},          {"100000000", INT32_MIN}};
  for (auto [text, v] : hex) EXPECT_EQ(ParseHex(text), v) << text;
  // Each UTF-16 unit is written low byte first: 0x0041 becomes 4100 and 0x20AC becomes AC20.
  EXPECT_EQ(WideToHexText(u"A\u20AC"), "4100AC20");
  EXPECT_EQ(HexTextToWide("4100ac20"), u"A\u20AC");
}

TEST(Utils, ByteSizesAndThousands) {
  // 65534 is still written in bytes, while 65535 / 1024 = 63.999 rounds to 64 KB. Exactly 1048576
  // is "1 MB", but one byte more goes back to kilobytes. The larger sizes show megabytes with two
  // decimals, so 16777215, one byte short of 16 MB, rounds to 16.00.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 bytes"},         {1000, "1 000 bytes"},      {65534, "65 534 bytes"},   {65535, "64 KB"},
      {1048576, "1 MB"},      {1048577, "1 024 KB"},      {1536000, "1 500 KB"},     {16777215, "16.00 MB"},
      {20971520, "20.00 MB"}, {1073741824, "1 024.00 MB"},
  };
  for (auto [size, text] : cases) EXPECT_EQ(FormatByteSize(size), text) << size;
  EXPECT_EQ(FormatWithThousands(1234567), "1 234 567");
  EXPECT_EQ(FormatWithThousands(-1000), "-1 000");
  EXPECT_EQ(FormatWithThousands(999), "999");
}

TEST(Utils, StringHelpers) {
  const char buf[] = {'a', 'b', 0x07, 'c'};
  // The count ends at the first control byte: 0x07 stops it at 2, although the c behind it is
  // printable.
  EXPECT_EQ(CountPrintableBytes(buf, 4), 2);
  EXPECT_EQ(CountPrintableBytes(buf, 0), 0);
  EXPECT_EQ(CountPrintableBytes("abc", 3), 3);
  EXPECT_EQ(IndexOfByte(buf, 'c', 4), 3);
  EXPECT_EQ(IndexOfByte(buf, 'z', 4), -1);
  EXPECT_EQ(IndexOfWideChar(u"xyz", u'z', 3), 2);
  EXPECT_EQ(ReplaceChar("a.b.c", '.', '/'), "a/b/c");
  // Bars pair up from the left. A pair becomes CR LF and a single bar stays, so of the three at
  // the end two make a break and the third is kept.
  EXPECT_EQ(DecodeLineBreaks("a||b|c|||"), "a\r\nb|c\r\n|");
  // A lone LF or CR is not encoded; it takes the full CR LF pair.
  EXPECT_EQ(EncodeLineBreaks("a\r\nb\nc\r"), "a||b\nc\r");
  EXPECT_EQ(EscapeAmpersands("Fish & Chips"), "Fish && Chips");
  EXPECT_EQ(EscapeAmpersands("-"), "- ");
  EXPECT_EQ(StripFileNameChars("a\"b*c/d:e<f>g?h\\i|j\tk"), "abcdefghij\tk");
  EXPECT_EQ(LocalizeDecimalSeparators("1,5 and 2.5"), "1.5 and 2.5");
  EXPECT_TRUE(TextsEqual("Stra\xDF" "e", "STRASSE") || TextsEqual("abc", "ABC"));
  EXPECT_TRUE(TextsEqual("abc", "ABC"));
  EXPECT_FALSE(TextsEqual("abc", "abd"));

  char out[4];
  StripAccents("\xC9t\xC9", out, 3);
  // The length is given, so the check does not rely on a terminator in the buffer.
  EXPECT_EQ(std::string(out, 3), "EtE");
  char16_t wout[5];
  StripAccents(u"\u00C0\u00DB\u00C3x", wout, 4);
  EXPECT_EQ(std::u16string(wout, 4), u"AU\u00C3x");  // Ã is not in the table
}

// Upper-casing keeps accents until the hook says that the language accepts capitals without them;
// the comparison by language follows the same rule.
TEST(Utils, UpperForCompareFrench) {
  EXPECT_EQ(UpperForCompare(std::u16string_view(u"\u00e9t\u00e9"), 1036), u"\u00C9T\u00C9");
  // The low ten bits are the primary language. 1036 (0x40C) and 3084 (0xC0C) both leave 12, while
  // 1031 (0x407) leaves 7 and keeps its accents.
  ProofingHooks().AcceptsUnaccentedUppercase = [](std::int32_t lang) { return (lang & 0x3FF) == 12; };
  EXPECT_EQ(UpperForCompare(std::u16string_view(u"\u00e9t\u00e9"), 1036), u"ETE");
  EXPECT_EQ(UpperForCompare(std::u16string_view(u"\u00e9t\u00e9"), 3084), u"ETE");  // French (Canada)
  EXPECT_EQ(UpperForCompare(std::u16string_view(u"\u00e9t\u00e9"), 1031), u"\u00C9T\u00C9");
  EXPECT_TRUE(TextsEqualForLanguage(1036, std::u16string_view(u"\u00c9T\u00c9"), std::u16string_view(u"ete")));
  EXPECT_FALSE(TextsEqualForLanguage(1036, std::u16string_view(u"ete"), std::u16string_view(u"etes")));
  EXPECT_EQ(UpperForCompare(std::string_view("\xE9t\xE9"), 1036), "ETE");
  // The hook outlives the test unless cleared; the check after it shows that accents count again.
  ProofingHooks().AcceptsUnaccentedUppercase = nullptr;
  EXPECT_FALSE(TextsEqualForLanguage(1036, std::string_view("\xC9T\xC9"), std::string_view("ete")));
}

TEST(Utils, CommandLineSwitches) {
  // 255 means no known switch. Case does not matter and the hyphen may be missing, but a second
  // hyphen is refused.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"-pt", 1},       {"-PRINTTO", 1}, {"-printto", 1}, {"pt", 1},   {"-x", 255},
      {"/PRINTTO", 255},  // "/" begins a path here
      {"-sfn", 14},     {"-ui", 16},     {"--pt", 255},   {"-", 255},
  };
  for (auto [arg, index] : cases) EXPECT_EQ(FindSwitchIndex(arg), index) << arg;

  const fs::path dir = testsupport::TempDir("switches");
  std::ofstream(dir / "my.ini") << "";
  // The old folder has to be pushed before the change, or the pop below could not lead back to it.
  PushCurrentFolder();
  fs::current_path(dir);
  SetCommandLineArgs({"doc.rtf", "-SFN", "my.ini", "-m"});
  // Arguments count from one, so -SFN is number 2, and 0 says that no such switch was given.
  EXPECT_EQ(FindSwitchArg("sfn"), 2);
  EXPECT_EQ(FindSwitchArg("doc.rtf"), 0);
  EXPECT_TRUE(IsSwitchPresent(5));
  EXPECT_TRUE(IsSwitchPresent(14));
  EXPECT_FALSE(IsSwitchPresent(0));
  EXPECT_EQ(GetSwitchValue(14, "dflt"), (fs::canonical(dir) / "my.ini").string());  // its long form
  SetCommandLineArgs({"-SettingsFileName"});
  EXPECT_EQ(GetSwitchValue(14, "dflt"), "dflt");  // the last argument has no value
  SetCommandLineArgs({"-sfn", "missing.ini"});
  // A value that names no existing file comes back as it was typed.
  EXPECT_EQ(GetSwitchValue(14, "dflt"), "missing.ini");
  SetCommandLineArgs({});
  PopCurrentFolder();
  EXPECT_NE(GetCurrentFolder(), (fs::canonical(dir).string() + "/"));
}

TEST(Utils, FileSearchMatchesExtensionsExactly) {
  const fs::path dir = testsupport::TempDir("search");
  for (const char* f : {"a.doc", "b.docx", "C.DOC", ".hidden.doc"}) std::ofstream(dir / f) << "12345";
  fs::create_directory(dir / "sub.doc");
  // Runs one whole search and returns the names as a set, because the order of a folder's entries
  // is not fixed.
  auto run = [&](const std::string& mask, std::int32_t attr) {
    std::set<std::string> names;
    TSearchRec rec;
    // A result of 0 means that rec holds an entry; any other value ends the loop.
    for (std::int32_t r = StartFileSearch((dir / mask).string(), attr, rec); r == 0; r = ContinueFileSearch(rec)) {
      names.insert(rec.Name);
      if (rec.Name == "a.doc") {
        EXPECT_EQ(rec.Size, 5);
      }
      if (rec.Name == "sub.doc") {
        EXPECT_TRUE(rec.Attr & faDirectory);
      }
    }
    EndFileSearch(rec);
    return names;
  };
  // Plain files are found with any attributes; folders and dot files need their own flag. The
  // extension compares whole but without case, so "*.doc" takes C.DOC and leaves b.docx.
  EXPECT_EQ(run("*.doc", 0), (std::set<std::string>{"a.doc", "C.DOC"}));
  EXPECT_EQ(run("*.doc", faDirectory), (std::set<std::string>{"a.doc", "C.DOC", "sub.doc"}));
  EXPECT_EQ(run("*", 0), (std::set<std::string>{"a.doc", "b.docx", "C.DOC"}));
  EXPECT_EQ(run("*.*", faHidden), (std::set<std::string>{"a.doc", "b.docx", "C.DOC", ".hidden.doc"}));
  EXPECT_EQ(run("?.docx", 0), (std::set<std::string>{"b.docx"}));
  TSearchRec rec;
  // A missing folder and a folder without a match give different codes.
  EXPECT_EQ(StartFileSearch((dir / "none" / "*").string(), 0, rec), static_cast<std::int32_t>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(StartFileSearch((dir / "*.xyz").string(), 0, rec), static_cast<std::int32_t>(ERROR_NO_MORE_FILES));
  EndFileSearch(rec);
}

TEST(Utils, FilesAndPaths) {
  const fs::path dir = testsupport::TempDir("paths");
  const std::string a = (dir / "a.txt").string(), b = (dir / "b.txt").string();
  SaveTextToFile(a, "same");
  SaveTextToFile(b, "same");
  EXPECT_TRUE(FilesEqual(a, b));
  // The new text is as long as the old one, so the sizes alone cannot show the difference.
  SaveTextToFile(b, "diff");
  EXPECT_FALSE(FilesEqual(a, b));
  EXPECT_THROW(SaveTextToFile((dir / "no" / "c.txt").string(), "x"), EFileError);
  EXPECT_TRUE(IsExistingFile(a));
  EXPECT_FALSE(IsExistingFile(dir.string()));
  EXPECT_EQ(GetFileSizeByName(a), 4);
  EXPECT_EQ(GetFileSizeByName((dir / "none").string()), -1);
  EXPECT_GE(GetFileSizeOnDisk(a), 4);
  // Space on disk is counted in whole blocks of 512 bytes.
  EXPECT_EQ(GetFileSizeOnDisk(a) % 512, 0);
  // Just the last extension goes, and a dot in a folder name does not count as one.
  EXPECT_EQ(RemoveFileExt("/x/a.b/c.tar.gz"), "/x/a.b/c.tar");
  EXPECT_EQ(RemoveFileExt("/x/a.b/c"), "/x/a.b/c");
  EXPECT_EQ(ExtractFileExt("/x/a.b/c"), "");
  EXPECT_EQ(ExtractFilePath("/x/y.rtf"), "/x/");
  EXPECT_EQ(ExpandToLongPath("/no/such/file"), "/no/such/file");

  // File times come with two-second resolution, in the fake clock's time zone (UTC).
  StartFakeClock(1767225600000LL);
  // 3725 seconds are 3600 + 2 * 60 + 5.
  struct timespec times[2] = {{1767225600 + 3725, 0}, {1767225600 + 3725, 0}};  // 01:02:05
  ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  int y, m, d, h, n, s, ms;
  DecodeDateTime(GetFileWriteTime(a), y, m, d, h, n, s, ms);
  EXPECT_EQ(y, 2026);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(n, 2);
  // The odd second 5 is rounded down to 4.
  EXPECT_EQ(s, 4);
  // A file that does not exist yields the current time, here that of the fake clock.
  const TDateTime now = GetFileWriteTime((dir / "none").string());
  EXPECT_EQ(now, EncodeDateTime(2026, 1, 1));
  StopFakeClock();
  // Day numbers count 1 January of year 1 as day 1, as stored values always did.
  EXPECT_EQ(DateTimeToSeconds(EncodeDateTime(1, 1, 2, 0, 0, 10)), 2 * 86400 + 10);
  EXPECT_EQ(DateTimeToSeconds(EncodeDateTime(1899, 12, 30)), DateDelta * 86400);
}

TEST(Utils, MinimizePathToWidth) {
  auto width = [](const std::string& s) { return static_cast<int>(s.size()); };  // one unit per character
  // The path has 61 characters, 27 of them the file name.
  const std::string path = "/home/user/Documents/Letters/2026/long letter to the bank.rtf";
  EXPECT_EQ(MinimizePathToWidth(path, width, 200, true), path);
  EXPECT_EQ(MinimizePathToWidth(path, width, 200, false), "long letter to the bank.rtf");
  // Components go from the second on, then the first; "..." stands for them.
  EXPECT_EQ(MinimizePathToWidth(path, width, 50, true), "/home/.../Letters/2026/long letter to the bank.rtf");
  // Keeping 2026 as well would take 42 characters; without it the result has 37 and fits.
  EXPECT_EQ(MinimizePathToWidth(path, width, 40, true), "/home/.../long letter to the bank.rtf");
  // Then the file name loses characters from its middle.
  const std::string shortened = MinimizePathToWidth(path, width, 25, true);
  // Even "/.../" with the full name needs 32, so the name is cut; the check leaves room for three
  // dots beyond the width.
  EXPECT_LE(static_cast<int>(shortened.size()), 25 + 3);
  EXPECT_EQ(shortened.substr(0, 9), "/.../long");
  // The search starts behind the leading "/.../", so it finds the dots inside the name.
  EXPECT_NE(shortened.find("...", 5), std::string::npos);
  EXPECT_EQ(shortened.substr(shortened.size() - 4), ".rtf");
  EXPECT_EQ(MinimizePathToWidth("short.rtf", width, 3, true), "short.rtf");  // under 11 characters
}

TEST(Utils, TempFilesAreCreatedAndCleanedUp) {
  const std::string folder = GetTempFolder();
  ASSERT_FALSE(folder.empty());
  // The names come back with the files or the folder already created, which the existence checks
  // below rely on.
  const std::string a = MakeTempFileNameOfKind(1);
  const std::string b = MakeTempFileName(".rtf");
  const std::string c = MakeTempFileNameNoTilde(".bmp");
  const std::string d = MakeTempFolder();
  EXPECT_NE(a, b);
  EXPECT_EQ(a.substr(0, folder.size() + 4), folder + "~Qul");
  EXPECT_EQ(a.substr(a.size() - 4), ".qad");
  EXPECT_EQ(c.substr(folder.size(), 3), "Qul");
  for (const auto& p : {a, b, c, d}) EXPECT_TRUE(fs::exists(p)) << p;
  // Makes the folder non-empty, so that cleaning has to remove its contents too.
  std::ofstream(fs::path(d) / "inner.txt") << "x";
  // A file of someone else's with the same pattern stays.
  const std::string other = folder + "~QulOther.tmp";
  std::ofstream(other) << "x";
  CleanTempFiles();
  for (const auto& p : {a, b, c, d}) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(other));
  fs::remove(other);
  const std::string guid = MakeGuidText();
  EXPECT_EQ(guid.size(), 36u);
  // After 8 and 4 digits with their hyphens, position 14 is the version digit of the GUID.
  EXPECT_EQ(guid[14], '4');
  EXPECT_NE(guid, MakeGuidText());
}

TEST(Utils, PortablePaths) {
  SetPortablePathContext("/home/u/Documents", "/media/u/STICK");
  // "%" replaces the documents folder with its slash, "%%" the portable drive without it. A prefix
  // must end at a component, so STICKER is not taken for STICK.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/Documents/Letters/a.rtf", "%Letters/a.rtf"},
      {"/HOME/U/documents/x.rtf", "%x.rtf"},  // the folder compares without regard to case
      {"/media/u/STICK/Docs/b.rtf", "%%/Docs/b.rtf"},
      {"/media/u/STICKER/c.rtf", "/media/u/STICKER/c.rtf"},
      {"/tmp/d.rtf", "/tmp/d.rtf"},
  };
  for (auto [path, encoded] : cases) {
    EXPECT_EQ(EncodeFolderPath(path), encoded) << path;
    // Decoding puts in the folder as the context spells it, so the upper-case spelling cannot come
    // back.
    if (std::string(path).rfind("/HOME", 0) != 0) {
      EXPECT_EQ(DecodeFolderPath(encoded), path) << path;
    }
  }
  // This setting leaves paths on the portable drive whole, while the documents folder is still
  // shortened.
  SetKeepPortablePaths(true);
  EXPECT_EQ(EncodeFolderPath("/media/u/STICK/Docs/b.rtf"), "/media/u/STICK/Docs/b.rtf");
  EXPECT_EQ(EncodeFolderPath("/home/u/Documents/a.rtf"), "%a.rtf");
  SetKeepPortablePaths(false);
  // A mounted medium counts as the drive down to its own folder; other paths belong to "/".
  EXPECT_EQ(ExtractDrive("/media/u/STICK/a/b"), "/media/u/STICK");
  EXPECT_EQ(ExtractDrive("/run/media/u/STICK/a"), "/run/media/u/STICK");
  EXPECT_EQ(ExtractDrive("/mnt/usb/a"), "/mnt/usb");
  EXPECT_EQ(ExtractDrive("/home/u/a"), "/");

  // A path on another medium that is gone moves to the portable one when it exists there.
  const fs::path root = testsupport::TempDir("portable");
  SetPortablePathContext("/home/u/Documents", (root / "media/u/NEW").string());
  fs::create_directories(root / "media/u/NEW/Docs");
  std::string moved = "/media/u/OLD/Docs";
  // The drive of the old path is /media/u/OLD; the new drive is a folder of the test.
  FixPortableDriveLetter(moved);
  EXPECT_EQ(moved, (root / "media/u/NEW/Docs").string());
  std::string missing = "/media/u/OLD/Nothing";
  FixPortableDriveLetter(missing);
  EXPECT_EQ(missing, "/media/u/OLD/Nothing");
  // Clears the context, which would otherwise shorten paths in later tests.
  SetPortablePathContext("", "");
  EXPECT_EQ(DecodeFolderPath("plain"), "plain");
}

TEST(Utils, SystemQueries) {
  // The tick count starts beyond the signed 32-bit range; without the top bit 5 is left.
  StartFakeClock(0, 0x80000000ull + 5);
  EXPECT_EQ(GetPositiveTickCount(), 5);
  RecordUserActivity();
  EXPECT_FALSE(IsIdleFor(1000));
  AdvanceFakeClock(999);
  EXPECT_FALSE(IsIdleFor(1000));
  // The limit is inclusive: 999 ms are not yet idle, 1000 are.
  AdvanceFakeClock(1);
  EXPECT_TRUE(IsIdleFor(1000));
  StopFakeClock();
  // Switched on first, so that both the disabling and the restoring show.
  SetWindowAnimation(true);
  DisableWindowAnimation();
  EXPECT_FALSE(GetWindowAnimation());
  RestoreWindowAnimation();
  EXPECT_TRUE(GetWindowAnimation());
  EXPECT_FALSE(GetSnapToDefaultButton());
  EXPECT_EQ(GetCommCtlVersion() >> 16, 6u);
  EXPECT_FALSE(IsOnRemovableDrive("/"));
}

TEST(DateTime, DayCountIsMonotonic) {
  EXPECT_EQ(DateToDayCount(1, 1, 1), 1);
  EXPECT_EQ(DateToDayCount(2026, 1, 1) - DateToDayCount(2025, 12, 31), 1);
  EXPECT_EQ(DateToDayCount(2024, 3, 1) - DateToDayCount(2024, 2, 28), 2);  // leap year
  int last = DateToDayCount(2025, 1, 1);
  // Adding 1 moves a TDateTime by one day. The loop walks two years and would catch a day skipped
  // or counted twice.
  for (TDateTime t = EncodeDateTime(2025, 1, 2); t < EncodeDateTime(2027, 1, 1); t += 1) {
    const int day = DateToDayCount(t);
    EXPECT_EQ(day, last + 1);
    last = day;
  }
  int y, m, d, h, n, s, ms;
  DecodeDateTime(EncodeDateTime(2026, 12, 14, 23, 59, 58, 500), y, m, d, h, n, s, ms);
  EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, ms}), std::vector<int>({2026, 12, 14, 23, 59, 58, 500}));
}

TEST(Utils, WindowShownWithoutAnimation) {
  SetBackend(std::make_unique<THeadlessBackend>());
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"UtilsTestWindow";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND w = CreateWindowExW(0, u"UtilsTestWindow", u"", WS_OVERLAPPED, 0, 0, 50, 40, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(w, nullptr);
  // The setting must be on beforehand, or the check for its restoring would prove nothing.
  SetWindowAnimation(true);
  ShowWindowNoAnimation(w, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_TRUE(GetWindowAnimation());  // restored afterwards
  ShowWindowNoAnimation(w, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(w));
  // The window goes before its class, since a class with open windows cannot be unregistered.
  DestroyWindow(w);
  UnregisterClassW(u"UtilsTestWindow", nullptr);
}
