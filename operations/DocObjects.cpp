/*
 * Keeps the total in PictureMemory() in step with the images that are loaded. An image counts with
 * its recorded DataSize while its Unloaded flag is clear; attaching adds that size and deleting
 * takes it off. A copy enters the list unloaded in the end and leaves its source unloaded too.
 * After a paint, UnloadOnePicture asks FindUnloadCandidate for the least painted picture of each
 * open document and picks one to give up.
 */
#include "operations/DocObjects.h"

#include <algorithm>
#include <iterator>

#include "document/model/Doc.h"
#include "document/model/DocObject.h"

void AttachObject(TDoc& Doc, TDocObject* Object) {
  Doc.Objects->Add(Object);
  Object->Owner = &Doc;
  TDocObjectImage& image = *Object->Image;
  if (!image.Unloaded) {
    image.DataSize = image.GetDataSize();
    PictureMemory() += image.DataSize;
    if (IsPictureMemoryHigh()) image.SetUnloaded(true);
  }
}

TDocObject* CopyObject(TDoc& Doc, TDocObject* Object) {
  auto* copy = new TDocObject();
  copy->Owner = &Doc;
  std::copy(std::begin(Object->FormatParams), std::end(Object->FormatParams), std::begin(copy->FormatParams));
  TDocObjectImage& from = *Object->Image;
  from.SetUnloaded(true);
  TDocObjectImage& to = *copy->Image;
  try {
    if (!from.DataFile.empty()) to.StoreData(from.DataFile, nullptr, 0);
  } catch (...) {
    // The copy is not in the object list yet, so a failed store can simply delete it.
    delete copy;
    throw;
  }
  to.DataSize = from.DataSize;
  to.Width = from.Width;
  to.Height = from.Height;
  to.Kind = from.Kind;
  to.CameFromWmf = from.CameFromWmf;
  Doc.Objects->Add(copy);
  to.SetUnloaded(true);
  return copy;
}

void DeleteObject(TDoc& Doc, TDocObject* Object) {
  TDocObjectImage& image = *Object->Image;
  // An unloaded image was already taken off the total; subtracting DataSize again would make the
  // total too small.
  if (!image.Unloaded) {
    PictureMemory() -= image.DataSize;
    image.Unloaded = 1;
  }
  Doc.Objects->RemoveItem(Object);
  delete Object;
}

TDocObject* FindUnloadCandidate(TDoc& Doc, const TDocObject* Except) {
  TDocObject* best = nullptr;
  for (std::int32_t i = Doc.Objects->Count - 1; i >= 0; --i) {
    auto* o = Doc.Objects->Get<TDocObject>(i);
    if (o == Except || o->Image->Unloaded) continue;
    if (!best || o->Image->PaintCount < best->Image->PaintCount) best = o;
  }
  return best;
}

bool UnloadOnePicture(const std::vector<TDoc*>& OpenDocs, TDocObject* Painted, TDocObject*& LastPainted) {
  bool unloadPainted = false;
  if (!Painted->Image->Unloaded && IsPictureMemoryHigh()) {
    TDocObject* chosen = nullptr;
    for (TDoc* doc : OpenDocs) {
      TDocObject* c = FindUnloadCandidate(*doc, Painted);
      if (c && (!chosen || c->Image->PaintCount < chosen->Image->PaintCount)) chosen = c;
    }
    // With equal paint counts, say 5 and 5, Painted gives way, unless it was also the picture
    // painted last; then the other one goes whatever its count.
    if (!chosen || (Painted != LastPainted && chosen->Image->PaintCount >= Painted->Image->PaintCount))
      unloadPainted = true;
    else
      chosen->Image->SetUnloaded(true);
  }
  LastPainted = Painted;
  return unloadPainted;
}
