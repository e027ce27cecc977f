// Random mutations of valid archives and XML files: the readers must neither
// crash nor write outside their folder, whatever the bytes. A bounded count
// with a fixed seed, so every run checks the same inputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/Exceptions.h"
#include "codecs/xml/Xml.h"
#include "codecs/zip/Zip.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Applies one to eight random edits to a copy of the input. All choices come from rng, so the seed
// and the order of calls fix the whole series of inputs, and one more draw anywhere changes those
// that follow.
std::string Mutate(const std::string& input, std::mt19937& rng) {
  std::string s = input;
  // An array rather than a pointer, so that sizeof counts past the zero byte in the middle. The "-
  // 1" at its uses leaves out just the terminating zero.
  static const char interesting[] = "<>&;\"'/!?-=#x \t\r\n\x00\x80\xBF\xC3\xE2\xF0\xFF";
  const int edits = 1 + static_cast<int>(rng() % 8);
  // An erase or a cut can leave nothing, and the remainder by s.size() below would then divide by
  // zero.
  for (int e = 0; e < edits && !s.empty(); ++e) {
    const std::size_t at = rng() % s.size();
    switch (rng() % 7) {
      case 0: s[at] = static_cast<char>(rng()); break;
      case 1: s[at] = interesting[rng() % (sizeof interesting - 1)]; break;
      case 2: s.insert(at, 1, interesting[rng() % (sizeof interesting - 1)]); break;
      // Asks for 1 to 16 bytes; erase stops by itself at the end of the string.
      case 3: s.erase(at, 1 + rng() % 16); break;
      case 4: s.resize(at); break;
      case 5: {  // a 16- or 32-bit field set to an extreme value
        static const std::uint32_t extremes[] = {0, 1, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000};
        const std::uint32_t v = extremes[rng() % 7];
        // The low byte goes first, the order zip uses for its numbers, so 0x7FFF is written as FF
        // 7F. A field that would run past the end is cut off there.
        for (int k = 0; k < (rng() % 2 ? 2 : 4) && at + k < s.size(); ++k) s[at + k] = static_cast<char>(v >> (8 * k));
        break;
      }
      case 6: {  // a chunk copied elsewhere
        const std::size_t from = rng() % s.size();
        // The length is limited to what follows from: in a string of 10 bytes with from at 8, at
        // most 2 are copied. substr makes a separate copy, so inserting into the same string does
        // no harm.
        const std::size_t n = std::min<std::size_t>(1 + rng() % 64, s.size() - from);
        s.insert(at, s.substr(from, n));
        break;
      }
    }
  }
  return s;
}

