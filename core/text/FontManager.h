#pragma once
// The registered font faces. A registered font's index in Fonts is the font
// number that character formats hold; registered fonts are never removed or
// reordered while documents exist.
//
// Only registration is here so far; installed families, binding, shared
// measuring fonts and kerning come with the graphics layer.
#include <cstdint>
#include <string>

#include "core/containers/List.h"
#include "core/containers/Object.h"

constexpr std::int32_t ANSI_CHARSET = 0;
constexpr std::int32_t DEFAULT_CHARSET = 1;
constexpr std::int32_t SYMBOL_CHARSET = 2;

class TRegFont : public TObject {
 public:
  std::uint8_t Bound = 0;
  std::int32_t Family = -1;
  std::int32_t FaceId = 0;
  std::string Name;
  std::int32_t Charset = 0;
  std::int32_t OrigCharset = 0;
};

class TFontManager : public TObject {
 public:
  TFontManager();
  ~TFontManager() override;
  TFontManager(const TFontManager&) = delete;
  TFontManager& operator=(const TFontManager&) = delete;

  TList Fonts;  // of TRegFont
  std::int32_t NextFaceId = 0;
  std::int32_t ArialFont = -1;
  std::int32_t TimesFont = -1;
  std::int32_t SymbolFont = -1;

  // Font number of a face and character set, registering it when new.
  std::int32_t FindOrAddFont(const std::string& Name, std::int32_t Charset, bool TrimWords);
  // First registered font with that name (no regard to case), -1 when none.
  std::int32_t IndexOfFont(const std::string& Name) const;
  TRegFont* GetFont(std::int32_t FontNumber) const {
    return FontNumber >= 0 && FontNumber < Fonts.Count ? Fonts.Get<TRegFont>(FontNumber) : nullptr;
  }
};

// The one font manager of the run, made on first use.
TFontManager* GetFontManager();
