#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/pictures/Jpeg.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Selection.h"

namespace {

std::string SmallJpeg(std::int32_t W, std::int32_t H) {
  TRaster r;
  r.Reset(W, H, 24, DefaultMaxRasterBytes);
  for (std::int32_t y = 0; y < H; ++y)
    for (std::int32_t x = 0; x < W; ++x) r.Row(y)[x * 3 + 1] = static_cast<std::uint8_t>(x * 40);
  return EncodeJpeg(r);
}

bool FileExists(const std::string& Name) {
  struct stat st;
  return stat(Name.c_str(), &st) == 0;
}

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
  EXPECT_EQ(p.GetProp(spLockAspectRatio), 1);
  EXPECT_EQ(p.GetProp(spPctHR), ShapePropUnset);
  std::string rtf;
  p.SaveToRtf(rtf);
  EXPECT_EQ(rtf, "{\\sp{\\sn shapeType}{\\sv 1}}");
  TDocObjFormatParams unnamed;
  unnamed.SetProp(700, 5);
  unnamed.SaveToRtf(rtf);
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
  o.Params->SetProp(spHorizRule, 0);
  EXPECT_FALSE(o.IsHorizontalRule());
  o.Params->SetProp(spDxHeightHR, 30);
  EXPECT_TRUE(o.IsHorizontalRule());
  std::int32_t x = 0, y = 0;
  o.GetScale(x, y);
  EXPECT_EQ(x, 100);
  o.Params->ZoomToFitPage = 1;
  o.Params->FitScale = 40;
  o.GetScale(x, y);
  EXPECT_EQ(y, 40);
  o.Params->Width = 1440 * 100;
  o.GetPixelSize(x, y);
  EXPECT_EQ(x, 4000);
}

TEST(DocObjects, LoadingCountsMemoryAndUndecodableDataStaysUnloaded) {
  const std::int64_t before = PictureMemoryTotal();
  {
    TDocObject o(nullptr);
    o.Image->ImageKind = ikJpeg;
    const std::string jpeg = SmallJpeg(8, 4);
    o.Image->StoreData({}, reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size());
    EXPECT_TRUE(o.Image->FileName.empty());  // small data stays in memory
    o.Image->SetUnloaded(false);
    EXPECT_EQ(o.Image->Unloaded, 0);
    EXPECT_EQ(o.Image->MemorySize, 8 * 4 * 3);
    EXPECT_EQ(PictureMemoryTotal(), before + 96);
    EXPECT_GT(o.Image->CountColors(), 1);

    TDocObject bad(nullptr);
    bad.Image->ImageKind = ikJpeg;
    const std::uint8_t junk[] = {1, 2, 3, 4};
    bad.Image->StoreData({}, junk, sizeof junk);
    bad.Image->SetUnloaded(false);
    EXPECT_EQ(bad.Image->Unloaded, 1);
    EXPECT_EQ(PictureMemoryTotal(), before + 96);
  }
  EXPECT_EQ(PictureMemoryTotal(), before);
  EXPECT_GT(PictureMemoryLimit(), 0);
}

TEST(DocObjects, LargePicturesLiveInATemporaryFileSharedByCopies) {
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
      b.Image->ShareData(*a.Image);
      EXPECT_EQ(b.Image->ReadData().size(), big.size());
    }
    EXPECT_TRUE(FileExists(name));  // still used by a
  }
  EXPECT_FALSE(FileExists(name));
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
    objs[i]->Image->PaintCount = 5 - i;
    AttachObject(doc, objs[i]);
  }
  TLimitScope limit(PictureMemoryTotal() - 1);
  SetLastPaintedObject(objs[0]);
  MakeRoomForPicture(*objs[0], {&doc});
  EXPECT_EQ(objs[2]->Image->Unloaded, 1);  // painted least
  EXPECT_EQ(objs[0]->Image->Unloaded, 0);
  DeleteObject(doc, objs[1]);
  EXPECT_EQ(doc.Objects->Count, 2);
  SetLastPaintedObject(nullptr);
}

TEST(DocObjects, PaintCacheDecision) {
  TDocObject o(nullptr);
  o.Image->ImageKind = ikPng;
  o.Params->ScaleX = 50;
  bool cached = false;
  for (int i = 0; i < 10; ++i) cached = o.Image->NotePaintSize(200, 200, false, 100);
  EXPECT_TRUE(cached);
  EXPECT_FALSE(o.Image->NotePaintSize(300, 200, false, 100));  // a new size starts again
  EXPECT_TRUE(o.Image->NotePaintSize(10, 10, true, 100));       // dimmed always
  for (int i = 0; i < 10; ++i) cached = o.Image->NotePaintSize(50, 50, false, 100);
  EXPECT_FALSE(cached);  // too small
}
