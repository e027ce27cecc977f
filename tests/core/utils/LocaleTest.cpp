/*
 * Checks language tags, the choice of code pages, text conversions, process helpers and font
 * charsets. Code pages link most of it: one is found for a locale, for a character, for a whole
 * text and for each run of a split text, with NoCodePage where none fits. KeepSpecialsDefault and
 * the pending program are shared state, so the tests that set them clear them again.
 */
#include <gtest/gtest.h>

#include "core/containers/List.h"
#include "core/graphics/Graphics.h"
#include "core/utils/Locale.h"
#include "platform/gdi/Gdi.h"

TEST(Locale, LanguageTags) {
  // An unknown region falls back to the primary language: "en-XX" gives 9 + 512 = 521, like "en".
  // Digits are the id itself, but "12a" is no number and gives 0. Case matters, so "KO-KR" is not
  // found.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"ko-KR", 1042}, {"en", 521},   {"en-XX", 521}, {"xx-YY", 0},  {"1049", 1049}, {"", 0},
      {"12a", 0},      {"es-ES-ts", 1034}, {"zu-ZA", 1077}, {"af-ZA", 1078}, {"KO-KR", 0}, {"x-ab", 0},
  };
  for (auto [name, id] : cases) EXPECT_EQ(LanguageIdFromName(name), id) << name;
  // Every entry of both tables is found.
  for (const auto& t : LanguageTags) EXPECT_EQ(LanguageIdFromName(t.Tag), t.Id) << t.Tag;
  for (const auto& t : PrimaryLanguages) EXPECT_EQ(LanguageIdFromName(t.Tag), t.Id + 512) << t.Tag;
  std::string s;
  // An id without a tag becomes its digits, a form that LanguageIdFromName can read back.
  LanguageIdToName(9999, s);
  EXPECT_EQ(s, "9999");
  LanguageIdToName(1031, s);
  EXPECT_EQ(s, "de-DE");
}

TEST(Locale, CodePagesOfLocalesAndCharacters) {
  EXPECT_EQ(GetLocaleCodePage(1049), 1251u);
  EXPECT_EQ(GetLocaleCodePage(1081), 0u);  // Hindi has no 8-bit code page
  EXPECT_EQ(GetLocaleCharset(1049, false), 204);
  EXPECT_EQ(GetLocaleCharset(1081, false), 0);
  EXPECT_EQ(CharsetToCodePage(161), 1253u);
  EXPECT_EQ(CodePageToCharset(1257), 186);
  std::string name;
  GetLanguageName(1031, name);
  EXPECT_EQ(name, "German (Germany)");

  EXPECT_EQ(CodePageOfChar(u'a', NoCodePage), 1252u);
  EXPECT_EQ(CodePageOfChar(0x0416, NoCodePage), 1251u);
  EXPECT_EQ(CodePageOfChar(0x4E2D, NoCodePage), NoCodePage);
  EXPECT_EQ(CodePageOfChar(0x00A0, 0), 1252u);
  // With this set, special characters such as the no-break space take the default passed in. 77 is
  // an arbitrary number, so it can only have come from that argument.
  KeepSpecialsDefault = true;
  EXPECT_EQ(CodePageOfChar(0x00A0, 77), 77u);
  EXPECT_EQ(CodePageOfChar(0x0096, 77), 77u);
  KeepSpecialsDefault = false;

  const std::u16string greek = u"Hello \u03B1 world";
  // One Greek letter decides for the whole text; the Latin letters around it don't outvote it,
  // since they pull towards no code page of their own.
  EXPECT_EQ(DetectCodePage(greek.data(), static_cast<int>(greek.size()), 1), 1253u);
  EXPECT_EQ(DetectCodePage(u"plain", 5, 1), 1252u);
  // With no characters to judge by, the default passed in comes back.
  EXPECT_EQ(DetectCodePage(u"", 0, 1), 1u);
  // Equal counts: the lowest code page wins.
  EXPECT_EQ(DetectCodePage(u"\u0416\u0104", 2, 1), 1250u);
}

