#pragma once
// The document's object list: attaching, copying and deleting objects so that
// the picture-memory total stays right, and the choice of the picture to
// unload when decoded pictures take too much memory.
#include <cstdint>
#include <vector>

class TDoc;
class TDocObject;

void AttachObject(TDoc& Doc, TDocObject* Object);
TDocObject* CopyObject(TDoc& Doc, TDocObject* Object);
void DeleteObject(TDoc& Doc, TDocObject* Object);
// The loaded object other than Except with the smallest paint count, the
// last of equal ones; nil when none.
TDocObject* FindUnloadCandidate(TDoc& Doc, const TDocObject* Except);

// After Painted was drawn (its paint count already incremented): unloads the
// least-painted other picture of the open documents (in the dispatcher's
// order) while memory is high. Returns true when the painter must unload
// Painted itself. LastPainted is the dispatcher's picture painted last; it
// becomes Painted.
bool UnloadOnePicture(const std::vector<TDoc*>& OpenDocs, TDocObject* Painted, TDocObject*& LastPainted);
