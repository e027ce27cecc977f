/*
 * Installs the hook that loads RTF held in a string, by handing it to the ordinary load driver as
 * an in-memory source.
 */
#include "operations/LoadServices.h"

#include <limits>
#include <string>

#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "files/LoadDriver.h"

void InstallDocumentLoadServices() {
  DocServices().LoadRtfText = [](TDoc& Doc, const std::string& Data) {
    // The options carry the size as a signed 32-bit number, so a longer string is refused before
    // anything is opened.
    if (Data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    TDocOpeningOptions options;
    options.FromMemory = 1;
    options.Format = dfRtf;
    options.Data = Data.data();
    options.Size = static_cast<std::int32_t>(Data.size());
    const bool loaded = LoadDocument(Doc, options);
    CloseDocumentFile(Doc);
    return loaded;
  };
}
