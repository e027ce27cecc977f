#pragma once
// Bookmarks, index-entry fields and plain field commands: the names the
// program makes for bookmarks, adding bookmarks, inserting and marking index
// entries, editing a field's instruction and inserting a prepared field.
// Each change is a mark step of the operation being built.
#include <cstdint>
#include <string>

#include "document/model/TextPos.h"

class TDoc;
class TField;
class TWideStringList;

// A bookmark name made from the text of Range (or, for an empty range, of
// the sentence at the caret): 8-bit, at most 40 characters, separators and
// quotes as "_", never starting with a digit, and free in the document.
void MakeBookmarkName(TDoc& Doc, const TFragment& Range, std::string& Name);

// A bookmark around each selected fragment (or at the caret): the first takes
// Name, the others Name_2, Name_3 ... as far as those are free. Returns the last.
TField* AddBookmark(TDoc& Doc, const std::string& Name);
// An empty index entry of that instruction at the start of each selected
// fragment (or at the caret).
void InsertIndexEntry(TDoc& Doc, const std::u16string& Instruction);
// For each text, an index entry of the matching instruction at the first
// whole-word occurrence in each paragraph of the main text and the notes,
// unless one of that instruction stands there already or the place lies
// inside an index or a table of contents.
void MarkIndexEntries(TDoc& Doc, const TWideStringList& Texts, const TWideStringList& Instructions);
// Inserts both marks of a field around Range with the given slots (where
// each goes among the marks already at its offset). The end of an empty
// field follows its own start whatever its slot says: a slot before the
// start would put the end mark in front of it.
void InsertFieldWithSlots(TDoc& Doc, TField* Field, const TFragment& Range, std::int32_t StartSlot,
                          std::int32_t EndSlot);
// Gives a field a new instruction.
void EditField(TDoc& Doc, TField* Field, const std::u16string& Instruction);
// Inserts a prepared field as an empty field at the caret, inside the marks
// already there.
void InsertFieldObject(TDoc& Doc, TField* Field);

// A field of Code (instruction: its word and Switches) around a placeholder
// typed at the caret or over the selection; the caret goes after it. The
// dispatcher then updates it, so the placeholder becomes its result.
TField* InsertFieldOfCode(TDoc& Doc, std::uint8_t Code, const std::u16string& Switches);

// Installs the workers of kinds 29, 31, 32, 33 and 40 (kind 41 comes with
// kind 42, which gives its placeholder the result: FieldResults.h).
void RegisterBookmarkWorkers();
