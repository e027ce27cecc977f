// The Word document reader's pictures: picture records (a header, then a
// metafile or drawing records) in the "Data" stream, the drawing records'
// shape properties and blips (metafiles inflated, JPEG, PNG, device-
// independent bitmaps made PNG in memory), and drawn objects through their
// anchors and the drawing group, which give a picture or a text box.
#include <algorithm>
#include <memory>
#include <string>

#include "codecs/inflate/Inflater.h"
#include "core/graphics/Picture.h"
#include "core/pictures/Bmp.h"
#include "core/pictures/Raster.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "codecs/images/Png.h"
#include "formats/word/WordReaderState.h"

namespace {

constexpr std::uint16_t rtDggContainer = 0xF000, rtBStoreContainer = 0xF001, rtDgContainer = 0xF002,
                        rtSpgrContainer = 0xF003, rtSpContainer = 0xF004, rtBse = 0xF007, rtFsp = 0xF00A,
                        rtFopt = 0xF00B, rtSecondaryFopt = 0xF121, rtTertiaryFopt = 0xF122, rtBlipEmf = 0xF01A,
                        rtBlipWmf = 0xF01B, rtBlipJpeg = 0xF01D, rtBlipPng = 0xF01E, rtBlipDib = 0xF01F;

// One drawing record: header and body.
struct TRecord {
  std::uint16_t Instance = 0, Type = 0;
  TWordBytes Body;
};

// The record at At, its body within B; false when no record header fits.
bool recordAt(TWordBytes B, std::uint64_t At, TRecord& R) {
  if (!B.Has(At, 8)) return false;
  const std::uint16_t verInst = B.U16(At);
  R.Instance = verInst >> 4;
  R.Type = B.U16(At + 2);
  const std::uint32_t length = B.U32(At + 4);
  if (!B.Has(At + 8, length)) WordLayoutError();
  R.Body = B.Sub(At + 8, length);
  return true;
}

// The shape property ids kept with a picture.
bool keptProperty(std::uint32_t Id) {
  return Id == 120 || Id == 385 || Id == 443 || Id == 508 || (Id >= 915 && Id <= 918) || (Id >= 946 && Id <= 948);
}

}  // namespace

// Reads the shape properties of a property record into the object.
static void readShapeProperties(TWordBytes Body, std::uint32_t Count, TDocObjFormatParams& Params) {
  std::uint64_t total = Body.Size;
  for (std::uint32_t i = 0; i < Count; ++i) {
    const std::uint64_t at = 6 * std::uint64_t(i);
    if (!Body.Has(at, 6) || at + 6 > total) break;
    const std::uint32_t id = Body.U16(at);
    const std::int32_t value = Body.S32(at + 2);
    if (id & 0x8000) {
      // Complex data follow the entries: their length comes off the total.
      const std::uint64_t length = static_cast<std::uint32_t>(value);
      total = length > total ? 0 : total - length;
      continue;
    }
    const std::uint32_t pid = id & 0x3FFF;
    if (keptProperty(pid)) Params.SetProp(static_cast<std::int32_t>(pid), value);
    if (pid == 127 && !(value & 0x80)) Params.SetProp(spLockAspectRatio, 0);
  }
}

