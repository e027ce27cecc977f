// What the document map does to the document: the commands on the selected
// headings (delete with or without their body text, convert to body text,
// select, promote and demote) and the two drags, vertical to move heading
// blocks and sideways to change levels. Each change is one undoable
// operation; one that changes nothing leaves no undo entry.
#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>

#include "core/settings/Options.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "operations/Deletion.h"
#include "operations/DocumentSettings.h"
#include "operations/Insertion.h"
#include "operations/LocationPreview.h"
#include "platform/window/WinUser.h"
#include "ui/framework/controls/Drag.h"
#include "ui/framework/controls/HintWindow.h"
#include "ui/framework/controls/ScrollBarEx.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/DocMapGeometry.h"
#include "ui/panels/DocMapUnit.h"
#include "ui/panels/PanelCommon.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

constexpr std::int32_t cursorMoveDrag = 8, cursorLevelDrag = 41;

// The built-in heading number (1-9) of a paragraph's style, 0 for none.
std::int32_t headingNumber(const TDoc& Doc, const TPar& P) {
  const TStyle* style = Doc.Styles ? Doc.Styles->GetStyle(P.ParFormat().StyleIndex) : nullptr;
  return style && style->IsHeading() ? style->BuiltInId : 0;
}

// Whether paragraph Par ends the body text of a heading: a built-in heading
// of a shown level or any paragraph of a shown outline level.
bool endsBody(const TDoc& Doc, std::int32_t Par) {
  const TPar& p = *Doc.GetPar(Par);
  const std::int32_t heading = headingNumber(Doc, p);
  return (heading > 0 && heading - 1 <= DocMapShownLevels()) || DocMapOutlineLevel(p) <= DocMapShownLevels();
}

// A move block ends at any built-in heading as well.
bool endsBlock(const TDoc& Doc, std::int32_t Par) {
  const TPar& p = *Doc.GetPar(Par);
  return headingNumber(Doc, p) > 0 || DocMapOutlineLevel(p) <= DocMapShownLevels();
}

std::int32_t mainLastPar(const TDoc& Doc) { return std::min(Doc.GetStoryLastPar(StoryMain), Doc.GetParCount() - 1); }

// Runs Steps as one operation that keeps the caret and the selection.
bool keepingCaret(TDoc& Doc, std::uint8_t UndoName, const std::function<void()>& Steps) {
  const TTextPos caret = Doc.Caret;
  TCompoundFragment* selection = AllocCompoundFragment();
  selection->Assign(*Doc.Selection);
  bool committed = false;
  TDoc::BeginBusy(&Doc);
  try {
    committed = RunAsOperation(Doc, UndoName, [&] {
      Steps();
      TPostActions& post = Doc.GetPostActions();
      post.CaretPos = caret;
      post.Selection->Assign(*selection);
    });
  } catch (...) {
    TDoc::EndBusy();
    ReleaseCompoundFragment(selection);
    throw;
  }
  TDoc::EndBusy();
  ReleaseCompoundFragment(selection);
  return committed;
}

TTextPos posAt(std::int32_t Par, std::int32_t Offset) {
  TTextPos p;
  p.Par = Par;
  p.Offset = Offset;
  return p;
}

}  // namespace

std::vector<std::int32_t> TDocMap::GetSelectedItems() {
  std::vector<std::int32_t> out;
  if (!Items) return out;
  for (std::int32_t i = 0; i < Items->Count(); ++i) {
    const TDocMapItem& it = (*Items)[i];
    if (!it.Selected) continue;
    out.push_back(i);
    if (!it.Collapsed) continue;
    while (i + 1 < Items->Count() && (*Items)[i + 1].Level > it.Level) out.push_back(++i);
  }
  return out;
}

