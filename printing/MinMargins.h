#pragma once
// The default printer's minimum margins by paper, cached: page painting and
// the page settings dialog ask for them often, and each answer costs a
// question to the printing system. The cache belongs to one default printer
// and is emptied when another becomes the default.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/GdiTypes.h"

struct TPageParams;

class TMinMarginCache {
 public:
  // Asks the printer for the margins of a page (twips); false: it cannot say.
  using TQuery = std::function<bool(const std::string& Printer, std::int32_t Width, std::int32_t Height,
                                    bool Landscape, RECT& Margins)>;
  // The margins of Printer for the page; the query runs once per printer and page.
  RECT Get(const std::string& Printer, std::int32_t Width, std::int32_t Height, bool Landscape, const TQuery& Query);

 private:
  struct TEntry {
    std::int32_t Width, Height;
    bool Landscape;
    RECT Margins;
  };
  std::string CachedPrinterName = "?";
  std::vector<TEntry> Entries;
};

// The smallest of a printer's papers (tenths of a millimetre, width the
// smaller side) that holds W x H within 0.1 mm; NotFound and (W, H) when none does.
POINT FindSmallestPrinterPaper(const std::vector<POINT>& Papers, std::int32_t W, std::int32_t H, bool& NotFound);

// The default printer's minimum margins for a page (ViewServices().PrinterMinMargins).
bool DefaultPrinterMinMargins(const TPageParams& Params, RECT& Margins);
