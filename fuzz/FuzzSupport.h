#pragma once
// What the fuzz targets share: a message host that answers every question
// with No or Cancel and shows nothing, the quiet set-up made once, and a load
// of bytes held in memory. A target includes this header from its one file.
#include <cstddef>
#include <cstdint>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"

namespace fuzzsupport {

class TQuietHost : public TMessageBoxHost {
 public:
  TModalResult RunMessageDialog() override {
    return (MessageRequest.Buttons & MsgButton(mbCancel)) ? mrCancel : mrNo;
  }
};

// The first call installs the quiet host and runs Install; later calls do nothing.
template <typename TInstall>
void SetUpQuietly(TInstall Install) {
  static TQuietHost host;
  static const bool installed = [&] {
    SetMessageBoxHost(&host);
    FileServices().Quiet = true;
    Install();
    return true;
  }();
  (void)installed;
}

// Loads Size bytes at Data as a document of Format into Doc.
inline bool LoadFromMemory(TDoc& Doc, const std::uint8_t* Data, std::size_t Size,
                           decltype(TDocOpeningOptions::Format) Format) {
  TDocOpeningOptions options;
  options.FromMemory = 1;
  options.Format = Format;
  options.Data = Data;
  options.Size = static_cast<std::int32_t>(Size);
  return LoadDocument(Doc, options);
}

}  // namespace fuzzsupport

// Fontconfig keeps allocations of its one-time configuration parse unreachable.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
