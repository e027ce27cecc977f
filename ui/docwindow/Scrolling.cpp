// Scrolling the document window: the scroll bars (paginating ahead near the
// end, the browse buttons, the page hint beside a dragged thumb), the
// auto-scroll timer while a mouse selection holds the cursor outside the
// view, and the mouse wheel.
#include <algorithm>
#include <cmath>

#include "core/containers/PooledList.h"
#include "core/utils/Utils.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "document/model/TextAccess.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WindowManager.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/Ruler.h"
#include "ui/framework/controls/HintWindow.h"
#include "ui/framework/controls/ScrollBarEx.h"

namespace {

constexpr UINT_PTR AutoScrollTimer = 3;
// The program's open and grabbing hand cursors.
constexpr std::int32_t curHand = 17, curFist = 18;

// The mark of the middle-button scroll origin: the picture of the wheel
// cursor at rest, made an icon once. Its top-left lies 15 pixels up and left
// of the origin.
constexpr std::int32_t OriginMarkSize = 32, OriginMarkOffset = 15;

HICON scrollOriginIcon() {
  static HICON icon = [] {
    const TCursorImage* image = ProgramCursorImage(LoadProgramCursor(u"WhlScl11Stat"));
    if (!image || image->Pixels.empty()) return HICON{};
    HBITMAP color = CreateBitmap(image->Width, image->Height, 1, 32, image->Pixels.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    HICON made = CreateIconIndirect(&info);
    DeleteObject(color);
    return made;
  }();
  return icon;
}

// The heading level (0-8) of a paragraph with a built-in heading style, -1 otherwise.
std::int32_t headingLevel(TDoc& Doc, std::int32_t Par) {
  const TStyle* s = Doc.Styles ? Doc.Styles->GetStyle(Doc.GetPar(Par)->ParFormat().StyleIndex) : nullptr;
  return s && s->IsHeading() ? s->BuiltInId - 1 : -1;
}

std::u16string headingText(TDoc& Doc, std::int32_t Par) {
  std::u16string t;
  GetParTextWithLabel(Doc, Par, t);
  while (!t.empty() && t.back() < 32) t.pop_back();
  if (t.size() > 100) {
    t.resize(100);
    t += u"\u2026";
    t.erase(0, t.find_first_not_of(u' ') == std::u16string::npos ? 0 : t.find_first_not_of(u' '));
  }
  return t;
}

// The auto-scroll speed of an overshoot: 5/9 of it, halves to the even one.
std::int32_t scrollSpeed(std::int32_t D) { return static_cast<std::int32_t>(std::nearbyint(D * 5.0 / 9.0)); }

}  // namespace

std::int32_t AutoScrollSpeed(std::int32_t Overshoot) { return scrollSpeed(Overshoot); }

std::u16string PageHintText(TDoc& Doc, std::int32_t Position, std::int32_t ViewHeight, std::int32_t& Page,
                            const std::function<std::int32_t(const std::u16string&)>& Width, std::int32_t MaxWidth) {
  Page = -1;
  const std::int32_t count = Doc.Pages->Count;
  if (count <= 1) return {};
  // The row of pages whose centre lies nearest the view's centre.
  const std::int32_t centre = Position + ViewHeight / 2;
  const std::int32_t perRow = std::max(1, GetDocLayout(Doc).PagesPerRow);
  std::int32_t best = 0;
  std::int64_t bestD = -1;
  for (std::int32_t i = 0; i < count; i += perRow) {
    TPageRect r;
    GetPageRect(Doc, i, r);
    const std::int64_t d = std::llabs(static_cast<std::int64_t>(centre) - (r.Top + r.Bottom) / 2);
    if (bestD >= 0 && d >= bestD) break;
    best = i;
    bestD = d;
  }
  best = std::min(best, count - 1);
  while (best > 0 && Doc.Pages->Get<TPage>(best)->CountLines(1u << StoryMain) == 0) --best;
  Page = best;
  TPage* page = Doc.Pages->Get<TPage>(best);
  const TPooledList lines(page->CollectLines(1u << StoryMain));
  // The heading in force: in print layout the first on the page; in the
  // draft views the last one whose line begins above the view's centre;
  // else the nearest before the page's last line.
  const bool draft = Doc.ViewMode != vmPrintLayout;
  std::int32_t heading = -1, lastPar = -1;
  for (std::int32_t i = 0; lines && i < lines->Count; ++i) {
    TLine* l = lines->Get<TLine>(i);
    if (!l || !l->Par) continue;
    lastPar = l->Par->Index;
    if (headingLevel(Doc, lastPar) < 0) continue;
    if (!draft) {
      if (heading < 0) heading = lastPar;
      continue;
    }
    std::int32_t bx = 0, by = 0;
    if (l->Box) l->Box->GetAbsolutePos(l->Box->PixelMargins().Left, l->Box->PixelMargins().Top, bx, by);
    if (by + Doc.TwipsToPixelsX(l->Top) < centre) heading = lastPar;
  }
  if (heading < 0)
    for (std::int32_t p = lastPar; p >= 0; --p)
      if (headingLevel(Doc, p) >= 0) {
        heading = p;
        break;
      }
  std::u16string outline[9];
  if (heading >= 0) {
    std::int32_t level = headingLevel(Doc, heading);
    outline[level] = headingText(Doc, heading);
    // The headings above it.
    for (std::int32_t p = heading - 1, last = level; p >= 0 && last > 0; --p) {
      const std::int32_t l = headingLevel(Doc, p);
      if (l >= 0 && l < last) {
        outline[l] = headingText(Doc, p);
        last = l;
      }
    }
    // The headings under it on the page.
    std::int32_t expected = level + 1;
    bool after = false;
    for (std::int32_t i = 0; lines && i < lines->Count && expected < 9; ++i) {
      TLine* l = lines->Get<TLine>(i);
      if (!l || !l->Par || l->Index != 0) continue;
      const std::int32_t p = l->Par->Index;
      if (p == heading) {
        after = true;
        continue;
      }
      if (!after) continue;
      const std::int32_t hl = headingLevel(Doc, p);
      if (hl < 0) continue;
      if (hl < expected) break;
      outline[hl] = headingText(Doc, p);
      expected = hl + 1;
    }
  }
  std::u16string text;
  if (Doc.ViewMode == vmPrintLayout) {
    const std::string n = "Page " + std::to_string(best + 1);
    text.assign(n.begin(), n.end());
  }
  std::int32_t filled = 0;
  for (const std::u16string& o : outline) {
    if (o.empty()) continue;
    std::u16string line = std::u16string(static_cast<std::size_t>(7 * filled), u' ') + o;
    // Too wide a line loses characters from its end until it fits with "...".
    if (Width && MaxWidth > 0 && Width(line) + 6 > MaxWidth) {
      while (!line.empty() && Width(line + u"\u2026") + 6 > MaxWidth) line.pop_back();
      line += u"\u2026";
    }
    text += u'\r';
    text += line;
    ++filled;
  }
  if (!text.empty() && text[0] == u'\r') text.erase(0, 1);
  return text;
}

// ---- The scroll bars -----------------------------------------------------------------------

void TDocForm::ScrollBarChange(TObject* Sender) {
  if ((State & dwsScrollBarsLocked) || !CanUpdate()) return;
  // The user's scrolling wins over the caret a loaded document asked to show.
  Doc->CaretIntoViewRequested = false;
  if (Sender == VScrollBar) {
    // Near the end of what is laid out the pages ahead are laid out.
    const std::int32_t pos = VScrollBar->Position;
    if (static_cast<std::int64_t>(VScrollBar->Max) * 9 / 10 < pos && !Doc->Flag(mfLayoutComplete)) {
      const std::int32_t count = Doc->Pages->Count;
      PaginateRange(*Doc, count, count + count / 4);
    }
    Doc->ScrollToY(pos);
  } else {
    Doc->ScrollTo(TDocPoint{HScrollBar->Position, Doc->ViewOrigin.Y});
  }
  if (DocFormHooks().HideTransientPopups) DocFormHooks().HideTransientPopups();
  RecordUserActivity();
  UpdateCaret();
}

void TDocForm::ScrollBarButtonClick(std::uint8_t Part) {
  if (Part == 4) CommandManager().Execute(4225);
  else if (Part == 5) CommandManager().Execute(4227);
  else if (Part == 6) CommandManager().Execute(4226);
}

void TDocForm::ShowPageHint() {
  if (!CanUpdate()) return;
  std::int32_t page = -1;
  if (Doc->Pages->Count <= 1) {
    HidePageHint();
    return;
  }
  if (!PageHint) {
    // The hint's look: bold text in the colours of tool tips.
    State |= dwsPageHintShown;
    PageHint = new THintWindow(this);
    PageHint->Color = clInfoBk;
    PageHint->Canvas->Font->WriteColor(clInfoText);
    PageHint->Canvas->Font->WriteStyle(static_cast<TFontStyles>(PageHint->Canvas->Font->ReadStyle() | fsBold));
    PageHintTextShown.clear();
  }
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  HDC dc = PageHint->Canvas->DeviceContext();
  const auto width = [dc](const std::u16string& Line) {
    SIZE size{};
    GetTextExtentPoint32W(dc, Line.c_str(), static_cast<int>(Line.size()), &size);
    return static_cast<std::int32_t>(size.cx);
  };
  const std::u16string text =
      PageHintText(*Doc, VScrollBar->Position, ViewHeight, page, width, (work.right - work.left) * 2 / 5);
  if (text.empty()) {
    HidePageHint();
    return;
  }
  if (text == PageHintTextShown) return;
  PageHintTextShown = text;
  std::u16string t = text;
  RECT r = PageHint->CalcHintRect((work.right - work.left) / 2, t);
  const std::int32_t w = std::max<std::int32_t>(r.right - r.left + 2, PageHintWidth);
  PageHintWidth = w;
  const std::int32_t h = r.bottom - r.top + 2;
  const POINT topRight = ClientToScreenPoint(POINT{ViewRect.left + ViewWidth, ViewRect.top});
  RECT at{std::max<std::int32_t>(0, topRight.x - w), topRight.y, 0, 0};
  at.right = at.left + w;
  at.bottom = at.top + h;
  PageHint->ActivateHint(at, text);
}

void TDocForm::HidePageHint() {
  if (!(State & dwsPageHintShown)) return;
  if (PageHint) PageHint->Free();
  PageHint = nullptr;
  PageHintTextShown.clear();
  State &= ~dwsPageHintShown;
  PageHintWidth = 0;
}

// ---- Auto-scroll ---------------------------------------------------------------------------

TRuler* TDocForm::DraggingRuler() const {
  if (Ruler && Ruler->Dragging()) return Ruler;
  if (VerRuler && VerRuler->Dragging()) return VerRuler;
  return nullptr;
}

POINT TDocForm::ToRuler(const TRuler& R, POINT Client) const {
  POINT p = Client;
  if (HandleAllocated() && R.HandleAllocated()) MapWindowPoints(Handle, R.Handle, &p, 1);
  return p;
}

void TDocForm::UpdateAutoScroll(POINT Client) {
  LastMousePoint = Client;
  LastMouseTime = GetTickCount();
  LastMouseKeys = MK_LBUTTON | (GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0u);
  bool outside = false;
  if (const TRuler* r = DraggingRuler()) {
    // A ruler's drag scrolls only when the mouse goes past the ruler's ends:
    // the ruler lies outside the view, and being above it means nothing.
    const POINT p = ToRuler(*r, Client);
    outside = r->Vertical ? p.y < 0 || p.y >= r->Height : p.x < 0 || p.x >= r->Width;
  } else {
    outside = Client.x < ViewRect.left + 10 || Client.x >= ViewRect.left + ViewWidth - 10 ||
              Client.y < ViewRect.top + 5 || Client.y >= ViewRect.top + ViewHeight - 5;
  }
  if (outside && !(State & dwsAutoScrollTimer)) {
    SetTimer(Handle, AutoScrollTimer, 1, nullptr);
    State |= dwsAutoScrollTimer;
  } else if (!outside) {
    StopAutoScroll();
  }
}

void TDocForm::StopAutoScroll() {
  if (!(State & dwsAutoScrollTimer)) return;
  if (Handle) KillTimer(Handle, AutoScrollTimer);
  State &= ~dwsAutoScrollTimer;
}

void TDocForm::ClampToDragLimits(TDocPoint& Origin) const {
  if (!(State & dwsBorderDrag)) return;
  // The view goes no farther than shows where the drag may go, with 20
  // pixels to spare sideways and 50 up and down; it never pulls back a
  // view that already lies beyond.
  const RECT limits = BorderDragLimits();
  const TDocPoint old = Doc->ViewOrigin;
  Origin.X = std::clamp(Origin.X, std::min(old.X, limits.left - 20),
                        std::max(old.X, limits.right - ViewWidth + 20));
  Origin.Y = std::clamp(Origin.Y, std::min(old.Y, limits.top - 50),
                        std::max(old.Y, limits.bottom - ViewHeight + 50));
  // Moving a table or one cell's side goes only sideways: the view keeps its height.
  if (BorderDrag.TableMove || (!BorderDrag.RowBorder && !BorderDrag.TableSize)) Origin.Y = old.Y;
}

bool TDocForm::AutoScrollStep() {
  if (!CanUpdate()) return false;
  TDocPoint origin = Doc->ViewOrigin;
  TRuler* ruler = DraggingRuler();
  if (ruler) {
    const POINT p = ToRuler(*ruler, LastMousePoint);
    if (!ruler->Vertical) {
      if (p.x < 0) origin.X -= scrollSpeed(-p.x);
      else if (p.x >= ruler->Width) origin.X += scrollSpeed(p.x - ruler->Width);
    } else if (p.y < 0) {
      // Up only while the dragged edge has reached the ruler's top.
      if (ruler->GuidePosition() < 20) origin.Y -= scrollSpeed(-p.y);
    } else if (p.y >= ruler->Height) {
      if (ruler->GuidePosition() >= ruler->Height - 20) origin.Y += scrollSpeed(p.y - ruler->Height);
    }
  } else {
    // Over a pending drag of the selection the view waits until the mouse has rested 200 ms.
    if ((State & dwsDragPending) && GetTickCount() - LastMouseTime <= 199) return false;
    // The inner rectangle: the view less 10 pixels left and right and 5 top and bottom.
    const RECT inner{ViewRect.left + 10, ViewRect.top + 5, ViewRect.left + ViewWidth - 10, ViewRect.top + ViewHeight - 5};
    const POINT p = LastMousePoint;
    if (p.x <= inner.left) origin.X -= scrollSpeed(inner.left - p.x);
    else if (p.x >= inner.right) origin.X += scrollSpeed(p.x - inner.right);
    if (p.y <= inner.top) origin.Y -= scrollSpeed(inner.top - p.y);
    else if (p.y >= inner.bottom) origin.Y += scrollSpeed(p.y - inner.bottom);
    ClampToDragLimits(origin);
  }
  Doc->ClampViewOrigin(origin);
  if (origin.X == Doc->ViewOrigin.X && origin.Y == Doc->ViewOrigin.Y) return false;
  const POINT recorded = LastMousePoint;
  const std::uint32_t time = LastMouseTime;
  EndTransientMarks();
  Doc->ScrollTo(origin);
  // The last mouse move is made again, so what follows the mouse catches up
  // with what now lies under it; the time of the real move is kept.
  if (ruler) {
    const POINT p = ToRuler(*ruler, recorded);
    ruler->MouseMoveTo(p.x, p.y);
  } else if (State & dwsMouseSelect) {
    MouseSelectMove(recorded);
  } else if (State & (dwsDragPending | dwsObjectResize | dwsBorderDrag | dwsRectSelect)) {
    PerformMessage(WM_MOUSEMOVE, LastMouseKeys,
                   static_cast<LPARAM>((static_cast<std::uint16_t>(recorded.y) << 16) | static_cast<std::uint16_t>(recorded.x)));
  }
  LastMouseTime = time;
  return true;
}

void TDocForm::WMTimer(TMessage& M) {
  if (M.WParam == AutoScrollTimer) {
    if (State & dwsAutoScrollTimer) AutoScrollStep();
    return;
  }
  TCommandForm::Dispatch(M);
}

// ---- The wheel --------------------------------------------------------------------------------

void TDocForm::WMMouseWheel(TMessage& M) {
  const auto keys = static_cast<std::uint32_t>(M.WParam & 0xFFFF);
  const auto delta = static_cast<std::int16_t>((M.WParam >> 16) & 0xFFFF);
  const POINT screen{static_cast<std::int16_t>(M.LParam & 0xFFFF), static_cast<std::int16_t>((M.LParam >> 16) & 0xFFFF)};
  M.Result = 0;
  if (!CanUpdate()) return;
  if (DocFormHooks().PanelWheel && DocFormHooks().PanelWheel(screen, M.WParam, M.LParam)) {
    M.Result = 1;
    return;
  }
  if (!CommandManager().ToolbarCustomizationMode) {
    // Over another document window the wheel scrolls that one.
    HWND under = WindowFromPoint(screen);
    for (HWND w = under; w; w = GetParent(w)) {
      if (w == Handle) break;
      TWinControl* c = FindControl(w);
      if (auto* other = dynamic_cast<TDocForm*>(c); other && other != this) {
        POINT client = screen;
        ScreenToClient(other->Handle, &client);
        if (client.x >= other->ViewRect.left && client.x < other->ViewRect.left + other->ViewWidth &&
            client.y >= other->ViewRect.top && client.y < other->ViewRect.top + other->ViewHeight) {
          SendMessageW(other->Handle, WM_MOUSEWHEEL, M.WParam, M.LParam);
          return;
        }
        break;
      }
    }
  }
  const std::uint32_t held = keys & (MK_SHIFT | MK_CONTROL | MK_LBUTTON | MK_RBUTTON);
  if (held == MK_CONTROL) {
    CommandManager().Execute(delta > 0 ? 6196 : 6195);
  } else if (held == 0 || held == MK_SHIFT) {
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const std::int32_t line = VScrollBar ? VScrollBar->SmallChange : 16;
    const std::int32_t page = VScrollBar && VScrollBar->LargeChange > 0 ? VScrollBar->LargeChange : ViewHeight;
    std::int32_t step = static_cast<std::int32_t>(lines) * line;
    if (held == MK_SHIFT || lines == static_cast<UINT>(-1) || step >= page) step = page;
    const std::int32_t turns = std::max(1, std::abs(delta) / 120);
    const std::int32_t y = Doc->ViewOrigin.Y + (delta > 0 ? -1 : 1) * step * turns;
    Doc->ScrollToY(y);
    UpdateCaret();
  }
  if (DocFormHooks().HideTransientPopups) DocFormHooks().HideTransientPopups();
  M.Result = 1;
}

// ---- The middle button ------------------------------------------------------------------------

void TDocForm::WMMButtonDown(TMessage& M) {
  CtrlTapTime = 0;
  if (CanUpdate()) Doc->EndMultiOvertype();
  SendMessageW(Handle, WM_CANCELMODE, 0, 0);
  if (GetFocus() != Handle) ::SetFocus(Handle);
  State |= dwsMiddleScroll;
  AutoScrollOrigin = POINT{static_cast<std::int16_t>(M.LParam & 0xFFFF), static_cast<std::int16_t>((M.LParam >> 16) & 0xFFFF)};
  DrawAutoScrollMark();
  SetCapture(Handle);
  TCommandForm::Dispatch(M);
}

void TDocForm::DrawAutoScrollMark(HDC DC) {
  if (AutoScrollMarkShown || !Handle) return;
  HICON icon = scrollOriginIcon();
  if (!icon) return;
  HDC dc = DC ? DC : GetDC(Handle);
  DrawIconEx(dc, AutoScrollOrigin.x - OriginMarkOffset, AutoScrollOrigin.y - OriginMarkOffset, icon, OriginMarkSize,
             OriginMarkSize, 0, nullptr, DI_NORMAL);
  if (!DC) ReleaseDC(Handle, dc);
  AutoScrollMarkShown = true;
}

void TDocForm::EraseAutoScrollMark() {
  if (!AutoScrollMarkShown) return;
  AutoScrollMarkShown = false;
  const RECT r{AutoScrollOrigin.x - OriginMarkOffset, AutoScrollOrigin.y - OriginMarkOffset,
               AutoScrollOrigin.x - OriginMarkOffset + OriginMarkSize,
               AutoScrollOrigin.y - OriginMarkOffset + OriginMarkSize};
  if (Handle) InvalidateRect(Handle, &r, FALSE);
}

void TDocForm::WMMButtonUp(TMessage& M) {
  SendMessageW(Handle, WM_CANCELMODE, 0, 0);
  TCommandForm::Dispatch(M);
}

bool TDocForm::MiddleScrollStep(POINT Client) {
  if (!(State & dwsMiddleScroll) || !CanUpdate()) return false;
  // Beyond 16 pixels from the origin, 5 % of the distance on each axis.
  auto step = [](std::int32_t D) { return std::abs(D) > 16 ? D * 5 / 100 : 0; };
  TDocPoint origin = Doc->ViewOrigin;
  origin.X += step(Client.x - AutoScrollOrigin.x);
  origin.Y += step(Client.y - AutoScrollOrigin.y);
  Doc->ClampViewOrigin(origin);
  if (origin.X == Doc->ViewOrigin.X && origin.Y == Doc->ViewOrigin.Y) return false;
  Doc->ScrollTo(origin);
  UpdateCaret();
  return true;
}

// ---- The hand and the magnifying glass ------------------------------------------------

void TDocForm::StartPan(POINT Client) {
  State |= dwsPanning;
  PanScrollOrigin = POINT{Doc->ViewOrigin.X, Doc->ViewOrigin.Y};
  PanStartPoint = Client;
  SetCursor(curFist);
  SetCapture(Handle);
  if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(10040);
}

void TDocForm::PanTo(POINT Client) {
  if (!(State & dwsPanning)) {
    ClipCursor(nullptr);
    return;
  }
  // The cursor stays where every point still gives a view origin inside
  // the scroll range (and on the work area).
  TDocPoint least{-0x3FFFFFFF, -0x3FFFFFFF}, most{0x3FFFFFFF, 0x3FFFFFFF};
  Doc->ClampViewOrigin(least);
  Doc->ClampViewOrigin(most);
  const POINT base{PanStartPoint.x + PanScrollOrigin.x, PanStartPoint.y + PanScrollOrigin.y};
  POINT first{base.x - most.X, base.y - most.Y};
  POINT last{base.x - least.X + 1, base.y - least.Y + 1};
  ClientToScreen(Handle, &first);
  ClientToScreen(Handle, &last);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const RECT clip{std::max(first.x, work.left), std::max(first.y, work.top), std::min(last.x, work.right),
                  std::min(last.y, work.bottom)};
  ClipCursor(&clip);
  if (Client.x == PanStartPoint.x && Client.y == PanStartPoint.y) return;
  TDocPoint to{PanScrollOrigin.x + PanStartPoint.x - Client.x, PanScrollOrigin.y + PanStartPoint.y - Client.y};
  Doc->ClampViewOrigin(to);
  if (to.X != Doc->ViewOrigin.X || to.Y != Doc->ViewOrigin.Y) {
    Doc->ScrollTo(to);
  }
}

void TDocForm::EndPan() {
  if (!(State & dwsPanning)) return;
  State &= ~dwsPanning;
  ClipCursor(nullptr);
  if (GetCapture() == Handle) ReleaseCapture();
  SetCursor(curHand);
}

void TDocForm::ZoomAtPoint(POINT Client, bool ZoomIn, std::uint32_t Keys) {
  if (Client.x == ZoomAtViewCentre) {
    RECT view;
    GetViewRect(view);
    Client = POINT{(view.left + view.right) / 2, (view.top + view.bottom) / 2};
  }
  POINT at;
  ClientToDoc(Client, at);
  TCommandParam param;
  param.ZoomIn = ZoomIn;
  param.HasAnchor = true;
  param.Anchor = TDocPoint{at.x, at.y};
  param.Value = (Keys & MK_CONTROL) ? 10 : (Keys & MK_SHIFT) ? 100 : 25;
  CommandManager().ExecuteWithParam(cmParamZoomStep, &param);
  if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(ZoomIn ? 10120 : 10100);
}
