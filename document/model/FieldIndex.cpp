// The document's field index and the field-mark primitives.
//
// The index is the field list (every field by the position of its start
// mark), each field's range and enclosing fields, the bookmark names in
// document order and sorted, and the locked fields. It catches up lazily:
// every lookup calls UpdateFieldIndex first. Steps report what they change
// (NoteFieldMarkStep, Begin/EndFieldTextEdit); the index then reads again
// only the paragraphs they touched, moving the positions of the rest when
// paragraphs come or go. A full rebuild (mfFieldIndexStale) is the fallback
// whenever the touched paragraphs do not fit what the index knows, and after
// changes no step reports.
//
// The marks themselves change only through TInsDelFieldOperation steps, so
// every change is undone exactly. LiftFieldMarks and RestoreFieldMarks are the
// bracket around edits of the text: marks the edit would carry off or
// misplace leave the text before it and come back after it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/containers/StringList.h"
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

namespace {

// The field marks in paragraphs First..First+Count-1 (those that exist).
std::int32_t countMarks(TDoc& doc, std::int32_t first, std::int32_t count) {
  std::int32_t n = 0;
  const std::int32_t end = std::min(first + count, doc.GetParCount());
  for (std::int32_t par = std::max(first, 0); par < end; ++par)
    for (TContentCursor c(doc.GetPar(par)->Content); !c.AtEnd(); c.Next())
      if (c.AtRecord() && c.IsFieldMark()) ++n;
  return n;
}

// The first listed field starting in paragraph Par or after it.
std::int32_t firstStartingFrom(const TList& fields, std::int32_t par) {
  std::int32_t lo = 0, hi = fields.Count;
  while (lo < hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (fields.Get<TField>(mid)->Range.StartPos.Par < par)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Where a listed field stands in the list (-1: not listed).
std::int32_t listedAt(const TList& fields, const TField* f) {
  std::int32_t lo = 0, hi = fields.Count;
  while (lo < hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (CompareTextPos(fields.Get<TField>(mid)->Range.StartPos, f->Range.StartPos) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  for (std::int32_t i = lo; i < fields.Count && TextPosEqual(fields.Get<TField>(i)->Range.StartPos, f->Range.StartPos);
       ++i)
    if (fields.GetItem(i) == f) return i;
  return -1;
}

// Whether listed field A comes before listed field B.
bool listedBefore(const TList& fields, const TField* a, const TField* b) {
  const int c = CompareTextPos(a->Range.StartPos, b->Range.StartPos);
  if (c != 0) return c < 0;
  return listedAt(fields, a) < listedAt(fields, b);
}

bool isListedBookmark(const TField* f) { return f->Kind == FieldKindBookmark && !f->IsPrivateBookmark(); }

// Fills the sorted bookmark list from the one in document order: by name,
// equal names latest first, as adding them one by one in document order
// leaves them. Sorted once: adding each name to the sorted list moves the
// ones after it, which costs the square of the count in a document of many
// bookmarks.
void fillSortedBookmarkNames(const TStringList& byPlace, TStringList& sorted) {
  std::vector<std::int32_t> order(static_cast<std::size_t>(byPlace.Count));
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = byPlace.Count - 1 - static_cast<std::int32_t>(i);
  {
    TCompareLocaleScope scope(sorted.Lang);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
      return LocaleCompare(byPlace.Ref(a), byPlace.Ref(b), sorted.CaseSensitive) < 0;
    });
  }
  sorted.Clear();
  sorted.SetCount(byPlace.Count);
  for (std::int32_t i = 0; i < byPlace.Count; ++i) {
    sorted.Put(i, byPlace.Ref(order[static_cast<std::size_t>(i)]));
    sorted.PutObject(i, byPlace.GetObject(order[static_cast<std::size_t>(i)]));
  }
}

// The spans to read again, in order, overlapping and touching ones merged.
std::vector<std::pair<std::int32_t, std::int32_t>> mergedSpans(TDoc& doc) {
  std::vector<std::pair<std::int32_t, std::int32_t>> spans = doc.FieldIndexSpans;
  for (const TFieldIndexTouch& t : doc.FieldIndexTouched) spans.emplace_back(t.From, t.To);
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<std::int32_t, std::int32_t>> merged;
  const std::int32_t last = doc.GetParCount() - 1;
  for (auto [a, b] : spans) {
    a = std::max(a, 0);
    b = std::min(b, last);
    if (a > b) continue;
    if (!merged.empty() && a <= merged.back().second + 1)
      merged.back().second = std::max(merged.back().second, b);
    else
      merged.emplace_back(a, b);
  }
  return merged;
}

}  // namespace

// Reads every paragraph: the field list, nesting, bookmark lists and locked
// fields from scratch. A mark without its partner or a field marked twice
// makes the index irregular: later changes then come here again.
void TDoc::rebuildFieldIndex() {
  FieldIndexSpans.clear();
  FieldIndexTouched.clear();
  FieldIndexIrregular = false;
  for (std::int32_t i = 0; i < Fields->Count; ++i) Fields->Get<TField>(i)->Indexed = false;
  // Without fields there is nothing to find (and a long document need not be walked).
  if (Fields->Count == 0 && BookmarkNames.Count == 0 && LockedRanges->Count == 0) {
    SortedBookmarkNames.Clear();
    return;
  }
  // The fields open, innermost last. Fields may close out of order (crossing
  // bookmarks): one closed below the top stays in the stack, no longer in
  // stillOpen, until the fields above it have closed, so a closing costs no
  // search of the stack.
  std::vector<TField*> open;
  std::unordered_set<TField*> stillOpen;
  std::vector<TField*> started;
  std::int32_t i = 0, j = 0, k = 0;
  bool bookmarksChanged = false;
  const std::int32_t last = GetParCount() - 1;
  for (std::int32_t par = 0; par <= last; ++par) {
    // A rebuild leaves the text as it is; the spans read later are
    // normalised first.
    TPar* p = GetPar(par);
    // Marks at one place may still change order when the paragraph is next
    // normalised, and the spans are read normalised: a paragraph not yet
    // normalised is read in that order from a normalised copy.
    TPar ordered;
    if (!(p->Flags & ParNormalized) && countMarks(*this, par, 1) > 1) {
      ordered.Refs = p->Refs;
      ordered.Content.Assign(p->Content);
      ordered.NormalizeContent();
      p = &ordered;
    }
    for (TContentCursor c(p->Content); !c.AtEnd(); c.Next()) {
      if (!c.AtRecord() || !c.IsFieldMark()) continue;
      auto* f = Refs.GetAs<TField>(c.Value());
      if (!f) continue;
      if (c.Code() == ccFieldStart) {
        MakeTextPos(par, c.Offset(), f->Range.StartPos);
        f->Indexed = true;
        started.push_back(f);
        f->Parent = open.empty() ? nullptr : open.back();
        f->ParentAtEnd = nullptr;
        if (i < Fields->Count)
          Fields->PutItem(i, f);
        else
          Fields->Add(f);
        ++i;
        open.push_back(f);
        stillOpen.insert(f);
        if (isListedBookmark(f)) {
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
        // Crossing fields close out of order: the field leaves the stack wherever it stands.
        if (stillOpen.erase(f) != 0) {
          while (!open.empty() && stillOpen.count(open.back()) == 0) open.pop_back();
        } else {
          FieldIndexIrregular = true;
        }
        f->ParentAtEnd = open.empty() ? nullptr : open.back();
      }
    }
  }
  if (!stillOpen.empty()) FieldIndexIrregular = true;
  std::sort(started.begin(), started.end());
  if (std::adjacent_find(started.begin(), started.end()) != started.end()) FieldIndexIrregular = true;
  Fields->Count = i;
  if (bookmarksChanged || BookmarkNames.Count != j) {
    while (BookmarkNames.Count > j) BookmarkNames.Delete(BookmarkNames.Count - 1);
    fillSortedBookmarkNames(BookmarkNames, SortedBookmarkNames);
  }
  LockedRanges->Count = k;
}

// Reads the pending spans again as the full rebuild would read them, with
// the fields open where each span begins taken from the index. Each changed
// field has all its marks, old and new, inside one span, so what lies
// between the spans keeps its order and nesting. False when what the spans
// hold does not fit the index (the caller rebuilds in full).
bool TDoc::rescanFieldSpans() {
  const std::vector<std::pair<std::int32_t, std::int32_t>> spans = mergedSpans(*this);
  std::int64_t covered = 0;
  for (const auto& [a, b] : spans) covered += b - a + 1;
  // Reading most of a long document again costs what a rebuild costs.
  if (covered > 256 && covered * 2 > GetParCount()) return false;
  // The changed fields leave the list; those still marked come back with their span.
  std::vector<TField*> touched;
  for (const TFieldIndexTouch& t : FieldIndexTouched) touched.push_back(t.Field);
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  auto isTouched = [&](const TField* f) { return std::binary_search(touched.begin(), touched.end(), f); };
  // The unchanged ends each span must meet, counted as the list is compacted.
  std::vector<std::int32_t> endsExpected(spans.size(), 0);
  auto spanOf = [&](std::int32_t par) -> std::int32_t {
    auto it = std::upper_bound(spans.begin(), spans.end(), std::make_pair(par, 0x7FFFFFFF));
    if (it == spans.begin()) return -1;
    --it;
    return par <= it->second ? static_cast<std::int32_t>(it - spans.begin()) : -1;
  };
  {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < Fields->Count; ++i) {
      TField* f = Fields->Get<TField>(i);
      if (isTouched(f)) continue;
      Fields->PutItem(n++, f);
      const std::int32_t s = spanOf(f->Range.EndPos.Par);
      if (s >= 0) ++endsExpected[static_cast<std::size_t>(s)];
    }
    Fields->Count = n;
  }
  struct TSeen {
    bool Start = false, End = false;
  };
  std::vector<TSeen> seen(touched.size());
  auto seenOf = [&](const TField* f) -> TSeen& {
    return seen[static_cast<std::size_t>(std::lower_bound(touched.begin(), touched.end(), f) - touched.begin())];
  };
  std::vector<TField*> found;
  for (std::size_t s = 0; s < spans.size(); ++s) {
    const auto [a, b] = spans[s];
    const std::int32_t from = firstStartingFrom(*Fields, a);
    const std::int32_t to = firstStartingFrom(*Fields, b + 1);
    // The fields open where the span begins: among the last field before it
    // and the fields enclosing that one, those ending in the span or after it.
    std::vector<TField*> open;
    if (from > 0) {
      for (TField* f = Fields->Get<TField>(from - 1); f; f = f->Parent) {
        if (f->Range.EndPos.Par >= a) open.push_back(f);
        if (open.size() > static_cast<std::size_t>(Fields->Count)) return false;
      }
      std::reverse(open.begin(), open.end());
    }
    found.clear();
    std::int32_t startsMet = 0, endsMet = 0;
    for (std::int32_t par = a; par <= b; ++par) {
      TPar* p = GetPar(par);
      p->NormalizeContent();
      for (TContentCursor c(p->Content); !c.AtEnd(); c.Next()) {
        if (!c.AtRecord() || !c.IsFieldMark()) continue;
        auto* f = Refs.GetAs<TField>(c.Value());
        if (!f) continue;
        const bool changed = isTouched(f);
        if (c.Code() == ccFieldStart) {
          if (changed) {
            TSeen& m = seenOf(f);
            if (m.Start) return false;
            m.Start = true;
          } else {
            ++startsMet;
          }
          // (The field enclosing its end is set where the end is read: a
          // field ending after the span keeps its own.)
          MakeTextPos(par, c.Offset(), f->Range.StartPos);
          f->Parent = open.empty() ? nullptr : open.back();
          found.push_back(f);
          open.push_back(f);
        } else {
          const auto at = std::find(open.rbegin(), open.rend(), f);
          if (at == open.rend()) return false;
          open.erase(std::next(at).base());
          if (changed)
            seenOf(f).End = true;
          else
            ++endsMet;
          MakeTextPos(par, c.Offset(), f->Range.EndPos);
          f->ParentAtEnd = open.empty() ? nullptr : open.back();
        }
      }
    }
    if (startsMet != to - from || endsMet != endsExpected[s]) return false;
    for (const TField* f : open)
      if (isTouched(f)) return false;
    // The span's part of the list, in the order of its start marks.
    const std::int32_t grow = static_cast<std::int32_t>(found.size()) - (to - from);
    if (grow > 0) Fields->OpenGap(to, grow);
    if (grow < 0) Fields->DeleteRange(to + grow, -grow);
    for (std::size_t i = 0; i < found.size(); ++i) {
      found[i]->Indexed = true;
      Fields->PutItem(from + static_cast<std::int32_t>(i), found[i]);
    }
  }
  // The bookmark lists: changed bookmarks leave them and those still marked
  // come back at their place.
  bool lockedChanged = false;
  std::vector<TField*> bookmarks;
  for (const TFieldIndexTouch& t : FieldIndexTouched) {
    lockedChanged |= t.Locked;
    if (t.Bookmark) bookmarks.push_back(t.Field);
  }
  for (std::size_t i = 0; i < touched.size(); ++i) {
    if (!seen[i].Start) continue;
    lockedChanged |= touched[i]->Kind == FieldKindLockedRange;
    if (isListedBookmark(touched[i])) bookmarks.push_back(touched[i]);
  }
  if (!bookmarks.empty()) {
    std::sort(bookmarks.begin(), bookmarks.end());
    bookmarks.erase(std::unique(bookmarks.begin(), bookmarks.end()), bookmarks.end());
    auto gone = [&](TStringList& list) {
      for (std::int32_t i = list.Count - 1; i >= 0; --i)
        if (std::binary_search(bookmarks.begin(), bookmarks.end(), static_cast<TField*>(list.GetObject(i))))
          list.Delete(i);
    };
    gone(BookmarkNames);
    gone(SortedBookmarkNames);
    for (TField* f : bookmarks) {
      if (!seenOf(f).Start || !isListedBookmark(f)) continue;
      std::string name;
      WideToUtf8(f->Instruction, name);
      std::int32_t lo = 0, hi = BookmarkNames.Count;
      while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (listedBefore(*Fields, static_cast<TField*>(BookmarkNames.GetObject(mid)), f))
          lo = mid + 1;
        else
          hi = mid;
      }
      BookmarkNames.Insert(lo, name);
      BookmarkNames.PutObject(lo, f);
      // Equal names stand latest first, as adding them in document order leaves them.
      std::int32_t at = 0;
      SortedBookmarkNames.Find(name, at);
      TCompareLocaleScope scope(SortedBookmarkNames.Lang);
      while (at < SortedBookmarkNames.Count && LocaleCompareText(SortedBookmarkNames.Ref(at), name) == 0 &&
             listedBefore(*Fields, f, static_cast<TField*>(SortedBookmarkNames.GetObject(at))))
        ++at;
      SortedBookmarkNames.Insert(at, name);
      SortedBookmarkNames.PutObject(at, f);
    }
  }
  if (lockedChanged) {
    LockedRanges->Count = 0;
    for (std::int32_t i = 0; i < Fields->Count; ++i)
      if (Fields->Get<TField>(i)->Kind == FieldKindLockedRange) LockedRanges->Add(Fields->GetItem(i));
  }
  FieldIndexSpans.clear();
  FieldIndexTouched.clear();
  return true;
}

void TDoc::UpdateFieldIndex() {
  if (Flag(mfFieldIndexStale)) {
    rebuildFieldIndex();
  } else if (!FieldIndexTouched.empty() || !FieldIndexSpans.empty()) {
    // (Text cut between two marks brings them to one offset, where
    // normalising may order them anew: text changes are read as fully as
    // mark changes.)
    if (FieldIndexIrregular || !rescanFieldSpans()) rebuildFieldIndex();
  } else {
    return;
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

void TDoc::NoteFieldMarkStep(TField* Field, std::int32_t Par) {
  if (Flag(mfFieldIndexStale)) return;
  if (FieldIndexIrregular || !Field) {
    SetFlag(mfFieldIndexStale, true);
    return;
  }
  auto it = std::find_if(FieldIndexTouched.begin(), FieldIndexTouched.end(),
                         [Field](const TFieldIndexTouch& t) { return t.Field == Field; });
  if (it == FieldIndexTouched.end()) {
    // Where its marks stood: only a listed field has any.
    TFieldIndexTouch t{Field, Par, Par, false, false};
    if (Field->Indexed) {
      t.From = std::min({Par, Field->Range.StartPos.Par, Field->Range.EndPos.Par});
      t.To = std::max({Par, Field->Range.StartPos.Par, Field->Range.EndPos.Par});
      t.Bookmark = isListedBookmark(Field);
      t.Locked = Field->Kind == FieldKindLockedRange;
    }
    FieldIndexTouched.push_back(t);
  } else {
    it->From = std::min(it->From, Par);
    it->To = std::max(it->To, Par);
  }
}

std::int32_t TDoc::BeginFieldTextEdit(std::int32_t First, std::int32_t Count) {
  if (Flag(mfFieldIndexStale)) return -1;
  return countMarks(*this, First, Count);
}

void TDoc::EndFieldTextEdit(std::int32_t MarksBefore, std::int32_t First, std::int32_t OldCount,
                            std::int32_t NewCount) {
  if (MarksBefore < 0 || Flag(mfFieldIndexStale)) return;
  const std::int32_t marksAfter = countMarks(*this, First, NewCount);
  if (FieldIndexIrregular) {
    // Text without marks replaced by text without marks, the paragraphs
    // neither more nor fewer: every mark stays where it stood, so the index
    // is what a rebuild would make of it.
    if (MarksBefore == 0 && marksAfter == 0 && OldCount == NewCount) return;
    // In a damaged index a mark read again may be a field's second one: only a rebuild knows which counts.
    SetFlag(mfFieldIndexStale, true);
    return;
  }
  if (marksAfter != MarksBefore) {
    SetFlag(mfFieldIndexStale, true);
    return;
  }
  if (OldCount != NewCount) {
    // Paragraphs after the edited ones move by the difference; a mark in the
    // edited ones is somewhere in what replaced them, read again below.
    const std::int32_t delta = NewCount - OldCount, oldEnd = First + OldCount;
    const std::int32_t lastNew = std::max(First, First + NewCount - 1);
    auto startOf = [&](std::int32_t p) { return p < First ? p : p >= oldEnd ? p + delta : First; };
    auto endOf = [&](std::int32_t p) { return p < First ? p : p >= oldEnd ? p + delta : First + NewCount - 1; };
    auto place = [&](std::int32_t p) { return p < First ? p : p >= oldEnd ? p + delta : std::min(p, lastNew); };
    for (std::int32_t i = 0; i < Fields->Count; ++i) {
      TField* f = Fields->Get<TField>(i);
      f->Range.StartPos.Par = place(f->Range.StartPos.Par);
      f->Range.EndPos.Par = place(f->Range.EndPos.Par);
    }
    auto moveSpan = [&](std::int32_t& a, std::int32_t& b) {
      a = startOf(a);
      b = endOf(b);
    };
    for (auto& [a, b] : FieldIndexSpans) moveSpan(a, b);
    for (TFieldIndexTouch& t : FieldIndexTouched) moveSpan(t.From, t.To);
    // A span left empty by removed paragraphs holds nothing.
    std::erase_if(FieldIndexSpans, [](const auto& s) { return s.first > s.second; });
    for (TFieldIndexTouch& t : FieldIndexTouched)
      if (t.From > t.To) t.To = t.From;
  }
  if (NewCount > 0) FieldIndexSpans.emplace_back(First, First + NewCount - 1);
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
  // On the stack (a few fields meet at one place): freed however the search
  // ends, by an exception too.
  TList candidates;
  TFragment at{Pos, Pos};
  GetFieldsInRange(at, candidates);
  const bool endInside = Flag(mfFieldEndInclusive);
  TField* best = nullptr;
  for (std::int32_t i = 0; i < candidates.Count; ++i) {
    TField* f = candidates.Get<TField>(i);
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
  TList candidates;  // freed however the collection ends
  // The fields in List, those it held before and those added: a field met
  // again (in a later fragment) is not added twice.
  std::unordered_set<const TField*> listed;
  listed.reserve(static_cast<std::size_t>(List.Count));
  for (std::int32_t i = 0; i < List.Count; ++i) listed.insert(List.Get<TField>(i));
  for (std::int32_t n = 0; n < Fragments.GetCount(); ++n) {
    const TFragment& fragment = *Fragments.GetItem(n);
    candidates.Count = 0;
    GetFieldsInRange(fragment, candidates);
    for (std::int32_t i = 0; i < candidates.Count; ++i) {
      TField* f = candidates.Get<TField>(i);
      if (Kind != 255 && f->Kind != Kind) continue;
      if (Code != -1 && f->FieldType != Code) continue;
      if (!fieldMeets(f->Range, fragment) || !listed.insert(f).second) continue;
      List.Add(f);
    }
  }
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
  RunStep(*this, step);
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
  RunStep(*this, step);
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
    RunStep(*this, step);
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
