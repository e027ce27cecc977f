#pragma once
// Small document services: the default language, the outline level of
// paragraphs, locked text, the code of fields and the last edit position.
#include <cstdint>
#include <initializer_list>

class TDoc;
class TList;
class TWideStringList;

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

// The go-to-last-edit command: back to the dispatcher's return point when it
// holds one; else the caret returns to where the last operation done left it
// (where the first one started when everything is undone), when that lies
// in the caret's story, or is only placed again.
void GoToLastEdit(TDoc& Doc);

// Worker of okLockSelection: removes the lock fields of Locks (their text
// is free again), or with nil locks every fragment of the selection that no
// lock covers exactly yet.
void LockSelection(TDoc& Doc, const TList* Locks);

// Worker of okFieldFormats: each field of Fields (last first) gets the code
// Code and the instruction of its field word followed by its switch text
// (one per field; an empty one adds nothing), and its result is updated.
void ChangeFieldCodes(TDoc& Doc, const TList& Fields, std::uint8_t Code, const TWideStringList& Switches);

void RegisterDocumentSettingsWorkers();
