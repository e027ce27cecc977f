#pragma once
// The 50 MB text-heavy RTF file of the load and save benchmarks, written once
// a run into the run's folder (RunFolder.h): paragraphs of about 600
// characters of words, with bold and italic groups, accented letters as hex
// escapes, a Unicode character now and then, a style, a font change and a tab
// stop, as a word processor writes them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/RunFolder.h"

inline const std::string& RtfBenchFile() {
  constexpr std::int64_t fileSize = 50 * 1000 * 1000;
  static const std::string name = [] {
    const std::filesystem::path p = bench::RunTempPath("quillora-bench-50mb.rtf");
    std::ofstream out(p, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fcharset0 "
           "Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}"
           "{\\s1\\sbasedon0\\snext0\\b\\fs32 Heading 1;}}\\paperw12240\\paperh15840\\margl1440\\margr1440\n";
    static const char* const words[] = {"the", "document", "reader", "quick", "brown", "fox", "jumps", "over",
                                        "lazy", "dog", "paragraph", "text", "format", "with", "and", "of",
                                        "caf\\'e9", "na\\'efve", "r\\'e9sum\\'e9", "word", "processor", "writes"};
    std::mt19937 rng(7);
    std::int64_t written = 0;
    std::string par;
    for (int n = 0; written < fileSize; ++n) {
      par.clear();
      if (n % 50 == 0) {
        par += "\\pard\\s1\\sb240\\sa120 Chapter " + std::to_string(n / 50) + "\\par\n";
      }
      par += "\\pard\\s0\\fi360\\sa120\\tx2880 ";
      int chars = 0;
      while (chars < 600) {
        const char* w = words[rng() % (sizeof words / sizeof *words)];
        const unsigned roll = rng() % 100;
        if (roll < 3)
          par += "{\\b ", par += w, par += "}";
        else if (roll < 6)
          par += "{\\i ", par += w, par += "}";
        else if (roll < 7)
          par += "\\u8364?";
        else if (roll < 8)
          par += "{\\f1\\cf2 ", par += w, par += "}";
        else
          par += w;
        par += ' ';
        chars += 7;
        if (chars % 140 < 7) par += "\n";
      }
      par += "\\par\n";
      out << par;
      written += static_cast<std::int64_t>(par.size());
    }
    out << "}";
    return p.string();
  }();
  return name;
}
