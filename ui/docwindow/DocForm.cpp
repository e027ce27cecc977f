// TDocForm: the document window (see DocForm.h).
#include "ui/docwindow/DocForm.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/commands/MenuBinding.h"
#include "ui/docwindow/DocContextMenu.h"
#include "ui/docwindow/HoverHints.h"
#include "ui/docwindow/Ruler.h"
#include "ui/docwindow/TextHints.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <tuple>

#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "core/graphics/Bitmap.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/text/CharClasses.h"
#include "core/text/FontManager.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/layout/Scaling.h"
#include "document/model/Par.h"
#include "document/layout/ViewServices.h"
#include "document/paint/LinePaint.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Formats.h"
#include "files/FileServices.h"
#include "document/model/TableGeometry.h"
#include "operations/WritingStatistics.h"
#include "operations/Editing.h"
#include "operations/TableRows.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "platform/shell/FileIcons.h"
#include "platform/window/Mdi.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/HotKeys.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/PrintFreeze.h"
#include "ui/framework/controls/ComponentWatch.h"
#include "ui/framework/controls/HintWindow.h"
#include "ui/framework/controls/ScrollBarEx.h"
#include "ui/framework/forms/App.h"

// Implements the document window: it arranges the text area, scroll bars and rulers, turns Windows
// messages into document operations and paints the result. Every size change runs through
// ArrangeControls and then SetViewArea, which hands the new view to the document's layout, while
// the scroll bars mirror the document's extent and view origin. Typed characters pass from CNChar
// through TypeUnit and TypeText to InsertTypedText, which performs the input operation and then
// AutoCorrect. The bits in State are shared by the mouse, caret, focus and paint code. The shell
// supplies its services as callbacks that may be empty, and InstallDocWindow gives the document
// layers their way back to the window.
TDocFormHooks& DocFormHooks() {
  static TDocFormHooks hooks;
  return hooks;
}

// One cascade position for the whole program, built on the first call, so each new window is
// placed relative to the one before it.
TCascadeState& DocFormCascade() {
  static TCascadeState state;
  return state;
}

// The same minimum serves for width and height, both in the cascade and in WMWindowPosChanging.
std::int32_t DocFormMinimum() { return ScaleByScreenDpi(DocFormMinSize); }

namespace {

// The class-info factory builds nothing: a document window needs its TDoc, which this signature
// cannot pass. Windows are made by TDocForm::Create.
TComponent* createDocForm(TComponent*) { return nullptr; }

// Gives an empty name when there is no font manager or the number is outside 0 to Count - 1.
std::string fontNameOf(std::int32_t Number) {
  TFontManager* m = GetFontManager();
  if (!m || Number < 0 || Number >= m->Fonts.Count) return {};
  return m->Fonts.Get<TRegFont>(Number)->Name;
}

bool customizationMode() { return CommandManager().ToolbarCustomizationMode; }

void invalidateUI() {
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

// Runs Fn with a mode flag of the document saved, set to Value, and restored after.
template <typename F>
void withFlag(TDoc& Doc, TModeFlag Flag, bool Value, F&& Fn) {
  if (Value) Doc.PushFlag(Flag);
  else Doc.PushFlagOff(Flag);
  // The handler pops the flag and throws again, so the document's flag stack has the same depth
  // after Fn whether it returns or fails.
  try {
    Fn();
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
}

// The width the content needs for the horizontal scroll bar.
std::int32_t neededWidth(TDoc& Doc) {
  // Both draft modes measure in twips: 1.8 times the margin plus the text width. A margin of 1000
  // and a text width of 9000 give 10800 twips, which are then converted to pixels.
  if (Doc.ViewMode == vmDraft || Doc.ViewMode == vmDraftWrapped) {
    std::int32_t margin = 0, text = 0;
    GetDraftMetrics(Doc, margin, text);
    return Doc.TwipsToPixelsX(margin * 18 / 10 + text);
  }
  return Doc.PageExtent[peWidthZoomed] + 20;
}

}  // namespace

const TClassInfo& TDocForm::StaticClass() {
  static const TClassInfo info{"TDocForm", &TCommandForm::StaticClass(), createDocForm, {}};
  return info;
}

TDocForm::TDocForm(TComponent* AOwner, TDoc* ADoc) : TCommandForm(AOwner), Doc(ADoc) {
  // The handlers are registered by name in the constructor, so they are already there when Create
  // reads the form definitions.
  RegisterMethod("FormCloseQuery", TCloseQueryEvent([this](TObject* s, bool& c) { FormCloseQuery(s, c); }));
  RegisterMethod("FormClose", TCloseEvent([this](TObject* s, TCloseAction& a) { FormClose(s, a); }));
}

TDocForm* TDocForm::Create(TDoc* Doc) {
  // 1. No owner: the document frees its window.
  auto* form = new TDocForm(nullptr, Doc);
  try {
    form->NoErase = true;
    form->ReadFormDefinitions();
    // 3, 4. The scroll bars.
    form->VScrollBar = new TScrollBarEx(form);
    form->VScrollBar->Vertical = true;
    form->VScrollBar->PartsAllowed = 0x7F;
    form->VScrollBar->SmallChange = 16;
    // Bars and rulers start hidden; ArrangeControls shows those that the view mode and the options
    // call for.
    form->VScrollBar->Visible = false;
    form->VScrollBar->OnChange = [form](TObject* s) { form->ScrollBarChange(s); };
    form->VScrollBar->OnThumb = [form](TObject*) { form->ShowPageHint(); };
    form->VScrollBar->OnRelease = [form](TObject*) { form->HidePageHint(); };
    form->VScrollBar->OnButtonClick = [form](TObject*, std::uint8_t Part) { form->ScrollBarButtonClick(Part); };
    // The browse buttons name their commands, with the hot keys.
    form->VScrollBar->OnPartHint = [](std::uint8_t Part) -> std::string {
      // The table needs one entry for each part from sbpToStart to sbpToEnd, in the order of the
      // parts: sbpToStart takes index 0 and so command 4225. The range test keeps every other part
      // away from the table.
      if (Part < sbpToStart || Part > sbpToEnd) return {};
      static const TCommandId browse[3] = {4225, 4227, 4226};
      return CommandTexts().GetCommandName(browse[Part - sbpToStart], true, false, true);
    };
    form->VScrollBar->SetParent(form);
    form->HScrollBar = new TScrollBarEx(form);
    form->HScrollBar->SmallChange = 16;
    form->HScrollBar->Visible = false;
    form->HScrollBar->OnChange = [form](TObject* s) { form->ScrollBarChange(s); };
    form->HScrollBar->SetParent(form);
    // A right click on a scroll bar offers to hide it.
    for (auto [bar, name] : {std::pair{form->VScrollBar, "VSCRLBAR"}, std::pair{form->HScrollBar, "HSCRLBAR"}}) {
      auto* menu = new TPopupMenu(form);
      // If the menu resource cannot be loaded, the bar simply gets no pop-up menu; the menu object
      // still belongs to the form.
      if (LoadMenuFromResource(menu->Items, name, menu)) {
        PrepareMenu(CommandManager(), menu->Items);
        // The command states are refreshed at each opening, since they may have changed since the
        // menu was built.
        menu->OnPopup = [menu](TObject*) { UpdateMenu(CommandManager(), menu->Items, true); };
        bar->WritePopupMenu(menu);
      }
    }
    // The rulers, shown by the options.
    for (bool vertical : {false, true}) {
      auto* r = new TRuler(form);
      r->Vertical = vertical;
      r->Form = form;
      r->Visible = false;
      r->SetParent(form);
      (vertical ? form->VerRuler : form->Ruler) = r;
    }
    // The layout below needs the handle: the client rectangle is measured from the window, and
    // SetViewArea passes Handle on to the document.
    if (!form->HandleAllocated()) form->GetHandle();
    // 5.
    RECT client = form->GetClientRect();
    form->ArrangeControls(client);
    form->SetViewArea(client);
    // 6.
    form->ActiveControl = nullptr;
    form->GoalX = static_cast<std::int32_t>(0x80000000u);
  } catch (...) {
    // Doc is cleared before the form is freed, so the tear-down no longer reaches the document;
    // DestroyWindowHandle, for one, then skips its SetDocView call. The exception goes on to the
    // caller.
    form->Doc = nullptr;
    form->Free();
    throw;
  }
  return form;
}

// Once Destroying is set, CanUpdate answers false, so messages that arrive during the tear-down no
// longer lay out or paint the document.
void TDocForm::BeforeDestruction() {
  // The page hint and the marks of a running drag go while the window and
  // its rulers are whole: the inherited tear-down frees the child controls.
  Destroying = true;
  HidePageHint();
  EndTransientMarks();
  TCommandForm::BeforeDestruction();
}

void TDocForm::ComponentNotify(TComponent* Component, TComponentOperation Operation) {
  TCommandForm::ComponentNotify(Component, Operation);
  if (Operation != TComponentOperation::Remove || !Component) return;
  // A part of the window that is freed is no longer reached through it.
  if (Component == Ruler) Ruler = nullptr;
  if (Component == VerRuler) VerRuler = nullptr;
  if (Component == VScrollBar) VScrollBar = nullptr;
  if (Component == HScrollBar) HScrollBar = nullptr;
  // The remembered text and the state bit go with the hint window; left behind, they would
  // describe a hint that no longer exists.
  if (Component == PageHint) {
    PageHint = nullptr;
    PageHintTextShown.clear();
    State &= ~dwsPageHintShown;
  }
}

// The window owns SmallIcon, which UpdateWindowIcon made. Windows does not free an icon set with
// WM_SETICON, so it is destroyed here.
TDocForm::~TDocForm() {
  if (SmallIcon) DestroyIcon(SmallIcon);
}

// The message handlers ask this before they touch the document, and a true answer also promises
// that Doc is not null. It is false as well while the document's Form names another window or
// none.
bool TDocForm::CanUpdate() const {
  if (Destroying || !Doc || Doc->Form != this) return false;
  if (App && App->Terminated) return false;
  return true;
}

// ---- Window handle -------------------------------------------------------------

void TDocForm::CreateWindowHandle(const TCreateParams& Params) {
  TCommandForm::CreateWindowHandle(Params);
  // The drop target is tied to the handle, so it is registered again for each new one;
  // DestroyWindowHandle revokes it.
  RegisterDropTarget();
  // A recreated handle starts without the small icon, so the stored one is sent again.
  if (Handle && SmallIcon) SendMessageW(Handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIcon));
  if (!Handle || FormStyle != fsMDIChild) return;
  // Cascade placement: the top-left corner moves down and right, the other edges stay.
  std::int32_t w = 0, h = 0;
  if (DocFormHooks().ComputeClientArea) {
    DocFormHooks().ComputeClientArea(w, h);
  } else if (HWND client = GetParent(Handle)) {
    RECT r;
    ::GetClientRect(client, &r);
    w = r.right;
    h = r.bottom;
  }
  std::int32_t children = 0;
  if (App)
    for (TForm* f : App->Forms)
      if (f->FormStyle == fsMDIChild && f->HandleAllocated()) ++children;
  // One cascade step is a frame border plus a title-bar button high, so the title bar of the
  // window behind stays in sight.
  const std::int32_t step = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSIZE);
  const std::int32_t minimum = DocFormMinimum();
  WINDOWPLACEMENT p{};
  p.length = sizeof(p);
  // The current placement is read first, so that only the normal rectangle changes and the show
  // state, such as maximized, is kept.
  GetWindowPlacement(Handle, &p);
  // This window's handle exists by now and may be in the count, so a count of 1 still means that
  // no other document window is open.
  p.rcNormalPosition = NextCascadeRect(DocFormCascade(), children <= 1, step, w, h, minimum, minimum);
  SetWindowPlacement(Handle, &p);
  UpdateBounds();
}

