// The style list editor (see EditStyleListFrm.h).
#include "ui/dialogs/styles/EditStyleListFrm.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/containers/StringList.h"
#include "core/settings/Options.h"
#include "document/history/FormatSteps.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/commands/HotKeyEditor.h"
#include "ui/commands/HotKeys.h"
#include "ui/dialogs/styles/EditStyleFrm.h"
#include "ui/dialogs/styles/ImportStylesFrm.h"
#include "ui/dialogs/styles/StyleListWork.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/controls/StdCtrls.h"

namespace {

// Lets the user edit a working copy of the styles and hands the result back through Info.
// ShowEditStyleListDialog makes the copy, a TStyleListWork over it and the form; the handlers
// change the copy and then call BuildView, which makes the nodes anew. Node Data and
// Work->Highlighted are style indexes, so nodes must not be kept across a change. Setup has to run
// before the handlers, because it supplies Work and Keys. DlgButtonClick checks the list before OK
// or Apply may close the dialog.
bool flatList() { return (Options.Internal.Flags & StyleListFlatFlag) != 0; }

}  // namespace

const TClassInfo& TEditStyleListForm::StaticClass() {
  static const TClassInfo info{"TEditStyleListForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEditStyleListForm::TEditStyleListForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  Buttons->ButtonIndexes = "021";
  auto notify = [this](const char* Name, void (TEditStyleListForm::*Method)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Method](TObject* s) { (this->*Method)(s); }));
  };
  notify("ViewBtnClick", &TEditStyleListForm::ViewBtnClick);
  notify("NewBtnClick", &TEditStyleListForm::NewBtnClick);
  notify("EditBtnClick", &TEditStyleListForm::EditBtnClick);
  notify("DelStyleBtnClick", &TEditStyleListForm::DelStyleBtnClick);
  notify("ImportBtnClick", &TEditStyleListForm::ImportBtnClick);
}

void TEditStyleListForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  DescStrLbl = FindComponentAs<TLabel>("DescStrLbl");
  TreeBtn = FindComponentAs<TRadioButton>("TreeBtn");
  ListBtn = FindComponentAs<TRadioButton>("ListBtn");
  EditBtn = FindComponentAs<TButton>("EditBtn");
  DelBtn = FindComponentAs<TButton>("DelBtn");
  // The tree fills the left column: below "Styles:", left of the buttons,
  // down to the description's bottom, in the form's own scale.
  auto* label = FindComponentAs<TLabel>("StylesLbl");
  auto* newBtn = FindComponentAs<TButton>("NewBtn");
  auto* desc = FindComponentAs<TControl>("DescGrpBx");
  Tree = new TTreeViewEx(this);
  Tree->SetParent(this);
  const std::int32_t top = newBtn->Top;
  // The width leaves a gap of the label's Left less 2 before the buttons: with the label at 8 and
  // the button at 200 it is 200 - 16 + 2 = 186, so the tree ends at 194.
  Tree->SetBounds(label->Left, top, newBtn->Left - label->Left * 2 + 2, desc->Top + desc->Height - top);
  Tree->MaxHeight = Tree->Height;
  Tree->WriteTabOrder(0);
  Tree->OnSelect = [this](TObject*) { treeSelect(); };
  Tree->OnToggle = [this](TObject*) { treeToggle(); };
  Tree->OnActivate = [this](TObject*) {
    if (Buttons->ButtonsByKind[dbApply] && Work && Work->Highlighted >= 0) Buttons->ButtonsByKind[dbApply]->Click();
  };
  Tree->HyperBox->OnDragMove = [this](TObject*, std::int32_t& Cursor) { treeDragMove(Cursor); };
  Tree->HyperBox->OnDragEnd = [this](TObject*) { treeDragEnd(); };
}

void TEditStyleListForm::Setup(TStyleListWork& AWork, THotKeyEditor& AKeys) {
  Work = &AWork;
  Keys = &AKeys;
  BuildView();
  if (Tree->CanFocus()) Tree->SetFocus();
}

