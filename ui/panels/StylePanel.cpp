// The Control Board's Styles page (see StylePanel.h).
#include "ui/panels/StylePanel.h"

#include <algorithm>
#include <map>
#include <memory>

#include "core/containers/Memory.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/paint/LinePaint.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"
#include "operations/ListNumbering.h"
#include "operations/Typing.h"
#include "platform/gdi/Gdi.h"
#include "document/model/CompoundFragment.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HotKeys.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/PanelCommon.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

// Shows the active document's styles as a sorted list or a based-on tree and turns changes to them
// into document operations. RefreshStylePage compares the styles with the pointers and keys the
// page keeps, rebuilds rows and tree when they differ and picks the current style. Clicks record a
// highlighted name in the document, raise the scroll flag and leave the rest to a refresh. Style
// changes copy the style list, alter the copy and hand it to PerformOperation, which takes it
// over. While the refresher writes to the controls Active is off, so their handlers ignore it.
constexpr std::int32_t stylesPage = 4;
// Bits of the program's options, not of a document: with the first set the page shows the list,
// otherwise the tree; the second turns the pop-up descriptions on. The choice therefore holds for
// whichever document is active.
constexpr std::int32_t internalListView = 0x10000, internalDescriptions = 0x800;
// The command manager's flag: the Styles page wants its highlighted row shown.
constexpr std::uint32_t cmfStylePageScroll = 0x100000;
// Executed by activate on a double click or a tree activation, and also the Tag of both the list
// and the tree.
constexpr TCommandId cmApplyHighlightedStyle = 9615;
constexpr std::uint8_t byteFlagStyleRefresh = 38;

TColor schemeColor(int Index) { return static_cast<TColor>(Options.Colors.Scheme.GetColor(Index)); }

std::int32_t& internalFlags() { return Options.Internal.Flags; }

// The cast keeps bytes of 128 and above, as in UTF-8 names, from reaching tolower as negative
// values, which it does not accept.
std::string lowered(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

std::string displayName(const TStyle& Style) { return Style.DisplayName.empty() ? Style.Name : Style.DisplayName; }

// Goes on below collapsed nodes too, so an open node inside a closed one is remembered. Nodes
// without children are left out. Names are stored rather than indexes, because a deletion shifts
// the indexes of the styles after it.
void collectExpanded(const TTreeNodeEx& Node, const TStyleList& Styles, std::vector<std::string>& Names) {
  for (const TTreeNodeEx* child : Node.Items) {
    if (!child->Collapsed && !child->Items.empty())
      if (const TStyle* s = Styles.GetStyle(child->Data)) Names.push_back(s->Name);
    collectExpanded(*child, Styles, Names);
  }
}

void requestScroll() { CommandManager().SetFlags(cmfStylePageScroll, true); }

std::map<const TDoc*, TStylePageState>& stylePageStates() {
  static std::map<const TDoc*, TStylePageState> states;
  return states;
}

}  // namespace

// The first call for a document creates its default state. The references handed out stay valid
// while states for other documents are added, since map entries do not move.
TStylePageState& StylePageState(const TDoc& Doc) { return stylePageStates()[&Doc]; }

std::string StyleHighlightOf(const TDoc& Doc) {
  return Doc.StylesPanelData.GetCount() > 0 ? Doc.StylesPanelData.Get(0) : std::string();
}

// Keeps the list at one entry or none. An empty Name means no highlight, which StyleHighlightOf
// reports as an empty string. Holding the name lets the highlight survive a change of the style's
// index.
void SetStyleHighlight(TDoc& Doc, const std::string& Name) {
  Doc.StylesPanelData.Clear();
  if (!Name.empty()) Doc.StylesPanelData.Add(Name);
}

// Each row pairs the shown name with the style's index, the only way back from a row to its style.
// Names that differ only in ASCII case keep the order of the style list.
std::vector<std::pair<std::string, std::int32_t>> SortedStyleRows(const TStyleList& Styles) {
  std::vector<std::pair<std::string, std::int32_t>> rows;
  for (std::int32_t i = 0; i < Styles.Count(); ++i) rows.emplace_back(displayName(*Styles.GetStyle(i)), i);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& A, const auto& B) { return lowered(A.first) < lowered(B.first); });
  return rows;
}

// Places each style once: an index leaves the list of open ones before its node is made, so a
// looping chain cannot recurse for ever. With rows A, B, C where B and C are based on A, the scan
// from the end passes over C and B, places A, then puts C and B below it; the final reversal gives
// B, C.
void BuildStyleTree(const TStyleList& Styles, const std::vector<std::pair<std::string, std::int32_t>>& Rows,
                    const std::vector<std::string>& Expanded, TTreeNodeEx& Root) {
  // The names not placed yet, taken from the end.
  std::vector<std::int32_t> left;
  for (const auto& row : Rows) left.push_back(row.second);
  auto addNode = [&](auto& self, TTreeNodeEx& Parent, std::int32_t Index) -> void {
    const TStyle* style = Styles.GetStyle(Index);
    auto* node = new TTreeNodeEx();
    node->Text = displayName(*style);
    node->Data = Index;
    // Nodes start closed unless their style's name was stored as expanded, so a new style's node
    // is closed.
    node->Collapsed = std::find(Expanded.begin(), Expanded.end(), style->Name) == Expanded.end();
    Parent.Add(node);
    for (std::size_t k = left.size(); k-- > 0;) {
      // The recursive call may have removed several entries. With five left, placing entry 4 and
      // two styles below it leaves two, so k = 3 and k = 2 lie past the end and are skipped.
      if (k >= left.size()) continue;
      const std::int32_t child = left[k];
      if (Styles.GetStyle(child)->BasedOn != Index || child == Index) continue;
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
      self(self, *node, child);
    }
  };
  // Styles based on none (or on a style that is missing) under the root.
  for (std::size_t k = left.size(); k-- > 0;) {
    if (k >= left.size()) continue;
    const std::int32_t index = left[k];
    const std::int32_t base = Styles.GetStyle(index)->BasedOn;
    // A style based on another existing one waits until that one is placed. A style based on
    // itself counts as based on none.
    if (base >= 0 && base < Styles.Count() && base != index) continue;
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
    addNode(addNode, Root, index);
  }
  // A based-on chain that loops has no root: its styles go under the root.
  while (!left.empty()) {
    // For A and B based on each other, in that row order, B goes under the root and A below it; A
    // then finds no children, as B is already taken.
    const std::int32_t index = left.back();
    left.pop_back();
    addNode(addNode, Root, index);
  }
  // The children were added from the end: put them back in sorted order.
  auto order = [&](auto& self, TTreeNodeEx& Node) -> void {
    // Reverses each level on its own, from the root down; the nesting itself stays as built.
    std::reverse(Node.Items.begin(), Node.Items.end());
    for (TTreeNodeEx* child : Node.Items) self(self, *child);
  };
  order(order, Root);
}

