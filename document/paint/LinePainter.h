#pragma once
// The working state of one PaintLine call, shared by the text painting
// (LinePaint.cpp) and the drawings of underlines and marks (LineMarks.cpp).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/model/Formats.h"
#include "document/paint/LinePaint.h"

class TPar;
class TField;
class TSharedFont;

namespace linepaint {

// Kinds of special symbols shown (the view options' bit set).
constexpr std::uint8_t ssTabs = 0x01, ssSpaces = 0x02, ssParagraphMarks = 0x04, ssOptionalHyphens = 0x08,
                       ssBookmarks = 0x10, ssNoteMarks = 0x20, ssIndexEntries = 0x40;
constexpr std::int32_t Silver = 0xC0C0C0, Grey = 0x808080, Red = 0x0000FF;

// One drawn run that carries an underline.
struct TUnderlineSegment {
  std::int32_t First = 0, End = 0;  // character indexes on the line
  std::int32_t CellTop = 0;
  std::int32_t Ascent = 0, Descent = 0;
  TCharFormat Format{};
};

// What a run draws: characters First .. First + Length of the line, from
// 8-bit bytes or 16-bit characters, each on its advance.
struct TRun {
  std::int32_t First = 0;
  std::int32_t Length = 0;
  const std::uint8_t* Bytes = nullptr;
  const char16_t* Wide = nullptr;
  std::int32_t Count = 0;  // glyphs
  const std::int32_t* Advances = nullptr;
  bool Underline = true;  // adds its underline segment
};

class TLinePainter {
 public:
  // Owner: the painter of the line whose list label this line is, else nil.
  TLinePainter(TLine& Line, TLayoutContext& Context, TPaintPass& Pass, const TLineBox& Box, std::int32_t X,
               std::int32_t Y, const TLinePainter* Owner);
  void Paint();

  // ---- state
  TLine& L;
  TLayoutContext& C;
  TPaintPass& P;
  const TLineBox& Box;
  TDoc& D;
  TPar& Par;
  const TLinePainter* Owner;
  HDC DC;
  std::int32_t X, Y, H = 1, M;
  bool Direct = false, Dimmed = false, Specials = false, IsLabel = false;
  std::uint8_t SymbolKinds = 0;
  std::int32_t CellBg = AutoColor;
  std::int32_t SpaceBefore = 0;  // layout pixels (the owner line's for a label)
  std::int32_t ViewOriginX = 0;  // phase origin of patterns (0 for a direct-painting document)
  std::vector<std::int32_t> Xs;  // zoomed x of each character boundary in the context
  std::vector<std::uint8_t> Text;  // the line's characters, with the display characters of marks

  TCharFormat Cur{};
  bool FontDirty = true;
  TSharedFont* Font = nullptr;
  std::int32_t FontAscent = 0, FontDescent = 0;
  std::int32_t RunStart = 0, RunLength = 0;
  bool RunWide = false;
  std::u16string WideRun;
  std::int32_t NoteOffset = 0;
  bool SymbolOverride = false;
  std::int32_t SymbolRestoreFont = 0;
  bool ObjectInProgress = false;
  std::vector<TUnderlineSegment> Segments;
  std::unordered_map<std::uint64_t, bool> CoverCache;

  // ---- LinePaint.cpp
  std::int32_t XOf(std::int32_t I) const;
  std::int32_t Width(std::int32_t I) const;
  std::int32_t PaletteColor(int Index) const;
  bool SchemeHasSymbolColor() const;
  std::int32_t TextColor(const TCharFormat& F) const;
  std::int32_t MarkColor() const;
  std::int32_t Baseline(const TCharFormat& F) const;
  std::int32_t CellTop(const TCharFormat& F, std::int32_t Ascent, std::int32_t Descent) const;
  std::int32_t CellTop() const { return CellTop(Cur, FontAscent, FontDescent); }
  void SelectPaintFont();
  void Fill(const RECT& R, std::int32_t Color);
  void FillSolid(const RECT& R, std::int32_t Color);  // through GDI
  void Pixel(std::int32_t X, std::int32_t Y, std::int32_t Color);
  bool InClip(std::int32_t X, std::int32_t Y) const;
  void Flush();
  void DrawRun(const TRun& Run);
  void DrawText(const TRun& Run, std::int32_t Dx, std::int32_t Dy, bool HasColor, std::int32_t Color,
                std::int32_t XOffset);
  void OutputText(std::int32_t X, std::int32_t Y, const std::uint8_t* Bytes, const char16_t* Wide,
                  std::int32_t Count, const std::int32_t* Advances);
  void AddCharToRun(std::int32_t I);
  void DrawSingle(std::int32_t I, std::uint8_t Byte, bool MarkFont, bool MarkColored);
  void RunLoop();
  void PaintLabel();
  void PaintHighlights();
  void ShadeFields();
  void CollectSelection();
  void HighlightBand(std::int32_t& Top, std::int32_t& Bottom) const;
  TField* FieldOf(std::int32_t Id) const;

  // ---- LineMarks.cpp
  bool FontCovers(std::int32_t FontNumber, std::uint8_t Display);
  std::int32_t MarkFontFor(std::uint8_t Display);
  TCharFormat MarkFormat() const;
  void DrawUnderlines();
  void DrawSegment(const TUnderlineSegment& S);
  void DrawUnderlineShape(const TUnderlineSegment& S, std::int32_t Kind, std::int32_t X1, std::int32_t X2,
                          std::int32_t Dy, std::int32_t Color);
  void PatternLine(std::int32_t X1, std::int32_t X2, int Pattern, std::int32_t Color, std::int32_t Y);
  std::string NoteMarkText(std::int32_t RecordPos, const TField** Reference) const;
  TCharFormat FormatAt(std::int32_t Index) const;
  void DrawTab(std::int32_t I, std::uint8_t Extra);
  void DrawBreakLabel(std::int32_t I, std::int32_t Kind);
  void DrawLineBreakArrow(std::int32_t I);
  void DrawOptionalHyphenMark(std::int32_t I);
  void DrawNoteMark(std::int32_t I, std::int32_t StreamPos);
  void DrawBookmarkMark(std::int32_t I, bool Start, bool Marker);
  void DrawIndexEntryMark(std::int32_t I);
  void MarkBand(std::int32_t& Top, std::int32_t& Bottom) const;
  void DrawPaginationMarker();
  void DrawBarTabs();
  void DrawSpellingMarks();
  std::int32_t SpellingBaseline(std::int32_t First) const;
};

}  // namespace linepaint
