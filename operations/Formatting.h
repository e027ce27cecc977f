#pragma once
// The formatting workers: paragraph formats, character formats, tabs and the
// return to the paragraph style, each recorded as formatting steps in the
// operation being built. Most other workers change formatting through
// ApplyParFormat and ApplyCharFormat.
#include <cstdint>

#include "document/model/Formats.h"
#include "document/model/TextPos.h"
#include "operations/StyleOperations.h"

class TDoc;
class TCompoundFragment;

// The tab settings that okTabs applies.
struct TFormatTabsRecord {
  std::int32_t DefaultTab = 720;              // twips
  std::int32_t TabTable = FormatUnset;        // tab table of the paragraphs; unset = leave
  const TCompoundFragment* Fragments = nullptr;  // the paragraphs (nil: the selection)
};

// The edit option that applies a format given without a selection to the
// word around the caret.
constexpr std::int32_t EditFormatWithoutSelection = 0x80;

// Worker of okParFormat: the set fields of Format on the paragraphs of Range
// (when given) or of the fragments. The indent pair keeps the left edge the
// user sees: setting one of the two indents moves only that edge.
void ApplyParFormat(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const TParFormat& Format);
// Worker of okCharFormat: the set fields of Format on the characters of
// Range or of the fragments; with nothing selected, on the word around the
// caret (Format without selection) or on the typing format. Flags bit 0:
// no selection afterwards.
void ApplyCharFormat(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const TCharFormat& Format,
                     std::uint8_t Flags);
// The exclusive pairs of a character format change: double strike-through
// over strike-through, all capitals over small capitals, engrave over emboss
// over shadow and outline.
void ApplyCharFormatExclusions(TCharFormat& Format);
// Worker of okResetFormat: the formatting of each paragraph's style on the
// target, character formatting (Character true) or paragraph formatting.
void ResetFormatToStyle(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, bool Character);
// Worker of okTabs.
void FormatTabs(TDoc& Doc, const TFormatTabsRecord& Record);

void RegisterFormattingWorkers();
