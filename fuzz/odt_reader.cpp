// fuzz-deps: quillora_docformats
// fuzz-mutations: 2000
// Reads arbitrary bytes as an OpenDocument text document held in memory,
// through the load driver, into a hidden document. An input that is no zip
// archive is zipped here as the package's "content.xml" (stored), so that
// mutations reach the XML and the body walk rather than the archive checks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "codecs/zip/Zip.h"
#include "fuzz/FuzzSupport.h"

namespace {

void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A stored zip of the mimetype and one content part.
std::string packageOf(const std::uint8_t* data, std::size_t size) {
  const std::string parts[2][2] = {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                   {"content.xml", std::string(reinterpret_cast<const char*>(data), size)}};
  std::string out, central;
  for (const auto& part : parts) {
    const std::string& name = part[0];
    const std::string& bytes = part[1];
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = UpdateCrc32(0, bytes.data(), bytes.size());
    std::string h;
    put32(h, 0x04034b50);
    put16(h, 20);
    put16(h, 0);
    put16(h, 0);
    put32(h, 0);
    put32(h, crc);
    put32(h, static_cast<std::uint32_t>(bytes.size()));
    put32(h, static_cast<std::uint32_t>(bytes.size()));
    put16(h, static_cast<std::uint32_t>(name.size()));
    put16(h, 0);
    out += h + name + bytes;
    put32(central, 0x02014b50);
    put16(central, 20);
    put16(central, 20);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(bytes.size()));
    put32(central, static_cast<std::uint32_t>(bytes.size()));
    put16(central, static_cast<std::uint32_t>(name.size()));
    put32(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, offset);
    central += name;
  }
  const auto at = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put32(out, 0);
  put16(out, 2);
  put16(out, 2);
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, at);
  put16(out, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly([] {
    RegisterDocumentFormats();
  });
  std::string package;
  if (size < 2 || data[0] != 'P' || data[1] != 'K') {
    package = packageOf(data, size);
    data = reinterpret_cast<const std::uint8_t*>(package.data());
    size = package.size();
  }
  TDoc doc(true);
  fuzzsupport::LoadFromMemory(doc, data, size, dfOdt);
  return 0;
}
