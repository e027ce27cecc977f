/*
 * Changes pictures of a document by running one history step per picture, so the loops here decide
 * what changes and the steps carry it out. The registered workers unpack an operation's arguments
 * and call FormatPictures or ReducePictureColors. Both walk an object list, pass over objects that
 * need no change and finish by copying the caret and selection into the post actions. The colour
 * path renders the picture to a 24-bit bitmap, reduces it, encodes it as PNG into a new image
 * object and hands that object to the step.
 */
#include "operations/PictureFormat.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "core/Exceptions.h"
#include "core/containers/List.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Metafile.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/history/StructSteps.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Selection.h"
#include "codecs/images/MetafileBitmaps.h"
#include "codecs/images/PictureColors.h"

namespace {

// The largest size a metafile is rendered at before it is reduced.
constexpr std::int32_t MaxRenderSize = 4000;

void keepCaretAndSelection(TDoc& doc) {
  TPostActions& pa = doc.GetPostActions();
  pa.CaretPos = doc.Caret;
  pa.Selection->Assign(*doc.Selection);
}

void selectedPictures(TDoc& doc, TList& list) { FindObjectsInSelection(doc, &list, nullptr, 1); }

// The picture as a 24-bit bitmap: a metafile rendered at the object's size
// on screen (at most MaxRenderSize square), a raster picture as it is.
std::unique_ptr<TBitmap> renderPicture(TDocObject& object) {
  // The object must have an Image; ReducePictureColors checks that before it calls.
  TDocObjectImage& image = *object.Image;
  auto bitmap = std::make_unique<TBitmap>();
  if (image.ImageKind == ikMetafile) {
    auto* metafile = dynamic_cast<TMetafile*>(image.Picture.get());
    // A null result makes the caller leave this picture as it is and go on with the next.
    if (!metafile) return nullptr;
    std::int32_t w = 0, h = 0;
    object.GetPixelSize(w, h);
    // Each side is clamped on its own, so a size of 6000 by 0 is rendered at 4000 by 1 and no side
    // is ever empty.
    RenderMetafileToBitmap(metafile->GetHandle(), *bitmap,
                           SIZE{std::clamp(w, 1, MaxRenderSize), std::clamp(h, 1, MaxRenderSize)});
  } else {
    bitmap->Assign(image.Picture.get());
  }
  bitmap->SetPixelFormat(pf24bit);
  return bitmap;
}

// A new PNG image of the object holding the reduced bitmap at its smallest palette depth.
std::unique_ptr<TDocObjectImage> pngImageOf(TDocObject& object, TBitmap& reduced, std::int32_t colors) {
  const TGraphicClass pngClass = PictureClassOfKind(ikPng);
  if (!pngClass) throw EFormatError("PNG pictures cannot be written.");
  std::unique_ptr<TGraphic> g = pngClass->Create();
  auto* png = dynamic_cast<TBitmap*>(g.get());
  if (!png) throw EFormatError("PNG pictures cannot be written.");
  png->Assign(&reduced);
  // Works on the PNG's own bitmap after the Assign, and must come before SaveToStream because the
  // depth set here is the one written.
  ReduceBitmapColors(*png);
  std::ostringstream out;
  png->SaveToStream(out);
  const std::string bytes = out.str();
  auto image = std::make_unique<TDocObjectImage>(&object);
  image->ImageKind = ikPng;
  image->StoreData("", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  image->SetUnloaded(false);
  // This is the palette size aimed at, for example 16 for Bits 3, not a count of the colours that
  // occur.
  image->ColorCount = colors;
  return image;
}

// Scope guard for the progress display: the destructor ends what the constructor began, also when
// an exception leaves the scope. Without both a begin and an end callback it stays inactive and
// does nothing.
class TProcessingProgress {
 public:
  TProcessingProgress(const std::string& text, std::int32_t max) {
    const THistoryProgress& h = HistoryProgress();
    if (!h.BeginProgress || !h.EndProgress) return;
    h.BeginProgress(text, max);
    active_ = true;
    max_ = max;
  }
  ~TProcessingProgress() {
    if (!active_) return;
    if (HistoryProgress().SetProgress) HistoryProgress().SetProgress(max_);
    HistoryProgress().EndProgress();
  }

 private:
  bool active_ = false;
  std::int32_t max_ = 0;
};

// The object list is the worker's: it goes back to the pool at the end,
// also when the operation stops on an error.
void formatWorker(TDoc& doc, TOperationArgs& a) {
  // Fetched and guarded before the parameters are looked at, so the early return below still
  // releases the list. A null list is passed on and means the selected pictures.
  auto* objects = static_cast<TList*>(a.Arg(1));
  struct TGiveBack {
    TList* List;
    ~TGiveBack() {
      if (List) List->Release();
    }
  } giveBack{objects};
  const auto* params = static_cast<const TList*>(a.Arg(0));
  if (!params) return;
  FormatPictures(doc, *params, objects);
}

void reduceWorker(TDoc& doc, TOperationArgs& a) { ReducePictureColors(doc, a.Byte(0)); }

}  // namespace

void FormatPictures(TDoc& Doc, const TList& ParamsList, const TList* Objects) {
  TList selected;
  if (!Objects) {
    selectedPictures(Doc, selected);
    Objects = &selected;
  }
  // Objects and parameter sets pair up by index and the shorter list ends the loop: three pictures
  // with two sets change only the first two.
  for (std::int32_t i = 0; i < Objects->Count && i < ParamsList.Count; ++i) {
    TDocObject* object = Objects->Get<TDocObject>(i);
    const TDocObjFormatParams* params = ParamsList.Get<TDocObjFormatParams>(i);
    if (!object || !params || object->Params->Equals(*params)) continue;
    auto* step = new TFormatObjOperation(&Doc, object, *params, object->ParIndex);
    RunStep(Doc, step);
  }
  keepCaretAndSelection(Doc);
}

void ReducePictureColors(TDoc& Doc, std::uint8_t Bits) {
  // 7 is the highest value allowed, since 1 << (7 + 1) gives 256, the largest palette.
  if (Bits > 7) return;
  TList pictures;
  selectedPictures(Doc, pictures);
  // Bits 0 gives 2 colours, Bits 3 gives 16 and Bits 7 gives 256.
  const std::int32_t target = 1 << (Bits + 1);
  for (std::int32_t i = 0; i < pictures.Count; ++i) {
    TDocObject* object = pictures.Get<TDocObject>(i);
    if (!object->Image) continue;
    const std::int32_t colors = object->Image->CountColors();
    if (colors <= target) continue;  // 0: the picture cannot be read
    // Asks for the decoded picture, which may have been dropped; if there is still none
    // afterwards, the object is skipped.
    object->Image->SetUnloaded(false);
    if (!object->Image->Picture) continue;
    std::unique_ptr<TBitmap> bitmap = renderPicture(*object);
    if (!bitmap) continue;
    const std::string text = pictures.Count == 1 ? std::string("Processing image ...")
                                                 : FormatMessage("Processing image %d of %d ...", i + 1, pictures.Count);
    std::unique_ptr<TDocObjectImage> image;
    {
      // The inner block closes the progress display before the step runs. The height is read here
      // because the bitmap is freed two lines further on.
      TProcessingProgress progress(text, bitmap->GetHeight());
      std::unique_ptr<TBitmap> reduced = ReduceBitmapToColors(*bitmap, Bits);
      // Frees the full-size bitmap before the PNG is encoded; at 4000 by 4000 pixels and 3 bytes
      // each it holds about 48 MB.
      bitmap.reset();
      image = pngImageOf(*object, *reduced, target);
    }
    auto* step = new TChangeObjImageOperation(&Doc, object, std::move(image), object->ParIndex);
    RunStep(Doc, step);
    // Done per picture, so that a long selection does not keep every decoded picture in memory at
    // once.
    if (IsPictureMemoryHigh()) object->Image->SetUnloaded(true);
  }
  keepCaretAndSelection(Doc);
}

void RegisterPictureFormatWorkers() {
  SetOperationWorker(okFormatPictures, formatWorker);
  SetOperationWorker(okProcessPictures, reduceWorker);
}
