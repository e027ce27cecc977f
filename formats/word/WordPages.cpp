// The property pages of the Word 97 writer.
#include "formats/word/WordPages.h"

#include <algorithm>
#include <cstring>

void PutWordU16(std::string& S, std::size_t At, std::uint32_t V) {
  S[At] = static_cast<char>(V & 0xFF);
  S[At + 1] = static_cast<char>(V >> 8 & 0xFF);
}

void PutWordU32(std::string& S, std::size_t At, std::uint32_t V) {
  PutWordU16(S, At, V & 0xFFFF);
  PutWordU16(S, At + 2, V >> 16);
}

namespace {

// What a list occupies on the page.
std::size_t storedSize(bool Paragraph, std::size_t Props) {
  return Paragraph ? 2 + 2 * ((Props + 1) / 2) : 1 + Props;
}

}  // namespace

TWordPageBuilder::TWordPageBuilder(bool Paragraph) : paragraph(Paragraph) {}

void TWordPageBuilder::startPage(std::uint32_t Fc) {
  page.fill(0);
  open = true;
  firstFc = Fc;
  runs.clear();
  placed.clear();
  freeEnd = paragraph ? 510 : 511;
  freeBytes = freeEnd;
}

std::uint32_t TWordPageBuilder::placeOf(std::size_t Size) const {
  std::int32_t at = freeEnd - static_cast<std::int32_t>(Size);
  if (at & 1) --at;
  return static_cast<std::uint32_t>(at);
}

void TWordPageBuilder::AddRun(std::uint32_t Start, std::uint32_t End, std::string_view Props) {
  if (!open) startPage(Start);
  const std::int32_t entry = paragraph ? 17 : 5;  // one fc and the offset byte or BX
  // A paragraph list always has its style number; an empty character list
  // takes no room.
  const bool empty = !paragraph && Props.empty();
  auto shared = [&]() -> const std::pair<std::string, std::uint8_t>* {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
      if (it->first == Props) return &*it;
    return nullptr;
  };
  const auto* same = empty ? nullptr : shared();
  std::int32_t room = 0;
  if (!empty && !same) room = freeEnd - static_cast<std::int32_t>(placeOf(storedSize(paragraph, Props.size())));
  const std::int32_t first = runs.empty() ? 4 : 0;  // the first run also stores its start
  // The page is full: finish it and start the run on a new one (a list
  // shared on the old page is stored again on the new).
  if (!runs.empty() && freeBytes < entry + room) {
    Finish();
    startPage(Start);
    AddRun(Start, End, Props);
    return;
  }
  std::uint8_t offset = 0;
  if (same) {
    offset = same->second;
  } else if (!empty) {
    const std::uint32_t at = placeOf(storedSize(paragraph, Props.size()));
    if (paragraph) {
      page[at] = 0;
      page[at + 1] = static_cast<std::uint8_t>((Props.size() + 1) / 2);
      std::memcpy(page.data() + at + 2, Props.data(), Props.size());
    } else {
      page[at] = static_cast<std::uint8_t>(Props.size());
      std::memcpy(page.data() + at + 1, Props.data(), Props.size());
    }
    freeEnd = static_cast<std::int32_t>(at);
    offset = static_cast<std::uint8_t>(at / 2);
    placed.emplace_back(std::string(Props), offset);
  }
  freeBytes -= entry + first + room;
  runs.push_back({End, offset});
}

void TWordPageBuilder::Finish() {
  if (!open) return;
  open = false;
  if (runs.empty()) return;
  const std::size_t n = runs.size();
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) page[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  put32(0, firstFc);
  for (std::size_t i = 0; i < n; ++i) put32(4 * (i + 1), runs[i].End);
  const std::size_t table = 4 * (n + 1);
  for (std::size_t i = 0; i < n; ++i) page[table + (paragraph ? 13 : 1) * i] = runs[i].Offset;
  page[511] = static_cast<std::uint8_t>(n);
  pages.push_back({page, firstFc, runs.back().End});
}
