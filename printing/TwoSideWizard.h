#pragma once
// The two-sided printing options wizard (per printer) and the checks of the
// print dialog's OK that ask for it.
#include <string>

#include "printing/TwoSideOptions.h"

// Runs the wizard for Printer on Options; true on OK (the bytes are taken over only then).
bool ShowTwoSidePrnOptions(TTwoSideOptions& Options, const std::string& Printer);
// The wizard for Printer's stored options; on OK the printer moves to the top of Info.
bool EditPrinterTwoSideOptions(const std::string& Printer, TDuplexInfo& Info);
// The print dialog's OK with two-sided printing on: an unknown printer is
// announced and asked about first; false when the wizard was cancelled.
// Job receives the printer's options (zeros when two-sided printing is off).
bool CheckPrinterTwoSideOptions(const std::string& Printer, bool TwoSided, TDuplexInfo& Info, TTwoSideOptions& Job);
