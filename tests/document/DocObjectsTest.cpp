/*
 * Exercises the picture and shape objects of a document: shape properties, storing and decoding
 * picture data, the memory budget that unloads pictures, and painting. A picture starts as stored
 * bytes, held in memory or in a temporary file. SetUnloaded(false) decodes them and adds the
 * decoded size to a total shared by all documents, and painting raises the count by which pictures
 * are later chosen for unloading. That total, its limit, the last painted object and the service
 * hooks outlive a single test, so tests compare against a starting total and reset what they
 * changed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/graphics/Graphics.h"
#include "core/pictures/Jpeg.h"
#include "core/text/Colors.h"
#include "codecs/images/PictureClasses.h"
#include "platform/gdi/Gdi.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Selection.h"

namespace {

// Encodes a W by H picture whose green value is 40 times the column: at 24 bits a pixel takes
// three bytes and the middle one is set. Column 0 has green 0 and column 2 has 80; from column 7
// the value wraps, as 280 is stored as 24. Several colours result, which the colour count relies
// on.
std::string SmallJpeg(std::int32_t W, std::int32_t H) {
  TRaster r;
  r.Reset(W, H, 24, DefaultMaxRasterBytes);
  for (std::int32_t y = 0; y < H; ++y)
    for (std::int32_t x = 0; x < W; ++x) r.Row(y)[x * 3 + 1] = static_cast<std::uint8_t>(x * 40);
  return EncodeJpeg(r);
}

// Any failure of stat reads as "not there", so a missing file and an unreachable path give the
// same answer.
bool FileExists(const std::string& Name) {
  struct stat st;
  return stat(Name.c_str(), &st) == 0;
}

// Holds a picture memory limit for one scope. Zero on the way out does not mean a limit of zero
// bytes: with it set, memory no longer counts as high.
struct TLimitScope {
  explicit TLimitScope(std::int64_t Limit) { SetPictureMemoryLimit(Limit); }
  ~TLimitScope() { SetPictureMemoryLimit(0); }
};

}  // namespace

TEST(DocObjects, ShapeProperties) {
  TDocObjFormatParams p;
  p.SetProp(spFillColor, 0x00FF00);
  p.SetProp(spShapeType, 1);
  p.SetProp(700, 5);  // no name
  ASSERT_EQ(p.Props.size(), 3u);
  EXPECT_EQ(p.Props[0].first, spShapeType);  // ascending ids
  EXPECT_EQ(p.GetProp(spFillColor), 0x00FF00);
  p.SetProp(spFillColor, 0xFFFFFF);  // the default removes the pair
  EXPECT_EQ(p.Props.size(), 2u);
  EXPECT_EQ(p.GetProp(spFillColor), 0xFFFFFF);
  // Neither property is stored here. One reads as its default, the other, having none, as the
  // unset marker.
  EXPECT_EQ(p.GetProp(spLockAspectRatio), 1);
  EXPECT_EQ(p.GetProp(spPctHR), ShapePropUnset);
  std::string rtf;
  p.SaveToRtf(rtf);
  // Only one group is left: the fill colour went when it was set to its default, and property 700
  // has no name to write.
  EXPECT_EQ(rtf, "{\\sp{\\sn shapeType}{\\sv 1}}");
  TDocObjFormatParams unnamed;
  unnamed.SetProp(700, 5);
  unnamed.SaveToRtf(rtf);
  // The string still held the shapeType group from above, so saving replaces its contents instead
  // of appending to them.
  EXPECT_EQ(rtf, "");
  TDocObjFormatParams copy;
  copy.Assign(p);
  EXPECT_TRUE(copy.Equals(p));
  copy.SetProp(700, 6);
  EXPECT_FALSE(copy.Equals(p));
}

TEST(DocObjects, HorizontalRulesAndScale) {
  TDocObject o(nullptr);
  EXPECT_FALSE(o.IsHorizontalRule());
  // A stored zero does not make the object a rule; the height set next does.
  o.Params->SetProp(spHorizRule, 0);
  EXPECT_FALSE(o.IsHorizontalRule());
  o.Params->SetProp(spDxHeightHR, 30);
  EXPECT_TRUE(o.IsHorizontalRule());
  std::int32_t x = 0, y = 0;
  o.GetScale(x, y);
  EXPECT_EQ(x, 100);
  o.Params->ZoomToFitPage = 1;
  // FitScale counts only while ZoomToFitPage is set; before that the scale was 100.
  o.Params->FitScale = 40;
  o.GetScale(x, y);
  EXPECT_EQ(y, 40);
  o.Params->Width = 1440 * 100;
  o.GetPixelSize(x, y);
  EXPECT_EQ(x, 4000);
}

TEST(DocObjects, LoadingCountsMemoryAndUndecodableDataStaysUnloaded) {
  // The total may already include pictures from elsewhere, so the checks below use differences
  // from this value.
  const std::int64_t before = PictureMemoryTotal();
  {
    TDocObject o(nullptr);
    o.Image->ImageKind = ikJpeg;
    const std::string jpeg = SmallJpeg(8, 4);
    o.Image->StoreData({}, reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size());
    EXPECT_TRUE(o.Image->FileName.empty());  // small data stays in memory
    o.Image->SetUnloaded(false);
    EXPECT_EQ(o.Image->Unloaded, 0);
    // The decoded size counts, not that of the JPEG data: 8 by 4 pixels at three bytes each make
    // 96.
    EXPECT_EQ(o.Image->MemorySize, 8 * 4 * 3);
    EXPECT_EQ(PictureMemoryTotal(), before + 96);
    EXPECT_GT(o.Image->CountColors(), 1);

    TDocObject bad(nullptr);
    bad.Image->ImageKind = ikJpeg;
    const std::uint8_t junk[] = {1, 2, 3, 4};
    bad.Image->StoreData({}, junk, sizeof junk);
    // A failed decode throws nothing out of this call; the picture stays unloaded and adds nothing
    // to the total.
    bad.Image->SetUnloaded(false);
    EXPECT_EQ(bad.Image->Unloaded, 1);
    EXPECT_EQ(PictureMemoryTotal(), before + 96);
  }
  // Destroying the loaded object gave its 96 bytes back.
  EXPECT_EQ(PictureMemoryTotal(), before);
  EXPECT_GT(PictureMemoryLimit(), 0);
}

TEST(DocObjects, LargePicturesLiveInATemporaryFileSharedByCopies) {
  // Ten bytes over the in-memory maximum, which sends the data to a file.
  std::vector<std::uint8_t> big(MaxInMemoryPictureBytes + 10, 7);
  std::string name;
  {
    TDocObject a(nullptr);
    a.Image->StoreData({}, big.data(), big.size());
    name = a.Image->FileName;
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(FileExists(name));
    {
      TDocObject b(nullptr);
      // Both objects now rely on one file. The end of b must leave it in place, and only the end
      // of a, its last user, removes it.
      b.Image->ShareData(*a.Image);
      EXPECT_EQ(b.Image->ReadData().size(), big.size());
    }
    EXPECT_TRUE(FileExists(name));  // still used by a
  }
  EXPECT_FALSE(FileExists(name));
}

TEST(DocObjects, PicturesOfADocumentKeptInMemoryNeverGoToATemporaryFile) {
  std::vector<std::uint8_t> big(MaxInMemoryPictureBytes + 10, 7);
  TDoc doc(true);
  // A picture stored before the document turned encrypted moves into memory
  // and its temporary file goes.
  auto* before = new TDocObject(&doc);
  before->Image->StoreData({}, big.data(), big.size());
  const std::string name = before->Image->FileName;
  ASSERT_FALSE(name.empty());
  // KeepPicturesInMemory receives just the document, so the picture is attached before that call.
  AttachObject(doc, before);
  KeepPicturesInMemory(doc);
  EXPECT_TRUE(before->Image->FileName.empty());
  EXPECT_FALSE(FileExists(name));
  EXPECT_EQ(before->Image->ReadData(), big);
  // Stored afterwards, and shared from a file-backed picture of another
  // document: both in memory.
  auto* after = new TDocObject(&doc);
  // The object is not attached yet: the document given to its constructor is enough to keep the
  // data in memory.
  after->Image->StoreData({}, big.data(), big.size());
  EXPECT_TRUE(after->Image->FileName.empty());
  AttachObject(doc, after);
  TDocObject plain(nullptr);
  plain.Image->StoreData({}, big.data(), big.size());
  ASSERT_FALSE(plain.Image->FileName.empty());
  auto* shared = new TDocObject(&doc);
  // The source keeps its file, while the receiver ends up with the bytes in memory, because the
  // receiver's document decides.
  shared->Image->ShareData(*plain.Image);
  EXPECT_TRUE(shared->Image->FileName.empty());
  EXPECT_EQ(shared->Image->ReadData(), big);
  AttachObject(doc, shared);
}

TEST(DocObjects, MakingRoomUnloadsTheLeastPaintedPicture) {
  TDoc doc(true);
  const std::string jpeg = SmallJpeg(16, 16);
  TDocObject* objs[3];
  for (int i = 0; i < 3; ++i) {
    objs[i] = new TDocPicture(&doc);
    objs[i]->Image->ImageKind = ikJpeg;
    objs[i]->Image->StoreData({}, reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size());
    objs[i]->Image->SetUnloaded(false);
    // The counts become 5, 4 and 3, so the last picture is the one painted least.
    objs[i]->Image->PaintCount = 5 - i;
    AttachObject(doc, objs[i]);
  }
  // One byte below the current total puts memory just over the limit. Dropping one 16 by 16
  // picture frees 768 bytes, which is enough to get under it again.
  TLimitScope limit(PictureMemoryTotal() - 1);
  SetLastPaintedObject(objs[0]);
  MakeRoomForPicture(*objs[0], {&doc});
  EXPECT_EQ(objs[2]->Image->Unloaded, 1);  // painted least
  EXPECT_EQ(objs[0]->Image->Unloaded, 0);
  DeleteObject(doc, objs[1]);
  EXPECT_EQ(doc.Objects->Count, 2);
  // The last painted object is remembered outside the document, so it is cleared before doc
  // destroys the picture it points to.
  SetLastPaintedObject(nullptr);
}

TEST(DocObjects, PaintCacheDecision) {
  TDocObject o(nullptr);
  o.Image->ImageKind = ikPng;
  o.Params->ScaleX = 50;
  bool cached = false;
  // By the tenth paint at an unchanged size the answer is to cache; one paint at another size is
  // not enough.
  for (int i = 0; i < 10; ++i) cached = o.Image->NotePaintSize(200, 200, false, 100);
  EXPECT_TRUE(cached);
  EXPECT_FALSE(o.Image->NotePaintSize(300, 200, false, 100));  // a new size starts again
  EXPECT_TRUE(o.Image->NotePaintSize(10, 10, true, 100));       // dimmed always
  for (int i = 0; i < 10; ++i) cached = o.Image->NotePaintSize(50, 50, false, 100);
  EXPECT_FALSE(cached);  // too small
}

namespace {

// A loaded JPEG picture of the document, painted Paints times.
TDocObject* LoadedPicture(TDoc& Doc, std::int32_t Paints, std::int32_t Size = 16) {
  const std::string jpeg = SmallJpeg(Size, Size);
  auto* o = new TDocPicture(&Doc);
  o->Image->ImageKind = ikJpeg;
  o->Image->StoreData({}, reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size());
  AttachObject(Doc, o);
  // Decoding adds 768 bytes to the shared total at the default size of 16: 16 * 16 * 3.
  o->Image->SetUnloaded(false);
  // Set directly, so a test can rank pictures without painting them.
  o->Image->PaintCount = Paints;
  return o;
}

// A 32-bit white surface to paint on.
struct TSurface {
  // The device context draws straight into this buffer, so the vector must not be resized while DC
  // exists.
  std::vector<std::uint32_t> Pixels;
  std::int32_t W, H;
  HDC DC;
  TSurface(std::int32_t AW, std::int32_t AH) : Pixels(static_cast<std::size_t>(AW * AH), 0xFFFFFFFF), W(AW), H(AH) {
    DC = CreateDCForPixels(Pixels.data(), W, H, W * 4);
  }
  ~TSurface() { DeleteDC(DC); }
  // Drops the top byte, so an untouched pixel, 0xFFFFFFFF, reads as 0xFFFFFF. Rows follow one
  // another without padding: on a surface 40 wide, (10, 2) is element 90.
  std::uint32_t At(std::int32_t X, std::int32_t Y) const { return Pixels[static_cast<std::size_t>(Y * W + X)] & 0xFFFFFF; }
};

struct TPlaceholderScope {
  explicit TPlaceholderScope(bool On) {
    if (On) DocObjectServices().PicturePlaceholders = [] { return true; };
  }
  // Resets the whole table of hooks, not just the one set above, so other hooks set within the
  // scope go too.
  ~TPlaceholderScope() { DocObjectServices() = TDocObjectServices{}; }
};

}  // namespace

TEST(DocObjects, CopiesShareThePictureAndLeaveTheSourceUnloaded) {
  TDoc a(true), b(true);
  TDocObject* source = LoadedPicture(a, 2);
  source->Params->Width = 1440;
  source->Params->SetProp(spShapeType, 75);
  ASSERT_EQ(source->Image->Unloaded, 0);
  TDocObject* copy = CopyObject(b, *source);
  // Copying unloads the source as well; both objects keep access to the same stored data, as the
  // ReadData check shows.
  EXPECT_EQ(source->Image->Unloaded, 1);
  EXPECT_EQ(copy->Image->Unloaded, 1);
  EXPECT_NE(dynamic_cast<TDocPicture*>(copy), nullptr);
  EXPECT_EQ(copy->Doc, &b);
  EXPECT_TRUE(copy->Params->Equals(*source->Params));
  EXPECT_EQ(copy->Image->ReadData(), source->Image->ReadData());
  EXPECT_EQ(copy->Image->ImageKind, ikJpeg);
  EXPECT_EQ(b.Objects->Count, 1);
  // A nonzero id shows that the copy was also entered in the reference table of its new document.
  EXPECT_NE(b.Refs.IdOf(copy), 0);
  // An OLE object stays one, with its data block.
  auto* ole = new TDocOLEObject(&a);
  ole->Data = {1, 2, 3};
  AttachObject(a, ole);
  auto* oleCopy = dynamic_cast<TDocOLEObject*>(CopyObject(b, *ole));
  ASSERT_NE(oleCopy, nullptr);
  EXPECT_EQ(oleCopy->Data, ole->Data);
}

TEST(DocObjects, TheUnloadCandidateIsTheLeastPaintedNearestTheEnd) {
  TDoc doc(true);
  TDocObject* a = LoadedPicture(doc, 3);
  TDocObject* b = LoadedPicture(doc, 3);
  TDocObject* c = LoadedPicture(doc, 7);
  TDocObject* unloaded = LoadedPicture(doc, 0);
  // With a count of 0 it would win every comparison below, but a picture that is not loaded has
  // nothing to free and is passed over.
  unloaded->Image->SetUnloaded(true);
  EXPECT_EQ(FindUnloadCandidate(doc, nullptr), b);  // equal counts: nearer the end
  // The second argument is left out of the search: without b, the counts 3 and 7 remain and a
  // wins.
  EXPECT_EQ(FindUnloadCandidate(doc, b), a);
  EXPECT_EQ(FindUnloadCandidate(doc, a), b);
  (void)c;
  TDoc empty(true);
  EXPECT_EQ(FindUnloadCandidate(empty, nullptr), nullptr);
}

TEST(DocObjects, PaintingUnderHighMemoryUnloadsTheLeastPaintedPicture) {
  TDoc doc(true);
  TDocObject* a = LoadedPicture(doc, 3);
  TDocObject* b = LoadedPicture(doc, 5);
  // A single loaded picture takes 768 bytes, so one byte is exceeded as long as any is loaded.
  TLimitScope limit(1);  // memory stays high
  SetLastPaintedObject(nullptr);
  // B is painted: A, painted less, goes.
  UnloadOnePicture(*b);
  EXPECT_EQ(a->Image->Unloaded, 1);
  EXPECT_EQ(b->Image->Unloaded, 0);
  SetLastPaintedObject(b);
  // A is loaded again and painted (count 4): B is painted more, so A unloads itself.
  a->Image->SetUnloaded(false);
  a->Image->PaintCount = 4;
  UnloadOnePicture(*a);
  EXPECT_EQ(a->Image->Unloaded, 1);
  EXPECT_EQ(b->Image->Unloaded, 0);
  // The only loaded picture of all documents unloads itself after its paint.
  UnloadOnePicture(*b);
  EXPECT_EQ(b->Image->Unloaded, 1);
  // Not high: nothing happens.
  SetPictureMemoryLimit(0);
  b->Image->SetUnloaded(false);
  UnloadOnePicture(*b);
  EXPECT_EQ(b->Image->Unloaded, 0);
  SetLastPaintedObject(nullptr);
}

TEST(DocObjects, AttachingAndDeletingAnUnloadedObjectLeavesTheTotal) {
  TDoc doc(true);
  const std::int64_t before = PictureMemoryTotal();
  auto* o = new TDocPicture(&doc);
  AttachObject(doc, o);
  // Nothing has been decoded, so there is no size to add here or to subtract on deletion.
  EXPECT_EQ(PictureMemoryTotal(), before);
  DeleteObject(doc, o);
  EXPECT_EQ(PictureMemoryTotal(), before);
}

TEST(DocObjects, HorizontalRulesPaintABarOfAtLeastOnePixel) {
  TDoc doc(true);
  // Lives on the stack and is never attached; declared after doc, it is destroyed while its
  // document still exists.
  TDocObject rule(&doc);
  rule.Params->SetProp(spPctHR, 100);
  rule.Params->SetProp(spFillColor, 0x0000FF);
  rule.Params->Height = 60;  // less than 100 twips
  TSurface s(40, 20);
  PaintDocObject(&rule, s.DC, RECT{0, 0, 40, 20}, 0xFFFFFF, 0);
  // The bar is expected on exactly this row; the rows above and below must stay white.
  const std::int32_t top = doc.TwipsToPixelsY(50);
  EXPECT_EQ(s.At(10, top), 0xFF0000u);  // COLORREF red as 0x00RRGGBB pixels
  EXPECT_EQ(s.At(10, top + 1), 0xFFFFFFu);
  EXPECT_EQ(s.At(10, top - 1), 0xFFFFFFu);
}

TEST(DocObjects, PlaceholdersDecodeNothingButRenderingPreviewsDo) {
  TDoc doc(true);
  TDocObject* o = LoadedPicture(doc, 0);
  // Unloaded again so that a decode during painting would show in the flag.
  o->Image->SetUnloaded(true);
  TPlaceholderScope placeholders(true);
  TSurface s(64, 32);
  PaintDocObject(o, s.DC, RECT{0, 0, 64, 32}, 0xFFFFFF, 0);
  EXPECT_EQ(o->Image->Unloaded, 1);
  EXPECT_EQ(o->Image->PaintCount, 0);
  EXPECT_EQ(s.At(0, 0), 0u);  // the placeholder's frame
  // The hook still asks for placeholders; the preview flag overrides it, and only this paint
  // decodes and is counted.
  doc.SetFlag(mfRenderingPreview, true);
  PaintDocObject(o, s.DC, RECT{0, 0, 64, 32}, 0xFFFFFF, 0);
  EXPECT_EQ(o->Image->Unloaded, 0);
  EXPECT_EQ(o->Image->PaintCount, 1);
  EXPECT_EQ(LastPaintedObject(), o);
  SetLastPaintedObject(nullptr);
}

TEST(DocObjects, SelectedObjectsGetHandlesOrBars) {
  TDoc doc(true);
  TDocObject* o = LoadedPicture(doc, 0);
  std::vector<RECT> marks;
  TObjectPaintRequest r;
  r.Rect = RECT{10, 10, 110, 60};
  r.Flags = opSelected;
  r.SelectionRects = &marks;
  o->Paint(r);  // without a device context only the marks are made
  // Eight handles and the uncovered pieces of the four edge lines.
  ASSERT_GE(marks.size(), 8u);
  // The handles come first in the list, each twice the half size across; the edge pieces follow
  // them.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(marks[static_cast<std::size_t>(i)].right - marks[static_cast<std::size_t>(i)].left, 2 * ObjectHandleHalf());
  marks.clear();
  o->Params->ZoomToFitPage = 2;
  o->Paint(r);
  ASSERT_EQ(marks.size(), 4u);  // four bars of thickness ZoomToFitPage + 1
  EXPECT_EQ(marks[0].bottom - marks[0].top, 3);
  SetLastPaintedObject(nullptr);
}

TEST(DocObjects, ACachedPictureIsDrawnAndDimmedCachesAreBrighter) {
  TDoc doc(true);
  TDocObject* o = LoadedPicture(doc, 0, 8);
  o->Image->ImageKind = ikJpeg;
  TSurface s(200, 120);
  // Dimmed paints always go through the cache, brightened.
  PaintDocObject(o, s.DC, RECT{0, 0, 160, 110}, 0xFFFFFF, opDimmed);
  ASSERT_NE(o->Image->Cache, nullptr);
  EXPECT_EQ(o->Image->CacheDimmed, 1);
  // The cache has the painted width, not the picture's 8 pixels.
  EXPECT_EQ(o->Image->Cache->GetWidth(), 160);
  // The picture's first column is black but for green 0 (SmallJpeg): brightened it is light.
  const std::uint32_t px = s.At(1, 50);
  // Only blue and red are checked, and against a lower bound, since JPEG does not keep colours
  // exactly.
  EXPECT_GE(px & 0xFF, 150u);
  EXPECT_GE((px >> 16) & 0xFF, 150u);
  SetLastPaintedObject(nullptr);
}

TEST(DocObjects, PngDataAndConversion) {
  RegisterCodecPictureFormats();
  TDoc doc(true);
  TDocObject* o = LoadedPicture(doc, 0);
  o->Image->EnsurePngData();
  // A PNG signature alone takes eight bytes, and its letters start at the second one, hence the
  // offset 1 below.
  ASSERT_GT(o->Image->PngData.size(), 8u);
  EXPECT_EQ(o->Image->PngData.substr(1, 3), "PNG");
  const auto png = ConvertToPng(reinterpret_cast<const std::uint8_t*>(o->Image->PngData.data()), o->Image->PngData.size());
  EXPECT_EQ(png->GetWidth(), 16);
  const std::uint8_t junk[] = {1, 2, 3};
  // Data that cannot be decoded throws here, unlike SetUnloaded, which leaves the picture
  // unloaded.
  EXPECT_ANY_THROW(ConvertToPng(junk, sizeof junk));
  // A horizontal rule gets a 1 by 1 PNG of its fill colour.
  TDocObject rule(&doc);
  rule.Params->SetProp(spPctHR, 100);
  rule.Params->SetProp(spFillColor, 0x00FF00);
  rule.MakeRuleImage();
  EXPECT_EQ(rule.Image->ImageKind, ikPng);
  // The rule's image is stored as PNG data; Picture is checked only after this decodes it.
  rule.Image->SetUnloaded(false);
  ASSERT_NE(rule.Image->Picture, nullptr);
  EXPECT_EQ(rule.Image->Picture->GetWidth(), 1);
  SetLastPaintedObject(nullptr);
}
