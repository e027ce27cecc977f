// fuzz-deps: quillora_operations
// Reads arbitrary bytes as an inserted picture file: detection by signature,
// then every decoder by kind, each result kept as a picture object.
#include <cstddef>
#include <cstdint>

#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "codecs/images/PictureClasses.h"
#include "operations/Pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TDoc* doc = [] {
    RegisterCodecPictureFormats();
    return new TDoc(true);
  }();
  delete MakePicture(*doc, data, size, pkDetect);
  for (std::uint8_t kind = pkBmp; kind <= pkTarga; ++kind) delete MakePicture(*doc, data, size, kind);
  return 0;
}
