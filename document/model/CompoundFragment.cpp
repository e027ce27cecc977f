/*
 * Maintains text selections made of several fragments, stored as a plain array of TFragment in the
 * TMemory buffer, and carries them through edits. Methods that resize the buffer call UpdateLast
 * afterwards, and a pointer from GetItem must not be used across a resize. Normalize restores
 * sorted, disjoint fragments, which Subtract and AdjustForReplaceText finish with. Objects are
 * recycled through a pool that TPostActions draws its Selection from; TPostActions also tracks the
 * span of edits within one paragraph.
 */
#include "document/model/CompoundFragment.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t fragSize = static_cast<std::int32_t>(sizeof(TFragment));
constexpr std::int32_t initialPoolSlots = 0x4000;

TList& pool() {
  static TList* list = [] {
    auto* l = new TList();  // lives to the end of the run with its pooled objects
    l->SetCapacity(initialPoolSlots);
    return l;
  }();
  return *list;
}

bool fragmentLess(const TFragment& x, const TFragment& y) {
  if (x.StartPos.Par != y.StartPos.Par) return x.StartPos.Par < y.StartPos.Par;
  if (x.StartPos.Offset != y.StartPos.Offset) return x.StartPos.Offset < y.StartPos.Offset;
  if (x.EndPos.Par != y.EndPos.Par) return x.EndPos.Par < y.EndPos.Par;
  return x.EndPos.Offset < y.EndPos.Offset;
}

// Positions up to the start of the replaced text stay. One inside the old text is held to the last
// new character, one behind it shifts. Replacing 5 characters at 10 by 2 moves offset 13 to 11 and
// offset 15 to 12.
void adjustOffsetForReplaceText(TTextPos& p, const TTextPos& pos, std::int32_t oldLength, std::int32_t newLength) {
  if (p.Par != pos.Par || p.Offset <= pos.Offset) return;
  if (p.Offset < pos.Offset + oldLength) {
    p.Offset = std::min(p.Offset, pos.Offset + std::max(newLength - 1, 0));
  } else {
    p.Offset += newLength - oldLength;
  }
}

void adjustForDeletion(TTextPos& p, const TFragment& d) {
  if (PosInFragment(p, d)) {
    p.Par = d.StartPos.Par;
    p.Offset = d.StartPos.Offset;
  } else if (CompareTextPos(p, d.EndPos) >= 0) {
    // The offset is corrected while Par still names the old paragraph. Deleting (2,5)-(4,3) takes
    // (4,10) to offset 10 + 5 - 3 = 12 in paragraph 4 + 2 - 4 = 2; positions in later paragraphs
    // change only Par.
    if (p.Par == d.EndPos.Par) p.Offset += d.StartPos.Offset - d.EndPos.Offset;
    p.Par += d.StartPos.Par - d.EndPos.Par;
  }
}

void adjustForInsertion(TTextPos& p, const TFragment& ins, bool isStart) {
  int c = CompareTextPos(p, ins.StartPos);
  // At the insertion point itself a start stays and an end moves, so the fragment takes in text
  // inserted at either of its edges.
  if (isStart ? c <= 0 : c < 0) return;
  if (p.Par == ins.StartPos.Par) {
    p.Par = ins.EndPos.Par;
    p.Offset += ins.EndPos.Offset - ins.StartPos.Offset;
  } else {
    p.Par += ins.EndPos.Par - ins.StartPos.Par;
  }
}

}  // namespace

TCompoundFragment::TCompoundFragment() {
  SetSize(fragSize);
  std::memset(Data, 0, fragSize);
  UpdateLast();
}

void TCompoundFragment::Assign(const TCompoundFragment& Source) {
  TMemory::Assign(Source);
  ColumnBlock = Source.ColumnBlock;
  UpdateLast();
}

// Unlike the overload for TCompoundFragment, this leaves ColumnBlock as it was.
void TCompoundFragment::Assign(const TMemory& Source) {
  TMemory::Assign(Source);
  UpdateLast();
}

void TCompoundFragment::Fit() {
  if (Size <= 0 || Size == Capacity) return;
  // The size is saved before Detach, since Attach needs it after the block has left this object.
  const std::int32_t size = Size;
  void* block = Detach();
  // Shrinking keeps the block where it is; should it fail, the block stays as it was.
  void* fitted = std::realloc(block, static_cast<std::size_t>(size));
  TMemory::Attach(fitted ? fitted : block, size);
  UpdateLast();
}

void TCompoundFragment::SetCount(std::int32_t N) {
  SetSize(N * fragSize);
  UpdateLast();
}

void TCompoundFragment::Clear() {
  SetSize(fragSize);
  std::memset(Data, 0, fragSize);
  ColumnBlock = 0;
  UpdateLast();
}

