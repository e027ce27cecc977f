#pragma once
// What the document engine asks of the subsystems above it (main window,
// document dispatcher, spell checking, options). Those subsystems install
// their handlers at start-up; until then each service does nothing, which is
// also what a hidden working document needs in tests and tools.
#include <cstdint>
#include <string>

class TDoc;
class TPar;
struct TCharFormat;
struct TFragment;
struct TParFormat;
struct TTextPos;

class TDocForm;

struct TDocServices {
  // A new document window for a document that is not hidden.
  TDocForm* (*CreateDocForm)(TDoc* Doc) = nullptr;
  // The document window (its least interface for the engine): whether it has
  // the focus, hiding its caret, re-creating its caret.
  bool (*FormHasFocus)(TDocForm* Form) = nullptr;
  void (*FormHideCaret)(TDocForm* Form) = nullptr;
  void (*FormUpdateCaret)(TDocForm* Form) = nullptr;
  // The client size of the document window as it would be without its
  // scroll bars (W and H hold the size with them on entry).
  void (*FormClientSizeWithoutScrollBars)(TDocForm* Form, std::int32_t& W, std::int32_t& H) = nullptr;
  // The rulers of the document window follow a new zoom.
  void (*FormUpdateRulers)(TDocForm* Form) = nullptr;
  // The window asked to paint during an operation: the rulers drop their
  // cached drawing and the main window lays the document windows out again.
  void (*FormPaintedDuringOperation)(TDocForm* Form) = nullptr;
  // The status bar's message area is cleared.
  void (*ClearStatusMessage)() = nullptr;
  // The main window marks its menus, toolbars, rulers and status bar for the next idle update.
  void (*InvalidateUI)() = nullptr;
  // A document's style list changed: the interface's style lists refill.
  void (*StylesChanged)() = nullptr;
  // The main window brings its interface up to date at once.
  void (*UpdateUI)() = nullptr;
  // The view of a document moved: the other document of synchronized
  // side-by-side viewing follows it.
  void (*ViewScrolled)(TDoc* Doc) = nullptr;
  // The main window brings the window of a document forward at its next idle
  // pass (after an undo or redo took the partner operation in it along).
  void (*ActivateAtIdle)(TDoc* Doc) = nullptr;
  // The background spell check of a document starts again.
  void (*RestartBackgroundSpellcheck)(TDoc* Doc) = nullptr;
  // Removed characters at offset At of a paragraph were replaced by Inserted
  // ones (its text is the new one): the spell check keeps what it found in
  // the text the edit leaves alone. Unset, the paragraph's results are dropped.
  void (*SpellTextEdited)(TPar& Par, std::int32_t At, std::int32_t Removed, std::int32_t Inserted) = nullptr;
  // The clipboard history: whether it holds nothing, and pasting it into a
  // document inside the operation being built.
  bool (*ClipHistoryIsEmpty)() = nullptr;
  void (*PasteClipHistory)(TDoc* Doc) = nullptr;
  // The find window forgets the scope hint it shows for a document.
  void (*ClearFindScopeHint)(TDoc* Doc) = nullptr;
  // The document dispatcher forgets its remembered return point.
  void (*ForgetReturnPoint)() = nullptr;
  // Go to last edit, first step: the dispatcher goes back to its remembered
  // return point (that document's window activated, its caret and selection
  // restored and shown) and forgets it; false when it holds none.
  bool (*GoToReturnPoint)() = nullptr;
  // True while the command system's transfer flag is set.
  bool (*IsTransferring)() = nullptr;
  // The document is being destroyed: the dispatcher drops it as the active document.
  void (*DocumentDestroyed)(TDoc* Doc) = nullptr;
  // The user name of the program's options (new documents' author).
  std::u16string (*UserName)() = nullptr;
  // Shows an information message (ShowInformation).
  void (*ShowInformation)(const std::string& Text) = nullptr;
  // Asks an optional message (by its number) with Yes and No; true for Yes.
  bool (*AskOptionalMessage)(std::int32_t Number, const std::string& Text) = nullptr;
  // Puts the notes of the note stories back in the order of their references
  // (after the last field-mark bracket of an edit closes).
  void (*ReorderNotes)(TDoc* Doc) = nullptr;
  // Recomputes all list labels (run by the refresh when numbering is stale).
  void (*RenumberLists)(TDoc* Doc) = nullptr;
  // Editing steps inside the operation being built, for writers that reshape
  // a document for a while (the e-book splits paragraphs into chapters and
  // rolls the operation back): a paragraph mark typed at Pos; the set fields
  // of Format applied to the paragraphs of Range.
  void (*InsertParagraphMark)(TDoc& Doc, const TTextPos& Pos) = nullptr;
  void (*ApplyParFormat)(TDoc& Doc, const TFragment& Range, const TParFormat& Format) = nullptr;
  // The new-document counter of the options record (1-99).
  std::int32_t* (*NewDocumentCounter)() = nullptr;
  // True when the document dispatcher has an open document of that file name.
  bool (*IsDocumentOpen)(const std::string& FileName) = nullptr;
  // Reads an RTF text held in memory into a fresh hidden document (the load
  // driver); false when nothing was read.
  bool (*LoadRtfText)(TDoc& Doc, const std::string& Text) = nullptr;
  // The open document of that file name, or nil.
  TDoc* (*FindOpenDocument)(const std::string& FileName) = nullptr;
  // The initial documents folder of the options, with its trailing slash.
  std::string (*InitialFolder)() = nullptr;
  // The zoom percent and zoom mode of print preview (options).
  void (*PreviewZoom)(std::int32_t& Zoom, std::int32_t& Mode) = nullptr;
  // Stores the zoom pair of print preview in the options.
  void (*SetPreviewZoom)(std::int32_t Zoom, std::int32_t Mode) = nullptr;
  // The view option that lays a document out again in print layout on entering and leaving print preview.
  bool (*PreviewInPrintLayout)() = nullptr;
  // In print preview, the print option that refreshes the main text's fields and the page-dependent fields.
  void (*RefreshPreviewFields)(TDoc* Doc) = nullptr;
  // The spotlight view option to follow the caret.
  bool (*SpotlightFollowsCaret)() = nullptr;
  // The document window's mouse tracking (strict: without its states 7 and 20) or a ruler's.
  bool (*IsWindowTracking)(const TDoc* Doc, bool Strict) = nullptr;
  // The "&Group undo" option (edit options bit 1).
  bool (*GroupUndo)() = nullptr;
  // Typing formats: the format adjusted to the active keyboard's input
  // language; the main window's format-brush mode (0 none, 2 picked format,
  // 4 highlighter, 5 font colour) with its picked format; the highlighter and
  // font-colour brush colours of the options.
  void (*ApplyInputLanguage)(TDoc* Doc, TCharFormat& Format) = nullptr;
  std::int32_t (*FormatBrushMode)() = nullptr;
  const TCharFormat* (*PickedFormat)() = nullptr;
  std::int32_t (*HighlighterColor)() = nullptr;
  std::int32_t (*FontBrushColor)() = nullptr;
};

TDocServices& DocServices();
