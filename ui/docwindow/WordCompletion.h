#pragma once
// Word completion in the document window: the pop-up list of completions
// that follows the caret while a word is typed. Proofing owns the list, its
// suggestions and the completion lists they come from, and fills
// WordCompletion() at start-up; until it does, no pop-up is ever shown and
// Enter and the list keys go on as usual. The window's side is the keys
// (Enter takes the highlighted suggestion, the list keys move the
// highlight, Esc hides it) and the replacement of the word typed so far.
#include <cstdint>
#include <functional>
#include <string>

#include "document/model/TextPos.h"

class TDoc;
struct TFragment;

// The suggestion the user took and where the word it completes begins.
struct TWordCompletionPick {
  std::u16string Text;
  TTextPos WordStart{};
};

struct TWordCompletion {
  // The pop-up is shown at Doc's caret.
  std::function<bool(TDoc& Doc)> Shown;
  // Its list: the highlighted item, the number of items and how many fit on one page.
  std::function<void(std::int32_t& Index, std::int32_t& Count, std::int32_t& PerPage)> ListState;
  // Highlights an item, which becomes the current suggestion.
  std::function<void(std::int32_t Index)> Highlight;
  // The highlighted suggestion is taken: the completion lists learn the
  // choice. False when there is nothing to take.
  std::function<bool(TDoc& Doc, TWordCompletionPick& Pick)> Take;
  // The completed word (a range of the caret's paragraph) joins the words collected for completion.
  std::function<void(TDoc& Doc, const TFragment& Word)> CollectWord;
  std::function<void()> Hide;
};
TWordCompletion& WordCompletion();

// The pop-up is shown for Doc.
bool WordCompletionShown(TDoc& Doc);
// A key while the pop-up is shown: Enter takes the highlighted suggestion;
// without modifiers Page Up, Page Down, Home, End, Up and Down move the
// highlight. True when the key was taken.
bool WordCompletionKey(TDoc& Doc, std::uint32_t Key, bool NoModifier);
// The highlighted suggestion replaces the word typed so far, as one step;
// AutoCorrect then looks at the first word it ends.
void TakeWordCompletion(TDoc& Doc);
