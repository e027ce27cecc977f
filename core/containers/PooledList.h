#pragma once
// TPooledList: the owner of a list taken from the pool of spare lists
// (AcquireList). The list goes back to the pool however its user ends, by an
// exception too; release() hands it on to a caller, who gives it back.
#include <memory>

#include "core/containers/List.h"

struct TListRelease {
  void operator()(TList* List) const { List->Release(); }
};
using TPooledList = std::unique_ptr<TList, TListRelease>;
