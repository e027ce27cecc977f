#pragma once
// Character and paragraph format records. Every field is a signed 32-bit
// value; FormatUnset (0x80000000) means "not set" or "mixed" in any field. A
// field index of TCharFormat doubles as a record code of the content stream.
#include <cstdint>
#include <memory>
#include <string>

class TMemory;

constexpr std::int32_t FormatUnset = static_cast<std::int32_t>(0x80000000u);
// Colour fields: the automatic colour (for Highlight: no highlight).
constexpr std::int32_t AutoColor = static_cast<std::int32_t>(0xFF000000u);
// Highlight in formats used for searching: any highlight at all.
constexpr std::int32_t AnyHighlight = static_cast<std::int32_t>(0xFE000000u);

constexpr int CharFormatFieldCount = 23;
constexpr int ParFormatFieldCount = 20;

// Field numbers of TCharFormat (and content-record codes 0-22).
enum TCharFormatField : int {
  cfFont, cfSize, cfBold, cfItalic, cfStrike, cfDoubleStrike, cfUnderline, cfUnderlineColor, cfCharStyle,
  cfSmallCaps, cfAllCaps, cfShadow, cfOutline, cfEmboss, cfEngrave, cfColor, cfHighlight, cfScript, cfScale,
  cfSpacing, cfRaise, cfKerning, cfLanguage
};

// Field numbers of TParFormat.
enum TParFormatField : int {
  pfFirstIndent, pfLeftIndent, pfLineSpacing, pfLineMultiple, pfRightIndent, pfAlignment, pfKeepWithNext,
  pfKeepTogether, pfPageBreakBefore, pfWidowControl, pfNoHyphenation, pfSpaceBefore, pfSpaceAfter,
  pfContextualSpacing, pfStyleIndex, pfOutlineLevel, pfTabTable, pfList, pfListLevel, pfInTable
};

struct TCharFormat {
  std::int32_t Font;            // font number in the font manager
  std::int32_t Size;            // half-points
  std::int32_t Bold;
  std::int32_t Italic;
  std::int32_t Strike;
  std::int32_t DoubleStrike;
  std::int32_t Underline;       // underline kind (Word 97 codes)
  std::int32_t UnderlineColor;  // AutoColor = the text colour
  std::int32_t CharStyle;       // character style index, -1 none
  std::int32_t SmallCaps;
  std::int32_t AllCaps;
  std::int32_t Shadow;
  std::int32_t Outline;
  std::int32_t Emboss;
  std::int32_t Engrave;
  std::int32_t Color;           // AutoColor = automatic
  std::int32_t Highlight;       // AutoColor = none, AnyHighlight in search formats
  std::int32_t Script;          // 0 normal, 1 superscript, 2 subscript
  std::int32_t Scale;           // percent
  std::int32_t Spacing;         // twips
  std::int32_t Raise;           // whole points
  std::int32_t Kerning;         // half-points from which pairs are kerned, 0 none
  std::int32_t Language;        // Windows language id

  std::int32_t& Field(int I) { return reinterpret_cast<std::int32_t*>(this)[I]; }
  std::int32_t Field(int I) const { return reinterpret_cast<const std::int32_t*>(this)[I]; }
};
static_assert(sizeof(TCharFormat) == CharFormatFieldCount * 4);

struct TParFormat {
  std::int32_t FirstIndent;
  std::int32_t LeftIndent;
  std::int32_t LineSpacing;
  std::int32_t LineMultiple;
  std::int32_t RightIndent;
  std::int32_t Alignment;       // 0 left, 1 centred, 2 right, 3 justified
  std::int32_t KeepWithNext;
  std::int32_t KeepTogether;
  std::int32_t PageBreakBefore;
  std::int32_t WidowControl;
  std::int32_t NoHyphenation;
  std::int32_t SpaceBefore;     // -20 = automatic
  std::int32_t SpaceAfter;      // -20 = automatic
  std::int32_t ContextualSpacing;
  std::int32_t StyleIndex;
  std::int32_t OutlineLevel;    // 0-8 headings, 9 body text
  std::int32_t TabTable;        // -1 = no tab stops of its own
  std::int32_t List;            // id of the TAutoList in the document's reference table; 0 = none
  std::int32_t ListLevel;
  std::int32_t InTable;

  std::int32_t& Field(int I) { return reinterpret_cast<std::int32_t*>(this)[I]; }
  std::int32_t Field(int I) const { return reinterpret_cast<const std::int32_t*>(this)[I]; }
};
static_assert(sizeof(TParFormat) == ParFormatFieldCount * 4);

// The default records; read-only after InitFormatRecords.
extern TCharFormat DefaultCharFormat;
extern TCharFormat UnsetCharFormat;
extern TCharFormat PlainCharFormat;
extern TCharFormat LayoutCharFormat;
extern TCharFormat BoldCharFormat;
extern TParFormat DefaultParFormat;
extern TParFormat UnsetParFormat;
extern TParFormat PardParFormat;
extern TParFormat WriterParFormat;
extern TParFormat CellParFormat;

// Start-up of the records with the program's default language. The records
// are usable before (with US English, 1033).
void InitFormatRecords(std::int32_t DefaultLanguage);

bool CharFormatsEqual(const TCharFormat& A, const TCharFormat& B);
void MergeCharFormat(TCharFormat& Acc, const TCharFormat& B);
void FillUnsetCharFormat(TCharFormat& Fmt, const TCharFormat& Source);
void SubtractCharFormat(TCharFormat& Fmt, const TCharFormat& Base);
bool IsCharFormatUnset(const TCharFormat& Fmt);
// True when at least one field is unset.
bool CharFormatHasUnset(const TCharFormat& Fmt);
void MergeParFormat(TParFormat& Acc, const TParFormat& B);
void FillUnsetParFormat(TParFormat& Fmt, const TParFormat& Source);
void SubtractParFormat(TParFormat& Fmt, const TParFormat& Base);
bool IsParFormatUnset(const TParFormat& Fmt);
bool ParFormatsEqual(const TParFormat& A, const TParFormat& B);
void FillUnset(std::int32_t* Fields, int Count);
// The copied paragraph format (format painter and paste of paragraph
// formatting): one instance for the program.
struct TParFormatClipboard {
  std::uint8_t Valid = 0;
  TParFormat ParFormat{};
  std::string StyleName;
  std::unique_ptr<TMemory> CellFormats;  // cell formats of a copied table (row records); made on first use
  std::uint8_t TableKind = 0;             // what the copied cells were: 0 cells, 1 columns, 2 rows, 3 whole table
  TParFormatClipboard();
  ~TParFormatClipboard();
};
extern TParFormatClipboard ParFormatClipboard;
// Copies ParFormat into the clipboard without its style, outline level,
// list, list level and table fields (left unset), with StyleName; the cell
// formats are emptied; the clipboard becomes valid.
void SetParFormatClipboard(const TParFormat& ParFormat, const std::string& StyleName);

// True when two set font numbers name the same face (registered fonts of one face identity).
bool SameFontFace(std::int32_t FontA, std::int32_t FontB);
