/*
 * Loads, holds, draws, saves and records metafiles, keeping each as an enhanced metafile handle
 * even when it came from a Windows metafile. The handle, its palette and its size sit in a
 * reference-counted TMetafileImage that assigned pictures share; UniqueImage separates a picture
 * before its size or handle is changed. Loading looks at the leading bytes to pick ReadEnhanced or
 * ReadWindows, and both end in Loaded. Sizes are kept in hundredths of a millimetre and converted
 * to pixels on request. TMetafileCanvas records drawing and hands the result to its metafile only
 * when it is destroyed.
 */
#include "core/graphics/Metafile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

#include "core/Exceptions.h"
#include "core/graphics/Palettes.h"
#include "core/text/Units.h"

namespace {

std::uint32_t U32(const std::string& b, size_t at) {
  // Joins four bytes, lowest first; the caller makes sure that at + 3 is inside the string. Each
  // char goes through uint8_t because a signed char of 0x80 or more would fill the higher bits
  // with ones.
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
std::int16_t I16(const std::string& b, size_t at) {
  // The result is signed because the bounds in a placeable header may be negative: the bytes FF FF
  // give -1.
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// Millimetres in hundredths, held to 32 bits.
std::int32_t Hundredths(std::int32_t mm) {
  // The product is formed in 64 bits, so 30,000,000 mm gives 2,147,483,647 instead of wrapping.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(mm) * 100, INT32_MIN, INT32_MAX));
}

// A frame's width or height, held to 32 bits (a damaged header's may not fit).
std::int32_t FrameExtent(std::int32_t from, std::int32_t to) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(to) - from, INT32_MIN, INT32_MAX));
}

// The bytes left in a stream from its position (-1 when it cannot say).
std::int64_t Remaining(std::istream& s) {
  const std::streampos pos = s.tellg();
  if (pos < 0) return -1;
  s.seekg(0, std::ios::end);
  const std::streampos end = s.tellg();
  // Puts the stream back where it was, so measuring does not disturb the read that follows.
  s.seekg(pos);
  if (end < 0) return -1;
  return static_cast<std::int64_t>(end - pos);
}

// An enhanced metafile: more than 100 bytes remain, the first record is the
// header and it carries the signature.
bool IsEnhanced(std::istream& s) {
  const std::int64_t left = Remaining(s);
  // An unknown length of -1 goes on to the trial read below, which settles whether 100 bytes are
  // there.
  if (left >= 0 && left <= 100) return false;
  const std::streampos pos = s.tellg();
  char head[100];
  s.read(head, 100);
  const bool full = s.gcount() == 100;
  // A short read sets the end and fail bits, and seekg would fail while they are set. Both readers
  // expect to start at the first byte of the metafile.
  s.clear();
  s.seekg(pos);
  if (!full) return false;
  const std::string b(head, 100);
  return U32(b, 0) == EMR_HEADER && U32(b, 40) == ENHMETA_SIGNATURE;
}

}  // namespace

TMetafileImage::~TMetafileImage() {
  if (Handle) DeleteEnhMetaFile(Handle);
  DeletePaletteUnlessSystem(Palette);
}

TGraphicClass TMetafile::StaticClass() { return GraphicClassOf<TMetafile>("TMetafile"); }

TMetafile::TMetafile() {
  Transparent = true;
  NewImage();
}

TMetafile::~TMetafile() {
  if (image_) image_->Release();
}

void TMetafile::NewImage() {
  auto* m = new TMetafileImage();
  m->Reference();
  if (image_) image_->Release();
  image_ = m;
}

// Gives this picture an image of its own before a change, so that others sharing the old one do
// not see it. A sole owner keeps its image. The palette is not copied, since each image deletes
// its own; GetPalette builds a new one from the copied handle.
void TMetafile::UniqueImage() {
  if (!image_) return NewImage();
  if (image_->RefCount < 2) return;
  auto* m = new TMetafileImage();
  m->Reference();
  if (image_->Handle) m->Handle = CopyEnhMetaFile(image_->Handle, nullptr);
  m->Width = image_->Width, m->Height = image_->Height, m->Inch = image_->Inch;
  m->TempWidth = image_->TempWidth, m->TempHeight = image_->TempHeight;
  image_->Release();
  image_ = m;
}

