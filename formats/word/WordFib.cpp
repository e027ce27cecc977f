// Where the file information block keeps its fields in each layout.
#include "formats/word/WordFib.h"

#include <cstring>

namespace {

struct TPlace {
  std::uint16_t Old;  // Word 6/95 offset, 0 when that layout has no such field
  std::uint16_t New;  // Word 97 offset
};

constexpr TPlace storyPlaces[WordStoryCount] = {
    {0x34, 0x4C}, {0x38, 0x50}, {0x3C, 0x54}, {0x44, 0x5C}, {0x48, 0x60}, {0x4C, 0x64}, {0x50, 0x68}};

// In the order of TWordTable; each lcb follows its fc.
constexpr TPlace tablePlaces[WordTableCount] = {
    {0x60, 0xA2},   {0x68, 0xAA},   {0x70, 0xB2},   {0x88, 0xCA},   {0xB0, 0xF2},   {0xB8, 0xFA},
    {0xC0, 0x102},  {0xD0, 0x112},  {0xD8, 0x11A},  {0xE0, 0x122},  {0xE8, 0x12A},  {0x100, 0x142},
    {0x108, 0x14A}, {0x110, 0x152}, {0x150, 0x192}, {0x158, 0x19A}, {0x160, 0x1A2}, {0x1D2, 0x20A},
    {0x1DA, 0x212}, {0x1E2, 0x21A}, {0x222, 0x25A}, {0x22A, 0x262}, {0x232, 0x26A}, {0x23A, 0x272},
    {0, 0x1DA},     {0, 0x1E2},     {0, 0x22A},     {0, 0x2E2},     {0, 0x2EA}};

}  // namespace

std::int64_t TWordFib::StoryStart(int Story) const {
  // Character positions run main, footnotes, headers, annotations, endnotes,
  // text boxes, header text boxes (the macro story is not counted).
  std::int64_t at = 0;
  for (int s = 0; s < Story; ++s) at += Ccp[s] > 0 ? Ccp[s] : 0;
  return at;
}

bool ParseWordFib(std::string_view Head, TWordFib& Fib) {
  unsigned char b[WordFibSize] = {};
  std::memcpy(b, Head.data(), Head.size() < WordFibSize ? Head.size() : WordFibSize);
  auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); };
  auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16; };
  Fib = TWordFib{};
  Fib.Ident = u16(0);
  if (Fib.Ident != WordIdent97 && Fib.Ident != WordIdent95) return false;
  Fib.Word97 = Fib.Ident == WordIdent97;
  Fib.NFib = u16(2);
  Fib.Lid = u16(6);
  Fib.Flags = u16(0x0A);
  if (!Fib.Word97) Fib.FcMin = u32(0x18);
  for (int s = 0; s < WordStoryCount; ++s) {
    const std::uint16_t at = Fib.Word97 ? storyPlaces[s].New : storyPlaces[s].Old;
    Fib.Ccp[s] = static_cast<std::int32_t>(u32(at));
  }
  for (int t = 0; t < WordTableCount; ++t) {
    const std::uint16_t at = Fib.Word97 ? tablePlaces[t].New : tablePlaces[t].Old;
    if (at == 0) continue;
    Fib.Fc[t] = u32(at);
    Fib.Lcb[t] = static_cast<std::int32_t>(u32(at + 4));
  }
  return true;
}
