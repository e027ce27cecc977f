#pragma once
// TDocDispatcher: the open documents of the main window. It creates new
// documents, opens files, refuses a document beyond the limit, recognises a
// file that is already open, and closes documents. One dispatcher exists while
// the program runs (GetDocDispatcher); freeing it closes every document.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Settings.h"
#include "ui/commands/ViewCommandHooks.h"
#include "ui/shell/DocDispatcherSlots.h"

class TDoc;
class TDocForm;
class TDocProject;

// What the dispatcher asks of the document windows: bringing a document's
// window to the front, showing a new one as a child of the main window, and
// destroying one (at once, or after its message handling ends). Filled by the
// document window; without it documents have no window to show.
struct TDocWindowHooks {
  std::function<void(TDocForm*)> Activate;
  std::function<void(TDocForm*)> ShowAsChild;
  // Keeps the window of a document that is not shown (the Didora Vozo) hidden.
  std::function<void(TDocForm*)> Hide;
  std::function<void(TDocForm*, bool Now)> Free;
  // A dropped file inserted into the document (as a pasted file of
  // detected format), or a hyperlink to it inserted at the caret; Joined
  // marks the operation as part of the drop's first one (one undo).
  std::function<void(TDoc&, const std::string& FileName, bool Joined)> InsertFile;
  std::function<void(TDoc&, const std::string& FileName, bool Joined)> InsertHyperlink;
  // The window's caption.
  std::function<void(TDocForm*, const std::string& Caption)> SetCaption;
  // The window's small icon follows the document's file type.
  std::function<void(TDocForm*)> UpdateIcon;
  // Maximizing the first window of a session, and reading whether the last
  // one closed was maximized, for the windows to come.
  std::function<void(TDocForm*)> Maximize;
  std::function<bool(TDocForm*)> IsMaximized;
  // The window arranges its bars, rulers and view again and lays its
  // document out for them (nothing while it is minimised).
  std::function<void(TDocForm*)> Relayout;
  // Closing the Didora Vozo's window hides it: its document goes back to
  // the clipboard manager instead of being freed.
  std::function<void(std::unique_ptr<TDoc> Doc)> ReturnClippyBank;
};
TDocWindowHooks& DocWindowHooks();

// Dispatcher state bits.
constexpr std::uint16_t dsStartupOpening = 0x0001;
constexpr std::uint16_t dsReopening = 0x0004;
constexpr std::uint16_t dsReadOnlyOpen = 0x0008;
constexpr std::uint16_t dsRelayoutSuspended = 0x0010;
constexpr std::uint16_t dsLoadingTemplate = 0x0020;
constexpr std::uint16_t dsOpeningProject = 0x0400;
constexpr std::uint16_t dsSideBySide = 0x0800;
// Dropped picture files are not inserted: a file list pasted with a bitmap
// beside it pastes that bitmap instead.
constexpr std::uint16_t dsNoDroppedPictures = 0x4000;
// 0x0080, 0x0100 and 0x0200 are the clip-insertion bits that the paste reads
// (dsInsertingClip, dsSymbolsClip, dsClipWithCtrl: operations/EditingServices.h).

// OpenDocument flags.
constexpr std::int32_t odRestoredSafeCopy = 2;
constexpr std::int32_t odNoRecentLists = 4;

class TDocDispatcher {
 public:
  static constexpr std::int32_t MaxOpenDocuments = 100;

  TDocDispatcher();
  ~TDocDispatcher();
  TDocDispatcher(const TDocDispatcher&) = delete;
  TDocDispatcher& operator=(const TDocDispatcher&) = delete;

  // Documents created or opened in this run.
  std::int32_t OpenedCount = 0;
  std::uint16_t StateFlags = 0;
  // Whether the program made an empty document at start-up, which the first
  // file opened then replaces while it is untouched.
  bool NewDocumentAtStartup = true;

  // The recent files and folders of the file dialogs, in the order of the
  // settings sections: "RecentDocs", "OpenDoc_Files", "SaveDocAs_Files",
  // "InsertDoc_Files", "InsertPicture_Folders", "InsertPicture_Files".
  static constexpr int RecentDocs = 0, OpenDocFolders = 1, SaveDocAsFolders = 2, InsertDocFiles = 3,
                       InsertPictureFolders = 4, InsertPictureFiles = 5;
  TFileList RecentLists[6] = {TFileList(false), TFileList(true), TFileList(true),
                              TFileList(false), TFileList(true), TFileList(false)};
  // A file opened: the recent documents, the desktop's recent list and the
  // folders of the Open dialog.
  void AddToRecentLists(const std::string& FileName);

  std::int32_t Count() const { return static_cast<std::int32_t>(Docs.size()); }
  TDoc* Get(std::int32_t Index) const { return Docs[static_cast<std::size_t>(Index)].get(); }
  std::int32_t IndexOf(const TDoc* Doc) const;
  // Moves the document at From to the place To in the order of the open
  // documents (the document bar's order); nothing when either is out of range.
  void MoveDocument(std::int32_t From, std::int32_t To);
  // The document bar's sorted order: by the file name part of each name,
  // ignoring ASCII case, then by the whole name; equal names keep their order.
  static bool CompareDocsByName(const TDoc* A, const TDoc* B);
  void SortDocumentsByName();

  // True while fewer than the limit are open; otherwise says so and answers false.
  bool CanOpenMore();
  // The open document of that file, searched from the last opened. With
  // Normalize the name is made absolute and canonical first (links resolved);
  // names are compared exactly.
  TDoc* FindDocument(const std::string& FileName, bool Normalize) const;
  bool IsDocumentOpen(const std::string& FileName) const { return FindDocument(FileName, true) != nullptr; }

