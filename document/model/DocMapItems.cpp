// The document's heading list (see DocMapItems.h).
#include "document/model/DocMapItems.h"

#include <unordered_map>

namespace {

// The key is the document's address, so an entry has to go before that address is reused, or a new
// document would find the old one's list.
std::unordered_map<const TDoc*, std::unique_ptr<TDocMapItems>>& lists() {
  static std::unordered_map<const TDoc*, std::unique_ptr<TDocMapItems>> all;
  return all;
}

}  // namespace

TDocMapItems* GetDocMapItems(const TDoc& Doc) {
  const auto found = lists().find(&Doc);
  return found == lists().end() ? nullptr : found->second.get();
}

// Replacing a list frees the old one, so pointers that GetDocMapItems returned earlier end here.
void SetDocMapItems(const TDoc& Doc, std::unique_ptr<TDocMapItems> Items) { lists()[&Doc] = std::move(Items); }

void ForgetDocMapItems(const TDoc& Doc) { lists().erase(&Doc); }

// With items at paragraphs 2 (level 0) and 5 (level 1), ParIndex 7 and MaxLevel 0 give index 0.
std::int32_t TDocMapItems::FindCurrentItem(std::int32_t ParIndex, std::int32_t MaxLevel) const {
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TDocMapItem& item = (*this)[i];
    // This relies on the items being in ascending paragraph order.
    if (item.ParIndex > ParIndex) break;
    if (item.Level <= MaxLevel) found = i;
  }
  return found;
}

std::int32_t TDocMapItems::IndexOfPar(const TPar* Par) const {
  for (std::int32_t i = Count() - 1; i >= 0; --i)
    if ((*this)[i].Par == Par) return i;
  return -1;
}

std::int32_t TDocMapItems::SelectedCount() const {
  std::int32_t n = 0;
  for (const TDocMapItem& item : Items) n += item.Selected ? 1 : 0;
  return n;
}

void ClearDocMapItemMarks(TDocMapItems& Items) {
  for (TDocMapItem& item : Items.Items) item.Selected = 0;
}
