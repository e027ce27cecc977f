#pragma once
// What painting and the caret ask of the subsystems above the document
// engine: the document window, the main window and its dispatcher, the
// command system, printing, proofing and the side pane. Those subsystems
// install their handlers at start-up; until then each service does nothing
// (or answers "no"), which is also what a document without a window needs.
#include <cstdint>

#include "platform/gdi/GdiTypes.h"

class TDoc;
struct TPageParams;

struct TViewServices {
  // Printing: the unprintable margins (twips; left, top, right, bottom) of the
  // default printer for a page size; false when there is no printer.
  bool (*PrinterMinMargins)(const TPageParams& Params, RECT& Margins) = nullptr;
  // The command system holds the spotlight off (neither drawn nor dimming).
  bool (*SpotlightSuppressed)() = nullptr;
  // The document window removes what it draws by inverting (its own caret,
  // drag marks, ruler tracking lines) before the view is painted over.
  void (*RemoveWindowFeedback)(TDoc& Doc) = nullptr;
  // The document window redraws its rulers.
  void (*UpdateRulers)(TDoc& Doc) = nullptr;
  // The dispatcher applies the view options of a document for its paint; nil:
  // those of the active document again.
  void (*ApplyViewOptions)(TDoc* Doc) = nullptr;
  // The height the visual style adds below the caret when it is scrolled into view.
  std::int32_t (*CaretScrollMargin)() = nullptr;
  // The main window's auto-hiding toolbar band at the top: its height and the
  // top of the document's text area in the main window; false when there is none.
  bool (*AutoHideToolbarBand)(TDoc& Doc, std::int32_t& BandHeight, std::int32_t& TextAreaTop) = nullptr;
  // The document window's flags: a selection being made by the window moves
  // the caret off trailing marks too; the caret stands at a line end (a
  // position at a line boundary belongs to the earlier line).
  bool (*WindowSelecting)(TDoc& Doc) = nullptr;
  bool (*WindowAtLineEnd)(TDoc& Doc) = nullptr;
  // The caret moved: proofing checks the typed word it left, the side pane
  // forgets the items it highlighted.
  void (*CaretMoved)(TDoc& Doc) = nullptr;
  // The selected text is remembered for the occurrence commands.
  void (*RememberOccurrenceText)(TDoc& Doc) = nullptr;
  // All occurrences of the remembered text are selected and more than one was found.
  bool (*CanSwapOccurrenceSelection)(const TDoc& Doc) = nullptr;
};

TViewServices& ViewServices();
