// fuzz-deps: quillora_operations
// fuzz-mutations: 2000
// Reads arbitrary bytes as an RTF document held in memory into a hidden
// document and numbers its lists (labels laid out), as a load does.
#include <cstddef>
#include <cstdint>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "operations/ListNumbering.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly([] {
    InstallListNumbering();
  });
  TDoc doc(true);
  if (fuzzsupport::LoadFromMemory(doc, data, size, dfRtf)) RenumberLists(doc);
  return 0;
}