void TDocForm::DestroyWindowHandle() {
  // The timer has to be killed while the handle is still valid, and the bit goes with it so that
  // nobody kills it twice.
  if (State & dwsAutoScrollTimer) {
    if (Handle) KillTimer(Handle, 3);
    State &= ~dwsAutoScrollTimer;
  }
  // The document lets go of the handle before it is destroyed. The test keeps a window that the
  // document no longer names from wiping the view of the one that replaced it.
  if (Doc && Doc->Form == this) SetDocView(*Doc, nullptr, 0, 0);
  RevokeDropTarget();
  TCommandForm::DestroyWindowHandle();
}

// ---- Layout --------------------------------------------------------------------

void TDocForm::ArrangeControls(const RECT& ClientRect) {
  // The work has three parts: gather the facts into a TViewLayoutInput, let PlanViewLayout decide,
  // then apply the plan to the controls. ClientRect may be a size the window does not have yet, as
  // in WMWindowPosChanging, so everything is measured from it and not from the window.
  if (!Doc) return;
  // 1.
  if (DocFormHooks().ApplyViewOptions) DocFormHooks().ApplyViewOptions(Doc);
  // 2.
  TViewLayoutInput in;
  in.Client = ClientRect;
  in.RenderOnly = (State & dwsRenderOnly) != 0;
  const bool fullScreen = DocFormHooks().FullScreen && DocFormHooks().FullScreen();
  // Full screen hides the rulers unless bit 0x4 is set, and the scroll bars unless bit 0x8 is.
  // With FS_GUI at 0x8, the rulers go and the scroll bars stay. Toolbar customization hides both
  // whatever the bits say.
  in.HideRulers = (fullScreen && !(Options.View.FS_GUI & 0x4)) || customizationMode();
  in.HideScrollBars = (fullScreen && !(Options.View.FS_GUI & 0x8)) || customizationMode();
  in.ViewMode = Doc->ViewMode;
  in.ZoomMode = Doc->ZoomMode;
  // Options.View is read between two calls of ApplyViewOptions, the first for this document and
  // the last for the active one. A return added in between would skip the second call.
  in.ScrollBars = Options.View.ScrollBars;
  in.RulerOption = Options.View.Ruler != 0 && Ruler;
  in.VerRulerOption = Options.View.VerRuler != 0 && VerRuler;
  in.RulerHeight = TRuler::Thickness();
  in.VerRulerWidth = TRuler::Thickness();
  in.VBarWidth = GetSystemMetrics(SM_CXVSCROLL);
  in.HBarHeight = GetSystemMetrics(SM_CYHSCROLL);
  in.HBarWasShown = HScrollBar && HScrollBar->Visible;
  in.VBarWasShown = VScrollBar && VScrollBar->Visible;
  // 5. Widths are final only once the document's layout is.
  in.NeededWidth = neededWidth(*Doc);
  // The ranges must be current before the next line looks at them, or the decision about the
  // vertical bar would rest on an older document extent.
  SyncScrollBarRanges();
  in.VBarHasRange = VScrollBar && VScrollBar->Max > VScrollBar->Min;
  const TViewLayout plan = PlanViewLayout(in);
  // 7.
  if (HScrollBar) {
    // The bounds are set before the bar is made visible, so it appears in its final place. A
    // hidden bar keeps its old bounds.
    if (plan.HBarShown) {
      const RECT& b = plan.HBarBounds;
      HScrollBar->SetBounds(b.left, b.top, b.right - b.left, b.bottom - b.top);
      HScrollBar->CalcLayout(b.right - b.left);
      HScrollBar->Invalidate();
    }
    if (HScrollBar->Visible != plan.HBarShown) HScrollBar->WriteVisible(plan.HBarShown);
  }
  // 8.
  if (VScrollBar) {
    if (plan.VBarShown) {
      const RECT& b = plan.VBarBounds;
      VScrollBar->SetBounds(b.left, b.top, b.right - b.left, b.bottom - b.top);
      VScrollBar->CalcLayout(b.bottom - b.top);
      VScrollBar->Invalidate();
    }
    if (VScrollBar->Visible != plan.VBarShown) VScrollBar->WriteVisible(plan.VBarShown);
  }
  // The rulers.
  for (auto [r, shown, b] : {std::tuple{Ruler, plan.RulerVisible, plan.RulerBounds},
                             std::tuple{VerRuler, plan.VerRulerVisible, plan.VerRulerBounds}}) {
    if (!r) continue;
    if (shown) r->SetBounds(b.left, b.top, b.right - b.left, b.bottom - b.top);
    if (r->Visible != shown) r->WriteVisible(shown);
  }
  // 9.
  SyncScrollBarPages();
  // 11.
  if (DocFormHooks().ApplyViewOptions)
    DocFormHooks().ApplyViewOptions(DocFormHooks().ActiveDoc ? DocFormHooks().ActiveDoc() : nullptr);
}

