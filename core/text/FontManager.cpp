#include "core/text/FontManager.h"

#include <strings.h>

TFontManager::TFontManager() {
  ArialFont = FindOrAddFont("Arial", ANSI_CHARSET, false);
  TimesFont = FindOrAddFont("Times New Roman", ANSI_CHARSET, false);
  SymbolFont = FindOrAddFont("Symbol", SYMBOL_CHARSET, false);
}

TFontManager::~TFontManager() { Fonts.FreeEachItem(); }

std::int32_t TFontManager::IndexOfFont(const std::string& Name) const {
  for (std::int32_t i = 0; i < Fonts.Count; ++i)
    if (strcasecmp(Fonts.Get<TRegFont>(i)->Name.c_str(), Name.c_str()) == 0) return i;
  return -1;
}

std::int32_t TFontManager::FindOrAddFont(const std::string& Name, std::int32_t Charset, bool) {
  std::int32_t faceId = -1;
  for (std::int32_t i = 0; i < Fonts.Count; ++i) {
    auto* f = Fonts.Get<TRegFont>(i);
    if (strcasecmp(f->Name.c_str(), Name.c_str()) != 0) continue;
    if (f->Charset == Charset || Charset == static_cast<std::int32_t>(0x80000000)) return i;
    faceId = f->FaceId;
  }
  auto* font = new TRegFont();
  font->FaceId = faceId >= 0 ? faceId : NextFaceId++;
  font->Name = Name;
  font->Charset = font->OrigCharset = Charset == static_cast<std::int32_t>(0x80000000) ? ANSI_CHARSET : Charset;
  Fonts.Add(font);
  return Fonts.Count - 1;
}

TFontManager* GetFontManager() {
  static TFontManager* manager = new TFontManager();
  return manager;
}