TCompoundFragment* TDocMap::HeadingFragments(bool WithBody) {
  TCompoundFragment* out = AllocCompoundFragment();
  out->SetCount(0);
  TDoc* doc = GetActiveDoc();
  if (!doc || !Items) return out;
  const std::int32_t last = mainLastPar(*doc);
  const auto add = [&](std::int32_t Par) {
    TFragment f;
    MakeFragment(Par, 0, Par, doc->GetPar(Par)->GetLength(), f);
    out->Insert(out->GetCount(), f);
  };
  for (std::int32_t i : GetSelectedItems()) {
    const std::int32_t par = (*Items)[i].ParIndex;
    if (par < 0 || par > last) continue;
    add(par);
    if (!WithBody) continue;
    for (std::int32_t p = par + 1; p <= last && !endsBody(*doc, p); ++p) add(p);
  }
  if (out->GetCount() == 0) out->Clear();
  else JoinTouchingFragments(*doc, *out);
  return out;
}

void TDocMap::DeleteHeadings(bool WithBody) {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  TCompoundFragment* fragments = HeadingFragments(WithBody);
  std::uint16_t flags = dfMayTakeFinalMark;
  try {
    if (!fragments->IsEmpty()) doc->PerformOperation(okDeleteText, {fragments, nullptr, nullptr, &flags});
  } catch (...) {
    ReleaseCompoundFragment(fragments);
    throw;
  }
  ReleaseCompoundFragment(fragments);
  invalidateUI();
}

void TDocMap::ConvertToBodyText() {
  TDoc* doc = GetActiveDoc();
  if (!doc || !Items) return;
  std::vector<std::int32_t> items = GetSelectedItems();
  std::vector<std::int32_t> pars;
  for (std::int32_t i : items) pars.push_back((*Items)[i].ParIndex);
  TDoc::BeginBusy(doc);
  try {
    RunAsOperation(*doc, unFormatParagraph, [&] {
      for (auto p = pars.rbegin(); p != pars.rend(); ++p) SetOutlineLevel(*doc, *p, *p, 9);
    });
  } catch (...) {
    TDoc::EndBusy();
    throw;
  }
  TDoc::EndBusy();
  invalidateUI();
}

void TDocMap::SelectHeadings(bool WithBody) {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  TCompoundFragment* fragments = HeadingFragments(WithBody);
  if (!fragments->IsEmpty()) {
    doc->Selection->Assign(*fragments);
    UpdateCurrentFormat(*doc);
    invalidateUI();
    RepaintDocument(*doc);
    CaretToSelectionStart(*doc);
  }
  ReleaseCompoundFragment(fragments);
}

bool TDocMap::CanShiftLevels(std::int32_t Delta) {
  if (!Items) return false;
  // During a level-drag the rows show the drag's levels: the test that
  // the interface update runs meanwhile leaves them alone.
  const bool keep = Dragging && DragKind == 1;
  const std::vector<std::int32_t> items = GetSelectedItems();
  for (auto i = items.rbegin(); i != items.rend(); ++i) {
    TDocMapItem& it = (*Items)[*i];
    const std::int32_t level = it.Level + Delta;
    if (!keep) it.NewLevel = level;
    if (level < 0 || level > DocMapShownLevels()) return false;
  }
  return true;
}

void TDocMap::ApplyLevels() {
  TDoc* doc = GetActiveDoc();
  if (!doc || !Items) return;
  std::vector<std::pair<std::int32_t, std::int32_t>> changes;
  for (std::int32_t i : GetSelectedItems()) changes.emplace_back((*Items)[i].ParIndex, (*Items)[i].NewLevel);
  keepingCaret(*doc, unFormatParagraph, [&] {
    for (const auto& [par, level] : changes) SetOutlineLevel(*doc, par, par, level);
  });
  invalidateUI();
}

void TDocMap::ShowLevelHint(std::int32_t X, std::int32_t Y, const std::u16string& Text) {
  if (LevelHintWindow) {
    if (LevelHintWindow->HandleAllocated()) ShowWindow(LevelHintWindow->Handle, SW_HIDE);
    if (HandleAllocated()) UpdateWindow(Handle);
  } else {
    LevelHintWindow = new THintWindow(nullptr);
    LevelHintWindow->SetColor(clInfoBk);
  }
  std::u16string text = Text;
  RECT r = LevelHintWindow->CalcHintRect(GetSystemMetrics(SM_CXSCREEN), text);
  OffsetRect(&r, X, Y);
  LevelHintWindow->ActivateHint(r, text);
}

