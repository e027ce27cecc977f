// The operation record and the history operations of TDoc.
#include <algorithm>
#include <string>

#include "core/Exceptions.h"
#include "document/history/CompactTyping.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/layout/Box.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/RecordScan.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"

namespace {

// Counts up over the documents of the whole process. The recording constructor increments it
// before use, so the first serial is 1, and 0 is free to mean "no such operation" in
// GetLastOperationSerial and GetNextRedoSerial.
std::int32_t operationSerial = 0;

void invalidateUI() {
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

void updateUI() {
  if (DocServices().UpdateUI) DocServices().UpdateUI();
}

// Typing is grouped when no service says otherwise.
bool groupUndo() { return DocServices().GroupUndo ? DocServices().GroupUndo() : true; }

// Caret offsets of two operations lie in one paragraph at most one apart.
bool adjacentCarets(const TOperation& a, const TOperation& b) {
  if (a.CaretAfter.Par != b.CaretAfter.Par) return false;
  // Two letters typed in a row leave carets at, say, 5 and 6, which are close enough to be
  // grouped; 5 and 7 are not.
  const std::int32_t d = a.CaretAfter.Offset - b.CaretAfter.Offset;
  return d >= -1 && d <= 1;
}

std::string undoNameText(std::uint8_t name) {
  return name < OperationNameCount ? OperationNames[name] : std::string();
}

}  // namespace

THistoryProgress& HistoryProgress() {
  static THistoryProgress progress;
  return progress;
}

std::int32_t LastOperationSerial() { return operationSerial; }

// Starts an operation for recording. It copies the selection, the caret and, inside a header or
// footer, the automatic field texts, so it has to be constructed before the document changes: this
// copy is what Undo and a failed RunAsOperation go back to.
TOperation::TOperation(TDoc* ADoc, std::uint8_t AUndoName) : Doc(ADoc), UndoName(AUndoName) {
  Serial = ++operationSerial;
  Steps = new TList();
  SelectionBefore = AllocCompoundFragment();
  SelectionAfter = AllocCompoundFragment();
  SelectionBefore->Assign(*Doc->Selection);
  CaretBefore = Doc->Caret;
  if (Doc->EditedHeaderFooter) {
    HeaderFooterBefore = Doc->EditedHeaderFooter;
    FieldTextsBefore = new TWideStringList();
    SaveFieldTexts(*FieldTextsBefore);
  }
}

// Takes a serial from outside and leaves the counter alone. Nothing is captured from the document
// here, so the selections stay as allocated until they are filled in.
TOperation::TOperation(TDoc* ADoc, std::uint8_t AUndoName, std::int32_t ASerial)
    : Serial(ASerial), Doc(ADoc), UndoName(AUndoName) {
  Steps = new TList();
  SelectionBefore = AllocCompoundFragment();
  SelectionAfter = AllocCompoundFragment();
}

// A history slot holds either a TOperation or a tagged pointer to a TCompactTyping. The tag has to
// be tested before the cast, because a tagged pointer is not a valid TOperation address.
void ReleaseHistoryEntry(void* Entry) {
  if (IsCompactHistoryEntry(Entry))
    delete CompactHistoryEntry(Entry);
  else
    delete static_cast<TOperation*>(Entry);
}

std::int64_t HistoryEntryMemorySize(const void* Entry) {
  if (IsCompactHistoryEntry(Entry)) return sizeof(TCompactTyping);
  return static_cast<const TOperation*>(Entry)->MemorySize();
}

// Expands a compact entry in place, so even this const method may change a history slot. The slot
// is replaced before the compact record is deleted, and later calls return the same object. The
// history keeps ownership of the result, and CommitOperation may delete it when it compacts the
// entry.
TOperation* TDoc::GetOperation(std::int32_t Index) const {
  void* entry = History->GetItem(Index);
  if (!IsCompactHistoryEntry(entry)) return static_cast<TOperation*>(entry);
  TCompactTyping* compact = CompactHistoryEntry(entry);
  TOperation* op = compact->Expand(const_cast<TDoc*>(this));
  History->PutItem(Index, op);
  delete compact;
  return op;
}

TOperation::~TOperation() {
  // The link is cut from the other side too, so that the partner does not keep a pointer to a
  // deleted operation.
  if (Partner && Partner->Partner == this) Partner->Partner = nullptr;
  ReleaseCompoundFragment(SelectionBefore);
  ReleaseCompoundFragment(SelectionAfter);
  delete FieldTextsBefore;
  delete FieldTextsAfter;
  for (std::int32_t i = Steps->Count - 1; i >= 0; --i) delete Steps->Get<TSubOperation>(i);
  delete Steps;
}

bool TOperation::IsNavigationOnly() const { return UndoName == unLockSelection || UndoName == unFastNavigation; }

// Collects the result texts of the automatic fields in the header or footer being edited, with the
// field itself as the object of each string. The paragraphs are normalised in a pass of their own,
// before the scan starts to walk their streams.
void TOperation::SaveFieldTexts(TWideStringList& List) {
  const auto* hf = dynamic_cast<const TField*>(Doc->EditedHeaderFooter);
  if (!hf) return;
  const TFieldTypeSet& automatic = AutomaticFieldTypes();
  const std::int32_t last = std::min(hf->Range.EndPos.Par, Doc->GetParCount() - 1);
  for (std::int32_t par = std::max(0, hf->Range.StartPos.Par); par <= last; ++par) Doc->GetPar(par)->NormalizeContent();
  ForEachRecord(*Doc, hf->Range, [&](std::int32_t, const TContentCursor& k) {
    if (k.Code() != ccFieldStart) return;
    auto* f = Doc->Refs.GetAs<TField>(k.Value());
    // The range test comes first, so that the set is not asked about a type beyond its size.
    if (!f || f->FieldType >= automatic.size() || !automatic.test(f->FieldType)) return;
    std::u16string text;
    GetFragmentText(*Doc, f->Range, 0, text);
    List.AddObject(text, f);
  });
}

// Puts saved field texts back in two stages: the stored strings first, then a fresh computation of
// the automatic fields in the header or footer. A null list means that no header or footer was
// being edited when the texts would have been taken, and nothing happens.
void TOperation::RestoreFieldTexts(TWideStringList* List, TObject* HeaderFooter) {
  if (!List) return;
  if (auto set = FieldServices().SetFieldResultText)
    for (std::int32_t i = List->Count - 1; i >= 0; --i)
      set(*Doc, *static_cast<TField*>(List->GetObject(i)), List->GetString(i));
  const auto* hf = dynamic_cast<const TField*>(HeaderFooter);
  if (!hf) return;
  // The page-dependent results of this page, computed again without recording.
  const std::int32_t pageNumber = Doc->FieldPageNumber;
  // EditedPage counts from zero and the page number from one, so page index 4 computes its fields
  // as page 5. The number and the flag are put back on both the normal and the throwing path.
  Doc->FieldPageNumber = Doc->EditedPage + 1;
  Doc->SetFlag(mfRestoringFieldTexts, true);
  try {
    UpdateFieldsUnrecorded(*Doc, hf->Range, AutomaticFieldTypes());
  } catch (...) {
    Doc->SetFlag(mfRestoringFieldTexts, false);
    Doc->FieldPageNumber = pageNumber;
    throw;
  }
  Doc->SetFlag(mfRestoringFieldTexts, false);
  Doc->FieldPageNumber = pageNumber;
}

// Counterpart of the capture in the constructor, to be called once the changes are done. An
// earlier snapshot is replaced.
void TOperation::SnapshotAfter() {
  if (!Doc->EditedHeaderFooter) return;
  HeaderFooterAfter = Doc->EditedHeaderFooter;
  delete FieldTextsAfter;
  FieldTextsAfter = new TWideStringList();
  SaveFieldTexts(*FieldTextsAfter);
}

// Takes the operation back: the field texts as they stood after it, then the steps, then the
// partner operation in the other document. The selection and caret are not set directly but left
// in the post actions, for the refresh that UndoStep or UndoAll runs later.
void TOperation::Undo() {
  const TTextPos caret = Doc->Caret;
  RestoreFieldTexts(FieldTextsAfter, HeaderFooterAfter);
  // Restoring field texts may move the caret, so the one from before the call is put back.
  Doc->Caret = caret;
  const THistoryProgress& p = HistoryProgress();
  // Progress is shown for long operations, and just when no other progress display is already
  // running.
  const bool progress = IsLong() && p.BeginProgress && !(p.IsShowingProgress && p.IsShowingProgress());
  if (progress) p.BeginProgress(FormatMessage("Undoing %s ...", undoNameText(UndoName)), Steps->Count);
  std::int32_t done = 0;
  // The last step goes first, because a step's positions fit the document as it was right after
  // that step ran. Steps A, B, C are undone as C, B, A.
  for (std::int32_t i = Steps->Count - 1; i >= 0; --i) {
    Doc->GetPostActions().AnchorX = NoPage;
    Steps->Get<TSubOperation>(i)->Undo();
    if (progress && p.SetProgress) p.SetProgress(++done);
  }
  if (progress) {
    if (p.SetProgress) p.SetProgress(Steps->Count);
    if (p.EndProgress) p.EndProgress();
  }
  TPostActions& pa = Doc->GetPostActions();
  pa.Selection->Assign(*SelectionBefore);
  pa.CaretPos = CaretBefore;
  // The partner follows when it is the next operation its own document would undo; otherwise that
  // document has moved on and is left alone. The comparison goes through GetOperation, which turns
  // a compact entry into a real object first.
  if (Partner && !Partner->Doc->Flag(mfUndoForPartner) && Partner->Doc->HistoryIndex >= 0 &&
      Partner->Doc->GetOperation(Partner->Doc->HistoryIndex) == Partner) {
    // This document is marked too, so that the partner does not undo this
    // operation a second time (its index has not moved yet).
    Doc->PushFlag(mfUndoForPartner);
    Partner->Doc->SetFlag(mfUndoForPartner, true);
    Partner->Doc->UndoStep(true);
    Partner->Doc->SetFlag(mfUndoForPartner, false);
    Doc->PopFlag();
    if (ActivateAfterUndo && DocServices().ActivateAtIdle) DocServices().ActivateAtIdle(ActivateAfterUndo);
  }
}

// Mirror of Undo: it starts from the field texts taken before the operation, runs the steps
// forward and leaves SelectionAfter and CaretAfter in the post actions.
void TOperation::Redo() {
  const TTextPos caret = Doc->Caret;
  RestoreFieldTexts(FieldTextsBefore, HeaderFooterBefore);
  Doc->Caret = caret;
  const THistoryProgress& p = HistoryProgress();
  const bool progress = IsLong() && p.BeginProgress && !(p.IsShowingProgress && p.IsShowingProgress());
  if (progress) p.BeginProgress(FormatMessage("Redoing %s ...", undoNameText(UndoName)), Steps->Count);
  for (std::int32_t i = 0; i < Steps->Count; ++i) {
    Doc->GetPostActions().AnchorX = NoPage;
    Steps->Get<TSubOperation>(i)->Redo();
    if (progress && p.SetProgress) p.SetProgress(i + 1);
  }
  if (progress && p.EndProgress) p.EndProgress();
  TPostActions& pa = Doc->GetPostActions();
  pa.Selection->Assign(*SelectionAfter);
  pa.CaretPos = CaretAfter;
  // The operation to be redone next stands one past HistoryIndex, so the partner has to be found
  // there.
  if (Partner && !Partner->Doc->Flag(mfUndoForPartner) &&
      Partner->Doc->HistoryIndex + 1 < Partner->Doc->History->Count &&
      Partner->Doc->GetOperation(Partner->Doc->HistoryIndex + 1) == Partner) {
    Doc->PushFlag(mfUndoForPartner);
    Partner->Doc->SetFlag(mfUndoForPartner, true);
    Partner->Doc->RedoStep();
    Partner->Doc->SetFlag(mfUndoForPartner, false);
    Doc->PopFlag();
    if (ActivateAfterRedo && DocServices().ActivateAtIdle) DocServices().ActivateAtIdle(ActivateAfterRedo);
  }
}

// Takes back the steps of an operation that failed halfway. Field texts, partner, caret and
// selection are not touched; RunAsOperation restores the last two itself.
void TOperation::Rollback() {
  Doc->PushFlag(mfUndoRunning);
  Doc->PushFlag(mfUndoRedoRunning);
  for (std::int32_t i = Steps->Count - 1; i >= 0; --i) Steps->Get<TSubOperation>(i)->Undo();
  Doc->PopFlags(2);
}

void TOperation::Compact() {
  SelectionBefore->Fit();
  SelectionAfter->Fit();
  for (std::int32_t i = 0; i < Steps->Count; ++i) Steps->Get<TSubOperation>(i)->Compact();
}

std::int64_t TOperation::MemorySize() const {
  // Up to four steps stand in the list's own slots; more take a block of their own.
  const std::int64_t items = Steps->Items == Steps->Slots ? 0 : static_cast<std::int64_t>(Steps->Capacity) * 8;
  std::int64_t size = sizeof(TOperation) + sizeof(TList) + items +
                      2 * static_cast<std::int64_t>(sizeof(TCompoundFragment)) + SelectionBefore->Capacity +
                      SelectionAfter->Capacity;
  for (std::int32_t i = 0; i < Steps->Count; ++i) size += Steps->Get<TSubOperation>(i)->MemorySize();
  return size;
}

// Operations can nest: the new one goes on the stack and receives the steps until EndOperation
// makes the enclosing one current again.
void TDoc::BeginOperation(TOperation* Operation) {
  BuildStack->Add(Operation);
  CurrentOperation = Operation;
}

// Takes ownership of the step in both cases.
void TDoc::AddSubOperation(TSubOperation* Step) {
  if (!CurrentOperation) {
    delete Step;  // recording suspended: the change stays, with nothing to undo it
    return;
  }
  CurrentOperation->Steps->Add(Step);
}

void TDoc::EndOperation() {
  // The operation only leaves the stack. It is not deleted, so the caller still has to commit or
  // delete it.
  if (BuildStack->Count > 0) --BuildStack->Count;
  CurrentOperation = BuildStack->Count > 0 ? BuildStack->Get<TOperation>(BuildStack->Count - 1) : nullptr;
}

// Takes ownership of the operation and appends it after HistoryIndex. An empty one is deleted
// without marking the document as modified. Selection and caret are read here as the "after"
// state, so they must be final by now.
void TDoc::CommitOperation(TOperation* Operation) {
  if (Operation->IsEmpty()) {
    delete Operation;
    return;
  }
  SetModified(true);
  Operation->SelectionAfter->Assign(*Selection);
  Operation->CaretAfter = Caret;
  Operation->Compact();
  Operation->ScrollToCaret = Flag(mfNoScrollToCaret) ? 0 : 1;
  // Entries past HistoryIndex are about to be dropped, and a marker among them names a state that
  // can no longer be reached. With HistoryIndex 3, a SavedIndex of 5 becomes NoIndex and one of 3
  // stays.
  for (std::int32_t* marker : {&SavedIndex, &SafeCopyIndex, &AutosaveIndex})
    if (*marker != NoIndex && *marker > HistoryIndex) *marker = NoIndex;
  for (std::int32_t i = History->Count - 1; i > HistoryIndex; --i) ReleaseHistoryEntry(History->GetItem(i));
  History->Count = HistoryIndex + 1;
  // The operation before this one is settled now (the typing commands mark
  // an operation as typing just after it is committed): a typed character's
  // takes its compact form.
  if (HistoryIndex >= 0 && !IsCompactHistoryEntry(History->GetItem(HistoryIndex)))
    if (TCompactTyping* compact = TCompactTyping::From(*GetOperation(HistoryIndex))) {
      delete GetOperation(HistoryIndex);
      History->PutItem(HistoryIndex, TagCompactHistoryEntry(compact));
    }
  History->Add(Operation);
  ++HistoryIndex;
  SetFlag(mfChangedSinceSafeCopy, true);
  SetFlag(mfUntouchedNew, false);
  invalidateUI();
}

std::int32_t TDoc::GetLastOperationSerial() const {
  return History->Count > 0 ? GetOperation(History->Count - 1)->Serial : 0;
}

std::int32_t TDoc::GetNextRedoSerial() const {
  return HistoryIndex + 1 < History->Count ? GetOperation(HistoryIndex + 1)->Serial : 0;
}

// Undoes one step as the user sees it, which may span several entries. With letters marked
// TypedChar and the space TypedSpace, typing "ab cd" is undone as " cd" and then "ab", while "ab "
// goes in one step because a space undone first joins the word before it. Entries tied by Chained
// go together whatever their kind. Without Refresh, layout, modified state and UI are left to the
// caller.
void TDoc::UndoStep(bool Refresh) {
  BeginBusy(this);
  SetFlag(mfUndoRunning, true);
  SetFlag(mfUndoRedoRunning, true);
  std::int32_t j = 0, s = 0;
  TOperation* last = nullptr;
  while (HistoryIndex >= 0) {
    TOperation* o = GetOperation(HistoryIndex);
    o->Undo();
    // Moved after Undo has returned, because the partner check compares against the entry still
    // being undone.
    --HistoryIndex;
    last = o;
    ++j;
    if (o->TypedSpace) ++s;
    if (HistoryIndex < 0) break;
    TOperation* p = GetOperation(HistoryIndex);
    const bool typing = (p->TypedChar && o->TypedChar) || (p->TypedChar && o->TypedSpace && j == 1 && s == 1) ||
                        (p->TypedSpace && o->TypedChar && s == 0);
    if (groupUndo() && typing && p->SingleDeletion == o->SingleDeletion && adjacentCarets(*p, *o)) continue;
    // Chained ties an entry to the one before it, so undoing has to go on.
    if (o->Chained) continue;
    break;
  }
  // Set for the refresh below and cleared right after it.
  if (j == 1 && last && (last->TypedChar || last->TypedSpace)) SetFlag(mfSingleTypingStep, true);
  const bool keepView = last && last->ScrollToCaret == 0;
  if (keepView) PushFlag(mfNoScrollToCaret);
  if (Refresh) RefreshAfterOperation();
  if (keepView) PopFlag();
  SetFlag(mfUndoRunning, false);
  SetFlag(mfUndoRedoRunning, false);
  SetFlag(mfSingleTypingStep, false);
  if (Refresh) {
    // Undoing back to the saved entry makes the document unmodified again.
    SetModified(HistoryIndex != SavedIndex);
    if (!Flag(mfUndoForPartner)) updateUI();
  }
  SetFlag(mfChangedSinceSafeCopy, HistoryIndex != SafeCopyIndex);
  SetFlag(mfUntouchedNew, false);
  RestartBackgroundSpellcheck();
  EndBusy();
}

// Mirror of UndoStep, but a space closes the group it ends: from the start, "ab cd" comes back as
// "ab " and then "cd". A space redone first takes the following word along, so " cd" undone in one
// step also returns in one. mfUndoRunning stays untouched here, which tells a redo from an undo.
void TDoc::RedoStep() {
  BeginBusy(this);
  SetFlag(mfUndoRedoRunning, true);
  std::int32_t j = 0, s = 0;
  TOperation* last = nullptr;
  while (HistoryIndex < History->Count - 1) {
    TOperation* o = GetOperation(HistoryIndex + 1);
    o->Redo();
    ++HistoryIndex;
    last = o;
    ++j;
    if (o->TypedSpace) ++s;
    if (HistoryIndex + 1 >= History->Count) break;
    TOperation* n = GetOperation(HistoryIndex + 1);
    const bool typing = (o->TypedChar && n->TypedChar) || (o->TypedChar && n->TypedSpace && s == 0) ||
                        (o->TypedSpace && n->TypedChar && j == 1 && s == 1);
    if (groupUndo() && typing && o->SingleDeletion == n->SingleDeletion && adjacentCarets(*o, *n)) continue;
    // Here the next entry is asked, since it is the one tied to its predecessor.
    if (n->Chained) continue;
    break;
  }
  if (j == 1 && last && (last->TypedChar || last->TypedSpace)) SetFlag(mfSingleTypingStep, true);
  const bool keepView = last && last->ScrollToCaret == 0;
  if (keepView) PushFlag(mfNoScrollToCaret);
  RefreshAfterOperation();
  if (keepView) PopFlag();
  SetFlag(mfUndoRedoRunning, false);
  SetFlag(mfSingleTypingStep, false);
  SetModified(HistoryIndex != SavedIndex);
  if (!Flag(mfUndoForPartner)) updateUI();
  SetFlag(mfChangedSinceSafeCopy, HistoryIndex != SafeCopyIndex);
  SetFlag(mfUntouchedNew, false);
  RestartBackgroundSpellcheck();
  EndBusy();
}

// Undoes entry by entry without grouping and refreshes once at the end. The view stays where it is
// unless the last entry undone asks for scrolling, so also when there was nothing to undo.
void TDoc::UndoAll() {
  BeginBusy(this);
  SetFlag(mfUndoRunning, true);
  SetFlag(mfUndoRedoRunning, true);
  TOperation* last = nullptr;
  for (; HistoryIndex >= 0; --HistoryIndex) {
    last = GetOperation(HistoryIndex);
    last->Undo();
  }
  const bool keepView = !(last && last->ScrollToCaret == 1);
  if (keepView) PushFlag(mfNoScrollToCaret);
  RefreshAfterOperation();
  if (keepView) PopFlag();
  SetFlag(mfUndoRunning, false);
  SetFlag(mfUndoRedoRunning, false);
  SetModified(HistoryIndex != SavedIndex);
  SetFlag(mfChangedSinceSafeCopy, HistoryIndex != SafeCopyIndex);
  SetFlag(mfUntouchedNew, false);
  updateUI();
  RestartBackgroundSpellcheck();
  EndBusy();
}

void TDoc::RedoAll() {
  BeginBusy(this);
  SetFlag(mfUndoRedoRunning, true);
  TOperation* last = nullptr;
  for (; HistoryIndex < History->Count - 1;) {
    last = GetOperation(HistoryIndex + 1);
    last->Redo();
    ++HistoryIndex;
  }
  const bool keepView = !(last && last->ScrollToCaret == 1);
  if (keepView) PushFlag(mfNoScrollToCaret);
  RefreshAfterOperation();
  if (keepView) PopFlag();
  SetFlag(mfUndoRedoRunning, false);
  SetModified(HistoryIndex != SavedIndex);
  SetFlag(mfChangedSinceSafeCopy, HistoryIndex != SafeCopyIndex);
  SetFlag(mfUntouchedNew, false);
  updateUI();
  RestartBackgroundSpellcheck();
  EndBusy();
}

// Drops the entries that could be undone and keeps those that can be redone. With HistoryIndex 3
// and six entries, four are released and the other two move to slots 0 and 1.
void TDoc::ClearUndoHistory() {
  for (std::int32_t* marker : {&SavedIndex, &SafeCopyIndex, &AutosaveIndex}) {
    if (*marker == NoIndex) continue;
    *marker = HistoryIndex < *marker ? *marker - HistoryIndex - 1 : NoIndex;
  }
  for (std::int32_t i = HistoryIndex; i >= 0; --i) ReleaseHistoryEntry(History->GetItem(i));
  History->DeleteRange(0, HistoryIndex + 1);
  HistoryIndex = -1;
  invalidateUI();
}

void TDoc::ClearRedoHistory() {
  for (std::int32_t* marker : {&SavedIndex, &SafeCopyIndex, &AutosaveIndex})
    if (*marker != NoIndex && *marker > HistoryIndex) *marker = NoIndex;
  for (std::int32_t i = History->Count - 1; i > HistoryIndex; --i) ReleaseHistoryEntry(History->GetItem(i));
  History->Count = HistoryIndex + 1;
  invalidateUI();
}

// The second record is used while operations are open but none is current, that is, while
// recording is suspended.
TPostActions& TDoc::GetPostActions() {
  if (BuildStack->Count == 0 || CurrentOperation) return PostActions[0];
  return PostActions[1];
}

// Works out the first page that a change in the paragraph can affect and lowers FirstChangedPage
// to it. It reads the lines as placed so far, so it is called before they are rebuilt. A paragraph
// outside the document, or one without placed lines, gives no page, but the repaint range and the
// flags are still updated.
void TDoc::NotePostActionPar(std::int32_t Par) {
  if (Flag(mfNoPostActionNotes)) return;
  TPostActions& pa = GetPostActions();
  const std::int32_t story = GetStoryOfPar(Par);
  std::int32_t page = NoPage;
  if (Par >= 0 && Par < GetParCount()) {
    if (story == StoryHeadersFooters) {
      // The first page that shows this header or footer.
      if (const TField* hf = ::FindFieldAt(*this, TTextPos{Par, 0, 0, 0}, FieldKindHeaderFooter)) {
        for (std::int32_t i = 0; i < Pages->Count; ++i) {
          const TPage* pg = Pages->Get<TPage>(i);
          if (pg->HeaderField == hf || pg->FooterField == hf) {
            page = i;
            break;
          }
        }
      }
    } else {
      // A paragraph kept with the next one moves with it.
      const std::int32_t first = GetStoryFirstPar(story);
      while (Par > first && GetPar(Par - 1)->ParFormat().KeepWithNext > 0) --Par;
      if (IsParInTable(*this, Par)) {
        TFragment row;
        GetRowRange(*this, Par, row);
        Par = row.StartPos.Par;
        if (Par > first && IsParInTable(*this, Par - 1)) {
          TFragment before;
          GetRowRange(*this, Par - 1, before);
          if (GetPar(before.StartPos.Par)->IsPaginated()) Par = before.StartPos.Par;
        }
      }
      if (GetPar(Par)->HasPlacedLines()) page = PageOfParagraph(*this, Par);
    }
  }
  if (page != NoPage) {
    // Layout starts one page early. A change on page index 5 gives 4, and if page 3 has notes
    // pending, it goes back to 3 and further while that holds.
    if (page > 0) --page;
    if (pa.FirstChangedPage == NoPage || pa.FirstChangedPage >= page) {
      // Notes carried over from the page before continue on this one.
      auto carriesNotes = [this](std::int32_t i) {
        const TPage* pg = i >= 0 && i < Pages->Count ? Pages->Get<TPage>(i) : nullptr;
        return pg && pg->NotesPending();
      };
      while (page > 0 && carriesNotes(page - 1)) --page;
      pa.FirstChangedPage = page;
    }
  }
  pa.RepaintRange = ZeroFragment;
  if (BuildStack->Count > 0) {
    SetFlag(mfChangedInOperation, true);
    if (story == StoryHeadersFooters) SetFlag(mfHeaderFooterChanged, true);
  }
}

std::int64_t TDoc::HistoryMemorySize() const {
  std::int64_t size = sizeof(TList) + static_cast<std::int64_t>(History->Capacity) * 8;
  for (std::int32_t i = 0; i < History->Count; ++i) size += HistoryEntryMemorySize(History->GetItem(i));
  return size;
}

// Applies the step for the first time through Redo and records it once that has succeeded. The
// step is owned here until then, and a failing one is deleted.
void RunStep(TDoc& Doc, TSubOperation* Step) {
  try {
    Step->Redo();
  } catch (...) {
    delete Step;
    throw;
  }
  Doc.AddSubOperation(Step);
}

// Runs the changes as one undoable operation and returns true if it was committed. An exception
// takes the document back to where it was and is passed on. In a hidden document the changes stay
// but are not recorded.
bool RunAsOperation(TDoc& Doc, std::uint8_t UndoName, const std::function<void()>& Steps) {
  auto* operation = new TOperation(&Doc, UndoName);
  Doc.BeginOperation(operation);
  try {
    Steps();
  } catch (...) {
    // Closed before the rollback, so that the failed operation is no longer the one that receives
    // steps.
    Doc.EndOperation();
    operation->Rollback();
    Doc.Caret = operation->CaretBefore;
    Doc.Selection->Assign(*operation->SelectionBefore);
    delete operation;
    throw;
  }
  Doc.EndOperation();
  if (operation->IsEmpty() || Doc.IsHidden()) {
    delete operation;
    return false;
  }
  // The order matters: the field texts are taken first, then the refresh runs, and the commit
  // stores the selection and caret that the refresh leaves.
  operation->SnapshotAfter();
  Doc.RefreshAfterOperation();
  Doc.CommitOperation(operation);
  return true;
}
