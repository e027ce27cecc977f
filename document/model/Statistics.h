#pragma once
// Document statistics: pages, words, sentences, characters, paragraphs,
// lines, notes, tables and pictures of the selection or of the document.
#include <cstdint>
#include <string>

class TDoc;

struct TDocStatistics {
  std::int32_t PageCount = 0;
  std::int32_t WordCount = 0;
  std::int32_t SentenceCount = 0;
  std::int32_t CharsNoSpaces = 0;
  std::int32_t CharsWithSpaces = 0;
  std::int32_t ParagraphCount = 0;
  std::int32_t LineCount = 0;
  std::int32_t FootnoteCount = 0;
  std::int32_t EndnoteCount = 0;
  std::int32_t PictureCount = 0;
  std::int32_t TableCount = 0;
  std::int32_t LoadedFileSize = 0;
  std::int32_t DocFormat = 0;
};

// What the statistics ask of the main window (progress in the status bar).
struct TStatisticsServices {
  void (*BeginProgress)(const std::string& Text, std::int32_t Max) = nullptr;
  void (*Progress)(std::int32_t Position) = nullptr;
  void (*EndProgress)() = nullptr;
};
TStatisticsServices& StatisticsServices();

// Counts the selection, or without one the main text, footnotes and endnotes.
// Lines come from the paragraphs' laid-out lines (one per paragraph part while
// a paragraph has none); pages from the pages of layout (0 while the document
// has none).
void ComputeStatistics(TDoc& Doc, bool ShowProgress, TDocStatistics& Stats);
// A count with its thousands separated by spaces ("1 234 567").
std::string FormatCountWithSpaces(std::int64_t N);
// The counts part of the statistics message ("Words: ...\r...Pictures: %d").
std::string FormatStatisticsCounts(const TDocStatistics& Stats, bool PrintLayout);
