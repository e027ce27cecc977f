#pragma once
// TDoc: one open document. Its paragraphs of the four stories (main text,
// footnotes, endnotes, headers and footers) sit in one list in that order; it
// owns its sections, styles, list definitions, fields, embedded objects,
// pages, selection, operation history and view state. A document either has
// a document window or is hidden (previews, templates, clipboard and
// conversion buffers); a hidden document never gets a window later.
//
// Objects that the content stream and paragraph formats refer to (sections,
// table rows, embedded objects, fields, lists) are listed in Refs, whose ids
// the records hold.
#include <array>
#include <bitset>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/Memory.h"
#include "core/containers/StringList.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Formats.h"
#include "document/model/ModeFlags.h"
#include "document/model/Par.h"
#include "document/model/RefTable.h"
#include "document/model/RevealedFormatting.h"
#include "document/model/TextPos.h"
#include "document/model/WordLists.h"

class TDocForm;
class TField;
class TStyleList;
struct TSectionSettings;
class TSection;
class TOperation;
class TSubOperation;
struct TDocLayout;
struct TPageParams;
struct TSectFormat;

// A set of field codes 0-95 (as in Field.h).
using TFieldTypeSet = std::bitset<96>;

// A field mark taken out of the text around an edit (TDoc::LiftFieldMarks):
// the field, which of its marks, and where it stood.
struct TLiftedFieldMark {
  TField* Field = nullptr;
  bool IsEnd = false;
  std::int32_t Par = 0;
  std::int32_t Offset = 0;
};

constexpr std::int32_t StoryMain = 0, StoryFootnotes = 1, StoryEndnotes = 2, StoryHeadersFooters = 3;
constexpr int StoryCount = 4;

constexpr std::int32_t NoIndex = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t NoCaretX = 0x7FFFFFFF;
constexpr std::int32_t NoUndoNameOverride = 255;

// View modes and zoom modes.
// A field whose marks changed since the field index was last current, and
// the paragraphs its marks stood and stand in.
struct TFieldIndexTouch {
  TField* Field = nullptr;
  std::int32_t From = 0;
  std::int32_t To = 0;
  bool Bookmark = false;  // a listed (not private) bookmark
  bool Locked = false;    // a locked range
};

// The lists of fields at the selection: fields of the code asked for,
// hyperlinks, footnotes, endnotes, both kinds of notes, tables of contents
// and indexes.
enum TFieldsAtSelection : int {
  faRequested, faHyperlinks, faFootnotes, faEndnotes, faNotes, faTablesOfContents, faIndexes
};
constexpr std::uint8_t vmPrintLayout = 0, vmDraft = 1, vmDraftWrapped = 2;
constexpr std::uint8_t zmFixed = 0, zmPageWidth = 1, zmTextWidth = 2, zmWholePage = 3, zmTwoPages = 4;
constexpr std::int32_t MinZoom = 10, MaxZoom = 500;
// How a plain-text file was stored (TDoc.TextEncoding).
constexpr std::uint8_t teAnsi = 0, teUtf16 = 1, teUtf16Marked = 2, teUtf8 = 3;

constexpr std::int32_t TwipsPerInch = 1440;
constexpr std::int32_t InitialDraftPageHeight = 126720;
constexpr std::int32_t DefaultTabTwips = 720;

// Places in the page extent record (TDoc::PageExtent): the largest page
// width, text width and page height of the sections.
constexpr int peWidth = 0, peTextWidth = 1, peHeight = 2, peWidthLayout = 3, peHeightLayout = 4, peWidthZoomed = 5,
              peHeightZoomed = 6, peTextWidthLayout = 7;

struct TDocPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

// Document properties.
struct TDocProps {
  std::u16string Title;
  std::u16string Subject;
  std::u16string Author;
  std::u16string LastModifiedBy;
  std::u16string Keywords;
  std::u16string Comments;
  double Created = 0;
  double LastModified = 0;
  double LastPrinted = 0;
  std::int32_t FileSize = 0;
};

