#pragma once
// TRuler: the horizontal or the vertical ruler of a document window. It keeps
// a snapshot of what it shows (TRulerState); UpdateFromDoc takes a new one
// from the document and draws again only when the two differ.
#include <cstdint>
#include <vector>

#include "ui/docwindow/RulerEditing.h"
#include "ui/docwindow/RulerScale.h"
#include "ui/framework/controls/GraphicControls.h"

class TDocForm;
class THintWindow;

// Everything a ruler shows, compared field by field.
struct TRulerState {
  std::uint8_t ViewMode = 0;
  std::int32_t Zoom = 100;
  std::int32_t PixelsPerInch = 96;
  std::uint8_t Unit = 1;
  bool PrintPreview = false;
  // The view hides the white space at the top and bottom of pages.
  bool HideWhiteSpace = false;
  // The caret's page in ruler pixels, its size and margins in twips (the
  // outside margin on the left on mirrored pages of odd index).
  std::int32_t PageLeft = 0, PageTop = 0, PageRight = 0, PageBottom = 0;
  std::int32_t PageWidth = 0, PageHeight = 0;
  std::int32_t LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
  std::int32_t HeaderDistance = 0, FooterDistance = 0;
  bool Mirror = false;
  std::int32_t PageIndex = 0;
  // The width lines wrap at: the section's text width, or in the view
  // wrapped to the window the window's.
  std::int32_t TextWidth = 0;
  // The draft views' own left area before the text (twips; 0 in print
  // layout, where the page's left margin lies there).
  std::int32_t DraftMargin = 0;
  // The header (1) or footer (2) being edited, else 0.
  std::uint8_t HeaderFooter = 0;
  // Where indents and tabs count from, the caret's text column and the room
  // right of a table (twips from the text area's start).
  std::int32_t IndentOrigin = 0, ColumnLeft = 0, ColumnWidth = 0, RightSpace = 0;
  // The selection's indents (twips; 0x80000000 where the paragraphs differ)
  // and the first paragraph's, shown dimmed when they differ.
  std::int32_t LeftIndent = 0, FirstIndent = 0, RightIndent = 0;
  std::int32_t FallbackLeft = 0, FallbackFirst = 0, FallbackRight = 0;
  // Where the selection or the caret is.
  std::int32_t Par = 0, Offset = 0;
  bool AtRowEnd = false;
  // The paragraph's tab stops (packed), its table and the default interval.
  std::int32_t TabTable = -1;
  std::int32_t DefaultTab = 720;
  std::vector<std::int32_t> Tabs;
  // The cell edges of the row at the caret, left and right in turn (twips
  // from the text area's start), at most 64 cells.
  std::vector<std::int32_t> CellEdges;
  // The text columns of the caret's section (print layout, two or more).
  std::vector<std::int32_t> ColumnWidths, ColumnGaps;
  bool EqualColumns = true;
  std::int32_t ColumnIndex = 0;
  std::int32_t OriginX = 0, OriginY = 0;
  bool operator==(const TRulerState&) const = default;
};

// The ruler's strips in ruler pixels along its length.
struct TRulerGeometry {
  std::int32_t PageStart = 0, PageEnd = 0;
  std::int32_t TextStart = 0, TextEnd = 0;
  // The margin areas end and start here: a boundary zone lies between them
  // and the text area when the margin is wider than the zone.
  std::int32_t LeadEnd = 0, TrailStart = 0;
  bool LeadZone = false, TrailZone = false;
  bool Margins = true;     // the margin areas are drawn in their colour
  bool LabelsBack = true;  // numbers run back into the first margin
};
// The strips of a snapshot; the horizontal ruler in draft view shows no margins.
TRulerGeometry ComputeRulerGeometry(const TRulerState& S, bool Vertical, std::int32_t ZoomedPpi);

// A drag on a ruler: what is dragged, where it started and where it is now.
struct TRulerDrag {
  // 0 none, 1 margin, 2 indent, 3 tab, 4 column gap, 5 column width.
  std::int32_t Mode = 0;
  std::int32_t Part = 0;
  std::int32_t Kind = 0;       // margin kind (mk...) or indent kind (ik...)
  std::int32_t Grab = 0;       // the press's distance from the dragged edge (pixels)
  std::int32_t PressAt = 0;    // the press along the ruler (pixels)
  std::int32_t Start = 0, Current = 0;  // margin twips
  TIndents StartIndents, Indents;
  std::int32_t TabIndex = -1, TabStart = 0, TabPos = 0;
  bool TabRemoved = false;
  std::int32_t GapIndex = -1;
  bool RightEdge = false;
  TColumnLayout StartColumns, Columns;
};

class TRuler : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TRuler(TComponent* AOwner);

  bool Vertical = false;
  bool Rendered = false;
  TRulerState Shown;
  TDocForm* Form = nullptr;
  TRulerDrag Drag;
  // Set while the ruler's own change goes to the document: the snapshot stays.
  bool Applying = false;
  // The tab a click would add (twips from the indent origin; shown or not).
  bool PreviewShown = false;
  std::int32_t PreviewPos = 0;
  // The ruler's thickness at the screen's pixels per inch.
  static std::int32_t Thickness();
  // The tab kind of the selector, one for all rulers (0 left ... 4 bar).
  static std::int32_t& TabKind();
  // Every horizontal ruler draws again (the tab kind changed).
  static void RepaintAllRulers();

  // Takes a snapshot from the document; repaints when it changed.
  void UpdateFromDoc();
  TRulerState TakeSnapshot() const;
  void Paint() override;
  bool Dragging() const { return Drag.Mode != 0; }

  // The mouse on the ruler (client pixels); the messages come here.
  void ButtonDown(std::int32_t X, std::int32_t Y);
  void MouseMoveTo(std::int32_t X, std::int32_t Y);
  void ButtonUp();
  void DoubleClick(std::int32_t X, std::int32_t Y);
  // Ends a drag without applying it (the document's values show again) and
  // removes the guide lines and the drag hint.
  void CancelMode();
  // The drag hint and the guide line at a ruler position; the guide lines go.
  void ShowDragLine(std::int32_t Position);
  void EraseDragLine();
  // The text the drag hint shows now.
  std::string DragHintText() const;
  // The hover hint at a ruler point ("" none).
  std::string HintAt(std::int32_t X, std::int32_t Y) const;
  // The tab preview follows the mouse over the text area.
  void UpdateTabPreview(std::int32_t X, std::int32_t Y);
  bool GuideLineShown() const { return LineShown; }
  // Where the guide line of the running drag stands (ruler pixels along its length).
  std::int32_t GuidePosition() const { return LinePos; }

 protected:
  ~TRuler() override;
  void Dispatch(TMessage& Message) override;

 private:
  THintWindow* DragHint = nullptr;
  std::u16string DragHintShown;
  bool LineShown = false;
  std::int32_t LinePos = 0;
  bool ExtraShown = false;
  std::int32_t ExtraPos[2] = {0, 0};
  std::int32_t LastCursor = 0;
  void InvertLine(std::int32_t Position, bool Sparse);
  // Draws the shown snapshot onto a canvas of the ruler's size.
  void Render(TCanvas& C);
  void ApplyDrag();
  void FreeDragHint();
  std::int32_t Along(std::int32_t X, std::int32_t Y) const { return Vertical ? Y : X; }
  // Pixels along the ruler as twips of the page.
  std::int32_t PixelsToTwips(std::int32_t Pixels) const;
};
