// fuzz-deps: quillora_docformats
// fuzz-mutations: 1500
// Reads arbitrary bytes as a DOCX document held in memory, through the load
// driver, into a hidden document. An input that starts like a zip archive is
// the package itself; any other input is split at its zero bytes into the
// main part, the styles, the numbering, the footnotes and a header, which a
// package of stored entries then carries (so that mutations reach the XML).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/docx/DocxReaderState.h"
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

// A zip archive of stored entries.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, central;
  for (const auto& [name, data] : entries) {
    const std::uint32_t crc = UpdateCrc32(0, data.data(), data.size());
    const auto offset = static_cast<std::uint32_t>(out.size());
    for (std::string* s : {&out, &central}) {
      const bool c = s == &central;
      put32(*s, c ? 0x02014B50 : 0x04034B50);
      if (c) put16(*s, 20);
      put16(*s, 20);
      put16(*s, 0);
      put16(*s, 0);
      put16(*s, 0);
      put16(*s, 0);
      put32(*s, crc);
      put32(*s, static_cast<std::uint32_t>(data.size()));
      put32(*s, static_cast<std::uint32_t>(data.size()));
      put16(*s, static_cast<std::uint32_t>(name.size()));
      put16(*s, 0);
      if (c) {
        put16(*s, 0);
        put16(*s, 0);
        put16(*s, 0);
        put32(*s, 0);
        put32(*s, offset);
      }
      *s += name;
    }
    out += data;
  }
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054B50);
  put32(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

std::string packageOfParts(std::string_view input) {
  static const char* const names[] = {"word/document.xml", "word/styles.xml", "word/numbering.xml",
                                      "word/footnotes.xml", "word/header1.xml"};
  static const char* const types[] = {"document.main", "styles", "numbering", "footnotes", "header"};
  std::vector<std::pair<std::string, std::string>> entries;
  std::string contentTypes = "<Types>";
  std::size_t start = 0;
  for (int i = 0; i < 5 && start <= input.size(); ++i) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    entries.emplace_back(names[i], std::string(input.substr(start, end - start)));
    contentTypes += std::string("<Override PartName=\"/") + names[i] +
                    "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." + types[i] +
                    "+xml\"/>";
    start = end + 1;
  }
  contentTypes += "</Types>";
  entries.emplace_back("[Content_Types].xml", contentTypes);
  entries.emplace_back("word/_rels/document.xml.rels",
                       "<Relationships><Relationship Id=\"rId1\" Target=\"header1.xml\"/>"
                       "<Relationship Id=\"rId2\" Target=\"../word/header1.xml\"/>"
                       "<Relationship Id=\"rId3\" Target=\"styles.xml\"/></Relationships>");
  return storedZip(entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly([] {
    RegisterDocumentFormats();
    // Small limits keep every input quick.
    ZipMaxEntrySize = 8 << 20;
    ZipMaxTotalUnpacked = 32 << 20;
    DocxMaxContentBytes = 8 << 20;
  });
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string package = input.rfind("PK", 0) == 0 ? std::string(input) : packageOfParts(input);
  TDoc doc(true);
  fuzzsupport::LoadFromMemory(doc, reinterpret_cast<const std::uint8_t*>(package.data()), package.size(), dfDocx);
  return 0;
}
