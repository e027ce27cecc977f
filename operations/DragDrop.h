#pragma once
// Text dragged with the mouse and dropped in the same document: the dragged
// ranges are written as RTF into memory and pasted at the drop point; a move
// removes them first, keeping the drop point with a marker bookmark.
#include <cstdint>

#include "document/model/TextPos.h"

class TDoc;
class TCompoundFragment;

// DragDropPaste flags: select the dropped text; write fields as plain text; move.
constexpr std::uint32_t ddSelectDropped = 0x0002;
constexpr std::uint32_t ddFieldsAsText = 0x0200;
constexpr std::uint32_t ddMove = 0x2000;

// Worker of okDropContent: the dragged text is Fragments, or Start..End
// without them; Target is the drop point. The remaining flags are deletion
// flags of the move. A move onto a point inside the dragged text does nothing.
void DragDropPaste(TDoc& Doc, const TCompoundFragment* Fragments, const TTextPos& Start, const TTextPos& End,
                   const TTextPos& Target, std::uint32_t Flags);

void RegisterDragDropWorker();
