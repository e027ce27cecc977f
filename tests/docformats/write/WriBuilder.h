#pragma once
// Builds Windows Write files in the tests from the file layout: the header
// page, the text, the character-property pages, the paragraph-property pages
// and the font table.
#include <cstdint>
#include <string>
#include <vector>

namespace writest {

// One property run: the text byte (counted from the start of the text) after
// its end, and its property bytes (none: the default properties).
struct TWriRun {
  std::uint32_t End = 0;
  std::vector<std::uint8_t> Record;
  bool Default() const { return Record.empty(); }
};

struct TWriBuilder {
  std::string Text;
  std::vector<TWriRun> CharRuns;  // empty: one default run over the text
  std::vector<TWriRun> ParRuns;   // empty: one default run over the text
  std::vector<std::string> Fonts;
  bool WithFontTable = true;
  // The header leaves the page count at 0, as plain Write 3.x files do.
  bool PageCountZero = false;
  int RunsPerPage = 20;

  static void put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  }
  static void put32(std::string& s, std::size_t at, std::uint32_t v) {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
  }
  static void pad(std::string& s) {
    while (s.size() % 128) s += '\0';
  }

  // Property pages of runs: FODs from byte 4 up, the records from byte 126
  // down; a run that does not fit starts the next page.
  void propertyPages(std::string& out, std::vector<TWriRun> runs) const {
    if (runs.empty()) runs.push_back({static_cast<std::uint32_t>(Text.size()), {}});
    std::size_t k = 0;
    while (k < runs.size()) {
      std::string page(128, '\0');
      put32(page, 0, 128 + (k == 0 ? 0 : runs[k - 1].End));
      std::size_t n = 0, low = 127;
      while (k < runs.size() && n < static_cast<std::size_t>(RunsPerPage)) {
        const TWriRun& r = runs[k];
        const std::size_t need = r.Default() ? 0 : 1 + r.Record.size();
        if (need > low || 4 + 6 * (n + 1) > low - need) break;
        put32(page, 4 + 6 * n, 128 + r.End);
        if (r.Default()) {
          put16(page, 8 + 6 * n, 0xFFFF);
        } else {
          low -= need;
          put16(page, 8 + 6 * n, static_cast<std::uint32_t>(low - 4));
          page[low] = static_cast<char>(r.Record.size());
          for (std::size_t i = 0; i < r.Record.size(); ++i) page[low + 1 + i] = static_cast<char>(r.Record[i]);
        }
        ++n;
        ++k;
      }
      page[127] = static_cast<char>(n);
      out += page;
    }
  }

  std::string Build() const {
    std::string out(128, '\0');
    put16(out, 0, 0xBE31);
    put16(out, 4, 0xAB00);
    put32(out, 14, static_cast<std::uint32_t>(128 + Text.size()));
    out += Text;
    pad(out);
    propertyPages(out, CharRuns);
    put16(out, 18, static_cast<std::uint32_t>(out.size() / 128));
    propertyPages(out, ParRuns);
    const std::size_t fontPage = out.size() / 128;
    if (WithFontTable) {
      std::string table(2, '\0');
      put16(table, 0, static_cast<std::uint32_t>(Fonts.size()));
      for (const std::string& f : Fonts) {
        // Entries do not cross a page: 0xFFFF sends the reader to the next one.
        const std::size_t need = 2 + 1 + f.size() + 1 + 2;
        if ((out.size() + table.size()) % 128 + need > 128) {
          table += "\xFF\xFF";
          while ((out.size() + table.size()) % 128) table += '\0';
        }
        std::string e(2, '\0');
        put16(e, 0, static_cast<std::uint32_t>(1 + f.size() + 1));
        e += '\x02';
        e += f;
        e += '\0';
        table += e;
      }
      table += std::string(2, '\0');
      out += table;
      pad(out);
    }
    put16(out, 28, static_cast<std::uint32_t>(fontPage));
    put16(out, 96, PageCountZero ? 0u : static_cast<std::uint32_t>(WithFontTable ? out.size() / 128 : fontPage));
    return out;
  }
};

// Paragraph property bytes: justification, indents, line spacing, tab stops.
inline std::vector<std::uint8_t> ParRecord(int Justification, int Right, int Left, int First, int Spacing,
                                           const std::vector<std::pair<int, int>>& Tabs = {},
                                           std::uint8_t HeadByte = 0) {
  std::vector<std::uint8_t> r(Tabs.empty() ? 22 : 22 + 4 * Tabs.size(), 0);
  r[0] = 61;
  r[1] = static_cast<std::uint8_t>(Justification);
  r[2] = 30;
  auto put = [&](std::size_t at, int v) {
    r[at] = static_cast<std::uint8_t>(v & 0xFF);
    r[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  put(4, Right);
  put(6, Left);
  put(8, First);
  put(10, Spacing);
  r[16] = HeadByte;
  for (std::size_t i = 0; i < Tabs.size(); ++i) {
    put(22 + 4 * i, Tabs[i].first);
    r[22 + 4 * i + 2] = static_cast<std::uint8_t>(Tabs[i].second);
  }
  return r;
}

// Character property bytes.
inline std::vector<std::uint8_t> CharRecord(bool Bold, bool Italic, int FontCode, int HalfPoints, bool Underline,
                                            int Raise) {
  return {1,
          static_cast<std::uint8_t>((Bold ? 1 : 0) | (Italic ? 2 : 0) | ((FontCode & 63) << 2)),
          static_cast<std::uint8_t>(HalfPoints),
          static_cast<std::uint8_t>(Underline ? 1 : 0),
          static_cast<std::uint8_t>((FontCode >> 6) & 7),
          static_cast<std::uint8_t>(static_cast<std::int8_t>(Raise))};
}

// A metafile picture paragraph's bytes: the 40-byte header and the data.
inline std::string MetafilePicture(int MapMode, int Width, int Height, int ScaleX, int ScaleY,
                                   const std::string& Bits) {
  std::string p(40, '\0');
  TWriBuilder::put16(p, 0, static_cast<std::uint32_t>(MapMode));
  TWriBuilder::put16(p, 2, 2000);
  TWriBuilder::put16(p, 4, 1000);
  TWriBuilder::put16(p, 10, static_cast<std::uint32_t>(Width));
  TWriBuilder::put16(p, 12, static_cast<std::uint32_t>(Height));
  TWriBuilder::put32(p, 32, static_cast<std::uint32_t>(Bits.size()));
  TWriBuilder::put16(p, 36, static_cast<std::uint32_t>(ScaleX));
  TWriBuilder::put16(p, 38, static_cast<std::uint32_t>(ScaleY));
  return p + Bits;
}

}  // namespace writest
