#pragma once
// Word completion: the candidates that complete the word or phrase being
// typed, from the words and phrases the caret language's checker learned
// (CompletionWords, CompletionPhrases), ranked by the words before the caret,
// by the words of the paragraphs around it and by how often each was typed
// or chosen. The pop-up that shows them belongs to the windows.
#include <cstdint>
#include <string>
#include <vector>

#include "document/model/TextPos.h"

class TDoc;
class TSpellchecker;

struct TCompletionCandidate {
  std::string Text;        // the checker's code page, in the typed text's case
  std::int32_t Source = -1;  // index of its entry in CompletionWords
  std::int32_t Score = 0;
};

// The candidates last computed: for which checker, and the typed text
// (CompletionSpan) that a chosen candidate replaces.
struct TCompletionState {
  std::vector<TCompletionCandidate> Candidates;
  TSpellchecker* Checker = nullptr;
  TTextSpan Span;
};
TCompletionState& CompletionState();

// Recomputes the candidates for Doc's caret; true when there are some.
// Overwrite: the typing mode is overtype (nothing is offered).
bool SuggestCompletion(TDoc& Doc, bool Overwrite);
// Once the overused-words data is loaded and there are more than two
// candidates, a candidate that is a form of an earlier one (the language's
// groups of inflected forms, else the generated forms) and whose preferred
// spelling has the same case class moves up to follow it.
void GroupByWordForms(std::vector<TCompletionCandidate>& Candidates, std::int32_t Lang);
// The user took candidate Index: its entry counts 2 more, the entries of its
// shorter word-prefixes 1 less. Its text (UTF-16) and the typed text's start.
bool AcceptCompletion(std::int32_t Index, std::u16string& Text, TTextPos& WordStart);
// "Add to Zovuv Avaz": Text becomes a word completion offers (count 1, or 1 more).
bool AddCompletionText(std::int32_t Lang, const std::u16string& Text);
// Milliseconds the nearby-text scoring may take.
inline constexpr std::int64_t CompletionNearbyBudgetMs = 50;
