/*
 * Caches the ANSI kerning pairs that GDI reports for a font at one height, so that later lookups
 * need no device context. TKerningManager searches its list for a table, reads a new one when none
 * fits, and leaves the chosen table in CurrentKerningPairs, ready for GetKerning. Call
 * SelectKerningPairs with the font already selected into the DC, because a new table is read from
 * whatever the DC holds.
 */
#include "core/text/Kerning.h"

#include <cstring>
#include <vector>

TKerningPairs* CurrentKerningPairs = nullptr;

void TKerningPairs::ReadFrom(HDC DC) {
  // Resetting first means that a font without pairs, or a failed call, leaves an empty table in
  // which every lookup gives 0.
  for (auto& r : Index) r = TRun{};
  SetSize(0);
  const DWORD count = GetKerningPairsA(DC, 0, nullptr);
  if (count == 0 || count > (1u << 20)) return;
  std::vector<KERNINGPAIR> pairs(count);
  const DWORD got = GetKerningPairsA(DC, count, pairs.data());
  SetSize(static_cast<std::int32_t>(got * 8));
  for (DWORD i = 0; i < got; ++i) {
    std::uint8_t* rec = Data + 8 * i;
    std::memcpy(rec, &pairs[i].wFirst, 2);
    std::memcpy(rec + 2, &pairs[i].wSecond, 2);
    std::int32_t amount = pairs[i].iKernAmount;
    std::memcpy(rec + 4, &amount, 4);
    if (pairs[i].wFirst < 256 && pairs[i].wSecond < 256) {
      TRun& run = Index[pairs[i].wFirst];
      if (run.First < 0) run.First = static_cast<std::int32_t>(i);
      ++run.Count;
    }
  }
}

std::int32_t TKerningPairs::GetKerning(std::uint8_t First, std::uint8_t Second) const {
  const TRun& run = Index[First];
  if (run.Count == 0 || run.First < 0) return 0;
  // Relies on one first character's records standing together with ascending second characters:
  // going backwards, a smaller second character proves the pair absent.
  for (std::int32_t i = run.First + run.Count - 1; i >= run.First; --i) {
    std::uint16_t second;
    std::memcpy(&second, Data + 8 * i + 2, 2);
    if (second < Second) return 0;
    if (second == Second) {
      std::int32_t amount;
      std::memcpy(&amount, Data + 8 * i + 4, 4);
      return amount;
    }
  }
  return 0;
}

TKerningManager::~TKerningManager() { Clear(); }

void TKerningManager::Clear() {
  Tables.FreeEachItem();
  // The tables are freed, so the shortcut pointer into them must go too.
  CurrentKerningPairs = nullptr;
}

TKerningPairs* TKerningManager::SelectKerningPairs(const TSharedFontKey& Key, std::int32_t Height, HDC DC) {
  if (CurrentKerningPairs && CurrentKerningPairs->Key.SameFont(Key, Height)) return CurrentKerningPairs;
  for (std::int32_t i = Tables.Count - 1; i >= 0; --i) {
    auto* t = Tables.Get<TKerningPairs>(i);
    if (t->Key.SameFont(Key, Height)) {
      CurrentKerningPairs = t;
      return t;
    }
  }
  auto* t = new TKerningPairs();
  t->Key = Key;
  t->Key.Size = Height;
  t->ReadFrom(DC);
  Tables.Add(t);
  CurrentKerningPairs = t;
  return t;
}

TKerningManager* GetKerningManager() {
  static TKerningManager* manager = new TKerningManager();
  return manager;
}