// Automatic hyphenation settings of a document.
struct THyphenationSettings {
  std::uint8_t Auto = 0;
  std::uint8_t Capitals = 1;
  std::int32_t Zone = 360;         // twips
  std::int32_t ConsecutiveLimit = 0;  // 0 = none
};

class TDoc : public TObject {
 public:
  explicit TDoc(bool Hidden);
  ~TDoc() override;
  TDoc(const TDoc&) = delete;
  TDoc& operator=(const TDoc&) = delete;

  std::uint8_t Modified = 0;
  std::int32_t SavedZoom[2] = {100, 0};
  TDocPoint PreviewOrigin;
  TList* FlagStack = nullptr;
  std::int32_t FlagStackDepth = 0;
  TMemory PendingPageRects;
  std::int32_t PendingPageLast = -1;
  std::int32_t DraftPageHeight = InitialDraftPageHeight;
  TList* RowTops = nullptr;
  std::int32_t LastRow = -1;
  std::string TempFileName;
  int TempFileHandle = -1;
  std::uint8_t Byte255 = 255;
  std::uint8_t SavedViewMode = 0;
  TDocPoint SavedOrigin;
  std::int32_t Serial = 0;
  TList* Pars = nullptr;  // of TPar, owned (back to the pool)
  std::int32_t DesiredCaretX = NoCaretX;
  TList* TableRows = nullptr;  // owned with their items
  // The tables looked up since the last structural change, kept by start
  // (document/model/TableStructure.cpp); filled by const lookups.
  mutable TMemory TableRangeCache;
  TList* TableRowsCache = nullptr;  // of TList, owned; item i belongs to range i
  // The last jump of cell navigation out of a merge continuation: from the
  // paragraph Source to the merge's first paragraph Target.
  std::int32_t MergeJumpTarget = -1;
  std::int32_t MergeJumpSource = -1;
  // The remembered anchor cell of a cell selection (the first paragraph of the
  // cell; NoIndex = none), forgotten when the caret is placed outside it, and
  // the paragraph of caret movement through vertically merged cells.
  std::int32_t MergeNavCell = NoIndex;
  std::int32_t MergeNavPar = 0;
  TList* Objects = nullptr;  // of embedded objects, owned
  TMemory LineFormatTable;
  std::int32_t StoryParCounts[StoryCount] = {1, 0, 0, 0};
  TList* Pages = nullptr;
  std::uint8_t ViewMode = vmPrintLayout;
  std::int32_t DraftLeftArea = 0;
  std::int32_t DraftTextWidth = 0;
  std::uint8_t PrintPreview = 0;
  std::uint8_t ViewModeBeforePreview = 0;
  std::int32_t Zoom = 100;
  std::uint8_t SpotlightOn = 0;
  std::string FileName;
  int FileHandle = 0;
  std::int32_t Format = 0;
  TDocForm* Form = nullptr;
  std::string ConcealedPassword;
  // Set for an encrypted document (KeepPicturesInMemory): its pictures are
  // held in memory, never written to temporary picture files.
  bool PicturesInMemory = false;
  TDocProps Props;
  TStyleList* Styles = nullptr;  // the style sheet, owned
  std::int32_t Zoom2 = 100;
  std::int32_t ZoomedPpiY = 96;
  std::int32_t ZoomedPpiX = 96;
  std::int32_t LayoutPpi = 96;
  TCharFormat DocCharFormat = DefaultCharFormat;
  THyphenationSettings Hyphenation;
  TDocPoint Extent;
  TDocPoint ViewOrigin;
  // Set by loading a document whose caret is not at its start: the caret is
  // brought into view once the program is idle (the pages it lies on may not
  // be laid out yet), unless the user scrolls the view first.
  bool CaretIntoViewRequested = false;
  std::int32_t SyncOffset = 0;
  std::uint8_t ZoomMode = zmFixed;
  std::int32_t PageExtent[8] = {};
  TTextPos Caret;
  TCharFormat CaretShapeFormat = DefaultCharFormat;
  TCompoundFragment* Selection = nullptr;
  TCompoundFragment* LockedFieldRanges = nullptr;
  TCompoundFragment* LockedSelection = nullptr;
  TCompoundFragment* RememberedSelection = nullptr;
  TList* ColumnBlockGaps = nullptr;
  TParFormat CurrentParFormat = DefaultParFormat;
  TCharFormat CurrentCharFormat = DefaultCharFormat;
  TTextPos SelectionAnchor;
  std::array<std::uint8_t, ModeFlagCount> ModeFlags{};
  // The operation history (see document/history/Operation.h).
  TList* History = nullptr;  // of history entries (Operation.h), owned; read through GetOperation
  std::int32_t HistoryIndex = -1;
  std::int32_t SavedIndex = -1;
  std::int32_t SafeCopyIndex = NoIndex;
  std::int32_t AutosaveIndex = NoIndex;
  TPostActions PostActions[2];
  TOperation* CurrentOperation = nullptr;
  TList* BuildStack = nullptr;
  std::int32_t DefaultTabWidth = DefaultTabTwips;
  // Document settings that documents carry in their files.
  std::uint8_t WidowControl = 0;        // new paragraphs keep widows and orphans
  std::int32_t NewTextLanguage = 0;     // the language of new text, 0 none
  std::int32_t DateTimeLanguage = 0;    // the language dates and times were last inserted in, 0 none
  std::uint8_t HasTables = 0;           // a table row was read
  std::uint8_t TableSelectionKind = 0;  // what a pasted table selection was
  // The writing target: the amount of text to add, the count it is measured
  // from and its unit.
  std::int32_t WritingTarget = 0;
  std::int32_t WritingTargetRelTo = 0;
  std::uint8_t WritingTargetType = 0;
  TList* Sections = nullptr;         // of TSection, owned, in document order
  TList* SectionsByStart = nullptr;  // the same, by first paragraph
  TCharFormat FootnoteRefFormat = UnsetCharFormat;
  TCharFormat EndnoteRefFormat = UnsetCharFormat;
  std::uint8_t NoteSeparator = 3;
  TList* Fields = nullptr;  // of TField, in order of their start marks
  // The lists of fields at the selection (CollectFieldsAtSelection), indexed by TFieldsAtSelection.
  std::array<TList*, 7> FieldLists{};
  // While set, a new selection keeps the lists of fields at the selection.
  bool HoldFieldCaches = false;
  TList* OwnedFields = nullptr;  // of TField, owned
  std::int32_t OwnedFieldsIndex = -1;
  // Changes not yet read into the field index while mfFieldIndexStale is
  // clear (FieldIndex.cpp): paragraph spans whose text moved, and the fields
  // whose marks steps added or removed with the span holding all their marks.
  std::vector<std::pair<std::int32_t, std::int32_t>> FieldIndexSpans;
  std::vector<TFieldIndexTouch> FieldIndexTouched;
  // The last full rebuild met a mark without its partner or a field marked
  // twice (a damaged file): every change then rebuilds the index in full.
  bool FieldIndexIrregular = false;
  // The marks lifted by the open LiftFieldMarks brackets, one list for each.
  std::vector<std::vector<TLiftedFieldMark>> LiftedFieldMarks;
  // Field marks that a deletion leaves at its cut (set by the deleting code for one step).
  std::int32_t FieldMarksAtCut = NoIndex;
  // The followed links (reference ids of their fields) and the current one
  // (-1: none); entries whose field is gone are skipped when walked.
  std::vector<std::int32_t> LinkHistory;
  std::int32_t LinkHistoryIndex = -1;
  // The bookmark visited last.
  std::u16string LastVisitedBookmark;
  TStringList BookmarkNames;
  TStringList SortedBookmarkNames;
  TList* IndexEntries = nullptr;
  TList* LockedRanges = nullptr;
  TObject* FieldPageContext = nullptr;
  std::int32_t FieldPageNumber = 0;
  std::int32_t FieldPageCount = 1;
  std::int32_t FieldWordCount = 1;
  std::int32_t FieldCharCount = 1;
  TList* Lists = nullptr;  // of TAutoList, owned
  TList* ListsExtra = nullptr;
  TCharFormat FormatBeforeCaret = DefaultCharFormat;
  TCharFormat FormatAfterCaret = DefaultCharFormat;
  TCharFormat TypingFormat = DefaultCharFormat;
  TCharFormat EdgeFormatStart = DefaultCharFormat;
  TCharFormat EdgeFormatEnd = DefaultCharFormat;
  std::uint8_t UndoNameOverride = NoUndoNameOverride;
  double CreatedAt = 0;
  TObject* EditedHeaderFooter = nullptr;
  // A table edit waiting to be applied (kind 71); dropped by every refresh.
  std::unique_ptr<TObject> PendingTableEdit;
  std::int32_t EditedPage = 0;
  // While a header or footer is edited the body text can be hidden: the
  // screen then shows only the pages and their headers and footers.
  bool BodyTextHidden = false;
  TStringList StylesPanelData;
  TCompoundFragment* FindSelection = nullptr;  // the find window's search scope
  TCompoundFragment* ReplaceSelection = nullptr;
  TCompoundFragment* RevealSelection = nullptr;  // what the revealed formatting was built for (empty: none)
  TRevealState Reveal;                           // the revealed formatting (operations/RevealFormatting)
  TCompoundFragment* PreviewSavedSelection = nullptr;
  TCompoundFragment* PreviewShownSelection = nullptr;
  TCompoundFragment* OccurrenceSelection = nullptr;
  TCompoundFragment* HighlightedInstances = nullptr;
  // Where the current run of find and replace searches began; its first
  // fragment's start paragraph is SearchStartUnset while none runs.
  TCompoundFragment* SearchStart = nullptr;
  // Writing statistics (operations/WritingStatistics): the editing time in
  // milliseconds, the tick of the last accounted edit (0: none yet) and the
  // keystrokes typed; the word and phrase frequencies of the last retrieval
  // (nil: none), their language and the history stamps they were built at
  // (the first 0x80000000 while invalid).
  double EditingTime = 0;
  std::int32_t LastEditTick = 0;
  std::int32_t Keystrokes = 0;
  std::unique_ptr<TWordFrequencies> WordList;
  std::int32_t WordListLanguage = 0;
  std::int32_t WordListStamp[2] = {static_cast<std::int32_t>(0x80000000u), 0};
  // The find window's scope mode (0 the scope does not confine matches, 1 the
  // selection, 2 the rest of the document) and the whole last match found.
  std::uint8_t SearchScopeMode = 0;
  TFragment LastMatch;
  TDocRefTable Refs;
  // Layout state: context, measurer, draft metrics, arrangement (document/layout/DocLayout.h).
  std::unique_ptr<TDocLayout> LayoutState;
  // Text access and selection settings (document/model/TextAccess.h, Selection.h).
  std::uint8_t NavigateMainAndNotes = 0;  // word navigation ranges over the main text and the notes
  // The selection is the pair of phrases the repetition search showed; any
  // change of the selection clears it.
  std::uint8_t RepetitionShown = 0;
  std::uint8_t RowSelection = 0;          // a selection over several cells of a table widens to whole rows
  std::uint8_t NoSelectionRepaint = 0;    // setting the selection repaints nothing
  // Typed text takes the format at the end of the caret's paragraph (the end-of-paragraph flag).
  std::uint8_t TypeAtParagraphEnd = 0;
  // Highlighted instances of the selected text: -1 none, -2 shown, 0 or more
  // the paragraph the background search continues from.
  std::int32_t OccurrenceState = -1;

