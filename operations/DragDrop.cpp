// Drag and drop inside a document (see DragDrop.h).
#include "operations/DragDrop.h"

#include <string>

#include "core/Exceptions.h"
#include "document/history/Dispatcher.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "files/SaveDriver.h"
#include "operations/Deletion.h"
#include "operations/EditingServices.h"
#include "operations/FieldMarks.h"
#include "operations/Insertion.h"
#include "operations/Paste.h"
#include "operations/TableRowsColumns.h"

namespace {

// The RTF of one range of the document.
void rangeAsRtf(TDoc& doc, const TFragment& range, bool fieldsAsText, std::uint8_t tableKind, TMemory& rtf) {
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &rtf;
  o.Range = range;
  o.Format = dfRtf;
  o.Flags = fieldsAsText ? soFieldsAsText : 0;
  o.CopyingSelection = true;
  o.TableSelectionKind = tableKind;
  // Any result other than zero stops the drop; as the RTF is written before the source is deleted,
  // a failed write leaves the text in place.
  if (SaveDocument(doc, o) != 0) throw EQuilloraError("The dragged text could not be written.");
}

bool strictlyInside(const TTextPos& pos, const TFragment& f) {
  // The ends do not count as inside: for text at offsets 4 to 9, a drop at 4 or 9 goes ahead and
  // one at 6 does not.
  return CompareTextPos(pos, f.StartPos) > 0 && CompareTextPos(pos, f.EndPos) < 0;
}

}  // namespace

