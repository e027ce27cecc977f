/*
 * Keeps objects and ids mapped both ways: an id is the object's position in Objects plus one, and
 * Ids leads back from the object. Removal only nulls the slot, so later ids keep their positions.
 */
#include "document/model/RefTable.h"

#include <limits>
#include <stdexcept>

std::int32_t TDocRefTable::Add(TDocRefObject* Object) {
  if (Objects.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error("too many document objects");
  Objects.push_back(Object);
  const auto id = static_cast<std::int32_t>(Objects.size());
  if (Object) Ids[Object] = id;
  return id;
}

std::int32_t TDocRefTable::IdOf(const TDocRefObject* Object) const {
  if (!Object) return 0;
  const auto found = Ids.find(Object);
  return found == Ids.end() ? 0 : found->second;
}

void TDocRefTable::Remove(std::int32_t Id) {
  if (Id <= 0 || static_cast<std::size_t>(Id) > Objects.size()) return;
  TDocRefObject*& slot = Objects[static_cast<std::size_t>(Id) - 1];
  TDocRefObject* object = slot;
  slot = nullptr;
  if (!object) return;
  const auto found = Ids.find(object);
  // Ids already names a later id of the same object, which stays valid.
  if (found == Ids.end() || found->second != Id) return;
  // An object added twice keeps its earlier id.
  for (std::size_t i = static_cast<std::size_t>(Id) - 1; i > 0; --i)
    if (Objects[i - 1] == object) {
      // With one object at ids 2 and 5, removing 5 makes IdOf return 2.
      found->second = static_cast<std::int32_t>(i);
      return;
    }
  Ids.erase(found);
}
