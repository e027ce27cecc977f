#pragma once
// TDoc::PerformOperation: the one entry through which every change of a
// document runs. A kind (0-85) fixes the worker, its arguments and the undo
// name. The workers belong to the document operations subsystem, which
// installs them at start-up (SetOperationWorker); a kind without a worker
// fails with EOperationUnavailable and changes nothing, and a number above 85
// runs nothing and commits nothing.
#include <cstdint>
#include <string>

#include "core/Exceptions.h"

class TDoc;

enum TOperationKind : std::uint8_t {
  okPageParams, okParFormat, okCharFormat, okCharFormatStep, okFormatBrush, okShrinkPageCount, okTabs,
  okResetFormat, okParFormatStep, okApplyStyle, okFormatStyles, okUpdateStyle, okInputContent, okInputText,
  okPaste, okPasteClipHistory, okDeleteText, okReplaceRange, okDropContent, okJoinPars, okSplitPars, okSortPars,
  okMovePars, okFormatPictures, okConvertText, okDefaultLanguage, okAutoCorrectKey, okAutoCorrectRange,
  okFormatSections, okAddBookmark, okRemoveBookmark, okMarkIndexEntry, okMarkIndexEntries, okEditField,
  okRemoveHyperlink, okDeactivateHyperlinks, okInsertHyperlink, okShowHyperlinkAddresses, okTableOfContents,
  okRemoveTableOfContents, okInsertField, okInsertFieldOfType, okUpdateFields, okRemoveFields, okSectionBreak,
  okSameAsPrevious, okMergeSections, okInsertSymbol, okPageNumbers, okEnvelope, okHyphenation, okFieldFormats,
  okApplyList, okRemoveList, okDeleteList, okApplyListTemplate, okManualList, okProcessPictures, okListLevel,
  okReplaceList, okInsertNote, okConvertNotes, okInsertTable, okTableTab, okTableProperties, okMergeCells,
  okSplitCells, okSplitTable, okDeleteCells, okDistributeRows, okDistributeColumns, okPendingTableEdit,
  okRowsAbove, okRowsBelow, okColumnsLeft, okColumnsRight, okInsertCells, okAutoCorrectTable, okTableToText,
  okInsertTableFromTemplate, okDocProps, okIndex, okLockSelection, okNoteSeparator, okDeleteForTyping,
  okFastNavigation
};
constexpr int OperationKindCount = 86;

// Undo names: indices into OperationNames.
enum TUndoName : std::uint8_t {
  unOperation = 0, unPageSettings = 1, unSaveSelection = 2, unSavePicture = 3, unShrinkPageCount = 4,
  unFormatParagraph = 5, unFormatTabs = 6, unApplyStyle = 7, unFormatDocumentStyles = 8, unFontFormat = 9,
  unFormatBrush = 10, unHighlight = 11, unFontColor = 12, unPaste = 13, unPasteAllFormatting = 14,
  unTextInput = 15, unInsertSymbol = 16, unInsertPicture = 17, unInsertFile = 18, unInsertFunction = 19,
  unDeleteText = 20, unDragDrop = 21, unReplaceText = 22, unFindReplace = 23, unJoinParagraphs = 24,
  unSplitParagraphs = 25, unSortParagraphs = 26, unUpdateStyle = 27, unConvertKeyboardLayouts = 28,
  unUpperCase = 29, unChangeLanguage = 39, unDefaultLanguage = 40, unAutoCorrect = 41, unFormatSections = 42,
  unFormatBookmarks = 43, unFormatHyperlinks = 44, unDeactivateHyperlinks = 45, unTableOfContents = 46,
  unInsertField = 47, unRemoveFields = 48, unUpdateFields = 49, unSectionBreak = 50, unHeaderFooter = 51,
  unSameAsPrevious = 52, unPageNumbers = 53, unEnvelope = 54, unHyphenation = 57, unLists = 58,
  unMoveParagraphs = 59, unNotes = 60, unFormatTable = 62, unDocProps = 63, unIndex = 64,
  unLockSelection = 65, unHorizontalLine = 66, unFastNavigation = 67
};
constexpr int OperationNameCount = 68;
extern const char* const OperationNames[OperationNameCount];

// The arguments of one run: the caller's pointers (an argument itself, or the
// address of a scalar the worker reads) and the worker's out-results.
struct TOperationArgs {
  void* const* Items = nullptr;
  std::int32_t Count = 0;
  // Out-results that the dispatcher's follow-ups read.
  bool Success = true;         // kind 5
  bool Sorted = false;         // kind 21
  std::int32_t HeadingCount = 0;  // kind 38
  void* NewField = nullptr;    // kind 41
  std::uint8_t OutByte = 0;    // kind 58

  void* Arg(std::int32_t I) const { return I < Count ? Items[I] : nullptr; }
  std::uint8_t Byte(std::int32_t I) const;
  std::uint16_t Word(std::int32_t I) const;
  std::int32_t Int(std::int32_t I) const;
};

using TOperationWorker = void (*)(TDoc& Doc, TOperationArgs& Args);

// Installs (or with nil removes) the worker of a kind.
void SetOperationWorker(std::uint8_t Kind, TOperationWorker Worker);
TOperationWorker GetOperationWorker(std::uint8_t Kind);
// True when PerformOperation can run Kind: its worker is installed, or the
// dispatcher carries it out itself with what it needs.
bool IsOperationAvailable(std::uint8_t Kind);

// The style worker with its full arguments (the style-sheet step re-applies
// styles through it): the formats of style StyleIndex (ByIndex 1; a given
// format replaces the style's resolved one) or only the style index
// (ByIndex 0) on the paragraphs of Range or of the fragments.
class TCompoundFragment;
struct TFragment;
struct TCharFormat;
struct TParFormat;
using TApplyStyleWorker = void (*)(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range,
                                   std::int32_t StyleIndex, std::uint8_t ByIndex, const TCharFormat* CharFormat,
                                   const TParFormat* ParFormat);
void SetApplyStyleWorker(TApplyStyleWorker Worker);
TApplyStyleWorker GetApplyStyleWorker();

// The field routines of the editing workers that the dispatcher's own steps
// call (removing a table of contents, building an index). The operations
// library installs them; while one is missing, the kinds that need it are
// not available.
class TList;
struct TFieldWorkers {
  // Fills the document's lists of fields at the selection (TDoc::FieldLists);
  // Code is the field code asked for, 255 none.
  void (*CollectFieldsAtSelection)(TDoc& Doc, std::uint8_t Code) = nullptr;
  // Brings TDoc::IndexEntries up to date.
  void (*UpdateIndexEntryList)(TDoc& Doc) = nullptr;
  // Builds the index at the selection from the entry fields (their pages located).
  void (*BuildIndex)(TDoc& Doc, const std::u16string& Instruction, TList& Entries) = nullptr;
};
TFieldWorkers& FieldWorkers();

// A kind that has no worker, or a number outside 0-85.
class EOperationUnavailable : public EQuilloraError {
 public:
  using EQuilloraError::EQuilloraError;
};

// The undo name a kind gives its operation for these arguments.
std::uint8_t UndoNameOfKind(std::uint8_t Kind, const TOperationArgs& Args);
// The kinds that keep the view (their refresh does not scroll to the caret).
bool IsKeepViewKind(std::uint8_t Kind);
