#pragma once
// A stable dump of a document's model, as `qdoc dump` prints it: the format,
// the stories, every paragraph's format fields that differ from the default
// and its content stream in normal form, the styles, lists, sections, fields,
// notes and objects.
#include <string>

class TDoc;

// Normalises every paragraph's content first. With RowDefinitions, each row
// end is followed by its row's values that differ from a new row's.
std::string DumpDocument(TDoc& Doc, bool RowDefinitions = false);
