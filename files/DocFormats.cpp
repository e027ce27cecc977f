#include "files/DocFormats.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/inflate/Inflater.h"
#include "codecs/xml/Xml.h"
#include "codecs/zip/Zip.h"
#include "platform/nls/CodePages.h"
#include "platform/storage/CompoundFile.h"

const char* const DocFormatExtensions[DocFormatCount] = {"rtf", "doc", "docx", "odt", "cod", "wri", "txt"};

namespace {

std::uint16_t get16(std::string_view s, std::size_t pos) {
  if (pos + 2 > s.size()) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[pos]) | static_cast<std::uint8_t>(s[pos + 1]) << 8);
}

std::uint32_t get32(std::string_view s, std::size_t pos) {
  if (pos + 4 > s.size()) return 0;
  return static_cast<std::uint32_t>(get16(s, pos)) | static_cast<std::uint32_t>(get16(s, pos + 2)) << 16;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The unpacked bytes of one entry of an archive image, or false when the
// entry is missing, damaged or larger than Max.
bool readZipEntry(std::string_view image, const std::string& name, std::string& out, std::size_t max) {
  TUnpackedZip zip(image, "/");
  const std::int32_t i = zip.IndexOf("/" + name);
  if (i < 0) return false;
  const TPackedFile* e = zip.Entry(i);
  if (e->UnpackedSize > max) return false;
  if (!e->Deflated) {
    if (e->PackedSize != e->UnpackedSize) return false;
    out.assign(reinterpret_cast<const char*>(e->Data), e->PackedSize);
    return true;
  }
  out.resize(e->UnpackedSize);
  // Whole when the declared size came; bytes beyond it are not looked at.
  TInflater inflater(TInflater::TWrapping::Raw);
  inflater.SetInput(e->Data, e->PackedSize);
  std::size_t produced = 0;
  return inflater.Step(out.data(), out.size(), produced) != TInflateStep::Damaged && produced == out.size();
}

}  // namespace

const char* DocFormatName(TDocFormat Format) {
  if (Format < 0) return "";
  // The names are string literals of the interface texts, so their data ends with a NUL.
  return DocFormatNames[static_cast<std::size_t>(std::min(Format, dfText))].data();
}

TDocFormat DocFormatFromFileName(std::string_view FileName) {
  const std::size_t slash = FileName.find_last_of('/');
  const std::size_t dot = FileName.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return dfText;
  std::string ext(FileName.substr(dot + 1));
  for (char& c : ext) c = lower(c);
  for (int i = 0; i < DocFormatCount; ++i)
    if (ext == DocFormatExtensions[i]) return i;
  return dfText;
}

bool IsWritableFormat(TDocFormat Format) { return Format != dfOdt && Format != dfWindowsWrite; }

bool IsRtfSignature(const TFormatProbe& Probe) {
  const std::string_view h = Probe.Head;
  if (Probe.FileSize < 6 || h.size() < 6) return false;
  return h[0] == '{' && h[1] == '\\' && lower(h[2]) == 'r' && lower(h[3]) == 't' && lower(h[4]) == 'f';
}

bool IsEncryptedSignature(const TFormatProbe& Probe) {
  return Probe.FileSize >= EncryptedMinSize && Probe.Head.size() >= EncryptedSignature.size() &&
         Probe.Head.substr(0, EncryptedSignature.size()) == EncryptedSignature;
}

// Plain Write 3.x files often leave the page count at byte 96 zero; such a
// file is taken when the end of its text and its first paragraph-property
// page lie inside it.
bool IsWindowsWriteFile(const TFormatProbe& Probe) {
  const std::string_view h = Probe.Head;
  if (Probe.FileSize <= 0 || Probe.FileSize % 128 != 0 || h.size() < 0x62) return false;
  const std::uint16_t magic = get16(h, 0);
  if ((magic != 0xBE31 && magic != 0xBE32) || get16(h, 4) != 0xAB00) return false;
  if (get16(h, 0x60) != 0) return true;
  const std::int64_t textEnd = get32(h, 14);
  const std::int64_t firstParPage = get16(h, 18);
  return textEnd >= 128 && textEnd <= Probe.FileSize && firstParPage * 128 < Probe.FileSize;
}

bool IsZipSignature(std::string_view Head) { return get32(Head, 0) == 0x04034B50; }

bool IsCompoundFileSignature(std::string_view Head) {
  static const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return Head.size() >= 8 && std::memcmp(Head.data(), sig, 8) == 0;
}

bool IsDocxPackage(const TFormatProbe& Probe) {
  if (!IsZipSignature(Probe.Head) || Probe.Whole.empty()) return false;
  std::string types;
  if (!readZipEntry(Probe.Whole, "[Content_Types].xml", types, 4u << 20)) return false;
  return types.find("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml") !=
             std::string::npos ||
         types.find("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml") !=
             std::string::npos;
}

