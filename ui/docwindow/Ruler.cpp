// The document window's rulers: snapshot, geometry and drawing.
#include "ui/docwindow/Ruler.h"

#include <algorithm>

#include "core/graphics/Graphics.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Units.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "platform/window/WinUser.h"
#include "ui/docwindow/DocForm.h"

namespace {

constexpr TColor RulerBackground = static_cast<TColor>(RGB(212, 208, 200));
constexpr TColor MarginColor = static_cast<TColor>(RGB(170, 170, 170));
constexpr TColor TextAreaColor = static_cast<TColor>(RGB(255, 255, 255));
constexpr TColor LabelColor = static_cast<TColor>(RGB(0, 0, 0));
constexpr TColor MarkerColor = static_cast<TColor>(RGB(96, 96, 96));

std::int32_t scaled(std::int32_t V) { return MulDiv(V, ScreenPixelsPerInch(), 96); }

void fill(TCanvas& C, const RECT& R, TColor Color) {
  C.Brush->WriteStyle(bsSolid);
  C.Brush->WriteColor(Color);
  C.FillRect(R);
}

std::int32_t toPixels(std::int32_t Twips, std::int32_t Ppi) { return MulDiv(Twips, Ppi, 1440); }

}  // namespace

TRulerGeometry ComputeRulerGeometry(const TRulerState& S, bool Vertical, std::int32_t ZoomedPpi) {
  TRulerGeometry g;
  if (Vertical) {
    g.PageStart = S.PageTop;
    g.PageEnd = S.PageBottom;
    g.TextStart = g.PageStart + toPixels(S.TopMargin, ZoomedPpi);
    g.TextEnd = g.PageEnd - toPixels(S.BottomMargin, ZoomedPpi);
    return g;
  }
  g.PageStart = S.PageLeft;
  g.PageEnd = S.PageRight;
  g.TextStart = g.PageStart + toPixels(S.LeftMargin, ZoomedPpi);
  if (S.ViewMode == vmDraft) g.PageEnd = g.PageStart + 2 * toPixels(S.LeftMargin, ZoomedPpi) + toPixels(S.TextWidth, ZoomedPpi);
  g.TextEnd = S.ViewMode == vmPrintLayout ? g.PageEnd - toPixels(S.RightMargin, ZoomedPpi)
                                          : g.TextStart + toPixels(S.TextWidth, ZoomedPpi);
  g.Margins = S.ViewMode == vmPrintLayout;
  return g;
}

const TClassInfo& TRuler::StaticClass() {
  static const TClassInfo info{"TRuler", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TRuler(o); },
                               {}};
  return info;
}

TRuler::TRuler(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags = static_cast<std::uint16_t>(StyleFlags | sfOpaque);
}

TRuler::~TRuler() = default;

std::int32_t TRuler::Thickness() { return scaled(22); }

void TRuler::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_ERASEBKGND) {
    Message.Result = 1;
    return;
  }
  TCustomControl::Dispatch(Message);
}

TRulerState TRuler::TakeSnapshot() const {
  TRulerState s;
  if (!Form || !Form->Doc) return s;
  TDoc& d = *Form->Doc;
  s.ViewMode = d.ViewMode;
  s.Zoom = d.Zoom;
  s.PixelsPerInch = Vertical ? d.ZoomedPpiY : d.ZoomedPpiX;
  s.Unit = Options.General.Measurements;
  TPageParams p{};
  d.GetCaretPageParams(p);
  const std::int32_t page = std::max(0, d.Caret.Page);
  // Mirrored margins show the outside margin on the left of even-numbered pages.
  const bool swap = p.MirrorMargins && (page % 2) == 1;
  s.LeftMargin = swap ? p.RightMargin : p.LeftMargin;
  s.RightMargin = swap ? p.LeftMargin : p.RightMargin;
  s.TopMargin = p.TopMargin;
  s.BottomMargin = p.BottomMargin;
  s.TextWidth = p.PageWidth - p.LeftMargin - p.RightMargin;
  TPageRect r;
  GetPageRect(d, page, r);
  const RECT& v = Form->ViewRect;
  s.PageLeft = r.Left - d.ViewOrigin.X + v.left - (Vertical ? 0 : 0);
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
  if (d.Caret.Par >= 0 && d.Caret.Par < d.GetParCount()) {
    const TParFormat& f = d.GetPar(d.Caret.Par)->ParFormat;
    s.LeftIndent = f.LeftIndent;
    s.FirstIndent = f.FirstIndent;
    s.RightIndent = f.RightIndent;
  }
  return s;
}