// Goes by which bars and rulers are visible at this moment, not by the options. ArrangeControls
// must therefore have run before SetViewArea, or the text area would leave room for the wrong
// controls.
void TDocForm::ComputeViewRect(const RECT& ClientRect, RECT& Rect) const {
  const std::int32_t thickness = TRuler::Thickness();
  Rect = ComputeViewRectFor(ClientRect, (State & dwsRenderOnly) != 0, Ruler && Ruler->Visible, thickness,
                            VerRuler && VerRuler->Visible, thickness,
                            VScrollBar && VScrollBar->Visible, GetSystemMetrics(SM_CXVSCROLL),
                            HScrollBar && HScrollBar->Visible, GetSystemMetrics(SM_CYHSCROLL));
}

// The document gets the size through SetDocView and the origin through TextAreaX and TextAreaY.
// Without a document only the window's own fields are set.
void TDocForm::SetViewArea(const RECT& ClientRect) {
  ComputeViewRect(ClientRect, ViewRect);
  ViewWidth = ViewRect.right - ViewRect.left;
  ViewHeight = ViewRect.bottom - ViewRect.top;
  if (!Doc) return;
  SetDocView(*Doc, Handle, ViewWidth, ViewHeight);
  TDocLayout& s = GetDocLayout(*Doc);
  s.TextAreaX = ViewRect.left;
  s.TextAreaY = ViewRect.top;
}

void TDocForm::GetViewRect(RECT& Rect) const {
  Rect = RECT{ViewRect.left, ViewRect.top, ViewRect.left + ViewWidth, ViewRect.top + ViewHeight};
}

// Needs a document. With a view origin of 500, a view top of 20 and a client y of 30, the document
// y is 500 + 30 - 20 = 510.
void TDocForm::ClientToDoc(POINT Point, POINT& DocPoint) const {
  DocPoint.x = Doc->ViewOrigin.X + Point.x - ViewRect.left;
  DocPoint.y = Doc->ViewOrigin.Y + Point.y - ViewRect.top;
}

// The exact inverse of ClientToDoc: a document y of 510 with the same origin and top gives 510 -
// 500 + 20 = 30.
void TDocForm::DocToClient(POINT DocPoint, POINT& Point) const {
  Point.x = DocPoint.x - Doc->ViewOrigin.X + ViewRect.left;
  Point.y = DocPoint.y - Doc->ViewOrigin.Y + ViewRect.top;
}

void TDocForm::SyncScrollBarRanges() {
  if (!Doc || !VScrollBar || !HScrollBar) return;
  // The lock bit covers the whole update, because setting a position can raise the bar's OnChange;
  // with the bit set, these changes can be told from the user's scrolling.
  State |= dwsScrollBarsLocked;
  auto sync = [](TScrollBarEx& Bar, std::int32_t Extent, std::int32_t Position) {
    // The range is 0 to extent - 1, so an extent of 1000 gives a maximum of 999. An empty document
    // gives 0 and not -1.
    const std::int32_t max = std::max(0, Extent - 1);
    if (Bar.Max != max || Bar.Min != 0) {
      Bar.BeginUpdate();
      Bar.Min = 0;
      Bar.Max = max;
      Bar.EndUpdate();
    }
    // The position comes after the range, so it is not measured against the old limits.
    if (Bar.Position != Position) Bar.SetPosition(Position);
  };
  sync(*VScrollBar, Doc->Extent.Y, Doc->ViewOrigin.Y);
  sync(*HScrollBar, Doc->Extent.X, Doc->ViewOrigin.X);
  State &= ~dwsScrollBarsLocked;
}

// Uses the same formula for the maximum as SyncScrollBarRanges; if the two ever differ, the bars
// count as stale right after a sync.
bool TDocForm::ScrollBarsStale() const {
  if (!Doc || !VScrollBar || !HScrollBar) return false;
  return VScrollBar->Max != std::max(0, Doc->Extent.Y - 1) || HScrollBar->Max != std::max(0, Doc->Extent.X - 1) ||
         VScrollBar->Position != Doc->ViewOrigin.Y || HScrollBar->Position != Doc->ViewOrigin.X;
}

void TDocForm::RefreshScrollBars() {
  if (!CanUpdate()) return;
  // The visibility is remembered because only a bar that appears or goes changes the size of the
  // text area. Without such a change the costly new layout below is skipped.
  const bool vertical = VScrollBar->Visible, horizontal = HScrollBar->Visible;
  SyncScrollBarRanges();
  RECT client = GetClientRect();
  ArrangeControls(client);
  if (VScrollBar->Visible != vertical || HScrollBar->Visible != horizontal) {
    // The view changed its size: the document lays itself out for it.
    SetViewArea(client);
    Doc->SetZoom(Doc->Zoom);
    UpdateCaret();
  }
}

void TDocForm::SyncScrollBarPages() {
  auto sync = [](TScrollBarEx* Bar, std::int32_t Page) {
    // An unchanged page leaves the bar alone and avoids a repaint. LargeChange equals the page, so
    // with a view 600 pixels high a page step moves by 600.
    if (!Bar || Bar->PageSize == Page) return;
    Bar->PageSize = Page;
    Bar->LargeChange = Page;
    Bar->CalcLayout(0);
    Bar->Invalidate();
  };
  sync(VScrollBar, ViewHeight);
  sync(HScrollBar, ViewWidth);
}

void TDocForm::RelayoutView() {
  if (!CanUpdate()) return;
  RECT client = GetClientRect();
  ArrangeControls(client);
  SetViewArea(client);
  withFlag(*Doc, mfRulersFollow, false, [&] { Doc->SetZoom(Doc->Zoom); });
  UpdateCaret();
}

void TDocForm::CMHintShow(TMessage& M) {
  // The result starts as 1, the answer for no hint, and every early return leaves it so. The
  // branches that set HintStr change it to 0.
  M.Result = 1;
  auto* info = reinterpret_cast<THintInfo*>(M.LParam);
  if (!info || !Doc || customizationMode() || Doc->IsWindowTracking()) return;
  if (DocFormHooks().MouseToolActive && DocFormHooks().MouseToolActive()) return;
  // While another window holds the mouse capture, the mouse is busy there and no hint may come up
  // here.
  const HWND captured = GetCapture();
  if (captured && captured != Handle) return;
  TDocHitInfo hit;
  HitTest(info->CursorPos.x, info->CursorPos.y, hit, 0);
  const std::int32_t par = hit.Pos.Par;
  if (par != HitNone && par >= 0 && par < Doc->GetParCount()) {
    // Text of the story being edited: links and notes have hints, the rest none.
    const bool inactive = (Doc->GetStoryOfPar(par) == StoryHeadersFooters) != (Doc->EditedHeaderFooter != nullptr);
    // This leaves out a header or footer paragraph while the body is edited, and any other
    // paragraph while a header or footer is.
    if (inactive) return;
    // The character under the mouse is preferred; hit.Pos stands in when the hit test found none.
    const TTextPos at = hit.CharPos.Par != HitNone ? hit.CharPos : hit.Pos;
    const TTextHint h = TextHoverHint(*Doc, at, (Options.Edit.Flags & 0x8000) != 0);
    if (h.Show && !h.Text.empty()) {
      info->HintStr = Utf8ToWide(h.Text);
      info->HintData = h.Data;
      info->ReshowTimeout = 50;
      M.Result = 0;
    } else if (h.Show) {
      // A link with text selected: the window's own hint stays away too.
      info->HintStr.clear();
      info->ReshowTimeout = 50;
      M.Result = 0;
    }
    return;
  }
  if (hit.AbovePage && Doc->ViewMode == vmPrintLayout) {
    info->HintStr = AnsiToWide(WhiteSpaceHint((Options.View.Flags & 0x08) != 0));
    info->ReshowTimeout = 200;
    M.Result = 0;
  }
}

void TDocForm::UpdateRulers() {
  for (TRuler* r : {Ruler, VerRuler})
    if (r && r->Visible) r->UpdateFromDoc();
}

// ---- Caret ---------------------------------------------------------------------