  // ---- File state kept by the load and save drivers (files/LoadDriver.h,
  // files/SaveDriver.h; LoadDocument and SaveDocument are free functions there).
  std::uint8_t ReadOnly = 0;
  std::uint8_t OpenedFromCopy = 0;
  std::uint8_t FromSafeCopy = 0;
  std::uint8_t Untitled = 1;
  std::uint8_t SelectionDoc = 0;
  std::uint8_t IsClippyBank = 0;
  std::uint8_t SavingSafeCopy = 0;
  std::uint8_t CreatingBackup = 0;
  std::uint8_t FieldsStale = 0;
  std::int32_t SavedSerial = NoIndex;
  // Load flags that callers set before a load.
  std::uint8_t NoCopyQuestion = 0;
  std::uint8_t QuietFormatMismatch = 0;
  std::uint8_t NoBinaryTest = 0;
  std::uint8_t NoViewSetup = 0;
  std::uint8_t EnsureFinalMark = 0;
  std::uint8_t CellEndMayEndText = 0;
  std::uint8_t TableCleanupNeeded = 0;
  std::uint8_t UnicodeTextInput = 0;
  std::uint8_t NoTextContent = 0;
  // Set by the clipboard manager while it loads its history document: only
  // then does the file's own history mark make the document the history.
  std::uint8_t LoadingClippyBank = 0;
  // How a plain-text file was stored, so that saving writes it back the same
  // way: encoding (teAnsi, teUtf16, teUtf16Marked, teUtf8; a file is written
  // as UTF-16 when it was read so, else as UTF-8 without a byte-order mark),
  // the line break found first ("" = CR LF) and whether the file ended with one.
  std::uint8_t TextEncoding = 0;
  std::string TextLineBreak;
  std::uint8_t TextFinalBreak = 0;
  // State of the save commands (files/SaveCommands.h): the format-loss
  // question asked, the default format standing in for a lossy one, the
  // properties not yet asked for a new document, a backup made whatever the
  // options say, and the crash-recovery copy (its name, whether it is due).
  std::uint8_t LossWarningDone = 0;
  std::uint8_t DefaultFormatFallback = 0;
  std::uint8_t PropertiesPending = 0;
  std::uint8_t BackupForced = 0;
  std::uint8_t HasSafeCopy = 0;
  std::uint8_t SafeCopyDue = 0;
  std::uint8_t SafeCopyBusy = 0;
  std::string SafeCopyName;
  // The safe copy held open while the document is, so that another instance
  // starting up knows it is in use (0: none).
  int SafeCopyHandle = 0;
  std::int32_t BackupSerial = NoIndex;
  double LastBackupTime = 0;
  // ---- end of the drivers' block

