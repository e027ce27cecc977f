#pragma once
// Footnotes and endnotes as operations: turning footnotes into endnotes and
// endnotes into footnotes (their paragraphs move to the other story and take
// its note style).
class TDoc;
class TList;

// Kind 61: each note text of Notes goes to the other note story, restyled
// "Footnote Text" or "Endnote Text"; the stories are then put back in the
// order of their references and the caret goes to the first note.
void ConvertNotes(TDoc& Doc, const TList& Notes);

// Puts the note texts of both note stories in the order of their
// references, as steps of the open operation (nothing while
// mfNoNoteReordering is set).
void ReorderNotes(TDoc& Doc);

// Installs the worker of kind 61 and the note reordering that edits run.
void RegisterNoteWorkers();
