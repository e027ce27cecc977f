#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/nls/CodePages.h"

namespace {

std::u16string Decode(UINT cp, const std::string& s) {
  WCHAR buf[16];
  int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), buf, 16);
  return std::u16string(buf, static_cast<size_t>(n));
}

std::string Encode(UINT cp, const std::u16string& w, BOOL* usedDefault = nullptr) {
  char buf[16];
  int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), buf, 16, nullptr, usedDefault);
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

TEST(CodePages, EveryByteOfSingleByteCodePagesRoundTrips) {
  for (UINT cp : {437u, 850u, 874u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 10000u}) {
    ASSERT_TRUE(IsValidCodePage(cp)) << cp;
    std::set<char16_t> seen;
    for (int b = 0; b < 256; ++b) {
      std::string in(1, static_cast<char>(b));
      std::u16string w = Decode(cp, in);
      ASSERT_EQ(w.size(), 1u) << "cp " << cp << " byte " << b;
      EXPECT_TRUE(seen.insert(w[0]).second) << "cp " << cp << " byte " << b << " shares its character";
      BOOL usedDefault = TRUE;
      EXPECT_EQ(Encode(cp, w, &usedDefault), in) << "cp " << cp << " byte " << b;
      EXPECT_FALSE(usedDefault);
    }
  }
}

TEST(CodePages, EveryCharacterOfDoubleByteCodePagesRoundTrips) {
  // Characters with two codes: the NEC and IBM duplicates of 932, the box
  // drawing duplicates of 950.
  const std::pair<UINT, int> pages[] = {{932, 398}, {936, 0}, {949, 0}, {950, 10}};
  for (auto [cp, duplicates] : pages) {
    int pairs = 0, canonicalised = 0;
    for (int b = 0; b < 256; ++b) {
      if (IsDBCSLeadByteEx(cp, static_cast<BYTE>(b))) {
        for (int t = 0x40; t < 0x100; ++t) {
          std::string in{static_cast<char>(b), static_cast<char>(t)};
          WCHAR w[4];
          int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, in.data(), 2, w, 4);
          if (n == 0) continue;
          ASSERT_EQ(n, 1);
          ++pairs;
          std::string back = Encode(cp, std::u16string(w, 1));
          if (back != in) {
            // A character with two codes is written with its preferred one.
            ++canonicalised;
            EXPECT_EQ(Decode(cp, back), std::u16string(w, 1)) << cp;
          }
        }
        continue;
      }
      std::string in(1, static_cast<char>(b));
      std::u16string w = Decode(cp, in);
      ASSERT_EQ(w.size(), 1u) << "cp " << cp << " byte " << b;
      EXPECT_EQ(Encode(cp, w), in) << "cp " << cp << " byte " << b;
    }
    EXPECT_GT(pairs, 9000) << cp;
    EXPECT_EQ(canonicalised, duplicates) << cp;
  }
}

TEST(CodePages, OemCodePagesOfOtherLocales) {
  // Every assigned byte round-trips; unassigned ones read as the default character.
  for (UINT cp : {720u, 737u, 775u, 852u, 857u, 862u, 866u}) {
    ASSERT_TRUE(IsValidCodePage(cp)) << cp;
    int assigned = 0;
    for (int b = 0; b < 256; ++b) {
      std::string in(1, static_cast<char>(b));
      WCHAR w[2];
      if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, in.data(), 1, w, 2) != 1) continue;
      ++assigned;
      EXPECT_EQ(Encode(cp, std::u16string(w, 1)), in) << "cp " << cp << " byte " << b;
    }
    EXPECT_GT(assigned, 240) << cp;
  }
  EXPECT_EQ(AnsiToWide("\x80\xE0", 866), u"\u0410\u0440");
  EXPECT_EQ(AnsiToWide("\xA5", 852), u"\u0105");
}

