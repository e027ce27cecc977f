#pragma once
// Printing one open document: the print command. It lays the document out
// at printer resolution, runs the print dialog, builds the page list, chooses
// the sheet layout and checks the margins, opens the job on a thread of its
// own while the main window keeps painting, sends the pages along the plan of
// PrintPlan.h, and restores the document and the screen afterwards.
#include <cstdint>
#include <string>

class TDoc;
struct TPrintJob;

// The whole print command for Doc; every outcome is reported to the user.
void PrintDocument(TDoc& Doc);
// Printing from the command line: Printer names the printer ("pt"; no
// dialog), or is empty ("p": the dialog, or with "npd" its choices at once).
void PrintDocumentFromShell(TDoc& Doc, const std::string& Printer);

// The sheet layout and the margin question for the job's pages; false when
// the user cancelled printing. (Exposed for the tests.)
bool CheckPrintMargins(TPrintJob& Job);

// Fills the program's hooks: command 280, command-line printing, the frozen
// screen while printing, and the printer's minimum margins for page painting.
void InstallPrinting();
