// The endnote switch of sections as a reversible step.
#include "operations/SectionEndnotes.h"

#include <vector>

#include "core/containers/PooledList.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"

namespace {

// The switches of the sections of Range; undo and redo exchange them with
// the values kept here.
class TSectionEndnotesStep : public TSubOperation {
 public:
  // The step keeps the range rather than section pointers, so each exchange looks the sections up
  // anew.
  TSectionEndnotesStep(TDoc* ADoc, const TFragment& ARange) : TSubOperation(ADoc), Range(ARange) {}
  TFragment Range;
  std::vector<std::uint8_t> Values;
  void Undo() override {
    const TPooledList sections(Doc->GetSectionsOfRange(Range));
    if (sections->Count > 0) Doc->NotePostActionPar(sections->Get<TSection>(0)->FirstPar);
    // The swap leaves the previous switch in Values, so running the same exchange again puts it
    // back. Both counts bound the loop, so neither list is read past its end.
    for (std::int32_t i = 0; i < sections->Count && i < static_cast<std::int32_t>(Values.size()); ++i)
      std::swap(sections->Get<TSection>(i)->NoEndnotesHere, Values[static_cast<std::size_t>(i)]);
  }
  std::int64_t MemorySize() const override { return sizeof(*this) + static_cast<std::int64_t>(Values.capacity()); }
};

}  // namespace

bool SetSectionsNoEndnotes(TDoc& Doc, const TFragment& Range, std::uint8_t Value) {
  // Any nonzero Value is stored as 1, so 2 and 1 compare as the same switch below.
  const std::uint8_t value = Value ? 1 : 0;
  auto* step = new TSectionEndnotesStep(&Doc, Range);
  bool changes = false;
  {
    const TPooledList sections(Doc.GetSectionsOfRange(Range));
    for (std::int32_t i = 0; i < sections->Count; ++i) {
      // Values starts with the new switch for every section; the first exchange turns it into the
      // old one.
      step->Values.push_back(value);
      changes = changes || sections->Get<TSection>(i)->NoEndnotesHere != value;
    }
  }
  if (!changes) {
    // The step has not been handed to RunStep yet, so it is freed here.
    delete step;
    return false;
  }
  RunStep(Doc, step);
  return true;
}
