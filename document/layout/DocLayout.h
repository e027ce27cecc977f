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
#include <vector>

#include "document/layout/LayoutFonts.h"
#include "document/model/TextPos.h"
#include "platform/gdi/GdiTypes.h"

class TDoc;
class TPar;
class TBox;
class TTableBox;

// The rulers' indent-marker width in pixels, from which the draft views take
// their left area and their text-width zoom: 9 until the rulers fix it for
// the screen at start-up.
std::int32_t RulerMarkSize();
void SetRulerMarkSize(std::int32_t Size);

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

  // ---- The view: its window, what painting keeps between paints, the caret.
  // The document window's text-area window (nil without a window; painting
  // then only composes the service bitmap) and the text area's offset in it.
  HWND Window = nullptr;
  std::int32_t TextAreaX = 0, TextAreaY = 0;
  // Only the first visible page is painted (a view that keeps one page on screen).
  bool SinglePage = false;
  // The workspace around the pages is plain (draft colour, no page fill).
  bool PlainWorkspace = false;
  // The document's own gridline switch: its tables show gridlines where
  // they have no border, whatever the view option says (a sample table
  // whose empty lines must be seen to be clicked).
  bool Gridlines = false;
  // A complete picture of the view was painted.
  bool Painted = false;
  // How many times the painter has run over the view (any part of it).
  std::int32_t PaintRuns = 0;
  // The window's update region while it handles a paint message (the
  // window's; painting only reads it); nil otherwise.
  HRGN UpdateRegion = nullptr;
  // The location preview's mode (3 and 5 frame the selection).
  std::uint8_t LocationPreviewMode = 0;
  // Table handles are shown (mode 0) or not; the boundary markers of the
  // current table while a border is dragged: 0 none, 1 the column boundaries
  // of the current row, 2 the rows with a boundary at the marked position;
  // their rectangle (view pixels) and the marked position (twips).
  std::uint8_t TableHandleMode = 0;
  std::uint8_t MarkerMode = 0;
  RECT MarkerRect{0, 0, 0, 0};
  std::int32_t MarkerPosition = 0;
  // The spotlight: the range the last paint showed, whether only the part of
  // a paragraph in one column was shown, and a scroll left to the spotlight paint.
  TFragment SpotlightShown{};
  bool SpotlightColumnPart = false;
  bool SpotlightDeferredScroll = false;

  // The caret: its point (document pixels: view origin plus window
  // coordinates), size, horizontal offset (1, or the italic slant's), the
  // ascent and descent of its font and the steps of a slanted caret (0 upright).
  std::int32_t CaretX = 0, CaretY = 0;
  std::int32_t CaretWidth = 2, CaretHeight = 1;
  std::int32_t CaretXOffset = 1;
  std::int32_t CaretAscent = 0, CaretDescent = 0;
  std::int32_t CaretSteps = 0;

  // The pages whose lines painting measured for the screen (indices, in the
  // order they were painted). Pages that fall far from the view give up
  // their lines' screen widths, so that scrolling through a long document
  // keeps only the widths of the pages around the view.
  std::vector<std::int32_t> MeasuredPages;

  // The last arrangement of the pages: its serial (each laid-out page keeps
  // the serial of the arrangement that placed it) and the view measures it
  // used. Pagination arranges again only the pages it laid out while these
  // measures stay; the pages before keep their places.
  std::uint64_t ArrangeSerial = 0;
  std::vector<std::int64_t> ArrangedWith;

  // Counters: pages arranged (their pixel coordinates computed), pages
  // composed, paragraphs laid out into lines, pagination runs and the first
  // page of the last run.
  std::int64_t PagesArranged = 0;
  std::int64_t PagesComposed = 0;
  std::int64_t ParagraphsLaidOut = 0;
  std::int64_t PaginationRuns = 0;
  std::int32_t LastRunFromPage = -1;
};

// The document's layout state (made on first use).
TDocLayout& GetDocLayout(TDoc& Doc);
// Gives the document a view: its window (nil for a view without one, painted
// into the contexts callers hand in) and the size of the window's text area
// in pixels. A document without a view is neither painted nor scrolled.
void SetDocView(TDoc& Doc, HWND Window, std::int32_t Width, std::int32_t Height);
// The document's own layout context, prepared for its zoom and measurer.
TLayoutContext& GetDocLayoutContext(TDoc& Doc);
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
// Gives a label paragraph new content (its character text follows; it is
// normalised again before its next layout).
void SetLabelContent(TPar& Label, const TMemory& Content);
// Lays out the list label paragraph of Owner (when it has one) as one line
// before the paragraph's own text, with the paragraph's indents and tabs;
// a label aligned centred or right is moved left by its width (or half of
// it) and keeps its tab reaching the same stop. Returns the number of
// layout runs it took.
std::int32_t LayoutListLabel(TDoc& Doc, TPar& Owner);
// The layout width (layout units) of a text width in twips for a paragraph:
// less its right indent (a negative one counts as 0 in the draft views).
std::int32_t LayoutWidthOfPar(TDoc& Doc, const TPar& Par, std::int32_t TextWidthTwips);