void TDocForm::HideCaret() {
  // Windows counts the calls that hide a caret, and two hides need two shows. The state bit lets a
  // hide through only when the caret was shown, so the count stays even.
  if (!(State & dwsCaretShown)) return;
  if (Handle) ::HideCaret(Handle);
  State &= ~dwsCaretShown;
}

// Only answers and changes nothing; UpdateCaretWanted records the answer in State. A selection or
// a running mouse operation excludes the caret even when the window has the focus.
bool TDocForm::CaretWanted() {
  return Handle && GetFocus() == Handle && Doc && Doc->Selection->IsEmpty() && !Doc->IsWindowTracking() &&
         !(State & (dwsMouseSelect | dwsDragPending | dwsObjectResize | dwsBorderDrag | dwsPanning));
}

bool TDocForm::UpdateCaretWanted() {
  const bool wanted = CaretWanted();
  if (wanted) State |= dwsCaretWanted;
  else State &= ~dwsCaretWanted;
  return wanted;
}

void TDocForm::ShowCaret() {
  if (customizationMode()) return;
  // Both early returns leave dwsCaretWanted set, so the wish for a caret is not lost while it may
  // not be shown.
  if (Doc && Doc->IsSpotlightOn() && (Options.View.Spotlight & 0x100)) return;
  if (Handle) ::ShowCaret(Handle);
  State &= ~dwsCaretWanted;
  State |= dwsCaretShown;
}

// The system caret belongs to the window with the focus, so it is destroyed and created only then;
// shape and position are worked out either way. The new shape must be known before CreateDocCaret.
// At the end the caret is only marked as wanted, not shown.
void TDocForm::UpdateCaret() {
  if (!CanUpdate() || Doc->Flag(mfOperationRunning)) return;
  const bool focused = Handle && GetFocus() == Handle;
  if (focused) {
    HideCaret();
    DestroyCaret();
  }
  UpdateCaretShape(*Doc);
  if (focused) CreateDocCaret(*Doc);
  UpdateCaretPoint(*Doc);
  if (focused) {
    SetDocCaretPos(*Doc);
    UpdateCaretWanted();
  }
}

void TDocForm::EndTransientMarks() {
  // The drop caret and resize frames come with the mouse operations; none of
  // them is drawn by this window yet.
  State &= ~dwsDropCaretDrawn;
  EraseBorderMark();
  EraseResizeFrame();
  EraseEdgeMarker();
  for (TRuler* r : {Ruler, VerRuler})
    if (r) r->EraseDragLine();
}

// ---- Messages ------------------------------------------------------------------

void TDocForm::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_WINDOWPOSCHANGING: WMWindowPosChanging(M); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(M); return;
    case WM_MDIACTIVATE: WMMDIActivate(M); return;
    // Reported as erased without touching the window; filling the background before each paint
    // would make the text flicker.
    case WM_ERASEBKGND: M.Result = 1; return;
    case WM_SETFOCUS: WMSetFocus(M); return;
    case WM_KILLFOCUS: WMKillFocus(M); return;
    case WM_PAINT: WMPaint(M); return;
    case WM_CANCELMODE: WMCancelMode(M); return;
    case cmHintShow: CMHintShow(M); return;
    case cnKeyDown: CNKeyDown(M); return;
    case cnChar: CNChar(M); return;
    case WM_RBUTTONDOWN: {
      // The inherited handling runs the window's mouse events, which may close it.
      const TComponentWatch watch(this);
      TCommandForm::Dispatch(M);
      if (!watch.Alive()) return;
      // The coordinates are signed 16-bit halves of LParam. Without the casts a position left of
      // the window, such as -5, would arrive as 65531.
      DocFormRightButtonDown(*this, static_cast<std::int16_t>(M.LParam & 0xFFFF),
                             static_cast<std::int16_t>((M.LParam >> 16) & 0xFFFF),
                             static_cast<std::uint32_t>(M.WParam));
      return;
    }
    case WM_RBUTTONUP: WMRButtonUp(M); return;
    case WM_RBUTTONDBLCLK: WMRButtonDblClk(M); return;
    case WM_CONTEXTMENU: {
      const TComponentWatch watch(this);
      TCommandForm::Dispatch(M);
      // Only the keyboard's (at -1, -1): the right button was served when it went down.
      if (watch.Alive() && (M.LParam & 0xFFFFFFFF) == 0xFFFFFFFF) DocFormContextMenuKey(*this);
      return;
    }
    case WM_KEYDOWN: WMKeyDown(M); return;
    case WM_KEYUP: WMKeyUp(M); return;
    case WM_LBUTTONDOWN: WMLButtonDown(M); return;
    case WM_LBUTTONUP: WMLButtonUp(M); return;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(M); return;
    case WM_MOUSEMOVE: WMMouseMove(M); return;
    case WM_MOUSEWHEEL: WMMouseWheel(M); return;
    case WM_MBUTTONDOWN: WMMButtonDown(M); return;
    case WM_MBUTTONUP: WMMButtonUp(M); return;
    case WM_TIMER: WMTimer(M); return;
    case WM_DESTROY:
      // The window may go with the frame's, past DestroyWindowHandle.
      RevokeDropTarget();
      TCommandForm::Dispatch(M);
      return;
    default: TCommandForm::Dispatch(M);
  }
}

// Lays the document out for the coming size before the window takes it, so the first paint already
// fits. A mere move carries SWP_NOSIZE and needs no layout.
void TDocForm::WMWindowPosChanging(TMessage& M) {
  auto* wp = reinterpret_cast<WINDOWPOS*>(M.LParam);
  if (!CanUpdate() || !wp || (wp->flags & SWP_NOSIZE)) {
    TCommandForm::Dispatch(M);
    return;
  }
  // 1.
  const std::int32_t minimum = DocFormMinimum();
  // The size is raised in the structure itself, which Windows reads back, so the window cannot
  // become smaller than the minimum.
  wp->cx = std::max(wp->cx, minimum);
  wp->cy = std::max(wp->cy, minimum);
  TCommandForm::Dispatch(M);
  // The inherited handling can cost the window its handle, and the style below is read through it.
  if (!Handle) return;
  // 2.
  RECT frame{0, 0, minimum, minimum};
  AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_STYLE)), FALSE);
  // The rectangle grown by AdjustWindowRect, less the minimum, is the thickness of the frame. If a
  // minimum of 200 grows to 216 by 239, the frame takes 16 and 39, and a window of 600 by 400 has
  // a client area of 584 by 361.
  const RECT client{0, 0, wp->cx - (frame.right - frame.left - minimum), wp->cy - (frame.bottom - frame.top - minimum)};
  // 3.
  const bool showing = (wp->flags & SWP_SHOWWINDOW) != 0;
  if (showing) Doc->PushFlagOff(mfRulersFollow);
  try {
    // 4.
    ArrangeControls(client);
    SetViewArea(client);
    UpdateCaretPoint(*Doc);
    Doc->PushFlag(mfKeepScrollBars);
    // 5.
    if (Doc->ViewMode == vmDraftWrapped) {
      // In this mode the lines break at the width of the window, so metrics, lines and pages are
      // all thrown away. They must be gone before LocatePos, which finds the caret's place anew in
      // the fresh layout.
      InvalidateDraftMetrics(*Doc);
      Doc->PushFlag(mfStoreScrollOnly);
      InvalidateAllLines(*Doc);
      ClearPages(*Doc);
      Doc->SetFlag(mfLayoutComplete, false);
      LocatePos(*Doc, Doc->Caret, false);
      PlaceCaret(*Doc, Doc->Caret, 0);
      RepaintDocument(*Doc);
      // This branch has two flags to take back, mfKeepScrollBars and mfStoreScrollOnly; the other
      // branch pushed only the first.
      Doc->PopFlags(2);
    } else {
      Doc->SetZoom(Doc->Zoom);
      Doc->PopFlag();
      RepaintDocument(*Doc);
    }
    // The new layout can change the document's extent, so the ranges that ArrangeControls set
    // before it are brought up to date.
    SyncScrollBarRanges();
    // 6.
    invalidateUI();
  } catch (...) {
    if (showing) Doc->PopFlag();
    throw;
  }
  if (showing) Doc->PopFlag();
}

