#pragma once
// The formatting workers: paragraph formats, character formats and tabs,
// each recorded as formatting steps in the operation being built.
#include <cstdint>

#include "document/model/Formats.h"
#include "document/model/TextPos.h"

class TDoc;
class TCompoundFragment;

// The tab settings that okTabs applies.
struct TFormatTabsRecord {
  std::int32_t DefaultTab = 720;              // twips
  std::int32_t TabTable = FormatUnset;        // tab table of the paragraphs; unset = leave
  const TCompoundFragment* Fragments = nullptr;  // the paragraphs (nil: the selection)
};

// Worker of okParFormat: the set fields of Format on the paragraphs of Range
// (when given) or of the fragments.
void ApplyParFormat(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const TParFormat& Format);
// Worker of okCharFormat: the set fields of Format on the characters of
// Range or of the fragments; with nothing selected, on the typing format.
void ApplyCharFormat(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const TCharFormat& Format,
                     std::uint8_t Flags);
// Worker of okApplyStyle (and the style-sheet step): with ByIndex 1 the
// formats of style StyleIndex (a given format replaces the style's resolved
// one), with ByIndex 0 only the style index, on the paragraphs of Range or
// of the fragments.
void ApplyStyle(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, std::int32_t StyleIndex,
                std::uint8_t ByIndex, const TCharFormat* CharFormat, const TParFormat* ParFormat);
// Worker of okTabs.
void FormatTabs(TDoc& Doc, const TFormatTabsRecord& Record);

void RegisterFormattingWorkers();