TEST(Locale, Conversions) {
  std::string s;
  EXPECT_EQ(WideToAnsiCP(u"\u0410b", 1251, s), 2);
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(s, "\xC0" "b");
  std::u16string w;
  AnsiToWideCP("\xC0" "b", 1251, w);
  EXPECT_EQ(w, u"\u0410b");

  const std::u16string text = u"abc\u0416\u0417";
  char dest[5];
  TList ends, pages;
  // Each run is stored as the offset just past its end, with its code page at the same position in
  // the other list: "abc" ends at 3 under 1252, the two Cyrillic letters at 5 under 1251.
  SplitTextByCodePage(text.data(), dest, 5, ends, pages);
  ASSERT_EQ(ends.Count, 2);
  EXPECT_EQ(ends.GetInt(0), 3);
  EXPECT_EQ(ends.GetInt(1), 5);
  EXPECT_EQ(pages.GetInt(0), 1252);
  EXPECT_EQ(pages.GetInt(1), 1251);
  EXPECT_EQ(std::string(dest, 5), "abc\xC6\xC7");
  SplitTextByCodePage(text.data(), dest, 0, ends, pages);
  // The lists still held two runs, so an empty text has to clear them.
  EXPECT_EQ(ends.Count, 0);
  // A character of no code page is its own run.
  SplitTextByCodePage(u"a\u4E2D", dest, 2, ends, pages);
  ASSERT_EQ(pages.Count, 2);
  EXPECT_EQ(static_cast<UINT>(pages.GetInt(1)), NoCodePage);
  EXPECT_EQ(dest[1], '?');
  // So is one that marks a code page without a byte in it (the ring above
  // under 1252), instead of a "?" in that code page.
  SplitTextByCodePage(u"a\u02DA", dest, 2, ends, pages);
  ASSERT_EQ(pages.Count, 2);
  EXPECT_EQ(static_cast<UINT>(pages.GetInt(1)), NoCodePage);

  char detected[3];
  EXPECT_EQ(WideToAnsiDetect(u"a\u03B2c", detected, 3), 1253u);
  EXPECT_EQ(std::string(detected, 3), "a\xE2" "c");

  const std::uint8_t mac[] = {0x41, 0x80, 0x8E, 0xA7, 0xFF};
  std::uint8_t ansi[5];
  // Bytes below 0x80 stay as they are. 0x80 is A with diaeresis in Mac Roman and becomes 0xC4;
  // 0xFF passes through unchanged.
  MacRomanToAnsi(mac, ansi, 5);
  EXPECT_EQ(std::vector<std::uint8_t>(ansi, ansi + 5), (std::vector<std::uint8_t>{0x41, 0xC4, 0xE9, 0xDF, 0xFF}));
}

TEST(Locale, Utf8) {
  std::string s;
  WideToUtf8(u"\u20AC", s);
  EXPECT_EQ(s, "\xE2\x82\xAC");
  WideToUtf8(u"\U0001F600", s);
  EXPECT_EQ(s, "\xF0\x9F\x98\x80");
  std::u16string w;
  Utf8ToWide("a\xF0\x9F\x98\x80" "b", w);
  EXPECT_EQ(w, u"a\U0001F600b");
  Utf8ToWide(std::string("ab\0cd", 5), w);  // up to the first zero byte
  EXPECT_EQ(w, u"ab");
  Utf8ToWide("\x80x", w);
  // A stray continuation byte becomes one replacement character, and decoding goes on with the
  // next byte.
  EXPECT_EQ(w, u"\uFFFDx");
  char buf[16];
  // One byte for "A" and three for the replacement character fill the limit of 4 exactly; no
  // terminating zero is counted.
  EXPECT_EQ(WideToUtf8Buf(u"A\xD800", buf, 4), 4);  // a lone surrogate is U+FFFD
  EXPECT_EQ(std::string(buf, 4), "A\xEF\xBF\xBD");
}

TEST(Locale, Process) {
  std::string user;
  GetWindowsUserName(user);
  EXPECT_FALSE(user.empty());
  PendingProgramPath.clear();
  // An empty path means that nothing is pending, which returns false just like a program that
  // cannot be started.
  EXPECT_FALSE(RunPendingProgram());
  PendingProgramPath = "/bin/true";
  PendingProgramParams = "\"a b\" c";
  EXPECT_TRUE(RunPendingProgram());
  PendingProgramPath = "/no/such/program";
  EXPECT_FALSE(RunPendingProgram());
  // Cleared so that no program stays pending for a later call.
  PendingProgramPath.clear();
  PendingProgramParams.clear();
  InitLocaleDefaults();
  EXPECT_EQ(DefaultCodePage, 1252u);
  EXPECT_EQ(DefaultCharset, 0);
}

TEST(Locale, CharWidthAndFontCharsetOfALocale) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                           reinterpret_cast<const WCHAR*>(u"Liberation Mono"));
  HGDIOBJ old = SelectObject(dc, font);
  ABC abc;
  ASSERT_TRUE(GetCharABCWidthsW(dc, u'W', u'W', &abc));
  // The full advance is the sum of all three parts. abcB is unsigned while the other two may be
  // negative, hence the cast.
  EXPECT_EQ(GetCharWidthABC(dc, u'W'), abc.abcA + static_cast<std::int32_t>(abc.abcB) + abc.abcC);
  EXPECT_GT(GetCharWidthABC(dc, u'W'), 0);
  // The font must be out of the context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  EXPECT_EQ(GetCharWidthABC(nullptr, u'W'), 0);  // no context: 0

  TFont f;
  SetFontCharsetForLocale(f, 1049);  // Russian
  EXPECT_EQ(f.ReadCharset(), 204);
  SetFontCharsetForLocale(f, 1032);  // Greek
  EXPECT_EQ(f.ReadCharset(), 161);
  SetFontCharsetForLocale(f, 1033);
  EXPECT_EQ(f.ReadCharset(), 0);
}