void TDocForm::WMWindowPosChanged(TMessage& M) {
  TCommandForm::Dispatch(M);
  if (!CanUpdate()) return;
  invalidateUI();
  if (Doc->IsSpotlightOn() && (Options.View.Spotlight & 0x40)) Doc->RequestSpotlightUpdate();
}

void TDocForm::WMMDIActivate(TMessage& M) {
  TCommandForm::Dispatch(M);
  // Windows sends this message both to the child that loses the activation and to the one that
  // gains it, and LParam names the gaining one in both. Only the window whose handle matches does
  // the activation work below.
  const HWND activated = reinterpret_cast<HWND>(M.LParam);
  auto& hooks = DocFormHooks();
  if (CanUpdate()) {
    // 1.
    TDoc* active = hooks.ActiveDoc ? hooks.ActiveDoc() : nullptr;
    if (active && hooks.EndLocationPreview) hooks.EndLocationPreview(active);
    // 2.
    if (activated == Handle) {
      if (hooks.ForceInterfaceRefresh) hooks.ForceInterfaceRefresh();
      invalidateUI();
      if (!(hooks.KeepsStatusMessage && hooks.KeepsStatusMessage(Doc)) && DocServices().ClearStatusMessage)
        DocServices().ClearStatusMessage();
      if (Handle && GetFocus() != Handle) ::SetFocus(Handle);
      // The view options take over the document's view state: in print
      // preview its zoom pair becomes the options' preview zoom. (The
      // options' current view mode follows the document when it is set.)
      if (Doc->PrintPreview && DocServices().SetPreviewZoom) DocServices().SetPreviewZoom(Doc->Zoom, Doc->ZoomMode);
      CommandManager().SetFlags(0x80, true);
      invalidateUI();
    }
  }
  // The active document: the open document whose window is being activated.
  TDoc* found = nullptr;
  // The document is looked up by handle, not taken from this window, because this may be the
  // window being left.
  if (activated && hooks.OpenDocuments) {
    const std::vector<TDoc*> open = hooks.OpenDocuments();
    for (auto it = open.rbegin(); it != open.rend() && !found; ++it) {
      TDoc* d = *it;
      if (!d || !d->Form) continue;
      auto* form = d->Form;
      if (form->Destroying) continue;
      if (form->Handle == activated) found = d;
    }
  }
  // With no match, for instance when the last child closes and LParam is null, the hook receives
  // null: no document is active.
  if (hooks.SetActiveDoc) hooks.SetActiveDoc(found);
}

void TDocForm::UpdateWindowIcon() {
  if (!Doc || !HandleAllocated()) return;
  std::string path = Doc->FileName;
  if (Doc->IsClippyBank && FileServices().ClippyBankFileName) path = FileServices().ClippyBankFileName();
  // Without a file there the name alone gives the type: nothing is written
  // to ask the desktop.
  std::error_code ec;
  const bool exists = std::filesystem::is_regular_file(path, ec);
  SHFILEINFOW shell{};
  const std::u16string wide = Utf8ToWide(path);
  const UINT flags = SHGFI_ICON | SHGFI_SMALLICON | (exists ? 0u : SHGFI_USEFILEATTRIBUTES);
  // After a successful call the icon belongs to this method, which destroys it further down
  // whether or not a new one could be made.
  if (!SHGetFileInfoW(wide.c_str(), FILE_ATTRIBUTE_NORMAL, &shell, sizeof shell, flags) || !shell.hIcon) return;
  ICONINFO parts{};
  HICON icon = nullptr;
  // GetIconInfo makes copies of both bitmaps, and they must be deleted here; only their size is
  // wanted. An icon without a colour bitmap leaves bm at zero, so no new icon is made and the old
  // one stays.
  if (GetIconInfo(shell.hIcon, &parts)) {
    BITMAP bm{};
    GetObjectW(parts.hbmColor, sizeof bm, &bm);
    const int w = bm.bmWidth, h = std::abs(static_cast<int>(bm.bmHeight));
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    // The shell icon over the toolbar background, then an all-black mask:
    // the icon is opaque.
    BITMAPINFO info{};
    // The negative height makes the bitmap run from the top row down.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP color = w > 0 && h > 0 ? CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (color) {
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, color);
      const COLORREF background =
          DocFormHooks().IconBackground ? DocFormHooks().IconBackground() : GetSysColor(COLOR_BTNFACE);
      HBRUSH brush = CreateSolidBrush(background);
      RECT all{0, 0, w, h};
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      DrawIconEx(dc, 0, 0, shell.hIcon, w, h, 0, nullptr, DI_NORMAL);
      SelectObject(dc, old);
      DeleteDC(dc);
      // Each mask row has one bit per pixel, padded to 16 bits. A width of 16 takes 2 bytes and a
      // width of 20 takes 4, so a mask of 16 by 16 needs 32 bytes.
      std::vector<std::uint8_t> black(static_cast<std::size_t>((w + 15) / 16 * 2) * h, 0);
      HBITMAP mask = CreateBitmap(w, h, 1, 1, black.data());
      ICONINFO made{TRUE, 0, 0, mask, color};
      icon = CreateIconIndirect(&made);
      // CreateIconIndirect copies both bitmaps, so they can go at once.
      DeleteObject(mask);
      DeleteObject(color);
    }
  }
  DestroyIcon(shell.hIcon);
  if (!icon) return;
  // The old icon is destroyed only after the window has received the new one; until then the
  // window still refers to it.
  HICON old = SmallIcon;
  SmallIcon = icon;
  SendMessageW(Handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIcon));
  if (old) DestroyIcon(old);
}

void TDocForm::ActivateWindow() {
  if (!Handle) return;
  HWND client = GetParent(Handle);
  if (!client) return;
  if (IsIconic(Handle)) ShowWindow(Handle, SW_RESTORE);
  // If this child is already active, the message goes straight to it so that WMMDIActivate still
  // does its refresh. Otherwise the MDI client is asked to switch.
  if (reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)) == Handle)
    SendMessageW(Handle, WM_MDIACTIVATE, 0, reinterpret_cast<LPARAM>(Handle));
  else
    SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Handle), 0);
}

// The caret in client coordinates, at least one pixel wide so that invalidating it always covers
// something across.
RECT TDocForm::caretRect() {
  const TDocLayout& s = GetDocLayout(*Doc);
  const std::int32_t x = s.TextAreaX + s.CaretX - Doc->ViewOrigin.X, y = s.TextAreaY + s.CaretY - Doc->ViewOrigin.Y;
  return RECT{x, y, x + std::max(1, s.CaretWidth), y + s.CaretHeight};
}

// Nothing is drawn here: the rectangle is only invalidated, and PaintWindow draws the caret while
// inactiveCaret is set. An earlier one is taken away first, as its rectangle is about to be
// overwritten.
void TDocForm::ShowInactiveCaret() {
  if (!CanUpdate() || !Handle || GetFocus() == Handle) return;
  HideInactiveCaret();
  UpdateCaretShape(*Doc);
  UpdateCaretPoint(*Doc);
  inactiveCaret = true;
  inactiveCaretRect = caretRect();
  InvalidateRect(Handle, &inactiveCaretRect, FALSE);
}

void TDocForm::HideInactiveCaret() {
  if (!inactiveCaret) return;
  // The flag goes before the repaint is requested, so the paint that follows leaves the caret out.
  inactiveCaret = false;
  if (Handle) InvalidateRect(Handle, &inactiveCaretRect, FALSE);
}

void TDocForm::WMSetFocus(TMessage& M) {
  HideInactiveCaret();
  TCommandForm::Dispatch(M);
  if (!CanUpdate()) return;
  if (CaretWanted()) UpdateCaret();
  invalidateUI();
}

void TDocForm::WMKillFocus(TMessage& M) {
  TCommandForm::Dispatch(M);
  HideCaret();
  DestroyCaret();
  // While a drag out of this window is running, losing the focus is part of it, so the bits stay
  // as they are.
  if (!(State & dwsOleDragSource)) State &= ~dwsFocusLossMask;
  if (Handle && GetCapture() == Handle) ReleaseCapture();
  // A ruler drag ends without a change.
  for (TRuler* r : {Ruler, VerRuler})
    if (r && r->Dragging()) r->CancelMode();
  EndTransientMarks();
  if (DocFormHooks().HideTransientPopups) DocFormHooks().HideTransientPopups();
  // The focus went to a panel or tool window of the program: the caret's
  // place stays visible.
  if (TWinControl* to = FindControl(reinterpret_cast<HWND>(M.WParam)); to && to != this) {
    // Climbs the parents of the control that got the focus. Reaching a document window means that
    // the user works in a document, and no inactive caret is drawn; running out of parents means a
    // panel or tool window. Another program's window gives no control at all.
    const TWinControl* c = to;
    while (c && !dynamic_cast<const TDocForm*>(c)) c = c->Parent;
    if (!c) ShowInactiveCaret();
  }
}

