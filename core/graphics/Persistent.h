#pragma once
// TPersistent: an object that can copy its state from another of its kind.
#include "core/containers/Object.h"

class TPersistent : public TObject {
 public:
  // Copies Source into this object; the base asks Source to do it.
  virtual void Assign(TPersistent* Source) {
    if (Source) Source->AssignTo(this);
  }

 protected:
  // The base copies nothing: an object of an unrelated class is not assigned.
  virtual void AssignTo(TPersistent*) {}
  virtual void DefineProperties() {}
};
