#include "document/model/RefTable.h"

#include <limits>
#include <stdexcept>

std::int32_t TDocRefTable::Add(TDocRefObject* Object) {
  if (Objects.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error("too many document objects");
  Objects.push_back(Object);
  return static_cast<std::int32_t>(Objects.size());
}

std::int32_t TDocRefTable::IdOf(const TDocRefObject* Object) const {
  if (!Object) return 0;
  for (std::size_t i = Objects.size(); i > 0; --i)
    if (Objects[i - 1] == Object) return static_cast<std::int32_t>(i);
  return 0;
}

void TDocRefTable::Remove(std::int32_t Id) {
  if (Id > 0 && static_cast<std::size_t>(Id) <= Objects.size()) Objects[static_cast<std::size_t>(Id) - 1] = nullptr;
}
