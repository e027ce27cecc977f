#pragma once
// Changing a list's definition as one reversible step: what the formatting
// workers need of the list operations.
class TDoc;
class TAutoList;

// List takes the levels of NewDefinition (owned by the step from here on);
// the step keeps List's old levels for undo.
void ChangeListDefinition(TDoc& Doc, TAutoList* List, TAutoList* NewDefinition);