// Keeps samples readable within a row: an unset, zero or negative size becomes 20, and others are
// held between 8 and 28, so 72 is drawn as 28 and 24 stays 24.
std::int32_t StyleSampleHalfPoints(std::int32_t HalfPoints) {
  if (HalfPoints == FormatUnset || HalfPoints <= 0) return 20;
  return std::clamp(HalfPoints, 8, 28);
}

// Counts the paragraphs in the style and, unless CountOnly is set, also selects them, one fragment
// per paragraph before touching ones are joined. Table row ends are not counted. When nothing is
// found the selection and the caret stay as they are.
std::int32_t SelectStyleParagraphs(TDoc& Doc, std::int32_t Style, bool CountOnly) {
  TFragment range;
  GetMainAndNotesRange(Doc, range);
  std::int32_t count = 0;
  // Null means counting only; the steps that build or apply a selection test for it.
  TCompoundFragment* found = CountOnly ? nullptr : AllocCompoundFragment();
  if (found) found->SetCount(0);
  for (std::int32_t par = range.StartPos.Par; par <= range.EndPos.Par && par < Doc.GetParCount(); ++par) {
    if (Doc.GetPar(par)->ParFormat().StyleIndex != Style || IsRowEndPar(Doc, par)) continue;
    ++count;
    if (!found) continue;
    std::int32_t end = Doc.GetPar(par)->GetLength();
    if (IsCellEndPar(Doc, par)) {
      // The cell mark only when the whole cell has the style.
      TFragment cell;
      GetCellRange(Doc, par, cell);
      bool whole = true;
      for (std::int32_t p = cell.StartPos.Par; p <= cell.EndPos.Par && whole; ++p)
        whole = Doc.GetPar(p)->ParFormat().StyleIndex == Style;
      // The length includes the closing mark, so one less leaves the cell mark out. A styled
      // paragraph of length 6 that ends a cell with other styles in it is selected from 0 to 5.
      if (!whole) end = std::max(0, end - 1);
    }
    TFragment f;
    MakeFragment(par, 0, par, end, f);
    found->Insert(found->GetCount(), f);
  }
  if (found) {
    if (count > 0) {
      JoinTouchingFragments(Doc, *found);
      Doc.Selection->Assign(*found);
      Doc.SelectionAnchor = found->GetItem(0)->StartPos;
      UpdateCurrentFormat(Doc);
      // Flag and fragment list are both released by hand, so the catch has to do the same before
      // it passes the exception on.
      Doc.PushFlag(mfStoreScrollOnly);
      try {
        MoveCaretTo(Doc, found->GetItem(0)->StartPos.Par, found->GetItem(0)->StartPos.Offset, 0, 0);
        ScrollCaretIntoView(Doc, 0);
      } catch (...) {
        Doc.PopFlag();
        ReleaseCompoundFragment(found);
        throw;
      }
      Doc.PopFlag();
      RepaintDocument(Doc);
      CaretToSelectionStart(Doc);
      if (Doc.Form && Doc.Form->CanFocus()) Doc.Form->SetFocus();
    }
    ReleaseCompoundFragment(found);
  }
  return count;
}

