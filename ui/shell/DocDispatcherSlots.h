#pragma once
// The document dispatcher's fast-navigation slots and its return point.
// Ten slots (0-9) each hold a document and the hidden marker bookmarks that
// the fast-navigation operation put around the places marked there; Ctrl
// with a digit jumps to a slot's places. The first jump remembers where the
// user came from (document, caret and selection): "go to last edit" goes
// back there once, and any edit forgets it.
#include <array>
#include <cstdint>
#include <vector>

#include "document/model/TextPos.h"

class TCompoundFragment;
class TDoc;
class TDocDispatcher;
class TField;

struct TFastNavSlot {
  TDoc* Doc = nullptr;  // nil: the slot is empty
  std::vector<TField*> Markers;
};

class TFastNavSlots {
 public:
  static constexpr std::int32_t SlotCount = 10;

  TFastNavSlots();
  ~TFastNavSlots();
  TFastNavSlots(const TFastNavSlots&) = delete;
  TFastNavSlots& operator=(const TFastNavSlots&) = delete;

  const TFastNavSlot& Slot(std::int32_t Index) const { return slots_[static_cast<std::size_t>(Index)]; }

  // The fast-navigation operation: the slot given to Doc with no markers
  // yet, and one marker added to it.
  void Reset(std::int32_t Index, TDoc& Doc);
  void AddMarker(std::int32_t Index, TField* Marker);
  void Clear(std::int32_t Index);
  // Clears every slot (from 9 down) when fast navigation is off in the
  // options, and each slot whose document is no longer open or one of whose
  // markers is no longer a fast-navigation bookmark of that document.
  void DropStale(const TDocDispatcher& Dispatcher);

  // Ctrl+digit: the slot's document is activated (header or footer editing
  // left), its places become the selection, the caret goes to the first and
  // is shown. The first jump remembers the document it came from. False
  // when the slot is empty.
  bool GoTo(TDocDispatcher& Dispatcher, std::int32_t Index);

  // The return point: the document, caret and selection of before the first jump.
  TDoc* ReturnDoc() const { return returnDoc_; }
  // Goes back to the return point and forgets it; false when there is none
  // (or its document has been closed since).
  bool GoToReturnPoint(TDocDispatcher& Dispatcher);
  void ForgetReturnPoint();
  // A document closes: it is no longer the return point, and its slots are dropped.
  void DocumentClosing(const TDocDispatcher& Dispatcher, TDoc* Doc);

 private:
  std::array<TFastNavSlot, SlotCount> slots_;
  TDoc* returnDoc_ = nullptr;
  bool returnHeld_ = false;  // a caret and selection are remembered
  TTextPos returnCaret_{};
  TCompoundFragment* returnSelection_ = nullptr;
};

// Fills the hooks through which kind 85, the fast-navigation window, the
// Ctrl+digit keys, go to last edit and every operation reach the slots of
// the dispatcher of the run.
void InstallFastNavigationSlots();
