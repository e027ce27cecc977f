#pragma once
// The field routines of the editing workers that the document dispatcher
// calls: the lists of fields at the selection, the index-entry list and the
// index builder. Until the field workers are written, each fails with
// EOperationUnavailable and changes nothing.
#include <cstdint>
#include <string>

class TDoc;
class TList;

// Fills the document's lists of fields at the selection (TDoc::FieldLists);
// Code is the field code asked for, 255 none.
void CollectFieldsAtSelection(TDoc& Doc, std::uint8_t Code);
// Brings TDoc::IndexEntries up to date.
void UpdateIndexEntryList(TDoc& Doc);
// Builds the index at the selection from the index-entry fields.
void BuildIndex(TDoc& Doc, const std::u16string& Instruction, TList& Entries);

// Connects these routines to the dispatcher: the start-up code calls this once.
void InstallFieldWorkers();
