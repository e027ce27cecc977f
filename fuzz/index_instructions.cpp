// fuzz-deps: quillora_files quillora_document
// Reads arbitrary bytes as a UTF-16 field instruction and reads it as an
// index entry, an index, a hyperlink and a table of contents; then writes
// each reading again with its builder and reads that: the second reading
// must give the same options.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/model/Field.h"
#include "document/model/IndexInstructions.h"
#include "fuzz/FuzzSupport.h"

namespace {

[[noreturn]] void fail(const char* What, const std::u16string& Built) {
  std::string shown;
  for (char16_t c : Built) shown += c < 128 && c >= 32 ? static_cast<char>(c) : '?';
  std::fprintf(stderr, "%s does not read back: %s\n", What, shown.c_str());
  std::abort();
}

// A text that the reader gives back whole when quoted: the reader takes a
// quote after an escaped backslash for an escaped quote, and drops blanks
// around entry texts.
bool quotable(const std::u16string& Text) {
  if (Text.find(u"\\\"") != std::u16string::npos) return false;
  if (!Text.empty() && (Text.back() == u'\\' || Text.back() == u' ' || Text.front() == u' ')) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly([] {});
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

  TXEOptions entry;
  ParseXEInstruction(text, entry);
  if (quotable(entry.Text) && quotable(entry.SeeAlso)) {
    const TXEReference reference = !entry.SeeAlso.empty() ? xrCrossReference : xrCurrentPage;
    std::u16string built;
    BuildXEInstruction(entry, reference, built);
    TXEOptions again;
    ParseXEInstruction(built, again);
    if (again.Text != entry.Text || again.SeeAlso != entry.SeeAlso || again.Bold != entry.Bold ||
        again.Italic != entry.Italic)
      fail("XE", built);
  }
  (void)IsValidIndexEntryText(text);

  TIndexOptions index;
  ParseIndexInstruction(text, index);
  {
    std::u16string built;
    BuildIndexInstruction(index, true, built);
    TIndexOptions again;
    ParseIndexInstruction(built, again);
    const bool leaderShown = !index.RunIn && index.TabPageNumbers;
    if (again.ColumnCount != index.ColumnCount || again.RunIn != index.RunIn || again.Headings != index.Headings ||
        again.Language != index.Language || (!index.RunIn && again.TabPageNumbers != index.TabPageNumbers) ||
        (leaderShown && again.TabLeader != std::min<std::uint8_t>(index.TabLeader, 3)))
      fail("INDEX", built);
  }

  std::u16string target, bookmark, tip;
  ParseHyperlinkInstruction(text, target, bookmark, tip);

  TGenerateTOC_Options toc;
  ParseTocInstruction(text, toc);
  {
    std::u16string built;
    BuildTocInstruction(toc, built);
    TGenerateTOC_Options again;
    ParseTocInstruction(built, again);
    if (again.Levels != toc.Levels || again.PageNum != toc.PageNum) fail("TOC", built);
  }
  return 0;
}