// ---- the drags -----------------------------------------------------------------

void TDocMap::DragStart(std::int32_t X, std::int32_t Y, std::int32_t& Cursor) {
  if (!Items) return;
  const std::int32_t row = RowAt(PressY);
  const auto rows = static_cast<std::int32_t>(Rows.size());
  if (row < 0 || row >= rows) return;
  const std::int32_t threshold = DragThreshold();
  const std::int32_t dx = std::abs(PressX - X), dy = std::abs(PressY - Y);
  if (std::max(dx, dy) >= threshold / 2 && !(*Items)[Rows[static_cast<std::size_t>(row)]].Selected)
    Click(X, PressY, false, 0);
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  if (dy >= threshold && rows >= 2) {
    if (LocationPreviewState(*doc) != 0) KeepPreviewLocation(*doc, false);
    Dragging = true;
    DragKind = 0;
    DropRow = DocMapNone;
    Cursor = cursorMoveDrag;
  } else if (dx >= threshold && DocMapShownLevels() > 0) {
    levelDragStart(X, Y);
    Cursor = cursorLevelDrag;
  }
}

void TDocMap::levelDragStart(std::int32_t, std::int32_t Y) {
  TDoc* doc = GetActiveDoc();
  if (doc && LocationPreviewState(*doc) != 0) KeepPreviewLocation(*doc, false);
  Dragging = true;
  DragKind = 1;
  LevelOffset = DocMapNone;
  const std::vector<std::int32_t> items = GetSelectedItems();
  std::int32_t smallest = 8, room = 8, low = 9, high = -1;
  for (std::int32_t i : items) {
    const std::int32_t level = (*Items)[i].Level;
    smallest = std::min(smallest, level);
    room = std::min(room, level <= DocMapShownLevels() ? DocMapShownLevels() - level : 8 - level);
    if (std::find(Rows.begin(), Rows.end(), i) != Rows.end()) {
      low = std::min(low, level);
      high = std::max(high, level);
    }
  }
  if (items.empty()) smallest = room = 0;
  SingleLevelDrag = high >= 0 && low == high;
  for (TDocMapItem& it : Items->Items) it.NewLevel = it.Level;
  const std::int32_t indent = DocMapGeometry().LevelIndent;
  const POINT at = HandleAllocated() ? ClientToScreenPoint(POINT{PressX, Y}) : POINT{PressX, Y};
  RECT band{at.x - smallest * indent, at.y, at.x - smallest * indent + (smallest + room) * indent + 1, at.y + 1};
  if (band.right <= band.left) band.right = band.left + 1;
  ClipCursor(&band);
}

