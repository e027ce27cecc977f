/*
 * Keeps a picture's data in a temporary file of its own and counts the pictures marked as loaded
 * in one program-wide memory total. SetUnloaded adds DataSize to that total or takes it out, and
 * the destructor removes what is still counted and deletes the file. A metafile's size is read
 * from the data file, so StoreData has to come before the image is marked as loaded.
 */
#include "document/model/DocObject.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"

std::int64_t& PictureMemory() {
  static std::int64_t total = 0;
  return total;
}

std::int64_t PictureMemoryThreshold() {
  static const std::int64_t threshold = GetTotalPhysicalMemory() / 16;
  return threshold;
}

bool IsPictureMemoryHigh() { return PictureMemory() > PictureMemoryThreshold(); }

TDocObjectImage::~TDocObjectImage() {
  if (!Unloaded) PictureMemory() -= DataSize;
  if (!DataFile.empty()) {
    std::error_code ec;
    std::filesystem::remove(DataFile, ec);
  }
}

std::int32_t TDocObjectImage::GetDataSize() const {
  if (Kind == 0) {
    std::error_code ec;
    const auto size = DataFile.empty() ? 0 : std::filesystem::file_size(DataFile, ec);
    return ec ? 0 : static_cast<std::int32_t>(std::min<std::uintmax_t>(size, INT32_MAX));
  }
  // The product is formed in 64 bits so that it cannot overflow before the clamp; 100 x 50 pixels
  // give 15000.
  const std::int64_t bytes = static_cast<std::int64_t>(Width) * Height * 3;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(bytes, 0, INT32_MAX));
}

void TDocObjectImage::SetUnloaded(bool Unload) {
  // Without this test a repeated call would count DataSize twice.
  if (Unload == (Unloaded != 0)) return;
  if (Unload) {
    PictureMemory() -= DataSize;
    Unloaded = 1;
  } else {
    DataSize = GetDataSize();
    PictureMemory() += DataSize;
    Unloaded = 0;
  }
}

void TDocObjectImage::StoreData(const std::string& FileName, const void* Data, std::int32_t Size) {
  const std::string name = MakeTempFileNameOfKind(0);
  if (!FileName.empty()) {
    std::error_code ec;
    std::filesystem::copy_file(FileName, name, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) throw EFileError(FormatMessage("Error making a copy of file \"%s\".", FileName));
  } else {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    if (Size > 0) out.write(static_cast<const char*>(Data), Size);
    if (!out) throw EFileError(FormatMessage("Error writing file \"%s\".", name));
  }
  // The old file goes only after the new one was written, so a throw above leaves the previous
  // data in use.
  if (!DataFile.empty()) {
    std::error_code ec;
    std::filesystem::remove(DataFile, ec);
  }
  DataFile = name;
}

TDocObject::TDocObject() : Image(std::make_unique<TDocObjectImage>()) {}
TDocObject::~TDocObject() = default;
