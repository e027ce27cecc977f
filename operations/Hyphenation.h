#pragma once
// The document's hyphenation settings as an operation, and the manual
// hyphenation pass: the selected text (or the caret's story) line by line,
// the word at each line end offered to the manual hyphenation dialog, the
// optional hyphen chosen there typed into the word.
//
// okHyphenation (50) takes: THyphenationSettings* (the four values).
#include <cstdint>
#include <string>
#include <vector>

class TDoc;
struct THyphenationSettings;

// What the line layout answers for the line of paragraph Par that holds
// Offset: the line, and the word at its end when hyphenation can break it.
struct TLineEndWord {
  std::int32_t LineStart = 0;
  std::int32_t LineLength = 0;
  bool Hit = false;             // a word was found at the line end
  std::int32_t WordStart = 0;   // in the paragraph
  std::int32_t WordLength = 0;
  std::u16string Text;
  std::int32_t Language = 0;
  std::vector<std::int32_t> Positions;  // hyphenation positions in the word
  // WordLength less the letters that fit on the line with a hyphen: the
  // dialog may choose a position up to WordLength - Split.
  std::int32_t Split = 0;
};

// The line-end query of the line layout and the manual hyphenation dialog,
// filled by proofing; while either is missing the pass is not available.
struct THyphenationHooks {
  // Lays paragraph Par out again with the query open for the line holding
  // Offset; false when the paragraph has no such line.
  bool (*QueryLineEndWord)(TDoc& Doc, std::int32_t Par, std::int32_t Offset, TLineEndWord& Word) = nullptr;
  // Shows the dialog for the word (MaxPosition: the last position that may
  // be chosen, LineStart: where the line starts in the word); false when
  // cancelled, else Chosen is a position or -1 for none.
  bool (*ShowManualHyphenationDialog)(const std::u16string& Word, std::int32_t Language,
                                      const std::vector<std::int32_t>& Positions, std::int32_t MaxPosition,
                                      std::int32_t LineStart, std::int32_t& Chosen) = nullptr;
};
THyphenationHooks& HyphenationHooks();
// Fills the line-end query from the line layout's hyphenation query.
void InstallLineEndQuery();

// The manual hyphenation command: stores Settings (one operation), then walks
// the text; each hyphen change is an operation of its own.
void HyphenateManually(TDoc& Doc, const THyphenationSettings& Settings);

void RegisterHyphenationWorker();
