// Formatting pictures and reducing their colours: one step per changed
// picture, undone and redone to the dumps of before and after.
#include <gtest/gtest.h>

#include <functional>

#include "EditTestSupport.h"
#include "core/containers/List.h"
#include "core/pictures/Jpeg.h"
#include "core/pictures/Raster.h"
#include "document/history/Operation.h"
#include "document/model/DocObjects.h"
#include "files/DocDump.h"
#include "codecs/images/PictureClasses.h"
#include "codecs/images/Png.h"
#include "operations/Insertion.h"
#include "operations/PictureFormat.h"
#include "operations/Pictures.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"

using namespace edittest;

namespace {

// Shared by the whole file because the BeginProgress hook that fills it captures nothing. SetUp
// empties it, so a test reads only the texts of its own operations.
std::vector<std::string> progressTexts;

class PictureFormat : public ::testing::Test {
 protected:
  // The texts are cleared and all three progress hooks replaced before a test performs an
  // operation. The hooks for setting and ending progress do nothing, so only the opening texts are
  // kept.
  void SetUp() override {
    RegisterCodecPictureFormats();
    RegisterPictureFormatWorkers();
    progressTexts.clear();
    HistoryProgress().BeginProgress = [](const std::string& text, std::int32_t) { progressTexts.push_back(text); };
    HistoryProgress().SetProgress = [](std::int32_t) {};
    HistoryProgress().EndProgress = [] {};
  }
  // The hooks and workers outlive the fixture, so both are reset here. The loop clears every
  // operation kind, not just those registered in SetUp, and the next test starts without workers.
  void TearDown() override {
    HistoryProgress() = THistoryProgress{};
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
  }

  // A w x h picture of Colors distinct colours.
  static TRaster raster(std::int32_t colors, std::int32_t w = 16, std::int32_t h = 8) {
    TRaster r;
    r.Reset(w, h, 24, DefaultMaxRasterBytes);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        // Colours repeat in turn along the rows, so all of them appear as long as there are no
        // more than w * h pixels. Index 4 gives the bytes 160, 135, 68. The third byte alone keeps
        // up to 256 indices apart, since 17 is odd.
        const std::int32_t k = (y * w + x) % colors;
        std::uint8_t* p = r.Row(y) + 3 * x;
        p[0] = static_cast<std::uint8_t>(k * 40);
        p[1] = static_cast<std::uint8_t>(255 - k * 30);
        p[2] = static_cast<std::uint8_t>(k * 17);
      }
    return r;
  }

  // Appends pictures made of the bytes to the first paragraph and selects it whole.
  static std::vector<TDocObject*> place(TDoc& doc, const std::vector<std::string>& pictures) {
    // Keeps the order of the input, so objects[i] is the picture made from pictures[i].
    std::vector<TDocObject*> out;
    TMemory content;
    for (const std::string& bytes : pictures) {
      TDocObject* o = MakePicture(doc, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), pkDetect);
      // EXPECT, because ASSERT may be used only in functions that return void.
      EXPECT_NE(o, nullptr);
      AppendContentRecord(content, ccObject, AttachObject(doc, o));
      out.push_back(o);
    }
    // The content goes in directly and not through PerformOperation, so the operation is opened
    // and closed by hand. RunExact reads the history index later, so this insertion never counts
    // as the step under test.
    doc.BeginOperation(nullptr);
    InsertContentAt(doc, content, TTextPos{0, 0, 0, 0}, 0);
    doc.EndOperation();
    doc.Selection->SetFragment(0, 0, 0, doc.GetPar(0)->GetLength() - 1);
    return out;
  }

  // Returns whether Run moved the history index. If it did, one undo must give the dump of before
  // and one redo that of after, so the document is left in its changed state. If it did not, the
  // dumps are not compared.
  static bool RunExact(TDoc& doc, const std::function<void()>& Run) {
    const std::string before = DumpDocument(doc, true);
    const std::int32_t index = doc.HistoryIndex;
    Run();
    if (doc.HistoryIndex == index) return false;
    const std::string after = DumpDocument(doc, true);
    doc.UndoStep(true);
    EXPECT_EQ(DumpDocument(doc, true), before);
    doc.RedoStep();
    EXPECT_EQ(DumpDocument(doc, true), after);
    return true;
  }
};

}  // namespace

