#pragma once
// The hyphenation module file ("Hyphenation.dat"): a version tag, one zlib
// block per primary language anywhere in the file, and a directory at the end
// (language, offset, packed size) followed by its size. A block holds the
// language's patterns, its front-coded exception words and one point mask per
// exception word.
//
// The module comes from outside the program: every size and offset read here
// is checked against the file, and a block that fails the checks reads as
// absent.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr std::uint32_t HyphModuleTag = 0xAA07C3D2u;
// An inflated language block larger than this is refused.
constexpr std::size_t MaxHyphBlockSize = 16u << 20;

struct THyphDirEntry {
  std::int32_t Lang = 0;  // primary language id
  std::int32_t Offset = 0;
  std::int32_t Size = 0;  // packed size; 0: the language has no data
};

// One language's data, 8-bit text in the language's code page.
struct THyphBlock {
  std::vector<std::string> Patterns;                             // in module order
  std::vector<std::pair<std::string, std::uint32_t>> Exceptions;  // lower case, with their masks
};

// The bytes of a mask for a word of Letters letters: 1 up to 8 letters, 2 up
// to 16, 3 up to 24, else 4.
std::int32_t HyphMaskSize(std::size_t Letters);

// The inflated form of a block (exception words front-coded in the order
// given, which is how the reader pairs them with their masks).
std::string PackHyphBlockText(const THyphBlock& Block);
// Reads an inflated block; false (Block undefined) when a size or a mask does
// not lie inside it or a front-coding count exceeds the previous word.
bool UnpackHyphBlockText(std::string_view Text, THyphBlock& Block);

// Deflates / inflates one block (RFC 1950). Inflating fails beyond MaxSize
// bytes and on a broken or truncated stream.
std::string DeflateHyphBlock(std::string_view Text);
bool InflateHyphBlock(std::string_view Packed, std::string& Out, std::size_t MaxSize = MaxHyphBlockSize);

// A whole module with one block per language (Lang, block), in that order.
std::string WriteHyphModule(const std::vector<std::pair<std::int32_t, THyphBlock>>& Blocks);

// DirSize (the file's last 4 bytes) fits a file of FileSize bytes beside the
// tag and itself.
bool HyphDirSizeFits(std::uint32_t DirSize, std::uint64_t FileSize);
// Reads the directory (the DirSize bytes before the last 4) of a file of
// FileSize bytes. Entries whose block does not lie between the tag and the
// directory come back with Size -1 (absent).
void ParseHyphDirectory(std::string_view Dir, std::uint64_t FileSize, std::vector<THyphDirEntry>& Entries);
// The directory of a whole module in memory; false when the tag or DirSize
// is wrong.
bool ReadHyphModuleDirectory(std::string_view Module, std::vector<THyphDirEntry>& Entries);
