#pragma once
// Printers and print jobs. The printers are the CUPS destinations, listed
// with a time-out, and a built-in "Save as PDF" printer that always exists
// (the default when CUPS has none). The calls keep the shape the program
// expects of a printing system: printer settings (DEVMODE), paper lists in
// tenths of a millimetre, a printer DC that a job's pages are drawn into at a
// nominal 600 dpi, and ResetDC for the paper of the next page.
//
// Linux meanings:
// - Pages are drawn with cairo into a PDF in the private temporary folder.
//   EndDoc creates the CUPS job and sends the file as its one document
//   (format application/pdf, one copy: the program makes its copies itself;
//   "sides" from dmDuplex, "media" from the first page's paper), or, for the
//   built-in printer and printing to a file (DOCINFOW::lpszOutput), moves it
//   onto the chosen file, so that a failed print leaves neither a half file,
//   a clobbered one nor a job in a queue. AbortDoc drops the file; the
//   temporary file is always deleted.
// - A paper size that no named paper matches travels as the PWG name CUPS
//   gives it: no form is ever added to a printer.
// - Minimum margins come from the destination's media (0 for PDF files).
// - The options a user chose among the printer's own (DEVMODE::JobOptions,
//   read with GetPrinterOptions from the destination's information) go with
//   the job as its attributes, over those the program sets.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/gdi/GdiTypes.h"

// The printer that writes PDF files.
extern const char* const BuiltInPdfPrinter;

constexpr int PrinterDpi = 600;

// DEVMODE fields (dmFields bits) and values used here.
constexpr DWORD DM_ORIENTATION = 0x00000001, DM_PAPERSIZE = 0x00000002, DM_PAPERLENGTH = 0x00000004,
                DM_PAPERWIDTH = 0x00000008, DM_COPIES = 0x00000100, DM_DUPLEX = 0x00001000,
                DM_FORMNAME = 0x00010000;
constexpr short DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2;
constexpr short DMDUP_SIMPLEX = 1, DMDUP_VERTICAL = 2, DMDUP_HORIZONTAL = 3;
constexpr short DMPAPER_LETTER = 1, DMPAPER_A4 = 9;

// A printer's settings. Sizes in tenths of a millimetre (portrait: width the
// shorter side); names are UTF-8.
struct DEVMODE {
  std::string dmDeviceName;
  DWORD dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DUPLEX;
  short dmOrientation = DMORIENT_PORTRAIT;
  short dmPaperSize = DMPAPER_A4;  // 0: dmPaperWidth x dmPaperLength
  short dmPaperLength = 2970;
  short dmPaperWidth = 2100;
  short dmCopies = 1;
  short dmDuplex = DMDUP_SIMPLEX;
  std::string dmFormName;
  // The printer's own options chosen for it ("Properties..."): CUPS options
  // (name, value) that go with the job; over those the program sets itself.
  std::vector<std::pair<std::string, std::string>> JobOptions;
};

// The printers by name, the built-in one last; CUPS is asked for at most TimeoutMs.
std::vector<std::string> EnumPrinterNames(int TimeoutMs = 5000);
// The default printer: CUPS's, else the built-in one.
std::string GetDefaultPrinterName();
// The printer writes files, not paper (the built-in one).
bool PrinterWritesFile(const std::string& Printer);

// The printer's default settings; false for an unknown printer.
bool DocumentProperties(const std::string& Printer, DEVMODE& Settings);
// The papers a printer takes: (width, height) in tenths of a millimetre.
std::vector<POINT> GetPrinterPaperSizes(const std::string& Printer);
// The page of Settings in tenths of a millimetre, in its orientation.
void GetSettingsPaper(const DEVMODE& Settings, std::int32_t& Width, std::int32_t& Height);
// The printer's unprintable margins for the paper of Settings (twips: left,
// top, right, bottom, in the paper's orientation); false when it cannot say.
bool GetPrinterMinMargins(const std::string& Printer, const DEVMODE& Settings, RECT& Margins);
// What the print dialog shows of a printer: its status, type, place and comment.
struct TPrinterInfo {
  std::string Status, Type, Where, Comment;
};
bool GetPrinterInfo(const std::string& Printer, TPrinterInfo& Info);
// One of a printer's own job options as its destination describes them
// (media size and source, colour, quality, two-sided printing, ...): the
// option's name and caption, its choices (value, caption) and the printer's
// default value. Options the print dialog decides itself (copies, pages,
// orientation, pages a side) and those with a single choice are left out.
struct TPrinterOption {
  std::string Name, Caption, Default;
  std::vector<std::pair<std::string, std::string>> Choices;
};
// The options of Printer (none for the built-in one); false when the printer
// cannot be reached.
bool GetPrinterOptions(const std::string& Printer, std::vector<TPrinterOption>& Options);
// The printer takes a paper of Width x Height (tenths of a millimetre, either
// orientation): one it lists, or a size in its custom range. The built-in
// printer takes any.
bool PrinterTakesPaper(const std::string& Printer, std::int32_t Width, std::int32_t Height);

// A printer DC for Printer with Settings (its paper, orientation and duplex);
// nullptr for an unknown printer.
HDC CreatePrinterDC(const std::string& Printer, const DEVMODE& Settings);
// New settings for the pages begun from now on; the DC itself is returned.
HDC ResetDC(HDC DC, const DEVMODE& Settings);
// Why the printer DC's last StartDocW or EndDoc failed ("" when it did not).
std::string GetPrintJobError(HDC DC);