TEST_F(PictureFormat, NewParametersMakeOneStepPerChangedPicture) {
  TDoc doc(false);
  Fill(doc, {"", "after"});
  const std::vector<TDocObject*> objects = place(doc, {WritePng(raster(3)), WritePng(raster(5)), WritePng(raster(7))});
  // Equal parameters: nothing recorded.
  TList same;
  // Each picture is offered its own parameters, so nothing can differ.
  for (TDocObject* o : objects) same.Add(o->Params.get());
  EXPECT_FALSE(RunExact(doc, [&] { doc.PerformOperation(okFormatPictures, {&same, nullptr}); }));
  // Sized at once: the list keeps pointers to the elements, which a growing vector would move.
  std::vector<TDocObjFormatParams> params(3);
  TList list;
  for (std::size_t i = 0; i < 3; ++i) {
    // Copying first leaves the scale as the only difference: 50, 51 and 52 percent for the three
    // pictures.
    params[i].Assign(*objects[i]->Params);
    params[i].ScaleX = params[i].ScaleY = 50 + static_cast<std::int32_t>(i);
    list.Add(&params[i]);
  }
  const TTextPos caret = doc.Caret;
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okFormatPictures, {&list, nullptr}); }));
  // Three steps within one operation, which is why a single undo takes all three back.
  EXPECT_EQ(doc.GetOperation(doc.HistoryIndex)->Steps->Count, 3);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(objects[i]->Params->Equals(params[i])) << i;
  EXPECT_EQ(doc.Caret.Par, caret.Par);
  doc.UndoStep(true);
  EXPECT_EQ(objects[2]->Params->ScaleX, same.Get<TDocObjFormatParams>(2)->ScaleX);
}

TEST_F(PictureFormat, OnlyPicturesWithMoreColoursThanTheTargetAreReduced) {
  TDoc doc(false);
  Fill(doc, {"", "after"});
  // Target 4 colours (Bits 1): 4 stay, 5 are reduced.
  const std::vector<TDocObject*> objects = place(doc, {WritePng(raster(4)), WritePng(raster(5)), WritePng(raster(2))});
  std::uint8_t bits = 1;
  // Kept only to compare addresses: a reduced picture gets a new image object and is not altered
  // in place.
  TDocObjectImage* before = objects[1]->Image.get();
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okProcessPictures, {&bits}); }));
  EXPECT_EQ(doc.GetOperation(doc.HistoryIndex)->Steps->Count, 1);
  EXPECT_NE(objects[1]->Image.get(), before);
  EXPECT_EQ(objects[1]->Image->ImageKind, ikPng);
  EXPECT_EQ(objects[1]->Image->ColorCount, 4);
  // The stored count is wiped so that the next check does not rest on the 4 just read.
  objects[1]->Image->ColorCount = 0;
  EXPECT_LE(objects[1]->Image->CountColors(), 4);
  // The number is the picture's place among all those selected, and the two left alone give no
  // text. Undo and redo inside RunExact add none either.
  EXPECT_EQ(progressTexts, (std::vector<std::string>{"Processing image 2 of 3 ..."}));
  // Reduced once, the picture is left alone at that count.
  EXPECT_FALSE(RunExact(doc, [&] { doc.PerformOperation(okProcessPictures, {&bits}); }));
}

TEST_F(PictureFormat, AReducedJpegBecomesPngAndUndoBringsTheJpegBack) {
  TDoc doc(false);
  Fill(doc, {"", "after"});
  TRaster many;
  many.Reset(40, 40, 24, DefaultMaxRasterBytes);
  // The i / 7 term breaks the 256-byte cycle of i * 37: byte 0 is 0, while byte 256 is 36. The
  // picture therefore has many colours.
  for (std::size_t i = 0; i < many.Pixels.size(); ++i) many.Pixels[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
  const std::vector<TDocObject*> objects = place(doc, {EncodeJpeg(many)});
  ASSERT_EQ(objects[0]->Image->ImageKind, ikJpeg);
  std::uint8_t bits = 7;
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okProcessPictures, {&bits}); }));
  EXPECT_EQ(objects[0]->Image->ImageKind, ikPng);
  // With a single picture the text leaves out the "1 of 1".
  EXPECT_EQ(progressTexts, (std::vector<std::string>{"Processing image ..."}));
  // RunExact ended with a redo, so this undo starts from the PNG.
  doc.UndoStep(true);
  EXPECT_EQ(objects[0]->Image->ImageKind, ikJpeg);
  doc.RedoStep();
  EXPECT_EQ(objects[0]->Image->ImageKind, ikPng);
}

