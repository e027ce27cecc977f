#pragma once
// Line layout of a document's paragraphs: the document supplies the zoom
// pair, resolutions, view mode, default tab width and format table; the
// caller keeps the context (one per document) so that the format table's
// index lives as long as the table.
#include <cstdint>

#include "document/layout/LayoutFonts.h"

class TDoc;
class TPar;

// Takes the document's zoom pair (Zoom vertical, Zoom2 horizontal), layout
// and zoomed resolutions, view mode and format table. Leaves the measurer.
void PrepareLayoutContext(TLayoutContext& Context, TDoc& Doc);
// Builds the paragraph's working tabs and lays it out into lines of Width
// layout units from line FromLine on; returns the number of lines.
std::int32_t LayoutDocPar(TLayoutContext& Context, TDoc& Doc, TPar& Par, std::int32_t Width,
                          std::int32_t FromLine = 0);
