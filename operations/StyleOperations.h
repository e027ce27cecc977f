#pragma once
// The style workers: applying a style to paragraphs (keeping the direct
// formatting the style does not override, link colours and note marks),
// installing a new style sheet, and redefining a style from the selection.
#include <cstdint>

#include "document/model/Formats.h"
#include "document/model/TextPos.h"

class TDoc;
class TCompoundFragment;
class TFormatStyleListInfo;

// Worker of okApplyStyle (and the style-sheet step): with ByIndex 1 the
// formats of style StyleIndex (a given format replaces the style's resolved
// one), with ByIndex 0 only the style index, on the paragraphs of Range or
// of the fragments (the selection when neither is given).
void ApplyStyle(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, std::int32_t StyleIndex,
                std::uint8_t ByIndex, const TCharFormat* CharFormat, const TParFormat* ParFormat);
// Worker of okFormatStyles; takes ownership of Info.
void FormatDocumentStyles(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range,
                          TFormatStyleListInfo* Info);
// Worker of okUpdateStyle: style Style (-1: the style of the selected
// paragraphs) takes the formatting of the selection.
void UpdateStyleFromSelection(TDoc& Doc, std::int32_t Style);

void RegisterStyleWorkers();
