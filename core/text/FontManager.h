#pragma once
// The font manager: registered fonts (a registered font's index in Fonts is
// the font number that character formats hold; registered fonts are never
// removed or reordered while documents exist), the installed families they
// are bound to, substitutions, and the cache of measuring fonts.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/Object.h"
#include "core/containers/StringList.h"
#include "platform/gdi/Gdi.h"

constexpr std::int32_t AnyCharset = static_cast<std::int32_t>(0x80000000);

class TFontFamily : public TObject {
 public:
  std::string Name;
  std::uint8_t Charset = 0;
  std::uint8_t PitchAndFamily = 0;
  std::uint8_t Used = 0;
};

class TRegFont : public TObject {
 public:
  std::uint8_t Bound = 0;
  std::int32_t Family = -1;
  std::int32_t FaceId = 0;
  std::string Name;
  std::int32_t Charset = 0;
  std::int32_t OrigCharset = 0;
  // The character codes the face covers, read when first asked for
  // (TFontManager::GetCharCodes); HasMap as GetFontCharCodes reports it.
  std::shared_ptr<std::vector<std::uint32_t>> CharCodes;
  bool HasMap = false;
  // The kind of face (pitch and family bits, FF_ROMAN and the like) a file
  // names for a face that is not installed: the face shown in its place is
  // one of that kind. 0 when unknown.
  std::uint8_t PitchAndFamily = 0;
};

// The fields of a character format that make a measuring font: font number,
// size (the device height once a shared font is made), bold, italic,
// strike-out, double strike-out, underline and horizontal scale. Any record
// with these members (the document's TCharFormat) converts to it.
struct TSharedFontKey {
  std::int32_t Font = 0;
  std::int32_t Size = 0;
  std::int32_t Bold = 0;
  std::int32_t Italic = 0;
  std::int32_t Strike = 0;
  std::int32_t DoubleStrike = 0;
  std::int32_t Underline = 0;
  std::int32_t Scale = 100;

  template <typename CharFormat>
  static TSharedFontKey Of(const CharFormat& F) {
    return TSharedFontKey{F.Font, F.Size, F.Bold, F.Italic, F.Strike, F.DoubleStrike, F.Underline, F.Scale};
  }
  // Two keys make the same font at a height.
  bool SameFont(const TSharedFontKey& Other, std::int32_t Height) const {
    return Font == Other.Font && Size == Height && Bold == Other.Bold && Italic == Other.Italic &&
           Strike == Other.Strike && DoubleStrike == Other.DoubleStrike && Underline == Other.Underline &&
           Scale == Other.Scale;
  }
};

class TSharedFont : public TObject {
 public:
  TSharedFont(const TSharedFontKey& Key, bool Quiet, HDC DC, std::int32_t Height);
  ~TSharedFont() override;
  TSharedFont(const TSharedFont&) = delete;
  TSharedFont& operator=(const TSharedFont&) = delete;

  HFONT Handle = nullptr;
  TSharedFontKey Key;
  TEXTMETRICW Metrics;
  std::int32_t Ascent = 0;
  std::int32_t Descent = 0;
  std::int32_t Widths[256] = {};
  std::int32_t UseCount = 0;

  // Sum of the widths of the 8-bit characters (no kerning).
  std::int32_t TextWidth(std::string_view Text) const;
  // The registered font (face and character set).
  TRegFont* RegFont() const;
};

class TFontManager : public TObject {
 public:
  TFontManager();
  ~TFontManager() override;
  TFontManager(const TFontManager&) = delete;
  TFontManager& operator=(const TFontManager&) = delete;

  TStringList PrivateFontFiles;
  TList Families;    // of TFontFamily, sorted by name without regard to case
  TList Fonts;       // of TRegFont
  TList SharedFonts; // of TSharedFont, most recent first
  TStringList LearnedSubstNames, LearnedSubstFaces;
  TStringList FavoriteFonts;
  std::int32_t NextFaceId = 0;
  std::int32_t ArialFont = -1;
  std::int32_t TimesFont = -1;
  std::int32_t SymbolFont = -1;

  // Run after Refresh: relayout of open documents, the insert-symbol window.
  std::vector<std::function<void()>> AfterRefresh;
  // The message boxes of CheckFontName (the message box comes with the
  // interface): an information, and the optional question (message 10) that
  // answers true for Yes. Without them, the information is not shown and the
  // question is answered No.
  std::function<void(const std::string&)> ShowInformation;
  std::function<bool(const std::string&, int)> AskOptional;

