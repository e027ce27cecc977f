#pragma once
// A stable dump of a document's model, as `qdoc dump` prints it: the format,
// the stories, every paragraph's format fields that differ from the default
// and its content stream in normal form, the styles, lists, sections, fields,
// notes and objects, with the parts asked for beyond them.
#include <string>

class TDoc;

// What the dump shows beyond the model's outline (DumpDocument's Extras).
constexpr unsigned ddRowDefinitions = 1;  // after each row end the values of its row definition
constexpr unsigned ddSettings = 2;        // document properties, default language, note separators, list levels
// What editing changes beyond the text: each field's type, instruction and
// range; each section's layout, page settings, page numbering, header and
// footer links and note settings; each style's formats; each picture's
// parameters and a digest of its data.
constexpr unsigned ddEditState = 4;

// Normalises every paragraph's content first. Extras of true asks for the
// row definitions.
std::string DumpDocument(TDoc& Doc, unsigned Extras = 0);