void TRuler::UpdateFromDoc() {
  const TRulerState s = TakeSnapshot();
  if (Rendered && s == Shown) return;
  Shown = s;
  Invalidate();
}

void TRuler::Paint() {
  TCanvas& c = *Canvas;
  if (!Rendered) Shown = TakeSnapshot();
  Rendered = true;
  const std::int32_t length = Vertical ? Height : Width;
  const std::int32_t thick = Vertical ? Width : Height;
  auto band = [&](std::int32_t From, std::int32_t To, std::int32_t Inset) {
    return Vertical ? RECT{Inset, From, thick - Inset, To} : RECT{From, Inset, To, thick - Inset};
  };
  fill(c, RECT{0, 0, Width, Height}, RulerBackground);
  if (!Form || !Form->Doc) return;
  const TRulerGeometry g = ComputeRulerGeometry(Shown, Vertical, Shown.PixelsPerInch);
  const std::int32_t inset = scaled(3);
  if (g.Margins) fill(c, band(g.PageStart, g.PageEnd, inset), MarginColor);
  fill(c, band(g.TextStart, g.TextEnd, inset), TextAreaColor);

  // The scale: numbers out from the text area's start, ticks between them.
  const TRulerScale scale = ComputeRulerScale(Shown.Unit, Shown.PixelsPerInch);
  c.Font->WriteName("Arial");
  c.Font->WriteHeight(-MulDiv(7, ScreenPixelsPerInch(), 72));
  c.Font->WriteColor(LabelColor);
  const std::int32_t mid = thick / 2;
  for (const TRulerMark& m : RulerMarks(scale, g.TextStart, std::max(0, g.PageStart), std::min(length, g.PageEnd),
                                         g.Margins)) {
    if (m.Label) {
      const SIZE sz = c.MeasureText(m.Text);
      c.Brush->WriteStyle(bsClear);
      if (Vertical) c.TextOut(mid - sz.cx / 2, m.Pos - sz.cy / 2, m.Text);
      else c.TextOut(m.Pos - sz.cx / 2, mid - sz.cy / 2, m.Text);
    } else {
      const std::int32_t half = m.Long ? scaled(3) : scaled(1);
      fill(c, Vertical ? RECT{mid - half, m.Pos, mid + half + 1, m.Pos + 1} : RECT{m.Pos, mid - half, m.Pos + 1, mid + half + 1},
           LabelColor);
    }
  }
  if (Vertical || Shown.ViewMode == 2) return;

  // The indent markers: first line above, hanging and the left-indent box below, right indent below.
  const std::int32_t w = std::max<std::int32_t>(9, scaled(7) | 1), h = std::max<std::int32_t>(8, scaled(8));
  const std::int32_t ppi = Shown.PixelsPerInch;
  auto marker = [&](std::int32_t X, bool Top) {
    for (std::int32_t i = 0; i < h / 2 + 1; ++i) {
      const std::int32_t span = Top ? w / 2 - i : i;
      const std::int32_t y = Top ? i : thick - h + i;
      fill(c, RECT{X - std::max(0, span), y, X + std::max(0, span) + 1, y + 1}, MarkerColor);
    }
  };
  const std::int32_t leftX = g.TextStart + toPixels(Shown.LeftIndent, ppi);
  marker(leftX + toPixels(Shown.FirstIndent, ppi), true);
  marker(leftX, false);
  fill(c, RECT{leftX - w / 2, thick - h / 2, leftX + w / 2 + 1, thick}, MarkerColor);
  marker(g.TextEnd - toPixels(Shown.RightIndent, ppi), false);

  // The tab-kind selector at the left end: a framed box.
  const std::int32_t sel = scaled(24), box = scaled(17);
  fill(c, RECT{0, 0, sel, thick}, RulerBackground);
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(MarkerColor);
  const RECT frame{(sel - box) / 2, (thick - box) / 2, (sel - box) / 2 + box, (thick - box) / 2 + box};
  c.FrameRect(frame);
  const std::int32_t cx = (frame.left + frame.right) / 2, cy = (frame.top + frame.bottom) / 2;
  fill(c, RECT{cx - 1, cy - 4, cx + 1, cy + 3}, LabelColor);
  fill(c, RECT{cx - 1, cy + 1, cx + 5, cy + 3}, LabelColor);
}
