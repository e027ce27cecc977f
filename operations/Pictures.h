#pragma once
// Picture files and clipboard pictures turned into picture objects of a
// document: the decoder is chosen by the file's signature, else by its
// extension, and every other decoder is tried when that one fails; decoded
// pictures are size-capped; anything but PNG, JPEG and metafiles is
// converted to PNG. Also the room a new picture gets and its scale to fit it.
#include <cstddef>
#include <cstdint>
#include <string>

class TDoc;
class TDocObject;

// Picture kinds of files.
constexpr std::uint8_t pkBmp = 0, pkEmf = 1, pkWmf = 2, pkJpeg = 3, pkGif = 4, pkPng = 5, pkTiff = 6, pkPhotoCd = 7,
                       pkPcx = 8, pkTarga = 9, pkDetect = 10, pkUnknown = 255;
// LoadPictureFile flags: no message boxes; the picture is not kept decoded.
constexpr std::uint32_t lpQuiet = 0x01, lpNotInMemory = 0x02;
// The largest decoded picture, in bytes.
constexpr std::int64_t MaxDecodedPictureBytes = 256LL << 20;

// The kind of picture the bytes start with (PNG, GIF, JPEG, BMP, EMF, WMF,
// TIFF signatures); pkUnknown when none.
std::uint8_t DetectPictureKind(const std::uint8_t* Data, std::size_t Size);
// The kind a file name's extension names; pkUnknown when none.
std::uint8_t PictureKindOfExtension(const std::string& FileName);
// A new picture object of Doc (attached, not placed in a paragraph) for a
// picture file of a kind (pkDetect or 11: by signature, else extension);
// nil when it cannot be read ("Cannot open file", the decoder's reason for
// refusing a file of its kind, or "Error opening picture" is shown unless
// lpQuiet).
TDocObject* LoadPictureFile(TDoc& Doc, const std::string& FileName, std::uint8_t Kind, std::uint32_t Flags);
// The same, not attached to Doc yet.
TDocObject* ReadPictureFile(TDoc& Doc, const std::string& FileName, std::uint8_t Kind, std::uint32_t Flags);
// A picture object (not attached) from picture bytes of a kind (pkDetect:
// by their signature); nil when they cannot be decoded.
TDocObject* MakePicture(TDoc& Doc, const std::uint8_t* Data, std::size_t Size, std::uint8_t Kind);
// The room for a new picture at the caret: the page's text width and height, in twips.
void GetPictureRoom(TDoc& Doc, std::int32_t& Width, std::int32_t& Height);
// Scales a picture uniformly to fit the room (never above 100 percent).
void ScalePictureToFit(TDocObject& Picture, std::int32_t Width, std::int32_t Height);
