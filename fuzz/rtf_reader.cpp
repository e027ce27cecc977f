// fuzz-deps: quillora_files
// fuzz-mutations: 2000
// Reads arbitrary bytes as an RTF document held in memory, through the load
// driver, into a hidden document.
#include <cstddef>
#include <cstdint>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly([] {});
  TDoc doc(true);
  fuzzsupport::LoadFromMemory(doc, data, size, dfRtf);
  return 0;
}
