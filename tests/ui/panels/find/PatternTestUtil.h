/*
 * Compiles pattern texts under chosen options and turns the resulting tree into a short string
 * that a test can compare. The compile helpers work on the global patterns and copy the global
 * error text; Describe then walks a tree and uses CodeText for single codes. A Find pattern is
 * therefore compiled, checked for success and only then described.
 */
#pragma once
// Helpers of the pattern tests: compiling with given window options, and a
// compact text form of a compiled tree.
#include <string>

#include "platform/nls/CodePages.h"
#include "ui/panels/find/Pattern.h"

namespace patterntest {

struct TCompileResult {
  bool Ok = false;
  std::string Error;
};

inline TCompileResult CompileFind(std::u16string_view text, bool wildcards, std::uint8_t flags = 0) {
  // The flags are replaced as a whole, so none carries over from an earlier compile.
  FindWindowState.FindTextFlags = static_cast<std::uint8_t>(flags | (wildcards ? ftfWildcards : 0));
  std::int32_t pos = 1;
  TCompileResult r;
  r.Ok = CompilePattern(*FindPattern, text, pos, 0, false, wildcards);
  r.Error = PatternError;
  return r;
}

inline TCompileResult CompileReplace(std::u16string_view text, bool wildcards) {
  std::int32_t pos = 1;
  TCompileResult r;
  r.Ok = CompilePattern(*ReplacePattern, text, pos, 0, true, wildcards);
  r.Error = PatternError;
  return r;
}

// A typed "a" gives a, a typed tab #9 and "^0065" gives ^65, so a test can tell how a character
// was entered.
inline std::string CodeText(std::uint16_t code, bool special) {
  if (!special && code == PatternCode::AnyChar) return "?";
  if (!special && code > 32 && code < 127) return std::string(1, static_cast<char>(code));
  if (!special && code >= 127) return WideToUtf8(std::u16string(1, static_cast<char16_t>(code)));
  return (special ? "^" : "#") + std::to_string(code);
}

inline std::string Describe(const TToken& token) {
  std::string out;
  for (const auto& e : token.Elements) {
    if (!out.empty()) out += ' ';
    switch (e->Kind) {
      case tkSequence: out += "(" + Describe(*e) + ")"; break;
      case tkChar: out += CodeText(e->Code, e->Special); break;
      case tkSet:
      case tkNotSet: {
        out += e->Kind == tkSet ? "[" : "[!";
        for (std::size_t k = 0; k < e->Ranges.size(); ++k) {
          if (k) out += ',';
          out += CodeText(e->RangeLow(k), e->RangeSpecial[k]);
          if (e->RangeHigh(k) != e->RangeLow(k)) out += "-" + CodeText(e->RangeHigh(k), e->RangeSpecial[k]);
        }
        out += "]";
        break;
      }
      case tkBackRef: out += e->GroupIndex < 0 ? std::string("\\&") : "\\" + std::to_string(e->GroupIndex + 1); break;
      case tkWordStart: out += "<"; break;
      case tkWordEnd: out += ">"; break;
      case tkParStart: out += "<<"; break;
    }
    // Exactly once is the default and is not printed: "a{2}" gives a{2,2,g}, plain "a" just a.
    if (e->Min != 1 || e->Max != 1) {
      out += "{" + std::to_string(e->Min) + "," + (e->Max == TokenUnbounded ? std::string("*") : std::to_string(e->Max)) +
             (e->Greedy ? ",g}" : ",l}");
    }
  }
  return out;
}

}  // namespace patterntest
