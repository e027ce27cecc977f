// fuzz-deps: quillora_docformats
// fuzz-mutations: 2000
// Reads arbitrary bytes as a Windows Write document held in memory, through the load
// driver, into a hidden document; the same bytes go through the Write detection.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly([] {
    RegisterDocumentFormats();
  });
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TFormatProbe probe{bytes.substr(0, 512), static_cast<std::int64_t>(size), bytes};
  (void)IsWindowsWriteFile(probe);
  TDoc doc(true);
  fuzzsupport::LoadFromMemory(doc, data, size, dfWindowsWrite);
  return 0;
}
