#pragma once
// The section workers: section formats, break kinds, "Same as Previous" for
// the header or footer being edited, one section taking another's settings,
// document properties and note separators, with the two services that
// replace a section's header/footer links and format note references.
#include <array>
#include <cstdint>

#include "document/model/Formats.h"
#include "document/model/Section.h"

class TDoc;
class TField;
struct TDocProps;

// Worker of okFormatSections: the set parts of Format on the sections of Range.
void FormatSections(TDoc& Doc, const TFragment& Range, const TSectFormat& Format);
// Worker of okSectionBreak: the break that ends paragraph Par becomes Kind.
void ChangeSectionBreak(TDoc& Doc, std::int32_t Par, std::uint8_t Kind);
// Worker of okSameAsPrevious, for the header or footer being edited: a
// section with its own one in that place takes it from the section before
// (its text goes), else it gets its own copy of the one shown.
void ToggleSameAsPrevious(TDoc& Doc);
// Worker of okMergeSections: Target takes Source's settings, and the break
// between them gives way to a paragraph mark.
void AssignSectionFormat(TDoc& Doc, TSection* Target, TSection* Source);
// Worker of okDocProps.
void ChangeDocProps(TDoc& Doc, const TDocProps& Props);
// Worker of okNoteSeparator: bit 0 footnote separators, bit 1 endnote separators.
void SetNoteSeparators(TDoc& Doc, std::uint8_t Value);
// A new header or footer (not yet linked to a section) holding a copy of
// Area, the text of another one with its fields, pictures and lists, appended
// to the header and footer story inside the open operation; nil when the
// text could not be copied.
TField* InsertHeaderFooterCopy(TDoc& Doc, const TFragment& Area);
// Replaces a section's six header/footer links (nil: taken from the section before).
void SetSectionHeaders(TDoc& Doc, TSection* Section, const std::array<TField*, HeaderFooterCount>& Links);
// Whether a section of the document links the header or footer story (a
// story may be linked from several sections, as some files' readers give it).
bool SectionLinksHeaderFooter(const TDoc& Doc, const TField* Area);
// New note settings for the sections of Range, and new reference formats
// given to the note references and note number marks of each kind whose
// format changes.
void FormatNotes(TDoc& Doc, const TNoteSettings& Footnotes, const TNoteSettings& Endnotes,
                 const TCharFormat& FootnoteRefFormat, const TCharFormat& EndnoteRefFormat, const TFragment& Range);

void RegisterSectionWorkers();
