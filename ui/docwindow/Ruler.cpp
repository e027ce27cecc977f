// The document window's rulers: snapshot, geometry, drawing and mouse editing.
#include "ui/docwindow/Ruler.h"

#include <algorithm>
#include <cstdio>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/history/Dispatcher.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/Formatting.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"
#include "ui/docwindow/DocContextMenu.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/PrintFreeze.h"
#include "ui/framework/controls/HintWindow.h"
#include "ui/framework/forms/App.h"

namespace {

// The most negative 32-bit number stands for "no value": an indent that differs across the
// selection, cell padding that falls back to the row's, or a setting that a change does not carry.
// Test for it before doing arithmetic with such a field.
constexpr std::int32_t Unset = static_cast<std::int32_t>(0x80000000u);
constexpr TColor RulerBackground = static_cast<TColor>(RGB(212, 208, 200));
constexpr TColor MarginColor = static_cast<TColor>(RGB(170, 170, 170));
constexpr TColor TextAreaColor = static_cast<TColor>(RGB(255, 255, 255));
constexpr TColor LabelColor = static_cast<TColor>(RGB(0, 0, 0));
constexpr TColor MarkerColor = static_cast<TColor>(RGB(96, 96, 96));
constexpr TColor DimmedColor = static_cast<TColor>(RGB(160, 160, 160));
constexpr TColor DraggedColor = static_cast<TColor>(RGB(0, 0, 160));

// The program's cursors over the ruler's parts.
constexpr std::int32_t curArrow = 1, curSizeNS = 3, curSizeWE = 5;
// Sounds of the ruler.
constexpr std::int32_t sndTabKind = 11000, sndMargin = 11020, sndIndent = 11040, sndTabChanged = 11060,
                       sndTabMoved = 11080;
// Commands of the ruler's double clicks.
constexpr std::int32_t cmPageSetup = 260, cmParagraphDialog = 9000, cmTabsDialog = 209100, cmColumnsDialog = 15600,
                       cmTableProperties = 16000;

std::int32_t scaled(std::int32_t V) { return ScaleByScreenDpi(V); }

void fill(TCanvas& C, const RECT& R, TColor Color) {
  C.Brush->WriteStyle(bsSolid);
  C.Brush->WriteColor(Color);
  C.FillRect(R);
}

// There are 1440 twips to an inch, so 720 twips at 96 pixels per inch give 48 pixels. MulDiv
// rounds to the nearest pixel, so converting there and back can shift a value by a few twips.
std::int32_t twipsToPixels(std::int32_t Twips, std::int32_t Ppi) { return MulDiv(Twips, Ppi, 1440); }

// A tab stop's glyph with its hot spot at X: a stem 2 pixels wide from Top
// down Height pixels and, but for a bar tab, a foot along its bottom two
// rows; a decimal tab's dot at the foot's right end.
void drawTabGlyph(TCanvas& C, std::int32_t X, std::int32_t Top, std::int32_t Height, std::int32_t Kind, TColor Color) {
  const TRulerMetrics& m = RulerMetrics();
  // The kind indexes the metric arrays below, so a value outside the known kinds is forced to the
  // nearest one.
  const std::int32_t k = std::clamp<std::int32_t>(Kind, rtkLeft, rtkBar);
  const std::int32_t left = X - m.TabHotSpot[k], right = left + m.TabWidth[k], bottom = Top + Height;
  // The stem stands at X for each kind. Only the foot shifts, by the kind's hot spot, so that X
  // stays the exact position of the stop.
  fill(C, RECT{X, Top, X + 2, bottom}, Color);
  if (k == rtkBar) return;
  fill(C, RECT{left, bottom - 2, right, bottom}, Color);
  if (k == rtkDecimal) fill(C, RECT{right - 2, Top + 1, right, Top + 3}, Color);
}

void playRulerSound(std::int32_t Event) {
  if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(Event);
}

// The font of the numbers, one per orientation for the whole run.
HFONT labelFont(bool Vertical) {
  // Each font is made at its first use and then kept. Callers select it and put the old font back,
  // but must not delete it.
  static HFONT fonts[2] = {nullptr, nullptr};
  HFONT& f = fonts[Vertical ? 1 : 0];
  if (!f) {
    LOGFONTW lf{};
    // A negative height asks for the height of the characters without the internal leading. Seven
    // points at 96 pixels per inch give 7 * 96 / 72, rounded to 9, so the field holds -9.
    lf.lfHeight = -MulDiv(7, ScreenPixelsPerInch(), 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    // Angles are in tenths of a degree, counterclockwise, so 900 makes the text run upwards.
    lf.lfEscapement = Vertical ? 900 : 0;
    lf.lfOrientation = Vertical ? 900 : 0;
    const std::u16string face = u"Arial";
    // Only the five letters are copied. The terminating zero comes from lf having been zeroed
    // above.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    f = CreateFontIndirectW(&lf);
  }
  return f;
}

// The ruler of the document window that holds the mouse capture.
std::vector<TRuler*>& allRulers() {
  // Holds each live ruler, entered by the constructor and removed by the destructor, so that a
  // change of the shared tab kind reaches the rulers of every document window.
  static std::vector<TRuler*> rulers;
  return rulers;
}

}  // namespace

// Turns a snapshot into pixel positions along the ruler. The page edges in S already count from
// the ruler's own start, so only the margins and distances, which are in twips, are scaled here.
TRulerGeometry ComputeRulerGeometry(const TRulerState& S, bool Vertical, std::int32_t ZoomedPpi) {
  TRulerGeometry g;
  const std::int32_t zone = RulerMetrics().Zone;
  // A margin can be grabbed only where it is wider than the zone. With a zone of 4 pixels, a page
  // starting at 0 and text at 96, LeadZone is set and LeadEnd is 92; with text at 3 there is no
  // zone and LeadEnd equals TextStart.
  auto zones = [&] {
    g.LeadZone = g.TextStart - g.PageStart > zone;
    g.TrailZone = g.PageEnd - g.TextEnd > zone;
    g.LeadEnd = g.LeadZone ? g.TextStart - zone : g.TextStart;
    g.TrailStart = g.TrailZone ? g.TextEnd + zone : g.TextEnd;
  };
  if (Vertical) {
    g.PageStart = S.PageTop;
    g.PageEnd = S.PageBottom;
    if (S.HideWhiteSpace && !S.PrintPreview) {
      // Pages without their white space: the band is the text, no margins.
      g.PageStart += twipsToPixels(100, ZoomedPpi);
      g.PageEnd -= twipsToPixels(100, ZoomedPpi);
      g.TextStart = g.LeadEnd = g.PageStart;
      g.TextEnd = g.TrailStart = g.PageEnd;
      // This branch returns without calling zones(), so no margin is made draggable while the
      // white space is hidden.
      g.LabelsBack = false;
      return g;
    }
    // While a header is edited, the white band is the header's own area, from its distance to the
    // top margin. The larger of the two values ends it, so a top margin smaller than the distance
    // gives an empty band and not a reversed one.
    if (S.HeaderFooter == 1) {
      g.TextStart = g.PageStart + twipsToPixels(S.HeaderDistance, ZoomedPpi);
      g.TextEnd = g.PageStart + twipsToPixels(std::max(S.TopMargin, S.HeaderDistance), ZoomedPpi);
    } else if (S.HeaderFooter == 2) {
      // The footer mirrors this from the bottom edge: the band lies between the bottom margin and
      // the footer distance, and is empty when the distance is the larger.
      g.TextStart = g.PageEnd - twipsToPixels(std::max(S.BottomMargin, S.FooterDistance), ZoomedPpi);
      g.TextEnd = g.PageEnd - twipsToPixels(S.FooterDistance, ZoomedPpi);
    } else {
      g.TextStart = g.PageStart + twipsToPixels(S.TopMargin, ZoomedPpi);
      g.TextEnd = g.PageEnd - twipsToPixels(S.BottomMargin, ZoomedPpi);
    }
    zones();
    return g;
  }
  g.PageStart = S.PageLeft;
  g.PageEnd = S.PageRight;
  // The draft views lay the text out after their own left area, not after
  // the page's margin.
  const bool print = S.ViewMode == vmPrintLayout;
  const std::int32_t lead = twipsToPixels(print ? S.LeftMargin : S.DraftMargin, ZoomedPpi);
  g.TextStart = g.PageStart + lead;
  // The draft view has no paper width to show, so the page is made to end one lead beyond the
  // text. With a lead of 20 pixels and a text 600 pixels wide, it ends at 640.
  if (S.ViewMode == vmDraft) g.PageEnd = g.PageStart + 2 * lead + twipsToPixels(S.TextWidth, ZoomedPpi);
  g.TextEnd = print ? g.PageEnd - twipsToPixels(S.RightMargin, ZoomedPpi) : g.TextStart + twipsToPixels(S.TextWidth, ZoomedPpi);
  // Only print layout has margins to paint, and only there do the numbers also run backwards from
  // the text's start.
  g.Margins = print;
  g.LabelsBack = g.Margins;
  zones();
  return g;
}

const TClassInfo& TRuler::StaticClass() {
  static const TClassInfo info{"TRuler", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TRuler(o); },
                               {}};
  return info;
}

