#pragma once
// Range deletion: the one deletion primitive of the editor. Around the
// removal of characters it keeps the document consistent: the last mark of a
// story stays unless asked for, tables stay whole (whole cells are emptied),
// a paragraph never joins a following table, the headers and footers of a
// vanishing section go to the one that survives, the texts of deleted note
// references go with them and a joined paragraph takes the first one's format.
#include <cstdint>
#include <vector>

#include "document/model/TextPos.h"

class TDoc;
class TCompoundFragment;
class TField;

// Deletion flags.
constexpr std::uint32_t dfKeepObjectsOwned = 0x0004;     // the deleted objects live on elsewhere
constexpr std::uint32_t dfNoFormatJoin = 0x0008;         // the joined paragraph keeps its own format
constexpr std::uint32_t dfInternal = 0x0010;             // no note, header or footer texts, no section settings
constexpr std::uint32_t dfSmartSpacing = 0x0020;         // adjust the spaces at the deletion point
constexpr std::uint32_t dfSmartSpacingWholeWords = 0x0040;  // smart spacing for fragments of whole words only
constexpr std::uint32_t dfMayTakeFinalMark = 0x0080;     // whole paragraphs may take the main text's last mark
constexpr std::uint32_t dfEndAsGiven = 0x0100;           // no correction of an end after a paragraph mark
constexpr std::uint32_t dfJoinListFormat = 0x0400;       // a list item deleted from its start gives its format too
constexpr std::uint32_t dfNoSectionCarry = 0x1000;       // no header and footer transfer, no first-section carry-over

// Deletes the fragments (last first; Start and End ignored), or else the
// range Start..End, inside the open operation. An end at a paragraph's length
// lies after its mark. The caret ends where the deletion started.
void DeleteText(TDoc& Doc, const TCompoundFragment* Fragments, const TTextPos& Start, const TTextPos& End,
                std::uint32_t Flags);
// The step back from a story's last mark that a replacement of Start..End
// makes (End after the mark of the caret story's last paragraph), kept unless
// ifMayTakeFinalMark allows the mark to go.
void StepBackFromFinalMark(TDoc& Doc, const TTextPos& Start, TTextPos& End, std::uint32_t Flags);
// Removes a range as one step of the open operation, without any of the
// rules above. An end at (paragraph count, 0) removes whole paragraphs at the
// end of the document (from offset 0).
void DeleteRange(TDoc& Doc, const TFragment& Range, std::uint32_t Flags);
// The note references lying wholly inside Start..End (main text only).
std::vector<TField*> NoteReferencesIn(TDoc& Doc, const TTextPos& Start, const TTextPos& End);
// Removes the note texts of references that a range removal took away, as
// steps of the open operation; the caret stays where it is.
void DeleteNoteTexts(TDoc& Doc, const std::vector<TField*>& References);