void TMetafile::Assign(TPersistent* source) {
  auto* m = dynamic_cast<TMetafile*>(source);
  // A null source passes this test and empties the picture further down; a source of another class
  // is left to the base class.
  if (source && !m) return TGraphic::Assign(source);
  if (m == this) return;
  const HPALETTE old = GetPalette();
  if (m) {
    m->image_->Reference();
    image_->Release();
    image_ = m->image_;
    Enhanced = m->Enhanced;
  } else {
    NewImage();
    Enhanced = true;
  }
  const HPALETTE now = GetPalette();
  // Views need to realize a palette only if there is one and it differs from the one before.
  PaletteModified = now != old && now != nullptr;
  Changed(this);
}

std::int32_t TMetafile::ReadWidthMM() {
  if (!image_) NewImage();
  return image_->Width;
}
std::int32_t TMetafile::ReadHeightMM() {
  if (!image_) NewImage();
  return image_->Height;
}
void TMetafile::WriteWidthMM(std::int32_t v) {
  if (!image_) NewImage();
  // A size in physical units replaces the pixel size kept for a picture without a handle, even if
  // the value itself stays the same.
  image_->TempWidth = 0;
  if (image_->Width == v) return;
  UniqueImage();
  image_->Width = v;
  Changed(this);
}
void TMetafile::WriteHeightMM(std::int32_t v) {
  if (!image_) NewImage();
  image_->TempHeight = 0;
  if (image_->Height == v) return;
  UniqueImage();
  image_->Height = v;
  Changed(this);
}

// With Inch set, the screen resolution decides: 2540 hundredths of a millimetre at 96 pixels per
// inch are 96 pixels. Without a handle the stored pixel size is returned. Otherwise the device
// recorded in the header gives the scale: 2540 on a device 1920 pixels and 508 mm wide is 2540 *
// 1920 / 50800 = 96.
std::int32_t TMetafile::GetWidth() const {
  if (!image_) return 0;
  if (image_->Inch != 0) return MulDiv(image_->Width, ScreenPixelsPerInch(), 2540);
  if (!image_->Handle) return image_->TempWidth;
  ENHMETAHEADER h;
  if (!GetEnhMetaFileHeader(image_->Handle, sizeof h, &h)) return 0;
  return MulDiv(image_->Width, h.szlDevice.cx, Hundredths(h.szlMillimeters.cx));
}
std::int32_t TMetafile::GetHeight() const {
  if (!image_) return 0;
  if (image_->Inch != 0) return MulDiv(image_->Height, ScreenPixelsPerInch(), 2540);
  if (!image_->Handle) return image_->TempHeight;
  ENHMETAHEADER h;
  if (!GetEnhMetaFileHeader(image_->Handle, sizeof h, &h)) return 0;
  return MulDiv(image_->Height, h.szlDevice.cy, Hundredths(h.szlMillimeters.cy));
}

// The reverse of GetWidth and GetHeight, using the same three cases. At 96 pixels per inch a width
// of 640 becomes 640 * 2540 / 96 = 16933. Without Inch or a handle there is no scale yet, so the
// pixels are only stored, with no change notice.
void TMetafile::SetPixelSize(std::int32_t w, std::int32_t h) {
  if (!image_) NewImage();
  if (image_->Inch != 0) {
    WriteWidthMM(MulDiv(w, 2540, ScreenPixelsPerInch()));
    WriteHeightMM(MulDiv(h, 2540, ScreenPixelsPerInch()));
    return;
  }
  if (image_->Handle) {
    ENHMETAHEADER hd;
    GetEnhMetaFileHeader(image_->Handle, sizeof hd, &hd);
    WriteWidthMM(MulDiv(w, Hundredths(hd.szlMillimeters.cx), hd.szlDevice.cx));
    WriteHeightMM(MulDiv(h, Hundredths(hd.szlMillimeters.cy), hd.szlDevice.cy));
    return;
  }
  image_->TempWidth = w;
  image_->TempHeight = h;
}

