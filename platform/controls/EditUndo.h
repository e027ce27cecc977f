#pragma once
// The edit control's undo and redo history. Each step replaces Removed at
// Pos by Inserted; typing and deleting character by character grow the
// last step while they go on at its edge, so a word typed is undone at once.
#include <string>
#include <vector>

class TEditUndo {
 public:
  enum class TKind { Other, Typing, Backspace, DeleteForward };
  struct TStep {
    int Pos = 0;
    std::u16string Removed;
    std::u16string Inserted;
    TKind Kind = TKind::Other;
  };

  // A change made; it joins the last step when both are of one kind of
  // typing and meet, and the history was not sealed in between.
  void Record(TStep Step);
  // Ends the current group (the caret moved, the control lost the focus).
  void Seal() { Sealed = true; }
  void Clear();
  bool CanUndo() const { return !Done.empty(); }
  bool CanRedo() const { return !Undone.empty(); }
  // The step to undo (or redo) is taken off; the caller applies it and
  // hands it back with Undid (Redid).
  TStep TakeUndo();
  TStep TakeRedo();
  void Undid(TStep Step);
  void Redid(TStep Step);

 private:
  std::vector<TStep> Done, Undone;
  bool Sealed = true;
};
