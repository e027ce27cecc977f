// The document map: the heading list's builder, the page's refresher and
// the map's view (see DocMapUnit.h). The heading operations and the drags
// are in DocMapHeadings.cpp.
#include "ui/panels/DocMapUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/graphics/DrawingUtils.h"
#include "core/settings/Options.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/TextAccess.h"
#include "operations/LocationPreview.h"
#include "platform/nls/CodePages.h"
#include "platform/window/Clipboard.h"
#include "platform/window/GlobalMemory.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/ScrollBarEx.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/DocMapGeometry.h"
#include "ui/panels/PanelCommon.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainMenus.h"
#include "ui/shell/clipboard/ClipboardManager.h"

// Builds a document's heading list, shows it as an indented, collapsible outline, and connects the
// page to the board and the commands. The list belongs to the document and the map holds a bare
// pointer to it in Items, which may be null. RefreshDocMapPage brings the list up to date, finds
// the heading of the caret and hands both to UpdateLayout, which derives Rows, the text rectangles
// and the bars. Painting, clicks and hints then translate between pixels and list indexes through
// Rows, so a changed list, collapse state or level limit needs a new UpdateLayout first.
const char16_t* const NoHeadingText = u"<No heading in document>";

namespace {

constexpr std::int32_t docMapPage = 0, maxHeadingText = 128;
constexpr std::int32_t soundCopy = 2320;
constexpr std::int32_t cursorArrow = 1, cursorHand = 20;
const char16_t* const textlessHeading = u"_textless heading_";

const TDocMapGeometry& geo() { return DocMapGeometry(); }

bool isBlank(char16_t C) { return C == u' ' || C == u'\t'; }

std::int32_t hThickness() { return GetSystemMetrics(SM_CYHSCROLL); }
std::int32_t vThickness() { return GetSystemMetrics(SM_CXVSCROLL); }

// The width the empty map's text has in a map W wide before the horizontal
// bar shows: the content is the text's width + 4, the left margin and 2
// (LayoutScrollBars).
std::int32_t noHeadingRoom(std::int32_t W) { return std::max(1, W - geo().LeftMargin - 2 - 4); }

// The map shown by the board (only while its page is current).
TDocMap* shownMap() {
  TControlBoard* board = GetControlBoard();
  TDocMap* map = DocMapPage();
  // A non-null result also has Items set, so the command runners below read map->Items without
  // testing it again.
  return board && map && board->ShownPage() == docMapPage && map->Items ? map : nullptr;
}

}  // namespace

// ---- the heading list ---------------------------------------------------------------

std::u16string DocMapItemText(const std::u16string& Text) {
  if (Text.empty()) return textlessHeading;
  // Texts of up to 127 units are returned untouched, outer blanks included; only longer ones are
  // cut and trimmed.
  if (static_cast<std::int32_t>(Text.size()) < maxHeadingText) return Text;
  std::size_t cut = maxHeadingText;
  // A cut after 128 units may fall between the halves of a surrogate pair. If unit 127 is a high
  // surrogate it is dropped too, leaving 127 units and no broken character.
  if (Text[cut - 1] >= 0xD800 && Text[cut - 1] <= 0xDBFF) --cut;
  std::u16string out = Text.substr(0, cut);
  std::size_t first = 0;
  while (first < out.size() && isBlank(out[first])) ++first;
  std::size_t last = out.size();
  while (last > first && isBlank(out[last - 1])) --last;
  out = out.substr(first, last - first);
  return out.empty() ? textlessHeading : out;
}

std::int32_t DocMapShownLevels() { return std::clamp<std::int32_t>(Options.View.DocMap_Lvls, 0, 8); }

// Levels 0 to 8 are headings; any other stored value is folded to 9, which BuildDocMapItems skips
// as body text.
std::int32_t DocMapOutlineLevel(const TPar& P) {
  const std::int32_t level = P.ParFormat().OutlineLevel;
  return level >= 0 && level <= 8 ? level : 9;
}

// A higher step gives a smaller font: step 0 is 16, step 2 is 11, and a step of 7 is clamped to 4
// and gives 8.
std::int32_t DocMapFontSize(std::int32_t Step) {
  static constexpr std::int32_t sizes[5] = {16, 14, 11, 9, 8};
  return sizes[std::clamp(Step, 0, 4)];
}

// Returns true only when the document got a new list object. On false the old list is still in
// place, so pointers to it stay good and the caller needs no new layout for the headings
// themselves.
bool BuildDocMapItems(TDoc& Doc) {
  if (!Doc.Flag(mfOutlineChanged) && GetDocMapItems(Doc)) return false;
  auto list = std::make_unique<TDocMapItems>();
  // The walk stays within the main story, so headings in notes or other stories do not appear; the
  // second bound keeps the index inside the paragraph array.
  const std::int32_t last = std::min(Doc.GetStoryLastPar(StoryMain), Doc.GetParCount() - 1);
  for (std::int32_t i = 0; i <= last; ++i) {
    TPar* p = Doc.GetPar(i);
    const std::int32_t level = DocMapOutlineLevel(*p);
    if (level == 9) continue;
    TDocMapItem item;
    std::u16string text;
    GetParTextWithLabel(Doc, i, text);
    item.Text = DocMapItemText(text);
    item.ParIndex = i;
    item.Par = p;
    // The raw content bytes are kept so that a later build can tell whether a paragraph at the
    // same address still holds the same content.
    if (p->Content.Size > 0) item.ContentCopy.assign(reinterpret_cast<const char*>(p->Content.Data), p->Content.Size);
    item.Level = level;
    list->Items.push_back(std::move(item));
  }
  // The flag is cleared before the comparison, so an outline that turns out to be unchanged is not
  // rebuilt on each following refresh.
  Doc.SetFlag(mfOutlineChanged, false);
  TDocMapItems* old = GetDocMapItems(Doc);
  if (old && old->Count() == list->Count()) {
    bool same = true;
    for (std::int32_t i = 0; i < old->Count() && same; ++i) {
      const TDocMapItem &a = (*old)[i], &b = (*list)[i];
      // The order counts as well: items are compared pairwise, so two swapped headings make the
      // lists differ.
      same = a.Par == b.Par && a.Level == b.Level && a.Text == b.Text;
    }
    if (same) {
      // Paragraph indexes may have moved with body text edits.
      for (std::int32_t i = 0; i < old->Count(); ++i) {
        (*old)[i].ParIndex = (*list)[i].ParIndex;
        (*old)[i].ContentCopy = std::move((*list)[i].ContentCopy);
      }
      return false;
    }
  }
  if (old) {
    // Collapse and selection marks move to the new list only where both the paragraph pointer and
    // its content bytes match. The pointer is compared, never followed, as the old paragraph may
    // no longer exist. A heading with changed content starts with the default marks.
    for (TDocMapItem& item : list->Items)
      for (const TDocMapItem& was : old->Items)
        if (was.Par == item.Par && was.ContentCopy == item.ContentCopy) {
          item.Collapsed = was.Collapsed;
          item.Selected = was.Selected;
          break;
        }
    // These are positions in the old list and serve only as a starting point: the UpdateLayout
    // that follows in RefreshDocMapPage sets Current anew and brings TopRow into the range of the
    // new rows.
    list->Current = old->Current;
    list->HScroll = old->HScroll;
    list->TopRow = old->TopRow;
  }
  SetDocMapItems(Doc, std::move(list));
  return true;
}

