#pragma once
// Pictures and OLE objects of a document (the objects that content records
// 28 and 29 refer to), and the program-wide total of decoded picture memory.
// Only what the object-list operations and the load driver need so far: the
// picture codecs decode through DecodePictureHook when they are attached.
#include <cstdint>
#include <memory>
#include <string>

#include "document/model/RefTable.h"

class TDoc;

class TDocObjectImage {
 public:
  TDocObjectImage() = default;
  ~TDocObjectImage();
  TDocObjectImage(const TDocObjectImage&) = delete;
  TDocObjectImage& operator=(const TDocObjectImage&) = delete;

  std::uint8_t Kind = 0;  // 0 metafile, 1 PNG, 2 JPEG
  std::string DataFile;   // the picture's data, a temporary file of its own
  std::int32_t DataSize = 0;
  std::uint8_t Unloaded = 1;
  std::int32_t PaintCount = 0;
  std::int32_t Width = 0;   // pixels
  std::int32_t Height = 0;
  std::uint8_t CameFromWmf = 0;

  // Frees the decoded picture (Unload) or decodes it from the data file,
  // keeping the picture-memory total in step.
  void SetUnloaded(bool Unload);
  // Keeps the data in a new temporary file: copied from FileName, or written
  // from Data when FileName is empty. Throws EFileError when it cannot.
  void StoreData(const std::string& FileName, const void* Data, std::int32_t Size);
  // The memory the decoded picture takes: the metafile's size, or width x height x 3.
  std::int32_t GetDataSize() const;
};

class TDocObject : public TDocRefObject {
 public:
  TDocObject();
  ~TDocObject() override;
  TDoc* Owner = nullptr;
  std::int32_t Par = 0;
  std::int32_t FormatParams[6] = {0, 0, 100, 100, 0, 0};  // width, height (twips), x and y scale (%), two more
  std::unique_ptr<TDocObjectImage> Image;
};

// The total DataSize of the loaded images of all open documents.
std::int64_t& PictureMemory();
// A sixteenth of the physical memory (fixed at the first call).
std::int64_t PictureMemoryThreshold();
bool IsPictureMemoryHigh();
