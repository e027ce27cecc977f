#pragma once
// The list operation kinds and the list queries of paste, the side pane and
// the list commands. RegisterListWorkers installs the workers and the list
// numbering.

// Installs the list workers and RenumberLists as the document's renumbering.
void RegisterListWorkers();
