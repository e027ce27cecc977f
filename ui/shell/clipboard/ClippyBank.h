#pragma once
// TClippyBank: one working document that collects copied fragments. The
// Didora Vozo is one (kept in "Didora Vozo.rtf", appended to, pasted from as a
// whole and emptied by the user); every copy, and printing or saving a
// selection, makes a short-lived one holding the selection.
#include <cstdint>
#include <memory>
#include <string>

class TDoc;
struct TFragment;

class TClippyBank {
 public:
  // With Source a working copy ready for Source's selection (the page
  // settings of the section where it starts); without, the Didora Vozo made
  // from its template.
  explicit TClippyBank(TDoc* Source);
  ~TClippyBank();
  TClippyBank(const TClippyBank&) = delete;
  TClippyBank& operator=(const TClippyBank&) = delete;

  TDoc& Doc() const { return Working ? *Working : *Lent; }
  TDoc* Source() const { return SourceDoc; }

  // The working document is one paragraph that holds only its mark.
  bool IsEmptyText() const;
  // False only for an empty text whose paragraph has the default style.
  bool HasContent() const;
  // Appends Source's selection at the working document's caret as one paste.
  void AppendSelection(TDoc& Source);
  // Pastes the whole working text into Doc over each selected range (the
  // last first), inside the operation Doc is building.
  void PasteInto(TDoc& Doc);
  // Empties the Didora Vozo in one undoable step (only when it has content).
  void Clear();
  // Replaces the working document by the one in FileName (the Didora Vozo's
  // own file); false when it cannot be read (the document stays as it was).
  bool LoadFile(const std::string& FileName);
  // The Didora Vozo's window shown: its document goes to the open documents
  // (Lend) and comes back when its window is closed (TakeBack).
  std::unique_ptr<TDoc> Lend();
  void TakeBack(std::unique_ptr<TDoc> Document);
  bool IsLent() const { return Lent != nullptr; }
  // The main text without its final paragraph mark (an empty last paragraph
  // is left out with the mark before it).
  void GetCopyRange(TFragment& Range) const;
  // The range as RTF.
  std::string RangeAsRtf(const TFragment& Range, std::uint8_t TableKind) const;

 private:
  void MarkAsClippyBank();
  bool loadWorkingCopy(const std::string& Rtf, const TFragment& Range, const TDoc& Source);
  TDoc* SourceDoc = nullptr;
  // A working copy read straight from one range: whether that range ended
  // with its paragraph's mark (kept in the copy) or the load added one.
  bool LoadedDirectly = false;
  bool EndsWithCopiedMark = false;
  std::unique_ptr<TDoc> Working;
  // The working document while the open documents hold it.
  TDoc* Lent = nullptr;
};

// The Didora Vozo's file: the program's documents folder + "Didora Vozo.rtf".
std::string GetClippyBankFileName();
// A paragraph break typed at the caret of Doc.
void TypeParagraphBreak(TDoc& Doc);
