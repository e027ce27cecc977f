#pragma once
// Connects the document model's editing services (a paragraph mark typed, a
// paragraph format applied) to the editing operations: the start-up code
// calls this once.
void InstallModelEditingServices();
