// Undo and redo steps of the edit control, with typing grouped.
#include "platform/controls/EditUndo.h"

#include <utility>

// Keeps one stack of steps made and one of steps undone; a step crosses over when it is taken,
// applied by the caller and handed back. Recording drops the undone steps, as their positions no
// longer fit the text. Taking a step needs a stack that is not empty, and seals the history so
// that later typing starts its own group.
void TEditUndo::Record(TStep Step) {
  Undone.clear();
  if (!Sealed && !Done.empty() && Step.Kind != TKind::Other && Done.back().Kind == Step.Kind) {
    TStep& last = Done.back();
    const int lastEnd = last.Pos + static_cast<int>(last.Inserted.size());
    switch (Step.Kind) {
      case TKind::Typing:
        if (Step.Removed.empty() && Step.Pos == lastEnd) {
          last.Inserted += Step.Inserted;
          return;
        }
        break;
      case TKind::Backspace:
        if (Step.Inserted.empty() && last.Inserted.empty() &&
            Step.Pos + static_cast<int>(Step.Removed.size()) == last.Pos) {
          // Backspace runs leftwards, so the newer text goes in front: "b" removed at 1, then "a"
          // at 0, gives "ab" at 0.
          last.Removed = Step.Removed + last.Removed;
          last.Pos = Step.Pos;
          return;
        }
        break;
      case TKind::DeleteForward:
        if (Step.Inserted.empty() && last.Inserted.empty() && Step.Pos == last.Pos) {
          last.Removed += Step.Removed;
          return;
        }
        break;
      case TKind::Other: break;
    }
  }
  Done.push_back(std::move(Step));
  Sealed = Done.back().Kind == TKind::Other;
}

void TEditUndo::Clear() {
  Done.clear();
  Undone.clear();
  Sealed = true;
}

TEditUndo::TStep TEditUndo::TakeUndo() {
  TStep s = std::move(Done.back());
  Done.pop_back();
  Sealed = true;
  return s;
}

TEditUndo::TStep TEditUndo::TakeRedo() {
  TStep s = std::move(Undone.back());
  Undone.pop_back();
  Sealed = true;
  return s;
}

void TEditUndo::Undid(TStep Step) { Undone.push_back(std::move(Step)); }
void TEditUndo::Redid(TStep Step) { Done.push_back(std::move(Step)); }
