// Pictures in the Word 97 writer: the picture character in the text and, in
// "Data", its picture header (PICF), the shape that describes it and the
// picture itself as a JPEG or PNG blip (a metafile as its PNG rendering).
#include <algorithm>

#include "document/model/DocObjects.h"
#include "formats/word/WordWriterState.h"

namespace {

// An OfficeArt record header.
void recordHeader(TWordOut& O, std::uint32_t Version, std::uint32_t Instance, std::uint32_t Type, std::uint32_t Length) {
  O.U16(Version | Instance << 4);
  O.U16(Type);
  O.U32(Length);
}

}  // namespace

bool TWordWriter::WritePicture(TDocObject& Object, bool Hidden) {
  const TDocObjFormatParams& p = *Object.Params;
  const bool rule = Object.IsHorizontalRule();
  // The picture's bytes and blip type: JPEG 5, PNG 6.
  std::string bytes;
  std::uint32_t blipType = 6;
  if (!rule) {
    TDocObjectImage& image = *Object.Image;
    if (image.ImageKind == ikJpeg || image.ImageKind == ikPng) {
      const std::vector<std::uint8_t> data = image.ReadData();
      bytes.assign(data.begin(), data.end());
      blipType = image.ImageKind == ikJpeg ? 5 : 6;
    } else {
      try {
        image.EnsurePngData();
        bytes = image.PngData;
      } catch (...) {
        bytes.clear();
      }
      // A metafile that cannot be drawn here keeps its own bytes rather than
      // being lost: EMF 2, WMF 3.
      if (bytes.empty()) {
        const std::vector<std::uint8_t> data = image.ReadData();
        bytes.assign(data.begin(), data.end());
        blipType = image.FromWmf ? 3 : 2;
      }
    }
    if (bytes.empty()) return false;  // nothing to show: the picture is left out
  }
  std::string& d = DataStream();
  const auto location = static_cast<std::uint32_t>(d.size());
  // The picture character.
  CloseRun();
  PutChar(1);
  RunExtra = {sprmCFSpec, 1};
  if (Hidden) RunExtra.insert(RunExtra.end(), {sprmCFVanish, 1});
  PicLocation = static_cast<std::int64_t>(location);
  CloseRun();
  PicLocation = -1;
  RunExtra.clear();
  HasPicture = true;

  TWordOut o{d};
  o.U32(0);  // total length, patched
  o.U16(68);
  o.U16(100);  // mm
  o.Zeros(20);
  std::int32_t height = p.Height;
  if (rule) {
    const std::int32_t h = p.GetProp(spDxHeightHR);
    height = h >= 2 && h <= 31680 ? h : 30;
  }
  o.U16(static_cast<std::uint32_t>(p.Width));
  o.U16(static_cast<std::uint32_t>(height));
  const bool uniform = p.GetProp(spLockAspectRatio) == 1;
  o.U16(static_cast<std::uint32_t>(std::clamp(p.ScaleX, 1, 1000) * 10));
  o.U16(static_cast<std::uint32_t>(std::clamp(uniform ? p.ScaleX : p.ScaleY, 1, 1000) * 10));
  o.Zeros(8);  // crops
  o.U16(uniform ? 1 : 0);  // brcl
  o.Zeros(68 - 46);

  // The shape: its frame, its properties, its anchor.
  std::string opt, opt2;
  std::uint32_t optCount = 0, opt2Count = 0;
  auto prop = [](std::string& To, std::uint32_t& Count, std::uint32_t Id, std::uint32_t Value) {
    TWordOut t{To};
    t.U16(Id);
    t.U32(Value);
    ++Count;
  };
  const auto has = [&](std::int32_t Id) {
    return std::any_of(p.Props.begin(), p.Props.end(), [&](const auto& e) { return e.first == Id; });
  };
  if (!rule) {
    if (p.GetProp(spLockAspectRatio) == 0) prop(opt, optCount, 127, 0x00800000);
    prop(opt, optCount, 0x4104, 1);
    prop(opt, optCount, 0x1FF, 0x00080000);
    if (has(spFillColor)) prop(opt, optCount, spFillColor, static_cast<std::uint32_t>(p.GetProp(spFillColor)));
  } else {
    if (has(spFillColor)) prop(opt, optCount, spFillColor, static_cast<std::uint32_t>(p.GetProp(spFillColor)));
    prop(opt, optCount, 0x1BF, 0x00100010);
    prop(opt, optCount, 0x1FF, 0x00080000);
  }
  for (const std::int32_t id : {spPctHR, spAlignHR, spDxHeightHR, spDxWidthHR})
    if (has(id)) prop(opt2, opt2Count, static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(p.GetProp(id)));
  if (rule) prop(opt2, opt2Count, 0x3BF, 0x38003800);
  const std::uint32_t inner = 16 + (8 + static_cast<std::uint32_t>(opt.size())) +
                              (opt2Count ? 8 + static_cast<std::uint32_t>(opt2.size()) : 0) + 12;
  recordHeader(o, 15, 0, 0xF004, inner);
  recordHeader(o, 2, rule ? 1 : 75, 0xF00A, 8);
  o.U32(0);
  o.U32(0xA00);
  recordHeader(o, 3, optCount, 0xF00B, static_cast<std::uint32_t>(opt.size()));
  o.Bytes(opt);
  if (opt2Count) {
    recordHeader(o, 3, opt2Count, 0xF122, static_cast<std::uint32_t>(opt2.size()));
    o.Bytes(opt2);
  }
  recordHeader(o, 0, 0, 0xF010, 4);
  o.U32(rule ? 0x80000000 : 0);

  if (!rule) {
    // The picture's store entry and its blip; the blip's length counts its
    // identifier and tag as well, as other programs expect.
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const bool metafile = blipType == 2 || blipType == 3;
    const std::uint32_t blipBody = metafile ? 16 + 34 + size : 17 + size;
    recordHeader(o, 2, blipType, 0xF007, 36 + 8 + blipBody);
    o.U8(blipType);
    o.U8(blipType);
    o.Zeros(18);   // identifier, tag
    o.U32(8 + blipBody);
    o.Zeros(12);   // references, delay, usage, name length, unused
    if (metafile) {
      recordHeader(o, 0, blipType == 2 ? 0x3D4 : 0x216, blipType == 2 ? 0xF01A : 0xF01B, blipBody);
      o.Zeros(16);  // identifier
      o.U32(size);  // the metafile's size, then its bounds and size in EMUs
      o.Zeros(28);
      o.U8(0xFE);   // not compressed
      o.U8(0xFE);
    } else {
      recordHeader(o, 0, blipType == 5 ? 0x46A : 0x6E0, blipType == 5 ? 0xF01D : 0xF01E, blipBody);
      o.Zeros(17);  // identifier and tag
    }
    o.Bytes(bytes);
  }
  PutWordU32(d, location, static_cast<std::uint32_t>(d.size() - location));
  // A picture held in memory goes back to its file when pictures take much room.
  if (!rule && IsPictureMemoryHigh() && !Object.Image->FileName.empty()) Object.Image->SetUnloaded(true);
  return true;
}
