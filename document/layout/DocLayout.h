#pragma once
// Line layout of a document's paragraphs: the document supplies the zoom
// pair, resolutions, view mode, default tab width and format table; the
// caller keeps the context (one per document) so that the format table's
// index lives as long as the table.
//
// TDocLayout is the layout state a document owns: its layout context and
// measurer, the draft view's metrics, the view's page arrangement state and
// the counters that tests and benchmarks read.
#include <cstdint>
#include <memory>

#include "document/layout/LayoutFonts.h"

class TDoc;
class TPar;
class TBox;
class TTableBox;

struct TDocLayout {
  TLayoutContext Context;
  // The measurer lines are built with: the program's font measurer, made on
  // first use, unless another one was given (SetLayoutMeasurer).
  std::unique_ptr<TLayoutMeasurer> OwnMeasurer;
  TLayoutMeasurer* Measurer = nullptr;

  // Draft view metrics (twips), cached until invalidated.
  bool DraftValid = false;
  std::int32_t DraftMargin = 0;
  std::int32_t DraftTextWidth = 0;
  // The ruler's marker size in pixels, which sets the draft margin.
  std::int32_t RulerMarkerSize = 9;

  // The document window's client size and the screen height, in pixels (0 without a window).
  std::int32_t ClientWidth = 0;
  std::int32_t ClientHeight = 0;
  std::int32_t ScreenHeight = 0;
  // Page arrangement.
  std::int32_t PagesPerRow = 1;
  std::int32_t TwoPageOffset = 0;  // 1 in two-page mode: slot 0 stays empty
  bool SpotlightCentred = false;   // the spotlight option to centre it vertically

  // The page count that page-count fields show, set when pagination completes.
  std::int32_t SavedPageCount = 1;
  // The table whose handles the view shows.
  TTableBox* CurrentTable = nullptr;

  // Counters: pages composed, paragraphs laid out into lines, pagination runs
  // and the first page of the last run.
  std::int64_t PagesComposed = 0;
  std::int64_t ParagraphsLaidOut = 0;
  std::int64_t PaginationRuns = 0;
  std::int32_t LastRunFromPage = -1;
};

// The document's layout state (made on first use).
TDocLayout& GetDocLayout(TDoc& Doc);
// Lines of the document are measured with Measurer from now on (nil: the
// program's font measurer). The caller keeps the measurer alive.
void SetLayoutMeasurer(TDoc& Doc, TLayoutMeasurer* Measurer);
// A table box is going away: the view forgets it as the current table.
void ForgetCurrentTable(TDoc& Doc, const TBox* Box);

// Takes the document's zoom pair (Zoom vertical, Zoom2 horizontal), layout
// and zoomed resolutions, view mode and format table. Leaves the measurer.
void PrepareLayoutContext(TLayoutContext& Context, TDoc& Doc);
// Builds the paragraph's working tabs and lays it out into lines of Width
// layout units from line FromLine on; returns the number of lines.
std::int32_t LayoutDocPar(TLayoutContext& Context, TDoc& Doc, TPar& Par, std::int32_t Width,
                          std::int32_t FromLine = 0);
// Lays a paragraph of the document out from line FromLine at Width layout
// units with the document's own context.
std::int32_t LayoutParOfDoc(TDoc& Doc, TPar& Par, std::int32_t Width, std::int32_t FromLine = 0);
// The layout width (layout units) of a text width in twips for a paragraph:
// less its right indent (a negative one counts as 0 in the draft views).
std::int32_t LayoutWidthOfPar(TDoc& Doc, const TPar& Par, std::int32_t TextWidthTwips);
