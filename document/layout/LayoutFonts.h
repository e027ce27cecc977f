#pragma once
// Layout fonts and the document's table of character formats.
//
// Line building measures through a TLayoutMeasurer: the font layer's shared
// fonts and kerning pairs in the program (TFontLayoutMeasurer), a measurer
// of fixed advances in tests. TLayoutContext is the working state that line
// building, measuring and painting share on the main thread: the zoom pair,
// the current format and measuring font, the paragraph's working tabs.
#include <cstdint>
#include <functional>
#include <vector>
#include <memory>
#include <unordered_map>

#include "core/containers/Memory.h"
#include "document/layout/Scaling.h"
#include "document/model/Formats.h"

class TTabTable;
class TDoc;
class TLine;

// The measuring font the layout currently works with.
struct TMeasureFont {
  std::int32_t Ascent = 0;   // with half the external leading
  std::int32_t Descent = 0;  // with half the external leading
  std::int32_t Height = 0;   // TEXTMETRIC height
  std::int32_t InternalLeading = 0;
  const std::int32_t* Widths = nullptr;  // advances of the 8-bit characters 0-255
  // 8-bit characters are measured through UTF-16 (fonts of other character sets).
  bool WideMeasure = false;
};

class TLayoutMeasurer {
 public:
  virtual ~TLayoutMeasurer() = default;
  // Makes the font of Format at Height (negative: an em height in pixels)
  // current; the result stays valid until the next selection.
  virtual const TMeasureFont& SelectFont(const TCharFormat& Format, std::int32_t Height) = 0;
  // Advance (A+B+C) of a UTF-16 character in the current font; 0 when unknown.
  virtual std::int32_t WideCharWidth(char16_t C) = 0;
  // Advance of the character outside 16 bits that a surrogate pair stands
  // for, measured as one character; 0 when unknown.
  virtual std::int32_t WidePairWidth(char16_t High, char16_t Low) = 0;
  // Advance of an 8-bit character of a wide-measure font (converted with the font's code page).
  virtual std::int32_t WideByteWidth(std::uint8_t C) { return WideCharWidth(C); }
  // Makes the kerning pairs of Format at Height current.
  virtual void SelectKerning(const TCharFormat& Format, std::int32_t Height) = 0;
  // Kerning of two 8-bit characters in the current kerning pairs.
  virtual std::int32_t Kerning(std::uint8_t First, std::uint8_t Second) = 0;
};

// The measurer of the program: shared fonts of the font manager selected into
// its own reference device context.
class TFontLayoutMeasurer : public TLayoutMeasurer {
 public:
  TFontLayoutMeasurer();
  ~TFontLayoutMeasurer() override;
  const TMeasureFont& SelectFont(const TCharFormat& Format, std::int32_t Height) override;
  std::int32_t WideCharWidth(char16_t C) override;
  std::int32_t WidePairWidth(char16_t High, char16_t Low) override;
  std::int32_t WideByteWidth(std::uint8_t C) override;
  void SelectKerning(const TCharFormat& Format, std::int32_t Height) override;
  std::int32_t Kerning(std::uint8_t First, std::uint8_t Second) override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};

// Hash index over a format table: finds the same record as the search from
// the end, without walking the table. It follows the table's appends and
// starts again when the table shrank or another table is given.
class TFormatRecordIndex {
 public:
  std::int32_t Find(const TMemory& Table, const TCharFormat& Format);
  void Add(const TMemory& Table, std::int32_t Offset);

 private:
  void CatchUp(const TMemory& Table);
  const TMemory* Indexed = nullptr;
  std::int32_t IndexedSize = 0;
  std::unordered_multimap<std::uint64_t, std::int32_t> Offsets;
  // The last record found, while the table has grown by none since: lines
  // one after another mostly start with the same format.
  std::int32_t LastFound = -1;
  std::int32_t LastFoundSize = -1;
};

constexpr std::int32_t CharFormatRecordSize = CharFormatFieldCount * 4;

