// The document's field index and the field-mark primitives.
//
// The index is the field list (every field by the position of its start
// mark), each field's range and enclosing fields, the bookmark names in
// document order and sorted, and the locked fields. It is rebuilt lazily:
// every mark step sets mfFieldIndexStale and every lookup calls
// UpdateFieldIndex first. A rescan with bounds (FieldIndexFrom..FieldIndexTo)
// refreshes positions in those paragraphs only, for edits that moved no mark
// across paragraphs.
//
// The marks themselves change only through TInsDelFieldOperation steps, so
// every change is undone exactly. LiftFieldMarks and RestoreFieldMarks are the
// bracket around edits of the text: marks the edit would carry off or
// misplace leave the text before it and come back after it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/utils/Locale.h"
#include "document/history/StructSteps.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"

namespace {

bool isIndexEntry(const TField* f) { return f->Kind == FieldKindCode && f->FieldType == ftIndexEntry; }

// Fields that travel with an insertion point only on request (bookmarks and index entries).
bool isBookmarkLike(const TField* f) { return f->Kind == FieldKindBookmark || isIndexEntry(f); }

bool atPos(std::int32_t Par, std::int32_t Offset, const TTextPos& Pos) {
  return Par == Pos.Par && Offset == Pos.Offset;
}

// Whether a field's range meets a fragment. An empty field (an index entry)
// meets a fragment that holds its position.
bool fieldMeets(const TFragment& Field, const TFragment& Fragment) {
  if (TextPosEqual(Field.StartPos, Field.EndPos)) {
    if (IsFragmentEmpty(Fragment)) return TextPosEqual(Field.StartPos, Fragment.StartPos);
    return PosInFragment(Field.StartPos, Fragment);
  }
  return IntersectFragments(nullptr, Field, Fragment);
}

// Whether paragraph Par begins with the start mark of the field of this id
// (among the records before its first character).
bool startsParagraph(const TPar& Par, std::int32_t Id) {
  for (TContentCursor k(Par.Content); k.AtRecord() && !k.IsCharRecord(); k.Next())
    if (k.Code() == ccFieldStart && k.Value() == Id) return true;
  return false;
}

}  // namespace

// ---- The index ----------------------------------------------------------------------------

void TDoc::UpdateFieldIndex() {
  if (!Flag(mfFieldIndexStale)) return;
  const bool full = FieldIndexFrom == NoIndex;
  const std::int32_t last = GetParCount() - 1;
  std::int32_t first = 0, upto = last;
  if (!full) {
    first = std::max(FieldIndexFrom, 0);
    upto = FieldIndexTo == 0x7FFFFFFF ? last : std::min(FieldIndexTo, last);
  }
  // Without fields there is nothing to find (and a long document need not be walked).
  if (full && Fields->Count == 0 && BookmarkNames.Count == 0 && LockedRanges->Count == 0) {
    SortedBookmarkNames.Clear();
    if (!LockedFieldRanges->IsEmpty()) LockedFieldRanges->Clear();
    if (!LockedSelection->IsEmpty()) LockedSelection->Clear();
    SetFlag(mfFieldIndexStale, false);
    SetFlag(mfIndexEntriesCurrent, false);
    return;
  }
  std::vector<TField*> open;
  std::int32_t i = 0, j = 0, k = 0;
  bool bookmarksChanged = false;
  for (std::int32_t par = first; par <= upto; ++par) {
    // The stream is read as it stands: normalising orders records within a
    // character position, which moves no mark to another offset.
    TPar* p = GetPar(par);
    for (TContentCursor c(p->Content); !c.AtEnd(); c.Next()) {
      if (!c.AtRecord() || !c.IsFieldMark()) continue;
      auto* f = Refs.GetAs<TField>(c.Value());
      if (!f) continue;
      if (c.Code() == ccFieldStart) {
        MakeTextPos(par, c.Offset(), f->Range.StartPos);
        if (!full) continue;
        f->Parent = open.empty() ? nullptr : open.back();
        f->ParentAtEnd = nullptr;
        if (i < Fields->Count)
          Fields->PutItem(i, f);
        else
          Fields->Add(f);
        ++i;
        open.push_back(f);
        if (f->Kind == FieldKindBookmark && !f->IsPrivateBookmark()) {
          std::string name;
          WideToUtf8(f->Instruction, name);
          if (j >= BookmarkNames.Count) {
            BookmarkNames.Add(name);
            BookmarkNames.PutObject(j, f);
            bookmarksChanged = true;
          } else if (BookmarkNames.Ref(j) != name || BookmarkNames.GetObject(j) != f) {
            BookmarkNames.Put(j, name);
            BookmarkNames.PutObject(j, f);
            bookmarksChanged = true;
          }
          ++j;
        }
        if (f->Kind == FieldKindLockedRange) {
          if (k < LockedRanges->Count)
            LockedRanges->PutItem(k, f);
          else
            LockedRanges->Add(f);
          ++k;
        }
      } else {
        MakeTextPos(par, c.Offset(), f->Range.EndPos);
        if (!full) continue;
        // Crossing fields close out of order: the field leaves the stack wherever it stands.
        const auto at = std::find(open.rbegin(), open.rend(), f);
        if (at != open.rend()) open.erase(std::next(at).base());
        f->ParentAtEnd = open.empty() ? nullptr : open.back();
      }
    }
  }
  if (full) {
    Fields->Count = i;
    if (bookmarksChanged || BookmarkNames.Count != j) {
      while (BookmarkNames.Count > j) BookmarkNames.Delete(BookmarkNames.Count - 1);
      SortedBookmarkNames.Clear();
      for (std::int32_t b = 0; b < BookmarkNames.Count; ++b) {
        const std::int32_t at = SortedBookmarkNames.Add(BookmarkNames.Ref(b));
        SortedBookmarkNames.PutObject(at, BookmarkNames.GetObject(b));
      }
    }
    LockedRanges->Count = k;
  }
  // The locked-fragment selection follows the locked fields.
  if (LockedRanges->Count == 0) {
    if (!LockedFieldRanges->IsEmpty()) LockedFieldRanges->Clear();
    if (!LockedSelection->IsEmpty()) LockedSelection->Clear();
  } else {
    LockedFieldRanges->Clear();
    for (std::int32_t n = 0; n < LockedRanges->Count; ++n) {
      const TFragment& r = LockedRanges->Get<TField>(n)->Range;
      if (n == 0)
        *LockedFieldRanges->GetItem(0) = r;
      else
        LockedFieldRanges->Insert(LockedFieldRanges->GetCount(), r);
    }
    LockedSelection->Assign(*LockedFieldRanges);
    LockedSelection->Normalize();
  }
  SetFlag(mfFieldIndexStale, false);
  SetFlag(mfIndexEntriesCurrent, false);
}

