// Helpers of the DOCX reader tests.
#include "tests/docformats/docx/DocxTestSupport.h"

#include <zlib.h>

#include "core/utils/Locale.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "codecs/zip/Zip.h"

namespace docxtest {

namespace {

// Appends the low 16 bits of v, low byte first, which is the byte order zip headers use: 0x0403
// goes out as 03 04. Higher bits are dropped, so name lengths and entry counts passed here must
// stay below 65536.
void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
// Writes the low half first, so the whole value is little-endian: 0x04034B50 becomes 50 4B 03 04,
// the "PK" mark that opens a local header.
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// The negative window bits ask zlib for a bare deflate stream without its own header and checksum,
// the form that zip method 8 holds. The buffer has the size deflateBound gives for this stream, so
// a single call with Z_FINISH can take all the input.
std::string deflateRaw(const std::string& data) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  // Cuts off the unused end of the buffer; left in, its zero bytes would count towards the packed
  // size in the headers.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

}  // namespace

std::string MakeZip(const TParts& Entries, bool Deflate) {
  std::string out, central;
  for (const auto& [name, data] : Entries) {
    // The checksum covers the unpacked data, whether or not the entry is deflated.
    const std::uint32_t crc = UpdateCrc32(0, data.data(), data.size());
    const std::string packed = Deflate ? deflateRaw(data) : data;
    // Taken before the local header is added, because the central record has to point at the start
    // of that header.
    const auto offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034B50);
    put16(out, 20);
    put16(out, 0);
    // The method must agree with how packed was made: 8 for deflated data, 0 for data stored as it
    // is. The central record repeats it.
    put16(out, Deflate ? 8 : 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(packed.size()));
    put32(out, static_cast<std::uint32_t>(data.size()));
    put16(out, static_cast<std::uint32_t>(name.size()));
    put16(out, 0);
    out += name;
    out += packed;
    // The central records repeat the fields of the local headers but must follow all the entries,
    // so they gather in a string of their own until the loop ends.
    put32(central, 0x02014B50);
    put16(central, 20);
    put16(central, 20);
    put16(central, 0);
    put16(central, Deflate ? 8 : 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(packed.size()));
    put32(central, static_cast<std::uint32_t>(data.size()));
    put16(central, static_cast<std::uint32_t>(name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, offset);
    central += name;
  }
  // Known only now: the directory begins where the last entry ended. For an empty list this is 0
  // and the archive is just the end record.
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  // The count appears twice, for this disk and for the whole archive, which are the same for an
  // archive on one disk.
  put16(out, static_cast<std::uint32_t>(Entries.size()));
  put16(out, static_cast<std::uint32_t>(Entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

const char* const Namespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";

// Body, Rels and Overrides are pasted in unescaped, so they must already be well-formed XML. Extra
// parts go after the three built here; one with the name of a built part becomes a second entry
// and does not replace it. The entries are stored, not deflated.
std::string MakeDocx(const std::string& Body, const TParts& Extra, const std::string& Rels,
                     const std::string& Overrides) {
  TParts parts;
  parts.emplace_back("[Content_Types].xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                     "<Override PartName=\"/word/document.xml\" "
                     "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>" +
                         Overrides + "</Types>");
  parts.emplace_back("word/document.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document ") +
                                              Namespaces + "><w:body>" + Body + "</w:body></w:document>");
  parts.emplace_back("word/_rels/document.xml.rels",
                     "<?xml version=\"1.0\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                         Rels + "</Relationships>");
  for (const auto& p : Extra) parts.push_back(p);
  return MakeZip(parts);
}

// The options hold a pointer into Bytes, which must stay unchanged until the load returns. The
// size is passed as a signed 32-bit number.
bool LoadDocxBytes(TDoc& Doc, const std::string& Bytes) {
  RegisterDocumentFormats();
  Doc.EnsureFinalMark = 1;
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfDocx;
  o.Data = Bytes.data();
  o.Size = static_cast<std::int32_t>(Bytes.size());
  return LoadDocument(Doc, o);
}

// Reads two parallel views of a paragraph: the byte at an index tells what kind of character
// stands there, and the wide text gives the character itself. A control byte that no branch names
// adds nothing to the result.
std::string StoryText(TDoc& Doc, std::int32_t Story) {
  std::u16string out;
  const std::int32_t first = Doc.GetStoryFirstPar(Story), last = Doc.GetStoryLastPar(Story);
  for (std::int32_t i = first; i <= last; ++i) {
    TPar* par = Doc.GetPar(i);
    const std::u16string wide = par->GetWideText();
    const auto* t = reinterpret_cast<const std::uint8_t*>(par->CharText().Data);
    // Stops at the shorter of the two views, so that the same index is valid in both.
    for (std::int32_t k = 0; k < par->GetLength() && k < static_cast<std::int32_t>(wide.size()); ++k) {
      const std::uint8_t b = t[k];
      if (b >= 32 || b == ctWideChar) out += wide[static_cast<std::size_t>(k)];
      else if (b == scTab || b == ctCellEnd) out += u'\t';
      else if (b == scLineBreak || b == scColumnBreak) out += u'|';
      else if (b == scPageBreak) out += u'^';
      else if (b == scNoteReference) out += u'#';
      else if (b == ctPicture) out += u'@';
      else if (b == scNonBreakingHyphen) out += u'\u2011';
      else if (b == scNonBreakingSpace) out += u'\u00A0';
      else if (b == scEnDash) out += u'\u2013';
      else if (b == scEmDash) out += u'\u2014';
    }
    // Added after an empty paragraph too, so a difference in the number of paragraphs shows up in
    // the text.
    out += u'\n';
  }
  std::string utf8;
  WideToUtf8(out, utf8);
  return utf8;
}

}  // namespace docxtest
