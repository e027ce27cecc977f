#pragma once
// Small document services: the default language and the outline level of
// paragraphs.
#include <cstdint>

class TDoc;

// Worker of okDefaultLanguage: nothing when Language is already the
// default or no operation is being built.
void ChangeDefaultLanguage(TDoc& Doc, std::int32_t Language);

void RegisterDocumentSettingsWorkers();