TEST_F(PictureFormat, AWideMetafileIsRenderedAtMostFourThousandPixelsWide) {
  TDoc doc(false);
  Fill(doc, {"", "after"});
  // Eight stripes of different colours.
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  for (int k = 0; k < 8; ++k) {
    HBRUSH brush = CreateSolidBrush(RGB(k * 30, 255 - k * 30, k * 15));
    // FillRect leaves out the right and bottom edges, so the stripes meet without overlapping and
    // cover 80 by 20 units.
    const RECT stripe{k * 10, 0, k * 10 + 10, 20};
    FillRect(dc, &stripe, brush);
    DeleteObject(brush);
  }
  // Recording must be closed first: this call ends the device context and gives the handle from
  // which the bits are read.
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  // With no buffer the call only returns the size needed; the second call copies the bits.
  std::string bytes(GetEnhMetaFileBits(metafile, 0, nullptr), '\0');
  GetEnhMetaFileBits(metafile, static_cast<UINT>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data()));
  DeleteEnhMetaFile(metafile);
  const std::vector<TDocObject*> objects = place(doc, {bytes});
  ASSERT_EQ(objects[0]->Image->ImageKind, ikMetafile);
  // Shown 100,000 twips wide: far more than 4,000 pixels at any zoom.
  objects[0]->Params->Width = 100000;
  // At 15 twips a pixel (96 dpi) this is about 66 pixels high and 6,666 wide, so only the width
  // exceeds the limit.
  objects[0]->Params->Height = 1000;
  std::uint8_t bits = 1;
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okProcessPictures, {&bits}); }));
  ASSERT_EQ(objects[0]->Image->ImageKind, ikPng);
  objects[0]->Image->SetUnloaded(false);
  ASSERT_NE(objects[0]->Image->Picture, nullptr);
  EXPECT_EQ(objects[0]->Image->Picture->GetWidth(), 4000);
  EXPECT_LE(objects[0]->Image->Picture->GetHeight(), 4000);
}

TEST_F(PictureFormat, ARuleGivenANewFillColourGetsANewImageAndTheOldOneOnUndo) {
  TDoc doc(false);
  Fill(doc, {"", "after"});
  auto* rule = new TDocObject(&doc);
  SetHorizontalLineDefaults(*rule->Params);
  // Colour values hold red in the lowest byte, so 0x0000FF is red and 0xFF0000 below is blue. The
  // colour is set before MakeRuleImage, which draws the image from it.
  rule->Params->SetProp(spFillColor, 0x0000FF);  // red
  rule->MakeRuleImage();
  TMemory content;
  AppendContentRecord(content, ccObject, AttachObject(doc, rule));
  doc.BeginOperation(nullptr);
  InsertContentAt(doc, content, TTextPos{0, 0, 0, 0}, 0);
  doc.EndOperation();
  doc.Selection->SetFragment(0, 0, 0, 1);
  ASSERT_TRUE(rule->IsHorizontalRule());
  // The red channel of the rule's one pixel (rasters hold blue, green, red).
  auto red = [&] {
    const std::vector<std::uint8_t> png = rule->Image->ReadData();
    TRaster pixel;
    ReadPng(png.data(), png.size(), pixel);
    EXPECT_EQ(pixel.Width, 1);
    // A depth other than 24 gives -1, which matches neither expected value and so fails the check.
    return pixel.BitsPerPixel == 24 ? pixel.Row(0)[2] : -1;
  };
  const std::vector<std::uint8_t> redImage = rule->Image->ReadData();
  EXPECT_EQ(red(), 0xFF);
  TDocObjFormatParams blue;
  blue.Assign(*rule->Params);
  blue.SetProp(spFillColor, 0xFF0000);
  TList list;
  list.Add(&blue);
  // Rules are no pictures: the selection gives none, the caller names them.
  EXPECT_FALSE(RunExact(doc, [&] { doc.PerformOperation(okFormatPictures, {&list, nullptr}); }));
  rule->ParIndex = 0;
  TList* rules = AcquireList();
  rules->Add(rule);
  // The first parameters in list go to the first object in rules, as they go to the selected
  // pictures in order.
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okFormatPictures, {&list, rules}); }));
  EXPECT_EQ(red(), 0);
  const std::vector<std::uint8_t> blueImage = rule->Image->ReadData();
  doc.UndoStep(true);
  // Whole files are compared, so undo must bring back the same bytes and not merely the same
  // colour.
  EXPECT_EQ(rule->Image->ReadData(), redImage);
  doc.RedoStep();
  EXPECT_EQ(rule->Image->ReadData(), blueImage);
}
