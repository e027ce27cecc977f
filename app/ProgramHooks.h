#pragma once
// Everything the program fills before its start-up body runs: the hooks of
// the panels, the proofing tools, the dialogs, printing and envelopes, which
// lie above the shell and so are installed from here. The program's entry
// calls it; tests that check the program's own wiring call it too.
void InstallProgram();
