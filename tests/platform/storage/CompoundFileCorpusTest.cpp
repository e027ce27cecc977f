// The compound-file reader agrees with an outside reader (python3-olefile,
// its answers committed in tests/fixtures/compound-file/ with the command
// that made them) on the streams, sizes and bytes of every corpus .doc file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/storage/CompoundFile.h"
#include "tests/support/Corpus.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string escape(const std::u16string& name) {
  std::string out;
  for (char16_t c : name) {
    if (c > 0x20 && c < 0x7F && c != u'\\') {
      out.push_back(static_cast<char>(c));
    } else {
      // Seven bytes are needed: backslash, u, four hex digits and the terminating zero. A char16_t
      // never takes more than four digits.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

// "path size id" for every stream below Storage.
void collect(const TCompoundFile& file, std::uint32_t storage, const std::string& prefix,
             std::map<std::string, std::pair<std::uint64_t, std::uint32_t>>& out) {
  for (std::uint32_t id : file.Children(storage)) {
    const TCompoundEntry& e = file.Entry(id);
    const std::string path = prefix + escape(e.Name);
    // Storages only add to the prefix and get no row of their own, so an empty storage leaves no
    // trace in the map.
    if (e.Type == CompoundEntryStorage) collect(file, id, path + "/", out);
    else if (e.Type == CompoundEntryStream) out[path] = {e.Size, id};
  }
}

}  // namespace

TEST(CompoundFileCorpus, AgreesWithOlefile) {
  const fs::path corpus = testsupport::SharedDir() / "corpus" / "doc";
  SKIP_WITHOUT_CORPUS(corpus);
  std::istringstream golden(
      testsupport::ReadFile(testsupport::SourceDir() / "tests/fixtures/compound-file/corpus-doc-olefile.txt"));
  // file -> (path -> size, crc); a file olefile refuses has no map.
  std::map<std::string, std::map<std::string, std::pair<std::uint64_t, std::string>>> expected;
  std::map<std::string, bool> refused;
  std::string line;
  while (std::getline(golden, line)) {
    std::istringstream row(line);
    std::string name, path, crc;
    std::uint64_t size = 0;
    row >> name >> path;
    // A refused file's row ends here, so size and crc are read only for stream rows.
    if (path == "!error") {
      refused[name] = true;
      continue;
    }
    row >> size >> crc;
    expected[name][path] = {size, crc};
  }
  // Without this an unreadable or empty list would let both loops below pass without checking
  // anything.
  ASSERT_FALSE(expected.empty());
  for (const auto& [name, _] : refused) {
    SCOPED_TRACE(name);
    TCompoundFile file;
    EXPECT_FALSE(file.OpenFile((corpus / name).string()));
  }
  for (const auto& [name, streams] : expected) {
    SCOPED_TRACE(name);
    TCompoundFile file;
    ASSERT_TRUE(file.OpenFile((corpus / name).string())) << file.Error();
    std::map<std::string, std::pair<std::uint64_t, std::uint32_t>> got;
    collect(file, CompoundRoot, "", got);
    // Equal counts, together with each expected path being found below, mean that neither side has
    // a stream the other lacks.
    ASSERT_EQ(got.size(), streams.size());
    for (const auto& [path, want] : streams) {
      SCOPED_TRACE(path);
      ASSERT_TRUE(got.count(path));
      EXPECT_EQ(got[path].first, want.first);
      const auto stream = file.StreamOf(got[path].second);
      // A dash stands in place of the checksum. The size from the directory entry is still
      // compared above.
      if (want.second == "-") {
        EXPECT_FALSE(stream);  // damaged for both readers
        continue;
      }
      ASSERT_TRUE(stream) << file.StreamError();
      const std::string bytes = stream->ReadAll();
      ASSERT_EQ(bytes.size(), want.first);
      char crc[16];
      // The checksums are compared as text, so the lower-case digits and the padding to eight
      // matter: 0x1a2b must read 00001a2b.
      std::snprintf(crc, sizeof crc, "%08lx",
                    crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
      EXPECT_EQ(crc, want.second);
    }
  }
}
