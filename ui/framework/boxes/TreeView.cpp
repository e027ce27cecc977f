// TTreeViewEx: markup of the visible nodes, sizing by content, scrolling and
// the clicks on expanders and nodes.
#include "ui/framework/boxes/TreeView.h"

#include <algorithm>

#include "core/ui/Scaling.h"
#include "ui/framework/boxes/RichViewer.h"
#include "ui/framework/controls/ToolbarAppearance.h"

// ---- nodes -----------------------------------------------------------------------------------

TTreeNodeEx::~TTreeNodeEx() { Clear(); }

// Each deleted child runs its own destructor, which calls Clear again, so the whole subtree goes.
// Pointers to any node below this one are invalid afterwards.
void TTreeNodeEx::Clear() {
  for (TTreeNodeEx* n : Items) delete n;
  Items.clear();
}

// Takes ownership of Node. Children of the root get a null ParentNode, so walks up the parents end
// at the top visible level and never reach the root itself.
TTreeNodeEx* TTreeNodeEx::Add(TTreeNodeEx* Node) {
  Node->ParentNode = IsRoot ? nullptr : this;
  Items.push_back(Node);
  return Node;
}

// Searches only below this node and never tests the node itself, so a search from Root cannot
// return Root. Returns nullptr when nothing matches.
TTreeNodeEx* TTreeNodeEx::FindByData(std::int32_t Key) {
  for (auto it = Items.rbegin(); it != Items.rend(); ++it) {
    if ((*it)->Data == Key) return *it;
    if (TTreeNodeEx* found = (*it)->FindByData(Key)) return found;
  }
  return nullptr;
}

// Only the flags of the ancestors change, and the node's own Collapsed stays as it is. The view
// shows the result after its next Rebuild.
void TTreeNodeEx::ExpandParents() {
  for (TTreeNodeEx* p = ParentNode; p; p = p->ParentNode) p->Collapsed = false;
}

// ---- the view ----------------------------------------------------------------------------------

const TClassInfo& TTreeViewEx::StaticClass() {
  static const TClassInfo info{"TTreeViewEx", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TTreeViewEx(o); },
                               {PublishedProperty("Align"), PublishedProperty("Visible"), PublishedProperty("Color")}};
  return info;
}

TTreeViewEx::TTreeViewEx(TComponent* AOwner) : TCustomControl(AOwner) {
  NoErase = true;
  StyleFlags |= sfAcceptsChildren;
  Root = new TTreeNodeEx();
  Root->IsRoot = true;
  HorzBar = new TScrollBarEx(this);
  HorzBar->SmallChange = ScaleUI(10);
  HorzBar->Visible = false;
  // Both bars report to the same method, which tells them apart by comparing the sender with
  // HorzBar.
  HorzBar->OnChange = [this](TObject* s) { ScrollChanged(s); };
  HorzBar->SetParent(this);
  VertBar = new TScrollBarEx(this);
  VertBar->Vertical = true;
  VertBar->Visible = false;
  VertBar->OnChange = [this](TObject* s) { ScrollChanged(s); };
  VertBar->SetParent(this);
  HyperBox = new THyperBox(this);
  HyperBox->HighlightLinks = false;
  HyperBox->Border = false;
  HyperBox->WheelControl = nullptr;
  HyperBox->OnLinkClick = [this](THyperBoxHLink* l, POINT p, bool d) { LinkClick(l, p, d); };
  HyperBox->SetParent(this);
  WheelControl = VertBar;
}

TTreeViewEx::~TTreeViewEx() {
  delete Root;
  Root = nullptr;
}

namespace {

// Starts at the parent of Of, so a node is not its own ancestor. A null Of gives false.
bool IsAncestorOf(const TTreeNodeEx* Node, const TTreeNodeEx* Of) {
  for (const TTreeNodeEx* p = Of ? Of->ParentNode : nullptr; p; p = p->ParentNode)
    if (p == Node) return true;
  return false;
}

// Writes the colour as a decimal number between two copies of the code character: colour 255
// becomes the code, "255", then the code again.
void AppendColour(std::string& S, char Code, COLORREF Colour) {
  S += Code;
  S += std::to_string(static_cast<std::uint32_t>(Colour));
  S += Code;
}

}  // namespace

