#pragma once
// The selection of a document: queries about it, the story ranges commands
// act on, the formats at a position or over a range, and setting, extending,
// clipping and joining the selection. The state itself (Caret, Selection,
// SelectionAnchor, RememberedSelection, LockedSelection, the current and
// caret formats) lives in TDoc.
#include <cstdint>

#include "document/model/Formats.h"
#include "document/model/TextPos.h"

class TDoc;
class TList;
class TCompoundFragment;
class TDocObject;
class TField;

constexpr std::int32_t SeveralStories = 255;

// Flags of SetSelection.
constexpr std::uint8_t ssNoUIUpdate = 1;
constexpr std::uint8_t ssNoOldRepaint = 2;
constexpr std::uint8_t ssAddFragment = 4;
constexpr std::uint8_t ssKeepFormat = 8;

// What the selection asks of the main window.
struct TSelectionServices {
  // The main window's selection-changed flag is set and its pop-ups hidden.
  void (*SelectionChanged)(TDoc& Doc) = nullptr;
};
TSelectionServices& SelectionServices();

// Queries.
bool HasSelection(const TDoc& Doc);
bool HasSingleSelection(const TDoc& Doc);
bool IsPosInSelection(const TDoc& Doc, const TTextPos& Pos);
std::int32_t GetCurrentPar(const TDoc& Doc);
TCompoundFragment* GetSelectionOrCaretPar(const TDoc& Doc);
std::int32_t GetSelectionStory(const TDoc& Doc);
bool IsInNoteStory(const TDoc& Doc);
bool IsObjectFragment(const TDoc& Doc, const TFragment& Fragment);
bool IsObjectSelected(const TDoc& Doc);
TDocObject* GetObjectAt(const TDoc& Doc, const TTextPos& Pos);
// Kinds: bit 0 pictures and objects other than horizontal rules, bit 1 horizontal rules.
bool FindObjectsInSelection(const TDoc& Doc, TList* List, TCompoundFragment* Fragments, std::uint8_t Kinds);
bool IsWholeWordsFragment(const TDoc& Doc, const TFragment& Fragment);
bool IsWholeWordsSelection(const TDoc& Doc, const TCompoundFragment& Fragments);
bool FragmentHasControlChars(const TDoc& Doc, const TFragment& Fragment);

bool HasHeadingInFragments(const TDoc& Doc, const TCompoundFragment& Fragments);
bool SelectionHasHeading(const TDoc& Doc);

// Table queries.
bool IsCellwiseSelection(const TDoc& Doc);
bool SelectionIsRowEndsOnly(const TDoc& Doc);
bool IsAtRowEnd(const TDoc& Doc);
bool IsWholeCellsFragment(const TDoc& Doc, const TCompoundFragment& Fragments);
bool FragmentCutsTableRow(const TDoc& Doc, const TFragment& Fragment);

// Fields and notes.
TField* FindFieldAt(const TDoc& Doc, const TTextPos& Pos, std::int32_t Kind = 255, std::int32_t Code = 255);
bool IsNoteMarkAt(const TDoc& Doc, const TTextPos& Pos);
bool FragmentCutsComplexField(const TDoc& Doc, const TFragment& Fragment);
// Clears List, then adds the note texts of a story in order.
void CollectStoryNotes(const TDoc& Doc, TList& List, std::int32_t Story);
bool FragmentTouchesNoteEnd(const TDoc& Doc, const TFragment& Fragment);
bool SelectionTouchesNoteEnd(const TDoc& Doc);

// Story ranges.
void GetWholeRange(const TDoc& Doc, TFragment& Range);
void GetMainTextRange(const TDoc& Doc, TFragment& Range);
void GetCaretStoryRange(const TDoc& Doc, TFragment& Range);
void GetMainAndNotesRange(const TDoc& Doc, TFragment& Range);
void AddStoryRanges(const TDoc& Doc, TCompoundFragment& Fragments);

// Formats.
void GetCharFormatInPar(const TDoc& Doc, std::int32_t Par, std::int32_t Offset, TCharFormat& Format);
void GetCharFormatAt(const TDoc& Doc, const TTextPos& Pos, TCharFormat& Format);
std::int32_t GetLanguageAt(const TDoc& Doc, std::int32_t Par, std::int32_t Offset);
void GetParFormatOfFragments(const TDoc& Doc, const TCompoundFragment* Fragments, const TFragment& Fragment,
                             TParFormat& Format);
void GetCharFormatOfFragments(const TDoc& Doc, const TCompoundFragment* Fragments, const TFragment& Fragment,
                              TCharFormat& Format);
void UpdateCurrentFormat(TDoc& Doc);
// Recomputes FormatBeforeCaret, FormatAfterCaret and TypingFormat. The input
// language and the format brush of the main window are applied by their owners.
void UpdateCaretFormats(TDoc& Doc, const TTextPos& Pos, bool Force);

// Setting and extending.
void ClipFragmentBounds(const TDoc& Doc, std::int32_t& StartPar, std::int32_t& StartOffset, std::int32_t& EndPar,
                        std::int32_t& EndOffset);
void SetSelection(TDoc& Doc, std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar,
                  std::int32_t EndOffset, std::uint8_t Flags);
void ExpandSelectionToCells(TDoc& Doc);
void JoinTouchingFragments(const TDoc& Doc, TCompoundFragment& Fragments);
bool IsSingleFragmentAfterJoin(const TDoc& Doc);
bool SelectionsEquivalent(const TDoc& Doc, const TCompoundFragment& A, const TCompoundFragment& B);
void RememberSelection(TDoc& Doc);
void SnapAnchorToSelection(TDoc& Doc);
void SelectAll(TDoc& Doc);
void CollapseSelection(TDoc& Doc, std::uint8_t Flags);
void InvertSelection(TDoc& Doc);
void ComplementFragments(const TDoc& Doc, TCompoundFragment& Fragments, const TFragment& Range);
// Repaints the fragments, or the whole view when cell or row ends are among
// them or the spotlight has to follow.
void RepaintFragments(TDoc& Doc, const TCompoundFragment& Fragments);
void RepaintSelectionChange(TDoc& Doc, const TFragment& Old);

// Showing the selection.
// The anchor and the caret go to the first fragment's start.
void CaretToSelectionStart(TDoc& Doc);
// No fragment of the selection is visible in the window (after completing the layout).
bool IsSelectionOutOfView(TDoc& Doc);
// Scrolls the view to the next selected fragment below the window (the first
// when none lies below), or a page down while a visible fragment runs out
// below the window; the caret stays where it was.
void ScrollToNextFragment(TDoc& Doc);
// The locked selection is painted: the document has locked-selection fields
// and is painted neither for a preview nor in print preview.
bool HasLockedSelectionToPaint(const TDoc& Doc);
// Exchanges the selection and the locked selection.
void SwapLockedSelection(TDoc& Doc);
