#pragma once
// Footnotes and endnotes as operations: inserting a note (its reference mark
// in the text and its paragraph in the note story), turning footnotes into
// endnotes and endnotes into footnotes (their paragraphs move to the other
// story and take its note style).
#include <cstdint>
#include <string>

class TDoc;
class TList;

// What the notes dialog chose for a new note.
struct TInsertNote_Options {
  std::u16string CustomMark;  // empty: numbered automatically
  std::string SymbolFont;     // the font of a custom mark chosen as a symbol, empty none
  std::int32_t Language = 0;  // gives the character set of that font
  std::uint8_t Story = 1;     // 1 footnote, 2 endnote
};

// Kind 60: replaces the first selected fragment (or stands at the caret) by
// the reference mark of a new note, adds the note's paragraph to its story
// in the order of the references and puts the caret after the note's mark.
void InsertNote(TDoc& Doc, const TInsertNote_Options& Options);

// Kind 61: each note text of Notes goes to the other note story, restyled
// "Footnote Text" or "Endnote Text"; the stories are then put back in the
// order of their references and the caret goes to the first note.
void ConvertNotes(TDoc& Doc, const TList& Notes);

// Puts the note texts of both note stories in the order of their
// references, as steps of the open operation (nothing while
// mfNoNoteReordering is set).
void ReorderNotes(TDoc& Doc);

// Installs the workers of kinds 60 and 61 and the note reordering that edits run.
void RegisterNoteWorkers();