void TDocForm::WMCancelMode(TMessage& M) {
  // Asked before the bits in State are cleared below, because the answer depends on them. The
  // panning sound is decided before the clearing for the same reason.
  const bool wasActive = Doc && Doc->IsWindowTracking();
  // A ruler drag ends with the window's other mouse operations.
  for (TRuler* r : {Ruler, VerRuler})
    if (r && !r->Applying && r->Dragging()) r->CancelMode();
  EndTransientMarks();
  if (State & dwsAutoScrollTimer) {
    if (Handle) KillTimer(Handle, 3);
  }
  if (DocServices().ClearStatusMessage) DocServices().ClearStatusMessage();
  if ((State & dwsPanning) && DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(10060);
  State &= ~dwsCancelModeMask;
  EraseAutoScrollMark();
  if (Handle && GetCapture() == Handle) ReleaseCapture();
  ClipCursor(nullptr);
  if (wasActive) UpdateCaret();
  if (DocFormHooks().HideTransientPopups) DocFormHooks().HideTransientPopups();
  TCommandForm::Dispatch(M);
}

void TDocForm::WMPaint(TMessage& M) {
  if (!CanUpdate()) {
    TCommandForm::Dispatch(M);
    return;
  }
  TDocLayout& s = GetDocLayout(*Doc);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  s.UpdateRegion = region;
  // The update region must be fetched before the inherited handling, whose painting validates the
  // window and empties it. The document's layout holds it only during this paint, and both ways
  // out clear the pointer before the region is deleted.
  GetUpdateRgn(Handle, region, FALSE);
  try {
    TCommandForm::Dispatch(M);
  } catch (...) {
    s.UpdateRegion = nullptr;
    DeleteObject(region);
    throw;
  }
  s.UpdateRegion = nullptr;
  DeleteObject(region);
}

void TDocForm::PaintWindow(HDC DC) {
  if (!CanUpdate()) return;
  // During an operation the lines may be half rebuilt, so nothing is painted. The flag keeps the
  // request, since Windows counts this paint as done.
  if (Doc->Flag(mfOperationRunning)) {
    Doc->SetFlag(mfPaintRequested, true);
    return;
  }
  // A print job has the document's layout: show the screen as it was.
  if (PaintFromPrintSnapshot(Handle, DC, GetClientWidth(), GetClientHeight())) return;
  // Painting takes the drag marks away first; they come back on top.
  const bool borderMark = (State & dwsBorderDrag) && BorderDrag.MarkShown;
  const bool resizeFrame = (State & dwsObjectResize) && ObjectResize.FrameShown;
  PaintDocument(*Doc, DC, nullptr);
  // The mark is drawn by inverting pixels, so a second drawing would erase it. It is drawn again
  // only if the painting really removed it and the drag is still running.
  if (borderMark && (State & dwsBorderDrag) && !BorderDrag.MarkShown) {
    InvertBorderMark();
    BorderDrag.MarkShown = true;
  }
  if (resizeFrame && (State & dwsObjectResize) && !ObjectResize.FrameShown) {
    InvertResizeFrame();
    ObjectResize.FrameShown = true;
  }
  if (inactiveCaret) {
    if (Handle && GetFocus() != Handle) {
      // The document may have scrolled since the caret was last drawn; the stored rectangle must
      // match this drawing for HideInactiveCaret to remove it.
      inactiveCaretRect = caretRect();
      DrawCaret(*Doc, DC);
    } else {
      inactiveCaret = false;
    }
  }
  // The middle-button scroll origin stays on top of the pages.
  if (AutoScrollMarkShown) {
    AutoScrollMarkShown = false;
    DrawAutoScrollMark(DC);
  }
}

// ---- Characters ----------------------------------------------------------------------

void TDocForm::CNChar(TMessage& M) {
  M.Result = 1;
  if (!CanUpdate() || customizationMode()) return;
  THotKeyManager& keys = HotKeyManager();
  const auto unit = static_cast<char16_t>(M.WParam & 0xFFFF);
  // A key whose key-down ran a hot key types nothing.
  if (!(keys.KeyFlags & 1)) TypeUnit(unit);
  // Cleared only after the typing, as TypeText and InsertTypedText read the key code. The hot-key
  // bit is dropped too, so it swallows a single character.
  LastKeyCode = 0;
  keys.KeyFlags &= static_cast<std::uint8_t>(~1u);
}

void TDocForm::TypeUnit(char16_t Unit) {
  if (!CanUpdate()) return;
  // The halves of a surrogate pair arrive one by one and are typed as one
  // character; a half without its partner is dropped.
  if (Unit >= 0xD800 && Unit <= 0xDBFF) {
    // U+1F600, for example, arrives as D83D and then DE00: the first half waits here, and the
    // second one completes the text.
    PendingHighSurrogate = Unit;
    return;
  }
  std::u16string text;
  if (Unit >= 0xDC00 && Unit <= 0xDFFF) {
    if (!PendingHighSurrogate) return;
    text = {PendingHighSurrogate, Unit};
  } else if (Unit >= 32) {
    text = {Unit};
  }
  // Control characters below 32 get this far with an empty text: they type nothing but still
  // discard a waiting half.
  PendingHighSurrogate = 0;
  if (!text.empty()) TypeText(text);
}

namespace {

// The characters after which AutoCorrect looks at the word before them: the
// word separators and the apostrophe.
bool isAutoCorrectTrigger(std::uint8_t C) {
  // C is a single-byte code, so callers test for values below 256 first. The space (32), the
  // apostrophe (39) and the comma (44) pass, while the digits 48 to 57 and the letters fall
  // between the ranges.
  auto in = [C](int a, int b) { return C >= a && C <= b; };
  return in(2, 15) || C == 17 || in(19, 21) || in(32, 37) || in(39, 47) || in(58, 64) || in(91, 95) ||
         in(123, 126) || C == 128 || C == 130 || C == 132 || C == 133 || C == 147 || C == 148 || C == 153 ||
         C == 169 || C == 171 || C == 174 || C == 187;
}

// The kind of spelling mark that marks a misspelled word.
constexpr std::int32_t SpellMarkMisspelled = 255;

// A word the spellchecker marked misspelled ends at the caret (checked text,
// marks of the current generation). Asked before a character goes in: the
// edit makes the paragraph's marks stale.
bool misspelledWordEndsAtCaret(TDoc& Doc) {
  const auto generation = LinePaintServices().SpellcheckGeneration;
  if (!generation) return false;
  const TTextPos& caret = Doc.Caret;
  TPar* par = Doc.GetPar(caret.Par);
  // The check of a single character before the caret is enough to learn whether the marks there
  // are current. At the start of a paragraph no word can end.
  if (caret.Offset < 1 || !par->IsRangeSpellChecked(caret.Offset - 1, caret.Offset, generation())) return false;
  // The marks are searched from the last to the first, and the first one found to end at the caret
  // decides.
  for (std::int32_t i = par->GetSpellMarkCount(); i-- > 0;) {
    const TSpellMark& mark = par->GetSpellMark(i);
    if (mark.To == caret.Offset) return mark.Kind == SpellMarkMisspelled;
  }
  return false;
}

// The keystroke sound of a key: the space bar, digits and letters have their own.
std::int32_t keystrokeSound(std::int32_t Key) {
  // C (67) and c (99) both give 12102, and the digit 5 (53) gives 12205. A result of 0 means that
  // the key has no sound of its own, and the caller takes the general one.
  if (Key == 32) return 12300;
  if (Key >= 48 && Key <= 57) return 12200 + Key - 48;
  if (Key >= 65 && Key <= 90) return 12100 + Key - 65;
  if (Key == 96) return 12200;
  if (Key >= 97 && Key <= 122) return 12100 + Key - 97;
  return 0;
}

}  // namespace

void TDocForm::TypeText(const std::u16string& Text) {
  auto& hooks = DocFormHooks();
  auto hasSound = [&](std::int32_t e) { return hooks.HasSound && hooks.HasSound(e); };
  // The text must not be empty; TypeUnit makes sure of that.
  const char16_t first = Text[0];
  // At most one warning: Caps Lock or Num Lock just pressed, else the end of the line near.
  bool warned = false;
  if (((State & dwsCapsLockDown) || ((State & dwsNumLockDown) && first >= '0' && first <= '9')) && hasSound(12470) &&
      hooks.PlaySoundEvent) {
    hooks.PlaySoundEvent(12470);
    if (hooks.KeepPlayingSound) hooks.KeepPlayingSound();
    warned = true;
  } else if (Doc->Selection->IsEmpty() && hasSound(12500) && hooks.PlaySoundEvent && NearLineEnd()) {
    hooks.PlaySoundEvent(12500);
    warned = true;
  }
  // Sounds that cannot overlap: the keystroke sound must not cut the warning off.
  const bool muted = warned && !(hooks.SoundsOverlap && hooks.SoundsOverlap()) && hooks.MuteSounds;
  if (muted) hooks.MuteSounds(true);
  // Cleared after the check, so one press of the lock key warns at the next character and not at
  // each one after it.
  State &= ~(dwsCapsLockDown | dwsNumLockDown);
  // Typing over several ranges or whole cells types at each of them.
  if (!TypeAtSeveralPlaces(Text)) InsertTypedText(Text, true);
  // A key code below 32, such as the 0 left after the last character, names no sounding key, so
  // the typed character takes its place.
  PlayKeystrokeSound(LastKeyCode < 32 ? static_cast<std::int32_t>(first) : LastKeyCode);
  if (muted) hooks.MuteSounds(false);
}

bool TDocForm::NearLineEnd() {
  const TParFormat& pf = Doc->GetPar(Doc->Caret.Par)->ParFormat();
  if (pf.Alignment != 0 && pf.Alignment != 3) return false;
  TPar* par = Doc->GetPar(Doc->Caret.Par);
  if (Doc->Caret.Line < 0 || Doc->Caret.Line >= par->GetLineCount()) return false;
  TLine* line = par->GetLine(Doc->Caret.Line);
  // The index is kept within the line, and a line with too few positions counts as not near its
  // end. For a width of 4800 and a caret at 4000, the 800 eighths between them are 100 layout
  // pixels, which is near enough to warn.
  const std::int32_t index = std::clamp(Doc->Caret.Offset - line->FirstChar, 0, line->CharCount());
  if (line->Positions().size() <= static_cast<std::size_t>(index)) return false;
  // Within 200 layout pixels (the line's positions are in eighths of one).
  return UnscaleLayout8(line->Width() - line->Positions()[static_cast<std::size_t>(index)]) < 200;
}

// The offset after the last character of a line is also the first offset of the next, so
// Caret.Line has to tell them apart. A line from 10 with 20 characters ends at 30, where the next
// begins. The last line of a paragraph has no such doubt and gives false.
bool TDocForm::CaretAtLineEnd() const {
  const TTextPos& caret = Doc->Caret;
  if (caret.Par < 0 || caret.Par >= Doc->GetParCount()) return false;
  TPar* par = Doc->GetPar(caret.Par);
  if (caret.Line < 0 || caret.Line >= par->GetLineCount()) return false;
  const TLine* line = par->GetLine(caret.Line);
  return !line->IsLastOfParagraph() && caret.Offset == line->FirstChar + line->CharCount();
}

void TDocForm::PlayKeystrokeSound(std::int32_t Key) {
  auto& hooks = DocFormHooks();
  if (!hooks.PlaySoundEvent) return;
  auto hasSound = [&](std::int32_t e) { return hooks.HasSound && hooks.HasSound(e); };
  std::int32_t id = keystrokeSound(Key);
  // Typing over text has its own sound.
  if (hooks.OverwriteMode && hooks.OverwriteMode() && Doc->Selection->IsEmpty() &&
      Doc->Caret.Offset < Doc->GetPar(Doc->Caret.Par)->GetLength() - 1 && hasSound(12460))
    id = 12460;
  // The overwrite sound plays even when the keystroke sounds are switched off.
  if (id != 12460 && !(hooks.KeystrokeSoundOn && hooks.KeystrokeSoundOn())) return;
  if (id == 0 || !hasSound(id)) id = 12000;
  // A held key does not start its sound again while it plays.
  if (KeyDownCount > 1 && Key == LastSoundedKey && hooks.DontRestartSound) hooks.DontRestartSound(id);
  hooks.PlaySoundEvent(id);
  LastSoundedKey = Key;
  // Only sounds that held up the program are counted. The question comes at exactly the fifth, so
  // it is not repeated as the count goes on.
  if (hooks.LastSoundSynchronous && hooks.LastSoundSynchronous() && ++SlowSoundCount == 5) {
    const TModalResult answer = ShowOptionalMessage(std::string(OptionalMessages[46].Text), mkWarning, 46);
    if ((answer == mrYes || answer == mrYesToAll) && hooks.SwitchSoundsOff) hooks.SwitchSoundsOff(answer == mrYesToAll);
  }
}

// Returns whether the input was committed. With LastPass false, the sounds and the CharacterTyped
// hook are left out, so text typed at several places is reported once.
bool TDocForm::InsertTypedText(const std::u16string& Text, bool LastPass) {
  auto& hooks = DocFormHooks();
  const char16_t first = Text[0];
  TMemory text;
  text.SetSize(static_cast<std::int32_t>(Text.size() * 2));
  for (std::size_t i = 0; i < Text.size(); ++i) {
    // The operation gets UTF-16 with the low byte first: U+20AC is stored as AC 20.
    static_cast<std::uint8_t*>(text.Data)[2 * i] = static_cast<std::uint8_t>(Text[i] & 0xFF);
    static_cast<std::uint8_t*>(text.Data)[2 * i + 1] = static_cast<std::uint8_t>(Text[i] >> 8);
  }
  std::uint16_t flags = static_cast<std::uint16_t>(ifUnicodeText);
  // True only if PlaySoundEvent is set, so the sound further down needs no test of its own.
  const bool afterMisspelled = LastPass && first < 256 && isAutoCorrectTrigger(static_cast<std::uint8_t>(first)) &&
                               hooks.PlaySoundEvent && misspelledWordEndsAtCaret(*Doc);
  // While a letter goes in, the word at the caret is being typed: spelling
  // leaves it unmarked when the line is painted meanwhile.
  Doc->TypingWord = !InClass(WordSeparators, CharClassByte(first));
  Doc->PerformOperation(okInputText, {&text, &flags});
  Doc->TypingWord = 0;
  // The writing time and the typing speed of the status bar.
  AccumulateEditingTime(*Doc);
  ++Doc->Keystrokes;
  // Typed characters and spaces undo together as the history groups them.
  if (Doc->Flag(mfCommitted) && Doc->HistoryIndex >= 0) {
    TOperation* op = Doc->GetOperation(Doc->HistoryIndex);
    if (LastKeyCode == VK_SPACE) op->TypedSpace = 1;
    else op->TypedChar = 1;
  }
  // AutoCorrect after a word-ending character, when its operation is there;
  // then proofing keeps the typed word and its pop-ups.
  const bool committed = Doc->Flag(mfCommitted);
  bool corrected = false;
  if (committed && (Options.Autocorrect.Flags & 0x1) && first < 256 && isAutoCorrectTrigger(static_cast<std::uint8_t>(first)) &&
      GetOperationWorker(okAutoCorrectKey)) {
    std::uint8_t c = static_cast<std::uint8_t>(first);
    TTextPos at = Doc->Caret;
    const std::int32_t history = Doc->HistoryIndex;
    Doc->PerformOperation(okAutoCorrectKey, {&c, &at});
    // AutoCorrect shows that it changed something by moving the history index; if it found
    // nothing, the index stays as it was.
    corrected = Doc->HistoryIndex != history;
    // A table line typed right under a table takes that table's columns.
    if (corrected) FitRowsAtCaretToRowAbove(*Doc);
    if (corrected && LastPass && hooks.PlaySoundEvent) {
      // The AutoCorrect sound is heard out: neither started again nor cut off by the next sound.
      if (hooks.DontRestartSound) hooks.DontRestartSound(2200);
      hooks.PlaySoundEvent(2200);
      if (hooks.KeepPlayingSound) hooks.KeepPlayingSound();
    }
  }
  // A word-ending character right after a word the spellchecker marked misspelled.
  if (committed && afterMisspelled) hooks.PlaySoundEvent(2180);
  if (committed && LastPass && hooks.CharacterTyped) hooks.CharacterTyped(Doc, first, corrected);
  // The outcome of the typing itself, read before AutoCorrect ran an operation of its own.
  return committed;
}

void TDocForm::InsertAltCode(const std::string& Digits) {
  if (!CanUpdate()) return;
  // 1, 2.
  const std::optional<TAltCode> code = ParseAltCode(Digits);
  // Digits that form no valid code, or a code without a character, insert nothing.
  if (!code) return;
  const std::optional<TAltCodeChar> ch = AltCodeCharacter(*code);
  if (!ch) return;
  // 3.
  MoveCaretTo(*Doc, Doc->Caret.Par, Doc->Caret.Offset, 0, Doc->Caret.Line);
  // 4, 5.
  std::string font = fontNameOf(Doc->CurrentCharFormat.Font);
  if (!ch->CurrentFont) {
    // The hook may find no font and return an empty name; the user is told and nothing is
    // inserted. Without the hook the font at the caret is used.
    font = DocFormHooks().FindFontForChar ? DocFormHooks().FindFontForChar(Doc, ch->Char) : font;
    if (font.empty()) {
      ReportNoFontForAltCode(Digits);
      return;
    }
  }
  // 6. The symbol insertion takes the code, the font and the mode.
  std::int32_t value = ch->Special || code->Mode == TAltCodeMode::Ansi ? ch->Byte : static_cast<std::int32_t>(ch->Char);
  std::uint8_t mode = static_cast<std::uint8_t>(code->Mode);
  Doc->PerformOperation(okInsertSymbol, {&value, &font, &mode});
}

// ---- Closing -----------------------------------------------------------------------

void TDocForm::FormCloseQuery(TObject*, bool& CanClose) {
  // The facts are gathered first and DecideCloseQuery judges them, so the rules for closing stay
  // apart from the window and the question it asks.
  TCloseFacts facts;
  facts.CustomizationMode = customizationMode();
  facts.DriveRemovalClose = DocFormHooks().DriveRemovalClose && DocFormHooks().DriveRemovalClose();
  facts.Modified = Doc && Doc->Modified;
  facts.IsClippyBank = Doc && Doc->IsClippyBank;
  if (Doc) {
    facts.HistoryCount = Doc->History->Count;
    if (Doc->History->Count > 0) facts.FirstUndoName = Doc->GetOperation(0)->UndoName;
    // Negative when the user has undone past the saved state: an index of 2 with a save at 4 gives
    // -2, and an index of 7 gives 3.
    facts.DoneSinceSave = Doc->HistoryIndex - Doc->SavedIndex;
    if (Doc->HistoryIndex >= 0) facts.LastUndoName = Doc->GetOperation(Doc->HistoryIndex)->UndoName;
  }
  switch (DecideCloseQuery(facts)) {
    case TCloseAnswer::Refuse: CanClose = false; return;
    case TCloseAnswer::Close: CanClose = true; return;
    case TCloseAnswer::Ask: break;
  }
  CanClose = true;
  // The window comes to the front before the question.
  ActivateWindow();
  const TSaveAnswer answer = AskSaveChanges(Doc->FileName);
  if (answer == TSaveAnswer::Cancel) {
    CanClose = false;
  } else if (answer == TSaveAnswer::Yes) {
    // Without the save command the document cannot be saved here: the window stays open.
    const bool failed = DocFormHooks().SaveCommand ? DocFormHooks().SaveCommand(Doc) : true;
    CanClose = !failed;
  }
}

void TDocForm::FormClose(TObject*, TCloseAction& Action) {
  // The form framework must not free the window; that is left to the close command or to the
  // branch below.
  Action = caNone;
  // Closing the document may free this window, so nothing after it reads a member; the sound at
  // the end uses only the shared hooks.
  TDoc* doc = Doc;
  if (DocFormHooks().CloseDocument) {
    DocFormHooks().CloseDocument(doc, false);
  } else {
    // Without a dispatcher the window frees its document and then itself.
    Doc = nullptr;
    // The link is cut in both directions before the delete, because a document frees its window
    // and this one is still running its close handler.
    doc->Form = nullptr;
    delete doc;
    PostRelease();
  }
  if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(2040);
}

// ---- Installation ----------------------------------------------------------------

namespace {

TDocForm* formOf(TDoc& Doc) { return Doc.Form; }

}  // namespace

void InstallDocWindow() {
  // Ruler and border drags snap to the grid of the user's unit; Alt held drags freely.
  TTableGeometryServices& geometry = TableGeometryServices();
  // These two are set only if nobody has supplied them yet, while the services below are replaced
  // each time.
  if (!geometry.Measurements) geometry.Measurements = [] { return Options.General.Measurements; };
  if (!geometry.IsAltDown) geometry.IsAltDown = [] { return (GetKeyState(VK_MENU) & 0x8000) != 0; };
  TDocServices& d = DocServices();
  d.CreateDocForm = [](TDoc* Doc) -> TDocForm* { return TDocForm::Create(Doc); };
  d.FormHasFocus = [](TDocForm* F) { return F && F->Handle && GetFocus() == F->Handle; };
  d.FormHideCaret = [](TDocForm* F) {
    if (F) F->HideCaret();
  };
  d.FormUpdateCaret = [](TDocForm* F) {
    if (F) F->UpdateCaret();
  };
  // The scroll bars are child controls inside the client area, so the plain client rectangle is
  // already the size without them. With no window, W and H stay untouched.
  d.FormClientSizeWithoutScrollBars = [](TDocForm* F, std::int32_t& W, std::int32_t& H) {
    if (!F) return;
    RECT client = F->GetClientRect();
    W = client.right;
    H = client.bottom;
  };
  d.FormUpdateRulers = [](TDocForm* F) {
    if (F) F->UpdateRulers();
  };
  d.IsWindowTracking = [](const TDoc* Doc, bool Strict) {
    const TDocForm* f = Doc ? Doc->Form : nullptr;
    if (!f) return false;
    std::uint32_t mask = dwsMouseSelect | dwsDragPending | dwsObjectResize | dwsBorderDrag | dwsPanning |
                         dwsRectSelect | dwsMiddleScroll;
    // Strict leaves out plain selecting: with only dwsMouseSelect set, the answer is true normally
    // and false when strict. A ruler drag counts in both cases.
    if (Strict) mask &= ~(dwsMouseSelect | dwsRectSelect);
    if ((f->Ruler && f->Ruler->Dragging()) || (f->VerRuler && f->VerRuler->Dragging())) return true;
    return (f->State & mask) != 0;
  };
  TViewServices& v = ViewServices();
  v.RemoveWindowFeedback = [](TDoc& Doc) {
    if (TDocForm* f = formOf(Doc)) {
      f->HideCaret();
      f->EndTransientMarks();
    }
  };
  v.UpdateRulers = [](TDoc& Doc) {
    if (TDocForm* f = formOf(Doc)) f->UpdateRulers();
  };
  // Extending the selection from the keyboard counts as selecting, just like the mouse.
  v.WindowSelecting = [](TDoc& Doc) {
    TDocForm* f = formOf(Doc);
    return f && (f->State & (dwsMouseSelect | dwsKeyExtend)) != 0;
  };
  v.WindowAtLineEnd = [](TDoc& Doc) {
    const TDocForm* f = formOf(Doc);
    return f && f->CaretAtLineEnd();
  };
  // The code goes to whichever document is active when it is completed; with none, or one without
  // a window, it is dropped.
  HotKeyHooks().InsertAltCode = [](const std::string& Code) {
    TDoc* active = DocFormHooks().ActiveDoc ? DocFormHooks().ActiveDoc() : nullptr;
    if (active && active->Form) active->Form->InsertAltCode(Code);
  };
}
