#pragma once
// Loading documents of the other formats through the load driver in the
// format-reader tests, and showing what the readers made.
#include <memory>
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "platform/nls/CodePages.h"
#include "tests/support/RecordingHost.h"

namespace docformatstest {

// Records the messages shown; answers Cancel or No.
class TQuietHost : public testsupport::TRecordingHost {
 public:
  TQuietHost() : TRecordingHost(mrNo) { CancelWhenOffered = true; }
};

// Installs a quiet host and the readers for the life of a test.
struct TQuietScope {
  TQuietHost Host;
  TQuietScope() {
    RegisterDocumentFormats();
    SetMessageBoxHost(&Host);
  }
  ~TQuietScope() { SetMessageBoxHost(nullptr); }
};

// Loads bytes from memory into a new hidden document; Ok tells whether the
// driver reported success (the document is returned either way).
inline std::unique_ptr<TDoc> LoadBytes(const std::string& Bytes, std::int32_t Format, bool* Ok = nullptr) {
  auto doc = std::make_unique<TDoc>(true);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = Format;
  o.Data = Bytes.data();
  o.Size = static_cast<std::int32_t>(Bytes.size());
  const bool ok = LoadDocument(*doc, o);
  if (Ok) *Ok = ok;
  return doc;
}

// Loads a file (format detected) into a new hidden document.
inline std::unique_ptr<TDoc> LoadFile(const std::string& FileName, bool* Ok = nullptr) {
  auto doc = std::make_unique<TDoc>(true);
  TDocOpeningOptions o;
  o.FileName = FileName;
  // Tests running at the same time open the same fixtures: a file another
  // test holds open is read from a working copy instead of refusing it.
  const std::int32_t flags = FileServices().OpenFlags;
  FileServices().OpenFlags |= ofNoInUseQuestion;
  const bool ok = LoadDocument(*doc, o);
  FileServices().OpenFlags = flags;
  if (Ok) *Ok = ok;
  return doc;
}

// A paragraph's text as UTF-8, special characters as <n>, records that take
// no character left out.
inline std::string ParText(TPar* Par) {
  const std::u16string wide = Par->GetWideText();
  std::string out;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t ch = wide[i];
    const auto b = static_cast<std::uint8_t>(Par->CharText().Data[i]);
    if (b < 32 && b != ctWideChar) {
      out += "<" + std::to_string(b) + ">";
      continue;
    }
    out += WideToUtf8(std::u16string_view(&wide[i], 1));
    (void)ch;
  }
  return out;
}

// The texts of a story's paragraphs (story 0 main text ... 3 headers and footers).
inline std::vector<std::string> StoryTexts(TDoc& Doc, std::int32_t Story = 0) {
  std::vector<std::string> out;
  if (Doc.StoryParCounts[Story] == 0) return out;
  for (std::int32_t i = Doc.GetStoryFirstPar(Story); i <= Doc.GetStoryLastPar(Story); ++i)
    out.push_back(ParText(Doc.GetPar(i)));
  return out;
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

// The character format in force at a paragraph offset.
inline TCharFormat FormatAt(TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  TCharFormat f{};
  Doc.GetRawCharFormatAt(Par, Offset, f);
  return f;
}

}  // namespace docformatstest
