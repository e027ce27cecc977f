/*
 * Feeds 200 randomly damaged copies of one small ini text to TIniFile. Each round starts from the
 * intact seed text, overwrites the same file with the damaged copy and opens it afresh, so damage
 * does not build up from round to round. After reads of several kinds, the parsed name and value
 * lists are checked against each other.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "core/settings/Settings.h"
#include "tests/support/TestSupport.h"

// Damaged ini files (bytes changed, inserted, cut) are read without harm:
// whatever is read back is consistent, and nothing throws.
TEST(IniFile, DamagedFilesReadSafely) {
  const std::string seed =
      "[\\Software\\Quillora Word Processor\\General]\r\nZoom=100\r\nFlag=1\r\nName=a=b\r\n\r\n"
      "[\\Software\\Quillora Word Processor\\Recent]\r\nCount=3\r\nA=%docs/a.rtf\r\nB=\x01x%0D%0Ay\r\nC=/tmp/c\r\n"
      "[\\Software\\Quillora Word Processor\\Long]\r\nCount=2\r\n0=abc\r\n1=def\r\n";
  const std::string file = (testsupport::TempDir("ini-damaged") / "Quillora.ini").string();
  // A fixed seed makes a failing round repeatable.
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    std::string data = seed;
    const int edits = 1 + static_cast<int>(rng() % 8);
    // The cut in case 3 can leave nothing, and rng() % 0 would be undefined.
    for (int e = 0; e < edits && !data.empty(); ++e) {
      const size_t at = rng() % data.size();
      switch (rng() % 4) {
        case 0: data[at] = static_cast<char>(rng() & 0xFF); break;
        case 1: data.insert(at, 1, "[]=\r\n\x01%"[rng() % 7]); break;
        case 2: data.erase(at, 1 + rng() % 5); break;
        case 3: data.resize(at); break;
      }
    }
    // The temporary stream closes at the end of this statement, so the file is complete before
    // TIniFile opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << data;
    TIniFile ini(file, 0);
    ini.Prefix = "\\Software\\Quillora Word Processor\\";
    for (const char* section : {"General", "Recent", "Long", "Missing"}) {
      ini.OpenSection(section);
      EXPECT_GE(ini.ReadInteger("Zoom", 10, 500, 100), 10);
      EXPECT_LE(ini.ReadInteger("Count", 0, 30, 0), 30);
      ini.ReadString("A", "");
      ini.ReadBool("Flag", false);
    }
    ini.ReadLongString("Long", "");
    ini.ReadBinary("Long");
    for (std::int32_t i = 0; i < ini.Sections.GetCount(); ++i) {
      auto* group = static_cast<TIniFileGroup*>(ini.Sections.GetObject(i));
      ASSERT_NE(group, nullptr);
      for (std::int32_t n = 0; n < group->Names.GetCount(); ++n) {
        // A name's object slot carries the index of its value, so it must lie within Values.
        auto index = reinterpret_cast<std::intptr_t>(group->Names.GetObject(n));
        ASSERT_GE(index, 0);
        ASSERT_LT(index, group->Values.GetCount());
      }
    }
  }
}