void DragDropPaste(TDoc& Doc, const TCompoundFragment* Fragments, const TTextPos& Start, const TTextPos& End,
                   const TTextPos& Target, std::uint32_t Flags) {
  // 1. The dragged text, in document order.
  TCompoundFragment* dragged = AllocCompoundFragment();
  // Releases the working copy on every way out, early returns and exceptions included.
  struct TRelease {
    TCompoundFragment* F;
    ~TRelease() { ReleaseCompoundFragment(F); }
  } release{dragged};
  if (Fragments) {
    dragged->Assign(*Fragments);
  } else {
    dragged->SetFragment(Start.Par, Start.Offset, End.Par, End.Offset);
  }
  // Empty fragments are dropped from the back so that the remaining indexes stay valid. If nothing
  // is left, the call ends before the drop point is even checked.
  dragged->Normalize();
  for (std::int32_t i = dragged->GetCount() - 1; i >= 0; --i)
    if (IsFragmentEmpty(*dragged->GetItem(i))) dragged->Delete(i);
  if (dragged->GetCount() == 0) return;
  TTextPos target = Target;
  target.Line = 0;
  if (target.Par < 0 || target.Par >= Doc.GetParCount() || target.Offset < 0 ||
      target.Offset > Doc.GetPar(target.Par)->GetLastCaretOffset())
    throw EQuilloraError(FormatMessage("Invalid text position (paragraph %d, offset %d).", target.Par, target.Offset));
  const bool move = (Flags & ddMove) != 0;
  // 2.
  if (move)
    for (std::int32_t i = 0; i < dragged->GetCount(); ++i)
      if (strictlyInside(target, *dragged->GetItem(i))) return;
  // 3, 4. The RTF of the dragged text and the paste flags.
  const bool isSelection = Fragments == Doc.Selection;
  // A table kind is used only when the caller passed the document's own selection object and it
  // covers whole cells; 255 stands for no table selection.
  const std::uint8_t tableKind =
      isSelection && IsWholeCellsFragment(Doc, *dragged) ? GetTableSelectionKind(Doc) : static_cast<std::uint8_t>(255);
  const bool fieldsAsText = (Flags & ddFieldsAsText) != 0;
  TPasteData data;
  data.Kind = pkRtf;
  data.Mode = pmPaste;
  // Only a single fragment of whole words goes without pfPartialWords; several fragments always
  // carry it.
  data.Flags = dragged->GetCount() == 1 && IsWholeWordsFragment(Doc, *dragged->GetItem(0)) ? pfExact
                                                                                           : (pfExact | pfPartialWords);
  if (dragged->GetCount() == 1) {
    rangeAsRtf(Doc, *dragged->GetItem(0), fieldsAsText, tableKind, data.Data);
  } else {
    if (!EditingServices().FragmentsAsRtf)
      throw EOperationUnavailable("Several ranges cannot be dragged at once here.");
    EditingServices().FragmentsAsRtf(Doc, *dragged, tableKind, fieldsAsText, data.Data);
  }
  // 5. A move takes the source away; a marker keeps the drop point.
  TTextPos at = target;
  if (move) {
    // Deleting the source can shift the drop point, so a bookmark from there to the end of its
    // paragraph holds it. Moving offsets 2 to 5 to offset 10 of the same paragraph takes 3
    // characters away, and the marker then starts at 7. The RTF was written earlier, so the marker
    // does not get into it.
    auto* marker = new TField(FieldKindBookmark);
    marker->Instruction = std::u16string(1, char16_t{1});
    marker->NoteFlags = nfPrivateBookmark;
    Doc.InsertFieldAround(marker, target.Par, target.Offset, target.Par, Doc.GetPar(target.Par)->GetLastCaretOffset());
    const std::int32_t id = Doc.Refs.IdOf(marker);
    // Whole columns, rows or tables are removed as structure, because DeleteText would only empty
    // the cells. DeleteCells gets no fragments, which fits since these kinds arise only when the
    // dragged text is the selection.
    if (tableKind == tskColumns || tableKind == tskRows || tableKind == tskTable) {
      DeleteCells(Doc, tableKind);
    } else {
      // The flag must be popped on the failing path as well, or it would stay set after the
      // exception.
      Doc.PushFlag(mfDeletingText);
      try {
        // The drag flags are masked out so that only deletion flags reach DeleteText; the two
        // empty positions are ignored because fragments are given.
        DeleteText(Doc, dragged, TTextPos{}, TTextPos{}, Flags & ~(ddSelectDropped | ddFieldsAsText | ddMove));
      } catch (...) {
        Doc.PopFlag();
        throw;
      }
      Doc.PopFlag();
    }
    TTextPos markStart, markEnd;
    // The marker is looked up by its id, as its position may have changed; without it there is no
    // known place to paste.
    if (!FindFieldMarks(Doc, id, markStart, markEnd)) throw EQuilloraError("The drop point was lost.");
    at = markStart;
    Doc.UpdateFieldIndex();
    Doc.RemoveField(marker);
  }
  Doc.Selection->Clear();
  // For a copy this is the drop point as given, for a move the start of the marker after the
  // deletion.
  SetEditCaret(Doc, at);
  // 6.
  Paste(Doc, data);
  if (Flags & ddSelectDropped) {
    // The dropped text runs from the insertion point to where Paste left the caret; if the caret
    // did not advance, nothing is selected.
    const TTextPos end = Doc.Caret;
    if (CompareTextPos(at, end) < 0) {
      Doc.Selection->SetFragment(at.Par, at.Offset, end.Par, end.Offset);
      // The selection goes into the post actions too, so that the operation's recorded selection
      // matches the one set here.
      Doc.GetPostActions().Selection->Assign(*Doc.Selection);
    }
  }
}

void RegisterDragDropWorker() {
  // (fragments or nil, start, end, drop point, flags *w)
  SetOperationWorker(okDropContent, [](TDoc& doc, TOperationArgs& args) {
    const auto* fragments = static_cast<const TCompoundFragment*>(args.Arg(0));
    const auto* start = static_cast<const TTextPos*>(args.Arg(1));
    const auto* end = static_cast<const TTextPos*>(args.Arg(2));
    const auto* target = static_cast<const TTextPos*>(args.Arg(3));
    // Start and end are required only when no fragments are given; the drop point is always
    // needed.
    if (!target || (!fragments && (!start || !end))) throw EQuilloraError("A text position is missing.");
    DragDropPaste(doc, fragments, start ? *start : TTextPos{}, end ? *end : TTextPos{}, *target, args.Word(4));
  });
}
