#pragma once
// TDocRefTable: the per-document table of the objects that content records
// (sections, table rows, embedded objects, fields) and paragraph formats
// (lists) refer to. Records and formats hold a 32-bit id into it instead of
// a pointer, so a record stays 8 bytes on every platform. Id 0 is "none";
// the table does not own its objects.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/containers/Object.h"

// What the content stream asks of an object it refers to. Fields, embedded
// objects and sections derive from it and answer for themselves.
class TDocRefObject : public TObject {
 public:
  // Fields: kind (0 code field ... 6) and field type; -1 for other objects.
  virtual std::int32_t RefFieldKind() const { return -1; }
  virtual std::int32_t RefFieldType() const { return -1; }
  // Embedded objects: a horizontal rule.
  virtual bool RefIsHorizontalRule() const { return false; }
};

class TDocRefTable {
 public:
  // A new id (from 1 on) for the object.
  std::int32_t Add(TDocRefObject* Object);
  // Nil for 0, for an id never given or already removed, and for the unset marker.
  TDocRefObject* Get(std::int32_t Id) const {
    return Id > 0 && static_cast<std::size_t>(Id) <= Objects.size() ? Objects[static_cast<std::size_t>(Id) - 1]
                                                                      : nullptr;
  }
  template <typename T>
  T* GetAs(std::int32_t Id) const { return dynamic_cast<T*>(Get(Id)); }
  // The id of an object, 0 when it is not in the table.
  std::int32_t IdOf(const TDocRefObject* Object) const;
  // Forgets the object; its id is not given again.
  void Remove(std::int32_t Id);
  std::int32_t Count() const { return static_cast<std::int32_t>(Objects.size()); }

 private:
  std::vector<TDocRefObject*> Objects;
  // The id of each object in the table (the last given when it was added twice).
  std::unordered_map<const TDocRefObject*, std::int32_t> Ids;
};
