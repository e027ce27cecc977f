// fuzz-deps: quillora_formats
// Parses arbitrary bytes as XML with each parser mode; what parses is written
// out again and must parse again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Exceptions.h"
#include "codecs/xml/Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The last byte picks the parser's switches, so that every mode is reached.
  const std::uint8_t mode = size > 0 ? data[size - 1] : 0;
  XmlTrimText = mode & 1;
  XmlTextNodes = mode & 2;
  XmlOdfSpaces = mode & 4;
  TXML* root = NullXml;
  try {
    root = ParseXmlText(input);
  } catch (const EFormatError&) {
  }
  if (root != NullXml) {
    root->PreserveSpace = 1;
    const std::string written = XmlToText(*root, "");
    TXML* again = NullXml;
    try {
      again = ParseXmlText(written);
    } catch (const EFormatError&) {
      std::abort();  // what we write must parse
    }
    if (again == NullXml || again->Name != root->Name) std::abort();
    again->FreeTree();
    root->FreeTree();
  }
  XmlTrimText = XmlTextNodes = XmlOdfSpaces = false;
  return 0;
}
