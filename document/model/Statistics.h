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
  // The file of the clipboard history document.
  std::string (*ClipboardHistoryFileName)() = nullptr;
};
TStatisticsServices& StatisticsServices();

// Counts the selection, or without one the main text, footnotes and endnotes.
// Unless only words are counted, the document is paginated first: pages and
// lines are those of layout.
void ComputeStatistics(TDoc& Doc, bool ShowProgress, TDocStatistics& Stats);
// A count with its thousands separated by spaces ("1 234 567").
std::string FormatCountWithSpaces(std::int64_t N);
// The counts part of the statistics message ("Words: ...\r...Pictures: %d").
std::string FormatStatisticsCounts(const TDocStatistics& Stats, bool PrintLayout);
// The whole statistics message (selected fragments, pages, counts, file
// size, format, dates and names) and its caption.
std::string FormatStatisticsMessage(TDoc& Doc, const TDocStatistics& Stats, std::string& Caption);
// Computes the statistics with progress and shows them in a message box.
constexpr int StatisticsSoundEvent = 2160;
void ShowStatistics(TDoc& Doc);
