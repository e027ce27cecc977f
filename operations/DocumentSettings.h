#pragma once
// Small document services: the default language and the outline level of
// paragraphs.
#include <cstdint>
#include <initializer_list>

class TDoc;

// Worker of okDefaultLanguage: nothing when Language is already the
// default or no operation is being built.
void ChangeDefaultLanguage(TDoc& Doc, std::int32_t Language);

// Outline level Level (0-8 headings, 9 body text) for paragraphs FirstPar to
// LastPar, inside the operation the caller has opened: through the heading
// styles when the paragraphs have one (a missing heading style is brought
// in from the template or the built-in styles), else the level alone.
void SetOutlineLevel(TDoc& Doc, std::int32_t FirstPar, std::int32_t LastPar, std::int32_t Level);
// Brings the built-in styles of the given built-in ids into the document's
// style sheet when it has none of that id, inside the open operation; false
// when some style could not be found anywhere.
bool EnsureBuiltInStyles(TDoc& Doc, std::initializer_list<std::int32_t> Ids);

// The go-to-last-edit command: the caret returns to where the last operation
// done left it (where the first one started when everything is undone),
// when that lies in the caret's story; else it is only placed again.
void GoToLastEdit(TDoc& Doc);

void RegisterDocumentSettingsWorkers();
