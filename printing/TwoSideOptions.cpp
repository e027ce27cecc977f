// The per-printer two-sided options and their text form.
#include "printing/TwoSideOptions.h"

#include <algorithm>

// Turns two-sided options into a short text and back, and keeps those texts in a flat list where a
// printer's name stands at an even index and its text right after it. Find and Set step by two, so
// an options text is not taken for a name.
std::string EncodeTwoSideOptions(const TTwoSideOptions& Options) {
  std::string s;
  for (std::uint8_t b : {Options.Duplex, Options.Binding, Options.TrayFlags}) s += static_cast<char>('0' + b);
  return s;
}

TTwoSideOptions DecodeTwoSideOptions(const std::string& Text) {
  if (Text.size() < 3) return {};
  auto byte = [&](int I) { return static_cast<std::uint8_t>(static_cast<unsigned char>(Text[I]) - '0'); };
  return {byte(0), byte(1), byte(2)};
}

void TDuplexInfo::Load(const std::string& Stored) {
  L.clear();
  if (Stored.empty()) return;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = Stored.find("||", start);
    L.push_back(Stored.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
}

std::string TDuplexInfo::Save() const {
  std::string s;
  for (std::size_t i = 0; i < L.size(); ++i) s += (i ? "||" : "") + L[i];
  return s;
}

bool TDuplexInfo::Find(const std::string& Printer, std::string& Text) const {
  for (std::size_t i = 0; i < L.size(); i += 2)
    if (L[i] == Printer) {
      // A name at the very end without a text yields an empty one, which decodes to zeros.
      Text = i + 1 < L.size() ? L[i + 1] : std::string();
      return true;
    }
  return false;
}

void TDuplexInfo::Set(const std::string& Printer, const TTwoSideOptions& Options) {
  for (std::size_t i = 0; i < L.size(); i += 2)
    if (L[i] == Printer) {
      // The min keeps the erase inside the list when the name is its last entry.
      L.erase(L.begin() + static_cast<std::ptrdiff_t>(i), L.begin() + static_cast<std::ptrdiff_t>(std::min(i + 2, L.size())));
      break;
    }
  L.insert(L.begin(), {Printer, EncodeTwoSideOptions(Options)});
}
