#pragma once
// Smart spacing at the edges of an edit: after a paste, a drop or a cut the
// spaces there are put right, a missing space between two words added and
// surplus spaces removed. The insertion and deletion primitives call
// AdjustSpacesAt through EditingServices when their smart-spacing flag is set.
#include <cstdint>

#include "core/text/ProofingHooks.h"
#include "document/model/TextPos.h"
#include "operations/EditingServices.h"

class TDoc;

// Spacing classes of a character next to an edit point.
enum TSpacingClass : std::uint8_t { scSpace = 0, scLeftSeparator = 1, scRightSeparator = 2, scWord = 3 };

// Classes[0]: the class of the character before the position; [1]: of the
// character at it; [2]: the character at it is a left separator; [3]: the
// position is the paragraph's end or the character at it a right separator;
// [4]: neither of the last two. Options nil: those of the language there.
void ClassifySpacingAt(TDoc& Doc, std::int32_t Par, std::int32_t Offset, std::uint8_t Classes[5],
                       const TAutocorrectLangOptions* Options = nullptr);
// Adds one space at Pos between two words, or removes the spaces left over
// around it, as steps of the open operation.
TSpacesAdjusted AdjustSpacesAt(TDoc& Doc, const TTextPos& Pos);
// A field's start or end mark stands directly before the character at Pos.
bool IsFieldMarkAt(const TDoc& Doc, const TTextPos& Pos);

// Installs AdjustSpacesAt in EditingServices.
void InstallSmartSpacing();