  // Creation and naming.
  void InitNewDocument();
  void SetModified(bool Value);
  bool NeedsSave() const;

  // The next free untitled name ("DocNN.ext" in the initial documents folder).
  void MakeUntitledName(std::string& Name);
  // A file name proposed from the text: the first sentence of the first main
  // text paragraph that has text, without trailing punctuation, cleaned (and
  // without KeepPunctuation cut to 100 characters, with Default's extension);
  // Default when there is none.
  void SuggestFileName(const std::string& Default, bool KeepPunctuation, std::string& Name);
  bool IsWindowTracking() const;
  bool IsWindowTrackingStrict() const;

  // Stories.
  std::int32_t GetParCount() const { return Pars->Count; }
  TPar* GetPar(std::int32_t Index) const { return Pars->Get<TPar>(Index); }
  std::int32_t GetStoryOfPar(std::int32_t Par) const;
  std::int32_t GetStoryFirstPar(std::int32_t Story) const;
  std::int32_t GetStoryLastPar(std::int32_t Story) const;
  bool IsParInActiveStory(std::int32_t Par) const;
  bool IsHidden() const { return ModeFlags[mfHidden] != 0; }

  // The mode flags.
  bool Flag(TModeFlag N) const { return ModeFlags[N] != 0; }
  void SetFlag(TModeFlag N, bool Value) { ModeFlags[N] = Value ? 1 : 0; }
  void PushFlag(TModeFlag N);
  void PushFlagOff(TModeFlag N);
  void PopFlag();
  void PopFlags(std::int32_t Count);
  // The search start: unset when the caret is moved, when a document is made
  // and when the find window starts over; the find window sets it at the
  // caret before each search of a run.
  static constexpr std::int32_t SearchStartUnset = static_cast<std::int32_t>(0x80000000u);
  void ResetSearchStart();
  void SetSearchStartIfUnset();
  bool IsSearchStartSet() const;