bool TMetafile::GetEmpty() const { return !image_ || !image_->Handle; }

HPALETTE TMetafile::GetPalette() {
  if (!image_ || !image_->Handle) return nullptr;
  // Built on first request and kept in the shared image, which deletes it; callers only borrow the
  // handle.
  if (!image_->Palette) {
    UINT n = GetEnhMetaFilePaletteEntries(image_->Handle, 0, nullptr);
    if (n == 0 || n == GDI_ERROR) return nullptr;
    if (n > 256) n %= 256;
    if (n == 0) return nullptr;
    std::vector<std::uint8_t> buf(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(n);
    GetEnhMetaFilePaletteEntries(image_->Handle, n, lp->palPalEntry);
    image_->Palette = CreatePalette(lp);
  }
  return image_->Palette;
}

void TMetafile::Draw(TCanvas* canvas, const RECT& r) {
  if (!canvas || !image_ || !image_->Handle) return;
  canvas->EnsureSelected(csHandleValid);
  HDC dc = canvas->Handle;
  if (!dc) return;
  HPALETTE pal = GetPalette(), oldPal = nullptr;
  if (pal) {
    oldPal = SelectPalette(dc, pal, TRUE);
    RealizePalette(dc);
  }
  // The right and bottom edges are part of the rectangle GDI plays into.
  const RECT into{r.left, r.top, r.right - 1, r.bottom - 1};
  PlayEnhMetaFile(dc, image_->Handle, &into);
  // Puts the former palette back, so the device context does not go on holding one that belongs to
  // this image.
  if (pal && oldPal) SelectPalette(dc, oldPal, TRUE);
}

void TMetafile::AdoptHandle(HENHMETAFILE h) {
  ENHMETAHEADER hd;
  // The check comes before any change, so a refused handle leaves the picture as it was and still
  // belongs to the caller. Once accepted, it belongs to the image.
  if (h && !GetEnhMetaFileHeader(h, sizeof hd, &hd)) throw EAbort();
  UniqueImage();
  // If the image was shared, UniqueImage has just made a copy of the old handle, and that copy is
  // what is deleted here. Adopting the handle already held must not delete it.
  if (image_->Handle && image_->Handle != h) DeleteEnhMetaFile(image_->Handle);
  // The palette was derived from the previous handle, so it goes too and GetPalette below builds
  // one from the new handle.
  DeletePaletteUnlessSystem(image_->Palette);
  image_->Palette = nullptr;
  image_->Handle = h;
  image_->TempWidth = image_->TempHeight = 0;
  if (h) {
    image_->Width = FrameExtent(hd.rclFrame.left, hd.rclFrame.right);
    image_->Height = FrameExtent(hd.rclFrame.top, hd.rclFrame.bottom);
  }
  PaletteModified = GetPalette() != nullptr;
  Changed(this);
}

HENHMETAFILE TMetafile::DetachHandle() {
  // Makes sure the handle given away is not one that other pictures still use; if the image was
  // shared, the caller receives a copy. The caller must delete it.
  UniqueImage();
  HENHMETAFILE h = image_->Handle;
  image_->Handle = nullptr;
  return h;
}

void TMetafile::Loaded() {
  PaletteModified = GetPalette() != nullptr;
  Changed(this);
}

void TMetafile::ReadEnhanced(std::istream& s) {
  // Starting from a new image leaves sharing pictures untouched, and a failed load leaves this one
  // empty.
  NewImage();
  try {
    std::string bytes = ReadStreamBytes(s, 100);
    // The header states the size of the whole metafile, including the 100 bytes already read: a
    // total of 1000 means 900 more. It is checked against the memory limit before the rest is
    // read.
    const std::uint32_t total = U32(bytes, 48);
    if (U32(bytes, 40) != ENHMETA_SIGNATURE || total <= 100) throw EAbort();
    if (static_cast<std::int64_t>(total) > PictureMemoryLimit()) throw EAbort();
    bytes += ReadStreamBytes(s, static_cast<std::int64_t>(total) - 100);
    HENHMETAFILE h = SetEnhMetaFileBits(total, reinterpret_cast<const BYTE*>(bytes.data()));
    if (!h) throw EAbort();
    ENHMETAHEADER hd;
    GetEnhMetaFileHeader(h, sizeof hd, &hd);
    image_->Handle = h;
    image_->Inch = 0;
    image_->Width = FrameExtent(hd.rclFrame.left, hd.rclFrame.right);
    image_->Height = FrameExtent(hd.rclFrame.top, hd.rclFrame.bottom);
    Enhanced = true;
  } catch (const EFormatError&) {
    throw EAbort();
  }
}

// The length covers everything from the current position, including the 22-byte placeable header
// if there is one. That header is cut off before conversion because SetWinMetaFileBits takes only
// the metafile proper.
void TMetafile::ReadWindows(std::istream& s, std::int64_t length) {
  NewImage();
  try {
    std::string head = ReadStreamBytes(s, 22);
    const bool placeable = U32(head, 0) == kPlaceableMetafileKey;
    if (placeable) {
      length -= 22;
    } else {
      // Without the key these 22 bytes are already part of the metafile, so they are read again.
      s.seekg(-22, std::ios::cur);
      if (!s) throw EAbort();
    }
    if (length <= 0 || length > PictureMemoryLimit()) throw EAbort();
    const std::string bytes = ReadStreamBytes(s, length);
    if (placeable) {
      // The cast back to unsigned keeps units per inch above 32767 positive. A value of 0 is
      // stored as it is, while the size is worked out with 96 so as not to divide by zero.
      const std::uint16_t inch = static_cast<std::uint16_t>(I16(head, 14));
      const std::int32_t perInch = inch ? inch : 96;
      image_->Inch = inch;
      image_->Width = MulDiv(I16(head, 10) - I16(head, 6), 2540, perInch);
      image_->Height = MulDiv(I16(head, 12) - I16(head, 8), 2540, perInch);
    } else {
      image_->Inch = 96;
      // A plain Windows metafile carries no size, so it gets 100 pixels at 96 per inch: 2540 * 100
      // / 96 = 2646 hundredths of a millimetre, which GetWidth turns back into 100 on a
      // 96-per-inch screen.
      image_->Width = image_->Height = MulDiv(2540, 100, 96);
    }
    METAFILEPICT pict{MM_ANISOTROPIC, image_->Width, image_->Height, nullptr};
    HENHMETAFILE h = SetWinMetaFileBits(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()),
                                        nullptr, &pict);
    if (!h) throw EAbort();
    image_->Handle = h;
    Enhanced = false;
  } catch (const EFormatError&) {
    throw EAbort();
  }
}

