#pragma once
// The program's own list numbering and editing steps, which the web page and
// e-book writers reach through DocServices(), for the life of a write; the
// services as they were come back afterwards.
#include "document/model/DocServices.h"
#include "operations/ListNumbering.h"
#include "operations/ModelEditingServices.h"

namespace docformatstest {

struct TWriterServicesScope {
  TDocServices Saved = DocServices();
  TWriterServicesScope() {
    InstallListNumbering();
    InstallModelEditingServices();
  }
  ~TWriterServicesScope() { DocServices() = Saved; }
  TWriterServicesScope(const TWriterServicesScope&) = delete;
  TWriterServicesScope& operator=(const TWriterServicesScope&) = delete;
};

}  // namespace docformatstest