  static void BeginBusy(TDoc* Doc);
  static void EndBusy();
  static std::int32_t BusyLevel();
  static TDoc* BusyDoc();

  // Zoom and conversions between twips and pixels.
  void SetZoom(std::int32_t Percent) { ApplyZoom(Percent, nullptr); }
  void ApplyZoom(std::int32_t Percent, const TDocPoint* Anchor);
  // The zoom the zoom mode asks for (10-500); modes 3 and 4 also set flag 21.
  std::int32_t CalcAutoZoom();
  // Enters or leaves print preview (its own zoom pair, print layout).
  void SetPrintPreview(bool On);
  std::int32_t TwipsToPixelsX(std::int32_t T) const;
  std::int32_t TwipsToPixelsY(std::int32_t T) const;
  std::int32_t TwipsToLayoutPixels(std::int32_t T) const;
  std::int32_t ScaledTwipsToPixelsX(std::int32_t T, std::int32_t P) const;
  std::int32_t ScaledTwipsToPixelsY(std::int32_t T, std::int32_t P) const;
  std::int32_t ScaledTwipsToLayoutPixels(std::int32_t T, std::int32_t P) const;
  std::int32_t LayoutPixelsToTwips(std::int32_t Px) const;
  std::int32_t PixelsToTwipsY(std::int32_t Px) const;
  std::int32_t Pixels96ToTwips(std::int32_t Px) const;
  std::int32_t ZoomValue(std::int32_t V) const;
  std::int32_t ZoomValue2(std::int32_t V) const;
  std::int32_t FontSizeToLayoutHeight(std::int32_t HalfPoints) const;
  std::int32_t FontSizeToPixelHeight(std::int32_t HalfPoints) const;

