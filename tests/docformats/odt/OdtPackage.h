/*
 * Turns XML fragments into the bytes of a zip archive held in a std::string, without touching the
 * disk. Content and Styles wrap fragments in a root element carrying the shared namespace
 * declarations, Package lists the resulting parts as entries, and MakeZip serialises that list. A
 * test that needs an unusual archive skips Package and hands MakeZip its own entries. The helpers
 * share no mutable state, so calls do not affect one another.
 */
#pragma once
// Builds OpenDocument packages in memory for the tests: stored or deflated
// zip entries, a "mimetype" first, and the parts as the tests write them.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "codecs/zip/Zip.h"

namespace odttest {

// The field order matters: tests fill entries by position, as in {"content.xml", xml, true}, and
// leave the rest at their defaults.
struct TEntry {
  std::string Name;
  std::string Data;
  bool Deflate = false;
  // When set, the size the entry claims instead of its own (a forged entry).
  std::uint32_t ClaimedSize = 0;
};

// Writes the low byte first, as zip demands, and drops the bits above 16; put32 of 0x04034b50 thus
// gives the bytes 50 4B 03 04.
inline void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

inline std::string deflateRaw(const std::string& Data) {
  z_stream zs{};
  // Negative window bits ask zlib for a raw deflate stream without its own header and checksum,
  // the form a zip entry holds.
  deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst case for this stream, so the single deflate call below can finish
  // without a loop for more output.
  std::string out(deflateBound(&zs, static_cast<uLong>(Data.size())) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
  zs.avail_in = static_cast<uInt>(Data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

inline std::string MakeZip(const std::vector<TEntry>& Entries) {
  std::string out, central;
  for (const TEntry& e : Entries) {
    const std::string packed = e.Deflate ? deflateRaw(e.Data) : e.Data;
    const std::uint32_t crc = UpdateCrc32(0, e.Data.data(), e.Data.size());
    // Zero stands for the true size, so an entry cannot claim to be empty. The checksum stays that
    // of the real data either way.
    const std::uint32_t size = e.ClaimedSize ? e.ClaimedSize : static_cast<std::uint32_t>(e.Data.size());
    // Taken before the header is appended: the central directory must point at the entry's first
    // byte.
    const auto offset = static_cast<std::uint32_t>(out.size());
    std::string header;
    put32(header, 0x04034b50);
    put16(header, 20);
    put16(header, 0);
    put16(header, e.Deflate ? 8 : 0);
    put16(header, 0);
    put16(header, 0);
    put32(header, crc);
    put32(header, static_cast<std::uint32_t>(packed.size()));
    put32(header, size);
    put16(header, static_cast<std::uint32_t>(e.Name.size()));
    put16(header, 0);
    out += header + e.Name + packed;
    put32(central, 0x02014b50);
    put16(central, 20);
    put16(central, 20);
    put16(central, 0);
    put16(central, e.Deflate ? 8 : 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(packed.size()));
    put32(central, size);
    put16(central, static_cast<std::uint32_t>(e.Name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, offset);
    central += e.Name;
  }
  const auto centralAt = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(Entries.size()));
  put16(out, static_cast<std::uint32_t>(Entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, centralAt);
  put16(out, 0);
  return out;
}

// Begins with a blank so that it can follow an element name directly.
constexpr const char* Namespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"";

// A content.xml of the given automatic styles and body text.
inline std::string Content(const std::string& Body, const std::string& AutomaticStyles = "") {
  // The XML declaration is 38 characters long, and the DOCTYPE case of the reader tests cuts off
  // exactly that much: change both together.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content") + Namespaces +
         "><office:automatic-styles>" + AutomaticStyles + "</office:automatic-styles><office:body><office:text>" +
         Body + "</office:text></office:body></office:document-content>";
}

// A styles.xml of the given common styles, automatic styles and master styles.
inline std::string Styles(const std::string& Common, const std::string& Automatic = "",
                          const std::string& Masters = "") {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles") + Namespaces +
         "><office:styles>" + Common + "</office:styles><office:automatic-styles>" + Automatic +
         "</office:automatic-styles><office:master-styles>" + Masters +
         "</office:master-styles></office:document-styles>";
}

// A package of the parts (content first, then styles and others by name).
inline std::string Package(const std::string& ContentXml, const std::string& StylesXml = "",
                           std::vector<TEntry> More = {}) {
  // The mimetype entry stays stored, while the XML parts are deflated.
  std::vector<TEntry> entries = {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                 {"content.xml", ContentXml, true}};
  // An empty StylesXml leaves the part out of the package altogether.
  if (!StylesXml.empty()) entries.push_back({"styles.xml", StylesXml, true});
  for (TEntry& e : More) entries.push_back(std::move(e));
  return MakeZip(entries);
}

}  // namespace odttest
