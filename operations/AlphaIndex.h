#pragma once
// The alphabetical index as paragraphs: index entries are sorted level by
// level, equal ones merged with their pages collected into lists and ranges,
// cross-references appended, and the result laid out as "Index 1".."Index 9"
// paragraphs, optionally with letter headings or run-in subentries. Entry
// texts reach the index literally: bold, italic and colour travel as runs
// beside the text, so a tab inside an entry is a space, never formatting.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/model/Field.h"
#include "document/model/TextPos.h"

// One index entry as the builder takes it: its XE instruction read, its
// pages located.
struct TIndexEntryInput {
  TXEOptions Options;
  std::int32_t Page = 0;  // page index of the entry
  TTextPos Start;
  // With a \r bookmark: whether it exists, and the pages of its start and end.
  bool BookmarkFound = false;
  std::int32_t BookmarkFirstPage = 0, BookmarkLastPage = 0;
};

struct TIndexRun {
  std::u16string Text;
  bool Bold = false;
  bool Italic = false;
  bool Red = false;  // text colour 0x0000C0
  bool operator==(const TIndexRun&) const = default;
};

constexpr std::int32_t StyleIndex1 = 10, StyleIndexHeading = 33, StyleNormal = 0;

struct TIndexParagraph {
  std::int32_t Style = StyleIndex1;  // built-in style id
  std::vector<TIndexRun> Runs;
  std::u16string PlainText() const;
};

// Compares two index texts level by level (a level ends at ":"): each level
// without regard to case, then with it; a text whose levels run out first
// sorts first.
int CompareIndexLevels(std::u16string_view A, std::u16string_view B);

// The paragraphs of an index. PageText formats a page index as the index
// shows it (section numbering and style). Deepest gets the deepest level
// used (0 for one level), for the styles and tab stops.
std::vector<TIndexParagraph> LayoutIndex(const std::vector<TIndexEntryInput>& Entries, const TIndexOptions& Options,
                                         const std::function<std::u16string(std::int32_t)>& PageText,
                                         std::int32_t* Deepest = nullptr);
