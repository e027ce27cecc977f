#pragma once
// The fonts under the drawing layer: fontconfig finds faces, FreeType reads
// metrics, tables and outlines. Metrics come from unhinted outlines scaled to
// the pixel height and rounded to whole pixels (half away from zero), so widths
// are the same on every machine with the same font files.
//
// Face names: a LOGFONT face is matched through fontconfig after the Windows
// faces are substituted by their metric twins (Arial -> Liberation Sans, Times
// New Roman -> Liberation Serif, Courier New -> Liberation Mono, Symbol ->
// Standard Symbols PS, MS Shell Dlg and MS Shell Dlg 2 -> the interface font).
// Arial, Times New Roman, Courier New and Symbol are listed as installed
// families of their own when their twin is installed, and a font made for
// them reports the Windows face, as a system with those fonts would. The
// symbol fonts Symbol, Wingdings and Webdings, where neither they nor a twin
// are installed, are listed too and draw each code as the character their
// map gives (SymbolMaps.h), from the installed faces that have it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/GdiTypes.h"

struct FT_FaceRec_;

namespace fonts {

struct SharedFace;
struct SymbolMap;

// One installed face (a family in one style).
struct FaceInfo {
  std::string Family;      // reported family name (UTF-8)
  std::string Style;       // "Regular", "Bold", ...
  std::string File;        // font file
  int Index = 0;           // face index inside the file
  int Weight = 400;        // Windows weight
  bool Italic = false;
  bool FixedPitch = false;
  bool Symbol = false;     // a symbol font (character set 2)
  BYTE PitchAndFamily = 0; // LOGFONT pitch-and-family byte
  std::vector<BYTE> Charsets;  // character sets the face covers, first is its own
  bool Alias = false;      // a Windows face standing for its metric twin
  // A symbol font that is not installed, listed so that documents naming it
  // keep it: its codes are drawn through this map from installed faces.
  const SymbolMap* Map = nullptr;
};

// The installed faces, in a stable order (by family without regard to case,
// then by style). Read once; RefreshFaces reads the configuration again.
const std::vector<FaceInfo>& InstalledFaces();
void RefreshFaces();
// Fonts were installed or removed since the configuration was last read
// (RefreshFaces reads it again).
bool FontConfigurationOutdated();

// Font files added for this process only (AddFontResourceEx with FR_PRIVATE):
// the number of faces the file adds, 0 when it is no font. Removing gives
// true when the file had been added.
int AddPrivateFontFile(const std::string& File);
bool RemovePrivateFontFile(const std::string& File);

// The installed family with the metrics of a face that is not installed, by
// the font configuration's metric aliases ("Liberation Sans" for "Arial",
// "Carlito" for "Calibri"); empty when it names none that is installed.
std::string WindowsFaceTwin(const std::string& Face);
// The interface font ("MS Shell Dlg 2").
std::string InterfaceFamily();

// Code page of a character set (1252 for ANSI and the default set, 42 for the
// symbol set, 0 when the set has none).
UINT CharsetCodePage(BYTE Charset);

// A rendered glyph: 8-bit coverage, rows top-down.
struct GlyphImage {
  int Width = 0;
  int Height = 0;
  int Left = 0;  // pixels from the pen position to the left column
  int Top = 0;   // pixels from the baseline up to the top row
  std::vector<std::uint8_t> Coverage;
};

// A font realised at one pixel size: what a HFONT selected into a device
// context stands for. Thread-compatible (one thread at a time).
class FontInstance {
 public:
  FontInstance(const LOGFONTW& Log, const FaceInfo& Face, double DeviceScaleY = 1.0, double DeviceScaleX = 1.0);
  ~FontInstance();
  FontInstance(const FontInstance&) = delete;
  FontInstance& operator=(const FontInstance&) = delete;

  bool Valid() const { return face_ != nullptr; }
  const TEXTMETRICW& Metrics() const { return tm_; }
  const std::u16string& FaceName() const { return faceName_; }
  BYTE Charset() const { return charset_; }
  UINT CodePage() const { return codePage_; }
  bool IsSymbol() const { return symbol_; }
  const LOGFONTW& Log() const { return log_; }
  const FaceInfo& Face() const { return info_; }

