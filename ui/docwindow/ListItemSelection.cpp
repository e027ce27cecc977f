// Clicks on list labels select list items: the clicked item, every item of
// its level in the same list, or every item of the list; a Ctrl-click adds an
// item to the selected ones or takes it away. The items are selected as whole
// paragraphs and the labels are drawn selected (the document's label
// selection mode) while that selection stands.
#include <algorithm>
#include <vector>

#include "document/model/AutoList.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/layout/Layout.h"
#include "ui/docwindow/DocForm.h"

void TDocForm::SelectListItems(const TTextPos& Pos, std::int32_t Mode, std::int32_t TogglePar) {
  TDoc& d = *Doc;
  d.PushFlag(mfKeepLabelSelection);
  const bool wasListMode = d.Flag(mfLabelSelection);
  std::vector<std::int32_t> pars;
  if (!d.Selection->IsEmpty() && (TogglePar != HitNone || !wasListMode)) {
    for (std::int32_t i = 0; i < d.Selection->GetCount(); ++i) {
      const TFragment& f = *d.Selection->GetItem(i);
      for (std::int32_t p = f.StartPos.Par; p <= f.EndPos.Par; ++p)
        if (d.GetPar(p)->GetList()) pars.push_back(p);
    }
  }
  PlaceCaretKeepSelection(Pos);
  TAutoList* list = d.GetPar(Pos.Par)->GetList();
  if (TogglePar != HitNone) {
    const auto at = std::find(pars.begin(), pars.end(), TogglePar);
    if (at != pars.end()) pars.erase(at);
    else if (d.GetPar(TogglePar)->GetList()) pars.push_back(TogglePar);
  } else if (Mode != 1 && list) {
    // The items of the same list in the same story: of the same level, or of any level.
    const std::int32_t level = d.GetPar(Pos.Par)->ParFormat().ListLevel;
    TFragment story;
    GetCaretStoryRange(d, story);
    for (std::int32_t p = story.StartPos.Par; p <= story.EndPos.Par; ++p) {
      const TPar* par = d.GetPar(p);
      if (par->GetList() == list && (par->ParFormat().ListLevel == level || list->SingleLevel || Mode == 3))
        pars.push_back(p);
    }
  } else if (Mode == 1 && list && (wasListMode || pars.empty())) {
    pars.push_back(Pos.Par);
  }
  std::sort(pars.begin(), pars.end());
  pars.erase(std::unique(pars.begin(), pars.end()), pars.end());
  if (pars.empty()) {
    CollapseSelection(d, 0);
    d.SetFlag(mfLabelSelection, false);
  } else {
    TCompoundFragment* items = AllocCompoundFragment();
    for (std::size_t i = 0; i < pars.size(); ++i) {
      const std::int32_t p = pars[i];
      const TFragment f{TTextPos{p, 0, 0, 0}, TTextPos{p, d.GetPar(p)->GetLength(), 0, 0}};
      if (i == 0) items->SetFragment(p, 0, p, f.EndPos.Offset);
      else items->Insert(items->GetCount(), f);
    }
    JoinTouchingFragments(d, *items);
    items->Normalize();
    TCompoundFragment* old = d.Selection;
    d.Selection = items;
    RepaintFragments(d, *old);
    ReleaseCompoundFragment(old);
    d.SetFlag(mfLabelSelection, true);
  }
  UpdateCurrentFormat(d);
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
  RepaintFragments(d, *d.Selection);
  d.PopFlag();
}
