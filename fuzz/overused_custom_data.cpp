// fuzz-deps: quillora_proofing
// Reads arbitrary bytes as the stored overused-words custom data (inflated
// "LangCustomData"): the complete records read must be written back as the
// bytes they came from, and the user groups they give must index cleanly
// (every indexed form names a line that holds it).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "proofing/OverusedWords.h"

namespace {

bool holdsForm(const std::string& Line, const std::string& Form) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = Line.find(',', start);
    if (Line.compare(start, comma == std::string::npos ? std::string::npos : comma - start, Form) == 0) return true;
    if (comma == std::string::npos) return false;
    start = comma + 1;
  }
}

void checkIndex(const TStringList& Index, const TStringList& Lines) {
  for (std::int32_t i = 0; i < Index.Count; ++i) {
    const auto line = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Index.GetObject(i)));
    if (line < 0 || line >= Lines.Count || !holdsForm(Lines.Ref(line), Index.Ref(i))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::vector<TLangCustomRecord> records = ReadLangCustomRecords(bytes);
  std::vector<std::uint8_t> again;
  for (const TLangCustomRecord& r : records) WriteLangCustomRecord(again, r);
  if (again.size() > bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
  for (const TLangCustomRecord& r : records) {
    TOverusedWords_LangData lang(r.Lang & 0x3FF);
    ApplyLangCustomRecord(lang, r);
    lang.IndexUserGroups();
    checkIndex(lang.CustomInflectedIndex, lang.CustomInflected);
    checkIndex(lang.CustomHomophoneIndex, lang.CustomHomophones);
    if (lang.IgnoredPairs.Count) lang.IsIgnoredPair(lang.IgnoredPairs.Ref(0), "x");
  }
  return 0;
}
