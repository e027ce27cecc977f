#pragma once
// The state of the print job in progress (one at a time) and what the print
// dialog hands to it. The dialog (PrintDialog.h) fills the choices; DocPrint
// prints with them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/printing/Printers.h"
#include "printing/PageRanges.h"
#include "printing/SheetLayout.h"
#include "printing/TwoSideOptions.h"

class TDoc;

// The range choice of the dialog.
enum class TRangeChoice : std::uint8_t { AllPages, CurrentPage, Selection, Pages };

struct TPrintJob {
  // Chosen in the dialog.
  std::string PrinterName;
  DEVMODE Settings;
  bool PrintToFile = false;
  std::string OutputFile;  // the file of the built-in printer or of printing to a file
  TRangeChoice Range = TRangeChoice::AllPages;
  std::vector<TPageRange> PageRanges;  // pairs of 0-based pages; empty: all but attached envelopes
  std::uint8_t PageFilter = pfAllPages;
  bool ReversePageOrder = false;
  bool PrintBooklets = false;
  bool SavedTwoSided = false;
  bool SavedTwoSidedRestore = false;  // print-to mode cleared two-sided printing for the job
  bool SavedCollate = false;
  bool CollateSaved = false;  // several pages shared a side: Flags' collate bit is put back
  TTwoSideOptions TwoSideOptions;
  TDuplexInfo DuplexInfo;
  std::int32_t PagesPerSheetItem = 0;
  std::int32_t PaperSizeItem = 0;  // 0 the document's page size, else 1 + index into PaperSizes
  std::int32_t TypedCopies = 1;
  std::int32_t Copies = 1;
  bool Collated = true;
  std::int32_t EnvelopePageCount = 0;

  // While printing.
  TDoc* Doc = nullptr;
  TDoc* PrintedDoc = nullptr;
  HDC DC = nullptr;
  std::vector<std::int32_t> PageList;
  std::int32_t PagesPerSheet = 1;
  TSheetLayout Layout;
  bool AllPagesLandscape = false;
  double ExtraScale = 1.0;
  struct TPaper {
    std::int32_t Width = -1, Height = -1;  // twips
    bool Landscape = false;
  } LastPaper, LastPageFormat;
  RECT MinMargins{0, 0, 0, 0};  // twips
  std::vector<POINT> PrinterPapers;  // the printer's papers (tenths of a millimetre), read when first needed
  bool PapersRead = false;
  RECT SheetArea{0, 0, 0, 0};   // device pixels
  double CellScale = 1.0;       // the page's scale into its cell (without ExtraScale)
  std::int32_t CellCount = 0;
  bool CutLinesWanted = false;
  bool JobStarted = false, SideStarted = false;
  bool Failed = false;  // a job did not start or did not end well: nothing more is sent
  bool Cancelled = false;  // the user ended the print command (the file chooser, Escape)
  std::int32_t SavedZoom = 100;
  std::unique_ptr<TBitmap> MainWindowSnapshot;
};

// The job in progress (nullptr between prints).
TPrintJob* CurrentPrintJob();
// The screen is frozen while a job prints (document windows paint the snapshot).
bool IsPrinting();
// Another printing path (envelopes) makes its job the one in progress, and nullptr at its end.
void SetCurrentPrintJob(TPrintJob* Job);
// The main window's picture that document windows paint while the job prints.
void TakeMainWindowSnapshot(TPrintJob& Job);

// What printing asks of the program around it; tests replace the questions.
struct TPrintHooks {
  // The print dialog on Job (Doc's choices); false when cancelled.
  std::function<bool(TDoc& Doc, TPrintJob& Job)> ShowPrintDialog;
  // The file for the built-in printer or "Print to fi&le"; false when cancelled.
  std::function<bool(const std::string& Suggested, std::string& File)> ChooseOutputFile;
  // The turn-over prompt before pass Step (0 or 1); false when cancelled.
  std::function<bool(const std::string& Printer, std::int32_t Sheets, int Step, const TTwoSideOptions& Options)>
      ShowTwoSidePrintStep;
  // The printer's minimum margins for its settings (twips); unset: the printer layer's.
  std::function<bool(const std::string& Printer, const DEVMODE& Settings, RECT& Margins)> PrinterMinMargins;
  // The two-sided options wizard; unset: the program's.
  std::function<bool(TTwoSideOptions& Options, const std::string& Printer)> ShowTwoSidePrnOptions;
  // Called after every sheet cell (or envelope) printed (tests abort here).
  std::function<void(std::int32_t CellCount)> CellPrinted;
};
TPrintHooks& PrintHooks();
