// fuzz-deps: quillora_files
// Reads arbitrary bytes as an encrypted document whose data key is known, so
// that the chunk reader runs on every input with a sound header.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/Encryption.h"
#include "fuzz/EncryptedFuzzKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TContainerHeader header;
  if (ReadContainerHeader(data, size, header) != TContainerResult::Ok) return 0;
  std::string plain;
  DecryptContainerBody(header, data, size, FuzzDataKey(), plain);
  return 0;
}
