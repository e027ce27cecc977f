/*
 * Checks how pictures are attached to a document, deleted, copied and unloaded, and how the shared
 * total of picture memory follows. The pictures start unloaded, with a chosen size and paint
 * count, and the tests then switch them between loaded and unloaded. A guard lifts the total above
 * its threshold for one scope, which makes attaching or painting give pictures up. The total
 * outlives each test, so loaded pictures are deleted or unloaded again before a test ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/model/Doc.h"
#include "document/model/DocObject.h"
#include "operations/DocObjects.h"
#include "tests/support/TestSupport.h"

namespace {

TDocObject* picture(std::int32_t w, std::int32_t h, std::int32_t paints) {
  auto* o = new TDocObject();
  o->Image->Kind = 1;
  o->Image->Width = w;
  o->Image->Height = h;
  o->Image->PaintCount = paints;
  return o;
}

// Memory counts as high while the guard lives.
struct THighMemory {
  // One more than the threshold, so the total is above it even when it was zero. The amount is
  // kept so that the destructor takes off exactly what was added.
  std::int64_t added = PictureMemoryThreshold() + 1;
  THighMemory() { PictureMemory() += added; }
  ~THighMemory() { PictureMemory() -= added; }
};

}  // namespace

TEST(DocObjects, AttachAndDeleteKeepTheTotal) {
  TDoc doc(true);
  const std::int64_t before = PictureMemory();
  TDocObject* unloaded = picture(10, 10, 0);
  AttachObject(doc, unloaded);
  EXPECT_EQ(PictureMemory(), before);
  TDocObject* loaded = picture(10, 20, 0);
  // Set before attaching, so it is AttachObject that adds the memory: 10 * 20 pixels at 3 each
  // make 600.
  loaded->Image->Unloaded = 0;
  AttachObject(doc, loaded);
  EXPECT_EQ(PictureMemory(), before + 600);
  DeleteObject(doc, loaded);
  DeleteObject(doc, unloaded);
  EXPECT_EQ(PictureMemory(), before);
  EXPECT_EQ(doc.Objects->Count, 0);
  {
    // Under high memory an attached picture is unloaded at once.
    THighMemory high;
    TDocObject* p = picture(4, 4, 0);
    p->Image->Unloaded = 0;
    AttachObject(doc, p);
    EXPECT_TRUE(p->Image->Unloaded);
    EXPECT_EQ(PictureMemory(), before + high.added);
  }
}

TEST(DocObjects, LeastPaintedPictureIsUnloaded) {
  TDoc doc(true);
  TDocObject* a = picture(2, 2, 3);
  TDocObject* b = picture(2, 2, 5);
  AttachObject(doc, a);
  AttachObject(doc, b);
  a->Image->SetUnloaded(false);
  b->Image->SetUnloaded(false);
  // The guard comes after both pictures are loaded, so neither is given up before the calls under
  // test.
  THighMemory high;
  TDocObject* last = nullptr;
  // Painting B unloads A.
  EXPECT_FALSE(UnloadOnePicture({&doc}, b, last));
  EXPECT_TRUE(a->Image->Unloaded);
  EXPECT_FALSE(b->Image->Unloaded);
  // A is reloaded and painted (count 4): B's count is not below, so A goes itself.
  a->Image->SetUnloaded(false);
  a->Image->PaintCount = 4;
  // True tells the caller that the painted picture itself has to go; false, as above, that it may
  // stay loaded.
  EXPECT_TRUE(UnloadOnePicture({&doc}, a, last));
  EXPECT_FALSE(b->Image->Unloaded);
  a->Image->SetUnloaded(true);
  b->Image->SetUnloaded(true);
  // The only loaded picture is unloaded again after it was drawn.
  b->Image->SetUnloaded(false);
  EXPECT_TRUE(UnloadOnePicture({&doc}, b, last));
  b->Image->SetUnloaded(true);
}

TEST(DocObjects, CandidateAmongEqualCountsIsTheLast) {
  TDoc doc(true);
  TDocObject* x = picture(1, 1, 2);
  TDocObject* y = picture(1, 1, 2);
  AttachObject(doc, x);
  AttachObject(doc, y);
  x->Image->SetUnloaded(false);
  y->Image->SetUnloaded(false);
  // The second argument is left out of the search; with null both pictures compete, and the one
  // attached later wins the tie.
  EXPECT_EQ(FindUnloadCandidate(doc, nullptr), y);
  EXPECT_EQ(FindUnloadCandidate(doc, y), x);
  x->Image->SetUnloaded(true);
  y->Image->SetUnloaded(true);
}

TEST(DocObjects, CopyLeavesTheSourceUnloadedAndCopiesTheData) {
  const auto dir = testsupport::TempDir("objects");
  TDoc doc(true);
  TDocObject* src = picture(3, 3, 0);
  src->Image->StoreData("", "PNGDATA", 7);
  AttachObject(doc, src);
  src->Image->SetUnloaded(false);
  // The copy is already attached to the document, as the count of 2 shows, and has a data file of
  // its own.
  TDocObject* copy = CopyObject(doc, src);
  EXPECT_TRUE(src->Image->Unloaded);
  EXPECT_TRUE(copy->Image->Unloaded);
  EXPECT_NE(copy->Image->DataFile, src->Image->DataFile);
  EXPECT_EQ(testsupport::ReadFile(copy->Image->DataFile), "PNGDATA");
  EXPECT_EQ(copy->Image->Width, 3);
  EXPECT_EQ(doc.Objects->Count, 2);
}
