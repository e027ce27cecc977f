// The summary-information property set reader.
#include "platform/storage/PropertySet.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint16_t le16At(std::string_view s, std::uint64_t pos) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[pos]) | static_cast<std::uint8_t>(s[pos + 1]) << 8);
}

std::uint32_t le32At(std::string_view s, std::uint64_t pos) {
  return static_cast<std::uint32_t>(le16At(s, pos)) | static_cast<std::uint32_t>(le16At(s, pos + 2)) << 16;
}

// F29F85E0-4FF9-1068-AB91-08002B27B3D9 as it is stored.
constexpr unsigned char SummaryFormatId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                               0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};

}  // namespace

bool ParseSummaryInformation(std::string_view s, TSummaryInformation& Out) {
  Out = {};
  // Header: byte order, format version, system, class id, section count;
  // then (format id, offset) per section.
  if (s.size() < 28 || le16At(s, 0) != 0xFFFE) return false;
  const std::uint32_t sections = le32At(s, 24);
  std::uint64_t section = 0;
  bool found = false;
  for (std::uint64_t i = 0; i < sections && 28 + 20 * (i + 1) <= s.size(); ++i) {
    const std::uint64_t at = 28 + 20 * i;
    if (std::memcmp(s.data() + at, SummaryFormatId, 16) == 0) {
      section = le32At(s, at + 16);
      found = true;
      break;
    }
  }
  if (!found || section > s.size() || s.size() - section < 8) return false;
  // The section: its size, its property count, (id, offset) pairs with
  // offsets from the section's start.
  const std::uint64_t end = section + std::min<std::uint64_t>(le32At(s, section), s.size() - section);
  const std::uint32_t count = le32At(s, section + 4);
  for (std::uint64_t i = 0; i < count && section + 8 + 8 * (i + 1) <= end; ++i) {
    const std::uint32_t id = le32At(s, section + 8 + 8 * i);
    const std::uint64_t at = section + std::uint64_t(le32At(s, section + 12 + 8 * i));
    if (at + 4 > end) continue;
    const std::uint16_t type = le16At(s, at);
    if (id == PID_CODEPAGE && type == VT_I2 && at + 6 <= end) {
      Out.HasCodePage = true;
      Out.CodePage = le16At(s, at + 4);
    } else if (type == VT_LPSTR && at + 8 <= end) {
      const std::uint64_t length = le32At(s, at + 4);
      if (length > end - (at + 8)) continue;
      std::string text(s.substr(at + 8, length));
      if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
      Out.Strings[id] = std::move(text);
    }
  }
  return true;
}

bool ReadSummaryInformation(const TCompoundFile& File, TSummaryInformation& Out) {
  Out = {};
  // A stream whose chain ends before the size it claims (other programs read
  // such files) gives the part its chain holds.
  const auto stream = File.RecoverStream(CompoundRoot, u"\x0005SummaryInformation");
  if (!stream) return false;
  std::string bytes = stream->ReadWithGaps();
  bytes.resize(static_cast<std::size_t>(stream->Size() - stream->Lost()));
  return ParseSummaryInformation(bytes, Out);
}

std::string BuildSummaryInformation(std::uint16_t CodePage,
                                    const std::vector<std::pair<std::uint32_t, std::string>>& Strings) {
  auto put16 = [](std::string& s, std::uint16_t v) {
    s += static_cast<char>(v);
    s += static_cast<char>(v >> 8);
  };
  auto put32 = [&](std::string& s, std::uint32_t v) {
    put16(s, static_cast<std::uint16_t>(v));
    put16(s, static_cast<std::uint16_t>(v >> 16));
  };
  // Header: byte order, version 0, system (Linux, format 1 of the system
  // field), no class id, one section at offset 48.
  std::string out;
  put16(out, 0xFFFE);
  put16(out, 0);
  put32(out, 0x00050001);
  out.append(16, '\0');
  put32(out, 1);
  out.append(reinterpret_cast<const char*>(SummaryFormatId), 16);
  put32(out, 48);
  // The section: size, count, (id, offset) pairs, then the values, each
  // padded to four bytes.
  const std::uint32_t count = static_cast<std::uint32_t>(Strings.size() + 1);
  std::string values, index;
  auto add = [&](std::uint32_t id) {
    put32(index, id);
    put32(index, 8 + 8 * count + static_cast<std::uint32_t>(values.size()));
  };
  add(PID_CODEPAGE);
  put32(values, VT_I2);
  put16(values, CodePage);
  put16(values, 0);
  for (const auto& [id, text] : Strings) {
    add(id);
    put32(values, VT_LPSTR);
    put32(values, static_cast<std::uint32_t>(text.size() + 1));
    values += text;
    values += '\0';
    values.resize((values.size() + 3) & ~std::size_t(3), '\0');
  }
  put32(out, static_cast<std::uint32_t>(8 + index.size() + values.size()));
  put32(out, count);
  return out + index + values;
}
