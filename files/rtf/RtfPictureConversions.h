#pragma once
// The picture data the RTF writer puts in a picture group: a PNG for compact
// files, a Windows metafile for files other programs read.
#include <cstdint>
#include <vector>

class TDocObjectImage;

// Pictures are read and written through the picture-format registry; its
// classes are installed here when start-up has not.
void EnsurePictureCodecs();

// The PNG bytes of the image: a PNG image's own bytes, any other its
// rendering at the object's size. Throws EFormatError when the picture cannot
// be read or rendered.
std::vector<std::uint8_t> RtfPictureAsPng(TDocObjectImage& Image);
// A Windows metafile (without the placeable header) that draws the image
// whose encoded bytes are Bytes: a metafile read from a Windows metafile gives
// those bytes as they are; an enhanced metafile, or a bitmap drawn into one,
// is converted in the anisotropic mapping mode against the screen. Throws
// EFormatError when the picture cannot be read or converted.
std::vector<std::uint8_t> RtfPictureAsWindowsMetafile(TDocObjectImage& Image, const std::vector<std::uint8_t>& Bytes);
// The conversion of enhanced metafile bytes; throws EFormatError when they
// are not an enhanced metafile or draw nothing a Windows metafile can hold.
std::vector<std::uint8_t> EnhancedToWindowsMetafile(const std::uint8_t* Emf, std::size_t Size);
