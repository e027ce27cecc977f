#pragma once
// Changing a list's definition and adding a new one, each as one reversible
// step: what the formatting workers need of the list operations.
class TDoc;
class TAutoList;

// List takes the levels of NewDefinition (owned by the step from here on);
// the step keeps List's old levels for undo.
void ChangeListDefinition(TDoc& Doc, TAutoList* List, TAutoList* NewDefinition);
// Adds List (a new definition, owned by the document from here on) to the
// document's lists; undo takes it out again.
void AddListDefinition(TDoc& Doc, TAutoList* List);
