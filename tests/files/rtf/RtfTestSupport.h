#pragma once
// Loading RTF text through the load driver and showing what the reader made.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/LoadDriver.h"
#include "tests/support/RecordingHost.h"

namespace rtftest {

// Records the messages the driver and the reader show; answers Cancel or No.
class TQuietHost : public testsupport::TRecordingHost {
 public:
  TQuietHost() : TRecordingHost(mrNo) { CancelWhenOffered = true; }
};

// Loads RTF from memory into a new hidden document (nil when the load failed).
inline std::unique_ptr<TDoc> Load(const std::string& Rtf, void (*Prepare)(TDoc&) = nullptr) {
  auto doc = std::make_unique<TDoc>(true);
  if (Prepare) Prepare(*doc);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = Rtf.data();
  o.Size = static_cast<std::int32_t>(Rtf.size());
  if (!LoadDocument(*doc, o)) return nullptr;
  return doc;
}

// A paragraph's stream: text bytes as they are, records as <code:value>.
inline std::string Stream(const TPar* Par) {
  std::string out;
  const TMemory& m = Par->Content;
  const auto* data = reinterpret_cast<const std::uint8_t*>(m.Data);
  for (std::int32_t pos = 0; pos < m.Size;) {
    if (data[pos] != 0) {
      out += static_cast<char>(data[pos++]);
      continue;
    }
    if (pos + ContentRecordSize > m.Size) break;
    const TContentRecord r = ReadContentRecord(data, pos);
    out += "<" + std::to_string(r.Code) + ":" + std::to_string(r.GetValue()) + ">";
    pos += ContentRecordSize;
  }
  return out;
}

// The streams of every paragraph of a document.
inline std::vector<std::string> Streams(const TDoc& Doc) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) out.push_back(Stream(Doc.GetPar(i)));
  return out;
}

// The character text of every paragraph.
inline std::vector<std::string> Texts(const TDoc& Doc) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) out.emplace_back(Doc.GetPar(i)->CharText().View());
  return out;
}

// The stream with every formatting record (codes 0-22) left out.
inline std::string Content(const TPar* Par) {
  std::string out;
  const TMemory& m = Par->Content;
  const auto* data = reinterpret_cast<const std::uint8_t*>(m.Data);
  for (std::int32_t pos = 0; pos < m.Size;) {
    if (data[pos] != 0) {
      out += static_cast<char>(data[pos++]);
      continue;
    }
    if (pos + ContentRecordSize > m.Size) break;
    const TContentRecord r = ReadContentRecord(data, pos);
    if (r.Code > ccLastFormat) out += "<" + std::to_string(r.Code) + ":" + std::to_string(r.GetValue()) + ">";
    pos += ContentRecordSize;
  }
  return out;
}

}  // namespace rtftest
