#pragma once
// Whether endnotes are gathered at the end of a section: the section switch
// that the page settings set for the sections they apply to, changed as one
// reversible step of the running operation.
#include <cstdint>

#include "document/model/TextPos.h"

class TDoc;

// Sets NoEndnotesHere (1: this section's endnotes go on to the next one) on
// every section that Range touches; a step only when one of them changes.
// True when something changed.
bool SetSectionsNoEndnotes(TDoc& Doc, const TFragment& Range, std::uint8_t Value);
