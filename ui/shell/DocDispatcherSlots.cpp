// The fast-navigation slots and the return point of the document dispatcher.
#include "ui/shell/DocDispatcherSlots.h"

#include "core/containers/List.h"
#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/ModeFlags.h"
#include "document/model/Selection.h"
#include "operations/EditingServices.h"
#include "ui/commands/HotKeys.h"
#include "ui/docwindow/FastNavigation.h"
#include "ui/shell/DocDispatcher.h"

namespace {

// "Fast navigation" off in the editing options.
constexpr std::uint32_t efFastNavigationOff = 0x100000;

// The hooks and GoTo take slot numbers from outside, while Slot() indexes the array without a
// check, so this test has to come before each such access.
bool validIndex(std::int32_t Index) { return Index >= 0 && Index < TFastNavSlots::SlotCount; }

// A slot's marker pointers are not owned and may outlive their fields. The pointer is therefore
// looked up in the document's field list before anything is read through it; swapping the two
// tests could read a freed field.
bool isLiveMarker(TDoc& Doc, TField* Marker) {
  if (!Doc.Fields || !Doc.Fields->ContainsItem(Marker)) return false;
  return Marker->Kind == FieldKindBookmark && (Marker->NoteFlags & nfFastNavigation);
}

// Caret and selection go to the places; the caret is shown at the first.
void showPlaces(TDoc& Doc, const TCompoundFragment& Places, const TTextPos& Caret) {
  // The flag covers only the caret move and is popped on the throwing path as well, so that pushes
  // and pops stay balanced. Scrolling is done further down, once the selection is in place.
  Doc.PushFlag(mfNoScrollToCaret);
  try {
    MoveCaretTo(Doc, Caret.Par, Caret.Offset, PlaceCaretCollapse, Caret.Line);
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  if (Places.GetCount() > 0 && !Places.IsEmpty()) {
    Doc.Selection->Assign(Places);
  } else {
    Doc.Selection->Clear();
  }
  UpdateCurrentFormat(Doc);
  if (Doc.Form) {
    Doc.PushFlag(mfStoreScrollOnly);
    ScrollCaretIntoView(Doc, ScrollHalfWay);
    Doc.PopFlag();
  }
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
  if (Doc.Form) RepaintDocument(Doc);
}

void leaveHeaderFooter(TDoc& Doc) {
  if (Doc.EditedHeaderFooter) Doc.ToggleHeaderFooterEditing(nullptr, Doc.Caret.Page, TTextPos{NoIndex, 0, 0, 0});
}

// Null while there is no dispatcher; the hooks then do nothing or return an empty result.
TFastNavSlots* runSlots() {
  TDocDispatcher* d = GetDocDispatcher();
  return d ? &d->FastNav : nullptr;
}

}  // namespace

TFastNavSlots::TFastNavSlots() = default;

TFastNavSlots::~TFastNavSlots() {
  // GoTo allocates this fragment on the first jump that needs it and then reuses it.
  // ForgetReturnPoint only drops the marks that make it valid, so this is the one place that
  // releases it.
  if (returnSelection_) ReleaseCompoundFragment(returnSelection_);
}

// A slot without markers counts as stale, so the markers have to be added before DropStale runs
// again; otherwise the slot is emptied in between.
void TFastNavSlots::Reset(std::int32_t Index, TDoc& Doc) {
  if (!validIndex(Index)) return;
  TFastNavSlot& s = slots_[static_cast<std::size_t>(Index)];
  s.Doc = &Doc;
  s.Markers.clear();
}

// The slot's document is not set here, so Reset must have come first. The order of the calls is
// kept: the first marker added gives the caret its place in GoTo.
void TFastNavSlots::AddMarker(std::int32_t Index, TField* Marker) {
  if (!validIndex(Index) || !Marker) return;
  slots_[static_cast<std::size_t>(Index)].Markers.push_back(Marker);
}

void TFastNavSlots::Clear(std::int32_t Index) {
  if (!validIndex(Index)) return;
  slots_[static_cast<std::size_t>(Index)] = TFastNavSlot{};
}

void TFastNavSlots::DropStale(const TDocDispatcher& Dispatcher) {
  const bool off = (static_cast<std::uint32_t>(Options.Edit.Flags) & efFastNavigationOff) != 0;
  for (std::int32_t i = SlotCount - 1; i >= 0; --i) {
    TFastNavSlot& s = slots_[static_cast<std::size_t>(i)];
    if (!s.Doc) continue;
    // The order of these tests matters: IndexOf only compares the pointer, and the marker loop,
    // which reads through it, runs only while the document is known to be open. A single dead
    // marker drops the whole slot.
    bool stale = off || Dispatcher.IndexOf(s.Doc) < 0 || s.Markers.empty();
    for (std::size_t m = 0; m < s.Markers.size() && !stale; ++m) stale = !isLiveMarker(*s.Doc, s.Markers[m]);
    if (stale) Clear(i);
  }
}

bool TFastNavSlots::GoTo(TDocDispatcher& Dispatcher, std::int32_t Index) {
  DropStale(Dispatcher);
  if (!validIndex(Index) || !slots_[static_cast<std::size_t>(Index)].Doc) return false;
  // A copy is taken so that the jump does not depend on the slot staying unchanged while the
  // document is activated.
  const TFastNavSlot slot = slots_[static_cast<std::size_t>(Index)];
  TDoc* from = GetActiveDoc();
  // Caret and selection are taken before activation, but only while no return document is set.
  // Jumping from A to slot 3 and then to slot 5 therefore still leads back to A.
  if (!returnDoc_ && from) {
    if (!returnSelection_) returnSelection_ = AllocCompoundFragment();
    returnSelection_->Assign(*from->Selection);
    returnCaret_ = from->Caret;
    returnHeld_ = true;
  }
  TDoc& doc = *slot.Doc;
  Dispatcher.ActivateDocument(&doc);
  leaveHeaderFooter(doc);
  doc.UpdateFieldIndex();
  TCompoundFragment* places = AllocCompoundFragment();
  try {
    places->SetCount(0);
    for (TField* marker : slot.Markers) {
      TFragment range;
      doc.GetFieldRange(marker, range);
      places->Insert(places->GetCount(), range);
    }
    // Guarantees that GetItem(0) below exists: with no range collected, the caret's own position
    // serves as an empty one.
    if (places->GetCount() == 0) places->SetFragment(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
    const TTextPos caret = places->GetItem(0)->StartPos;
    showPlaces(doc, *places, caret);
  } catch (...) {
    ReleaseCompoundFragment(places);
    throw;
  }
  ReleaseCompoundFragment(places);
  // Set only after the jump has succeeded. If the jump throws, or ForgetReturnPoint runs during it
  // and clears returnHeld_, no return document is recorded.
  if (!returnDoc_ && returnHeld_) returnDoc_ = from;
  return true;
}

bool TFastNavSlots::GoToReturnPoint(TDocDispatcher& Dispatcher) {
  TDoc* doc = returnDoc_;
  // IndexOf guards against a document that has closed since, before the pointer is used.
  if (!doc || !returnHeld_ || Dispatcher.IndexOf(doc) < 0) {
    ForgetReturnPoint();
    return false;
  }
  Dispatcher.ActivateDocument(doc);
  leaveHeaderFooter(*doc);
  // The remembered places are clipped to what the document holds now.
  TCompoundFragment* places = AllocCompoundFragment();
  try {
    places->Assign(*returnSelection_);
    for (std::int32_t i = 0; i < places->GetCount(); ++i) {
      TFragment& f = *places->GetItem(i);
      ClipFragmentBounds(*doc, f.StartPos.Par, f.StartPos.Offset, f.EndPos.Par, f.EndPos.Offset);
    }
    TTextPos caret = returnCaret_;
    // The caret is clipped as a fragment of zero length. Only Par and Offset are taken back; the
    // other fields of the caret stay as remembered.
    TFragment at{caret, caret};
    ClipFragmentBounds(*doc, at.StartPos.Par, at.StartPos.Offset, at.EndPos.Par, at.EndPos.Offset);
    caret.Par = at.StartPos.Par;
    caret.Offset = at.StartPos.Offset;
    // Forgotten before the places are shown, so the point is used up even if showing them throws.
    // The local copies of places and caret are what is used from here on.
    ForgetReturnPoint();
    showPlaces(*doc, *places, caret);
  } catch (...) {
    ReleaseCompoundFragment(places);
    throw;
  }
  ReleaseCompoundFragment(places);
  return true;
}

void TFastNavSlots::ForgetReturnPoint() {
  returnDoc_ = nullptr;
  returnHeld_ = false;
}

void TFastNavSlots::DocumentClosing(const TDocDispatcher& Dispatcher, TDoc* Doc) {
  // Works by comparing pointers alone. The slots of the closing document are emptied before
  // DropStale, which would otherwise read its fields if the dispatcher still lists it.
  if (Doc && Doc == returnDoc_) ForgetReturnPoint();
  for (std::int32_t i = SlotCount - 1; i >= 0; --i)
    if (slots_[static_cast<std::size_t>(i)].Doc == Doc) Clear(i);
  DropStale(Dispatcher);
}

// The hooks capture nothing and look the dispatcher up on each call, so they may be installed
// before it exists and do not keep a pointer to it.
void InstallFastNavigationSlots() {
  TEditingServices& es = EditingServices();
  es.ResetFastNavSlot = [](std::int32_t Slot, TDoc& Doc) {
    if (TFastNavSlots* s = runSlots()) s->Reset(Slot, Doc);
  };
  es.AddFastNavMarker = [](std::int32_t Slot, TField* Marker) {
    if (TFastNavSlots* s = runSlots()) s->AddMarker(Slot, Marker);
  };
  TFastNavHooks& fh = FastNavHooks();
  fh.DropStaleSelections = [] {
    if (TDocDispatcher* d = GetDocDispatcher()) d->FastNav.DropStale(*d);
  };
  fh.SlotDocument = [](std::int32_t Slot) -> TDoc* {
    TFastNavSlots* s = runSlots();
    return s && validIndex(Slot) ? s->Slot(Slot).Doc : nullptr;
  };
  fh.SlotFirstMarker = [](std::int32_t Slot) -> TField* {
    TFastNavSlots* s = runSlots();
    if (!s || !validIndex(Slot) || s->Slot(Slot).Markers.empty()) return nullptr;
    return s->Slot(Slot).Markers.front();
  };
  fh.ClearSlot = [](std::int32_t Slot) {
    if (TFastNavSlots* s = runSlots()) s->Clear(Slot);
  };
  HotKeyHooks().GoToRememberedSelection = [](int Digit) {
    TDocDispatcher* d = GetDocDispatcher();
    return d && d->FastNav.GoTo(*d, Digit);
  };
  TDocServices& ds = DocServices();
  ds.GoToReturnPoint = [] {
    TDocDispatcher* d = GetDocDispatcher();
    return d && d->FastNav.GoToReturnPoint(*d);
  };
  ds.ForgetReturnPoint = [] {
    if (TFastNavSlots* s = runSlots()) s->ForgetReturnPoint();
  };
}
