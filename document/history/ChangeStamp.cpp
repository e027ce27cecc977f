// The count of changes to shown documents and the stamps taken from it.
#include "document/history/ChangeStamp.h"

#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"

namespace {

std::uint32_t changeCount = 0;

}  // namespace

std::uint32_t DocumentChangeCount() { return changeCount; }

void CountDocumentChange(const TDoc& Doc) {
  if (!Doc.IsHidden()) ++changeCount;
}

void TDocStamp::Take(const TDoc& Doc) {
  doc_ = &Doc;
  serial_ = Doc.Serial;
  changes_ = changeCount;
  lastOperation_ = Doc.GetLastOperationSerial();
  nextRedo_ = Doc.GetNextRedoSerial();
  caret_ = Doc.Caret;
  selection_.clear();
  for (std::int32_t i = 0; Doc.Selection && i < Doc.Selection->GetCount(); ++i)
    selection_.push_back(*Doc.Selection->GetItem(i));
  editedHeaderFooter_ = Doc.EditedHeaderFooter;
  editedPage_ = Doc.EditedPage;
}

bool TDocStamp::SameContent(const TDoc& Doc) const {
  // A hidden document keeps no history and its changes are not counted:
  // nothing built from it is taken as still holding.
  return !Doc.IsHidden() && doc_ == &Doc && serial_ == Doc.Serial && changes_ == changeCount &&
         lastOperation_ == Doc.GetLastOperationSerial() && nextRedo_ == Doc.GetNextRedoSerial();
}

bool TDocStamp::Same(const TDoc& Doc) const {
  if (!SameContent(Doc)) return false;
  if (!TextPosEqual(caret_, Doc.Caret) || editedHeaderFooter_ != Doc.EditedHeaderFooter ||
      editedPage_ != Doc.EditedPage)
    return false;
  const std::int32_t count = Doc.Selection ? Doc.Selection->GetCount() : 0;
  if (count != static_cast<std::int32_t>(selection_.size())) return false;
  for (std::int32_t i = 0; i < count; ++i)
    if (!FragmentsEqual(selection_[static_cast<std::size_t>(i)], *Doc.Selection->GetItem(i))) return false;
  return true;
}
