// fuzz-deps: quillora_panels
// Compiles arbitrary text as a Find or Replace pattern of the find window.
// The first byte picks the box and the options, the rest is UTF-16 text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/panels/find/Pattern.h"

namespace {

// Every element the compiler made is of a known kind and its counts are sane.
void Check(const TToken& token, int depth) {
  if (depth > 1) std::abort();  // groups are one level deep
  for (const auto& e : token.Elements) {
    if (e->Kind > tkParStart) std::abort();
    if (e->Min < 0 || e->Max < e->Min) std::abort();
    if (e->Ranges.size() != e->RangeSpecial.size()) std::abort();
    if (e->Kind == tkSequence) Check(*e, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  std::u16string text;
  for (std::size_t i = 1; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  const bool wildcards = options & 1;
  const bool replace = options & 2;
  FindWindowState.FindTextFlags = static_cast<std::uint8_t>((options & 4 ? ftfExactMatch : 0) |
                                                             (options & 8 ? ftfWholeWords : 0) |
                                                             (wildcards ? ftfWildcards : 0));
  FindWindowState.FindFormats[0].Clear();
  if (options & 16) FindWindowState.FindFormats[0].CharFormat.Bold = 1;
  std::int32_t pos = 1;
  TToken& target = replace ? *ReplacePattern : *FindPattern;
  const bool ok = CompilePattern(target, text, pos, 0, replace, wildcards);
  if (ok) {
    Check(target, 0);
    if (replace) MarkWantedCaptures(*FindPattern, *ReplacePattern);
  } else {
    const std::string message = InvalidPatternMessage(replace);
    if (message.empty()) std::abort();
  }
  return 0;
}
