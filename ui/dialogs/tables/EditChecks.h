#pragma once
// The check of a table dialog's number boxes on OK.
#include <initializer_list>

#include "ui/framework/widgets/ValidationEdits.h"

// True when every box holds a valid number; else the first bad one reports
// its error and takes the focus.
inline bool CheckNumberEdits(std::initializer_list<TValidationEdit*> Edits) {
  for (TValidationEdit* edit : Edits) {
    if (!edit->IsValid()) {
      edit->ReportInvalid();
      return false;
    }
  }
  return true;
}
