#pragma once
// Formatting by steps: one character field up or down (font size, spacing,
// raised position), paragraph indents, spacing and list levels, and
// shrinking the page count by half a point at a time.
#include <cstdint>

#include "document/model/Formats.h"
#include "document/model/TextPos.h"

class TDoc;
class TCompoundFragment;
class TAutoList;

// Modes of StepParagraphFormat.
constexpr std::uint8_t spfLeftIndent = 0, spfFirstLineOutdent = 1, spfLessSpaceBefore = 2, spfMoreSpaceBefore = 3,
                       spfLessSpaceAfter = 4, spfMoreSpaceAfter = 5, spfPromote = 6, spfDemote = 7;

// The new value of a character field stepped from Value: for the size
// (field 1) +-2000 is the next listed size and 2000 + P a percentage P; the
// spacing is first rounded to even twips. Clamped to the field's range.
std::int32_t SteppedCharValue(int Field, std::int32_t Value, std::int32_t Step);

// Worker of okCharFormatStep: Field (size, spacing or raised position)
// stepped over the selection, each differently formatted stretch by itself.
void StepCharFormatField(TDoc& Doc, int Field, std::int32_t Step);
// Worker of okParFormatStep.
void StepParagraphFormat(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, std::uint8_t Mode,
                         std::int32_t Step);
// The format brush's character half (the paragraph half and the picked
// style are ParFormatClipboard's); unset fields are not applied.
TCharFormat& BrushCharFormat();

// Picking up with the format brush, table half: when the selection is made
// of whole table cells, their formats go into ParFormatClipboard (one row
// record per row met, its selected cells in order) with what the selection
// covers (cells, columns, rows or the whole table); otherwise none.
void PickFormatBrushCells(TDoc& Doc);
// Worker of okFormatBrush: the picked formats (ParFormatClipboard and
// BrushCharFormat) on the selection, or the picked style on the selection
// or the caret's paragraph.
void ApplyFormatBrush(TDoc& Doc);
// Worker of okShrinkPageCount: true when the page count went down.
bool ShrinkPageCount(TDoc& Doc);

// The first multi-level list of the built-in gallery whose levels are all
// bullets (Bullets) or all numbered, as a new definition the caller owns;
// nil when the gallery cannot be read or has none.
TAutoList* LoadGalleryList(bool Bullets);

void RegisterFormattingStepWorkers();
