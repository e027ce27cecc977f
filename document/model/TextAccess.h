#pragma once
// Reading a document's text and finding the boundaries of words, web
// addresses, file names and sentences. Boundaries are found in a paragraph's
// character text (one byte per character position); text that leaves the
// document is built from the content stream as UTF-16. Nothing here changes
// the document or raises an error.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/text/CharClasses.h"
#include "document/model/TextPos.h"

class TDoc;

// Flags of GetRangeText.
constexpr std::uint8_t rtSingleLine = 1;
constexpr std::uint8_t rtSearchNotation = 2;
constexpr std::uint8_t rtKeepNbsp = 4;
constexpr std::uint8_t rtPlaceholders = 8;

// What text access asks of the options and AutoCorrect.
struct TTextAccessServices {
  // "Treat Internet addresses as words" (edit options bit 8). Unset: off.
  bool (*LinkRecognition)() = nullptr;
  // The extension (without its dot) is in the list of supported file extensions.
  bool (*IsSupportedFileExtension)(const std::string& Ext) = nullptr;
  // The word with its trailing punctuation is a sentence-capitalisation
  // exception of the AutoCorrect options of the language.
  bool (*IsCapSentException)(const std::string& Word, std::int32_t Language) = nullptr;
};
TTextAccessServices& TextAccessServices();
// Whoever changes what the services above answer (the link option, the
// capitalisation exceptions) calls WordRulesChanged, so that word and
// sentence counts kept for unchanged paragraphs are made again.
void WordRulesChanged();
std::uint32_t WordRulesGeneration();

// While a hold lives, the word and sentence lookups in paragraph Par read
// its symbol characters from the hold instead of collecting them again at
// every call, so that a pass over all the words of a long paragraph stays
// linear. The paragraph must not change meanwhile. Holds nest.
class TParScanHold {
 public:
  TParScanHold(TDoc& Doc, std::int32_t Par);
  ~TParScanHold();
  TParScanHold(const TParScanHold&) = delete;
  TParScanHold& operator=(const TParScanHold&) = delete;
  struct THeld;

 private:
  THeld* Previous = nullptr;
  std::unique_ptr<THeld> Held;
};

void GetActiveStoryRange(TDoc& Doc, TFragment& Range);
char16_t GetCharAt(TDoc& Doc, std::int32_t Par, std::int32_t Offset);
void PrevWordStart(TDoc& Doc, const TTextPos& Pos, TTextPos& Result);
void NextWordStart(TDoc& Doc, const TTextPos& Pos, TTextPos& Result);
void GetWordAt(TDoc& Doc, const TTextPos& Pos, TTextSpan& Span);
// GetWordAt with a class of separators of the caller's (addresses are not
// taken whole); symbol characters stay separators.
void GetWordAtWithSeparators(TDoc& Doc, const TTextPos& Pos, const TCharClass& Separators, TTextSpan& Span);
// GetWordAt(Pos) gives a word of at least one character that starts at Pos.
bool IsWordStart(TDoc& Doc, const TTextPos& Pos);
// The word starts in [From, To) of paragraph Par, in order: of the places
// NextWordStart steps to from From on within the paragraph, those where
// IsWordStart holds. One pass over the paragraph.
void GetWordStarts(TDoc& Doc, std::int32_t Par, std::int32_t From, std::int32_t To, std::vector<std::int32_t>& Starts);
void GetLinkAt(TDoc& Doc, const TTextPos& Pos, TTextSpan& Span);
void GetFilePathAt(TDoc& Doc, const TTextPos& Pos, TTextSpan& Span);
void GetLinkOrPathAt(TDoc& Doc, const TTextPos& Pos, TTextSpan& Span);
void GetLinkOrWordAt(TDoc& Doc, const TTextPos& Pos, TTextSpan& Span);
bool IsNumberToken(TDoc& Doc, const TTextSpan& Span, const std::string& Text);
bool IsSentenceStart(TDoc& Doc, const TTextPos& Pos);
// How many of the offsets of paragraph Par start a sentence (IsSentenceStart).
std::int32_t CountSentenceStarts(TDoc& Doc, std::int32_t Par, const std::vector<std::int32_t>& Offsets);
void GetSentenceAt(TDoc& Doc, const TTextPos& Pos, TFragment& Sentence);
void GetSpanText8(TDoc& Doc, const TTextSpan& Span, std::string& Text);
void GetRangeText(TDoc& Doc, const TTextSpan& Span, std::uint8_t Flags, std::u16string& Text);
void GetFragmentText8(TDoc& Doc, const TFragment& Fragment, std::string& Text);
void GetFragmentText(TDoc& Doc, const TFragment& Fragment, std::uint8_t Flags, std::u16string& Text);
void GetMultiParText(TDoc& Doc, const TFragment& Fragment, std::uint8_t Flags, std::u16string& Text);
void GetParTextWithLabel(TDoc& Doc, std::int32_t Par, std::u16string& Text);
// The text is a file path: a drive part, or a file name with a supported extension.
bool IsFilePathText(const std::string& S);
