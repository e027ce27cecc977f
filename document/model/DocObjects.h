#pragma once
// Pictures and OLE objects embedded in paragraphs. A TDocObject is referred to
// by a content record of code 28 (picture) or 29 (OLE object) and listed in
// the document's Objects. It carries its size, scale and shape properties
// (TDocObjFormatParams) and its picture (TDocObjectImage).
//
// The picture keeps its encoded bytes in memory when they came from memory
// and are small, else in one file of the private temporary folder (or the
// reader's own file, kept in place). Files are opened only while they are
// read, so a document with any number of pictures holds no file open. The
// decoded image is made on demand and dropped again when the decoded pictures
// of all documents take more than a sixteenth of the physical memory.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/graphics/Picture.h"
#include "document/model/RefTable.h"

class TBitmap;
class TDoc;
class TDocObject;

// Shape property ids that have names.
constexpr std::int32_t spShapeType = 1, spLockAspectRatio = 120, spFillColor = 385, spFilled = 443, spLine = 508,
                       spPctHR = 915, spAlignHR = 916, spDxHeightHR = 917, spDxWidthHR = 918, spStandardHR = 946,
                       spNoshadeHR = 947, spHorizRule = 948;
constexpr std::int32_t ShapePropUnset = static_cast<std::int32_t>(0x80000000u);
// The name of a shape property, nil when it has none.
const char* GetShapePropertyName(std::int32_t Id);

// Half the side of a selected picture's square resize handles, in pixels:
// ObjectHandleHalf96 at 96 pixels per inch, scaled to the screen once at
// start-up by RescaleObjectHandleHalf. The selection marks are drawn and the
// document window's hit test finds the handles with it.
constexpr std::int32_t ObjectHandleHalf96 = 6;
std::int32_t ObjectHandleHalf();
void RescaleObjectHandleHalf();

class TDocObjFormatParams;
// Gives a horizontal line its default shape properties: a filled rectangle
// without outline, standard and unshaded, 30 twips high unless a height is set.
void SetHorizontalLineDefaults(TDocObjFormatParams& Params);

class TDocObjFormatParams : public TObject {
 public:
  std::int32_t Width = 0;   // twips
  std::int32_t Height = 0;  // twips
  std::int32_t ScaleX = 0;  // percent
  std::int32_t ScaleY = 0;
  std::uint8_t ZoomToFitPage = 0;
  std::int32_t FitScale = 0;
  // (id, value) pairs in ascending id order, each id once.
  std::vector<std::pair<std::int32_t, std::int32_t>> Props;

  bool Equals(const TDocObjFormatParams& Other) const;
  void Assign(const TDocObjFormatParams& Other);
  std::int32_t GetProp(std::int32_t Id) const;
  void SetProp(std::int32_t Id, std::int32_t Value);
  // "{\sp{\sn name}{\sv value}}" for each stored pair that has a name.
  void SaveToRtf(std::string& Text) const;
  // Reads the parameters of the picture that shape properties written as by
  // SaveToRtf describe (through the document load service); unchanged when
  // there is no such service or the text gives no picture.
  void LoadFromRtf(const std::string& Text);
};

// Picture kinds.
constexpr std::uint8_t ikMetafile = 0, ikPng = 1, ikJpeg = 2;

// The decoded picture of an image is a graphic of the class that the
// picture-format registry (FileFormats) holds for its kind: "emf" (or "wmf"
// for a picture read from a Windows metafile), "png" or "jpg". A kind whose
// class is not registered cannot be decoded; the picture stays unloaded.
TGraphicClass PictureClassOfKind(std::uint8_t Kind, bool FromWmf = false);
// A new PNG picture read from the Size bytes at Data; a reading error (or no
// PNG class registered) passes to the caller and nothing is kept.
std::unique_ptr<TGraphic> ConvertToPng(const std::uint8_t* Data, std::size_t Size);