// Walks the tree depth first, parents before children, and writes one line per node, skipping
// whatever lies under a collapsed node. VisibleIndexOf counts rows in the same order, so the two
// walks must be changed together.
std::string TTreeViewEx::BuildMarkup() {
  const TToolbarAppearance& a = ToolbarAppearance();
  const TTreeNodeEx* selected = Selected >= 0 ? Root->FindByData(Selected) : nullptr;
  std::string s;
  bool first = true;
  auto walk = [&](auto&& self, const TTreeNodeEx* Parent, int Depth) -> void {
    for (const TTreeNodeEx* n : Parent->Items) {
      // The line end goes before every node but the first, so the text has no empty last line that
      // would count as a row.
      if (!first) s += hb::LineEnd;
      first = false;
      const bool isSelected = n == selected;
      const bool ancestor = selected && IsAncestorOf(n, selected);
      // The selected node's colours are set before its indent and put back after its text, so the
      // next line starts with the normal ones.
      if (isSelected) {
        AppendColour(s, hb::LineColor, a.HighlightFrame);
        AppendColour(s, hb::TextColor, a.PressedGlyph);
      }
      for (int d = 0; d < Depth; ++d) {
        s += ' ';
        s += hb::Blank;
        s += ' ';
      }
      s += ' ';
      // The expander's link id is -(Data + 1), which keeps it apart from the node's own link even
      // for Data 0: Data 0 gives -1 and Data 4 gives -5. LinkClick turns it back with -id - 1.
      if (!n->Items.empty()) s += MakeHyperLink(-(n->Data + 1), std::string(1, n->Collapsed ? hb::Collapsed : hb::Expanded));
      else s += hb::Blank;
      s += ' ';
      // Every ancestor of the selection is marked, which shows where the selected node sits even
      // when a collapsed branch hides it.
      if (ancestor) {
        s += hb::Bold;
        AppendColour(s, hb::TextColor, a.TreeAncestor);
      }
      s += MakeHyperLink(n->Data, MarkupSafeText(n->Text));
      if (ancestor) {
        s += hb::Bold;
        AppendColour(s, hb::TextColor, a.Glyph);
      }
      if (isSelected) {
        AppendColour(s, hb::LineColor, a.Face);
        AppendColour(s, hb::TextColor, a.Glyph);
      }
      if (!n->Collapsed) self(self, n, Depth + 1);
    }
  };
  walk(walk, Root, 0);
  return s;
}

// Returns the row of a node among the visible ones, or -1 if it is absent or inside a collapsed
// branch. With A holding A1 and A2, followed by B, B is row 3 while A is open and row 1 once A is
// collapsed.
std::int32_t TTreeViewEx::VisibleIndexOf(std::int32_t Data) {
  std::int32_t row = 0, found = -1;
  auto walk = [&](auto&& self, const TTreeNodeEx* Parent) -> bool {
    for (const TTreeNodeEx* n : Parent->Items) {
      if (n->Data == Data) {
        found = row;
        return true;
      }
      ++row;
      if (!n->Collapsed && self(self, n)) return true;
    }
    return false;
  };
  walk(walk, Root);
  return found;
}

// Formats the markup first to learn the line count and widest line, then decides on the bars,
// clamps the scroll position and sizes the box, the view and the bars in that order. The
// Rebuilding flag stops re-entry, also from ScrollChanged when a bar's Position is set here.
void TTreeViewEx::Rebuild() {
  if (Rebuilding) return;
  Rebuilding = true;
  THyperBox* box = HyperBox;
  box->TextColor = static_cast<TColor>(ToolbarAppearance().Glyph);
  box->BackgroundColor = static_cast<TColor>(ToolbarAppearance().Face);
  box->Text = BuildMarkup();
  box->VisibleRows = INT_MAX;
  box->PaintSuspended = true;
  box->FormatText(INT_MAX / 4, TopRowVar);
  // At least 1, because the row counts below divide by it.
  const std::int32_t r = std::max(1, box->GetLineHeight());
  const std::int32_t m = box->TopMargin;
  const std::int32_t bv = GetSystemMetrics(SM_CXVSCROLL), bh = GetSystemMetrics(SM_CYHSCROLL);
  const std::int32_t indent = THyperBox::TextIndent();
  const auto lines = static_cast<std::int32_t>(box->Lines.size());
  const std::int32_t widest = box->MaxLineWidth;
  // The 2 is the one-pixel frame on both sides. With MaxHeight 200, a margin of 3 and rows of 16,
  // (200 - 6 - 2) / 16 leaves room for 12 rows, so a 13th line calls for the vertical bar.
  const bool rowsDoNotFit = (MaxHeight - 2 * m - 2) / r < lines;
  const bool needH = Width - (rowsDoNotFit ? bv : 0) - 2 < 2 * indent + widest;
  // Counted again with the horizontal bar's height taken off. In the same example a bar of 17
  // leaves 175 / 16 = 10 rows.
  const std::int32_t v = std::max(0, (MaxHeight - 2 * m - (needH ? bh : 0) - 2) / r);
  VisibleRowCount = v;
  box->VisibleRows = v;
  // The caller's variable holds the top row and is clamped, so a tree that has shrunk does not
  // leave the view past its end. Without a variable the box uses its own row, reset to 0 on each
  // rebuild.
  if (TopRowVar) {
    *TopRowVar = std::max(0, std::min(*TopRowVar, lines - v));
    box->TopRowRef = TopRowVar;
  } else {
    box->TopRowRef = &box->OwnTopRow;
    box->OwnTopRow = 0;
  }
  const bool needV = v < lines;
  const std::int32_t boxWidth = Width - (needV ? bv : 0) - 2;
  const std::int32_t boxHeight = r * std::min(v, lines) + m;
  std::int32_t offset = HorzOffsetVar ? *HorzOffsetVar : box->HorzOffset;
  // The offset is zero or negative. With 310 pixels of content in a box of 200 it stays within
  // -110 to 0, so -150 becomes -110; content that fits forces it to 0.
  offset = std::max(-(std::max(0, 2 * indent + widest - boxWidth)), std::min(0, offset));
  if (HorzOffsetVar) *HorzOffsetVar = offset;
  box->HorzOffset = offset;
  box->ScrollBar->Hide();
  box->SetBounds(1, 1, boxWidth, boxHeight);
  const std::int32_t height = (needH ? bh : 0) + boxHeight + m + 2;
  // The view's height is set before the bars are placed, since both of them are positioned from
  // Height.
  SetBounds(Left, Top, Width, height);
  if (needH) {
    HorzBar->SetBounds(1, Height - bh - 1, Width - (needV ? bv : 0) - 2, bh);
    HorzBar->Min = 0;
    HorzBar->Max = widest + 2 * indent;
    HorzBar->PageSize = boxWidth;
    HorzBar->LargeChange = boxWidth * 90 / 100;
    // The bar counts upward from 0 while the offset runs downward, hence the changed sign here and
    // in ScrollChanged.
    HorzBar->Position = -offset;
    HorzBar->CalcLayout(0);
    HorzBar->Invalidate();
    HorzBar->Show();
  } else {
    HorzBar->Hide();
  }
  if (needV) {
    VertBar->SetBounds(Width - bv - 1, 1, bv, Height - (needH ? bh : 0) - 2);
    VertBar->Min = 0;
    VertBar->Max = lines;
    VertBar->PageSize = v;
    VertBar->LargeChange = std::max(1, v - 1);
    if (TopRowVar) VertBar->Position = *TopRowVar;
    VertBar->CalcLayout(0);
    VertBar->Invalidate();
    VertBar->Show();
  } else {
    VertBar->Hide();
  }
  box->PaintSuspended = false;
  box->Invalidate();
  Rebuilding = false;
}

