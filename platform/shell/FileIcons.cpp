// SHGetFileInfoW's icons: the back end finds the desktop's picture for the
// file's type, and the picture becomes an icon of the layer.
#include "platform/shell/FileIcons.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/TopDownPicture.h"
#include "platform/nls/CodePages.h"

namespace {

// An icon of the picture, or nullptr.
HICON makeIcon(const TIconImage& Image) {
  if (Image.Width <= 0 || Image.Height <= 0 ||
      Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * static_cast<std::size_t>(Image.Height))
    return nullptr;
  void* bits = nullptr;
  HBITMAP color = CreateTopDownPicture(nullptr, Image.Width, Image.Height, bits);
  if (!color || !bits) {
    if (color) DeleteObject(color);
    return nullptr;
  }
  std::copy(Image.Pixels.begin(), Image.Pixels.end(), static_cast<std::uint32_t*>(bits));
  // A picture without any alpha would be taken as having none: its clear
  // pixels stay clear through the mask.
  std::vector<std::uint8_t> maskBits(static_cast<std::size_t>((Image.Width + 15) / 16 * 2) * Image.Height, 0);
  const std::size_t rowBytes = static_cast<std::size_t>((Image.Width + 15) / 16 * 2);
  for (int y = 0; y < Image.Height; ++y)
    for (int x = 0; x < Image.Width; ++x)
      if ((Image.Pixels[static_cast<std::size_t>(y) * Image.Width + x] >> 24) == 0)
        maskBits[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  HBITMAP mask = CreateBitmap(Image.Width, Image.Height, 1, 1, maskBits.data());
  ICONINFO icon{TRUE, 0, 0, mask, color};
  HICON result = CreateIconIndirect(&icon);
  DeleteObject(color);
  if (mask) DeleteObject(mask);
  return result;
}

}  // namespace

ULONG_PTR SHGetFileInfoW(const WCHAR* Path, DWORD, SHFILEINFOW* Info, UINT InfoSize, UINT Flags) {
  if (!Path || !Info || InfoSize < sizeof(SHFILEINFOW)) return 0;
  *Info = SHFILEINFOW{};
  if (!(Flags & SHGFI_ICON)) return 1;
  const int size = GetSystemMetrics((Flags & SHGFI_SMALLICON) ? SM_CXSMICON : SM_CXICON);
  const std::string path = WideToUtf8(std::u16string_view(Path));
  TIconImage image = CurrentBackend().FileTypeIcon(path, size, (Flags & SHGFI_USEFILEATTRIBUTES) != 0);
  if (image.Width <= 0) image = TBackend::PlainDocumentIcon(size);
  Info->hIcon = makeIcon(image);
  return Info->hIcon ? 1 : 0;
}