TRuler::TRuler(TComponent* AOwner) : TCustomControl(AOwner) {
  // Render covers the whole area itself, which is also why WM_ERASEBKGND below is answered without
  // erasing anything.
  StyleFlags = static_cast<std::uint16_t>(StyleFlags | sfOpaque);
  allRulers().push_back(this);
}

TRuler::~TRuler() {
  // The hint window is created without an owner, so nothing else would free it.
  FreeDragHint();
  auto& all = allRulers();
  // Without this, RepaintAllRulers would later call into a destroyed ruler.
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::int32_t TRuler::Thickness() { return scaled(22); }

// The kind of tab the next click sets is one value for all rulers, handed out by reference.
// Whoever changes it must call RepaintAllRulers so that every selector box shows it.
std::int32_t& TRuler::TabKind() {
  static std::int32_t kind = rtkLeft;
  return kind;
}

// Only horizontal rulers draw the selector, so vertical and hidden ones are skipped. The sound
// plays once here, however many rulers there are.
void TRuler::RepaintAllRulers() {
  for (TRuler* r : allRulers())
    if (!r->Vertical && r->Visible) r->Invalidate();
  playRulerSound(sndTabKind);
}

void TRuler::Dispatch(TMessage& Message) {
  // The coordinates are signed 16-bit values: with the mouse captured, the pointer may lie left of
  // or above the ruler. 0xFFFB must be read as -5, not as 65531.
  const auto x = static_cast<std::int16_t>(Message.LParam & 0xFFFF);
  const auto y = static_cast<std::int16_t>((Message.LParam >> 16) & 0xFFFF);
  switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_LBUTTONDOWN:
      // For the button and move messages the inherited handling runs first, and the ruler's own
      // work follows.
      TCustomControl::Dispatch(Message);
      ButtonDown(x, y);
      return;
    case WM_LBUTTONDBLCLK:
      TCustomControl::Dispatch(Message);
      DoubleClick(x, y);
      return;
    case WM_MOUSEMOVE:
      TCustomControl::Dispatch(Message);
      MouseMoveTo(x, y);
      return;
    case WM_LBUTTONUP:
      TCustomControl::Dispatch(Message);
      ButtonUp();
      return;
    case WM_RBUTTONDOWN:
      // The document window is told to cancel first, so that a drag under way does not go on
      // beneath the menu.
      if (Form && Form->HandleAllocated()) SendMessageW(Form->Handle, WM_CANCELMODE, 0, 0);
      TCustomControl::Dispatch(Message);
      return;
    case WM_RBUTTONUP: {
      // The ruler's own menu.
      const POINT at = ClientToScreenPoint(POINT{x, y});
      ShowMergedPopup(at.x, at.y, {Vertical ? "VERRULER" : "RULER"}, nullptr);
      Message.Result = 1;
      return;
    }
    case WM_KEYDOWN:
      // Esc ends a drag as it does in the document window.
      if (Message.WParam == VK_ESCAPE && Dragging() && Form && Form->HandleAllocated()) {
        // The drag is cancelled through the document window rather than by calling CancelMode
        // here, the same route that the right button and a finished drag take.
        SendMessageW(Form->Handle, WM_CANCELMODE, 0, 0);
        return;
      }
      break;
    case WM_CANCELMODE:
      CancelMode();
      TCustomControl::Dispatch(Message);
      return;
    case cmMouseLeave:
      // The pointer has left, so the dimmed preview of a new tab stop must go, as no further move
      // message would remove it.
      if (PreviewShown) {
        PreviewShown = false;
        Invalidate();
      }
      TCustomControl::Dispatch(Message);
      return;
    case cmHintShow: {
      // The result stays 1 on each early return below (no record, captured mouse, no text) and
      // turns to 0 only once a hint text has been filled in.
      Message.Result = 1;
      auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
      if (!info || GetCapture()) return;
      const std::string text = HintAt(info->CursorPos.x, info->CursorPos.y);
      if (text.empty()) return;
      info->HintStr = AnsiToWide(text);
      info->HintPos.y += scaled(5);
      const TRulerHit hit = RulerHitTest(Shown, Vertical, Vertical ? Width : Height, info->CursorPos.x,
                                         info->CursorPos.y);
      // Over the text area the hint text is worked out with the preview's position, so it is asked
      // for again sooner there.
      info->ReshowTimeout = hit.Part == rpTextArea ? 250 : 500;
      Message.Result = 0;
      return;
    }
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

std::int32_t TRuler::PixelsToTwips(std::int32_t Pixels) const {
  // The resolution is the one of the snapshot, to match the positions on screen: 48 pixels at 96
  // per inch give 720 twips. The divisor is kept at 1 or more.
  return MulDiv(Pixels, 1440, std::max<std::int32_t>(1, Shown.PixelsPerInch));
}

// ---- Snapshot ------------------------------------------------------------------

TRulerState TRuler::TakeSnapshot() const {
  // Collects everything the ruler shows into one value. Painting, hit testing and dragging then
  // work from Shown instead of the document, which lets UpdateFromDoc compare states and lets a
  // drag alter the picture without touching the document.
  TRulerState s;
  if (!Form || !Form->Doc) return s;
  TDoc& d = *Form->Doc;
  s.ViewMode = d.ViewMode;
  s.Zoom = d.Zoom;
  s.PixelsPerInch = Vertical ? d.ZoomedPpiY : d.ZoomedPpiX;
  s.Unit = Options.General.Measurements;
  s.PrintPreview = d.PrintPreview;
  s.HideWhiteSpace = (Options.View.Flags & 0x08) != 0;
  TPageParams p{};
  d.GetCaretPageParams(p);
  // A negative caret page counts as the first page.
  const std::int32_t page = std::max(0, d.Caret.Page);
  s.PageIndex = page;
  s.Mirror = p.MirrorMargins != 0;
  // Mirrored margins show the outside margin on the left of even-numbered pages.
  const bool swap = s.Mirror && (page % 2) == 1;
  s.PageWidth = p.PageWidth;
  s.PageHeight = p.PageHeight;
  // PageIndex counts from 0, so index 1 is the second page. With a left margin of 1440 and a right
  // one of 720, that page shows 720 on its left when margins are mirrored.
  s.LeftMargin = swap ? p.RightMargin : p.LeftMargin;
  s.RightMargin = swap ? p.LeftMargin : p.RightMargin;
  s.TopMargin = p.TopMargin;
  s.BottomMargin = p.BottomMargin;
  s.HeaderDistance = p.HeaderDistance;
  s.FooterDistance = p.FooterDistance;
  // The sum of both margins does not depend on mirroring, so the unswapped values serve: 12240 -
  // 1440 - 1440 gives 9360.
  s.TextWidth = p.PageWidth - p.LeftMargin - p.RightMargin;
  if (d.ViewMode != vmPrintLayout) {
    std::int32_t draftWidth = 0;
    // Both draft views take their left area from here, but only the wrapped one also takes its
    // text width; the other keeps the width that the page leaves.
    GetDraftMetrics(d, s.DraftMargin, draftWidth);
    if (d.ViewMode == vmDraftWrapped) s.TextWidth = draftWidth;
  }
  s.ColumnWidth = s.TextWidth;
  TPageRect r;
  GetPageRect(d, page, r);
  const RECT& v = Form->ViewRect;
  s.OriginX = d.ViewOrigin.X;
  s.OriginY = d.ViewOrigin.Y;
  // Document positions become positions in the window by taking off the scroll origin and adding
  // the view's corner. The ruler's own Left or Top comes off further down, so that they count from
  // the ruler's start.
  s.PageLeft = r.Left - d.ViewOrigin.X + v.left;
  s.PageRight = r.Right - d.ViewOrigin.X + v.left;
  s.PageTop = r.Top - d.ViewOrigin.Y + v.top;
  s.PageBottom = r.Bottom - d.ViewOrigin.Y + v.top;
  if (!Vertical) {
    // The horizontal ruler starts where the vertical one ends.
    s.PageLeft -= Left;
    s.PageRight -= Left;
  } else {
    s.PageTop -= Top;
    s.PageBottom -= Top;
  }
  // The edited page's index is checked before the page is fetched. A field that is not this page's
  // footer is taken to be a header.
  if (d.EditedHeaderFooter && d.Pages && d.EditedPage >= 0 && d.EditedPage < d.Pages->Count) {
    const TPage* edited = d.Pages->Get<TPage>(d.EditedPage);
    s.HeaderFooter = edited->FooterField == d.EditedHeaderFooter ? 2 : 1;
  }
  // Indents, tabs, columns and cells belong to the horizontal ruler alone, so the vertical one is
  // finished here.
  if (Vertical) return s;

  // The paragraphs: the selection's, else the caret's.
  const bool selection = !d.Selection->IsEmpty();
  const TTextPos at = selection ? d.Selection->GetItem(0)->StartPos : d.Caret;
  s.Par = at.Par;
  s.Offset = at.Offset;
  // With no valid paragraph the state goes back with its page values only.
  if (at.Par < 0 || at.Par >= d.GetParCount()) return s;
  const TParFormat& first = d.GetPar(at.Par)->ParFormat();
  // The fallbacks keep the first paragraph's real numbers. When the selection's common format
  // below leaves an indent Unset, the marker still has a place and a drag still has a starting
  // value.
  s.FallbackLeft = s.LeftIndent = first.LeftIndent;
  s.FallbackFirst = s.FirstIndent = first.FirstIndent;
  s.FallbackRight = s.RightIndent = first.RightIndent;
  if (selection) {
    TParFormat f;
    GetParFormatOfFragments(d, d.Selection, *d.Selection->GetItem(0), f);
    s.LeftIndent = f.LeftIndent;
    s.FirstIndent = f.FirstIndent;
    s.RightIndent = f.RightIndent;
  }
  s.DefaultTab = d.DefaultTabWidth;
  s.TabTable = first.TabTable;
  s.Tabs = TabStopsOfTable(first.TabTable);

  // The text columns of the caret's section in print layout.
  if (const TSection* sect = d.GetSectionOfPar(d.Caret.Par)) {
    const TSectFormat& sf = sect->SectFormat;
    // The stored count is brought into the permitted range before it drives the loop below.
    const std::int32_t n = std::clamp(sf.ColumnCount, MinColumnCount, MaxColumnCount);
    if (d.ViewMode == vmPrintLayout && n >= 2) {
      s.EqualColumns = sf.EqualColumns != 0;
      TPageParams pp = p;
      pp.TextWidth = s.TextWidth;
      std::int32_t index = 0;
      // The column of the caret: the first whose right edge lies past the caret's x.
      const std::int32_t caretX = GetDocLayout(d).CaretX;
      for (std::int32_t i = 0; i < n; ++i) {
        TColumnExtent c;
        GetColumnExtent(sf, pp, i, c);
        s.ColumnWidths.push_back(c.Width);
        // There is one gap fewer than there are columns.
        if (i + 1 < n) s.ColumnGaps.push_back(c.Gap);
        // The index ends as the last column whose left edge is at or before the caret. With column
        // edges at 100, 400 and 700 and the caret at 450, it is 1.
        if (caretX >= r.Left + twipsToPixels(p.LeftMargin + c.X, s.PixelsPerInch)) index = i;
      }
      // While a header or footer is edited no text column counts as the caret's, but the position
      // and width below are still filled in.
      s.ColumnIndex = d.EditedHeaderFooter ? -1 : index;
      if (index >= 0) {
        TColumnExtent c;
        GetColumnExtent(sf, pp, index, c);
        s.ColumnLeft = c.X;
        s.ColumnWidth = c.Width;
      }
    }
  }
  // Indents and tab stops are measured from this point, in twips from the start of the text.
  // Inside a table cell it is replaced further down.
  s.IndentOrigin = s.ColumnLeft;

  // The row at the caret: its cell edges, and the table's place in its column.
  if (IsParInTable(d, d.Caret.Par)) {
    s.AtRowEnd = IsRowEndPar(d, d.Caret.Par);
    if (const TTableRow* row = GetTableRow(d, d.Caret.Par)) {
      const std::int32_t n = GetTableRowCellCount(*row);
      const std::int32_t rowLeft = GetTableRowLeft(*row);
      const std::int32_t base = s.ColumnLeft;
      const std::int32_t padLeft = row->Values[trPadLeft] == Unset ? 0 : row->Values[trPadLeft];
      const std::int32_t padRight = row->Values[trPadRight] == Unset ? 0 : row->Values[trPadRight];
      // The cell's own padding wins, the row's default stands in when the cell has none, and a
      // cell number outside the row gives 0, which the first and last edges rely on.
      auto pad = [&](std::int32_t Cell, int Item, std::int32_t Default) {
        if (Cell < 0 || Cell >= n) return 0;
        const std::int32_t v = TableCellValue(*row, Cell, Item);
        return v == Unset ? Default : v;
      };
      std::int32_t x = rowLeft;
      for (std::int32_t i = 0; i <= n && i < TableRowMaxCells; ++i) {
        // Each cell boundary adds a pair: where the text of the cell before it ends and where the
        // text of the cell after it begins. With cells meeting at 3000 and a padding of 100, the
        // pair is 2900 and 3100. Render reads the list two at a time, so the entries must stay
        // paired.
        s.CellEdges.push_back(base + x - pad(i - 1, tcPadRight, padRight));
        s.CellEdges.push_back(base + x + pad(i, tcPadLeft, padLeft));
        if (i < n) {
          const std::int32_t right = GetTableCellRight(*row, i);
          // A cell without a known right edge leaves x alone, so its boundary falls on the one
          // before.
          if (right != Unset) x = rowLeft + right;
        }
      }
      // A paragraph in a cell: indents and tabs count from the cell's text.
      std::int32_t cellLeft = 0, cellRight = 0;
      if (!s.AtRowEnd && GetCellBounds(d, d.Caret.Par, cellLeft, cellRight)) {
        const std::int32_t cell = GetCellNumber(d, d.Caret.Par);
        // The origin moves to the text edge of the cell, so an indent of 0 lies at the cell's
        // padding and not at the column's edge.
        s.IndentOrigin = base + cellLeft + pad(cell, tcPadLeft, padLeft);
        // The distance from the end of the cell's text to the end of the column. A column of 9000,
        // a cell ending at 3000 and a padding of 100 give 6100.
        s.RightSpace = s.ColumnWidth - (cellRight - pad(cell, tcPadRight, padRight));
      }
    }
  }
  return s;
}

void TRuler::UpdateFromDoc() {
  // Applying blocks the refresh while a finished drag clears its marks: the document still has its
  // old values then, and the ruler would flash back to them.
  if (Applying || !Form || !Form->Doc || ScreenFrozenByPrinting()) return;
  TRulerState s = Shown;
  // During a drag Shown holds the values being tried out, so no snapshot replaces it.
  if (!Dragging()) s = TakeSnapshot();
  // An unchanged state costs no repaint. With Rendered false the repaint goes ahead even for an
  // equal state.
  if (Rendered && s == Shown) return;
  Shown = s;
  Invalidate();
}

// ---- Painting ------------------------------------------------------------------

void TRuler::Paint() {
  // A window that is going (or whose document is) paints nothing.
  if (!Form || !Form->CanUpdate()) return;
  // While an operation changes the document its values are not to be read:
  // the document notes that a repaint is due.
  if (Form->Doc->Flag(mfOperationRunning)) {
    Form->Doc->SetFlag(mfPaintRequested, true);
    return;
  }
  // While a print job has the document, the ruler shows the screen as it was.
  if (PaintFromPrintSnapshot(Handle, Canvas->Handle, Width, Height)) return;
  // A ruler that has not been painted yet, or whose drag was cancelled, reads the document here.
  if (!Rendered) Shown = TakeSnapshot();
  Rendered = true;
  // Drawn on the shared off-screen surface, then copied in one piece.
  if (ServiceBitmap && ServiceDC && Width <= ServiceBitmap->Width && Height <= ServiceBitmap->Height) {
    // The surface is shared, so its state is saved, any clipping and offset are cleared for this
    // drawing, and all is put back at the end.
    const int saved = SaveDC(ServiceDC);
    SelectClipRgn(ServiceDC, nullptr);
    SetViewportOrgEx(ServiceDC, 0, 0, nullptr);
    TCanvas off;
    off.SetHandle(ServiceDC);
    Render(off);
    // The hook draws on the same surface before the copy, so its additions appear together with
    // the ruler.
    if (DocFormHooks().RulerPainted) DocFormHooks().RulerPainted(*this, off);
    // The canvas lets go of the shared device context before that is restored and before the
    // canvas itself is destroyed.
    off.SetHandle(nullptr);
    RestoreDC(ServiceDC, saved);
    BitBlt(Canvas->Handle, 0, 0, Width, Height, ServiceDC, 0, 0, SRCCOPY);
    return;
  }
  // Without a surface large enough, the ruler draws straight to the screen.
  Render(*Canvas);
  if (DocFormHooks().RulerPainted) DocFormHooks().RulerPainted(*this, *Canvas);
}

void TRuler::Render(TCanvas& c) {
  const std::int32_t length = Vertical ? Height : Width;
  const std::int32_t thick = Vertical ? Width : Height;
  // Lets one piece of drawing code serve both orientations: From and To run along the ruler, Inset
  // is left free on both long sides. On a horizontal ruler 22 thick, band(10, 50, 3) gives the
  // rectangle 10, 3, 50, 19.
  auto band = [&](std::int32_t From, std::int32_t To, std::int32_t Inset) {
    return Vertical ? RECT{Inset, From, thick - Inset, To} : RECT{From, Inset, To, thick - Inset};
  };
  fill(c, RECT{0, 0, Width, Height}, RulerBackground);
  if (!Form || !Form->Doc) return;
  const TRulerGeometry g = ComputeRulerGeometry(Shown, Vertical, Shown.PixelsPerInch);
  const TRulerMetrics& m = RulerMetrics();
  const std::int32_t inset = scaled(3);
  if (g.Margins) fill(c, band(g.PageStart, g.PageEnd, inset), MarginColor);
  fill(c, band(g.TextStart, g.TextEnd, inset), TextAreaColor);

  // The scale: numbers out from the text area's start, ticks between them.
  const TRulerScale scale = ComputeRulerScale(Shown.Unit, Shown.PixelsPerInch);
  c.Font->WriteName("Arial");
  c.Font->WriteHeight(-MulDiv(7, ScreenPixelsPerInch(), 72));
  c.Font->WriteColor(LabelColor);
  const std::int32_t mid = thick / 2;
  HDC dc = c.Handle;
  // Marks are asked for only where the page and the ruler overlap, so a page scrolled partly out
  // of view adds none outside.
  for (const TRulerMark& mk : RulerMarks(scale, g.TextStart, std::max(0, g.PageStart), std::min(length, g.PageEnd),
                                          g.LabelsBack)) {
    if (mk.Label) {
      const SIZE sz = c.MeasureText(mk.Text);
      c.Brush->WriteStyle(bsClear);
      if (Vertical && dc) {
        // Numbers read upwards on the vertical ruler.
        HGDIOBJ old = SelectObject(dc, labelFont(true));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, LabelColor);
        const std::u16string w = AnsiToWide(mk.Text);
        // The text is turned, so its measured width runs along the ruler. It starts half that
        // width below the mark and runs upwards, which centres it on the mark.
        TextOutW(dc, mid - sz.cy / 2, mk.Pos + sz.cx / 2, w.c_str(), static_cast<int>(w.size()));
        SelectObject(dc, old);
      } else {
        c.TextOut(mk.Pos - sz.cx / 2, mid - sz.cy / 2, mk.Text);
      }
    } else {
      // A tick reaches this far to either side of the middle line, so its full length is twice
      // this plus one pixel.
      const std::int32_t half = mk.Long ? scaled(3) : scaled(1);
      fill(c, Vertical ? RECT{mid - half, mk.Pos, mid + half + 1, mk.Pos + 1} : RECT{mk.Pos, mid - half, mk.Pos + 1, mid + half + 1},
           LabelColor);
    }
  }
  if (Vertical) return;
  const std::int32_t ppi = Shown.PixelsPerInch;
  const TRulerPlaces places = ComputeRulerPlaces(Shown, g);

  // The cell edges of the row at the caret.
  for (std::size_t i = 0; i + 1 < Shown.CellEdges.size(); i += 2) {
    const std::int32_t l = g.TextStart + twipsToPixels(Shown.CellEdges[i], ppi);
    // At least one pixel wide, so that a boundary between cells without padding can still be seen.
    const std::int32_t r = std::max(l + 1, g.TextStart + twipsToPixels(Shown.CellEdges[i + 1], ppi));
    fill(c, band(l, r, inset), MarginColor);
  }
  // The gaps between text columns: edge strips, the centre handle and grips.
  if (Shown.ViewMode == vmPrintLayout) {
    for (const TRulerPlaces::TGap& gap : places.Gaps) {
      fill(c, band(gap.Left, gap.Right, inset), MarginColor);
      fill(c, band(gap.Left, gap.Left + m.EdgeStrip, inset), MarkerColor);
      fill(c, band(gap.Right - m.EdgeStrip, gap.Right, inset), MarkerColor);
      const std::int32_t width = gap.Right - gap.Left;
      const std::int32_t centre = (gap.Left + gap.Right) / 2;
      // The dotted centre handle changes the widths of two neighbouring columns, so it appears
      // only when columns need not be equal, and only in a gap with room for it.
      if (!Shown.EqualColumns && width > m.Handle)
        for (std::int32_t y = inset + 2; y < thick - inset - 2; y += 2)
          fill(c, RECT{centre - m.Handle / 2, y, centre + m.Handle / 2 + 1, y + 1}, LabelColor);
      if (width > 2 * m.Handle) {
        fill(c, band(gap.Left + 3, gap.Left + 4, inset + 3), TextAreaColor);
        fill(c, band(gap.Right - 4, gap.Right - 3, inset + 3), TextAreaColor);
      }
    }
  }

  // The mark at the end of a table row takes no indents or tab stops, so nothing of them is drawn
  // there.
  if (!Shown.AtRowEnd) {
    // The indent markers: first line above, hanging and the left-indent box below, right indent below.
    const std::int32_t w = m.MarkerWidth, h = m.MarkerHeight;
    // Being dragged outranks being mixed, so a marker that was dimmed lights up once it is taken.
    auto colorOf = [&](bool Mixed, bool Dragged) { return Dragged ? DraggedColor : Mixed ? DimmedColor : MarkerColor; };
    // Builds a triangle row by row. The upper one is widest at the ruler's edge and loses a pixel
    // on each side per row: a MarkerWidth of 8 gives rows of 9, 7, 5 pixels. The lower one starts
    // as a single pixel and widens downwards.
    auto marker = [&](std::int32_t X, bool Top, TColor Color) {
      for (std::int32_t i = 0; i < h / 2 + 1; ++i) {
        const std::int32_t span = Top ? w / 2 - i : i;
        const std::int32_t y = Top ? i : thick - h + i;
        fill(c, RECT{X - std::max(0, span), y, X + std::max(0, span) + 1, y + 1}, Color);
      }
    };
    const bool dragIndent = Drag.Mode == 2;
    const bool mixedLeft = Shown.LeftIndent == Unset, mixedFirst = Shown.FirstIndent == Unset;
    // The first-line marker is dimmed when either its own value or the left indent is mixed.
    marker(places.FirstLine, true, colorOf(mixedFirst || mixedLeft, dragIndent && Drag.Kind == ikFirstLine));
    marker(places.Left, false, colorOf(mixedLeft, dragIndent && Drag.Kind == ikHanging));
    // The box sits at the same place as the hanging marker, as both show the left indent. Only the
    // part that was pressed is highlighted.
    fill(c, RECT{places.Left - w / 2, thick - h / 2, places.Left + w / 2 + 1, thick},
         colorOf(mixedLeft, dragIndent && Drag.Kind == ikLeftBox));
    marker(places.Right, false, colorOf(Shown.RightIndent == Unset, dragIndent && Drag.Kind == ikRight));

    // Tab stops, the dragged one highlighted, and the preview of a new one.
    auto tabGlyph = [&](std::int32_t X, std::int32_t Kind, TColor Color) {
      const std::int32_t y0 = thick / 2 + 1;
      // The bar has no foot, so it starts two pixels higher and is two taller, ending level with
      // the other glyphs.
      if (Kind == rtkBar) drawTabGlyph(c, X, y0 - 2, m.TabHeight + 2, Kind, Color);
      else drawTabGlyph(c, X, y0, m.TabHeight, Kind, Color);
    };
    std::int32_t lastTab = 0;
    for (std::size_t i = 0; i < Shown.Tabs.size(); ++i) {
      const bool dragged = Drag.Mode == 3 && static_cast<std::int32_t>(i) == Drag.TabIndex;
      tabGlyph(places.Tabs[i], RulerTabKind(Shown.Tabs[i]), dragged ? DraggedColor : LabelColor);
      lastTab = std::max(lastTab, RulerTabPosition(Shown.Tabs[i]));
    }
    if (PreviewShown && Drag.Mode == 0)
      tabGlyph(places.IndentOrigin + twipsToPixels(PreviewPos, ppi), TabKind(), DimmedColor);
    // Default tab marks after the last stop, when they are far enough apart.
    if (Shown.DefaultTab > 0 && twipsToPixels(Shown.DefaultTab, ppi) >= 10) {
      // Starts at the first multiple beyond the last stop: with a last stop at 1000 and a width of
      // 720, (1000 / 720 + 1) * 720 is 1440. A stop exactly at 720 also gives 1440.
      for (std::int32_t t = (lastTab / Shown.DefaultTab + 1) * Shown.DefaultTab; t <= Shown.ColumnWidth;
           t += Shown.DefaultTab) {
        const std::int32_t x = places.IndentOrigin + twipsToPixels(t, ppi);
        fill(c, RECT{x, thick - 3, x + 1, thick - 1}, MarkerColor);
      }
    }
  }

  // The tab-kind selector at the left end: a framed box with the kind's glyph.
  const std::int32_t sel = m.Selector, box = m.SelectorBox;
  // The selector is drawn last, over whatever part of the scale, margins or markers has been
  // scrolled beneath it.
  fill(c, RECT{0, 0, sel, thick}, RulerBackground);
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(MarkerColor);
  const RECT frame{(sel - box) / 2, (thick - box) / 2, (sel - box) / 2 + box, (thick - box) / 2 + box};
  c.FrameRect(frame);
  const std::int32_t cx = (frame.left + frame.right) / 2, cy = (frame.top + frame.bottom) / 2;
  const std::int32_t k = std::clamp<std::int32_t>(TabKind(), rtkLeft, rtkBar);
  // The glyph one row taller than on the ruler, about the box's centre.
  const std::int32_t h = m.TabHeight + 1, w = m.TabWidth[k];
  const std::int32_t left = cx - w / 2 + (k == rtkLeft || k == rtkRight ? 1 : 0);
  // drawTabGlyph takes the stop's position and subtracts the hot spot, so the hot spot is added
  // here to bring the glyph's left edge to the place just computed.
  drawTabGlyph(c, left + m.TabHotSpot[k], cy - h / 2 - 1, h, k, LabelColor);
}

// ---- Mouse editing --------------------------------------------------------------

std::string TRuler::HintAt(std::int32_t X, std::int32_t Y) const {
  // A drag shows its own value beside the ruler, so the ordinary hint stays away.
  if (Dragging()) return "";
  const TRulerHit hit = RulerHitTest(Shown, Vertical, Vertical ? Width : Height, X, Y);
  return RulerPartHint(Shown, Vertical, hit, PreviewShown ? PreviewPos : Unset);
}

// Shows where a click would set a tab stop. The position goes through the same snapping as in
// ButtonDown, so the preview and the stop agree.
void TRuler::UpdateTabPreview(std::int32_t X, std::int32_t Y) {
  if (Vertical) return;
  bool show = false;
  std::int32_t pos = 0;
  const TRulerHit hit = RulerHitTest(Shown, false, Height, X, Y);
  if (hit.Part == rpTextArea && !Shown.AtRowEnd) {
    const TRulerGeometry g = ComputeRulerGeometry(Shown, false, Shown.PixelsPerInch);
    const TRulerPlaces places = ComputeRulerPlaces(Shown, g);
    pos = SnapRulerPos(PixelsToTwips(X - places.IndentOrigin), Unset, nullptr, false);
    show = pos >= 1 && pos <= Shown.ColumnWidth;
    // No preview appears over an existing stop.
    for (std::int32_t t : Shown.Tabs)
      if (RulerTabPosition(t) == pos) show = false;
  }
  // Repaints only for a visible change. Two different positions count as equal while nothing is
  // shown.
  if (show == PreviewShown && (!show || pos == PreviewPos)) return;
  PreviewShown = show;
  PreviewPos = pos;
  Invalidate();
}

// A press either acts at once (the selector, a new tab) and leaves Drag.Mode at 0, or starts a
// drag: 1 margin, 2 indent, 3 tab stop, 4 edge of a column gap, 5 handle between columns.
// MouseMoveTo, DragHintText and ApplyDrag branch on the same numbers.
void TRuler::ButtonDown(std::int32_t X, std::int32_t Y) {
  if (!Form || !Form->Doc) return;
  if (App) App->CancelHint();
  // The rulers are brought up to date before the hit test, because the test and the drag's
  // starting values are read from Shown.
  Form->UpdateRulers();
  Form->HideCaret();
  if (PreviewShown) {
    PreviewShown = false;
    Invalidate();
  }
  const TRulerHit hit = RulerHitTest(Shown, Vertical, Vertical ? Width : Height, X, Y);
  Drag = TRulerDrag{};
  Drag.Part = hit.Part;
  // The distance between the pointer and the exact position of the part. It is taken off each
  // later position, so the part does not jump to the pointer when the drag starts.
  Drag.Grab = hit.Grab;
  Drag.PressAt = Along(X, Y);
  const TRulerGeometry g = ComputeRulerGeometry(Shown, Vertical, Shown.PixelsPerInch);
  const TRulerPlaces places = ComputeRulerPlaces(Shown, g);
  auto capture = [&] {
    if (HandleAllocated()) SetCapture(Handle);
  };
  switch (hit.Part) {
    case rpTabSelector:
      TabKind() = NextTabKind(TabKind());
      RepaintAllRulers();
      return;
    case rpLeftZone:
    case rpRightZone:
    case rpTopZone:
    case rpBottomZone: {
      Drag.Mode = 1;
      Drag.Kind = MarginKindOfPart(Shown, hit.Part);
      Drag.Start = Drag.Current = MarginValue(Shown, Drag.Kind);
      capture();
      ShowDragLine(Drag.PressAt - Drag.Grab);
      return;
    }
    case rpTextArea: {
      if (Vertical || Shown.AtRowEnd) return;
      // A full tab table is reported before any operation is tried.
      if (TabTableFull(Shown.Tabs.size())) {
        Invalidate();
        ShowWarning(TooManyTabsText());
        return;
      }
      const std::int32_t pos = SnapRulerPos(PixelsToTwips(X - places.IndentOrigin), Unset, nullptr, false);
      const TTabClick click = AddRulerTab(Shown, pos, TabKind());
      if (!click.Add) return;
      TFormatTabsRecord record;
      // The record carries the default width as well as the stops, so the document's present one
      // goes along unchanged.
      record.DefaultTab = Form->Doc->DefaultTabWidth;
      record.TabTable = TabTableOfStops(click.Stops);
      Form->Doc->PerformOperation(okTabs, {&record});
      playRulerSound(sndTabChanged);
      UpdateFromDoc();
      return;
    }
    case rpFirstIndent:
    case rpHanging:
    case rpLeftBox:
    case rpRightIndent: {
      Drag.Mode = 2;
      // The four indent parts and the ik kinds must stay in the same order, as the kind is found
      // by subtraction.
      Drag.Kind = hit.Part - rpFirstIndent;
      // An indent that is mixed over the selection starts from the first paragraph's value, since
      // Unset cannot be moved.
      Drag.StartIndents.Left = Shown.LeftIndent == Unset ? Shown.FallbackLeft : Shown.LeftIndent;
      Drag.StartIndents.First = Shown.FirstIndent == Unset ? Shown.FallbackFirst : Shown.FirstIndent;
      Drag.StartIndents.Right = Shown.RightIndent == Unset ? Shown.FallbackRight : Shown.RightIndent;
      Drag.Indents = Drag.StartIndents;
      capture();
      ShowDragLine(Drag.PressAt - Drag.Grab);
      return;
    }
    case rpTab: {
      Drag.Mode = 3;
      Drag.TabIndex = hit.Index;
      Drag.TabStart = Drag.TabPos = RulerTabPosition(Shown.Tabs[static_cast<std::size_t>(hit.Index)]);
      capture();
      ShowDragLine(Drag.PressAt - Drag.Grab);
      return;
    }
    case rpGapLeftEdge:
    case rpGapRightEdge:
    case rpColumnHandle: {
      Drag.Mode = hit.Part == rpColumnHandle ? 5 : 4;
      Drag.GapIndex = hit.Index;
      Drag.RightEdge = hit.Part == rpGapRightEdge;
      // The layout at the press is kept whole: moves are worked out from it and not from the
      // previous move.
      Drag.StartColumns.Widths = Shown.ColumnWidths;
      Drag.StartColumns.Gaps = Shown.ColumnGaps;
      Drag.StartColumns.Equal = Shown.EqualColumns;
      Drag.Columns = Drag.StartColumns;
      capture();
      ShowDragLine(Drag.PressAt - Drag.Grab);
      return;
    }
    default: return;
  }
}

void TRuler::MouseMoveTo(std::int32_t X, std::int32_t Y) {
  if (!Form || !Form->Doc) return;
  if (!Dragging()) {
    const TRulerHit hit = RulerHitTest(Shown, Vertical, Vertical ? Width : Height, X, Y);
    std::int32_t cursor = curArrow;
    switch (hit.Part) {
      case rpLeftZone: case rpRightZone: case rpGapLeftEdge: case rpColumnHandle: case rpGapRightEdge:
        cursor = curSizeWE;
        break;
      case rpTopZone: case rpBottomZone: cursor = curSizeNS; break;
      default: break;
    }
    // The cursor is set only when it changes, not on each mouse move.
    if (cursor != LastCursor) {
      LastCursor = cursor;
      SetCursor(cursor);
    }
    // No preview while a window holds the mouse or the left button is down, as the movement then
    // belongs to some other action.
    if (!GetCapture() && !(GetKeyState(VK_LBUTTON) & 0x8000)) UpdateTabPreview(X, Y);
    return;
  }
  // Where the dragged part itself would be, which is not quite where the pointer is.
  const std::int32_t at = Along(X, Y) - Drag.Grab;
  const TRulerGeometry g = ComputeRulerGeometry(Shown, Vertical, Shown.PixelsPerInch);
  const TRulerPlaces places = ComputeRulerPlaces(Shown, g);
  switch (Drag.Mode) {
    case 1: {
      // Left and top sides grow towards the page's middle, the others away from it.
      const bool lead = Drag.Kind == mkLeft || Drag.Kind == mkTop || Drag.Kind == mkHeader;
      // How far the edge has moved since the press. At 96 pixels per inch, 10 pixels to the right
      // are 150 twips: a left margin grows by 150, a right margin shrinks by 150.
      const std::int32_t moved = PixelsToTwips(at - (Drag.PressAt - Drag.Grab));
      const std::int32_t v = DragMarginTo(Shown, Drag.Kind, Drag.Start, Drag.Current, lead ? moved : -moved);
      if (v != Drag.Current) {
        Drag.Current = v;
        playRulerSound(sndMargin);
        // Only the snapshot changes, so the ruler shows the new margin while the document waits
        // for ApplyDrag.
        SetMarginValue(Shown, Drag.Kind, v);
        Invalidate();
      }
      const std::int32_t px = twipsToPixels(Drag.Current - Drag.Start, Shown.PixelsPerInch);
      // The line is placed from the accepted value, not from the pointer, so it halts with the
      // margin when that is snapped or limited.
      ShowDragLine(Drag.PressAt - Drag.Grab + (lead ? px : -px));
      break;
    }
    case 2: {
      const TIndents now = DragIndentTo(Shown, Drag.Kind, Drag.Indents, PixelsToTwips(at - places.IndentOrigin));
      if (!(now == Drag.Indents)) {
        Drag.Indents = now;
        playRulerSound(sndIndent);
        // The fallbacks change too, so that a selection with mixed indents shows one definite
        // value from the first move on.
        Shown.LeftIndent = Shown.FallbackLeft = now.Left;
        Shown.FirstIndent = Shown.FallbackFirst = now.First;
        Shown.RightIndent = Shown.FallbackRight = now.Right;
        Invalidate();
      }
      // The places are computed again because the indents in Shown may just have changed; the
      // geometry can be reused, as indents do not enter into it.
      const TRulerPlaces moved = ComputeRulerPlaces(Shown, g);
      ShowDragLine(Drag.Kind == ikFirstLine ? moved.FirstLine : Drag.Kind == ikRight ? moved.Right : moved.Left);
      break;
    }
    case 3: {
      const std::int32_t pos = SnapRulerPos(PixelsToTwips(at - places.IndentOrigin), Drag.TabPos, nullptr, true);
      // Whether the pointer is still on the ruler beside the page. Pulling a stop out of this area
      // marks it for removal, and bringing it back undoes that.
      const bool inside = X >= g.TextStart && X < std::max(g.PageEnd, g.TextEnd) && Y >= 0 && Y < Height;
      const bool wasRemoved = Drag.TabRemoved;
      if (inside && pos > 0) {
        bool taken = false;
        for (std::size_t i = 0; i < Shown.Tabs.size(); ++i)
          if (static_cast<std::int32_t>(i) != Drag.TabIndex && RulerTabPosition(Shown.Tabs[i]) == pos) taken = true;
        Drag.TabRemoved = false;
        // A place held by another stop is refused, and the dragged one stays at its last free
        // place.
        if (!taken && pos != Drag.TabPos) {
          Drag.TabPos = pos;
          playRulerSound(sndTabMoved);
        }
        const std::int32_t old = Shown.Tabs[static_cast<std::size_t>(Drag.TabIndex)];
        // The stop is replaced in its slot and the list is not sorted again, so TabIndex keeps
        // pointing at it throughout the drag.
        Shown.Tabs[static_cast<std::size_t>(Drag.TabIndex)] =
            MakeRulerTab(Drag.TabPos, RulerTabKind(old), 0);
        Invalidate();
        ShowDragLine(places.IndentOrigin + twipsToPixels(Drag.TabPos, Shown.PixelsPerInch));
      } else if (inside) {
        // Not on the ruler's positive side: the stop stays where it was last.
      } else {
        Drag.TabRemoved = true;
        if (!wasRemoved) {
          // With the line and the value gone, the user sees that a release would delete the stop.
          EraseDragLine();
          FreeDragHint();
          Invalidate();
        }
      }
      break;
    }
    case 4:
    case 5: {
      const std::int32_t pos = PixelsToTwips(at - g.TextStart);
      TColumnLayout now;
      if (Drag.Mode == 4) {
        const TRulerUnit unit = GetRulerUnit(Shown.Unit);
        // Half the distance between two divisions of the ruler. A step of 1440 twips in 8
        // divisions gives 1440 / 8 / 2, or 90.
        const std::int32_t halfStep = std::max(1, unit.StepTwips / std::max(1, unit.Divisions) / 2);
        // Worked out from the layout at the press, so rounding does not add up over many moves.
        now = DragColumnGap(Drag.StartColumns, Shown.TextWidth, Drag.GapIndex, Drag.RightEdge, pos, halfStep);
      } else {
        now = DragColumnWidth(Drag.StartColumns, Drag.GapIndex, pos);
      }
      if (!(now == Drag.Columns)) {
        Drag.Columns = now;
        playRulerSound(sndMargin);
        Shown.ColumnWidths = now.Widths;
        Shown.ColumnGaps = now.Gaps;
        Invalidate();
      }
      const TRulerPlaces moved = ComputeRulerPlaces(Shown, g);
      const auto i = static_cast<std::size_t>(Drag.GapIndex);
      if (i < moved.Gaps.size()) {
        const TRulerPlaces::TGap gap = moved.Gaps[i];
        ShowDragLine(Drag.Mode == 5 ? (gap.Left + gap.Right) / 2 : Drag.RightEdge ? gap.Right : gap.Left);
      }
      break;
    }
    default: break;
  }
  if (Form->HandleAllocated()) {
    POINT p{X, Y};
    // Auto-scrolling thinks in the document window's coordinates, so the point is carried over
    // from the ruler's.
    MapWindowPoints(Handle, Form->Handle, &p, 1);
    Form->UpdateAutoScroll(p);
  }
}

void TRuler::ButtonUp() {
  if (!Form || !Form->Doc) return;
  if (Drag.Mode == 0) {
    // ButtonDown hid the caret, so a press that started no drag has to let it come back.
    Form->UpdateCaretWanted();
  } else {
    try {
      ApplyDrag();
    } catch (...) {
      // If the failure happened while Applying was set, UpdateFromDoc would otherwise return at
      // once from then on and the ruler would stand still.
      Applying = false;
      Drag = TRulerDrag{};
      if (Form->HandleAllocated()) SendMessageW(Form->Handle, WM_CANCELMODE, 0, 0);
      throw;
    }
  }
  // Sent after every drag, also when ApplyDrag returned early because nothing had changed and so
  // had cleared no marks.
  if (Form->HandleAllocated()) SendMessageW(Form->Handle, WM_CANCELMODE, 0, 0);
}

void TRuler::ApplyDrag() {
  TDoc& d = *Form->Doc;
  // A copy, because endMarks can lead to CancelMode, which empties Drag before the values have
  // been used.
  const TRulerDrag drag = Drag;
  // Must run before the document changes. The guide lines are inverted pixels, and once the text
  // beneath is repainted, erasing them would draw them instead. Applying keeps CancelMode from
  // reading the old values back into the ruler.
  auto endMarks = [&] {
    Applying = true;
    if (Form->HandleAllocated()) SendMessageW(Form->Handle, WM_CANCELMODE, 0, 0);
    Applying = false;
  };
  switch (drag.Mode) {
    case 1: {
      // A drag that ends where it began performs no operation.
      if (drag.Current == drag.Start) return;
      std::int32_t kind = drag.Kind;
      std::int32_t value = drag.Current;
      // A margin dragged past the edited header's or footer's distance keeps its value.
      if ((Shown.HeaderFooter == 1 && kind == mkTop && value <= Shown.HeaderDistance) ||
          (Shown.HeaderFooter == 2 && kind == mkBottom && value <= Shown.FooterDistance))
        return;
      // On a mirrored page of odd index the left zone shows the right margin.
      if (Shown.Mirror && (Shown.PageIndex % 2) == 1 && (kind == mkLeft || kind == mkRight))
        kind = kind == mkLeft ? mkRight : mkLeft;
      TSectionSettings settings;
      TPageParams& p = settings.Page;
      p = TPageParams{};
      // All values start as Unset and only the dragged one is then filled in, so the change names
      // a single margin.
      for (std::int32_t* f : {&p.PageWidth, &p.PageHeight, &p.TextHeightPx, &p.LeftMargin, &p.RightMargin,
                              &p.TopMargin, &p.BottomMargin, &p.HeaderDistance, &p.FooterDistance})
        *f = Unset;
      // The kind is the index here, so the order must match the mk constants, and no kind beyond
      // the footer distance may reach this point.
      std::int32_t* slots[] = {&p.LeftMargin, &p.RightMargin, &p.TopMargin, &p.BottomMargin, &p.HeaderDistance,
                               &p.FooterDistance};
      *slots[kind] = value;
      endMarks();
      d.ApplySectionSettings(atThisSection, nullptr, settings, sskPage);
      return;
    }
    case 2: {
      if (drag.Indents == drag.StartIndents) return;
      endMarks();
      TParFormat f = UnsetParFormat;
      if (drag.Kind == ikRight) {
        f.RightIndent = drag.Indents.Right;
      } else {
        // Left and first-line indent go together for the other three markers, whichever of them
        // was dragged.
        f.LeftIndent = drag.Indents.Left;
        f.FirstIndent = drag.Indents.First;
      }
      if (d.Selection->IsEmpty()) {
        // Without a selection the operation gets an empty range at the caret instead, in its
        // second argument; the first is then null.
        TFragment caret;
        MakeFragment(d.Caret.Par, d.Caret.Offset, d.Caret.Par, d.Caret.Offset, caret);
        d.PerformOperation(okParFormat, {nullptr, &caret, &f});
      } else {
        d.PerformOperation(okParFormat, {d.Selection, nullptr, &f});
      }
      return;
    }
    case 3: {
      if (!drag.TabRemoved && drag.TabPos == drag.TabStart) return;
      // The document's stops, the dragged one taken out and put back where it went.
      TRulerState now = TakeSnapshot();
      // The stop is looked up by its position before the drag, in a fresh snapshot, because Shown
      // already holds the moved one. If the document no longer has it, nothing is done.
      std::int32_t index = -1;
      for (std::size_t i = 0; i < now.Tabs.size(); ++i)
        if (RulerTabPosition(now.Tabs[i]) == drag.TabStart) index = static_cast<std::int32_t>(i);
      if (index < 0) return;
      const std::vector<std::int32_t> stops = MoveRulerTab(now.Tabs, index, drag.TabPos, drag.TabRemoved);
      TFormatTabsRecord record;
      record.DefaultTab = d.DefaultTabWidth;
      record.TabTable = TabTableOfStops(stops);
      endMarks();
      d.PerformOperation(okTabs, {&record});
      playRulerSound(sndTabChanged);
      return;
    }
    case 4:
    case 5: {
      if (drag.Columns == drag.StartColumns) return;
      endMarks();
      TSectionSettings settings;
      TSection* sect = d.GetSectionOfPar(d.Caret.Par);
      if (!sect) return;
      TSectFormat& sf = settings.Sect;
      // Starts from the section's present format, so settings other than the columns keep their
      // values.
      sf = sect->SectFormat;
      const auto n = static_cast<std::int32_t>(drag.Columns.Widths.size());
      sf.ColumnCount = n;
      sf.EqualColumns = drag.Columns.Equal ? 1 : 0;
      // Equal columns share a single spacing, which is taken from the first gap.
      if (drag.Columns.Equal && !drag.Columns.Gaps.empty()) sf.ColumnSpacing = drag.Columns.Gaps[0];
      for (std::int32_t i = 0; i < n && i < MaxColumnCount; ++i) {
        sf.Columns[static_cast<std::size_t>(i)].Width = drag.Columns.Widths[static_cast<std::size_t>(i)];
        // The last column has no gap after it and gets 0: three columns come with two gaps.
        sf.Columns[static_cast<std::size_t>(i)].Gap =
            i < static_cast<std::int32_t>(drag.Columns.Gaps.size()) ? drag.Columns.Gaps[static_cast<std::size_t>(i)] : 0;
      }
      TFragment range;
      // The range runs from the start of the section's first paragraph to the end of its last, so
      // it covers the whole section whatever is selected.
      MakeFragment(sect->FirstPar, 0, sect->LastPar, d.GetPar(sect->LastPar)->GetLength(), range);
      d.ApplySectionSettings(atThisSection, &range, settings, sskColumns);
      return;
    }
    default: return;
  }
}

void TRuler::DoubleClick(std::int32_t X, std::int32_t Y) {
  const TRulerHit hit = RulerHitTest(Shown, Vertical, Vertical ? Width : Height, X, Y);
  // Windows sends this message in place of the second press, so the kind must step on here too.
  // Otherwise every other one of several quick clicks would be lost.
  if (hit.Part == rpTabSelector) {
    TabKind() = NextTabKind(TabKind());
    RepaintAllRulers();
    return;
  }
  TCommandParam param;
  // Unset opens the tabs dialog without naming a stop. Only a double click on a stop puts its
  // index here.
  param.Value = Unset;
  switch (hit.Part) {
    case rpFirstIndent: case rpHanging: case rpLeftBox: case rpRightIndent:
      CommandManager().Execute(cmParagraphDialog);
      return;
    case rpTab:
      param.Value = hit.Index;
      CommandManager().ExecuteWithParam(cmTabsDialog, &param);
      return;
    case rpTextArea:
      // The vertical ruler has no tabs, so its text area leads on to the page setup at the end,
      // like the margins.
      if (Vertical) break;
      CommandManager().ExecuteWithParam(cmTabsDialog, &param);
      return;
    case rpBand:
      CommandManager().ExecuteWithParam(cmTabsDialog, &param);
      return;
    case rpColumnGap: case rpGapLeftEdge: case rpColumnHandle: case rpGapRightEdge:
      CommandManager().Execute(cmColumnsDialog);
      return;
    case rpCellEdge: CommandManager().Execute(cmTableProperties); return;
    default: break;
  }
  CommandManager().Execute(cmPageSetup);
}

void TRuler::CancelMode() {
  if (PreviewShown) {
    PreviewShown = false;
    Invalidate();
  }
  if (Dragging()) {
    FreeDragHint();
    // Has to come before UpdateFromDoc, which keeps the old state as long as a drag is on.
    Drag = TRulerDrag{};
    if (!Applying) {
      // A cancelled drag shows the document's values again.
      Rendered = false;
      // The tried-out values are dropped. Together with Rendered being false, this makes sure that
      // the ruler is drawn anew from the document.
      Shown = TRulerState{};
      UpdateFromDoc();
    }
  }
  // The line's place is kept in its own fields, so it can still be erased after Drag has been
  // emptied.
  EraseDragLine();
  // The capture is given up only if this ruler holds it; another window's is left alone.
  if (HandleAllocated() && GetCapture() == Handle) ReleaseCapture();
}

// ---- Drag hint and guide lines ---------------------------------------------------

std::string TRuler::DragHintText() const {
  auto value = [&](std::int32_t T) { return FormatTwips(T, Shown.Unit); };
  switch (Drag.Mode) {
    case 1: return value(Drag.Current);
    case 2:
      return value(Drag.Kind == ikFirstLine ? Drag.Indents.First
                   : Drag.Kind == ikRight   ? Drag.Indents.Right
                                            : Drag.Indents.Left);
    case 3: return value(Drag.TabPos);
    case 4: {
      const auto i = static_cast<std::size_t>(Drag.GapIndex);
      // The index is checked against the list, and a gap that is not there gives no text.
      return i < Drag.Columns.Gaps.size() ? value(Drag.Columns.Gaps[i]) : "";
    }
    case 5: {
      const auto i = static_cast<std::size_t>(Drag.GapIndex);
      if (i + 1 >= Drag.Columns.Widths.size()) return "";
      // The handle changes two neighbouring columns, so both widths are shown, the left one first.
      return value(Drag.Columns.Widths[i]) + "     " + value(Drag.Columns.Widths[i + 1]);
    }
    default: return "";
  }
}

void TRuler::FreeDragHint() {
  if (DragHint) DragHint->Free();
  DragHint = nullptr;
  DragHintShown.clear();
}

// Draws and erases alike: inverting the same pixels twice restores them. Each call that draws
// needs exactly one matching call with the same position and density, made before anything
// repaints the pixels between.
void TRuler::InvertLine(std::int32_t Position, bool Sparse) {
  if (!Form || !Form->HandleAllocated()) return;
  HDC dc = GetDC(Form->Handle);
  if (!dc) return;
  const RECT v = Form->ViewRect;
  // Three pixels (every second one) in each eight, or one in each eight.
  const std::int32_t offsets[] = {0, 2, 4};
  const std::int32_t count = Sparse ? 1 : 3;
  if (Vertical) {
    // The position counts from the ruler's start and the line is drawn in the document window, so
    // the ruler's own offset is added.
    const std::int32_t y = Top + Position;
    // From the view's edge this inverts pixels 0, 2, 4, 8, 10, 12 and so on; the sparse form
    // inverts 0, 8, 16.
    for (std::int32_t x = v.left; x < v.right; x += 8)
      for (std::int32_t k = 0; k < count && x + offsets[k] < v.right; ++k) PatBlt(dc, x + offsets[k], y, 1, 1, DSTINVERT);
  } else {
    const std::int32_t x = Left + Position;
    for (std::int32_t y = v.top; y < v.bottom; y += 8)
      for (std::int32_t k = 0; k < count && y + offsets[k] < v.bottom; ++k) PatBlt(dc, x, y + offsets[k], 1, 1, DSTINVERT);
  }
  ReleaseDC(Form->Handle, dc);
}

void TRuler::EraseDragLine() {
  // Uses the stored positions and the density each line was drawn with, since anything else would
  // leave dots behind.
  if (LineShown) InvertLine(LinePos, false);
  if (ExtraShown) {
    InvertLine(ExtraPos[0], true);
    InvertLine(ExtraPos[1], true);
  }
  LineShown = ExtraShown = false;
}

void TRuler::ShowDragLine(std::int32_t Position) {
  const std::u16string text = AnsiToWide(DragHintText());
  // With neither the place nor the text changed, the line stays as it is and does not flicker.
  if (LineShown && LinePos == Position && text == DragHintShown) return;
  // The old lines must go while LinePos and ExtraPos still describe them.
  EraseDragLine();
  // The value beside the ruler: below the horizontal one, right of the vertical one.
  if (!text.empty() && HandleAllocated()) {
    // One hint window serves the whole drag and is moved along with the line. FreeDragHint
    // releases it.
    if (!DragHint) DragHint = new THintWindow(nullptr);
    std::u16string t = text;
    RECT r = DragHint->CalcHintRect(ScreenPixelsPerInch() * 4, t);
    const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
    POINT origin = ClientToScreenPoint(POINT{0, 0});
    const std::int32_t at = Position + 1;
    if (Vertical) r = RECT{origin.x + Width + 20, origin.y + at, origin.x + Width + 20 + w, origin.y + at + h};
    else {
      // For a column handle the two widths are centred under the line, so each stands towards its
      // own column.
      const std::int32_t x = Drag.Mode == 5 ? origin.x + at - w / 2 : origin.x + at;
      r = RECT{x, origin.y + Height + 20, x + w, origin.y + Height + 20 + h};
    }
    DragHint->SetColor(clInfoBk);
    DragHint->ActivateHint(r, t);
  }
  DragHintShown = text;
  InvertLine(Position, false);
  LineShown = true;
  LinePos = Position;
  // A column width drag marks the gap's edges too.
  if (Drag.Mode == 5) {
    const TRulerGeometry g = ComputeRulerGeometry(Shown, Vertical, Shown.PixelsPerInch);
    const TRulerPlaces places = ComputeRulerPlaces(Shown, g);
    const auto i = static_cast<std::size_t>(Drag.GapIndex);
    // The edges are marked only when they lie more than 3 pixels from the centre line: a gap 8
    // pixels wide has 4 and gets them, one of 7 has 3 and does not.
    if (i < places.Gaps.size() && (places.Gaps[i].Right - places.Gaps[i].Left) / 2 > 3) {
      ExtraPos[0] = places.Gaps[i].Left;
      ExtraPos[1] = places.Gaps[i].Right;
      InvertLine(ExtraPos[0], true);
      InvertLine(ExtraPos[1], true);
      // Set only after both lines are drawn, since EraseDragLine takes it to mean that both are
      // there.
      ExtraShown = true;
    }
  }
}
