#pragma once
// The save driver: the one exit through which a document, or a range of it,
// leaves the model, into the document's file or appended to a TMemory, and
// the output services its writers write through.
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/Memory.h"
#include "document/model/TextPos.h"
#include "files/DocFormats.h"

class TDoc;
class TContainerWriter;

constexpr std::int32_t soCopy = 0x01;
constexpr std::int32_t soOneLine = 0x02;
constexpr std::int32_t soHtml = 0x04;
constexpr std::int32_t soUnicode = 0x08;
constexpr std::int32_t soNoRowEndPar = 0x10;
constexpr std::int32_t soNoRowEnd = 0x20;
constexpr std::int32_t soFieldsAsText = 0x40;

struct TDocSavingOptions {
  std::uint8_t ToMemory = 0;
  TFragment Range{};
  TDocFormat Format = dfRtf;
  TMemory* Target = nullptr;
  std::string DocumentName;
  std::int32_t Flags = 0;
  // Set by the caller while a selection is copied into the clipboard history
  // or for a drag and drop: no progress is shown, and a table row the range
  // cuts is not followed by a paragraph end.
  bool CopyingSelection = false;
  // Set by the caller while a selection is saved as a file (Save Selection As,
  // the clip library): no first-section properties, and the body ends with a
  // paragraph end unless its last paragraph is in a table.
  bool SavingSelection = false;
  // While either is set, the table-selection kind of the selection: 0 cells,
  // 1 columns, 2 rows, 3 whole table, 255 when it is not made of whole cells.
  std::uint8_t TableSelectionKind = 255;
};

// The output buffer's least size.
constexpr std::int32_t OutputBufferSize = 65536;

struct TSaveContext {
  TDoc* Doc = nullptr;
  TDocSavingOptions Options;
  bool HasFootnotes = false;
  bool HasEndnotes = false;
  std::vector<std::int32_t> Colours;
  bool HasFarEastFont = false;
  std::int64_t BytesWritten = 0;
  std::int32_t Pending = 0;
  std::int32_t ParsWritten = 0;
  bool ShowProgress = false;
  // File saves write a new file beside the document's and rename it over
  // the old one when everything was written.
  int OutHandle = -1;
  std::string OutName;
  // An encrypted document's file: what is flushed goes through the container.
  TContainerWriter* Encryptor = nullptr;
  // The used lists in writing order (their number is the index plus 1).
  TList UsedLists;
  // The fonts in use, by font-manager number.
  std::vector<bool> UsedFonts;
};

// Writes the range of the options; 0 when written, any other value when it
// failed (2 after an exception or a cancelled write error). A failed file
// save leaves the document's file as it was.
std::int32_t SaveDocument(TDoc& Doc, const TDocSavingOptions& Options);

// Thrown by FlushOutput when the user cancelled a write error.
struct ESaveAborted {};

// Output services for the writers.
void WriteBytes(TSaveContext& Context, const void* Data, std::int32_t Count);
void WriteByte(TSaveContext& Context, std::uint8_t Byte);
void WriteWord(TSaveContext& Context, std::uint16_t Word);
void ReserveOutput(TSaveContext& Context, std::int32_t Count);
void FlushOutput(TSaveContext& Context);
void UpdateWriterProgress(TSaveContext& Context);
std::uint32_t FontCodePage(std::int32_t Font);
// Collects the used fonts, colours and lists for the writers' tables.
void CollectUsedResources(TSaveContext& Context);

// The writer of a format. Plain text is built in; the other formats plug in
// their writers as they come. A format without one fails with a message.
using TDocWriter = std::int32_t (*)(TSaveContext& Context);
void SetDocWriter(TDocFormat Format, TDocWriter Writer);
TDocWriter GetDocWriter(TDocFormat Format);

// Test hook: when set, called before every write to a file with the bytes
// about to be written; returning false makes that write fail.
extern bool (*SaveWriteHook)(std::int64_t Offset, std::int32_t Count);

class TField;
// The range starts outside tables, or reaches or passes the end of the cell
// in which it starts.
bool RangeLeavesCell(const TDoc& Doc, const TFragment& Range);
// The field starts and ends in one paragraph whose text is one character long.
bool FieldInEmptyParagraph(const TDoc& Doc, const TField* Field);
// Table rows whose cells have no boundaries get them spread evenly over the
// text width of the first section.
void SpreadUnsetCellBoundaries(TDoc& Doc);
// The file lies in the clip-library folder or below it (canonical paths
// compared component by component).
bool IsInClipLibrary(const std::string& FileName);