bool IsOdtPackage(const TFormatProbe& Probe) {
  if (!IsZipSignature(Probe.Head) || Probe.Whole.empty()) return false;
  constexpr std::string_view textType = "application/vnd.oasis.opendocument.text";
  std::string mime;
  if (readZipEntry(Probe.Whole, "mimetype", mime, 256)) return mime == textType;
  // A package without its "mimetype" member (other programs open one): the
  // manifest's entry for the package itself gives the type, and the text
  // must be there.
  std::string manifest;
  if (!readZipEntry(Probe.Whole, "META-INF/manifest.xml", manifest, 4u << 20)) return false;
  {
    TUnpackedZip zip(Probe.Whole, "/");
    if (zip.IndexOf("/content.xml") < 0) return false;
  }
  TXML* tree = NullXml;
  try {
    tree = ParseXmlText(manifest);
  } catch (const std::exception&) {
    return false;
  }
  if (tree == NullXml) return false;
  bool text = false;
  for (std::int32_t i = 0; i < tree->Count && !text; ++i) {
    std::u16string path, type;
    const TXML* entry = tree->Child(i);
    text = entry->GetAttr("manifest:full-path", path) && path == u"/" &&
           entry->GetAttr("manifest:media-type", type) && type == std::u16string(textType.begin(), textType.end());
  }
  tree->FreeTree();
  return text;
}

// The "WordDocument" stream of a compound file that opens (every chain and
// the directory tree checked; a damaged stream read as far as its chain is
// sound), long enough for the 1536-byte header the reader reads, starting
// with a Word 97 or Word 6/95 header.
bool IsWordDocument(const TFormatProbe& Probe) {
  if (!IsCompoundFileSignature(Probe.Head)) return false;
  TCompoundFile file;
  if (!file.Open(Probe.Whole)) return false;
  const auto stream = file.RecoverStream(CompoundRoot, u"WordDocument");
  unsigned char head[4];
  if (!stream || stream->Size() < 1536 || !stream->ReadAt(0, head, 4)) return false;
  const unsigned magic = head[0] | unsigned(head[1]) << 8, version = head[2] | unsigned(head[3]) << 8;
  return (magic == 0xA5DC || magic == 0xA5EC) && version >= 101;
}

bool CheckFormat(TDocFormat Format, const TFormatProbe& Probe) {
  switch (Format) {
    case dfRtf: return IsRtfSignature(Probe);
    case dfDoc: return IsWordDocument(Probe);
    case dfDocx: return IsDocxPackage(Probe);
    case dfOdt: return IsOdtPackage(Probe);
    case dfEncrypted: return IsEncryptedSignature(Probe);
    case dfWindowsWrite: return IsWindowsWriteFile(Probe);
    default: return Format >= dfText;
  }
}

TDocFormat DetectFormat(const TFormatProbe& Probe) {
  for (TDocFormat f : {dfWindowsWrite, dfEncrypted, dfOdt, dfDocx, dfDoc, dfRtf})
    if (CheckFormat(f, Probe)) return f;
  return dfText;
}

bool LooksBinary(std::string_view Head) {
  for (char ch : Head) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c <= 8 || (c >= 17 && c <= 30)) return true;
  }
  return false;
}

std::uint8_t DetectUtf16Text(std::string_view Head, std::int64_t FileSize) {
  if (FileSize < 2 || FileSize % 2 != 0 || Head.size() < 2) return 0;
  if (static_cast<std::uint8_t>(Head[0]) == 0xFF && static_cast<std::uint8_t>(Head[1]) == 0xFE) return 2;
  // Without a mark: mostly text below U+0100 gives a NUL in every high byte
  // and none in the low bytes; demand that for at least half of the units
  // and no unit that is a NUL or a control character other than tab and
  // line breaks.
  const std::size_t units = Head.size() / 2;
  std::size_t highZero = 0;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint16_t u = get16(Head, 2 * i);
    if (u == 0) return 0;
    if (u < 32 && u != 9 && u != 10 && u != 13 && u != 12) return 0;
    if ((u >> 8) == 0) ++highZero;
  }
  return highZero * 2 >= units ? 1 : 0;
}

void TUtf8Check::Feed(std::string_view Bytes) {
  if (!Ok || Bytes.empty()) return;
  std::string joined;
  if (!Carry.empty()) {
    joined = Carry + std::string(Bytes);
    Bytes = joined;
  }
  // A sequence that starts in the last three bytes and runs past the end
  // waits for the next piece.
  std::size_t cut = Bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= Bytes.size(); ++back) {
    const auto b = static_cast<std::uint8_t>(Bytes[Bytes.size() - back]);
    if (b < 0x80) break;
    if (b < 0xC0) continue;
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (length > back) cut = Bytes.size() - back;
    break;
  }
  Ok = IsValidUtf8(Bytes.substr(0, cut));
  Carry.assign(Bytes.substr(cut));
}