  std::int32_t FindOrAddFont(const std::string& Name, std::int32_t Charset, bool TrimWords);
  std::int32_t IndexOfFamily(const std::string& Name) const;
  std::int32_t IndexOfFont(const std::string& Name) const;
  std::int32_t GetFontForCharset(std::int32_t FaceId, std::int32_t Charset);
  bool CheckFontName(std::int32_t& FontNumber, const std::string& Name);
  bool GetSubstituteName(const std::string& Name, bool NoLearned, std::string& Substitute) const;
  // The font lists: the installed favourites first, then every other family
  // unless FavoritesOnly (without it, the option "Use My Favorite Fonts
  // only" decides; a list that would be empty shows every family).
  void FillFontNameList(TStrings& Strings) const;
  void FillFontNameList(TStrings& Strings, bool FavoritesOnly) const;
  TSharedFont* SelectSharedFont(const TSharedFontKey& Key, std::int32_t Height, HDC DC, bool Select, bool Quiet);
  template <typename CharFormat>
  TSharedFont* SelectSharedFont(const CharFormat& F, std::int32_t Height, HDC DC, bool Select, bool Quiet) {
    return SelectSharedFont(TSharedFontKey::Of(F), Height, DC, Select, Quiet);
  }
  void SortSharedFontsByUse();
  // The character codes a registered font's face covers (GetFontCharCodes
  // with the font selected into a DC of its own), kept with the font.
  const std::vector<std::uint32_t>& GetCharCodes(std::int32_t FontNumber);
  void Refresh();

  TRegFont* GetFont(std::int32_t FontNumber) const {
    return FontNumber >= 0 && FontNumber < Fonts.Count ? Fonts.Get<TRegFont>(FontNumber) : nullptr;
  }
  TFontFamily* GetFamily(std::int32_t Index) const {
    return Index >= 0 && Index < Families.Count ? Families.Get<TFontFamily>(Index) : nullptr;
  }
  // The locale's default character set.
  static std::int32_t DefaultCharset();

  // Portable mode: set before the manager is made; every "*.ttf", "*.ttc" and
  // "*.otf" file below the folder is added to this run's fonts, and
  // BroadcastFontChange (the interface tells the top-level windows) runs
  // when there was any. They are removed again when the manager goes.
  static std::string PortableFontFolder;
  static std::function<void()> BroadcastFontChange;
  // The encryption manager's entropy pool (TEncryptionManager.AddEntropy):
  // each new measuring font feeds it the low byte of its handle.
  static std::function<void(const void* Data, std::int32_t Size)> AddEntropy;

 private:
  void EnumerateFamilies();
  void BindFonts();
  void RegisterFaces();
  void ClearSharedFonts();
};

// The current measuring font and the DC it was selected into (null when not).
extern TSharedFont* CurrentSharedFont;
extern HDC CurrentFontDC;

// A font file for embedding: its name and its style (bit 0 bold, bit 1 italic).
class TFontFileEntry : public TObject {
 public:
  std::string FileName;
  std::int32_t Style = 0;
};
// Family names of the installed font files (objects: indexes into Files) and
// the files (TFontFileEntry, owned by the caller), for embedding.
void ListFontFiles(TStringList& Names, TList& Files);
// The same from a list of font files (the installed ones above).
void ListFontFilesOf(const std::vector<std::string>& FontFiles, TStringList& Names, TList& Files);

// The one font manager of the run, made on first use.
TFontManager* GetFontManager();
// A face name that only adds a character set to its family's ("Arial Cyr",
// "Times New Roman CE"): such a font is its family in that character set.
// Other last words name a face of their own ("Arial Black", "Arial Narrow").
bool IsCharsetVariantFontName(const std::string& Name);

// The family name of a bound font, else its own name.
void GetRegFontFaceName(const TRegFont* Font, std::string& Name);
// The system font description of a format (Size holds the device height).
void CharFormatToLogFont(const TSharedFontKey& Key, LOGFONTW& LogFont);
template <typename CharFormat>
void CharFormatToLogFont(const CharFormat& F, LOGFONTW& LogFont) {
  CharFormatToLogFont(TSharedFontKey::Of(F), LogFont);
}
// Character codes the font selected into DC covers, from its character map.
void GetFontCharCodes(HDC DC, TList& List, bool& HasMap);
inline bool IsPrivateUseChar(std::uint32_t Code) { return Code >= 0xE000 && Code <= 0xF8FF; }
// Index of the Unicode block of the interface texts that holds Code, found by
// halving; 0x80000000 when no block holds it.
std::int32_t FindUnicodeBlock(std::uint32_t Code);
inline std::uint16_t SwapBytes16(std::uint16_t V) { return static_cast<std::uint16_t>((V >> 8) | (V << 8)); }
inline std::uint32_t SwapBytes32(std::uint32_t V) {
  return (V >> 24) | ((V >> 8) & 0xFF00) | ((V << 8) & 0xFF0000) | (V << 24);
}
