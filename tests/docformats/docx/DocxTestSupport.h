#pragma once
// Helpers of the DOCX reader tests: packages built in memory from their
// parts, loads through the load driver, and the text of a loaded document.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TDoc;

namespace docxtest {

using TParts = std::vector<std::pair<std::string, std::string>>;

// A zip archive of the entries (names as given, "../" included); deflated
// entries when Deflate is set.
std::string MakeZip(const TParts& Entries, bool Deflate = false);
// The namespace declarations of a main part.
extern const char* const Namespaces;
// A package of a document whose body is Body, with the extra parts, the
// relationships of the main part (the inside of its "Relationships") and the
// extra overrides of its content types.
std::string MakeDocx(const std::string& Body, const TParts& Extra = {}, const std::string& Rels = {},
                     const std::string& Overrides = {});
// Loads the bytes as a DOCX document from memory; false when the load failed.
bool LoadDocxBytes(TDoc& Doc, const std::string& Bytes);
// The text of the paragraphs of a story (0 main, 1 footnotes, 2 endnotes,
// 3 headers and footers), one line a paragraph: tabs and cell ends as tabs,
// line breaks as "|", page breaks as "^", note marks as "#", pictures as
// "@", UTF-8.
std::string StoryText(TDoc& Doc, std::int32_t Story = 0);

}  // namespace docxtest