// What one paint of an object asks: the device context, the target rectangle
// (pixels), Flags (bit 0 the object is selected, bit 1 dimmed) and the colour
// behind it (0xFF000000 automatic). The selection marks go to SelectionRects
// when given (the region the document window inverts), else they are
// inverted on the device context at once.
struct TObjectPaintRequest {
  HDC DC = nullptr;
  RECT Rect{};
  std::int32_t Flags = 0;
  std::int32_t Background = static_cast<std::int32_t>(0xFF000000u);
  std::vector<RECT>* SelectionRects = nullptr;
};
constexpr std::int32_t opSelected = 1, opDimmed = 2;

// The decoded pictures of all documents together.
std::int64_t PictureMemoryTotal();
// The limit is the graphics layer's picture-memory limit (PictureMemoryLimit and
// SetPictureMemoryLimit in core/graphics/Picture.h): a sixteenth of the physical memory.
bool IsPictureMemoryHigh();
// When set, StoreData keeps the given file where it is instead of copying it.
extern bool KeepPictureFilesInPlace;
// Encoded pictures up to this size given as bytes stay in memory.
constexpr std::size_t MaxInMemoryPictureBytes = 256 * 1024;

class TDocObjectImage : public TObject {
 public:
  explicit TDocObjectImage(TDocObject* Object);
  ~TDocObjectImage() override;
  TDocObjectImage(const TDocObjectImage&) = delete;
  TDocObjectImage& operator=(const TDocObjectImage&) = delete;

  std::int32_t ColorCount = 0;
  std::uint8_t ImageKind = ikMetafile;
  TDocObject* Object = nullptr;
  std::string FileName;          // empty while the data is held in memory
  bool OwnsFile = false;         // FileName is ours and is deleted with the image
  std::vector<std::uint8_t> Data;  // the encoded picture when held in memory
  std::int64_t MemorySize = 0;
  std::int32_t PaintCount = 0;
  std::int32_t SameSizePaints = 0;
  std::int32_t LastWidth = 0;
  std::int32_t LastHeight = 0;
  std::int32_t MapMode = 8;
  std::int32_t SourceWidth = 0;
  std::int32_t SourceHeight = 0;
  std::int32_t SourceValue = 0;
  std::uint8_t FromWmf = 0;
  std::uint8_t Unloaded = 1;
  std::unique_ptr<TGraphic> Picture;  // the decoded picture while loaded
  std::string PngData;                // PNG bytes made from the picture for writers that need PNG
  std::unique_ptr<TBitmap> Cache;     // the picture drawn at the last paint size
  std::uint8_t CacheDimmed = 0;

  // Takes the picture: with KeepPictureFilesInPlace the named file as it is;
  // else a copy of the named file, or of the Size bytes at Bytes, in memory
  // (small data, or any data of a document whose pictures stay in memory) or
  // in a new temporary file. Throws EFileError when the file cannot be read or
  // written.
  void StoreData(const std::string& SourceFile, const std::uint8_t* Bytes, std::size_t Size);
  // Shares another image's picture (a copy of an object for another
  // document); a document whose pictures stay in memory takes a copy of the
  // bytes instead of the other's file.
  void ShareData(const TDocObjectImage& Source);
  // Reads a picture kept in a temporary file of ours into memory and gives
  // the file up.
  void MoveDataIntoMemory();
  // The encoded bytes, read from the file when they are kept there; empty when unreadable.
  std::vector<std::uint8_t> ReadData() const;
  void SetUnloaded(bool Unload);
  void GetDataSize();
  std::int32_t CountColors();
  // Records a paint of size (Width, Height) and tells whether the cached bitmap is to be used.
  bool NotePaintSize(std::int32_t Width, std::int32_t Height, bool Dimmed, std::int32_t Zoom);
  // PngData, made once: the picture drawn on a 24-bit PNG picture of the
  // object's pixel size (a PNG picture's own bytes). Throws when no PNG class
  // is registered or the picture cannot be decoded.
  void EnsurePngData();
  // Draws the object (see TDocObject::Paint).
  void Paint(const TObjectPaintRequest& Request);

 private:
  void dropFile();
};

