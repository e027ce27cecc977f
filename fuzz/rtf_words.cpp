// fuzz-deps: quillora_files
// Scans arbitrary bytes as RTF control words and hex data.
#include <cstdint>
#include <vector>

#include "core/Exceptions.h"
#include "files/rtf/RtfWords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  const char* end = p + size;
  // Two hex digits make one byte, so half the input is room enough; the extra byte keeps the
  // buffer from being empty.
  std::vector<std::uint8_t> out(size / 2 + 1);
  while (p < end) {
    if (IsControlWordStart(p, end)) {
      TRtfWordToken token;
      ScanControlWord(p + 1, end, token);
      LookupRtfControlWord(token);
      try {
        ControlWordToggle(token);
      } catch (const EFormatError&) {
      }
      // One for the backslash, then at least one more, so the scan moves on even when the token
      // has no length.
      p += 1 + (token.End > 0 ? token.End : 1);
    } else if (end - p >= 4 && p[0] == '\\' && p[1] == '\'') {
      // An escape is four characters for one byte: 11 characters left give a count of 8 and two
      // bytes.
      const auto count = static_cast<std::int32_t>((end - p) / 4 * 4);
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count / 4));
      const std::int32_t left = DecodeHexEscapes(p, count, bytes.data());
      // When nothing was decoded, one character is skipped.
      p += count - left > 0 ? count - left : 1;
    } else {
      const char* cursor = p;
      HexToBytes(cursor, end, out.data(), static_cast<std::int32_t>(out.size()));
      p = cursor > p ? cursor : p + 1;
    }
  }
  return 0;
}
