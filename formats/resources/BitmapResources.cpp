// Bitmaps from the program's resources.
#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "formats/resources/ResourceData.h"

// Fills the bitmap from the program's built-in "BITMAP" entry of the given name, ignoring the
// instance handle; a missing entry throws EFileError before anything is read.
void TBitmap::LoadFromResourceName(HINSTANCE, const std::string& name) {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData(name, "BITMAP", data, size);
  if (!data) throw EFileError(FormatMessage("The picture \"%s\" is not in the program.", name));
  ReadDibData(static_cast<const std::uint8_t*>(data), size);
}