  // A new untitled document of Format (the default document format when
  // negative). False when refused or when making it failed.
  bool NewDocument(const std::string* TemplateName, std::int32_t Format, bool FromTemplate);
  // Opens a document file in a new window (Format dfDetect: by content).
  bool OpenDocument(const std::string& FileName, std::int32_t Format, std::int32_t Flags);
  // "Open this file" from the command line, another instance, a drop or a recent list.
  bool OpenFile(const std::string& FileName);
  // Closes a document without asking.
  void CloseDocument(TDoc* Doc, bool FreeWindowNow);
  // Files dropped: Mode 0 opens each, 1 inserts each into the target
  // document, 2 inserts a hyperlink to each (separated by spaces).
  void DropFiles(const std::vector<std::string>& FileNames, std::int32_t Mode);
  // Brings a document's window to the front and makes it the active document.
  void ActivateDocument(TDoc* Doc);

  // Side-by-side viewing: the pair (empty while off) and what its windows
  // and zooms were before. SetSideBySide starts or re-arranges viewing of
  // two documents, tiled by the option; nil and nil end it and give both
  // back their places and zooms (SideBySide.cpp).
  TSideBySideState SideBySide;
  void SetSideBySide(TDoc* Doc, TDoc* Other);

  // The ten places remembered for Ctrl+digit and the point the first jump
  // came from (DocDispatcherSlots.cpp).
  TFastNavSlots FastNav;

  // Refreshes: every open document laid out again at its zoom (after view
  // options changed), or from its lines up (after the installed fonts
  // changed); the colour manager's colours for a document (print preview
  // shows the print colours).
  void RelayoutAll();
  void ReformatAll();
  static void ApplyColorMode(const TDoc* Doc);
  // The window bars and mouse mode kept for Doc's mode (print preview has
  // its own) become the view options, with Doc the target document meanwhile.
  static void ApplyViewOptions(TDoc* Doc);

  // The caption of a document's window: its name, marked when it is open on
  // a copy, read-only or restored from a safe copy.
  static std::string DocumentCaption(const TDoc& Doc);
  // Every document window gets its caption again.
  void UpdateDocumentCaptions();
  // Every window's small icon again (after a rename or a toolbar layout change).
  void UpdateWindowIcons();

  // The canonical form of a file name (absolute, links resolved where the
  // file exists), as open documents are recognised by.
  static std::string NormalizeFileName(const std::string& FileName);

  // Start-up opening (StartupOpening.cpp). FindSafeCopies lists the safe
  // copies that a run which did not end left in the temporary folder (a
  // copy another running instance holds is not listed; an empty one is
  // deleted); true when there are any. RestoreSafeCopiesAndOpenStartupFiles
  // offers them back, reopens the documents of the previous exit, opens the
  // file arguments (and prints them, when asked) and makes the first empty
  // document.
  std::vector<std::string> FoundSafeCopies;
  bool FindSafeCopies();
  void RestoreSafeCopiesAndOpenStartupFiles();
  void ReopenPreviousDocuments();
  // The document brought to the front once start-up opening is done.
  std::string DocumentToActivate;
  // What the settings keep for the next start ("DocsToReload",
  // "ReloadDoc_ToActivate"); false in a run started to print.
  bool GetDocsToReload(std::string& List, std::string& ToActivate) const;
  // A new document as the New command makes it (nil when none is open).
  TDoc* NewDefaultDocument();

  // The current document project (nil when none; DocProject.cpp). Opening
  // one (OpenFile with a project file) asks every document to close, writes
  // the current project, closes the documents and opens the project's.
  std::unique_ptr<TDocProject> Project;
  bool OpenProject(const std::string& FileName);
  // Writes the current project to its file; true when there is none.
  bool WriteProject();
  // Makes a project current (nil: none) and updates the main window's caption.
  void SetProject(std::unique_ptr<TDocProject> NewProject);
  // The documents selected on the document bar, in the order of selection;
  // a closed document leaves the selection.
  std::vector<TDoc*> SelectedDocs;

  // Takes a document made elsewhere (the Didora Vozo's) among the open ones and shows it.
  void AdoptDocument(std::unique_ptr<TDoc> Doc);

  // The file a file dialog's preview loaded last and the password (concealed
  // by the encryption manager) it was loaded with: opening that file next
  // takes the password without asking, once. Insert File forgets it.
  void RememberPreviewedFile(const std::string& FileName, const std::string& ConcealedPassword);
  void ForgetPreviewedFile();
  const std::string& PreviewedFile() const { return previewedFile; }

 private:
  std::string previewedFile, previewedPassword;
  void Append(std::unique_ptr<TDoc> Doc);
  // The first window of a session opens maximized when the options say so.
  void MaximizeFirstWindow(TDoc* Doc, bool HadActive);
  bool Terminating = false;
  std::unique_ptr<TDoc> Detach(TDoc* Doc);
  void Dispose(std::unique_ptr<TDoc> Doc, bool FreeWindowNow);

  std::vector<std::unique_ptr<TDoc>> Docs;
};

// The dispatcher of the run (nil before start-up made it and after shutdown).
TDocDispatcher* GetDocDispatcher();
void SetDocDispatcher(TDocDispatcher* Dispatcher);
// The open document whose window was activated last, or nil.
TDoc* GetActiveDoc();
void SetActiveDoc(TDoc* Doc);

// The writing time and typed characters kept for a file (or for the Didora
// Vozo, under its own name) count on in the document opened from it.
void RestoreWritingData(TDoc& Doc, const std::string& Key);

// The main window's caption: the title, and the current project's name.
std::string MainWindowCaption(const std::string& Title);

// Messages.
extern const char* const TooManyDocumentsMessage;
extern const char* const RevertToSavedQuestion;
