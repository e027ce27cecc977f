// fuzz-deps: quillora_docformats
// fuzz-mutations: 1500
// Reads arbitrary bytes as a Word document held in memory, through the load
// driver, into a hidden document: the compound file, the file header, the
// tables and the text. Damage must end the load with an error or give a
// document, never a crash, a hang or a read outside the input.
#include <cstddef>
#include <cstdint>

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
  if (size > (std::size_t{64} << 20)) return 0;
  TDoc doc(true);
  fuzzsupport::LoadFromMemory(doc, data, size, dfDoc);
  return 0;
}
