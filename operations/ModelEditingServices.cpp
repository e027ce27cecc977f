// The document model's editing services, filled from the editing operations.
#include "operations/ModelEditingServices.h"

#include "core/containers/Memory.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"

// Both hooks only translate arguments: a paragraph mark becomes a one-byte plain text holding 13,
// inserted at the given position, and a paragraph format is applied to the one range passed in.
void InstallModelEditingServices() {
  DocServices().InsertParagraphMark = [](TDoc& Doc, const TTextPos& Pos) {
    TMemory mark;
    mark.AppendByte(13);
    InsertPlainText(Doc, mark, Pos, 0);
  };
  DocServices().ApplyParFormat = [](TDoc& Doc, const TFragment& Range, const TParFormat& Format) {
    ApplyParFormat(Doc, nullptr, &Range, Format);
  };
}
