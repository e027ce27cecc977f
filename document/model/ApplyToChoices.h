#pragma once
// The "Apply to" choices of a document's section dialogs and commands, by
// its selection, caret and sections (the rules are FillApplyToChoices' in
// Section.h; this reads the state they depend on from the document).
#include <cstdint>

class TDoc;
class TStrings;
struct TApplyToState;

// The state the apply-to rules depend on, read from the document.
void GetApplyToState(TDoc& Doc, TApplyToState& State);
// Fills Strings with the choices for Kind (akPageSetup, akColumns, akNotes);
// Default 255 (no preference) becomes the first choice's code.
void FillApplyToChoices(TDoc& Doc, std::int32_t Kind, TStrings& Strings, std::uint8_t& Default);
// The code of each choice in Strings.
std::uint8_t ApplyToChoiceCode(const TStrings& Strings, std::int32_t Index);
// Whether Strings offers the choice Code.
bool OffersApplyToChoice(const TStrings& Strings, std::uint8_t Code);