class TDocObject : public TDocRefObject {
 public:
  explicit TDocObject(TDoc* Doc);
  ~TDocObject() override;
  TDocObject(const TDocObject&) = delete;
  TDocObject& operator=(const TDocObject&) = delete;

  TDoc* Doc = nullptr;
  std::unique_ptr<TDocObjFormatParams> Params;
  std::unique_ptr<TDocObjectImage> Image;
  std::uint8_t Deleted = 0;
  std::uint8_t Spare = 0;
  std::int32_t ParIndex = 0;  // set by the selection's object search

  bool IsHorizontalRule() const;
  bool RefIsHorizontalRule() const override { return IsHorizontalRule(); }
  // A 1 by 1 pixel PNG of the fill colour as the rule's picture.
  void MakeRuleImage();
  void GetPixelSize(std::int32_t& Width, std::int32_t& Height) const;
  void GetScale(std::int32_t& X, std::int32_t& Y) const;
  // Draws the picture (loaded on demand), a horizontal rule's bar or a
  // placeholder, and the selection marks of a selected object.
  void Paint(const TObjectPaintRequest& Request) { Image->Paint(Request); }
};

class TDocPicture : public TDocObject {
 public:
  using TDocObject::TDocObject;
};

// OLE object kinds.
constexpr std::uint8_t okEmbedded = 1, okLinked = 2, okAutoLink = 3, okHtml = 4, okControl = 5;

class TDocOLEObject : public TDocObject {
 public:
  using TDocObject::TDocObject;
  std::uint8_t ReaderFlag = 0;
  std::uint8_t ObjectKind = 0;     // okEmbedded ...
  std::string ClassName;           // 8-bit, as the file names it
  std::string ObjectName;
  std::vector<std::uint8_t> Data;  // the object's stored data block
};

// Appends the object to the document's Objects and reference table (its id
// for the content record is returned); a loaded picture counts against the
// memory limit and is unloaded at once when memory is high.
std::int32_t AttachObject(TDoc& Doc, TDocObject* Object);
// Removes the object from the document and frees it.
void DeleteObject(TDoc& Doc, TDocObject* Object);
// Marks the document as one whose pictures stay in memory (an encrypted
// document: nothing of it may reach the disk in the clear) and brings the
// pictures it keeps in temporary files into memory.
void KeepPicturesInMemory(TDoc& Doc);
// A copy of Object (of any document) as a new object of Doc, attached to it:
// the same class, format parameters and picture (Object's picture is
// unloaded first; the copy shares its data); the copy starts unloaded.
TDocObject* CopyObject(TDoc& Doc, TDocObject& Object);
// The object of the document, other than Except, whose picture is loaded and
// was painted least; among equal counts the one nearest the list's end. Nil when none.
TDocObject* FindUnloadCandidate(TDoc& Doc, const TDocObject* Except);
// After a paint of Object: while picture memory is high, unloads the least
// painted loaded picture of the documents (ties: the document nearest the
// start of Docs) or, when there is none or Object was not the picture
// painted last and is painted no more than it, Object's own.
void MakeRoomForPicture(TDocObject& Object, const std::vector<TDoc*>& Docs);
// The same over the documents of the document dispatcher (DocObjectServices().OpenDocuments).
void UnloadOnePicture(TDocObject& Object);
TDocObject* LastPaintedObject();
void SetLastPaintedObject(TDocObject* Object);

// What object painting asks of the subsystems above the document model.
struct TDocObjectServices {
  // The open documents of the document dispatcher, in its order (none: only the object's own).
  std::vector<TDoc*> (*OpenDocuments)() = nullptr;
  // The view option that shows pictures as placeholders.
  bool (*PicturePlaceholders)() = nullptr;
  // True while a document previewer renders the document.
  bool (*IsBeingPreviewed)(const TDoc* Doc) = nullptr;
};
TDocObjectServices& DocObjectServices();

// The object painter of line painting (LinePaintServices().PaintObject has this form).
void PaintDocObject(TDocObject* Object, HDC DC, const RECT& Rect, std::int32_t Background, std::int32_t Flags);
