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
    InstallListNumbering();
    return true;
  }();
  (void)installed;
  TDoc doc(true);
  TDocOpeningOptions options;
  options.FromMemory = 1;
  options.Format = dfRtf;
  options.Data = data;
  options.Size = static_cast<std::int32_t>(size);
  if (LoadDocument(doc, options)) RenumberLists(doc);
  return 0;
}
