// The Lists page of the Control Board (see ListManager.h).
#include "ui/dialogs/lists/ListManager.h"

#include <algorithm>
#include <cstdio>

#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "document/model/AutoList.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"
#include "operations/ListNumbering.h"
#include "operations/ListOperations.h"
#include "operations/LocationPreview.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/ListPreview.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

// Shows the active document's lists as rows of previews and selects the paragraphs of a chosen
// one. RefreshListPage is the centre: it collects the lists, compares them with what is shown and,
// on a difference, refills Lists, Copies and PreviewMetrics, which run parallel to the rows of the
// list box. Drawing, hovering and the full-size preview look rows up there, and first check that
// ShownDoc is still the active document, because Lists points into that document. Hovering and
// selecting turn a row into text ranges through CollectListParagraphs.
constexpr TCommandId cmSelectList = 9330;
const char* const noListText = "<No list in document>";
const char* const noParagraphsMessage =
    "Sorry but this list actually includes no paragraphs, or such paragraphs are part of currently unavailable "
    "portions of this document.";
const char* const kindNames[] = {"simple bulleted", "simple numbered", "outline"};
// The "View" flag that switches the mouse-hover previews on.
constexpr std::uint32_t hoverPreviewFlag = 0x200;

// The page built last; the destructor clears it only when it still names the page being destroyed.
TListManager* page = nullptr;

TColor panelColor() { return static_cast<TColor>(ToolbarAppearance().Face); }
TColor textColor() { return static_cast<TColor>(ToolbarAppearance().MenuText); }
// Falls back to white when there is no colour manager or active palette.
std::uint32_t pageBackground() {
  TColorManager* m = GetColorManager();
  return m && m->ActivePalette ? static_cast<std::uint32_t>(m->ActivePalette->Entries[scPageBackground].Color & 0xFFFFFF)
                               : 0xFFFFFFu;
}

// The highlighted list and first visible item of each document's page.
struct TListPageState {
  // Only compared by address with the lists just collected, never followed, so it may name a list
  // that is gone; the highlight then falls back to the caret's list.
  TAutoList* Highlighted = nullptr;
  std::int32_t TopIndex = 0;
};
std::vector<std::pair<const TDoc*, TListPageState>>& states() {
  static std::vector<std::pair<const TDoc*, TListPageState>> s;
  return s;
}
// Adds an empty state for a document met for the first time. The reference points into the vector
// and can turn invalid when another document's state is added.
TListPageState& stateOf(const TDoc& Doc) {
  for (auto& [doc, state] : states())
    if (doc == &Doc) return state;
  states().emplace_back(&Doc, TListPageState{});
  return states().back().second;
}

TAutoList* styleList(TDoc& Doc, const TStyle& Style) {
  return Style.HasList() ? Doc.Refs.GetAs<TAutoList>(Style.ParFormat.List) : nullptr;
}

// The styles of Doc that use the options' list, each with its level.
void styleNamesOf(TDoc& Doc, TGenerateListPreviewOptions& Options) {
  if (!Doc.Styles) return;
  for (std::int32_t s = 0; s < Doc.Styles->Count(); ++s) {
    const TStyle* style = Doc.Styles->GetStyle(s);
    // Styles are matched by address, so Options.List must be the document's own list and not the
    // page's copy. A style without a level counts as level 0.
    if (style && styleList(Doc, *style) == Options.List)
      Options.StyleNames.emplace_back(style->Name,
                                      style->ParFormat.ListLevel == FormatUnset ? 0 : style->ParFormat.ListLevel);
  }
}

// Draws Copy, the page's copy of the options' list, with the indents the
// list's paragraphs have in Doc (where all of a level's paragraphs agree).
void drawWithDocumentIndents(TDoc& Doc, TAutoList& Copy, TGenerateListPreviewOptions& Options, TCanvas& Canvas,
                             const RECT& Rect, TListPreviewMetrics* Metrics) {
  // The levels are changed for the drawing only and put back at the end. RefreshListPage compares
  // the copies with the document's lists, and indents left behind would look like an edit and
  // rebuild the page again and again.
  const auto kept = Copy.LevelDefs;
  TParFormat parFormats[9];
  TCharFormat charFormats[9];
  GetListLevelFormats(Doc, *Options.List, parFormats, charFormats);
  for (std::size_t level = 0; level < Copy.LevelDefs.size() && level < 9; ++level) {
    const TParFormat& f = parFormats[level];
    // When either indent is unset the level keeps both of its own, so the pair never mixes two
    // sources.
    if (f.FirstIndent == FormatUnset || f.LeftIndent == FormatUnset) continue;
    Copy.LevelDefs[level].LevelParFormat.FirstIndent = f.FirstIndent;
    Copy.LevelDefs[level].LevelParFormat.LeftIndent = f.LeftIndent;
  }
  DrawListPreview(&Copy, NoPreviewLevel, Doc, Canvas, Rect, AutoPreviewRows, 0, &Options, Metrics, pageBackground());
  Copy.LevelDefs = kept;
}

}  // namespace

