#pragma once
// The printer's own options ("&Properties..." in the print dialogs): a list
// for each option its destination offers (paper size and source, colour,
// quality, two-sided printing, ...). The choices that differ from the
// printer's defaults go with the job; the print dialogs keep them per
// printer for the run of the program.
#include <string>
#include <utility>
#include <vector>

struct TPrinterOption;

using TJobOptions = std::vector<std::pair<std::string, std::string>>;

// The choices of Offered with Chosen selected (the defaults where Chosen
// names none); on OK Chosen holds those that differ from the defaults.
// False when cancelled.
bool ShowPrinterOptionsDialog(const std::string& Printer, const std::vector<TPrinterOption>& Offered,
                              TJobOptions& Chosen);
// The dialog for Printer, its options read from the printer; a printer that
// cannot say gets an error message naming it. False when cancelled or failed.
bool EditPrinterOptions(const std::string& Printer, TJobOptions& Chosen);
