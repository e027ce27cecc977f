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

namespace {

// Questions get No or Cancel; nothing is shown.
class TQuietHost : public TMessageBoxHost {
 public:
  TModalResult RunMessageDialog() override {
    return (MessageRequest.Buttons & MsgButton(mbCancel)) ? mrCancel : mrNo;
  }
};

}  // namespace

// Fontconfig keeps allocations of its one-time configuration parse unreachable.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TQuietHost host;
  static const bool installed = [] {
    SetMessageBoxHost(&host);
    FileServices().Quiet = true;
    RegisterDocumentFormats();
    return true;
  }();
  (void)installed;
  if (size > (std::size_t{64} << 20)) return 0;
  TDoc doc(true);
  TDocOpeningOptions options;
  options.FromMemory = 1;
  options.Format = dfDoc;
  options.Data = data;
  options.Size = static_cast<std::int32_t>(size);
  LoadDocument(doc, options);
  return 0;
}
