#pragma once
// GIF pictures (GIF87a and GIF89a read, GIF87a written). A picture is a list
// of frames, each keeping its LZW data as the file had it and decoded into a
// palette raster on first use. Frames are not composed onto the logical
// screen: each is shown by itself. TGIFFile is the file and its frames;
// TGIFImage (PictureClasses.h) is the picture class built on it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/pictures/Raster.h"
#include "codecs/images/Quantizer.h"

// An extension block that preceded a frame.
struct TExtension {
  enum TKind : std::uint8_t { GraphicControl = 0, PlainText = 1, Application = 2, Comment = 3 };
  TKind Kind = Comment;
  std::vector<std::string> SubBlocks;
  // The bytes after the label: graphic control 6 (block size, flags, delay (2),
  // transparent index, terminator), plain text 13, application 12.
  std::string Fixed;
};

// A colour table: entries as red, green, blue bytes.
struct TGIFColorTable {
  std::int32_t Bits = 0;   // size in bits (1-8), 0 for none
  std::int32_t Count = 0;  // entries, 0 when there is no table
  std::uint8_t Entries[256][3] = {};
};

struct TGIFFrame {
  // Minimum code size byte and data sub-blocks with their length bytes and
  // the zero terminator, as in the file.
  std::string EncodedData;
  std::int32_t Width = 0, Height = 0;
  std::int32_t Left = 0, Top = 0;
  bool Interlaced = false;
  bool HasOwnColorTable = false;
  TGIFColorTable ColorTable;
  std::vector<TExtension> Extensions;
  // Made from the encoded data on first use.
  std::optional<TRaster> Bitmap;
  // The transparency of the picture the frame was made from: the colour table
  // it gets when written counts white as one of its colours.
  TTransparency Transparency;
};

class TGIFFile {
 public:
  // Reads the GIF that fills Data, then decodes frame 0 (a failure there drops
  // that frame and throws). A wrong signature or extension label throws EAbort.
  void LoadFromStream(const std::uint8_t* Data, std::size_t Size, std::int64_t MaxBytes = DefaultMaxRasterBytes);
  // The streamed form: a 32-bit little-endian length, then that many bytes of GIF.
  void ReadData(const std::uint8_t* Data, std::size_t Size, std::int64_t MaxBytes = DefaultMaxRasterBytes);
  // Writes a GIF87a file; frames without encoded data are encoded from their bitmaps.
  std::string SaveToStream();
  // Appends a frame made from Source and makes it current; returns its index.
  std::int32_t AddFrame(const TRaster& Source);
  // The decoded bitmap of the current frame (frame 0 when the index is out of
  // range); with no frames, one is first made from an empty bitmap.
  const TRaster& GetCurrentBitmap();
  std::int32_t GetWidth();
  std::int32_t GetHeight();
  bool GetEmpty() const;
  // Decodes a frame's bitmap if it has none yet.
  const TRaster& FrameBitmap(std::int32_t Index);

  TGIFColorTable GlobalColorTable;
  std::vector<TGIFFrame> Frames;
  std::int32_t CurrentFrame = -1;
  std::int32_t ScreenWidth = 0, ScreenHeight = 0;

 private:
  void EncodeFrame(TGIFFrame& Frame);
  void RecomputeScreenSize();
  std::int64_t maxBytes_ = DefaultMaxRasterBytes;
};

// Building blocks, shared with the tests.
// Decodes a frame's encoded data into Raster (already sized and cleared).
void GifLzwDecode(const std::string& EncodedData, bool Interlaced, TRaster& Raster);
// Encodes the pixels of a 1-, 4- or 8-bit raster: minimum code size, sub-blocks, terminator.
std::string GifLzwEncode(const TRaster& Raster);
// The 8-bit picture of 256 colours the writer makes of a 24-bit raster.
TRaster GifFrequencyQuantize(const TRaster& Raster);