// Gives the body paragraph whose heading the map should mark. The caret's own paragraph serves in
// body text; in a header or footer it is the first body line of the edited page, and in a footnote
// or endnote the paragraph that holds the note's reference.
std::int32_t DocMapReferencePar(TDoc& Doc) {
  std::int32_t par = Doc.Caret.Par;
  if (Doc.EditedHeaderFooter) {
    // The first body line of the caret's page.
    par = 0;
    const std::int32_t page = Doc.EditedPage;
    if (Doc.Pages && page >= 0 && page < Doc.Pages->Count)
      if (TLine* line = Doc.Pages->Get<TBox>(page)->FindFirstLine(StoriesBody))
        if (line->Par) par = line->Par->Index;
  }
  // The inner max keeps the upper bound at 0 or more when there are no paragraphs, since
  // std::clamp is undefined for an upper bound below the lower one.
  par = std::clamp(par, 0, std::max(0, Doc.GetParCount() - 1));
  const std::int32_t story = Doc.GetStoryOfPar(par);
  if (story == StoryFootnotes || story == StoryEndnotes) {
    TTextPos at;
    at.Par = par;
    at.Offset = 0;
    if (TField* note = Doc.FindFieldAt(at, nullptr, nullptr, 255, static_cast<std::uint8_t>(FieldKindNoteText)))
      if (note->Reference) {
        Doc.UpdateFieldIndex();
        par = note->Reference->Range.StartPos.Par;
      }
  }
  return par;
}

// ---- the hint window --------------------------------------------------------------

const TClassInfo& TDocMapHintWindow::StaticClass() {
  static const TClassInfo info{"TDocMapHintWindow", &THintWindow::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TDocMapHintWindow(o); }, {}};
  return info;
}

TDocMapHintWindow::TDocMapHintWindow(TComponent* AOwner) : THintWindow(AOwner) {
  Font->WriteSize(DocMapFontSize(Options.View.DocMap_FntSize));
  Font->WriteColor(clInfoText);
}

void TDocMapHintWindow::Paint() {
  ++PaintCount;
  TCanvas* c = Canvas.get();
  c->Font->Assign(Font.get());
  // The size is read from the options on each paint, so a change made after the window was
  // constructed still takes effect.
  c->Font->WriteSize(DocMapFontSize(Options.View.DocMap_FntSize));
  c->Font->WriteColor(clInfoText);
  c->Brush->WriteColor(clInfoBk);
  c->Brush->WriteStyle(bsSolid);
  const RECT r = GetClientRect();
  c->FillRect(r);
  c->TextOutW(2, 0, HintText);
}

// ---- the map ----------------------------------------------------------------------

