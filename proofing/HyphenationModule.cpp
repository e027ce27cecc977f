// Reading and writing the hyphenation module file and its language blocks.
#include "proofing/HyphenationModule.h"

#include <zlib.h>

#include <algorithm>

#include "codecs/inflate/Inflater.h"

namespace {

// Builds the value byte by byte, so the file stays little-endian whatever the host's byte order or
// alignment. Each byte goes through uint8_t first, because a signed char of 0x80 or more would
// spread its sign over the upper bits. Nothing is checked here: the caller must have made sure
// that At + 4 lies within B.
std::uint32_t readModuleInt(std::string_view B, std::size_t At) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + 3])) << 24;
}

void appendModuleInt(std::string& Out, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) Out += static_cast<char>((V >> (8 * i)) & 0xFF);
}

// Splits text into its lines (CR LF or LF); empty lines are skipped.
std::vector<std::string_view> splitLines(std::string_view Text) {
  // The lines are views into Text, so Text has to outlive them. A last line without a line feed is
  // still taken: end becomes Text.size(), and at then steps past it and ends the loop.
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < Text.size()) {
    std::size_t end = Text.find('\n', at);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The count character of front coding: lines starting below "Z" carry one.
constexpr char FrontCodeLimit = 'Z';
// 'Z' is 90 and '0' is 48, so the longest shared start is 41 and its count character is 'Y', the
// last one below the limit.
constexpr std::size_t MaxFrontCount = FrontCodeLimit - '0' - 1;

}  // namespace

// Masks are stored without a length of their own. Writer and reader both derive it here from the
// word, so changing a limit makes existing blocks unreadable. A word of 9 letters takes 2 bytes.
std::int32_t HyphMaskSize(std::size_t Letters) {
  if (Letters <= 8) return 1;
  if (Letters <= 16) return 2;
  if (Letters <= 24) return 3;
  return 4;
}

std::string PackHyphBlockText(const THyphBlock& Block) {
  std::string patterns;
  for (const std::string& p : Block.Patterns) patterns += p + "\r\n";
  std::string words, masks;
  std::string_view previous;
  for (const auto& [word, mask] : Block.Exceptions) {
    // Only the word just before counts. After "hyphen", the word "hyphenate" shares 6 characters
    // and is written as "6ate".
    std::size_t common = 0;
    while (common < previous.size() && common < word.size() && common < MaxFrontCount &&
           previous[common] == word[common])
      ++common;
    // Every line carries its count, so a word may start with any character.
    words += static_cast<char>('0' + common);
    words += word.substr(common);
    words += "\r\n";
    previous = word;
    const std::int32_t size = HyphMaskSize(word.size());
    for (std::int32_t i = 0; i < size; ++i) masks += static_cast<char>((mask >> (8 * i)) & 0xFF);
  }
  std::string out;
  appendModuleInt(out, static_cast<std::uint32_t>(patterns.size()));
  out += patterns;
  appendModuleInt(out, static_cast<std::uint32_t>(words.size()));
  out += words;
  // These four bytes hold the place that UnpackHyphBlockText steps over between the words and the
  // masks.
  appendModuleInt(out, 0);
  out += masks;
  return out;
}

bool UnpackHyphBlockText(std::string_view Text, THyphBlock& Block) {
  Block = {};
  if (Text.size() < 4) return false;
  const std::uint32_t l1 = readModuleInt(Text, 0);
  // Sizes are compared with what is left instead of being added to the position, so a huge value
  // cannot wrap round and pass.
  if (l1 > Text.size() - 4) return false;
  std::size_t at = 4 + l1;
  for (std::string_view line : splitLines(Text.substr(4, l1))) Block.Patterns.emplace_back(line);
  if (Text.size() - at < 4) return false;
  const std::uint32_t l2 = readModuleInt(Text, at);
  at += 4;
  if (l2 > Text.size() - at) return false;
  const std::vector<std::string_view> lines = splitLines(Text.substr(at, l2));
  at += l2;
  // A block without words may end right here; the four bytes and the masks are then not asked for.
  if (lines.empty()) return true;
  if (Text.size() - at < 4) return false;
  at += 4;  // not read
  std::string previous;
  for (std::string_view line : lines) {
    std::string word;
    // The comparison is unsigned, so accented letters (0x80 and up) start a whole word and are not
    // taken for counts. A character below '0' gives a negative count and fails the block.
    if (static_cast<unsigned char>(line[0]) < static_cast<unsigned char>(FrontCodeLimit)) {
      const int count = static_cast<unsigned char>(line[0]) - '0';
      if (count < 0 || static_cast<std::size_t>(count) > previous.size()) return false;
      word = previous.substr(0, count);
      word += line.substr(1);
    } else {
      word = line;
    }
    // The size follows from the word after its shared start is put back, not from the length of
    // its line.
    const auto size = static_cast<std::size_t>(HyphMaskSize(word.size()));
    if (Text.size() - at < size) return false;
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < size; ++i) mask |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(Text[at + i])) << (8 * i);
    at += size;
    previous = word;
    Block.Exceptions.emplace_back(std::move(word), mask);
  }
  return true;
}