  // The Unicode character that a byte of the font's code page stands for
  // (for a symbol font: the code that reaches its glyph).
  std::uint32_t ByteToChar(BYTE B);
  // Glyph index of a character (0 when missing), advance width in pixels.
  std::uint32_t GlyphOf(std::uint32_t Char);
  int AdvanceOfGlyph(std::uint32_t Glyph);
  // Advance of a character, taken from the fallback font when this one lacks it.
  int Advance(std::uint32_t Char);
  // The font that draws a character outside 16 bits which this font lacks:
  // the installed face fontconfig ranks first among those that have it, at
  // this font's size and style. Nil when this font has the character, for
  // 16-bit characters and symbol fonts, and when no installed face has it
  // (the character is then this font's missing glyph). For a symbol font
  // drawn through its map: the installed font that draws a code's character
  // when the plain face under it lacks it.
  FontInstance* FallbackFor(std::uint32_t Char);
  ABC AbcOf(std::uint32_t Char);
  // Widths of the bytes 0-255 in the font's code page.
  const std::int32_t* ByteWidths();
  // Rendered glyph (cached). Angle in tenths of a degree (escapement).
  const GlyphImage& Render(std::uint32_t Glyph);
  // Pairs of the 'kern' table in Unicode characters, grouped by first
  // character and ascending by second; amounts in pixels.
  const std::vector<KERNINGPAIR>& KerningPairs();
  // A TrueType table by tag (big-endian tag as GDI takes it), or the whole
  // file for tag 0. Empty when missing.
  std::vector<std::uint8_t> TableData(DWORD Tag);
  // Underline and strike-out positions in pixels (offset below/above baseline, thickness).
  int UnderlinePosition() const { return ulPos_; }
  int UnderlineThickness() const { return ulThick_; }
  int StrikeoutPosition() const { return stPos_; }
  int StrikeoutThickness() const { return ulThick_; }
  double EmPixels() const { return emPx_; }
  // A separate FreeType face of the same font file for outside renderers
  // (cairo); the caller owns it (FT_Done_Face). Null on failure.
  FT_FaceRec_* OpenSeparateFace() const;
  // A renderer's own object made for this font once (the printer's cairo face).
  std::shared_ptr<void> RendererFace;
  bool SyntheticBold() const { return syntheticBold_; }
  bool SyntheticItalic() const { return syntheticItalic_; }
  double ScaleX() const { return scaleX_; }
  double WidthRatio() const { return scaleY_ > 0 ? scaleX_ / scaleY_ : 1.0; }
  // Device x pixels per y pixel, and the font's own width against its height.
  double DeviceAspect() const { return deviceAspect_; }
  double FontRatio() const { return fontRatio_; }

 private:
  void Setup(double devScaleY, double devScaleX);
  FontInstance* MappedFallbackFor(std::uint32_t Char);
  FT_FaceRec_* RenderFace();

  LOGFONTW log_;
  FaceInfo info_;
  std::shared_ptr<SharedFace> shared_;
  FT_FaceRec_* face_ = nullptr;        // the shared measuring face
  FT_FaceRec_* renderFace_ = nullptr;  // this size's own face, opened to render
  double matrix_[4] = {1, 0, 0, 1};
  double deviceAspect_ = 1.0, fontRatio_ = 1.0;
  TEXTMETRICW tm_;
  std::u16string faceName_;
  BYTE charset_ = 0;
  UINT codePage_ = 1252;
  bool symbol_ = false;
  bool symbolPua_ = false;
  // Codes of a symbol font drawn through its map: the map, for the font
  // itself and for the installed fonts that draw its codes.
  const SymbolMap* charMap_ = nullptr;
  bool syntheticBold_ = false;
  bool syntheticItalic_ = false;
  double emPx_ = 0;
  double scaleY_ = 0;  // pixels per font unit
  double scaleX_ = 0;
  int ulPos_ = 0, ulThick_ = 1, stPos_ = 0;
  bool byteWidthsDone_ = false;
  std::int32_t byteWidths_[256] = {};
  std::uint32_t byteChars_[256] = {};
  bool byteCharsDone_ = false;
  std::unordered_map<std::uint32_t, std::uint32_t> glyphOf_;
  std::unordered_map<std::uint32_t, int> advance_;
  std::unordered_map<std::uint32_t, ABC> abc_;
  std::unordered_map<std::uint32_t, GlyphImage> glyphs_;
  double devScaleY_ = 1.0, devScaleX_ = 1.0;
  std::unordered_map<std::uint32_t, std::shared_ptr<FontInstance>> fallbacks_;  // by character, nil: none
  bool kernDone_ = false;
  std::vector<KERNINGPAIR> kern_;
};

// The face fontconfig chooses for a LOGFONT (after the Windows substitutions);
// never fails while any font is installed.
const FaceInfo* MatchFace(const LOGFONTW& Log);

// A shared realised font for a LOGFONT at a device scale (cached).
std::shared_ptr<FontInstance> Realize(const LOGFONTW& Log, double DeviceScaleY = 1.0, double DeviceScaleX = 1.0);
// Forgets every cached realisation (after the installed fonts changed).
void ClearRealizedFonts();

}  // namespace fonts