// Apart from lfAll the filter values are the list kinds themselves.
bool ListPassesFilter(const TAutoList& List, std::int32_t Filter) {
  return Filter == lfAll || List.GetListKind() == Filter;
}

// Gives one entry per list. Lists used by paragraphs come first, in the order of their first
// paragraph, followed by lists that only styles refer to.
std::vector<TPageList> CollectPageLists(TDoc& Doc, std::int32_t Filter) {
  std::vector<TPageList> lists;
  // The reference it returns lasts until the next entry is added, so each one is used at once.
  auto entry = [&lists](TAutoList* List) -> TPageList& {
    for (TPageList& l : lists)
      if (l.List == List) return l;
    lists.push_back(TPageList{List});
    return lists.back();
  };
  for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) {
    const TPar* par = Doc.GetPar(i);
    TAutoList* list = par->GetList();
    if (!list || !ListPassesFilter(*list, Filter)) continue;
    TPageList& l = entry(list);
    const TStyle* style = Doc.Styles ? Doc.Styles->GetStyle(par->ParFormat().StyleIndex) : nullptr;
    if (style && style->HasList()) {
      if (!l.ThroughStyle) l.FirstStyle = par->ParFormat().StyleIndex;
      l.ThroughStyle = true;
    } else {
      l.Direct = true;
    }
  }
  if (Doc.Styles)
    for (std::int32_t s = 0; s < Doc.Styles->Count(); ++s) {
      const TStyle* style = Doc.Styles->GetStyle(s);
      TAutoList* list = style ? styleList(Doc, *style) : nullptr;
      if (!list || !ListPassesFilter(*list, Filter)) continue;
      TPageList& l = entry(list);
      // A list already tied to a style by one of its paragraphs keeps that style; the others get
      // the first style that refers to them.
      if (l.FirstStyle < 0) l.FirstStyle = s;
    }
  return lists;
}

// Each paragraph of the list gives a fragment of its own, even when it follows the one before
// directly. With none found, Fragments is left empty and the result is false.
bool CollectListParagraphs(TDoc& Doc, const TAutoList& List, TCompoundFragment& Fragments) {
  std::vector<TFragment> found;
  // The header or footer being edited, else the main text and the notes.
  TFragment range;
  GetMainAndNotesRange(Doc, range);
  // The range is clamped to the document, and end is exclusive, hence the added one.
  const std::int32_t first = std::max(0, range.StartPos.Par);
  const std::int32_t end = std::min(range.EndPos.Par + 1, Doc.GetParCount());
  for (std::int32_t i = first; i < end; ++i) {
    const TPar* par = Doc.GetPar(i);
    if (par->GetList() != &List) continue;
    TFragment f;
    f.StartPos = TTextPos{i, 0};
    std::int32_t length = par->GetLength();
    if (IsCellEndPar(Doc, i) && !IsRowEndPar(Doc, i)) {
      // The cell mark belongs to the list only when the whole cell does.
      TFragment cell;
      GetCellRange(Doc, i, cell);
      // If a cell has paragraphs 4 and 5 and just 5 is in the list, a length of 7 becomes 6 and
      // the cell mark stays out of the fragment.
      for (std::int32_t k = cell.StartPos.Par; k <= cell.EndPos.Par; ++k)
        if (Doc.GetPar(k)->GetList() != &List) {
          length = std::max(0, length - 1);
          break;
        }
    }
    f.EndPos = TTextPos{i, length};
    found.push_back(f);
  }
  Fragments.Clear();
  if (found.empty()) return false;
  Fragments.SetCount(static_cast<std::int32_t>(found.size()));
  for (std::size_t k = 0; k < found.size(); ++k) *Fragments.GetItem(static_cast<std::int32_t>(k)) = found[k];
  return true;
}

