#pragma once
// The operation history. Every change to a document is one TOperation: the
// reversible steps (TSubOperation) it was made of, with the selection and
// caret before and after it. TDoc keeps the committed operations in History;
// HistoryIndex separates the done ones from the undone ones.
#include <cstdint>
#include <functional>

#include "core/containers/List.h"
#include "core/containers/StringList.h"
#include "document/model/CompoundFragment.h"
#include "document/model/TextPos.h"

class TDoc;

// One reversible step. Most steps are exchanges: the step holds the other
// state and Undo swaps it with the document's, so Redo (by default) is Undo.
class TSubOperation : public TObject {
 public:
  explicit TSubOperation(TDoc* ADoc) : Doc(ADoc) {}
  TDoc* Doc;
  virtual void Undo() = 0;
  virtual void Redo() { Undo(); }
  // Bytes the step holds, its own object included.
  virtual std::int64_t MemorySize() const { return sizeof(TSubOperation); }
  // The operation was committed: buffers give back their spare room.
  virtual void Compact() {}
};

// Operations of 50 steps or more show progress while they are undone or redone.
constexpr std::int32_t LongOperationSteps = 50;

class TOperation : public TObject {
 public:
  TOperation(TDoc* ADoc, std::uint8_t AUndoName);
  // An operation rebuilt from its compact form (CompactTyping.h): it takes
  // Serial as given and reads nothing from the document.
  TOperation(TDoc* ADoc, std::uint8_t AUndoName, std::int32_t ASerial);
  ~TOperation() override;
  TOperation(const TOperation&) = delete;
  TOperation& operator=(const TOperation&) = delete;

  TWideStringList* FieldTextsBefore = nullptr;  // owned
  TWideStringList* FieldTextsAfter = nullptr;   // owned
  TObject* HeaderFooterBefore = nullptr;
  TObject* HeaderFooterAfter = nullptr;
  std::int32_t Serial = 0;
  std::uint8_t TypedChar = 0;
  std::uint8_t TypedSpace = 0;
  // A single character deleted by Delete or Backspace (TypedChar or
  // TypedSpace then tell its sort): such deletions group only with each other.
  std::uint8_t SingleDeletion = 0;
  std::uint8_t Chained = 0;
  TList* Steps = nullptr;  // of TSubOperation, owned
  TDoc* Doc = nullptr;
  std::uint8_t UndoName = 0;
  TCompoundFragment* SelectionBefore = nullptr;  // owned
  TCompoundFragment* SelectionAfter = nullptr;   // owned
  TTextPos CaretBefore;
  TTextPos CaretAfter;
  std::uint8_t ScrollToCaret = 0;
  TOperation* Partner = nullptr;
  TDoc* ActivateAfterUndo = nullptr;
  TDoc* ActivateAfterRedo = nullptr;

  bool IsEmpty() const { return Steps->Count == 0; }
  bool IsLong() const { return Steps->Count >= LongOperationSteps; }
  bool IsNavigationOnly() const;
  void SaveFieldTexts(TWideStringList& List);
  void RestoreFieldTexts(TWideStringList* List, TObject* HeaderFooter);
  void SnapshotAfter();
  void Undo();
  void Redo();
  // Undoes the steps, last first, without touching the post-actions' caret
  // and selection (a worker that failed half-way).
  void Rollback();
  std::int64_t MemorySize() const;
  // Fits the selections and the steps' buffers to their contents (on commit).
  void Compact();
};

// A history entry (TDoc::History) is a TOperation or the compact form of a
// typed character's (CompactTyping.h), which TDoc::GetOperation expands in
// place. These free an entry of either form and count its bytes.
void ReleaseHistoryEntry(void* Entry);
std::int64_t HistoryEntryMemorySize(const void* Entry);

// Carries out Step and adds it to the running operation; a step that fails
// is freed and the exception goes on.
void RunStep(TDoc& Doc, TSubOperation* Step);

// Runs Steps as one undoable operation named UndoName, for changes that no
// operation kind covers: on an exception the document is rolled back to
// where it was and the exception goes on; an operation that changed nothing,
// or one on a hidden document (which keeps no history), is not kept.
// Otherwise the document refreshes (Steps may set the post actions) and the
// operation is committed. True when it was committed.
bool RunAsOperation(TDoc& Doc, std::uint8_t UndoName, const std::function<void()>& Steps);

// The global serial number of the last operation created.
std::int32_t LastOperationSerial();

// Progress shown while a long operation is undone or redone: the main window
// installs these; the texts are "Undoing %s ..." and "Redoing %s ...".
struct THistoryProgress {
  bool (*IsShowingProgress)() = nullptr;
  void (*BeginProgress)(const std::string& Text, std::int32_t Max) = nullptr;
  void (*SetProgress)(std::int32_t Position) = nullptr;
  void (*EndProgress)() = nullptr;
};
THistoryProgress& HistoryProgress();
