// Typing over a selection of several ranges or of whole table cells: the
// ranges are deleted once, leaving a hidden marker at each place, and every
// typed character then goes in at every marker, the last first, each marker
// moving on behind the new character. Navigation keys, Esc and clicks end the
// mode; one Undo takes a character back at every place.
#include <algorithm>
#include <vector>

#include "core/containers/List.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "ui/docwindow/DocForm.h"

namespace {

// The undo name of typed text.
constexpr std::uint8_t undoNameTextInput = 15;

bool isMarker(const TField& F) { return F.Kind == FieldKindBookmark && (F.NoteFlags & 4); }

// The markers of typing at several places, in document order.
std::vector<TField*> markersOf(TDoc& Doc) {
  Doc.UpdateFieldIndex();
  std::vector<TField*> markers;
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    auto* f = Doc.Fields->Get<TField>(i);
    if (isMarker(*f)) markers.push_back(f);
  }
  std::stable_sort(markers.begin(), markers.end(),
                   [](const TField* a, const TField* b) { return CompareTextPos(a->Range.StartPos, b->Range.StartPos) < 0; });
  return markers;
}

}  // namespace

bool TDocForm::TypeAtSeveralPlaces(const std::u16string& Text) {
  TDoc& d = *Doc;
  const std::int32_t firstOperation = d.HistoryIndex;
  // A selection of several ranges or whole cells starts the mode.
  if (!d.Selection->IsEmpty() && (d.Selection->GetCount() > 1 || IsWholeCellsFragment(d, *d.Selection)) &&
      GetOperationWorker(okDeleteForTyping)) {
    const std::int32_t before = d.HistoryIndex;
    d.UndoNameOverride = undoNameTextInput;
    d.PerformOperation(okDeleteForTyping, {});
    d.UndoNameOverride = NoUndoNameOverride;
    if (d.HistoryIndex == before) return true;  // refused: nothing is typed
    d.SetFlag(mfMultiOvertype, true);
  }
  if (!d.Flag(mfMultiOvertype)) return false;
  const std::vector<TField*> markers = markersOf(d);
  if (markers.empty() || !GetOperationWorker(okInsertField)) {
    d.EndMultiOvertype();
    return false;
  }
  d.PushFlag(mfPaintingSuspended);
  d.PushFlag(mfNoScrollToCaret);
  try {
    for (std::size_t i = markers.size(); i > 0; --i) {
      TField* old = markers[i - 1];
      const TTextPos at = old->Range.StartPos;
      // The marker goes, the text goes in where it was, a new marker after it.
      MoveCaretTo(d, at.Par, at.Offset, PlaceCaretCollapse, 0);
      TList gone;
      gone.Add(old);
      d.UndoNameOverride = undoNameTextInput;
      d.PerformOperation(okRemoveFields, {&gone});
      d.UndoNameOverride = NoUndoNameOverride;
      InsertTypedText(Text, i == 1);
      auto* marker = new TField(FieldKindBookmark);
      marker->Instruction = old->Instruction;
      marker->NoteFlags = 6;
      d.UndoNameOverride = undoNameTextInput;
      d.PerformOperation(okInsertField, {marker});
      d.UndoNameOverride = NoUndoNameOverride;
      if (d.Refs.IdOf(marker) == 0) delete marker;
    }
  } catch (...) {
    d.UndoNameOverride = NoUndoNameOverride;
    d.PopFlags(2);
    throw;
  }
  d.PopFlags(2);
  // Every step of this character (the deletion included) after the first undoes with it.
  for (std::int32_t i = std::max(firstOperation + 2, 1); i <= d.HistoryIndex; ++i) d.GetOperation(i)->Chained = 1;
  ScrollCaretIntoView(d, 0);
  RepaintDocument(d);
  return true;
}
