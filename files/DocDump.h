#pragma once
// A stable dump of a document's model, as `qdoc dump` prints it: the format,
// the stories, every paragraph's format fields that differ from the default
// and its content stream in normal form, the styles, lists, sections, fields,
// notes and objects; with RowDefinitions, after each row end also the values
// of its row definition.
#include <string>

class TDoc;

// Normalises every paragraph's content first.
std::string DumpDocument(TDoc& Doc, bool RowDefinitions = false);
