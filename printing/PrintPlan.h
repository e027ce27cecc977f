#pragma once
// The order in which a print job sends its pages: the print path chosen from
// the two-sided settings, the passes of manual two-sided printing with their
// blank sides, and the imposition of booklets. A plan is a list of steps that
// the printing module carries out one by one; it touches no printer, so the
// orders can be checked on their own.
#include <cstdint>
#include <vector>

// A cell that stays empty (a booklet's blank page).
constexpr std::int32_t BlankCell = 2147483647;
// A booklet of the whole document.
constexpr std::int32_t WholeDocumentBooklet = 2147483647;

enum class TPrintPath : std::uint8_t {
  Plain,              // B
  DuplexCopies,       // A: a duplex printer, one job per collated copy
  ManualOnePerSide,   // C1
  ManualSeveral,      // C2
  Booklets            // D
};

// Path by the printer's duplex byte, the two-sided choice, booklets and pages a side.
TPrintPath ChoosePrintPath(std::uint8_t Duplex, bool TwoSided, bool Booklets, std::int32_t PagesPerSheet);

enum class TPlanStep : std::uint8_t {
  StartJob,     // open a print job
  FinishJob,    // end the open side and the job
  Prompt,       // the turn-over prompt: Value 0 before the first pass, 1 between the passes; Sheets
  Cell,         // print page-list entry Value into the next cell (at or past the end: an empty cell)
  BlankSide,    // a sheet side started and ended with nothing drawn
  SkipCell,     // leave the next cell empty (the single page of a booklet lands in the right cell)
  CutLines      // the sheet side begun next gets cut lines
};

struct TPlanItem {
  TPlanStep Step;
  std::int32_t Value = 0;
  std::int32_t Sheets = 0;  // Prompt only
  bool operator==(const TPlanItem&) const = default;
};

struct TPlanRequest {
  std::int32_t PageCount = 0;      // N, entries of the expanded page list
  std::int32_t PagesPerSheet = 1;  // 1, 2, 4, 6, 8 or 16
  std::int32_t Copies = 1;         // copies the job makes
  std::int32_t TypedCopies = 1;    // copies typed in the dialog (sheet counts)
  bool Collated = true;
  bool TwoSided = false;
  bool Booklets = false;
  std::uint8_t Duplex = 0;     // the printer prints both sides
  std::uint8_t TrayFlags = 0;  // bit 0: prints on the upper side; bit 1: sheets arrive printed side up
  std::int32_t BookletSize = WholeDocumentBooklet;
  std::int32_t Columns = 1;  // of the sheet layout (booklets need an even number)
};

struct TPrintPlan {
  TPrintPath Path = TPrintPath::Plain;
  // Booklets of a layout with an odd number of columns cannot be printed.
  bool RefusedLandscapeBooklet = false;
  // Cells the progress counts (per copy).
  std::int32_t CellCount = 0;
  std::vector<TPlanItem> Items;
};

TPrintPlan BuildPrintPlan(const TPlanRequest& Request);

// Pages in booklet K (0-based) of a job of N pages.
std::int32_t GetBookletPageCount(std::int32_t K, std::int32_t N, std::int32_t BookletSize);

// The cells of booklets, sheet side after sheet side (PagesPerSheet cells a
// side, Columns across): page-list positions, BlankCell or positions at or past
// N for blank pages. Its length is a multiple of 2 x PagesPerSheet.
std::vector<std::int32_t> ImposeBooklets(std::int32_t N, std::int32_t BookletSize, std::int32_t PagesPerSheet,
                                         std::int32_t Columns);