void TEditStyleListForm::BuildView() {
  // While Building is set, treeSelect and ViewBtnClick return at once, so setting the selection
  // and the radio buttons below can neither change Highlighted nor start a second rebuild.
  Building = true;
  const TStyleList& styles = Work->Styles();
  std::vector<std::int32_t> order;
  for (std::int32_t i = 0; i < styles.Count(); ++i) order.push_back(i);
  // Indexes are sorted, not the styles, because BasedOn and Highlighted refer to styles by
  // position. The stable sort keeps list order among names that compare equal.
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t A, std::int32_t B) {
    return LocaleCompareText(styles.GetStyle(A)->DisplayName, styles.GetStyle(B)->DisplayName) < 0;
  });
  const bool flat = flatList();
  Tree->Root->Clear();
  std::vector<bool> placed(static_cast<std::size_t>(styles.Count()), false);
  auto node = [&](std::int32_t Index) {
    auto* n = new TTreeNodeEx();
    n->Text = styles.GetStyle(Index)->DisplayName;
    n->Data = Index;
    placed[static_cast<std::size_t>(Index)] = true;
    return n;
  };
  // Adds the unplaced styles based on Index and then theirs, in sorted order. The placed check
  // also ends the recursion when bases form a circle.
  auto addChildren = [&](auto&& self, TTreeNodeEx* Parent, std::int32_t Index) -> void {
    for (std::int32_t i : order) {
      if (placed[static_cast<std::size_t>(i)] || styles.GetStyle(i)->BasedOn != Index) continue;
      TTreeNodeEx* child = Parent->Add(node(i));
      self(self, child, i);
    }
  };
  for (std::int32_t i : order) {
    if (placed[static_cast<std::size_t>(i)]) continue;
    // A base index with no style behind it makes the style a root: with A on -1, B on A and C on a
    // missing index, A and C go to the top and B under A.
    const std::int32_t base = styles.GetStyle(i)->BasedOn;
    if (!flat && styles.GetStyle(base)) continue;  // placed under its base
    TTreeNodeEx* top = Tree->Root->Add(node(i));
    if (!flat) addChildren(addChildren, top, i);
  }
  // Styles whose bases go round in a circle: each at the top, once.
  for (std::int32_t i : order)
    if (!placed[static_cast<std::size_t>(i)]) {
      // Placing one style of a circle places those derived from it too: if A is based on B and B
      // on A, and A sorts first, A goes to the top with B beneath it and B is then skipped.
      TTreeNodeEx* top = Tree->Root->Add(node(i));
      if (!flat) addChildren(addChildren, top, i);
    }
  auto setCollapsed = [&](auto&& self, TTreeNodeEx* Parent) -> void {
    for (TTreeNodeEx* n : Parent->Items) {
      // The nodes are new, so their open state comes from Expanded, by name because indexes shift
      // when styles are deleted.
      n->Collapsed = !Expanded.count(styles.GetStyle(n->Data)->Name);
      self(self, n);
    }
  };
  setCollapsed(setCollapsed, Tree->Root);
  const std::int32_t highlighted = styles.GetStyle(Work->Highlighted) ? Work->Highlighted : -1;
  Tree->Selected = highlighted;
  if (TTreeNodeEx* shown = highlighted >= 0 ? Tree->Root->FindByData(highlighted) : nullptr) {
    // Opening the path to the highlighted node changes which nodes are open, so treeToggle records
    // that for the next rebuild.
    shown->ExpandParents();
    treeToggle();
  }
  Tree->HyperBox->DragEnabled = !flat;
  Tree->Rebuild();
  Tree->Invalidate();
  TreeBtn->WriteChecked(!flat);
  ListBtn->WriteChecked(flat);
  // Must be cleared first, or treeSelect would return without updating the description and
  // buttons.
  Building = false;
  treeSelect();
}

void TEditStyleListForm::treeSelect() {
  if (Building) return;
  const TStyle* style = Work->Styles().GetStyle(Tree->Selected);
  Work->Highlighted = style ? Tree->Selected : -1;
  std::string text;
  if (style) style->GetDescription(true, text);
  DescStrLbl->SetText(text);
  EditBtn->WriteEnabled(style != nullptr);
  DelBtn->WriteEnabled(style != nullptr);
  if (TDlgButton* apply = Buttons->ButtonsByKind[dbApply]) apply->WriteEnabled(style != nullptr);
}

void TEditStyleListForm::treeToggle() {
  Expanded.clear();
  auto walk = [&](auto&& self, const TTreeNodeEx* Parent) -> void {
    for (const TTreeNodeEx* n : Parent->Items) {
      if (!n->Collapsed && !n->Items.empty()) Expanded.insert(Work->Styles().GetStyle(n->Data)->Name);
      self(self, n);
    }
  };
  walk(walk, Tree->Root);
}

bool TEditStyleListForm::CanDrop(std::int32_t Source, std::int32_t Target) const {
  return !flatList() && Work->CanReparent(Source, Target);
}

bool TEditStyleListForm::Drop(std::int32_t Source, std::int32_t Target) {
  if (!CanDrop(Source, Target)) return false;
  Work->Reparent(Source, Target);
  Work->Highlighted = Source;
  BuildView();
  return true;
}

void TEditStyleListForm::treeDragMove(std::int32_t& Cursor) {
  // The source is fixed at the first move of a drag, so a later change of the selection cannot
  // switch it; -1 means no move has been seen yet.
  if (DragSource < 0) DragSource = Tree->Selected;
  const THyperBoxHLink* over = Tree->HyperBox->HotLink;
  Cursor = over && over->Id >= 0 && CanDrop(DragSource, over->Id) ? crDrag : crNoDrop;
}

void TEditStyleListForm::treeDragEnd() {
  const std::int32_t source = DragSource < 0 ? Tree->Selected : DragSource;
  // Reset before the drop, so the next drag picks its own source. Drop tests the pair again, so
  // releasing over an unsuitable style changes nothing.
  DragSource = -1;
  const THyperBoxHLink* over = Tree->HyperBox->HotLink;
  if (over && over->Id >= 0) Drop(source, over->Id);
}

void TEditStyleListForm::ViewBtnClick(TObject*) {
  if (Building) return;
  if (ListBtn->ReadChecked()) Options.Internal.Flags |= StyleListFlatFlag;
  else Options.Internal.Flags &= ~StyleListFlatFlag;
  BuildView();
}