const TClassInfo& TListManListBox::StaticClass() {
  static const TClassInfo info{"TListManListBox", &TNonFlickListBox::StaticClass(), nullptr, {}};
  return info;
}

// Ends the preview that HoverAt began, as no further mouse move arrives once the pointer is
// outside.
void TListManListBox::Dispatch(TMessage& M) {
  TNonFlickListBox::Dispatch(M);
  if (M.Msg == cmMouseLeave || M.Msg == WM_MOUSELEAVE) {
    if (TDoc* doc = GetActiveDoc(); doc && LocationPreviewState(*doc) != 0) EndLocationPreview(*doc);
    if (TMainForm* main = GetMainForm()) main->InvalidateUI();
  }
}

const TClassInfo& TListManager::StaticClass() {
  static const TClassInfo info{"TListManager", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

TListManager::TListManager(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags |= sfAcceptsChildren | sfOpaque;
  Font->WriteName("Arial");
  ShowLabel = new TLabel(this);
  ShowLabel->SetParent(this);
  ShowLabel->SetText("Show");
  FilterBox = new TComboBox(this);
  FilterBox->Style = csDropDownList;
  FilterBox->SetParent(this);
  // The box has no items yet; UpdateLayout fills it at the first layout with a document open.
  FilterBox->OnChange = [this](TObject*) { FilterChange(); };
  ListBox = new TListManListBox(this);
  ListBox->Style = lbOwnerDrawFixed;
  ListBox->Tag = cmSelectList;
  ListBox->SetParent(this);
  ListBox->WriteItemHeight(ScaleUI(150));
  ListBox->OnDrawItem = [this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) { DrawItem(i, r, s); };
  ListBox->OnDblClick = [](TObject*) { CommandManager().Execute(cmSelectList); };
  ListBox->OnClick = [this](TObject*) {
    // After a switch of documents the rows still stand for the old one until the next refresh, so
    // clicks are ignored meanwhile.
    if (!ShownDoc || ShownDoc != GetActiveDoc()) return;
    stateOf(*ShownDoc).Highlighted = HighlightedList();
    if (LocationPreviewState(*ShownDoc) != 0) KeepPreviewLocation(*ShownDoc, false);
  };
  ListBox->OnMouseMove = [this](TObject*, TShiftState, int, int Y) { HoverAt(Y); };
  page = this;
  UpdateColors();
  // Items too narrow to read offer their full-size preview.
  TListPreviewHost host;
  host.Control = ListBox;
  host.Hit = [this](POINT Mouse, TListPreviewItem& Item) { return PreviewItemAt(Mouse, Item); };
  host.Paint = [this](TForm& Window, const TListPreviewItem& Item) { PaintFullPreview(Window, Item.Data); };
  AddListPreviewHost(host);
}

TListManager::~TListManager() {
  // The host's callbacks hold this page's pointer, so they must be gone before the page is.
  RemoveListPreviewHost(ListBox);
  if (page == this) page = nullptr;
}

// Must use the font DrawItem uses for its caption, because PreviewItemAt works out the top of the
// drawn preview from this height. It leaves that font set on the canvas.
std::int32_t TListManager::CaptionHeight() {
  TCanvas& c = *ListBox->Canvas;
  c.Font->WriteName("Arial");
  c.Font->WriteSize(8);
  c.Font->WriteStyle(fsBold);
  return c.MeasureTextHeight("List 1");
}

bool TListManager::PreviewItemAt(POINT Mouse, TListPreviewItem& Item) {
  TDoc* doc = GetActiveDoc();
  if (!doc || doc != ShownDoc || Lists.empty()) return false;
  const POINT p = ListBox->ScreenToClientPoint(Mouse);
  const std::int32_t i = ListBox->ItemAtPos(p);
  if (i < 0 || i >= static_cast<std::int32_t>(Lists.size()) || i >= static_cast<std::int32_t>(PreviewMetrics.size()))
    return false;
  const TListPreviewMetrics& m = PreviewMetrics[static_cast<std::size_t>(i)];
  // DrawItem fills the metrics and stamps them with the row, so a preview is offered just for a
  // row whose drawing overflowed.
  if (!m.Overflow || m.EntryIndex != i) return false;
  // ItemRect leaves out a vertical scroll bar.
  const RECT r = ListBox->ItemRect(i);
  // The offsets of 4 repeat those of the preview rectangle in DrawItem; the two must change
  // together.
  const POINT origin = ListBox->ClientToScreenPoint(POINT{r.left + 4, r.top + CaptionHeight() + 4});
  Item.Button = ListBox->ClientToScreenPoint(POINT{r.right - ScaleUI(34), r.bottom - ScaleUI(34)});
  Item.Data = i;
  // The added 2 makes room for the one-pixel margin PaintFullPreview leaves on each side: a
  // content from 10 to 310 needs a width of 302.
  Item.Extent = SIZE{m.Width - m.Left + 2, m.Height - m.Top + 2};
  // How far the button lies below the top of the whole content, with the scrolled part included: a
  // button at 500, a preview top at 400 and a scroll of 60 give 160.
  Item.ItemOffset = Item.Button.y - origin.y + m.ScrollY;
  return true;
}

void TListManager::PaintFullPreview(TForm& Window, std::int32_t Index) {
  TDoc* doc = GetActiveDoc();
  // The row number was taken when the preview was offered, so it is checked again against the
  // present rows.
  if (!doc || doc != ShownDoc || Index < 0 || Index >= static_cast<std::int32_t>(Copies.size())) return;
  TGenerateListPreviewOptions options;
  options.List = Lists[static_cast<std::size_t>(Index)].List;
  styleNamesOf(*doc, options);
  const RECT r{1, 1, Window.GetClientWidth() - 1, Window.GetClientHeight() - 1};
  // No metrics are passed, so those of the row in the list box stay as DrawItem left them.
  drawWithDocumentIndents(*doc, *Copies[static_cast<std::size_t>(Index)], options, *Window.Canvas, r, nullptr);
}

TListManager* ListPage() { return page; }

// Null without a selected row, and also for the placeholder row of an empty page, since Lists is
// empty then.
TAutoList* TListManager::HighlightedList() const {
  const std::int32_t i = ListBox->ReadItemIndex();
  return i >= 0 && i < static_cast<std::int32_t>(Lists.size()) ? Lists[static_cast<std::size_t>(i)].List : nullptr;
}

void TListManager::UpdateColors() {
  SetColor(panelColor());
  ShowLabel->SetColor(panelColor());
  ShowLabel->Font->WriteColor(textColor());
  ListBox->SetColor(panelColor());
  const std::uint32_t face = static_cast<std::uint32_t>(panelColor()) & 0xFFFFFF;
  // Dark means that all three colour channels are at most 80: 0x505050 is dark, 0x505060 is not,
  // as 0x60 is 96.
  const bool dark = (face & 0xFF) <= 80 && ((face >> 8) & 0xFF) <= 80 && ((face >> 16) & 0xFF) <= 80;
  FilterBox->SetColor(dark ? clWindow : panelColor());
  ListBox->Invalidate();
}

void TListManager::UpdateLayout(std::int32_t AWidth, std::int32_t AHeight) {
  if (!GetActiveDoc()) {
    // Without a document the layout is put off; RefreshListPage takes the flag as a change and
    // calls back here.
    ResizePending = true;
    return;
  }
  ResizePending = false;
  if (FilterBox->Items->GetCount() == 0) {
    FilterBox->Items->SetTextStr("simple bulleted lists\nsimple numbered lists\noutline lists\nlists of all types");
    FilterBox->SetItemIndex(std::clamp<std::int32_t>(Options.View.LstMan_ShowLists, 0, 3));
  }
  ShowLabel->SetPos(ScaleUI(2), ScaleUI(7));
  const std::int32_t left = ShowLabel->Left + ShowLabel->Width + ScaleUI(4);
  FilterBox->SetBounds(left, ScaleUI(3), std::max(ScaleUI(20), AWidth - ScaleUI(2) - left), FilterBox->Height);
  const std::int32_t filterBottom = FilterBox->Top + FilterBox->Height;
  // Fits as many rows as possible and stretches them over the rest. At a scale of 1, with a height
  // of 700 and the filter ending at 30, 660 / 150 gives 4 rows of 662 / 4 = 165, and the list box
  // ends at 34 + 664 = 698. At least one row is kept however low the page is.
  const std::int32_t rows = std::max(1, (AHeight - filterBottom - 10) / ScaleUI(150));
  const std::int32_t itemHeight = std::max(ScaleUI(20), (AHeight - filterBottom - 8) / rows);
  ListBox->WriteItemHeight(itemHeight);
  ListBox->SetBounds(0, filterBottom + 4, AWidth, rows * itemHeight + 4);
}

void TListManager::Paint() {
  Canvas->Brush->WriteColor(panelColor());
  Canvas->FillRect(GetClientRect());
}

void TListManager::Dispatch(TMessage& M) {
  TCustomControl::Dispatch(M);
  if (M.Msg == WM_SIZE) UpdateLayout(Width, Height);
}

void TListManager::DrawItem(std::int32_t Index, RECT R, std::uint16_t State) {
  TCanvas& c = *ListBox->Canvas;
  TDoc* doc = GetActiveDoc();
  c.Brush->WriteColor(panelColor());
  c.FillRect(R);
  // RefreshListPage adds one blank item to an empty page so that this text has a row to be drawn
  // in.
  if (Lists.empty()) {
    c.Font->WriteName("Arial");
    c.Font->WriteSize(10);
    c.Font->WriteColor(static_cast<TColor>(0x80000000u | COLOR_GRAYTEXT));
    c.TextOut(R.left + 2, R.top + 2, noListText);
    return;
  }
  // Rows that do not belong to the active document get just the background, as their list pointers
  // must not be followed.
  if (!doc || doc != ShownDoc || Index < 0 || Index >= static_cast<std::int32_t>(Copies.size())) return;
  char caption[32];
  std::snprintf(caption, sizeof caption, "List %d", Index + 1);
  c.Font->WriteName("Arial");
  c.Font->WriteSize(8);
  c.Font->WriteStyle(fsBold);
  c.Font->WriteColor(textColor());
  c.Brush->WriteStyle(bsClear);
  c.TextOut(R.left + 4, R.top + 2, caption);
  const std::int32_t textHeight = c.MeasureTextHeight(caption);
  // The kind is written out only when lists of all kinds are mixed; under any other filter it
  // would be the same on each row.
  if (FilterBox->GetItemIndex() == lfAll) {
    const std::int32_t x = R.left + 4 + c.MeasureTextWidth(caption);
    c.Font->WriteStyle(0);
    const std::int32_t kind = std::clamp(Copies[static_cast<std::size_t>(Index)]->GetListKind(), 0, 2);
    c.TextOut(x, R.top + 2, std::string(" (") + kindNames[kind] + ")");
  }
  c.Brush->WriteStyle(bsSolid);
  const RECT preview{R.left + 4, R.top + textHeight + 4, R.right - 4, R.bottom - 4};
  if (preview.right - preview.left > 4 && preview.bottom - preview.top > 4) {
    TGenerateListPreviewOptions options;
    options.List = Lists[static_cast<std::size_t>(Index)].List;
    styleNamesOf(*doc, options);
    // Guards the index below in case the metrics are fewer than the copies.
    if (PreviewMetrics.size() < Copies.size()) PreviewMetrics.resize(Copies.size());
    TListPreviewMetrics& metrics = PreviewMetrics[static_cast<std::size_t>(Index)];
    drawWithDocumentIndents(*doc, *Copies[static_cast<std::size_t>(Index)], options, c, preview, &metrics);
    metrics.EntryIndex = Index;
    c.Brush->WriteColor(clBtnFace);
    c.FrameRect(preview);
  }
  if (State & odSelected) {
    c.Brush->WriteColor(0xFF0000);
    c.FrameRect(RECT{R.left + 1, R.top + 1, R.right - 1, R.bottom - 1});
  } else {
    c.Brush->WriteColor(clBtnFace);
    // From the second row on the frame starts one pixel higher, so two neighbours share one border
    // line.
    c.FrameRect(RECT{R.left, Index == 0 ? R.top : R.top - 1, R.right, R.bottom});
  }
  // Each drawn row records the scroll position, which RefreshListPage restores when the document
  // is shown again.
  stateOf(*doc).TopIndex = ListBox->GetTopIndex();
}

void TListManager::FilterChange() {
  const std::int32_t filter = FilterBox->GetItemIndex();
  if (filter < 0) return;
  // The choice must be stored before the refresh, because RefreshListPage reads the filter from
  // the options and not from the box.
  Options.View.LstMan_ShowLists = static_cast<std::uint8_t>(filter);
  RefreshListPage(*this);
  if (!Lists.empty() && ListBox->CanFocus()) ListBox->SetFocus();
}

void TListManager::HoverAt(std::int32_t Y) {
  TDoc* doc = GetActiveDoc();
  if (!doc || doc != ShownDoc) return;
  // Only with the hover previews switched on, in the active program, while
  // no drag holds the mouse and no header or footer is being edited.
  const bool can = (Options.View.Flags & hoverPreviewFlag) && !GetCapture() && (!App || App->Active) &&
                   ListBox->ReadEnabled() && !doc->EditedHeaderFooter;
  const std::int32_t h = std::max(1, ListBox->ReadItemHeight());
  // Counts from the first visible row: with top row 2, rows of 165 and Y at 200 the pointer is
  // over row 3.
  const std::int32_t i = ListBox->GetTopIndex() + Y / h;
  if (can && i >= 0 && i < static_cast<std::int32_t>(Lists.size())) {
    TCompoundFragment fragments;
    // A list whose paragraphs are already the selection starts no preview; while a preview is
    // running this comparison is skipped.
    if (CollectListParagraphs(*doc, *Lists[static_cast<std::size_t>(i)].List, fragments) && !fragments.IsEmpty() &&
        (LocationPreviewState(*doc) != 0 || !SelectionsEquivalent(*doc, fragments, *doc->Selection))) {
      BeginLocationPreview(*doc, &fragments, nullptr, false);
      return;
    }
  }
  // Reached whenever no preview applies, for example with the pointer below the last row, so an
  // earlier row's preview does not linger.
  EndLocationPreview(*doc);
}

void TListManager::SelectList() {
  TDoc* doc = GetActiveDoc();
  TAutoList* list = HighlightedList();
  if (!doc || !list) return;
  if (LocationPreviewState(*doc) != 0) EndLocationPreview(*doc);
  TCompoundFragment fragments;
  // The page also shows lists that only styles refer to, so a row can have no paragraphs to
  // select.
  if (!CollectListParagraphs(*doc, *list, fragments)) {
    ShowInformation(noParagraphsMessage);
    return;
  }
  const TFragment* first = fragments.GetItem(0);
  // The first fragment replaces the old selection; the loop then adds the others to it one by one.
  SetSelection(*doc, first->StartPos.Par, first->StartPos.Offset, first->EndPos.Par, first->EndPos.Offset, 0);
  for (std::int32_t i = 1; i < fragments.GetCount(); ++i) {
    const TFragment* f = fragments.GetItem(i);
    RememberSelection(*doc);
    SetSelection(*doc, f->StartPos.Par, f->StartPos.Offset, f->EndPos.Par, f->EndPos.Offset, ssAddFragment);
  }
  CaretToSelectionStart(*doc);
  if (doc->Form && doc->Form->CanFocus()) doc->Form->SetFocus();
}

void RefreshListPage(TListManager& Page) {
  TDoc* doc = GetActiveDoc();
  // During a location preview nothing is touched, not even the ListsChanged flag, so a change made
  // meanwhile is picked up by a later call.
  if (!doc || LocationPreviewState(*doc) != 0) return;
  Page.Ready = true;
  // Done once per page, and not before UpdateLayout has filled the box, since there is no item to
  // select until then.
  if (!Page.FilterLoaded && Page.FilterBox->Items->GetCount() > 0) {
    Page.FilterBox->SetItemIndex(std::clamp<std::int32_t>(Options.View.LstMan_ShowLists, 0, 3));
    Page.FilterLoaded = true;
  }
  const std::int32_t filter = std::clamp<std::int32_t>(Options.View.LstMan_ShowLists, 0, 3);
  // Collecting walks over every paragraph and style, so the last result is reused while the
  // content, the filter and the flag say nothing has changed.
  if (PassState().ListsChanged || Page.CollectedFilter != filter || !Page.CollectedFrom.SameContent(*doc)) {
    Page.Collected = CollectPageLists(*doc, filter);
    Page.CollectedFrom.Take(*doc);
    Page.CollectedFilter = filter;
    ++Page.Collections;
  }
  const std::vector<TPageList>& lists = Page.Collected;
  // What the page shows against the document's lists.
  bool changed = Page.ShownDoc != doc || lists.size() != Page.Lists.size() || Page.ListBox->Items->GetCount() == 0 ||
                 Page.ResizePending;
  // Equal sizes were checked above, so the index fits both sides. Comparing levels with the page's
  // copy finds a list that was edited in place, where the pointer alone would look unchanged.
  for (std::size_t i = 0; !changed && i < lists.size(); ++i) {
    const TPageList& a = lists[i];
    const TPageList& b = Page.Lists[i];
    changed = a.List != b.List || a.Direct != b.Direct || a.ThroughStyle != b.ThroughStyle ||
              a.FirstStyle != b.FirstStyle || !ListLevelsEqual(*a.List, *Page.Copies[i], 0);
  }
  // The highlight: the document's own, else the caret's list.
  TListPageState& state = stateOf(*doc);
  auto indexOf = [&lists](const TAutoList* List) {
    for (std::size_t i = 0; i < lists.size(); ++i)
      if (lists[i].List == List) return static_cast<std::int32_t>(i);
    return -1;
  };
  std::int32_t highlight = indexOf(state.Highlighted);
  if (highlight < 0) {
    const std::int32_t caret = std::clamp(doc->Caret.Par, 0, std::max(0, doc->GetParCount() - 1));
    highlight = doc->GetParCount() > 0 ? indexOf(doc->GetPar(caret)->GetList()) : -1;
    if (highlight >= 0) {
      // Scrolls just far enough to show the caret's list. With a height of 664 and rows of 165, 4
      // rows are visible; for highlight 6 and top row 0 the new top row is 3, which makes 6 the
      // last one in view.
      const std::int32_t visible = std::max(1, Page.ListBox->Height / std::max(1, Page.ListBox->ReadItemHeight()));
      if (highlight < state.TopIndex) state.TopIndex = highlight;
      else if (highlight - visible >= state.TopIndex) state.TopIndex = highlight - visible + 1;
    }
  }
  // Kept in a local variable because the shared flag is cleared here, before the early return,
  // while the tests below still need it.
  const bool listsChanged = PassState().ListsChanged;
  PassState().ListsChanged = false;
  if (!changed && highlight == Page.ListBox->ReadItemIndex() && state.TopIndex == Page.ListBox->GetTopIndex() &&
      !listsChanged)
    return;
  if (changed || listsChanged) {
    Page.ShownDoc = doc;
    Page.Lists = lists;
    Page.Copies.clear();
    for (const TPageList& l : lists) {
      auto copy = std::make_unique<TAutoList>();
      // A snapshot of the levels as shown, against which the next refresh compares the document's
      // list.
      copy->AssignLevels(*l.List);
      copy->Doc = l.List->Doc;
      Page.Copies.push_back(std::move(copy));
    }
    Page.PreviewMetrics.assign(lists.size(), TListPreviewMetrics{});
    Page.ListBox->Items->BeginUpdate();
    Page.ListBox->Items->Clear();
    // The texts stay empty because DrawItem paints the rows from Lists and Copies; just their
    // number matters.
    for (std::size_t i = 0; i < lists.size(); ++i) Page.ListBox->Items->Add("");
    // Besides carrying the message, the blank item keeps the count above zero; with no items each
    // refresh would count as a change.
    if (lists.empty()) Page.ListBox->Items->Add("");
    Page.ListBox->Items->EndUpdate();
    // An empty page gives up the focus: keys go on to the document.
    if (lists.empty() && Page.ListBox->IsFocused() && doc->Form && doc->Form->CanFocus()) doc->Form->SetFocus();
    Page.ListBox->WriteEnabled(!lists.empty());
    ++Page.Rebuilds;
  }
  Page.ListBox->WriteItemIndex(lists.empty() ? -1 : highlight);
  // The stored position may come from a time with more lists, so it is clamped to the last row.
  if (!lists.empty()) Page.ListBox->SetTopIndex(std::clamp<std::int32_t>(state.TopIndex, 0, static_cast<std::int32_t>(lists.size()) - 1));
  // This also clears ResizePending, which would otherwise mark every later refresh as changed.
  if (changed) Page.UpdateLayout(Page.Width, Page.Height);
  Page.ListBox->Invalidate();
}

void InstallListPage() {
  TCommandRunners& r = CommandRunners();
  r.HighlightedList = []() -> TAutoList* {
    TListManager* p = ListPage();
    // Gives no list while the page is hidden or still shows another document, so a command cannot
    // act on a list from the wrong one.
    return p && p->Visible && p->ShownDoc == GetActiveDoc() ? p->HighlightedList() : nullptr;
  };
  r.SelectHighlightedList = [] {
    if (TListManager* p = ListPage()) p->SelectList();
  };
  // Only sets flags; the rows are brought up to date when RefreshListPage next runs.
  ListNumberingHooks().ListPageStale = [](TDoc&) {
    PassState().ListsChanged = true;
    PassState().UIDirty = true;
  };
}
