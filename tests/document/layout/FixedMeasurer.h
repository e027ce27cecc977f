#pragma once
// A measuring back end of fixed advances, so that expected breaks are exact
// numbers: every character is half an em wide unless the table says
// otherwise (in sixteenths of an em); ascent 3/4 em, descent 1/4 em.
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "document/layout/LayoutFonts.h"

class TFixedMeasurer : public TLayoutMeasurer {
 public:
  std::int32_t Units[256];
  std::map<std::pair<std::uint8_t, std::uint8_t>, std::int32_t> Pairs;  // sixteenths of an em
  std::vector<std::int32_t> Heights;  // every height selected, in order
  std::int32_t KerningSelections = 0;

  TFixedMeasurer() {
    for (auto& u : Units) u = 8;
    Units[' '] = 4;
    Units['-'] = 4;
    Units['i'] = 4;
    Units['W'] = 16;
  }
  const TMeasureFont& SelectFont(const TCharFormat&, std::int32_t Height) override {
    Heights.push_back(Height);
    Em = std::abs(Height);
    for (int c = 0; c < 256; ++c) W[c] = Em * Units[c] / 16;
    Font.Ascent = Em * 3 / 4;
    Font.Descent = Em - Font.Ascent;
    Font.Height = Em;
    Font.InternalLeading = 0;
    Font.Widths = W;
    Font.WideMeasure = false;
    return Font;
  }
  std::int32_t WideCharWidth(char16_t) override { return Em / 2; }
  // A character outside 16 bits is one em wide, so that a pair measured
  // half by half shows.
  std::int32_t WidePairWidth(char16_t, char16_t) override { return Em; }
  void SelectKerning(const TCharFormat&, std::int32_t) override { ++KerningSelections; }
  std::int32_t Kerning(std::uint8_t A, std::uint8_t B) override {
    auto it = Pairs.find({A, B});
    return it == Pairs.end() ? 0 : Em * it->second / 16;
  }

 private:
  std::int32_t Em = 0;
  std::int32_t W[256] = {};
  TMeasureFont Font;
};