void TEditStyleListForm::NewBtnClick(TObject*) {
  // The style joins the list before the dialog runs, because the dialog needs its index. It is
  // last in the list, so taking it out on Cancel shifts no other index.
  const std::int32_t index = Work->AddNewStyle();
  TStyle& style = *Work->Styles().GetStyle(index);
  if (ShowEditStyleDialog(style, Work->Styles(), index, esfNew, Keys)) {
    style.Owner = &Work->Styles();
    style.ParFormat.StyleIndex = index;
    if (TStyleManager* manager = GetStyleManager()) manager->AssignBuiltInIds(Work->Styles());
    Work->Highlighted = index;
  } else {
    Work->DropNewStyle(index);
  }
  BuildView();
}

// Edits a copy, so Cancel leaves the working style as it was and records no change. An index
// without a style, such as Highlighted at -1, does nothing.
void TEditStyleListForm::modify(std::int32_t Index, std::int32_t Flags) {
  TStyle* style = Work->Styles().GetStyle(Index);
  if (!style) return;
  TStyle copy(&Work->Styles(), *style);
  if (!ShowEditStyleDialog(copy, Work->Styles(), Index, Flags, Keys)) return;
  Work->StoreModifiedStyle(Index, copy);
  BuildView();
}

void TEditStyleListForm::EditBtnClick(TObject*) { modify(Work->Highlighted, 0); }

void TEditStyleListForm::DelStyleBtnClick(TObject*) {
  if (!Work->DeleteStyle(Work->Highlighted, false)) return;
  BuildView();
}

void TEditStyleListForm::ImportBtnClick(TObject*) {
  if (!ImportStylesIntoList(*Work)) return;
  BuildView();
}

void TEditStyleListForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind == dbCancel) return TStdDlgForm::DlgButtonClick(Sender);
  std::int32_t rename = -1;
  switch (Work->Check(rename)) {
    case 1:
      // Zero keeps the dialog open. After renaming the clashing style the user must press the
      // button again, which runs Check over the list once more.
      ModalResult = 0;
      Work->Highlighted = rename;
      BuildView();
      modify(rename, esfRename);
      return;
    case 2: ModalResult = 0; return;
    default: break;
  }
  Work->Info.StyleIndex = button && button->Kind == dbApply ? Work->Highlighted : -1;
  if (!button) {  // a double click on a style: Apply
    Work->Info.StyleIndex = Work->Highlighted;
    ModalResult = 1;
  }
}

bool ShowEditStyleListDialog(TFormatStyleListInfo& Info, TStyleList& Styles) {
  TDoc* doc = Styles.Doc;
  // Editing a style can change list definitions in the document itself, outside the working copy,
  // so the levels of each list are copied here for Cancel to restore.
  auto* saved = new TList();
  for (std::int32_t i = 0; doc && doc->Lists && i < doc->Lists->Count; ++i) {
    auto* copy = new TAutoList();
    copy->AssignLevels(*doc->Lists->Get<TAutoList>(i));
    saved->Add(copy);
  }
  auto* working = new TStyleList(doc);
  working->Refs = Styles.Refs ? Styles.Refs : (doc ? &doc->Refs : nullptr);
  working->Assign(Styles);
  delete Info.NewStyles;
  Info.NewStyles = working;
  // Made only after Info.NewStyles is set, since its constructor counts the styles there.
  TStyleListWork work(Info);
  work.Highlighted = Info.StyleIndex;
  THotKeyEditor keys(HotKeyManager());
  auto* form = CreateForm<TEditStyleListForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(work, keys);
    ok = form->RunModal() == 1;
  } catch (...) {
    form->Free();
    TList::FreeWithItems(saved);
    throw;
  }
  form->Free();
  // A new style is in neither list of changes and shows only in the count. When nothing changed,
  // NewStyles goes back as null even on OK.
  const bool unchanged = Info.DeletedStyles->Count == 0 && Info.RedefinedStyles->Count == 0 &&
                         Info.NewStyles->Count() == Styles.Count();
  if (!ok || unchanged) {
    delete Info.NewStyles;
    Info.NewStyles = nullptr;
  }
  if (ok) {
    // Info.Lists takes over the saved copies, so only their holder is deleted; freeing the items
    // too would leave Info with dangling pointers.
    for (std::int32_t i = 0; i < saved->Count; ++i) Info.Lists->Add(saved->GetItem(i));
    delete saved;
    return true;
  }
  // Levels go back by position, saved copy i to list i, and the two bounds hold the loop to
  // positions that both have.
  for (std::int32_t i = 0; doc && doc->Lists && i < saved->Count && i < doc->Lists->Count; ++i)
    doc->Lists->Get<TAutoList>(i)->AssignLevels(*saved->Get<TAutoList>(i));
  TList::FreeWithItems(saved);
  // Keys taken from other owners go back to them.
  keys.Cancel();
  if (HotKeyDialogHooks().HotKeysChanged) HotKeyDialogHooks().HotKeysChanged();
  return false;
}