// Goes through the text one character at a time, taking the number of continuation bytes from the
// lead byte. For C3 A9 the lead asks for one, A9 has the form 10xxxxxx, and i moves on by two. A
// continuation byte in the lead's place is refused.
bool IsCleanUtf8Xml(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t need;
    if (c < 0x80) {
      // Tab, line feed and carriage return are the only control characters below 32 that XML 1.0
      // allows.
      if (c < 32 && c != 9 && c != 10 && c != 13) return false;
      need = 0;
    } else if ((c & 0xE0) == 0xC0) {
      need = 1;
    } else if ((c & 0xF0) == 0xE0) {
      need = 2;
    } else if ((c & 0xF8) == 0xF0) {
      need = 3;
    } else {
      return false;
    }
    // i + need is the index of the character's last byte, so this has to come before the loop that
    // reads those bytes.
    if (i + need >= s.size() && need > 0) return false;
    for (std::size_t k = 1; k <= need; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    if (need == 2) {  // no encoded surrogate halves
      // The third byte adds only the low six bits, which cannot move a value into or out of D800
      // to DFFF, so it is left out. ED A0 80 gives D000 + 800 = D800 and is refused.
      const unsigned cp = ((c & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6);
      if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    }
    i += need + 1;
  }
  return true;
}

// Every text and attribute value, whatever the parser made of the bytes, is
// written as clean UTF-8 without characters that XML forbids. (Names are
// written as stored.)
void ExpectCleanValues(const TXML& el) {
  // The values are copied into an element with fixed names, so that a damaged name, which is
  // written as stored, cannot fail the check. Children are not copied; the recursion below gives
  // each its own probe.
  TXML probe("t");
  probe.Text = el.Text.view();
  for (const TXmlAttr& a : el.Attrs()) probe.AddAttrWide("a", a.Value.str());
  const std::string written = XmlToText(probe, "");
  EXPECT_TRUE(IsCleanUtf8Xml(written)) << written;
  for (std::int32_t i = 0; i < el.Count; ++i) ExpectCleanValues(*el.Child(i));
}

// The number of rounds: the given default, or QUILLORA_FUZZ_ROUNDS for a
// longer run by hand.
int Rounds(int fallback) {
  // atoi gives 0 for text that is not a number, so an unset, empty, unreadable, zero or negative
  // setting falls back to the default.
  const char* v = std::getenv("QUILLORA_FUZZ_ROUNDS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

}  // namespace

TEST(Robustness, MutatedArchives) {
  const fs::path dir = testsupport::TempDir("fuzz-zip");
  const fs::path src = dir / "src";
  fs::create_directories(src / "word");
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " of the document\n";
  {
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before ZipFolder reads them.
    std::ofstream(src / "word" / "document.xml") << "<w:document>" << text << "</w:document>";
    std::ofstream(src / "a.txt") << "short";
    std::ofstream(src / "caf\xC3\xA9.txt") << text;
  }
  ZipMimeType = "application/epub+zip";
  ASSERT_TRUE(ZipFolder(src.string(), (dir / "seed.zip").string()));
  ZipMimeType.clear();
  const std::string seed = testsupport::ReadFile(dir / "seed.zip");
  // The target lies one level inside "box", so an entry that climbs out with a single ".." lands
  // in "box", where the search at the end finds it.
  const fs::path target = dir / "box" / "target";
  fs::create_directories(target);

  const auto savedEntry = ZipMaxEntrySize;
  const auto savedTotal = ZipMaxTotalUnpacked;
  // The limits are lowered to 1 MiB an entry and 4 MiB in all, so that a mutated size field cannot
  // make the run unpack huge amounts. They are globals, hence the saved values.
  ZipMaxEntrySize = 1 << 20;
  ZipMaxTotalUnpacked = 4 << 20;
  std::mt19937 rng(20261214);
  int listed = 0;
  for (int round = 0, rounds = Rounds(1500); round < rounds; ++round) {
    const std::string image = Mutate(seed, rng);
    TUnpackedZip zip(image, target.string());
    for (std::int32_t i = 0; i < zip.Count; ++i) {
      ++listed;
      // Searching backwards from position 0 can match only at the start, so this is a prefix test:
      // each listed path must lie under the target, even before anything is extracted.
      ASSERT_EQ(zip.Ref(i).rfind(target.string() + "/", 0), 0u) << zip.Ref(i);
      // Refusing a damaged entry with the program's own error is a valid outcome; an exception of
      // another type leaves the test body and fails it.
      try {
        ExtractZipEntry(zip, zip.Ref(i), "");
      } catch (const EQuilloraError&) {
      }
    }
  }
  ZipMaxEntrySize = savedEntry;
  ZipMaxTotalUnpacked = savedTotal;
  EXPECT_GT(listed, 300);  // many mutations keep some entries readable
  // Nothing appeared beside the target folder.
  std::vector<std::string> stray;
  for (auto& e : fs::recursive_directory_iterator(dir / "box"))
    if (e.path().string().rfind(target.string(), 0) != 0) stray.push_back(e.path().string());
  // The streamed part is evaluated only when the check fails, and then stray has a first element.
  EXPECT_TRUE(stray.empty()) << stray.front();
}

TEST(Robustness, MutatedXml) {
  const std::string seed =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE d [<!ENTITY e \"x\">]>"
      "<w:document xmlns:w=\"urn:w\" w:a=\"1 &amp; 2\" b='single'>"
      "<w:body><w:p><w:r><w:t xml:space=\"preserve\"> caf\xC3\xA9 &#x1F600; &lt;&gt; \xF0\x9F\x98\x80 </w:t></w:r>"
      "<!-- qlr:tcRelativeWidth=2500 --><!-- plain --><![CDATA[ <x> ]]><?pi data?>"
      "<text:p>one <text:span>two</text:span> three</text:p><number:text> 7 </number:text>"
      "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl></w:p></w:body></w:document>";
  std::mt19937 rng(1214);
  int parsed = 0;
  for (int round = 0, rounds = Rounds(3000); round < rounds; ++round) {
    // The divisors 2, 3 and 5 share no factor, so every 30 rounds go through all eight
    // combinations of the switches: round 15 has all three on, round 30 only the last two.
    XmlTrimText = round % 2;
    XmlTextNodes = round % 3 == 0;
    XmlOdfSpaces = round % 5 == 0;
    const std::string input = Mutate(seed, rng);
    // Stays NullXml when the parser throws, so a rejected input skips the checks below.
    // EFormatError is the only exception accepted here.
    TXML* root = NullXml;
    try {
      root = ParseXmlText(input);
    } catch (const EFormatError&) {
    }
    if (root != NullXml) {
      ++parsed;
      // Lets the writer add xml:space="preserve" where text has spaces at its edges.
      root->PreserveSpace = 1;
      const std::string written = XmlToText(*root, "");
      ExpectCleanValues(*root);
      // What we write parses again, with the same root.
      TXML* again = ParseXmlText(written);
      EXPECT_EQ(again->Name, root->Name);
      if (again != NullXml) again->FreeTree();
      root->FreeTree();
    }
  }
  // The switches are globals that tests running later in the same process would otherwise inherit.
  XmlTrimText = XmlTextNodes = XmlOdfSpaces = false;
  // Guards against a run that checks next to nothing because most inputs were rejected. The bound
  // grows with the rounds: more than 2000 of the default 3000 must parse.
  EXPECT_GT(parsed, Rounds(3000) * 2 / 3);
}