void TDocMap::DragMove(std::int32_t X, std::int32_t Y) {
  if (!Items) return;
  const TDocMapGeometry& g = DocMapGeometry();
  LastDragY = Y;
  if (DragKind == 1) {
    const std::int32_t indent = g.LevelIndent;
    const std::int32_t travel = std::abs(X - PressX);
    std::int32_t d = (travel / indent + (travel % indent >= (indent + 1) / 2 ? 1 : 0)) * indent;
    if (X < PressX) d = -d;
    // The pointer is confined to the allowed levels; a pointer that is not
    // (a synthetic move) is held to them the same way.
    const std::vector<std::int32_t> items = GetSelectedItems();
    std::int32_t smallest = 8, room = 8;
    for (std::int32_t i : items) {
      const std::int32_t level = (*Items)[i].Level;
      smallest = std::min(smallest, level);
      room = std::min(room, level <= DocMapShownLevels() ? DocMapShownLevels() - level : 8 - level);
    }
    if (items.empty()) smallest = room = 0;
    d = std::clamp(d, -smallest * indent, room * indent);
    if (d == LevelOffset) return;
    LevelOffset = d;
    for (TDocMapItem& it : Items->Items) it.NewLevel = it.Level;
    for (std::int32_t i : items) (*Items)[i].NewLevel = (*Items)[i].Level + d / indent;
    if (SingleLevelDrag && !items.empty()) {
      const std::int32_t level = (*Items)[items.back()].NewLevel;
      char text[32];
      std::snprintf(text, sizeof text, "Level %d", level + 1);
      const std::int32_t row = RowAt(PressY);
      const std::int32_t bottom = (row - Items->TopRow + 1) * RowHeight + g.TopMargin + 3;
      const std::int32_t x = ItemX(level) - (HBarShown ? Items->HScroll : 0);
      POINT at = HandleAllocated() ? ClientToScreenPoint(POINT{x, bottom}) : POINT{x, bottom};
      std::u16string wide;
      for (const char* p = text; *p; ++p) wide += static_cast<char16_t>(*p);
      ShowLevelHint(std::max<std::int32_t>(0, at.x), at.y, wide);
    }
    Invalidate();
    return;
  }
  const std::int32_t H = GetClientHeight();
  const std::int32_t hb = HBarShown ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  if (Y < 0 || Y > H - hb) {
    if (!AutoScrolling && VBarShown && HandleAllocated()) {
      SetTimer(Handle, DocMapAutoScrollTimer, DocMapAutoScrollMs, nullptr);
      AutoScrolling = true;
    }
    return;
  }
  if (AutoScrolling) {
    if (HandleAllocated()) KillTimer(Handle, DocMapAutoScrollTimer);
    AutoScrolling = false;
  }
  const double exact = static_cast<double>(Y - g.TopMargin) / std::max(1, RowHeight);
  const auto rows = static_cast<std::int32_t>(Rows.size());
  const std::int32_t r = std::clamp(static_cast<std::int32_t>(std::nearbyint(exact)) + Items->TopRow, 0, rows);
  if (r != DropRow) {
    DropRow = r;
    Invalidate();
  }
}

void TDocMap::AutoScroll() {
  if (!Items) return;
  VScrollBar->SetPosition(VScrollBar->Position + (LastDragY < 0 ? -1 : 1));
}

void TDocMap::CancelDrag() {
  if (Dragging && DragKind == 1) ClipCursor(nullptr);
  const bool target = Dragging && ((DragKind == 0 && DropRow != DocMapNone) || (DragKind == 1 && LevelOffset != DocMapNone));
  Dragging = false;
  if (target && !NoPaint) Invalidate();
  if (AutoScrolling && HandleAllocated()) KillTimer(Handle, DocMapAutoScrollTimer);
  AutoScrolling = false;
  if (LevelHintWindow && LevelHintWindow->HandleAllocated()) ShowWindow(LevelHintWindow->Handle, SW_HIDE);
}

void TDocMap::ComputeBlocks(const std::vector<std::int32_t>& Selected) {
  TDoc* doc = GetActiveDoc();
  if (!doc || !Items) return;
  const std::int32_t last = mainLastPar(*doc);
  for (std::int32_t i : Selected) {
    TDocMapItem& it = (*Items)[i];
    it.BlockStart = it.ParIndex;
    it.BlockCount = 1;
    while (it.BlockStart + it.BlockCount <= last && !endsBlock(*doc, it.BlockStart + it.BlockCount)) ++it.BlockCount;
  }
}

bool TDocMap::Drop() {
  TDoc* doc = GetActiveDoc();
  if (!doc || !Items) return false;
  const bool committed = DragKind == 1 ? levelDrop(*doc) : moveDrop(*doc);
  invalidateUI();
  return committed;
}

bool TDocMap::levelDrop(TDoc& Doc) {
  const std::int32_t current = Items->Current;
  if (current < 0 || current >= Items->Count() || (*Items)[current].NewLevel == (*Items)[current].Level) return false;
  std::vector<std::pair<std::int32_t, std::int32_t>> changes;
  for (std::int32_t i : GetSelectedItems()) changes.emplace_back((*Items)[i].ParIndex, (*Items)[i].NewLevel);
  return keepingCaret(Doc, unDragDrop, [&] {
    for (const auto& [par, level] : changes) SetOutlineLevel(Doc, par, par, level);
  });
}