// Scrolls just far enough to show the node: with 10 visible rows from row 0, row 12 makes the top
// row 12 - 10 + 1 = 3. It needs TopRowVar and the row count of an earlier Rebuild, and does
// nothing for a node in a collapsed branch, so call ExpandParents first.
void TTreeViewEx::MakeNodeVisible(std::int32_t Data) {
  if (!TopRowVar || VisibleRowCount < 1) return;
  const std::int32_t r = VisibleIndexOf(Data);
  if (r < 0) return;
  if (r < *TopRowVar) *TopRowVar = r;
  else if (r >= *TopRowVar + VisibleRowCount) *TopRowVar = r - VisibleRowCount + 1;
  Rebuild();
}

void TTreeViewEx::ScrollChanged(TObject* Bar) {
  if (Rebuilding) return;
  if (Bar == HorzBar) {
    HyperBox->HorzOffset = -HorzBar->Position;
    // Rebuild prefers this variable to the box's own offset, so without this write the scroll
    // would be undone at once.
    if (HorzOffsetVar) *HorzOffsetVar = -HorzBar->Position;
  } else {
    if (!TopRowVar) return;
    *TopRowVar = VertBar->Position;
  }
  Rebuild();
  Invalidate();
}

void TTreeViewEx::LinkClick(THyperBoxHLink* Link, POINT, bool DoubleClick) {
  // A negative id is an expander, any other the Data of a node.
  const std::int32_t id = Link->Id;
  if (id < 0) {
    const std::int32_t d = -id - 1;
    if (TTreeNodeEx* n = Root->FindByData(d)) {
      n->Collapsed = !n->Collapsed;
      // If collapsing hid the selected node, the selection moves to the node that was collapsed.
      // OnSelect is not raised for this, only OnToggle.
      if (Selected >= 0 && VisibleIndexOf(Selected) < 0) Selected = d;
      if (OnToggle) OnToggle(this);
    }
  } else {
    // OnSelect is raised only when the selection changes, while a double click raises OnActivate
    // on an already selected node too.
    if (id != Selected) {
      Selected = id;
      if (OnSelect) OnSelect(this);
    }
    if (DoubleClick && OnActivate) OnActivate(this);
  }
  // Comes after the events, so changes their handlers make to the tree are shown as well.
  Rebuild();
  Invalidate();
}

void TTreeViewEx::PaintWindow(HDC DC) {
  RECT r = GetClientRect();
  HBRUSH frame = CreateSolidBrush(ToolbarAppearance().HighlightFrame);
  FrameRect(DC, &r, frame);
  DeleteObject(frame);
  // Leaves the one-pixel frame untouched; Rebuild places the inner box at 1, 1 for the same
  // reason.
  InflateRect(&r, -1, -1);
  HBRUSH fill = CreateSolidBrush(ResolveColorToRGB(Color));
  FillRect(DC, &r, fill);
  DeleteObject(fill);
}

void RegisterBoxControls() {
  for (const TClassInfo* info : {&THyperBox::StaticClass(), &TTreeViewEx::StaticClass(), &TRichViewer::StaticClass()})
    RegisterComponentClass(*info);
}