// The picture of a blip record into Image; false for kinds that give none.
bool TWordReader::ReadBlip(TWordBytes Blip, std::uint64_t DataLimit, TDocObjectImage& Image) {
  TRecord r;
  if (!recordAt(Blip, 0, r)) return false;
  const TWordBytes b = r.Body;
  // The data length is the record's, less what precedes the data, and never
  // past the bytes known to hold the blip.
  auto dataOf = [&](std::uint64_t Skip) -> TWordBytes {
    if (Skip > b.Size) WordLayoutError();
    std::uint64_t n = b.Size - Skip;
    if (DataLimit != 0 && DataLimit >= 8 + Skip) n = std::min(n, DataLimit - 8 - Skip);
    return b.Sub(Skip, n);
  };
  switch (r.Type) {
    case rtBlipEmf:
    case rtBlipWmf: {
      const bool one = r.Instance == 0x3D4 || r.Instance == 0x216;
      const std::uint64_t header = one ? 16 : 32;
      const TWordBytes meta = b.Sub(header, 34);
      TWordBytes raw = dataOf(header + 34);
      std::string inflated;
      if (meta.U8(32) == 0) {
        // Deflated: the header gives the size of the metafile.
        const std::uint64_t size = meta.U32(0);
        if (size == 0 || static_cast<std::int64_t>(size) > PictureMemoryLimit()) return false;
        inflated.resize(size);
        TInflater inflater;
        inflater.SetInput(raw.Data, raw.Size);
        std::size_t out = 0;
        if (inflater.Step(inflated.data(), inflated.size(), out) != TInflateStep::Ended) return false;
        inflated.resize(out);
        raw = {reinterpret_cast<const std::uint8_t*>(inflated.data()), inflated.size()};
      }
      Image.ImageKind = ikMetafile;
      Image.MapMode = 8;
      Image.FromWmf = r.Type == rtBlipWmf ? 1 : 0;
      Image.StoreData({}, raw.Data, raw.Size);
      return true;
    }
    case rtBlipJpeg:
    case rtBlipPng: {
      const bool one = r.Instance == 0x46A || r.Instance == 0x6E0;
      const TWordBytes raw = dataOf((one ? 16 : 32) + 1);
      Image.ImageKind = r.Type == rtBlipJpeg ? ikJpeg : ikPng;
      Image.StoreData({}, raw.Data, raw.Size);
      return true;
    }
    case rtBlipDib: {
      const bool one = r.Instance == 0x7A8;
      const TWordBytes raw = dataOf((one ? 16 : 32) + 1);
      TRaster raster;
      try {
        ReadDibData(raw.Data, raw.Size, raster, PictureMemoryLimit());
      } catch (const std::exception&) {
        return false;
      }
      const std::string png = WritePng(raster);
      Image.ImageKind = ikPng;
      Image.StoreData({}, reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
      return true;
    }
    default: return false;
  }
}

// The picture of a BSE record (its blip after it, or in "WordDocument" at its
// delay offset when it comes from the drawing group).
bool TWordReader::ReadBse(TWordBytes Bse, TWordBytes After, bool FromGroup, TDocObjectImage& Image) {
  const TWordBytes f = Bse.Sub(0, 36);
  const std::uint32_t size = f.U32(20), delay = f.U32(28);
  const std::uint32_t nameBytes = 2 * std::uint32_t{f.U8(33)};
  if (FromGroup && delay > 0 && delay != 0xFFFFFFFFu) {
    if (size < 8) return false;
    return ReadBlip(word.Sub(delay, size), size, Image);
  }
  const TWordBytes blip = After.Size ? After : Bse.From(36 + std::uint64_t(nameBytes));
  return ReadBlip(blip, size, Image);
}

void TWordReader::AttachPicture(std::unique_ptr<TDocPicture> Picture, std::int32_t Width, std::int32_t Height,
                                std::int32_t Mx, std::int32_t My, bool Uniform) {
  TDocObjFormatParams& p = *Picture->Params;
  p.Width = std::max(1, Width);
  p.Height = std::max(1, Height);
  p.ScaleX = std::clamp(Mx / 10, 1, 1000);
  p.ScaleY = std::clamp(My / 10, 1, 1000);
  // Scaled uniformly or each way on its own, unless its shape properties said.
  bool said = false;
  for (const auto& prop : p.Props) said = said || prop.first == spLockAspectRatio;
  if (Uniform) p.SetProp(spLockAspectRatio, 1);
  else if (!said) p.SetProp(spLockAspectRatio, 0);
  if (Picture->IsHorizontalRule()) {
    SetHorizontalLineDefaults(p);
    Picture->MakeRuleImage();
  }
  const std::int32_t id = AttachObject(doc, Picture.release());
  AppendRecord(ccPicture, id);
  par->EditCharText().AppendByte(ctPicture);
}

void TWordReader::ReadPictureAt(std::uint32_t Location) {
  if (data.Size == 0) return;  // no "Data" stream: the picture is not read
  const std::uint32_t lcb = data.U32(Location);
  if (lcb < 68) return;
  const TWordBytes pic = data.Sub(Location, lcb);
  const std::uint32_t cbHeader = pic.U16(4);
  if (cbHeader < 68 || cbHeader > lcb) WordLayoutError();
  const std::int32_t mm = pic.S16(6), xExt = pic.S16(8), yExt = pic.S16(10);
  const std::int32_t dxaGoal = pic.S16(28), dyaGoal = pic.S16(30);
  std::int32_t mx = pic.U16(32), my = pic.U16(34);
  if (pictureScaleX != FormatUnset) mx = pictureScaleX;
  if (pictureScaleY != FormatUnset) my = pictureScaleY;
  const bool uniform = (pic.U16(44) & 0xF) == 1;
  auto picture = std::make_unique<TDocPicture>(&doc);
  bool have = false;
  const TWordBytes body = pic.From(cbHeader);
  if (mm >= 1 && mm <= 8) {
    TDocObjectImage& image = *picture->Image;
    image.ImageKind = ikMetafile;
    image.MapMode = mm;
    image.SourceWidth = xExt;
    image.SourceHeight = yExt;
    image.FromWmf = 1;
    image.StoreData({}, body.Data, body.Size);
    have = body.Size > 0;
  } else if (mm != 98 && mm != 99 && w97) {
    std::uint64_t at = 0;
    TRecord r;
    while (recordAt(body, at, r)) {
      if (r.Type == rtSpContainer) {
        std::uint64_t k = 0;
        TRecord inner;
        while (recordAt(r.Body, k, inner)) {
          if (inner.Type == rtFopt || inner.Type == rtSecondaryFopt || inner.Type == rtTertiaryFopt)
            readShapeProperties(inner.Body, inner.Instance, *picture->Params);
          k += 8 + inner.Body.Size;
        }
      } else if (r.Type == rtBse) {
        // The blip follows the BSE in the same record.
        have = ReadBse(r.Body, {}, false, *picture->Image);
        break;
      } else {
        break;
      }
      at += 8 + r.Body.Size;
    }
    if (!have && picture->IsHorizontalRule()) have = true;
  }
  if (!have) return;
  AttachPicture(std::move(picture), dxaGoal, dyaGoal, mx, my, uniform);
}

// ---- drawn objects ---------------------------------------------------------------------------------

namespace {

struct TDrawing {
  std::vector<TWordBytes> Bses;
  bool Found = false;
  std::int32_t Blip = 0;     // 1-based BSE number, 0 none
  std::int32_t TextBox = -1;
};

void findShape(TWordBytes B, std::uint32_t Spid, TDrawing& D, int Depth) {
  if (Depth > 16) return;
  std::uint64_t at = 0;
  TRecord r;
  while (at < B.Size) {
    if (!B.Has(at, 8)) return;
    if (B.U16(at + 2) < 0xF000) {
      ++at;  // not a record: skipped a byte at a time
      continue;
    }
    if (!recordAt(B, at, r)) return;
    switch (r.Type) {
      case rtDggContainer:
      case rtBStoreContainer:
      case rtDgContainer:
      case rtSpgrContainer:
        findShape(r.Body, Spid, D, Depth + 1);
        break;
      case rtBse:
        if (D.Bses.size() < 65536) D.Bses.push_back(r.Body);
        break;
      case rtSpContainer: {
        bool mine = false;
        std::uint64_t k = 0;
        TRecord inner;
        while (recordAt(r.Body, k, inner)) {
          if (inner.Type == rtFsp && inner.Body.Size >= 4 && inner.Body.U32(0) == Spid) mine = true;
          if (inner.Type == rtSpgrContainer) findShape(inner.Body, Spid, D, Depth + 1);
          if (mine && inner.Type == rtFopt) {
            D.Found = true;
            for (std::uint32_t i = 0; i < inner.Instance; ++i) {
              if (!inner.Body.Has(6 * std::uint64_t(i), 6)) break;
              const std::uint32_t id = inner.Body.U16(6 * std::uint64_t(i));
              const std::uint32_t value = inner.Body.U32(6 * std::uint64_t(i) + 2);
              if ((id & 0x4000) && !(id & 0x8000) && value >= 1) D.Blip = static_cast<std::int32_t>(value);
              if ((id & 0x3FFF) == 128) D.TextBox = static_cast<std::int32_t>(value / 65536) - 1;
            }
          }
          k += 8 + inner.Body.Size;
        }
        break;
      }
      default: break;
    }
    at += 8 + r.Body.Size;
  }
}

}  // namespace

void TWordReader::ReadDrawnObject(std::int64_t Cp) {
  TWordPlc spa;
  spa.Set(TableBytes(story == wsMain ? wtPlcspaMom : wtPlcspaHdr), 26);
  const std::int64_t rel = Cp - storyStart;
  std::uint32_t entry = spa.Count;
  for (std::uint32_t i = 0; i < spa.Count; ++i)
    if (spa.Cp(i) == rel) {
      entry = i;
      break;
    }
  if (entry >= spa.Count) return;
  const TWordBytes fspa = spa.Record(entry);
  std::uint32_t spid = fspa.U32(0);
  const std::int32_t width = fspa.S32(12) - fspa.S32(4), height = fspa.S32(16) - fspa.S32(8);
  const TWordBytes group = TableBytes(wtDggInfo);
  for (int attempt = 0; attempt < 2; ++attempt) {
    TDrawing d;
    findShape(group, spid, d, 0);
    if (d.Blip >= 1 && d.Blip <= static_cast<std::int32_t>(d.Bses.size())) {
      auto picture = std::make_unique<TDocPicture>(&doc);
      if (ReadBse(d.Bses[static_cast<std::size_t>(d.Blip - 1)], {}, true, *picture->Image)) {
        AttachPicture(std::move(picture), width, height, 1000, 1000, true);
        return;
      }
    }
    auto& boxes = textBoxes[story == wsMain ? 0 : 1];
    if (d.TextBox >= 0 && d.TextBox < static_cast<std::int32_t>(boxes.size())) {
      PlaceTextBox(boxes[static_cast<std::size_t>(d.TextBox)]);
      return;
    }
    if (spid < 1025) return;
    spid -= 1024;
  }
}