// The byte offset of a record equal (all 92 bytes) to Format, the last one
// when several are; Format is appended when there is none.
std::int32_t FindFormatRecord(TMemory& Table, TFormatRecordIndex& Index, const TCharFormat& Format);
// The record at Offset with its size, and its kerning threshold when above 0,
// back in half-points. False (Format untouched) for an offset outside the table.
bool GetFormatRecord(const TMemory& Table, TCharFormat& Format, std::int32_t Offset);

// Flags of SelectLayoutFont.
constexpr std::uint8_t lfZoomedHeight = 0x01, lfKerning = 0x02, lfScript = 0x04, lfSmallCaps = 0x08,
                       lfSelectIntoDC = 0x10;
constexpr std::uint8_t lfBuildLine = lfKerning | lfScript | lfSmallCaps;

// The layout's shared working state (main thread only).
struct TLayoutContext {
  TLayoutZoom Zoom;
  std::int32_t LayoutPpi = 96;
  std::int32_t ZoomedPpiY = 96;  // for heights in zoomed pixels
  std::uint8_t ViewMode = 0;     // 0 print layout, 1 and 2 draft views
  char DecimalSeparator = '.';
  TLayoutMeasurer* Measurer = nullptr;
  TMemory* FormatTable = nullptr;
  TFormatRecordIndex FormatIndex;
  // The document whose paragraphs are laid out (nil for paragraphs of no document).
  TDoc* Doc = nullptr;
  // The paragraph's working tab stops (own and default stops) and its own
  // table (nil when it has none).
  const TTabTable* WorkingTabs = nullptr;
  const TTabTable* OwnTabs = nullptr;
  // The size of an object in twips and its scale in percent; nil: objects take no room.
  std::function<void(std::int32_t Id, std::int32_t& WidthTwips, std::int32_t& HeightTwips, std::int32_t& ScaleX,
                     std::int32_t& ScaleY)>
      ObjectSize;

  // Automatic hyphenation of the word at the end of a line that does not fit
  // (nil: words are not hyphenated). Given the line being built and the
  // number of its characters before the word (those up to its last break
  // opportunity), adds the paragraph offsets at which the word may end the
  // line with a hyphen; the builder then lays the word out again with those
  // points as break opportunities. Asked at most once per line.
  std::function<void(const TLine& Line, std::int32_t WordFrom, std::vector<std::int32_t>& Points)> HyphenateWord;

  // Current format (size and kerning threshold in layout units) and font.
  TCharFormat CurrentFormat = DefaultCharFormat;
  const TMeasureFont* Font = nullptr;
  std::int32_t FontAscent = 0;   // of the full-size font
  std::int32_t FontDescent = 0;
  bool KerningActive = false;
  // Set while pages are composed one after another: new lines keep the
  // positions they were built with, untrimmed, because most of them give
  // the positions up as soon as their page is composed; the composer fits
  // those it keeps (TBox::FitLinePositions).
  bool LinesLeftUnfitted = false;

  std::int32_t TwipsToLayoutPixels(std::int64_t T) const;
  std::int32_t LayoutPixelsToTwips(std::int64_t Px) const;
  std::int32_t FontSizeToLayoutHeight(std::int32_t HalfPoints) const;
  std::int32_t FontSizeToPixelHeight(std::int32_t HalfPoints) const;
  // Interns a format in the format table (an index into a private table when
  // the context has none).
  std::int32_t InternFormat(const TCharFormat& Format);
  bool FetchFormat(TCharFormat& Format, std::int32_t Offset) const;

 private:
  TMemory OwnFormatTable;
};

// Makes the measuring font of Format current (Font, FontAscent, FontDescent):
// small capitals at 80 % with lfSmallCaps, a sub- or superscript at 65 % (52 %
// in small capitals) with lfScript, its kerning pairs with lfKerning.
void SelectLayoutFont(TLayoutContext& Context, const TCharFormat& Format, std::uint8_t Flags);