const TClassInfo& TDocMap::StaticClass() {
  // There is no creator function here, unlike in the hint window's class info; the page is made by
  // the Make entry set in RegisterDocMapPage.
  static const TClassInfo info{"TDocMap", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

TDocMap::TDocMap(TComponent* AOwner) : TCustomControl(AOwner) {
  NoErase = true;
  StyleFlags |= sfAcceptsChildren | sfOpaque;
  // An empty list of the map's own stands in until the first refresh, so the map can be laid out
  // and painted before it has a document's list.
  placeholder = std::make_unique<TDocMapItems>();
  Items = placeholder.get();
  Rows.clear();
  HScrollBar = new TScrollBarEx(this);
  HScrollBar->Visible = false;
  HScrollBar->OnChange = [this](TObject*) { ScrollBarChanged(HScrollBar); };
  HScrollBar->SetParent(this);
  VScrollBar = new TScrollBarEx(this);
  VScrollBar->Vertical = true;
  VScrollBar->Visible = false;
  VScrollBar->OnChange = [this](TObject*) { ScrollBarChanged(VScrollBar); };
  VScrollBar->SetParent(this);
  WheelControl = VScrollBar;
  PopupMenu = GetMainPopupMenu("DOCMAP");
  Canvas->Font->WriteSize(DocMapFontSize(Options.View.DocMap_FntSize));
  // A row is at least two pixels taller than the expand box, so the box fits even with the
  // smallest font. This also keeps RowHeight above zero for the division in RowAt.
  RowHeight = std::max(geo().ExpandBox + 2, Canvas->LineHeight());
}

TDocMap::~TDocMap() {
  if (LevelHintWindow) LevelHintWindow->Free();
  LevelHintWindow = nullptr;
}

// Left edge of an item's text rectangle before horizontal scrolling; the expand box lies to the
// left of it. With an indent of 16 and a left margin of 4, level 0 starts at 16 + 4 - 8 = 12 and
// level 2 at 48 + 4 - 8 = 44.
std::int32_t TDocMap::ItemX(std::int32_t Level) const {
  return (Level + 1) * geo().LevelIndent + geo().LeftMargin - geo().LevelIndent / 2;
}

// Row under a client Y, counted in Rows with the scroll position included. The result is not
// limited to existing rows, so callers check the range before indexing.
std::int32_t TDocMap::RowAt(std::int32_t Y) const {
  const std::int32_t d = Y - geo().TopMargin;
  // Division rounds down for negative distances too: with a row height of 16, d = -1 gives -1 and
  // not 0, so a point just above the first row is not taken for that row.
  return (d >= 0 ? d / RowHeight : -((-d + RowHeight - 1) / RowHeight)) + (Items ? Items->TopRow : 0);
}

// Counts whole rows only; a row partly visible at the bottom is painted but does not count as part
// of the page.
std::int32_t TDocMap::PageRows() const { return std::max(0, RowsHeight / std::max(1, RowHeight)); }

std::int32_t TDocMap::TextWidth(const std::u16string& Text) { return Canvas->TextWidthW(Text); }

RECT TDocMap::NoHeadingRect(std::int32_t W) {
  RECT r{0, 0, noHeadingRoom(W), 0};
  // DT_CALCRECT only measures: the rectangle grows to the height of the wrapped text, and its
  // width becomes that of the widest line. A single word wider than the room makes it wider than W
  // allows, and then the horizontal bar appears.
  DrawTextW(Canvas->DeviceContext(), NoHeadingText, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  return r;
}

// While a level drag runs, the pending level stands in for the stored one, so the indents and
// expand boxes show the outcome before anything is applied.
std::int32_t TDocMap::ShownLevel(std::int32_t Item) const {
  const TDocMapItem& it = (*Items)[Item];
  return Dragging && DragKind == 1 ? it.NewLevel : it.Level;
}

// Looks for a descendant that the level limit lets through. Deeper ones are passed over rather
// than ending the search: with levels 0 to 3 shown, a level 0 item followed by levels 5 and 2 gets
// its box because of the second. An item at the same or a higher rank ends the branch.
bool TDocMap::HasExpandBox(std::int32_t Item) const {
  const std::int32_t own = ShownLevel(Item), levels = DocMapShownLevels();
  for (std::int32_t i = Item + 1; i < Items->Count(); ++i) {
    const std::int32_t l = ShownLevel(i);
    if (l <= own) return false;
    if (l <= levels) return true;
  }
  return false;
}

// Recomputes everything derived from the list and makes CurrentIndex current, or the collapsed
// heading that hides it. The steps build on each other: the rectangles need Rows, the bars need
// the rectangles, and scrolling to the current item needs the page size found with the bars.
void TDocMap::UpdateLayout(std::int32_t CurrentIndex) {
  LayoutDeferred = false;
  ++Layouts;
  Canvas->Font->WriteSize(DocMapFontSize(Options.View.DocMap_FntSize));
  RowHeight = std::max(geo().ExpandBox + 2, Canvas->LineHeight());
  Rows.clear();
  if (!Items) return;
  TDocMapItems& items = *Items;
  const std::int32_t count = items.Count(), levels = DocMapShownLevels();
  // 2. The outermost collapsed ancestor of the requested item.
  std::int32_t c = std::min(CurrentIndex, count - 1);
  if (c >= 0 && items[c].Level > 0) {
    std::int32_t level = items[c].Level;
    // Walks back through the ancestors only, each one having a smaller level than the last. A
    // later hit replaces an earlier one: for levels 0, 1, 2 with the first two collapsed, a
    // request for item 2 goes to 1 and then to 0, the only one of the three that has a row.
    for (std::int32_t i = c - 1; i >= 0; --i) {
      if (items[i].Level >= level) continue;
      level = items[i].Level;
      if (items[i].Collapsed) c = i;
      if (level == 0) break;
    }
  }
  if (c < -1) c = -1;
  items.Current = c;
  // 3.
  Rows = DocMapRows(items, levels);
  // 4.
  for (std::size_t n = 0; n < Rows.size(); ++n) {
    TDocMapItem& it = items[Rows[n]];
    TDocMapRect& r = it.TextRect;
    r.Left = ItemX(it.Level);
    // The rectangles are in content coordinates, with neither scroll position taken off; Paint and
    // the mouse code apply the scrolling themselves.
    r.Top = static_cast<std::int32_t>(n) * RowHeight + geo().TopMargin;
    r.Right = r.Left + TextWidth(it.Text) + 4;
    r.Bottom = r.Top + RowHeight;
  }
  // 5.
  LayoutScrollBars(GetClientWidth(), GetClientHeight());
  // 6.
  const auto rows = static_cast<std::int32_t>(Rows.size());
  if (items.Current != -1 && rows > 0) {
    const std::int32_t page = PageRows();
    items.TopRow = std::max(0, std::min(items.TopRow, rows - 1));
    while (items.TopRow > 0 && Rows[static_cast<std::size_t>(items.TopRow)] > items.Current) --items.TopRow;
    // Scrolls down just far enough. With 30 rows, a page of 10 and the current item in row 14,
    // TopRow goes from 0 to 5, where row 14 is the last on the page. The comparison is by list
    // index, so it also ends when the current item has no row of its own.
    while (items.TopRow < std::max(0, rows - page)) {
      // The outer max keeps the index at 0 when the map is too low for even one whole row and
      // TopRow is 0.
      const std::int32_t lastOnPage = std::max(0, std::min(rows, items.TopRow + page) - 1);
      if (Rows[static_cast<std::size_t>(lastOnPage)] >= items.Current) break;
      ++items.TopRow;
    }
    const std::int32_t selected = items.SelectedCount();
    // At least one heading stays selected while there are rows and a current item, so a Ctrl+click
    // on the only selected heading selects it again.
    if (selected == 0) {
      items[items.Current].Selected = 1;
    } else if (Refreshing && selected == 1) {
      ClearDocMapItemMarks(items);
      items[items.Current].Selected = 1;
    }
  }
  // 7.
  UpdatingBars = true;
  // The list keeps its own horizontal position, so after a switch of documents the bar must be set
  // from it. UpdatingBars makes ScrollBarChanged ignore the change.
  if (HBarShown) HScrollBar->SetPosition(items.HScroll);
  UpdatingBars = false;
  SetTopRow(items.TopRow);
  Invalidate();
}

// Decides which bars are needed, then places them. With no area to lay out it leaves the previous
// values as they are.
void TDocMap::LayoutScrollBars(std::int32_t W, std::int32_t H) {
  if (W <= 0 || H <= 0) return;
  const TDocMapGeometry& g = geo();
  std::int32_t widest = 0;
  if (Items && !Rows.empty()) {
    for (std::int32_t i : Rows) {
      const TDocMapItem& it = (*Items)[i];
      widest = std::max(widest, (it.TextRect.Right - it.TextRect.Left - 4) + (it.Level + 1) * g.LevelIndent -
                                    g.LevelIndent / 2 + 4);
    }
  } else {
    widest = NoHeadingRect(W).right + 4;
  }
  // For a map with headings this comes to the right edge of the widest row's TextRect plus 2.
  ContentWidth = widest + g.LeftMargin + 2;
  const std::int32_t hb = hThickness(), vb = vThickness();
  const auto rows = static_cast<std::int32_t>(Rows.size());
  const bool hWasShown = HScrollBar->Visible;
  HBarShown = W < ContentWidth;
  RowsHeight = H - (HBarShown ? hb : 0) - 2 * g.TopMargin;
  VBarShown = RowsHeight < rows * RowHeight;
  // The vertical bar takes width and may force the horizontal one. With W = 200, content 190 and a
  // bar 17 wide, the content fits at first, but not into the remaining 183. The rows then lose the
  // height of that bar as well.
  if (VBarShown && !HBarShown) {
    HBarShown = W - vb < ContentWidth;
    if (HBarShown) RowsHeight -= hb;
  }
  UpdatingBars = true;
  if (HBarShown) {
    const std::int32_t page = W - (VBarShown ? vb : 0);
    HScrollBar->Min = 0;
    HScrollBar->Max = ContentWidth;
    HScrollBar->PageSize = page;
    HScrollBar->SmallChange = g.LevelIndent;
    // A page step is nine tenths of the visible width, so some of the old view stays in sight: 200
    // pixels give a step of 180.
    HScrollBar->LargeChange = static_cast<std::int32_t>(std::lround(page * 90 / 100.0));
    HScrollBar->SetBounds(2, H - hb - 2, W - (VBarShown ? vb : 0) - 4, hb);
    // A bar that was hidden starts at the left; an old offset from an earlier layout would
    // otherwise shift the text at once. A bar already visible keeps its position.
    if (!hWasShown) {
      HScrollBar->Position = 0;
      if (Items) Items->HScroll = 0;
    }
    HScrollBar->CalcLayout(0);
    HScrollBar->Invalidate();
    HScrollBar->Show();
  } else {
    HScrollBar->Hide();
  }
  if (VBarShown) {
    const std::int32_t page = PageRows();
    VScrollBar->Min = 0;
    VScrollBar->Max = rows - 1;
    VScrollBar->PageSize = page;
    VScrollBar->SmallChange = 1;
    VScrollBar->LargeChange = std::max(1, static_cast<std::int32_t>(std::lround(page * 90 / 100.0)));
    VScrollBar->SetBounds(W - vb - 2, 2, vb, H - (HBarShown ? hb : 0) - 4);
    VScrollBar->CalcLayout(0);
    VScrollBar->Invalidate();
    VScrollBar->Show();
  } else {
    VScrollBar->Hide();
  }
  UpdatingBars = false;
}

void TDocMap::SetTopRow(std::int32_t Row) {
  if (!Items) return;
  const auto rows = static_cast<std::int32_t>(Rows.size());
  // The last page stays full: 30 rows with a page of 10 allow a top row of 20 at most. When the
  // rows are fewer than a page the limit is negative and the outer max gives 0.
  Items->TopRow = std::max(0, std::min(rows - PageRows(), Row));
  // The former value is restored instead of false, so a caller that already holds the guard does
  // not lose it here.
  const bool was = UpdatingBars;
  UpdatingBars = true;
  VScrollBar->SetPosition(Items->TopRow);
  UpdatingBars = was;
}

void TDocMap::ScrollBarChanged(TScrollBarEx* Bar) {
  if (UpdatingBars || !Items) return;
  if (Bar == VScrollBar) {
    SetTopRow(VScrollBar->Position);
  } else {
    // The bar's range runs to the full content width, so the position is held to the part beyond
    // one page. Writing it back would call this handler again, hence the guard.
    const std::int32_t pos = std::max(0, std::min(HScrollBar->Position, ContentWidth - HScrollBar->PageSize));
    UpdatingBars = true;
    HScrollBar->SetPosition(pos);
    UpdatingBars = false;
    Items->HScroll = pos;
  }
  Invalidate();
}

bool TDocMap::InScrollBars(POINT P) {
  const auto inside = [&](TScrollBarEx* b) {
    return b->Visible && P.x >= b->Left && P.x < b->Left + b->Width && P.y >= b->Top && P.y < b->Top + b->Height;
  };
  return inside(HScrollBar) || inside(VScrollBar);
}

void TDocMap::Paint() {
  if (NoPaint || !HandleAllocated()) return;
  updateUIWhenMarked();
  TCanvas* c = Canvas.get();
  const TDocMapGeometry& g = geo();
  const std::int32_t W = GetClientWidth(), H = GetClientHeight();
  const std::int32_t hb = HBarShown ? hThickness() : 0, vb = VBarShown ? vThickness() : 0;
  const RECT content{2, 2, W - vb - 2, H - hb - 2};
  c->Font->WriteSize(DocMapFontSize(Options.View.DocMap_FntSize));
  c->Brush->WriteStyle(bsSolid);
  c->Brush->WriteColor(panelColor());
  c->FillRect(content);
  HDC dc = c->DeviceContext();
  HRGN clip = CreateRectRgn(content.left, content.top, content.right, content.bottom);
  SelectClipRgn(dc, clip);
  // HScroll counts only while the bar is shown, because the list may still hold an offset from
  // when it was. The mouse and hint code follow the same rule.
  const std::int32_t scroll = HBarShown && Items ? Items->HScroll : 0;
  if (Items && !Rows.empty()) {
    // Rounded up so that a partly visible last row is drawn too: 165 pixels at a row height of 16
    // give 11 rows, 160 give 10.
    const std::int32_t count = (H - g.TopMargin - hb - 2 + RowHeight - 1) / std::max(1, RowHeight);
    const bool noneSelected = Items->SelectedCount() == 0;
    for (std::int32_t n = Items->TopRow; n < Items->TopRow + count && n < static_cast<std::int32_t>(Rows.size());
         ++n) {
      const std::int32_t index = Rows[static_cast<std::size_t>(n)];
      const TDocMapItem& it = (*Items)[index];
      const std::int32_t x = ItemX(ShownLevel(index)) - scroll;
      const std::int32_t y = (n - Items->TopRow) * RowHeight + g.TopMargin;
      if (HasExpandBox(index)) {
        const std::int32_t e = g.ExpandBox;
        const RECT box{x - e - 2, y + (RowHeight - e) / 2, x - 2, y + (RowHeight - e) / 2 + e};
        c->Brush->WriteColor(panelColor());
        c->FillRect(box);
        c->Brush->WriteColor(textColor());
        c->FrameRect(box);
        const std::int32_t mid = box.top + e / 2, centre = box.left + e / 2;
        c->FillRect(RECT{box.left + 2, mid, box.left + 2 + e - 4, mid + 1});
        // The horizontal stroke alone is a minus; the vertical one turns it into a plus for a
        // collapsed heading.
        if (it.Collapsed) c->FillRect(RECT{centre, box.top + 2, centre + 1, box.top + 2 + e - 4});
      }
      // With no marks in the list, as after ClearDocMapItemMarks, the current item is highlighted
      // in their place.
      const bool highlighted = it.Selected || (noneSelected && index == Items->Current);
      const RECT r{x, y, x + (it.TextRect.Right - it.TextRect.Left), y + RowHeight};
      c->Brush->WriteColor(highlighted ? clHighlight : panelColor());
      c->Font->WriteColor(highlighted ? clHighlightText : textColor());
      c->TextRectW(r, x + 2, y, it.Text);
      if (index == Items->Current) c->DrawFocusRect(r);
    }
  } else {
    c->Brush->WriteColor(panelColor());
    c->Font->WriteColor(clGrayText);
    RECT r{0, 0, noHeadingRoom(W), content.bottom - g.TopMargin};
    OffsetRect(&r, g.LeftMargin - scroll, g.TopMargin);
    DrawTextW(c->DeviceContext(), NoHeadingText, -1, &r, DT_WORDBREAK | DT_NOPREFIX);
  }
  if (Dragging && DragKind == 0 && DropRow != DocMapNone && Items) {
    // The band lies on the boundary above DropRow, one pixel to each side, and marks where the
    // dragged headings would go. Inverting keeps it visible on both plain and highlighted rows.
    const std::int32_t y = (DropRow - Items->TopRow) * RowHeight + g.TopMargin - 1;
    RECT band{content.left, y, content.right, y + 2};
    InvertRect(dc, &band);
  }
  // The clipping ends here because the corner between the bars and the two frame lines lie outside
  // the content rectangle.
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  c->Brush->WriteColor(panelColor());
  if (HBarShown && VBarShown) c->FillRect(RECT{W - vb - 2, H - hb - 2, W - 2, H - 2});
  c->FrameRect(RECT{0, 0, W, H});
  c->FrameRect(RECT{1, 1, W - 1, H - 1});
}

void TDocMap::Click(std::int32_t X, std::int32_t Y, bool Double, std::uint32_t Keys) {
  updateUIWhenMarked();
  TDoc* doc = GetActiveDoc();
  if (!doc || !Items) return;
  if (LocationPreviewState(*doc) != 0) KeepPreviewLocation(*doc, true);
  if (InScrollBars(POINT{X, Y})) return;
  const std::int32_t row = RowAt(Y);
  if (row < 0 || row >= static_cast<std::int32_t>(Rows.size())) return;
  const std::int32_t index = Rows[static_cast<std::size_t>(row)];
  TDocMapItem& it = (*Items)[index];
  const std::int32_t x = ItemX(it.Level) - (HBarShown ? Items->HScroll : 0);
  const std::int32_t width = it.TextRect.Right - it.TextRect.Left;
  if (X >= x && X < x + width) {
    if (Double) {
      // The first click of a double-click has already run as a plain click, so here only the
      // collapse state changes.
      it.Collapsed = it.Collapsed ? 0 : 1;
      UpdateLayout(index);
      invalidateUI();
      return;
    }
    if (Keys & MK_CONTROL) {
      it.Selected = it.Selected ? 0 : 1;
    } else if (Keys & MK_SHIFT) {
      // The range runs from the current item to the clicked row, both included. If the current
      // item has no row, only the clicked one is marked. Existing marks stay, and UpdateLayout
      // makes the clicked item current, so the next Shift+click extends from there.
      std::int32_t from = row;
      for (std::size_t n = 0; n < Rows.size(); ++n)
        if (Rows[n] == Items->Current) from = static_cast<std::int32_t>(n);
      for (std::int32_t n = std::min(from, row); n <= std::max(from, row); ++n)
        (*Items)[Rows[static_cast<std::size_t>(n)]].Selected = 1;
    } else {
      // Leaves nothing marked, so that UpdateLayout selects the clicked item as the only one.
      ClearDocMapItemMarks(*Items);
    }
    UpdateLayout(index);
    if (doc->EditedHeaderFooter) CommandManager().Execute(cmLeaveHeaderFooter);
    const std::int32_t par = std::clamp(it.ParIndex, 0, doc->GetParCount() - 1);
    // The flag covers just the caret move and is popped on the exception path too, so it cannot
    // stay set for later moves. The scrolling is then done once, by ScrollCaretIntoView.
    doc->PushFlag(mfNoScrollToCaret);
    try {
      MoveCaretTo(*doc, par, 0, PlaceCaretCollapse, 0);
    } catch (...) {
      doc->PopFlag();
      throw;
    }
    doc->PopFlag();
    ScrollCaretIntoView(*doc, ScrollHalfWay);
    invalidateUI();
    return;
  }
  if (Double) return;
  const std::int32_t e = geo().ExpandBox;
  if (X >= x - e - 2 && X < x - 2 && index + 1 < Items->Count() && (*Items)[index + 1].Level > it.Level) {
    it.Collapsed = it.Collapsed ? 0 : 1;
    UpdateLayout(index);
    // Collapsing may hide the only selected heading. The selection then passes to the collapsed
    // one: the marks are cleared and a second layout selects the current item. Several selected
    // headings are left alone, even when hidden.
    if (it.Collapsed && Items->SelectedCount() == 1) {
      std::int32_t selected = -1;
      for (std::int32_t i = 0; i < Items->Count(); ++i)
        if ((*Items)[i].Selected) selected = i;
      if (std::find(Rows.begin(), Rows.end(), selected) == Rows.end()) {
        ClearDocMapItemMarks(*Items);
        UpdateLayout(index);
      }
    }
    invalidateUI();
  }
}

// Lists the indexes that get a row, in document order. For levels 0, 1, 2, 1, 0 with item 1
// collapsed the result is 0, 1, 3, 4. An item beyond the level limit is skipped before its
// collapse mark is read, so that mark hides nothing.
std::vector<std::int32_t> DocMapRows(const TDocMapItems& Items, std::int32_t Levels) {
  std::vector<std::int32_t> rows;
  const std::int32_t count = Items.Count();
  for (std::int32_t i = 0; i < count; ++i) {
    if (Items[i].Level > Levels) continue;
    rows.push_back(i);
    if (!Items[i].Collapsed) continue;
    const std::int32_t level = Items[i].Level;
    while (i + 1 < count && Items[i + 1].Level > level) ++i;
  }
  return rows;
}

// One line per row, with a tab for each level. Headings hidden by a collapse or by the level limit
// are missing, as only Rows is read.
std::u16string DocMapOutlineText(const TDocMapItems* Items, const std::vector<std::int32_t>& Rows) {
  std::u16string text;
  if (Items)
    for (std::int32_t i : Rows) {
      const TDocMapItem& it = (*Items)[i];
      text += u"\r\n";
      text.append(static_cast<std::size_t>(it.Level), u'\t');
      text += it.Text;
    }
  // Each line was added with a break in front, so dropping the first two characters removes the
  // leading one. No rows leave the text empty and give the no-heading text.
  return text.empty() ? std::u16string(NoHeadingText) : text.substr(2);
}

std::u16string TDocMap::OutlineText() { return DocMapOutlineText(Items, Rows); }

void TDocMap::CopyOutline() { CopyDocMapOutline(OutlineText()); }

void CopyDocMapOutline(const std::u16string& Text) {
  const std::u16string& text = Text;
  TClipboardManager* manager = GetClipboardManager();
  if (!manager || !manager->Open(0)) return;
  const auto block = [](const void* Data, std::size_t Size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Size);
    if (h) {
      std::memcpy(GlobalLock(h), Data, Size);
      GlobalUnlock(h);
    }
    return h;
  };
  // The clipboard must be open and emptied before data is set: emptying makes the opener its
  // owner. A block accepted by SetClipboardData belongs to the system and must not be freed here.
  EmptyClipboard();
  // Both sizes include the terminating zero, which the two text formats require.
  if (HGLOBAL h = block(text.c_str(), (text.size() + 1) * sizeof(char16_t))) SetClipboardData(CF_UNICODETEXT, h);
  const std::string ansi = WideToAnsi(text);
  if (HGLOBAL h = block(ansi.c_str(), ansi.size() + 1)) SetClipboardData(CF_TEXT, h);
  manager->Close();
  if (FrameworkHooks().PlaySoundEvent) FrameworkHooks().PlaySoundEvent(soundCopy);
}

// Decides whether the text under P is cut off by an edge of the map and, if so, gives the text and
// the screen rectangle that covers it. The output text may already be written when the result is
// false, so only a true result makes it valid.
bool TDocMap::CutOffHint(POINT P, std::u16string& Text, RECT& ScreenRect) {
  const std::int32_t W = GetClientWidth(), H = GetClientHeight();
  if (P.x <= 2 || P.x >= W - 2 || P.y <= geo().TopMargin || P.y >= H - 2 || InScrollBars(P) || !Items) return false;
  updateUIWhenMarked();
  const std::int32_t row = RowAt(P.y);
  const std::int32_t scroll = HBarShown ? Items->HScroll : 0;
  std::int32_t tx = 0;
  if (Rows.empty()) {
    if (row != 0) return false;
    Text = NoHeadingText;
    tx = -scroll;
  } else {
    if (row < 0 || row >= static_cast<std::int32_t>(Rows.size())) return false;
    const TDocMapItem& it = (*Items)[Rows[static_cast<std::size_t>(row)]];
    Text = it.Text;
    tx = ItemX(it.Level) - scroll;
  }
  Canvas->Font->WriteSize(DocMapFontSize(Options.View.DocMap_FntSize));
  // The empty map's text is wrapped: its widest line decides.
  const std::int32_t width = Rows.empty() ? NoHeadingRect(W).right : TextWidth(Text);
  if (P.x < tx + 2 || P.x >= tx + 2 + width) return false;
  const std::int32_t vb = VBarShown ? vThickness() : 0;
  const std::int32_t y = (row - Items->TopRow) * RowHeight + geo().TopMargin;
  // A row counts as cut at the bottom only when more than a third of the line height is missing,
  // so a slightly clipped row gives no hint.
  const bool cutAtBottom = (row - Items->TopRow + 1) * RowHeight > RowsHeight + Canvas->LineHeight() / 3;
  bool show = tx + width + 2 > W - vb - 2;
  // Text scrolled out on the left also gets a hint, except when the map lies within 10 pixels of
  // the left screen edge and the row is not cut at the bottom either.
  if (!show && tx + 2 < 2) {
    const POINT origin = ClientToScreenPoint(POINT{0, 0});
    show = !(origin.x < 10 && !cutAtBottom);
  }
  if (!show) show = cutAtBottom;
  if (!show) return false;
  const POINT at = ClientToScreenPoint(POINT{tx + 2, y});
  ScreenRect = RECT{at.x - 1, at.y - 1, at.x - 1 + width + 6, at.y - 1 + RowHeight + 2};
  const std::int32_t screenRight = GetSystemMetrics(SM_CXSCREEN);
  // A hint that would pass the right screen edge is moved left without being narrowed.
  if (ScreenRect.right > screenRight) OffsetRect(&ScreenRect, screenRight - ScreenRect.right, 0);
  return true;
}

void TDocMap::hintShow(THintInfo& Info) {
  Info.HintWindowClass = &TDocMapHintWindow::StaticClass();
  std::u16string text;
  RECT r{};
  if (!CutOffHint(Info.CursorPos, text, r)) {
    Info.HintStr.clear();
    return;
  }
  Info.HintStr = text;
  Info.HintPos = POINT{r.left, r.top};
  Info.HintMaxWidth = std::max(Info.HintMaxWidth, static_cast<std::int32_t>(r.right - r.left) + 16);
  // One is added so that row 0 does not become a null pointer.
  Info.HintData = reinterpret_cast<void*>(static_cast<std::intptr_t>(RowAt(Info.CursorPos.y)) + 1);
}

void TDocMap::mouseMove(std::int32_t X, std::int32_t Y, std::uint32_t Keys) {
  if (Dragging) {
    DragMove(X, Y);
    return;
  }
  // This comes before Rows and Items are read, so the row under the mouse is looked up in the
  // state the update leaves behind.
  updateUIWhenMarked();
  std::int32_t cursor = cursorArrow;
  TDoc* doc = GetActiveDoc();
  const std::int32_t row = RowAt(Y);
  const bool onRow = Items && row >= 0 && row < static_cast<std::int32_t>(Rows.size()) && !InScrollBars(POINT{X, Y});
  if (doc) {
    if (!onRow) {
      EndLocationPreview(*doc);
    } else {
      const TDocMapItem& it = (*Items)[Rows[static_cast<std::size_t>(row)]];
      const std::int32_t x = ItemX(it.Level) - (HBarShown ? Items->HScroll : 0);
      const std::int32_t width = it.TextRect.Right - it.TextRect.Left - 4;
      if (X >= x && X < x + width) {
        cursor = cursorHand;
        const std::int32_t par = it.ParIndex;
        const TTextPos& caret = doc->Caret;
        // Hovering starts a preview only with no mouse capture, so none begins during a press, and
        // only while the application is active. The heading that holds the caret ends a running
        // preview instead.
        if ((Options.View.Flags & hoverPreviews) && !GetCapture() && (!App || App->Active) && par >= 0 &&
            par < doc->GetParCount()) {
          if (caret.Par == par) {
            EndLocationPreview(*doc);
          } else {
            TFragment f;
            MakeFragment(par, 0, par, doc->GetPar(par)->GetLength(), f);
            BeginLocationPreview(*doc, nullptr, &f, false);
          }
        }
      } else {
        EndLocationPreview(*doc);
      }
    }
  }
  // A drag needs the capture taken by a press on a heading text, so moving after a press beside
  // the texts never starts one.
  if ((Keys & MK_LBUTTON) && HandleAllocated() && GetCapture() == Handle && !PressCancelled) DragStart(X, Y, cursor);
  if (App && HandleAllocated()) SetControlCursor(Handle, App->GetCursorHandle(cursor));
}

void TDocMap::Dispatch(TMessage& M) {
  // The cast through 16 signed bits keeps positions left of or above the map negative while the
  // mouse is captured: 0xFFFF becomes -1, not 65535.
  const auto x = [&] { return static_cast<std::int32_t>(static_cast<std::int16_t>(M.LParam & 0xFFFF)); };
  const auto y = [&] { return static_cast<std::int32_t>(static_cast<std::int16_t>((M.LParam >> 16) & 0xFFFF)); };
  switch (M.Msg) {
    case WM_LBUTTONDOWN: {
      TCustomControl::Dispatch(M);
      if (InScrollBars(POINT{x(), y()}) || !Items) return;
      // The mouse position is brought into the content coordinates of TextRect by adding both
      // scroll offsets.
      const std::int32_t cx = x() + (HBarShown ? Items->HScroll : 0);
      const std::int32_t cy = y() + Items->TopRow * RowHeight;
      const std::int32_t last = std::min(static_cast<std::int32_t>(Rows.size()), Items->TopRow + PageRows() + 1);
      bool hit = false;
      for (std::int32_t n = Items->TopRow; n < last && !hit; ++n) {
        const TDocMapRect& r = (*Items)[Rows[static_cast<std::size_t>(n)]].TextRect;
        hit = cx >= r.Left && cx < r.Right && cy >= r.Top && cy < r.Bottom;
      }
      if (!hit) {
        // A press beside the texts still counts for its release (the expand box).
        PressCancelled = false;
        return;
      }
      PressX = x();
      PressY = y();
      CaptureMouseWithEscape(this);
      PressCancelled = false;
      return;
    }
    case WM_MOUSEMOVE:
      TCustomControl::Dispatch(M);
      mouseMove(x(), y(), static_cast<std::uint32_t>(M.WParam));
      return;
    case WM_LBUTTONUP: {
      TCustomControl::Dispatch(M);
      if (PressCancelled) return;
      // Read before WM_CANCELMODE is sent, as its handler calls CancelDrag.
      const bool target = Dragging && ((DragKind == 0 && DropRow != DocMapNone) ||
                                       (DragKind == 1 && LevelOffset != DocMapNone));
      if (target) {
        // Keeps Paint from drawing the state between the cancelled drag and the finished drop; a
        // drop that returns false needs the explicit Invalidate to clean up the view.
        NoPaint = true;
        PerformMessage(WM_CANCELMODE, 0, 0);
        NoPaint = false;
        if (!Drop()) Invalidate();
        return;
      }
      // Ends the capture before the click runs. It also sets PressCancelled, so a further release
      // without a new press does nothing.
      PerformMessage(WM_CANCELMODE, 0, 0);
      Click(x(), y(), false, static_cast<std::uint32_t>(M.WParam));
      return;
    }
    case WM_LBUTTONDBLCLK:
      TCustomControl::Dispatch(M);
      Click(x(), y(), true, static_cast<std::uint32_t>(M.WParam));
      // Lets the release that ends the double-click act as a click again. Two quick clicks on an
      // expand box therefore toggle it twice, since the double-click itself does nothing there.
      PressCancelled = false;
      return;
    case WM_RBUTTONDOWN:
      TCustomControl::Dispatch(M);
      PerformMessage(WM_CANCELMODE, 0, 0);
      return;
    case WM_CANCELMODE:
      TCustomControl::Dispatch(M);
      ReleaseCaptureOf();
      CancelDrag();
      PressCancelled = true;
      return;
    case WM_TIMER:
      if (M.WParam == DocMapAutoScrollTimer) {
        AutoScroll();
        return;
      }
      break;
    case WM_SIZE:
      TCustomControl::Dispatch(M);
      if (Refreshed && Items) {
        if (GetActiveDoc()) UpdateLayout(Items->Current);
        else LayoutDeferred = true;
      }
      return;
    case cmHintShow:
      if (auto* info = reinterpret_cast<THintInfo*>(M.LParam)) {
        hintShow(*info);
        // A result of 1 tells the caller to show no hint.
        M.Result = info->HintStr.empty() ? 1 : 0;
      }
      return;
    case cmMouseLeave:
    case WM_MOUSELEAVE:
      if (TDoc* doc = GetActiveDoc()) EndLocationPreview(*doc);
      break;
    default: break;
  }
  TCustomControl::Dispatch(M);
}

// ---- the refresher -------------------------------------------------------------

void RefreshDocMapPage(TDocMap& Map) {
  TDoc* doc = GetActiveDoc();
  if (!doc || LocationPreviewState(*doc) != 0) return;
  Map.Refreshed = true;
  Map.Refreshing = true;
  const std::int32_t reference = DocMapReferencePar(*doc);
  const bool changed = BuildDocMapItems(*doc);
  TDocMapItems* list = GetDocMapItems(*doc);
  const std::int32_t current = list->FindCurrentItem(reference, DocMapShownLevels());
  // The second test catches a switch to another document, whose list may be unchanged in itself
  // but is new to the map.
  if (changed || Map.Items != list) {
    Map.Items = list;
    Map.UpdateLayout(current);
  } else if (current != list->Current) {
    Map.UpdateLayout(current);
  }
  Map.Refreshing = false;
  // Runs only if no layout above has cleared the flag. Refreshing is off by now, so a single
  // selection is not moved.
  if (Map.LayoutDeferred) Map.UpdateLayout(list->Current);
}

TDocMap* DocMapPage() { return dynamic_cast<TDocMap*>(ControlBoardPage(docMapPage)); }

namespace {

void (*chainedDocumentDestroyed)(TDoc*) = nullptr;

void documentDestroyed(TDoc* Doc) {
  if (Doc) {
    // The map lets go of the list before it is forgotten, since the comparison needs the
    // document's list. Rows stays filled, which is why the drawing and mouse code test Items
    // before indexing.
    if (TDocMap* map = DocMapPage(); map && map->Items == GetDocMapItems(*Doc)) map->Items = nullptr;
    ForgetDocMapItems(*Doc);
  }
  if (chainedDocumentDestroyed) chainedDocumentDestroyed(Doc);
}

}  // namespace

void RegisterDocMapPage() {
  // A second registration must not store the handler as its own successor, as documentDestroyed
  // would then call itself without end.
  if (DocServices().DocumentDestroyed != documentDestroyed) {
    chainedDocumentDestroyed = DocServices().DocumentDestroyed;
    DocServices().DocumentDestroyed = documentDestroyed;
  }
  TBoardPageEntry& entry = ControlBoardPages()[docMapPage];
  entry.Make = [](TComponent* Owner) -> TControl* { return new TDocMap(Owner); };
  entry.Refresh = [](TControl& Page) { RefreshDocMapPage(static_cast<TDocMap&>(Page)); };
  entry.WheelTarget = [](TControl& Page) -> TControl* { return static_cast<TDocMap&>(Page).VScrollBar; };
  entry.Appearance = [](TControl& Page) { Page.Invalidate(); };

  TCommandRunners& r = CommandRunners();
  r.DocMapHeadingCount = []() -> std::int32_t {
    TDocMap* map = shownMap();
    // -1 means that the map is not shown, as distinct from 0 for a map without headings.
    return map ? static_cast<std::int32_t>(map->Rows.size()) : -1;
  };
  r.DocMapExpandAll = [](bool Expand) {
    TDocMap* map = shownMap();
    if (!map) return;
    for (TDocMapItem& it : map->Items->Items) {
      it.Collapsed = Expand ? 0 : 1;
      // Collapsing drops the marks because most selected headings could lose their rows; the
      // layout below then selects the current item or the collapsed heading above it. Expanding
      // keeps the selection.
      if (!Expand) it.Selected = 0;
    }
    map->UpdateLayout(map->Items->Current);
  };
  r.DocMapRebuild = [] {
    if (TDocDispatcher* d = GetDocDispatcher())
      for (std::int32_t i = 0; i < d->Count(); ++i)
        if (TDocMapItems* items = d->Get(i) ? GetDocMapItems(*d->Get(i)) : nullptr) ClearDocMapItemMarks(*items);
    // With Items null, the next refresh finds a different list and lays the map out again even if
    // no heading changed.
    if (TDocMap* map = DocMapPage()) map->Items = nullptr;
    invalidateUI();
  };
  r.DocMapUpdateLayout = [] {
    if (TDocMap* map = DocMapPage(); map && map->Items) map->UpdateLayout(map->Items->Current);
  };
  // The outline of the active document, also while the map does not show it.
  r.DocMapCopyOutline = [] {
    TDoc* doc = GetActiveDoc();
    if (TDocMap* map = DocMapPage(); map && map->Items && doc && map->Items == GetDocMapItems(*doc)) {
      map->CopyOutline();
    } else if (doc) {
      // The list is built here only when the map does not point to it, so a new list object cannot
      // pull the old one from under the map. Building also ensures that there is a list to
      // dereference below.
      BuildDocMapItems(*doc);
      const TDocMapItems* items = GetDocMapItems(*doc);
      CopyDocMapOutline(DocMapOutlineText(items, DocMapRows(*items, DocMapShownLevels())));
    }
  };
  r.DocMapDeleteHeadings = [](bool WithBody) {
    if (TDocMap* map = shownMap()) map->DeleteHeadings(WithBody);
  };
  r.DocMapConvertToBodyText = [] {
    if (TDocMap* map = shownMap()) map->ConvertToBodyText();
  };
  r.DocMapSelectHeadings = [](bool WithBody) {
    if (TDocMap* map = shownMap()) map->SelectHeadings(WithBody);
  };
  r.DocMapCanShiftLevels = [](std::int32_t Delta) {
    TDocMap* map = shownMap();
    // False when the map is not shown, so the command is not available then.
    return map && map->CanShiftLevels(Delta);
  };
  r.DocMapApplyLevels = [] {
    if (TDocMap* map = shownMap()) map->ApplyLevels();
  };
}