std::string DeflateHyphBlock(std::string_view Text) {
  // compressBound gives the worst case. compress2 then sets size to the bytes really written, and
  // the string is cut to that. A failure gives an empty string.
  uLongf size = compressBound(static_cast<uLong>(Text.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(Text.data()),
                static_cast<uLong>(Text.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

bool InflateHyphBlock(std::string_view Packed, std::string& Out, std::size_t MaxSize) {
  return InflateWhole(Packed.data(), Packed.size(), Out, MaxSize);
}

std::string WriteHyphModule(const std::vector<std::pair<std::int32_t, THyphBlock>>& Blocks) {
  std::string out;
  appendModuleInt(out, HyphModuleTag);
  std::string dir;
  for (const auto& [lang, block] : Blocks) {
    // A language without patterns or words has no block at all.
    const std::string packed =
        block.Patterns.empty() && block.Exceptions.empty() ? std::string() : DeflateHyphBlock(PackHyphBlockText(block));
    appendModuleInt(dir, static_cast<std::uint32_t>(lang));
    // Taken before the block is appended, so it is the block's start; the first one lies at 4,
    // behind the tag.
    appendModuleInt(dir, static_cast<std::uint32_t>(out.size()));
    appendModuleInt(dir, static_cast<std::uint32_t>(packed.size()));
    out += packed;
  }
  out += dir;
  appendModuleInt(out, static_cast<std::uint32_t>(dir.size()));
  return out;
}

bool HyphDirSizeFits(std::uint32_t DirSize, std::uint64_t FileSize) {
  // The 8 bytes are the tag and the closing size. Testing for them first keeps the subtraction
  // from wrapping: a file of 32 bytes has room for 24 bytes of directory, two entries.
  return FileSize >= 8 && DirSize <= FileSize - 8;
}

void ParseHyphDirectory(std::string_view Dir, std::uint64_t FileSize, std::vector<THyphDirEntry>& Entries) {
  Entries.clear();
  // Where the directory starts: with 100 bytes of file and 24 of directory, blocks must end by 72.
  // When the sizes do not fit it is 0, which turns every entry that claims data into an absent
  // one.
  const std::uint64_t blocksEnd = FileSize >= 4 + Dir.size() ? FileSize - 4 - Dir.size() : 0;
  for (std::size_t at = 0; at + 12 <= Dir.size(); at += 12) {
    THyphDirEntry e;
    e.Lang = static_cast<std::int32_t>(readModuleInt(Dir, at));
    e.Offset = static_cast<std::int32_t>(readModuleInt(Dir, at + 4));
    e.Size = static_cast<std::int32_t>(readModuleInt(Dir, at + 8));
    // Negative values are ruled out before the widening to 64 bits, where the sum cannot overflow.
    // One bad entry is marked and kept, and the others stay usable.
    if (e.Size != 0 && (e.Offset < 4 || e.Size < 0 ||
                        static_cast<std::uint64_t>(e.Offset) + static_cast<std::uint64_t>(e.Size) > blocksEnd))
      e.Size = -1;
    Entries.push_back(e);
  }
}

bool ReadHyphModuleDirectory(std::string_view Module, std::vector<THyphDirEntry>& Entries) {
  Entries.clear();
  if (Module.size() < 8 || readModuleInt(Module, 0) != HyphModuleTag) return false;
  const std::uint32_t dirSize = readModuleInt(Module, Module.size() - 4);
  if (!HyphDirSizeFits(dirSize, Module.size())) return false;
  ParseHyphDirectory(Module.substr(Module.size() - 4 - dirSize, dirSize), Module.size(), Entries);
  return true;
}