bool TDocMap::moveDrop(TDoc& Doc) {
  const std::vector<std::int32_t> selected = GetSelectedItems();
  if (selected.empty()) return false;
  ComputeBlocks(selected);
  std::vector<std::pair<std::int32_t, std::int32_t>> blocks;
  for (std::int32_t i : selected) blocks.emplace_back((*Items)[i].BlockStart, (*Items)[i].BlockCount);
  const auto rows = static_cast<std::int32_t>(Rows.size());
  const std::int32_t mainCount = mainLastPar(Doc) + 1;
  const std::int32_t dropPar = DropRow >= rows ? mainCount : (*Items)[Rows[static_cast<std::size_t>(DropRow)]].ParIndex;
  // The blocks in turn to the drop point: Move(first, count, before) for
  // each block that moves; the place of the first moved run afterwards (-1: none moved).
  const auto plan = [&](const std::function<void(std::int32_t, std::int32_t, std::int32_t)>& Move) {
    std::vector<std::pair<std::int32_t, std::int32_t>> b = blocks;
    std::int32_t drop = dropPar, firstAt = -1;
    for (std::size_t k = 0; k < b.size(); ++k) {
      const auto [s, c] = b[k];
      if (drop >= s && drop <= s + c) {
        drop = s + c;
        continue;
      }
      Move(s, c, drop);
      const bool fromBelow = drop < s;
      if (firstAt < 0) firstAt = fromBelow ? drop : drop - c;
      for (std::size_t j = k + 1; j < b.size(); ++j) {
        std::int32_t& q = b[j].first;
        if (fromBelow && q >= drop && q < s) q += c;
        else if (!fromBelow && q >= s + c && q < drop) q -= c;
      }
      if (fromBelow) drop += c;
    }
    return firstAt;
  };
  // Moves that put every paragraph back where it was (a collapsed branch
  // dropped right after itself) change nothing.
  std::vector<std::int32_t> order(static_cast<std::size_t>(mainCount));
  for (std::int32_t i = 0; i < mainCount; ++i) order[static_cast<std::size_t>(i)] = i;
  const std::int32_t firstAt = plan([&](std::int32_t S, std::int32_t C, std::int32_t To) {
    const auto at = [&](std::int32_t I) { return order.begin() + I; };
    if (To < S) std::rotate(at(To), at(S), at(S + C));
    else std::rotate(at(S), at(S + C), at(To));
  });
  bool moved = false;
  for (std::int32_t i = 0; i < mainCount && !moved; ++i) moved = order[static_cast<std::size_t>(i)] != i;
  if (firstAt < 0 || !moved) return false;
  TDoc::BeginBusy(&Doc);
  bool committed = false;
  try {
    committed = RunAsOperation(Doc, unDragDrop, [&] {
      plan([&](std::int32_t S, std::int32_t C, std::int32_t To) { AddMoveParagraphsStep(Doc, S, S + C - 1, true, To); });
      TPar* first = Doc.GetPar(firstAt);
      // The main text ends with an empty paragraph after a section break.
      const std::int32_t last = mainLastPar(Doc);
      if (Doc.GetPar(last)->GetSectionBreak()) {
        SetEditCaret(Doc, posAt(last, 0));
        TMemory mark;
        mark.AppendString("\r");
        Doc.PushFlag(mfNoInputLanguage);
        try {
          InsertPlainText(Doc, mark, posAt(last, 0), 0);
        } catch (...) {
          Doc.PopFlag();
          throw;
        }
        Doc.PopFlag();
        AddMoveParagraphsStep(Doc, last + 1, last + 1, true, last);
      }
      TPostActions& post = Doc.GetPostActions();
      post.CaretPos = posAt(first->Index, 0);
      post.Selection->Clear();
      Doc.Caret = post.CaretPos;
      Doc.Selection->Clear();
    });
  } catch (...) {
    TDoc::EndBusy();
    throw;
  }
  TDoc::EndBusy();
  return committed;
}