void TDoc::GetFieldRange(TField* Field, TFragment& Range) {
  UpdateFieldIndex();
  Range = Field->Range;
}

void TDoc::GetFieldsInRange(const TFragment& Range, TList& List) {
  UpdateFieldIndex();
  const std::int32_t n = Fields->Count;
  if (n == 0) return;
  auto startOf = [&](std::int32_t i) -> const TTextPos& { return Fields->Get<TField>(i)->Range.StartPos; };
  // The first field starting at or after the range's start, and the first starting after its end.
  std::int32_t lo = 0, hi = n;
  while (lo < hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (CompareTextPos(startOf(mid), Range.StartPos) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  std::int32_t from = lo;
  hi = n;
  while (lo < hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (CompareTextPos(startOf(mid), Range.EndPos) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  const std::int32_t to = lo;
  // Fields starting before the range and still open at its start: the last
  // field starting before it, or one of the fields open at that field's start,
  // which its chain of enclosing fields holds.
  if (from > 0) {
    std::vector<TField*> chain;
    for (TField* f = Fields->Get<TField>(from - 1); f; f = f->Parent) {
      if (CompareTextPos(f->Range.EndPos, Range.StartPos) >= 0) chain.push_back(f);
      if (chain.size() > static_cast<std::size_t>(n)) break;  // a cycle left by a broken index
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) List.Add(*it);
  }
  for (std::int32_t i = from; i < to; ++i) List.Add(Fields->GetItem(i));
}

TField* TDoc::FindFieldAt(const TTextPos& Pos, TFragment* Range, const TFieldTypeSet* SkipCodes, std::uint8_t Code,
                          std::uint8_t Kind) {
  TList* candidates = AcquireList();
  TFragment at{Pos, Pos};
  GetFieldsInRange(at, *candidates);
  const bool endInside = Flag(mfFieldEndInclusive);
  TField* best = nullptr;
  for (std::int32_t i = 0; i < candidates->Count; ++i) {
    TField* f = candidates->Get<TField>(i);
    if (Kind == 255) {
      if (f->Kind != FieldKindCode && f->Kind != FieldKindNoteReference && f->Kind != FieldKindNoteMark) continue;
    } else if (f->Kind != Kind) {
      continue;
    }
    if (Code != 255 && f->FieldType != Code) continue;
    if (SkipCodes && f->FieldType < SkipCodes->size() && SkipCodes->test(f->FieldType)) continue;
    if (CompareTextPos(f->Range.StartPos, Pos) > 0) continue;
    const int toEnd = CompareTextPos(Pos, f->Range.EndPos);
    if (toEnd > 0 || (toEnd == 0 && !endInside)) continue;
    if (best && (CompareTextPos(f->Range.StartPos, best->Range.StartPos) < 0 ||
                 CompareTextPos(f->Range.EndPos, best->Range.EndPos) > 0))
      continue;
    best = f;
  }
  candidates->Release();
  if (best && Range) *Range = best->Range;
  return best;
}

TField* TDoc::FindFieldAtCaret(TFragment* Range, std::uint8_t Code) {
  TTextPos pos = Caret;
  if (Selection && !Selection->IsEmpty() && !PosInCompoundFragmentInclusive(Caret, *Selection))
    pos = Selection->GetItem(0)->StartPos;
  return FindFieldAt(pos, Range, nullptr, Code, FieldKindCode);
}

void TDoc::CollectFieldsInFragments(const TCompoundFragment& Fragments, std::int32_t Kind, TList& List,
                                    std::int32_t Code) {
  TList* candidates = AcquireList();
  for (std::int32_t n = 0; n < Fragments.GetCount(); ++n) {
    const TFragment& fragment = *Fragments.GetItem(n);
    candidates->Count = 0;
    GetFieldsInRange(fragment, *candidates);
    for (std::int32_t i = 0; i < candidates->Count; ++i) {
      TField* f = candidates->Get<TField>(i);
      if (Kind != 255 && f->Kind != Kind) continue;
      if (Code != -1 && f->FieldType != Code) continue;
      if (!fieldMeets(f->Range, fragment) || List.ContainsItem(f)) continue;
      List.Add(f);
    }
  }
  candidates->Release();
}

bool TDoc::BookmarkExists(const std::u16string& Name, const TStringList* Extra) {
  if (!Flag(mfLoadingDocument)) UpdateFieldIndex();
  std::string name;
  WideToUtf8(Name, name);
  if (SortedBookmarkNames.IndexOf(name) >= 0) return true;
  return Extra && Extra->IndexOf(name) >= 0;
}

// ---- Marks ----------------------------------------------------------------------------------

void TDoc::InsertOrRemoveFieldMark(TField* Field, std::int32_t Par, std::int32_t Offset, bool IsEnd, bool Remove,
                                   std::int32_t Slot) {
  auto* step = new TInsDelFieldOperation(this, Remove ? 1 : 0, Field);
  step->Marks = IsEnd ? fmEndMark : fmStartMark;
  if (IsEnd) {
    step->EndPar = Par;
    step->EndOffset = Offset;
    step->EndMarksBefore = Slot;
  } else {
    step->StartPar = Par;
    step->StartOffset = Offset;
    step->StartMarksBefore = Slot;
  }
  step->Redo();
  AddSubOperation(step);
}

void TDoc::InsertFieldAround(TField* Field, std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar,
                             std::int32_t EndOffset) {
  if (Refs.IdOf(Field) == 0) Refs.Add(Field);
  auto* step = new TInsDelFieldOperation(this, 0, Field);
  step->StartPar = StartPar;
  step->StartOffset = StartOffset;
  step->StartMarksBefore = 0;
  step->EndPar = EndPar;
  step->EndOffset = EndOffset;
  step->EndMarksBefore = FieldSlotLast;
  step->Redo();
  AddSubOperation(step);
}

void TDoc::LiftFieldMarks(const TTextPos& Start, const TTextPos& EndIn, std::uint8_t Mode) {
  LiftedFieldMarks.emplace_back();
  UpdateFieldIndex();
  if (Fields->Count == 0) return;
  std::vector<TLiftedFieldMark> lifted;
  TTextPos End = EndIn;
  if (End.Par < GetParCount() - 1 && End.Offset >= GetPar(End.Par)->GetLength()) MakeTextPos(End.Par + 1, 0, End);
  const bool notesOnly = Flag(mfMovingParagraphs);
  const bool moveBookmarks = Flag(mfMoveBookmarkStarts);
  const bool moveContainers = Flag(mfInsertingHeaderFooter);
  for (std::int32_t par = Start.Par; par <= End.Par && par < GetParCount(); ++par) {
    TPar* p = GetPar(par);
    p->NormalizeContent();
    for (TContentCursor c(p->Content); !c.AtEnd(); c.Next()) {
      if (par == End.Par && c.Offset() > End.Offset) break;
      if (!c.AtRecord() || !c.IsFieldMark()) continue;
      if (par == Start.Par && c.Offset() < Start.Offset) continue;
      auto* f = Refs.GetAs<TField>(c.Value());
      if (!f) continue;
      const bool isEnd = c.Code() == ccFieldEnd;
      bool lift = false;
      if (Mode == 0) {
        lift = !notesOnly || f->Kind == FieldKindNoteText || f->Kind == FieldKindHeaderFooter;
      } else if (!isEnd) {
        if (f->Kind == FieldKindNoteReference || f->Kind == FieldKindNoteMark ||
            (f->Kind == FieldKindCode && !isIndexEntry(f)))
          lift = true;
        else if (isBookmarkLike(f))
          lift = moveBookmarks;
        else
          lift = moveContainers;
      } else if (isBookmarkLike(f) && moveBookmarks) {
        // An empty bookmark or index entry at the point moves as a whole.
        lift = std::any_of(lifted.begin(), lifted.end(),
                           [f](const TLiftedFieldMark& m) { return m.Field == f && !m.IsEnd; });
      }
      if (lift) lifted.push_back({f, isEnd, par, c.Offset()});
    }
  }
  // Pairing: a field wholly inside the range goes as a step of its own (so
  // that undo brings it back); what stays in the list leaves the text now.
  const std::int32_t storyEnd = GetStoryLastPar(GetStoryOfPar(Caret.Par));
  const bool endsAfterStory = End.Par == storyEnd + 1 && End.Offset == 0;
  std::vector<bool> drop(lifted.size(), false);
  for (std::size_t a = 0; a < lifted.size(); ++a) {
    const TLiftedFieldMark& s = lifted[a];
    if (s.IsEnd || drop[a] || atPos(s.Par, s.Offset, End)) continue;
    std::size_t b = a + 1;
    while (b < lifted.size() && !(lifted[b].Field == s.Field && lifted[b].IsEnd)) ++b;
    if (b == lifted.size()) continue;
    const TLiftedFieldMark& e = lifted[b];
    if (s.Field->Kind == FieldKindNoteReference) {
      drop[a] = drop[b] = true;  // the reference goes with the text it stands in
      continue;
    }
    if (Flag(mfKeepSpanningField) && atPos(s.Par, s.Offset, Start) && atPos(e.Par, e.Offset, End)) continue;
    if (atPos(e.Par, e.Offset, Start) && !Flag(mfDeletingWholeStory) && !endsAfterStory) continue;
    auto* step = new TInsDelFieldOperation(this, 1, s.Field);
    step->StartPar = s.Par;
    step->StartOffset = s.Offset;
    step->EndPar = e.Par;
    step->EndOffset = e.Offset;
    step->Redo();
    AddSubOperation(step);
    drop[a] = drop[b] = true;
  }
  std::vector<TLiftedFieldMark>& kept = LiftedFieldMarks.back();
  for (std::size_t a = 0; a < lifted.size(); ++a)
    if (!drop[a]) kept.push_back(lifted[a]);
  for (auto it = kept.rbegin(); it != kept.rend(); ++it)
    InsertOrRemoveFieldMark(it->Field, it->Par, it->Offset, it->IsEnd, true, 0);
}

void TDoc::RestoreFieldMarks(const TTextPos& Old, const TTextPos& New) {
  if (LiftedFieldMarks.empty()) return;
  std::vector<TLiftedFieldMark> marks = std::move(LiftedFieldMarks.back());
  LiftedFieldMarks.pop_back();
  for (const TLiftedFieldMark& m : marks) {
    TTextPos to = atPos(m.Par, m.Offset, Old) ? Old : New;
    if (m.IsEnd && to.Offset == 0 && to.Par > 0 && to.Par < GetParCount()) {
      // No field ends at the start of a paragraph, but a bookmark that starts
      // there and an index entry.
      const bool keep = isIndexEntry(m.Field) ||
                        (m.Field->Kind == FieldKindBookmark && startsParagraph(*GetPar(to.Par), Refs.IdOf(m.Field)));
      if (!keep) MakeTextPos(to.Par - 1, GetPar(to.Par - 1)->GetLength(), to);
    }
    InsertOrRemoveFieldMark(m.Field, to.Par, to.Offset, m.IsEnd, false, FieldSlotLast);
  }
  GetPostActions().CaretPos = Caret;
  if (LiftedFieldMarks.empty() && DocServices().ReorderNotes) DocServices().ReorderNotes(this);
}