void TMetafile::LoadFromStream(std::istream& s) {
  if (IsEnhanced(s)) {
    ReadEnhanced(s);
  } else {
    // A Windows metafile is taken to fill the rest of the stream, so a stream that cannot tell its
    // length is refused. An enhanced one brings its own size.
    const std::int64_t left = Remaining(s);
    if (left < 0) throw EAbort();
    ReadWindows(s, left);
  }
  Loaded();
}

void TMetafile::ReadData(std::istream& s) {
  std::uint32_t length;
  try {
    length = ReadStreamU32(s);
  } catch (const EFormatError&) {
    throw EAbort();
  }
  // The stored length counts its own four bytes, so 4 or less means an empty picture, and 4 is
  // taken off before reading a Windows metafile.
  if (length <= 4) {
    Assign(nullptr);
    return;
  }
  if (IsEnhanced(s)) ReadEnhanced(s);
  else ReadWindows(s, static_cast<std::int64_t>(length) - 4);
  Loaded();
}

void TMetafile::SaveToStream(std::ostream& s) {
  if (!image_ || !image_->Handle) return;
  if (Enhanced) {
    // The first call asks only for the size, the second fills the buffer.
    const UINT n = GetEnhMetaFileBits(image_->Handle, 0, nullptr);
    if (n == 0) return;
    std::vector<BYTE> bits(n);
    GetEnhMetaFileBits(image_->Handle, n, bits.data());
    s.write(reinterpret_cast<const char*>(bits.data()), static_cast<std::streamsize>(n));
    return;
  }
  // A placeable header, then the Windows metafile.
  std::uint16_t words[11];
  words[0] = static_cast<std::uint16_t>(kPlaceableMetafileKey & 0xFFFF);
  words[1] = static_cast<std::uint16_t>(kPlaceableMetafileKey >> 16);
  words[2] = 0;
  words[3] = 0, words[4] = 0;
  words[5] = static_cast<std::uint16_t>(GetWidth());
  words[6] = static_cast<std::uint16_t>(GetHeight());
  words[7] = image_->Inch ? image_->Inch : 96;
  words[8] = 0, words[9] = 0;
  std::uint16_t sum = 0;
  // The last header word is the checksum, the exclusive or of the ten words before it, so those
  // must all be set by now.
  for (int i = 0; i < 10; ++i) sum ^= words[i];
  words[10] = sum;
  char head[22];
  // Writes each word low byte first whatever the host's byte order: 96 becomes 60 00 in
  // hexadecimal.
  for (int i = 0; i < 11; ++i) head[2 * i] = static_cast<char>(words[i]), head[2 * i + 1] = static_cast<char>(words[i] >> 8);
  const UINT n = GetWinMetaFileBits(image_->Handle, 0, nullptr, MM_ANISOTROPIC, ScreenDC());
  std::vector<BYTE> bits(n);
  if (n) GetWinMetaFileBits(image_->Handle, n, bits.data(), MM_ANISOTROPIC, ScreenDC());
  s.write(head, 22);
  s.write(reinterpret_cast<const char*>(bits.data()), static_cast<std::streamsize>(n));
}

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, HDC reference) : Metafile(metafile) {
  HDC ref = reference ? reference : ScreenDC();
  // Recording needs a frame in hundredths of a millimetre, so a missing size is filled in first:
  // from the pixel size if one was set, otherwise from the whole reference device. On a device 508
  // mm and 1920 pixels wide, 200 pixels become 200 * 50800 / 1920 = 5292.
  if (Metafile->ReadWidthMM() == 0) {
    const std::int32_t w = Metafile->GetWidth();
    Metafile->WriteWidthMM(w != 0 ? MulDiv(w, GetDeviceCaps(ref, HORZSIZE) * 100, GetDeviceCaps(ref, HORZRES))
                                  : GetDeviceCaps(ref, HORZSIZE) * 100);
  }
  if (Metafile->ReadHeightMM() == 0) {
    const std::int32_t h = Metafile->GetHeight();
    Metafile->WriteHeightMM(h != 0 ? MulDiv(h, GetDeviceCaps(ref, VERTSIZE) * 100, GetDeviceCaps(ref, VERTRES))
                                   : GetDeviceCaps(ref, VERTSIZE) * 100);
  }
  const RECT frame{0, 0, Metafile->ReadWidthMM(), Metafile->ReadHeightMM()};
  SetHandle(CreateEnhMetaFileW(ref, nullptr, &frame, nullptr));
}

// The canvas lets go of the device context before CloseEnhMetaFile ends it and returns the
// recording. The metafile must outlive the canvas, since it receives the handle here.
TMetafileCanvas::~TMetafileCanvas() {
  HDC dc = Handle;
  SetHandle(nullptr);
  if (!dc) return;
  HENHMETAFILE h = CloseEnhMetaFile(dc);
  try {
    Metafile->AdoptHandle(h);
  } catch (const EAbort&) {
    // AdoptHandle refused the handle, so it still belongs here. The exception stops here because
    // it must not leave a destructor.
    if (h) DeleteEnhMetaFile(h);
  }
}

void RegisterMetafileFormats(TFileFormats& formats) {
  // Both extensions lead to the same class, since loading tells the formats apart by content.
  formats.Register("wmf", TMetafile::StaticClass());
  formats.Register("emf", TMetafile::StaticClass());
}
