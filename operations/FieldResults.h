#pragma once
// Field results: the result each computed field code shows (document
// properties, dates, file name and size, statistics, page numbers, page and
// note references) and the update that writes new results into the text as
// steps of the operation being built: in place when the old and the new
// result are plain ASCII letters and digits of one length, else by replacing
// the result text between the field's marks.
#include <cstdint>
#include <string>

#include "document/model/Field.h"

class TCompoundFragment;
class TDoc;

// The codes whose results the program computes.
const TFieldTypeSet& ComputedFieldCodes();

// The new result of a computed field ("(None)" for an empty one).
std::u16string ComputeFieldResult(TDoc& Doc, TField& Field);

// Updates the code fields of Codes that meet the fragments (or Range).
void UpdateFields(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const TFieldTypeSet& Codes);

// Before printing, previewing and exporting: when the document has fields,
// pagination is completed, every computed field of the fragments (or of
// Range; without either, of the main text and the notes) is updated as one
// undoable step, and pagination is completed again.
void RefreshFields(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range);

// Whether a code field of one of Codes lies wholly in the headers and footers.
bool HeaderFooterHasFieldOf(TDoc& Doc, const TFieldTypeSet& Codes);

// After pagination has finished: when headers or footers show page counts,
// page or style references or statistics (or a header or footer changed),
// the counts are saved and every page is laid out again, so that a footer
// showing the page count shows the final count. LongIdle: the user has been
// idle long enough for documents of 1000 pages and more.
void UpdatePageDependentFields(TDoc& Doc, bool LongIdle = false);

// Installs the worker of kind 42 and that of kind 41, the field insertion
// by code, whose placeholder kind 42 replaces by the result.
void RegisterFieldResultWorkers();
