#pragma once
// Document file formats: their numbers, names and extensions, and the tests
// that recognise a format from a file's content.
#include "core/texts/UITexts.h"
#include <cstdint>
#include <string>
#include <string_view>

using TDocFormat = std::int32_t;
constexpr TDocFormat dfRtf = 0, dfDoc = 1, dfDocx = 2, dfOdt = 3, dfEncrypted = 4, dfWindowsWrite = 5, dfText = 6,
                     dfDetect = 7;
// The driver's "refused" result.
constexpr TDocFormat dfRefused = -1;
constexpr int DocFormatCount = 7;

// DocFormatNames and DocFormatFilters are interface texts (core/texts/UITexts.h).
extern const char* const DocFormatExtensions[DocFormatCount];

// The display name of a format (values above 6 are plain text).
const char* DocFormatName(TDocFormat Format);
// The format of a file name's extension (case-insensitive); plain text for
// any other extension.
TDocFormat DocFormatFromFileName(std::string_view FileName);
// ODT and Windows Write are read only.
bool IsWritableFormat(TDocFormat Format);

// The signature of encrypted documents and the least size of one.
constexpr std::string_view EncryptedSignature = "987D Ttcad";
constexpr std::int64_t EncryptedMinSize = 59;

// What the format tests look at: the first bytes of the file (Head, at most
// one read buffer) and its size; Whole is the whole file when it is known (a
// memory image or a file read whole), else empty. Zip-based formats need
// Whole, since a zip's directory sits at its end.
struct TFormatProbe {
  std::string_view Head;
  std::int64_t FileSize = 0;
  std::string_view Whole;
};

bool IsRtfSignature(const TFormatProbe& Probe);
bool IsEncryptedSignature(const TFormatProbe& Probe);
bool IsWindowsWriteFile(const TFormatProbe& Probe);
// An OLE compound file whose "WordDocument" stream starts with a Word 97
// header (magic 0xA5DC or 0xA5EC, version at least 101). Needs Whole.
bool IsWordDocument(const TFormatProbe& Probe);
// Zip packages, read from the archive's directory in memory (nothing is
// unpacked to disk).
bool IsDocxPackage(const TFormatProbe& Probe);
bool IsOdtPackage(const TFormatProbe& Probe);
bool IsZipSignature(std::string_view Head);
bool IsCompoundFileSignature(std::string_view Head);

// Whether the content passes the test of Format (6 and above always pass).
bool CheckFormat(TDocFormat Format, const TFormatProbe& Probe);
// Tries Windows Write, encrypted, ODT, DOCX, Word 97 and RTF in that order;
// plain text when none passes.
TDocFormat DetectFormat(const TFormatProbe& Probe);
// True when any of the bytes is in 0-8 or 17-30.
bool LooksBinary(std::string_view Head);

// A UTF-16 little-endian text: 1 without a byte-order mark, 2 with one, 0
// when the bytes do not look like UTF-16 LE text.
std::uint8_t DetectUtf16Text(std::string_view Head, std::int64_t FileSize);

// Checks a text piece by piece for well-formed UTF-8: feed the file's bytes
// in order, then ask Valid. A sequence cut by the end of a piece is completed
// by the next one.
class TUtf8Check {
 public:
  void Feed(std::string_view Bytes);
  bool Valid() const { return Ok && Carry.empty(); }
  bool Failed() const { return !Ok; }

 private:
  bool Ok = true;
  std::string Carry;
};

// The UTF-8 byte-order mark.
constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
