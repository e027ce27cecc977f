#pragma once
// Golden markup of the Control Board's hyper-box texts: a text is decoded
// into readable lines (links with their ids, keys and shown text, bold,
// grey, colours, glyphs, rules) and compared with a reviewed file in
// tests/ui/cboard/golden. QUILLORA_UPDATE_GOLDEN=1 writes the files anew
// (read them before committing).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace goldenmarkup {

// Links: [id:n|key]text[/]; passive links (headings): [=id]text[/=];
// toggles: * bold, ~ grey, >1 >2 indents, ^ centring; {rule}, {+}, {-},
// {blank}, [ ] and [x] check boxes; {colour:...}, {line:...}, {glyph:...},
// {swatch:...} for the codes with digits; a line end starts a new line.
inline std::string Decode(const std::string& T) {
  std::string out;
  auto digitsUpTo = [&](std::size_t& i, char Code) {
    const std::size_t end = T.find(Code, i + 1);
    const std::string digits = T.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    i = end == std::string::npos ? T.size() : end;
    return digits;
  };
  bool inPassive = false;
  for (std::size_t i = 0; i < T.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(T[i]);
    switch (c) {
      case 1:
        if (i + 1 < T.size() && T[i + 1] == 2) {
          const std::size_t close = T.find('\003', i + 2);
          out += "[" + T.substr(i + 2, close - i - 2);
          i = close;
          if (i + 1 < T.size() && T[i + 1] == 4) {
            const std::size_t end = T.find('\004', i + 2);
            out += "|" + T.substr(i + 2, end - i - 2);
            i = end;
          }
          out += "]";
        } else {
          out += "[/]";
        }
        break;
      case 5:
        if (!inPassive && i + 1 < T.size() && T[i + 1] == 2) {
          const std::size_t close = T.find('\003', i + 2);
          out += "[=" + T.substr(i + 2, close - i - 2) + "]";
          i = close;
          inPassive = true;
        } else {
          out += "[/=]";
          inPassive = false;
        }
        break;
      case 6: out += "{-}"; break;
      case 7: out += "{+}"; break;
      case 8: out += "[ ]"; break;
      case 9: out += "[x]"; break;
      case 11: out += "{blank}"; break;
      case 12: out += "*"; break;
      case 13: out += "\n"; break;
      case 14: out += "{colour:" + digitsUpTo(i, '\016') + "}"; break;
      case 15: out += "~"; break;
      case 16: out += "{line:" + digitsUpTo(i, '\020') + "}"; break;
      case 17: out += "{rule}"; break;
      case 18: out += "{glyph:" + digitsUpTo(i, '\022') + "}"; break;
      case 19: out += "{swatch:" + digitsUpTo(i, '\023') + "}"; break;
      case 20: out += ">1"; break;
      case 21: out += ">2"; break;
      case 22: out += "^"; break;
      case 160: out += "{nbsp}"; break;
      default:
        if (c < 32) {
          char code[8];
          std::snprintf(code, sizeof code, "{%02d}", c);
          out += code;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\n";
}

// Whether a text holds Part.
inline bool has(const std::string& T, const std::string& Part) { return T.find(Part) != std::string::npos; }

inline void Expect(const std::string& Text, const std::string& Name) {
  const std::string decoded = Decode(Text);
  std::ofstream(testsupport::TempDir("golden-markup") / Name, std::ios::binary) << decoded;
  const auto golden = testsupport::SourceDir() / "tests/ui/cboard/golden" / Name;
  if (std::getenv("QUILLORA_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << decoded;
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden markup " << golden;
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(decoded, expected) << "see " << (testsupport::TempDir("golden-markup") / Name);
}

}  // namespace goldenmarkup
