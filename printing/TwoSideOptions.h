#pragma once
// The two-sided printing options of a printer (three bytes) and the list that
// keeps them per printer name between runs.
#include <cstdint>
#include <string>
#include <vector>

struct TTwoSideOptions {
  std::uint8_t Duplex = 0;     // 1: the printer prints both sides itself
  std::uint8_t Binding = 0;    // 0 book, 1 tablet (calendar style)
  std::uint8_t TrayFlags = 0;  // bit 0 prints on the upper side, bit 1 output printed side up
  bool operator==(const TTwoSideOptions&) const = default;
};

// Three characters, each byte added to '0' ("013": Duplex 0, Binding 1, TrayFlags 3).
std::string EncodeTwoSideOptions(const TTwoSideOptions& Options);
// A text shorter than three characters reads as "000".
TTwoSideOptions DecodeTwoSideOptions(const std::string& Text);

// Printer names each followed by its options text, the most recently edited
// printer first; stored as one value with the lines joined by "||".
class TDuplexInfo {
 public:
  void Load(const std::string& Stored);
  std::string Save() const;
  // The printer's options text; false when the printer is not listed.
  bool Find(const std::string& Printer, std::string& Text) const;
  // Puts the printer with its options at the top (once).
  void Set(const std::string& Printer, const TTwoSideOptions& Options);
  const std::vector<std::string>& Lines() const { return L; }

 private:
  std::vector<std::string> L;
};