void TCompoundFragment::SetFragment(std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar,
                                    std::int32_t EndOffset) {
  Clear();
  MakeFragment(StartPar, StartOffset, EndPar, EndOffset, *GetItem(0));
}

// The first start and last end are the bounds only while the fragments are sorted, and at least
// one must exist. Both are read before writing, so Fragment may be an item of this list.
void TCompoundFragment::GetBounds(TFragment& Fragment) const {
  TTextPos start = GetItem(0)->StartPos;
  TTextPos end = GetItem(GetCount() - 1)->EndPos;
  Fragment.StartPos = start;
  Fragment.EndPos = end;
}

// Fragment must lie within a single item; being covered by two adjoining items is not enough. With
// several matches the highest index is returned.
std::int32_t TCompoundFragment::IndexOfContaining(const TFragment& Fragment) const {
  for (std::int32_t i = GetCount() - 1; i >= 0; --i) {
    const TFragment* f = GetItem(i);
    if (CompareTextPos(f->StartPos, Fragment.StartPos) <= 0 && CompareTextPos(f->EndPos, Fragment.EndPos) >= 0)
      return i;
  }
  return -1;
}

bool TCompoundFragment::ContainsAll(const TCompoundFragment& Other) const {
  for (std::int32_t i = 0; i < Other.GetCount(); ++i) {
    if (IndexOfContaining(*Other.GetItem(i)) < 0) return false;
  }
  return true;
}

// Compares item by item, so the same fragments in another order are unequal; ColumnBlock is not
// compared.
bool TCompoundFragment::Equals(const TCompoundFragment& Other) const {
  if (GetCount() != Other.GetCount()) return false;
  for (std::int32_t i = 0; i < GetCount(); ++i) {
    if (!FragmentsEqual(*GetItem(i), *Other.GetItem(i))) return false;
  }
  return true;
}

void TCompoundFragment::AddFragments(const TCompoundFragment& Other) {
  // Appending may move the buffer that is being read, so adding a list to itself goes through a
  // copy.
  if (&Other == this) {
    TMemory copy;
    copy.Assign(*this);
    Append(copy.Data, copy.Size);
  } else {
    Append(Other.Data, Other.Size);
  }
  UpdateLast();
}

void TCompoundFragment::Insert(std::int32_t Index, const TFragment& Fragment) {
  TFragment copy = Fragment;  // Fragment may live in this buffer
  TMemory::Insert(&copy, Index * fragSize, fragSize);
  UpdateLast();
}

void TCompoundFragment::Delete(std::int32_t Index) {
  TMemory::Delete(Index * fragSize, fragSize);
  UpdateLast();
}

void TCompoundFragment::Normalize() {
  std::int32_t n = GetCount();
  if (n == 0) {
    Clear();
    return;
  }
  TFragment* items = GetItem(0);
  // Sorting by start lets the merge compare each fragment with the last kept one only.
  std::sort(items, items + n, fragmentLess);
  // One pass merges each fragment into the one before it when they touch or
  // overlap, a second drops the empty ones (all but one when all are empty).
  std::int32_t kept = 0;
  for (std::int32_t i = 1; i < n; ++i) {
    TFragment& cur = items[kept];
    const TFragment& next = items[i];
    if (CompareTextPos(next.StartPos, cur.EndPos) <= 0) {
      // Touching counts as overlap: (0,2)-(0,5) and (0,5)-(0,9) become (0,2)-(0,9). A fragment
      // lying wholly inside the kept one must not shorten it.
      if (CompareTextPos(next.EndPos, cur.EndPos) > 0) cur.EndPos = next.EndPos;
    } else {
      items[++kept] = next;
    }
  }
  n = kept + 1;
  std::int32_t filled = 0;
  for (std::int32_t i = 0; i < n; ++i)
    if (!IsFragmentEmpty(items[i])) items[filled++] = items[i];
  // When all are empty nothing was moved, so the first item remains as the single empty fragment.
  SetCount(filled > 0 ? filled : 1);
}

void TCompoundFragment::Subtract(const TCompoundFragment& Other) {
  // The copy keeps the subtracted fragments stable even when Other is this list.
  std::vector<TFragment> others(Other.GetItem(0), Other.GetItem(0) + Other.GetCount());
  for (auto o = others.rbegin(); o != others.rend(); ++o) {
    for (std::int32_t i = GetCount() - 1; i >= 0; --i) {
      TFragment inter;
      if (!IntersectFragments(&inter, *GetItem(i), *o)) continue;
      TFragment* s = GetItem(i);
      // A fragment covered completely also comes here and becomes empty; the final Normalize drops
      // it.
      if (TextPosEqual(inter.StartPos, s->StartPos)) {
        s->StartPos = inter.EndPos;
      } else if (TextPosEqual(inter.EndPos, s->EndPos)) {
        s->EndPos = inter.StartPos;
      } else {
        // A cut in the middle leaves two parts: offsets 0-10 less 3-5 give 0-3 and 5-10. The right
        // part is appended beyond the downward loop, which is fine because it starts after the
        // current cut; later cuts do visit it.
        TFragment piece{inter.EndPos, s->EndPos};
        s->EndPos = inter.StartPos;
        Append(&piece, fragSize);  // may move the buffer; s is not used again
        UpdateLast();
      }
    }
  }
  Normalize();
}

