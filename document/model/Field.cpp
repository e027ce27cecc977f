#include "document/model/Field.h"

TFieldServices& FieldServices() {
  static TFieldServices services;
  return services;
}

bool IsPrivateBookmarkName(std::u16string_view Name) { return !Name.empty() && Name[0] == u'_'; }
