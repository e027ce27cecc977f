#pragma once
// Painting of one laid-out line: its list label, highlight backgrounds,
// field shading, the rectangles of selected text (collected for one blend
// over the finished picture), the text in runs of equal formatting with every
// character on its measured screen position, character effects,
// strike-through and underlines, objects, tab leaders, the special symbols of
// the special-symbols view, bar tabs and spelling marks.
//
// Painting goes to the device context of a painting pass: normally the
// service bitmap's, where fills and marks are written straight into its
// pixels; a direct-painting document (a preview or a printed page) draws
// into the caller's context through GDI alone.
#include <cstdint>

#include "document/model/DocObjects.h"
#include "document/model/Formats.h"
#include "document/model/TextPos.h"
#include "platform/gdi/Gdi.h"

class TDoc;
class TLine;
class TDocObject;
class TServiceBitmap;
struct TLayoutContext;

// Selection passes: the selection, the locked selection, the selected occurrences.
constexpr int spSelection = 0, spLocked = 1, spOccurrences = 2, SelectionPassCount = 3;

// One painting pass into a device context.
struct TPaintPass {
  HDC DC = nullptr;
  // The surface DC draws on, for the direct pixel writes; nil when there is
  // none (then the same drawings go through GDI).
  TServiceBitmap* Bitmap = nullptr;
  // The area to paint; nil for everything. Lines outside it are skipped.
  HRGN Clip = nullptr;
  // The regions that collect the rectangles of selected text, one per
  // selection pass; a nil region collects nothing.
  HRGN SelectionRegions[SelectionPassCount] = {};
  // The selection's rectangles are widened (2 pixels left and right, 1 up, 2
  // down) while a location preview frames the selection.
  bool WidenSelection = false;
  // Collects the bands of the lines a fragment repaint painted; nil when the whole view is painted.
  HRGN FragmentRegion = nullptr;
  // The spotlight range while the spotlight is shown; lines outside it are dimmed.
  const TFragment* Spotlight = nullptr;
  // The document's change counter: lines shaded at another count shade
  // their fields again.
  std::int32_t ChangeCounter = 0;
};

constexpr std::int32_t NoNextLine = static_cast<std::int32_t>(0x80000000u);

// What line painting needs of the box that holds the line.
struct TLineBox {
  std::int32_t LeftMargin = 0;  // the box's left pixel margin (zoomed pixels)
  std::int32_t PixelWidth = 0;  // the box's width (zoomed pixels)
  // The shading of the table cell that holds the line; automatic outside tables.
  std::int32_t CellBackground = AutoColor;
  bool HeaderFooter = false;        // a header or footer box
  bool HeaderFooterEdited = false;  // ... whose header or footer is being edited
  bool CellSelected = false;        // the line's cell is selected as a whole
  // Top (twips) of the next line of the box; NoNextLine for the box's last line.
  std::int32_t NextLineTop = NoNextLine;
};

// The height of the band a line paints (zoomed pixels, at least 1): its
// zoomed height, or the distance to the next line of its box when larger.
std::int32_t LinePaintHeight(const TDoc& Doc, const TLine& Line, const TLineBox& Box);

// Paints Line with its box's text origin at (X, Y) of the pass's context.
// Context is the document's layout context (its zoom pair). Only the line's
// paint stamp and field-shading flag change.
void PaintLine(TLine& Line, TLayoutContext& Context, TPaintPass& Pass, const TLineBox& Box, std::int32_t X,
               std::int32_t Y);

// Adds a rectangle of selected text to the pass's region of the selection
// pass, clipped to the surface's clip bounds.
void AddSelectionRect(TPaintPass& Pass, int SelectionPass, const RECT& Rect);

// What line painting asks of subsystems that come later. Those subsystems
// install their handlers at start-up; until then no spelling marks are drawn.
struct TLinePaintServices {
  // Draws an object's picture into Rect; Flags 1 the selected object, 2 dimmed.
  // The document model's object painter unless replaced.
  void (*PaintObject)(TDocObject* Object, HDC DC, const RECT& Rect, std::int32_t CellBackground,
                      std::int32_t Flags) = PaintDocObject;
  // The spell-check manager: its flags (4 = it checks in the background) and
  // its generation, which a paragraph's spelling generation must equal for
  // its marks to be current.
  std::int32_t (*SpellcheckFlags)() = nullptr;
  std::int32_t (*SpellcheckGeneration)() = nullptr;
  // Checks a range at once and records the marks of its paragraphs; true
  // when the marks changed.
  bool (*SpellcheckRange)(TDoc* Doc, const TFragment& Range) = nullptr;
  // The document's spelling status: 1 (its value at creation) draws no marks.
  std::int32_t (*SpellingStatus)(const TDoc* Doc) = nullptr;
};

TLinePaintServices& LinePaintServices();