  void SetZoomState(const std::int32_t Pair[2]);
  void SaveZoomState();
  void RestoreZoomState();

  // The view.
  void SetViewMode(std::uint8_t Mode);
  void SwitchViewMode(std::uint8_t Mode);
  void RestoreViewMode();
  void RequestSpotlightUpdate();
  void ScrollTo(TDocPoint Point);
  void ScrollToY(std::int32_t Y) { ScrollTo({ViewOrigin.X, Y}); }
  void ClampViewOrigin(TDocPoint& Point) const;
  bool IsSpotlightOn() const { return SpotlightOn && !PrintPreview; }

  // The operation history (document/history/History.cpp).
  void BeginOperation(TOperation* Operation);
  void AddSubOperation(TSubOperation* Step);
  void EndOperation();
  void CommitOperation(TOperation* Operation);
  std::int32_t GetLastOperationSerial() const;
  std::int32_t GetNextRedoSerial() const;
  bool CanUndo() const { return HistoryIndex >= 0; }
  bool CanRedo() const { return HistoryIndex < History->Count - 1; }
  // The entry at Index; an entry kept in compact form is expanded in place first.
  TOperation* GetOperation(std::int32_t Index) const;
  void UndoStep(bool Refresh);
  void RedoStep();
  void UndoAll();
  void RedoAll();
  void ClearUndoHistory();
  void ClearRedoHistory();
  TPostActions& GetPostActions();
  void NotePostActionPar(std::int32_t Par);
  // Bytes the history holds (operations, steps and their saved content).
  std::int64_t HistoryMemorySize() const;

  // Removes both marks of a field as a step of the operation being built;
  // its text stays, and so do the caret and the selection
  // (document/history/StructSteps.cpp).
  void RemoveField(TField* Field);

  // The dispatcher (document/history/Dispatcher.cpp).
  void PerformOperation(std::uint8_t Kind, std::initializer_list<void*> Args);
  void PerformOperation(std::uint8_t Kind, void* const* Args, std::int32_t ArgCount);
  void RefreshAfterOperation();

  // Records the raw character formats at the first character of a range and
  // at the character after it (EdgeFormatStart, EdgeFormatEnd).
  void SaveEdgeFormats(const TTextPos& Start, const TTextPos& End);
  // The character format in force at a character, read raw from the stream.
  void GetRawCharFormatAt(std::int32_t Par, std::int32_t Offset, TCharFormat& Format) const;
  void ClearTableCache();

