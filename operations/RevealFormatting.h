#pragma once
// Revealed formatting: takes fragments of a document apart into every
// character and paragraph format value and special character they hold, with
// the places where each applies, plus the tables they touch, the fields in
// them and the references among those whose bookmark is missing. The results
// go to Doc.Reveal (document/model/RevealedFormatting.h); the document does
// not change.
//
// Consecutive places of one value make one fragment: a value running on from
// one paragraph into the next, or through the cells of a table row (over its
// row end), is a single fragment, so a uniformly formatted story gives one
// fragment per value.
#include <cstdint>

class TDoc;
class TCompoundFragment;

// Builds Doc.Reveal for Fragments and remembers them in Doc.RevealSelection;
// nothing happens when they are the fragments it was built for. Reads the
// reveal bits of Options.Internal.Flags (InternalRevealRunFormat,
// InternalRevealStyleRelative).
void RevealFormatting(TDoc& Doc, const TCompoundFragment& Fragments);

// The font number revealed for Font: the lowest one with the same face.
std::int32_t RevealedFontNumber(std::int32_t Font);
