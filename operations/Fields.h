#pragma once
// The field routines of the editing workers that the document dispatcher
// calls: the lists of fields at the selection, the index-entry list and the
// index builder.
#include <cstdint>
#include <string>

class TDoc;
class TField;
class TList;

// What these routines need of the options (installed by the shell).
struct TFieldOptions {
  // The index-entries page lists the entries alphabetically (else in document order).
  bool (*IndexEntriesAlphabetical)() = nullptr;
};
TFieldOptions& FieldOptions();

// Fills the document's lists of fields at the selection (TDoc::FieldLists);
// Code is the field code asked for, 255 none.
void CollectFieldsAtSelection(TDoc& Doc, std::uint8_t Code);
// The order of the alphabetical index-entry list: the instructions under the
// user's collation (letter case counts), equal ones by position.
int CompareIndexEntries(const TField& A, const TField& B);
// Brings TDoc::IndexEntries up to date: the index-entry fields in document
// order, or sorted when the option asks for it; once per change.
void UpdateIndexEntryList(TDoc& Doc);
// Builds the index at the selection from the index-entry fields.
void BuildIndex(TDoc& Doc, const std::u16string& Instruction, TList& Entries);

// Connects these routines to the dispatcher, with the bookmark and field
// workers (Bookmarks.h): the start-up code calls this once.
void InstallFieldWorkers();