  // Section lookups (document/model/DocSections.cpp).
  void UpdateSectionBounds();
  // Stores every section's page metrics in pixels and the largest page extent.
  void UpdatePageMetrics();
  TSection* GetSectionOfPar(std::int32_t Par);
  // The section whose page settings apply to a paragraph: its section, or the
  // nearest earlier one that does not end with a continuous break.
  TSection* GetPageSection(std::int32_t Par);
  // The section of a laid-out page (the index is limited to the last page);
  // the last section when there are no pages.
  TSection* GetSectionOfPage(std::int32_t PageIndex);
  // A new list (the caller's) of the sections a range touches, each once, in order.
  TList* GetSectionsOfRange(const TFragment& Range);
  // The same for every fragment of a set, each section once, in document order.
  TList* GetSectionsOfFragments(const TCompoundFragment& Fragments);
  // The caret's section format without a selection; else the first touched
  // section's merged with the others (mixed values become 0x80000000).
  void GetSelectionSectionFormat(TSectFormat& Format);
  // The page parameters of the caret's page section.
  void GetCaretPageParams(TPageParams& Params);
  // The page extent record (largest page width, height, text width) after the
  // section bounds are brought up to date.
  void GetPageExtent(std::int32_t (&Extent)[8]);
  // FirstPage and LastPage of one section (nil: all) from the laid-out pages.
  void ComputeSectionPageRanges(TSection* Section);
  void RestartBackgroundSpellcheck();
  // The word the user is typing (PendingWordSet), checked once the caret
  // leaves it; TypingWord is set while a typed word character goes in, and
  // the word at the caret then counts as being typed. The span's type lives
  // with the spelling code, so the word is kept as its paragraph span.
  std::uint8_t PendingWordSet = 0;
  TTextSpan PendingWord;
  std::uint8_t TypingWord = 0;
  std::int64_t PendingWordTime = 0;  // when the pending word was last noted (ms)
  // The background spell check: SpellState 1 not started, 2 complete with
  // nothing found, 3 complete with words of no language or of a language
  // without a checker, 4 complete with misspellings, 5 running; its position;
  // what it found so far.
  std::uint8_t SpellState = 1;
  std::int32_t SpellPar = 0, SpellOffset = 0;
  std::uint8_t HasMisspellings = 0, HasUncheckedWords = 0;
  std::uint8_t CheckingPendingWord = 0;
  std::uint8_t SpellRepaintNeeded = 0;
  std::uint8_t NoBackgroundSpellcheck = 0;  // hidden working documents
  std::uint8_t InSpellcheck = 0;
  // The check for text marked with a wrong language, after the background
  // check: wanted, asked already (once per document), and the paragraph
  // measured next (0x7FFFFFFF: not started; below 0: all measured).
  std::uint8_t LanguageCheckWanted = 0, LanguageCheckAsked = 0;
  std::int32_t LanguageCheckPar = 0;

  // The field index (document/model/FieldIndex.cpp): positions, nesting,
  // bookmark lists and locked fields, rebuilt in full while mfFieldIndexStale
  // is set, else only where steps changed something; every lookup brings it
  // up to date first.
  void UpdateFieldIndex();
  void GetFieldRange(TField* Field, TFragment& Range);
  // Appends the fields that may meet Range (a superset holding every field
  // that meets it and the fields enclosing those), in list order.
  void GetFieldsInRange(const TFragment& Range, TList& List);
  // The innermost field whose range holds Pos: of kind Kind (255: code
  // fields, note references and note marks), of code Code (255: any) and not
  // in SkipCodes. The end itself counts while mfFieldEndInclusive is set.
  TField* FindFieldAt(const TTextPos& Pos, TFragment* Range = nullptr, const TFieldTypeSet* SkipCodes = nullptr,
                      std::uint8_t Code = 255, std::uint8_t Kind = 255);
  // The code field of Code at the caret, or at the start of the first
  // selected fragment when the caret lies outside the selection.
  TField* FindFieldAtCaret(TFragment* Range, std::uint8_t Code);
  // Appends each field of Kind (255 any) and Code (-1 any) that meets one of
  // the fragments, once.
  void CollectFieldsInFragments(const TCompoundFragment& Fragments, std::int32_t Kind, TList& List,
                                std::int32_t Code);
  // Whether a bookmark of that name exists (case ignored), in the document or in Extra.
  bool BookmarkExists(const std::u16string& Name, const TStringList* Extra);