TEST(CodePages, KnownCharacters) {
  struct Case {
    UINT cp;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {1252, "\x80\xE9", u"\u20AC\u00E9"},
      {1252, "\x81", u"\u0081"},
      {437, "\xB0\x9B", u"\u2591\u00A2"},
      {850, "\x9B", u"\u00F8"},
      {874, "\xA1", u"\u0E01"},
      {1250, "\x8A\xB9", u"\u0160\u0105"},
      {1251, "\xC0\xFF", u"\u0410\u044F"},
      {1253, "\xC1", u"\u0391"},
      {1254, "\xD0", u"\u011E"},
      {1255, "\xE0", u"\u05D0"},
      {1256, "\xC7", u"\u0627"},
      {1257, "\xC0", u"\u0104"},
      {1258, "\xD2", u"\u0309"},
      {10000, "\x80\xDB", u"\u00C4\u20AC"},
      {932, "\x82\xA0\xB1", u"\u3042\uFF71"},
      {936, "\xC4\xE3", u"\u4F60"},
      {949, "\xB0\xA1", u"\uAC00"},
      {950, "\xA4\xA4", u"\u4E2D"},
      {CP_UTF8, "\xE2\x82\xAC", u"\u20AC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiToWide(c.bytes, c.cp), c.text) << c.cp;
    EXPECT_EQ(WideToAnsi(c.text, c.cp), c.bytes) << c.cp;
  }
  bool usedDefault = false;
  EXPECT_EQ(WideToAnsi(u"a\u4E2Db", 1252, &usedDefault), "a?b");
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(WideToAnsi(u"\U0001F600", 1252), "?");  // one character, one default
}

TEST(CodePages, BadDoubleByteInput) {
  // A lead byte at the end and a lead byte with an invalid trail byte.
  EXPECT_EQ(AnsiToWide("a\x82", 932), u"a\u30FB");
  WCHAR buf[8];
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x82", 2, buf, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(932, 0, "a\x82", 2, buf, 8), 2);
}

TEST(CodePages, WinApiShapes) {
  WCHAR w[8];
  // -1: up to and including the NUL; a size of 0 asks for the size.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, w, 8), 4);
  EXPECT_EQ(w[3], 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, w, 2), 0);  // too small
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 0, w, 8), 0);
  char a[8];
  EXPECT_EQ(WideCharToMultiByte(1251, 0, u"\u0410b", -1, a, 8, nullptr, nullptr), 3);
  EXPECT_EQ(std::string(a), "\xC0" "b");
  const char dflt = '#';
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u4E2D", 1, a, 8, &dflt, &used), 1);
  EXPECT_EQ(a[0], '#');
  EXPECT_TRUE(used);
  EXPECT_FALSE(IsValidCodePage(12345));
}

TEST(Utf8, StandardCodec) {
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  const Case both[] = {
      {u"", ""},
      {u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string(1, u'\0') + u"x", std::string(1, '\0') + "x"},
  };
  for (const auto& c : both) {
    EXPECT_EQ(WideToUtf8(c.text), c.utf8);
    EXPECT_EQ(Utf8ToWide(c.utf8), c.text);
    EXPECT_TRUE(IsValidUtf8(c.utf8));
  }
  // Lone surrogates are written as U+FFFD.
  EXPECT_EQ(WideToUtf8(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(WideToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
  EXPECT_EQ(WideToUtf8(u"x\xD83D"), "x\xEF\xBF\xBD");
  // Malformed input reads as U+FFFD, one per bad sequence, and decoding goes on.
  const std::pair<std::string, std::u16string> bad[] = {
      {"\x80" "a", u"\uFFFD" "a"},                 // stray continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong lead bytes
      {"\xE0\x80\xAF", u"\uFFFD"},                 // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD"},                 // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},            // above U+10FFFF
      {"\xE2\x82" "a", u"\uFFFD" "a"},             // cut short
      {"\xF0\x9F\x98", u"\uFFFD"},                 // cut at the end
      {"\xFF" "b", u"\uFFFD" "b"},
  };
  for (const auto& [in, out] : bad) {
    EXPECT_EQ(Utf8ToWide(in), out) << in.size();
    EXPECT_FALSE(IsValidUtf8(in)) << in.size();
  }
  WCHAR w[8];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\x80", 1, w, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", 4, w, 8), 2);
}

// The validator accepts exactly what the strict decoder reads without a
// replacement: every two-byte input, and every lead byte of a longer form with
// each second byte (the byte that rules out overlong forms, surrogates and
// values above U+10FFFF), followed by continuation bytes or not.
TEST(Utf8, ValidatorAgreesWithTheDecoder) {
  WCHAR w[8];
  auto strict = [&](const std::string& s) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), w, 8) > 0;
  };
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const std::string s{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(IsValidUtf8(s), strict(s)) << a << " " << b;
      if (a < 0xE0 || a > 0xF4) continue;
      for (const char* tail : {"\x80", "\xBF", "A", "\x80\x80", "\x80" "A"}) {
        const std::string t = s + tail;
        ASSERT_EQ(IsValidUtf8(t), strict(t)) << a << " " << b << " " << tail;
      }
    }
}
