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

namespace {

void numberDocument(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly([] {
    InstallListNumbering();
  });
  TDoc doc(true);
  if (fuzzsupport::LoadFromMemory(doc, data, size, dfRtf)) RenumberLists(doc);
}

}  // namespace

// The fonts are found once, on a small numbered list, before the first
// input's time is counted.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const char warmUp[] =
      "{\\rtf1{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1 item\\par}";
  numberDocument(reinterpret_cast<const std::uint8_t*>(warmUp), sizeof warmUp - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  numberDocument(data, size);
  return 0;
}