  // How steps keep the field index current (FieldIndex.cpp). A mark step
  // reports each mark it adds or removes. A text step replacing paragraphs
  // First..First+Count-1 counts their marks first (-1: the index is rebuilt
  // anyway) and reports after what took their place; the index then moves
  // its positions instead of being rebuilt, unless marks came or went.
  void NoteFieldMarkStep(TField* Field, std::int32_t Par);
  std::int32_t BeginFieldTextEdit(std::int32_t First, std::int32_t Count);
  void EndFieldTextEdit(std::int32_t MarksBefore, std::int32_t First, std::int32_t OldCount, std::int32_t NewCount);

  // Field marks as steps of the operation being built (FieldIndex.cpp). A
  // slot says where among the marks already at the offset a new one goes: 0
  // before all of them, FieldSlotLast after all of them.
  static constexpr std::int32_t FieldSlotLast = 0x7FFFFFFF;
  void InsertOrRemoveFieldMark(TField* Field, std::int32_t Par, std::int32_t Offset, bool IsEnd, bool Remove,
                               std::int32_t Slot);
  // Inserts both marks of a new field: the start before the marks at its
  // start, the end after those at its end, so that it encloses them.
  void InsertFieldAround(TField* Field, std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar,
                         std::int32_t EndOffset);
  // The bracket around every edit of the text: the marks the edit would
  // disturb leave the text (fields wholly inside a replaced range are
  // removed as steps) and come back at their place after it. Mode 0: a range
  // is replaced; 1: content is inserted at a point.
  void LiftFieldMarks(const TTextPos& Start, const TTextPos& End, std::uint8_t Mode);
  void RestoreFieldMarks(const TTextPos& Old, const TTextPos& New);
  // Forgets the highlighted instances of the selected text after a selection
  // change (nothing while the location preview sets the selection).
  void ResetOccurrenceState();

  // Section settings, header and footer editing, page numbers
  // (document/model/SectionEditing.cpp).
  // The caret saved on entering header and footer editing.
  TTextPos HeaderFooterCaret;
  // Switches off overtype over several selected ranges (flag 121 then tells that it ended).
  void EndMultiOvertype();
  // Applies page (sskPage), column (sskColumns) or note (sskNotes) settings to
  // Range, or else to the apply-to target, as one operation; true when
  // something changed.
  bool ApplySectionSettings(std::uint8_t Target, const TFragment* Range, TSectionSettings& Settings,
                            std::uint8_t Kind);
  // Enters header and footer editing (making the first section's missing
  // headers and footers as one operation), or leaves it for SavedCaret (Par
  // NoIndex: the caret saved on entry).
  void ToggleHeaderFooterEditing(TField* Obj, std::int32_t Page, const TTextPos& SavedCaret);
  // Edits the header or footer Obj of page Page (nil: the caret's page's).
  void EditHeaderFooter(TField* Obj, std::int32_t Page);
  // After pagination: ends editing when the edited page no longer shows the
  // area, else updates its page fields and lays it out again.
  void RefreshEditedHeaderFooter();
  // Page numbers in every header or footer, after the page-numbers dialog.
  void InsertPageNumbers();

 private:
  // The two ways the field index catches up (FieldIndex.cpp).
  void rebuildFieldIndex();
  bool rescanFieldSpans();
  // The main-text paragraph of the reference of the note that paragraph Par
  // of a note story belongs to; NoIndex when none is found (DocSections.cpp).
  std::int32_t noteReferencePar(std::int32_t Par) const;
};

// Replaces control characters and, unless KeepPunctuation, characters not
// allowed in file names by spaces, then trims.
void CleanFileName(std::string& Name, bool KeepPunctuation);
// The view mode new documents start in (the last one set).
std::uint8_t DefaultViewMode();

// The global count of documents created (TDoc::Serial).
std::int32_t DocumentCounter();
