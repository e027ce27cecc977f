/*
 * Checks the control word scanner and table, the hex helpers, the character classes and the shape
 * property names directly on small buffers, without a loader or a document. Scan joins the steps a
 * reader would take: ScanControlWord fills a token, and the id, parameter and toggle are then
 * derived from that token. Input is given as a begin and an exclusive end pointer, and words start
 * after their backslash.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "core/Exceptions.h"
#include "files/rtf/RtfWords.h"

namespace {
// id is -1 for an unknown word. end is the offset just past the word, its parameter and one
// delimiting space, so "b0 x" ends at 3.
struct Scanned {
  std::int32_t id, end, wordLen, param, toggle;
};
Scanned Scan(const std::string& text) {
  TRtfWordToken t;
  ScanControlWord(text.data(), text.data() + text.size(), t);
  return {LookupRtfControlWord(t), t.End, t.WordLen, ControlWordParam(t), ControlWordToggle(t)};
}
}  // namespace

// Ids are positions in RtfControlWords, so adding a word shifts the ids behind it.
TEST(RtfWords, EveryWordLooksUpToItsOwnId) {
  for (std::int32_t id = 0; id < RtfControlWordCount; ++id) {
    std::string w = RtfControlWords[id];
    // Strictly less than the neighbour before it: this demands sorted order and rules out
    // duplicates too.
    if (id > 0) {
      EXPECT_LT(std::strcmp(RtfControlWords[id - 1], RtfControlWords[id]), 0);
    }
    EXPECT_EQ(Scan(w + " ").id, id) << w;
    std::string upper = w;
    // Subtracting 32 gives the capital only for a to z, so the table must hold lower-case letters
    // alone.
    for (auto& c : upper) c = static_cast<char>(c - 32);
    // The brace ends the word without being consumed; the space above is consumed.
    EXPECT_EQ(Scan(upper + "}").id, id) << upper;
  }
  EXPECT_EQ(rw_par, Scan("par").id);
  // The ready-made tokens must give the same ids as scanned text.
  EXPECT_EQ(LookupRtfControlWord(RtfParToken), rw_par);
  EXPECT_EQ(LookupRtfControlWord(RtfRowToken), rw_row);
  EXPECT_EQ(LookupRtfControlWord(RtfCellToken), rw_cell);
}

TEST(RtfWords, ScanningTable) {
  struct Case {
    std::string input;
    std::int32_t id, end, wordLen, param, toggle;
  };
  // A missing parameter reads as 0 but toggles as 1, so "b" switches on and "b0" off. A lone
  // minus, as in "li-x", is consumed and gives 0 for both. Leading zeros do not count towards
  // overflow.
  const Case cases[] = {
      {"b0 x", rw_b, 3, 1, 0, 0},
      {"b x", rw_b, 2, 1, 0, 1},
      {"b}", rw_b, 1, 1, 0, 1},
      {"b1", rw_b, 2, 1, 1, 1},
      {"li-720 ", rw_li, 7, 2, -720, -720},
      {"li-x", rw_li, 3, 2, 0, 0},
      {"par}", rw_par, 3, 3, 0, 1},
      {"trftsWidth2\\trwWidth", rw_trftswidth, 11, 10, 2, 2},
      {"trwWidth", rw_trwwidth, 8, 8, 0, 1},
      {"x ", -1, 2, 1, 0, 1},
      {"zz ", -1, 3, 2, 0, 1},
      {"listoverridestartat1", rw_listoverridestartat, 20, 19, 1, 1},
      {"listoverridestartatx", -1, 20, 20, 0, 1},
      {"rtf1\\ansi", -1, 4, 3, 1, 1},
      {"fs2147483647", rw_fs, 12, 2, 2147483647, 2147483647},
      {"fs-2147483648", rw_fs, 13, 2, INT32_MIN, INT32_MIN},
      {"fs0000000000000000000024", rw_fs, 24, 2, 24, 24},
  };
  for (const auto& c : cases) {
    Scanned s = Scan(c.input);
    EXPECT_EQ(s.id, c.id) << c.input;
    EXPECT_EQ(s.end, c.end) << c.input;
    EXPECT_EQ(s.wordLen, c.wordLen) << c.input;
    EXPECT_EQ(s.param, c.param) << c.input;
    EXPECT_EQ(s.toggle, c.toggle) << c.input;
  }
}

// Matching ignores case, yet the scanner must not lower the caller's buffer to get there.
TEST(RtfWords, ScannerLeavesInputAloneAndStopsAtTheEnd) {
  const std::string input = "PAR";
  TRtfWordToken t;
  ScanControlWord(input.data(), input.data() + 2, t);  // the buffer ends after "PA"
  EXPECT_EQ(t.WordLen, 2);
  EXPECT_EQ(t.End, 2);
  EXPECT_EQ(input, "PAR");
}

// Wrapping would turn 4294967296 into 0 and 2147483648 into a negative number; both must stop at
// INT32_MAX.
TEST(RtfWords, ParameterBeyond32BitsIsClamped) {
  const struct {
    const char* text;
    std::int32_t param;
  } cases[] = {
      {"fs2147483647", INT32_MAX},          {"fs2147483648", INT32_MAX},
      {"fs4294967296", INT32_MAX},          {"fs-2147483648", INT32_MIN},
      {"fs-2147483649", INT32_MIN},         {"li99999999999999999999", INT32_MAX},
      {"li-99999999999999999999", INT32_MIN},
  };
  for (const auto& c : cases) {
    std::string s = c.text;
    TRtfWordToken t;
    ScanControlWord(s.data(), s.data() + s.size(), t);
    EXPECT_EQ(ControlWordParam(t), c.param) << c.text;
  }
}

TEST(RtfWords, GroupAndWordStarts) {
  const std::string s = "{\\*\\x";
  EXPECT_TRUE(IsStarGroup(s.data(), s.data() + s.size()));
  // Two characters end before the asterisk, so the group cannot be recognised yet.
  EXPECT_FALSE(IsStarGroup(s.data(), s.data() + 2));
  EXPECT_EQ(IsControlWordStart(s.data() + 3, s.data() + s.size()), 'x');
  EXPECT_EQ(IsControlWordStart(s.data() + 1, s.data() + s.size()), 0);  // "\*" is a symbol
  const std::string u = "\\B";
  // The result is the word's first letter in lower case, or 0 when no letter follows the backslash
  // within the buffer.
  EXPECT_EQ(IsControlWordStart(u.data(), u.data() + 2), 'b');
  EXPECT_EQ(IsControlWordStart(u.data(), u.data() + 1), 0);
}

TEST(RtfWords, HexData) {
  struct Case {
    std::string input;
    std::int32_t count;
    std::vector<std::uint8_t> bytes;
    // Offset at which the cursor, advanced by HexToBytes, must stop: behind the last whole pair
    // taken.
    std::size_t cursorAt;
  };
  const Case cases[] = {
      {"4A4b", 10, {0x4A, 0x4B}, 4},
      {"4A x", 10, {0x4A}, 2},
      {"4A4B4C", 2, {0x4A, 0x4B}, 4},
      {"4A4", 10, {0x4A}, 2},  // an incomplete pair is not read past the end
      {"", 10, {}, 0},
  };
  for (const auto& c : cases) {
    std::uint8_t buf[16] = {};
    const char* cursor = c.input.data();
    std::int32_t n = HexToBytes(cursor, c.input.data() + c.input.size(), buf, c.count);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + n), c.bytes) << c.input;
    EXPECT_EQ(static_cast<std::size_t>(cursor - c.input.data()), c.cursorAt) << c.input;
  }
  const std::string esc = "\\'e9\\'E8 rest";
  std::uint8_t out[4] = {};
  // Of the 12 characters offered, two escapes use 8; the return value is the 4 left over.
  std::int32_t left = DecodeHexEscapes(esc.data(), 12, out);
  EXPECT_EQ(left, 4);
  EXPECT_EQ(out[0], 0xE9);
  EXPECT_EQ(out[1], 0xE8);

  const std::uint8_t data[] = {0x00, 0xAB, 0xFF};
  char hex[7] = {};
  BytesToHex(data, hex, 3);
  EXPECT_EQ(std::string(hex, 6), "00abff");
  char escapes[12] = {};
  // Each byte takes four characters here, against two in BytesToHex.
  BytesToHexEscapes(data + 1, escapes, 2);
  EXPECT_EQ(std::string(escapes, 8), "\\'ab\\'ff");
}

TEST(RtfWords, CharClassesAndRuns) {
  EXPECT_EQ(RtfCharClass[0], 0);
  EXPECT_EQ(RtfCharClass[31], 0);
  EXPECT_EQ(RtfCharClass[' '], 1);
  EXPECT_EQ(RtfCharClass['\\'], 2);
  EXPECT_EQ(RtfCharClass['{'], 2);
  EXPECT_EQ(RtfCharClass['}'], 2);
  EXPECT_EQ(RtfCharClass[127], 1);
  EXPECT_EQ(RtfCharClass[128], 3);
  EXPECT_EQ(RtfCharClass[255], 3);
  const std::string text = "abc{\xE9\xE8x";
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  // The run ends before the brace at offset 3; the high run from offset 4 covers two bytes and
  // stops at "x".
  EXPECT_EQ(PlainRunLength(p, 7), 3);
  EXPECT_EQ(HighRunLength(p + 4, 3), 2);
  EXPECT_EQ(PlainRunLength(p, 0), 0);
}

TEST(RtfWords, WordSetsAndShapeProperties) {
  EXPECT_TRUE(IsRtfDestinationWord(rw_fonttbl));
  EXPECT_TRUE(IsRtfDestinationWord(rw_xe));
  EXPECT_TRUE(IsRtfDestinationWord(rw_aftncn));
  EXPECT_FALSE(IsRtfDestinationWord(rw_par));
  EXPECT_TRUE(IsRtfListLevelWord(rw_b));
  EXPECT_TRUE(IsRtfListLevelWord(rw_widctlpar));
  EXPECT_FALSE(IsRtfListLevelWord(rw_pard));
  struct Case {
    const char* name;
    std::int32_t number;
  };
  // Names match whole and without regard to case; -1 means no match, also for length 0.
  const Case cases[] = {{"shapeType", 1},   {"SHAPETYPE", 1},  {"fLockAspectRatio", 120}, {"fillcolor", 385},
                        {"fFilled", 443},   {"alignHR", 916},  {"pctHR", 915},            {"fLin", -1},
                        {"fLineX", -1},     {"", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(LookupRtfShapeProp(c.name, static_cast<std::int32_t>(std::strlen(c.name))), c.number) << c.name;
}
