// The minimum-margin cache of the default printer and the smallest paper of a printer.
#include "printing/MinMargins.h"

#include <algorithm>

#include "core/text/Units.h"
#include "document/model/Section.h"
#include "platform/printing/Printers.h"

// Answers which margins the default printer needs on a given page, asking the printing system only
// when the answer is not yet cached. DefaultPrinterMinMargins names the printer and calls Get with
// a query; on a miss the query picks the paper with FindSmallestPrinterPaper, describes it in a
// DEVMODE and asks for its margins. Entries hold pages of CachedPrinterName alone, so they must be
// cleared before an entry of another printer is added.
RECT TMinMarginCache::Get(const std::string& Printer, std::int32_t Width, std::int32_t Height, bool Landscape,
                          const TQuery& Query) {
  if (Printer == CachedPrinterName)
    for (const TEntry& e : Entries)
      if (e.Width == Width && e.Height == Height && e.Landscape == Landscape) return e.Margins;
  RECT margins{0, 0, 0, 0};
  // A printer that cannot say gives empty margins, cached all the same.
  if (!Query || !Query(Printer, Width, Height, Landscape, margins)) margins = RECT{0, 0, 0, 0};
  if (Printer != CachedPrinterName) {
    Entries.clear();
    CachedPrinterName = Printer;
  }
  Entries.push_back({Width, Height, Landscape, margins});
  return margins;
}

POINT FindSmallestPrinterPaper(const std::vector<POINT>& Papers, std::int32_t W, std::int32_t H, bool& NotFound) {
  const POINT* kept = nullptr;
  for (const POINT& p : Papers) {
    // The 1 allows for rounding from twips: a page of 2101 still fits a paper of 2100.
    if (p.x < W - 1 || p.y < H - 1) continue;
    // A later paper wins only when it is smaller by at least 1 on both sides. Between 2100 x 2970
    // and 2159 x 2794 neither is, so the one listed first stays.
    if (!kept || (p.x <= kept->x - 1 && p.y <= kept->y - 1)) kept = &p;
  }
  NotFound = kept == nullptr;
  return kept ? *kept : POINT{W, H};
}

bool DefaultPrinterMinMargins(const TPageParams& Params, RECT& Margins) {
  // One cache serves the whole run. The result is false only without a default printer; a failed
  // query still gives true, with zero margins.
  static TMinMarginCache cache;
  const std::string printer = GetDefaultPrinterName();
  if (printer.empty()) return false;
  Margins = cache.Get(printer, Params.PageWidth, Params.PageHeight, Params.Landscape != 0,
                      [](const std::string& Printer, std::int32_t W, std::int32_t H, bool Landscape, RECT& M) {
                        DEVMODE s;
                        if (!DocumentProperties(Printer, s)) return false;
                        // The paper the page goes on: the smallest of the
                        // printer's that holds it, else the page itself.
                        bool notFound = false;
                        const POINT paper = FindSmallestPrinterPaper(
                            GetPrinterPaperSizes(Printer), MulDiv(std::min(W, H), 254, 1440),
                            MulDiv(std::max(W, H), 254, 1440), notFound);
                        // The papers are in tenths of a millimetre and GetPaperCode takes twips,
                        // with 254 tenths and 1440 twips to the inch. A paper of 2100 x 2970
                        // becomes 11906 x 16838.
                        const std::int32_t pw = std::min(paper.x, paper.y), ph = std::max(paper.x, paper.y);
                        const std::int32_t code = GetPaperCode(MulDiv(pw, 1440, 254), MulDiv(ph, 1440, 254));
                        // Papers other than Letter and A4 get the code 0 and are described by the
                        // width and length set next.
                        s.dmPaperSize = static_cast<short>(code == 1 ? DMPAPER_LETTER : code == 9 ? DMPAPER_A4 : 0);
                        s.dmPaperWidth = static_cast<short>(pw);
                        s.dmPaperLength = static_cast<short>(ph);
                        // Width and length stay in upright order, the smaller first; the turn of
                        // the page is carried by the orientation alone.
                        s.dmOrientation = Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
                        return GetPrinterMinMargins(Printer, s, M);
                      });
  return true;
}
