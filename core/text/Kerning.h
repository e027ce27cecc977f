#pragma once
// Kerning pairs per font and height, read from the font selected into a DC.
#include <cstdint>

#include "core/containers/List.h"
#include "core/containers/Memory.h"
#include "core/text/FontManager.h"

// The system's kerning-pair records (first character 16 bits, second
// character 16 bits, amount int32) of one font at one height. The manager's
// list owns them as objects of the generic base.
class TKerningPairs : public TObject, public TMemory {
 public:
  struct TRun {
    std::int32_t First = -1;  // index of the first pair of a first character
    std::int32_t Count = 0;
  };
  TRun Index[256];
  TSharedFontKey Key;

  // Reads the pairs of the font selected into DC.
  void ReadFrom(HDC DC);
  // The kerning of two 8-bit characters, 0 when not listed.
  std::int32_t GetKerning(std::uint8_t First, std::uint8_t Second) const;
  std::int32_t PairCount() const { return Size / 8; }
};

class TKerningManager : public TObject {
 public:
  ~TKerningManager() override;
  TList Tables;  // of TKerningPairs

  TKerningPairs* SelectKerningPairs(const TSharedFontKey& Key, std::int32_t Height, HDC DC);
  template <typename CharFormat>
  TKerningPairs* SelectKerningPairs(const CharFormat& F, std::int32_t Height, HDC DC) {
    return SelectKerningPairs(TSharedFontKey::Of(F), Height, DC);
  }
  // Empties the cache (after the installed fonts changed).
  void Clear();
};

extern TKerningPairs* CurrentKerningPairs;
TKerningManager* GetKerningManager();
