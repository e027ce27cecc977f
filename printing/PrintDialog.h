#pragma once
// The print dialog (a form of ours with the control numbers of the printing
// system's dialog, so that the hook's messages arrive as written) and the
// two-sided printing prompts.
#include <cstdint>
#include <string>

class TDoc;
struct TPrintJob;
struct TTwoSideOptions;

// Runs the print dialog for Doc and stores the choices in Job; false when cancelled.
bool ShowPrintDialog(TDoc& Doc, TPrintJob& Job);
// The reduced print dialog of envelope printing ("Print Envelopes": the
// printer, copies and collation), with its own settings kept for the run;
// false when cancelled.
bool ShowEnvelopePrintDialog(TPrintJob& Job);
// Two-sided printing of a document whose first page is neither US Letter nor
// A4: asks whether the paper in the tray matches; true when the user wants to
// choose the paper (No).
bool CheckPaperSizeForTwoSided(TDoc& Doc);
// While the dialog is open: the collate box follows the pages a side (the main window's timer).
void UpdatePrintDialogControls();
// The turn-over prompt before pass Step (0 or 1) of manual two-sided printing; false when cancelled.
bool ShowTwoSidePrintStep(const std::string& Printer, std::int32_t Sheets, int Step, const TTwoSideOptions& Options);
// The save chooser for the file a job writes (the built-in printer, "Print to
// fi&le"); false when cancelled.
bool ChoosePrintOutputFile(const std::string& Suggested, std::string& File);
// Fills the timer's hook and the file chooser.
void InstallPrintDialog();
