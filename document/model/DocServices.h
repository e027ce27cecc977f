#pragma once
// What the document engine asks of the subsystems above it (main window,
// document dispatcher, spell checking, options). Those subsystems install
// their handlers at start-up; until then each service does nothing, which is
// also what a hidden working document needs in tests and tools.
#include <cstdint>
#include <string>

class TDoc;

class TDocForm;

struct TDocServices {
  // A new document window for a document that is not hidden.
  TDocForm* (*CreateDocForm)(TDoc* Doc) = nullptr;
  // The document window (its least interface for the engine): whether it has
  // the focus, hiding its caret, re-creating its caret.
  bool (*FormHasFocus)(TDocForm* Form) = nullptr;
  void (*FormHideCaret)(TDocForm* Form) = nullptr;
  void (*FormUpdateCaret)(TDocForm* Form) = nullptr;
  // The window asked to paint during an operation: the rulers drop their
  // cached drawing and the main window lays the document windows out again.
  void (*FormPaintedDuringOperation)(TDocForm* Form) = nullptr;
  // The status bar's message area is cleared.
  void (*ClearStatusMessage)() = nullptr;
  // The main window marks its menus, toolbars, rulers and status bar for the next idle update.
  void (*InvalidateUI)() = nullptr;
  // The main window brings its interface up to date at once.
  void (*UpdateUI)() = nullptr;
  // The background spell check of a document starts again.
  void (*RestartBackgroundSpellcheck)(TDoc* Doc) = nullptr;
  // The document dispatcher forgets its remembered return point.
  void (*ForgetReturnPoint)() = nullptr;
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
  // Recomputes all list labels (run by the refresh when numbering is stale).
  void (*RenumberLists)(TDoc* Doc) = nullptr;
  // The new-document counter of the options record (1-99).
  std::int32_t* (*NewDocumentCounter)() = nullptr;
  // True when the document dispatcher has an open document of that file name.
  bool (*IsDocumentOpen)(const std::string& FileName) = nullptr;
  // The initial documents folder of the options, with its trailing slash.
  std::string (*InitialFolder)() = nullptr;
  // The zoom percent and zoom mode of print preview (options).
  void (*PreviewZoom)(std::int32_t& Zoom, std::int32_t& Mode) = nullptr;
  // The spotlight view option to follow the caret.
  bool (*SpotlightFollowsCaret)() = nullptr;
  // The document window's mouse tracking (strict: without its states 7 and 20) or a ruler's.
  bool (*IsWindowTracking)(const TDoc* Doc, bool Strict) = nullptr;
  // The "&Group undo" option (edit options bit 1).
  bool (*GroupUndo)() = nullptr;
};

TDocServices& DocServices();