// Refuses a missing style, the style itself and a base that is derived from it: with B based on A,
// basing A on B would close a loop. Returns true only once the operation has run.
bool ReparentStyle(TDoc& Doc, std::int32_t Style, std::int32_t NewBase) {
  if (!Doc.Styles || !Doc.Styles->GetStyle(Style) || !Doc.Styles->GetStyle(NewBase) || Style == NewBase) return false;
  TList derived;
  Doc.Styles->GetDerivedStyles(Style, derived, true);
  for (std::int32_t i = 0; i < derived.Count; ++i)
    if (derived.GetInt(i) == NewBase) return false;
  auto* info = new TFormatStyleListInfo();
  info->NewStyles = new TStyleList(&Doc);
  info->NewStyles->Assign(*Doc.Styles);
  info->NewStyles->GetStyle(Style)->BasedOn = NewBase;
  info->RedefinedStyles->AddInt(Style);
  // Derived styles inherit from the changed one, so they are listed as redefined along with it.
  for (std::int32_t i = 0; i < derived.Count; ++i) info->RedefinedStyles->AddInt(derived.GetInt(i));
  if (TStyleManager* manager = GetStyleManager()) manager->AssignBuiltInIds(*info->NewStyles);
  info->StyleIndex = Style;
  // The highlight is set before the operation, so a refresh that follows finds the moved style as
  // the current one.
  SetStyleHighlight(Doc, Doc.Styles->GetStyle(Style)->Name);
  Doc.PushFlag(static_cast<TModeFlag>(byteFlagStyleRefresh));
  try {
    // The operation owns the information from here on.
    Doc.PerformOperation(okFormatStyles, {static_cast<void*>(info)});
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  return true;
}

namespace {

// Runs the style-sheet change Info (which the operation takes over) with
// the document's flag 38 set meanwhile.
void runFormatStyles(TDoc& Doc, TFormatStyleListInfo* Info) {
  Doc.PushFlag(static_cast<TModeFlag>(byteFlagStyleRefresh));
  try {
    Doc.PerformOperation(okFormatStyles, {static_cast<void*>(Info)});
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
}

// A working copy of the document's styles for the dialogs.
std::unique_ptr<TFormatStyleListInfo> workingInfo(TDoc& Doc) {
  // The unique_ptr destroys the info when a caller returns early. Callers give it up with
  // release() at the moment they pass it to runFormatStyles and must not use it afterwards.
  auto info = std::make_unique<TFormatStyleListInfo>();
  info->NewStyles = new TStyleList(&Doc);
  info->NewStyles->Assign(*Doc.Styles);
  return info;
}

}  // namespace

// Counts up from 1 until neither a name nor a display name matches, ignoring case: with "Style 1"
// and "style 2" present the result is "Style 3". The style list is finite, so the loop ends.
std::string FirstFreeStyleName(const TStyleList& Styles) {
  for (std::int32_t n = 1;; ++n) {
    const std::string name = "Style " + std::to_string(n);
    bool used = false;
    for (std::int32_t i = 0; i < Styles.Count() && !used; ++i) {
      const TStyle* s = Styles.GetStyle(i);
      used = lowered(s->Name) == lowered(name) || lowered(s->DisplayName) == lowered(name);
    }
    if (!used) return name;
  }
}

// Command 9625 imports styles, 9600 makes a new one and other values edit the highlighted one. The
// dialogs are reached through the command runners; when the needed one is not set, the command
// does nothing.
void RunStylePageCommand(TDoc& Doc, std::int32_t Command, std::int32_t Highlighted) {
  const TCommandRunners& r = CommandRunners();
  if (!Doc.Styles) return;
  auto info = workingInfo(Doc);
  TStyleList& working = *info->NewStyles;
  if (Command == 9625) {
    // When the import reports false the working copy is dropped and the document keeps its styles.
    if (!r.ImportStylesIntoList || !r.ImportStylesIntoList(*info)) return;
    if (TStyleManager* manager = GetStyleManager()) manager->AssignBuiltInIds(working);
    runFormatStyles(Doc, info.release());
    requestScroll();
    return;
  }
  if (!r.EditStyleDialog) return;
  // The dialog may change list definitions in place: they are saved first.
  std::vector<std::unique_ptr<TAutoList>> saved;
  // The copies are kept in the order of the document's lists, so that copy i can be put back into
  // list i after a cancel.
  for (std::int32_t i = 0; Doc.Lists && i < Doc.Lists->Count; ++i) {
    auto copy = std::make_unique<TAutoList>();
    copy->AssignLevels(*Doc.Lists->Get<TAutoList>(i));
    saved.push_back(std::move(copy));
  }
  std::int32_t index = Highlighted;
  if (Command == 9600) {
    auto* made = new TStyle(&working);
    made->Name = FirstFreeStyleName(working);
    // A new style starts out based on style 0 and followed by itself. It is added to the working
    // copy only, so a cancel drops it with the copy. Its index is known only after Add, hence
    // NextStyle is set last.
    made->BasedOn = 0;
    working.Add(made);
    index = working.Count() - 1;
    made->NextStyle = index;
    if (TStyleManager* manager = GetStyleManager()) manager->AssignBuiltInIds(working);
  }
  TStyle* target = working.GetStyle(index);
  // Highlighted may be -1 when the page has no current style; there is then nothing to edit.
  if (!target) return;
  // The dialog changes this separate copy, and the working list takes it over only after OK.
  TStyle edited(&working, *target);
  if (!r.EditStyleDialog(edited, working, Command == 9600 ? 1 : 0)) {
    // Cancelled: the lists get their levels back.
    for (std::size_t i = 0; i < saved.size() && Doc.Lists && static_cast<std::int32_t>(i) < Doc.Lists->Count; ++i)
      Doc.Lists->Get<TAutoList>(static_cast<std::int32_t>(i))->AssignLevels(*saved[i]);
    return;
  }
  // The saved lists go with the step, so that an undo restores them.
  for (auto& list : saved) info->Lists->Add(list.release());
  target->Assign(edited);
  // A new style's index equals the document's own count, for example 12 with styles 0 to 11, so
  // this is false for it: it redefines nothing and no style is based on it yet. An edited style is
  // listed with those derived from it.
  if (index < Doc.Styles->Count()) {
    info->RedefinedStyles->AddInt(index);
    TList derived;
    Doc.Styles->GetDerivedStyles(index, derived, true);
    for (std::int32_t i = 0; i < derived.Count; ++i) info->RedefinedStyles->AddInt(derived.GetInt(i));
  }
  info->StyleIndex = index;
  if (TStyleManager* manager = GetStyleManager()) manager->AssignBuiltInIds(working);
  runFormatStyles(Doc, info.release());
  // The info now belongs to the operation, so the name is read from the document. It may differ
  // from the earlier one, as the dialog can rename the style.
  if (const TStyle* now = Doc.Styles->GetStyle(index)) SetStyleHighlight(Doc, now->Name);
  requestScroll();
}

// The runner works on the copy and may decline; then no operation is performed and the document is
// unchanged.
void DeleteStyleOfPage(TDoc& Doc, std::int32_t Index) {
  const TCommandRunners& r = CommandRunners();
  if (!Doc.Styles || !Doc.Styles->GetStyle(Index) || !r.DeleteStyle) return;
  auto info = workingInfo(Doc);
  if (!r.DeleteStyle(*info, Index)) return;
  runFormatStyles(Doc, info.release());
  requestScroll();
}

void DeleteStylesQuietly(TDoc& Doc, std::vector<std::int32_t> Indexes) {
  const TCommandRunners& r = CommandRunners();
  if (!Doc.Styles || !r.DeleteStyleQuietly) return;
  auto info = workingInfo(Doc);
  // From the last: a deletion moves the styles after it.
  std::sort(Indexes.rbegin(), Indexes.rend());
  // unique removes only neighbours that are equal, which the sort has ensured: 2, 5, 5 becomes 5,
  // 2.
  Indexes.erase(std::unique(Indexes.begin(), Indexes.end()), Indexes.end());
  bool any = false;
  // Style 0 is kept. The upper bound is that of the shrinking copy, and the deletion stands left
  // of "|| any" so that it still runs once an earlier one has succeeded.
  for (std::int32_t index : Indexes)
    if (index > 0 && index < info->NewStyles->Count()) any = r.DeleteStyleQuietly(*info, index) || any;
  if (!any) return;
  runFormatStyles(Doc, info.release());
  requestScroll();
}

// Only the fields set in Char and Par overwrite the style's own; unset ones leave it as it was.
// Styles derived from it are redefined as well, since they inherit the new values.
void MergeIntoStyle(TDoc& Doc, std::int32_t Index, const TCharFormat& Char, const TParFormat& Par) {
  if (!Doc.Styles || !Doc.Styles->GetStyle(Index)) return;
  auto info = workingInfo(Doc);
  TStyle* target = info->NewStyles->GetStyle(Index);
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (Char.Field(i) != FormatUnset) target->CharFormat.Field(i) = Char.Field(i);
  for (int i = 0; i < ParFormatFieldCount; ++i)
    if (Par.Field(i) != FormatUnset) target->ParFormat.Field(i) = Par.Field(i);
  info->RedefinedStyles->AddInt(Index);
  TList derived;
  Doc.Styles->GetDerivedStyles(Index, derived, true);
  for (std::int32_t i = 0; i < derived.Count; ++i) info->RedefinedStyles->AddInt(derived.GetInt(i));
  if (TStyleManager* manager = GetStyleManager()) manager->AssignBuiltInIds(*info->NewStyles);
  runFormatStyles(Doc, info.release());
}

// ---- TStylePanel -------------------------------------------------------------------

const TClassInfo& TStylePanelListBox::StaticClass() {
  static const TClassInfo info{"TStylePanelListBox", &TNonFlickListBox::StaticClass(), nullptr, {}};
  return info;
}

const TClassInfo& TStylePanel::StaticClass() {
  static const TClassInfo info{"TStylePanel", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

TStylePanel::TStylePanel(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags |= sfAcceptsChildren | sfOpaque;
  Font->WriteName("Arial");
  Title = new TLabel(this);
  Title->SetParent(this);
  Title->SetText("Styles:");
  Title->Font->WriteStyle(fsBold);
  TreeButton = new TRadioButton(this);
  TreeButton->SetParent(this);
  TreeButton->SetText("tree");
  TreeButton->OnClick = [this](TObject*) { viewClick(false); };
  ListButton = new TRadioButton(this);
  ListButton->SetParent(this);
  ListButton->SetText("list");
  ListButton->OnClick = [this](TObject*) { viewClick(true); };
  List = new TStylePanelListBox(this);
  List->Style = lbOwnerDrawFixed;
  List->IntegralHeight = true;
  List->Tag = cmApplyHighlightedStyle;
  List->SetParent(this);
  List->WriteItemHeight(ScaleUI(34));
  List->OnDrawItem = [this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) { DrawItem(i, r, s); };
  List->OnClick = [this](TObject*) { listClick(); };
  List->OnDblClick = [this](TObject*) { activate(); };
  List->OnMouseMove = [this](TObject*, TShiftState, int, int Y) {
    const std::int32_t h = std::max(1, List->ReadItemHeight());
    // The row under the mouse counts from the first visible one: top row 3, Y = 70 and a height of
    // 34 give 3 + 2 = 5. Below the last row the hint is cleared.
    const std::int32_t row = List->GetTopIndex() + Y / h;
    List->Hint = row >= 0 && row < static_cast<std::int32_t>(Rows.size())
                     ? DescriptionOf(Rows[static_cast<std::size_t>(row)].second)
                     : std::string();
  };
  Tree = new TTreeViewEx(this);
  Tree->Tag = cmApplyHighlightedStyle;
  Tree->SetParent(this);
  Tree->OnSelect = [this](TObject*) { treeSelect(); };
  Tree->OnToggle = [this](TObject*) { treeToggle(); };
  Tree->OnActivate = [this](TObject*) { activate(); };
  // A node's pop-up description (its expander gives none).
  Tree->HyperBox->OnLinkHint = [this](THintInfo& Info, std::int32_t Id, std::int32_t) {
    if (Id < 0) return;
    Info.HintStr = Utf8ToWide(DescriptionOf(Id));
    Info.HintMaxWidth = std::max<std::int32_t>(1, Tree->Width * 3 / 2);
  };
  // Dragging a style onto another makes it based on that one.
  Tree->HyperBox->DragEnabled = true;
  Tree->HyperBox->OnDragMove = [this](TObject*, std::int32_t& Cursor) {
    // The first move records the selected style as the dragged one; later moves keep it until the
    // drag ends.
    if (DraggedStyle < 0) DraggedStyle = Tree->Selected;
    Cursor = dropTarget() >= 0 ? crDrag : crNoDrop;
  };
  Tree->HyperBox->OnDragEnd = [this](TObject*) {
    // dropTarget reads DraggedStyle, so the target must be found before the field is reset.
    const std::int32_t dragged = DraggedStyle, target = dropTarget();
    DraggedStyle = -1;
    // The active document may have changed since the rows were built; the indexes are valid only
    // for ShownDoc.
    if (ShownDoc && ShownDoc == GetActiveDoc() && dragged >= 0 && target >= 0) {
      ReparentStyle(*ShownDoc, dragged, target);
      invalidateUI();
    }
  };
  Descriptions = new TCheckBox(this);
  Descriptions->SetParent(this);
  Descriptions->SetText("Popup descriptions");
  Descriptions->OnClick = [this](TObject*) {
    if (!Active) return;
    if (Descriptions->ReadChecked()) internalFlags() |= internalDescriptions;
    else internalFlags() &= ~internalDescriptions;
  };
  UpdateColors();
}

void TStylePanel::UpdateColors() {
  SetColor(panelColor());
  for (TControl* c : {static_cast<TControl*>(Title), static_cast<TControl*>(TreeButton),
                      static_cast<TControl*>(ListButton), static_cast<TControl*>(Descriptions)}) {
    c->SetColor(panelColor());
    c->Font->WriteColor(textColor());
  }
  Tree->SetColor(panelColor());
  List->Invalidate();
}

// List and tree share one rectangle and the option bit decides which is visible. Runs on a resize,
// on a change of view and when the refresher finds the wrong one showing.
void TStylePanel::Layout() {
  const bool listView = (internalFlags() & internalListView) != 0;
  Title->SetPos(ScaleUI(2), 0);
  const std::int32_t buttonHeight = GetCheckBoxHeight();
  TreeButton->SetBounds(Width - ScaleUI(85), 0, ScaleUI(40), buttonHeight);
  ListButton->SetBounds(Width - ScaleUI(40), 0, ScaleUI(35), buttonHeight);
  const std::int32_t checkWidth =
      Canvas->MeasureTextWidth(Descriptions->GetText()) + 2 * GetCheckBoxHeight();
  Descriptions->SetBounds(ScaleUI(2), Height - buttonHeight, checkWidth, buttonHeight);
  const std::int32_t top = buttonHeight + ScaleUI(2);
  const RECT area{ScaleUI(2), top, Width - ScaleUI(2), Height - buttonHeight - ScaleUI(2)};
  // A page lower than its buttons would give a negative size; it becomes 0.
  const std::int32_t w = std::max(0, static_cast<std::int32_t>(area.right - area.left));
  const std::int32_t h = std::max(0, static_cast<std::int32_t>(area.bottom - area.top));
  List->SetBounds(area.left, area.top, w, h);
  Tree->SetBounds(area.left, area.top, w, h);
  Tree->MaxHeight = h;
  List->WriteVisible(listView);
  Tree->WriteVisible(!listView);
  // The tree fits its rows to its new size.
  if (!listView && !Tree->Root->Items.empty()) Tree->Rebuild();
}

void TStylePanel::Paint() {
  Canvas->Brush->WriteColor(panelColor());
  Canvas->FillRect(GetClientRect());
}

void TStylePanel::Dispatch(TMessage& M) {
  // The base class goes first, so that Layout works with the new width and height.
  TCustomControl::Dispatch(M);
  if (M.Msg == WM_SIZE) Layout();
}

// Asks whichever view is in use and returns a style index, not a row. The bounds are checked
// because styles may have been removed since the last refresh; -1 means none.
std::int32_t TStylePanel::HighlightedStyle() {
  if (!ShownDoc || !ShownDoc->Styles) return -1;
  if (internalFlags() & internalListView) {
    const std::int32_t row = List->ReadItemIndex();
    return row >= 0 && row < static_cast<std::int32_t>(Rows.size()) ? Rows[static_cast<std::size_t>(row)].second : -1;
  }
  return Tree->Selected >= 0 && Tree->Selected < ShownDoc->Styles->Count() ? Tree->Selected : -1;
}

// Empty while descriptions are switched off. Otherwise the parts are joined in order: a bold style
// based on Normal reads "Normal + ", its own description, then a comma and its hot key if it has
// one.
std::string TStylePanel::DescriptionOf(std::int32_t Index) {
  if (!(internalFlags() & internalDescriptions) || !ShownDoc || !ShownDoc->Styles) return {};
  const TStyle* style = ShownDoc->Styles->GetStyle(Index);
  if (!style) return {};
  std::string text;
  style->GetDescription(true, text);
  if (const TStyle* base = ShownDoc->Styles->GetStyle(style->BasedOn)) text = displayName(*base) + " + " + text;
  if (style->HotKey) text += ", " + THotKeyManager::HotKeyToText(style->HotKey);
  return text;
}

// Draws the sample with the same layout and painting code as a document, in a temporary one that
// holds just this paragraph. Source is needed only to look up the style's list.
void PaintStyleSample(TDoc& Source, const TStyle& Style, const std::string& Text, TServiceBitmap& Surface,
                      const RECT& R) {
  TCharFormat f = UnsetCharFormat;
  ResolveStyleFormat(Style, &f, nullptr, 0);
  TParFormat p = UnsetParFormat;
  ResolveStyleFormat(Style, nullptr, &p, 0);
  // One paragraph of a scratch document in the style's formatting.
  TDoc doc(true);
  doc.InitNewDocument();
  doc.SetZoom(100);
  TMemory content;
  content.AppendWideString(Utf8ToWide(Text));
  InputText(doc, content, ifUnicodeText);
  TPar* par = doc.GetPar(0);
  TFragment range;
  range.StartPos = TTextPos{0, 0, 0, 0};
  range.EndPos = TTextPos{0, par->GetLength(), 0, 0};
  // Starts from the defaults in Arial and lays the style's set fields over them. The size is
  // assigned after the loop, so that the limited value replaces the style's own.
  TCharFormat chars = DefaultCharFormat;
  if (GetFontManager()) chars.Font = GetFontManager()->ArialFont;
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (f.Field(i) != FormatUnset) chars.Field(i) = f.Field(i);
  chars.Size = StyleSampleHalfPoints(f.Size);
  chars.Language = FormatUnset;
  ApplyCharFormat(doc, nullptr, &range, chars, 1);
  // Of the paragraph format only the indents, the tab stops and the list:
  // numbered and bulleted styles show their labels, in the source document's
  // lists, the text after a label at the style's own tab stop.
  TParFormat pars = UnsetParFormat;
  pars.FirstIndent = p.FirstIndent != FormatUnset ? p.FirstIndent : 0;
  pars.LeftIndent = p.LeftIndent != FormatUnset ? p.LeftIndent : 0;
  pars.TabTable = p.TabTable != FormatUnset ? p.TabTable : -1;
  if (const TAutoList* list = p.List != FormatUnset && p.List > 0 ? Source.Refs.GetAs<TAutoList>(p.List) : nullptr) {
    // A list number is a reference into its own document. The definition is therefore copied into
    // the scratch document and the number received there is used.
    TAutoList* copy = TAutoList::CopyFor(*list, doc);
    doc.Lists->Add(copy);
    pars.List = doc.Refs.Add(copy);
    pars.ListLevel = p.ListLevel != FormatUnset ? p.ListLevel : 0;
  }
  ApplyParFormat(doc, nullptr, &range, pars);
  // Numbering follows the paragraph format, which has just attached the list, and precedes the
  // layout, which measures the label.
  RenumberLists(doc);
  TLayoutContext& context = GetDocLayoutContext(doc);
  // One line however long: the width of a 22-inch page.
  LayoutParOfDoc(doc, *par, 31680);
  if (par->GetLineCount() == 0) return;
  TLine* first = par->GetLine(0);
  // The page margin 10 pixels in, moved left when the text (indents and
  // label, with the tab after it, included) would start beyond 80 % of the row.
  const std::int32_t width = R.right - R.left;
  // Takes the leftmost edge of the paragraph: left 720 with first line -360 gives 360, while a
  // first line of +360 leaves 720. Negative results count as 0.
  const std::int32_t indent = std::max(0, doc.TwipsToPixelsX(std::min(pars.LeftIndent + pars.FirstIndent, pars.LeftIndent)));
  const std::int32_t textStart = std::max(indent, doc.ZoomValue(first->GetCharX(context, 0)));
  // In a row 300 pixels wide the limit is 240: text starting at 250 plus the margin of 10 is moved
  // left by 20 and so begins at 240.
  const std::int32_t shift = std::max(0, 10 + textStart - width * 8 / 10);
  TPaintPass pass;
  pass.DC = Surface.DC;
  pass.Bitmap = &Surface;
  TLineBox box;
  box.PixelWidth = width;
  const RECT clip = Surface.ClipRect;
  // Two pixels on each side stay free for the two frames DrawItem puts around the row. The former
  // clip is restored on both ways out, because the surface is used again for other rows.
  Surface.ClipRect = RECT{R.left + 2, R.top + 2, R.right - 2, R.bottom - 2};
  const std::int32_t lineHeight = std::max<std::int32_t>(1, doc.ZoomValue(first->Height));
  doc.PushFlag(mfRenderingPreview);
  try {
    PaintLine(*first, context, pass, box, R.left + 10 - shift, R.top + (R.bottom - R.top - lineHeight) / 2);
  } catch (...) {
    doc.PopFlag();
    Surface.ClipRect = clip;
    throw;
  }
  doc.PopFlag();
  Surface.ClipRect = clip;
  // GDI may batch its calls; this completes them before the surface is read or reused.
  GdiFlush();
}

void TStylePanel::DrawItem(std::int32_t Index, RECT R, std::uint16_t State) {
  TCanvas* c = List->Canvas.get();
  // The rows belong to ShownDoc. Until the refresher has caught up with another active document,
  // or with a shorter list, nothing is drawn.
  if (!ShownDoc || ShownDoc != GetActiveDoc() || Index < 0 || Index >= static_cast<std::int32_t>(Rows.size())) return;
  const TStyle* style = ShownDoc->Styles->GetStyle(Rows[static_cast<std::size_t>(Index)].second);
  if (!style) return;
  std::string text = displayName(*style);
  if (style->HotKey) text = text + " (" + THotKeyManager::HotKeyToText(style->HotKey) + ")";
  const TColor back = schemeColor(3);
  // The row is drawn off screen, then copied in.
  const RECT row{0, 0, std::max<std::int32_t>(1, R.right - R.left), std::max<std::int32_t>(1, R.bottom - R.top)};
  if (!sampleSurface) sampleSurface = std::make_unique<TServiceBitmap>();
  // The surface is kept between rows and gets new bits only when the row size changes.
  if (sampleSurface->Width != row.right || sampleSurface->Height != row.bottom || !sampleSurface->Bits) {
    sampleSurface->Width = row.right;
    sampleSurface->Height = row.bottom;
    sampleSurface->AllocateBits();
  }
  sampleSurface->FillRect(row, static_cast<std::int32_t>(Options.Colors.Scheme.GetColor(3)));
  PaintStyleSample(*ShownDoc, *style, text, *sampleSurface, row);
  BitBlt(c->DeviceContext(), R.left, R.top, row.right, row.bottom, sampleSurface->DC, 0, 0, SRCCOPY);
  c->Brush->WriteStyle(bsSolid);
  c->Brush->WriteColor(back);
  c->FrameRect(R);
  RECT inner = R;
  InflateRect(&inner, -1, -1);
  c->Brush->WriteColor((State & odSelected) ? static_cast<TColor>(RGB(0, 0, 255)) : schemeColor(7));
  c->FrameRect(inner);
  // 6. The document remembers the first visible row and the highlighted
  // style (a scroll or a click is taken over by the next refresh).
  if (!Active) return;
  TStylePageState& state = StylePageState(*ShownDoc);
  state.TopIndex = List->GetTopIndex();
  const TStyle* selected = ShownDoc->Styles->GetStyle(HighlightedStyle());
  // The highlight checked here is the page's, not this row's, so whichever row is being drawn may
  // record the change.
  const std::string before = StyleHighlightOf(*ShownDoc);
  if (selected && selected->Name != before) {
    SetStyleHighlight(*ShownDoc, selected->Name);
    // A row the refresher chose from the caret is in view already.
    if (!before.empty()) requestScroll();
  }
}

// The style under the mouse if the dragged one may be based on it, else -1. It applies the same
// rule as ReparentStyle, so the cursor shows beforehand whether a drop will work.
std::int32_t TStylePanel::dropTarget() {
  THyperBoxHLink* link = Tree->HyperBox->HotLink;
  if (!link || link->Id < 0 || !ShownDoc || !ShownDoc->Styles || DraggedStyle < 0 || link->Id == DraggedStyle)
    return -1;
  // Never onto the style itself or one based on it.
  TList derived;
  ShownDoc->Styles->GetDerivedStyles(DraggedStyle, derived, true);
  for (std::int32_t i = 0; i < derived.Count; ++i)
    if (derived.GetInt(i) == link->Id) return -1;
  return link->Id < ShownDoc->Styles->Count() ? link->Id : -1;
}

void TStylePanel::viewClick(bool ListView) {
  if (!Active) return;
  if (ListView) internalFlags() |= internalListView;
  else internalFlags() &= ~internalListView;
  Layout();
  invalidateUI();
}

// Without a valid row the earlier highlight stays, unlike treeSelect, which clears it.
void TStylePanel::listClick() {
  if (!Active || !ShownDoc) return;
  const std::int32_t style = HighlightedStyle();
  if (const TStyle* s = ShownDoc->Styles->GetStyle(style)) SetStyleHighlight(*ShownDoc, s->Name);
  requestScroll();
  invalidateUI();
}

void TStylePanel::treeSelect() {
  if (!Active || !ShownDoc) return;
  const TStyle* s = ShownDoc->Styles->GetStyle(HighlightedStyle());
  SetStyleHighlight(*ShownDoc, s ? s->Name : std::string());
  requestScroll();
  // Updates at once instead of waiting for the next interface update.
  if (TMainForm* main = GetMainForm()) {
    main->InvalidateUI();
    main->UpdateUI();
  }
}

// The open nodes must be stored before treeSelect, whose update can rebuild the tree from that
// very list.
void TStylePanel::treeToggle() {
  if (!Active || !ShownDoc) return;
  std::vector<std::string>& expanded = StylePageState(*ShownDoc).Expanded;
  expanded.clear();
  collectExpanded(*Tree->Root, *ShownDoc->Styles, expanded);
  treeSelect();
}

void TStylePanel::activate() {
  if (!ShownDoc || HighlightedStyle() < 0) return;
  CommandManager().Execute(cmApplyHighlightedStyle);
}

// Counting walks the whole range, so the result is kept until the style, the edited header or
// footer or the document's content changes. Counts tells how often it was really counted.
std::int32_t TStylePanel::InstanceCount(TDoc& Doc, std::int32_t Style) {
  if (Style != countedStyle_ || countedHeaderFooter_ != Doc.EditedHeaderFooter || !countedIn_.SameContent(Doc)) {
    counted_ = SelectStyleParagraphs(Doc, Style, true);
    ++Counts;
    countedIn_.Take(Doc);
    countedHeaderFooter_ = Doc.EditedHeaderFooter;
    countedStyle_ = Style;
  }
  return counted_;
}

// ---- the refresher ---------------------------------------------------------------

void RefreshStylePage(TStylePanel& Page) {
  TDoc* doc = GetActiveDoc();
  // While the tree holds the mouse, as in a drag, nothing is refreshed, since a rebuild would
  // delete the nodes in use.
  if (!doc || !doc->Styles || Page.Tree->GetMouseCapture()) return;
  TStyleList& styles = *doc->Styles;
  TStylePageState& state = StylePageState(*doc);
  // 2. What the page shows against the document's styles.
  bool changed = Page.ShownDoc != doc || static_cast<std::int32_t>(Page.ShownStyles.size()) != styles.Count();
  std::vector<std::string> keys;
  keys.reserve(static_cast<std::size_t>(styles.Count()));
  for (std::int32_t i = 0; i < styles.Count(); ++i) {
    const TStyle* s = styles.GetStyle(i);
    // The separator keeps neighbouring fields apart: "ab" with "c" must not equal "a" with "bc". A
    // new display name, base or hot key changes the key even when the style object is the same.
    keys.push_back(s->Name + '\x01' + displayName(*s) + '\x01' + std::to_string(s->BasedOn) + '\x01' +
                   std::to_string(s->HotKey));
    if (!changed && (Page.ShownStyles[static_cast<std::size_t>(i)] != s || Page.ShownKeys[static_cast<std::size_t>(i)] != keys.back()))
      changed = true;
  }
  if (changed) {
    Page.ShownDoc = doc;
    Page.ShownStyles.clear();
    for (std::int32_t i = 0; i < styles.Count(); ++i) Page.ShownStyles.push_back(styles.GetStyle(i));
    Page.ShownKeys = keys;
    Page.Rows = SortedStyleRows(styles);
  }
  // The user's scrolling of the list stands.
  if (!changed && Page.ShownDoc == doc && state.TopIndex >= 0 && Page.List->Visible)
    state.TopIndex = Page.List->GetTopIndex();
  // 4. The current style: the highlighted one, else the caret paragraph's.
  const std::string highlighted = StyleHighlightOf(*doc);
  std::int32_t current = highlighted.empty() ? -1 : styles.IndexOfName(highlighted);
  // Also true when the highlighted name is no longer in the style list; the page then follows the
  // caret's paragraph. At a table row end there is no such style and current stays -1.
  const bool fromCaret = current < 0;
  if (fromCaret && !IsAtRowEnd(*doc) && doc->CurrentParFormat.StyleIndex != FormatUnset)
    current = doc->CurrentParFormat.StyleIndex;
  if (current >= styles.Count()) current = -1;
  std::int32_t row = -1;
  for (std::size_t i = 0; i < Page.Rows.size(); ++i)
    if (Page.Rows[i].second == current) row = static_cast<std::int32_t>(i);
  // 5.
  TCommandManager& commands = CommandManager();
  const bool scroll = commands.HasFlag(cmfStylePageScroll);
  // A negative TopIndex holds the row as its complement, -1 for row 0 and -6 for row 5, and asks
  // below for the current row to be brought into view.
  std::int32_t top = state.TopIndex < 0 ? ~state.TopIndex : state.TopIndex;
  // If none of these differs, the controls are left untouched and keep their scroll positions.
  const bool rebuild = changed || Page.Tree->Root->Items.empty() || Page.List->ReadItemIndex() != row ||
                       Page.List->GetTopIndex() != top || Page.Tree->Selected != current || scroll;
  if (rebuild) {
    Page.Active = false;
    ++Page.Rebuilds;
    TStrings& items = *Page.List->Items;
    if (changed || items.GetCount() != static_cast<std::int32_t>(Page.Rows.size())) {
      items.SetUpdateState(true);
      items.Clear();
      for (const auto& r : Page.Rows) items.Add(r.first);
      items.SetUpdateState(false);
    }
    if (current >= 0 && (fromCaret || scroll || state.TopIndex < 0)) {
      // Scrolls no further than needed: with 10 visible rows from 0, row 14 moves the top to 14 -
      // 10 + 1 = 5, and a row above the top becomes the top.
      const std::int32_t visible = std::max(1, Page.List->GetClientHeight() / std::max(1, Page.List->ReadItemHeight()));
      if (row < top) top = row;
      else if (row >= top + visible) top = row - visible + 1;
    }
    // Selecting a row can scroll a list box by itself, so the top row is set after it.
    Page.List->WriteItemIndex(row);
    Page.List->SetTopIndex(std::max(0, top));
    state.TopIndex = std::max(0, top);
    if (changed || Page.Tree->Root->Items.empty()) {
      Page.Tree->Root->Clear();
      BuildStyleTree(styles, Page.Rows, state.Expanded, *Page.Tree->Root);
    }
    Page.Tree->Selected = current;
    // A node inside closed parents has no row. They are opened before Rebuild, and MakeNodeVisible
    // follows it because it needs the finished rows.
    if (current >= 0)
      if (TTreeNodeEx* node = Page.Tree->Root->FindByData(current)) node->ExpandParents();
    Page.Tree->Rebuild();
    if (current >= 0 && (fromCaret || scroll)) Page.Tree->MakeNodeVisible(current);
    // The request is used up here. It forces a rebuild itself, so it cannot be left standing by a
    // refresh that gets this far.
    commands.SetFlags(cmfStylePageScroll, false);
    Page.Tree->Invalidate();
    Page.List->Invalidate();
    Page.Active = true;
  }
  // 6.
  state.Expanded.clear();
  // Read back from the tree, so that parents opened for the current style are remembered too.
  collectExpanded(*Page.Tree->Root, styles, state.Expanded);
  const bool listView = (internalFlags() & internalListView) != 0;
  // Checking a button could otherwise count as a user's click and switch the view or the options.
  Page.Active = false;
  if (Page.ListButton->ReadChecked() != listView) Page.ListButton->WriteChecked(listView);
  if (Page.TreeButton->ReadChecked() == listView) Page.TreeButton->WriteChecked(!listView);
  const bool descriptions = (internalFlags() & internalDescriptions) != 0;
  if (Page.Descriptions->ReadChecked() != descriptions) Page.Descriptions->WriteChecked(descriptions);
  Page.Active = true;
  // Catches a changed view option and the first refresh, when the visible control does not match
  // the option.
  if (Page.List->Visible != listView) Page.Layout();
  SetPageWheelTarget(Page, listView ? static_cast<TControl*>(Page.List) : Page.Tree);
}

// Null when the board has no such page yet or the page is of another class.
TStylePanel* StylePage() { return dynamic_cast<TStylePanel*>(ControlBoardPage(stylesPage)); }
