#pragma once
// List numbering: the numbers of every list paragraph and the label
// paragraphs that show them. A list paragraph owns a hidden label paragraph
// (number or bullet with its format and follow character) laid out on one
// line, which the line layout draws before the paragraph's first line.
// RenumberLists rebuilds every label of a document; it runs after an
// operation that marked the numbering stale and after a load.
#include <cstdint>
#include <string>

class TDoc;
class TPar;
class TAutoList;
class TStringList;

// Number in a list number style: 0 decimal, 1/2 Roman, 3/4 letters (the
// letter repeated (N - 1) div 26 + 1 times), 5 ordinal, 6 cardinal words,
// 7 ordinal words, 22 decimal with a leading zero below 10; bullets, none and
// unknown styles give nothing. Par's language at its end decides the words.
// A text that would pass 64 characters is written in decimal.
void ListNumberToText(const TDoc& Doc, const TPar* Par, std::int64_t Number, std::u16string& Text,
                      std::int32_t Style);

// Recomputes every list number and rebuilds the label paragraphs whose
// content, indents, tab settings or alignment changed (nothing else is laid
// out again); clears the stale-numbering flag.
void RenumberLists(TDoc& Doc);

// The label text of one level for the list dialogs: every placeholder shows
// its level's start number. With Parts, each number that replaced a
// placeholder is added with the placeholder's level as its object.
void BuildLevelPreviewText(TDoc& Doc, const TAutoList& List, std::int32_t Level, std::u16string& Text,
                           TStringList* Parts);

// What the numbering tells the side pane, filled by it: after a run that
// gave a paragraph a new label or took one away, its list page is out of date
// for Doc (nil: nobody listens).
struct TListNumberingHooks {
  void (*ListPageStale)(TDoc& Doc) = nullptr;
};
TListNumberingHooks& ListNumberingHooks();

// How many label paragraphs were laid out since the program started.
std::int64_t ListLabelLayoutCount();

// Installs RenumberLists as the document services' renumbering.
void InstallListNumbering();
