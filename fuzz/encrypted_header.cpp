// fuzz-deps: quillora_files
// Reads arbitrary bytes as an encrypted document's header and unwraps its
// data key with a fixed password key.
#include <cstddef>
#include <cstdint>

#include "files/Encryption.h"
#include "fuzz/EncryptedFuzzKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TContainerHeader header;
  if (ReadContainerHeader(data, size, header) != TContainerResult::Ok) return 0;
  TSecret dataKey;
  UnwrapDataKey(header, FuzzPasswordKey(), dataKey);
  return 0;
}
