#pragma once
// TCompoundFragment: a selection of one or more ranges, kept as TFragment
// records back to back in a byte buffer. Never empty: "nothing selected" is
// exactly one empty fragment. Objects come from a pool and go back to it
// (AllocCompoundFragment / ReleaseCompoundFragment).
//
// TPostActions: what an operation leaves for the refresh that follows it.
#include <cstdint>

#include "core/containers/Memory.h"
#include "document/model/TextPos.h"

class TCompoundFragment : public TMemory {
 public:
  TCompoundFragment();

  // Set while the fragments are the per-line pieces of a column block.
  std::uint8_t ColumnBlock = 0;
  // The last fragment of the buffer; refreshed after every change of the count.
  TFragment* LastFragment = nullptr;

  // The fragments of another selection, with its column-block mark.
  void Assign(const TCompoundFragment& Source);
  // Fragments given as bytes; the column-block mark stays.
  void Assign(const TMemory& Source);
  // Gives back the spare room of the buffer (a selection kept in the
  // history holds its fragments at their size).
  void Fit();

  std::int32_t GetCount() const { return Size / static_cast<std::int32_t>(sizeof(TFragment)); }
  // Resizes to N fragments (new ones uninitialised).
  void SetCount(std::int32_t N);
  TFragment* GetItem(std::int32_t I) { return reinterpret_cast<TFragment*>(Data) + I; }
  const TFragment* GetItem(std::int32_t I) const { return reinterpret_cast<const TFragment*>(Data) + I; }
  bool IsEmpty() const { return GetCount() == 1 && IsFragmentEmpty(*GetItem(0)); }
  void Clear();
  void SetFragment(std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar, std::int32_t EndOffset);
  void GetBounds(TFragment& Fragment) const;
  // Index of a fragment that contains the whole of Fragment (searched from the last); -1 when none.
  std::int32_t IndexOfContaining(const TFragment& Fragment) const;
  bool ContainsAll(const TCompoundFragment& Other) const;
  bool Equals(const TCompoundFragment& Other) const;
  void AddFragments(const TCompoundFragment& Other);
  void Insert(std::int32_t Index, const TFragment& Fragment);
  void Delete(std::int32_t Index);
  // Sorts, merges overlapping and touching fragments, drops empty ones (keeping one).
  void Normalize();
  void Subtract(const TCompoundFragment& Other);
  // After a replacement inside Pos.Par of OldLength characters by NewLength.
  void AdjustForReplaceText(const TTextPos& Pos, std::int32_t OldLength, std::int32_t NewLength);
  // After the deletion of Deleted and the insertion of Inserted (ZeroFragment = none).
  void AdjustForReplace(const TFragment& Deleted, const TFragment& Inserted);

 private:
  void UpdateLast() { LastFragment = Size > 0 ? GetItem(GetCount() - 1) : nullptr; }
};

// A compound fragment from the pool (one zeroed fragment, ColumnBlock clear).
TCompoundFragment* AllocCompoundFragment();
// Puts it back on the pool; it must not be used afterwards.
void ReleaseCompoundFragment(TCompoundFragment* Fragment);
// Pool state, for tests and benchmarks.
std::int32_t CompoundFragmentPoolCount();
std::int32_t CompoundFragmentPoolSlots();

constexpr std::int32_t NoPage = static_cast<std::int32_t>(0x80000000u);

class TPostActions : public TObject {
 public:
  TPostActions();
  ~TPostActions() override;
  TPostActions(const TPostActions&) = delete;
  TPostActions& operator=(const TPostActions&) = delete;

  std::int32_t FirstChangedPage = NoPage;
  TFragment RepaintRange{};
  TTextPos CaretPos{};
  TCompoundFragment* Selection = nullptr;  // owned, from the pool
  std::int32_t AnchorX = NoPage;
  std::int32_t AnchorY = 0;
  TTextPos AnchorPos{};
  // The text changed since the last reset, when it lies in one paragraph and
  // nothing else of it changed: its span in offsets after the edits; else
  // EditsSpread. The repaint after a paragraph is laid out again covers only
  // the lines this span touched when the others keep their shapes.
  const void* EditedPar = nullptr;
  std::int32_t EditedFrom = 0, EditedTo = 0;
  bool EditsSpread = false;

  // Everything back to "nothing to do"; CaretPos keeps its value.
  void Reset();
  void ClearEdits() {
    EditedPar = nullptr;
    EditedFrom = EditedTo = 0;
    EditsSpread = false;
  }
  // Removed characters at At of Par were replaced by Inserted ones.
  void NoteTextEdit(const void* Par, std::int32_t At, std::int32_t Removed, std::int32_t Inserted);
  // Something else of a paragraph changed (its stream or its format).
  void NoteOtherChange() { EditsSpread = true; }
  // The span of Par's text edits; false when there is none to trust.
  bool EditedSpan(const void* Par, std::int32_t& From, std::int32_t& To) const;
};
