#pragma once
// What lies under a point of the document view: the page, the box and the
// line, the text position (nearest boundary, the character under the point,
// the caret position), whether the point is on selected text, on a written
// web address, on a picture, beside the text or in the band above a page.
// Reads the laid-out pages and changes nothing.
#include <cstdint>

#include "document/model/TextPos.h"
#include "platform/gdi/GdiTypes.h"

class TDoc;
class TBox;
class TLine;
class TDocObject;
class TField;
class TTableBox;
class TTableRow;

// A table's edge marker under the mouse: a click on it adds a row there or
// a column at that boundary.
struct TTableEdgeMarker {
  // 0 none, 1 a row marker at the table's left edge, 2 a column marker above the table.
  std::int32_t Kind = 0;
  RECT Zone{0, 0, 0, 0};  // document view pixels
  // The row whose top the row marker stands at; nil for the marker below the table.
  TTableRow* Row = nullptr;
  // The marker below the table: the bottom row's width and 2 pixels.
  std::int32_t Width = 0;
  // A column marker's boundary (twips).
  std::int32_t Edge = 0;
  // The table's first paragraph.
  std::int32_t TablePar = -1;
  bool operator==(const TTableEdgeMarker&) const = default;
};
// The side of an edge marker: EdgeMarkerSize96 pixels at 96 dots per inch,
// scaled to the screen once at start-up by RescaleEdgeMarkerSize.
constexpr std::int32_t EdgeMarkerSize96 = 20;
std::int32_t EdgeMarkerSize();
void RescaleEdgeMarkerSize();

// No paragraph (Pos.Par) or a space under the point (CharPos.Offset).
constexpr std::int32_t HitNone = static_cast<std::int32_t>(0x80000000u);

struct TDocHitInfo {
  TBox* Box = nullptr;      // the deepest box of the page under the point
  TBox* TextBox = nullptr;  // the box whose lines hold the text under the point
  TLine* Line = nullptr;    // the line found in TextBox
  // Par (HitNone = no text), Offset the nearest boundary (a tie goes right),
  // Page (-1 none), Line the line's index in its paragraph.
  TTextPos Pos{HitNone, 0, -1, 0};
  bool LeftOfText = false;
  std::int32_t LineX = 0;
  // Pos with the offset of the character whose cell holds the point; HitNone when that is a space.
  TTextPos CharPos{};
  bool InSelection = false;
  bool OnLinkText = false;
  TTextSpan LinkSpan{};
  bool OnObject = false;
  // The object's rectangle (document view pixels) when OnObject, and the
  // resize handle under the point of a selected object: 0 none, 1-3 the top
  // (left, middle, right), 4 and 5 the middle (left, right), 6-8 the bottom.
  RECT ObjectRect{};
  std::uint8_t ObjectHandle = 0;
  bool InLineY = false;
  bool InLineX = false;
  TDocObject* Object = nullptr;
  // The boundary at or left of the point.
  TTextPos CaretPos{};
  bool OnListLabel = false;
  bool AbovePage = false;
  TBox* Cell = nullptr;
  // The selection zones of tables: the strip inside a cell's left edge, the
  // strip inside the top edge of a cell of a table's first row (or of a
  // cell whose first line begins there), and the room left of a row (Cell
  // is then the row's first cell beside the point).
  bool OnCellSelectZone = false;
  bool OnColumnSelectZone = false;
  bool OnRowSelectZone = false;
  // The note text (kind 2) at CaretPos, the note reference (kind 3) at
  // CharPos (CaretPos over a space), the note mark (kind 4) there in note
  // text; the innermost code field at CaretPos other than an index, a table
  // of contents or a hyperlink, and the hyperlink there. Only for a point
  // inside its line; a field beginning at CaretPos counts when the point
  // lies right of that boundary.
  TField* NoteItem2 = nullptr;
  TField* NoteItem3 = nullptr;
  TField* NoteItem4 = nullptr;
  TField* FieldAtCaret = nullptr;
  TField* HyperlinkAtCaret = nullptr;
  // The table under or beside the point (the one whose handles the view
  // shows while the point stays near it) and its edge marker there.
  TTableBox* Table = nullptr;
  TTableEdgeMarker EdgeMarker;
  bool OutsideSpotlight = false;
};

// The position lies between the two halves of a character beyond the 16-bit
// plane (the unit at Offset is the second half of a pair).
bool SplitsSurrogatePair(const TDoc& Doc, std::int32_t Par, std::int32_t Offset);

// The resize handle of Rect (document view pixels) that holds Point, 0 none;
// where two hold it the nearer centre wins, a tie the higher number. Half is
// half a handle's side (ObjectHandleHalf of the embedded objects).
std::uint8_t ObjectHandleAt(const RECT& Rect, POINT Point, std::int32_t Half);

// The header or footer of the hit's page whose area holds the hit's box, nil when none does.
TField* HeaderFooterAtHit(TDoc& Doc, const TDocHitInfo& Hit);

// Hit test of a point in document view pixels. StoryKinds: the stories whose
// boxes count (bit 1 << story), 0 any; KeyboardPoint: the caret stands for
// the point; Marker: the edge marker found last, kept while the point stays
// in its zone.
bool DocHitTest(TDoc& Doc, POINT Point, TDocHitInfo& Hit, std::uint8_t StoryKinds, bool KeyboardPoint,
                const TTableEdgeMarker* Marker = nullptr);