void TCompoundFragment::AdjustForReplaceText(const TTextPos& Pos, std::int32_t OldLength, std::int32_t NewLength) {
  if (OldLength == NewLength) return;
  // Pos may refer to a fragment in this buffer, which the loop changes.
  TTextPos pos = Pos;
  for (std::int32_t i = 0; i < GetCount(); ++i) {
    TFragment* f = GetItem(i);
    adjustOffsetForReplaceText(f->StartPos, pos, OldLength, NewLength);
    adjustOffsetForReplaceText(f->EndPos, pos, OldLength, NewLength);
  }
  Normalize();
}

// Deletion comes first, so Inserted is taken in positions valid after it. A fragment inside the
// deleted text collapses to its start, then grows over the new text if that begins there.
// Normalize is not called, so the count and indexes stay the same.
void TCompoundFragment::AdjustForReplace(const TFragment& Deleted, const TFragment& Inserted) {
  if (FragmentsEqual(Deleted, Inserted)) return;
  const TFragment d = Deleted, ins = Inserted;
  for (std::int32_t i = GetCount() - 1; i >= 0; --i) {
    TFragment* f = GetItem(i);
    adjustForDeletion(f->StartPos, d);
    adjustForDeletion(f->EndPos, d);
    adjustForInsertion(f->StartPos, ins, true);
    adjustForInsertion(f->EndPos, ins, false);
  }
}

TCompoundFragment* AllocCompoundFragment() {
  TList& p = pool();
  if (p.Count == 0) return new TCompoundFragment();
  auto* f = static_cast<TCompoundFragment*>(p.Items[p.Count - 1]);
  --p.Count;
  // Pooled objects keep their old contents until they are handed out again, so clearing happens
  // here.
  f->Clear();
  return f;
}

// Ownership passes to the pool: the caller must not use the pointer again or release it twice, as
// two later allocations would then share one object.
void ReleaseCompoundFragment(TCompoundFragment* Fragment) {
  if (!Fragment) return;
  TList& p = pool();
  if (p.Count == p.Capacity) p.SetCapacity(p.Capacity * 2);
  p.Items[p.Count++] = Fragment;
}

std::int32_t CompoundFragmentPoolCount() { return pool().Count; }
std::int32_t CompoundFragmentPoolSlots() { return pool().Capacity; }

TPostActions::TPostActions() {
  // Selection must exist before Reset, which clears it.
  Selection = AllocCompoundFragment();
  Reset();
}

TPostActions::~TPostActions() { ReleaseCompoundFragment(Selection); }

void TPostActions::Reset() {
  FirstChangedPage = NoPage;
  RepaintRange = ZeroFragment;
  Selection->Clear();
  AnchorX = NoPage;
  ClearEdits();
}

void TPostActions::NoteTextEdit(const void* Par, std::int32_t At, std::int32_t Removed, std::int32_t Inserted) {
  if (EditsSpread) return;
  if (!EditedPar) {
    EditedPar = Par;
    EditedFrom = At;
    EditedTo = At + Inserted;
    return;
  }
  // Paragraphs are told apart by address only. Once a second one is edited no span is kept, and
  // later calls return at the top.
  if (EditedPar != Par) {
    EditsSpread = true;
    return;
  }
  // The span so far in offsets after this edit, grown to hold it.
  const std::int32_t delta = Inserted - Removed;
  // Maps an old span edge past this edit: unchanged up to At, shifted behind the removed text, and
  // set to Inside within it. With a span of 5-8, replacing 4 characters at 2 by 1 gives From 2 and
  // To 8 - 3 = 5.
  auto moved = [&](std::int32_t Offset, std::int32_t Inside) {
    if (Offset <= At) return Offset;
    if (Offset >= At + Removed) return Offset + delta;
    return Inside;
  };
  EditedFrom = std::min(moved(EditedFrom, At), At);
  EditedTo = std::max(moved(EditedTo, At + Inserted), At + Inserted);
}

bool TPostActions::EditedSpan(const void* Par, std::int32_t& From, std::int32_t& To) const {
  // On false, From and To are left as the caller had them.
  if (EditsSpread || !EditedPar || EditedPar != Par) return false;
  From = EditedFrom;
  To = EditedTo;
  return true;
}
