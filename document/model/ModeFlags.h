#pragma once
// The document's mode flags: 168 byte flags, numbered 0-167, that a piece of
// work raises for its duration and restores afterwards (TDoc::PushFlag,
// TDoc::PushFlagOff, TDoc::PopFlag). This is the one registry of their
// numbers: code names a flag only through these constants. Numbers not listed
// yet belong to subsystems that add them here when they come.
#include <cstdint>

enum TModeFlag : std::uint8_t {
  mfUnderConstruction = 0,      // the document is being created
  mfRenderingPreview = 3,       // painted into a bitmap: no automatic zoom, no active-story restriction
  mfHeaderFooterOff = 4,        // pages get no header or footer areas
  mfPartialGrowth = 5,          // box growth grants what fits (merge-content and row-end boxes)
  mfNewDocumentView = 6,        // set for a new untitled document
  mfViewSwitchRulers = 7,       // raised while the view mode is switched for a while
  mfNewDocumentLayout = 8,      // set for a new untitled document
  mfIgnoreToolbarBand = 9,      // scrolling the caret into view ignores the auto-hiding toolbar band
  mfPassScrollToPartner = 10,   // hand the next scroll to the side-by-side partner (cleared when used)
  mfRulersFollow = 11,          // rulers follow scrolling and zooming
  mfAnticipatoryScroll = 12,    // the current caret move scrolls ahead (a third of the free height)
  mfStoreScrollOnly = 13,       // store scroll positions without painting or scrolling the window
  mfKeepScrollBars = 14,        // keep the window's scroll bars when computing the automatic zoom
  mfNoRepaintAfterZoom = 16,    // do not repaint after a zoom change
  mfSelectionSwitch17 = 17,     // selection and text-access switch (selection model)
  mfNoClampOrigin = 18,         // do not clamp the view origin
  mfNoView = 20,                // the document has no view to update
  mfCentreAfterZoom = 21,       // bring the page into view after the next zoom change
  mfKeepViewOnZoom = 22,        // do not move the view after a zoom change
  mfLayoutComplete = 23,        // pagination reached the end of the document
  mfPaginationHeld = 24,        // background pagination stopped at its page limit
  mfDraftWidthsChanged = 25,    // the draft view's widths changed
  mfHeaderFooterChanged = 27,   // a header or footer changed during the operation
  mfSectionBoundsStale = 28,    // section bounds must be computed again
  mfColumnWidthsStale = 29,     // column widths must be computed again
  mfPaginatingForRefresh = 30,  // the refresh lays pages out
  mfColumnBalancing = 31,       // columns are being balanced (keep rules relaxed)
  mfNoPostActionNotes = 32,     // steps report no changed paragraphs
  mfRefreshRunning33 = 33,      // set by the refresh
  mfCaretOwnFormat = 34,        // the formats before and after the caret are both taken at the caret
  mfKeepCurrentCharFormat = 35, // the current-format update keeps CurrentCharFormat
  mfUntouchedNew = 36,          // untouched new document
  mfRefreshRaised37 = 37,       // raised by the refresh for its duration
  mfNoScrollToCaret = 38,       // do not scroll the caret into view after the next refresh
  mfSingleTypingStep = 39,      // a single typing step was undone or redone
  mfSelectionSwitch40 = 40,     // selection and text-access switch (selection model)
  mfUndoRunning = 41,           // an undo runs
  mfUndoRedoRunning = 42,       // an undo or a redo runs
  mfUndoForPartner = 43,        // undoing for the partner of a paired operation
  mfDestroying = 44,            // steps being destroyed leave the objects they hold alone
  mfMultiOvertype = 49,         // overtype over several selected ranges
  mfFormatWordAtCaret = 50,     // a format given without a selection goes to the word at the caret
  mfNeverSaved = 51,            // new document, never saved
  mfNewDocument52 = 52,         // set for a new untitled document
  mfLoadingDocument = 53,       // the load driver runs
  mfNoSectionStructure = 56,    // content loaded for a paste outside the main text: no sections, page breaks as line breaks
  mfPasteIntoHeaderFooter = 57, // content loaded for a paste into a header or footer: no index entries or contents tables
  mfNoSectionsInTable = 58,     // content loaded for a paste into a table: no sections, page breaks as line breaks
  mfTablesExcluded = 60,        // content loaded for pasting into cells: no table rows
  mfHidden = 65,                // hidden document (no window)
  mfHasWindow = 67,             // the document has a window
  mfOpenedUnsaved = 72,         // opened by the dispatcher to be saved under a new name (cleared by saving)
  mfKeepsTempFile = 73,         // the document keeps a temporary file
  mfChangedSinceSafeCopy = 76,  // changed since the safe copy was written
  mfSavingDocument = 78,        // the save driver runs
  mfDeletingWholeStory = 83,    // the whole story is being deleted: an empty field at the range start goes too
  mfKeepSpanningField = 86,     // an edit keeps a field that spans exactly the replaced range
  mfInsertingHeaderFooter = 87, // a new header or footer is being inserted: note, container and locked starts at the point move after it
  mfMoveBookmarkStarts = 88,    // bookmark and index-entry starts at an insertion point move after the insertion
  mfMovingParagraphs = 89,      // fields around a paragraph move are being noted: range edits lift only note and container marks
  mfRawCharFormat = 90,         // character formats are read raw, without the field-boundary rule
  mfFieldIndexStale = 92,       // the field index must be rescanned
  mfRefreshHeaderFooterFields = 93,  // refreshing the edited header or footer updates its page fields
  mfRestoringFieldTexts = 95,   // saved field result texts are being put back
  mfFieldCachesValid = 97,      // the lists of fields at the selection are current
  mfIndexEntriesCurrent = 98,   // the index-entry list is up to date
  mfFieldEndInclusive = 99,     // field lookups count a field's end as inside it
  mfNoSpellcheckRestart = 101,  // the background spell check is not restarted
  mfClipboardHistory = 106,     // the clipboard history document
  mfTableTemplates = 108,       // opened to read the rows of the table templates
  mfCommitted = 111,            // the last dispatcher run committed an operation
  mfPaintingSuspended = 112,    // painting is suspended
  mfInDispatcher = 113,         // inside the dispatcher
  mfRefreshing = 114,           // the refresh runs
  mfKeepCaret = 115,            // the refresh keeps the caret
  mfScrollRequest = 116,        // one-shot request: scroll the caret into view (mode 4)
  mfChangedInOperation = 117,   // something changed during the operation
  mfMessageShown = 119,         // a message box was shown during the operation
  mfPaintRequested = 120,       // the window asked to paint while an operation ran
  mfMultiOvertypeEnded = 121,   // the end of the overtype mode is still to be shown
  mfOccurrencesSwitchedOff = 121,  // (the same flag) occurrence highlighting ends after a selection change
  mfOperationRunning = 122,     // an operation is running
  mfSpellcheckInPaint = 123,    // painting spell-checks a line that was not checked yet
  mfPastingClipHistory = 124,   // the clipboard history is being pasted
  mfStatisticsShort = 126,      // statistics skip paragraphs, lines, tables and sentences
  mfStatisticsWordsOnly = 127,  // statistics count words only, without pagination
  mfOutlineChanged = 128,       // the outline changed
  mfFindRunning = 129,          // a find is running
  mfFreeWindowNow = 130,        // free the window at once when the document is destroyed
  mfSelectionSwitch131 = 131,   // selection and text-access switch (selection model)
  mfLabelSelection = 132,       // label-selection state of the document window
  mfKeepLabelSelection = 133,   // keep flag 132 across an operation
  mfSymbolCharsetFont = 138,    // font formatting takes the character set of the new font
  mfKeepPanelItems = 141,       // panels keep the item they find again after an operation
  mfListIndentsUnset = 143,     // style re-application leaves list indents unset
  mfKeepStatusMessage = 144,    // keep the status-bar message after paste and drop
  mfDeletingText = 145,         // the delete-text worker runs
  mfStructureChange = 146,      // a structure change runs: a table is normalised once at its end, a section break
                                // may give way to a paragraph mark (one section takes another's settings)
  mfSelectionSwitch148 = 148,   // selection and text-access switch (selection model)
  mfTableStructure = 150,       // range deletion may remove cell paragraphs together with their cell and row ends
  mfTablePropertiesDialog = 151,  // the table properties dialog's change runs (it normalises the table)
  mfRowEndsFormatted = 152,     // row-end paragraphs take paragraph formats like other paragraphs
  mfKeepDraftWidths = 153,      // the draft view keeps its widths
  mfListNumberingStale = 154,   // list numbering must be recomputed
  mfTableTextMode = 155,        // table text mode
  mfViewModeSwitched = 158,     // a temporary view-mode switch is active
  mfSelectionSwitch161 = 161,   // selection and text-access switch (selection model)
  mfKeepOccurrenceMode = 162,   // the refresh keeps the occurrence mode
  mfSpotlightRepaint = 163,     // the spotlight must be repainted
  mfPreviewSetsSelection = 166, // the location preview changes the selection
  mfZoomedLayout = 167,         // layout scales by the zoom
};

constexpr int ModeFlagCount = 168;
